/*
 * Runs Save_Total_Res against a test database and checks the rows it leaves in ZU_TOTAL_RES. A
 * test fills source tables, writes a definition into the dictionary tables, makes the call and
 * reads the stored groups back, mostly through Result. The first fixture covers grouping, stored
 * values, errors and drivers that run a sub-definition per row; the second adds a costed batch
 * card whose rows in ZU_TEMP_MIX_COMP must be gone when the call ends. The global Current_User
 * decides whose rows are replaced, so both fixtures set it back to 0. Rows of other owners and
 * stamps are seeded to show that the call leaves them alone.
 */
#include "dictionary/runtime/totals.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/config/ini_config.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"
#include "pricing/price/ticket_services.h"

#include "tests/support/batch_card_fixture.h"
#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The owner's rows: each key slot as int/'text', then " = " and the first three totals.
QStringList Result(int owner)
{
    TDRXQVQuery q;
    // Rowid order is the order of insertion here, so the expected lists also pin the order in
    // which the groups were written.
    q.SQL.SetText(u"select * from ZU_TOTAL_RES where TBS_OWNER = :O order by rowid"_s);
    q.ParamByName(u"O"_s).SetAsInteger(owner);
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList parts;
        // The integer is read as 64 bits because one case uses keys beyond 32 bits. A null text
        // prints as '' just like an empty one, so a test that must tell them apart needs quote()
        // instead.
        for (int k = 1; k <= 5; ++k)
            parts << QString::number(q.FieldByName(u"TBS_KEY%1_INT"_s.arg(k)).AsLargeInt()) + u"/'"_s
                         + q.FieldByName(u"TBS_KEY%1_STR"_s.arg(k)).AsString() + u"'"_s;
        parts << u"="_s;
        for (int t = 1; t <= 3; ++t) parts << QString::number(q.FieldByName(u"TBS_TOTAL_%1"_s.arg(t)).AsFloat());
        rows << parts.join(u' ');
    }
    return rows;
}

// An engine over a fresh database with the data table T_SUM and, in ZU_TOTAL_RES, one earlier
// row of owner 0 and one of owner 5.
class Totals : public ::testing::Test {
protected:
    Totals()
    {
        // Owner 0 is the user the tests run as unless they set another, so its row is the one a
        // successful save replaces. The row of owner 5 has to survive such a save.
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
        // Current_User is global: a test that left it at 5 or 6 would make the next one store its
        // rows under that owner while the expectations read owner 0.
        Current_User = 0;
    }

    // An "SQL TABLE" definition with its own fields (kind -id).
    void Definition(int id, const QString& sql, const std::vector<TField_Def>& fields)
    {
        // The SQL text and the field list are tied together by the id alone: definition 20 has its
        // fields under kind -20, and definition -7 has them under kind 7.
        dict.Table({.id = id, .type = u"SQL TABLE"_s});
        dict.Line(1, QString(), sql);
        dict.Kind(-id);
        dict.Fields(fields);
    }
    // A driver over T_PLANTS running sub for each plant with the plant as its parameter.
    void Plant_Driver(int id, int sub)
    {
        // A field of type 999 makes the definition a driver: select_id names the definition to
        // run, and lookup_sql_1 lists the columns handed to it. The sub-definition reads the first
        // of them as [&0].
        Definition(id, u"select PLANT from T_PLANTS order by PLANT"_s,
                   {{.id = 1, .name = u"SUB"_s, .type = 999, .select_id = sub, .lookup_sql_1 = u"PLANT,"_s}});
    }

    // Owner 0 comes before owner 5, the same order as in Earlier, so the two lists can be compared
    // directly.
    static QStringList Earlier_Rows() { return Result(0) + Result(5); }

    // Members are destroyed in reverse order, so the database is declared first to outlive the
    // dictionary builder and the engine.
    TDb_Env env;
    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;
};

// The seeded rows as Result prints them. Index 0 is the row of owner 0 and index 1 that of owner
// 5; tests take one of them with mid() when the other is expected to change.
const QStringList Earlier = {u"0/'old' 0/'' 0/'' 0/'' 0/'' = 1 0 0"_s, u"0/'old 5' 0/'' 0/'' 0/'' 0/'' = 1 0 0"_s};

// A field with is_key T fills the key slot given by its reportp; a numeric field that is no key is
// added to the total of that number. Two rows with key 7 and quantities 2 and 3 therefore become
// one row with 5 in total 1.
TEST_F(Totals, RowsAreGroupedByTheirKeysAndSummed)
{
    struct {
        const char* name;
        // The definition id. One case overrides it with -7 to show that a negative id finds its
        // fields too.
        int table = 20;
        // The types decide what is summed: types 2 and 0 add to a total, while the field of type 4
        // leaves total 3 at 0. A type 2 field may read text, as with '2.5' and '-0.5', which give
        // 2.
        std::vector<TField_Def> fields;
        // The values are picked to collide if keys are handled carelessly. 4294967303 is 2^32 + 7,
        // so cut to 32 bits it would fall in with 7. The texts 'a/' with 'b' and 'a' with '/b'
        // read the same once run together, and there the merge is expected: 1 + 2 + 4 = 7.
        QString rows;  // values of T_SUM (K1, K2, D, Q, QT)
        // Groups stand in the order they were first seen and keep the key texts of their first
        // row: 'abc' and 'ABC' give one group shown as 'abc'. Dates 45000 and 45001 leave the key
        // at 0, so their rows merge into 3.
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
        {.name = "different texts of one length stay apart",
         .fields = {{.id = 1, .name = u"K2"_s, .reportp = 1, .is_key = u"T"_s},
                    {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}},
         .rows = u"(0, 'ab', 0, 1, ''), (0, 'ba', 0, 2, ''), (0, 'ab', 0, 4, ''), (0, 'ac', 0, 8, '')"_s,
         .want = {u"0/'ab' 0/'' 0/'' 0/'' 0/'' = 5 0 0"_s, u"0/'ba' 0/'' 0/'' 0/'' 0/'' = 2 0 0"_s,
                  u"0/'ac' 0/'' 0/'' 0/'' 0/'' = 8 0 0"_s}},
        {.name = "key texts that join to the same key text meet in one group",
         .fields = {{.id = 1, .name = u"K2"_s, .reportp = 1, .is_key = u"T"_s},
                    {.id = 2, .name = u"QT"_s, .reportp = 2, .is_key = u"T"_s},
                    {.id = 3, .name = u"Q"_s, .type = 2, .reportp = 1}},
         .rows = u"(0, 'a/', 0, 1, 'b'), (0, 'a', 0, 2, '/b'), (0, 'a/', 0, 4, 'b')"_s,
         .want = {u"0/'a/' 0/'b' 0/'' 0/'' 0/'' = 7 0 0"_s}},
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
        // The cases reuse definition id 20, so the fields, values and table entries of the
        // previous case have to go before the next definition is written.
        Exec_Sql(u"delete from ZUKNFLDDEF"_s);
        Exec_Sql(u"delete from ZUVALUES"_s);
        Exec_Sql(u"delete from ZUTBLDEF"_s);
        engine = std::make_unique<TFrmManagScreen>();  // no definition SQL kept from the last case
        Definition(c.table, u"select * from T_SUM"_s, c.fields);

        // ZU_TOTAL_RES is not emptied between cases: each save has to replace what the case before
        // it stored for owner 0, or the comparison below would find extra rows.
        Save_Total_Res(c.table, {});

        EXPECT_EQ(Result(0), c.want);
        EXPECT_EQ(Result(5), Earlier.mid(1));
    }
}

// Checks what Result hides: the storage type of each value, and null against empty text.
TEST_F(Totals, StoredRowsHoldTypedValuesTrimmedKeyTextsAndNullForUnusedTexts)
{
    // 'ab' with trailing blanks must be stored without them. The text of blanks only becomes '',
    // not null, because its key slot is in use.
    Exec_Sql(u"insert into T_SUM (K1, K2, D, Q, QT) values (3, 'ab  ', 0, 2.5, ''), (4, '   ', 0, 1, '')"_s);
    Definition(20, u"select * from T_SUM"_s,
               {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                {.id = 2, .name = u"K2"_s, .reportp = 2, .is_key = u"T"_s},
                {.id = 3, .name = u"Q"_s, .type = 2, .reportp = 2}});
    // No row is seeded for user 6, so the query below sees just the rows of this save.
    Current_User = 6;

    Save_Total_Res(20, {});

    // quote() prints each value as an SQL literal, which separates integer 0 from real 0.0 and
    // NULL from ''.
    QString columns = u"quote(TBS_OWNER)"_s;
    for (int k = 1; k <= 5; ++k) columns += u" || ' ' || quote(TBS_KEY%1_INT) || ' ' || quote(TBS_KEY%1_STR)"_s.arg(k);
    for (int t = 1; t <= 9; ++t) columns += u" || ' ' || quote(TBS_TOTAL_%1)"_s.arg(t);
    TDRXQVQuery q;
    q.SQL.SetText(u"select "_s + columns + u" as R from ZU_TOTAL_RES where TBS_OWNER = 6 order by rowid"_s);
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next()) rows << q.Fields(0).AsString();
    // Each row lists the owner, five pairs of key integer and key text, then nine totals. Slot 1
    // holds an integer key, so its text is NULL; slot 2 holds a text key, so its integer is 0.
    // Unused totals are 0.0 and not null.
    EXPECT_EQ(rows, (QStringList{u"6 3 NULL 0 'ab' 0 NULL 0 NULL 0 NULL 0.0 2.5 0.0 0.0 0.0 0.0 0.0 0.0 0.0"_s,
                                 u"6 4 NULL 0 '' 0 NULL 0 NULL 0 NULL 0.0 1.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0"_s}));
}

// Errors found while reading fields or summing rows must surface before ZU_TOTAL_RES is touched.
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
    // The first row is valid in full and the second has 'x' in QT, so in the first case the error
    // comes when one row has already been read and could have been summed.
    Exec_Sql(u"insert into T_SUM (K1, K2, D, Q, QT) values (1, 'a', 0, 1, '1'), (1, 'a', 0, 1, 'x')"_s);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZUKNFLDDEF"_s);
        Exec_Sql(u"delete from ZUVALUES"_s);
        Exec_Sql(u"delete from ZUTBLDEF"_s);
        engine = std::make_unique<TFrmManagScreen>();
        Definition(20, u"select * from T_SUM"_s, c.fields);
        // The exception is caught by hand because its text is checked too: it has to name the
        // definition, the field and the allowed range. ADD_FAILURE only records the missing error,
        // and the test goes on to check the rows.
        try {
            Save_Total_Res(20, {});
            ADD_FAILURE() << "no error";
        } catch (const EDrxError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(Earlier_Rows(), Earlier);
    }
}

// Here the error comes during the writing, so the earlier rows survive only if the whole
// replacement is undone.
TEST_F(Totals, AFailingInsertLeavesTheEarlierRows)
{
    // In SQLite raise(abort) undoes just the statement it stops and leaves an open transaction
    // open. Whatever other statements of the save changed comes back only through a rollback of
    // that transaction.
    env.Exec_Raw(u"create trigger REFUSE_99 before insert on ZU_TOTAL_RES when new.TBS_KEY1_INT = 99"
                 " begin select raise(abort, 'refused'); end;"_s);
    // Key 1 is seen before key 99, so by first-seen order an acceptable group precedes the refused
    // one; it must not remain either.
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
    // The roles of the seeded rows are swapped: owner 5 is now the one replaced, and owner 0 the
    // one that must stay.
    Current_User = 5;

    Save_Total_Res(20, {});

    EXPECT_EQ(Result(5), (QStringList{u"2/'' 0/'' 0/'' 0/'' 0/'' = 4 0 0"_s}));
    EXPECT_EQ(Result(0), Earlier.mid(0, 1));
}

// Groups are collected across all runs of the sub-definition: item A gets 2 from plant 1 and 4
// from plant 2, which makes 6.
TEST_F(Totals, ADriversRowsMeetInOneGroupListReadingEachDefinitionOnce)
{
    Exec_Sql(u"insert into T_PLANTS (PLANT) values (1), (2), (3)"_s);
    // Plant 3 has no items and adds no group. Plant 9 is missing from T_PLANTS, so its quantity of
    // 100 must not reach the total of A.
    Exec_Sql(u"insert into T_ITEMS (PLANT, ITEM, QTY) values (1, 'A', 2), (1, 'B', 3), (2, 'A', 4), (9, 'A', 100)"_s);
    Plant_Driver(30, 31);
    Definition(31, u"select ITEM, QTY from T_ITEMS where PLANT = [&0] order by ITEM"_s,
               {{.id = 1, .name = u"ITEM"_s, .reportp = 1, .is_key = u"T"_s},
                {.id = 2, .name = u"QTY"_s, .type = 2, .reportp = 1}});
    // Created after the setup so that the counts concern the save and not the statements that
    // wrote the definitions.
    TStatement_Trace trace;

    Save_Total_Res(30, {});

    EXPECT_EQ(Result(0), (QStringList{u"0/'A' 0/'' 0/'' 0/'' 0/'' = 6 0 0"_s, u"0/'B' 0/'' 0/'' 0/'' 0/'' = 3 0 0"_s}));
    // The driver and its sub-definition, each once over three driver rows.
    EXPECT_EQ(trace.Count(u"Select * from ZUTBLDEF Where TABLEID="_s), 2);
    // Both definitions are asked for sub-definition fields, since either could be a driver.
    EXPECT_EQ(trace.Count(u"and FIELDTYPEID = 999"_s), 2);
    // Key and total fields are read for one of the two definitions only, and not again for each
    // plant.
    EXPECT_EQ(trace.Count(u"and REPORTP > 0"_s), 1);
    // The data query itself depends on the plant, so it runs once for each of the three, including
    // plant 3 without items.
    EXPECT_EQ(trace.Count(u"from T_ITEMS"_s), 3);
}

TEST_F(Totals, ADriverThatReachesItselfRaisesWithItsChain)
{
    // One plant gives every driver a row for which to run its sub-definition.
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
    // Definitions 12 and 14 call each other, 16 calls itself, and 10 stands outside the loop. The
    // chain in the message starts at the repeated definition, so a run from 10 reports 12 > 14 >
    // 12 without the 10.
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

// TENFOLD is no column of the query; it exists only as a calculated field, and its values must
// still be found under that name and summed.
TEST_F(Totals, ACalculatedFieldIsSummedByItsDatasetName)
{
    Exec_Sql(u"insert into T_SUM (K1, K2, D, Q, QT) values (7, '', 0, 2, ''), (7, '', 0, 3, '')"_s);
    // [Q] takes the value of the current row, so the two rows give 20 and 30, and the group for
    // key 7 gets 50.
    Definition(50, u"select [Q] * 10 as V"_s, {});
    Definition(20, u"select K1, Q from T_SUM"_s,
               {{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                {.id = 2, .name = u"TENFOLD"_s, .type = 102, .from = 50, .reportp = 1, .select_field_name = u"V"_s}});

    Save_Total_Res(20, {});

    EXPECT_EQ(Result(0), (QStringList{u"7/'' 0/'' 0/'' 0/'' 0/'' = 50 0 0"_s}));
}

// The batch-card world with prices at 2024-03-01 09:00 (30MPA of book 7 at version 2), the own
// plant 1, plants 1 and 2 on book 7 through the hook, a saved row of another user's card
// (stamp -7) and a definition that sums the mix of the current user's card per plant and book.
class Totals_Mix : public batch_card_fixture::TBatch_Cost_Fixture {
protected:
    void SetUp() override
    {
        TBatch_Cost_Fixture::SetUp();
        // With the clock fixed, the prices that apply and the time passed to the hook are the same
        // on each run.
        Set_Clock([] { return batch_card_fixture::Card_Day; });
        Put_INI(u"CONCRETE"_s, u"PLANT"_s, u"1"_s);
        // The time is recorded before it is overwritten, because at carries the requested time in
        // and another date out. Plants other than 1 and 2 get book 0.
        Set_Plant_Batch_Book_Hook([this](int plant, TDateTime& at) {
            asked.emplace_back(plant, at);
            at = Encode_Date(2024, 1, 1);
            return plant == 1 || plant == 2 ? batch_card_fixture::Card_Book : 0;
        });
        // This row belongs to neither user 5 nor user 0, the users of these tests, so it has to be
        // there after each save.
        env.Exec_Raw(u"insert into ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME, MCT_RM_CODE, MCT_QNT) "
                     "values (1, -7, 10, 1)"_s);
        engine = std::make_unique<TFrmManagScreen>();
    }
    void TearDown() override
    {
        engine.reset();
        // The hook holds a pointer to this fixture, so it has to be removed before the fixture is
        // destroyed.
        Set_Plant_Batch_Book_Hook({});
        Current_User = 0;
        TBatch_Cost_Fixture::TearDown();
    }

    void Mix_Definition(int id, const QString& columns, const std::vector<TField_Def>& totals)
    {
        // Plant and book take key slots 1 and 2 in each mix definition, so the results show which
        // plant and book the card was built for. The callers number their own fields from 3.
        std::vector<TField_Def> fields = {
            {.id = 1, .name = u"MCT_PLANT_NO"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
            {.id = 2, .name = u"MCT_BOOK_NO"_s, .type = 1, .reportp = 2, .is_key = u"T"_s}};
        fields.insert(fields.end(), totals.begin(), totals.end());
        dict.Table({.id = id, .type = u"SQL TABLE"_s});
        // A card is stamped with the negated user number, so the sum is 0 only for the current
        // user's rows: -5 + 5 for user 5, while the row stamped -7 gives -2 and is left out.
        dict.Line(1, QString(),
                  u"select MCT_PLANT_NO, MCT_BOOK_NO, "_s + columns +
                      u" from ZU_TEMP_MIX_COMP BUILD_MIX where MCT_DATETIME + [%USER] = 0"_s);
        dict.Kind(-id);
        dict.Fields(fields);
    }
    // The saved rows of the stamp.
    static int Mix_Rows(int stamp)
    {
        return Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP where MCT_DATETIME = "_s + QString::number(stamp))
            .toInt();
    }

    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;
    std::vector<std::pair<int, TDateTime>> asked;  // the hook's calls
};

// The parameters are plant, item and book, in that order.
TEST_F(Totals_Mix, TheDefinitionSumsTheCardOfItsParametersSavedUnderMinusTheUser)
{
    // Version 2 per unit: 2384 kg; plant 1 costs 273 (cement 420 per t), plant 2 288 (470).
    struct {
        const char* name;
        int user;
        QVariantList params;
        QString want;
        // The plants the hook should be asked about. It stays empty when a numeric book is given;
        // a missing book and the text 'x' both lead to one call.
        std::vector<int> asked_plants{};
    } cases[] = {
        {.name = "plant and book given",
         .user = 5,
         .params = {2, u"I30MPA"_s, 7},
         .want = u"2/'' 7/'' 0/'' 0/'' 0/'' = 2384 288 0"_s},
        {.name = "plant 0 is the own plant",
         .user = 5,
         .params = {0, u"I30MPA"_s, 7},
         .want = u"1/'' 7/'' 0/'' 0/'' 0/'' = 2384 273 0"_s},
        {.name = "no book: the plant's book now",
         .user = 0,
         .params = {2, u"I30MPA"_s},
         .want = u"2/'' 7/'' 0/'' 0/'' 0/'' = 2384 288 0"_s,
         .asked_plants = {2}},
        {.name = "a book that is no number",
         .user = 5,
         .params = {1, u"I30MPA"_s, u"x"_s},
         .want = u"1/'' 7/'' 0/'' 0/'' 0/'' = 2384 273 0"_s,
         .asked_plants = {1}},
    };
    // Quantity goes to total 1 and cost to total 2, which is why the results read 2384 and then
    // 273 or 288.
    Mix_Definition(40, u"MCT_QNT, MCT_COST"_s, {{.id = 3, .name = u"MCT_QNT"_s, .type = 2, .reportp = 1},
                                                 {.id = 4, .name = u"MCT_COST"_s, .type = 2, .reportp = 2}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook appends to one list for the whole test, so calls from the previous case would
        // otherwise be counted again.
        asked.clear();
        Current_User = c.user;

        Save_Total_Res(40, c.params);

        EXPECT_EQ(Result(c.user), QStringList{c.want});
        std::vector<int> asked_plants;
        for (const auto& [plant, at] : asked) {
            asked_plants.push_back(plant);
            // The plant's book is asked for at the current time of the clock.
            EXPECT_EQ(at, batch_card_fixture::Card_Day);
        }
        EXPECT_EQ(asked_plants, c.asked_plants);
        // The card's rows are working data and must be gone after a successful save as well. For
        // user 0 the stamp is 0, which the same check covers.
        EXPECT_EQ(Mix_Rows(-c.user), 0);
        EXPECT_EQ(Mix_Rows(-7), 1);
    }
}

TEST_F(Totals_Mix, TheCardsRowsAreDeletedAlsoWhenTheDefinitionFails)
{
    struct {
        const char* name;
        int table;
        QString columns;
        std::vector<TField_Def> totals{};
        // A trigger stays in the database once created, so the case that has one comes last and
        // does not disturb the others.
        QString trigger{};  // makes building the card fail
    } cases[] = {
        {.name = "the query does not open", .table = 40, .columns = u"NO_SUCH_COLUMN"_s},
        {.name = "a total that is not a number",
         .table = 41,
         .columns = u"MCT_ITEM_CODE"_s,
         .totals = {{.id = 3, .name = u"MCT_ITEM_CODE"_s, .type = 2, .reportp = 1}}},
        // The quantities are saved before the costs; the saving of the costs rolls back.
        {.name = "the costed card cannot be saved",
         .table = 42,
         .columns = u"MCT_QNT"_s,
         .trigger = u"create trigger NO_COST before insert on ZU_TEMP_MIX_COMP when new.MCT_COST > 0 "
                    "begin select raise(rollback, 'no costs'); end"_s},
    };
    Current_User = 5;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own definition id, so nothing has to be deleted between them.
        Mix_Definition(c.table, c.columns, c.totals);
        if (!c.trigger.isEmpty()) env.Exec_Raw(c.trigger);
        TStatement_Trace trace;

        // The assertion accepts EDrxError and types derived from it, whether the failure comes
        // from the query, the summing or the saving of the card.
        EXPECT_THROW(Save_Total_Res(c.table, {1, u"I30MPA"_s, 7}), EDrxError);

        // Shows that the save got as far as writing the card. Without this, the count of 0 below
        // would also hold if no row had ever been inserted.
        EXPECT_GT(trace.Count(u"insert into ZU_TEMP_MIX_COMP"_s), 0);
        EXPECT_EQ(Mix_Rows(-5), 0);
        EXPECT_EQ(Mix_Rows(-7), 1);
    }
}

}  // namespace
