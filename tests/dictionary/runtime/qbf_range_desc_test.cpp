/*
 * Checks that a stored range is found for table definitions only, and that the from and to texts
 * of a range become one translated description. The description cases work on process-wide
 * translation lists, which the fixture extends and puts back.
 */
#include "dictionary/runtime/qbf_range_desc.h"

#include "foundation/text/translation.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The range of 1102 has type S and must not count, and a negated number must not find its
// definition.
TEST(QbfRangeDesc, OnlyRangesOfTableDefinitionsCount)
{
    TDb_Env env;
    env.Exec_Raw(u"insert into ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION) values"
                 " ('T', 1101, 3, 'Customers by credit'), ('S', 1102, 1, 'A screen''s range')"_s);
    EXPECT_TRUE(Has_Qbf_Range(1101));
    EXPECT_FALSE(Has_Qbf_Range(1102));
    EXPECT_FALSE(Has_Qbf_Range(-1101));
}

// A dictionary that translates the label and the two words.
class RangeDescription : public ::testing::Test {
protected:
    RangeDescription()
    {
        // A key and its translation share a position, so both lists must grow together.
        Trans_Keys << u"QTY"_s << u"FROM"_s << u"TO"_s;
        Trans_Values << u"Menge"_s << u"von"_s << u"bis"_s;
    }
    ~RangeDescription() override
    {
        Trans_Keys = keys_;
        Trans_Values = values_;
    }

private:
    // Member initialisers run before the constructor body, so these copies are taken before the
    // three entries are added.
    QStringList keys_ = Trans_Keys;
    QStringList values_ = Trans_Values;
};

TEST_F(RangeDescription, FromAndToTextsMakeTheTextEndingInAComma)
{
    struct {
        QString label{}, from{}, to{};
        QString want{};
    } cases[] = {
        {.label = u"Qty"_s, .from = u"1"_s, .to = u"9"_s, .want = u"Menge  von 1 bis 9,"_s},
        {.label = u"Qty"_s, .from = u"1"_s, .want = u"Menge = 1,"_s},
        {.label = u"Qty"_s, .to = u"9"_s, .want = u""_s},
        {.label = u"Qty"_s, .want = u""_s},
        {.label = u"Unknown label"_s, .from = u"a"_s, .to = u"b"_s, .want = u"Unknown label  von a bis b,"_s},
    };
    const qsizetype entries = Trans_Keys.size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        EXPECT_EQ(Build_Range_Desc(c.label, u">="_s, c.from, u"ignored"_s, u"<="_s, c.to), c.want);
    }
    EXPECT_EQ(Trans_Keys.size(), entries);  // the label is never added to the dictionary
}

}  // namespace
