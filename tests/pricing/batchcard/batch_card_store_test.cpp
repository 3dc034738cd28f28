/*
 * Exercises saving and closing a batch card against the ZU_TEMP_MIX_COMP table. A test fills a
 * card through the fixture helpers, calls Save_batch_card, then reads the rows back with SQL and
 * compares them with worked values. Failures are provoked inside the database, by a trigger that
 * refuses an insert or by renaming the table, so the card's own error handling runs. The first
 * flag of Save_batch_card adds a header row, stored as raw material 0 after the item rows; the
 * second stores totals and costs per unit. A second suite repeats the replace and rollback checks
 * on each database path.
 */
#include "tests/support/batch_card_fixture.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"

#include <QStringList>

#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

// The readers go straight to SQL, so they return what was stored and not what the card still holds
// in memory.
class BatchCardStore : public TBatch_Card_Fixture {
protected:
    // Every saved row as text, in the order written.
    static QStringList Dump()
    {
        TDRXQVQuery q;
        // Ordering by rowid makes two dumps comparable as lists: a changed value, a missing row or
        // another write order makes them unequal.
        q.SQL.SetText(u"select * from ZU_TEMP_MIX_COMP order by rowid"_s);
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields(i).AsString();
            rows << values.join(u'|');
        }
        return rows;
    }
    // One column of the card's rows, in the order written.
    static std::vector<double> Column(const QString& column)
    {
        TDRXQVQuery q;
        // The column name is spliced into the text because a name cannot be bound as a parameter.
        // The filter is the stamp alone, so rows of another plant or item with stamp 734501 would
        // be returned too.
        q.SQL.SetText(u"select "_s + column + u" from ZU_TEMP_MIX_COMP where MCT_DATETIME = 734501 order by rowid"_s);
        q.Open();
        std::vector<double> values;
        for (q.First(); !q.Eof(); q.Next()) values.push_back(q.Fields(0).AsFloat());
        return values;
    }
    // A column of the card's row of a raw material (0: the header row).
    static QVariant Cell(int rm, const QString& column)
    {
        return Sql_Value(u"select "_s + column + u" from ZU_TEMP_MIX_COMP where MCT_DATETIME = 734501 and MCT_RM_CODE = "_s
                         + QString::number(rm));
    }
    // Makes inserts of one raw material fail: "abort" fails the statement, "rollback" also
    // ends the transaction (as the engine does on a full disk).
    void Refuse_Insert_Of(int rm, const QString& raise = u"abort"_s) const
    {
        // In SQLite raise(abort) undoes the refused insert and leaves the transaction open, while
        // raise(rollback) undoes the whole transaction. The trigger name is fixed, so a second
        // call needs the first trigger dropped.
        env.Exec_Raw(u"create trigger REFUSE before insert on ZU_TEMP_MIX_COMP when new.MCT_RM_CODE = %1 "
                     "begin select raise(%2, 'refused by the test'); end"_s.arg(rm).arg(raise));
    }
};

}  // namespace

TEST_F(BatchCardStore, ItemRowsCarryTheCardKeyAndTheItemsInListOrder)
{
    auto card = New_Card();
    Fill_Version_2(*card);
    card->Save_batch_card(false, false);

    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP"_s).toInt(), 6);
    // Counting with the whole key in the condition checks the key of all six rows at once: one
    // wrong column in one row would bring the count below 6.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP where MCT_PLANT_NO = 1 and MCT_DATETIME = 734501 "
                        "and MCT_BOOK_NO = 7 and MCT_CUST_CODE = 0 and MCT_SITE_NUMBER = 0 and MCT_ITEM_CODE = '30MPA' "
                        "and MCT_MIX_PLANT = 0 and MCT_MIX_BATCH_UNIT = 0 and MCT_VER_NO = 2"_s)
                  .toInt(),
              6);
    EXPECT_EQ(Column(u"MCT_RM_CODE"_s), (std::vector<double>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(Column(u"MCT_BASE_QNT"_s), (std::vector<double>{300, 100, 180, 800, 1000, 1}));
    // Material 60 has base quantity 1 but 4 per unit, which tells MCT_QNT apart from MCT_BASE_QNT;
    // for the other materials the two are equal.
    EXPECT_EQ(Column(u"MCT_QNT"_s), (std::vector<double>{300, 100, 180, 800, 1000, 4}));
    // Without the per-unit flag this column holds the total for 8 units: 300 * 8 = 2400 for
    // material 10 and 4 * 8 = 32 for material 60.
    EXPECT_EQ(Column(u"MCT_REAL_QNT"_s), (std::vector<double>{2400, 800, 1440, 6400, 8000, 32}));
    EXPECT_EQ(Cell(10, u"MCT_MODIF_TYPE"_s).toString(), u"F"_s);
    EXPECT_EQ(Cell(10, u"MCT_MODIF_MASK"_s).toString(), u"30MPA"_s);
    EXPECT_EQ(Cell(10, u"MCT_MAX_DIFF_UP"_s).toInt(), 3);
    EXPECT_EQ(Cell(10, u"MCT_MAX_DIFF_DOWN"_s).toInt(), 2);
    EXPECT_EQ(Cell(60, u"MCT_RELATED_RM"_s).toInt(), 1);
    EXPECT_EQ(Cell(60, u"MCT_FACTOR_MULT"_s).toInt(), 1);
    EXPECT_EQ(Cell(60, u"MCT_FACTOR_DIV"_s).toInt(), 100);
}

TEST_F(BatchCardStore, HeaderRowCarriesTheCardsValuesAndSavingAgainGivesTheSameRows)
{
    auto card = New_Card();
    Fill_Version_2(*card);
    card->Returned_Shd_Qnt = 1.5;
    card->GRD_PASS_card[3] = 42.5;
    // Index 12 is set on the card and on its first item with different values, so a mix-up of the
    // two sources would show: the header must store 99 and the item 7.
    card->GRD_PASS_card[12] = 99;
    card->Card_List->Object(0)->Modif_Type = true;
    card->Card_List->Object(0)->GRD_PASS[12] = 7;
    card->Save_batch_card(true, false);

    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP"_s).toInt(), 7);
    EXPECT_EQ(Cell(0, u"MCT_W_ORDER"_s).toInt(), 3);
    EXPECT_EQ(Cell(0, u"MCT_RET_QNT"_s).toDouble(), 1.5);
    EXPECT_EQ(Cell(0, u"MCT_PASS_3"_s).toDouble(), 42.5);
    EXPECT_EQ(Cell(0, u"MCT_PASS_12"_s).toDouble(), 99);
    // The first item is marked as modified, yet the header keeps F: the flag belongs to the item
    // row.
    EXPECT_EQ(Cell(0, u"MCT_MODIF_TYPE"_s).toString(), u"F"_s);
    EXPECT_EQ(Cell(0, u"MCT_MODIF_MASK"_s).toString(), u""_s);
    EXPECT_EQ(Cell(0, u"MCT_BASE_QNT"_s).toDouble(), 0);
    EXPECT_EQ(Cell(0, u"MCT_VER_NO"_s).toInt(), 2);
    EXPECT_EQ(Cell(10, u"MCT_MODIF_TYPE"_s).toString(), u"T"_s);
    EXPECT_EQ(Cell(10, u"MCT_PASS_12"_s).toDouble(), 7);

    const QStringList first = Dump();
    // The second save has to remove the seven rows of the first; without that the dump would hold
    // fourteen.
    card->Save_batch_card(true, false);
    EXPECT_EQ(Dump(), first);
}

TEST_F(BatchCardStore, PerCubeStoresItemQuantitiesAndCostsPerUnitUnderTheUndividedCostSum)
{
    struct TCase {
        double prod_qnt;
        bool per_cube;
        std::vector<double> want_real, want_cost;
    };
    for (const TCase& c : {
             // Per unit, 2400 / 8 = 300 and 1008 / 8 = 126. The header's cost stays the sum of the
             // undivided item costs, 1008 + 120 = 1128, in all three cases.
             TCase{.prod_qnt = 8, .per_cube = true, .want_real = {300, 20, 0}, .want_cost = {126, 15, 1128}},
             TCase{.prod_qnt = 8, .per_cube = false, .want_real = {2400, 160, 0}, .want_cost = {1008, 120, 1128}},
             // per unit of nothing is nothing
             TCase{.prod_qnt = 0, .per_cube = true, .want_real = {0, 0, 0}, .want_cost = {0, 0, 1128}},
         }) {
        // The cases save under the same key, so each one replaces the rows of the case before, and
        // Column sees three rows: two items, then the header.
        auto card = New_Card();
        card->Prod_qnt = c.prod_qnt;
        Add_Card_Item(*card, {.rm = 10, .base = 300, .real = 300, .total = 2400, .cost = 1008});
        Add_Card_Item(*card, {.rm = 40, .base = 20, .real = 20, .total = 160, .cost = 120});
        card->Save_batch_card(true, c.per_cube);
        EXPECT_EQ(Column(u"MCT_REAL_QNT"_s), c.want_real) << c.prod_qnt << c.per_cube;
        EXPECT_EQ(Column(u"MCT_COST"_s), c.want_cost) << c.prod_qnt << c.per_cube;
        // Per unit or not, the base and real quantities stay per unit.
        EXPECT_EQ(Column(u"MCT_QNT"_s), (std::vector<double>{300, 20, 0}));
    }
}

TEST_F(BatchCardStore, EachSaveIsOneCommit)
{
    auto card = New_Card();
    Fill_Version_2(*card);
    // The counter is not reset between the saves, so the second one brings it from 1 to 2. A
    // commit per row would already give at least 7 after the first save.
    const TCommit_Counter commits(env);
    card->Save_batch_card(true, false);
    EXPECT_EQ(commits.Count(), 1);
    card->Save_batch_card(false, true);
    EXPECT_EQ(commits.Count(), 2);
}

TEST_F(BatchCardStore, AnItemThatCannotBeStoredIsReportedAndTheOthersAreStored)
{
    // A plain abort on an item row costs that row alone: the save goes on with 50 and 60, writes
    // the header and returns without an exception.
    Refuse_Insert_Of(40);
    auto card = New_Card();
    Fill_Version_2(*card);
    card->Save_batch_card(true, false);

    EXPECT_EQ(Column(u"MCT_RM_CODE"_s), (std::vector<double>{10, 20, 30, 50, 60, 0}));
    const QStringList errors = Log_Messages(env.Error_Log());
    ASSERT_EQ(errors.size(), 1) << errors.join(u"\n"_s).toStdString();
    // The caller gets no exception for a skipped item, so the log line has to identify the row by
    // material, stamp and item code and carry the engine's message.
    EXPECT_TRUE(errors[0].contains(u"raw material 40 not stored"_s)) << errors.join(u"\n"_s).toStdString();
    EXPECT_TRUE(errors[0].contains(u"load# 734501"_s)) << errors.join(u"\n"_s).toStdString();
    EXPECT_TRUE(errors[0].contains(u"item 30MPA"_s)) << errors.join(u"\n"_s).toStdString();
    EXPECT_TRUE(errors[0].contains(u"refused by the test"_s)) << errors.join(u"\n"_s).toStdString();
    EXPECT_TRUE(errors[0].endsWith(u"Code : 2011"_s)) << errors.join(u"\n"_s).toStdString();
}

// Unlike a plain refusal of an item row, both failures here must undo the whole save and throw. An
// incomplete card must not replace the last good one.
TEST_F(BatchCardStore, AFailingHeaderRowOrAnEndedTransactionKeepsTheEarlierRowsAndReachesTheCaller)
{
    struct TCase {
        const char* name;
        int rm;
        QString raise;
    };
    const TCase cases[] = {
        {.name = "the header row", .rm = 0, .raise = u"abort"_s},
        // The engine has undone the delete and the rows before: the rows after must not follow.
        {.name = "an item row that ends the transaction", .rm = 40, .raise = u"rollback"_s},
    };
    for (const TCase& c : cases) {
        // The trigger of the case before would break the good save below, and Refuse_Insert_Of
        // could not create it a second time.
        env.Exec_Raw(u"drop trigger if exists REFUSE; delete from ZU_TEMP_MIX_COMP"_s);
        auto card = New_Card();
        Fill_Version_2(*card);
        card->Save_batch_card(true, false);
        const QStringList earlier = Dump();

        Refuse_Insert_Of(c.rm, c.raise);
        // Makes the new first row differ from the stored one, which holds 2400, so a row left over
        // from the failed save would show in the dump.
        card->Card_List->Object(0)->Total_qnt = 9999;
        try {
            card->Save_batch_card(true, false);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EDb_Error& e) {
            EXPECT_EQ(e.Query_Name(), u"Save_batch_card"_s) << c.name;
            // The error must carry the insert that failed, not the delete that the same save ran
            // before it.
            EXPECT_TRUE(e.Sql().contains(u"insert into ZU_TEMP_MIX_COMP"_s)) << c.name << e.Sql().toStdString();
            EXPECT_TRUE(e.Message().contains(u"refused by the test"_s)) << c.name << e.Message().toStdString();
        }
        EXPECT_EQ(Dump(), earlier) << c.name;
        EXPECT_NO_THROW(card->close(false)) << c.name;
    }
}

// Four of the prepared rows differ from the card in one key column each and must survive. The
// fifth has the card's full key but material 99, which the card lacks, so it must go with the old
// rows.
TEST_F(BatchCardStore, SavingReplacesOnlyTheRowsOfItsOwnKey)
{
    // Same stamp on another plant, another item, another book, another mix plant.
    env.Exec_Raw(u"insert into ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME, MCT_BOOK_NO, MCT_CUST_CODE, "
                 "MCT_SITE_NUMBER, MCT_ITEM_CODE, MCT_MIX_PLANT, MCT_MIX_BATCH_UNIT, MCT_RM_CODE) values "
                 "(2, 734501, 7, 0, 0, '30MPA', 0, 0, 10), (1, 734501, 7, 0, 0, '40MPA', 0, 0, 10), "
                 "(1, 734501, 8, 0, 0, '30MPA', 0, 0, 10), (1, 734501, 7, 0, 0, '30MPA', 3, 0, 10), "
                 "(1, 734501, 7, 0, 0, '30MPA', 0, 0, 99)"_s);
    auto card = New_Card();
    Fill_Version_2(*card);
    card->Save_batch_card(false, false);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP"_s).toInt(), 4 + 6);
    EXPECT_FALSE(Sql_Value(u"select 1 from ZU_TEMP_MIX_COMP where MCT_RM_CODE = 99"_s).isValid());
}

// The quote has to survive both the insert and the delete. If the delete missed the quoted code,
// the second save would leave 14 rows instead of 7.
TEST_F(BatchCardStore, AnItemCodeWithAQuoteIsStoredAndReplaced)
{
    auto card = New_Card(u"30'MPA"_s);
    Fill_Version_2(*card);
    card->Save_batch_card(true, false);
    card->Save_batch_card(true, false);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP where MCT_ITEM_CODE = '30''MPA'"_s).toInt(), 7);
    EXPECT_EQ(Cell(10, u"MCT_MODIF_MASK"_s).toString(), u"30'MPA"_s);
}

TEST_F(BatchCardStore, ADatabaseErrorNamesItsStatementAndTheCardCanStillBeClosed)
{
    // With the table renamed the save fails at its first statement, the delete, before any insert
    // is tried.
    env.Exec_Raw(u"alter table ZU_TEMP_MIX_COMP rename to ZU_TEMP_MIX_COMP_GONE"_s);
    auto card = New_Card();
    Fill_Version_2(*card);
    try {
        card->Save_batch_card(false, false);
        ADD_FAILURE() << "no error";
    } catch (const EDb_Error& e) {
        EXPECT_EQ(e.Query_Name(), u"Save_batch_card"_s);
        EXPECT_TRUE(e.Sql().contains(u"delete from ZU_TEMP_MIX_COMP"_s)) << e.Sql().toStdString();
    }
    // Closing without clearing does not need the table, so it succeeds and releases the items.
    // Closing with clearing deletes rows, so it fails even on the already emptied card, under a
    // query name of its own.
    EXPECT_NO_THROW(card->close(false));
    EXPECT_EQ(card->Card_List, nullptr);
    try {
        card->close(true);
        ADD_FAILURE() << "no error";
    } catch (const EDb_Error& e) {
        EXPECT_EQ(e.Query_Name(), u"Batch_card_close"_s);
    }
}

namespace {

// The database path is a parameter here, so the suite does not use the shared fixture: each test
// builds its TDb_Env from GetParam() and gets its card from New_Batch_Card.
class BatchCardStorePaths : public ::testing::TestWithParam<TDb_Path> {};

}  // namespace

// Both paths: the rows replaced in one transaction, a refused item row skipped.
TEST_P(BatchCardStorePaths, SaveReplacesTheRowsAndSkipsARefusedItem)
{
    TDb_Env env(GetParam());
    env.Exec_Raw(u"create trigger REFUSE before insert on ZU_TEMP_MIX_COMP when new.MCT_RM_CODE = 40 "
                 "begin select raise(abort, 'refused by the test'); end"_s);
    auto card = New_Batch_Card(u"30'MPA"_s);
    Fill_Version_2(*card);
    card->Save_batch_card(true, true);
    card->Save_batch_card(true, true);
    // Folding the ordered rows into one string checks order, materials and quantities together.
    // The quantities are per unit, such as 8000 / 8 = 1000 for material 50, and 40 is absent.
    EXPECT_EQ(Sql_Value(u"select group_concat(MCT_RM_CODE || ':' || MCT_REAL_QNT, ' ') from "
                        "(select * from ZU_TEMP_MIX_COMP where MCT_ITEM_CODE = '30''MPA' order by rowid)"_s)
                  .toString(),
              u"10:300.0 20:100.0 30:180.0 50:1000.0 60:4.0 0:0.0"_s);
    // Two saves, each skipping material 40 once, leave two messages.
    EXPECT_EQ(Log_Messages(env.Error_Log()).filter(u"raw material 40 not stored"_s).size(), 2);
}

// GoogleTest applies this to the suite's tests below as well as above, so both run once per path,
// with the path's name as suffix.
INSTANTIATE_TEST_SUITE_P(Paths, BatchCardStorePaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

// Both paths: an item row whose error ends the transaction ends the save; the earlier rows stay.
TEST_P(BatchCardStorePaths, AnErrorThatEndsTheTransactionKeepsTheEarlierRows)
{
    TDb_Env env(GetParam());
    auto card = New_Batch_Card();
    Fill_Version_2(*card);
    card->Save_batch_card(true, false);
    env.Exec_Raw(u"create trigger REFUSE before insert on ZU_TEMP_MIX_COMP when new.MCT_RM_CODE = 40 "
                 "begin select raise(rollback, 'refused by the test'); end"_s);
    card->Card_List->Object(0)->Total_qnt = 9999;
    EXPECT_THROW(card->Save_batch_card(true, false), EDb_Error);
    // Material 10 was written with 9999 before 40 was refused. The rollback takes that row back
    // together with the delete, so 2400 must still be there.
    EXPECT_EQ(Sql_Value(u"select group_concat(MCT_RM_CODE || ':' || MCT_REAL_QNT, ' ') from "
                        "(select * from ZU_TEMP_MIX_COMP order by rowid)"_s)
                  .toString(),
              u"10:2400.0 20:800.0 30:1440.0 40:6400.0 50:8000.0 60:32.0 0:0.0"_s);
    // The connection takes the next save.
    env.Exec_Raw(u"drop trigger REFUSE"_s);
    card->Save_batch_card(true, false);
    EXPECT_EQ(Sql_Value(u"select MCT_REAL_QNT from ZU_TEMP_MIX_COMP where MCT_RM_CODE = 10"_s).toDouble(), 9999);
}
