/*
 * Builds table grids from dictionary definitions held in a test database and checks what the
 * builders leave in the grid, query, data source and global object list. A grid test fills the
 * definition with Define, adjusts it by SQL where needed, runs a builder on the fixture's widgets
 * and then reads columns, field tags, statement text or messages. The order matters, because the
 * builders read the definition rows as they stand when called. Several globals are shared with the
 * code under test: the fixture sets up and clears the data module pointers, and tests that change
 * a mode or list pointer put the old value back.
 */
#include "dictionary/ui/tbl_grids.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/grid_col_fields.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/kind_panels.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/ui/panel_ctrls.h"
#include "dictionary/ui/screen_layout.h"
#include "foundation/db/query.h"
#include "foundation/params/dm_kind.h"
#include "foundation/text/translation.h"
#include "foundation/log/debug_messages.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/temp_env.h"

#include <QHeaderView>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One kind serves as both grid kind and detail kind of the object type, so one set of field rows
// describes the columns and the entry controls.
constexpr int Tbl = 4401;
constexpr int Obj = 44;
constexpr int Kind = 4402;

// Covers the mapping from field type to column field name without a database. Type 13 builds the
// checked and unchecked values into the name, so Y and N give XRadio_T_Y_F_N_N_FLAG. Types 101 and
// 201 append ZUDATA_FROM and SELECTFIELDNAME, while types 4, 200, 300 and 400 keep the plain name.
TEST(GridColumnFields, EachFieldTypeShowsItsOwnField)
{
    struct TCase {
        int type;
        const char* want;
    };
    const TCase cases[] = {
        {.type = 9, .want = "XCheckedFLAG"},
        {.type = 13, .want = "XRadio_T_Y_F_N_N_FLAG"},
        {.type = 101, .want = "Calc_X_FLAG_X_3_X_DESCRIPTION"},
        {.type = 201, .want = "Calc_200_FLAG_X_3_X_DESCRIPTION"},
        {.type = 200, .want = "FLAG"},
        {.type = 300, .want = "FLAG"},
        {.type = 400, .want = "FLAG"},
        {.type = 999, .want = "Disp_999_FLAG"},
        {.type = 4, .want = "FLAG"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.type);
        // The name goes in with two trailing blanks and each expected string has FLAG without
        // them, so the blanks must be cut before a prefix or suffix is joined on.
        EXPECT_EQ(Grid_Column_Field({.FIELDTYPEID = c.type,
                                     .FIELDNAME = u"FLAG  "_s,
                                     .ZUDATA_FROM = u"3"_s,
                                     .SELECTFIELDNAME = u"DESCRIPTION"_s},
                                    u"Y"_s, u"N"_s),
                  QString::fromLatin1(c.want));
    }
}

// Type 25 puts the name in upper case, Cust becoming DBSELECT_CUST, while types 7 and 24 keep its
// case. A type without a description column yields an empty string.
TEST(GridColumnFields, SelectFieldsHaveADescriptionColumnAndOthersNone)
{
    EXPECT_EQ(Grid_Desc_Column_Field(7, u"Cust"_s), u"SELECT_Cust"_s);
    EXPECT_EQ(Grid_Desc_Column_Field(24, u"Cust"_s), u"ZULookUp_Cust"_s);
    EXPECT_EQ(Grid_Desc_Column_Field(25, u"Cust"_s), u"DBSELECT_CUST"_s);
    EXPECT_EQ(Grid_Desc_Column_Field(4, u"Cust"_s), QString());
}

// A small definition over T_GRID: its grid kind is the detail kind, one input-definition row.
class TblGrids : public ::testing::Test {
protected:
    // Two rows with distinct values let tests tell records apart: Alpha is the first row, and a
    // full read counts 2. The global module pointers must refer to the fixture's own objects
    // before a builder runs.
    void SetUp() override
    {
        env.Exec_Raw(u"create table T_GRID (CODE INTEGER, NAME TEXT, CUST INTEGER, QTY REAL)"_s);
        env.Exec_Raw(u"insert into T_GRID values (1, 'Alpha', 7, 2.5)"_s);
        env.Exec_Raw(u"insert into T_GRID values (2, 'Beta', 8, 4)"_s);
        engine = std::make_unique<TFrmManagScreen>();
        dm_Kind = &dm;
        values = std::make_unique<TDm_Values>();
        Dm_Values = values.get();
        container.resize(400, 300);
    }
    // Runs after the test body's locals are gone but before the fixture's members are destroyed.
    // The hook has to go because the range tests install lambdas that hold a reference to a local
    // vector, and the module pointers are cleared while their targets still exist.
    void TearDown() override
    {
        Set_Range_Window_Hook({});
        Dm_Values = nullptr;
        dm_Kind = nullptr;
        Clear_Ev_Handlers(nullptr);
    }

    void Define(const std::vector<TField_Def>& fields, bool with_input_def = true)
    {
        TDictionary_Builder b;
        b.Table({.id = Tbl,
                 .object_type = Obj,
                 .grid_kind = Kind,
                 .detail_kind = Kind})
            .Line(1, QString(), u"select CODE, NAME, CUST, QTY from T_GRID"_s)
            .Fields(fields);
        if (with_input_def) b.Object_Input({.object_type = Obj, .main_code = 1, .grid_kind = Kind, .detail_kind = Kind});
    }
    // Changes columns that the field builder calls here do not set. Call it after Define, since an
    // update finds no row before that, and keep percent markers such as %2 out of the assignments
    // because the later arg calls would replace them.
    void Set_Field(int field_id, const QString& assignments)
    {
        env.Exec_Raw(u"update ZUKNFLDDEF set %1 where KINDID = %2 and FIELDID = %3"_s.arg(assignments).arg(Kind).arg(
            field_id));
    }
    // Hands the kind straight to the column builder, so these tests do not depend on the kind
    // being found through the object type, as Build_Api does.
    bool Build_Line_Grid(bool design = false)
    {
        QVariantList params;
        return Build_Tbl_Grid(&grid, &container, Kind, qry, source, Tbl, false, params, QString(), design);
    }
    // Passes only the table id, so the kind must come from the object type's input definitions.
    // Mind the flags: this helper takes use_ranges before silent, while the builder takes silent
    // first.
    bool Build_Api(bool use_ranges = false, bool silent = false, const QString& marker = QString())
    {
        QVariantList params;
        return Build_GrID_Sql_API(&grid, &panel, &container, silent, use_ranges, marker, QString(), params, Tbl, false,
                                  source, qry);
    }
    // Places count from 1, as GRIDP does, and the vector from 0, so place 3 reads index 2. Place 0
    // is not valid: it would turn into a huge index.
    const TGrid_Column& Column(int place) const { return grid.Columns.at(static_cast<size_t>(place - 1)); }

    // Members are destroyed in reverse order, so the query, source and grid go first and the
    // database environment last. The grid also goes before the container, which as a QWidget
    // deletes any children it still has.
    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind dm;
    std::unique_ptr<TDm_Values> values;
    QWidget panel;
    QWidget container;
    TDBGrid grid;
    TDataSource source;
    TDRXQVQuery qry;
};

// With GRIDP 1, 3 and 12, places 1 and 3 are visible and the other eight of the ten columns are
// hidden. Field 3 gets no column, so the lookup of QTY gives -1, and its control is named from
// kind and field id, VAL_4402X3.
TEST_F(TblGrids, AKindOfThreeFieldsGivesTenColumnsAndHidesThoseWithoutAField)
{
    Define({{.id = 1, .name = u"CODE"_s, .label = u"Code"_s, .gridp = 1},
            {.id = 2, .name = u"NAME"_s, .label = u"Name"_s, .gridp = 3},
            {.id = 3, .name = u"QTY"_s, .type = 5, .label = u"Quantity"_s, .gridp = 12}});
    ASSERT_TRUE(Build_Line_Grid());
    ASSERT_EQ(grid.Columns.size(), 10u);
    for (int place = 1; place <= 10; ++place) {
        SCOPED_TRACE(place);
        EXPECT_EQ(Column(place).Visible, place == 1 || place == 3);
    }
    EXPECT_EQ(Column(1).FieldName, u"CODE"_s);
    EXPECT_EQ(Column(3).FieldName, u"NAME"_s);
    // GRIDP 12 lies beyond the columns: an entry control instead.
    EXPECT_NE(container.findChild<TDBEdit*>(u"VAL_%1X3"_s.arg(Kind)), nullptr);
    EXPECT_EQ(grid.Column_Of_Field(u"QTY"_s), -1);
}

TEST_F(TblGrids, ARebuiltGridShowsItsColumnsInTheirOwnOrderWhateverTheHeaderWasMovedTo)
{
    Define({{.id = 1, .name = u"CODE"_s, .label = u"Code"_s, .gridp = 1},
            {.id = 2, .name = u"NAME"_s, .label = u"Name"_s, .gridp = 2}});
    ASSERT_TRUE(Build_Line_Grid());
    grid.horizontalHeader()->moveSection(1, 0);
    // Proves the move took effect; without it the rebuilt order could match although nothing had
    // been disturbed.
    ASSERT_EQ(grid.horizontalHeader()->visualIndex(1), 0);

    ASSERT_TRUE(Build_Line_Grid());
    for (int c = 0; c < grid.horizontalHeader()->count(); ++c) EXPECT_EQ(grid.horizontalHeader()->visualIndex(c), c);
    EXPECT_EQ(Column(1).FieldName, u"CODE"_s);
}

// Both fields claim place 2. Field 2 must replace every property the first one set, so the width
// is 150 and no trace of the 40 remains.
TEST_F(TblGrids, TheLaterOfTwoFieldsAtOnePlaceTakesItsFieldTitleAndWidth)
{
    Define({{.id = 1, .name = u"CODE"_s, .label = u"Code"_s, .gridp = 2},
            {.id = 2, .name = u"NAME"_s, .label = u"Name"_s, .gridp = 2}});
    Set_Field(1, u"DATAWIDTH = 40"_s);
    Set_Field(2, u"DATAWIDTH = 150"_s);
    ASSERT_TRUE(Build_Line_Grid());
    EXPECT_EQ(Column(2).FieldName, u"NAME"_s);
    EXPECT_EQ(Column(2).Title_Caption, u"Name"_s);
    EXPECT_EQ(Column(2).Width, 150);
}

TEST_F(TblGrids, SelectFieldsGetTheirDescriptionColumn)
{
    Define({{.id = 1, .name = u"CUST"_s, .type = 7, .label = u"Customer"_s, .gridp = 1},
            {.id = 2, .name = u"CODE"_s, .type = 25, .label = u"Code"_s, .gridp = 2},
            {.id = 3, .name = u"QTY"_s, .type = 300, .label = u"Quantity"_s, .gridp = 3}});
    // SELECTGRIDP gives the place of the description column, apart from the field's own GRIDP.
    // Field 1 has no label for it and so gets its own label plus the translated suffix, while
    // field 2 supplies one that is used as it stands.
    Set_Field(1, u"SELECTGRIDP = 4, SELECTWIDTH = 90"_s);
    Set_Field(2, u"SELECTGRIDP = 5, SELECTFIELDDISPLAYLABEL = 'Code name'"_s);
    ASSERT_TRUE(Build_Line_Grid());
    EXPECT_EQ(Column(4).FieldName, u"SELECT_CUST"_s);
    EXPECT_EQ(Column(4).Title_Caption, u"Customer"_s + Translate(u" - Description"_s));
    EXPECT_EQ(Column(4).Width, 90);
    EXPECT_EQ(Column(5).FieldName, u"DBSELECT_CODE"_s);
    EXPECT_EQ(Column(5).Title_Caption, u"Code name"_s);
    EXPECT_EQ(Column(3).FieldName, u"QTY"_s);
}

// Tags count the fields the query really has: MISSING uses up no number, so NAME gets 2 and QTY 3.
// Its column still stays visible with empty cells. Cell_Text counts from 0, so column 2 there is
// place 3.
TEST_F(TblGrids, OpenedFieldsAreNumberedInGridOrderAndAFieldTheQueryLacksStaysEmpty)
{
    Define({{.id = 11, .name = u"CODE"_s, .label = u"Code"_s, .gridp = 1},
            {.id = 12, .name = u"MISSING"_s, .label = u"Missing"_s, .gridp = 2},
            {.id = 13, .name = u"NAME"_s, .label = u"Name"_s, .gridp = 3},
            {.id = 14, .name = u"QTY"_s, .type = 5, .label = u"Quantity"_s, .gridp = 4}});
    ASSERT_TRUE(Build_Api());
    ASSERT_TRUE(qry.Active());
    EXPECT_EQ(qry.FieldByName(u"CODE"_s).Tag, 1);
    EXPECT_EQ(qry.FieldByName(u"NAME"_s).Tag, 2);
    EXPECT_EQ(qry.FieldByName(u"QTY"_s).Tag, 3);
    EXPECT_EQ(qry.FieldByName(u"QTY"_s).DisplayLabel(), u"Quantity"_s);
    EXPECT_TRUE(Column(2).Visible);
    EXPECT_EQ(grid.Model().Cell_Text(0, 1), QString());
    EXPECT_EQ(grid.Model().Cell_Text(0, 2), u"Alpha"_s);
}

// In design mode the tag is the field id, 11 and 13 here, instead of a running number, which lets
// a column be traced back to its definition row.
TEST_F(TblGrids, DesignModeGivesTheFieldsTheirFieldIdsAndReportsAFieldTheQueryLacks)
{
    Define({{.id = 11, .name = u"CODE"_s, .label = u"Code"_s, .gridp = 1},
            {.id = 12, .name = u"MISSING"_s, .label = u"Missing"_s, .gridp = 2},
            {.id = 13, .name = u"NAME"_s, .label = u"Name"_s, .gridp = 3}});
    const int old_mode = Debug_Mode;
    Debug_Mode = 0;
    ASSERT_TRUE(Build_Line_Grid(true));
    // Drops whatever the build reported, so the message checked below must come from opening the
    // query.
    messages.lines.clear();
    qry.Open();
    Debug_Mode = old_mode;
    EXPECT_EQ(qry.FieldByName(u"CODE"_s).Tag, 11);
    EXPECT_EQ(qry.FieldByName(u"NAME"_s).Tag, 13);
    EXPECT_EQ(qry.FieldByName(u"NAME"_s).DisplayLabel(), u"Name"_s);
    EXPECT_TRUE(messages.lines.contains(Translate(u"Field not defined Properly"_s))) << messages.lines.join(u'|').toStdString();
}

TEST_F(TblGrids, AQueryThatCannotBePreparedTakesItsRecordAndTagsBack)
{
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1}});
    // The counter and list are global and may already hold entries from other builds, so the check
    // compares with the values before the call instead of with zero.
    const int counter = Tbl_Tag_Counter;
    const int records = Tbl_Obj_List->Count();
    QVariantList params;
    // No definition 4499: no SQL to prepare.
    EXPECT_FALSE(Build_Tbl_Grid(&grid, &container, Kind, qry, source, 4499, false, params, QString(), false));
    EXPECT_EQ(Tbl_Tag_Counter, counter);
    EXPECT_EQ(Tbl_Obj_List->Count(), records);
    EXPECT_EQ(qry.Tag, 0);
    EXPECT_EQ(source.Tag, 0);
    EXPECT_EQ(grid.Tag, 0);
}

// The tag is the key that joins the parts: query, source and grid carry the same number, and its
// text form finds the record in the global list. It must be above zero, as zero is what a failed
// build leaves behind.
TEST_F(TblGrids, TheRecordTiesTheQueryToItsSourceGridAndKind)
{
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1}});
    ASSERT_TRUE(Build_Line_Grid());
    ASSERT_GT(qry.Tag, 0);
    EXPECT_EQ(source.Tag, qry.Tag);
    EXPECT_EQ(grid.Tag, qry.Tag);
    const TTblObject* rec = Tbl_Obj_List->Find(QString::number(qry.Tag));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Grd_KindId, Kind);
    EXPECT_EQ(rec->DataCtrl_Obj.Qry, &qry);
    EXPECT_EQ(rec->DataCtrl_Obj.Dts, &source);
    EXPECT_EQ(rec->DataCtrl_Obj.DbGrid, &grid);
}

TEST_F(TblGrids, AStoredRangeOpensTheQueryOnlyWhenTheWindowChoseOne)
{
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1}});
    // Files a stored range under the table's id, so the build has one to offer.
    env.Exec_Raw(u"insert into ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO) values ('T', %1, 1)"_s.arg(Tbl));
    std::vector<TRange_Window_Request> asked;
    // The window is cancelled unless it runs silently.
    Set_Range_Window_Hook([&](const TRange_Window_Request& r) {
        // Keeps a copy of each request, so the table id, query and silent flag can be checked
        // after the build has returned. The hook's result decides the outcome: false makes the
        // build fail with the query closed.
        asked.push_back(r);
        return r.Silent;
    });
    EXPECT_FALSE(Build_Api(true, false));
    EXPECT_FALSE(qry.Active());
    EXPECT_TRUE(Build_Api(true, true));
    EXPECT_TRUE(qry.Active());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Table_Id, Tbl);
    EXPECT_EQ(asked[1].Qry, &qry);
    EXPECT_TRUE(asked[1].Silent);
    // Ranges not used: no window.
    EXPECT_TRUE(Build_Api(false));
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(TblGrids, TheRangeMarkerEndsTheLineGridsStatement)
{
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1}});
    ASSERT_TRUE(Build_Api(false, false, u"7"_s));
    EXPECT_TRUE(qry.SQL.Text().endsWith(u" /*O_7_O*/"_s)) << qry.SQL.Text().toStdString();
    EXPECT_EQ(qry.RecordCount(), 2);
}

// H and E fix the direction whatever the global mode says, so each is paired with the opposite
// mode. X follows Rtl_Mode and is run with both values.
TEST_F(TblGrids, TheDefinitionsLanguageDirectionSetsTheGridsReadingDirection)
{
    struct TCase {
        const char* lang;
        bool rtl_mode;
        Qt::LayoutDirection want;
    };
    const TCase cases[] = {
        {.lang = "H", .rtl_mode = false, .want = Qt::RightToLeft},
        {.lang = "E", .rtl_mode = true, .want = Qt::LeftToRight},
        {.lang = "X", .rtl_mode = true, .want = Qt::RightToLeft},
        {.lang = "X", .rtl_mode = false, .want = Qt::LeftToRight},
    };
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1}});
    const bool old_rtl = Rtl_Mode;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lang);
        env.Exec_Raw(u"update ZUTBLDEF set LANG_DIRECTION = '%1' where TABLEID = %2"_s.arg(QLatin1String(c.lang)).arg(Tbl));
        // Resets the direction so the result of one case cannot carry over into the next, as the
        // same grid is rebuilt each time.
        grid.setLayoutDirection(Qt::LeftToRight);
        Rtl_Mode = c.rtl_mode;
        ASSERT_TRUE(Build_Api());
        EXPECT_EQ(grid.layoutDirection(), c.want);
    }
    Rtl_Mode = old_rtl;
}

TEST_F(TblGrids, AnObjectTypeWithoutInputDefinitionsIsReportedAndBuildsNoGrid)
{
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1}}, false);
    EXPECT_FALSE(Build_Api());
    EXPECT_TRUE(messages.lines.contains(u"Table #%1, Table not found"_s.arg(Tbl))) << messages.lines.join(u'|').toStdString();
    EXPECT_TRUE(grid.Columns.empty());
}

TEST_F(TblGrids, AnObjectTypeWithoutAGridKindBuildsNoGrid)
{
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1}}, false);
    // Differs from the row Define would write only in its main code, 2 instead of 1. The kinds are
    // filled in, yet the build must find no grid kind.
    TDictionary_Builder().Object_Input({.object_type = Obj, .main_code = 2, .grid_kind = Kind, .detail_kind = Kind});
    EXPECT_FALSE(Build_Api());
    EXPECT_TRUE(grid.Columns.empty());
    EXPECT_FALSE(qry.Active());
}

// The build must collect defaults and required fields in the container's lists and leave the
// global list pointer as it found it. GRIDP 12 makes NAME an entry control, which is what brings
// its default and MUST rule into play.
TEST_F(TblGrids, TheGridsEntryControlsFillTheContainersOwnDefaultList)
{
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1},
            {.id = 2, .name = u"NAME"_s, .label = u"Name"_s, .gridp = 12, .behave = u"MUST"_s,
             .default_value = u"[%USER]"_s}});
    TCtrl_List outer_defaults;
    TCtrl_List* const before = Default_Value_List;
    Default_Value_List = &outer_defaults;
    const bool built = Build_Api();
    // The pointer is read before it is put back, and put back before the assertion, which may
    // leave the function while outer_defaults is about to be destroyed.
    TCtrl_List* const after = Default_Value_List;
    Default_Value_List = before;
    ASSERT_TRUE(built);
    EXPECT_EQ(after, &outer_defaults);
    EXPECT_EQ(outer_defaults.Count(), 0);
    const TPanel_Lists& lists = Panel_Lists_Of(&container);
    ASSERT_EQ(lists.Default_Values.Count(), 1);
    EXPECT_EQ(lists.Default_Values.Text(0), u"[%USER]"_s);
    EXPECT_EQ(lists.Must_Fields.Count(), 1);
}

// New on a detail kind with an embedded table: the embedded grid is built into the detail
// panel after it, and the new row still takes the detail kind's defaults, the embedded query none.
TEST_F(TblGrids, ANewRowTakesItsDetailPanelsDefaultsAndNotThoseOfAnEmbeddedGrid)
{
    Define({{.id = 1, .name = u"CODE"_s, .gridp = 1},
            {.id = 2, .name = u"NAME"_s, .gridp = 12, .default_value = u"Embedded default"_s}});
    // Separate ids keep this outer definition apart from the fixture's, which it embeds.
    constexpr int Main_Tbl = 4411, Main_Obj = 45, Main_Kind = 4412;
    env.Exec_Raw(u"create table T_MAIN (ID INTEGER PRIMARY KEY, NOTE TEXT)"_s);
    // Field 2, of type 1000, names the fixture's table in select_id and so becomes the embedded
    // panel. Main code 1 carries the grid kind and main code 2 the detail kind.
    TDictionary_Builder()
        .Table({.id = Main_Tbl, .type = u"DB TABLE"_s, .object_type = Main_Obj, .grid_kind = Main_Kind,
                .detail_kind = Main_Kind})
        .Line(1, QString(), u"select * from T_MAIN"_s)
        .Fields({{.id = 1, .name = u"NOTE"_s, .default_value = u"Detail default"_s},
                 {.id = 2, .name = u"ORDERS"_s, .type = 1000, .select_id = Tbl}})
        .Object_Input({.object_type = Main_Obj, .main_code = 1, .grid_kind = Main_Kind})
        .Object_Input({.object_type = Main_Obj, .main_code = 2, .detail_kind = Main_Kind});
    TDRXQVQuery main_qry;
    main_qry.SQL.SetText(u"select * from T_MAIN"_s);
    main_qry.RequestLive = true;
    main_qry.Open();
    TDataSource main_source(nullptr, &main_qry);
    TPanel detail;
    TPageControl pages;
    Build_Detail_Panel(&main_qry, &main_source, &detail, Main_Tbl, &pages);

    // The embedded table's grid in its panel, as the table view fills it.
    auto* embedded = detail.findChild<TPn_Tbl*>();
    ASSERT_NE(embedded, nullptr);
    auto* grid_panel = new TPanel(embedded);
    auto* buttons = new TPanel(embedded);
    auto* sub_grid = new TDBGrid(embedded);
    TDRXQVQuery sub_qry;
    TDataSource sub_source;
    QVariantList params;
    ASSERT_TRUE(Build_GrID_Sql_API(sub_grid, grid_panel, buttons, false, false, QString(), QString(), params, Tbl,
                                   false, sub_source, sub_qry));
    // Makes sure the embedded grid really has a default of its own; otherwise the checks below
    // would hold even if the two lists were mixed up.
    ASSERT_EQ(Panel_Lists_Of(buttons).Default_Values.Count(), 1);

    main_qry.Append();
    Set_Default_Values(&detail, {});
    EXPECT_EQ(main_qry.FieldByName(u"NOTE"_s).AsString(), u"Detail default"_s);
    // Browse state and the unchanged Alpha show that the embedded query was neither put into edit
    // nor given "Embedded default".
    EXPECT_EQ(sub_qry.State(), TDataSet_State::Browse);
    EXPECT_EQ(sub_qry.FieldByName(u"NAME"_s).AsString(), u"Alpha"_s);
}

TEST_F(TblGrids, ThePanelGridAlwaysMarksItsStatementAndOpensWhateverTheRangeWindowSays)
{
    Define({{.id = 1, .name = u"CODE"_s, .label = u"Code"_s},
            {.id = 2, .name = u"NAME"_s, .label = u"Name"_s}});
    env.Exec_Raw(u"insert into ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO) values ('T', %1, 1)"_s.arg(Tbl));
    std::vector<TRange_Window_Request> asked;
    Set_Range_Window_Hook([&](const TRange_Window_Request& r) {
        asked.push_back(r);
        return false;
    });
    QWidget owner;
    TDBCtrlGrid ctrl_grid;
    struct TCase {
        const char* marker;
        const char* want_end;
    };
    const TCase cases[] = {{.marker = "7", .want_end = "/*O_7_O*/"}, {.marker = "", .want_end = "/*O__O*/"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.marker);
        QVariantList params;
        ASSERT_TRUE(Build_Ctrl_Grid_Sql(&ctrl_grid, &owner, qry, true, QString::fromLatin1(c.marker), QString(), params,
                                        Tbl, false, source));
        EXPECT_TRUE(qry.SQL.Text().endsWith(QString::fromLatin1(c.want_end))) << qry.SQL.Text().toStdString();
        EXPECT_TRUE(qry.Active());
    }
    // One request per case shows the window was asked both times and its answer did not matter.
    // The tag and record checked next belong to the second build.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].Silent);
    EXPECT_EQ(ctrl_grid.Tag, qry.Tag);
    const TTblObject* rec = Tbl_Obj_List->Find(QString::number(qry.Tag));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->DataCtrl_Obj.DbCtrlGrid, &ctrl_grid);
    // The kind's controls sit on the grid's row panel.
    QStringList names;
    for (const QWidget* w : ctrl_grid.Panel()->findChildren<QWidget*>()) names << w->objectName();
    EXPECT_TRUE(names.contains(u"Val_%1X2"_s.arg(Kind))) << names.join(u' ').toStdString();
}

TEST_F(TblGrids, TheDesignersLineGridOpensWithTheFieldIdsOfTheCurrentDefinition)
{
    Define({{.id = 21, .name = u"CODE"_s, .label = u"Code"_s, .gridp = 1},
            {.id = 22, .name = u"NAME"_s, .label = u"Name"_s, .gridp = 2}});
    // The designer's builder takes no table id, so the current definition has to be selected here
    // first.
    Dm_Values->Filter_Queries(Tbl);
    ASSERT_TRUE(Design_Tbl_Grid(&grid, &panel, &container, false, source, qry));
    ASSERT_TRUE(qry.Active());
    EXPECT_EQ(qry.FieldByName(u"CODE"_s).Tag, 21);
    EXPECT_EQ(qry.FieldByName(u"NAME"_s).Tag, 22);
    EXPECT_EQ(qry.RecordCount(), 2);
}

// The box holder and its child widget both receive the query's tag as a dynamic property, and the
// kind's panel height, 45, reaches the global Grd_Panel_Height. Controls are named from kind and
// field id, so NAME appears as Val_4402X32.
TEST_F(TblGrids, TheDesignersPanelGridPutsTheKindsControlsOnADesignSurfaceInTheContainer)
{
    Define({{.id = 31, .name = u"CODE"_s, .label = u"Code"_s},
            {.id = 32, .name = u"NAME"_s, .label = u"Name"_s}});
    env.Exec_Raw(u"update ZUKIND set GRD_PANEL_HEIGHT = 45 where KINDID = %1"_s.arg(Kind));
    Dm_Values->Filter_Queries(Tbl);
    // The owner is declared before its children, so they are destroyed first and detach
    // themselves; in the reverse order the parent would try to delete objects that live on the
    // stack.
    QWidget owner;
    QWidget box_holder(&owner);
    QWidget row_panel(&box_holder);
    ASSERT_TRUE(Design_Panel_Tbl(&box_holder, &owner, false, QString(), source, qry));
    EXPECT_GT(qry.Tag, 0);
    EXPECT_EQ(box_holder.property("Tag").toInt(), qry.Tag);
    EXPECT_EQ(row_panel.property("Tag").toInt(), qry.Tag);
    EXPECT_EQ(Grd_Panel_Height, 45);
    ASSERT_NE(Design_Scroll_Box.data(), nullptr);
    QStringList names;
    for (const QWidget* w : Design_Scroll_Box->findChildren<QWidget*>()) names << w->objectName();
    EXPECT_TRUE(names.contains(u"Val_%1X32"_s.arg(Kind))) << names.join(u' ').toStdString();
}

}  // namespace
