/*
 * Seeds a small database and checks how TDRXQVQuery derives values from rows it has read: lookup
 * fields, calculated fields, keyed Lookup calls and sorting. The fixture inserts the same ZU_BR_PL
 * and ZUVALUES rows before each test, and the expected literals follow from those rows. A lookup
 * field takes a key from the current row, finds it in a second dataset and is filled before
 * OnCalcFields runs, so the handler can read it. Fields are declared before Open, while Sort_By is
 * refused until the dataset is open. Several tests then change a row, the filter or the open state
 * and ask again, so that a stale index or order would show.
 */
#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture object for each test, so env is made and destroyed with it and
// the edits and deletes of one test do not reach the next.
class QueryLookupSort : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(
            "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (1, 'beta', 20);"
            "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (2, 'Alpha', NULL);"
            "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (3, 'gamma', 20);"
            "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (4, 'delta', 10);"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 10, 'Zone ten');"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 20, 'Zone twenty');"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (8, 20, 'Other table');");
    }
    TDb_Env env;
};

// Starts from First, so the result does not depend on where the cursor was; it leaves the cursor
// at the end.
QList<int> Numbers(TDRXQVQuery& q)
{
    QList<int> out;
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName("B_P_NUM").AsInteger();
    return out;
}

}  // namespace

TEST_F(QueryLookupSort, LookupFieldFollowsTheRowAndTheCalculatedFieldsSeeIt)
{
    auto zones = std::make_unique<TDRXQVQuery>();
    zones->SQL.SetText("select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7");
    // Opened before the hand-over, because std::move leaves zones null; from then on q owns the
    // dataset.
    zones->Open();
    TDRXQVQuery q;
    q.SQL.SetText("select B_P_NUM, B_P_ZONE from ZU_BR_PL order by B_P_NUM");
    q.Add_Lookup_Field("ZONE_DESC", TField_Class::Text, 30, "B_P_ZONE", std::move(zones), "LINEID", "DESCRIPTION");
    q.Add_Calculated_Field("SEEN", TField_Class::Text, 30);
    q.OnCalcFields = [](TDRXQVQuery& d) {
        // FindField gives nullptr for a missing name where FieldByName throws. The handler needs
        // that, as it runs again after Free_Lookup_Fields has taken ZONE_DESC away.
        const TField* z = d.FindField("ZONE_DESC");
        d.FieldByName("SEEN").SetAsString("[" + (z ? z->AsString() : QString("-")) + "]");
    };
    q.Open();
    QStringList desc, seen;
    for (q.First(); !q.Eof(); q.Next()) {
        desc << q.FieldByName("ZONE_DESC").AsString();
        seen << q.FieldByName("SEEN").AsString();
    }
    // Row 2 has a NULL zone and so an empty description; row 4 has zone 10, hence "Zone ten" in
    // last place.
    EXPECT_EQ(desc, (QStringList{"Zone twenty", "", "Zone twenty", "Zone ten"}));
    EXPECT_EQ(seen, (QStringList{"[Zone twenty]", "[]", "[Zone twenty]", "[Zone ten]"}));
    // A lookup field counts as calculated too, but a plain calculated field is not a lookup.
    EXPECT_TRUE(q.FieldByName("ZONE_DESC").Lookup());
    EXPECT_TRUE(q.FieldByName("ZONE_DESC").Calculated());
    EXPECT_FALSE(q.FieldByName("SEEN").Lookup());

    // Freed with its dataset; the calculated field stays declared.
    EXPECT_EQ(q.Free_Lookup_Fields(), 1);
    // Removing the lookup fields closes the dataset, so it has to be opened again before its
    // fields are read.
    EXPECT_FALSE(q.Active());
    q.Open();
    EXPECT_EQ(q.FindField("ZONE_DESC"), nullptr);
    EXPECT_NE(q.FindField("SEEN"), nullptr);
    q.Clear_Declared_Fields();
    // OnCalcFields is still assigned although the field it writes is no longer declared; the open
    // must succeed all the same.
    q.Open();
    EXPECT_EQ(q.FindField("SEEN"), nullptr);
}

TEST_F(QueryLookupSort, LookupWithAClosedOrFreedDatasetIsNull)
{
    TDRXQVQuery q;
    q.SQL.SetText("select B_P_NUM, B_P_ZONE from ZU_BR_PL where B_P_NUM = 1");
    {
        TDRXQVQuery zones;  // never opened, then gone
        zones.SQL.SetText("select LINEID, DESCRIPTION from ZUVALUES");
        // Passing a plain pointer leaves ownership with this block: zones is destroyed at the
        // closing brace while q still has the field declared.
        q.Add_Lookup_Field("ZONE_DESC", TField_Class::Text, 30, "B_P_ZONE", &zones, "LINEID", "DESCRIPTION");
        q.Open();
        EXPECT_TRUE(q.FieldByName("ZONE_DESC").IsNull());
    }
    // The second open computes the field after its dataset is gone, so q must notice the
    // destruction and give NULL instead of following the old pointer.
    q.Open();
    EXPECT_TRUE(q.FieldByName("ZONE_DESC").IsNull());
}

TEST_F(QueryLookupSort, LookupDoesNotMoveTheCursor)
{
    TDRXQVQuery v;
    v.SQL.SetText("select TABLEID, LINEID, DESCRIPTION from ZUVALUES order by TABLEID, LINEID");
    v.Open();
    // Moves to the second row, (7, 20), so that a Lookup that left the cursor at the start or on
    // its match, row 3, would fail the RecNo check.
    v.Next();
    EXPECT_EQ(v.Lookup("TABLEID;LINEID", {8, 20}, "DESCRIPTION").toString(), "Other table");
    EXPECT_FALSE(v.Lookup("TABLEID;LINEID", {8, 10}, "DESCRIPTION").isValid());
    EXPECT_EQ(v.RecNo(), 2);
    // One value for two key fields is an error of the caller and throws, unlike a key that is
    // merely not found.
    EXPECT_THROW(v.Lookup("TABLEID;LINEID", {8}, "DESCRIPTION"), EDrxError);
}

TEST_F(QueryLookupSort, SortIsStableNullsFirstAndHoldsOverTheFilter)
{
    TDRXQVQuery q;
    q.SQL.SetText("select B_P_NUM, B_P_NAME, B_P_ZONE from ZU_BR_PL order by B_P_NUM");
    q.Add_Calculated_Field("C", TField_Class::Text, 5);
    EXPECT_FALSE(q.Sort_By("B_P_ZONE", false));  // closed
    q.Open();
    struct Case {
        const char* field;
        bool desc;
        QList<int> order;
    };
    // Zones in row order are 20, NULL, 20, 10. Ascending gives NULL, 10, 20, 20, so rows 2, 4, 1,
    // 3. Descending keeps 1 before 3 as well: it is not the ascending order reversed, which would
    // be 3, 1, 4, 2. The last case also shows that the field name is matched in any case.
    const Case cases[] = {
        {.field = "B_P_ZONE", .desc = false, .order = {2, 4, 1, 3}},  // 1 and 3 tie: kept in order
        {.field = "B_P_ZONE", .desc = true, .order = {1, 3, 4, 2}},
        {.field = "B_P_NAME", .desc = false, .order = {2, 1, 4, 3}},  // letter case ignored
        {.field = "b_p_num", .desc = true, .order = {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(q.Sort_By(c.field, c.desc));
        EXPECT_EQ(Numbers(q), c.order);
    }
    q.Sort_By("B_P_ZONE", true);
    q.SetFilter("B_P_NUM > 1");
    q.SetFiltered(true);
    // The descending order is 1, 3, 4, 2, and the filter only takes out row 1.
    EXPECT_EQ(Numbers(q), (QList<int>{3, 4, 2}));
    // A calculated field or an unknown name makes Sort_By return false, and the order already in
    // force stays.
    EXPECT_FALSE(q.Sort_By("C", false));
    EXPECT_FALSE(q.Sort_By("NOPE", false));
    EXPECT_EQ(Numbers(q), (QList<int>{3, 4, 2}));
    q.Clear_Sort();
    EXPECT_EQ(Numbers(q), (QList<int>{2, 3, 4}));
    q.Sort_By("B_P_ZONE", true);
    q.Open();  // a new open reads in the statement's order
    // With the filter off, row 1 shows again; had the sort outlived the open, the order would be
    // 1, 3, 4, 2.
    q.SetFiltered(false);
    EXPECT_EQ(Numbers(q), (QList<int>{1, 2, 3, 4}));
}

TEST_F(QueryLookupSort, LookupFollowsFilterEditsAndCompareRules)
{
    TDRXQVQuery v;
    v.RequestLive = true;
    v.SQL.SetText("select TABLEID, LINEID, DESCRIPTION from ZUVALUES order by TABLEID, LINEID");
    v.Open();
    struct Case {
        QVariant line;
        const char* want;  // nullptr: no row
    };
    // LINEID is an integer column, so 20.0 and " 20 " both match 20 as numbers. Text that is no
    // number, and a null value, find no row here and do not throw.
    const Case cases[] = {
        {.line = 20, .want = "Zone twenty"},
        {.line = 20.0, .want = "Zone twenty"},
        {.line = QStringLiteral(" 20 "), .want = "Zone twenty"},
        {.line = QStringLiteral("abc"), .want = nullptr},
        {.line = 30, .want = nullptr},
        {.line = QVariant(), .want = nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toString().toStdString());
        const QVariant got = v.Lookup("TABLEID;LINEID", {7, c.line}, "DESCRIPTION");
        if (c.want) EXPECT_EQ(got.toString(), c.want);
        else EXPECT_FALSE(got.isValid());
    }
    // The index follows a posted change, a deleted row and the filter.
    ASSERT_TRUE(v.Locate("TABLEID;LINEID", {7, 10}));
    // Locate has moved the cursor to (7, 10), which Lookup would not do, so this edit changes that
    // row.
    v.Edit();
    v.FieldByName("LINEID").SetAsInteger(30);
    v.Post();
    // Both sides are checked: the old key must be gone and the new one present.
    EXPECT_FALSE(v.Lookup("TABLEID;LINEID", {7, 10}, "DESCRIPTION").isValid());
    EXPECT_EQ(v.Lookup("TABLEID;LINEID", {7, 30}, "DESCRIPTION").toString(), "Zone ten");
    v.SetFilter("TABLEID = 8");
    v.SetFiltered(true);
    EXPECT_FALSE(v.Lookup("TABLEID;LINEID", {7, 30}, "DESCRIPTION").isValid());
    v.SetFiltered(false);
    // The filter has to be off before this, because it hid the rows of table 7.
    ASSERT_TRUE(v.Locate("TABLEID;LINEID", {7, 30}));
    v.Delete();
    EXPECT_FALSE(v.Lookup("TABLEID;LINEID", {7, 30}, "DESCRIPTION").isValid());
    // Deleting the first row moves the others up, so a neighbour must still be found under its own
    // key.
    EXPECT_EQ(v.Lookup("TABLEID;LINEID", {7, 20}, "DESCRIPTION").toString(), "Zone twenty");
}

TEST_F(QueryLookupSort, OneNumberKeyFindsTheFirstRowOfItsValue)
{
    TDRXQVQuery v;
    v.RequestLive = true;
    v.SQL.SetText("select B_P_NUM, B_P_NAME, B_P_ZONE from ZU_BR_PL order by B_P_NUM");
    v.Open();
    struct Case {
        QVariant zone;
        const char* want;  // nullptr: no row
    };
    // Rows 1 and 3 both have zone 20, and the first one, beta, is the answer. 10.5 must not be cut
    // down to 10, which would find delta.
    const Case cases[] = {
        {.zone = 20, .want = "beta"},
        {.zone = 20.0, .want = "beta"},
        {.zone = qlonglong(10), .want = "delta"},
        {.zone = QStringLiteral(" 10 "), .want = "delta"},
        {.zone = 10.5, .want = nullptr},
        {.zone = QStringLiteral("abc"), .want = nullptr},
        {.zone = 30, .want = nullptr},
        {.zone = QVariant(), .want = "Alpha"},  // a NULL key finds the row whose key is NULL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone.toString().toStdString());
        const QVariant got = v.Lookup("B_P_ZONE", {c.zone}, "B_P_NAME");
        if (c.want) EXPECT_EQ(got.toString(), c.want);
        else EXPECT_FALSE(got.isValid());
    }
    // A posted change moves the key.
    ASSERT_TRUE(v.Locate("B_P_NUM", {1}));
    v.Edit();
    v.FieldByName("B_P_ZONE").SetAsInteger(30);
    v.Post();
    // Row 1 has left zone 20, so the first row with that key is now 3, gamma.
    EXPECT_EQ(v.Lookup("B_P_ZONE", {20}, "B_P_NAME").toString(), "gamma");
    EXPECT_EQ(v.Lookup("B_P_ZONE", {30}, "B_P_NAME").toString(), "beta");
}

TEST_F(QueryLookupSort, EveryVisitStartsTheCalculatedFieldsEmptyAndKeepsTheLookupOnes)
{
    auto zones = std::make_unique<TDRXQVQuery>();
    zones->SQL.SetText("select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7");
    zones->Open();
    TDRXQVQuery q;
    q.SQL.SetText("select B_P_NUM, B_P_ZONE from ZU_BR_PL order by B_P_NUM");
    q.Add_Lookup_Field("ZONE_DESC", TField_Class::Text, 30, "B_P_ZONE", std::move(zones), "LINEID", "DESCRIPTION");
    q.Add_Calculated_Field("EARLY", TField_Class::Text, 30);
    q.Add_Calculated_Field("LATE", TField_Class::Integer);
    // EARLY reads LATE before LATE is computed, as a field reads a later one.
    QStringList seen;
    // Each call adds one entry to seen, so the list also proves how often the handler ran: once
    // for Open, once for Next, once for First.
    q.OnCalcFields = [&](TDRXQVQuery& d) {
        seen << d.FieldByName("LATE").AsString() + "/" + d.FieldByName("ZONE_DESC").AsString();
        d.FieldByName("EARLY").SetAsString("x");
        d.FieldByName("LATE").SetAsInteger(d.FieldByName("B_P_NUM").AsInteger());
    };
    q.Open();
    q.Next();
    q.First();  // the first row again
    // If LATE kept its value from the visit before, the second and third entries would begin with
    // "1" and "2" instead of being empty before the slash.
    EXPECT_EQ(seen, (QStringList{"/Zone twenty", "/", "/Zone twenty"}));
    EXPECT_EQ(q.FieldByName("LATE").AsInteger(), 1);
}
