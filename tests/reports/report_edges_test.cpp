#include "reports/manage/rep_manage.h"
#include "reports/ranges/range_apply.h"
#include "reports/ranges/range_conditions.h"

#include "tests/reports/runs/report_run_fixture.h"
#include "tests/support/recording_ui_port.h"
#include "tests/support/temp_env.h"

#include "foundation/log/ui_port.h"
#include "foundation/util/date_time.h"
#include "foundation/util/format_settings.h"

#include <QFileInfo>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A table of names and numbers, and a query over it.
class ReportEdges : public TReport_Run_Test {
protected:
    ReportEdges()
    {
        Exec_Sql(u"create table T (N REAL, NAME TEXT COLLATE NOCASE)"_s);
        Exec_Sql(u"insert into T values (1, '50% off'), (1.5, '500 units'), (2, 'A_1'), (3, 'AB1'), (4, 'O''Brien')"_s);
    }
    ~ReportEdges() override
    {
        Reset_Format_Settings();
        Set_Ui_Port(nullptr);
        Rep_New_Mode = false;
    }

    // The names the query keeps with the condition, in SQL or as the dataset filter.
    static QStringList Names_With(const QString& condition, bool by_filter)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from T"_s + (by_filter ? QString() : u" where "_s + condition) + u" order by N"_s);
        q.Open();
        if (by_filter) {
            q.SetFilter(condition);
            q.SetFiltered(true);
        }
        QStringList names;
        for (q.First(); !q.Eof(); q.Next()) names << q.FieldByName(u"NAME"_s).AsString();
        return names;
    }

    static TRange_Line_Obj Text_Line(const QString& min, const QString& max = {})
    {
        return {.Label = u"Name"_s, .Field_NAME = u"NAME"_s, .Str_op1 = u">="_s, .Str_op2 = u"<="_s,
                .Str_logical_op = u" AND "_s, .FieldTYPE = 4, .Ed_Min = min, .Ed_Max = max};
    }
};

// "%", "_" and "?" typed into a text search are the user's characters, as in SQL mode; the
// filter must not take them for wildcards.
TEST_F(ReportEdges, ATextSearchFindsTheSameRowsInFilterModeAsInSqlMode)
{
    const struct {
        const char* typed;
        QStringList want;
    } cases[] = {
        {.typed = "*50%", .want = {u"50% off"_s}},
        {.typed = "a_1", .want = {u"A_1"_s}},
        {.typed = "*?1", .want = {}},
        {.typed = "o'b", .want = {u"O'Brien"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const TRange_Line_Obj line = Text_Line(QString::fromUtf8(c.typed));
        EXPECT_EQ(Names_With(Create_Filter_Condition(line, false), false), c.want);
        EXPECT_EQ(Names_With(Create_Filter_Condition(line, true), true), c.want)
            << Create_Filter_Condition(line, true).toStdString();
    }
}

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
    ASSERT_FALSE(Rep_New_Mode);

    Exec_Sql(u"delete from ZU_REP_DEF"_s);
    manager.Fields.Edt_Description = u"Sales 2026"_s;
    In_Service_Mode = false;  // the desktop's boxes: the fixture runs as the service
    manager.Bt_ADDClick();
    EXPECT_FALSE(shown.isEmpty() && messages.lines.isEmpty());
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_REP_DEF"_s).toInt(), 0);
}


// Answers the delete warning with OK after the data module that owns the manager was rebuilt
// (the manager freed while its question was open).
class TRebuilding_Ui_Port : public TRecording_Ui_Port {
public:
    TRebuilding_Ui_Port(QStringList& shown, QObject*& module) : TRecording_Ui_Port(shown), module_(module) {}
    using TUi_Port::Confirm;
    TUi_Answer Confirm(const QString&, TUi_Buttons, TUi_Icon) override
    {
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
    manager.Fields.Edt_Excel_File_Path = env.Path(u"out/list.xlsx"_s);
    manager.Bt_ExeclClick();
    const qint64 size = QFileInfo(env.Path(u"Out/list.xlsx"_s)).size();
    EXPECT_GT(size, 0);
    EXPECT_FALSE(size == 0 && shown.isEmpty() && messages.lines.isEmpty()) << "the export failed in silence";
}


// The maximum of a date line is its day plus 0.99999 day, so the whole last day is inside; in
// filter mode too, whatever the precision of the process's long time format.
TEST_F(ReportEdges, AFilteredDateRangeKeepsTheWholeLastDay)
{
    Format_Settings().ShortDateFormat = u"dd.mm.yyyy"_s;
    Format_Settings().DateSeparator = u'.';
    Format_Settings().DecimalSeparator = u',';
    Format_Settings().LongTimeFormat = u"hh:nn"_s;
    Exec_Sql(u"create table D (K INTEGER, DT DATETIME)"_s);
    // 12 March 2025 at midnight, 31 March at 23:59:40, 1 April at midnight.
    Exec_Sql(u"insert into D values (1, 45728.0), (2, 45747.0 + 86380.0 / 86400.0), (3, 45748.0)"_s);
    TRange_Line_Obj line{.Label = u"Day"_s, .Field_NAME = u"DT"_s, .Str_op1 = u">="_s, .Str_op2 = u"<="_s,
                         .Str_logical_op = u" AND "_s, .FieldTYPE = 3};
    line.Dt_Min = Encode_Date(2025, 3, 12);
    line.Dt_Max = Encode_Date(2025, 3, 31);
    for (const bool by_filter : {false, true}) {
        SCOPED_TRACE(by_filter ? "filter" : "sql");
        const QString condition = Create_Filter_Condition(line, by_filter);
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from D"_s + (by_filter ? QString() : u" where "_s + condition) + u" order by K"_s);
        q.Open();
        if (by_filter) {
            q.SetFilter(condition);
            q.SetFiltered(true);
        }
        QStringList keys;
        for (q.First(); !q.Eof(); q.Next()) keys << q.FieldByName(u"K"_s).AsString();
        EXPECT_EQ(keys, QStringList({u"1"_s, u"2"_s})) << condition.toStdString();
    }
}

// A floating-point field keeps the defaults a new field gets ("0.00" and "9999.00"); the entry
// window shows them as they are stored. In a comma-decimal process they must still apply
// instead of keeping the user in the window (for ever when the values may not be changed).
TEST_F(ReportEdges, ANewFloatFieldsOwnDefaultsApplyInACommaDecimalProcess)
{
    Format_Settings().DecimalSeparator = u',';
    Format_Settings().ThousandSeparator = u'.';
    const auto defaults = New_Range_Field_Defaults(2);
    ASSERT_TRUE(defaults);
    TRange_Line_Obj line{.Label = u"Credit"_s, .Field_NAME = u"N"_s, .Str_op1 = u">="_s, .Str_op2 = u"<="_s,
                         .Str_logical_op = u" AND "_s, .Min = defaults->first, .Max = defaults->second,
                         .FieldTYPE = 2, .Ed_Min = defaults->first, .Ed_Max = defaults->second};
    const TRange_Selection go = Join_Range_Lines({line}, false);
    EXPECT_TRUE(go.Refused.isEmpty()) << go.Refused.join(u',').toStdString();
    EXPECT_TRUE(go.Qbf_was_activated);
    EXPECT_EQ(Names_With(go.Filter_Result.isEmpty() ? u"0"_s : go.Filter_Result, false).size(), 5);
}

}  // namespace
