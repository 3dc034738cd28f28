/*
 * A card's materials are fitted to the silos of a batch unit, put in weighing order and written to
 * the unit's rows as a request, on a test database. build_for_bu splits the items and gives them
 * silo numbers, which send_to_bu needs to find its rows; tests that skip the first step set
 * Bu_Silo_num by hand. send_to_bu then writes the silo rows and stamps the unit. Results are read
 * back through the main connection or through a fake batch control, whose Poll reports a newly
 * stamped request once. Triggers that refuse a write show what a failed send leaves behind.
 */
#include "tests/support/batch_card_fixture.h"
#include "tests/support/fake_batch_control.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"

#include <gmock/gmock.h>

#include <QStringList>

#include <optional>
#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pointwise;

namespace {

// The unit the cards are sent to. Unit 1 only serves as a neighbour that must not change, and unit
// 3 as a second target.
constexpr int Unit = 2;

// A silo of a batch unit of plant 1 and the physical silo (100 x unit + num) it draws from.
struct TSilo {
    int num = 0;
    int rm = 0;
    // The silo's share of its material within the unit. Shares need not add up to 100: the two
    // sand silos below give 50 + 30 = 80.
    int percent = 100;
    // With 0 the material is added by hand, and its item comes back with Raw_Mat_added_Manualy
    // set.
    int channel = 1;  // BUS_WGH_CHN_NUM
    double factor = 0;
    QString method{};
    int unit = Unit;
    double req = 0;   // a request already written
};

// Plant 1, unit 2: silos 1 and 2 cement 60/40, 3 ash, 4 water 'P' 5, 5 and 6 sand 50/30,
// 7 gravel 'q' -2, 8 plasticizer by hand; unit 1's silo 1 holds cement with a request of 77.
// Weighing order 3: cement 11, ash 12, water 21, sand 31, gravel 32.
const std::vector<TSilo> Unit_2_Silos = {
    {.num = 1, .rm = 10, .percent = 60},
    {.num = 2, .rm = 10, .percent = 40},
    {.num = 3, .rm = 20},
    {.num = 4, .rm = 30, .factor = 5, .method = u"P"_s},
    {.num = 5, .rm = 40, .percent = 50},
    {.num = 6, .rm = 40, .percent = 30},
    {.num = 7, .rm = 50, .factor = -2, .method = u"q"_s},
    {.num = 8, .rm = 60, .channel = 0},
};

// Writes the physical silo and the unit's silo that points to it. Silo 5 of unit 2 draws from 100
// x 2 + 5 = 205; numbers have to stay below 100 or they would run into the next unit's. The silo's
// own number also becomes the modification group.
void Add_Unit_Silo(const TDb_Env& env, const TSilo& s)
{
    const int phs = 100 * s.unit + s.num;
    env.Exec_Raw(u"insert into ZU_PHIS_SILOS (PHS_PLANT, PHS_NUM, PHS_RAW_MAT_CODE, PHS_MODIF_GROUP) "
                 "values (1, %1, %2, %3)"_s.arg(phs)
                     .arg(s.rm)
                     .arg(s.num));
    env.Exec_Raw(u"insert into ZU_BU_SILOS (BUS_PLANT, BUS_BU_NUMBER, BUS_NUM, BUS_PHISICAL_SILO_NUM, "
                 "BUS_RAW_MAT_PERCENT, BUS_WGH_CHN_NUM, BUS_ADJUSTMENT_FACTOR, BUS_ADJUSTMENT_METHOD, "
                 "BUS_REQ_QNT) values (1, %1, %2, %3, %4, %5, %6, %7, %8)"_s.arg(s.unit)
                     .arg(s.num)
                     .arg(phs)
                     .arg(s.percent)
                     .arg(s.channel)
                     .arg(Sql_Num(s.factor), Sql_Text(s.method), Sql_Num(s.req)));
}

// A column of unit 2's silos by BUS_NUM, through the main connection.
std::vector<double> Column(const QString& column, int unit = Unit)
{
    TDRXQVQuery q;
    // Ordered by silo number, so the expected lists in the tests read from silo 1 upwards.
    q.SQL.SetText(u"select "_s + column + u" from ZU_BU_SILOS where BUS_PLANT = 1 and BUS_BU_NUMBER = "_s +
                  QString::number(unit) + u" order by BUS_NUM"_s);
    q.Open();
    std::vector<double> values;
    for (q.First(); !q.Eof(); q.Next()) values.push_back(q.Fields(0).AsFloat());
    return values;
}

// One column of the unit's own row; the value is null as long as nothing has been written to that
// column.
QVariant Stamp(const char* column, int unit = Unit)
{
    return Sql_Value(u"select %1 from ZU_BATCH_UNITS where BTU_PLANT = 1 and BTU_NUMBER = %2"_s
                         .arg(QString::fromLatin1(column))
                         .arg(unit));
}

// A card of plant 1 with the given items, weighing order 3.
std::unique_ptr<TBatch_card> Small_Card(const std::vector<TCard_Item>& items)
{
    auto card = New_Batch_Card();
    // Has to match the WGHO_CODE that Add_Weigh_Order writes, or the card finds no weighing order.
    card->W_order_code = 3;
    card->Card_List = std::make_unique<TBatch_card_list>();
    for (const TCard_Item& v : items) Add_Card_Item(*card, v);
    return card;
}

// Sets GENERAL/LOG_GRNT (the INI keeps the database lines).
void Log_Grnt(const TDb_Env& env)
{
    env.Write_Ini("[GENERAL]\ndb_def=" + env.Path(u"db.def"_s).toUtf8() + "\ndb_Sql_Trn=" QV_SOURCE_DIR
                  "/db/sql/sqlite.trn\nLOG_GRNT=" + env.Path(u"grnt.log"_s).toUtf8() + "\n");
}

// Reads the file that Log_Grnt names in the INI, so a test calls that one first.
QStringList Grnt_Log(const TDb_Env& env)
{
    return Log_Messages(env.Read_Lines(u"grnt.log"_s));
}

// Picks one field out of every silo of a request, keeping the order of the silos, so that a whole
// column can be compared at once.
std::vector<double> Of(const TFake_Bu_Request& r, double TFake_Bu_Silo::*field)
{
    std::vector<double> v;
    for (const TFake_Bu_Silo& s : r.silos) v.push_back(s.*field);
    return v;
}

// Compares pair by pair and also fails on a different length. The tolerance is for products such
// as 6464 x 30 / 100, which binary doubles need not hold exactly.
auto Near(const std::vector<double>& want)
{
    return Pointwise(DoubleNear(1e-9), want);
}

class BatchCardBu : public TBatch_Cost_Fixture {
protected:
    void SetUp() override
    {
        TBatch_Cost_Fixture::SetUp();
        // Both units start without a stamp, so a batch control polling them finds no request until
        // a send has gone through.
        env.Exec_Raw(u"insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER) values (1, 1), (1, 2)"_s);
    }

    void Add_Silo(const TSilo& s) const { Add_Unit_Silo(env, s); }
    // Code 3, plant 1 and unit 2 are fixed, so only cards sent to unit 2 can use these rows. The
    // method matters for discharged materials, which report it in place of their order.
    void Add_Weigh_Order(int rm, int order, int method = 0) const
    {
        env.Exec_Raw(u"insert into ZU_WGH_ORDER (WGHO_CODE, WGHO_PLANT, WGHO_BATCH_UNIT, WGHO_RAW_MAT, WGHO_W_ORDER, "
                     "WGHO_D_METHOD) values (3, 1, 2, %1, %2, %3)"_s.arg(rm)
                         .arg(order)
                         .arg(method));
    }
    void Load_Unit_2() const
    {
        for (const TSilo& s : Unit_2_Silos) Add_Silo(s);
        // The neighbour: a send that missed the unit in its condition would overwrite this 77.
        Add_Silo({.num = 1, .rm = 10, .unit = 1, .req = 77});
        // Material 60 gets no row on purpose, so the plasticizer is the item without a weighing
        // order.
        for (const auto& [rm, order] : {std::pair{10, 11}, {20, 12}, {30, 21}, {40, 31}, {50, 32}})
            Add_Weigh_Order(rm, order);
    }
    // Customer 100's card (2400/800/1296/6464/8080/32), its sand named "Sand 0-4".
    std::unique_ptr<TBatch_card> Card_100() const
    {
        // Renamed before the card is made, so that the card can carry the new name into messages
        // and replies.
        env.Exec_Raw(u"update ZU_RAW_MAT set RM_DESCRIPTION = 'Sand 0-4' where RM_CODE = 40"_s);
        return Special_Card();
    }
    // Looks an item up by its key in the list. The first silo's part keeps the material code as
    // its key, "10"; a part for a further silo adds that silo's number, "10_2". A missing key
    // throws and so fails the test with its name.
    static TBatch_card_item& Part(const TBatch_card& card, const QString& key)
    {
        TBatch_card_item* it = card.Card_List->Find(key);
        if (!it) throw std::runtime_error("no item " + key.toStdString());
        return *it;
    }
    static QStringList Keys(const TBatch_card& card)
    {
        QStringList keys;
        for (const auto& e : *card.Card_List) keys << e.Text;
        return keys;
    }
    // Each call makes a new control with its own memory of what it has polled; a test that checks
    // for a request being seen once has to keep the same one.
    TFake_Batch_Control Peer() const { return TFake_Batch_Control(env.Db_File(), Card_Plant, Unit); }
};

// Does not share the fixture above: each test opens its own database for the path it is given.
class BatchCardBuPaths : public ::testing::TestWithParam<TDb_Path> {};

}  // namespace

TEST_F(BatchCardBu, BuildForBuSplitsEachMaterialOverItsSilosAndReportsSharesNotOf100)
{
    Load_Unit_2();
    auto card = Card_100();
    TMessage_Capture messages;
    // Starts with old text to show that the reply is replaced and not added to.
    QString reply = u"old"_s;

    // The result counts the materials whose shares do not add up to 100, here only the sand with
    // its 80.
    EXPECT_EQ(card->build_for_bu(Card_Plant, Unit, reply), 1);

    EXPECT_EQ(reply, u"Sand 0-4"_s);
    EXPECT_EQ(messages.lines, QStringList{u"The Total percentage is not 100%, for Sand 0-4"_s});
    // The first silo's part stays in the item's place, and the parts for further silos go to the
    // end of the list.
    EXPECT_EQ(Keys(*card), (QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s, u"50"_s, u"60"_s, u"10_2"_s, u"40_6"_s}));
    struct TWant {
        QString key;
        double total, real, base;
        int silo, phis, percent;
    };
    // Cement: 2400 x 60 / 100 = 1440 for silo 1 and 960 for silo 2. Sand: 6464 x 50 / 100 = 3232
    // and 6464 x 30 / 100 = 1939.2; the remaining 20 percent goes to no silo. Real and base
    // amounts are split in the same way.
    for (const TWant& w : {TWant{u"10"_s, 1440, 180, 180, 1, 201, 60}, TWant{u"10_2"_s, 960, 120, 120, 2, 202, 40},
                           TWant{u"20"_s, 800, 100, 100, 3, 203, 100}, TWant{u"40"_s, 3232, 404, 404, 5, 205, 50},
                           TWant{u"40_6"_s, 1939.2, 242.4, 242.4, 6, 206, 30},
                           TWant{u"60"_s, 32, 4, 1, 8, 208, 100}}) {
        SCOPED_TRACE(w.key.toStdString());
        const TBatch_card_item& it = Part(*card, w.key);
        EXPECT_DOUBLE_EQ(it.Total_qnt, w.total);
        EXPECT_DOUBLE_EQ(it.Real_qnt, w.real);
        EXPECT_DOUBLE_EQ(it.Base_Qnt, w.base);
        EXPECT_EQ(it.Modif, 0);
        EXPECT_EQ(it.Bu_Silo_num, w.silo);
        EXPECT_EQ(it.Phis_Silo_num, w.phis);
        EXPECT_EQ(it.Phis_Silo_modif_grp, w.silo);
        EXPECT_EQ(it.Bu_Silo_percent, w.percent);
        EXPECT_EQ(it.Owner, card.get());
    }
    EXPECT_TRUE(Part(*card, u"60"_s).Raw_Mat_added_Manualy);
    EXPECT_FALSE(Part(*card, u"10_2"_s).Raw_Mat_added_Manualy);
    // The second silo's part keeps the first silo's adjustment; the method is read in capitals.
    EXPECT_EQ(Part(*card, u"50"_s).bus_adjustment_method, u'Q');
    EXPECT_EQ(Part(*card, u"20"_s).bus_adjustment_method, u'Q');
    EXPECT_EQ(Part(*card, u"30"_s).bus_adjustment_method, u'P');
    // Only the key tells the parts apart; code and description stay those of the material.
    EXPECT_EQ(Part(*card, u"10_2"_s).Raw_mat_code, 10);
    EXPECT_EQ(Part(*card, u"10_2"_s).Raw_Mat_desc, u"cement"_s);
}

TEST_F(BatchCardBu, SendToBuWritesEverySiloAndStampsTheUnitInOneCommit)
{
    Load_Unit_2();
    Log_Grnt(env);
    auto card = Card_100();
    QString reply;
    card->build_for_bu(Card_Plant, Unit, reply);
    TFake_Batch_Control peer = Peer();
    EXPECT_FALSE(peer.Poll().has_value());

    EXPECT_EQ(card->send_to_bu(Card_Plant, Unit), 0);

    std::vector<double> accumulated;
    for (const QString& key : {u"60"_s, u"10"_s, u"10_2"_s, u"20"_s, u"30"_s, u"40"_s, u"40_6"_s, u"50"_s})
        accumulated.push_back(Part(*card, key).Accumulated_qnt);
    // Taken in weighing order. The plasticizer has none and stands alone with 32. Cement and ash
    // share the tens group 1: 1440, 2400, 3200. Water begins anew at 1296. Sand and gravel form
    // group 3: 3232 + 1939.2 = 5171.2, then + 8080 = 13251.2. The sums use the gravel's 8080,
    // before its silo's adjustment.
    EXPECT_THAT(accumulated, Near({32, 1440, 2400, 3200, 1296, 3232, 5171.2, 13251.2}));

    const std::optional<TFake_Bu_Request> request = peer.Poll();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->dispatcher, 1);
    EXPECT_EQ(request->datetime, 734501);
    // By silo number, with the adjustments applied: water 1296 x 1.05 = 1360.8 for 'P' 5 and
    // gravel 8080 - 2 = 8078 for 'q' -2. The base request below keeps 1296 and 8080.
    const std::vector<double> req = {1440, 960, 800, 1360.8, 3232, 1939.2, 8078, 32};
    EXPECT_THAT(Of(*request, &TFake_Bu_Silo::req_qnt), Near(req));
    EXPECT_THAT(Of(*request, &TFake_Bu_Silo::req_qnt_total), Near(req));
    EXPECT_THAT(Of(*request, &TFake_Bu_Silo::base_req_qnt), Near({1440, 960, 800, 1296, 3232, 1939.2, 8080, 32}));
    std::vector<int> orders;
    for (const TFake_Bu_Silo& s : request->silos) orders.push_back(s.wgh_order);
    // Both silos of a material carry the same order; the plasticizer's is 0.
    EXPECT_EQ(orders, (std::vector<int>{11, 11, 12, 21, 31, 31, 32, 0}));
    EXPECT_THAT(Of(*request, &TFake_Bu_Silo::actual_qnt), ElementsAreArray(std::vector<double>(8, 0.0)));
    EXPECT_THAT(Of(*request, &TFake_Bu_Silo::actual_qnt_total), ElementsAreArray(std::vector<double>(8, 0.0)));
    EXPECT_THAT(Of(*request, &TFake_Bu_Silo::ret_qty), ElementsAreArray(std::vector<double>(8, 0.0)));
    // Seen once.
    EXPECT_FALSE(peer.Poll().has_value());
    EXPECT_THAT(Column(u"BUS_REQ_QNT"_s, 1), ElementsAre(77));
    EXPECT_TRUE(Stamp("BTU_TMP_DATETIME", 1).isNull());
    EXPECT_EQ(Grnt_Log(env), QStringList{u"send_to_bu: 2"_s});
}

TEST_F(BatchCardBu, EachSiloReportsItsShareOfTheReturnedConcrete)
{
    Load_Unit_2();
    auto card = Card_100();
    // Set before the split, because build_for_bu divides the returned amount along with the rest:
    // 600 x 60 / 100 = 360 and 600 x 40 / 100 = 240.
    Card_Item(*card, 10).returned_qnt = 600;
    Card_Item(*card, 10).returned_qnt_real = 600;
    QString reply;
    card->build_for_bu(Card_Plant, Unit, reply);
    card->send_to_bu(Card_Plant, Unit);

    EXPECT_THAT(Column(u"BUS_RET_QTY"_s), Near({360, 240, 0, 0, 0, 0, 0, 0}));
    EXPECT_THAT(Column(u"BUS_RET_QTY_REAL"_s), Near({360, 240, 0, 0, 0, 0, 0, 0}));
}

// Runs calc_W_Order alone. Items are taken by ascending order, and the running total starts again
// when the tens digit changes. Orders 21, 11, 11 with totals 5, 7, 9 give 7, then 7 + 9 = 16, and
// 5 for the new group. Each item without an order starts a group of its own, and without a
// weighing order code nothing is accumulated.
TEST_F(BatchCardBu, WeighingGroupsAccumulateInWeighingOrder)
{
    struct TCase {
        const char* name;
        std::vector<int> orders;  // per item; 0: not in the weighing order
        std::vector<double> totals;
        std::vector<double> want;
        int w_order_code = 3;
    };
    const std::vector<TCase> cases = {
        {.name = "groups by tens", .orders = {11, 12, 21}, .totals = {100, 50, 30}, .want = {100, 150, 30}},
        {.name = "no order starts a group that 1-9 join", .orders = {0, 5, 7}, .totals = {10, 20, 30},
         .want = {10, 30, 60}},
        {.name = "equal orders keep list order", .orders = {21, 11, 11}, .totals = {5, 7, 9}, .want = {5, 7, 16}},
        {.name = "two items without an order", .orders = {0, 0}, .totals = {4, 6}, .want = {4, 6}},
        {.name = "no weighing order", .orders = {11, 12}, .totals = {1, 2}, .want = {0, 0}, .w_order_code = 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the material codes 10, 20 and 30, so the rows of the case before have to
        // go.
        env.Exec_Raw(u"delete from ZU_WGH_ORDER"_s);
        std::vector<TCard_Item> items;
        for (size_t i = 0; i < c.orders.size(); ++i) {
            const int rm = 10 * static_cast<int>(i + 1);
            if (c.orders[i]) Add_Weigh_Order(rm, c.orders[i]);
            items.push_back({.rm = rm, .total = c.totals[i]});
        }
        auto card = Small_Card(items);
        card->W_order_code = c.w_order_code;
        // calc_W_Order looks for the rows of this unit; it is set by hand because no build or send
        // has run.
        card->Prod_Batch_unit = Unit;
        card->calc_W_Order();
        std::vector<double> got;
        for (const auto& e : *card->Card_List) got.push_back(e.Object->Accumulated_qnt);
        EXPECT_EQ(got, c.want);
    }
}

// 'P' adds a percentage, 100 + 5 percent = 105, and 'Q' adds an amount, 100 - 2 = 98. An unknown
// method or a factor of 0 leaves the request alone. The base request stays at the unadjusted total
// of 100 and does not take the item's own base of 12.5.
TEST_F(BatchCardBu, AdjustmentOfTheSiloChangesTheRequest)
{
    struct TCase {
        QChar method;
        double factor;
        double want;
    };
    Add_Silo({.num = 1, .rm = 10});
    for (const TCase& c : {TCase{u'P', 5, 105}, TCase{u'Q', -2, 98}, TCase{u'X', 5, 100}, TCase{u'P', 0, 100}}) {
        SCOPED_TRACE(QString(c.method).toStdString() + " " + std::to_string(c.factor));
        auto card = Small_Card({{.rm = 10, .base = 12.5, .total = 100}});
        TBatch_card_item& it = Card_Item(*card, 10);
        it.Bu_Silo_num = 1;
        // Method and factor are taken from the item: the silo row added above holds neither of
        // these values.
        it.bus_adjustment_method = c.method;
        it.bus_adjustment_factor = c.factor;
        card->send_to_bu(Card_Plant, Unit);
        EXPECT_THAT(Column(u"BUS_REQ_QNT"_s), ElementsAre(c.want));
        EXPECT_THAT(Column(u"BUS_REQ_QNT_TOTAL"_s), ElementsAre(c.want));
        EXPECT_THAT(Column(u"BUS_BASE_REQ_QNT"_s), ElementsAre(100));
    }
}

// Each material without a silo counts once, gives one message and is named in the reply, joined by
// commas without spaces. Its item stays in the list unsplit, with silo number 0.
TEST_F(BatchCardBu, MaterialsWithoutSilosAreCountedAndNamedInTheReply)
{
    TMessage_Capture messages;
    auto card = Small_Card({{.rm = 71, .total = 10}, {.rm = 72, .total = 20}});
    Card_Item(*card, 71).Raw_Mat_desc = u"A"_s;
    Card_Item(*card, 72).Raw_Mat_desc = u"B"_s;
    QString reply;

    EXPECT_EQ(card->build_for_bu(Card_Plant, Unit, reply), 2);

    EXPECT_EQ(reply, u"A,B"_s);
    EXPECT_EQ(messages.lines.size(), 2);
    EXPECT_EQ(card->Card_List->Count(), 2);
    EXPECT_EQ(Card_Item(*card, 72).Total_qnt, 20);
    EXPECT_EQ(Card_Item(*card, 72).Bu_Silo_num, 0);
}

// With a total of -4 there is nothing to divide, so silo 10 with 70 percent wins over silo 9 with
// 30, although 9 comes first. The item records the 70, but its amounts are not multiplied by it.
TEST_F(BatchCardBu, AnItemOfNothingToWeighTakesTheSiloOfTheLargestShareUnsplit)
{
    Add_Silo({.num = 9, .rm = 70, .percent = 30});
    Add_Silo({.num = 10, .rm = 70, .percent = 70});
    auto card = Small_Card({{.rm = 70, .real = -0.5, .total = -4}});
    QString reply;

    EXPECT_EQ(card->build_for_bu(Card_Plant, Unit, reply), 0);

    const TBatch_card_item& it = Card_Item(*card, 70);
    EXPECT_EQ(card->Card_List->Count(), 1);
    EXPECT_EQ(it.Bu_Silo_num, 10);
    EXPECT_EQ(it.Phis_Silo_num, 210);
    EXPECT_EQ(it.Bu_Silo_percent, 70);
    EXPECT_EQ(it.Total_qnt, -4);
    EXPECT_EQ(it.Real_qnt, -0.5);
    EXPECT_TRUE(reply.isEmpty());
}

// For type 'D' the row's weighing order column receives the discharge method 2, while the item
// itself still holds its order 41.
TEST_F(BatchCardBu, ADischargedMaterialWritesItsDischargeMethod)
{
    Add_Silo({.num = 1, .rm = 65});
    Add_Weigh_Order(65, 41, 2);
    auto card = Small_Card({{.rm = 65, .total = 3}});
    Card_Item(*card, 65).RM_TYPE = u'D';
    Card_Item(*card, 65).Bu_Silo_num = 1;

    card->send_to_bu(Card_Plant, Unit);

    EXPECT_EQ(Card_Item(*card, 65).W_Order, 41);
    EXPECT_THAT(Column(u"BUS_WGH_ORDER"_s), ElementsAre(2));
}

// The old request of 500 is cleared to 0, but dispatcher and time stamp keep their values, so the
// stamp announces no new request.
TEST_F(BatchCardBu, AnEmptyCardOnlyClearsTheUnit)
{
    Add_Silo({.num = 1, .rm = 10, .req = 500});
    env.Exec_Raw(u"update ZU_BATCH_UNITS set BTU_TMP_DISPATCHER = 9, BTU_TMP_DATETIME = 111"_s);
    auto card = New_Card();
    card->Card_List = std::make_unique<TBatch_card_list>();

    EXPECT_EQ(card->send_to_bu(Card_Plant, Unit), 0);

    EXPECT_THAT(Column(u"BUS_REQ_QNT"_s), ElementsAre(0));
    EXPECT_EQ(Stamp("BTU_TMP_DISPATCHER").toInt(), 9);
    EXPECT_EQ(Stamp("BTU_TMP_DATETIME").toInt(), 111);
}

TEST_F(BatchCardBu, AnItemWithoutASiloRowIsNamedInTheLog)
{
    Log_Grnt(env);
    Add_Silo({.num = 1, .rm = 10});
    auto card = Small_Card({{.rm = 10, .total = 100}, {.rm = 72, .total = 20}});
    // Item 72 keeps silo number 0, for which the unit has no row. That is logged and does not stop
    // the send: item 10 is written and the unit is stamped.
    Card_Item(*card, 10).Bu_Silo_num = 1;
    Card_Item(*card, 72).Raw_Mat_desc = u"B"_s;

    EXPECT_EQ(card->send_to_bu(Card_Plant, Unit), 0);

    const QStringList lines = Grnt_Log(env).filter(u"raw material 72 (B) not sent"_s);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(u"has no silo 0"_s)) << lines[0].toStdString();
    EXPECT_THAT(Column(u"BUS_REQ_QNT"_s), ElementsAre(100));
    EXPECT_EQ(Stamp("BTU_TMP_DATETIME").toInt(), 734501);
}

// The control never sees a cleared or half-written unit: a write that fails leaves the rows and
// the stamp as they were, whether the engine ends the transaction or only the statement.
TEST_F(BatchCardBu, AFailedWriteLeavesTheUnitAsItWas)
{
    Load_Unit_2();
    // A leftover request: if the clearing at the start of a send survived the failure, this silo
    // would read 0.
    env.Exec_Raw(u"update ZU_BU_SILOS set BUS_REQ_QNT = 500 where BUS_BU_NUMBER = 2 and BUS_NUM = 1"_s);
    auto card = Card_100();
    QString reply;
    card->build_for_bu(Card_Plant, Unit, reply);
    for (const QString& raise : {u"abort"_s, u"rollback"_s}) {
        SCOPED_TRACE(raise.toStdString());
        // Silo 7 is refused only for a request above 0, so clearing the rows still passes and the
        // failure comes in the middle of the send.
        env.Exec_Raw(u"drop trigger if exists REFUSE; create trigger REFUSE before update on ZU_BU_SILOS "
                     "when new.BUS_NUM = 7 and new.BUS_REQ_QNT > 0 begin select raise(%1, 'refused by the test'); end"_s
                         .arg(raise));
        TFake_Batch_Control peer = Peer();
        EXPECT_FALSE(peer.Poll().has_value());

        EXPECT_THROW(card->send_to_bu(Card_Plant, Unit), EDb_Error);

        EXPECT_FALSE(peer.Poll().has_value());
        // Read returns the rows whether or not there is a new stamp, unlike Poll, which has just
        // reported nothing.
        const TFake_Bu_Request now = peer.Read();
        EXPECT_EQ(now.datetime, 0);
        EXPECT_THAT(Of(now, &TFake_Bu_Silo::req_qnt), ElementsAre(500, 0, 0, 0, 0, 0, 0, 0));
        // A transaction left open would carry over into the next round, which sends the same card
        // again.
        EXPECT_EQ(Main_Db_Object->Transaction_Depth, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BatchCardBuPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

// Both paths: a failed write is undone whole, the next send is seen once, and a silo that is not
// there is named.
TEST_P(BatchCardBuPaths, TheUnitChangesOnlyByAWholeSend)
{
    TDb_Env env(GetParam());
    Log_Grnt(env);
    // The trigger refuses exactly the request of 20, meant for silo 2; clearing to 0 and silo 1's
    // request of 10 pass.
    env.Exec_Raw(u"insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER) values (1, 2);"
                 "create trigger REFUSE before update on ZU_BU_SILOS when new.BUS_REQ_QNT = 20 "
                 "begin select raise(abort, 'refused by the test'); end"_s);
    Add_Unit_Silo(env, {.num = 1, .rm = 10, .req = 500});
    Add_Unit_Silo(env, {.num = 2, .rm = 20});
    // Material 30 is given no silo below and serves for the line in the log.
    auto card = Small_Card({{.rm = 10, .total = 10}, {.rm = 20, .total = 20}, {.rm = 30, .total = 30}});
    Card_Item(*card, 10).Bu_Silo_num = 1;
    Card_Item(*card, 20).Bu_Silo_num = 2;
    TFake_Batch_Control peer(env.Db_File(), Card_Plant, Unit);

    EXPECT_THROW(card->send_to_bu(Card_Plant, Unit), EDb_Error);
    EXPECT_FALSE(peer.Poll().has_value());
    // Silo 1 is back at 500, so both its clearing and its new request are undone together with the
    // refused write.
    EXPECT_THAT(Column(u"BUS_REQ_QNT"_s), ElementsAre(500, 0));

    env.Exec_Raw(u"drop trigger REFUSE"_s);
    EXPECT_EQ(card->send_to_bu(Card_Plant, Unit), 0);
    const std::optional<TFake_Bu_Request> request = peer.Poll();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->datetime, Card_Stamp);
    EXPECT_THAT(Of(*request, &TFake_Bu_Silo::req_qnt), ElementsAre(10, 20));
    EXPECT_FALSE(peer.Poll().has_value());
    // One line over both sends: the refused one leaves none for this material.
    EXPECT_EQ(Grnt_Log(env).filter(u"raw material 30 () not sent"_s).size(), 1);
}

// A card is split once: fitted again to the same unit it sends the same rows with the same
// answer; another unit is refused with one line and the items stay as they are.
TEST_F(BatchCardBu, ACardIsSplitOverTheSilosOnce)
{
    Load_Unit_2();
    // Gives the cement a silo in unit 3, so that a second split would have somewhere to go.
    Add_Silo({.num = 1, .rm = 10, .percent = 50, .unit = 3});
    auto card = Card_100();
    TFake_Batch_Control peer = Peer();
    QString reply;
    ASSERT_EQ(card->build_for_bu(Card_Plant, Unit, reply), 1);
    card->send_to_bu(Card_Plant, Unit);
    const TFake_Bu_Request first = peer.Read();
    const QStringList keys = Keys(*card);
    ASSERT_THAT(Of(first, &TFake_Bu_Silo::req_qnt), Near({1440, 960, 800, 1360.8, 3232, 1939.2, 8078, 32}));

    TMessage_Capture messages;
    // Emptied so that the name found afterwards must come from the second call, which gives the
    // same count and reply but no message.
    reply.clear();
    EXPECT_EQ(card->build_for_bu(Card_Plant, Unit, reply), 1);
    EXPECT_EQ(reply, u"Sand 0-4"_s);
    EXPECT_EQ(Keys(*card), keys);
    card->send_to_bu(Card_Plant, Unit);
    const TFake_Bu_Request second = peer.Read();
    // Compared exactly, since the unchanged items have to yield the very same numbers.
    for (double TFake_Bu_Silo::*field : {&TFake_Bu_Silo::req_qnt, &TFake_Bu_Silo::req_qnt_total,
                                         &TFake_Bu_Silo::base_req_qnt, &TFake_Bu_Silo::ret_qty})
        EXPECT_EQ(Of(second, field), Of(first, field));
    EXPECT_TRUE(messages.lines.isEmpty());

    // The refusal for the other unit goes into the reply and is shown as the only message. The
    // cement part keeps its 1440 and silo 1, where a new split by 50 percent would have changed
    // the amount.
    EXPECT_EQ(card->build_for_bu(Card_Plant, 3, reply), 1);
    EXPECT_EQ(messages.lines, QStringList{reply});
    EXPECT_TRUE(reply.contains(u"not split again for plant 1, batch unit 3"_s)) << reply.toStdString();
    EXPECT_EQ(Keys(*card), keys);
    EXPECT_DOUBLE_EQ(Part(*card, u"10"_s).Total_qnt, 1440);
    EXPECT_EQ(Part(*card, u"10"_s).Bu_Silo_num, 1);
}
