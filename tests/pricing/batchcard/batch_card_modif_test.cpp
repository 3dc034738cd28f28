/*
 * Tests how a modification book changes the quantities of a batch card, both when the card's own
 * calculation applies the book and when Modify_book is called directly. Many tests take a card
 * filled by Version_2_Card, store a book with dated versions, apply it and then compare base,
 * change and total per material. One table leaves stored books aside and drives single operations
 * through Do_Modif_oper. The closing tests check the start date of a version over both database
 * paths and read stored texts with trailing blanks. The figures that recur are 180 water, 800 sand
 * and 1000 gravel per unit, at 8 units.
 */
#include "tests/support/batch_card_fixture.h"

#include "foundation/util/date_time.h"

#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

// A TDateTime counts days, so this is the step that puts a version just past the calculation time.
constexpr TDateTime Minute = 1.0 / 1440;

// Adds a card that is filled directly instead of through Calc_qnt, so a test can apply one book to
// known quantities, and a count of the rows saved.
class BatchCardModif : public TBatch_Card_Fixture {
protected:
    // Version 2 of the general mix at 8 units, computed, its items in their modification groups.
    static std::unique_ptr<TBatch_card> Version_2_Card(const QString& item = u"30MPA"_s)
    {
        auto card = New_Card(item);
        Fill_Version_2(*card);
        // The groups decide what a group operation reaches. Sand (40) and gravel (50) share group
        // 4, so an amount aimed at that group is split between them, while the other four
        // materials each stand alone.
        for (const auto& [rm, grp] : {std::pair{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 4}, {60, 5}})
            Card_Item(*card, rm).Rm_Modif_grp = grp;
        return card;
    }
    int Saved_Rows() const
    {
        // The filter is on MCT_DATETIME alone, so the rows of any card saved under that value are
        // counted together. A test that loops has to allow for rows from an earlier pass.
        return Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP where MCT_DATETIME = 734501"_s).toInt();
    }
};

// Calc_qnt has to pick up the book by itself here. With a row quantity of 1 the book takes 10
// percent, 18, off the 180 of water, and its set-off gives these 18 to sand and gravel in the
// proportion 800:1000, so 8 and 10. With 2 the change doubles to -36, which gives 144, 816 and
// 1020.
TEST_F(BatchCardModif, Customer100sMixAppliesItsBookWithTheRowsQuantityAsFactor)
{
    struct TCase {
        double book_qnt = 0;
        double water = 0;
        double sand = 0;
        double gravel = 0;
    };
    Load_Customer_100_Mix(env);
    for (const TCase& c : {TCase{.book_qnt = 1, .water = 162, .sand = 808, .gravel = 1010},
                           TCase{.book_qnt = 2, .water = 144, .sand = 816, .gravel = 1020}}) {
        // The quantity in the mix row that names the book becomes the factor of the change, so it
        // must be written before Calc_qnt loads the mix.
        env.Exec_Raw(u"update ZU_BBK_MIX_COMP set BBC_QNT = %1 where BBC_MOD_BOOK = 5"_s.arg(Sql_Num(c.book_qnt)));
        auto card = New_Card();
        card->Cust_code = Special_Cust;
        ASSERT_EQ(card->Calc_qnt(), 0) << c.book_qnt;
        // Version 1 is that of the customer's mix; the general mix would give version 2 at this
        // time.
        EXPECT_EQ(card->C_Ver, 1);
        EXPECT_EQ(card->W_order_code, 3);
        // Cement, ash and plasticizer keep the figures of the general mix, 300, 100 and 4 per
        // unit, times 8.
        const std::pair<int, double> totals[] = {{10, 2400}, {20, 800}, {30, c.water * 8},
                                                 {40, c.sand * 8}, {50, c.gravel * 8}, {60, 32}};
        for (const auto& [rm, total] : totals) EXPECT_DOUBLE_EQ(Card_Item(*card, rm).Total_qnt, total) << rm;

        // The load folds the book's change into the base; the item keeps how it was changed.
        const TBatch_card_item& water = Card_Item(*card, 30);
        EXPECT_DOUBLE_EQ(water.Base_Qnt, c.water);
        EXPECT_DOUBLE_EQ(water.Modif, 0);
        EXPECT_TRUE(water.Modif_Type);
        // The item keeps the rate as the book states it, without the factor: it is -10 in the
        // second case too, where the water drops by 20 percent.
        EXPECT_DOUBLE_EQ(water.Modif_Percent, -10);
        EXPECT_EQ(water.Mdo_No, Special_Book);
        EXPECT_EQ(water.Mdo_Ver, 1);
        const TBatch_card_item& sand = Card_Item(*card, 40);
        EXPECT_DOUBLE_EQ(sand.Base_Qnt, c.sand);
        // Sand was changed by the set-off, which is an amount, so there is no percentage although
        // the book number is set.
        EXPECT_FALSE(sand.Modif_Type);
        EXPECT_DOUBLE_EQ(sand.Modif_Percent, 0);
        EXPECT_EQ(sand.Mdo_No, Special_Book);
        // Untouched by the book, but of its version.
        EXPECT_EQ(Card_Item(*card, 10).Mdo_No, 0);
        EXPECT_EQ(Card_Item(*card, 10).Mdo_Ver, 1);
        card->close(true);
    }
}

// The factor is 1, so a matching mask gives 162 and 808, and a mask that does not match leaves 180
// and 800. 30XPA matches as well as 30MPA, so one position of the mask accepts different
// characters. A mismatch is no error: the result is 0 either way.
TEST_F(BatchCardModif, TheBookChangesTheCardOnlyWhenItsMaskMatchesTheTrimmedItemCode)
{
    Load_Customer_100_Mix(env);
    struct TCase {
        QString item{};
        double water = 0;
        double sand = 0;
    };
    const TCase cases[] = {
        {.item = u"30MPA"_s, .water = 162, .sand = 808},
        {.item = u"30XPA"_s, .water = 162, .sand = 808},
        {.item = u" 30MPA "_s, .water = 162, .sand = 808},
        {.item = u"40MPA"_s, .water = 180, .sand = 800},
        // The mask is longer than the code.
        {.item = u"30MP"_s, .water = 180, .sand = 800},
        // Case counts.
        {.item = u"30mpa"_s, .water = 180, .sand = 800},
    };
    for (const TCase& c : cases) {
        auto card = Version_2_Card(c.item);
        ASSERT_EQ(card->Modify_book(Special_Book, 1, true, false), 0);
        // The call trims the code on the card itself, so the caller finds the blanks gone
        // afterwards.
        EXPECT_EQ(card->Item_Code, c.item.trimmed());
        EXPECT_DOUBLE_EQ(Card_Item(*card, 30).Total_qnt, c.water * 8) << c.item.toStdString();
        EXPECT_DOUBLE_EQ(Card_Item(*card, 40).Total_qnt, c.sand * 8) << c.item.toStdString();
        // Recomputed without folding.
        EXPECT_DOUBLE_EQ(Card_Item(*card, 30).Base_Qnt, 180);
        // The change stays apart from the base: a match leaves water at base 180 and change -18,
        // which still totals 162 x 8 = 1296.
        EXPECT_DOUBLE_EQ(Card_Item(*card, 30).Modif, c.water - 180);
    }
}

// The leading blank must appear in the log line, although Item_Code has lost it once the call
// returns. The line therefore shows the code as it was handed in.
TEST_F(BatchCardModif, TheBookIsLoggedBeforeTheItemCodeIsTrimmed)
{
    Log_Calc_Mix();
    Load_Customer_100_Mix(env);
    auto card = Version_2_Card(u" 30MPA"_s);
    card->Modify_book(Special_Book, 2.5, true, false);
    EXPECT_TRUE(Calc_Mix_Log().contains(u"Modif_book:5,Factor:2.5Item= 30MPA,load#:734501,Batch book:7,Calc_qty=8"_s))
        << Calc_Mix_Log().join(u"\n"_s).toStdString();
}

// The start date is inclusive, and the latest active version wins. Version 2 dated at Card_Day
// gives 180 less 20 percent, 144. If it starts a minute later, version 1 applies and gives 162. If
// both start later, water stays at 180.
TEST_F(BatchCardModif, AVersionIsActiveFromItsDateOn)
{
    struct TCase {
        TDateTime v1 = 0;
        TDateTime v2 = 0;
        int want_ver = 0;
        double water = 0;
    };
    const TCase cases[] = {
        {.v1 = Encode_Date(2024, 1, 1), .v2 = Card_Day, .want_ver = 2, .water = 144},
        {.v1 = Encode_Date(2024, 1, 1), .v2 = Card_Day + Minute, .want_ver = 1, .water = 162},
        {.v1 = Card_Day + Minute, .v2 = Card_Day + 2 * Minute, .want_ver = 0, .water = 180},
    };
    int book = 10;
    for (const TCase& c : cases) {
        // A new book for each case keeps the versions of earlier cases out of the choice.
        ++book;
        Add_Modif_Book(env, book, u"G"_s);
        Add_Modif_Version(env, book, 1, c.v1, {{.mask = u"30MPA"_s, .grp = 3, .modif = -10, .type = u"T"_s}});
        Add_Modif_Version(env, book, 2, c.v2, {{.mask = u"30MPA"_s, .grp = 3, .modif = -20, .type = u"T"_s}});
        auto card = Version_2_Card();
        ASSERT_EQ(card->Modify_book(book, 1, true, false), 0);
        EXPECT_DOUBLE_EQ(Card_Item(*card, 30).Real_qnt, c.water) << c.want_ver;
        // The version number is stamped on all items of the card, including those the book does
        // not change, and is 0 when no version is active.
        for (const auto& e : *card->Card_List) EXPECT_EQ(e.Object->Mdo_Ver, c.want_ver) << e.Text.toStdString();
    }
}

TEST_F(BatchCardModif, ABookWithoutAValidVersionStillRecomputesTheCardAndSavesItUnlessSilent)
{
    Add_Modif_Book(env, 8, u"G"_s);
    Add_Modif_Version(env, 8, 1, Card_Day + 1, {{.mask = u"30MPA"_s, .grp = 3, .modif = -10, .type = u"T"_s}});
    // The silent pass goes first, because it expects no rows and would otherwise run after the six
    // of the saving pass.
    for (const bool silent : {true, false}) {
        auto card = Version_2_Card();
        card->SilentMode = silent;
        // Changing the base of a computed card makes the recomputation visible: 310 x 8 = 2480
        // instead of 2400.
        Card_Item(*card, 10).Base_Qnt = 310;
        ASSERT_EQ(card->Modify_book(8, 1, true, false), 0);
        EXPECT_DOUBLE_EQ(Card_Item(*card, 10).Total_qnt, 2480);
        EXPECT_DOUBLE_EQ(Card_Item(*card, 30).Total_qnt, 1440);
        EXPECT_EQ(Saved_Rows(), silent ? 0 : 6) << silent;
    }
}

// The card must not be touched when the book does not exist. A recomputation would turn the edited
// base of 310 into a total of 2480, and stamping the items would overwrite version 4, so both
// values would give it away.
TEST_F(BatchCardModif, AMissingBookGives99AndLeavesTheCardAsItWas)
{
    auto card = Version_2_Card();
    TBatch_card_item& cement = Card_Item(*card, 10);
    cement.Base_Qnt = 310;
    cement.Mdo_Ver = 4;
    EXPECT_EQ(card->Modify_book(99, 1, true, false), 99);
    EXPECT_DOUBLE_EQ(cement.Total_qnt, 2400);
    EXPECT_EQ(cement.Mdo_Ver, 4);
    EXPECT_EQ(cement.Active_modif_grp, 0);
    EXPECT_EQ(Saved_Rows(), 0);
}

// The main change adds 10 percent to water, +18. The set-off on group 4 is that change times
// mul/div, split 800:1000 over sand and gravel: -1/1 gives -8 and -10, 1/2 gives +4 and +5. If
// either part is 0 the ratio becomes 1/1 as a whole, hence +8 and +10 even where the multiplier is
// -1. Group 7 has no items, so the change is 0, no set-off follows and sand keeps book number 0.
TEST_F(BatchCardModif, ASetOffFollowsANonZeroChangeAtItsRatioWhenBothPartsAreSet)
{
    struct TCase {
        const char* name = "";
        int grp = 3;
        int mul = 0;
        int div = 0;
        double water = 0;
        double sand = 0;
        double gravel = 0;
        int sand_book = 0;  // Mdo_No of sand
    };
    const TCase cases[] = {
        {.name = "-1/1 takes back", .mul = -1, .div = 1, .water = 198, .sand = 792, .gravel = 990, .sand_book = 9},
        {.name = "1/2", .mul = 1, .div = 2, .water = 198, .sand = 804, .gravel = 1005, .sand_book = 9},
        {.name = "no divisor: 1/1", .mul = -1, .div = 0, .water = 198, .sand = 808, .gravel = 1010, .sand_book = 9},
        {.name = "no multiplier: 1/1", .mul = 0, .div = 2, .water = 198, .sand = 808, .gravel = 1010, .sand_book = 9},
        {.name = "nothing changed", .grp = 7, .mul = -1, .div = 1, .water = 180, .sand = 800, .gravel = 1000},
    };
    int version = 0;
    Add_Modif_Book(env, 9, u"G"_s);
    for (const TCase& c : cases) {
        ++version;
        // The cases share one book. Each adds a version dated a day after the previous one, so the
        // newest active version is the case's own.
        Add_Modif_Version(env, 9, version, Encode_Date(2024, 1, version),
                          {{.mask = u"30MPA"_s, .grp = c.grp, .modif = 10, .type = u"T"_s, .set_off = 4,
                            .mul = c.mul, .div = c.div}});
        auto card = Version_2_Card();
        ASSERT_EQ(card->Modify_book(9, 1, true, false), 0);
        EXPECT_DOUBLE_EQ(Card_Item(*card, 30).Real_qnt, c.water) << c.name;
        EXPECT_DOUBLE_EQ(Card_Item(*card, 40).Real_qnt, c.sand) << c.name;
        EXPECT_DOUBLE_EQ(Card_Item(*card, 50).Real_qnt, c.gravel) << c.name;
        EXPECT_EQ(Card_Item(*card, 40).Mdo_No, c.sand_book) << c.name;
    }
}

// Folding adds an item's present change to its base and clears the change. It takes both a
// per-material book and the save flag: water then goes from 180 and 5 to 185 and 0. In the other
// two cases it keeps 180 and 5. The total is 185 x 8 = 1480 either way.
TEST_F(BatchCardModif, APerMaterialBookFoldsEveryItemFirstWhenItsChangeIsSaved)
{
    // "f": the type compares without regard to case. Book 16 changes cement's group instead.
    Add_Modif_Book(env, 6, u"f"_s);
    Add_Modif_Version(env, 6, 1, Encode_Date(2024, 1, 1), {{.mask = u"30M?A"_s, .grp = 10, .modif = 20, .type = u"A"_s}});
    Add_Modif_Book(env, 16, u"G"_s);
    Add_Modif_Version(env, 16, 1, Encode_Date(2024, 1, 1), {{.mask = u"30M?A"_s, .grp = 1, .modif = 20, .type = u"A"_s}});
    struct TCase {
        int book = 0;
        bool save = false;
        bool folds = false;
        // What the book addressed the item by: the material code 10 for a per-material book, the
        // modification group 1 for a group book.
        int cement_grp = 0;
        QString cement_mask{};
    };
    const TCase cases[] = {
        {.book = 6, .save = true, .folds = true, .cement_grp = 10, .cement_mask = u"30M?A"_s},
        {.book = 6, .save = false, .folds = false, .cement_grp = 10, .cement_mask = u"30MPA"_s},
        {.book = 16, .save = true, .folds = false, .cement_grp = 1, .cement_mask = u"30MPA"_s},
    };
    for (const TCase& c : cases) {
        auto card = Version_2_Card();
        TBatch_card_item& water = Card_Item(*card, 30);
        // A change left from before and marked as a percentage gives the folding an amount to move
        // and a type to reset.
        water.Modif = 5;
        water.Modif_Type = true;
        ASSERT_EQ(card->Modify_book(c.book, 1, false, c.save), 0);
        const TBatch_card_item& cement = Card_Item(*card, 10);
        // Cement's own change comes after the folding and so remains visible as 20: (300 + 20) x 8
        // = 2560.
        EXPECT_DOUBLE_EQ(cement.Modif, 20) << c.book << c.save;
        EXPECT_DOUBLE_EQ(cement.Total_qnt, 2560) << c.book << c.save;
        EXPECT_EQ(cement.Active_modif_grp, c.cement_grp);
        EXPECT_EQ(cement.Mdo_No, c.book);
        EXPECT_EQ(cement.Mdo_modif_Mask, c.cement_mask) << c.book << c.save;
        EXPECT_DOUBLE_EQ(water.Base_Qnt, c.folds ? 185 : 180) << c.book << c.save;
        EXPECT_DOUBLE_EQ(water.Modif, c.folds ? 0 : 5) << c.book << c.save;
        EXPECT_EQ(water.Modif_Type, !c.folds);
        EXPECT_EQ(water.Mdo_No, c.folds ? 6 : 0);
        EXPECT_DOUBLE_EQ(water.Total_qnt, 1480);
    }
}

// The silo's group counts when the item has both a silo number and a silo group. Sand has both and
// takes 9. Gravel has a silo without a group and falls back to its material's 4, and water has a
// silo group but no silo number and falls back to 3.
TEST_F(BatchCardModif, AGroupBookAddressesASilosGroupBeforeTheMaterials)
{
    Add_Modif_Book(env, 8, u"G"_s);
    auto card = Version_2_Card();
    TBatch_card_item& sand = Card_Item(*card, 40);
    sand.Phis_Silo_num = 2;
    sand.Phis_Silo_modif_grp = 9;
    TBatch_card_item& gravel = Card_Item(*card, 50);
    gravel.Phis_Silo_num = 3;
    TBatch_card_item& water = Card_Item(*card, 30);
    water.Phis_Silo_modif_grp = 9;
    // The book has no version here; the active groups are assigned all the same.
    ASSERT_EQ(card->Modify_book(8, 1, true, false), 0);
    EXPECT_EQ(sand.Active_modif_grp, 9);
    EXPECT_EQ(gravel.Active_modif_grp, 4);
    EXPECT_EQ(water.Active_modif_grp, 3);
}

// An item as it stands before the operation. The real quantity is given separately instead of
// being derived from base and modif: one case has a change of 2 but a real quantity of 0, and
// there nothing is distributed.
struct TOper_Item {
    int rm = 0;
    double base = 0;
    double modif = 0;
    double real = 0;
    int grp = 0;
    int silo_percent = 100;
};

// The state of an item after the operation. The defaults for type, percentage and book describe an
// item that was passed over.
struct TOper_Want {
    int rm = 0;
    double base = 0;
    double modif = 0;
    bool type = false;
    double percent = 0;
    int book = 0;  // Mdo_No
};

// One call of Do_Modif_oper with the card before and after it. grp is a material code when fixed
// is set and a modification group otherwise; want_count shows whether a material was added.
struct TOper_Case {
    const char* name = "";
    std::vector<TOper_Item> items{};
    bool fixed = false;
    bool percent = false;
    bool add = false;
    int grp = 0;
    double qnt = 0;
    double factor = 1;
    double want_sum = 0;
    std::vector<TOper_Want> want{};
    int want_count = 1;
};

// An earlier change is folded into the base before the new one is made, and a reduction stops at
// zero: -150 percent of 200 is held to -200. The returned sum differs by kind. The group
// percentage returns the unclamped -300, while amounts return what was really taken, such as -12
// for -30 on a quantity of 12.
TEST_F(BatchCardModif, OneOperationChangesItsItemsAndReturnsTheirSum)
{
    // The group percentage is rounded to one decimal: 213 x -10.3% x 2 = -43.878 becomes -43.9.
    // The material percentage 333 x 3.33% = 11.0889 keeps three, 11.089. An amount is not rounded:
    // 0.1234 at a silo share of 30 percent is 0.03702. A group amount of 30 over 100 and 50 splits
    // into 20 and 10. A missing material is added for a positive amount when add is set, here with
    // 5 x 2 = 10.
    const std::vector<TOper_Case> cases = {
        {.name = "group percentage",
         .items = {{.rm = 30, .base = 200, .real = 200, .grp = 3}},
         .percent = true, .grp = 3, .qnt = -10, .want_sum = -20,
         .want = {{.rm = 30, .base = 200, .modif = -20, .type = true, .percent = -10, .book = 6}}},
        {.name = "a clamped group percentage returns the unclamped sum",
         .items = {{.rm = 30, .base = 200, .real = 200, .grp = 3}},
         .percent = true, .grp = 3, .qnt = -150, .want_sum = -300,
         .want = {{.rm = 30, .base = 200, .modif = -200, .type = true, .percent = -150, .book = 6}}},
        {.name = "group percentage on the folded earlier change, times the factor, R1",
         .items = {{.rm = 30, .base = 200, .modif = 13, .real = 213, .grp = 3}},
         .percent = true, .grp = 3, .qnt = -10.3, .factor = 2, .want_sum = -43.9,
         .want = {{.rm = 30, .base = 213, .modif = -43.9, .type = true, .percent = -10.3, .book = 6}}},
        {.name = "group amount in proportion to the quantities",
         .items = {{.rm = 40, .base = 100, .real = 100, .grp = 4}, {.rm = 50, .base = 50, .real = 50, .grp = 4},
                   {.rm = 30, .base = 180, .real = 180, .grp = 3}},
         .grp = 4, .qnt = 30, .want_sum = 30,
         .want = {{.rm = 40, .base = 100, .modif = 20, .book = 6}, {.rm = 50, .base = 50, .modif = 10, .book = 6},
                  {.rm = 30, .base = 180}},
         .want_count = 3},
        {.name = "a clamped group amount returns the clamped sum",
         .items = {{.rm = 40, .base = 10, .modif = 2, .real = 12, .grp = 4}},
         .grp = 4, .qnt = -30, .want_sum = -12,
         .want = {{.rm = 40, .base = 12, .modif = -12, .book = 6}}},
        {.name = "group amount over no quantity",
         .items = {{.rm = 40, .base = 0, .modif = 2, .real = 0, .grp = 4}},
         .grp = 4, .qnt = 30, .want_sum = 0,
         .want = {{.rm = 40, .base = 0, .modif = 2}}},
        {.name = "material percentage rounded by magnitude",
         .items = {{.rm = 10, .base = 333, .real = 333}},
         .fixed = true, .percent = true, .grp = 10, .qnt = 3.33, .want_sum = 11.089,
         .want = {{.rm = 10, .base = 333, .modif = 11.089, .type = true, .percent = 3.33, .book = 6}}},
        {.name = "material amount by the silo's share, unrounded",
         .items = {{.rm = 10, .base = 300, .modif = 4, .real = 304, .silo_percent = 30}},
         .fixed = true, .grp = 10, .qnt = 0.1234, .want_sum = 0.03702,
         .want = {{.rm = 10, .base = 304, .modif = 0.03702, .book = 6}}},
        {.name = "material amount clamped",
         .items = {{.rm = 10, .base = 300, .real = 300}},
         .fixed = true, .grp = 10, .qnt = -500, .want_sum = -300,
         .want = {{.rm = 10, .base = 300, .modif = -300, .book = 6}}},
        {.name = "a missing material added for an amount",
         .items = {{.rm = 10, .base = 300, .real = 300}},
         .fixed = true, .add = true, .grp = 65, .qnt = 5, .factor = 2, .want_sum = 10,
         .want = {{.rm = 65, .base = 0, .modif = 10, .book = 6}}, .want_count = 2},
        {.name = "a missing material not added without leave",
         .items = {{.rm = 10, .base = 300, .real = 300}},
         .fixed = true, .grp = 65, .qnt = 5},
        {.name = "a missing material not added for a percentage",
         .items = {{.rm = 10, .base = 300, .real = 300}},
         .fixed = true, .percent = true, .add = true, .grp = 65, .qnt = 5},
        {.name = "a missing material not added for a negative amount",
         .items = {{.rm = 10, .base = 300, .real = 300}},
         .fixed = true, .add = true, .grp = 65, .qnt = -5},
    };
    for (const TOper_Case& c : cases) {
        auto card = New_Card();
        for (const TOper_Item& i : c.items) {
            TBatch_card_item& it = Add_Card_Item(*card, {.rm = i.rm, .base = i.base, .real = i.real});
            it.Modif = i.modif;
            it.Active_modif_grp = i.grp;
            it.Bu_Silo_percent = i.silo_percent;
        }
        // Book 6 and version 2 are passed as plain numbers and need no stored book; they come back
        // in Mdo_No and Mdo_Ver of the changed items.
        const double sum =
            card->Do_Modif_oper(c.fixed, c.percent, c.add, false, 6, 2, c.grp, c.qnt, c.factor, u"30?PA"_s);
        // The tolerance covers products such as 0.1234 x 0.3, which have no exact double.
        EXPECT_NEAR(sum, c.want_sum, 1e-9) << c.name;
        EXPECT_EQ(card->Card_List->Count(), c.want_count) << c.name;
        for (const TOper_Want& w : c.want) {
            const TBatch_card_item& it = Card_Item(*card, w.rm);
            EXPECT_DOUBLE_EQ(it.Base_Qnt, w.base) << c.name;
            EXPECT_NEAR(it.Modif, w.modif, 1e-9) << c.name;
            EXPECT_EQ(it.Modif_Type, w.type) << c.name;
            EXPECT_DOUBLE_EQ(it.Modif_Percent, w.percent) << c.name;
            EXPECT_EQ(it.Mdo_No, w.book) << c.name;
            // The version is stamped together with the book, so an item that was passed over shows
            // 0 for both.
            EXPECT_EQ(it.Mdo_Ver, w.book ? 2 : 0) << c.name;
        }
    }
}

TEST_F(BatchCardModif, AnAddedMaterialTakesItsRowOfTheRawMaterials)
{
    auto card = New_Card();
    // Set before the operations, because a new item copies the card's value when it is made.
    card->Screens_tbl = 3150;
    // The amount 5 times the factor 2 gives 10 per unit. The new item gets its total for the 8
    // units, 80, at once, without a further calculation of the card.
    EXPECT_DOUBLE_EQ(card->Do_Modif_oper(true, false, true, false, 6, 2, 65, 5, 2, u"30?PA"_s), 10);
    EXPECT_DOUBLE_EQ(card->Do_Modif_oper(true, false, true, false, 6, 2, 60, 1, 1, u"30?PA"_s), 1);
    const TBatch_card_item& aid = Card_Item(*card, 65);
    EXPECT_EQ(aid.Owner, card.get());
    EXPECT_EQ(aid.Raw_Mat_desc, u"pump aid"_s);
    EXPECT_EQ(aid.Raw_Mat_Batched_RM_code, 65);
    EXPECT_EQ(aid.raw_mat_mix_unit_desc.trimmed(), u"kg"_s);
    EXPECT_EQ(aid.RM_Density_volume_unit, 4);
    EXPECT_EQ(aid.Rm_Modif_grp, 5);
    // The active group is the material's own modification group, not the code 65 by which the
    // operation addressed it.
    EXPECT_EQ(aid.Active_modif_grp, 5);
    EXPECT_TRUE(aid.RM_TYPE.isNull());
    EXPECT_EQ(aid.Batch_Book_item, 0);
    EXPECT_EQ(aid.Bu_Silo_percent, 100);
    EXPECT_EQ(aid.itm_Screens_tbl, 3150);
    EXPECT_EQ(aid.Mdo_modif_Mask, u"30?PA"_s);
    EXPECT_EQ(aid.Mdo_Ver, 2);
    EXPECT_DOUBLE_EQ(aid.Real_qnt, 10);
    EXPECT_DOUBLE_EQ(aid.Total_qnt, 80);
    // Dosed against other materials: its quantities wait for the recipe's calculation.
    const TBatch_card_item& plasticizer = Card_Item(*card, 60);
    EXPECT_EQ(plasticizer.Related_Rm_Grp, 1);
    EXPECT_EQ(plasticizer.factor_mult, 1);
    EXPECT_EQ(plasticizer.factor_div, 100);
    // Adding a material leaves this list empty, in contrast to an item that is loaded with its
    // recipe.
    EXPECT_TRUE(plasticizer.Related_rm_codes_list.isEmpty());
    EXPECT_DOUBLE_EQ(plasticizer.Real_qnt, 0);
    EXPECT_DOUBLE_EQ(plasticizer.Modif, 1);
}

}  // namespace

namespace {

// Does without the shared fixture, because the test opens its own database on the path it gets as
// parameter.
class BatchCardModifPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    // The code table caches are not tied to one database, so they are emptied on both sides of a
    // test to keep lines read on one path from serving the next.
    void SetUp() override { Reset_Code_Table_Caches(); }
    void TearDown() override { Reset_Code_Table_Caches(); }
};

}  // namespace

// Both paths: the bound date makes a book version dated at the calculation time active.
TEST_P(BatchCardModifPaths, ABookVersionDatedAtTheCalculationTimeApplies)
{
    TDb_Env env(GetParam());
    Load_Batch_World(env);
    Load_Customer_100_Mix(env);
    // This version starts exactly at the calculation time. If the comparison missed equality on
    // one of the paths, version 1 would apply and water would be 162. With version 2 the 20
    // percent take off 36, which sand and gravel get as 16 and 20.
    Add_Modif_Version(env, Special_Book, 2, Card_Day,
                      {{.mask = u"30?PA"_s, .grp = 3, .modif = -20, .type = u"T"_s, .set_off = 4, .mul = -1, .div = 1}});
    TBatch_card card;
    card.Item_Code = u"30MPA"_s;
    card.Batch_book = Card_Book;
    card.Cust_code = Special_Cust;
    card.Prod_qnt = Card_Qnt;
    card.Calc_datetime = Card_Day;
    card.SilentMode = true;
    ASSERT_EQ(card.Calc_qnt(), 0);
    EXPECT_DOUBLE_EQ(Card_Item(card, 30).Total_qnt, 144 * 8);
    EXPECT_DOUBLE_EQ(Card_Item(card, 40).Total_qnt, 816 * 8);
    EXPECT_EQ(Card_Item(card, 30).Mdo_Ver, 2);
    card.close(false);
}

// The path's name becomes part of the test name, so a failure shows which path it happened on.
INSTANTIATE_TEST_SUITE_P(Paths, BatchCardModifPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

// Book and operation texts are read without their trailing blanks (as a CHAR column gives them
// back): the mask still matches, "T " is still a percentage and "F " a per-material book, in
// the book of a load and in the book of returned concrete alike.
TEST_F(BatchCardModif, StoredTextsWithTrailingBlanksReadAsWithout)
{
    struct TCase {
        const char* name;
        QString book_type;
        TModif_Oper oper;
    };
    // A misread text would show in the result, which is 180 less 10 percent, 162. Taken as an
    // amount, the change would give 170; with an unmatched mask, or with 30 taken for a group,
    // water would stay at 180.
    const TCase cases[] = {
        {"mask", u"G"_s, {.mask = u"30?PA "_s, .grp = 3, .modif = -10, .type = u"T"_s}},
        {"percentage", u"G"_s, {.mask = u"30?PA"_s, .grp = 3, .modif = -10, .type = u"T "_s}},
        {"per-material book", u"F  "_s, {.mask = u"30?PA"_s, .grp = 30, .modif = -10, .type = u"T"_s}},
    };
    int book = 20;
    for (const TCase& c : cases) {
        ++book;
        Add_Modif_Book(env, book, c.book_type);
        Add_Modif_Version(env, book, 1, Encode_Date(2024, 1, 1), {c.oper});
        for (const bool on_ret : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (on_ret ? ", returned" : ", load"));
            // Each pass has its own card, so neither kind of change starts from quantities the
            // other has altered.
            auto card = Version_2_Card();
            ASSERT_EQ(on_ret ? card->Modify_book_on_ret(book, 1, false) : card->Modify_book(book, 1, false, false), 0);
            EXPECT_DOUBLE_EQ(Card_Item(*card, 30).Real_qnt, 162);
            EXPECT_DOUBLE_EQ(Card_Item(*card, 30).Total_qnt, 162 * 8);
            EXPECT_TRUE(Card_Item(*card, 30).Modif_Type);
            card->close(true);
        }
    }
}
