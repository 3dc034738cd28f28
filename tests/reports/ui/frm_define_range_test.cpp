/*
 * Drives the range definition window through its own widgets over a test database, then checks the
 * stored rows, the widgets, the SQL of the owner's query and the printed jobs. FrmDefineRange sets
 * up customers and two ranges, FrmDefineRangeCheck adds numbered documents for the continuity
 * check, and DefineRangeEdges covers failures and windows that vanish during a question. A click
 * that opens a modal window blocks until that window closes, so the TModal_Answer holding the
 * steps must exist before the click. Questions and messages go to a UI port that each fixture
 * installs and puts back, and the ports keep references to fixture members, so a test can change
 * the answer after installation.
 */
#include "reports/ui/frm_define_range.h"

#include "reports/ui/frm_select_range.h"
#include "reports/ui/zuprint.h"
#include "reports/ui/zuqbf.h"

#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/user_rights.h"

#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/date_time.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/reports/runs/report_run_fixture.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"
#include "tests/support/recording_ui_port.h"
#include "tests/support/temp_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Beside the demo's three customers (100: credit 50000; 200 and 300: none): one below, one
// inside and one above the credits the tests ask for. Range 2 of the customers belongs to
// group 7, has no fields, is sorted by name and prints report R_BY_NAME.
const QString Extra_Sql = uR"(
INSERT INTO ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CUSTOMERS_STATUS, CST_PAYMENT_TERM, CST_XMT_STATUS, CUSTOMER,
    INTERNAL_EXTERNAL, SUPPLIER, DEBIT_SHIPING_DOCUMENTS, DEBIT_INVOICE_RECEIPT, DEBIT_DUE_BALANCE,
    DEBIT_DELAYED_CHEQUE, MAXIMUM_CREDIT) VALUES
    (400, 'Alpha Mixers', 0, 30, 0, 'T', 'F', 'F', 0, 0, 0, 0, 15000),
    (500, 'Zeta Quarry', 0, 30, 0, 'T', 'F', 'F', 0, 0, 0, 0, 150000),
    (600, 'Mid Credit Co', 0, 30, 0, 'T', 'F', 'F', 0, 0, 0, 0, 30000);
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER)
    VALUES ('T', 1101, 2, 'Restricted names', 'R_BY_NAME', 7, 'F');
INSERT INTO ZU_QBF_SORT (QFS_TYPE, QFS_OBJ_NO, QFS_NO, QFS_SORT_ORDER, QFS_FIELD_NAME, QFS_FIELD_LABEL)
    VALUES ('T', 1101, 2, 1, 'NAME', 'NAME');
)"_s;

// Prints the name of one customer per detail band and nothing else, so the texts of a printed job
// can be compared directly with the NAME column in query order.
const QByteArray Customers_Project = R"(<ReportProject version="1">
 <Report name="R_BY_NAME">
  <DataView name="H" connection="RPQueryConnection1"/>
  <Band kind="Detail" view="H" height="5"><Text x="0" y="0" w="150" h="5">{H.NAME}</Text></Band>
 </Report>
</ReportProject>
)";

// Numbered documents of owner Q/77, and its ranges: 1 without fields, 2 the numbers 5 to 6
// (fixed), 3 the numbers 1 to 9 (fixed) without a sort order, 4 the numbers asked for. Every
// range but 3 is sorted by group, date and number.
const QString Docs_Sql = uR"(
CREATE TABLE T_DOCS (GROUP_CODE TEXT, DOC_DATE DATETIME, DOC_NO INTEGER);
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER)
    VALUES ('Q', 77, 1, 'All documents', '', 0, 'F'), ('Q', 77, 2, 'Two documents', '', 0, 'F'),
           ('Q', 77, 3, 'Unsorted', '', 0, 'F'), ('Q', 77, 4, 'Asked', '', 0, 'F');
INSERT INTO ZU_QBF_FIELDS (QFF_TYPE, QFF_OBJ_NO, QFF_NO, QFF_FIELD_NO, QFF_FIELD_NAME, QFF_FIELD_LABEL,
    QFF_FIELDTYPE, QFF_DEF_MIN, QFF_DEF_MAX, QFF_OP1, QFF_OP2, QFF_LOGICAL_OP, QFF_GET_RNG, QFF_OR_AND) VALUES
    ('Q', 77, 2, 1, 'DOC_NO', 'Number', 1, '5', '6', '>=', '<=', 'AND', 'F', 'F'),
    ('Q', 77, 3, 1, 'DOC_NO', 'Number', 1, '1', '9', '>=', '<=', 'AND', 'F', 'F'),
    ('Q', 77, 4, 1, 'DOC_NO', 'Number', 1, '1', '9', '>=', '<=', 'AND', 'T', 'F');
INSERT INTO ZU_QBF_SORT (QFS_TYPE, QFS_OBJ_NO, QFS_NO, QFS_SORT_ORDER, QFS_FIELD_NAME, QFS_FIELD_LABEL) VALUES
    ('Q', 77, 1, 1, 'GROUP_CODE', 'Group'), ('Q', 77, 1, 2, 'DOC_DATE', 'Date'), ('Q', 77, 1, 3, 'DOC_NO', 'Number'),
    ('Q', 77, 2, 1, 'GROUP_CODE', 'Group'), ('Q', 77, 2, 2, 'DOC_DATE', 'Date'), ('Q', 77, 2, 3, 'DOC_NO', 'Number'),
    ('Q', 77, 4, 1, 'GROUP_CODE', 'Group'), ('Q', 77, 4, 2, 'DOC_DATE', 'Date'), ('Q', 77, 4, 3, 'DOC_NO', 'Number');
)"_s;

// Tests compare the query's text with this string to prove that a step left the owner's query
// alone.
const QString Customers_Sql = u"select * from ZU_SUP_CUS"_s;
// The caption of the results page as long as no check has filled the grid, including after a check
// that ended early.
const QString Not_Performed = u"Continuity Check was not Performed"_s;

// The check fixture uses a document's number as its day, so dates and numbers rise together within
// a group.
TDateTime March(int day)
{
    return Encode_Date_Time(2024, 3, day, 0, 0, 0);
}
// The day is padded to two digits: 6 gives 06/03/2024, the form in which the results grid shows
// it.
QString March_Text(int day)
{
    return u"%1/03/2024"_s.arg(day, 2, 10, QChar(u'0'));
}

// Records what it shows and asks; answers every question as told.
class TAnswering_Ui_Port : public TRecording_Ui_Port {
public:
    // All three arguments are kept by reference and must outlive the port. A test that assigns the
    // fixture's answer later therefore changes the reply to the next question.
    TAnswering_Ui_Port(QStringList& shown, QStringList& asked, const TUi_Answer& answer)
        : TRecording_Ui_Port(shown), asked_(asked), answer_(answer)
    {}
    using TRecording_Ui_Port::Confirm;
    // Overriding one Confirm would hide any other overload of the base class; the using
    // declaration keeps them callable.
    TUi_Answer Confirm(const QString& question, TUi_Buttons, TUi_Icon) override
    {
        asked_ << question;
        return answer_;
    }

private:
    QStringList& asked_;
    const TUi_Answer& answer_;
};

QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Works on its own copy. Used where a test cares which fields a list holds but not in what order.
QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

// ASSERT needs a function returning void and leaves only this helper. The calling test goes on
// after a failure, with whatever item was current before.
void Select_Item(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found[0]);
}

// Sends real mouse events, so a disabled button does not react, just as for a user. Tests of
// rights depend on this.
void Click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Closes a modal window a step could not finish, so the test fails instead of hanging.
void Close_Still_Open(QWidget& modal)
{
    // A step that already closed its window ends here without a failure, so every step can call
    // this as its last act.
    if (!modal.isVisible()) return;
    ADD_FAILURE() << "still open: " << modal.objectName().toStdString();
    // reject() ends a dialog's modal loop with the result Rejected, which lets the blocked click
    // return.
    if (auto* dlg = qobject_cast<QDialog*>(&modal)) dlg->reject();
    else modal.close();
}

// Holds the state of a customers screen: the demo data with Extra_Sql, a report project, an open
// query and the recording port. Tests create their windows themselves, since several of them must
// first set the user, the answer or the rows.
class FrmDefineRange : public TReport_Run_Test {
protected:
    FrmDefineRange()
    {
        env.Exec_Raw(Demo_Sql());
        env.Exec_Raw(Extra_Sql);
        // The name carries type T and number 1101 of the owner. The report in it is the one range
        // 2 names, so running that range prints.
        Write_Project(u"Prj_T_1101.RAV"_s, Customers_Project);
        // Set_Ui_Port hands back the port it replaces; it is kept to be reinstalled at the end.
        old_port_ = Set_Ui_Port(std::make_unique<TAnswering_Ui_Port>(shown, asked, answer));
        customers.SQL.SetText(Customers_Sql);
        customers.Open();
    }
    ~FrmDefineRange() override
    {
        // The answering port refers to members of this fixture, so it is taken out before they are
        // destroyed. The lines below reset globals that single tests set; left alone, they would
        // reach the next test.
        Set_Ui_Port(std::move(old_port_));
        Set_QBF_Window_Opener(nullptr);
        Set_Range_Window_Hook(nullptr);
        Current_User = 0;
        // Reset means no list at all, which differs from an empty list: a signed-in user with an
        // empty list has no groups.
        User_Rights_List.reset();
        User_Groups_List.reset();
        In_Service_Mode = false;
    }

    // The definition window over the query of an owner, shown as the opener shows it.
    std::unique_ptr<TFrm_Define_Range> Window(const QString& type, int obj_no, TDRXQVQuery& qry)
    {
        // Owner and query go in before show(), because the tests read a filled window as soon as
        // show() returns. The window gets a bare pointer to the query, so the query has to outlive
        // it.
        auto w = std::make_unique<TFrm_Define_Range>();
        w->QBF_TYPE = type;
        w->QBF_OBJ_NO = obj_no;
        w->QBF_QRY = &qry;
        w->show();
        return w;
    }
    // Opens on range 1, the first of the two ranges of this owner.
    std::unique_ptr<TFrm_Define_Range> Customers_Window() { return Window(u"T"_s, 1101, customers); }

    static void Go_To_Range(TFrm_Define_Range& w, int qbf_no)
    {
        // Moves the window's own range list, as choosing a row would. The code shown in the edit
        // then proves that the widgets followed the new current record. A failed ASSERT leaves
        // only this helper.
        ASSERT_TRUE(w.Qry_qbf->Locate(u"QBF_NO"_s, {qbf_no}));
        ASSERT_EQ(w.Ed_Range_Code->text(), QString::number(qbf_no));
    }

    // Walks the given query itself, not a copy, and leaves it past its last row. Code that needs a
    // current record afterwards must position it again.
    static QStringList Rows_Of(TDRXQVQuery& q, const QString& field)
    {
        QStringList values;
        for (q.First(); !q.Eof(); q.Next()) values << q.FieldByName(field).AsString().trimmed();
        return values;
    }

    // Takes a table name with an optional where clause. It asks the database directly, so the
    // result does not depend on what the window's queries have loaded.
    static int Count(const QString& sql) { return Sql_Value(u"select count(*) from "_s + sql).toInt(); }

    // Joins the page texts of all jobs in printing order. Two jobs would show up as repeated
    // texts, so tests check the number of jobs separately.
    QStringList Printed()
    {
        QStringList texts;
        for (const auto& job : Fake().Jobs) texts << Page_Texts(job.Pages);
        return texts;
    }

    QStringList shown;
    QStringList asked;
    // By default a question is declined, so a test that does not expect one cannot confirm a
    // deletion by accident.
    TUi_Answer answer = TUi_Answer::Cancel;
    TMessage_Capture messages;
    TDRXQVQuery customers;

private:
    std::unique_ptr<TUi_Port> old_port_;
};

TEST_F(FrmDefineRange, AnOwnerWithoutRangesOpensOnANewRangeNumberedOne)
{
    // No range is stored for number 1102, which makes the window start in new mode.
    auto w = Window(u"T"_s, 1102, customers);

    EXPECT_TRUE(w->NewMode);
    EXPECT_EQ(w->Ed_Range_Code->text(), u"1"_s);
    EXPECT_TRUE(w->Ed_Range_DESCRIPTION->text().isEmpty());
    // In new mode two buttons change their meaning: "Delete" becomes "Undo" and "Update" becomes
    // "Add". "New" stays off until the pending range is stored or undone.
    EXPECT_EQ(w->Bt_Delete_Range->text(), u"Undo"_s);
    EXPECT_TRUE(w->Bt_Delete_Range->isEnabled());
    EXPECT_EQ(w->Bt_Add_Range->text(), u"Add"_s);
    EXPECT_TRUE(w->Bt_Add_Range->isEnabled());
    EXPECT_FALSE(w->Bt_New_Range->isEnabled());

    // "Add" stores it under that code; the window is then on it.
    w->Ed_Range_DESCRIPTION->setText(u"First orders"_s);
    Click(w->Bt_Add_Range);
    EXPECT_EQ(Sql_Value(u"select QBF_DESCRIPTION from ZU_QBF where QBF_TYPE='T' and QBF_OBJ_NO=1102 and QBF_NO=1"_s),
              QVariant(u"First orders"_s));
    // Storing ends new mode, so both captions go back to those of a stored range.
    EXPECT_FALSE(w->NewMode);
    EXPECT_EQ(w->Bt_Add_Range->text(), u"Update"_s);
    EXPECT_EQ(w->Bt_Delete_Range->text(), u"Delete"_s);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(FrmDefineRange, UndoOfANewRangeReturnsToTheStoredOne)
{
    auto w = Customers_Window();
    ASSERT_EQ(w->Ed_Range_Code->text(), u"1"_s);
    Click(w->Bt_New_Range);
    // Ranges 1 and 2 are stored, so the new one gets code 3.
    EXPECT_EQ(w->Ed_Range_Code->text(), u"3"_s);
    EXPECT_EQ(w->Bt_Delete_Range->text(), u"Undo"_s);

    Click(w->Bt_Delete_Range);

    EXPECT_FALSE(w->NewMode);
    EXPECT_EQ(w->Ed_Range_Code->text(), u"1"_s);
    EXPECT_EQ(w->Ed_Range_DESCRIPTION->text(), u"Customers by credit"_s);
    EXPECT_EQ(w->Bt_Delete_Range->text(), u"Delete"_s);
    // Undo shares its button with "Delete" but must neither ask nor touch the table: both stored
    // ranges are still there.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Count(u"ZU_QBF where QBF_TYPE='T' and QBF_OBJ_NO=1101"_s), 2);
}

TEST_F(FrmDefineRange, TheDescriptionIsStoredBoundAndCutToItsFirstFortyNineCharacters)
{
    const QString sixty = u"0123456789"_s.repeated(6);
    // The longest description that is stored whole. The cases go just past it and exactly to it:
    // 50 characters lose one, 49 lose none.
    const QString forty_nine = sixty.left(49);
    const struct {
        const char* what;
        QString typed;
        // No value means the window must refuse the text and store nothing.
        std::optional<QString> want_stored;
    } cases[] = {
        {.what = "60 characters", .typed = sixty, .want_stored = forty_nine},
        {.what = "50 characters", .typed = sixty.left(50), .want_stored = forty_nine},
        {.what = "49 characters", .typed = forty_nine, .want_stored = forty_nine},
        {.what = "quotes", .typed = u"O'Brien's -- \"best\""_s, .want_stored = u"O'Brien's -- \"best\""_s},
        {.what = "empty", .typed = u""_s, .want_stored = std::nullopt},
    };
    // Each case gets an owner of its own, 201 to 205. The window thus opens on a new range every
    // time, and the where clause below finds only the row of this case.
    int obj_no = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        auto w = Window(u"Q"_s, ++obj_no, customers);
        // QApplication::focusWidget() reports a widget only in the active window, so the window is
        // activated first. The focus then goes to another edit, which makes the check below prove
        // that the refusal moved it.
        QApplication::setActiveWindow(w.get());
        w->Ed_Report_Name->setFocus();
        w->Ed_Range_DESCRIPTION->setText(c.typed);
        Click(w->Bt_Add_Range);

        const QString where = u"ZU_QBF where QBF_TYPE='Q' and QBF_OBJ_NO="_s + QString::number(obj_no);
        if (c.want_stored) {
            EXPECT_EQ(Sql_Value(u"select QBF_DESCRIPTION from "_s + where), QVariant(*c.want_stored));
            // The edit shows the shortened text too, so the user sees what was really stored.
            EXPECT_EQ(w->Ed_Range_DESCRIPTION->text(), *c.want_stored);
            EXPECT_TRUE(shown.isEmpty());
        } else {
            EXPECT_EQ(Count(where), 0);
            EXPECT_EQ(shown, QStringList{u"Please Insert Range DESCRIPTION!"_s});
            EXPECT_EQ(QApplication::focusWidget(), w->Ed_Range_DESCRIPTION);
            // After the refusal the range is still pending, and the user can type a description
            // and press "Add" again.
            EXPECT_TRUE(w->NewMode);
        }
    }
}

TEST_F(FrmDefineRange, TheDemoTableOffersItsOwnFieldsLessThoseTheRangeUsesOrSortsBy)
{
    auto w = Customers_Window();
    ASSERT_EQ(w->Ed_Range_DESCRIPTION->text(), u"Customers by credit"_s);

    // Range 1 uses MAXIMUM_CREDIT and NAME and sorts by NAME; the five fields are those of
    // kind -1101 (the labels are empty: the names stand for them).
    EXPECT_EQ(Sorted(Texts(w->Lst_Range_Fields)),
              Sorted({u"SUPPLIER_CUSTOMER_CODE"_s, u"CUSTOMERS_STATUS"_s, u"CST_PAYMENT_TERM"_s}));
    // The range's fields and its sort order are separate lists. Of the five fields, the range uses
    // two and three remain to be added; one is sorted by and four remain for sorting.
    // MAXIMUM_CREDIT is therefore missing from the first list but present in the second.
    EXPECT_EQ(Texts(w->Lst_Sort_selected), QStringList{u"NAME"_s});
    EXPECT_EQ(Sorted(Texts(w->Lst_Sort_Unselected)),
              Sorted({u"SUPPLIER_CUSTOMER_CODE"_s, u"CUSTOMERS_STATUS"_s, u"CST_PAYMENT_TERM"_s, u"MAXIMUM_CREDIT"_s}));
    // Apply is enabled only by a pending sort move, and none has been made yet.
    EXPECT_FALSE(w->bt_Update_Sort_Ord->isEnabled());
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
}

TEST_F(FrmDefineRange, AFieldRemovedFromTheRangeComesBackAtTheEndOfTheListSelected)
{
    auto w = Customers_Window();
    w->PageControl1->setCurrentWidget(w->Ts_Range_Fields);
    // "Remove" acts on the current record of Qry_qff, so the field is located first. The label
    // shows that the window followed.
    ASSERT_TRUE(w->Qry_qff->Locate(u"QFF_FIELD_NAME"_s, {u"MAXIMUM_CREDIT"_s}));
    EXPECT_EQ(w->Lb1_Field_NAME->Caption(), u"MAXIMUM_CREDIT"_s);

    Click(w->Bt_Sub);

    // Three fields were on offer; the removed one makes four and takes the last row, index 3.
    ASSERT_EQ(w->Lst_Range_Fields->count(), 4);
    EXPECT_EQ(w->Lst_Range_Fields->item(3)->text(), u"MAXIMUM_CREDIT"_s);
    // The returned field is also selected, which is why the click on "Add" further down needs no
    // selection of its own.
    EXPECT_EQ(w->Lst_Range_Fields->currentRow(), 3);
    EXPECT_EQ(Rows_Of(*w->Qry_qff, u"QFF_FIELD_NAME"_s), QStringList{u"NAME"_s});
    EXPECT_EQ(Count(u"ZU_QBF_FIELDS where QFF_TYPE='T' and QFF_OBJ_NO=1101 and QFF_NO=1"_s), 1);

    // Added again, it leaves the list and is stored once more.
    Click(w->Bt_Add);
    EXPECT_FALSE(Texts(w->Lst_Range_Fields).contains(u"MAXIMUM_CREDIT"_s));
    EXPECT_EQ(Sorted(Rows_Of(*w->Qry_qff, u"QFF_FIELD_NAME"_s)), Sorted({u"NAME"_s, u"MAXIMUM_CREDIT"_s}));
}

TEST_F(FrmDefineRange, TheRightAndTheRangesGroupDecideWhatMayBeChanged)
{
    const struct {
        const char* what;
        int user = 5;
        std::optional<QStringList> rights = std::nullopt;
        std::optional<QStringList> groups = std::nullopt;
        int range = 1;
        // New ranges depend on the right alone; changing one also depends on its group. A manager
        // of group 3 may create ranges but not change range 2, which belongs to group 7. One
        // without any group may still change range 1. The lower-case qbf_manage shows that the
        // name of the right is compared without regard to case.
        bool want_new, want_change;
    } cases[] = {
        {.what = "nobody signed in", .user = 0, .want_new = true, .want_change = true},
        {.what = "a manager", .rights = QStringList{u"qbf_manage"_s}, .groups = QStringList{}, .want_new = true,
         .want_change = true},
        {.what = "without the right", .rights = QStringList{u"REPORTS"_s}, .groups = QStringList{u"7"_s},
         .want_new = false, .want_change = false},
        {.what = "without the right, a range of the user's group", .rights = QStringList{u"REPORTS"_s},
         .groups = QStringList{u"7"_s}, .range = 2, .want_new = false, .want_change = false},
        {.what = "a manager outside the range's group", .rights = QStringList{u"QBF_MANAGE"_s},
         .groups = QStringList{u"3"_s}, .range = 2, .want_new = true, .want_change = false},
        {.what = "a manager in the range's group", .rights = QStringList{u"QBF_MANAGE"_s},
         .groups = QStringList{u"3"_s, u"7"_s}, .range = 2, .want_new = true, .want_change = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The user, the rights and the groups are globals. They are set before the window is
        // created, so that it opens with the rights of this case; the fixture's destructor clears
        // them.
        Current_User = c.user;
        User_Rights_List = c.rights;
        User_Groups_List = c.groups;
        auto w = Customers_Window();
        Go_To_Range(*w, c.range);
        // A sort move would be applied only where the range may change.
        w->Lst_Sort_Unselected->setCurrentRow(0);
        Click(w->Bt_Add_Sort_Field);

        EXPECT_EQ(w->Bt_New_Range->isEnabled(), c.want_new);
        // These buttons change the stored range and must agree in every case, whether the right or
        // the group is lacking.
        for (QWidget* b : std::initializer_list<QWidget*>{w->Bt_Add_Range, w->Bt_Delete_Range, w->Bt_Add, w->Bt_Sub,
                                                          w->Bt_Update_Fld_Rng, w->bt_Update_Sort_Ord})
            EXPECT_EQ(b->isEnabled(), c.want_change) << b->objectName().toStdString();
        // Running and viewing all change no definition, so they stay open to every user of the
        // table above.
        EXPECT_TRUE(w->bt_run->isEnabled());
        EXPECT_TRUE(w->btn_view_all->isEnabled());
    }
}

TEST_F(FrmDefineRange, AUserWithoutTheRightRunsARangeOfAGroupHeIsNotIn)
{
    Current_User = 5;
    User_Rights_List = QStringList{u"REPORTS"_s};
    User_Groups_List = QStringList{u"3"_s};
    auto w = Customers_Window();
    Go_To_Range(*w, 2);
    ASSERT_FALSE(w->Bt_Add_Range->isEnabled());

    Click(w->bt_run);

    EXPECT_TRUE(w->Range_was_selected);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // The order by name comes from range 2. It shows that the range really ran, although its group
    // 7 is not among the user's groups.
    EXPECT_TRUE(customers.SQL.Text().contains(u" ORDER BY NAME"_s)) << customers.SQL.Text().toStdString();
    EXPECT_EQ(Fake().Jobs.size(), 1u);
}

TEST_F(FrmDefineRange, ARangeWithoutFieldsRunsWithoutAskingAndAppliesItsSortOrderAndReport)
{
    auto w = Customers_Window();
    Go_To_Range(*w, 2);
    // Any window the run would open is closed at once and counted.
    TModal_Answer never([](QWidget& modal) { Close_Still_Open(modal); });

    Click(w->bt_run);

    // Range 2 has no fields, so there is nothing to ask and no entry window may open.
    EXPECT_EQ(never.Answered(), 0);
    EXPECT_TRUE(w->Range_was_selected);
    EXPECT_FALSE(w->isVisible());
    const QString sql = customers.SQL.Text();
    // The run writes its condition with this odd spelling, and the search is case-sensitive. It
    // therefore finds only a condition added by the range, not one the owner's query might have.
    EXPECT_FALSE(sql.contains(u"wHeRe"_s)) << sql.toStdString();
    EXPECT_TRUE(sql.contains(u" ORDER BY NAME/*O_"_s)) << sql.toStdString();
    ASSERT_TRUE(customers.Active());
    // Without a condition all customers stay in. Codes 400 and 500 were inserted one after the
    // other, yet Alpha Mixers comes first and Zeta Quarry last, which only the range's sort order
    // explains.
    const QStringList by_name = {u"Alpha Mixers"_s, u"Demo Builders"_s, u"Demo Cement Works"_s, u"Demo Haulage"_s,
                                 u"Demo Paving"_s,  u"Demo Precast"_s,  u"Mid Credit Co"_s,     u"Zeta Quarry"_s};
    EXPECT_EQ(Rows_Of(customers, u"NAME"_s), by_name);
    ASSERT_EQ(Fake().Jobs.size(), 1u);
    // The report prints the reopened query, so its lines follow the range's order as well.
    EXPECT_EQ(Printed(), by_name);
}

TEST_F(FrmDefineRange, ViewAllReportsASelectionWithTheQueryUnchangedAndExitDoesNot)
{
    const struct {
        const char* what;
        bool view_all;
        bool want_selected;
        QDialog::DialogCode want_result;
    } cases[] = {
        {.what = "View All", .view_all = true, .want_selected = true, .want_result = QDialog::Accepted},
        {.what = "Exit", .view_all = false, .want_selected = false, .want_result = QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Customers_Window();
        Click(c.view_all ? w->btn_view_all : w->btn_exit);
        // "View All" counts as a selection: the caller goes on, with all rows. "Exit" tells it
        // that nothing was chosen. The query is the same after both, so only the flag and the
        // dialog result tell them apart.
        EXPECT_EQ(w->Range_was_selected, c.want_selected);
        EXPECT_EQ(w->result(), c.want_result);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(customers.SQL.Text(), Customers_Sql);
        EXPECT_TRUE(customers.Active());
        EXPECT_TRUE(Fake().Jobs.empty());
    }
}

TEST_F(FrmDefineRange, DeletingTheLastRangeAfterConfirmationSwitchesToANewOne)
{
    // The order matters: Cancel must come first, because the Ok case removes the rows that the
    // Cancel case expects to find.
    const struct {
        TUi_Answer answer;
        int want_rows;  // of the range in each of the three tables
        bool want_new_mode;
        QString want_delete_caption;
    } cases[] = {
        {.answer = TUi_Answer::Cancel, .want_rows = 1, .want_new_mode = false, .want_delete_caption = u"Delete"_s},
        {.answer = TUi_Answer::Ok, .want_rows = 0, .want_new_mode = true, .want_delete_caption = u"Undo"_s},
    };
    // Range 2 is removed beforehand, which leaves range 1 as the last one and makes its deletion
    // empty the list.
    Exec_Sql(u"delete from ZU_QBF where QBF_TYPE='T' and QBF_OBJ_NO=1101 and QBF_NO=2"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(Ui_Answer_Name(c.answer).toStdString());
        answer = c.answer;
        asked.clear();
        auto w = Customers_Window();
        Click(w->Bt_Delete_Range);

        EXPECT_EQ(asked, QStringList{u"Are you sure you want to delete the QBF record ?"_s});
        EXPECT_EQ(Count(u"ZU_QBF where QBF_TYPE='T' and QBF_OBJ_NO=1101"_s), c.want_rows);
        EXPECT_EQ(Count(u"ZU_QBF_SORT where QFS_TYPE='T' and QFS_OBJ_NO=1101 and QFS_NO=1"_s), c.want_rows);
        // Range 1 has two fields but one sort row, so this table holds 2 * 1 rows after Cancel and
        // 2 * 0 after Ok. The dependent rows must go together with the range.
        EXPECT_EQ(Count(u"ZU_QBF_FIELDS where QFF_TYPE='T' and QFF_OBJ_NO=1101 and QFF_NO=1"_s), 2 * c.want_rows);
        EXPECT_EQ(w->NewMode, c.want_new_mode);
        // Code 1 is right in both cases: either the stored range is still shown, or a new one is
        // numbered in an empty list.
        EXPECT_EQ(w->Ed_Range_Code->text(), u"1"_s);
        EXPECT_EQ(w->Bt_Delete_Range->text(), c.want_delete_caption);
    }
}

TEST_F(FrmDefineRange, SortMovesAreWrittenOnlyByApplyAndDroppedByMovingToAnotherRange)
{
    auto w = Customers_Window();
    // Joins the stored sort fields in their order into one string, so one comparison checks both
    // the fields and their sequence. The inner query must do the ordering, as group_concat works
    // on the rows as they arrive.
    const QString stored_order =
        u"select group_concat(QFS_FIELD_NAME) from (select QFS_FIELD_NAME from ZU_QBF_SORT where QFS_TYPE='T'"
        " and QFS_OBJ_NO=1101 and QFS_NO=1 order by QFS_SORT_ORDER)"_s;
    Select_Item(w->Lst_Sort_Unselected, u"CUSTOMERS_STATUS"_s);
    Click(w->Bt_Add_Sort_Field);
    // A chosen field goes to the end of the sort order, and only in the widget so far.
    EXPECT_EQ(Texts(w->Lst_Sort_selected), QStringList({u"NAME"_s, u"CUSTOMERS_STATUS"_s}));
    EXPECT_TRUE(w->bt_Update_Sort_Ord->isEnabled());

    // Leaving the range and coming back reloads the stored order. The pending move is dropped
    // without a question and never reached the table.
    Go_To_Range(*w, 2);
    Go_To_Range(*w, 1);
    EXPECT_EQ(Texts(w->Lst_Sort_selected), QStringList{u"NAME"_s});
    EXPECT_EQ(Sql_Value(stored_order), QVariant(u"NAME"_s));

    Select_Item(w->Lst_Sort_Unselected, u"CUSTOMERS_STATUS"_s);
    Click(w->Bt_Add_Sort_Field);
    // The field just added is the current one, so this moves it above NAME. Applying then stores
    // CUSTOMERS_STATUS,NAME.
    Click(w->Bt_Ord_Up);
    Click(w->bt_Update_Sort_Ord);
    EXPECT_EQ(Sql_Value(stored_order), QVariant(u"CUSTOMERS_STATUS,NAME"_s));
    EXPECT_FALSE(w->bt_Update_Sort_Ord->isEnabled());
}

TEST_F(FrmDefineRange, TheEntryWindowCancelledLeavesTheQueryAndTheWindowAsTheyWere)
{
    auto w = Customers_Window();
    // Range 1 has fields to ask for, so running it opens the entry window. The step leaves that
    // window by its exit button, and the helper closes whatever is still open.
    TModal_Answer entry([](QWidget& modal) {
        if (auto* e = qobject_cast<TFrm_Select_Range*>(&modal)) Click(e->Btn_Exit);
        Close_Still_Open(modal);
    });

    Click(w->bt_run);

    EXPECT_EQ(entry.Answered(), 1);
    EXPECT_FALSE(w->Range_was_selected);
    // Cancelling the entry leads back to the definition window, where the user can choose another
    // range.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(customers.SQL.Text(), Customers_Sql);
    EXPECT_TRUE(customers.Active());
}

TEST_F(FrmDefineRange, TheTableRuntimesRangeStepOpensTheWindowOrSelectsSilently)
{
    // Connects the definition window to the table runtime through global hooks, which the
    // fixture's destructor clears again.
    Install_Range_Windows();
    // Nothing stands for the silent case, in which no window opens and the step never runs.
    enum class TPress { Nothing, View_All, Exit };
    const struct {
        const char* what;
        bool silent;
        TPress press;
        bool want_selected;
    } cases[] = {
        {.what = "silent", .silent = true, .press = TPress::Nothing, .want_selected = true},
        {.what = "View All", .silent = false, .press = TPress::View_All, .want_selected = true},
        {.what = "Exit", .silent = false, .press = TPress::Exit, .want_selected = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString title;
        TModal_Answer window([&](QWidget& modal) {
            title = modal.windowTitle();
            if (auto* w = qobject_cast<TFrm_Define_Range*>(&modal))
                Click(c.press == TPress::View_All ? w->btn_view_all : w->btn_exit);
            Close_Still_Open(modal);
        });
        const std::optional<bool> selected =
            Run_Range_Window({.Table_Id = 1101, .Qry = &customers, .By_Filter = false, .Silent = c.silent});
        // The result is compared as an optional, so a missing answer fails too and is not mistaken
        // for false.
        EXPECT_EQ(selected, std::optional<bool>(c.want_selected));
        // The silent case must report a selection without opening any window.
        EXPECT_EQ(window.Answered(), c.silent ? 0 : 1);
        if (!c.silent) {
            EXPECT_EQ(title, u"Query By Form Definition for :Customer export"_s);
        }
        EXPECT_EQ(customers.SQL.Text(), Customers_Sql);
    }
}

// The documents of owner Q/77: group A numbered 1, 2, 3 and group B 5, 6, 9.
class FrmDefineRangeCheck : public FrmDefineRange {
protected:
    FrmDefineRangeCheck()
    {
        env.Exec_Raw(Docs_Sql);
        TDRXQVQuery insert;
        insert.SQL.SetText(u"insert into T_DOCS (GROUP_CODE, DOC_DATE, DOC_NO) values (:G, :D, :N)"_s);
        // Inserted out of order on purpose: the groups and gaps come out right only if the check
        // reads the documents in the range's sort order.
        const struct {
            const char* group;
            int no;
        } docs[] = {{"B", 9}, {"A", 2}, {"B", 5}, {"A", 1}, {"B", 6}, {"A", 3}};
        for (const auto& d : docs) {
            insert.ParamByName(u"G"_s).SetAsString(QString::fromLatin1(d.group));
            insert.ParamByName(u"D"_s).SetAsDateTime(March(d.no));
            insert.ParamByName(u"N"_s).SetAsInteger(d.no);
            insert.ExecSQL();
        }
        // Opened after the inserts, so that the result set holds all six documents.
        documents.SQL.SetText(Docs_Select);
        documents.Open();
    }

    // A tab widget keeps visibility per tab index, so the page is looked up first.
    bool Page_Shown(const TFrm_Define_Range& w) const
    {
        return w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.Tbs_Pers_Result));
    }
    // A cell without an item reads as an empty string, which allows a whole row to be compared at
    // once.
    static QStringList Grid_Row(const QTableWidget* grid, int row)
    {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
        return cells;
    }

    const QString Docs_Select = u"select * from T_DOCS"_s;
    TDRXQVQuery documents;
};

TEST_F(FrmDefineRangeCheck, TheCheckFillsTheResultsPageAndShowsIt)
{
    auto w = Window(u"Q"_s, 77, documents);
    Go_To_Range(*w, 1);
    EXPECT_EQ(w->lbl_missing->Caption(), Not_Performed);
    EXPECT_FALSE(Page_Shown(*w));

    // The second run must replace the rows of the first. If it added to them, the grid would have
    // four rows and the total would be wrong.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Click(w->Bt_Check_Pers);

        const QTableWidget* grid = w->Pers_Res_Grid;
        ASSERT_EQ(grid->rowCount(), 2);
        // Group A has 1, 2 and 3 without a gap, so its row shows the first and the last document.
        EXPECT_EQ(Grid_Row(grid, 0),
                  QStringList({u"A"_s, u""_s, March_Text(1), u"1"_s, March_Text(3), u"3"_s, u"No Missing Records"_s}));
        // Group B has 5, 6 and 9. Its row shows the documents on either side of the gap, 6 and 9;
        // the numbers 7 and 8 between them are the 2 missing records.
        EXPECT_EQ(Grid_Row(grid, 1),
                  QStringList({u"B"_s, u""_s, March_Text(6), u"6"_s, March_Text(9), u"9"_s, u"2"_s}));
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), u"GROUP_CODE"_s);
        EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), u"Missing Records"_s);
        EXPECT_TRUE(grid->isColumnHidden(1));  // no readable name of the group
        // The total over all groups: none in A and 2 in B.
        EXPECT_EQ(w->lbl_missing->Caption(), u"Missing Records : 2"_s);
        EXPECT_TRUE(Page_Shown(*w));
        EXPECT_EQ(w->PageControl1->currentWidget(), w->Tbs_Pers_Result);
        // The printed grid is described by the SQL it was made from, including the range's order.
        EXPECT_EQ(w->ZuPrint_Stg1->ZU_REP_STG_Desc(), documents.SQL.Text());
        EXPECT_TRUE(documents.SQL.Text().contains(u" ORDER BY GROUP_CODE,DOC_DATE,DOC_NO"_s));
        // No report, no selection, the window stays.
        EXPECT_FALSE(w->Range_was_selected);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(Fake().Jobs.empty());
    }
}

TEST_F(FrmDefineRangeCheck, ACheckThatEndsEarlyLeavesThePageHidden)
{
    const struct {
        const char* what;
        int range;
        bool cancel_entry = false;
        // Tells how far the check got. Range 2 was applied to the query but selects only documents
        // 5 and 6, too few for a result. Ranges 3 and 4 stop before the query is touched.
        bool want_sql_changed;
        QString want_group_header = QString();
    } cases[] = {
        {.what = "two selected records", .range = 2, .want_sql_changed = true, .want_group_header = u"GROUP_CODE"_s},
        {.what = "no sort order", .range = 3, .want_sql_changed = false},
        {.what = "the entry window cancelled", .range = 4, .cancel_entry = true, .want_sql_changed = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left its range in the query, so the text is put back before the
        // next window opens.
        documents.Close();
        documents.SQL.SetText(Docs_Select);
        documents.Open();
        auto w = Window(u"Q"_s, 77, documents);
        Go_To_Range(*w, c.range);
        // Present only in the case that opens an entry window; it has to live through the click
        // below.
        std::optional<TModal_Answer> entry;
        if (c.cancel_entry)
            entry.emplace([](QWidget& modal) {
                if (auto* e = qobject_cast<TFrm_Select_Range*>(&modal)) Click(e->Btn_Exit);
                Close_Still_Open(modal);
            });

        Click(w->Bt_Check_Pers);

        if (entry) {
            EXPECT_EQ(entry->Answered(), 1);
        }
        EXPECT_EQ(documents.SQL.Text() != Docs_Select, c.want_sql_changed) << documents.SQL.Text().toStdString();
        EXPECT_TRUE(documents.Active());
        EXPECT_EQ(w->Pers_Res_Grid->rowCount(), 0);
        // A header without rows means that the check had begun to set up the grid. No header at
        // all means that it stopped earlier.
        const QTableWidgetItem* header = w->Pers_Res_Grid->horizontalHeaderItem(0);
        EXPECT_EQ(header ? header->text() : QString(), c.want_group_header);
        EXPECT_FALSE(Page_Shown(*w));
        EXPECT_EQ(w->PageControl1->currentWidget(), w->Ts_QBF_List);
        EXPECT_EQ(w->lbl_missing->Caption(), Not_Performed);
        EXPECT_FALSE(w->Range_was_selected);
    }
}

TEST_F(FrmDefineRangeCheck, UpdateStoresTheOperatorsDefaultsAndFlagsOfTheCurrentField)
{
    const struct {
        QString field;
        bool dates;
        QString min, max;  // typed, or the date codes chosen
        QString want_min, want_max;
    } cases[] = {
        {.field = u"DOC_NO"_s, .dates = false, .min = u"10"_s, .max = u"O'5"_s, .want_min = u"10"_s,
         .want_max = u"O'5"_s},
        {.field = u"DOC_DATE"_s, .dates = true, .min = u"1"_s, .max = u"3"_s, .want_min = u"1"_s, .want_max = u"3"_s},
    };
    auto w = Window(u"Q"_s, 77, documents);
    // Range 1 has no fields of its own, so each case can add its field and start from the defaults
    // of a new one.
    Go_To_Range(*w, 1);
    w->PageControl1->setCurrentWidget(w->Ts_Range_Fields);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        Select_Item(w->Lst_Range_Fields, c.field);
        Click(w->Bt_Add);
        ASSERT_TRUE(w->Qry_qff->Locate(u"QFF_FIELD_NAME"_s, {c.field}));
        // The kind of the field decides which editors are offered: plain edits for a number, lists
        // of date codes for a date. isVisibleTo() asks about visibility within the window.
        EXPECT_EQ(w->Ed_Min->isVisibleTo(w.get()), !c.dates);
        EXPECT_EQ(w->Cmbx_MinDate->isVisibleTo(w.get()), c.dates);
        if (c.dates) {
            // The index chosen in the list is itself the code that is stored: index 1 is stored as
            // 1.
            w->Cmbx_MinDate->setCurrentIndex(c.min.toInt());
            w->Cmbx_MaxDate->setCurrentIndex(c.max.toInt());
        } else {
            w->Ed_Min->setText(c.min);
            w->Ed_Max->setText(c.max);
        }
        // Only the first operator is changed. The second keeps the value a new field starts with,
        // <=, which the expected text contains.
        w->Cmbx_Op1->setCurrentText(u">"_s);
        w->Cmbx_Logical_Op->setCurrentText(u"OR"_s);
        w->Cbx_Get_Range->setChecked(false);
        w->Rdg_Or_And->Set_Item_Index(1);
        Click(w->Bt_Update_Fld_Rng);

        // Joins the stored columns into one string. For DOC_NO it reads 10|O'5|><=|OR|FT: the
        // limits, then > and <=, the logical operator, F for the cleared check box and T for item
        // 1 of the radio group. The quote in O'5 must be stored as typed.
        EXPECT_EQ(Sql_Value(u"select QFF_DEF_MIN || '|' || QFF_DEF_MAX || '|' || QFF_OP1 || QFF_OP2 || '|' ||"
                            " QFF_LOGICAL_OP || '|' || QFF_GET_RNG || QFF_OR_AND from ZU_QBF_FIELDS where QFF_TYPE='Q'"
                            " and QFF_OBJ_NO=77 and QFF_NO=1 and QFF_FIELD_NAME='"_s +
                            c.field + u"'"_s),
                  QVariant(c.want_min + u'|' + c.want_max + u"|><=|OR|FT"_s));
        // The update must leave the same field current, so that the next change does not go to
        // another one.
        EXPECT_EQ(w->Qry_qff->FieldByName(u"QFF_FIELD_NAME"_s).AsString(), c.field);
    }
}

// The range button of a customers screen, from the click to the reopened query.
TEST_F(FrmDefineRange, TheRangeButtonDefinesAndRunsANewRangeOverTheCustomers)
{
    Install_Range_Windows();
    QWidget screen;
    auto* button = new TZUQBF(&screen);
    button->Set_ZU_QBF_QRY(&customers);
    button->Set_ZU_QBF_TYPE(u"T"_s);
    button->Set_ZU_QBF_OBJ_NO(1101);

    bool selected = false;
    // One step per modal window, in the order in which they open. The second window opens while
    // the first step is still inside its click on "Run", so the two steps are nested rather than
    // one after the other.
    TModal_Answer answers({
        [&](QWidget& modal) {
            auto* w = qobject_cast<TFrm_Define_Range*>(&modal);
            // Any other window is reported and closed, since the rest of the step needs the
            // definition window.
            if (!w) return Close_Still_Open(modal);
            Click(w->Bt_New_Range);
            w->Ed_Range_DESCRIPTION->clear();
            QTest::keyClicks(w->Ed_Range_DESCRIPTION, u"Big customers"_s);
            Click(w->Bt_Add_Range);
            EXPECT_EQ(w->Ed_Range_DESCRIPTION->text(), u"Big customers"_s);

            w->PageControl1->setCurrentWidget(w->Ts_Range_Fields);
            Select_Item(w->Lst_Range_Fields, u"MAXIMUM_CREDIT"_s);
            Click(w->Bt_Add);
            // The field just added is the current one, so these limits belong to MAXIMUM_CREDIT.
            w->Ed_Min->setText(u"10000"_s);
            w->Ed_Max->setText(u"99999"_s);
            Click(w->Bt_Update_Fld_Rng);

            w->PageControl1->setCurrentWidget(w->Ts_Sort_Fields);
            Select_Item(w->Lst_Sort_Unselected, u"NAME"_s);
            Click(w->Bt_Add_Sort_Field);
            Click(w->bt_Update_Sort_Ord);

            w->PageControl1->setCurrentWidget(w->Ts_QBF_List);
            Click(w->bt_run);  // the entry window: the next step answers it
            // Read here, after the nested entry window has closed and while the definition window
            // still exists.
            selected = w->Range_was_selected;
            Close_Still_Open(modal);
        },
        [&](QWidget& modal) {
            auto* e = qobject_cast<TFrm_Select_Range*>(&modal);
            // Checked before anything is dereferenced: one field in the range must give exactly
            // one line, and that line must have a plain edit for the minimum.
            if (!e || e->Range_Lines.size() != 1 || !e->Range_Lines[0]->Ed_Min) return Close_Still_Open(modal);
            QLineEdit* min = e->Range_Lines[0]->Ed_Min;
            // The entry window starts from the stored default. The number typed over it applies to
            // this run only.
            EXPECT_EQ(min->text(), u"10000"_s);
            min->clear();
            QTest::keyClicks(min, u"20000"_s);
            Click(e->bt_go);
            Close_Still_Open(modal);
        },
    });

    Click(button);

    // Both windows must have opened; a run that skipped the entry window would leave the second
    // step unused.
    EXPECT_TRUE(answers.Done());
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    // What the window stored.
    EXPECT_EQ(Sql_Value(u"select QBF_NO from ZU_QBF where QBF_TYPE='T' and QBF_OBJ_NO=1101"
                        " and QBF_DESCRIPTION='Big customers'"_s),
              QVariant(3));
    // The stored minimum is still 10000, although 20000 was entered for the run.
    EXPECT_EQ(Sql_Value(u"select QFF_DEF_MIN || '-' || QFF_DEF_MAX from ZU_QBF_FIELDS where QFF_TYPE='T'"
                        " and QFF_OBJ_NO=1101 and QFF_NO=3 and QFF_FIELD_NAME='MAXIMUM_CREDIT'"_s),
              QVariant(u"10000-99999"_s));
    EXPECT_EQ(Sql_Value(u"select QFS_FIELD_NAME from ZU_QBF_SORT where QFS_TYPE='T' and QFS_OBJ_NO=1101"
                        " and QFS_NO=3 and QFS_SORT_ORDER=1"_s),
              QVariant(u"NAME"_s));
    // The query the screen shows.
    EXPECT_TRUE(selected);
    ASSERT_TRUE(customers.Active());
    const QString sql = customers.SQL.Text();
    // The minimum comes from the entry window and the maximum from the stored default.
    EXPECT_TRUE(sql.contains(u"wHeRe ((MAXIMUM_CREDIT>=20000) AND (MAXIMUM_CREDIT<=99999)) ORDER BY NAME"_s))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(u"/*O_"_s)) << sql.toStdString();
    // Customer 600 with 30000 is inside, 500 with 150000 above the maximum. Customer 400 with
    // 15000 is out only because 20000 was entered; the stored minimum of 10000 would have let it
    // in.
    EXPECT_EQ(Rows_Of(customers, u"SUPPLIER_CUSTOMER_CODE"_s), QStringList({u"100"_s, u"101"_s, u"102"_s, u"600"_s}));
    // Reading the codes left the query at its end, so First() goes back before the credits are
    // checked.
    for (customers.First(); !customers.Eof(); customers.Next()) {
        const double credit = customers.FieldByName(u"MAXIMUM_CREDIT"_s).AsFloat();
        EXPECT_TRUE(credit >= 20000 && credit <= 99999) << credit;
    }
}

// Records what it shows; a question runs the step given, then answers Ok.
class TStep_Ui_Port : public TRecording_Ui_Port {
public:
    // Keeps a reference to the step, so a test can set it after the port is installed.
    TStep_Ui_Port(QStringList& shown, std::function<void()>& on_confirm)
        : TRecording_Ui_Port(shown), on_confirm_(on_confirm)
    {}
    using TRecording_Ui_Port::Confirm;
    // The step runs while the code that asked is still waiting for the answer. That code then goes
    // on with Ok, even if the step has closed or freed its window. Without a step the answer is
    // simply Ok.
    TUi_Answer Confirm(const QString&, TUi_Buttons, TUi_Icon) override
    {
        if (on_confirm_) on_confirm_();
        return TUi_Answer::Ok;
    }

private:
    std::function<void()>& on_confirm_;
};

// Uses the port with steps instead of fixed answers. Owner Q/88 has one range with one sort row,
// enough to see whether a deletion touched either table.
class DefineRangeEdges : public TReport_Run_Test {
protected:
    DefineRangeEdges()
    {
        env.Exec_Raw(Demo_Sql());
        env.Exec_Raw(uR"(
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER)
    VALUES ('Q', 88, 1, 'First', '', 0, 'F');
INSERT INTO ZU_QBF_SORT (QFS_TYPE, QFS_OBJ_NO, QFS_NO, QFS_SORT_ORDER, QFS_FIELD_NAME, QFS_FIELD_LABEL)
    VALUES ('Q', 88, 1, 1, 'NAME', 'NAME');
)"_s);
        old_port_ = Set_Ui_Port(std::make_unique<TStep_Ui_Port>(shown, on_confirm));
        customers.SQL.SetText(u"select * from ZU_SUP_CUS"_s);
        customers.Open();
    }
    // The port refers to members of this fixture, so it is taken out before they are destroyed.
    ~DefineRangeEdges() override { Set_Ui_Port(std::move(old_port_)); }

    // May be called more than once in a test: the windows then share the owner and the query but
    // have their own widgets and lists.
    std::unique_ptr<TFrm_Define_Range> Window()
    {
        auto w = std::make_unique<TFrm_Define_Range>();
        w->QBF_TYPE = u"Q"_s;
        w->QBF_OBJ_NO = 88;
        w->QBF_QRY = &customers;
        w->show();
        return w;
    }

    // Reads the database rather than a window, since the test asks which of two windows had the
    // last word.
    static QString Description_Of(int qbf_no)
    {
        return Sql_Value(u"select QBF_DESCRIPTION from ZU_QBF where QBF_TYPE='Q' and QBF_OBJ_NO=88 and QBF_NO="_s +
                         QString::number(qbf_no))
            .toString()
            .trimmed();
    }
    static int Count(const QString& sql) { return Sql_Value(u"select count(*) from "_s + sql).toInt(); }

    QStringList shown;
    std::function<void()> on_confirm;
    TMessage_Capture messages;
    TDRXQVQuery customers;

private:
    std::unique_ptr<TUi_Port> old_port_;
};

// Two windows on one owner both number their new range 2; the second one's insert fails.
// Its next "Add" must not overwrite the range the first one stored.
TEST_F(DefineRangeEdges, ANewRangeWhoseInsertFailedDoesNotOverwriteAnotherRangeOnTheNextAdd)
{
    auto first = Window();
    auto second = Window();
    // Neither new range is stored yet, so both windows see only range 1 and arrive at code 2.
    Click(first->Bt_New_Range);
    Click(second->Bt_New_Range);
    ASSERT_EQ(first->Ed_Range_Code->text(), u"2"_s);
    ASSERT_EQ(second->Ed_Range_Code->text(), u"2"_s);

    first->Ed_Range_DESCRIPTION->setText(u"Kept by the first"_s);
    Click(first->Bt_Add_Range);
    ASSERT_EQ(Description_Of(2), u"Kept by the first"_s);

    second->Ed_Range_DESCRIPTION->setText(u"From the second"_s);
    Click(second->Bt_Add_Range);  // the key is taken: the insert fails
    Click(second->Bt_Add_Range);  // the user tries again

    // If the failed insert had ended new mode, the second click would have been an update of row
    // 2, and the description would now be the one from the second window.
    EXPECT_EQ(Description_Of(2), u"Kept by the first"_s);
}

// The confirmation of "Delete" is up when the window is closed (the application closing its
// windows): the handler must not go on over the closed window's queries.
TEST_F(DefineRangeEdges, ClosingTheWindowWhileTheDeleteQuestionIsUpStopsTheDelete)
{
    auto w = Window();
    ASSERT_EQ(w->Ed_Range_Code->text(), u"1"_s);
    // Becomes null when the window is destroyed, so the step cannot call into a freed one.
    QPointer<TFrm_Define_Range> window(w.get());
    int asked = 0;
    on_confirm = [window, &asked] {
        ++asked;
        if (window) window->reject();
    };
    // Drops anything logged while opening, so the check below covers only the deletion.
    messages.lines.clear();

    Click(w->Bt_Delete_Range);

    // Without exactly one question the step never closed the window, and the checks below would
    // prove nothing.
    ASSERT_EQ(asked, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Qry_qbf->Active()) << "the closed window's range list was reopened";
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    // The answer was Ok, yet both rows remain: a closed window counts for more than the
    // confirmation.
    EXPECT_EQ(Count(u"ZU_QBF where QBF_TYPE='Q' and QBF_OBJ_NO=88"_s), 1);
    EXPECT_EQ(Count(u"ZU_QBF_SORT where QFS_TYPE='Q' and QFS_OBJ_NO=88"_s), 1);
}

TEST_F(DefineRangeEdges, FreeingTheWindowWhileTheDeleteQuestionIsUpDeletesNothing)
{
    auto w = Window();
    // The step deletes the window, so the smart pointer has to give it up; otherwise it would be
    // deleted twice.
    TFrm_Define_Range* raw = w.release();
    on_confirm = [raw] { delete raw; };

    // The handler is called directly, so no mouse event is being delivered to the button when it
    // dies with its window. After this call raw points to freed memory, and only the database may
    // be looked at.
    raw->Bt_Delete_RangeClick();

    EXPECT_EQ(Count(u"ZU_QBF where QBF_TYPE='Q' and QBF_OBJ_NO=88"_s), 1);
    EXPECT_EQ(Count(u"ZU_QBF_SORT where QFS_TYPE='Q' and QFS_OBJ_NO=88"_s), 1);
}

}  // namespace
