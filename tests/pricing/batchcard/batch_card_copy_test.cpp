/*
 * Checks copying of cards and items, adding a raw material, and storing an item's modification as
 * a database operation. The item test is driven by tables of member pointers that say which fields
 * are copied, folded or kept. The card tests call Assign_to_Card, whose second argument folds the
 * modifications into the base and whose third builds the other card's items anew instead of
 * overwriting them in place. The operation tests write through Save_Modif_Oper and read the rows
 * back with Operations, so the moment at which rows are inserted by hand matters.
 */
#include "tests/support/batch_card_fixture.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"

#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

using BatchCardCopy = TBatch_Cost_Fixture;

using TItem_Field =
    std::variant<int TBatch_card_item::*, double TBatch_card_item::*, bool TBatch_card_item::*,
                 QString TBatch_card_item::*, QChar TBatch_card_item::*, TGrade_Reals TBatch_card_item::*>;

// Ties a member pointer to its name, so one loop can treat fields of different types and a failed
// check still says which field it was. A field whose type is not among the variant's alternatives
// does not compile.
struct TNamed_Field {
    const char* name;
    TItem_Field field;
};

#define FIELD(f) TNamed_Field{#f, &TBatch_card_item::f}

// The destination must hold the source's value in these in both modes. A new member of the item
// needs a place in one of the three lists; otherwise the loops neither mark nor check it.
const std::vector<TNamed_Field> Copied_Fields = {
    FIELD(Raw_mat_code), FIELD(Raw_Mat_desc), FIELD(Raw_Mat_Batched_RM_code), FIELD(Raw_mat_mix_unit_code),
    FIELD(raw_mat_mix_unit_desc), FIELD(Raw_mat_usage_unit_code), FIELD(raw_mat_usage_unit_desc),
    FIELD(Base_qnt_total), FIELD(Raw_Mat_added_Manualy), FIELD(Mdo_modif_Mask), FIELD(Real_qnt),
    FIELD(Related_Rm_Grp), FIELD(Related_rm_codes_list), FIELD(Rm_Relativity_Group), FIELD(Rm_Replace),
    FIELD(Rm_Modif_grp), FIELD(factor_mult), FIELD(factor_div), FIELD(returned_qnt), FIELD(returned_qnt_real),
    FIELD(bus_adjustment_factor), FIELD(bus_adjustment_method), FIELD(Total_qnt), FIELD(Max_diff_up),
    FIELD(Max_diff_down), FIELD(Phis_Silo_num), FIELD(Bu_Silo_num), FIELD(Bu_Silo_percent), FIELD(Hum_per),
    FIELD(Density), FIELD(Rm_Volume_Factor), FIELD(RM_Density_volume_unit), FIELD(RM_Density_weigh_unit),
    FIELD(RM_weigh_factor), FIELD(RM_Is_Volumetric), FIELD(Batch_Book_item), FIELD(GRD_PASS), FIELD(GRD_REMAIN),
    FIELD(Impact_on_screen_Up), FIELD(Impact_on_Screen_Down), FIELD(Count_Of_Grades), FIELD(itm_Screens_tbl),
    FIELD(itm_gradation_type), FIELD(SUPP), FIELD(SUPP_PLANT), FIELD(Unit_price), FIELD(COST),
    FIELD(Def_unit_price), FIELD(Itm_Total_Pass), FIELD(Itm_Fineness_modulus),
    FIELD(Aggregate_Contibution_to_Diff), FIELD(Grd_Pos), FIELD(Active_Screen), FIELD(Aggregate_Diff_Percent),
    FIELD(RM_TYPE)};

// Folded into the base with Including_Modif, copied as they are without it.
const std::vector<TNamed_Field> Modif_Fields = {FIELD(Base_Qnt), FIELD(Modif),   FIELD(Modif_Percent),
                                                FIELD(Mdo_No),   FIELD(Mdo_Ver), FIELD(Modif_Type)};

const std::vector<TNamed_Field> Kept_Fields = {
    FIELD(Phis_Silo_modif_grp), FIELD(Active_modif_grp), FIELD(W_Order),          FIELD(D_Method),
    FIELD(returned_qnt_base),   FIELD(Accumulated_qnt),  FIELD(Screen_Size),      FIELD(Total_calculated),
    FIELD(Relative_qnt)};

#undef FIELD

// The parameter is a non-const reference in each overload, so a field type without its own
// overload fails to compile instead of being converted.
void Mark(int& v, int seed) { v = seed; }
void Mark(double& v, int seed) { v = seed + 0.25; }
// Source seeds stay far below 1000 and destination seeds start at 1001, so a bool differs between
// the two items whatever its place in the lists.
void Mark(bool& v, int seed) { v = seed < 1000; }
void Mark(QString& v, int seed) { v = u"text "_s + QString::number(seed); }
// 1000 is not a multiple of 26, so the same field gets different letters on the two items: seed 1
// gives B, seed 1001 gives N.
void Mark(QChar& v, int seed) { v = QChar(u'A' + seed % 26); }
void Mark(TGrade_Reals& v, int seed)
{
    // Sixteenths are exact in binary and differ by position, so a shifted or partly copied array
    // shows: seed 42 puts 42.25 at position 4.
    for (size_t k = 0; k < v.size(); ++k) v[k] = seed + static_cast<double>(k) / 16;
}

// Every field of the lists a value of its own: from 1 on the source, from 1001 on the
// destination (bools true and false, letters 26 apart).
void Mark_All(TBatch_card_item& it, int first)
{
    // The seed runs on through the three lists in a fixed order, so a field's seed on the
    // destination is its seed on the source plus 1000.
    int seed = first;
    for (const auto* list : {&Copied_Fields, &Modif_Fields, &Kept_Fields})
        for (const TNamed_Field& f : *list) std::visit([&](auto m) { Mark(it.*m, seed++); }, f.field);
}

bool Same(const TBatch_card_item& a, const TBatch_card_item& b, const TNamed_Field& f)
{
    // Compares exactly, doubles and whole arrays too, which suits values that are copied and not
    // computed.
    return std::visit([&](auto m) { return a.*m == b.*m; }, f.field);
}

// With a base of 100, a quantity of 5 and 5 percent are the same amount, so folding gives 105 by
// either reading and clears the modification's own fields. Without folding all six values arrive
// as they are.
TEST_F(BatchCardCopy, AnItemCopiesItsFieldsFoldsOrCopiesItsModificationAndLeavesTheDestinationsOwn)
{
    TBatch_card source_card;
    TBatch_card dest_card;
    struct TCase {
        bool including_modif;
        double want_base, want_modif, want_percent;
        int want_mdo_no, want_mdo_ver;
        bool want_type;
    };
    for (const TCase& c : {TCase{.including_modif = true, .want_base = 105, .want_modif = 0, .want_percent = 0,
                                 .want_mdo_no = 0, .want_mdo_ver = 0, .want_type = false},
                           TCase{.including_modif = false, .want_base = 100, .want_modif = 5, .want_percent = 5,
                                 .want_mdo_no = 5, .want_mdo_ver = 2, .want_type = true}}) {
        TBatch_card_item source(&source_card);
        Mark_All(source, 1);
        // These replace marks set just before, as the folded result needs numbers that can be
        // worked out by hand. Set ahead of Mark_All they would be lost.
        source.Base_Qnt = 100;
        source.Modif = 5;
        source.Modif_Percent = 5;
        source.Mdo_No = 5;
        source.Mdo_Ver = 2;
        source.Modif_Type = true;
        TBatch_card_item dest(&dest_card);
        Mark_All(dest, 1001);
        const TBatch_card_item before = dest;

        source.Assign_To_Item(dest, c.including_modif);

        for (const TNamed_Field& f : Copied_Fields) EXPECT_TRUE(Same(dest, source, f)) << f.name;
        for (const TNamed_Field& f : Kept_Fields) EXPECT_TRUE(Same(dest, before, f)) << f.name;
        // Not in the lists, because a copied owner would tie the item to the source's card.
        EXPECT_EQ(dest.Owner, &dest_card);
        EXPECT_DOUBLE_EQ(dest.Base_Qnt, c.want_base) << c.including_modif;
        EXPECT_DOUBLE_EQ(dest.Modif, c.want_modif) << c.including_modif;
        EXPECT_DOUBLE_EQ(dest.Modif_Percent, c.want_percent) << c.including_modif;
        EXPECT_EQ(dest.Mdo_No, c.want_mdo_no) << c.including_modif;
        EXPECT_EQ(dest.Mdo_Ver, c.want_mdo_ver) << c.including_modif;
        EXPECT_EQ(dest.Modif_Type, c.want_type) << c.including_modif;
    }
}

// A card of three materials 1, 2 and 3 for another item.
std::unique_ptr<TBatch_card> Three_Item_Card()
{
    auto card = New_Batch_Card(u"OTHER"_s);
    card->Cust_code = 7;
    // Material 3 gets base and real 30 and total 240.
    for (int rm : {1, 2, 3}) Add_Card_Item(*card, {.rm = rm, .base = 10.0 * rm, .real = 10.0 * rm, .total = 80.0 * rm});
    return card;
}

QStringList Keys(const TBatch_card& card)
{
    QStringList keys;
    for (const auto& e : *card.Card_List) keys << e.Text;
    return keys;
}

TEST_F(BatchCardCopy, RebuildGivesTheOtherCardNewItemsOfItsOwnAndTheCardsHeader)
{
    const auto card = Special_Card();
    card->Calc_Cost(true);
    const auto other = Three_Item_Card();

    card->Assign_to_Card(*other, true, true);

    EXPECT_EQ(Keys(*other), (QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s, u"50"_s, u"60"_s}));
    for (int i = 0; i < other->Card_List->Count(); ++i) {
        const TBatch_card_item* it = other->Card_List->Object(i);
        EXPECT_EQ(it->Owner, other.get()) << i;
        EXPECT_NE(it, card->Card_List->Object(i)) << i;
        EXPECT_DOUBLE_EQ(it->Total_qnt, card->Card_List->Object(i)->Total_qnt) << i;
    }
    EXPECT_NEAR(other->Total_Cost, 2192, 1e-9);
    EXPECT_EQ(other->Item_Code, u"30MPA"_s);
    EXPECT_EQ(other->Cust_code, Special_Cust);
    EXPECT_EQ(other->C_Ver, card->C_Ver);
    // The book's water -10 % is folded into the copy.
    const TBatch_card_item& water = Card_Item(*other, 30);
    // 180 less 10 percent is 162. The modification's fields are cleared with it, because the base
    // now contains the reduction.
    EXPECT_DOUBLE_EQ(water.Base_Qnt, 162);
    EXPECT_EQ(water.Mdo_No, 0);
    EXPECT_DOUBLE_EQ(water.Modif_Percent, 0);
    EXPECT_FALSE(water.Modif_Type);
}

// The other card already has enough items, so they are overwritten where they are and pointers to
// them stay good. Nothing is folded, so the water arrives with its -10 percent, its book and its
// type.
TEST_F(BatchCardCopy, CopyingInPlaceOverwritesTheOtherCardsItemsWhichKeepTheirOwnFields)
{
    const auto card = Special_Card();
    card->Calc_Cost(true);
    auto other = New_Card();
    Fill_Version_2(*other);
    TBatch_card_item* cement = other->Card_List->Object(0);
    cement->W_Order = 11;

    card->Assign_to_Card(*other, false, false);

    EXPECT_EQ(other->Card_List->Object(0), cement);
    EXPECT_EQ(cement->W_Order, 11);
    EXPECT_EQ(cement->Owner, other.get());
    EXPECT_DOUBLE_EQ(cement->COST, 1008);
    const TBatch_card_item& water = *other->Card_List->Object(2);
    EXPECT_DOUBLE_EQ(water.Total_qnt, 1296);
    EXPECT_DOUBLE_EQ(water.Modif_Percent, -10);
    EXPECT_EQ(water.Mdo_No, Special_Book);
    EXPECT_TRUE(water.Modif_Type);
}

// Copying in place needs an item in the other card for each of the source's: 6 onto 3 raises
// EDrxError. The count has to be checked before anything is written, as header, keys and items
// must all stay as they were.
TEST_F(BatchCardCopy, CopyingInPlaceOntoFewerItemsRaisesWithBothCountsAndCopiesNothing)
{
    const auto card = Special_Card();
    const auto other = Three_Item_Card();

    try {
        card->Assign_to_Card(*other, true, false);
        FAIL() << "no error";
    } catch (const EDrxError& e) {
        EXPECT_TRUE(e.Message().contains(u" 6 "_s)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(u" 3"_s)) << e.Message().toStdString();
    }
    EXPECT_EQ(other->Item_Code, u"OTHER"_s);
    EXPECT_EQ(other->Cust_code, 7);
    EXPECT_EQ(Keys(*other), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(other->Card_List->Object(2)->Raw_mat_code, 3);
    EXPECT_DOUBLE_EQ(other->Card_List->Object(2)->Total_qnt, 240);
}

// The expected keys are 1000000000 plus the whole part of the total passing times 100 plus the
// material code: 42.9 for material 50 ends in 4250, 95.7 for material 40 in 9540. Materials with
// nothing passing come first, by code. All keys have ten digits, so text order is number order.
TEST_F(BatchCardCopy, TheOtherCardsGradingListRunsByTotalPassingOverItsOwnItems)
{
    auto card = New_Card();
    Fill_Version_2(*card);
    Card_Item(*card, 40).Itm_Total_Pass = 95.7;
    Card_Item(*card, 50).Itm_Total_Pass = 42.9;
    // An empty list is enough: its presence on the source decides whether the other card gets one,
    // which is then filled from the other card's own items.
    card->Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();
    const auto other = Three_Item_Card();

    card->Assign_to_Card(*other, false, true);

    ASSERT_NE(other->Card_List_By_Grading, nullptr);
    QStringList keys;
    for (const auto& e : *other->Card_List_By_Grading) {
        keys << e.Text;
        EXPECT_EQ(e.Object, other->Card_List->Find(QString::number(e.Object->Raw_mat_code)));
    }
    EXPECT_EQ(keys, (QStringList{u"1000000010"_s, u"1000000020"_s, u"1000000030"_s, u"1000000060"_s,
                                 u"1000004250"_s, u"1000009540"_s}));
}

TEST_F(BatchCardCopy, RebuildingACardWithoutAGradingListDropsTheOtherCardsOne)
{
    auto card = New_Card();
    Fill_Version_2(*card);
    const auto other = Three_Item_Card();
    other->Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();
    // This entry points at an item that the rebuild replaces, so a list left in place would refer
    // to an item the card no longer has.
    other->Card_List_By_Grading->Add(u"10000000"_s, other->Card_List->Object(0));

    card->Assign_to_Card(*other, false, true);

    EXPECT_EQ(other->Card_List_By_Grading, nullptr);
    EXPECT_EQ(other->Card_List->Count(), 6);
}

// The result tells whether the material was absent from the card, not whether it was added: an
// unknown code also returns true, along with one message naming it. Totals follow the card's 8
// units, so 1.5 gives 12.
TEST_F(BatchCardCopy, AddingARawMaterialAddsANewOneSetsAPresentOneOrReportsAnUnknownCode)
{
    struct TCase {
        const char* name;
        bool with_recipe;
        int code;
        double qnt;
        bool want_result;
        int want_count;
        double want_base, want_total;  // of the code's item when there is one
        int want_messages;
    };
    // For cement already present the quantity is rounded, 310.004 to 310, and only the base
    // changes: the total stays at 2400, where 8 units of 310 would make 2480.
    const TCase cases[] = {
        {.name = "pump aid added", .with_recipe = true, .code = 65, .qnt = 1.5, .want_result = true,
         .want_count = 7, .want_base = 1.5, .want_total = 12, .want_messages = 0},
        {.name = "cement present", .with_recipe = true, .code = 10, .qnt = 310.004, .want_result = false,
         .want_count = 6, .want_base = 310, .want_total = 2400, .want_messages = 0},
        {.name = "unknown code", .with_recipe = true, .code = 999, .qnt = 1, .want_result = true, .want_count = 6,
         .want_base = 0, .want_total = 0, .want_messages = 1},
        {.name = "card without a list", .with_recipe = false, .code = 65, .qnt = 1.5, .want_result = true,
         .want_count = 1, .want_base = 1.5, .want_total = 12, .want_messages = 0},
    };
    for (const TCase& c : cases) {
        auto card = New_Card();
        if (c.with_recipe) Fill_Version_2(*card);
        // A second card with the same recipe, not passed to the call, holds the values the other
        // materials must still have.
        auto recipe = New_Card();
        Fill_Version_2(*recipe);
        TMessage_Capture messages;

        EXPECT_EQ(card->Add_RM_2_mix(c.code, c.qnt, u"30MPA"_s), c.want_result) << c.name;

        ASSERT_NE(card->Card_List, nullptr) << c.name;
        EXPECT_EQ(card->Card_List->Count(), c.want_count) << c.name;
        ASSERT_EQ(messages.lines.size(), c.want_messages) << c.name;
        if (c.want_messages) EXPECT_TRUE(messages.lines[0].contains(QString::number(c.code))) << messages.lines[0].toStdString();
        if (TBatch_card_item* it = card->Card_List->Find(QString::number(c.code))) {
            EXPECT_DOUBLE_EQ(it->Base_Qnt, c.want_base) << c.name;
            EXPECT_DOUBLE_EQ(it->Total_qnt, c.want_total) << c.name;
        }
        // The recipe's other materials as they were.
        for (const auto& e : *recipe->Card_List) {
            if (e.Object->Raw_mat_code == c.code || !c.with_recipe) continue;
            const TBatch_card_item& it = Card_Item(*card, e.Object->Raw_mat_code);
            EXPECT_DOUBLE_EQ(it.Base_Qnt, e.Object->Base_Qnt) << c.name << " " << e.Text.toStdString();
            EXPECT_DOUBLE_EQ(it.Total_qnt, e.Object->Total_qnt) << c.name << " " << e.Text.toStdString();
        }
    }
}

TEST_F(BatchCardCopy, AnAddedRawMaterialTakesItsAttributesFromItsRowAndTheCard)
{
    auto card = New_Card();
    // Set before the material is added, because the new item takes the table number from the card.
    card->Screens_tbl = Grading_Screens;
    Fill_Version_2(*card);

    ASSERT_TRUE(card->Add_RM_2_mix(65, 1.5, u"30?PA"_s));

    const TBatch_card_item& it = Card_Item(*card, 65);
    EXPECT_EQ(card->Card_List->Text(6), u"65"_s);
    EXPECT_EQ(it.Owner, card.get());
    EXPECT_EQ(it.Raw_Mat_desc, u"pump aid"_s);
    EXPECT_EQ(it.Raw_Mat_Batched_RM_code, 65);
    EXPECT_EQ(it.RM_TYPE, QChar(u'X'));
    EXPECT_EQ(it.Rm_Modif_grp, 5);
    EXPECT_EQ(it.raw_mat_usage_unit_desc.trimmed(), u"kg"_s);
    EXPECT_EQ(it.Mdo_modif_Mask, u"30?PA"_s);
    EXPECT_EQ(it.Batch_Book_item, Card_Book);
    EXPECT_EQ(it.itm_Screens_tbl, Grading_Screens);
    EXPECT_EQ(it.Bu_Silo_percent, 100);
    EXPECT_DOUBLE_EQ(it.Real_qnt, 1.5);
    EXPECT_EQ(it.SUPP, 0);
}

struct TOperation {
    QString mask;
    int grp = 0;
    QString type;
    double modif = 0;
    bool operator==(const TOperation&) const = default;
};

// googletest finds this through the argument's namespace, so it must stay beside TOperation. A
// failed comparison then prints rows such as 30MPA/3/T/-10.
void PrintTo(const TOperation& o, std::ostream* os)
{
    *os << o.mask.toStdString() << "/" << o.grp << "/" << o.type.toStdString() << "/" << o.modif;
}

// The operations of book 5 version 1.
std::vector<TOperation> Operations()
{
    TDRXQVQuery q;
    // Sorting makes the result independent of the order of insertion; 30?PA comes before 30MPA
    // because the question mark has the lower character code.
    q.SQL.SetText(u"select * from ZU_MODIF_OPERATIONS where MDO_NO = 5 and MDO_VER = 1 "
                  "order by MDO_ITEM_MASK, MDO_RAW_MAT_GRP"_s);
    q.Open();
    std::vector<TOperation> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows.push_back({q.FieldByName(u"MDO_ITEM_MASK"_s).AsString(), Field_Int(q, u"MDO_RAW_MAT_GRP"_s),
                        q.FieldByName(u"MDO_MODIF_TYPE"_s).AsString(), Field_Float(q, u"MDO_MODIF"_s)});
    return rows;
}

// Saving replaces the row with the same book, version, mask and group: the quantity 7 of type F
// becomes -10 of type T. The row with the wider mask 30?PA has another key and stays.
TEST_F(BatchCardCopy, APercentModificationReplacesTheItemsOperationOfItsBook)
{
    const auto card = Special_Card();
    // Added after the card was made, so the card still carries the -10 percent it has from the
    // book.
    env.Exec_Raw(u"insert into ZU_MODIF_OPERATIONS (MDO_NO, MDO_VER, MDO_ITEM_MASK, MDO_RAW_MAT_GRP, MDO_MODIF, "
                 "MDO_MODIF_TYPE) values (5, 1, '30MPA', 3, 7, 'F')"_s);

    card->Save_Modif_Oper(card->get_index_of_RM_code(30));

    EXPECT_EQ(Operations(), (std::vector<TOperation>{{u"30?PA"_s, 3, u"T"_s, -10}, {u"30MPA"_s, 3, u"T"_s, -10}}));
}

// A material split over silos has an item per silo but one operation. Saving either item stores
// the sum, 2 + 3 = 5, and the second save replaces the first row, so neither a second row nor a 10
// may appear.
TEST_F(BatchCardCopy, AQuantityModificationStoresTheSumOverTheMaterialsSilosAndOnlyForAPositionInTheList)
{
    auto card = New_Card();
    card->Card_List = std::make_unique<TBatch_card_list>();
    for (const auto& [key, modif] : {std::pair{u"10"_s, 2.0}, std::pair{u"10_2"_s, 3.0}}) {
        auto it = std::make_unique<TBatch_card_item>(card.get());
        it->Raw_mat_code = 10;
        it->Modif = modif;
        it->Mdo_No = Special_Book;
        it->Mdo_Ver = 1;
        it->Active_modif_grp = 1;
        card->Card_List->Add(key, std::move(it));
    }
    // Another material's 9 must stay out of the sum. It also makes the list three long, so
    // position 3 below is the first one past the end.
    Add_Card_Item(*card, {.rm = 30, .base = 180}).Modif = 9;

    for (int position : {99, -1, 3}) card->Save_Modif_Oper(position);
    EXPECT_TRUE(Operations().empty());

    card->Save_Modif_Oper(0);
    card->Save_Modif_Oper(1);
    EXPECT_EQ(Operations(), (std::vector<TOperation>{{u"30MPA"_s, 1, u"F"_s, 5}}));
}

// Replacing is one unit: when the new row is refused, the removal of the old one must not last.
// The row with 7 is therefore still there after the error.
TEST_F(BatchCardCopy, AFailingInsertKeepsTheOldOperationAndReachesTheCaller)
{
    const auto card = Special_Card();
    // The row has to go in before the trigger exists, since the trigger refuses inserts into this
    // table from then on.
    env.Exec_Raw(u"insert into ZU_MODIF_OPERATIONS (MDO_NO, MDO_VER, MDO_ITEM_MASK, MDO_RAW_MAT_GRP, MDO_MODIF, "
                 "MDO_MODIF_TYPE) values (5, 1, '30MPA', 3, 7, 'F');"
                 "create trigger refuse before insert on ZU_MODIF_OPERATIONS "
                 "begin select raise(abort, 'refused'); end"_s);

    EXPECT_THROW(card->Save_Modif_Oper(card->get_index_of_RM_code(30)), EDb_Error);

    EXPECT_EQ(Operations(), (std::vector<TOperation>{{u"30?PA"_s, 3, u"T"_s, -10}, {u"30MPA"_s, 3, u"F"_s, 7}}));
}

}  // namespace

// A card copied onto itself keeps its materials, folds its modifications and keeps a grading
// list over its own items.
TEST_F(BatchCardCopy, ACardCopiedOntoItselfKeepsItsItemsAndFoldsTheirModifications)
{
    Load_Customer_100_Mix(env);
    // Source and destination are one object here, so a rebuild must not empty the destination
    // before reading from it.
    for (const bool rebuild : {true, false}) {
        SCOPED_TRACE(rebuild ? "rebuild" : "in place");
        auto card = New_Card();
        card->Cust_code = Special_Cust;
        card->SilentMode = true;
        ASSERT_EQ(card->Calc_qnt(), 0);
        card->Calc_Cost(true);
        card->Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();

        card->Assign_to_Card(*card, true, rebuild);

        EXPECT_EQ(Keys(*card), (QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s, u"50"_s, u"60"_s}));
        for (const auto& e : *card->Card_List) EXPECT_EQ(e.Object->Owner, card.get());
        const TBatch_card_item& water = Card_Item(*card, 30);
        // Folded once the base is 162; folded twice it would be 145.8.
        EXPECT_DOUBLE_EQ(water.Base_Qnt, 162);
        EXPECT_DOUBLE_EQ(water.Modif_Percent, 0);
        EXPECT_DOUBLE_EQ(water.Total_qnt, 1296);
        EXPECT_EQ(card->Item_Code, u"30MPA"_s);
        EXPECT_NEAR(card->Total_Cost, 2192, 1e-9);
        ASSERT_NE(card->Card_List_By_Grading, nullptr);
        ASSERT_EQ(card->Card_List_By_Grading->Count(), 6);
        for (const auto& e : *card->Card_List_By_Grading)
            EXPECT_EQ(e.Object, card->Card_List->Find(QString::number(e.Object->Raw_mat_code)));
    }
}
