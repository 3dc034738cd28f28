/*
 * Checks the rules behind a window that defines ranges of fields: which buttons may be used, how
 * fields and sort entries move between lists, how a description is cut, how widths are split and
 * which SQL finds an owner's fields. Table-driven tests hand plain values to a rule and compare
 * what comes back. The list tests load a TDefine_Range_Lists from Owner_Fields and read it through
 * Names, so their expected values depend on the order of those four fields. Only the demo-table
 * test opens a database, and its environment must exist before the built statements run.
 */
#include "reports/rules/frm_define_range_rules.h"

#include "tests/support/db_env.h"

#include "foundation/db/query.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Taken together, the rows say: New needs the right and no new range in progress. Add and Delete
// need Enable_Btn for a stored range, but just the right in new mode. The field buttons need
// Enable_Btn and a stored range, and Sort_Apply needs Enable_Btn and a moved sort order.
TEST(DefineRangeButtons, RightGroupAndModeDecideWhatMayBeUsed)
{
    struct {
        const char* what;
        bool manag;
        int res_group;
        bool in_group;
        bool has_ranges;
        bool new_mode;
        bool sort_moved;
        // want_fields is checked against both Field_Arrows and Field_Update, so a rule that lets
        // those two differ needs another column.
        bool want_new, want_add, want_delete, want_fields, want_apply;
        // The captions follow new_mode alone and are expected even where the button is disabled:
        // "Add" and "Undo" in new mode, otherwise "Update" and "Delete".
        QString want_add_caption, want_delete_caption;
    } cases[] = {
        {.what = "manager on a stored range", .manag = true, .res_group = 0, .in_group = false,
         .has_ranges = true, .new_mode = false, .sort_moved = false, .want_new = true, .want_add = true,
         .want_delete = true, .want_fields = true, .want_apply = false,
         .want_add_caption = u"Update"_s, .want_delete_caption = u"Delete"_s},
        {.what = "manager after a sort move", .manag = true, .res_group = 0, .in_group = false,
         .has_ranges = true, .new_mode = false, .sort_moved = true, .want_new = true, .want_add = true,
         .want_delete = true, .want_fields = true, .want_apply = true,
         .want_add_caption = u"Update"_s, .want_delete_caption = u"Delete"_s},
        {.what = "no QBF_MANAGE: run and view only", .manag = false, .res_group = 0, .in_group = false,
         .has_ranges = true, .new_mode = false, .sort_moved = true, .want_new = false, .want_add = false,
         .want_delete = false, .want_fields = false, .want_apply = false,
         .want_add_caption = u"Update"_s, .want_delete_caption = u"Delete"_s},
        {.what = "range of another group", .manag = true, .res_group = 4, .in_group = false,
         .has_ranges = true, .new_mode = false, .sort_moved = true, .want_new = true, .want_add = false,
         .want_delete = false, .want_fields = false, .want_apply = false,
         .want_add_caption = u"Update"_s, .want_delete_caption = u"Delete"_s},
        {.what = "range of the user's group", .manag = true, .res_group = 4, .in_group = true,
         .has_ranges = true, .new_mode = false, .sort_moved = false, .want_new = true, .want_add = true,
         .want_delete = true, .want_fields = true, .want_apply = false,
         .want_add_caption = u"Update"_s, .want_delete_caption = u"Delete"_s},
        {.what = "owner without ranges: new range", .manag = true, .res_group = 0, .in_group = false,
         .has_ranges = false, .new_mode = true, .sort_moved = false, .want_new = false, .want_add = true,
         .want_delete = true, .want_fields = false, .want_apply = false,
         .want_add_caption = u"Add"_s, .want_delete_caption = u"Undo"_s},
        {.what = "new range beside a range of another group", .manag = true, .res_group = 4,
         .in_group = false, .has_ranges = true, .new_mode = true, .sort_moved = false, .want_new = false,
         .want_add = true, .want_delete = true, .want_fields = false, .want_apply = false,
         .want_add_caption = u"Add"_s, .want_delete_caption = u"Undo"_s},
        {.what = "no QBF_MANAGE on an owner without ranges", .manag = false, .res_group = 0,
         .in_group = false, .has_ranges = false, .new_mode = true, .sort_moved = false, .want_new = false,
         .want_add = false, .want_delete = false, .want_fields = false, .want_apply = false,
         .want_add_caption = u"Add"_s, .want_delete_caption = u"Undo"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Enable_Btn is computed rather than listed, so the two rules are tested as a chain. With
        // the right, group 0 passes without membership, while group 4 passes only when in_group is
        // true.
        const TDefine_Range_Buttons b = Define_Range_Buttons(
            {.Manag_Athorization = c.manag, .Enable_Btn = Range_Enable_Btn(c.manag, c.res_group, c.in_group),
             .Has_Ranges = c.has_ranges, .NewMode = c.new_mode, .Sort_Moved = c.sort_moved});
        EXPECT_EQ(b.New, c.want_new);
        EXPECT_EQ(b.Add, c.want_add);
        EXPECT_EQ(b.Delete, c.want_delete);
        EXPECT_EQ(b.Field_Arrows, c.want_fields);
        EXPECT_EQ(b.Field_Update, c.want_fields);
        EXPECT_EQ(b.Sort_Apply, c.want_apply);
        // Run has no column because it must stay usable in each row, even without the right to
        // manage.
        EXPECT_TRUE(b.Run);
        EXPECT_EQ(b.Add_Caption, c.want_add_caption);
        EXPECT_EQ(b.Delete_Caption, c.want_delete_caption);
    }
}

// Tests address these fields by position, so inserting or reordering one shifts their indexes:
// with CODE already in the sort order, index 2 of the unselected list is OPENED.
std::vector<TRange_Obj> Owner_Fields()
{
    return {{.FIELDNAME = u"CODE"_s, .FieldLabel = u"Code"_s, .FieldTYPE = 1},
            {.FIELDNAME = u"NAME"_s, .FieldLabel = u"Name"_s, .FieldTYPE = 4},
            {.FIELDNAME = u"MAXIMUM_CREDIT"_s, .FieldLabel = u"Credit"_s, .FieldTYPE = 2},
            {.FIELDNAME = u"OPENED"_s, .FieldLabel = u"Opened"_s, .FieldTYPE = 3}};
}

QStringList Names(const std::vector<TRange_Obj>& v)
{
    QStringList out;
    for (const auto& f : v) out << f.FIELDNAME;
    return out;
}

// Compares sort entries by Str alone; a wrong Label passes unnoticed unless a test checks it
// separately.
QStringList Names(const std::vector<TRange_Sort_Item>& v)
{
    QStringList out;
    for (const auto& s : v) out << s.Str;
    return out;
}

TEST(DefineRangeLists, AFieldOfTheRangeIsNotOfferedAndComesBackAtTheEndSelected)
{
    TDefine_Range_Lists lists;
    // The range names its field in lower case while the owner has "NAME"; the field must still be
    // left out, so the match ignores case.
    lists.Load(Owner_Fields(), {u"name"_s}, {});
    EXPECT_EQ(Names(lists.Range_Fields()), (QStringList{u"CODE"_s, u"MAXIMUM_CREDIT"_s, u"OPENED"_s}));

    const TRange_Obj name{.FIELDNAME = u"NAME"_s, .FieldLabel = u"Name"_s, .FieldTYPE = 4};
    // Three fields remain at indexes 0 to 2, so the returned one is appended at 3, and that index
    // is what the caller gets to select.
    EXPECT_EQ(lists.Return_Field(name), 3);
    EXPECT_EQ(lists.Range_Fields().back(), name);

    const std::optional<TRange_Obj> taken = lists.Take_Field(0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->FIELDNAME, u"CODE"_s);
    EXPECT_EQ(Names(lists.Range_Fields()), (QStringList{u"MAXIMUM_CREDIT"_s, u"OPENED"_s, u"NAME"_s}));
    EXPECT_FALSE(lists.Take_Field(-1)) << "nothing selected: nothing happens";
    // After the take three fields are left, so 3 is one past the last. The size check below proves
    // that neither refused call removed anything.
    EXPECT_FALSE(lists.Take_Field(3));
    EXPECT_EQ(lists.Range_Fields().size(), 3u);
}

TEST(DefineRangeLists, ASortFieldOfTheOrderIsNotInTheUnselectedList)
{
    TDefine_Range_Lists lists;
    // The order is stored as "maximum_credit" but must come back in the owner's spelling. It also
    // keeps its own sequence, Credit before Code, although the owner lists Code first.
    lists.Load(Owner_Fields(), {u"NAME"_s},
               {{.Label = u"Credit"_s, .Str = u"maximum_credit"_s}, {.Label = u"Code"_s, .Str = u"CODE"_s}});
    EXPECT_EQ(Names(lists.Sort_Selected()), (QStringList{u"MAXIMUM_CREDIT"_s, u"CODE"_s}));
    // a field of the range stays sortable
    EXPECT_EQ(Names(lists.Sort_Unselected()), (QStringList{u"NAME"_s, u"OPENED"_s}));
    EXPECT_EQ(lists.Sort_Unselected().front().Label, u"Name"_s);
    // Loading an order is not a move; otherwise Sort_Apply would be offered before the user had
    // changed anything.
    EXPECT_FALSE(lists.Sort_Moved());
}

TEST(DefineRangeLists, SortMovesAppendSwapAndMarkTheListsMoved)
{
    // Each case starts with CODE selected and NAME, MAXIMUM_CREDIT and OPENED unselected. Moved
    // entries go to the end of the other list, so unselecting CODE puts it after OPENED and not
    // back in its first place.
    struct {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything; they
        // get the lists as their argument.
        void (*move)(TDefine_Range_Lists&);
        QStringList want_selected, want_unselected;
        bool want_moved;
    } cases[] = {
        {.what = "select one", .move = [](TDefine_Range_Lists& l) { l.Select_Sort(2); },
         .want_selected = {u"CODE"_s, u"OPENED"_s}, .want_unselected = {u"NAME"_s, u"MAXIMUM_CREDIT"_s},
         .want_moved = true},
        {.what = "unselect one", .move = [](TDefine_Range_Lists& l) { l.Unselect_Sort(0); },
         .want_selected = {}, .want_unselected = {u"NAME"_s, u"MAXIMUM_CREDIT"_s, u"OPENED"_s, u"CODE"_s},
         .want_moved = true},
        {.what = "select all in order", .move = [](TDefine_Range_Lists& l) { l.Select_All_Sort(); },
         .want_selected = {u"CODE"_s, u"NAME"_s, u"MAXIMUM_CREDIT"_s, u"OPENED"_s}, .want_unselected = {},
         .want_moved = true},
        {.what = "nothing selected", .move = [](TDefine_Range_Lists& l) { l.Select_Sort(-1); },
         .want_selected = {u"CODE"_s}, .want_unselected = {u"NAME"_s, u"MAXIMUM_CREDIT"_s, u"OPENED"_s},
         .want_moved = false},
        {.what = "down then up", .move = [](TDefine_Range_Lists& l) {
             // NAME joins CODE, giving CODE, NAME. Moving down from 0 gives NAME, CODE and moving
             // up from 1 restores CODE, NAME. The returned index follows the moved entry, so the
             // selection can stay on it.
             l.Select_Sort(0);
             EXPECT_EQ(l.Sort_Down(0), 1);
             EXPECT_EQ(l.Sort_Down(1), 1) << "the last stays";
             EXPECT_EQ(l.Sort_Up(1), 0);
             EXPECT_EQ(l.Sort_Up(0), 0) << "the first stays";
             // An index outside the list gives -1, which differs from the unchanged index returned
             // for an entry already at the edge.
             EXPECT_EQ(l.Sort_Up(5), -1);
         },
         .want_selected = {u"CODE"_s, u"NAME"_s}, .want_unselected = {u"MAXIMUM_CREDIT"_s, u"OPENED"_s},
         .want_moved = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDefine_Range_Lists lists;
        // New lists for each case, so that neither the order nor the moved mark of one case
        // reaches the next.
        lists.Load(Owner_Fields(), {}, {{.Label = u"Code"_s, .Str = u"CODE"_s}});
        c.move(lists);
        EXPECT_EQ(Names(lists.Sort_Selected()), c.want_selected);
        EXPECT_EQ(Names(lists.Sort_Unselected()), c.want_unselected);
        EXPECT_EQ(lists.Sort_Moved(), c.want_moved);
    }
}

// The limit is tested from both sides: 50 characters lose their last one, while 49 are stored
// unchanged.
TEST(DefineRangeRules, ADescriptionOfFiftyCharactersOrMoreIsCutToItsFirstFortyNine)
{
    const QString sixty = u"0123456789"_s.repeated(6);
    struct {
        QString text;
        QString want;
    } cases[] = {
        {.text = sixty, .want = sixty.left(49)},
        {.text = sixty.left(50), .want = sixty.left(49)},
        {.text = sixty.left(49), .want = sixty.left(49)},
        {.text = u"Big customers"_s, .want = u"Big customers"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(Range_Description_To_Store(c.text), c.want) << c.text.size() << " characters";
}

// W1 and W2 are the panel width less the button and twice its left margin: 700 - 26 - 2 * 16 =
// 642. The first page is split one quarter to three quarters, 160.5 and 481.5, which round to 160
// and 482; the second is split in half. Rounding halves upward would give 161 and break the first
// case.
TEST(DefineRangeRules, ResizeSplitsThePagesWithHalvesToEven)
{
    struct {
        int top_panel, sort_panel;
        TDefine_Range_Widths want;
    } cases[] = {
        // W1 = 642, W2 = 641
        {.top_panel = 700, .sort_panel = 699,
         .want = {.Grp_Fields = 160, .pnl_qff = 482, .GroupBox1 = 320, .GroupBox2 = 320}},
        // W1 = 646: 161.5 -> 162, 484.5 -> 484; W2 = 643: 321.5 -> 322
        {.top_panel = 704, .sort_panel = 701,
         .want = {.Grp_Fields = 162, .pnl_qff = 484, .GroupBox1 = 322, .GroupBox2 = 322}},
        // narrower than the buttons: no negative widths
        {.top_panel = 20, .sort_panel = 20, .want = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top_panel);
        const TDefine_Range_Widths got = Define_Range_Widths(
            {.Pnl_Range_Fields_Top = c.top_panel, .Bt_Add = 26, .btn_add_left = 16,
             .Pn_Sort_Fields = c.sort_panel, .Bt_Add_Sort_Field = 26, .btn_add_sort_left = 16});
        EXPECT_EQ(got.Grp_Fields, c.want.Grp_Fields);
        EXPECT_EQ(got.pnl_qff, c.want.pnl_qff);
        EXPECT_EQ(got.GroupBox1, c.want.GroupBox1);
        EXPECT_EQ(got.GroupBox2, c.want.GroupBox2);
    }
}

// The kind matters in the DateTime rows, where date, date with time, and time alone get the codes
// 3, 10 and 11. Boolean and Blob fields get 0.
TEST(DefineRangeRules, OwnerFieldsTakeTheirTypeAndLabel)
{
    struct {
        TField_Class cls;
        TDate_Time_Kind kind;
        int want;
    } cases[] = {
        {.cls = TField_Class::Integer, .kind = TDate_Time_Kind::Date_Time, .want = 1},
        {.cls = TField_Class::Float, .kind = TDate_Time_Kind::Date_Time, .want = 2},
        {.cls = TField_Class::Text, .kind = TDate_Time_Kind::Date_Time, .want = 4},
        {.cls = TField_Class::DateTime, .kind = TDate_Time_Kind::Date, .want = 3},
        {.cls = TField_Class::DateTime, .kind = TDate_Time_Kind::Date_Time, .want = 10},
        {.cls = TField_Class::DateTime, .kind = TDate_Time_Kind::Time, .want = 11},
        {.cls = TField_Class::Boolean, .kind = TDate_Time_Kind::Date_Time, .want = 0},
        {.cls = TField_Class::Blob, .kind = TDate_Time_Kind::Date_Time, .want = 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Range_Field_Type_Of(c.cls, c.kind), c.want) << static_cast<int>(c.cls);

    // The name is stored in upper case, and an empty label falls back to that upper-case name; a
    // given label is kept as it is.
    EXPECT_EQ(Range_Obj_Of_Def(u"name"_s, QString(), 4),
              (TRange_Obj{.FIELDNAME = u"NAME"_s, .FieldLabel = u"NAME"_s, .FieldTYPE = 4}));
    EXPECT_EQ(Range_Obj_Of_Def(u"name"_s, u"Customer"_s, 4).FieldLabel, u"Customer"_s);
    // The trailing space is deliberate input: it must not stop the type from being recognised.
    EXPECT_TRUE(Is_Tran_Table(u"Tran Table "_s));
    EXPECT_FALSE(Is_Tran_Table(u"SQL TABLE"_s));
}

// Runs the statement and returns its FIELDNAME column in result order. The caller must have the
// database and its tables ready, and the statement must select a column of that name.
QStringList Field_Names(const QString& sql)
{
    TDRXQVQuery Q;
    Q.SQL.SetText(sql);
    Q.Open();
    QStringList names;
    for (Q.First(); !Q.Eof(); Q.Next()) names << Q.FieldByName(u"FIELDNAME"_s).AsString();
    return names;
}

TEST(DefineRangeFieldStatements, TheDemoTableListsItsFieldsOnTheEmbeddedDatabase)
{
    // Declared first, so it is destroyed last, after the queries below that use its database.
    TDb_Env env;
    env.Exec_Raw(Demo_Sql());

    // The table id is negated to form the kind: 1101 looks for KINDID -1101. The text is compared
    // exactly, so even a change of spacing in the statement fails here.
    EXPECT_EQ(Range_Table_Fields_Sql(1101),
              u"Select * from ZUKNFLDDEF Where KINDID = -1101 And FIELDID > 0 and FIELDTYPEID<999 "
              "order by FIELDDISPLAYLABEL"_s);
    const QStringList own = Field_Names(Range_Table_Fields_Sql(1101));
    for (const QString& name : {u"SUPPLIER_CUSTOMER_CODE"_s, u"NAME"_s, u"MAXIMUM_CREDIT"_s})
        EXPECT_TRUE(own.contains(name)) << name.toStdString();
    EXPECT_FALSE(own.contains(u"COR_PLANT"_s));
    QStringList by_kind = Field_Names(Range_Kind_Fields_Sql(-1101));
    QStringList own_sorted = own;
    // Both lists are sorted because only the set of fields has to agree, not the order the two
    // statements return them in.
    by_kind.sort();
    own_sorted.sort();
    EXPECT_EQ(by_kind, own_sorted);

    TDRXQVQuery def;
    def.SQL.SetText(Range_Table_Def_Sql(1101));
    def.Open();
    // ASSERT stops the test here, since reading a field without a row would only confuse the
    // result. The lookups form a chain: table 1101 has OBJECTTYPE 11, and the input definition of
    // 11 leads to kind -1101, the one queried above.
    ASSERT_FALSE(def.Eof());
    EXPECT_EQ(def.FieldByName(u"OBJECTTYPE"_s).AsInteger(), 11);

    TDRXQVQuery input;
    input.SQL.SetText(Range_Input_Def_Sql(11));
    input.Open();
    ASSERT_FALSE(input.Eof());
    EXPECT_EQ(input.FieldByName(u"DATA_INPUT_DEF_CODE_G"_s).AsInteger(), -1101);

    TDRXQVQuery desc;
    desc.SQL.SetText(Range_Table_Description_Sql(1101));
    desc.Open();
    EXPECT_EQ(desc.FieldByName(u"TABLEDESCRIPTION"_s).AsString(), u"Customer export"_s);
}

// Putting a minus sign before -7 as text would give "--7", and SQL would ignore the rest of the
// line, conditions included. The table statement must therefore negate the number to 7, while the
// kind statement takes -7 as given.
TEST(DefineRangeFieldStatements, ANegativeIdNeverStartsAComment)
{
    EXPECT_FALSE(Range_Table_Fields_Sql(-7).contains(u"--"_s));
    EXPECT_TRUE(Range_Table_Fields_Sql(-7).contains(u"KINDID = 7 And"_s));
    EXPECT_TRUE(Range_Kind_Fields_Sql(-7).contains(u"KINDID=-7 And"_s));
}


// A letter outside the basic plane (two UTF-16 units), as in mathematical or historic scripts.
const QString Astral_Letter = QString::fromUcs4(U"\U0001D400", 1);

// Tells whether a UTF-16 text holds half of a surrogate pair, which is what a cut in the middle of
// such a letter leaves behind.
bool Has_Lone_Surrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            // The bounds test comes first, so a high surrogate at the very end is reported without
            // reading past the text.
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return true;
            // Skips the low half of a complete pair, which the next round would otherwise report
            // as lone.
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(RangeRulesEdges, DescriptionsAreCutByLettersAndNeverSplitALetterInHalves)
{
    struct Case {
        const char* name;
        int ascii_letters;
        int astral_letters;
        int want_letters;
    };
    // Letters and UTF-16 units differ here: 40 plain and 9 astral letters take 58 units yet fit
    // the limit of 49. In the last case, 48 plain and 2 astral letters, a cut at 49 units would
    // keep half a pair; the right result is 49 letters in 50 units.
    const Case cases[] = {
        {.name = "49 letters, some outside the basic plane", .ascii_letters = 40, .astral_letters = 9,
         .want_letters = 49},
        {.name = "50 letters outside the basic plane", .ascii_letters = 0, .astral_letters = 50,
         .want_letters = 49},
        {.name = "48 plain letters then two outside the basic plane", .ascii_letters = 48,
         .astral_letters = 2, .want_letters = 49},
    };
    for (const Case& c : cases) {
        const QString description = QString(c.ascii_letters, u'a') + Astral_Letter.repeated(c.astral_letters);
        const QString stored = Range_Description_To_Store(description);
        EXPECT_FALSE(Has_Lone_Surrogate(stored)) << c.name;
        // toUcs4 yields one element per code point, so a surrogate pair counts as one letter,
        // unlike with size() on the QString.
        EXPECT_EQ(stored.toUcs4().size(), c.want_letters) << c.name;
        // The stored text must be a plain prefix, so replacing or dropping letters in the middle
        // fails even if the count is right.
        EXPECT_TRUE(description.startsWith(stored)) << c.name;
    }
}
