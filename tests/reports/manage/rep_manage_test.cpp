/*
 * Drives the report manager without a real window and checks what it stores in ZU_REP_DEF, what it
 * hands to the report runner, and which captions and button states it leaves. A typical test
 * inserts definitions, shows a manager over one type and object, writes into Fields as a user
 * would type, and calls a click handler directly. Results are read back from the table, from
 * Fields, or from fakes that recorded the call. Mode, user, rights, runner and user interface port
 * are process-wide, so the RepManage fixture puts them back after each of its tests. Rights,
 * printer settings and definitions must be in place before the manager is shown, because the
 * expectations read the state that showing it produced.
 */
#include "reports/manage/rep_manage.h"

#include "reports/runs/report_runs.h"

#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/user_rights.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/reports/names_table_fixture.h"
#include "tests/support/db_env.h"
#include "tests/support/recording_ui_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Names_Table_Fixture;

namespace {

// The window's side: dialogs answered from the test, closings counted.
class TFake_Rep_Ui : public TRep_Manage_Ui {
public:
    // An empty answer plays the user cancelling the dialog; the export test then expects no path
    // and no workbook.
    QString Save_Answer;
    // Holds the latest question only, and stays without a value until a first save dialog was
    // asked for.
    std::optional<TFile_Question> Asked;
    // A counter and not a flag, so that closing twice would show up as well.
    int Closed = 0;

    void Show_Fields() override {}
    void Group_Tran() override {}
    void Repaint() override {}
    QString Ask_Save_File(const TFile_Question& question) override
    {
        Asked = question;
        return Save_Answer;
    }
    QString Ask_Open_File(const TFile_Question&) override { return QString(); }
    void Show_Decision(const TDRXQVQuery&) override {}
    void Close() override { ++Closed; }
};

// Answers every confirmation with one answer.
class TAnswer_Ui_Port : public TRecording_Ui_Port {
public:
    // The list belongs to the test, which hands it in by reference and can read from it
    // afterwards.
    TAnswer_Ui_Port(QStringList& shown, TUi_Answer answer) : TRecording_Ui_Port(shown), answer_(answer) {}
    using TUi_Port::Confirm;
    // Overriding one Confirm would hide the base's other overloads of that name; the using
    // declaration above keeps them callable.
    TUi_Answer Confirm(const QString& question, TUi_Buttons, TUi_Icon) override
    {
        asked << question;
        return answer_;
    }
    QStringList asked;

private:
    TUi_Answer answer_;
};

// Column values for one stored definition. Tests name just the members that matter to them, as in
// {.rep_no = 9}, and the defaults fill the rest; such initialisers must follow the order of
// declaration.
struct TDefinition {
    int rep_no = 1;
    QString desc = u"Sales"_s;
    // The two trailing spaces are deliberate test data: the print test expects the runner to
    // receive the name without them.
    QString name = u"ZU_T_1101_1  "_s;
    QString file = {};
    // Group 0 keeps nobody out: a user who belongs to no group may still edit such a definition.
    int group = 0;
};

// The constructor and destructor reset the global state around each test, so one test's mode, user
// or rights cannot decide the outcome of the next.
class RepManage : public ::testing::Test {
protected:
    RepManage() { Rep_New_Mode = false; }
    ~RepManage() override
    {
        // The runners that tests install capture locals of the test body by reference. Those
        // locals are gone by the time the fixture is destroyed, so the runner must not stay
        // installed for a later test.
        Set_Rep_Manage_Runner(nullptr);
        Set_Ui_Port(nullptr);
        Current_User = 0;
        User_Rights_List.reset();
        User_Groups_List.reset();
        Print_To_Pdf_Request = false;
        Rep_New_Mode = false;
    }

    // Start row 2 and start column 3 are fixed here and differ from the manager's own defaults of
    // 1 and 1. A stored row reading "2:3" was therefore left as inserted, while "1:1" was written
    // by the manager.
    static void Add(const QString& type, int obj_no, const TDefinition& d)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_REP_DEF (REP_TYPE, REP_OBJ_NO, REP_NO, REP_DESC, REP_NAME, REP_EXCEL_FNAME, "
                      u"REP_START_ROW, "
                      "REP_START_COL, REP_RES_GROUP) values (:T, :O, :N, :D, :NAME, :F, 2, 3, :G)"_s);
        q.ParamByName(u"T"_s).SetAsString(type);
        q.ParamByName(u"O"_s).SetAsInteger(obj_no);
        q.ParamByName(u"N"_s).SetAsInteger(d.rep_no);
        q.ParamByName(u"D"_s).SetAsString(d.desc);
        q.ParamByName(u"NAME"_s).SetAsStringAscii(d.name);
        q.ParamByName(u"F"_s).SetAsString(d.file);
        q.ParamByName(u"G"_s).SetAsInteger(d.group);
        q.ExecSQL();
    }

    // The manager shown over type and object, its window the fake.
    std::unique_ptr<Tfrm_rep_Manage> Show(const QString& type = u"T"_s, int obj_no = 1101)
    {
        // The window must be attached, and type and object set, before FormShow, which works from
        // them. Definitions have to be added before this call too, since an object without any
        // opens in adding mode.
        auto manager = std::make_unique<Tfrm_rep_Manage>();
        manager->Ui = &ui;
        manager->Rep_Type = type;
        manager->Rep_Obj_No = obj_no;
        manager->FormShow();
        return manager;
    }

    // "REP_NO:START_ROW:START_COL:GROUP:DESC" of the object's definitions.
    static QStringList Stored(int obj_no = 1101)
    {
        TDRXQVQuery q;
        // The type is fixed to 'T', the default of Show. Ordering by REP_NO makes the last row the
        // one with the highest number, which the numbering test relies on.
        q.SQL.SetText(u"select * from ZU_REP_DEF where REP_TYPE = 'T' and REP_OBJ_NO = :O order by REP_NO"_s);
        q.ParamByName(u"O"_s).SetAsInteger(obj_no);
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << QStringList{q.FieldByName(u"REP_NO"_s).AsString(), q.FieldByName(u"REP_START_ROW"_s).AsString(),
                                q.FieldByName(u"REP_START_COL"_s).AsString(),
                                q.FieldByName(u"REP_RES_GROUP"_s).AsString(), q.FieldByName(u"REP_DESC"_s).AsString()}
                        .join(u':');
        return rows;
    }

    // Members are destroyed after the destructor's body has run, so the globals are reset while
    // the database environment still exists.
    TDb_Env env;
    TFake_Rep_Ui ui;
};

// The next number is the highest existing one plus one, not the count and not the first gap: with
// 1 and 3 stored the new definition becomes 4, and with nothing stored it becomes 1.
TEST_F(RepManage, ANewDefinitionGetsTheNextNumberOfItsTypeAndObject)
{
    const struct {
        std::vector<int> existing;
        QString want;
    } cases[] = {{.existing = {}, .want = u"1"_s}, {.existing = {1, 3}, .want = u"4"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        // The cases of a loop share one database, so each has to start from an empty table.
        env.Exec_Raw(u"delete from ZU_REP_DEF"_s);
        // Other objects' and types' numbers do not count.
        Add(u"T"_s, 1102, {.rep_no = 9});
        Add(u"S"_s, 1101, {.rep_no = 8});
        for (int n : c.existing) Add(u"T"_s, 1101, {.rep_no = n});
        auto manager = Show();
        // In the first case the manager is in adding mode already, because the object has no
        // definitions; the click must do no harm there.
        manager->Bt_NewClick();
        manager->Fields.Edt_Description = u"New one  "_s;
        manager->Bt_ADDClick();
        const QStringList stored = Stored();
        ASSERT_FALSE(stored.isEmpty());
        // The trailing spaces typed into the description are dropped, and start row, start column
        // and group take the new definition's defaults. For the second case the whole row reads
        // "4:1:1:0:New one".
        EXPECT_EQ(stored.last(), c.want + u":1:1:0:New one"_s);
        EXPECT_FALSE(Rep_New_Mode);
        // Adding ends with the list standing on its first record and the button back to updating,
        // so another click would not insert a second definition.
        EXPECT_EQ(manager->QRY_SELECT_REP.RecNo(), 1);
        EXPECT_EQ(manager->Fields.Bt_add_Caption, u"Update"_s);
    }
}

// Text that is no number becomes 1 for row and column and 0 for the group, while spaces around a
// number are accepted: " 7 " stores 7. In the third case the row was stored with 2 and 3, so the
// expected "1:1" shows that bad text is replaced by the default and does not leave the old value
// standing.
TEST_F(RepManage, TypedStartsAndGroupsThatAreNoNumbersStoreTheirDefaults)
{
    const struct {
        bool add;
        QString row, col, group, want;
    } cases[] = {
        {.add = true, .row = u"abc"_s, .col = u""_s, .group = u"x"_s, .want = u"1:1:1:0:Sales"_s},
        {.add = true, .row = u" 7 "_s, .col = u"2"_s, .group = u"7"_s, .want = u"1:7:2:7:Sales"_s},
        {.add = false, .row = u"abc"_s, .col = u"x1"_s, .group = u"x"_s, .want = u"1:1:1:0:Sales"_s},
        {.add = false, .row = u"4"_s, .col = u"5"_s, .group = u"3"_s, .want = u"1:4:5:3:Sales"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        env.Exec_Raw(u"delete from ZU_REP_DEF"_s);
        if (!c.add) Add(u"T"_s, 1101, {});
        auto manager = Show();
        // The mode is not set by the test: it follows from whether the object had a definition
        // when the manager was shown.
        EXPECT_EQ(Rep_New_Mode, c.add);
        manager->Fields.Edt_Description = u"Sales"_s;
        manager->Fields.Edt_From_Row = c.row;
        manager->Fields.Edt_From_Col = c.col;
        manager->Fields.SELECT_GROUP = c.group;
        manager->Bt_ADDClick();
        EXPECT_EQ(Stored(), QStringList{c.want});
    }
}

// Membership in the definition's group decides about changing it, not about printing it or
// starting a new one. User 5 in group 3 is shut out of group 7, but gets in once 7 is among the
// groups. Group 0 is open to a user without groups, and user 0 passes without being in group 7.
TEST_F(RepManage, ADefinitionOfAGroupTheUserIsOutsideOfCanBePrintedButNotChanged)
{
    const struct {
        int user;
        QStringList groups;
        int group;
        bool may_edit;
    } cases[] = {
        {.user = 5, .groups = {u"3"_s}, .group = 7, .may_edit = false},
        {.user = 5, .groups = {u"3"_s, u"7"_s}, .group = 7, .may_edit = true},
        {.user = 5, .groups = {}, .group = 0, .may_edit = true},
        {.user = 0, .groups = {}, .group = 7, .may_edit = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        env.Exec_Raw(u"delete from ZU_REP_DEF"_s);
        Add(u"T"_s, 1101, {.group = c.group});
        Current_User = c.user;
        // The right is recognised in lower case, and every case has it, so the differences between
        // the cases come from the groups alone.
        User_Rights_List = QStringList{u"rep_manage"_s};
        User_Groups_List = c.groups;
        auto manager = Show();
        // Two separate conditions are checked: Manag_Athorization follows the right and stays true
        // throughout, while Enable_Btn is narrowed further by the group of the shown definition.
        EXPECT_TRUE(manager->Manag_Athorization);
        EXPECT_EQ(manager->Enable_Btn, c.may_edit);
        const TRep_Manage_Buttons& b = manager->Fields.Enabled;
        EXPECT_EQ(b.Bt_add, c.may_edit);
        EXPECT_EQ(b.bt_del, c.may_edit);
        EXPECT_EQ(b.bt_design, c.may_edit);
        EXPECT_TRUE(b.bt_print);
        EXPECT_TRUE(b.bt_new);
    }
}

// The definition has group 0, which restricts nobody, so the disabled buttons can only come from
// the missing right. Printing remains possible without it.
TEST_F(RepManage, WithoutTheRightNothingCanBeAddedNorChanged)
{
    Current_User = 5;
    User_Rights_List = QStringList{u"OTHER"_s};
    Add(u"T"_s, 1101, {});
    auto manager = Show();
    EXPECT_FALSE(manager->Manag_Athorization);
    const TRep_Manage_Buttons& b = manager->Fields.Enabled;
    EXPECT_FALSE(b.bt_new);
    EXPECT_FALSE(b.Bt_add);
    EXPECT_FALSE(b.bt_del);
    EXPECT_TRUE(b.bt_print);
}

// A file name in the definition wins over both settings. Without one the general printer is used,
// where "DEF" passes the choice on to the default printer and "*" yields an empty name. Printer
// names are trimmed, so " Lexmark " becomes "Lexmark".
TEST_F(RepManage, TheOutputNameIsTheDefinitionsFileOrTheGeneralPrinter)
{
    const struct {
        QString file, general_printer, default_printer, want;
    } cases[] = {
        {.file = u""_s, .general_printer = u"DEF"_s, .default_printer = u" HP_DEF "_s, .want = u"HP_DEF"_s},
        {.file = u""_s, .general_printer = u"*"_s, .default_printer = u"HP_DEF"_s, .want = u""_s},
        {.file = u""_s, .general_printer = u" Lexmark "_s, .default_printer = u"HP_DEF"_s, .want = u"Lexmark"_s},
        // A default printer that is not set names no printer.
        {.file = u""_s, .general_printer = u"DEF"_s, .default_printer = u"*"_s, .want = u""_s},
        {.file = u"C:\\out\\sales.pdf"_s, .general_printer = u"DEF"_s, .default_printer = u"HP"_s,
         .want = u"C:\\out\\sales.pdf"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.general_printer.toStdString());
        env.Exec_Raw(u"delete from ZU_REP_DEF"_s);
        Add(u"T"_s, 1101, {.file = c.file});
        // Both settings are written in every case, so no value from the case before can leak in,
        // and before Show, since the output name is read straight after it.
        Put_INI(u"CONCRETE"_s, u"GENERAL_PRINTER"_s, c.general_printer);
        Put_INI(u"GENERAL"_s, u"DEFAULT_PRINTER"_s, c.default_printer);
        auto manager = Show();
        EXPECT_EQ(manager->Fields.Edt_dest, c.want);
        // The Excel state depends on whether a file name is stored, not on its extension: the case
        // ending in .pdf is expected to be Ready as well.
        EXPECT_EQ(manager->Fields.Excel_Status, c.file.isEmpty() ? TExcel_Status::No_File : TExcel_Status::Ready);
        EXPECT_EQ(manager->Fields.Enabled.Bt_Execl, !c.file.isEmpty());
    }
}

// Forbidden characters are removed, not replaced, so "North/South" becomes "NorthSouth"; a tab
// goes the same way. The fallback "Report" applies to what is left after removing and trimming,
// which is why "::" ends there just like an empty text. No fixture is needed, as the function
// works on its argument alone.
TEST(RepSafeFileName, DropsWhatFileNamesMayNotHold)
{
    const struct {
        QString text, want;
    } cases[] = {
        {u"Sales: North/South"_s, u"Sales NorthSouth"_s},
        {u"a<b>c?"_s, u"abc"_s},
        {u"\"x\"*|\\y\t"_s, u"xy"_s},
        {u"  Plant 3  "_s, u"Plant 3"_s},
        {u""_s, u"Report"_s},
        {u"  "_s, u"Report"_s},
        {u"::"_s, u"Report"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(Rep_Safe_File_Name(c.text), c.want) << c.text.toStdString();
}

TEST_F(RepManage, AnObjectWithoutDefinitionsOpensInAddingMode)
{
    // A definition of another object must not count: 1101 itself has none and has to open in
    // adding mode.
    Add(u"T"_s, 1102, {});
    auto manager = Show();
    EXPECT_TRUE(Rep_New_Mode);
    const TRep_Manage_Buttons& b = manager->Fields.Enabled;
    EXPECT_FALSE(b.bt_print);
    EXPECT_FALSE(b.bt_print_pdf);
    EXPECT_FALSE(b.bt_design);
    EXPECT_FALSE(b.Bt_Descicion);
    EXPECT_FALSE(b.bt_new);
    EXPECT_TRUE(b.Bt_add);
    // The delete button stays enabled although there is nothing to delete, because in adding mode
    // it serves as "Undo".
    EXPECT_TRUE(b.bt_del);
    EXPECT_EQ(manager->Fields.Bt_add_Caption, u"Add"_s);
    EXPECT_EQ(manager->Fields.bt_del_Caption, u"Undo"_s);
    EXPECT_EQ(manager->Fields.Edt_From_Row, u"1"_s);
    EXPECT_EQ(manager->Fields.SELECT_GROUP, u"0"_s);
}

// The cases cover the last definition deleted, one of two deleted, and a refused confirmation.
// Only the first leaves the object empty and so switches to adding mode.
TEST_F(RepManage, DeletingAsksAndTheLastOneGoneSwitchesToAddingMode)
{
    const struct {
        std::vector<int> existing;
        TUi_Answer answer;
        QStringList want_left;
        bool want_adding;
    } cases[] = {
        {.existing = {1}, .answer = TUi_Answer::Ok, .want_left = {}, .want_adding = true},
        {.existing = {1, 2}, .answer = TUi_Answer::Ok, .want_left = {u"2:2:3:0:Sales"_s}, .want_adding = false},
        {.existing = {1}, .answer = TUi_Answer::Cancel, .want_left = {u"1:2:3:0:Sales"_s}, .want_adding = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want_left.join(u' ').toStdString());
        env.Exec_Raw(u"delete from ZU_REP_DEF"_s);
        for (int n : c.existing) Add(u"T"_s, 1101, {.rep_no = n});
        QStringList shown;
        auto port = std::make_unique<TAnswer_Ui_Port>(shown, c.answer);
        // The reference is taken before ownership moves to Set_Ui_Port. The object itself stays
        // where it is on the heap, so the reference holds until another port is installed.
        TAnswer_Ui_Port& answers = *port;
        Set_Ui_Port(std::move(port));
        auto manager = Show();
        manager->Bt_DelClick();
        // Comparing the whole list also proves that one click asks exactly once.
        EXPECT_EQ(answers.asked, QStringList{u"DELETE Report definitions ?!"_s});
        // Of definitions 1 and 2 the shown one, number 1, is deleted; the other keeps its number 2
        // and is not renumbered.
        EXPECT_EQ(Stored(), c.want_left);
        EXPECT_EQ(Rep_New_Mode, c.want_adding);
        EXPECT_EQ(manager->Fields.bt_del_Caption, c.want_adding ? u"Undo"_s : u"Delete"_s);
        EXPECT_EQ(manager->Fields.Enabled.bt_print, !c.want_left.isEmpty());
    }
}

// In adding mode the delete handler discards the typed text instead of deleting, and the
// description of the stored definition returns to the fields.
TEST_F(RepManage, UndoBringsTheShownDefinitionBackAndEndsTheAdding)
{
    Add(u"T"_s, 1101, {.desc = u"Kept"_s});
    auto manager = Show();
    manager->Bt_NewClick();
    manager->Fields.Edt_Description = u"Typed"_s;
    manager->Bt_DelClick();
    EXPECT_FALSE(Rep_New_Mode);
    EXPECT_EQ(manager->Fields.Edt_Description, u"Kept"_s);
    EXPECT_EQ(manager->Fields.Bt_add_Caption, u"Update"_s);
    // "Add" is an update again: no second definition.
    manager->Bt_ADDClick();
    // The update writes back the values that Undo restored, so even the start cell 2 and 3 from
    // Add must survive the round trip through the fields.
    EXPECT_EQ(Stored(), QStringList{u"1:2:3:0:Kept"_s});
}

// Both buttons hand the same data to the runner and differ in mode and copies: printing gives mode
// 2 with one copy, designing mode 3 with none. A text in Stg_Desc_Sql additionally makes the run
// go by SQL text.
TEST_F(RepManage, PrintAndDesignRunTheShownDefinition)
{
    const struct {
        void (Tfrm_rep_Manage::*click)();
        QString desc_sql;
        int want_mode, want_copies;
    } cases[] = {
        {.click = &Tfrm_rep_Manage::Bt_PrintClick, .desc_sql = u""_s, .want_mode = 2, .want_copies = 1},
        {.click = &Tfrm_rep_Manage::Bt_DesignClick, .desc_sql = u""_s, .want_mode = 3, .want_copies = 0},
        {.click = &Tfrm_rep_Manage::Bt_PrintClick, .desc_sql = u"select 1 /*O_ Plant 3_O*/"_s, .want_mode = 2,
         .want_copies = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want_mode);
        env.Exec_Raw(u"delete from ZU_REP_DEF"_s);
        Add(u"T"_s, 1101, {.rep_no = 5, .file = u"out.pdf"_s});
        std::vector<TRep_Manage_Run> runs;
        // Each case installs a new runner, since the lambda refers to the list of its own loop
        // pass.
        Set_Rep_Manage_Runner([&](const TRep_Manage_Run& run) { runs.push_back(run); });
        // Declared before the manager and therefore destroyed after it, so the manager's pointers
        // stay valid for its whole life. The queries are not opened; only their addresses are
        // compared.
        TDRXQVQuery master, detail;
        auto manager = Show();
        manager->Rep_Qry = &master;
        manager->Rep_Qry_det = &detail;
        manager->Stg_Desc_Sql = c.desc_sql;
        // Differs from the stored "out.pdf", so the run's output name shows that the field on the
        // form is used and not the table's value.
        manager->Fields.Edt_dest = u"typed.pdf"_s;
        (manager.get()->*c.click)();
        ASSERT_EQ(runs.size(), 1u);
        const TRep_Manage_Run& run = runs.front();
        EXPECT_EQ(run.By_Sql_Text, !c.desc_sql.isEmpty());
        EXPECT_EQ(run.Sql_Text, c.desc_sql);
        EXPECT_EQ(run.Qry, &master);
        EXPECT_EQ(run.Qry_Det, &detail);
        // The stored name ends in two spaces, which must be gone before it reaches the runner.
        EXPECT_EQ(run.Rep_Name, u"ZU_T_1101_1"_s);
        EXPECT_EQ(run.Rep_Type, u"T"_s);
        EXPECT_EQ(run.Obj_No, 1101);
        EXPECT_EQ(run.Rep_No, 5);
        EXPECT_EQ(run.Mode, c.want_mode);
        EXPECT_EQ(run.Copies, c.want_copies);
        EXPECT_EQ(run.Output_Name, u"typed.pdf"_s);
    }
}

// The PDF request is a global flag, so leaving it set after a failed run would send later prints
// to the PDF printer too. The runner throws to take the path where an ordinary reset after the
// call would be skipped.
TEST_F(RepManage, PrintPdfAsksForThePdfPrinterOnlyWhileItsRunLastsAlsoWhenItRaises)
{
    Add(u"T"_s, 1101, {});
    std::vector<bool> during;
    Set_Rep_Manage_Runner([&](const TRep_Manage_Run&) {
        // The flag has to be sampled inside the runner, as it is already cleared again when the
        // click handler is left.
        during.push_back(Print_To_Pdf_Request);
        throw EDrxError(u"no printer"_s);
    });
    auto manager = Show();
    EXPECT_THROW(manager->bt_print_pdfClick(), EDrxError);
    EXPECT_EQ(during, std::vector<bool>{true});
    EXPECT_FALSE(Print_To_Pdf_Request);
}

// The user holds the right but not group 7, so some buttons are disabled before the export starts.
// That makes a wrong restore visible.
TEST_F(RepManage, ExcelWritesTheWorkbookAndGivesTheButtonsBackAsTheyWere)
{
    Current_User = 5;
    User_Rights_List = QStringList{u"REP_MANAGE"_s};
    User_Groups_List = QStringList{};
    const QString book = env.Path(u"sales.xlsx"_s);
    Add(u"T"_s, 1101, {.file = book, .group = 7});
    env.Exec_Raw(u"create table XL (ID INTEGER); insert into XL values (1);"_s);
    TDRXQVQuery rows;
    rows.SQL.SetText(u"select ID from XL"_s);
    rows.Open();
    // The other Excel tests number their fields from 1 in the same way, and the query built from a
    // string grid arrives with such tags already set.
    rows.FieldByName(u"ID"_s).Tag = 1;
    auto manager = Show();
    manager->Rep_Qry = &rows;
    ASSERT_TRUE(manager->Fields.Enabled.Bt_Execl);
    // A copy, not a reference, because the click changes the live states. Simply enabling
    // everything after the export would give this user the update button.
    const TRep_Manage_Buttons before = manager->Fields.Enabled;

    manager->Bt_ExeclClick();
    EXPECT_TRUE(QFile(book).size() > 0);
    EXPECT_EQ(manager->Fields.Excel_Status, TExcel_Status::Ready);
    EXPECT_TRUE(manager->Fields.Edits_Enabled);
    // The group still keeps this user from changing the definition.
    EXPECT_FALSE(manager->Fields.Enabled.Bt_add);
    EXPECT_EQ(manager->Fields.Enabled.bt_print, before.bt_print);
    EXPECT_EQ(manager->Fields.Enabled.Bt_Execl, before.Bt_Execl);
}

// The first case cancels the dialog and expects no workbook; the second accepts a name. The window
// is closed once in both.
TEST_F(RepManage, ExportToExcelProposesADatedSafeNameAndClosesConfirmedOrNot)
{
    // The fixed date makes the proposed name predictable: "Sales: North/South" loses its colon and
    // slash and gains the day, giving "Sales NorthSouth_2025-03-15.xlsx".
    TManual_Clock clock(Encode_Date_Time(2025, 3, 15, 10, 0, 0));
    const QByteArray home = qgetenv("HOME");
    // Set up before HOME is changed, and run on every way out of the test, including the early
    // return of a failed ASSERT.
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    // The proposed folder is expected to be Documents below HOME, so the test moves HOME into its
    // own directory.
    qputenv("HOME", env.Dir().toUtf8());
    env.Exec_Raw(u"create table XL (ID INTEGER); insert into XL values (1);"_s);
    TDRXQVQuery rows;
    rows.SQL.SetText(u"select ID from XL"_s);
    rows.Open();
    rows.FieldByName(u"ID"_s).Tag = 1;
    const struct {
        QString description, answer, want_name, want_file;
    } cases[] = {
        {.description = u"Sales: North/South"_s, .answer = u""_s, .want_name = u"Sales NorthSouth_2025-03-15.xlsx"_s,
         .want_file = u""_s},
        {.description = u""_s, .answer = env.Path(u"book.xls"_s), .want_name = u"Report_2025-03-15.xlsx"_s,
         .want_file = env.Path(u"book.xlsx"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want_name.toStdString());
        auto manager = Show();
        manager->Rep_Qry = &rows;
        manager->Fields.Edt_Description = c.description;
        ui.Save_Answer = c.answer;
        // The fake window is shared by all cases, so its count must start again from zero.
        ui.Closed = 0;
        manager->btn_export_excelClick();
        ASSERT_TRUE(ui.Asked.has_value());
        EXPECT_EQ(ui.Asked->Title, u"Save Excel File"_s);
        EXPECT_EQ(ui.Asked->Folder, env.Dir() + u"/Documents"_s);
        EXPECT_EQ(ui.Asked->Filter, u"Excel Workbook (*.xlsx)"_s);
        EXPECT_EQ(ui.Asked->Default_Suffix, u"xlsx"_s);
        EXPECT_EQ(ui.Asked->File_Name, c.want_name);
        EXPECT_EQ(manager->Fields.Edt_Excel_File_Path, c.want_file);
        if (!c.want_file.isEmpty()) {
            EXPECT_TRUE(QFile(c.want_file).size() > 0);
        }
        // The user's "book.xls" is turned into "book.xlsx", and nothing may be written under the
        // name as typed.
        EXPECT_FALSE(QFile::exists(env.Path(u"book.xls"_s)));
        EXPECT_EQ(ui.Closed, 1);
        // The definition itself is not changed.
        EXPECT_TRUE(Stored().isEmpty());
    }
}

// A missing query and one that is not open are told apart by their messages. In both cases the
// check has to come before the file is prepared, or an empty workbook would be left on disk.
TEST_F(RepManage, ExcelWithoutAnOpenQueryWritesNothing)
{
    const QString book = env.Path(u"none.xlsx"_s);
    Add(u"T"_s, 1101, {.file = book});
    TDRXQVQuery closed;
    const struct {
        TDRXQVQuery* qry;
        QString want;
    } cases[] = {{.qry = nullptr, .want = u"Query not Created"_s}, {.qry = &closed, .want = u"Query not Active"_s}};
    for (const auto& c : cases) {
        TMessage_Capture messages;
        auto manager = Show();
        manager->Rep_Qry = c.qry;
        manager->Bt_ExeclClick();
        EXPECT_EQ(messages.lines, QStringList{c.want});
        EXPECT_FALSE(QFile::exists(book));
    }
}

TEST_F(RepManage, AStringGridBecomesRowsOfOneRunAndAQueryOfItsCells)
{
    // The run number comes from the time of day, so a stopped clock makes it known in advance and
    // lets the test plant a leftover row under the same number.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 15, 12, 0, 0));
    const int run = 50000000;  // noon
    // A row left by an earlier run of the same number goes; another run's row stays.
    env.Exec_Raw(u"insert into ZU_STRING_GRID (USER_NO, LINE_NO) values (50000000, 9), (7, 1);"_s);
    // The third row has one cell for two headers; the absent one must read as empty text, giving
    // "3=300|".
    const TStg_Values grid{.Header = {u"Code"_s, u"Customer"_s},
                           .Rows = {{u"100"_s, u"Demo Builders"_s}, {u"200"_s, u"Demo Cement"_s}, {u"300"_s}}};
    Tfrm_rep_Manage manager;
    // Created after the raw insert, so it counts only what the build commits. One commit is
    // expected for removing the old rows and writing the new ones.
    TCommit_Counter commits(env);
    manager.Build_Rep_Qry_from_Stg(grid);
    EXPECT_EQ(commits.Count(), 1);
    EXPECT_EQ(manager.Stg_User_No, run);
    EXPECT_EQ(Sql_Value(u"select group_concat(LINE_NO) from ZU_STRING_GRID where USER_NO = 50000000"_s).toString(),
              u"1,2,3"_s);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_STRING_GRID where USER_NO = 7"_s).toInt(), 1);

    TDRXQVQuery* q = manager.Rep_Qry;
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->Active());
    // The query offers one cell column per header: two headers give Col_0 and Col_1 and no Col_2.
    EXPECT_EQ(q->FindField(u"Col_2"_s), nullptr);
    EXPECT_EQ(q->FieldByName(u"Col_0"_s).DisplayLabel(), u"Code"_s);
    EXPECT_EQ(q->FieldByName(u"Col_1"_s).DisplayLabel(), u"Customer"_s);
    // Column names count from 0 but tags from 1, so Col_1 carries tag 2.
    EXPECT_EQ(q->FieldByName(u"Col_1"_s).Tag, 2);
    QStringList cells;
    for (q->First(); !q->Eof(); q->Next())
        cells << q->FieldByName(u"LINE_NO"_s).AsString() + u'=' + q->FieldByName(u"Col_0"_s).AsString() + u'|' +
                     q->FieldByName(u"Col_1"_s).AsString();
    EXPECT_EQ(cells, (QStringList{u"1=100|Demo Builders"_s, u"2=200|Demo Cement"_s, u"3=300|"_s}));
}

TEST_F(RepManage, TheTableRuntimesCallOpensTheProcesssManager)
{
    // Connects Run_Report_Manage to the report manager; the call then acts on whichever manager
    // Rep_Manage returns.
    Install_Rep_Manage_Hooks();
    std::vector<QString> opened;
    // Replaces the opening of a window and notes type and number of the manager it was called for,
    // which gives "T1101".
    Set_Rep_Manage_Window([&](Tfrm_rep_Manage& m) { opened.push_back(m.Rep_Type + QString::number(m.Rep_Obj_No)); });
    TDRXQVQuery qry;
    {
        Tfrm_rep_Manage manager;
        EXPECT_EQ(Rep_Manage(), &manager);
        EXPECT_TRUE(Run_Report_Manage(u"T"_s, 1101, &qry, nullptr));
        EXPECT_EQ(manager.Rep_Qry, &qry);
    }
    // A destroyed manager must withdraw itself, otherwise the next call would reach a dangling
    // pointer instead of raising.
    EXPECT_EQ(Rep_Manage(), nullptr);
    EXPECT_THROW(Run_Report_Manage(u"T"_s, 1101, &qry, nullptr), EDrxError);
    // Still a single entry: the call without a manager raised before opening anything.
    EXPECT_EQ(opened, std::vector<QString>{u"T1101"_s});
    // The fixture does not reset these two hooks, and the lambda refers to a local of this test,
    // so both are cleared here.
    Set_Rep_Manage_Window(nullptr);
    Set_Report_Manage_Hook(nullptr);
}

// The report manager over the names table: definitions changed or deleted meanwhile, the Excel export.

// A definition another user deleted after the list was read: "Update" stores nothing, and the
// user must be told so instead of seeing the typed changes vanish.
TEST_F(ReportEdges, UpdatingADefinitionDeletedMeanwhileTellsTheUser)
{
    Exec_Sql(u"insert into ZU_REP_DEF (REP_TYPE, REP_OBJ_NO, REP_NO, REP_DESC, REP_NAME, REP_EXCEL_FNAME, "
             "REP_START_ROW, REP_START_COL, REP_RES_GROUP) values ('T', 1101, 1, 'Sales', 'R', '', 1, 1, 0)"_s);
    QStringList shown;
    Set_Ui_Port(std::make_unique<TRecording_Ui_Port>(shown));
    TMessage_Capture messages;
    Tfrm_rep_Manage manager;
    manager.Rep_Type = u"T"_s;
    manager.Rep_Obj_No = 1101;
    manager.FormShow();
    // Had the manager opened in adding mode, the click below would insert a definition and the
    // test would prove nothing about updating.
    ASSERT_FALSE(Rep_New_Mode);

    // Deleted behind the manager's back: it was shown while the row existed and still works in
    // update mode.
    Exec_Sql(u"delete from ZU_REP_DEF"_s);
    manager.Fields.Edt_Description = u"Sales 2026"_s;
    In_Service_Mode = false;  // the desktop's boxes: the fixture runs as the service
    manager.Bt_ADDClick();
    // Either channel will do, the user interface port or the captured messages; only silence on
    // both fails.
    EXPECT_FALSE(shown.isEmpty() && messages.lines.isEmpty());
    // The update must not turn into an insert that brings the deleted definition back.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_REP_DEF"_s).toInt(), 0);
}

// Answers the delete warning with OK after the data module that owns the manager was rebuilt
// (the manager freed while its question was open).
class TRebuilding_Ui_Port : public TRecording_Ui_Port {
public:
    // Holds a reference to the test's own pointer, so that deleting the module also clears the
    // pointer the test sees.
    TRebuilding_Ui_Port(QStringList& shown, QObject*& module) : TRecording_Ui_Port(shown), module_(module) {}
    using TUi_Port::Confirm;
    TUi_Answer Confirm(const QString&, TUi_Buttons, TUi_Icon) override
    {
        // Deleting a QObject deletes its children, and the manager is one of them. This happens
        // while its Bt_DelClick is still waiting for the answer.
        delete module_;
        module_ = nullptr;
        return TUi_Answer::Ok;
    }

private:
    QObject*& module_;
};

// The manager freed under its own open question: what follows the answer must not touch it.
TEST_F(ReportEdges, TheManagerFreedWhileItsDeleteQuestionIsOpenIsNotUsedAfterwards)
{
    Exec_Sql(u"insert into ZU_REP_DEF (REP_TYPE, REP_OBJ_NO, REP_NO, REP_DESC, REP_NAME, REP_EXCEL_FNAME, "
             "REP_START_ROW, REP_START_COL, REP_RES_GROUP) values ('T', 1101, 1, 'Sales', 'R', '', 1, 1, 0)"_s);
    // The body runs in a child process, so a crash or damaged heap shows up as a wrong exit status
    // and does not take the other tests down. The manager is created with the module as parent and
    // is therefore not deleted by hand.
    EXPECT_EXIT(
        {
            QStringList shown;
            QObject* module = new QObject;
            Set_Ui_Port(std::make_unique<TRebuilding_Ui_Port>(shown, module));
            auto* manager = new Tfrm_rep_Manage(module);
            manager->Rep_Type = u"T"_s;
            manager->Rep_Obj_No = 1101;
            manager->FormShow();
            manager->Bt_DelClick();
            // Later managers and their lists work on a sound heap.
            for (int i = 0; i < 20; ++i) {
                Tfrm_rep_Manage other;
                other.Rep_Type = u"T"_s;
                other.Rep_Obj_No = 1101;
                other.FormShow();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A stored workbook name whose folder differs in case from the one on disk (names typed on a
// desktop that ignores case): the empty file is prepared in the folder found, so the workbook
// must be written there too, and an export that fails must not pass in silence.
TEST_F(ReportEdges, ExcelWritesTheWorkbookWhereItPreparedTheFileOrSaysItFailed)
{
    // The folder on disk is "Out" while the path typed below says "out". Where file names are
    // case-sensitive, these are two different folders.
    ASSERT_TRUE(QDir(env.Dir()).mkpath(u"Out"_s));
    QStringList shown;
    Set_Ui_Port(std::make_unique<TRecording_Ui_Port>(shown));
    TMessage_Capture messages;
    TDRXQVQuery q;
    q.SQL.SetText(u"select N, NAME from T"_s);
    q.Open();
    q.FieldByName(u"N"_s).Tag = 1;
    q.FieldByName(u"NAME"_s).Tag = 2;
    Tfrm_rep_Manage manager;
    manager.Rep_Type = u"T"_s;
    manager.Rep_Obj_No = 1101;
    manager.Rep_Qry = &q;
    // The path goes straight into the field and FormShow is not called, so no stored definition
    // plays a part in this export.
    manager.Fields.Edt_Excel_File_Path = env.Path(u"out/list.xlsx"_s);
    manager.Bt_ExeclClick();
    // Looks in the folder as spelled on disk. QFileInfo reports size 0 for a missing file as well,
    // so an absent workbook and an empty one both fail the check.
    const qint64 size = QFileInfo(env.Path(u"Out/list.xlsx"_s)).size();
    EXPECT_GT(size, 0);
    EXPECT_FALSE(size == 0 && shown.isEmpty() && messages.lines.isEmpty()) << "the export failed in silence";
}
}  // namespace
