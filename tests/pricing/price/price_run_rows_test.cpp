#include "pricing/price/price_run_rows.h"

#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;

// The rows of every stored spelling of a key, in the statement's order, on both paths to the
// database; rest's own condition and parameter hold as well.
class TextKeyRowsOnPath : public ::testing::TestWithParam<TDb_Path> {};

TEST_P(TextKeyRowsOnPath, EverySpellingOfTheKeyInTheStatementsOrder)
{
    TDb_Env env(GetParam());
    env.Exec_Raw(u"insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_OWNER) values (1, 'T1 ', 10), (2, 't1', 20), (3, 'T1', 30),"
                 "(4, ' T1', 40), (5, 'T12', 50), (6, 'äb ', 60), (7, 'ÄB', 70), (8, NULL, 80), (9, 'T1', 5),"
                 "(10, '  ', 100), (11, 'T1 X', 110), (12, 'T1!', 120)"_s);
    struct TCase {
        QString key;
        std::vector<int> ids;
    };
    const TCase cases[] = {
        // truck 9 is left out by rest; 'T1 X' and 'T1!' are other numbers
        {.key = "T1", .ids = {3, 2, 1}},
        {.key = "t1  ", .ids = {3, 2, 1}},
        {.key = " t1", .ids = {4}},
        {.key = u"ÄB"_s, .ids = {7, 6}},
        {.key = u"äb "_s, .ids = {7, 6}},
        {.key = "T", .ids = {}},
        {.key = "t1 x", .ids = {11}},
        {.key = "", .ids = {10}},
    };
    TDRXQVQuery q;
    for (const TCase& c : cases) {
        SCOPED_TRACE(("'" + c.key + "'").toStdString());
        const std::vector<int> rows =
            Open_Rows_By_Text_Key(q, u"select TRU_ID, TRU_NO from ZU_TRUCKS"_s, u"TRU_NO"_s, c.key,
                                  u" and TRU_OWNER >= :LEAST order by TRU_ID desc"_s,
                                  [](TDRXQVQuery& b) { b.ParamByName(u"LEAST"_s).SetAsInteger(10); });
        std::vector<int> ids;
        for (const int row : rows) {
            q.SetRecNo(row);
            ids.push_back(q.FieldByName(u"TRU_ID"_s).AsInteger());
        }
        EXPECT_EQ(ids, c.ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TextKeyRowsOnPath, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
