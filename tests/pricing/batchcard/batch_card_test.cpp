/*
 * Checks the parts of a batch card that work on its items in memory, and the clearing of its saved
 * rows on close. Cards are built with the fixture helpers; look-ups, sorting and closing are then
 * compared by index, pointer or table content. log_mix writes only after Log_Calc_Mix has switched
 * the calculation log on, so the logging tests depend on that order of calls.
 */
#include "tests/support/batch_card_fixture.h"

#include <QStringList>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

class BatchCard : public TBatch_Card_Fixture {
protected:
    // Saved rows: plant, stamp and item of each.
    static QString Saved()
    {
        return Sql_Value(u"select group_concat(MCT_PLANT_NO || '/' || MCT_DATETIME || '/' || MCT_ITEM_CODE, ' ') "
                         "from (select * from ZU_TEMP_MIX_COMP order by rowid)"_s)
            .toString();
    }
    // One row has the card's plant, stamp and item; the other three each change one of plant, item
    // and stamp, so a test can tell which columns a delete looks at.
    void Add_Saved_Rows() const
    {
        env.Exec_Raw(u"insert into ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME, MCT_ITEM_CODE, MCT_RM_CODE) values "
                     "(1, 734501, '30MPA', 10), (2, 734501, '30MPA', 10), (1, 734501, '40MPA', 0), "
                     "(1, 734502, '30MPA', 10)"_s);
    }
};

}  // namespace

TEST_F(BatchCard, CreateKeepsZeroQuantitiesAndStartsWithoutItems)
{
    const TBatch_card card;
    EXPECT_TRUE(card.Keep_Zero_qty);
    EXPECT_FALSE(card.SilentMode);
    EXPECT_EQ(card.Plant_no, 0);
    EXPECT_EQ(card.Trim_water_per_unit, 0);
    EXPECT_EQ(card.Card_List, nullptr);
    EXPECT_EQ(card.Card_List_By_Grading, nullptr);
    EXPECT_EQ(card.get_index_of_RM_code(10), -1);
    EXPECT_EQ(card.get_index_of_batched_RM(10), -1);
}

TEST_F(BatchCard, CloseWithoutClearingFreesTheItemsAndKeepsTheSavedRows)
{
    Add_Saved_Rows();
    auto card = New_Card();
    Fill_Version_2(*card);
    card->Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();
    // The grading list takes plain pointers to items that Card_List owns, so it must not be used
    // once Card_List has been released.
    for (const auto& e : *card->Card_List) card->Card_List_By_Grading->Add(e.Text, e.Object.get());
    card->close(false);
    EXPECT_EQ(card->Card_List, nullptr);
    EXPECT_EQ(card->Card_List_By_Grading, nullptr);
    EXPECT_EQ(Saved(), u"1/734501/30MPA 2/734501/30MPA 1/734501/40MPA 1/734502/30MPA"_s);
}

TEST_F(BatchCard, CloseWithClearingDeletesEveryRowOfTheStampWhateverPlantOrItem)
{
    Add_Saved_Rows();
    // Also a card never computed.
    TBatch_card card;
    card.Date_time = Card_Stamp;
    // The card's plant is 0 and it has no items, yet the rows of plants 1 and 2 go: the stamp
    // alone selects what is deleted.
    card.close(true);
    EXPECT_EQ(Saved(), u"1/734502/30MPA"_s);
}

TEST_F(BatchCard, IndexLookUpsFindTheKeyAndTheFirstItemBatchedAsAMaterial)
{
    auto card = New_Card();
    Add_Card_Item(*card, {.rm = 10});
    Add_Card_Item(*card, {.rm = 20, .batched = 99});
    Add_Card_Item(*card, {.rm = 30, .batched = 99});
    EXPECT_EQ(card->get_index_of_RM_code(30), 2);
    EXPECT_EQ(card->get_index_of_RM_code(99), -1);
    EXPECT_EQ(card->get_index_of_batched_RM(99), 1);
    // An item added without a batched material counts as batched as itself, so 10 is found at 0,
    // while 20 is batched as 99 and gives -1.
    EXPECT_EQ(card->get_index_of_batched_RM(10), 0);
    EXPECT_EQ(card->get_index_of_batched_RM(20), -1);
}

TEST_F(BatchCard, LogWritesTheHeaderThenOneLinePerItem)
{
    Log_Calc_Mix();
    auto card = New_Card();
    Fill_Version_2(*card);
    card->Card_List->Object(0)->Modif = 2.5;
    card->Card_List->Object(0)->returned_qnt = 1.25;
    card->log_mix(u"Calc_Total_qnt"_s);
    const QStringList lines = Calc_Mix_Log();
    ASSERT_EQ(lines.size(), 7) << lines.join(u"\n"_s).toStdString();
    EXPECT_EQ(lines[0], u"Calc_Total_qnt:Item=30MPA,load#:734501,Batch book:7,Calc_qty=8,Ret_Qty=0,Ret_SHD_total_Qty=0"_s);
    EXPECT_EQ(lines[1], u"RM#0:10,Base_Qty:300,modif_Qty:2.5,Qty_total:2400,Ret_Qty:1.25"_s);
    EXPECT_EQ(lines[6], u"RM#5:60,Base_Qty:1,modif_Qty:0,Qty_total:32,Ret_Qty:0"_s);
}

TEST_F(BatchCard, LogOfACardWithoutItemsIsTheHeaderAloneAndWithoutTheKeyNothing)
{
    auto card = New_Card();
    card->log_mix(u"Calc_qnt1"_s);
    // Without the log key the call writes nothing at all, not even the header.
    EXPECT_TRUE(Calc_Mix_Log().isEmpty());

    Log_Calc_Mix();
    card->Returned_Shd_Qnt = 0.5;
    card->log_mix(u"Calc_qnt1"_s);
    // An empty list must log the same as the call before it: the header and no item lines.
    card->Card_List = std::make_unique<TBatch_card_list>();
    card->log_mix(u"Calc_qnt1"_s);
    const QString header = u"Calc_qnt1:Item=30MPA,load#:734501,Batch book:7,Calc_qty=8,Ret_Qty=0.5,Ret_SHD_total_Qty=0"_s;
    EXPECT_EQ(Calc_Mix_Log(), (QStringList{header, header}));
}

TEST_F(BatchCard, ItemReferencesSortByKeyKeepingTheOrderOfEqualKeys)
{
    TBatch_card_item a, b, c;
    TBatch_card_item_refs refs;
    refs.Add(u"10000090"_s, &a);
    refs.Add(u"10000010"_s, &b);
    refs.Add(u"10000090"_s, &c);
    // Both a and c have the key 10000090, so only a stable sort guarantees that a stays ahead of
    // c.
    refs.Sort();
    EXPECT_EQ(refs.Object(0), &b);
    EXPECT_EQ(refs.Object(1), &a);
    EXPECT_EQ(refs.Object(2), &c);
}
