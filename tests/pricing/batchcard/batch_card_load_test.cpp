/*
 * Checks how a saved batch card is read back by Load_batch_card and how its material use is
 * written by Save_batch_card_for_mat_use. Most tests save customer 100's card first, sometimes
 * change the stored rows with raw SQL, then load into a blank card that knows little more than its
 * plant and stamp. The expected values show which fields come from the stored rows, which from the
 * batch book, and which are cleared when nothing is found. Triggers that refuse one raw material
 * show the difference between an error that costs a single row and one that ends the transaction.
 * One test repeats the main path over both database paths.
 */
#include "tests/support/batch_card_fixture.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"

#include <QStringList>

#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

// Customer 100's card of 30MPA (book 5 applied) at 8 units, costed, graded by book 7's screens.
class BatchCardLoad : public TBatch_Cost_Fixture {
protected:
    // The base set-up has to come first, as the grading data is loaded into the env it prepares.
    void SetUp() override
    {
        TBatch_Cost_Fixture::SetUp();
        Load_Grading(env);
    }
    // Costs are calculated and the plant is set before the save, since the stored rows carry both.
    // The card is returned so that a test can go on using one that already holds data.
    std::unique_ptr<TBatch_card> Saved_Special_Card(int plant = Card_Plant) const
    {
        auto card = Special_Card();
        card->Calc_Cost(true);
        card->Plant_no = plant;
        card->Save_batch_card(true, false);
        return card;
    }
    // A card that knows only its plant and stamp.
    static std::unique_ptr<TBatch_card> Blank_Card(int plant = Card_Plant, int stamp = Card_Stamp)
    {
        auto card = std::make_unique<TBatch_card>();
        card->Plant_no = plant;
        card->Date_time = stamp;
        return card;
    }
    static std::vector<double> Totals(const TBatch_card& card)
    {
        std::vector<double> totals;
        for (const auto& e : *card.Card_List) totals.push_back(e.Object->Total_qnt);
        return totals;
    }
    // The keys are raw material codes as text, in list order, so comparing them also checks the
    // order in which the card was filled.
    static QStringList Keys(const TBatch_card& card)
    {
        QStringList keys;
        for (const auto& e : *card.Card_List) keys << e.Text;
        return keys;
    }
    // The material-use rows as "id,rm,plant,order,cubes,qnt,total", in raw-material order.
    static QStringList Mat_Use_Rows()
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from ZU_TEMP_MAT_USE_DETAIL order by TMD_RAW_MAT"_s);
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (const char* f : {"TMD_ID", "TMD_RAW_MAT", "TMD_ORDER_PLANT", "TMD_ORDER_NUMBER", "TMD_REQ_CUBES",
                                  "TMD_REQ_QNT", "TMD_REQ_REAL_QNT"})
                values << QString::number(q.FieldByName(QString::fromLatin1(f)).AsFloat(), 'g', 15);
            rows << values.join(u',');
        }
        return rows;
    }
};

}  // namespace

// Quantities and modifications come from the stored rows, whereas the cement's supplier comes from
// the book.
TEST_F(BatchCardLoad, AStoredCardLoadsByPlantAndStampWithTheBooksSources)
{
    Saved_Special_Card();
    // The cement row stored last, with another supplier and a price.
    env.Exec_Raw(u"create table CEMENT as select * from ZU_TEMP_MIX_COMP where MCT_RM_CODE = 10;"
                 "delete from ZU_TEMP_MIX_COMP where MCT_RM_CODE = 10;"
                 "update CEMENT set MCT_SUPP = 999, MCT_UNIT_PRICE = 420;"
                 "insert into ZU_TEMP_MIX_COMP select * from CEMENT"_s);

    auto card = Blank_Card();
    ASSERT_EQ(card->Load_batch_card(true), 0);

    ASSERT_NE(card->Card_List, nullptr);
    EXPECT_EQ(Keys(*card), (QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s, u"50"_s, u"60"_s}));
    // Totals are the quantity per unit times 8 units: 300 of cement gives 2400, 162 of water gives
    // 1296.
    EXPECT_EQ(Totals(*card), (std::vector<double>{2400, 800, 1296, 6464, 8080, 32}));
    const TBatch_card_item& water = Card_Item(*card, 30);
    // The stored 162 already contains the -10 percent: 180 less 18. Applying the modification
    // again on loading would give 145.8.
    EXPECT_EQ(water.Base_Qnt, 162);
    EXPECT_TRUE(water.Modif_Type);
    EXPECT_EQ(water.Modif_Percent, -10);
    EXPECT_EQ(water.RM_TYPE, QChar(u'W'));
    EXPECT_EQ(water.SUPP, 0);  // no source in the book
    const TBatch_card_item& cement = Card_Item(*card, 10);
    EXPECT_EQ(cement.COST, 1008);
    // The book's supplier wins over the 999 in the row, and the price below stays 0 although the
    // row holds 420.
    EXPECT_EQ(cement.SUPP, 500);
    EXPECT_EQ(cement.SUPP_PLANT, 1);
    EXPECT_EQ(cement.Unit_price, 0);
    EXPECT_EQ(cement.Accumulated_qnt, 0);
    EXPECT_EQ(cement.Max_diff_up, 3);
    EXPECT_EQ(cement.Max_diff_down, 2);
    EXPECT_EQ(cement.Raw_Mat_desc, u"cement"_s);
    EXPECT_EQ(cement.Raw_Mat_Batched_RM_code, 10);
    EXPECT_EQ(cement.Batch_Book_item, Card_Book);
    EXPECT_EQ(cement.Owner, card.get());
    EXPECT_EQ(cement.Bu_Silo_percent, 100);
    // The screens table and the number of grades are set on the items as well as on the card,
    // which is checked further down.
    EXPECT_EQ(cement.itm_Screens_tbl, Grading_Screens);
    EXPECT_EQ(cement.Count_Of_Grades, 3);
    const TBatch_card_item& plasticizer = Card_Item(*card, 60);
    EXPECT_EQ(plasticizer.Real_qnt, 4);
    EXPECT_EQ(plasticizer.Related_Rm_Grp, 1);
    EXPECT_EQ(plasticizer.factor_div, 100);
    EXPECT_EQ(plasticizer.Related_rm_codes_list, u""_s);

    EXPECT_EQ(card->W_order_code, 3);
    EXPECT_EQ(card->Item_Code, u"30MPA"_s);
    EXPECT_EQ(card->Batch_book, Card_Book);
    EXPECT_EQ(card->Cust_code, Special_Cust);
    EXPECT_EQ(card->C_Ver, 1);
    EXPECT_EQ(card->Item_Unit_Code, 3);
    EXPECT_EQ(card->Item_unit_code_desc.trimmed(), u"m3"_s);
    EXPECT_EQ(card->Item_def_weigh_unit, 1);
    EXPECT_EQ(card->item_desc, u"Concrete 30 MPa"_s);
    EXPECT_EQ(card->Screens_tbl, Grading_Screens);
    EXPECT_EQ(card->gradation_type, 1);
    EXPECT_EQ(card->Design_type, QChar(u'C'));
    EXPECT_EQ(card->Count_Of_Grades, 3);
    EXPECT_EQ(card->Get_modif(), 0);
}

TEST_F(BatchCardLoad, WithoutThePlantOrStampTheKeyAndVersionNarrowTheRows)
{
    // Saved under plant 0, so that a blank card without a plant can find it. The general card
    // below gets the same plant and stamp, which leaves the remaining key fields to tell the two
    // apart.
    Saved_Special_Card(0);
    // The general card of the same stamp (version 2).
    auto general = New_Card();
    general->Plant_no = 0;
    general->SilentMode = true;
    ASSERT_EQ(general->Calc_qnt(), 0);
    general->Save_batch_card(true, false);

    struct TCase {
        const char* name;
        int plant = 0;
        int cust = 0;
        int version = 0;
        QString item = u"30MPA"_s;
        int book = Card_Book;
        double want_water = 0;  // 0: nothing loaded
    };
    // The water total identifies the card that was loaded: customer 100 has 162 * 8 = 1296, the
    // general mix 180 * 8 = 1440. The last three cases change one field of a matching key, the
    // version, the item or the book, and must find nothing.
    const TCase cases[] = {
        {.name = "customer 100, version 1", .cust = Special_Cust, .version = 1, .want_water = 1296},
        {.name = "general, version 2", .version = 2, .want_water = 1440},
        {.name = "general, another version", .version = 3},
        {.name = "another item", .cust = Special_Cust, .version = 1, .item = u"40MPA"_s},
        {.name = "another book", .cust = Special_Cust, .version = 1, .book = Special_Book},
    };
    for (const TCase& c : cases) {
        auto card = Blank_Card(c.plant);
        card->Cust_code = c.cust;
        card->C_Ver = c.version;
        card->Item_Code = c.item;
        card->Batch_book = c.book;
        card->Load_batch_card(true);
        if (c.want_water == 0) {
            EXPECT_EQ(card->Card_List->Count(), 0) << c.name;
            EXPECT_EQ(card->Item_Unit_Code, 0) << c.name;
            // An empty card has no water item to look up, so the checks below apply to loaded
            // cards alone.
            continue;
        }
        EXPECT_EQ(card->Card_List->Count(), 6) << c.name;
        EXPECT_EQ(Card_Item(*card, 30).Total_qnt, c.want_water) << c.name;
        EXPECT_EQ(card->Cust_code, c.cust) << c.name;
    }
}

TEST_F(BatchCardLoad, WithAPlantAndStampTheOtherKeyFieldsAreIgnoredAndTheHeaderOnlyWhenAsked)
{
    Saved_Special_Card();
    // Raw material 0 marks the header row. Its order code is made different from the item rows, so
    // the test can see whether that row was read.
    env.Exec_Raw(u"update ZU_TEMP_MIX_COMP set MCT_W_ORDER = 7 where MCT_RM_CODE = 0"_s);
    for (const bool with_rm0 : {true, false}) {
        auto card = Blank_Card();
        // None of these values matches the stored card. With a plant and stamp they must not
        // narrow the selection, and the load replaces the customer and the item with the stored
        // ones.
        card->Cust_code = 999;
        card->C_Ver = 9;
        card->Item_Code = u"OTHER"_s;
        card->Batch_book = 99;
        card->W_order_code = 1;
        card->Load_batch_card(with_rm0);
        // The header row does not become an item: the list has six entries whether it is read or
        // not.
        EXPECT_EQ(card->Card_List->Count(), 6) << with_rm0;
        EXPECT_EQ(card->Cust_code, Special_Cust) << with_rm0;
        EXPECT_EQ(card->Item_Code, u"30MPA"_s) << with_rm0;
        // Without the header the card keeps the 1 it was given above.
        EXPECT_EQ(card->W_order_code, with_rm0 ? 7 : 1) << with_rm0;
    }
}

TEST_F(BatchCardLoad, AnEmptySelectionEmptiesTheCardAndClearsItsUnitAndGradeFields)
{
    // A card that is already filled and graded is used on purpose, as a blank one could not show
    // that old values are cleared.
    auto card = Saved_Special_Card();
    card->calc_grading(true);
    ASSERT_NE(card->Card_List_By_Grading, nullptr);
    ASSERT_EQ(card->Item_Unit_Code, 3);

    // One past the saved stamp, so no row matches. This counts as a normal result: the load
    // returns 0 and logs nothing.
    card->Date_time = Card_Stamp + 1;
    EXPECT_EQ(card->Load_batch_card(true), 0);

    // The item list must exist but be empty, so callers can still walk it, while the list by
    // grading is dropped altogether.
    ASSERT_NE(card->Card_List, nullptr);
    EXPECT_EQ(card->Card_List->Count(), 0);
    EXPECT_EQ(card->Card_List_By_Grading, nullptr);
    EXPECT_EQ(card->Item_Unit_Code, 0);
    EXPECT_EQ(card->item_desc, u""_s);
    EXPECT_EQ(card->Item_unit_code_desc, u""_s);
    EXPECT_EQ(card->Screens_tbl, 0);
    EXPECT_EQ(card->gradation_type, 0);
    EXPECT_EQ(card->Count_Of_Grades, 0);
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList());
}

TEST_F(BatchCardLoad, ADatabaseErrorOfLoadingReachesTheCaller)
{
    // With the table renamed the load's query fails in the database itself.
    env.Exec_Raw(u"alter table ZU_TEMP_MIX_COMP rename to ZU_TEMP_MIX_COMP_GONE"_s);
    auto card = Blank_Card();
    try {
        card->Load_batch_card(false);
        // Reached only when no exception was thrown; without it the test would pass silently.
        ADD_FAILURE() << "no error";
    } catch (const EDb_Error& e) {
        EXPECT_EQ(e.Query_Name(), u"Load_batch_card"_s);
    }
}

TEST_F(BatchCardLoad, MaterialUseWritesOneRowPerItemAndLogsAFailingOne)
{
    // Sends the second log to a file of this test's env, where it is read back at the end.
    Put_INI(u"GENERAL"_s, u"LOG_GRNT"_s, env.Path(u"GRNT.LOG"_s));
    Saved_Special_Card();
    struct TCase {
        const char* name;
        int refused = 0;  // raw material whose row fails
        QStringList want;
    };
    // In the first row, 300 per unit at 8 units makes 2400. The id comes from the argument of the
    // save, and the plant, order and cubes from fields the test sets after loading.
    const QStringList all = {u"77,10,1,1001,8,300,2400"_s, u"77,20,1,1001,8,100,800"_s,
                             u"77,30,1,1001,8,162,1296"_s, u"77,40,1,1001,8,808,6464"_s,
                             u"77,50,1,1001,8,1010,8080"_s, u"77,60,1,1001,8,4,32"_s};
    QStringList without_sand = all;
    // Index 3 is raw material 40, the one refused in the second case.
    without_sand.removeAt(3);
    // The refusing case must stay last, because its trigger remains in the database once created.
    const TCase cases[] = {
        {.name = "every row", .want = all},
        {.name = "sand refused", .refused = 40, .want = without_sand},
    };
    for (const TCase& c : cases) {
        env.Exec_Raw(u"delete from ZU_TEMP_MAT_USE_DETAIL"_s);
        if (c.refused)
            env.Exec_Raw(u"create trigger REFUSE before insert on ZU_TEMP_MAT_USE_DETAIL when new.TMD_RAW_MAT = %1 "
                         "begin select raise(abort, 'refused by the test'); end"_s.arg(c.refused));
        auto card = Blank_Card();
        card->Load_batch_card(true);
        card->Order_plant = 1;
        card->Order_num = 1001;
        card->Prod_qnt = 8;
        // Counting starts right before the save. A single commit is expected whether or not a row
        // is refused, so the rows are written as one unit.
        const TCommit_Counter commits(env);
        card->Save_batch_card_for_mat_use(77);
        EXPECT_EQ(commits.Count(), 1) << c.name;
        EXPECT_EQ(Mat_Use_Rows(), c.want) << c.name;
    }
    const QString line = u"Error on GRNT Save_batch_card_for_mat_use ExecSQL : "_s;
    const QStringList errors = Log_Messages(env.Error_Log());
    // The log is read after both cases, so one entry also proves that the first case logged
    // nothing.
    ASSERT_EQ(errors.size(), 1) << errors.join(u"\n"_s).toStdString();
    EXPECT_TRUE(errors[0].startsWith(line)) << errors.join(u"\n"_s).toStdString();
    EXPECT_TRUE(errors[0].contains(u"refused by the test"_s)) << errors.join(u"\n"_s).toStdString();
    EXPECT_TRUE(errors[0].endsWith(u"Code : 2011"_s)) << errors.join(u"\n"_s).toStdString();
    const QStringList grnt = Log_Messages(env.Read_Lines(u"GRNT.LOG"_s));
    ASSERT_EQ(grnt.size(), 1) << grnt.join(u"\n"_s).toStdString();
    EXPECT_TRUE(grnt[0].startsWith(line)) << grnt.join(u"\n"_s).toStdString();
}

TEST_F(BatchCardLoad, MaterialUseOfAnErrorThatEndsTheTransactionWritesNothingAndReachesTheCaller)
{
    Saved_Special_Card();
    // Unlike an abort, this rollback also takes back the rows written before sand. Skipping the
    // row and going on would leave a partial set, so the error has to reach the caller and the
    // table stays empty.
    env.Exec_Raw(u"create trigger REFUSE before insert on ZU_TEMP_MAT_USE_DETAIL when new.TMD_RAW_MAT = 40 "
                 "begin select raise(rollback, 'refused by the test'); end"_s);
    auto card = Blank_Card();
    card->Load_batch_card(true);
    EXPECT_THROW(card->Save_batch_card_for_mat_use(77), EDb_Error);
    EXPECT_EQ(Mat_Use_Rows(), QStringList());
}

namespace {

// Does not build on the cost fixture, as the test creates its own env from the path parameter. The
// caches are reset before and after, so no code table read through one path is reused for the
// other.
class BatchCardLoadPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override { Reset_Code_Table_Caches(); }
    void TearDown() override { Reset_Code_Table_Caches(); }
};

}  // namespace

// Both paths: a saved card loads by plant and stamp; material use skips a refused row.
TEST_P(BatchCardLoadPaths, ASavedCardLoadsAndItsMaterialUseIsWritten)
{
    // Declared before the cards, so it is destroyed after them. The loads below build up the data
    // the test needs, with prices, grading and customer 100's mix.
    TDb_Env env(GetParam());
    Load_Batch_World(env);
    Load_Prices(env);
    Load_Grading(env);
    Load_Customer_100_Mix(env);
    auto saved = New_Batch_Card();
    saved->Cust_code = Special_Cust;
    saved->SilentMode = true;
    ASSERT_EQ(saved->Calc_qnt(), 0);
    saved->Calc_Cost(true);
    saved->Save_batch_card(true, false);
    // The changed supplier must not appear after loading, where the book's 500 is expected, and
    // the trigger refuses the sand row.
    env.Exec_Raw(u"update ZU_TEMP_MIX_COMP set MCT_SUPP = 999 where MCT_RM_CODE = 10;"
                 "create trigger REFUSE before insert on ZU_TEMP_MAT_USE_DETAIL when new.TMD_RAW_MAT = 40 "
                 "begin select raise(abort, 'refused by the test'); end"_s);

    TBatch_card card;
    card.Plant_no = Card_Plant;
    card.Date_time = Card_Stamp;
    card.Load_batch_card(true);
    ASSERT_EQ(card.Card_List->Count(), 6);
    EXPECT_EQ(card.W_order_code, 3);
    EXPECT_EQ(card.Item_Code, u"30MPA"_s);
    EXPECT_EQ(Card_Item(card, 10).SUPP, 500);
    EXPECT_EQ(Card_Item(card, 10).COST, 1008);
    EXPECT_EQ(Card_Item(card, 30).Total_qnt, 1296);

    card.Order_plant = 1;
    card.Order_num = 1001;
    card.Prod_qnt = 8;
    card.Save_batch_card_for_mat_use(77);
    // The inner query sorts before the texts are joined, which gives a fixed string to compare.
    // Raw material 40 is missing, and the totals print as 2400.0 because they are stored as reals.
    EXPECT_EQ(Sql_Value(u"select group_concat(TMD_RAW_MAT || ':' || TMD_REQ_REAL_QNT, ' ') from "
                        "(select * from ZU_TEMP_MAT_USE_DETAIL where TMD_ID = 77 and TMD_ORDER_NUMBER = 1001 "
                        "order by TMD_RAW_MAT)"_s)
                  .toString(),
              u"10:2400.0 20:800.0 30:1296.0 50:8080.0 60:32.0"_s);
    // Filters for this error's own text, so other entries in the log do not affect the count.
    EXPECT_EQ(Log_Messages(env.Error_Log()).filter(u"Error on GRNT Save_batch_card_for_mat_use ExecSQL : "_s).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, BatchCardLoadPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

// The stored mask and modification type come back without trailing blanks.
TEST_F(BatchCardLoad, StoredTextsLoadWithoutTrailingBlanks)
{
    Saved_Special_Card();
    env.Exec_Raw(u"update ZU_TEMP_MIX_COMP set MCT_MODIF_TYPE = 'T ', MCT_MODIF_MASK = '30?PA  ' "
                 "where MCT_RM_CODE = 30"_s);
    auto card = Blank_Card();
    ASSERT_EQ(card->Load_batch_card(false), 0);
    const TBatch_card_item& water = Card_Item(*card, 30);
    EXPECT_TRUE(water.Modif_Type);
    EXPECT_EQ(water.Mdo_modif_Mask, u"30?PA"_s);
    // The quantity stays at the stored 162, so reading the type and the mask does not apply the
    // modification a second time.
    EXPECT_EQ(water.Base_Qnt, 162);
}
