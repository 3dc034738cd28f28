/*
 * Runs Rebuild_Plant_mix against a small database and checks what it leaves in the mix, component
 * and source tables. A THot_Bins_World loads the fixture's data, then the rebuild's own, and holds
 * the clock at Rebuild_At. A test may alter that data with raw SQL, rebuilds version 5 of unit 3,
 * and reads the tables back as rows of doubles through Components, Versions and Sources. The
 * expected rows cover the stored mix, the split of the aggregates over the bins, the cases where
 * no version is stored, and a failing insert on both database paths. Code tables are cached
 * outside the world, so its destructor resets them before the next world loads.
 */
#include "tests/support/batch_card_fixture.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"

#include <gmock/gmock.h>

#include <QStringList>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;
using ::testing::ElementsAre;

namespace {

const QString Item = u"20MPA"_s;
constexpr int Plant = 1;
constexpr int Unit = 3;
// Unit 3 already has a version 5 and a version 6, so a rebuild at 5 has to replace one version and
// deal with a later one.
constexpr int Next_Ver = 5;
constexpr int Sand = 41;
constexpr int Gravel = 51;
// Bin_4 and Bin_12 are raw material codes, 45 and 55. The screen size is set separately in TBin,
// so some cases put Bin_12 at size 8 or 50.
constexpr int Bin_4 = 45;
constexpr int Bin_12 = 55;
// Lies after the active dates of the loaded plant versions, the latest of which is 25 February.
inline const TDateTime Rebuild_At = Encode_Date_Time(2024, 3, 1, 21, 0, 0);

using TRows = std::vector<std::vector<double>>;

// A silo of plant 1's unit 3 and its screen size.
struct TBin {
    int num = 0;
    int rm = 0;
    int size = 0;
};

// What the rebuild starts from:
// - the grading world of the fixture, its screens 0, 1, 2 sized 4, 8 and 16;
// - 20MPA's general mix in book 7 (version 1): cement 300, water 180, sand 41 400 passing
//   25/100/100, gravel 51 600 passing gravel_pass, plasticizer 1 (dosed against the cement);
// - unit 3 of plant 1: cement and water silos at size 0, then the bins;
// - 20MPA's plant mixes: versions 4, 5 and 6 of unit 3, version 5 of unit 2;
// - bin sources of book 7: 57 of unit 3, 58 of unit 2, 59 of plant 2's unit 3.
struct TWorld {
    std::vector<TBin> bins = {{.num = 3, .rm = Bin_4, .size = 4}, {.num = 4, .rm = Bin_12, .size = 12}};
    // Holds one percentage for each of the screens 4, 8 and 16. With 0, 0, 100 the whole 600 of
    // gravel lies between 8 and 16.
    std::vector<double> gravel_pass = {0, 0, 100};
    double cement = 300;
};

// Adds the rebuild's data on top of Load_Batch_World, which must have run first. Cases vary the
// bins, the gravel curve and the cement through w, and the rest stays fixed so that the expected
// rows can be shared.
void Load_Hot_Bins(const TDb_Env& env, const TWorld& w)
{
    Load_Grading(env);
    // The new SIZE field starts at position 13 and is 6 wide, which is where Pack puts the size
    // below. The old lines of table 3150 are deleted first, so the three inserted ones are its
    // whole content.
    env.Exec_Raw(u"insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) "
                 "values (3150, 3, 'SIZE', 2, 13, 6); delete from ZUVALUES where TABLEID = 3150"_s);
    for (const auto& [line, size] : {std::pair{0, 4}, {1, 8}, {2, 16}})
        Insert_Code_Line(Grading_Screens, line, QString::number(size),
                         Pack({{1, u"1"_s}, {7, u"5"_s}, {13, QString::number(size)}}));

    for (const TRaw_Mat& m : {TRaw_Mat{.code = Sand, .desc = u"sand 0-4"_s, .group = 4},
                              TRaw_Mat{.code = Gravel, .desc = u"gravel 4-16"_s, .group = 4},
                              TRaw_Mat{.code = Bin_4, .desc = u"hot bin 4"_s, .group = 4},
                              TRaw_Mat{.code = Bin_12, .desc = u"hot bin 12"_s, .group = 4}})
        Add_Raw_Mat(env, m);
    Add_Item(env, Item, 3);
    Add_Mix(env, {.item = Item,
                  .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 10, .qnt = w.cement},
                                 {.rm = 30, .qnt = 180},
                                 {.rm = Sand, .qnt = 400},
                                 {.rm = Gravel, .qnt = 600},
                                 {.rm = 60, .qnt = 1}}});
    // The two results give the curve of the mix: sand passes 100, 400 and 400 of its 400, gravel
    // 0, 0 and 600 of its 600. Out of 1000 that is 10, 40 and 100 percent at screens 4, 8 and 16.
    Add_Test_Result(env, {.rm = Sand, .date = Card_Day - 1, .density = 2.6, .pass = {25, 100, 100}, .type = 1});
    Add_Test_Result(env, {.rm = Gravel, .date = Card_Day - 1, .density = 2.7, .pass = w.gravel_pass, .type = 1});

    // Cement and water leave size at its default 0, which sets them apart from the bins that share
    // the silo table.
    std::vector<TBin> silos = {{.num = 1, .rm = 10}, {.num = 2, .rm = 30}};
    silos.insert(silos.end(), w.bins.begin(), w.bins.end());
    for (const TBin& b : silos)
        env.Exec_Raw(u"insert into ZU_BU_SILOS (BUS_PLANT, BUS_BU_NUMBER, BUS_NUM, BUS_RAW_MAT, BUS_SCREEN_SIZE) "
                     "values (1, 3, %1, %2, %3)"_s.arg(b.num)
                         .arg(b.rm)
                         .arg(b.size));

    // The cement quantity is 290 plus the version, so a row read back shows which version it came
    // from: 294 for version 4, 295 for 5. Version 5 of unit 2 differs from the rebuilt one by unit
    // alone, and so shows whether the rebuild stays within its unit.
    for (const auto& [unit, version, day] : {std::tuple{3, 4, 1}, {3, 5, 20}, {3, 6, 25}, {2, 5, 20}})
        Add_Mix(env, {.item = Item,
                      .version = version,
                      .active = Encode_Date(2024, 2, day),
                      .components = {{.rm = 10, .qnt = 290.0 + version}, {.rm = Bin_4, .qnt = 900}},
                      .plant = Plant,
                      .batch_unit = unit});
    // A bin's source carries the negated plant as its supplier and the batch unit as its plant
    // code. Source 57 with -1 and 3 therefore belongs to plant 1, unit 3, and is the one the
    // rebuild is expected to drop.
    Add_Source(env, Card_Book, 57, -1, 3, 0);
    Add_Source(env, Card_Book, 58, -1, 2, 0);
    Add_Source(env, Card_Book, 59, -2, 3, 0);
}

// The fixture's card world with the rebuild's, on a database of the path, at the rebuild's time.
struct THot_Bins_World {
    // The members are built before this body runs, so the manual clock already stands at
    // Rebuild_At while the data is loaded.
    explicit THot_Bins_World(const TWorld& w = {}, TDb_Path path = TDb_Path::Native) : env(path)
    {
        Load_Batch_World(env);
        Load_Hot_Bins(env, w);
    }
    // Runs while env still exists, since members are destroyed after the destructor's body.
    // Without the reset, screens cached from this database could be served to the next world.
    ~THot_Bins_World() { Reset_Code_Table_Caches(); }

    TDb_Env env;
    TManual_Clock clock{Rebuild_At};
};

// Reads each column as a double, so it suits numeric and date columns alone. Dates come back as
// TDateTime values and can be compared with Rebuild_At directly.
TRows Numbers(const QString& sql)
{
    TDRXQVQuery q;
    q.SQL.SetText(sql);
    q.Open();
    TRows rows;
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<double> row;
        for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.Fields(i).AsFloat());
        rows.push_back(row);
    }
    return rows;
}

// Raw material, quantity and both tolerances of a version of 20MPA, in the order stored.
TRows Components(int version, int unit = Unit)
{
    return Numbers(u"select BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, BBC_MAX_DIFF_DOWN from ZU_BBK_MIX_COMP "
                   "where BBC_BOOK_NO = 7 and BBC_CUST_CODE = 0 and BBC_SITE_NUMBER = 0 and BBC_ITEM_CODE = '20MPA' "
                   "and BBC_PLANT = 1 and BBC_BATCH_UNIT = %1 and BBC_VER_NO = %2 and BBC_MOD_BOOK = 0 "
                   "order by rowid"_s.arg(unit)
                       .arg(version));
}

// Plant, unit and version of every mix version of 20MPA.
TRows Versions()
{
    return Numbers(u"select BBM_PLANT, BBM_BATCH_UNIT, BBM_VER_NO from ZU_BBK_MIX_TICKETS where BBM_ITEM_CODE = '20MPA' "
                   "order by BBM_PLANT, BBM_BATCH_UNIT, BBM_VER_NO"_s);
}

TRows Sources()
{
    return Numbers(u"select BBS_RAW_MAT_CODE, BBS_SUPP_CODE, BBS_PLANT_CODE, BBS_DEFAULT_PRICE from ZU_BBK_RAW_SRC "
                   "where BBS_BOOK_NO = 7 order by BBS_RAW_MAT_CODE"_s);
}

const TRows Versions_Before = {{0, 0, 1}, {1, 2, 5}, {1, 3, 4}, {1, 3, 5}, {1, 3, 6}};
// Version 6 is gone because it lies above the rebuilt version 5 in the same unit. Version 4 and
// unit 2 stay, and the general mix under plant 0 is untouched.
const TRows Versions_After = {{0, 0, 1}, {1, 2, 5}, {1, 3, 4}, {1, 3, 5}};
const TRows Other_Sources = {{58, -1, 2, 0}, {59, -2, 3, 0}};

// Appends the sources of the other units, which a rebuild must keep. Sources sorts by raw
// material, so the rows passed in must have codes below 58, as 45, 51 and 55 do.
TRows With_Other_Sources(TRows rows)
{
    rows.insert(rows.end(), Other_Sources.begin(), Other_Sources.end());
    return rows;
}

class BatchCardHotBinsPaths : public ::testing::TestWithParam<TDb_Path> {};

}  // namespace

TEST(BatchCardHotBins, RebuildStoresTheUnitsMixWithItsBinsInPlaceOfTheAggregates)
{
    THot_Bins_World world;
    TMessage_Capture messages;
    // The rebuild stores this global as the employee of the version, checked below as 17. It is
    // set back to 0 so that later tests do not inherit it.
    Current_User = 17;
    auto card = New_Batch_Card(Item);

    card->Rebuild_Plant_mix(Plant, Unit, Next_Ver);
    Current_User = 0;

    EXPECT_EQ(card->Count_Of_Grades, 3);
    // The rebuild leaves the curve of the general mix on the card: 100 of 1000 passes screen 4,
    // 400 passes 8 and 1000 passes 16.
    EXPECT_THAT(std::vector<double>(card->GRD_PASS_card.begin(), card->GRD_PASS_card.begin() + 3),
                ElementsAre(10, 40, 100));
    EXPECT_EQ(card->Prod_qnt, 1);
    EXPECT_EQ(messages.lines, QStringList{});
    EXPECT_EQ(Sources(), With_Other_Sources({{Bin_4, -1, 3, 0}, {Bin_12, -1, 3, 0}}));
    EXPECT_EQ(Versions(), Versions_After);
    // Bin 55 takes (16 - 12) / (16 - 8) of the 600 of 8-16; bin 45 the rest of it and the 300
    // of 4-8. The 100 that passes screen 4 is not distributed.
    EXPECT_EQ(Components(Next_Ver), (TRows{{10, 300, 30, 30},
                                           {30, 180, 18, 18},
                                           {60, 1, 0, 0},
                                           {Bin_4, 600, 60, 60},
                                           {Bin_12, 300, 30, 30}}));
    EXPECT_EQ(Components(4), (TRows{{10, 294, 0, 0}, {Bin_4, 900, 0, 0}}));
    EXPECT_EQ(Components(5, 2), (TRows{{10, 295, 0, 0}, {Bin_4, 900, 0, 0}}));
    EXPECT_EQ(Numbers(u"select BBM_ACTIVE_DATE, BBM_MODIF_DATE, BBM_EMPLOYEE, BBM_WEIGH_ORDER, BBM_GRD_SPEC, "
                      "BBM_DISCHARGE_TYPE, BBM_CUST_CODE, BBM_SITE_NUMBER from ZU_BBK_MIX_TICKETS "
                      "where BBM_BATCH_UNIT = 3 and BBM_VER_NO = 5"_s),
              (TRows{{Rebuild_At, Rebuild_At, 17, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_BBK_MIX_TICKETS where BBM_VER_NO = 5 and BBM_BATCH_UNIT = 3 "
                        "and BBM_BASE_ITEM = '' and BBM_EXPLAIN = ''"_s).toInt(), 1);

    // Calculates a fresh card from the stored version, to show that the rebuilt mix can be used.
    // The time is set one hour after the rebuild, as the version is active from Rebuild_At on.
    auto back = New_Batch_Card(Item);
    back->Mix_Plant = Plant;
    back->Mix_Batch_Unit = Unit;
    back->Prod_qnt = 1;
    back->Calc_datetime = Rebuild_At + 1.0 / 24;
    back->SilentMode = true;
    ASSERT_EQ(back->Calc_qnt(), 0);
    EXPECT_EQ(back->C_Ver, Next_Ver);
    EXPECT_DOUBLE_EQ(Card_Item(*back, Bin_4).Real_qnt, 600);
    EXPECT_DOUBLE_EQ(Card_Item(*back, Bin_12).Real_qnt, 300);
    // The mix stores the plasticizer as a dose of 1, and the calculation turns it into an amount:
    // 1 percent of 300 cement is 3.
    EXPECT_DOUBLE_EQ(Card_Item(*back, 60).Real_qnt, 3);
}

TEST(BatchCardHotBins, BinsTakeTheFractionsAboveTheirScreenSize)
{
    const TBin bin_4 = {.num = 3, .rm = Bin_4, .size = 4};
    const TRows plain = {{10, 300, 30, 30}, {30, 180, 18, 18}, {60, 1, 0, 0}};
    // Puts the bin rows after the plain ones, because Components returns rows in stored order and
    // the rebuild writes the bins last.
    const auto with = [&plain](const TRows& bins) {
        TRows rows = plain;
        rows.insert(rows.end(), bins.begin(), bins.end());
        return rows;
    };
    struct TCase {
        const char* name;
        TWorld world{};
        QString before{};  // statements run before the rebuild
        TRows want_components{};
        TRows want_sources{};
        QStringList want_messages{};
    };
    // At sizes 4 and 8 the bins match the screens, so nothing is split: 300 of 4-8 goes to bin 45
    // and 600 of 8-16 to bin 55. In the coarse case 803 and 97 still add up to the 900 above
    // screen 4. Cement of 123.6 is stored as 124 with tolerances of 12. Gravel 51 serving as a bin
    // returns with its bin share of 300, not its 600. A bin with a foreign source keeps that
    // source but still gets its quantity. Without bins the version is stored with no aggregates at
    // all.
    const TCase cases[] = {
        {.name = "bins 8 and 4",
         .world = {.bins = {bin_4, {.num = 4, .rm = Bin_12, .size = 8}}},
         .want_components = with({{Bin_4, 300, 30, 30}, {Bin_12, 600, 60, 60}}),
         .want_sources = With_Other_Sources({{Bin_4, -1, 3, 0}, {Bin_12, -1, 3, 0}})},
        // Gravel passing 83.33 at 16 makes the curve 10/40/90: 100 above 16.
        {.name = "a bin above the coarsest screen",
         .world = {.bins = {bin_4, {.num = 4, .rm = Bin_12, .size = 50}}, .gravel_pass = {0, 0, 83.33}},
         .want_components = with({{Bin_4, 803, 80, 80}, {Bin_12, 97, 9, 9}}),
         .want_sources = With_Other_Sources({{Bin_4, -1, 3, 0}, {Bin_12, -1, 3, 0}})},
        {.name = "123.6 units",
         .world = {.cement = 123.6},
         .want_components = {{10, 124, 12, 12}, {30, 180, 18, 18}, {60, 1, 0, 0}, {Bin_4, 600, 60, 60},
                             {Bin_12, 300, 30, 30}},
         .want_sources = With_Other_Sources({{Bin_4, -1, 3, 0}, {Bin_12, -1, 3, 0}})},
        {.name = "the mix's own gravel as the bin at 12",
         .world = {.bins = {bin_4, {.num = 4, .rm = Gravel, .size = 12}}},
         .want_components = with({{Bin_4, 600, 60, 60}, {Gravel, 300, 30, 30}}),
         .want_sources = With_Other_Sources({{Bin_4, -1, 3, 0}, {Gravel, -1, 3, 0}})},
        {.name = "bin 45 already sourced by supplier 600",
         .before = u"insert into ZU_BBK_RAW_SRC (BBS_BOOK_NO, BBS_RAW_MAT_CODE, BBS_SUPP_CODE, BBS_PLANT_CODE, "
                   "BBS_DEFAULT_PRICE) values (7, 45, 600, 2, 12.5)"_s,
         .want_components = with({{Bin_4, 600, 60, 60}, {Bin_12, 300, 30, 30}}),
         .want_sources = With_Other_Sources({{Bin_4, 600, 2, 12.5}, {Bin_12, -1, 3, 0}}),
         .want_messages = {u"The raw material already has a source in the batch book, the hot bin is not "
                           "registered: book 7, raw material 45, supplier 600"_s}},
        {.name = "no bins",
         .world = {.bins = {}},
         .want_components = plain,
         .want_sources = Other_Sources,
         .want_messages = {u"No Hot Materials Found"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, since a rebuild changes versions and sources that the next
        // case expects in their first state.
        THot_Bins_World world(c.world);
        if (!c.before.isEmpty()) world.env.Exec_Raw(c.before);
        TMessage_Capture messages;

        New_Batch_Card(Item)->Rebuild_Plant_mix(Plant, Unit, Next_Ver);

        EXPECT_EQ(Components(Next_Ver), c.want_components);
        EXPECT_EQ(Versions(), Versions_After);
        EXPECT_EQ(Sources(), c.want_sources);
        EXPECT_EQ(messages.lines, c.want_messages);
    }
}

// Both cases must stop before the first write: even source 57, which a completed rebuild removes,
// has to survive. A missing mix is silent, while missing screens give one message.
TEST(BatchCardHotBins, NothingChangesWithoutAMixOrWithoutScreens)
{
    struct TCase {
        const char* name;
        QString item;
        QString before{};
        int want_messages = 0;
    };
    const TCase cases[] = {
        {.name = "an item without a mix", .item = u"NOMIX"_s},
        {.name = "a screens table without lines",
         .item = Item,
         .before = u"delete from ZUVALUES where TABLEID = 3150"_s,
         .want_messages = 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        THot_Bins_World world;
        if (!c.before.isEmpty()) world.env.Exec_Raw(c.before);
        // Taken after the case's own statements and before the rebuild, so the comparison covers
        // the rebuild alone.
        const TRows sources = Sources();
        TMessage_Capture messages;

        New_Batch_Card(c.item)->Rebuild_Plant_mix(Plant, Unit, Next_Ver);

        EXPECT_EQ(Sources(), sources);
        EXPECT_EQ(Versions(), Versions_Before);
        EXPECT_EQ(Components(Next_Ver), (TRows{{10, 295, 0, 0}, {Bin_4, 900, 0, 0}}));
        // Asserted rather than expected, because the next lines index into the list.
        ASSERT_EQ(messages.lines.size(), c.want_messages);
        if (c.want_messages) {
            EXPECT_EQ(messages.lines[0], u"The grading has no screens, the plant mix is not rebuilt: book 7, item "
                                         "20MPA, plant 1, batch unit 3, version 5, screens table 3150"_s);
        }
    }
}

TEST(BatchCardHotBins, AWorkCardOfOneItemStoresNoVersion)
{
    THot_Bins_World world({.bins = {{.num = 3, .rm = Bin_4, .size = 4}}});
    // Plant 0 limits the delete to the general mix. Cement, water and plasticizer go, and the
    // aggregates turn into the one bin, so the work card ends up with a single material.
    world.env.Exec_Raw(u"delete from ZU_BBK_MIX_COMP where BBC_PLANT = 0 and BBC_RM_CODE not in (41, 51)"_s);
    TMessage_Capture messages;

    New_Batch_Card(Item)->Rebuild_Plant_mix(Plant, Unit, Next_Ver);

    EXPECT_EQ(Versions(), Versions_Before);
    EXPECT_EQ(Components(Next_Ver), (TRows{{10, 295, 0, 0}, {Bin_4, 900, 0, 0}}));
    // The sources are already replaced when the version is refused: 57 is gone and bin 45 is
    // registered, although the versions stay as they were.
    EXPECT_EQ(Sources(), With_Other_Sources({{Bin_4, -1, 3, 0}}));
    EXPECT_EQ(messages.lines, QStringList{u"The plant mix has fewer than two raw materials, no version is stored: "
                                          "book 7, item 20MPA, plant 1, batch unit 3, version 5"_s});
}

INSTANTIATE_TEST_SUITE_P(Paths, BatchCardHotBinsPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

// Whether the engine ends the transaction or only the statement, the unit keeps its sources
// and versions and the caller gets the error.
TEST_P(BatchCardHotBinsPaths, AFailedComponentInsertLeavesSourcesAndVersionsAsTheyWere)
{
    THot_Bins_World world({}, GetParam());
    const TRows sources = Sources();
    const TRows version_6 = Components(6);
    // In SQLite abort undoes the failing statement and leaves the transaction open, while rollback
    // ends the transaction itself. The second pass uses the same world, so it also relies on the
    // first having left the data intact.
    for (const QString& raise : {u"abort"_s, u"rollback"_s}) {
        SCOPED_TRACE(raise.toStdString());
        world.env.Exec_Raw(u"drop trigger if exists REFUSE; create trigger REFUSE before insert on ZU_BBK_MIX_COMP "
                           "when new.BBC_RM_CODE = 55 begin select raise(%1, 'refused by the test'); end"_s.arg(raise));

        EXPECT_THROW(New_Batch_Card(Item)->Rebuild_Plant_mix(Plant, Unit, Next_Ver), EDb_Error);

        EXPECT_EQ(Sources(), sources);
        EXPECT_EQ(Versions(), Versions_Before);
        EXPECT_EQ(Components(Next_Ver), (TRows{{10, 295, 0, 0}, {Bin_4, 900, 0, 0}}));
        EXPECT_EQ(Components(6), version_6);
        // A depth left above 0 would make later work on this connection run inside a transaction
        // that nobody ends.
        EXPECT_EQ(Main_Db_Object->Transaction_Depth, 0);
    }
}
