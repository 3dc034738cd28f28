#pragma once

// A small batch-book world for the batch-card tests:
// - units (301): 1 "kg" 1/1 (density units 4 per 1, display weight 1), 2 "t" 1000/1,
//   3 "m3" 1000/1 (volume, display weight 1), 4 "l" 1/1 (volume);
// - raw-material groups (3401): 1 "C", 2 "P", 3 "W", 4 "A", 5 "X"; related group line 1 (3411)
//   with every code 0;
// - raw materials in kg, each in the modification group of its group: 10 cement (1, relative
//   group 1), 20 ash (2, relative group 1), 30 water (3), 40 sand (4), 50 gravel (4),
//   60 plasticizer (5, dosed against related line 1 at 1/100), 65 pump aid (5);
// - item 30MPA in m3 and its general mix in book 7: version 1 (active 2023-01-01), version 2
//   (2024-01-01, weighing order 3: 10 300 with tolerances 3/2, 20 100, 30 180, 40 800,
//   50 1000, 60 1) and version 3 (2024-03-01 09:00, cement 320);
// - the card: 30MPA of book 7 for plant 1, stamp 734501, 8 units at 2024-03-01 09:00.
// ABBR and TYPE are packed texts (field type 4): they are read with their trailing blanks.

#include "pricing/batchcard/batch_card.h"

#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace batch_card_fixture {

using namespace Qt::StringLiterals;

inline const TDateTime Card_Day = Encode_Date_Time(2024, 3, 1, 9, 0, 0);
constexpr int Card_Book = 7;
constexpr int Card_Plant = 1;
constexpr int Card_Stamp = 734501;
constexpr double Card_Qnt = 8;

// A number as SQL text, exact and locale-free.
inline QString Sql_Num(double v)
{
    return QString::number(v, 'g', 17);
}

// A text as an SQL literal.
inline QString Sql_Text(const QString& s)
{
    return u"'"_s + QString(s).replace(u"'"_s, u"''"_s) + u"'"_s;
}

struct TRaw_Mat {
    int code = 0;
    QString desc{};
    int group = 0;            // RM_GROUP, also RM_MODIF_GRP
    int relative_grp = 0;     // RM_RELATIVE_GRP
    int replace = 0;          // RM_REPLACE
    int relative_mat_grp = 0; // RM_RELATIVE_MAT_GRP
    int relative_m = 0;
    int relative_d = 0;
    int linked = 0;           // RM_LINKED_RM_CODE
    int unit = 1;             // RM_MIX_UNIT and RM_USAGE_UNIT
};

struct TComponent {
    int rm = 0;
    double qnt = 0;
    int up = 0;
    int down = 0;
    int mod_book = 0;
};

struct TMix {
    QString item{};
    int version = 1;
    TDateTime active = 0;
    int weigh_order = 0;
    int discharge = 0;
    QString base_item{};
    std::vector<TComponent> components{};
    int book = Card_Book;
    int cust = 0;
    int site = 0;
    int plant = 0;
    int batch_unit = 0;
};

// One row of ZU_RAW_TEST_RES; pass[p] is the percent passing position p.
struct TTest_Result {
    int rm = 0;
    TDateTime date = 0;
    double density = 0;
    std::vector<double> pass{};
    int type = 0;
    int supp = 0;
    int supp_plant = 0;
};

inline void Add_Raw_Mat(const TDb_Env& env, const TRaw_Mat& m)
{
    env.Exec_Raw(u"insert into ZU_RAW_MAT (RM_CODE, RM_DESCRIPTION, RM_USAGE_FACTOR_M, RM_USAGE_FACTOR_D, "
                 "RM_STOCK_UNIT, RM_USAGE_UNIT, RM_LINKED_RM_CODE, RM_MIX_UNIT, RM_GROUP, RM_RELATIVE_GRP, "
                 "RM_REPLACE, RM_MODIF_GRP, RM_RELATIVE_MAT_GRP, RM_RELATIVE_M, RM_RELATIVE_D) values "
                 "(%1, %2, 0, 0, %3, %3, %4, %3, %5, %6, %7, %5, %8, %9, %10)"_s.arg(m.code)
                     .arg(Sql_Text(m.desc))
                     .arg(m.unit)
                     .arg(m.linked)
                     .arg(m.group)
                     .arg(m.relative_grp)
                     .arg(m.replace)
                     .arg(m.relative_mat_grp)
                     .arg(m.relative_m)
                     .arg(m.relative_d));
}

inline void Add_Item(const TDb_Env& env, const QString& code, int unit, const QString& desc = u"Concrete"_s)
{
    env.Exec_Raw(u"insert into ZU_ITEMS (ITEM_CODE, DESCRIPTION, ITM_UNIT_CODE) values (%1, %2, %3)"_s
                     .arg(Sql_Text(code), Sql_Text(desc))
                     .arg(unit));
}

inline void Add_Mix(const TDb_Env& env, const TMix& m)
{
    const QString key = u"%1, %2, %3, %4, %5, %6, %7"_s.arg(m.book)
                            .arg(m.cust)
                            .arg(m.site)
                            .arg(Sql_Text(m.item))
                            .arg(m.plant)
                            .arg(m.batch_unit)
                            .arg(m.version);
    env.Exec_Raw(u"insert into ZU_BBK_MIX_TICKETS (BBM_BOOK_NO, BBM_CUST_CODE, BBM_SITE_NUMBER, BBM_ITEM_CODE, "
                 "BBM_PLANT, BBM_BATCH_UNIT, BBM_VER_NO, BBM_ACTIVE_DATE, BBM_WEIGH_ORDER, BBM_DISCHARGE_TYPE, "
                 "BBM_BASE_ITEM, BBM_GRD_SPEC) values (%1, %2, %3, %4, %5, 0)"_s.arg(key, Sql_Num(m.active))
                     .arg(m.weigh_order)
                     .arg(m.discharge)
                     .arg(Sql_Text(m.base_item)));
    for (const TComponent& c : m.components)
        env.Exec_Raw(u"insert into ZU_BBK_MIX_COMP (BBC_BOOK_NO, BBC_CUST_CODE, BBC_SITE_NUMBER, BBC_ITEM_CODE, "
                     "BBC_PLANT, BBC_BATCH_UNIT, BBC_VER_NO, BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, "
                     "BBC_MAX_DIFF_DOWN, BBC_MOD_BOOK) values (%1, %2, %3, %4, %5, %6)"_s.arg(key)
                         .arg(c.rm)
                         .arg(Sql_Num(c.qnt))
                         .arg(c.up)
                         .arg(c.down)
                         .arg(c.mod_book));
}

inline void Add_Test_Result(const TDb_Env& env, const TTest_Result& t)
{
    QString columns;
    QString values;
    for (size_t p = 0; p < t.pass.size(); ++p) {
        columns += u", RTR_PASS_"_s + QString::number(p);
        values += u", "_s + Sql_Num(t.pass[p]);
    }
    env.Exec_Raw(u"insert into ZU_RAW_TEST_RES (RTR_TYPE, RTR_SUPP_CODE, RTR_SUPP_PLANT_CODE, RTR_RAW_MAT_CODE, "
                 "RTR_DATE, RTR_DENSITY%1) values (%2, %3, %4, %5, %6, %7%8)"_s.arg(columns)
                     .arg(t.type)
                     .arg(t.supp)
                     .arg(t.supp_plant)
                     .arg(t.rm)
                     .arg(Sql_Num(t.date), Sql_Num(t.density), values));
}

// The batch book's source of a raw material (ZU_BBK_RAW_SRC).
inline void Add_Source(const TDb_Env& env, int book, int rm, int supp, int supp_plant, double default_price)
{
    env.Exec_Raw(u"insert into ZU_BBK_RAW_SRC (BBS_BOOK_NO, BBS_RAW_MAT_CODE, BBS_SUPP_CODE, BBS_PLANT_CODE, "
                 "BBS_DEFAULT_PRICE) values (%1, %2, %3, %4, %5)"_s.arg(book)
                     .arg(rm)
                     .arg(supp)
                     .arg(supp_plant)
                     .arg(Sql_Num(default_price)));
}

// The code tables, raw materials, item and mix versions above.
inline void Load_Batch_World(const TDb_Env& env)
{
    env.Exec_Raw(
        u"insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (301, 'TRAN TABLE', 301), "
        "(3401, 'TRAN TABLE', 3401), (3411, 'TRAN TABLE', 3411);"
        "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values "
        "(301, 1, 'ABBR', 4, 1, 6), (301, 2, 'RATIO_MUL', 1, 7, 6), (301, 3, 'RATIO_DIV', 1, 13, 6), "
        "(301, 4, 'DISPLAY_WEIGH_UNIT', 1, 19, 4), (301, 5, 'DENSITY_VOLUME_UNIT', 1, 23, 4), "
        "(301, 6, 'DENSITY_WEIGH_UNIT', 1, 27, 4), (301, 7, 'IS_VOLUME_UNIT', 8, 31, 1), "
        "(3401, 1, 'TYPE', 4, 1, 10);"_s);
    for (int k = 1; k <= 9; ++k)
        env.Exec_Raw(u"insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) "
                     "values (3411, %1, 'RM_%1', 1, %2, 6)"_s.arg(k)
                         .arg(1 + (k - 1) * 6));
    struct TUnit {
        int line;
        const char* abbr;
        int mul, div, display, density_volume, density_weigh;
        bool volume;
    };
    for (const TUnit& u : {TUnit{1, "kg", 1, 1, 1, 4, 1, false}, TUnit{2, "t", 1000, 1, 0, 0, 0, false},
                           TUnit{3, "m3", 1000, 1, 1, 0, 0, true}, TUnit{4, "l", 1, 1, 0, 0, 0, true}})
        Insert_Code_Line(Tbl_Units_Of_Measure, u.line, QString::fromLatin1(u.abbr),
                         Pack({{1, QString::fromLatin1(u.abbr)},
                               {7, QString::number(u.mul)},
                               {13, QString::number(u.div)},
                               {19, QString::number(u.display)},
                               {23, QString::number(u.density_volume)},
                               {27, QString::number(u.density_weigh)},
                               {31, u.volume ? u"T"_s : u"F"_s}}));
    int line = 1;
    for (const char* type : {"C", "P", "W", "A", "X"})
        Insert_Code_Line(Tbl_Raw_Mat_Groups, line++, QString::fromLatin1(type), Pack({{1, QString::fromLatin1(type)}}));
    std::vector<std::pair<int, QString>> zeros;
    for (int k = 0; k < 9; ++k) zeros.emplace_back(1 + k * 6, u"0"_s);
    Insert_Code_Line(Tbl_Related_Raw_Mat_Groups, 1, u"related 1"_s, Pack(zeros));

    for (const TRaw_Mat& m : {TRaw_Mat{.code = 10, .desc = u"cement"_s, .group = 1, .relative_grp = 1},
                              TRaw_Mat{.code = 20, .desc = u"ash"_s, .group = 2, .relative_grp = 1},
                              TRaw_Mat{.code = 30, .desc = u"water"_s, .group = 3},
                              TRaw_Mat{.code = 40, .desc = u"sand"_s, .group = 4},
                              TRaw_Mat{.code = 50, .desc = u"gravel"_s, .group = 4},
                              TRaw_Mat{.code = 60, .desc = u"plasticizer"_s, .group = 5, .relative_mat_grp = 1,
                                       .relative_m = 1, .relative_d = 100},
                              TRaw_Mat{.code = 65, .desc = u"pump aid"_s, .group = 5}})
        Add_Raw_Mat(env, m);
    Add_Item(env, u"30MPA"_s, 3, u"Concrete 30 MPa"_s);
    const std::vector<TComponent> v2 = {{.rm = 10, .qnt = 300, .up = 3, .down = 2},
                                        {.rm = 20, .qnt = 100},
                                        {.rm = 30, .qnt = 180},
                                        {.rm = 40, .qnt = 800},
                                        {.rm = 50, .qnt = 1000},
                                        {.rm = 60, .qnt = 1}};
    std::vector<TComponent> v3 = v2;
    v3[0].qnt = 320;
    Add_Mix(env, {.item = u"30MPA"_s,
                  .version = 1,
                  .active = Encode_Date(2023, 1, 1),
                  .weigh_order = 1,
                  .components = {{.rm = 10, .qnt = 280}, {.rm = 30, .qnt = 185}, {.rm = 40, .qnt = 820}}});
    Add_Mix(env, {.item = u"30MPA"_s, .version = 2, .active = Encode_Date(2024, 1, 1), .weigh_order = 3,
                  .components = v2});
    Add_Mix(env, {.item = u"30MPA"_s, .version = 3, .active = Card_Day, .weigh_order = 3, .components = v3});
}

// An item as the recipe leaves it, for what follows the recipe.
struct TCard_Item {
    int rm = 0;
    double base = 0;
    double real = 0;
    double total = 0;
    int up = 0;
    int down = 0;
    int related = 0;  // Related_Rm_Grp
    int mult = 0;
    int div = 0;
    int batched = 0;  // 0: the raw material itself
    double cost = 0;
};

inline TBatch_card_item& Add_Card_Item(TBatch_card& card, const TCard_Item& v)
{
    if (!card.Card_List) card.Card_List = std::make_unique<TBatch_card_list>();
    auto item = std::make_unique<TBatch_card_item>(&card);
    item->Raw_mat_code = v.rm;
    item->Raw_Mat_Batched_RM_code = v.batched ? v.batched : v.rm;
    item->Batch_Book_item = card.Batch_book;
    item->Mdo_modif_Mask = card.Item_Code;
    item->Bu_Silo_percent = 100;
    item->Base_Qnt = v.base;
    item->Real_qnt = v.real;
    item->Total_qnt = v.total;
    item->Base_qnt_total = v.base * card.Prod_qnt;
    item->Max_diff_up = v.up;
    item->Max_diff_down = v.down;
    item->Related_Rm_Grp = v.related;
    item->factor_mult = v.mult;
    item->factor_div = v.div;
    item->COST = v.cost;
    TBatch_card_item& added = *item;
    card.Card_List->Add(QString::number(v.rm), std::move(item));
    return added;
}

// The recipe of version 2 at 8 units, as computed.
inline void Fill_Version_2(TBatch_card& card)
{
    card.C_Ver = 2;
    card.W_order_code = 3;
    for (const TCard_Item& v : {TCard_Item{.rm = 10, .base = 300, .real = 300, .total = 2400, .up = 3, .down = 2},
                                TCard_Item{.rm = 20, .base = 100, .real = 100, .total = 800},
                                TCard_Item{.rm = 30, .base = 180, .real = 180, .total = 1440},
                                TCard_Item{.rm = 40, .base = 800, .real = 800, .total = 6400},
                                TCard_Item{.rm = 50, .base = 1000, .real = 1000, .total = 8000},
                                TCard_Item{.rm = 60, .base = 1, .real = 4, .total = 32, .related = 1, .mult = 1,
                                           .div = 100}})
        Add_Card_Item(card, v);
}

// The card of an item: book 7, plant 1, stamp 734501, 8 units at 2024-03-01 09:00.
inline std::unique_ptr<TBatch_card> New_Batch_Card(const QString& item = u"30MPA"_s)
{
    auto card = std::make_unique<TBatch_card>();
    card->Item_Code = item;
    card->Batch_book = Card_Book;
    card->Plant_no = Card_Plant;
    card->Date_time = Card_Stamp;
    card->Prod_qnt = Card_Qnt;
    card->Calc_datetime = Card_Day;
    return card;
}

class TBatch_Card_Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        Load_Batch_World(env);
    }
    void TearDown() override
    {
        Set_Clock({});
        Reset_Code_Table_Caches();
    }

    static std::unique_ptr<TBatch_card> New_Card(const QString& item = u"30MPA"_s) { return New_Batch_Card(item); }

    // Sets GENERAL/LOG_CALC_MIX (the INI keeps the database lines).
    void Log_Calc_Mix() const
    {
        env.Write_Ini("[GENERAL]\ndb_def=" + env.Path(u"db.def"_s).toUtf8() + "\ndb_Sql_Trn=" QV_SOURCE_DIR
                      "/db/sql/sqlite.trn\nLOG_CALC_MIX=" + env.Path(u"calc_mix.log"_s).toUtf8() + "\n");
    }
    // The message parts of the "CALC_MIX" log's lines.
    QStringList Calc_Mix_Log() const { return Log_Messages(env.Read_Lines(u"calc_mix.log"_s)); }

    TDb_Env env;
};

// ---- Modification books and customer 100's mix ----
// - book 5 ("G"), version 1 from 2024-01-01: items "30?PA", water (group 3) -10 %, set off on
//   sand and gravel (group 4) at -1/1;
// - customer 100's mix of 30MPA in book 7: version 1 from 2024-01-01, weighing order 3, grading
//   limits 11, the general components of version 2 and a row that applies book 5 (BBC_QNT 1).

constexpr int Special_Cust = 100;
constexpr int Special_Book = 5;

struct TModif_Oper {
    QString mask{};
    int grp = 0;            // MDO_RAW_MAT_GRP: a group, or a raw material in a book of type "F"
    double modif = 0;
    QString type{};         // "T" a percentage, anything else an amount
    int set_off = 0;        // MDO_SET_OFF_RMG
    int mul = 0;
    int div = 0;
};

inline void Add_Modif_Book(const TDb_Env& env, int book, const QString& oper_type)
{
    env.Exec_Raw(u"insert into ZU_MODIF_BOOKS (MBK_NO, MBK_OPER_TYPE) values (%1, %2)"_s.arg(book).arg(
        Sql_Text(oper_type)));
}

inline void Add_Modif_Version(const TDb_Env& env, int book, int version, TDateTime active,
                              const std::vector<TModif_Oper>& opers)
{
    env.Exec_Raw(u"insert into ZU_MODIF_TICKETS (MDT_NO, MDT_VER, MDT_ACTIVE_DATE) values (%1, %2, %3)"_s.arg(book)
                     .arg(version)
                     .arg(Sql_Num(active)));
    for (const TModif_Oper& o : opers)
        env.Exec_Raw(u"insert into ZU_MODIF_OPERATIONS (MDO_NO, MDO_VER, MDO_ITEM_MASK, MDO_RAW_MAT_GRP, MDO_MODIF, "
                     "MDO_MODIF_TYPE, MDO_SET_OFF_RMG, MDO_SET_OFF_RATIO_MUL, MDO_SET_OFF_RATIO_DIV) values "
                     "(%1, %2, %3, %4, %5, %6, %7, %8, %9)"_s.arg(book)
                         .arg(version)
                         .arg(Sql_Text(o.mask))
                         .arg(o.grp)
                         .arg(Sql_Num(o.modif), Sql_Text(o.type))
                         .arg(o.set_off)
                         .arg(o.mul)
                         .arg(o.div));
}

// Book 5 and customer 100's mix; book_qnt is the BBC_QNT of the book's row.
inline void Load_Customer_100_Mix(const TDb_Env& env, double book_qnt = 1)
{
    Add_Modif_Book(env, Special_Book, u"G"_s);
    Add_Modif_Version(env, Special_Book, 1, Encode_Date(2024, 1, 1),
                      {{.mask = u"30?PA"_s, .grp = 3, .modif = -10, .type = u"T"_s, .set_off = 4, .mul = -1, .div = 1}});
    Add_Mix(env, {.item = u"30MPA"_s,
                  .version = 1,
                  .active = Encode_Date(2024, 1, 1),
                  .weigh_order = 3,
                  .components = {{.rm = 0, .qnt = book_qnt, .mod_book = Special_Book}},
                  .cust = Special_Cust});
    env.Exec_Raw(u"update ZU_BBK_MIX_TICKETS set BBM_GRD_SPEC = 11 where BBM_CUST_CODE = 100;"
                 "insert into ZU_BBK_MIX_COMP (BBC_BOOK_NO, BBC_CUST_CODE, BBC_SITE_NUMBER, BBC_ITEM_CODE, BBC_PLANT, "
                 "BBC_BATCH_UNIT, BBC_VER_NO, BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, BBC_MAX_DIFF_DOWN, BBC_MOD_BOOK) "
                 "select BBC_BOOK_NO, 100, BBC_SITE_NUMBER, BBC_ITEM_CODE, BBC_PLANT, BBC_BATCH_UNIT, 1, BBC_RM_CODE, "
                 "BBC_QNT, BBC_MAX_DIFF_UP, BBC_MAX_DIFF_DOWN, BBC_MOD_BOOK from ZU_BBK_MIX_COMP "
                 "where BBC_CUST_CODE = 0 and BBC_ITEM_CODE = '30MPA' and BBC_VER_NO = 2"_s);
}

// The card's item of the raw material; raises when there is none.
inline TBatch_card_item& Card_Item(const TBatch_card& card, int rm)
{
    TBatch_card_item* it = card.Card_List ? card.Card_List->Find(QString::number(rm)) : nullptr;
    if (!it) throw std::runtime_error("no item " + std::to_string(rm));
    return *it;
}

// ---- Cost and grading ----
// Sources and prices (per stock unit, valid 2024-01-01) in book 7: cement
// (supplier 500/1) 400 per t (usage factor 1/1000; a 999 from 2024-03-02), plant 1 adds 20;
// ash (501/1) no price, default 150 per t; water no source; sand (502/1) 50 and gravel (503/1)
// 60 per t (stock unit t); plasticizer (504/1) 8 per kg. Gradings of book 7 use grade type 1:
// screens table 3150 with sieves 0, 1, 2 named "4", "8", "16" (CALC_FACTOR 1, OPT_DIFF 5, 5, 2);
// tests of type 1 up to the card's day: sand 88/100/100 at 2.40 two days back and 92/100/100 at
// 2.60 five days back, gravel 0/28/100 at 2.50, cement 3.00, ash 2.00, water and plasticizer
// 1.00; grading limits 11 (min/max/opt/weight 30/50/35/2, 50/70/65/1, 95/100/100/1) and limits 12
// (0/20/10/3, 20/40/30/3, 90/100/95/3).
constexpr int Grading_Screens = 3150;

inline void Add_Price(const TDb_Env& env, int supp, int rm, int plant, TDateTime date, double price)
{
    env.Exec_Raw(u"insert into ZU_RAW_PRICE (RMP_SUPP_CODE, RMP_SUPP_PLANT, RMP_RAW_MAT_CODE, RMP_PLANT, RMP_DATE, "
                 "RMP_PRICE) values (%1, 1, %2, %3, %4, %5)"_s.arg(supp)
                     .arg(rm)
                     .arg(plant)
                     .arg(Sql_Num(date), Sql_Num(price)));
}

inline void Load_Prices(const TDb_Env& env)
{
    env.Exec_Raw(u"update ZU_RAW_MAT set RM_USAGE_FACTOR_M = 1, RM_USAGE_FACTOR_D = 1000 where RM_CODE in (10, 20);"
                 "update ZU_RAW_MAT set RM_STOCK_UNIT = 2 where RM_CODE in (40, 50)"_s);
    const TDateTime from = Encode_Date(2024, 1, 1);
    struct TSource {
        int rm, supp;
        double default_price;
    };
    for (const TSource& c : {TSource{10, 500, 0}, TSource{20, 501, 150}, TSource{40, 502, 0}, TSource{50, 503, 0},
                             TSource{60, 504, 0}})
        Add_Source(env, Card_Book, c.rm, c.supp, 1, c.default_price);
    Add_Price(env, 500, 10, 0, Encode_Date(2023, 6, 1), 350);
    Add_Price(env, 500, 10, 0, from, 400);
    Add_Price(env, 500, 10, 0, Encode_Date(2024, 3, 2), 999);
    Add_Price(env, 500, 10, Card_Plant, from, 20);
    Add_Price(env, 500, 10, Card_Plant + 1, from, 70);
    Add_Price(env, 502, 40, 0, from, 50);
    Add_Price(env, 503, 50, 0, from, 60);
    Add_Price(env, 504, 60, 0, from, 8);
}

// One ZU_GRD_SPEC row: {min, max, opt, weight} per position.
inline void Add_Grading_Limits(const TDb_Env& env, int code, const std::vector<std::array<double, 4>>& positions)
{
    QString columns = u"GRS_CODE"_s;
    QString values = QString::number(code);
    for (size_t p = 0; p < positions.size(); ++p) {
        const QString n = QString::number(p);
        columns += u", GRS_MIN_G%1, GRS_MAX_G%1, GRS_OPT_G%1, GRS_WGT_%1"_s.arg(n);
        for (double v : positions[p]) values += u", "_s + Sql_Num(v);
    }
    env.Exec_Raw(u"insert into ZU_GRD_SPEC (%1) values (%2)"_s.arg(columns, values));
}

// Lines first to last of the screens table: named by the sieve, CALC_FACTOR 1, OPT_DIFF 5 but 2
// from line 2 on.
inline void Add_Screens(int first, int last)
{
    for (int p = first; p <= last; ++p)
        Insert_Code_Line(Grading_Screens, p, QString::number(4 << p),
                         Pack({{1, u"1"_s}, {7, p < 2 ? u"5"_s : u"2"_s}}));
}

inline void Load_Grading(const TDb_Env& env)
{
    env.Exec_Raw(u"insert into ZU_BATCH_BOOKS (BBK_NO, BBK_GRADE_TYPE) values (7, 1);"
                 "insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3100, 'TRAN TABLE', 3100), "
                 "(3150, 'TRAN TABLE', 3150);"
                 "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values "
                 "(3100, 1, 'SCREENS_TBL', 1, 1, 6), (3100, 2, 'DESIGN', 4, 7, 1), "
                 "(3150, 1, 'CALC_FACTOR', 2, 1, 6), (3150, 2, 'OPT_DIFF', 2, 7, 6)"_s);
    Insert_Code_Line(Tbl_Grade_Types, 1, u"concrete"_s, Pack({{1, QString::number(Grading_Screens)}, {7, u"C"_s}}));
    Add_Screens(0, 2);
    struct TTest {
        int rm, supp;
        double days_back, density;
        std::vector<double> pass;
    };
    for (const TTest& t : {TTest{40, 502, 2, 2.40, {88, 100, 100}}, TTest{40, 502, 5, 2.60, {92, 100, 100}},
                           TTest{50, 503, 1, 2.50, {0, 28, 100}}, TTest{10, 500, 1, 3.00, {100, 100, 100}},
                           TTest{20, 501, 1, 2.00, {100, 100, 100}}, TTest{30, 0, 1, 1.00, {}},
                           TTest{60, 504, 1, 1.00, {}}})
        Add_Test_Result(env, {.rm = t.rm, .date = Card_Day - t.days_back, .density = t.density, .pass = t.pass,
                              .type = 1, .supp = t.supp, .supp_plant = t.supp ? 1 : 0});
    Add_Grading_Limits(env, 11, {{30, 50, 35, 2}, {50, 70, 65, 1}, {95, 100, 100, 1}});
    Add_Grading_Limits(env, 12, {{0, 20, 10, 3}, {20, 40, 30, 3}, {90, 100, 95, 3}});
}

// The card world with the prices above.
class TBatch_Cost_Fixture : public TBatch_Card_Fixture {
protected:
    void SetUp() override
    {
        TBatch_Card_Fixture::SetUp();
        Load_Prices(env);
    }
    // Customer 100's mix at 8 units (book 5 applied), computed without saving.
    std::unique_ptr<TBatch_card> Special_Card() const
    {
        Load_Customer_100_Mix(env);
        auto card = New_Card();
        card->Cust_code = Special_Cust;
        card->SilentMode = true;
        EXPECT_EQ(card->Calc_qnt(), 0);
        return card;
    }
    static TBatch_card_item& Item(const TBatch_card& card, int rm) { return *card.Card_List->Find(QString::number(rm)); }
};

// ---- Returned concrete ----
// - raw material 70 retarder in kg (group 5);
// - ticket 1/4001: 10 units of 30MPA from book 7, rows: cement 1800 and 1200 from silos 1 and 2,
//   ash required 1000 real 0, water required 1800 real 800, sand 8000, gravel 10000,
//   plasticizer 40, retarder 20;
// - book 9 ("G"), version 1 from 2024-01-01: items "30?PA", water (group 3) +5 %;
// - book 7 names book 9 for returned concrete 20 to 30 minutes old, no book for the others.

constexpr int Returned_Plant = 1;
constexpr int Returned_Ticket = 4001;
constexpr int Returned_Book = 9;
constexpr int Retarder = 70;

struct TTicket_Row {
    int plant = Returned_Plant;
    int number = Returned_Ticket;
    int rm = 0;
    int silo = 0;
    double req = 0;
    double real = 0;
};

inline void Add_Ticket(const TDb_Env& env, int plant, int number, double qnt, TDateTime date,
                       const QString& item = u"30MPA"_s, int book = Card_Book)
{
    env.Exec_Raw(u"insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_QNT, SHD_ITEM, SHD_BATCH_BOOK, SHD_DATE) "
                 "values (%1, %2, %3, %4, %5, %6)"_s.arg(plant)
                     .arg(number)
                     .arg(Sql_Num(qnt), Sql_Text(item))
                     .arg(book)
                     .arg(Sql_Num(date)));
}

inline void Add_Ticket_Row(const TDb_Env& env, const TTicket_Row& r)
{
    env.Exec_Raw(u"insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT, SDQ_SILO_CODE, SDQ_REQ_QNT, "
                 "SDQ_REAL_QNT) values (%1, %2, %3, %4, %5, %6)"_s.arg(r.plant)
                     .arg(r.number)
                     .arg(r.rm)
                     .arg(r.silo)
                     .arg(Sql_Num(r.req), Sql_Num(r.real)));
}

// The world above; ticket 1/4001 batched at the date.
inline void Load_Returned_Ticket(const TDb_Env& env, TDateTime batched_at)
{
    Add_Raw_Mat(env, {.code = Retarder, .desc = u"retarder"_s, .group = 5});
    Add_Ticket(env, Returned_Plant, Returned_Ticket, 10, batched_at);
    for (const TTicket_Row& r : {TTicket_Row{.rm = 10, .silo = 1, .req = 1800, .real = 1800},
                                 TTicket_Row{.rm = 10, .silo = 2, .req = 1200, .real = 1200},
                                 TTicket_Row{.rm = 20, .silo = 3, .req = 1000, .real = 0},
                                 TTicket_Row{.rm = 30, .silo = 4, .req = 1800, .real = 800},
                                 TTicket_Row{.rm = 40, .silo = 5, .req = 8000, .real = 8000},
                                 TTicket_Row{.rm = 50, .silo = 7, .req = 10000, .real = 10000},
                                 TTicket_Row{.rm = 60, .silo = 8, .req = 40, .real = 40},
                                 TTicket_Row{.rm = Retarder, .silo = 9, .req = 20, .real = 20}})
        Add_Ticket_Row(env, r);
    Add_Modif_Book(env, Returned_Book, u"G"_s);
    Add_Modif_Version(env, Returned_Book, 1, Encode_Date(2024, 1, 1),
                      {{.mask = u"30?PA"_s, .grp = 3, .modif = 5, .type = u"T"_s}});
    env.Exec_Raw(u"insert into ZU_BATCH_BOOKS (BBK_NO, BBK_RET_MODIF_0, BBK_RET_MODIF_10, BBK_RET_MODIF_20, "
                 "BBK_RET_MODIF_30, BBK_RET_MODIF_45, BBK_RET_MODIF_60) values (7, 0, 0, 9, 0, 0, 0)"_s);
}

// ---- Technical additions ----
// On top of the batch world (Load_Batch_World): item "TA" in m3 whose mix is one material, cement at
// 250 per unit, alike in books 7 and 8 and under book 0 (version 1, active the day before
// from), each book naming supplier 500/1 as the cement's source; cement used at 1/1000 of its
// stock unit, with a general price of 50 and plant 1's row of 5, both dated from. At 8 units:
// 250 x 8 = 2000, 55 x 2000 / 1000 = 110, 13.75 per unit.

inline const QString Tech_Item = u"TA"_s;
constexpr int Tech_Other_Book = 8;

inline void Load_Tech_Mix(const TDb_Env& env, TDateTime from)
{
    Add_Item(env, Tech_Item, 3, u"One material"_s);
    env.Exec_Raw(u"update ZU_RAW_MAT set RM_USAGE_FACTOR_M = 1, RM_USAGE_FACTOR_D = 1000 where RM_CODE = 10"_s);
    for (int book : {Card_Book, Tech_Other_Book, 0}) {
        Add_Mix(env, {.item = Tech_Item, .active = from - 1, .components = {{.rm = 10, .qnt = 250}}, .book = book});
        Add_Source(env, book, 10, 500, 1, 0);
    }
    Add_Price(env, 500, 10, 0, from, 50);
    Add_Price(env, 500, 10, Card_Plant, from, 5);
}

}  // namespace batch_card_fixture
