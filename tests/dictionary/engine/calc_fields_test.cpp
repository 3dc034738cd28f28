/*
 * Checks how calculated fields get their values from their names, the current record and the
 * dictionary tables. A field's name carries its family, source field, definition number and result
 * column, and the first test covers that parsing alone. The other tests use a fixture that builds
 * an engine over a fresh database; most store definitions, register a query whose handler fills
 * the fields, and open it. Values are worked out when the query arrives at a record, so
 * definitions and translation entries must exist before Open, and moving the cursor can run
 * lookups again. Statement traces and captured messages show how often that happens.
 */
#include "dictionary/engine/calc_fields.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_literal.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"
#include "foundation/db/vars_array.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Expected parts of one name. Members left out stay 0 or empty, so a case also asserts that its
// family fills nothing else. A negative number marks a name that has a family but must fail to
// parse.
struct TName_Case {
    const char* name;
    TCalc_Family family;
    int number = 0;
    QString field_name = {};
    QString key_field = {};
    QString result_field = {};
    QString true_text = {};
    QString false_text = {};
};

TEST(CalcFieldNames, AreTakenApartByFamily)
{
    using F = TCalc_Family;
    // The mark _X_ separates the parts: Calc_X_QTY_X_12_X_TOTAL gives field QTY, number 12 and
    // result TOTAL. Families with a key put it before the result, as in DESK then ZONE, but a
    // trailer name begins with the result, PHONE, and ends with the key, CUST. The prefix is also
    // accepted in lower case, as calc_200 shows.
    const TName_Case cases[] = {
        {.name = "Calc_X_QTY_X_12_X_TOTAL", .family = F::Table_Sql, .number = 12, .field_name = "QTY", .result_field = "TOTAL"},
        {.name = "calc_200_QTY_X_12_X_TOTAL", .family = F::Var_List_Sql, .number = 12, .field_name = "QTY", .result_field = "TOTAL"},
        {.name = "Calc_300_DZ_X_3208_X_DESK_X_ZONE", .family = F::Code_Table, .number = 3208, .field_name = "DZ",
         .key_field = "DESK", .result_field = "ZONE"},
        {.name = "Calc_400_PRICE_X_402_X_A_X_B", .family = F::Price, .number = 402, .field_name = "PRICE",
         .key_field = "A", .result_field = "B"},
        {.name = "XRadio_T_Yes_F_No_N_FLD", .family = F::Yes_No, .field_name = "FLD", .true_text = "Yes", .false_text = "No"},
        {.name = "TrlrSelect_X_PHONE_X_3_X_CUST", .family = F::Trailer, .number = 3, .key_field = "CUST", .result_field = "PHONE"},
        {.name = "Disp_999_SUBT", .family = F::Sub_Label, .field_name = "SUBT"},
        {.name = "XCheckedDONE", .family = F::Check_Mark, .field_name = "DONE"},
        {.name = "DBSELECT_CUST", .family = F::Db_Select, .field_name = "CUST"},
        {.name = "CALCULATED", .family = F::Table_Sql, .number = -1},  // a data column: reserved, unreadable
        {.name = "B_P_NAME", .family = F::None},
    };
    for (const TName_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The family is checked before the parse because it depends on the prefix alone:
        // CALCULATED is classed as Table_Sql although its remaining parts cannot be read.
        EXPECT_EQ(Calc_Family_Of(c.name), c.family);
        // Nothing was parsed for such a name, so the comparisons below are skipped once the
        // exception is seen.
        if (c.number < 0) {
            EXPECT_THROW(Parse_Calc_Field_Name(c.name), EDrxError);
            continue;
        }
        const TCalc_Field_Name n = Parse_Calc_Field_Name(c.name);
        EXPECT_EQ(n.family, c.family);
        EXPECT_EQ(n.number, c.number);
        EXPECT_EQ(n.field_name, c.field_name);
        EXPECT_EQ(n.key_field, c.key_field);
        EXPECT_EQ(n.result_field, c.result_field);
        EXPECT_EQ(n.true_text, c.true_text);
        EXPECT_EQ(n.false_text, c.false_text);
    }
    // A number part that is not numeric must raise; reading it as 0 would quietly point the field
    // at another definition.
    EXPECT_THROW(Parse_Calc_Field_Name("Calc_X_Q_X_x_X_T"), EDrxError);
}

// An engine over a fresh database with the rows of T_CALC; queries are registered as the
// table runtime registers them.
class CalcFields : public ::testing::Test {
protected:
    // The caches are reset here and again in TearDown, so that code tables read by one test do not
    // answer for tables of the same number in the next.
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        // The rows are chosen for their edge cases: a quote mark inside a name (doubled here only
        // as SQL escaping), a text that looks like a field reference, a fractional and a whole
        // quantity, and flags that are padded, lower case and empty.
        env.Exec_Raw("create table T_CALC (N INTEGER, CODE TEXT, QTY REAL, FLAG TEXT, D DATETIME);"
                     "insert into T_CALC values (1, 'O''Brien', 2.5, ' T ', 45001.5);"
                     "insert into T_CALC values (2, '[CODE]', 4, 't', 45002);"
                     "insert into T_CALC values (3, 'plain', 1, '', 45003);");
        engine.emplace();
    }
    void TearDown() override
    {
        // Format settings and the message mode are global and some tests change them, so they are
        // put back even when a test has failed.
        Reset_Format_Settings();
        Value_Err_Msg_Mode = 1;
        // Queries are destroyed before the engine, the reverse of the order in which they were
        // made.
        queries.clear();
        engine.reset();
        Reset_Code_Table_Caches();
    }
    void Sql_Table(int id, const QString& sql)
    {
        dict.Table({.id = id, .type = u"SQL TABLE"_s});
        dict.Line(1, QString(), sql);
    }
    // A registered query of table 12 on T_CALC with the calculated fields given.
    TDRXQVQuery& Query(const std::vector<std::pair<QString, TField_Class>>& calc, const QString& where = {})
    {
        // The condition must bring its own "where"; left empty, it selects all rows. Sorting by N
        // gives the tests a known record order.
        auto q = std::make_unique<TDRXQVQuery>();
        q->SQL.SetText("select N, CODE, QTY, FLAG, D from T_CALC " + where + " order by N");
        // The tag is the key that joins the query to its record in Tbl_Obj_List, so it must be set
        // before the record is added under it.
        q->Tag = ++Tbl_Tag_Counter;
        auto rec = std::make_unique<TTblObject>();
        rec->Tbl_Id = 12;
        // This is a plain pointer; ownership goes to the queries vector below. The query stays at
        // the same address when the vector grows, which also keeps the returned reference valid.
        rec->DataCtrl_Obj.Qry = q.get();
        Tbl_Obj_List->Add(QString::number(q->Tag), std::move(rec));
        for (const auto& [name, cls] : calc) q->Add_Calculated_Field(name, cls, 40);
        // The handler and the calculated fields have to be in place before Open, which already
        // calculates the first record.
        q->OnCalcFields = Ev_MyRealCalcFields.Code;
        queries.push_back(std::move(q));
        return *queries.back();
    }
    // Walks the whole query and leaves it at the end, so each call visits every record again.
    // Tests that count statements or messages have to allow for that.
    static QStringList Column(TDRXQVQuery& q, const QString& field)
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName(field).AsString();
        return out;
    }

    // Members are destroyed in reverse order, so the queries go first and the database environment
    // last. Keep that order when adding members.
    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
    std::optional<TFrmManagScreen> engine;
    std::vector<std::unique_ptr<TDRXQVQuery>> queries;
};

TEST_F(CalcFields, MarksYesNoTextsAndLabelsComeFromTheRow)
{
    TDRXQVQuery& q = Query({{"XCheckedFLAG", TField_Class::Text},
                            {"XRadio_T_Yes_F_No_N_FLAG", TField_Class::Text},
                            {"Disp_999_SUBT", TField_Class::Text}});
    q.Open();
    // ' T ' counts as set while 't' does not: blanks around the flag are ignored, but case
    // matters. An empty flag gives the "No" text. The label repeats the text from its own name,
    // whatever the row holds.
    EXPECT_EQ(Column(q, "XCheckedFLAG"), (QStringList{"X", "", ""}));
    EXPECT_EQ(Column(q, "XRadio_T_Yes_F_No_N_FLAG"), (QStringList{"Yes", "No", "No"}));
    EXPECT_EQ(Column(q, "Disp_999_SUBT"), (QStringList{"SUBT", "SUBT", "SUBT"}));
}

TEST_F(CalcFields, WithoutARowEachClassGetsItsEmptyValue)
{
    // No row has a negative N, so the statement succeeds with an empty result, which is a
    // different case from a failing one.
    Sql_Table(50, "select N as V from T_CALC where N < 0");
    TDRXQVQuery& q = Query({{"Calc_X_A_X_50_X_V", TField_Class::Text},
                            {"Calc_X_B_X_50_X_V", TField_Class::Integer},
                            {"Calc_X_C_X_50_X_V", TField_Class::Float},
                            {"Calc_X_E_X_50_X_V", TField_Class::Boolean}},
                           "where N = 1");
    q.Open();
    EXPECT_EQ(q.FieldByName("Calc_X_A_X_50_X_V").Value(), QVariant(QString()));
    EXPECT_EQ(q.FieldByName("Calc_X_B_X_50_X_V").Value(), QVariant(qlonglong(0)));
    EXPECT_EQ(q.FieldByName("Calc_X_C_X_50_X_V").Value(), QVariant(0.0));
    EXPECT_EQ(q.FieldByName("Calc_X_E_X_50_X_V").Value(), QVariant(false));
}

TEST_F(CalcFields, AMissingFieldBecomesAQuotedZeroWithOneMessage)
{
    // NOPE is not a column of the query. The reference is replaced by '0', so the statement still
    // runs and returns the text 0.
    Sql_Table(51, "select [NOPE] as V");
    TDRXQVQuery& q = Query({{"Calc_X_A_X_51_X_V", TField_Class::Text}}, "where N = 1");
    q.Open();
    EXPECT_EQ(q.FieldByName("Calc_X_A_X_51_X_V").AsString(), "0");
    EXPECT_EQ(messages.lines.filter("Field Does not exist"), (QStringList{"Table #51 Parameter # NOPE : Field Does not exist "}));
}

TEST_F(CalcFields, ReferencesReachTheSqlQuotedOnceAndLocaleFree)
{
    // With a decimal comma set, formatting 2.5 by locale would write 2,5 and change the SQL; the
    // trace below must show a point.
    Format_Settings().DecimalSeparator = ',';
    Sql_Table(52, "select count(*) as V from T_CALC where CODE = [CODE] and QTY = [QTY] and N = [N] and FLAG = [FLAG]");
    TDRXQVQuery& q = Query({{"Calc_X_A_X_52_X_V", TField_Class::Integer}});
    TStatement_Trace trace;
    // Open calculates the first record and Next the second. The trace is checked before Column,
    // which would visit both again and raise the counts.
    q.Open();
    q.Next();
    EXPECT_EQ(trace.Count("CODE = 'O''Brien' and QTY = 2.5 and N = 1"), 1);
    // The value of this row is itself the text [CODE]. It must not be taken for a reference and
    // replaced a second time.
    EXPECT_EQ(trace.Count("CODE = '[CODE]' and QTY = 4 and N = 2"), 1);
    // Each row must find exactly itself, which also proves that FLAG arrived with its blanks: a
    // trimmed ' T ' would make the first count 0.
    EXPECT_EQ(Column(q, "Calc_X_A_X_52_X_V"), (QStringList{"1", "1", "1"}));
}

TEST_F(CalcFields, QuoteMarksInsideATextValueStayInsideItsLiteral)
{
    // Double quotes and a question mark can have a meaning of their own in SQL text, but not
    // inside a single-quoted literal.
    env.Exec_Raw("insert into T_CALC values (4, 'a\" or 1=1 or \"b?', 0, '', 0);");
    Sql_Table(57, "select count(*) as V from T_CALC where CODE = [CODE]");
    TDRXQVQuery& q = Query({{"Calc_X_A_X_57_X_V", TField_Class::Integer}}, "where N = 4");
    TStatement_Trace trace;
    q.Open();
    EXPECT_EQ(trace.Count("where CODE = 'a\" or 1=1 or \"b?'"), 1);
    // Only the new row matches. Had the "or 1=1" taken effect, the count would be 4, the three
    // fixture rows included.
    EXPECT_EQ(q.FieldByName("Calc_X_A_X_57_X_V").AsInteger(), 1);
}

// A value written into a comment or into a quoted text stays there: the hostile values count
// the rows an honest value that matches nothing counts.
TEST_F(CalcFields, AValueStaysInTheCommentOrTextItsReferenceStandsIn)
{
    // With seven rows, a condition that breaks out of its place would count 7, clearly apart from
    // the expected 0 or 1.
    env.Exec_Raw("create table T_SEVEN (CODE TEXT);"
                 "insert into T_SEVEN values ('A'), ('B'), ('C'), ('D'), ('E'), ('F'), ('G');");
    struct TPlace_Case {
        const char* where;
        int table;
        QString sql;
    };
    const TPlace_Case places[] = {
        {.where = "block comment", .table = 60, .sql = "select count(*) as V from T_SEVEN where CODE = 'none' /* and CODE = [CODE] */"},
        {.where = "line comment", .table = 61, .sql = "select count(*) as V from T_SEVEN where CODE = 'none' -- and CODE = [CODE]"},
        {.where = "quoted text", .table = 62, .sql = "select count(*) as V from T_SEVEN where CODE like '%[CODE]%'"},
    };
    struct TValue_Case {
        QString value;
        int rows[3];  // by place
    };
    // B is the control: it matches one row in the quoted text, which shows that the reference
    // really is replaced there. The others try to end a block comment, a line comment through a
    // line break, or the literal.
    const TValue_Case values[] = {
        {.value = "B", .rows = {0, 0, 1}},
        {.value = "Q", .rows = {0, 0, 0}},
        {.value = "*/ or 1=1 /*", .rows = {0, 0, 0}},
        {.value = "x\nor 1=1 --", .rows = {0, 0, 0}},
        {.value = "x\r\nor 1=1 /*", .rows = {0, 0, 0}},
        {.value = "' or 1=1 or '", .rows = {0, 0, 0}},
        {.value = "%' or '1'='1", .rows = {0, 0, 0}},
    };
    std::vector<std::pair<QString, TField_Class>> fields;
    for (const TPlace_Case& p : places) {
        Sql_Table(p.table, p.sql);
        // Fields and places share an index, and the checks below rely on it: place 60 becomes
        // Calc_X_A_X_60_X_V.
        fields.push_back({u"Calc_X_A_X_"_s + QString::number(p.table) + u"_X_V"_s, TField_Class::Integer});
    }
    // Numbering from 100 keeps these rows apart from the fixture's, and the sort by N returns them
    // in the order of the values array, so the loop below can walk both together.
    int n = 100;
    for (const TValue_Case& v : values)
        env.Exec_Raw(u"insert into T_CALC values ("_s + QString::number(n++) + u", "_s + Sql_Quote(v.value) + u", 0, '', 0)"_s);

    TDRXQVQuery& q = Query(fields, "where N >= 100");
    q.Open();
    q.First();
    for (const TValue_Case& v : values) {
        ASSERT_FALSE(q.Eof());
        for (size_t i = 0; i < std::size(places); ++i) {
            SCOPED_TRACE(QString(places[i].where + u" / "_s + v.value).toStdString());
            EXPECT_EQ(q.FieldByName(fields[i].first).AsInteger(), v.rows[i]);
        }
        QString text;
        Calc_Select_Result(q, u"x /* [CODE] */ y"_s, text);
        EXPECT_EQ(text.count(u"/*"_s), 1) << text.toStdString();
        EXPECT_EQ(text.count(u"*/"_s), 1) << text.toStdString();
        q.Next();
    }
    EXPECT_TRUE(messages.lines.filter("Error").isEmpty()) << messages.lines.join('\n').toStdString();
}

TEST_F(CalcFields, ANegativeNumberAfterAMinusStartsNoComment)
{
    env.Exec_Raw("insert into T_CALC values (-3, 'neg', -1.5, '', 0);");
    // Pasted in directly, -3 would give 10--3, and two minus signs start an SQL comment that
    // swallows the rest of the line. Kept apart, the results are 10 - (-3) = 13 and 10 - (-1.5) =
    // 11.5.
    Sql_Table(58, "select 10-[N] as V, 10-[QTY] as W");
    TDRXQVQuery& q = Query({{"Calc_X_A_X_58_X_V", TField_Class::Integer}, {"Calc_X_B_X_58_X_W", TField_Class::Float}},
                           "where N = -3");
    q.Open();
    EXPECT_EQ(q.FieldByName("Calc_X_A_X_58_X_V").AsInteger(), 13);
    EXPECT_EQ(q.FieldByName("Calc_X_B_X_58_X_W").AsFloat(), 11.5);
}

TEST_F(CalcFields, AReferenceReadsAnEarlierCalculatedFieldAndALaterOneEmpty)
{
    Sql_Table(53, "select [EARLY] as V, [LATE] as W");
    Sql_Table(54, "select 'x' as V");
    // An entry's key is the table number followed by the referenced name, so [EARLY] in a query of
    // table 12 reads the calculated field named in Calc_Name.
    Calc_Fld_Trn_List->Add("12EARLY", std::make_unique<TMyTrn_Calc_Fld_Obj>());
    Calc_Fld_Trn_List->Object(0)->Calc_Name = "Calc_X_EARLY_X_54_X_V";
    Calc_Fld_Trn_List->Add("12LATE", std::make_unique<TMyTrn_Calc_Fld_Obj>());
    Calc_Fld_Trn_List->Object(1)->Calc_Name = "Calc_X_LATE_X_54_X_V";
    // Fields are calculated in the order they are added. MID stands before LATE and so finds it
    // empty, while EARLY is already filled when definition 53 runs.
    TDRXQVQuery& q = Query({{"Calc_X_EARLY_X_54_X_V", TField_Class::Text},
                            {"Calc_X_MID_X_53_X_W", TField_Class::Text},
                            {"Calc_X_MID2_X_53_X_V", TField_Class::Text},
                            {"Calc_X_LATE_X_54_X_V", TField_Class::Text}},
                           "where N = 1");
    q.Open();
    EXPECT_EQ(q.FieldByName("Calc_X_MID2_X_53_X_V").AsString(), "x");
    EXPECT_EQ(q.FieldByName("Calc_X_MID_X_53_X_W").AsString(), "");
    // On this visit LATE could still hold the x of the first one. The old values must be cleared
    // before the record is calculated, or MID would depend on how often the record was visited.
    q.First();  // a second visit
    EXPECT_EQ(q.FieldByName("Calc_X_MID_X_53_X_W").AsString(), "");
    EXPECT_EQ(q.FieldByName("Calc_X_LATE_X_54_X_V").AsString(), "x");
}

TEST_F(CalcFields, TwoFieldsOfOneDefinitionRunOneStatementPerRecord)
{
    Sql_Table(55, "select [N] * 2 as V, [N] * 3 as W");
    TDRXQVQuery& q = Query({{"Calc_X_A_X_55_X_V", TField_Class::Integer}, {"Calc_X_B_X_55_X_W", TField_Class::Integer}});
    TStatement_Trace trace;
    q.Open();
    // Both fields take their column from one result: V and W of definition 55 cost a single
    // statement for the first record.
    EXPECT_EQ(trace.Count("* 2 as V"), 1);
    // Clearing the trace makes the next count cover the second record alone, where N = 2 gives 4
    // and 6.
    trace.Clear();
    q.Next();
    EXPECT_EQ(trace.Count("* 2 as V"), 1);
    EXPECT_EQ(q.FieldByName("Calc_X_A_X_55_X_V").AsInteger(), 4);
    EXPECT_EQ(q.FieldByName("Calc_X_B_X_55_X_W").AsInteger(), 6);
}

TEST_F(CalcFields, FailuresThatRaiseEndTheFetch)
{
    Sql_Table(56, "select V from NO_SUCH_TABLE");
    {
        TDRXQVQuery& q = Query({{"Calc_X_A_X_56_X_V", TField_Class::Text}});
        EXPECT_THROW(q.Open(), std::exception);
        // Three records are selected but only one message appears, since the exception from the
        // first record ends the fetch.
        EXPECT_EQ(messages.lines.filter("Error on Qry:").size(), 1);
    }
    {
        TDRXQVQuery& q = Query({{"Calc_200_A_X_56_X_V", TField_Class::Text}});  // no translation entry
        EXPECT_THROW(q.Open(), EDrxError);
    }
    {
        // The x in the number's place is accepted when the field is added; the name is only
        // rejected once Open calculates the record.
        TDRXQVQuery& q = Query({{"Calc_X_A_X_x_X_V", TField_Class::Text}});
        EXPECT_THROW(q.Open(), EDrxError);
    }
    {
        // A data column with a reserved prefix is taken for its family, and cannot be written.
        TDRXQVQuery q;
        q.SQL.SetText("select 'T' as XCheckedFLAG");
        q.Tag = ++Tbl_Tag_Counter;
        auto rec = std::make_unique<TTblObject>();
        rec->Tbl_Id = 12;
        Tbl_Obj_List->Add(QString::number(q.Tag), std::move(rec));
        // This label field is valid in itself, so the exception is down to the data column.
        q.Add_Calculated_Field("Disp_999_X", TField_Class::Text, 10);
        q.OnCalcFields = Ev_MyRealCalcFields.Code;
        EXPECT_THROW(q.Open(), EDrxError);
    }
}

TEST_F(CalcFields, AFailingDatabaseSelectShowsErrorOnSql)
{
    TDRXQVQuery& q = Query({{"DBSELECT_N", TField_Class::Text}}, "where N = 1");
    auto def = std::make_unique<TDbSelectField_Obj>();
    def->SqlText = "select NAME from NO_SUCH_TABLE";
    // The value of the key field N is appended directly to this text, giving "where ID =1" in the
    // message below.
    def->Loc_sql = "where ID =";
    def->Desc_fName = "NAME";
    // The definition belongs to the query's own record, found through its tag, and is stored under
    // the full field name.
    Tbl_Obj_List->Find(QString::number(q.Tag))->DbSelect_Lst.Add("DBSELECT_N", std::move(def));
    // Unlike a failing SQL table, this failure does not raise: the query opens, the field shows
    // the error text and one message is reported.
    q.Open();
    EXPECT_EQ(q.FieldByName("DBSELECT_N").AsString(), "Error on SQL");
    EXPECT_EQ(messages.lines.filter("Error on SQL (select FLD=N):select NAME from NO_SUCH_TABLE where ID =1").size(), 1);
}

TEST_F(CalcFields, ACodeTableLookupReportsToTheErrorLogAndRestoresTheMode)
{
    dict.Table({.id = 3208, .detail_kind = 3208});
    dict.Field({.id = 1, .name = "ZONE", .type = 4, .from = 1, .size = 5});
    dict.Line(1, "one", "Z1");
    // This differs from the value TearDown sets, so the check below proves that the caller's mode
    // comes back and not a fixed one.
    Value_Err_Msg_Mode = 2;
    TDRXQVQuery& q = Query({{"Calc_300_DZ_X_3208_X_N_X_ZONE", TField_Class::Text},
                            {"Calc_300_DX_X_3208_X_N_X_NOPE", TField_Class::Text}},
                           "where N = 1");
    q.Open();
    EXPECT_EQ(q.FieldByName("Calc_300_DZ_X_3208_X_N_X_ZONE").AsString(), "Z1");
    EXPECT_EQ(Value_Err_Msg_Mode, 2);
    // The unknown column NOPE is reported once in the error log, and the count on ZU_MESSAGES
    // below shows that nothing was written there.
    EXPECT_EQ(env.Error_Log().filter("Field Not Found").size(), 1);
    TDRXQVQuery m;
    m.SQL.SetText("select count(*) as C from ZU_MESSAGES");
    m.Open();
    EXPECT_EQ(m.FieldByName("C").AsInteger(), 0);
}

// Code-table values are kept by line while the query is open; a value that was reported is
// looked up (and reported) again on every visit.
TEST_F(CalcFields, CodeTableValuesRepeatAndReportOnEveryVisit)
{
    dict.Table({.id = 3209, .detail_kind = 3209});
    dict.Field({.id = 1, .name = "ZONE", .type = 4, .from = 1, .size = 5});
    dict.Field({.id = 2, .name = "CNT", .type = 1, .from = 6, .size = 3});
    // The line is cut by position: characters 1 to 5 are ZONE, "Z1" with its three blanks, and 6
    // to 8 are CNT. Here that is "abc", which is no integer, so the field becomes 0 and an error
    // is logged.
    dict.Line(1, "one", "Z1   abc");
    dict.Line(2, "two", "Z2   7");
    TDRXQVQuery& q = Query({{"Calc_300_DZ_X_3209_X_N_X_ZONE", TField_Class::Text},
                            {"Calc_300_DC_X_3209_X_N_X_CNT", TField_Class::Integer}},
                           "where N <= 2");
    q.Open();
    for (int pass = 0; pass < 2; ++pass) {
        QStringList zones, counts;
        for (q.First(); !q.Eof(); q.Next()) {
            zones << q.FieldByName("Calc_300_DZ_X_3209_X_N_X_ZONE").AsString();
            counts << q.FieldByName("Calc_300_DC_X_3209_X_N_X_CNT").AsString();
        }
        // The blanks that belong to the field are kept, and both passes must give the same values
        // whether they were looked up or remembered.
        EXPECT_EQ(zones, (QStringList{"Z1   ", "Z2   "}));
        EXPECT_EQ(counts, (QStringList{"0", "7"}));
    }
    // Line 1 was visited by the open and by each pass.
    EXPECT_EQ(env.Error_Log().filter("InValid Data For Integer Value").size(), 3);
}

TEST_F(CalcFields, TrailerValuesReadEachRecordOnceWhileTheQueryIsOpen)
{
    dict.Object_Input({.object_type = 0, .data_type = 3, .detail_kind = 3300});
    // Kind 3300 joins this layout to the input definition above, whose data type 3 is the number
    // in the field name.
    dict.Kind(3300).Field({.id = 1, .name = "PHONE", .from = 1, .size = 8});
    // Objects 1 and 3 get a record and object 2 does not, so the middle value is empty and counts
    // as a missing record.
    env.Exec_Raw("insert into ZU_TRLR_DATA values (0, 1, 0, 3, 0, '555-1');"
                 "insert into ZU_TRLR_DATA values (0, 3, 0, 3, 0, '555-3');");
    TDRXQVQuery& q = Query({{"TrlrSelect_X_PHONE_X_3_X_N", TField_Class::Text}});
    TStatement_Trace trace;
    q.Open();
    const QStringList values{"555-1", "", "555-3"};
    EXPECT_EQ(Column(q, "TrlrSelect_X_PHONE_X_3_X_N"), values);
    EXPECT_EQ(Column(q, "TrlrSelect_X_PHONE_X_3_X_N"), values);
    EXPECT_EQ(trace.Count("from ZU_OBJ_INPUT_DEF"), 1);
    // One read for each of the three keys despite two full passes: the absence of a record for
    // object 2 is remembered as well.
    EXPECT_EQ(trace.Count("from ZU_TRLR_DATA"), 3);
    // The missing record reports on every visit, as an uncached read does.
    EXPECT_EQ(messages.lines.filter("Field Not Found PHONE").size(), 2);

    // A reopened query reads the records again.
    env.Exec_Raw("update ZU_TRLR_DATA set RECORD_DATA = '555-9' where OBJECT_CODE = 1");
    q.Close();
    trace.Clear();
    q.Open();
    EXPECT_EQ(q.FieldByName("TrlrSelect_X_PHONE_X_3_X_N").AsString(), "555-9");
    // Only the first record has been visited since the reopening, so a single read is expected.
    EXPECT_EQ(trace.Count("from ZU_TRLR_DATA"), 1);
}

struct TMacro_Case {
    const char* text;
    QString want;
};

TEST_F(CalcFields, DefaultMacrosGiveTheirValueAlone)
{
    // A fixed clock makes the date macros independent of the day of the run, and its one-digit
    // month and minute show the padding to two digits.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 8, 7, 0));
    dict.Table({.id = 1101});
    dict.Line(1, "first").Line(2, "second");
    // Table 1102 selects the lines of table 1101, and the sort by line makes "first" the row from
    // which the macro takes NAME.
    Sql_Table(1102, "select DESCRIPTION as NAME from ZUVALUES where TABLEID = 1101 order by LINEID");
    // A macro replaces the whole text, so "a [%YEAR] b" gives only 2025, while text without a
    // macro comes back unchanged. Table 0 and an unknown macro give an empty text, but an INI
    // entry that is not found gives an asterisk.
    const TMacro_Case cases[] = {
        {.text = "[%MONTH]", .want = "03"},
        {.text = "a [%YEAR] b", .want = "2025"},
        {.text = "[%minute]", .want = "07"},
        {.text = "[%TBL/0/NAME]", .want = ""},
        {.text = "[%TBL/1102/NAME]", .want = "first"},
        {.text = "[%INI/X/Y]", .want = "*"},
        {.text = "[%NOTHING]", .want = ""},
        {.text = "no macro [here]", .want = "no macro [here]"},
    };
    for (const TMacro_Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Resolve_Default_Macro(c.text), c.want);
    }
}

}  // namespace
