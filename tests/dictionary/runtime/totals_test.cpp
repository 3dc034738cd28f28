#include "dictionary/runtime/totals.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// An engine over a fresh database with the data table T_SUM and, in ZU_TOTAL_RES, one earlier
// row of owner 0 and one of owner 5.
class Totals : public ::testing::Test {
protected:
    Totals()
    {
        env.Exec_Raw(u"create table T_SUM (K1 INTEGER, K2 TEXT, D DATETIME, Q REAL, QT TEXT);"
                     "create table T_PLANTS (PLANT INTEGER);"
                     "create table T_ITEMS (PLANT INTEGER, ITEM TEXT, QTY REAL);"
                     "insert into ZU_TOTAL_RES (TBS_OWNER, TBS_KEY1_STR, TBS_TOTAL_1) values (0, 'old', 1);"
                     "insert into ZU_TOTAL_RES (TBS_OWNER, TBS_KEY1_STR, TBS_TOTAL_1) values (5, 'old 5', 1);"_s);
        engine = std::make_unique<TFrmManagScreen>();
    }
    ~Totals() override
    {
        engine.reset();
        Current_User = 0;
    }

    // An "SQL TABLE" definition with its own fields (kind -id).
    void Definition(int id, const QString& sql, const std::vector<TField_Def>& fields)
    {
        dict.Table({.id = id, .type = u"SQL TABLE"_s});
        dict.Line(1, QString(), sql);
        dict.Kind(-id);
        dict.Fields(fields);
    }
    // A driver over T_PLANTS running sub for each plant with the plant as its parameter.
    void Plant_Driver(int id, int sub)
    {
        Definition(id, u"select PLANT from T_PLANTS order by PLANT"_s,
                   {{.id = 1, .name = u"SUB"_s, .type = 999, .select_id = sub, .lookup_sql_1 = u"PLANT,"_s}});
    }

    // The owner's rows: each key slot as int/'text', then " = " and the first three totals.
    static QStringList Result(int owner)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from ZU_TOTAL_RES where TBS_OWNER = :O order by rowid"_s);
        q.ParamByName(u"O"_s).SetAsInteger(owner);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList parts;
            for (int k = 1; k <= 5; ++k)
                parts << QString::number(q.FieldByName(u"TBS_KEY%1_INT"_s.arg(k)).AsLargeInt()) + u"/'"_s
                             + q.FieldByName(u"TBS_KEY%1_STR"_s.arg(k)).AsString() + u"'"_s;
            parts << u"="_s;
            for (int t = 1; t <= 3; ++t) parts << QString::number(q.FieldByName(u"TBS_TOTAL_%1"_s.arg(t)).AsFloat());
            rows << parts.join(u' ');
        }
        return rows;
    }
    static QStringList Earlier_Rows() { return Result(0) + Result(5); }

    TDb_Env env;
    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;
};

const QStringList Earlier = {u"0/'old' 0/'' 0/'' 0/'' 0/'' = 1 0 0"_s, u"0/'old 5' 0/'' 0/'' 0/'' 0/'' = 1 0 0"_s};

TEST_F(Totals, RowsAreGroupedByTheirKeysAndSummed)
{
    struct {
        const char* name;
        int table = 20;
        std::vector<TField_Def> fields;
        QString rows;  // values of T_SUM (K1, K2, D, Q, QT)
        QStringList want;
    } cases[] = {
        {.name = "equal integer keys",
         .fields = {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                    {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}},
         .rows = u"(7, '', 0, 2, ''), (7, '', 0, 3, '')"_s,
         .want = {u"7/'' 0/'' 0/'' 0/'' 0/'' = 5 0 0"_s}},
        {.name = "integer keys beyond 32 bits stay apart",
         .fields = {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                    {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}},
         .rows = u"(4294967303, '', 0, 2, ''), (7, '', 0, 3, ''), (-4294967303, '', 0, 4, '')"_s,
         .want = {u"4294967303/'' 0/'' 0/'' 0/'' 0/'' = 2 0 0"_s, u"7/'' 0/'' 0/'' 0/'' 0/'' = 3 0 0"_s,
                  u"-4294967303/'' 0/'' 0/'' 0/'' 0/'' = 4 0 0"_s}},
        {.name = "a date key adds nothing to the key",
         .fields = {{.id = 1, .name = u"D"_s, .type = 3, .reportp = 1, .is_key = u"T"_s},
                    {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}},
         .rows = u"(0, '', 45000, 1, ''), (0, '', 45001, 2, '')"_s,
         .want = {u"0/'' 0/'' 0/'' 0/'' 0/'' = 3 0 0"_s}},
        {.name = "key slot 3 alone on an integer field",
         .fields = {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 3, .is_key = u"T"_s},
                    {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 2}},
         .rows = u"(4, 'unused', 0, 1.5, '')"_s,
         .want = {u"0/'' 0/'' 4/'' 0/'' 0/'' = 0 1.5 0"_s}},
        {.name = "text keys group without regard to case, first seen first",
         .fields = {{.id = 1, .name = u"K2"_s, .reportp = 1, .is_key = u"T"_s},
                    {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 3}},
         .rows = u"(0, 'abc', 0, 1, ''), (0, 'x', 0, 4, ''), (0, 'ABC', 0, 2, '')"_s,
         .want = {u"0/'abc' 0/'' 0/'' 0/'' 0/'' = 0 0 3"_s, u"0/'x' 0/'' 0/'' 0/'' 0/'' = 0 0 4"_s}},
        {.name = "two keys; a text total that holds numbers; a non-numeric field is no total",
         .fields = {{.id = 1, .name = u"K2"_s, .reportp = 2, .is_key = u"T"_s},
                    {.id = 2, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                    {.id = 3, .name = u"QT"_s, .type = 2, .reportp = 1},
                    {.id = 4, .name = u"Q"_s, .type = 0, .reportp = 2},
                    {.id = 5, .name = u"K2"_s, .type = 4, .reportp = 3}},
         .rows = u"(1, 'a', 0, 1, '2.5'), (2, 'a', 0, 1, '1'), (1, 'A', 0, 1, '-0.5')"_s,
         .want = {u"1/'' 0/'a' 0/'' 0/'' 0/'' = 2 2 0"_s, u"2/'' 0/'a' 0/'' 0/'' 0/'' = 1 1 0"_s}},
        {.name = "a negative definition id",
         .table = -7,
         .fields = {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                    {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}},
         .rows = u"(3, '', 0, 2, '')"_s,
         .want = {u"3/'' 0/'' 0/'' 0/'' 0/'' = 2 0 0"_s}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from T_SUM"_s);
        Exec_Sql(u"insert into T_SUM (K1, K2, D, Q, QT) values "_s + c.rows);
        Exec_Sql(u"delete from ZUKNFLDDEF"_s);
        Exec_Sql(u"delete from ZUVALUES"_s);
        Exec_Sql(u"delete from ZUTBLDEF"_s);
        engine = std::make_unique<TFrmManagScreen>();  // no definition SQL kept from the last case
        Definition(c.table, u"select * from T_SUM"_s, c.fields);

        Save_Total_Res(c.table, {});

        EXPECT_EQ(Result(0), c.want);
        EXPECT_EQ(Result(5), Earlier.mid(1));
    }
}

TEST_F(Totals, AnErrorBeforeTheReplacementKeepsTheEarlierRows)
{
    struct {
        const char* name;
        std::vector<TField_Def> fields;
        const char* message;
    } cases[] = {
        {.name = "a total that is not a number",
         .fields = {{.id = 1, .name = u"QT"_s, .type = 2, .reportp = 1}},
         .message = "'x' is not a valid floating point value"},
        {.name = "REPORTP 6 on a key",
         .fields = {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 6, .is_key = u"T"_s},
                    {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}},
         .message = "definition 20: key field K1 has REPORTP 6 (1 to 5)"},
        {.name = "REPORTP 10 on a total",
         .fields = {{.id = 1, .name = u"Q"_s, .type = 2, .reportp = 10}},
         .message = "definition 20: total field Q has REPORTP 10 (1 to 9)"},
    };
    Exec_Sql(u"insert into T_SUM (K1, K2, D, Q, QT) values (1, 'a', 0, 1, '1'), (1, 'a', 0, 1, 'x')"_s);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZUKNFLDDEF"_s);
        Exec_Sql(u"delete from ZUVALUES"_s);
        Exec_Sql(u"delete from ZUTBLDEF"_s);
        engine = std::make_unique<TFrmManagScreen>();
        Definition(20, u"select * from T_SUM"_s, c.fields);
        try {
            Save_Total_Res(20, {});
            ADD_FAILURE() << "no error";
        } catch (const EDrxError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(Earlier_Rows(), Earlier);
    }
}

TEST_F(Totals, AFailingInsertLeavesTheEarlierRows)
{
    env.Exec_Raw(u"create trigger REFUSE_99 before insert on ZU_TOTAL_RES when new.TBS_KEY1_INT = 99"
                 " begin select raise(abort, 'refused'); end;"_s);
    Exec_Sql(u"insert into T_SUM (K1, K2, D, Q, QT) values (1, '', 0, 1, ''), (99, '', 0, 1, '')"_s);
    Definition(20, u"select * from T_SUM"_s,
               {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}});

    EXPECT_THROW(Save_Total_Res(20, {}), EDb_Error);
    EXPECT_EQ(Earlier_Rows(), Earlier);
}

TEST_F(Totals, TheCurrentUsersRowsAreReplacedOnly)
{
    Exec_Sql(u"insert into T_SUM (K1, K2, D, Q, QT) values (2, '', 0, 4, '')"_s);
    Definition(20, u"select * from T_SUM"_s,
               {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}});
    Current_User = 5;

    Save_Total_Res(20, {});

    EXPECT_EQ(Result(5), (QStringList{u"2/'' 0/'' 0/'' 0/'' 0/'' = 4 0 0"_s}));
    EXPECT_EQ(Result(0), Earlier.mid(0, 1));
}

TEST_F(Totals, ADriversRowsMeetInOneGroupListReadingEachDefinitionOnce)
{
    Exec_Sql(u"insert into T_PLANTS (PLANT) values (1), (2), (3)"_s);
    Exec_Sql(u"insert into T_ITEMS (PLANT, ITEM, QTY) values (1, 'A', 2), (1, 'B', 3), (2, 'A', 4), (9, 'A', 100)"_s);
    Plant_Driver(30, 31);
    Definition(31, u"select ITEM, QTY from T_ITEMS where PLANT = [&0] order by ITEM"_s,
               {{.id = 1, .name = u"ITEM"_s, .reportp = 1, .is_key = u"T"_s},
                {.id = 2, .name = u"QTY"_s, .type = 2, .reportp = 1}});
    TStatement_Trace trace;

    Save_Total_Res(30, {});

    EXPECT_EQ(Result(0), (QStringList{u"0/'A' 0/'' 0/'' 0/'' 0/'' = 6 0 0"_s, u"0/'B' 0/'' 0/'' 0/'' 0/'' = 3 0 0"_s}));
    // The driver and its sub-definition, each once over three driver rows.
    EXPECT_EQ(trace.Count(u"Select * from ZUTBLDEF Where TABLEID="_s), 2);
    EXPECT_EQ(trace.Count(u"and FIELDTYPEID = 999"_s), 2);
    EXPECT_EQ(trace.Count(u"and REPORTP > 0"_s), 1);
    EXPECT_EQ(trace.Count(u"from T_ITEMS"_s), 3);
}

TEST_F(Totals, ADriverThatReachesItselfRaisesWithItsChain)
{
    Exec_Sql(u"insert into T_PLANTS (PLANT) values (1)"_s);
    struct {
        const char* name;
        int top;
        const char* message;
    } cases[] = {
        {.name = "through another driver", .top = 12, .message = "definition 12 is its own sub-definition (12 > 14 > 12)"},
        {.name = "directly", .top = 16, .message = "definition 16 is its own sub-definition (16 > 16)"},
        {.name = "below the top", .top = 10, .message = "definition 12 is its own sub-definition (12 > 14 > 12)"},
    };
    Plant_Driver(10, 12);
    Plant_Driver(12, 14);
    Plant_Driver(14, 12);
    Plant_Driver(16, 16);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Save_Total_Res(c.top, {});
            ADD_FAILURE() << "no error";
        } catch (const EDrxError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(Earlier_Rows(), Earlier);
    }
}

TEST_F(Totals, ACalculatedFieldIsSummedByItsDatasetName)
{
    Exec_Sql(u"insert into T_SUM (K1, K2, D, Q, QT) values (7, '', 0, 2, ''), (7, '', 0, 3, '')"_s);
    Definition(50, u"select [Q] * 10 as V"_s, {});
    Definition(20, u"select K1, Q from T_SUM"_s,
               {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                {.id = 2, .name = u"TENFOLD"_s, .type = 102, .from = 50, .reportp = 1, .select_field_name = u"V"_s}});

    Save_Total_Res(20, {});

    EXPECT_EQ(Result(0), (QStringList{u"7/'' 0/'' 0/'' 0/'' 0/'' = 50 0 0"_s}));
}

}  // namespace
