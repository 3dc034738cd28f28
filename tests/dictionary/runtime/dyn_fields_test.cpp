/*
 * Runs the preparation of a query's dynamic fields against a test database and checks what it
 * leaves behind. A test writes field definitions with the builder, opens a one-row query through
 * Prepare, calls Add_Tbl_Dyn_Fields with a table id or Add_Dyn_Fields with a kind id, and then
 * reads the results. Those lie in three places: the declared fields and formats of the query, the
 * colour rules and select definitions of its record, and the translations in the global
 * Calc_Fld_Trn_List. The fixture points the global lists at its own members, so they have to be
 * set before a preparation and withdrawn afterwards.
 */
#include "dictionary/runtime/dyn_fields.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/engine/tbl_sql.h"
#include "foundation/db/display_format.h"
#include "dictionary/runtime/tbl_object.h"
#include "foundation/db/query.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"
#include "foundation/db/vars_array.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A one-row query with its record in a local record list, and the engine's lists it fills.
class DynFields : public ::testing::Test {
protected:
    // The globals take plain addresses of fixture members, while the translation list is created
    // anew, so no calculated name from an earlier test can be found.
    void SetUp() override
    {
        Tbl_Obj_List = &records;
        Calc_Fld_Trn_List = std::make_unique<TOwned_String_List<TMyTrn_Calc_Fld_Obj>>();
        dm_Kind = &kind;
    }
    // Runs while the members still exist, so the global pointers are cleared before the objects
    // behind them go. The format settings are process-wide and would otherwise carry one test's
    // date formats into the next.
    void TearDown() override
    {
        Tbl_Obj_List = nullptr;
        Calc_Fld_Trn_List.reset();
        dm_Kind = nullptr;
        Reset_Format_Settings();
    }

    // The definition's own fields (kind -table id).
    void Own_Fields(int table_id, const std::vector<TField_Def>& fields)
    {
        dict.Table({.id = table_id});
        dict.Kind(-table_id).Fields(fields);
    }

    // Opens the query (its columns are known, as after the statement ran for them) and gives
    // it a record for the table.
    TTblObject& Prepare(TDRXQVQuery& q, int table_id)
    {
        // Five columns in one row. The tests rely on both the values and the number: 5 or 6 fields
        // are expected afterwards, and dynamic names start at index 5.
        q.SQL.SetText(u"select 3 as CODE, 12 as QTY, 2.5 as PRICE, 45000.25 as DT, 'x' as NAME"_s);
        q.Open();
        // The record is filed under the query's Tag as text, which ties the two together. Counting
        // up from the list keeps the tag unique when a loop prepares several queries in one test,
        // as earlier records stay in the list.
        q.Tag = records.Count() + 1;
        auto record = std::make_unique<TTblObject>();
        record->Tbl_Id = table_id;
        // Taken before the move: the list then owns the object, but its address does not change,
        // so the returned reference holds for as long as the list keeps the record.
        TTblObject& r = *record;
        records.Add(QString::number(q.Tag), std::move(record));
        return r;
    }

    // Counts a name instead of looking it up, because a lookup by name would not show that a field
    // had been added twice.
    static int Count_Named(const TDRXQVQuery& q, const QString& name)
    {
        return static_cast<int>(q.FieldNames().count(name));
    }

    // Members are built in this order and destroyed in reverse, so the database environment exists
    // before the others and outlives them.
    TDb_Env env;
    TDictionary_Builder dict;
    TTbl_Obj_List records;
    Tdm_Kind kind;
};

TEST_F(DynFields, NamesAndClassesByFieldType)
{
    // The expected names are spelled out because other definitions refer to them. Types 201 and
    // 302 appear in the name by their hundred only (Calc_200, Calc_300), while 450 gives Calc_400
    // and also keeps the full type: Calc_400_FLD_X_450_X_BY_X_RES.
    struct {
        TField_Def def;
        QString name;
        std::optional<TField_Class> cls;  // none: the name is made but no field declared
        bool translated = false;          // a calculated family: Calc_Fld_Trn_List entry
    } cases[] = {
        {.def = {.type = 13, .true_value = u"Yes"_s, .false_value = u"No"_s},
         .name = u"XRadio_T_Yes_F_No_N_FLD"_s, .cls = TField_Class::Text},
        {.def = {.type = 9}, .name = u"XCheckedFLD"_s, .cls = TField_Class::Text},
        {.def = {.type = 104, .from = 12, .select_size = 30, .select_field_name = u"NAME"_s},
         .name = u"Calc_X_FLD_X_12_X_NAME"_s, .cls = TField_Class::Text, .translated = true},
        // Value types 5 (a file name) and 100 declare no calculated field, so no translation.
        {.def = {.type = 105, .from = 12, .select_field_name = u"NAME"_s},
         .name = u"Calc_X_FLD_X_12_X_NAME"_s},
        {.def = {.type = 201, .from = 7, .select_field_name = u"S"_s}, .name = u"Calc_200_FLD_X_7_X_S"_s,
         .cls = TField_Class::Integer, .translated = true},
        {.def = {.type = 302, .from = 7, .lookup_by = u"BY"_s, .lookup_result = u"RES"_s},
         .name = u"Calc_300_FLD_X_7_X_BY_X_RES"_s, .cls = TField_Class::Float, .translated = true},
        {.def = {.type = 450, .from = 7, .lookup_by = u"BY"_s, .lookup_result = u"RES"_s},
         .name = u"Calc_400_FLD_X_450_X_BY_X_RES"_s, .cls = TField_Class::Float, .translated = true},
        {.def = {.type = 999, .label = u"Sub rows"_s}, .name = u"Disp_999_FLD"_s, .cls = TField_Class::Text},
        {.def = {.type = 26, .select_id = 77, .lookup_by = u"BY"_s, .lookup_result = u"RES"_s},
         .name = u"TrlrSelect_X_RES_X_77_X_BY"_s, .cls = TField_Class::Text},
        {.def = {.type = 25, .select_id = 2}, .name = u"DBSELECT_FLD"_s, .cls = TField_Class::Text},
    };
    int table_id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " type " + std::to_string(c.def.type));
        // A new table id per case keeps the cases apart: definitions stay in the database and
        // translations in the shared list, and the translation key contains the table id.
        ++table_id;
        TField_Def def = c.def;
        def.id = 1;
        def.name = u"FLD"_s;
        // PLAIN is an ordinary text field without a dynamic counterpart. It must not raise the
        // field count checked below.
        Own_Fields(table_id, {def, {.id = 2, .name = u"PLAIN"_s, .type = 4}});
        TDRXQVQuery q;
        Prepare(q, table_id);
        Add_Tbl_Dyn_Fields(table_id, q, {});
        // Prepare opened the query, and the preparation must leave it open with its fields
        // readable.
        ASSERT_TRUE(q.Active());
        const TField* f = q.FindField(c.name);
        if (c.cls) {
            ASSERT_NE(f, nullptr) << q.FieldNames().join(u',').toStdString();
            EXPECT_EQ(f->Class(), *c.cls);
            EXPECT_TRUE(f->Calculated());
        } else {
            EXPECT_EQ(f, nullptr);
        }
        // Five columns of the statement and at most the one dynamic field.
        EXPECT_EQ(q.FieldCount(), c.cls ? 6 : 5);
        // The key is the table id followed directly by the field name, so the first case looks for
        // 101FLD.
        const TMyTrn_Calc_Fld_Obj* trn = Calc_Fld_Trn_List->Find(QString::number(table_id) + u"FLD"_s);
        if (c.translated) {
            ASSERT_NE(trn, nullptr);
            EXPECT_EQ(trn->Calc_Name, c.name);
        } else {
            EXPECT_EQ(trn, nullptr);
        }
    }
}

TEST_F(DynFields, CodesTwoThreeAndFourHundredAreFieldsWithoutDynamicField)
{
    // Beside each a family member, whose field and translation show that the walk ran.
    for (int type : {200, 300, 400}) {
        SCOPED_TRACE(type);
        // Gives tables 22, 23 and 24 for types 200, 300 and 400, so the keys in the shared
        // translation list differ between the rounds.
        const int table_id = 20 + type / 100;
        // PLAIN has a colour of its own, &3, but is neither a column of the statement nor a
        // dynamic field, so no rule may arise for it. QTY names PLAIN as its colour field, which
        // shows that the name is passed on unchanged when there is no dynamic name to replace it.
        Own_Fields(table_id,
                   {{.id = 1, .name = u"C104"_s, .type = 104, .from = 7, .select_size = 9, .select_field_name = u"S"_s},
                    {.id = 2, .name = u"PLAIN"_s, .type = type, .from = 7, .lookup_by = u"B"_s, .lookup_result = u"R"_s,
                     .select_size = 9, .select_field_name = u"S"_s, .color_fld = u"&3"_s, .color_tbl = 4},
                    {.id = 3, .name = u"QTY"_s, .type = 1, .color_fld = u"PLAIN"_s, .color_tbl = 4}});
        TDRXQVQuery q;
        const TTblObject& record = Prepare(q, table_id);
        // The result is the number of fields added: one for C104, none for PLAIN or QTY.
        EXPECT_EQ(Add_Dyn_Fields(-table_id, q, {}), 1);
        EXPECT_EQ(q.FieldCount(), 6) << q.FieldNames().join(u',').toStdString();
        EXPECT_NE(q.FindField(u"Calc_X_C104_X_7_X_S"_s), nullptr);
        const QString key = QString::number(table_id);
        EXPECT_NE(Calc_Fld_Trn_List->Find(key + u"C104"_s), nullptr);
        EXPECT_EQ(Calc_Fld_Trn_List->Find(key + u"PLAIN"_s), nullptr);
        // Only the statement's QTY is coloured, by the field under its own name.
        EXPECT_EQ(record.Color_Lst.Count(), 1);
        ASSERT_NE(record.Color_Lst.Find(u"QTY"_s), nullptr);
        EXPECT_EQ(record.Color_Lst.Find(u"QTY"_s)->Color_Fld, u"PLAIN"_s);
    }
}

TEST_F(DynFields, DisplayFieldIsAsWideAsItsLabel)
{
    Own_Fields(30, {{.id = 1, .name = u"SUB"_s, .type = 999, .label = u"Sub rows"_s}});
    TDRXQVQuery q;
    Prepare(q, 30);
    Add_Tbl_Dyn_Fields(30, q, {});
    // The label "Sub rows" has 8 characters, and that is the width expected of the text field.
    EXPECT_EQ(q.FieldByName(u"Disp_999_SUB"_s).Size(), 8);
    EXPECT_EQ(Calc_Field_Display_Label(q, u"Disp_999_SUB"_s), u"Sub rows"_s);
}

TEST_F(DynFields, SecondPreparationAddsNothingTwice)
{
    dict.Table({.id = 40}).Line(3, u"Three"_s);
    // One definition for each place that could collect duplicates: CODE gets a description field,
    // QTY just a colour rule, P a calculated field with a translation, and SEL a select definition
    // in the record.
    Own_Fields(41, {
        {.id = 1, .name = u"CODE"_s, .type = 7, .select_id = 40, .select_size = 20, .color_fld = u"&5"_s,
         .color_tbl = -9},
        {.id = 2, .name = u"QTY"_s, .type = 1, .color_fld = u"&2"_s, .color_tbl = 9},
        {.id = 3, .name = u"P"_s, .type = 302, .from = 1, .lookup_by = u"B"_s, .lookup_result = u"R"_s,
         .color_fld = u"&3"_s, .color_tbl = 9},
        {.id = 4, .name = u"SEL"_s, .type = 25, .select_id = 0, .lookup_sql_1 = u"select 1"_s},
    });
    TDRXQVQuery q;
    const TTblObject& record = Prepare(q, 41);
    // The three are SELECT_CODE, the calculated field of P and DBSELECT_SEL; QTY adds a rule but
    // no field.
    EXPECT_EQ(Add_Dyn_Fields(-41, q, {}), 3);
    const QStringList first = q.FieldNames();
    const int rules = record.Color_Lst.Count();
    EXPECT_EQ(rules, 4);  // CODE and QTY of the statement, SELECT_CODE, the calculated field
    EXPECT_EQ(record.DbSelect_Lst.Count(), 1);

    // Again on the fields as they are: every name exists already.
    EXPECT_EQ(Add_Dyn_Fields(-41, q, {}), 0);
    EXPECT_EQ(q.FieldNames(), first);

    // As a new preparation does it: the declared fields dropped, the columns read again.
    q.Clear_Declared_Fields();
    q.Open();
    EXPECT_EQ(Add_Dyn_Fields(-41, q, {}), 3);
    EXPECT_EQ(q.FieldNames(), first);
    for (const QString& name : first) EXPECT_EQ(Count_Named(q, name), 1) << name.toStdString();
    // The rules and select definitions sit in the record and the translation in the global list.
    // Dropping the query's fields does not touch them, so a run that simply appended would double
    // these counts.
    EXPECT_EQ(record.Color_Lst.Count(), rules);
    EXPECT_EQ(record.DbSelect_Lst.Count(), 1);
    EXPECT_EQ(Calc_Fld_Trn_List->Count(), 1);
    EXPECT_EQ(q.FieldByName(u"SELECT_CODE"_s).AsString(), u"Three"_s);
}

TEST_F(DynFields, MasksBecomeFormatsOfTheStatementFields)
{
    // Code table 6: input masks, MASK packed at 1.
    dict.Table({.id = 6, .detail_kind = 600}).Field({.id = 1, .name = u"MASK"_s, .type = 4, .from = 1, .size = 20});
    dict.Line(1, u"money"_s, Pack({{1, u"#,##0.00"_s}}));
    // Set to recognisable values, so a date or time field without a picture shows that it took its
    // format from these settings.
    Format_Settings().ShortDateFormat = u"dd.mm.yy"_s;
    Format_Settings().ShortTimeFormat = u"hh.nn"_s;
    // An empty display means that no format is set. This holds for a date-time without a picture,
    // for text even with a picture, and for the currency field, whose picture is recognised
    // despite the blanks around the "$".
    struct {
        const char* name;
        QString column;
        int type;
        QString picture;
        QString display;
        bool currency = false;
    } cases[] = {
        {.name = "0 on an integer is itself the mask", .column = u"QTY"_s, .type = 1, .picture = u"0"_s,
         .display = u"0"_s},
        {.name = "a negative number is itself the mask", .column = u"QTY"_s, .type = 1, .picture = u"-1"_s,
         .display = u"-1"_s},
        {.name = "line 1 of the mask table", .column = u"QTY"_s, .type = 1, .picture = u"1"_s,
         .display = u"#,##0.00"_s},
        {.name = "a real with a mask", .column = u"PRICE"_s, .type = 2, .picture = u"0.000"_s,
         .display = u"0.000"_s},
        {.name = "\"$\" makes a currency field", .column = u"PRICE"_s, .type = 2, .picture = u" $ "_s,
         .currency = true},
        {.name = "date without a mask", .column = u"DT"_s, .type = 3, .display = u"dd.mm.yy"_s},
        {.name = "time without a mask", .column = u"DT"_s, .type = 11, .display = u"hh.nn"_s},
        {.name = "date-time without a mask", .column = u"DT"_s, .type = 10},
        {.name = "date with a mask", .column = u"DT"_s, .type = 3, .picture = u"yyyy"_s, .display = u"yyyy"_s},
        {.name = "text: no format", .column = u"NAME"_s, .type = 4, .picture = u"0"_s},
    };
    int table_id = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++table_id;
        Own_Fields(table_id, {{.id = 1, .name = c.column, .type = c.type, .picture = c.picture}});
        TDRXQVQuery q;
        Prepare(q, table_id);
        Add_Tbl_Dyn_Fields(table_id, q, {});
        EXPECT_EQ(Display_Format(q, c.column), c.display);
        EXPECT_EQ(Is_Currency(q, c.column), c.currency);
        // The edit format is compared for the numeric types 1 and 2, where it must equal the
        // display format; for a currency field both are empty.
        if (c.type == 1 || c.type == 2) EXPECT_EQ(Edit_Format(q, c.column), c.display);
    }
}

TEST_F(DynFields, ShownTextFollowsTheMask)
{
    Own_Fields(50, {{.id = 1, .name = u"PRICE"_s, .type = 2, .picture = u"0.00"_s},
                    {.id = 2, .name = u"QTY"_s, .type = 1, .picture = u"000"_s}});
    TDRXQVQuery q;
    Prepare(q, 50);
    Add_Tbl_Dyn_Fields(50, q, {});
    // The row's 2.5 under 0.00 becomes 2.50, and its 12 under 000 becomes 012.
    EXPECT_EQ(Field_Display_Text(q.FieldByName(u"PRICE"_s)), u"2.50"_s);
    EXPECT_EQ(Field_Display_Text(q.FieldByName(u"QTY"_s)), u"012"_s);
}

TEST_F(DynFields, ColourRules)
{
    // Color_num depends on the form of color_fld: &12 gives 12, &x gives 0 as there is no number
    // to read, and a field name gives -1. The table number is stored without its sign, so -3
    // becomes 3, and a zero table means no rule at all.
    struct {
        const char* name;
        TField_Def def;
        QString rule_for;   // empty: no rule
        int color_num = -1;
        int color_tbl = 0;
        QString color_fld = {};
        bool is_boolean = false;
        int rules = 1;
    } cases[] = {
        {.name = "&12", .def = {.name = u"QTY"_s, .type = 1, .color_fld = u"&12"_s, .color_tbl = 3},
         .rule_for = u"QTY"_s, .color_num = 12, .color_tbl = 3, .color_fld = u"&12"_s},
        {.name = "&x", .def = {.name = u"QTY"_s, .type = 1, .color_fld = u"&x"_s, .color_tbl = 3},
         .rule_for = u"QTY"_s, .color_num = 0, .color_tbl = 3, .color_fld = u"&x"_s},
        {.name = "a field: a yes/no one", .def = {.name = u"QTY"_s, .type = 1, .color_fld = u"FLAG"_s, .color_tbl = -3},
         .rule_for = u"QTY"_s, .color_num = -1, .color_tbl = 3, .color_fld = u"FLAG"_s, .is_boolean = true},
        {.name = "a calculated colour field takes its dynamic name",
         .def = {.name = u"QTY"_s, .type = 1, .color_fld = u"CF"_s, .color_tbl = 3}, .rule_for = u"QTY"_s,
         .color_num = -1, .color_tbl = 3, .color_fld = u"Calc_X_CF_X_1_X_S"_s},
        {.name = "no colour table", .def = {.name = u"QTY"_s, .type = 1, .color_fld = u"&12"_s}},
        {.name = "code: negative table colours the description",
         .def = {.name = u"CODE"_s, .type = 7, .select_id = 40, .color_fld = u"&4"_s, .color_tbl = -5},
         .rule_for = u"SELECT_CODE"_s, .color_num = 4, .color_tbl = 5, .color_fld = u"&4"_s, .rules = 2},
        {.name = "check box", .def = {.name = u"FLG"_s, .type = 9, .color_fld = u"&4"_s, .color_tbl = 5},
         .rule_for = u"XCheckedFLG"_s, .color_num = 4, .color_tbl = 5, .color_fld = u"&4"_s},
        {.name = "radio group: none", .def = {.name = u"FLG"_s, .type = 13, .color_fld = u"&4"_s, .color_tbl = 5}},
    };
    int table_id = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++table_id;
        TField_Def def = c.def;
        def.id = 1;
        // FLAG is a check box field, which makes a rule that refers to it a yes/no one. CF is
        // defined after the field it colours, so its dynamic name Calc_X_CF_X_1_X_S must reach the
        // rule even though its definition comes later.
        Own_Fields(table_id, {def, {.id = 2, .name = u"FLAG"_s, .type = 9},
                              {.id = 3, .name = u"CF"_s, .type = 104, .from = 1, .select_size = 5,
                               .select_field_name = u"S"_s}});
        TDRXQVQuery q;
        const TTblObject& record = Prepare(q, table_id);
        Add_Tbl_Dyn_Fields(table_id, q, {});
        // The helper fields bring their own rules only when coloured; they are not.
        if (c.rule_for.isEmpty()) {
            EXPECT_EQ(record.Color_Lst.Count(), 0);
            continue;
        }
        // A code the statement returns is coloured itself as well.
        EXPECT_EQ(record.Color_Lst.Count(), c.rules);
        // Stops the test when the rule is missing, since the next line dereferences the result.
        ASSERT_NE(record.Color_Lst.Find(c.rule_for), nullptr);
        const TMyColor_Obj& rule = *record.Color_Lst.Find(c.rule_for);
        EXPECT_EQ(rule.Color_num, c.color_num);
        EXPECT_EQ(rule.Color_Tbl, c.color_tbl);
        EXPECT_EQ(rule.Color_Fld, c.color_fld);
        EXPECT_EQ(rule.Is_Boolean, c.is_boolean);
    }
}

TEST_F(DynFields, SelectFieldShowsTheLineDescription)
{
    // Two lines, so that a description taken from the first line instead of the matching one would
    // show: the row's CODE is 3.
    dict.Table({.id = 40}).Line(2, u"Two"_s).Line(3, u"Three"_s);
    Own_Fields(60, {{.id = 1, .name = u"CODE"_s, .type = 7, .select_id = 40, .select_size = 20,
                     .select_label = u"Code name"_s}});
    TDRXQVQuery q;
    Prepare(q, 60);
    Add_Tbl_Dyn_Fields(60, q, {});
    TField& f = q.FieldByName(u"SELECT_CODE"_s);
    // The description is a lookup field found through the code, and its width comes from
    // select_size.
    EXPECT_TRUE(f.Lookup());
    EXPECT_EQ(f.Size(), 20);
    EXPECT_EQ(f.AsString(), u"Three"_s);
}

TEST_F(DynFields, SqlLookupRunsTheStoredStatementWithTheParameters)
{
    // Both lines pass the statement's conditions for table 40, so "Three" can only result from
    // matching CODE, which is 3, against column K. Column D of that row is the text shown.
    dict.Table({.id = 40}).Line(3, u"Three"_s).Line(4, u"Four"_s);
    // Double quotes of stored SQL become single quotes; [&0] is the first parameter.
    Own_Fields(61, {{.id = 1, .name = u"CODE"_s, .type = 24, .lookup_by = u"K"_s, .lookup_result = u"D"_s,
                     .lookup_sql_1 = u"select LINEID as K, DESCRIPTION as D from ZUVALUES"
                                     u" where TABLEID=[&0] and DESCRIPTION <> \"x\""_s,
                     .select_size = 20}});
    TDRXQVQuery q;
    Prepare(q, 61);
    // The parameter arrives as the text 40 and stands in the place of [&0], giving TABLEID=40.
    Add_Tbl_Dyn_Fields(61, q, {u"40"_s});
    EXPECT_EQ(q.FieldByName(u"ZULookUp_CODE"_s).AsString(), u"Three"_s);
}

TEST_F(DynFields, SqlLookupThatWritesIsRefusedBeforeItRuns)
{
    dict.Table({.id = 40}).Line(3, u"Three"_s);
    Own_Fields(63, {{.id = 1, .name = u"CODE"_s, .type = 24, .lookup_by = u"K"_s, .lookup_result = u"D"_s,
                     .lookup_sql_1 = u"delete from ZUVALUES where TABLEID=[&0]"_s, .select_size = 20}});
    TDRXQVQuery q;
    Prepare(q, 63);
    try {
        Add_Tbl_Dyn_Fields(63, q, {u"40"_s});
        ADD_FAILURE() << "not refused";
    } catch (const EDrxError& e) {
        // The message names the lookup query after its field, so the definition at fault can be
        // found.
        EXPECT_EQ(e.Message(), u"QryZuLookup_CODE: not a read-only statement, refused"_s);
    }
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 40"_s).toInt(), 1);
}

TEST_F(DynFields, DbSelectDefinition)
{
    // Mixed case in the field name is deliberate input: the list entry below is expected in
    // capitals, DBSELECT_CUST.
    Own_Fields(62, {{.id = 1, .name = u"Cust"_s, .type = 25, .select_id = 2, .lookup_by = u"C"_s,
                     .lookup_result = u"D"_s, .lookup_sql_1 = u"select * from T where N = \"a\""_s,
                     .lookup_sql_2 = u"C = :C"_s, .lookup_str_code = u"T"_s}});
    TDRXQVQuery q;
    const TTblObject& record = Prepare(q, 62);
    Add_Tbl_Dyn_Fields(62, q, {});
    // Must hold before entry 0 is read, as the text and object below are taken by index.
    ASSERT_EQ(record.DbSelect_Lst.Count(), 1);
    EXPECT_EQ(record.DbSelect_Lst.Text(0), u"DBSELECT_CUST"_s);
    const TDbSelectField_Obj& s = *record.DbSelect_Lst.Object(0);
    EXPECT_EQ(s.DbNumber, 2);
    // The quotes around the literal have become single ones, while the :C of the second statement
    // is kept as written.
    EXPECT_EQ(s.SqlText, u"select * from T where N = 'a'"_s);
    EXPECT_EQ(s.Loc_sql, u"C = :C"_s);
    EXPECT_EQ(s.Code_FName, u"C"_s);
    EXPECT_EQ(s.Desc_fName, u"D"_s);
    // Str_Code is a flag made from the text T of lookup_str_code.
    EXPECT_TRUE(s.Str_Code);
}

TEST_F(DynFields, KindsOfTheObjectTypeWhenTheDefinitionHasNoFields)
{
    // Object type 9: grid kind 71 (main code 1), detail kind 72 (main code 2), 73 skipped.
    dict.Object_Input({.object_type = 9, .main_code = 1, .data_type = 1, .grid_kind = 71, .detail_kind = 79});
    dict.Object_Input({.object_type = 9, .main_code = 2, .data_type = 1, .grid_kind = 79, .detail_kind = 72});
    dict.Object_Input({.object_type = 9, .main_code = 3, .data_type = 1, .grid_kind = 73, .detail_kind = 73});
    dict.Kind(71).Field({.id = 1, .name = u"G"_s, .type = 9});
    dict.Kind(72).Field({.id = 1, .name = u"D"_s, .type = 9});
    dict.Kind(73).Field({.id = 1, .name = u"O"_s, .type = 9});
    // Kind 79 has a field on purpose: taking the wrong slot would add XCheckedW to the names and
    // fail the comparison.
    dict.Kind(79).Field({.id = 1, .name = u"W"_s, .type = 9});
    struct {
        const char* name;
        int table_id;
        bool own_fields;
        QStringList dynamic;
    } cases[] = {
        {.name = "empty own kind", .table_id = 80, .own_fields = false,
         .dynamic = {u"XCheckedG"_s, u"XCheckedD"_s}},
        {.name = "own kind with fields", .table_id = 81, .own_fields = true, .dynamic = {u"XCheckedMINE"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The object type links the table to the inputs above. Both tables have it, so the
        // difference in the result comes from the own fields alone.
        dict.Table({.id = c.table_id, .object_type = 9});
        // A single own field is enough to replace the object type's kinds: the result is then
        // XCheckedMINE without G or D.
        if (c.own_fields) dict.Kind(-c.table_id).Field({.id = 1, .name = u"MINE"_s, .type = 9});
        TDRXQVQuery q;
        Prepare(q, c.table_id);
        Add_Tbl_Dyn_Fields(c.table_id, q, {});
        // Skips the five columns of the statement. The rest is compared as a list, so the order
        // counts too: main code 1 comes before main code 2.
        EXPECT_EQ(q.FieldNames().mid(5), c.dynamic);
    }
}

}  // namespace
