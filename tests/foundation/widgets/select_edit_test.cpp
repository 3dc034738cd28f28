/*
 * Checks an edit that holds a code and shows the code's description in a label, together with its
 * selection dialog. Do_Tran looks a typed code up, Do_Default takes a table's only row, and
 * Do_Select and Do_Select_with_vars run the dialog modally and bring the chosen code back. The
 * fixture points the edit at a code table through its Sel_ and Loc_Sql settings, and each test
 * changes those before calling. Reading direction, trace mode, statement hook and message port are
 * shared by the whole process, so the fixture's destructor puts them back. The last test covers
 * filling combo boxes from the same tables.
 */
#include "foundation/widgets/select_edit.h"

#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/open_datasets.h"
#include "foundation/text/translation.h"
#include "foundation/log/debug_messages.h"
#include "foundation/widgets/data_controls.h"
#include "app/tour/foundation_windows.h"
#include "app/tour/window_registry.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"
#include "tests/support/recording_ui_port.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace Qt::StringLiterals;

// The selection dialog a modal step runs on; another window is closed as a failure.
TFrmSelectFormADO* Select_Dialog(QWidget& w)
{
    auto* dialog = qobject_cast<TFrmSelectFormADO*>(&w);
    if (!dialog) {
        ADD_FAILURE() << "not the selection dialog: " << w.objectName().toStdString();
        // The window runs in a modal loop, so leaving it open would keep the test waiting. The
        // caller gets null and has to return at once.
        w.close();
    }
    return dialog;
}

// Has to equal the text Over_Table(3208) builds, character for character, since the dialog's
// statement is compared with it plus an order line.
const QString Demo_Sql_3208 = u"Select LINEID as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID=3208"_s;

// The demo rows, label texts and F4 as the selection key; a host form with a selection edit
// over a code table, its label and a second edit to move the focus to.
class SelectEdit : public ::testing::Test {
protected:
    SelectEdit() : env(TDb_Path::Native, "EMPTY_SELECT=(none)\nNotFound_SELECT=(unknown)\nSelect_Key=F4\n")
    {
        // Gives table 3208 its three lines: 1 Central dispatch, 2 North desk and 3 South desk.
        // Sorting them by code or by description gives the same order, so a test that must tell
        // the two apart needs another order or table.
        env.Exec_Raw(Demo_Sql());
        // Loaded before a test sets the reading direction: the first dialog would load them.
        Load_Ui_Settings_Once();
        form.resize(400, 200);
        // The label comes first because the edit takes it in its constructor. Both belong to the
        // form, which deletes them.
        label = new TLabel(&form);
        label->move(200, 20);
        edit = new TSlctAdo(&form, label);
        edit->setObjectName(u"Ed_Code"_s);
        edit->setGeometry(20, 20, 80, 21);
        other = new TMaskEdit(&form);
        other->setGeometry(20, 60, 80, 21);
        Over_Table(3208);
    }
    // A test's hook and recording port refer to that test's local variables, which are gone by
    // now, so neither may stay installed for the next test.
    ~SelectEdit() override
    {
        Set_Ui_Port(nullptr);
        Set_Statement_Hook({});
        Debug_Mode = -1;
        Rtl_Mode = false;
    }

    // Points the edit at whole-number codes. Sel_Str_Code is left as it is, so after
    // Over_Descriptions it would still be true.
    void Over_Table(int table)
    {
        edit->Sel_Sql = {u"Select LINEID as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID="_s + QString::number(table)};
        edit->Loc_Sql = u"AND LINEID="_s;
        edit->Sel_Code_FNAME = u"CODE"_s;
        edit->Sel_Desc_FNAME = u"DESCRIPTION"_s;
    }
    // Text codes: the description is the code as well.
    void Over_Descriptions(int table)
    {
        // Do_Tran puts Loc_Sql and the code on a new line after this statement. With Sel_Str_Code
        // set the code becomes a quoted literal, as in AND DESCRIPTION='O''Brien'.
        edit->Sel_Sql = {u"Select DESCRIPTION as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID="_s + QString::number(table)};
        edit->Loc_Sql = u"AND DESCRIPTION="_s;
        edit->Sel_Code_FNAME = u"CODE"_s;
        edit->Sel_Desc_FNAME = u"DESCRIPTION"_s;
        edit->Sel_Str_Code = true;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
    // after the failure.
    void Show_Focused()
    {
        form.show();
        form.activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(edit->hasFocus());
    }
    // The edit's dialog shown without modality; FormShow has run.
    std::unique_ptr<TFrmSelectFormADO> Shown_Dialog()
    {
        // The caller owns the dialog, which lives until the returned pointer goes out of scope.
        auto dialog = edit->Make_Select_Form(*edit, edit->Sel_Sql);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    static QStringList Descriptions(TFrmSelectFormADO& dialog)
    {
        // Read from the grid's model row by row, so it tells which rows the list shows and in what
        // order.
        QStringList out;
        const int column = dialog.DbQrySelect->Column_Of_Field(u"DESCRIPTION"_s);
        for (int r = 0; r < dialog.DbQrySelect->Model().rowCount(); ++r) out << dialog.DbQrySelect->Model().Cell_Text(r, column);
        return out;
    }
    static QString Current_Description(TFrmSelectFormADO& dialog)
    {
        // Read from the query's current record, so it tells where the dialog stands. Closing the
        // dialog sets QrySelect to null, so call this while it is still open.
        return dialog.QrySelect->FieldByName(u"DESCRIPTION"_s).AsString();
    }

    // Declared before the form, so the database environment outlives the widgets that query it.
    TDb_Env env;
    QWidget form;
    TLabel* label = nullptr;
    TSlctAdo* edit = nullptr;
    TMaskEdit* other = nullptr;
};

}  // namespace

TEST_F(SelectEdit, StartsWithTheLabelTextsOfTheIniAndOpensOnTheConfiguredKeyOnly)
{
    EXPECT_EQ(edit->EMPTY_SELECT, u"(none)"_s);
    EXPECT_EQ(edit->NotFound_Select, u"(unknown)"_s);
    EXPECT_EQ(label->text(), u"(none)"_s);
    EXPECT_EQ(edit->sel_DataBaseNumber, -1);
    EXPECT_EQ(edit->cursor().shape(), Qt::PointingHandCursor);
    int opened = 0;
    // The selection key goes through the same handler as a double click, with the edit itself as
    // the sender.
    edit->OnDblClick = [&](QObject* sender) {
        EXPECT_EQ(sender, edit);
        ++opened;
    };
    struct {
        Qt::Key key;
        int want_opened;
    } cases[] = {
        {.key = Qt::Key_F4, .want_opened = 1},
        {.key = Qt::Key_F5, .want_opened = 0},
        {.key = Qt::Key_A, .want_opened = 0},
    };
    for (const auto& c : cases) {
        opened = 0;
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(opened, c.want_opened) << c.key;
    }
}

TEST_F(SelectEdit, AMissingSettingIsShownAndStopsTheLookUpBeforeAnyStatement)
{
    int statements = 0;
    // Counts the statements run, to show that the settings are checked before the database is
    // asked.
    Set_Statement_Hook([&](const QString&) { ++statements; });
    // Each case breaks one setting. A statement holding just a blank counts as empty.
    struct {
        const char* name;
        std::function<void(TSlctAdo&)> change;
        QStringList want_messages;
    } cases[] = {
        {.name = "code field", .change = [](TSlctAdo& e) { e.Sel_Code_FNAME.clear(); }, .want_messages = {u"Sel_Code_FNAME Is Empty"_s}},
        {.name = "description field", .change = [](TSlctAdo& e) { e.Sel_Desc_FNAME.clear(); }, .want_messages = {u"Sel_Desc_FNAME Is Empty"_s}},
        {.name = "statement", .change = [](TSlctAdo& e) { e.Sel_Sql = {u" "_s}; }, .want_messages = {u"Sel_Sql Is Empty"_s}},
        {.name = "locate text", .change = [](TSlctAdo& e) { e.Loc_Sql.clear(); }, .want_messages = {u"Loc_Sql Is Empty"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores all four settings, so a case does not inherit the one broken before it.
        Over_Table(3208);
        c.change(*edit);
        edit->setText(u"2"_s);
        label->Set_Caption(u"kept"_s);
        TMessage_Capture messages;
        EXPECT_FALSE(edit->Do_Tran(edit));
        EXPECT_EQ(edit->Do_Default(edit), -1);
        // The message comes twice, once from Do_Tran and once from Do_Default; neither touches the
        // text or the label.
        EXPECT_EQ(messages.lines, c.want_messages + c.want_messages);
        EXPECT_EQ(edit->text(), u"2"_s);
        EXPECT_EQ(label->text(), u"kept"_s);
    }
    EXPECT_EQ(statements, 0);
    // Without a database name the main database is meant.
    Over_Table(3208);
    edit->Sel_DATAbaseNAME.clear();
    TMessage_Capture messages;
    // The edit still holds 2 from the loop, which is a line of table 3208, so the look-up
    // succeeds. The name it falls back on is also written into the setting.
    EXPECT_TRUE(edit->Do_Tran(edit));
    EXPECT_EQ(edit->Sel_DATAbaseNAME, u"vorndb"_s);
    EXPECT_EQ(messages.lines, QStringList());
}

TEST_F(SelectEdit, TranslatingATypedCodeLabelsItOrSaysWhyNot)
{
    Insert_Code_Line(3299, 1, u"One"_s, QString());
    Insert_Code_Line(3299, 12, u"Twelve"_s, QString());
    Over_Table(3299);
    Show_Focused();
    // An empty text and 0 mean no code, so they give the empty label without a message even with
    // the focus. For the unknown code 77 the outcome depends on two switches: accepted, it is
    // labelled (unknown); not accepted but focused, it brings a message and clears the label; not
    // accepted and without focus, it quietly gets the empty label.
    struct {
        const char* text;
        bool accept_not_found = false;
        bool focused = false;
        bool want_found;
        const char* want_text;
        const char* want_label;
        QStringList want_messages;
    } cases[] = {
        {.text = "12", .want_found = true, .want_text = "12", .want_label = "Twelve"},
        {.text = " 12 ", .want_found = true, .want_text = "12", .want_label = "Twelve"},
        // Not a number: no code, neither 12 nor 0.
        {.text = "12a", .want_found = false, .want_text = "12a", .want_label = "(none)"},
        {.text = "0", .focused = true, .want_found = false, .want_text = "0", .want_label = "(none)"},
        {.text = "", .focused = true, .want_found = false, .want_text = "", .want_label = "(none)"},
        {.text = "77", .accept_not_found = true, .focused = true, .want_found = false, .want_text = "77", .want_label = "(unknown)"},
        {.text = "77", .focused = true, .want_found = false, .want_text = "77", .want_label = "",
         .want_messages = {u"Not In The Select List"_s}},
        {.text = "77", .want_found = false, .want_text = "77", .want_label = "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.focused ? " focused" : "") + (c.accept_not_found ? " accepted" : ""));
        edit->Sel_Accept_Not_Found = c.accept_not_found;
        // Do_Tran treats an unknown code differently while the user is still in the edit, so the
        // focus is part of the input.
        if (c.focused) edit->setFocus();
        else other->setFocus();
        edit->setText(QString::fromUtf8(c.text));
        // A text no case expects, so a label that was not written to shows up as a failure.
        label->Set_Caption(u"before"_s);
        TMessage_Capture messages;
        EXPECT_EQ(edit->Do_Tran(edit), c.want_found);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.want_text));
        EXPECT_EQ(label->text(), QString::fromUtf8(c.want_label));
        EXPECT_EQ(messages.lines, c.want_messages);
        // Translating must not move the focus, whether the code was found or not.
        EXPECT_EQ(edit->hasFocus(), c.focused);
    }
}

TEST_F(SelectEdit, TheTraceShowsTheStatementWithTheCodeAsALiteralAndAFailureIsShown)
{
    Insert_Code_Line(3299, 1, u"O'Brien"_s, QString());
    // At 0 Do_Tran reports its statement as a message; the fixture's destructor sets it back to
    // -1.
    Debug_Mode = 0;
    struct {
        const char* name;
        QString table;
        bool want_found;
        QString want_statement;
        QString want_label;
    } cases[] = {
        {.name = "text code", .table = u"ZUVALUES"_s, .want_found = true,
         .want_statement = u"Select DESCRIPTION as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID=3299\nAND DESCRIPTION='O''Brien'"_s,
         .want_label = u"O'Brien"_s},
        {.name = "failing statement", .table = u"NO_SUCH_TABLE"_s, .want_found = false,
         .want_statement = u"Select DESCRIPTION as CODE,DESCRIPTION from NO_SUCH_TABLE WHERE TABLEID=3299\nAND DESCRIPTION='O''Brien'"_s,
         .want_label = u"before"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Over_Descriptions(3299);
        // Over_Descriptions has just rebuilt the statement, so the swap starts from ZUVALUES each
        // time. The first case replaces the name with itself.
        edit->Sel_Sql[0].replace(u"ZUVALUES"_s, c.table);
        edit->setText(u"O'Brien"_s);
        label->Set_Caption(u"before"_s);
        TMessage_Capture messages;
        EXPECT_EQ(edit->Do_Tran(edit), c.want_found);
        // The trace line carries the edit's object name, Ed_Code, which the fixture sets.
        QStringList want{u"do_tran-Ed_Code-"_s + c.want_statement};
        // A failing statement adds a second message after the trace and leaves the label at
        // "before", unlike a code that is merely not found.
        if (!c.want_found) want << u"Sql Error :"_s + c.want_statement;
        EXPECT_EQ(messages.lines, want);
        EXPECT_EQ(label->text(), c.want_label);
        EXPECT_EQ(edit->text(), u"O'Brien"_s);
    }
}

TEST_F(SelectEdit, TheDefaultTakesTheOnlyRowAndCountsSeveralOrNone)
{
    Insert_Code_Line(3301, 5, u"Only line"_s, QString());
    Insert_Code_Line(3302, 1, u"First"_s, QString());
    Insert_Code_Line(3302, 2, u"Second"_s, QString());
    // One row gives 0 and fills the edit and its label. Two rows give 1 and no row gives -1, and
    // both leave the text and label alone. Table 3303 gets no lines at all.
    struct {
        int table;
        int want;
        const char* want_text;
        const char* want_label;
    } cases[] = {
        {.table = 3301, .want = 0, .want_text = "5", .want_label = "Only line"},
        {.table = 3302, .want = 1, .want_text = "x", .want_label = "before"},
        {.table = 3303, .want = -1, .want_text = "x", .want_label = "before"},
    };
    for (const auto& c : cases) {
        Over_Table(c.table);
        edit->setText(u"x"_s);
        label->Set_Caption(u"before"_s);
        EXPECT_EQ(edit->Do_Default(edit), c.want) << c.table;
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.want_text)) << c.table;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.want_label)) << c.table;
    }
}

TEST_F(SelectEdit, TheDialogOpensBelowTheEditOnItsFormAndRightToLeftEndsWithIt)
{
    // The lowest case is reckoned from the real screen height, so it runs past the bottom whatever
    // the screen.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    auto* panel = new QWidget(&form);
    panel->setGeometry(10, 20, 300, 100);
    edit->setParent(panel);
    edit->setGeometry(5, 7, 120, 21);
    // The panel at (10, 20) and the edit at (5, 7) add up to (15, 27), so a form at (100, 50) puts
    // the edit at (115, 77). Its height of 21 and a gap of 21 bring the dialog to 77 + 21 + 21 =
    // 119. Right to left the right edges meet: 415 + 120 - 300 = 235. In the last case the
    // dialog's bottom would be 119 pixels below the screen, so it goes above: edit top less 200
    // less 21.
    struct {
        const char* name;
        bool rtl;
        QPoint form_at;
        QPoint want_at;
    } cases[] = {
        {.name = "below", .rtl = false, .form_at = {100, 50}, .want_at = {115, 77 + 21 + 21}},
        {.name = "right to left", .rtl = true, .form_at = {400, 50}, .want_at = {415 + 120 - 300, 119}},
        // Past the screen's bottom less 25: above the edit.
        {.name = "above", .rtl = false, .form_at = {100, screen.height() - 150},
         .want_at = {115, screen.height() - 150 + 27 - 200 - 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rtl_Mode = c.rtl;
        form.move(c.form_at);
        EXPECT_EQ(Edit_Rect_On_Form(*edit), QRect(c.form_at + QPoint(15, 27), QSize(120, 21)));
        QWidget dialog;
        // The size goes into the placement: the width counts right to left, the height above the
        // edit.
        dialog.resize(300, 200);
        edit->Place_Select_Form(dialog, *edit);
        EXPECT_EQ(dialog.pos(), c.want_at);
        EXPECT_EQ(dialog.size(), QSize(300, 200));
    }
    Rtl_Mode = false;
    // Given values replace the reckoned place and size altogether; 0 means reckon it.
    edit->Sel_Top = 30;
    edit->Sel_Left = 40;
    edit->Sel_WIDth = 250;
    edit->Sel_Height = 150;
    QWidget dialog;
    edit->Place_Select_Form(dialog, *edit);
    EXPECT_EQ(dialog.geometry(), QRect(40, 30, 250, 150));

    // Right to left the list keeps the edit's right edge as it takes its columns' width.
    Rtl_Mode = true;
    edit->Sel_Top = edit->Sel_Left = edit->Sel_WIDth = edit->Sel_Height = 0;
    form.move(400, 50);
    const auto list = Shown_Dialog();
    EXPECT_LT(list->width(), 300);
    // QRect::right() is the last pixel inside, hence the + 1. The edit ends at 415 + 120 = 535,
    // and the list, now narrower than 300, has to end there too. Shrinking it without moving it
    // would leave a gap on the right.
    EXPECT_EQ(list->pos().x() + list->width(), Edit_Rect_On_Form(*edit).right() + 1);
    EXPECT_EQ(list->pos().y(), 119);
}

TEST_F(SelectEdit, TheDialogOrdersItsRowsAndStartsOnTheEditsCode)
{
    // Code 2 is found, so the dialog starts on its row with the description in the search box.
    // Code 9 is not in the table and abc is no number; both start on the first row, whichever the
    // order makes it, with an empty box.
    struct {
        QString order_by;
        QString code;
        QString want_order_line;
        QStringList want_rows;
        QString want_current;
        QString want_search;
    } cases[] = {
        {.order_by = QString(), .code = u"2"_s, .want_order_line = u"ORDER BY DESCRIPTION"_s,
         .want_rows = {u"Central dispatch"_s, u"North desk"_s, u"South desk"_s}, .want_current = u"North desk"_s,
         .want_search = u"North desk"_s},
        {.order_by = u"CODE DESC"_s, .code = u"9"_s, .want_order_line = u"ORDER BY CODE DESC"_s,
         .want_rows = {u"South desk"_s, u"North desk"_s, u"Central dispatch"_s}, .want_current = u"South desk"_s,
         .want_search = QString()},
        {.order_by = QString(), .code = u"abc"_s, .want_order_line = u"ORDER BY DESCRIPTION"_s,
         .want_rows = {u"Central dispatch"_s, u"North desk"_s, u"South desk"_s}, .want_current = u"Central dispatch"_s,
         .want_search = QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want_order_line.toStdString() + " " + c.code.toStdString());
        edit->Sel_Order_By = c.order_by;
        edit->setText(c.code);
        auto dialog = Shown_Dialog();
        EXPECT_EQ(dialog->windowTitle(), u"Select..."_s);
        ASSERT_NE(dialog->QrySelect, nullptr);
        EXPECT_EQ(dialog->QrySelect->SQL.Text(), Demo_Sql_3208 + u"\n"_s + c.want_order_line);
        EXPECT_EQ(Descriptions(*dialog), c.want_rows);
        EXPECT_EQ(Current_Description(*dialog), c.want_current);
        EXPECT_EQ(dialog->EdLocate->text(), c.want_search);
        // Asks the dialog for its own focus child, which does not depend on the window being
        // active.
        EXPECT_EQ(dialog->focusWidget(), dialog->EdLocate);
        EXPECT_EQ(dialog->Panel1->height(), 40);
        // QRect::bottom() is the last pixel inside, so the panel ends flush with the dialog, and
        // the grid ends on the pixel row just above the panel.
        EXPECT_EQ(dialog->Panel1->geometry().bottom(), dialog->rect().bottom());
        EXPECT_EQ(dialog->DbQrySelect->geometry().bottom() + 1, dialog->Panel1->y());
        EXPECT_TRUE(dialog->rect().contains(dialog->BtOk->mapTo(dialog.get(), dialog->BtOk->rect().bottomRight())));
        dialog->reject();
        // Closing drops the query, so whatever a test needs from it has to be read before.
        EXPECT_EQ(dialog->QrySelect, nullptr);
    }
}

TEST_F(SelectEdit, TheSearchBoxFindsADescriptionByItsBeginningWithoutCaseOnlyFromLatinLetters)
{
    Insert_Code_Line(3310, 1, u"Zebra"_s, QString());
    Insert_Code_Line(3310, 2, u"ABCD"_s, QString());
    Insert_Code_Line(3310, 3, u"שלום Alef"_s, QString());
    Over_Table(3310);
    // By code, Zebra comes first, so a search that finds nothing shows as Zebra staying current.
    // By description ABCD would come first and hide a failed search for it.
    edit->Sel_Order_By = u"CODE"_s;
    // The text abc finds ABCD because case is ignored when the search starts with a Latin letter.
    // A search starting with a Hebrew letter has to match exactly, so Al finds the third line and
    // al does not.
    struct {
        QString text;
        QString want_current;
    } cases[] = {
        {.text = u"abc"_s, .want_current = u"ABCD"_s},
        {.text = u"bcd"_s, .want_current = u"Zebra"_s},  // only the beginning
        {.text = u"שלום Al"_s, .want_current = u"שלום Alef"_s},
        {.text = u"שלום al"_s, .want_current = u"Zebra"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto dialog = Shown_Dialog();
        ASSERT_EQ(Current_Description(*dialog), u"Zebra"_s);
        // Changing the text is enough to search; no key has to follow.
        dialog->EdLocate->setText(c.text);
        EXPECT_EQ(Current_Description(*dialog), c.want_current);
        // The grid counts rows from 0 and the query from 1; the highlighted row has to follow the
        // record found.
        EXPECT_EQ(dialog->DbQrySelect->currentIndex().row() + 1, dialog->QrySelect->RecNo());
    }
}

TEST_F(SelectEdit, TheDialogFitsItsColumnsCuttingCodeTableColumnsTo200)
{
    // Sixty wide letters take far more than 200 pixels, so it shows whether the column was cut.
    const QString long_text(60, u'W');
    Insert_Code_Line(3320, 1, long_text, QString());
    Over_Table(3320);
    // A width of 0 leaves the choice to the dialog. With no width given the description is cut to
    // 200; a given column width is taken as it is, and a given form width turns the cutting off,
    // so the long text keeps its full width.
    struct {
        const char* name;
        int sel_width = 0;
        int code_width = 0;
        int desc_width = 0;
        std::optional<int> want_desc;  // empty: as wide as its text
        std::optional<int> want_code;  // empty: as wide as its title at least
        std::optional<int> want_form_width;  // empty: the code column + 200 + 40
    } cases[] = {
        {.name = "automatic", .want_desc = 200},
        {.name = "given columns", .code_width = 30, .desc_width = 150, .want_desc = 150, .want_code = 30},
        // A given width cuts nothing.
        {.name = "given width", .sel_width = 500, .want_form_width = 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit->Sel_WIDth = c.sel_width;
        edit->Sel_Code_WIDth = c.code_width;
        edit->Sel_Desc_WIDth = c.desc_width;
        auto dialog = Shown_Dialog();
        const TDBGrid& grid = *dialog->DbQrySelect;
        const int code = grid.Column_Of_Field(u"CODE"_s);
        const int desc = grid.Column_Of_Field(u"DESCRIPTION"_s);
        if (c.want_desc) EXPECT_EQ(grid.columnWidth(desc), *c.want_desc);
        else EXPECT_GT(grid.columnWidth(desc), grid.fontMetrics().horizontalAdvance(long_text));
        if (c.want_code) EXPECT_EQ(grid.columnWidth(code), *c.want_code);
        else EXPECT_GT(grid.columnWidth(code), grid.horizontalHeader()->fontMetrics().horizontalAdvance(u"CODE"_s));
        // In the case with given columns neither branch applies, so the form's width is not
        // checked there.
        if (c.want_form_width) EXPECT_EQ(dialog->width(), *c.want_form_width);
        else if (!c.want_code) EXPECT_EQ(dialog->width(), grid.columnWidth(code) + 200 + 40);
    }
}

TEST_F(SelectEdit, TheDialogShowsAFailingStatementAndTheStatementInUseThroughThePort)
{
    QStringList shown;
    // The port takes the place of message boxes and writes each message into the list, so nothing
    // waits for a click.
    Set_Ui_Port(std::make_unique<TRecording_Ui_Port>(shown));
    edit->Sel_Sql = {u"Select LINEID as CODE,DESCRIPTION from NO_SUCH_TABLE"_s};
    auto dialog = Shown_Dialog();
    ASSERT_EQ(shown.size(), 1);
    // Only the beginning is compared, since the rest is the database's own error text; that text
    // just has to name the table.
    EXPECT_TRUE(shown[0].startsWith(u"Sql Error on >Select LINEID as CODE,DESCRIPTION from NO_SUCH_TABLE\nORDER BY DESCRIPTION error:"_s))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(u"NO_SUCH_TABLE"_s, Qt::CaseInsensitive));
    EXPECT_EQ(dialog->DbQrySelect->Model().rowCount(), 0);

    shown.clear();
    // A double click on the search box shows the statement without its order line, followed by the
    // locate text.
    QTest::mouseDClick(dialog->EdLocate, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{u"Select LINEID as CODE,DESCRIPTION from NO_SUCH_TABLE - AND LINEID="_s});
    // OK without rows keeps the code it came with.
    dialog->Sel_Result_Code = u"7"_s;
    // With no rows there is no code to take, yet the dialog still ends as accepted, so a caller
    // gets back the code it passed in.
    dialog->BtOk->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Sel_Result_Code, u"7"_s);
}

TEST_F(SelectEdit, TheSelectionFillsTheMarkersOfItsStatementAndEscapeChangesNothing)
{
    int statements = 0;
    Set_Statement_Hook([&](const QString&) { ++statements; });
    // The dialog joins the two lines with a blank and puts the first value, 3208, in place of
    // [&0].
    edit->Sel_Sql = {u"Select LINEID as CODE,DESCRIPTION"_s, u"from ZUVALUES WHERE TABLEID=[&0]"_s};
    // A read-only edit must not open the list. No answer is set up here, so a modal dialog would
    // hold the test.
    edit->setReadOnly(true);
    edit->Do_Select_with_vars(edit, {3208});
    EXPECT_EQ(statements, 0);

    edit->setReadOnly(false);
    edit->setText(u"2"_s);
    label->Set_Caption(u"before"_s);
    QString statement;
    QStringList rows;
    // Set up before the call, because Do_Select_with_vars returns only once the dialog is closed.
    // The statement and rows are copied out while the query still exists.
    TModal_Answer answer([&](QWidget& w) {
        TFrmSelectFormADO* dialog = Select_Dialog(w);
        if (!dialog) return;
        statement = dialog->QrySelect->SQL.Text();
        rows = Descriptions(*dialog);
        // The key goes to the grid rather than to the dialog, so Escape has to work from inside
        // the list.
        QTest::keyClick(dialog->DbQrySelect, Qt::Key_Escape);
    });
    edit->Do_Select_with_vars(edit, {3208});
    // Shows that the dialog really came up; without it the unchanged text would prove nothing.
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(statement, u"Select LINEID as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID=3208\nORDER BY DESCRIPTION"_s);
    EXPECT_EQ(rows, (QStringList{u"Central dispatch"_s, u"North desk"_s, u"South desk"_s}));
    EXPECT_EQ(edit->text(), u"2"_s);
    EXPECT_EQ(label->text(), u"before"_s);
}

TEST_F(SelectEdit, EndToEndTheListFillsTheEditAndLeavingItTranslatesATypedCode)
{
    // As the screens wire it: the edit has no handlers of its own.
    edit->OnDblClick = [this](QObject* sender) { edit->Do_Select(sender); };
    // Runs when the edit loses the focus, so the typed code is translated as the user moves on.
    edit->OnExit = [this](QObject* sender) { edit->Do_Tran(sender); };
    Show_Focused();
    QString current;
    TModal_Answer answer([&](QWidget& w) {
        TFrmSelectFormADO* dialog = Select_Dialog(w);
        if (!dialog) return;
        QTest::keyClicks(dialog->EdLocate, "so");
        current = Current_Description(*dialog);
        QTest::keyClick(dialog->DbQrySelect, Qt::Key_Return);
    });
    // Returns only after the dialog has closed, so the text and label can be checked right away.
    QTest::mouseDClick(edit, Qt::LeftButton);
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(current, u"South desk"_s);
    EXPECT_EQ(edit->text(), u"3"_s);
    EXPECT_EQ(label->text(), u"South desk"_s);

    // The dialog had the focus. Unless the edit gets it back, moving on to the other edit would
    // not count as leaving it.
    form.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    edit->clear();
    QTest::keyClicks(edit, "2");
    // The focus change calls the exit handler directly, so the label is ready without another
    // round of events.
    other->setFocus();
    EXPECT_EQ(edit->text(), u"2"_s);
    EXPECT_EQ(label->text(), u"North desk"_s);
}

TEST_F(SelectEdit, TheTourWindowShowsTheListOfItsEditBelowIt)
{
    // The window is then asked for by its key, so the registry has to know it first.
    Register_Foundation_Windows();
    const std::unique_ptr<QWidget> window = Make_Registered_Window(u"select:3208"_s);
    ASSERT_NE(window, nullptr);
    window->show();
    // Handling events can post further ones, so a few rounds run before the list is looked for.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    auto* shown_edit = window->findChild<TSlctAdo*>(u"Ed_Destination"_s);
    // Found as a child of the window, so the window deletes it too.
    auto* dialog = window->findChild<TFrmSelectFormADO*>();
    ASSERT_NE(shown_edit, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(shown_edit->text(), u"2"_s);
    EXPECT_EQ(window->findChild<TLabel*>(u"Lbl_Destination"_s)->text(), u"North desk"_s);
    EXPECT_EQ(dialog->DbQrySelect->Model().rowCount(), 3);
    EXPECT_EQ(dialog->EdLocate->text(), u"North desk"_s);
    const QRect edit_rect = Edit_Rect_On_Form(*shown_edit);
    // The same gap of 21 pixels below the edit as in the placement test; bottom() + 1 is the first
    // pixel under the edit.
    EXPECT_EQ(dialog->pos(), QPoint(edit_rect.left(), edit_rect.bottom() + 1 + 21));
    EXPECT_TRUE(window->frameGeometry().contains(dialog->frameGeometry())) << "the tour's picture holds it";
}

TEST(SelectCombos, FillTheirCodesBesideTheDescriptions)
{
    TDb_Env env;
    env.Exec_Raw(Demo_Sql());
    TMyCB combo;
    combo.addItem(u"old"_s);
    // An item and a code left from before, both of which have to be gone after filling. Lst runs
    // parallel to the items: the code of item i is Lst[i].
    combo.Lst = {u"9"_s};
    Fill_Values_Combo(3208, &combo);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    EXPECT_EQ(items, (QStringList{u"Central dispatch"_s, u"North desk"_s, u"South desk"_s}));
    EXPECT_EQ(combo.Lst, (QStringList{u"1"_s, u"2"_s, u"3"_s}));

    // The descending query shows that items and codes keep the rows' order together. A code field
    // that is neither whole number nor text, here LINEID * 1.5, brings a message and leaves both
    // lists empty.
    struct {
        const char* name;
        QString sql;
        QStringList want_items;
        QStringList want_codes;
        QStringList want_messages;
    } cases[] = {
        {.name = "integer codes",
         .sql = u"select LINEID as CODE, DESCRIPTION from ZUVALUES where TABLEID=3208 order by LINEID desc"_s,
         .want_items = {u"South desk"_s, u"North desk"_s, u"Central dispatch"_s},
         .want_codes = {u"3"_s, u"2"_s, u"1"_s}},
        {.name = "text codes",
         .sql = u"select DESCRIPTION as CODE, DESCRIPTION from ZUVALUES where TABLEID=3208 and LINEID=3"_s,
         .want_items = {u"South desk"_s}, .want_codes = {u"South desk"_s}},
        {.name = "another class",
         .sql = u"select LINEID * 1.5 as CODE, DESCRIPTION from ZUVALUES where TABLEID=3208"_s,
         .want_messages = {u"InvalID Lookup By Field Class"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMessage_Capture messages;
        // The combo is reused, so each call starts with the rows of the one before; the last case
        // shows that they are removed even when the field is refused.
        Fill_Lookup_Combo(0, c.sql, u"CODE"_s, u"DESCRIPTION"_s, &combo);
        items.clear();
        for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
        EXPECT_EQ(items, c.want_items);
        EXPECT_EQ(combo.Lst, c.want_codes);
        EXPECT_EQ(messages.lines, c.want_messages);
    }
}
