/*
 * Exercises the query classes against a real database: filtering, calculated fields, searching,
 * and writing edited rows back. A typical test opens a live query over a small seeded table, acts
 * on its buffered rows, then compares two things: the buffer, and the table as a separate query
 * reads it. Raw statements sent through the environment change the table without the open query
 * knowing, which is how stale rows are produced. The parameterized tests run once per database
 * path, so both paths must give the same rows, states and error texts.
 */
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The leading delete lets the same text reset the table in the middle of a test, as the
// table-driven cases do before each pass. Row 2 has a NULL zone on purpose: it feeds the null
// cases of filters, searches and updates.
const char* const Plants_Sql = "delete from ZU_BR_PL;"
                               "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (1, 'Head', 10);"
                               "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (2, 'North', NULL);"
                               "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (3, 'South', 30);";

// Compared as a whole text, so a change of wording in the library breaks the tests that use it.
const char* const Lost_Row =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";

// Every row of a fresh query, fields joined by "|".
QStringList Rows_Of(const QString& sql)
{
    // A separate query, so the result comes from the database and not from the buffer under test.
    // A NULL field reads as empty text, which is why row 2 appears as "2|North|".
    TDRXQVQuery q;
    q.SQL.SetText(sql);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList f;
        for (int i = 0; i < q.FieldCount(); ++i) f << q.Fields(i).AsString();
        out << f.join('|');
    }
    return out;
}

// Ordered by key, so a row inserted in the middle of a buffer still shows up here at its key's
// place.
QStringList Plants_In_Db()
{
    return Rows_Of("select B_P_NUM, B_P_NAME, B_P_ZONE from ZU_BR_PL order by B_P_NUM");
}

// One field of every (visible) row of the buffer, in order.
QStringList Column_Of(TDRXQVQuery& q, const QString& field)
{
    // The walk moves the cursor and leaves it at Eof, so callers check the current row before
    // calling this. Moving also posts a pending edit.
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName(field).AsString();
    return out;
}

// Gives the message of the EDrxError thrown by the call, or an empty string when nothing is
// thrown, so success and failure can both be checked with one comparison. An exception of another
// type passes through and fails the test.
QString Error_Of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDrxError& e) {
        return e.Message();
    }
    return QString();
}

// The test parameter picks the database path, and the environment is built from it before each
// test. Tests that need further tables create them through the same environment.
class QueryEdit : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TDb_Env>(GetParam());
        env->Exec_Raw(Plants_Sql);
    }
    // A live query of the plants, the table taken from the SQL.
    void Open_Live(TDRXQVQuery& q)
    {
        // The name becomes the prefix of some error texts, such as "Q: Dataset not in edit or
        // insert mode".
        q.Name = "Q";
        // Without this the dataset is read-only and Edit, Insert, Append and Delete raise an
        // error.
        q.RequestLive = true;
        // The alias, the where clause and the ordering are there so that finding the table to
        // write to has to cope with them.
        q.SQL.SetText("select B_P_NUM, B_P_NAME, B_P_ZONE from ZU_BR_PL as z where B_P_NUM > 0 order by B_P_NUM");
        q.Open();
    }
    std::unique_ptr<TDb_Env> env;
};

}  // namespace

TEST_P(QueryEdit, FilterSwitchedOnAndOff)
{
    struct TCase {
        const char* filter;
        QStringList names;
    };
    // A NULL zone fails "B_P_ZONE > 5", so North drops out of the first case. LIKE takes * as its
    // wildcard and ignores case, so 'n*' finds North. An empty filter passes all rows even while
    // filtering is on.
    const TCase cases[] = {
        {"B_P_ZONE > 5", {"Head", "South"}},
        {"B_P_NAME LIKE 'n*'", {"North"}},
        {"B_P_ZONE IS NULL or B_P_NUM = 3", {"North", "South"}},
        {"B_P_NUM > 9", {}},
        {"", {"Head", "North", "South"}},
    };
    const QStringList all{"Head", "North", "South"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.filter);
        TDRXQVQuery q;
        q.SQL.SetText("select B_P_NUM, B_P_NAME, B_P_ZONE from ZU_BR_PL order by B_P_NUM");
        // Filter and switch are set before Open, so the first rows seen are already filtered. The
        // toggling further down covers the switch on an open query.
        q.SetFilter(c.filter);
        q.SetFiltered(true);
        q.Open();
        EXPECT_EQ(q.RecordCount(), c.names.size());
        // Straight after Open, Eof holds just when no row passes the filter.
        EXPECT_EQ(q.Eof(), c.names.isEmpty());
        EXPECT_EQ(Column_Of(q, "B_P_NAME"), c.names);
        EXPECT_TRUE(q.Eof());
        q.Last();
        EXPECT_EQ(q.FieldByName("B_P_NAME").AsString(), c.names.isEmpty() ? QString() : c.names.last());
        // Prior from the last row goes one back but stops at the first. With three names it lands
        // on index 1; with one name the index max(0, 1 - 2) is 0, the same row. With no rows the
        // field reads as empty text.
        q.Prior();
        EXPECT_EQ(q.FieldByName("B_P_NAME").AsString(),
                  c.names.isEmpty() ? QString() : c.names[std::max<qsizetype>(0, c.names.size() - 2)]);

        // Switching the filter off brings the hidden rows back without reopening, so the buffer
        // must still hold all three.
        q.SetFiltered(false);
        EXPECT_EQ(q.RecordCount(), 3);
        EXPECT_EQ(Column_Of(q, "B_P_NAME"), all);
        q.SetFiltered(true);
        EXPECT_EQ(Column_Of(q, "B_P_NAME"), c.names);
    }
}

TEST_P(QueryEdit, CalculatedFieldsPerRowAndOnlyFromTheHook)
{
    TDRXQVQuery q;
    q.Add_Calculated_Field("TAG", TField_Class::Text, 20);
    int calls = 0;
    // The hook builds its text from two real columns. A NULL zone reads as 0, so North gives
    // "North/0", while Head with zone 10 gives "Head/20".
    q.OnCalcFields = [&calls](TDRXQVQuery& d) {
        ++calls;
        d.FieldByName("TAG").SetAsString(d.FieldByName("B_P_NAME").AsString() + "/" +
                                         QString::number(d.FieldByName("B_P_ZONE").AsInteger() * 2));
    };
    Open_Live(q);
    EXPECT_EQ(q.FieldByName("TAG").Class(), TField_Class::Text);
    EXPECT_TRUE(q.FieldByName("TAG").Calculated());
    EXPECT_EQ(Column_Of(q, "TAG"), (QStringList{"Head/20", "North/0", "South/60"}));
    // A lower bound, because the hook may run more than once for a row.
    EXPECT_GE(calls, 3);

    q.First();
    // Two checks in sequence: in browse state the dataset's state is what gets reported, and once
    // Edit has been called the refusal is about the field itself.
    EXPECT_EQ(Error_Of([&] { q.FieldByName("TAG").SetAsString("x"); }), "Q: Dataset not in edit or insert mode");
    q.Edit();
    EXPECT_EQ(Error_Of([&] { q.FieldByName("TAG").SetAsString("x"); }), "Q: Field 'TAG' cannot be modified");
    q.FieldByName("B_P_NAME").SetAsString("Hub");
    q.Post();  // the calculated field is not a column: writing it would fail
    // The posted name shows in the calculated text, so the hook ran again after the change. The
    // zone is still 10, hence 20.
    EXPECT_EQ(q.FieldByName("TAG").AsString(), "Hub/20");
    q.Append();
    q.FieldByName("B_P_NUM").SetAsInteger(4);
    q.FieldByName("B_P_NAME").SetAsString("East");
    q.Post();
    EXPECT_EQ(q.FieldByName("TAG").AsString(), "East/0");
    EXPECT_EQ(Plants_In_Db(), (QStringList{"1|Hub|10", "2|North|", "3|South|30", "4|East|"}));

    // A hook may fill calculated fields, not columns. Writing a column from it makes Open itself
    // throw, because the rows are calculated while opening.
    TDRXQVQuery bad;
    bad.Add_Calculated_Field("TAG", TField_Class::Text);
    bad.OnCalcFields = [](TDRXQVQuery& d) { d.FieldByName("B_P_NAME").SetAsString("x"); };
    bad.SQL.SetText("select * from ZU_BR_PL");
    EXPECT_THROW(bad.Open(), EDrxError);
}

TEST_P(QueryEdit, Locate)
{
    // The extra row differs from North in case and trailing blanks and shares zone 30 with South,
    // so several searches below have a second candidate that must or must not win.
    env->Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (4, 'north  ', 30);");
    struct TCase {
        const char* fields;
        QVariantList values;
        TLocate_Options options;
        int found;  // B_P_NUM, 0 = not found
    };
    // The first flag ignores case, the second accepts a match on the beginning of the text.
    const TLocate_Options ci{true, false}, partial{false, true}, both{true, true};
    // The first match in row order wins: zone 30 gives 3 although row 4 has it too. Numbers are
    // compared by value, so the text "30.0" matches 30 and 29.5 is not rounded up to it. Text that
    // is no number finds nothing and raises no error. Field names are split at semicolons, with
    // blanks allowed after them, and all the values must match: "NORTH" without case plus zone 30
    // skips row 2 and gives 4.
    const TCase cases[] = {
        {"B_P_NAME", {"North"}, {}, 2},
        {"B_P_NAME", {"north"}, {}, 4},        // trailing blanks do not count
        {"B_P_NAME", {"NORTH"}, {}, 0},
        {"B_P_NAME", {"NORTH"}, ci, 2},
        {"B_P_NAME", {"Nor"}, {}, 0},
        {"B_P_NAME", {"Nor"}, partial, 2},
        {"B_P_NAME", {"sou"}, partial, 0},
        {"B_P_NAME", {"sou"}, both, 3},
        {"B_P_ZONE", {QVariant()}, {}, 2},
        {"B_P_ZONE", {30}, {}, 3},
        {"B_P_ZONE", {"30.0"}, {}, 3},
        {"B_P_ZONE", {29.5}, {}, 0},
        {"B_P_ZONE", {"x"}, {}, 0},
        {"B_P_NAME;B_P_ZONE", {"NORTH", 30}, ci, 4},
        {"B_P_NAME; B_P_ZONE", {"North", QVariant()}, {}, 2},
        {"B_P_NAME;B_P_ZONE", {"Head", 30}, {}, 0},
    };
    TDRXQVQuery q;
    q.Name = "Q";
    q.SQL.SetText("select B_P_NUM, B_P_NAME, B_P_ZONE from ZU_BR_PL order by B_P_NUM");
    q.Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields << " " << c.found);
        // Starting from row 3 shows two rules: a search finds rows above the cursor, such as North
        // at 2, and a failed one leaves the cursor where it was.
        q.SetRecNo(3);
        EXPECT_EQ(q.Locate(c.fields, c.values, c.options), c.found != 0);
        EXPECT_EQ(q.FieldByName("B_P_NUM").AsInteger(), c.found ? c.found : 3);
    }

    // Only the rows the filter passes; a calculated field is searched too.
    q.SetFilter("B_P_ZONE > 5");
    q.SetFiltered(true);
    // North itself is hidden by its NULL zone, and 'north  ' differs in case, so nothing is left
    // to find until case is ignored.
    EXPECT_FALSE(q.Locate("B_P_NAME", {"North"}));
    EXPECT_TRUE(q.Locate("B_P_NAME", {"North"}, ci));
    EXPECT_EQ(q.FieldByName("B_P_NUM").AsInteger(), 4);

    // An unknown field, or fewer values than fields, is an error and not a plain "not found".
    EXPECT_THROW(q.Locate("NOPE", {1}), EDrxError);
    EXPECT_THROW(q.Locate("B_P_NAME;B_P_ZONE", {"x"}), EDrxError);

    TDRXQVQuery c;
    c.Add_Calculated_Field("TWICE", TField_Class::Integer);
    c.OnCalcFields = [](TDRXQVQuery& d) { d.FieldByName("TWICE").SetAsInteger(d.FieldByName("B_P_NUM").AsInteger() * 2); };
    c.SQL.SetText("select B_P_NUM from ZU_BR_PL order by B_P_NUM");
    c.Open();
    // Row 3 gives 6. The search for 5 then fails and leaves the cursor on that row.
    EXPECT_TRUE(c.Locate("TWICE", {6}));
    EXPECT_EQ(c.FieldByName("B_P_NUM").AsInteger(), 3);
    EXPECT_FALSE(c.Locate("TWICE", {5}));
    EXPECT_EQ(c.FieldByName("TWICE").AsInteger(), 6);
}

// Searches by a number repeat (an index serves them): each sees the rows as they stand.
TEST_P(QueryEdit, RepeatedLocatesByANumberFollowTheRows)
{
    // Plants 1 and 4 now share zone 10, so the answer for 10 depends on order, filter and edits,
    // and shows at once when a search uses outdated rows.
    env->Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (4, 'East', 10);");
    TDRXQVQuery q;
    Open_Live(q);
    // The plant found for the zone, searched twice; 0 when none (the cursor stays).
    const auto plant_of = [&q](const QVariant& zone) {
        // Each search starts from the last row, so the position after a miss can be compared with
        // a known one.
        q.Last();
        const int before = q.FieldByName("B_P_NUM").AsInteger();
        const bool once = q.Locate("B_P_ZONE", {zone});
        const bool twice = q.Locate("B_P_ZONE", {zone});
        // The repeated search must agree with the first, whichever way either of them is served.
        EXPECT_EQ(once, twice);
        const int at = q.FieldByName("B_P_NUM").AsInteger();
        if (!twice) EXPECT_EQ(at, before);
        return twice ? at : 0;
    };
    EXPECT_EQ(plant_of(10), 1);  // the first of two
    EXPECT_EQ(plant_of(30), 3);
    EXPECT_EQ(plant_of(qlonglong(30)), 3);
    EXPECT_EQ(plant_of(20), 0);
    EXPECT_EQ(plant_of(QVariant()), 2);

    // Sorted downwards the rows run 4, 3, 2, 1, so the first plant with zone 10 is now 4 and no
    // longer 1.
    ASSERT_TRUE(q.Sort_By("B_P_NUM", true));
    EXPECT_EQ(plant_of(10), 4);
    q.Clear_Sort();
    // Hides plant 1, which leaves 4 as the first match in the normal order too.
    q.SetFilter("B_P_NUM > 1");
    q.SetFiltered(true);
    EXPECT_EQ(plant_of(10), 4);
    q.SetFiltered(false);

    // Moves plant 1 from zone 10 to 20. An index kept from before the post would still give 1 for
    // zone 10 and nothing for 20.
    ASSERT_TRUE(q.Locate("B_P_NUM", {1}));
    q.Edit();
    q.FieldByName("B_P_ZONE").SetAsInteger(20);
    q.Post();
    EXPECT_EQ(plant_of(20), 1);
    EXPECT_EQ(plant_of(10), 4);
    // The same check for a removed row and then an added one: zone 10 has no plant after the
    // delete and finds 6 after the append.
    ASSERT_TRUE(q.Locate("B_P_NUM", {4}));
    q.Delete();
    EXPECT_EQ(plant_of(10), 0);
    q.Append();
    q.FieldByName("B_P_NUM").SetAsInteger(6);
    q.FieldByName("B_P_ZONE").SetAsInteger(10);
    q.Post();
    EXPECT_EQ(plant_of(10), 6);

    // A buffered value that is not an integer still compares by its number.
    ASSERT_TRUE(q.Locate("B_P_NUM", {1}));
    q.Edit();
    // Stores a double in the buffer. Plant 1 stands before plant 3, so a search for the integer 30
    // must now stop at 1.
    q.FieldByName("B_P_ZONE").SetValue(30.0);
    q.Post();
    EXPECT_EQ(plant_of(30), 1);
}

TEST_P(QueryEdit, RoundTrips)
{
    // Each action gets a newly opened live query standing on the first row, Head. Afterwards the
    // buffer and the table are checked separately, since they may rightly differ in order or
    // content.
    struct TCase {
        const char* name;
        std::function<void(TDRXQVQuery&, TDb_Env&)> action;
        QStringList buffer;   // names in the buffer, in order (none when closed)
        QString current;      // the current row's name after the action
        QStringList db;
    };
    const QStringList start{"1|Head|10", "2|North|", "3|South|30"};
    const TCase cases[] = {
        {"edit",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Next();
             q.Edit();
             q.FieldByName("B_P_NAME").SetAsString("Nord");
             q.FieldByName("B_P_ZONE").SetAsInteger(20);
             q.Post();
         },
         {"Head", "Nord", "South"}, "Nord", {"1|Head|10", "2|Nord|20", "3|South|30"}},
        {"edit writes only the changed columns",
         [](TDRXQVQuery& q, TDb_Env& env) {
             // The zone changes behind the open query, whose buffer still holds 10. The 99
             // survives the post because the update names just the edited column; writing the
             // whole row would put 10 back.
             env.Exec_Raw("update ZU_BR_PL set B_P_ZONE = 99 where B_P_NUM = 1");
             q.Edit();
             q.FieldByName("B_P_NAME").SetAsString("Hq  ");
             q.Post();
         },
         {"Hq  ", "North", "South"}, "Hq  ", {"1|Hq  |99", "2|North|", "3|South|30"}},
        {"edit to null",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Edit();
             q.FieldByName("B_P_ZONE").Clear();
             q.Post();
         },
         {"Head", "North", "South"}, "Head", {"1|Head|", "2|North|", "3|South|30"}},
        {"insert before the current row",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Next();
             // The new row goes before North in the buffer, while the table read by key shows it
             // last as number 5.
             q.Insert();
             EXPECT_TRUE(q.FieldByName("B_P_NAME").IsNull());
             q.FieldByName("B_P_NUM").SetAsInteger(5);
             q.FieldByName("B_P_NAME").SetAsString("East");
             q.Post();
         },
         {"Head", "East", "North", "South"}, "East", {"1|Head|10", "2|North|", "3|South|30", "5|East|"}},
        {"append",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Append();
             q.FieldByName("B_P_NUM").SetAsInteger(7);
             q.FieldByName("B_P_NAME").SetAsString("West");
             q.FieldByName("B_P_ZONE").SetAsInteger(70);
             q.Post();
         },
         {"Head", "North", "South", "West"}, "West", {"1|Head|10", "2|North|", "3|South|30", "7|West|70"}},
        {"edit of an empty result inserts",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.SetFilter("B_P_NUM > 8");
             q.SetFiltered(true);
             // With no visible row there is nothing to edit, so Edit starts an insert. Number 9
             // passes the filter "B_P_NUM > 8", so the posted row stays visible.
             q.Edit();
             EXPECT_EQ(q.State(), TDataSet_State::Insert);
             q.FieldByName("B_P_NUM").SetAsInteger(9);
             q.FieldByName("B_P_NAME").SetAsString("Nine");
             q.Post();
         },
         {"Nine"}, "Nine", {"1|Head|10", "2|North|", "3|South|30", "9|Nine|"}},
        {"cancel an edit",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Edit();
             q.FieldByName("B_P_NAME").SetAsString("X");
             // The pending value can be read before it is posted; Cancel then restores the old
             // one.
             EXPECT_EQ(q.FieldByName("B_P_NAME").AsString(), "X");
             q.Cancel();
         },
         {"Head", "North", "South"}, "Head", start},
        {"cancel an insert",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Next();
             q.Insert();
             q.FieldByName("B_P_NUM").SetAsInteger(9);
             // Cancelling an insert returns to the row that was current before it, here North.
             q.Cancel();
         },
         {"Head", "North", "South"}, "North", start},
        {"delete",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Next();
             q.Delete();
             // The row after the deleted one becomes current, so the cursor is not at the end.
             EXPECT_FALSE(q.Eof());
         },
         {"Head", "South"}, "South", {"1|Head|10", "3|South|30"}},
        {"delete the last row",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Last();
             q.Delete();
             // No row follows, so Eof is set and the row before, North, becomes current.
             EXPECT_TRUE(q.Eof());
         },
         {"Head", "North"}, "North", {"1|Head|10", "2|North|"}},
        {"delete while inserting cancels",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Append();
             q.FieldByName("B_P_NUM").SetAsInteger(9);
             // Drops the unposted row and returns to Head. No stored row may be deleted here.
             q.Delete();
         },
         {"Head", "North", "South"}, "Head", start},
        {"moving posts",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Edit();
             q.FieldByName("B_P_NAME").SetAsString("Hq");
             // Next posts the pending edit before it moves, so the change reaches the table
             // without a call to Post.
             q.Next();
         },
         {"Hq", "North", "South"}, "North", {"1|Hq|10", "2|North|", "3|South|30"}},
        {"close cancels",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Append();
             q.FieldByName("B_P_NUM").SetAsInteger(4);
             q.FieldByName("B_P_NAME").SetAsString("Four");
             // Unlike moving, closing discards the pending row, so nothing is written.
             q.Close();
         },
         {}, "", start},
        {"new SQL text cancels",
         [](TDRXQVQuery& q, TDb_Env&) {
             q.Edit();
             q.FieldByName("B_P_NAME").SetAsString("Hq");
             // Changing the text closes the query and discards the edit, so the checks below take
             // the branch for an inactive query.
             q.SQL.SetText("select B_P_NUM from ZU_BR_PL");
         },
         {}, "", start},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env->Exec_Raw(Plants_Sql);
        TDRXQVQuery q;
        Open_Live(q);
        c.action(q, *env);
        if (q.Active()) {
            // State and current row are checked before Column_Of, which moves the cursor to the
            // end.
            EXPECT_EQ(q.State(), TDataSet_State::Browse);
            EXPECT_EQ(q.FieldByName("B_P_NAME").AsString(), c.current);
            EXPECT_EQ(q.RecordCount(), c.buffer.size());
            EXPECT_EQ(Column_Of(q, "B_P_NAME"), c.buffer);
        } else {
            EXPECT_TRUE(c.buffer.isEmpty());
        }
        EXPECT_EQ(Plants_In_Db(), c.db);
    }
}

TEST_P(QueryEdit, TableClassReadsTheKeyTheDatabaseGives)
{
    TDRXQVTable t;
    t.TableName = "ZU_BR_PL";
    t.Open();
    t.Append();
    t.FieldByName("B_P_NAME").SetAsString("New");
    t.Post();
    // No key was set before Post. The database assigned 4, the next after 3, and the field has to
    // hold it, because the following edit finds its row by that key.
    EXPECT_EQ(t.FieldByName("B_P_NUM").AsInteger(), 4);
    t.Edit();
    t.FieldByName("B_P_NAME").SetAsString("Newer");
    t.Post();
    EXPECT_EQ(Plants_In_Db().last(), "4|Newer|");
}

TEST_P(QueryEdit, CompositeKeyAndNoKey)
{
    // The same edits run on a table with a two-column key and on one without a key, and must end
    // in the same rows.
    struct TCase {
        const char* ddl;
        QStringList key;
    };
    const TCase cases[] = {
        {"create table T_K (A INTEGER, B CHAR(5) COLLATE NOCASE, V INTEGER, PRIMARY KEY (A, B))", {"A", "B"}},
        {"create table T_K (A INTEGER, B CHAR(5) COLLATE NOCASE, V INTEGER)", {}},
    };
    TSql_Dialect& dialect = env->Db().Dialect();
    EXPECT_EQ(dialect.Primary_Key_Columns(env->Db(), "ZU_BR_PL"), QStringList{"B_P_NUM"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ddl);
        env->Exec_Raw(QStringLiteral("drop table if exists T_K;") + c.ddl +
                      ";insert into T_K values (1, 'x', 10); insert into T_K values (1, 'y', 20);"
                      "insert into T_K values (2, 'x', 30);");
        // The table name may be given in brackets. A table without a key yields an empty list.
        EXPECT_EQ(dialect.Primary_Key_Columns(env->Db(), "[T_K]"), c.key);
        TDRXQVQuery q;
        q.RequestLive = true;
        q.SQL.SetText("select * from T_K order by A, B");
        q.Open();
        // Moves to (1, 'y', 20), which shares A with the first row, so A alone would not tell
        // which row to update.
        q.Next();
        q.Edit();
        q.FieldByName("V").SetAsInteger(21);
        q.Post();
        q.Last();
        q.Delete();
        q.Append();
        q.FieldByName("A").SetAsInteger(3);
        q.FieldByName("B").SetAsString("z");
        q.Post();
        EXPECT_EQ(Rows_Of("select * from T_K order by A, B"), (QStringList{"1|x|10", "1|y|21", "3|z|"}));
        q.Edit();  // found by V IS NULL without a key
        q.FieldByName("V").SetAsInteger(5);
        q.Post();
        EXPECT_EQ(Rows_Of("select * from T_K order by A, B"), (QStringList{"1|x|10", "1|y|21", "3|z|5"}));
    }
}

TEST_P(QueryEdit, RowChangedSinceItWasRead)
{
    // In each case the row is altered after it was read, so the write matches nothing and must
    // report that instead of passing silently.
    struct TCase {
        const char* name;
        const char* table_sql;
        const char* change;
        bool remove;   // Delete instead of Edit + Post
    };
    const TCase cases[] = {
        {"key changed", "select * from ZU_BR_PL order by B_P_NUM", "update ZU_BR_PL set B_P_NUM = 20 where B_P_NUM = 1", false},
        {"row deleted", "select * from ZU_BR_PL order by B_P_NUM", "delete from ZU_BR_PL where B_P_NUM = 1", true},
        {"value changed without a key", "select * from T_N order by A", "update T_N set V = 99 where A = 1", false},
    };
    // Has no key, so its row is looked up by the values read, A = 1 and V = 10. Once V is 99 that
    // lookup fails.
    env->Exec_Raw("create table T_N (A INTEGER, V INTEGER); insert into T_N values (1, 10);");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env->Exec_Raw(Plants_Sql);
        TDRXQVQuery q;
        q.RequestLive = true;
        q.SQL.SetText(c.table_sql);
        q.Open();
        env->Exec_Raw(c.change);
        if (c.remove) {
            EXPECT_EQ(Error_Of([&] { q.Delete(); }), Lost_Row);
            // A failed delete keeps the row in the buffer.
            EXPECT_EQ(q.RecordCount(), 3);
            continue;
        }
        q.Edit();
        q.Fields(1).SetAsString("7");
        EXPECT_EQ(Error_Of([&] { q.Post(); }), Lost_Row);
        // A failed post stays in edit state with the change pending, until Cancel ends it.
        EXPECT_EQ(q.State(), TDataSet_State::Edit);
        q.Cancel();
        EXPECT_EQ(q.State(), TDataSet_State::Browse);
    }
}

TEST_P(QueryEdit, EditingChangesExactlyTheCurrentRowOrNothing)
{
    // Covers rows that the selected fields cannot tell apart. A write that would reach more than
    // one row is refused, and the table stays as it was.
    struct TCase {
        const char* name;
        const char* rows;      // of T_E (K key, S text without case, V)
        const char* select;    // the live query; its first field is edited
        bool remove = false;   // Delete instead of Edit + Post
        bool refused = false;  // "Insufficient key column information for updating"
        QStringList db;        // K|S|V afterwards
    };
    // The two rows differ just in K. A select that leaves K out cannot name one of them, even when
    // its where clause shows a single row: V = 5 still fits both.
    const char* const twins = "insert into T_E values (1, 'a', 5); insert into T_E values (2, 'a', 5);";
    // S compares without case, so a plain comparison with 'abc' would match both rows. These edits
    // are expected to succeed, so the lookup must tell the two texts apart by case.
    const char* const cases_of_case = "insert into T_E values (1, 'abc', 5); insert into T_E values (2, 'ABC', 5);";
    const TCase cases[] = {
        {.name = "delete one of two equal rows", .rows = twins, .select = "select S, V from T_E order by K",
         .remove = true, .refused = true, .db = {"1|a|5", "2|a|5"}},
        {.name = "edit one of two equal rows", .rows = twins, .select = "select S, V from T_E order by K",
         .refused = true, .db = {"1|a|5", "2|a|5"}},
        {.name = "the twin hidden by the where clause", .rows = twins, .select = "select V from T_E where K = 1",
         .refused = true, .db = {"1|a|5", "2|a|5"}},
        {.name = "edit a text that differs from another only in case", .rows = cases_of_case,
         .select = "select S, V from T_E where K = 1", .db = {"1|7|5", "2|ABC|5"}},
        {.name = "delete a text that differs from another only in case", .rows = cases_of_case,
         .select = "select S, V from T_E where K = 2", .remove = true, .db = {"1|abc|5"}},
        {.name = "edit by the key among equal rows", .rows = twins, .select = "select S, K from T_E order by K",
         .db = {"1|7|5", "2|a|5"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, because a successful edit or delete changes the rows.
        env->Exec_Raw(QStringLiteral("drop table if exists T_E;"
                                     "create table T_E (K INTEGER PRIMARY KEY, S CHAR(5) COLLATE NOCASE, V INTEGER);") +
                      c.rows);
        TDRXQVQuery q;
        q.Name = "Q";
        q.RequestLive = true;
        q.SQL.SetText(c.select);
        q.Open();
        const int count = q.RecordCount();
        QString error;
        if (c.remove) {
            error = Error_Of([&] { q.Delete(); });
            EXPECT_EQ(q.RecordCount(), c.refused ? count : count - 1);
        } else {
            q.Edit();
            // The first field is the text S or, in the where clause case, the integer V; "7" suits
            // both.
            q.Fields(0).SetAsString("7");
            error = Error_Of([&] { q.Post(); });
            EXPECT_EQ(q.State(), c.refused ? TDataSet_State::Edit : TDataSet_State::Browse);
        }
        EXPECT_EQ(error, c.refused ? "Insufficient key column information for updating" : "");
        // Reads K as well, which shows which of the similar rows was changed.
        EXPECT_EQ(Rows_Of("select K, S, V from T_E order by K"), c.db);
    }
}

TEST_P(QueryEdit, UpdateFindsTheRowByTheOriginalValuesOfWhatItChanges)
{
    // An update is matched by the key plus the original values of the columns it changes. A change
    // made elsewhere to the same column is therefore refused, and one to another column is kept.
    struct TCase {
        const char* name;
        const char* change;    // made elsewhere after the query was read
        int rec;               // the row edited
        const char* field;
        QVariant value;
        bool refused = false;  // "Row cannot be located ..."
        QStringList db;
    };
    // A change of case alone counts as a change, and so does NULL turning into a value or back. In
    // the last case the name became 'Nord' elsewhere, but the edit touches just the zone, so both
    // changes end up in "2|Nord|11".
    const TCase cases[] = {
        {.name = "the name changed", .change = "update ZU_BR_PL set B_P_NAME = 'Other' where B_P_NUM = 1", .rec = 1,
         .field = "B_P_NAME", .value = "Mine", .refused = true, .db = {"1|Other|10", "2|North|", "3|South|30"}},
        {.name = "only the case of the name changed", .change = "update ZU_BR_PL set B_P_NAME = 'HEAD' where B_P_NUM = 1",
         .rec = 1, .field = "B_P_NAME", .value = "Mine", .refused = true, .db = {"1|HEAD|10", "2|North|", "3|South|30"}},
        {.name = "the zone cleared", .change = "update ZU_BR_PL set B_P_ZONE = NULL where B_P_NUM = 1", .rec = 1,
         .field = "B_P_ZONE", .value = 11, .refused = true, .db = {"1|Head|", "2|North|", "3|South|30"}},
        {.name = "a null zone set", .change = "update ZU_BR_PL set B_P_ZONE = 5 where B_P_NUM = 2", .rec = 2,
         .field = "B_P_ZONE", .value = 11, .refused = true, .db = {"1|Head|10", "2|North|5", "3|South|30"}},
        {.name = "another column changed", .change = "update ZU_BR_PL set B_P_NAME = 'Nord' where B_P_NUM = 2",
         .rec = 2, .field = "B_P_ZONE", .value = 11, .db = {"1|Head|10", "2|Nord|11", "3|South|30"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env->Exec_Raw(Plants_Sql);
        TDRXQVQuery q;
        Open_Live(q);
        env->Exec_Raw(c.change);
        // Moving to the row does not read it again: the buffer still holds the values from before
        // the change.
        q.SetRecNo(c.rec);
        q.Edit();
        q.FieldByName(c.field).SetValue(c.value);
        EXPECT_EQ(Error_Of([&] { q.Post(); }), c.refused ? Lost_Row : "");
        EXPECT_EQ(Plants_In_Db(), c.db);
        // A failed post does not keep the query open.
        q.Close();
        EXPECT_FALSE(q.Active());
        EXPECT_EQ(q.State(), TDataSet_State::Inactive);
        EXPECT_EQ(Plants_In_Db(), c.db);
    }
}

TEST_P(QueryEdit, ReadOnlyAndNotOneTable)
{
    // Pairs a select with the error that the four editing calls must give. An empty error means
    // the query reads one table and can be edited.
    struct TCase {
        const char* sql;
        bool live;
        const char* error;   // empty: editable
    };
    const char* const read_only = "Q: Cannot modify a read-only dataset";
    const char* const not_one = "Q: Cannot modify a query that does not read one table";
    // Joins, a comma list, a derived table, a union and a select without a table are refused. The
    // last case is editable although it holds more than one "from": those in subqueries, in the
    // comment and in the quoted text must not count as further tables.
    const TCase cases[] = {
        {"select * from ZU_BR_PL", false, read_only},
        {"select * from ZU_BR_PL a join ZUDATABASES d on d.DB_ID = a.B_P_NUM", true, not_one},
        {"select * from ZU_BR_PL left outer join ZUDATABASES on DB_ID = B_P_NUM", true, not_one},
        {"select * from ZU_BR_PL, ZUDATABASES", true, not_one},
        {"select * from (select * from ZU_BR_PL) s", true, not_one},
        {"select 1 as X", true, not_one},
        {"select * from ZU_BR_PL union select * from ZU_BR_PL", true, not_one},
        {"select (select max(DB_ID) from ZUDATABASES) as M, B_P_NUM, B_P_NAME from ZU_BR_PL -- from A, B\n"
         "where B_P_NAME <> 'from x, y' and B_P_NUM not in (select DB_ID from ZUDATABASES)",
         true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sql);
        TDRXQVQuery q;
        q.Name = "Q";
        q.RequestLive = c.live;
        q.SQL.SetText(c.sql);
        q.Open();
        // Delete comes last, since in the editable case it removes a row.
        for (auto op : {&TDRXQVQuery::Edit, &TDRXQVQuery::Insert, &TDRXQVQuery::Append, &TDRXQVQuery::Delete}) {
            EXPECT_EQ(Error_Of([&] { (q.*op)(); }), c.error);
            // Leaves the edit or insert state before the next call. It also runs when nothing is
            // pending, which must do no harm.
            q.Cancel();
        }
        EXPECT_EQ(q.State(), TDataSet_State::Browse);
        // The state is what Post complains about, also for a query that cannot be edited at all.
        EXPECT_EQ(Error_Of([&] { q.Post(); }), "Q: Dataset not in edit or insert mode");
    }
    EXPECT_EQ(Plants_In_Db().size(), 2);  // the editable case deleted its first row
}

// Runs each parameterized test on both paths and puts the path's name into the test name, so a
// failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(Both, QueryEdit, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

// Not parameterized: it runs once, in an environment built with its default path. Dates set as a
// value and as text must both be stored as numbers.
TEST(QueryEdit, DatesBoundAsDayNumbers)
{
    TDb_Env env;
    env.Exec_Raw("create table T_D (K INTEGER PRIMARY KEY, D DATETIME);");
    const TDateTime first = Encode_Date_Time(2025, 3, 5, 7, 8, 9);
    const TDateTime second = Encode_Date_Time(2026, 1, 31, 23, 59, 0);
    TDRXQVTable t;
    t.TableName = "T_D";
    t.Open();
    t.Append();
    t.FieldByName("D").SetAsDateTime(first);
    t.Post();
    t.Append();
    // The text is read as day, month, year and gives the same moment as the second value above.
    t.FieldByName("D").SetAsString("31/01/2026 23:59:00");
    t.Post();
    t.First();
    t.Edit();
    // Adding 1 moves the date by one day and keeps the time: 05/03/2025 07:08:09 becomes
    // 06/03/2025 07:08:09.
    t.FieldByName("D").SetAsDateTime(first + 1);
    t.Post();
    // typeof asks the database how the value is stored; "real" shows that a number was written and
    // not a date text.
    EXPECT_EQ(Rows_Of("select K, typeof(D), D from T_D order by K"),
              (QStringList{"1|real|06/03/2025 07:08:09", "2|real|31/01/2026 23:59:00"}));
    // Finds the row that was filled from text, so both ways of setting a date compare equal. The
    // search below passes a QDateTime instead, which must match the stored number as well.
    EXPECT_TRUE(t.Locate("D", {second}));
    EXPECT_EQ(t.FieldByName("K").AsInteger(), 2);
    EXPECT_TRUE(t.Locate("D", {To_QDateTime(first + 1)}));
    EXPECT_EQ(t.FieldByName("K").AsInteger(), 1);
}
