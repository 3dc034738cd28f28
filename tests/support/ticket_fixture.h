/*
 * Gives each test a freshly seeded database, a fake distance lookup and a fixed clock, then
 * helpers to store tickets and additions, price them and read the outcome back. SetUp clears
 * process-wide state before it seeds rows, and TearDown clears it again while the database still
 * exists. A test adds the transport contracts, addition types and tickets it needs, calls Price,
 * and compares Col, Int or Additions with the expected values. Those helpers work on plant 5
 * unless Col is told otherwise, and the static ones take no connection, so they need the fixture's
 * env to be alive.
 */
#pragma once

// A small price-run world for the addition and cost tests of delivery tickets: plant 5 (zone 3)
// and plant 7 (zone 4), customer 100 at site 1 under contract 20 (B30 at 100.00, ADD at 10.00),
// transporter 300 (its contract 30 prices ADD at 4.00) with truck "T1" (id 9) on transport
// contract 8, external supplier 400 (site 2 in zone 4, site 3 without a zone), and the addition
// type tables. Distances come from a fake: plant 5 gives 12/13/14, plant 7 22/23/24 (customer,
// carrier, actual); site 9 does not exist.

#include "pricing/contracts/dm_additions.h"
#include "pricing/price/item_price.h"
#include "pricing/price/ship_dock_price.h"
#include "pricing/price/ticket_additions.h"
#include "pricing/price/ticket_services.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace ticket_fixture {

using namespace Qt::StringLiterals;

// Price and transport lines carry this day, two months before the tickets' day, so a line is
// already dated when a ticket looks for it.
inline const TDateTime Line_Day = Encode_Date(2024, 1, 1);
inline const TDateTime Ticket_Day = Encode_Date_Time(2024, 3, 1, 9, 0, 0);

// GoogleTest builds a new object for each test, so the database and the list of lookups start
// afresh. The price steps, the distance hook and the code table caches live outside the object and
// are reset by hand in SetUp and TearDown.
class TTicket_Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These resets come before the inserts below, so nothing cached by an earlier test in the
        // same process is taken for this test's data.
        Free_Dm_additions();
        Set_Shd_Price_Steps(nullptr);
        Reset_Code_Table_Caches();
        Round_Item_Price = true;
        // The hook captures this, so it must not outlive the fixture; TearDown replaces it with an
        // empty one.
        Set_Shd_Site_Distance_Hook([this](int plant, int, int, int site, int, int& cust, int& carrier, int& actual,
                                          int& trip) {
            // The plant is noted before the site is checked, so a lookup that fails for site 9
            // counts as well.
            lookups.push_back(plant);
            // The failed lookup is told by the result 1, with -1 in three of the distances but 0
            // in the actual one.
            if (site == 9) {
                cust = carrier = trip = -1;
                actual = 0;
                return 1;
            }
            // Any plant but 7 gets the base 10, so a lookup for an unexpected plant succeeds like
            // plant 5's and shows only in lookups. The trip is 30 for both bases.
            const int base = plant == 7 ? 20 : 10;
            cust = base + 2;
            carrier = base + 3;
            actual = base + 4;
            trip = 30;
            return 0;
        });
        // Site 9 has a row here although the distance fake refuses it, so a ticket can name a
        // stored site whose lookup fails. Truck T1 points at transport contract 8, which is not
        // inserted: a test that needs it calls Add_Trans_Contract(8, ...). B30 has 3 in
        // ITM_TRNS_GRP_C, the item group that Add_Trans_Contract writes, while ADD has 0. Customer
        // 100 has no contract of its own here and gets 20 through its sites.
        env.Exec_Raw(
            u"insert into ZU_BR_PL (B_P_NUM, B_P_COMPANY_CODE, B_P_VAT_00, B_P_ZONE) values (5, 50, '1', 3), "
            "(7, 50, '1', 4);"
            "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_PAYMENT_TERM, VAT_TYPE_CODE, MAIN_CUSTOMER_CODE, "
            "FACTORY_BRANCH_RELATION, BA_CONTRACT_NUMBER) values (100, 30, 0, 0, 0, 0), (300, 0, 0, 0, 0, 30), "
            "(400, 0, 0, 0, 0, 40);"
            "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT, SITE_VAT_CODE, "
            "SITE_ZONE) values (0, 100, 1, 20, 0, 0), (0, 100, 9, 20, 0, 0), (0, 400, 2, 40, 0, 4), "
            "(0, 400, 3, 40, 0, 0);"
            "insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC, ITM_TRNS_GRP_T, "
            "ITM_TRNS_GRP_C) values ('B30', 0, '', 0, 0, 3), ('ADD', 0, '', 0, 0, 0);"
            "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_TYPE, TRU_TYPE_WITH_TRAILER, TRU_OWNER, TRU_TRANS_CONT) "
            "values (9, 'T1', 0, 0, 300, 8);"
            "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, CTR_PAYMENT_TERMS, "
            "CTR_MIN_DAILY_QNT) values (20, 'F', 0, 0, 0, 0), (30, 'F', 0, 0, 0, 0), (40, 'F', 0, 0, 0, 0);"
            "insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3203, 'TRAN TABLE', 3203), "
            "(3604, 'TRAN TABLE', 3604);"_s);
        // Both addition type tables share one packed layout, and Add_Type writes to the same start
        // positions 1, 11, 15 and 19; move a field here and it must move there too. One arg call
        // fills each %1 in the text.
        for (const int kind : {Tbl_Price_Addition_Types, Tbl_Cost_Addition_Types})
            env.Exec_Raw(u"insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) "
                         "values (%1, 1, 'ITEM_CODE', 4, 1, 10), (%1, 2, 'MULTIPLY_BY', 1, 11, 4), "
                         "(%1, 3, 'MULT_FACTOR', 1, 15, 4), (%1, 4, 'DIV_FACTOR', 1, 19, 4), "
                         "(%1, 5, 'RM_CODE_FROM', 1, 23, 4), (%1, 6, 'RM_CODE_TO', 1, 27, 4)"_s.arg(kind));
        // The same item has a different price in each contract, B30 at 100 or 60 and ADD at 10 or
        // 4, so a result shows which contract was used.
        Add_Price(20, u"B30"_s, 100);
        Add_Price(20, u"ADD"_s, 10);
        Add_Price(30, u"ADD"_s, 4);
        Add_Price(40, u"B30"_s, 60);
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the hook goes while lookups still exists and
        // the additions module is freed while env is still there.
        Set_Shd_Price_Steps(nullptr);
        Set_Shd_Site_Distance_Hook({});
        Reset_Code_Table_Caches();
        Free_Dm_additions();
    }

    void Add_Price(int contract, const QString& item, double price) const
    {
        // The date is written as a day number with six decimals, 45292.000000 for Line_Day, and
        // the price with two, so a third decimal in a test's price would be rounded away.
        env.Exec_Raw(u"insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                     "PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, "
                     "PRC_INDEX_PERCENT) values (%1, 1, %2, 0, '%3', %4, 0, 0, 0, 0, 0, 0)"_s.arg(contract)
                         .arg(Line_Day, 0, 'f', 6).arg(item).arg(price, 0, 'f', 2));
    }
    // Transport contract number (mode 0, limits 10/20/30) with one line for group 3, every
    // plant and truck type: rate per unit in the base band, minimum quantity, partial-load cost.
    void Add_Trans_Contract(int number, double rate, int min_qnt = 0, double partial_cost = -1) const
    {
        // The stored distance limits are 30, 40 and 50. The fake's customer, carrier and actual
        // distances reach 24 at most, so they stay below the first limit for both plants.
        env.Exec_Raw(u"insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT, "
                     "TRC_DIST_1, TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) values (%1, 0, 0, 0, 30, 40, 50, 0)"_s
                         .arg(number));
        // Only TRCL_BASE_COST_D gets the rate; the other band costs and the waiting columns are 0,
        // so they add nothing to an expected amount. The date, version and zero plant and truck
        // type are the same for each contract, and a partial cost left out is stored as -1.
        env.Exec_Raw(u"insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, "
                     "TRCL_TRUCK_TYPE, TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, "
                     "TRCL_BASE_COST_F, TRCL_RNG1_COST_D, TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, "
                     "TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, TRCL_RNG3_COST_D, TRCL_RNG3_COST_U, TRCL_RNG3_COST_F, "
                     "TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST) values (%1, 1, %2, 0, 3, 0, %3, %4, %5, 0, 0, "
                     "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"_s.arg(number).arg(Line_Day, 0, 'f', 6).arg(min_qnt)
                         .arg(partial_cost).arg(rate));
    }
    // A line of an addition type table.
    static void Add_Type(int table, int line, const QString& item, int mode, int mult = 0, int div = 0)
    {
        // Numbers are packed as decimal text. The two RM_CODE fields at 23 and 27 are not written,
        // so a type made here names no range.
        Insert_Code_Line(table, line, u"type"_s,
                         Pack({{1, item}, {11, QString::number(mode)}, {15, QString::number(mult)},
                               {19, QString::number(div)}}));
    }
    // One ticket of plant 5: an own-production load of 5 B30 for customer 100 at site 1, with
    // these columns changed.
    static void Add_Ticket(int number, const std::vector<std::pair<QString, QVariant>>& changes = {})
    {
        // The map is sorted by column name and holds one value per column, which lets a change
        // replace a default without naming a column twice in the insert.
        QMap<QString, QVariant> c{
            {u"SHD_PLANT"_s, 5}, {u"SHD_NUMBER"_s, number}, {u"SHD_PHIS_PLANT"_s, 5}, {u"SHD_STATUS"_s, 1},
            {u"SHD_DATE"_s, Ticket_Day}, {u"SHD_CUST_CODE"_s, 100}, {u"SHD_WALKIN_CUST_BR"_s, 0}, {u"SHD_SITE"_s, 1},
            {u"SHD_DEST_NUM"_s, 0}, {u"SHD_EXTERNAL_SUPP"_s, 0}, {u"SHD_FIXED_PRICE"_s, u"F"_s},
            {u"SHD_FIXED_TRANS_PRICE"_s, u"F"_s}, {u"SHD_FIXED_TRANS_COST"_s, u"F"_s}, {u"SHD_QNT"_s, 5.0},
            {u"SHD_ITEM"_s, u"B30"_s}, {u"SHD_TRUCK_NO"_s, u""_s}, {u"SHD_TRAILER_NO"_s, u""_s},
            {u"SHD_CONTRACT"_s, 0}, {u"SHD_ORDER_PLANT"_s, 5}, {u"SHD_ORDER_NO"_s, 0}, {u"SHD_INVOICE_NO"_s, 0},
            {u"SHD_TRANSPORTER"_s, 0}, {u"SHD_TRANSPORT"_s, u""_s}, {u"SHD_CANCEL_REF"_s, 0},
            {u"SHD_RET_PLANT_NUM"_s, 0}, {u"SHD_RET_SHD_PLANT"_s, 0}, {u"SHD_BATCH_BOOK"_s, 0},
            {u"SHD_ITEM_PRICE"_s, 0}, {u"SHD_ITEM_PRICE_BASE"_s, 0}, {u"SHD_ACTUAL_DIST"_s, 0},
            {u"SHD_CUST_DIST"_s, 0}, {u"SHD_TRAN_DIST"_s, 0}, {u"SHD_CUST_WAIT_TIME"_s, 0},
            {u"SHD_TRAN_WAIT_TIME"_s, 0}, {u"SHD_PARTIAL_TRAN_CUST"_s, 0.0}, {u"SHD_PARTIAL_TRAN_TRNS"_s, 0.0},
            {u"SHD_TRANS_COST"_s, 0}, {u"SHD_WAIT_COST"_s, 0}, {u"SHD_RAW_MAT_COST"_s, 0},
            {u"SHD_ADDITIONALS_COST"_s, 0}, {u"SHD_TRANS_PRICE"_s, 0}, {u"SHD_WAIT_PRICE"_s, 0},
            {u"SHD_EXTRA_PRICE"_s, 0}, {u"SHD_ADDITIONALS_PRICE"_s, 0}, {u"SHD_TRANS_PRICE_BASE"_s, 0},
            {u"SHD_WAIT_PRICE_BASE"_s, 0}, {u"SHD_EXTRA_PRICE_BASE"_s, 0}};
        // A column that has no default above is added to the insert, so a test can fill further
        // columns of the table too.
        for (const auto& [column, value] : changes) c[column] = value;
        QStringList names;
        QStringList params;
        // Column and parameter lists come from the same walk over the map, which keeps them in
        // step; each parameter has its column's name.
        for (auto it = c.cbegin(); it != c.cend(); ++it) {
            names << it.key();
            params << u":"_s + it.key();
        }
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_SHIP_DOCK ("_s + names.join(u", "_s) + u") values ("_s + params.join(u", "_s) +
                      u")"_s);
        for (auto it = c.cbegin(); it != c.cend(); ++it) {
            const QVariant& v = it.value();
            // The variant's type chooses the binding, not the column: 5.0 is bound as a float but
            // 5 as an integer, and an empty variant falls through to the integer 0 rather than
            // null. The ticket's date needs the float branch for its 09:00 fraction.
            if (v.typeId() == QMetaType::QString)
                q.ParamByName(it.key()).SetAsStringAscii(v.toString());
            else if (v.typeId() == QMetaType::Double)
                q.ParamByName(it.key()).SetAsFloat(v.toDouble());
            else
                q.ParamByName(it.key()).SetAsInteger(v.toInt());
        }
        q.ExecSQL();
    }
    static void Add_Addition(int number, const QString& type, int code, double qnt, const QString& item = {},
                             qint64 amount = 0)
    {
        // The base amount and calculated quantity start at 0, so a value found there later was put
        // there by the code under test. Up to 15 significant digits of the quantity are kept,
        // where a fixed two decimals would turn 0.125 into 0.13.
        Exec_Sql(u"insert into ZU_SHD_ADDITION (SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_ITEM, SDA_QNT, "
                 "SDA_AMMOUNT, SDA_AMMOUNT_BASE, SDA_CALC_QNT, SDA_EXPLAIN) values (5, %1, '%2', %3, '%4', %5, %6, 0, "
                 "0, '')"_s.arg(number).arg(type).arg(code).arg(item).arg(qnt, 0, 'g', 15).arg(amount));
    }
    static void Price(int number) { Calc_One_Ship_Dock(5, number, false); }
    static QVariant Col(int number, const QString& column, int plant = 5)
    {
        // The column text goes into the select as it stands, so an SQL expression works too. Give
        // the plant when a ticket was added with another SHD_PLANT.
        return Sql_Value(u"select %1 from ZU_SHIP_DOCK where SHD_PLANT = %2 and SHD_NUMBER = %3"_s.arg(column)
                             .arg(plant).arg(number));
    }
    // A null also reads as 0 here; use Col where the difference matters.
    static qint64 Int(int number, const QString& column) { return Col(number, column).toLongLong(); }
    // The ticket's addition rows of a type, "code item qnt amount base calc_qnt" in code order.
    static QStringList Additions(int number, const QString& type)
    {
        TDRXQVQuery q;
        // The quantity as second sort key gives rows with the same code a fixed order, so the list
        // can be compared as a whole.
        q.SQL.SetText(u"select SDA_CODE, SDA_ITEM, SDA_QNT, SDA_AMMOUNT, SDA_AMMOUNT_BASE, SDA_CALC_QNT from "
                      "ZU_SHD_ADDITION where SDA_PLANT = 5 and SDA_NUMBER = %1 and SDA_TYPE = '%2' order by SDA_CODE, "
                      "SDA_QNT"_s.arg(number).arg(type));
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            // Fields are joined with one blank even when empty, so a row without an item has two
            // blanks after its code.
            QStringList r;
            for (int i = 0; i < q.FieldCount(); ++i) r << q.Fields(i).AsString();
            rows << r.join(u" "_s);
        }
        return rows;
    }

    // Declared before env, so it is set before the database is built and goes after it. The date
    // lies three months after Ticket_Day.
    TManual_Clock clock{Encode_Date(2024, 6, 1)};
    TDb_Env env;
    std::vector<int> lookups;  // the plants the distance fake was asked for
};

}  // namespace ticket_fixture
