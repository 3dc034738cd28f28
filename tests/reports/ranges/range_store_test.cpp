/*
 * Runs a range store for owner Q/5 against a database seeded with ranges of three owners. The
 * tests write through the store, then compare either what it reads back or a text snapshot of the
 * three tables. Because the snapshot covers the other owners too, it also shows rows changed
 * outside the range in question. The failure tests install a trigger first and take the snapshot
 * before the refused write.
 */
#include "reports/ranges/range_store.h"

#include "tests/support/db_env.h"

#include "foundation/db/db_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Ranges 1 and 2 of owner Q/5 and range 1 of owners T/5 and Q/6, each with one field and one
// sort row.
const QString Ranges_Sql = uR"(
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER) VALUES
    ('Q', 5, 1, 'First', 'R1', 0, 'F'), ('Q', 5, 2, 'Second', '', 3, 'T'),
    ('T', 5, 1, 'Table five', '', 0, 'F'), ('Q', 6, 1, 'Other owner', '', 0, 'F');
INSERT INTO ZU_QBF_FIELDS (QFF_TYPE, QFF_OBJ_NO, QFF_NO, QFF_FIELD_NO, QFF_FIELD_NAME, QFF_FIELD_LABEL,
    QFF_FIELDTYPE, QFF_DEF_MIN, QFF_DEF_MAX, QFF_OP1, QFF_OP2, QFF_LOGICAL_OP, QFF_GET_RNG, QFF_OR_AND) VALUES
    ('Q', 5, 1, 1, 'DOC_NO', 'Number', 1, '1', '9', '>=', '<=', 'AND', 'T', 'F'),
    ('Q', 5, 2, 1, 'DOC_NO', 'Number', 1, '1', '9', '>=', '<=', 'AND', 'T', 'F'),
    ('T', 5, 1, 1, 'DOC_NO', 'Number', 1, '1', '9', '>=', '<=', 'AND', 'T', 'F'),
    ('Q', 6, 1, 1, 'DOC_NO', 'Number', 1, '1', '9', '>=', '<=', 'AND', 'T', 'F');
INSERT INTO ZU_QBF_SORT (QFS_TYPE, QFS_OBJ_NO, QFS_NO, QFS_SORT_ORDER, QFS_FIELD_NAME, QFS_FIELD_LABEL) VALUES
    ('Q', 5, 1, 1, 'NAME', 'Name'), ('Q', 5, 2, 1, 'NAME', 'Name'),
    ('T', 5, 1, 1, 'NAME', 'Name'), ('Q', 6, 1, 1, 'NAME', 'Name');
)"_s;

// Every row of the three tables, as one text per row in a fixed order.
QStringList All_Rows()
{
    QStringList rows;
    // Sorting by the composed text makes two snapshots comparable whatever order the rows are
    // stored in. In SQL, joining a null makes the whole text null, so COALESCE keeps a field row
    // without defaults readable.
    for (const QString& sql :
         {u"select QBF_TYPE || QBF_OBJ_NO || '/' || QBF_NO || '|' || QBF_DESCRIPTION || '|' || QBF_REP_NAME || '|' ||"
          " QBF_RES_GROUP || QBF_BY_FILTER from ZU_QBF order by 1"_s,
          u"select QFF_TYPE || QFF_OBJ_NO || '/' || QFF_NO || '/' || QFF_FIELD_NO || '|' || QFF_FIELD_NAME || '|' ||"
          " COALESCE(QFF_DEF_MIN, '-') || COALESCE(QFF_DEF_MAX, '-') from ZU_QBF_FIELDS order by 1"_s,
          u"select QFS_TYPE || QFS_OBJ_NO || '/' || QFS_NO || '/' || QFS_SORT_ORDER || '|' || QFS_FIELD_NAME"
          " from ZU_QBF_SORT order by 1"_s}) {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) rows << q.Fields(0).AsString();
    }
    return rows;
}

// GoogleTest builds a new fixture for each test, so the seed rows are inserted before every test
// body. Members are set up before the constructor body runs, and env is declared before store so
// that it also outlives it.
class RangeStore : public ::testing::Test {
protected:
    RangeStore() { env.Exec_Raw(Ranges_Sql); }
    TDb_Env env;
    TRange_Store store{u"Q"_s, 5};
};

TEST_F(RangeStore, ARangeSavedAndLoadedBackIsEqual)
{
    const TStored_Range range{
        .QBF_NO = store.Next_Range_No(), .Description = u"By credit"_s, .Rep_Name = u"R_CREDIT"_s,
        .Res_Group = 7, .By_Filter = true};
    // The seed gives Q/5 ranges 1 and 2, so the next is 3. The calls below use a literal 3, hence
    // the test stops here if the number differs.
    ASSERT_EQ(range.QBF_NO, 3);
    store.Insert_Range(range);
    // The name goes in as lower-case "credit" and is expected back as "CREDIT" below. Field
    // numbers count within the range, so this first one is 1 although other ranges have fields.
    EXPECT_EQ(store.Insert_Field(3, {.FIELDNAME = u"credit"_s, .FieldLabel = u"Credit"_s, .FieldTYPE = 2}), 1);
    EXPECT_EQ(store.Insert_Field(3, {.FIELDNAME = u"NAME"_s, .FieldLabel = u"Name"_s, .FieldTYPE = 4}), 2);
    EXPECT_EQ(store.Insert_Field(3, {.FIELDNAME = u"NOTE"_s, .FieldLabel = u"Note"_s, .FieldTYPE = 50}), 3);
    const TRange_Field_Row name{.Field_Name = u"NAME"_s, .Field_Label = u"Name"_s, .Op1 = u">"_s, .Op2 = u"<>"_s,
                                .Logical_Op = u"OR"_s, .Def_Min = u"A"_s, .Def_Max = u"M"_s, .Field_Type = 4,
                                .May_Change = false, .Or_Group = true};
    // Every operator, flag and default here differs from what a new field gets, so a column the
    // update failed to write would show in the comparison.
    store.Update_Field(3, 2, name);
    const std::vector<TRange_Sort_Item> sort{{.Label = u"Name"_s, .Str = u"NAME"_s},
                                             {.Label = u"Credit"_s, .Str = u"CREDIT"_s}};
    store.Write_Sort_Order(3, sort);

    EXPECT_EQ(store.Range(3), range);
    // The row expected from Insert_Field alone: the operators and flags are the same for each
    // type, while the defaults follow the type, such as 0.00 to 9999.00 for type 2.
    const auto added = [](const QString& field, const QString& label, int type, const QString& min,
                          const QString& max) {
        return TRange_Field_Row{.Field_Name = field, .Field_Label = label, .Op1 = u">="_s, .Op2 = u"<="_s,
                                .Logical_Op = u"AND"_s, .Def_Min = min, .Def_Max = max, .Field_Type = type,
                                .May_Change = true, .Or_Group = false};
    };
    // A type without defaults stores none, which reads as empty.
    const std::vector<TStored_Range_Field> want{
        {.Field_No = 1, .Row = added(u"CREDIT"_s, u"Credit"_s, 2, u"0.00"_s, u"9999.00"_s)},
        {.Field_No = 2, .Row = name},
        {.Field_No = 3, .Row = added(u"NOTE"_s, u"Note"_s, 50, QString(), QString())}};
    EXPECT_EQ(store.Fields(3), want);
    // Without the second argument all three fields come back. With true only field 2 does, the one
    // updated to Or_Group true; with false, fields 1 and 3 in number order.
    EXPECT_EQ(store.Fields(3, true), std::vector<TStored_Range_Field>{want[1]});
    EXPECT_EQ(store.Fields(3, false), (std::vector<TStored_Range_Field>{want[0], want[2]}));
    EXPECT_EQ(store.Sort_Order(3), sort);
    EXPECT_TRUE(store.Has_Fields(3));
    EXPECT_TRUE(store.Has_Input_Fields(3));
    EXPECT_EQ(store.Next_Field_No(3), 4);
    EXPECT_EQ(store.Next_Range_No(), 4);

    TStored_Range changed = range;
    changed.Description = u"Renamed"_s;
    // A false flag and a zero group must be written like other values, not taken as "unchanged".
    // Range 1 is read afterwards to show that the update touched only number 3.
    changed.By_Filter = false;
    changed.Res_Group = 0;
    store.Update_Range(changed);
    EXPECT_EQ(store.Range(3), changed);
    EXPECT_EQ(store.Range(1)->Description, u"First"_s);
}

TEST_F(RangeStore, AnOwnerWithoutRangesNumbersItsFirstOne)
{
    const TRange_Store empty(u"Q"_s, 99);
    EXPECT_EQ(empty.Next_Range_No(), 1);
    EXPECT_EQ(empty.Next_Field_No(1), 1);
    // Range number 1 exists for Q/5, T/5 and Q/6, so an empty result here shows that the lookup
    // goes by owner as well as number.
    EXPECT_EQ(empty.Range(1), std::nullopt);
    EXPECT_FALSE(empty.Has_Fields(1));
}

// A trigger refuses the row named BAD, as a key or constraint of the database would.
TEST_F(RangeStore, ARefusedInsertLeavesTheStoreAsItWas)
{
    env.Exec_Raw(uR"(
CREATE TRIGGER REFUSE_SORT BEFORE INSERT ON ZU_QBF_SORT WHEN NEW.QFS_FIELD_NAME = 'BAD'
    BEGIN SELECT RAISE(ABORT, 'refused'); END;
)"_s);
    const QStringList before = All_Rows();
    struct {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"a range under a taken number",
         [&] { store.Insert_Range({.QBF_NO = 1, .Description = u"Again"_s, .Rep_Name = u"X"_s}); }},
        {"a sort order whose second row is refused",
         [&] {
             // The DOC_DATE row is acceptable and only BAD is refused. RAISE(ABORT) undoes just
             // the statement that fired it, so any earlier statement of the same write has to be
             // undone too, leaving the seeded NAME row.
             store.Write_Sort_Order(1, {{.Label = u"Date"_s, .Str = u"DOC_DATE"_s},
                                        {.Label = u"Bad"_s, .Str = u"BAD"_s}});
         }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.write(), EDb_Error) << c.what;
        EXPECT_EQ(All_Rows(), before) << c.what;
    }
}

TEST_F(RangeStore, ADeleteRemovesThatRangesFieldsAndSortRowsOnly)
{
    QStringList want = All_Rows();
    // Each row text begins with type, object number, slash and range number, so this prefix finds
    // range 1 in all three tables. It would also match a range 10, which the seed doesn't have.
    want.removeIf([](const QString& row) { return row.startsWith(u"Q5/1"_s); });
    // One row per table must go, 12 down to 9; otherwise the expected list itself would be wrong.
    ASSERT_EQ(want.size(), All_Rows().size() - 3);

    store.Delete_Range(1);

    EXPECT_EQ(All_Rows(), want);
}

TEST_F(RangeStore, ADeleteThatFailsHalfwayKeepsTheRangeWhole)
{
    // Refuses the removal of any sort row, and range 1 has one. Range or field rows deleted before
    // that point must be back once the exception arrives.
    env.Exec_Raw(u"CREATE TRIGGER KEEP_SORT BEFORE DELETE ON ZU_QBF_SORT BEGIN SELECT RAISE(ABORT, 'kept'); END;"_s);
    const QStringList before = All_Rows();

    EXPECT_THROW(store.Delete_Range(1), EDb_Error);

    EXPECT_EQ(All_Rows(), before);
}

}  // namespace
