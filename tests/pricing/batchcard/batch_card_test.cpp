#include "tests/support/batch_card_fixture.h"

#include "foundation/db/query.h"

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

class BatchCard : public TBatch_Card_Fixture {};

}  // namespace

TEST_F(BatchCard, CreateKeepsZeroQuantitiesAndHasNoItems)
{
    const TBatch_card card;
    EXPECT_TRUE(card.Keep_Zero_qty);
    EXPECT_FALSE(card.SilentMode);
    EXPECT_EQ(card.Card_List, nullptr);
    EXPECT_EQ(card.Card_List_By_Grading, nullptr);
    EXPECT_EQ(card.get_index_of_RM_code(10), -1);
    QString s;
    bool b = false;
    int n = -1;
    double f = 0;
    EXPECT_TRUE(Get_Str_Fld(301, 1, u"ABBR"_s, s));
    EXPECT_EQ(s.trimmed(), u"kg"_s);
    EXPECT_TRUE(Get_Bool_Fld(301, 3, u"IS_VOLUME_UNIT"_s, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(Get_Int_Fld(3411, 1, u"RM_9"_s, n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Get_Str_Fld(3401, 4, u"TYPE"_s, s));
    EXPECT_EQ(s.trimmed(), u"A"_s);
    EXPECT_TRUE(Get_Int_Fld(301, 1, u"DENSITY_VOLUME_UNIT"_s, n));
    EXPECT_EQ(n, 4);
    (void)f;
}
