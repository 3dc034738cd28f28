// Numbers typed into the Customers' details (demo table view 1301) as a user types them, and the
// customer's row in the database after Update: a value that does not read is refused on its
// edit with the details left open, a good one is stored, an emptied edit stores null. The
// customer's empty dates show empty, let Tab pass and stay empty.

#include "dictionary/ui/my_controls.h"
#include "dictionary/views/frm_view_tbl.h"

#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/demo_dictionary.h"
#include "tests/support/demo_view_env.h"
#include "tests/support/window_clicks.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Customers_Table = 1301;
constexpr int Customer = 102;  // the third row

class CustomerTypedNumbers : public ::testing::Test {
protected:
    CustomerTypedNumbers()
    {
        Install_Desktop_Ui_Port();
        window = std::make_unique<TFrm_View_Tbl>();
        window->Question.Tbl_Def_No = Customers_Table;
        window->show();
        QApplication::processEvents();
    }
    ~CustomerTypedNumbers() override
    {
        window.reset();
        Set_Ui_Port(nullptr);
    }

    // The customer's details opened from the grid, the edit of the field on show.
    TDBEdit* Details_Edit(const QString& field)
    {
        if (window->pn_det->isVisible()) QTest::mouseClick(window->Bt_Det_Cancel, Qt::LeftButton);
        EXPECT_TRUE(window->MyQry->Locate(u"SUPPLIER_CUSTOMER_CODE"_s, {Customer}));
        emit window->DgMyGrID->Dbl_Click();
        return Details_Edit_On_Show(field);
    }
    // The edit of the field in the open details, its page (or the first) on show.
    TDBEdit* Details_Edit_On_Show(const QString& field)
    {
        for (TDBEdit* edit : window->findChildren<TDBEdit*>())
            if (edit->DataField() == field && !edit->isHidden()) {
                for (int i = 0; i < window->MyPage->count(); ++i)
                    if (window->MyPage->widget(i)->isAncestorOf(edit)) window->MyPage->setCurrentIndex(i);
                return edit;
            }
        return nullptr;
    }
    static QVariant Stored(const QString& field)
    {
        return Sql_Value(u"select "_s + field + u" from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = "_s +
                         QString::number(Customer));
    }

    TDemo_Dictionary demo;
    TMessage_Capture messages;
    std::unique_ptr<TFrm_View_Tbl> window;
};

}  // namespace

TEST_F(CustomerTypedNumbers, UpdateStoresANumberThatReadsWholeAndRefusesAnyOtherOnItsEdit)
{
    struct TCase {
        QString field;
        QString typed;
        QVariant stored;       // the row after Update
        QString message = {};  // a refusal's
    };
    const QVariant credit = Stored(u"MAXIMUM_CREDIT"_s);
    const QVariant status = Stored(u"CUSTOMERS_STATUS"_s);
    // The field by the label the view shows it with.
    const auto refused = [](const QString& text, const char* what, const QString& field) {
        return u"'"_s + text + u"' is not a valid "_s + QLatin1String(what) + u" for field '"_s + field + u"'"_s;
    };
    const TCase cases[] = {
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u"12a5"_s, .stored = credit,
         .message = refused(u"12a5"_s, "floating point value", u"Maximum credit"_s)},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u"1,5"_s, .stored = credit,
         .message = refused(u"1,5"_s, "floating point value", u"Maximum credit"_s)},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u"1.5.5"_s, .stored = credit,
         .message = refused(u"1.5.5"_s, "floating point value", u"Maximum credit"_s)},
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u"1 or 1=1"_s, .stored = status,
         .message = refused(u"1 or 1=1"_s, "integer value", u"Status"_s)},
        // The platform's forms of a number: leading blanks and a sign, hexadecimal integers,
        // exponents in floats; never the host's grouping or decimal comma.
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u"1 "_s, .stored = status,
         .message = refused(u"1 "_s, "integer value", u"Status"_s)},
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u"1e3"_s, .stored = status,
         .message = refused(u"1e3"_s, "integer value", u"Status"_s)},
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u"99999999999999999999"_s, .stored = status,
         .message = refused(u"99999999999999999999"_s, "integer value", u"Status"_s)},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u"1.000,5"_s, .stored = credit,
         .message = refused(u"1.000,5"_s, "floating point value", u"Maximum credit"_s)},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u"0x10"_s, .stored = credit,
         .message = refused(u"0x10"_s, "floating point value", u"Maximum credit"_s)},
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u" 9"_s, .stored = 9LL},
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u"+1"_s, .stored = 1LL},
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u"0x9"_s, .stored = 9LL},
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u"-0"_s, .stored = 0LL},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u"1e3"_s, .stored = 1000.0},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u" 12 "_s, .stored = 12.0},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u"1.5"_s, .stored = 1.5},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u"-2500"_s, .stored = -2500.0},
        {.field = u"CUSTOMERS_STATUS"_s, .typed = u"1"_s, .stored = 1LL},
        {.field = u"MAXIMUM_CREDIT"_s, .typed = u""_s, .stored = QVariant()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.field + u" <- "_s + c.typed).toStdString());
        messages.lines.clear();
        TDBEdit* edit = Details_Edit(c.field);
        ASSERT_NE(edit, nullptr);
        // Over the old text as a user types: selected, emptied, typed.
        edit->setFocus();
        edit->selectAll();
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        QTest::mouseClick(window->Bt_Det_Confirm, Qt::LeftButton);
        EXPECT_EQ(Stored(c.field), c.stored);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
            EXPECT_FALSE(window->pn_det->isVisible());
        } else {
            EXPECT_EQ(messages.lines, QStringList{c.message});
            EXPECT_TRUE(window->pn_det->isVisible());
            EXPECT_TRUE(edit->isVisible());
            EXPECT_EQ(edit->text(), c.typed);
        }
    }
}

// The credit on the second page holds "1,5" ("1" was written as it was typed) while the status
// on the first is typed: Update brings the credit's page back and stores nothing; Cancel leaves
// the row as stored and the next Details show it.
TEST_F(CustomerTypedNumbers, ARefusedValueOnTheSecondPageSurvivesOtherTypingAndCancelStoresNothing)
{
    const QVariant credit = Stored(u"MAXIMUM_CREDIT"_s);
    const QVariant status = Stored(u"CUSTOMERS_STATUS"_s);
    TDBEdit* credit_edit = Details_Edit(u"MAXIMUM_CREDIT"_s);
    ASSERT_NE(credit_edit, nullptr);
    const QString shown = credit_edit->text();
    Retype(credit_edit, u"1,5"_s);
    TDBEdit* status_edit = Details_Edit_On_Show(u"CUSTOMERS_STATUS"_s);
    ASSERT_NE(status_edit, nullptr);
    Retype(status_edit, u"9"_s);
    EXPECT_EQ(credit_edit->text(), u"1,5"_s);

    messages.lines.clear();
    QTest::mouseClick(window->Bt_Det_Confirm, Qt::LeftButton);
    EXPECT_EQ(messages.lines, QStringList{u"'1,5' is not a valid floating point value for field 'Maximum credit'"_s});
    EXPECT_TRUE(credit_edit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), credit_edit);
    EXPECT_EQ(Stored(u"MAXIMUM_CREDIT"_s), credit);
    EXPECT_EQ(Stored(u"CUSTOMERS_STATUS"_s), status);

    QTest::mouseClick(window->Bt_Det_Cancel, Qt::LeftButton);
    EXPECT_EQ(Stored(u"MAXIMUM_CREDIT"_s), credit);
    EXPECT_EQ(Stored(u"CUSTOMERS_STATUS"_s), status);
    EXPECT_EQ(window->MyQry->FieldByName(u"MAXIMUM_CREDIT"_s).Value(), credit);
    TDBEdit* again = Details_Edit(u"MAXIMUM_CREDIT"_s);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), shown);
}

TEST_F(CustomerTypedNumbers, EmptyDatesShowEmptyInTheGridAndThePickersAndStayEmptyAfterUpdate)
{
    ASSERT_FALSE(Stored(u"LAST_MODIFICATION_DATE"_s).isValid());
    ASSERT_FALSE(Stored(u"OPENING_BALANCE_DATE"_s).isValid());
    ASSERT_TRUE(window->MyQry->Locate(u"SUPPLIER_CUSTOMER_CODE"_s, {Customer}));
    const TDataSet_Model& rows = window->DgMyGrID->Model();
    for (const QString& field : {u"LAST_MODIFICATION_DATE"_s, u"OPENING_BALANCE_DATE"_s}) {
        const int column = window->DgMyGrID->Column_Of_Field(field);
        ASSERT_GE(column, 0) << field.toStdString();
        EXPECT_EQ(rows.Cell_Text(rows.Current_Row(), column), QString()) << field.toStdString();
    }

    ASSERT_NE(Details_Edit(u"MAXIMUM_CREDIT"_s), nullptr);
    const auto pickers = window->findChildren<TMyDate_Or_Time*>();
    const auto both = window->findChildren<TMyDate_And_Time*>();
    ASSERT_EQ(pickers.size(), 1);
    ASSERT_EQ(both.size(), 1);
    EXPECT_TRUE(pickers[0]->Is_Null());
    EXPECT_EQ(pickers[0]->text().trimmed(), QString());
    EXPECT_TRUE(both[0]->Is_Null());
    EXPECT_EQ(both[0]->Date_Part->text().trimmed(), QString());
    EXPECT_EQ(both[0]->Time_Part->text().trimmed(), QString());

    QTest::mouseClick(window->Bt_Det_Confirm, Qt::LeftButton);
    EXPECT_FALSE(Stored(u"LAST_MODIFICATION_DATE"_s).isValid());
    EXPECT_FALSE(Stored(u"OPENING_BALANCE_DATE"_s).isValid());
    // The demo has no font file; the grids' set-up says so.
    messages.lines.removeAll(u" No Font file !!"_s);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

// The customer's blank pickers, clicked into and left with Tab and Shift+Tab as a user walks the
// details: each key moves the focus on, and Update stores the dates null as they were.
TEST_F(CustomerTypedNumbers, TabAndShiftTabLeaveTheBlankPickersAndUpdateKeepsTheirDatesNull)
{
    ASSERT_TRUE(window->MyQry->Locate(u"SUPPLIER_CUSTOMER_CODE"_s, {Customer}));
    Click_Through_Window(window->Bt_Db_Details);
    ASSERT_TRUE(window->pn_det->isVisible());
    auto* both = window->findChild<TMyDate_And_Time*>();
    auto* single = window->findChild<TMyDate_Or_Time*>();
    ASSERT_TRUE(both && single);
    ASSERT_TRUE(both->Is_Null() && single->Is_Null());
    ASSERT_TRUE(single->isVisible());

    const auto key = [](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        return QApplication::focusWidget();
    };
    const auto outside = [](QWidget* w, QWidget* picker) { return w && w != picker && !picker->isAncestorOf(w); };
    // In the text of the edit, away from its calendar button.
    const auto click_into = [](QWidget* picker) { Click_Through_Window(picker, {8, picker->height() / 2}); };

    click_into(both->Date_Part);
    ASSERT_EQ(QApplication::focusWidget(), both->Date_Part);
    EXPECT_EQ(key({}), both->Time_Part);
    EXPECT_TRUE(outside(key({}), both));
    EXPECT_EQ(key(Qt::ShiftModifier), both->Time_Part);
    EXPECT_EQ(key(Qt::ShiftModifier), both->Date_Part);
    EXPECT_TRUE(outside(key(Qt::ShiftModifier), both));

    click_into(single);
    ASSERT_EQ(QApplication::focusWidget(), single);
    EXPECT_TRUE(outside(key({}), single));
    EXPECT_EQ(key(Qt::ShiftModifier), single);
    EXPECT_TRUE(outside(key(Qt::ShiftModifier), single));

    EXPECT_TRUE(both->Is_Null());
    EXPECT_TRUE(single->Is_Null());
    EXPECT_EQ(both->Date_Part->text().trimmed(), QString());
    EXPECT_EQ(single->text().trimmed(), QString());
    Retype(window->findChild<TMyMaskEdit*>(u"Val_1302X2"_s), u"Precast Two"_s);
    Click_Through_Window(window->Bt_Det_Confirm);
    EXPECT_FALSE(window->pn_det->isVisible());
    EXPECT_EQ(Stored(u"NAME"_s).toString(), u"Precast Two"_s);
    EXPECT_FALSE(Stored(u"LAST_MODIFICATION_DATE"_s).isValid());
    EXPECT_FALSE(Stored(u"OPENING_BALANCE_DATE"_s).isValid());
    messages.lines.removeAll(u" No Font file !!"_s);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}
