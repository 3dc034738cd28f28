/*
 * Tests how the lines of a code table are shown: in a grid whose columns follow the table's kind,
 * on a panel for fields without a column, and on a panel that shows one line in full. The fixture
 * writes the dictionary rows and points the shared dm_Kind and Dm_Values at its own modules. A
 * test may add a table with Define and change its stored definition with Set or Set_Field. It must
 * do so before the grid or panel is built, because the definition is read then.
 */
#include "dictionary/ui/code_table_grid.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/ui/info_panel.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Demo_Table = 3208;  // PLANT, MASTER_DISPATCHER, ZONE in columns 1 to 3
constexpr int Statuses = 8701;    // lines 1 "New", 2 "Open"
constexpr int Tbl = 8702;
// Serves Tbl as grid kind and detail kind alike, so its number is the one in the control names:
// field 1 gives VAL_8703X1.
constexpr int Kind = 8703;

// The demo rows, the engine with one font (the demo's kinds leave their font codes empty,
// which is font 0), and the dictionary modules.
class CodeTableGrid : public ::testing::Test {
protected:
    CodeTableGrid()
    {
        env.Exec_Raw(Demo_Sql());
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        // Font_List is dereferenced here, so the engine has to be built first; nothing else in
        // this constructor provides the list.
        Load_Font_Line(u"K,Plain,DejaVu Sans,0,1,96,0,13,9,0000,"_s, *Font_List);
        dm_Kind = &dm;
        values = std::make_unique<TDm_Values>();
        // The shared pointer does not own the module; the destructor clears it before the member
        // that does is destroyed.
        Dm_Values = values.get();
        window.resize(640, 480);
        TDictionary_Builder().Table({.id = Statuses}).Line(1, u"New"_s).Line(2, u"Open"_s);
    }
    ~CodeTableGrid() override
    {
        Dm_Values = nullptr;
        dm_Kind = nullptr;
        Clear_Ev_Handlers(nullptr);
        Reset_Code_Table_Caches();
    }

    // A code table of its own kind (code column 1, description column 2 unless changed).
    void Define(const std::vector<TField_Def>& fields, const QString& data)
    {
        // The table's single line has code 5 and the description "Fifth"; data is its packed text,
        // in which each field has its own start position and size.
        TDictionary_Builder().Table({.id = Tbl, .grid_kind = Kind, .detail_kind = Kind}).Fields(fields).Line(
            5, u"Fifth"_s, data);
    }
    // Table, assignments and condition go into the statement as they stand, so a caller must pass
    // finished SQL text.
    void Set(const QString& table, const QString& assignments, const QString& where)
    {
        env.Exec_Raw(u"update %1 set %2 where %3"_s.arg(table, assignments, where));
    }
    // An update, so it has an effect only on a field that Define has already stored.
    void Set_Field(int field_id, const QString& assignments)
    {
        Set(u"ZUKNFLDDEF"_s, assignments, u"KINDID = %1 and FIELDID = %2"_s.arg(Kind).arg(field_id));
    }
    // Looks at the panel's direct children only, and gives null when none of them has both this
    // name and this class.
    template <class T>
    T* Ctrl(const QString& name) const
    {
        return panel.findChild<T*>(name, Qt::FindDirectChildrenOnly);
    }
    // "name:class" of the panel's controls but the hidden edits of the pairs, sorted.
    QStringList Ctrl_Names() const
    {
        QStringList names;
        for (const QWidget* w : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<const TMyDbEdit*>(w))
                names << w->objectName() + u":"_s + QString::fromLatin1(w->metaObject()->className());
        names.sort();
        return names;
    }
    // Reads through the entry's control record without a check, so the index must be in the list
    // and the entry must have its edit.
    static QString Edit_Text(const TInfo_List& list, int i) { return Panel_Ctrls_Of(*list.Object(i))->ME->text(); }

    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind dm;
    std::unique_ptr<TDm_Values> values;
    QWidget window;  // before the grid and the panel, which are put on it
    // Members are destroyed in reverse order, so the grid and the panel leave the window before it
    // goes and are not deleted a second time as its children.
    TPanel panel;
    TDBGrid grid;
};

}  // namespace

TEST_F(CodeTableGrid, AKindOfThreeFieldsGivesTenColumnsAndHidesThoseWithoutAField)
{
    Prepare_Code_Table_Grid(&grid, &window, &panel, Demo_Table);

    // The demo kind: the line's code and description in columns 1 and 2, the fields after them.
    ASSERT_EQ(grid.Columns.size(), 10u);
    const QStringList fields = {u"LINEID"_s, u"DESCRIPTION"_s, u"PLANT"_s, u"MASTER_DISPATCHER"_s, u"ZONE"_s};
    // Columns without a field are not removed: the grid keeps ten, and those after the fifth stay
    // nameless and hidden.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid.Columns[static_cast<size_t>(i)].FieldName, i < 5 ? fields[i] : QString());
        EXPECT_EQ(grid.isColumnHidden(i), i >= 5);
    }
    EXPECT_EQ(grid.DataSource(), SrcQryValues());
    ASSERT_EQ(grid.Model().rowCount(), 3);
    EXPECT_EQ(grid.Model().Cell_Text(1, 1).trimmed(), u"North desk"_s);
    EXPECT_EQ(grid.Model().Cell_Text(1, 2).trimmed(), u"1"_s);  // the North desk's plant
    EXPECT_EQ(grid.Model().Cell_Text(2, 4).trimmed(), u"2"_s);  // the South desk's zone
    EXPECT_TRUE(Ctrl_Names().isEmpty());                         // every field has its column
    EXPECT_FALSE(grid.isHidden());
    // Holding no control, the panel is not shown (it would lie over the grid).
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.parentWidget(), &window);
    EXPECT_FALSE(grid.tabKeyNavigation());
}

TEST_F(CodeTableGrid, ColumnsShowTheCodeTheFieldsTheirDescriptionsAndTheDescription)
{
    // NAME, STATUS and KIND ask for columns 2, 3 and 5. The gaps at 1, 4, 6 and 7 are filled by
    // the updates below.
    Define({{.id = 1, .name = u"NAME"_s, .type = 4, .from = 1, .size = 10, .label = u"Name"_s, .gridp = 2},
            {.id = 2, .name = u"STATUS"_s, .type = 7, .from = 11, .size = 2, .select_id = Statuses,
             .label = u"Status"_s, .gridp = 3},
            {.id = 3, .name = u"KIND"_s, .type = 7, .from = 13, .size = 2, .select_id = Statuses,
             .label = u"Kind"_s, .gridp = 5, .select_label = u"Kind text"_s}},
           Pack({{1, u"Widget"_s}, {11, u"2"_s}, {13, u"1"_s}}));
    // A select field can have a second column for the description of its code: STATUS shows the
    // code in 3 and the description in 4, KIND in 5 and 6. KIND sets no width for it and still
    // comes out at 150.
    Set_Field(2, u"SELECTGRIDP = 4, SELECTWIDTH = 150"_s);
    Set_Field(3, u"SELECTGRIDP = 6"_s);
    // Puts the line's own code first, at width 40, and moves its description from the usual column
    // 2 to 7, behind the fields.
    Set(u"ZUKIND"_s, u"CODEGREEDP = 1, CODEWIDTH = 40, DESCRIPTIONGREEDP = 7"_s, u"KINDID = %1"_s.arg(Kind));

    Prepare_Code_Table_Grid(&grid, &window, &panel, Tbl);

    struct TCase {
        const char* field;
        const char* title;
        const char* text;
        int width;
    };
    const TCase cases[] = {
        {"LINEID", "Code", "5", 40},
        {"NAME", "Name", "Widget", 100},
        {"STATUS", "Status", "2", 100},
        {"Select_STATUS", "Status - Description", "Open", 150},
        {"KIND", "Kind", "1", 100},
        {"Select_KIND", "Kind text", "New", 150},
        {"DESCRIPTION", "DESCRIPTION", "Fifth", 200},
    };
    ASSERT_EQ(grid.Columns.size(), 10u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TGrid_Column& c = grid.Columns[static_cast<size_t>(i)];
        EXPECT_EQ(c.FieldName, QString::fromLatin1(cases[i].field));
        EXPECT_EQ(c.Title_Caption, QString::fromLatin1(cases[i].title));
        EXPECT_EQ(c.Width, cases[i].width);
        EXPECT_EQ(grid.Model().Cell_Text(0, i).trimmed(), QString::fromLatin1(cases[i].text));
    }
    for (int i = 7; i < 10; ++i) EXPECT_TRUE(grid.isColumnHidden(i)) << i;
    // The title is also set on the query's field, not just on the grid's column.
    EXPECT_EQ(Dm_Values->QryValues.FieldByName(u"Select_STATUS"_s).DisplayLabel(), u"Status - Description"_s);
}

TEST_F(CodeTableGrid, FieldsWithoutAColumnGetTheirControlsOnThePanelBoundToTheLines)
{
    // Start positions follow from the sizes before them: QTY takes 1 to 5, so DONE begins at 6.
    // The types differ so that each kind of control appears once or more.
    Define({{.id = 1, .name = u"QTY"_s, .type = 1, .from = 1, .size = 5},
            {.id = 2, .name = u"DONE"_s, .type = 9, .from = 6, .size = 1},
            {.id = 3, .name = u"PAID"_s, .type = 13, .from = 7, .size = 1, .true_value = u"Yes"_s,
             .false_value = u"No"_s},
            {.id = 4, .name = u"DAY"_s, .type = 3, .from = 8, .size = 10},
            {.id = 5, .name = u"AT"_s, .type = 10, .from = 18, .size = 10},
            {.id = 6, .name = u"HOUR"_s, .type = 11, .from = 28, .size = 10},
            {.id = 7, .name = u"STATUS"_s, .type = 7, .from = 38, .size = 2, .select_id = Statuses},
            {.id = 8, .name = u"SUB"_s, .type = 999, .select_id = Tbl},
            {.id = 9, .name = u"NOTHING"_s, .type = 0},
            {.id = 10, .name = u"LOOK"_s, .type = 24, .from = 40, .size = 2},
            {.id = 11, .name = u"FAR"_s, .type = 1, .from = 42, .size = 3, .gridp = 99}},
           Pack({{1, u"12"_s}, {6, u"T"_s}, {7, u"T"_s}, {38, u"2"_s}, {42, u"7"_s}}));
    // Takes the column away from the other fields. FAR keeps 99, which lies beyond the ten columns
    // and leaves it without one as well.
    Set(u"ZUKNFLDDEF"_s, u"GRIDP = 0"_s, u"KINDID = %1 and FIELDID <> 11"_s.arg(Kind));

    Prepare_Code_Table_Grid(&grid, &window, &panel, Tbl);

    // A name is a prefix, the kind, "X" and the field id. SUB gives just a button, STATUS and LOOK
    // add a companion edit with its label, and NOTHING, of type 0, gives no control at all.
    QStringList want = {u"BTN_8703X8:QPushButton"_s,     u"Val_8703X2:TMyCheck"_s,
                        u"Val_8703X3:TMyRadio"_s,        u"Val_8703X4:TMyDate_Or_Time"_s,
                        u"Val_8703X5:TMyDate_And_Time"_s, u"Val_8703X6:TMyDate_Or_Time"_s,
                        u"SVAL_8703X7:TDBEdit"_s,        u"SLB_8703X7:TLabel"_s,
                        u"SVAL_8703X10:TDBEdit"_s,       u"SLB_8703X10:TLabel"_s};
    // The check box, the radio group and the button (2, 3 and 8) have no separate label, and the
    // date and time fields have no plain edit, so they are missing from the next list.
    for (int id : {1, 4, 5, 6, 7, 10, 11}) want << u"LB_8703X%1:TLabel"_s.arg(id);
    for (int id : {1, 7, 10, 11}) want << u"VAL_8703X%1:TDBEdit"_s.arg(id);
    want.sort();
    EXPECT_EQ(Ctrl_Names(), want);
    struct TCase {
        const char* ctrl;
        const char* field;
        const char* text;
    };
    // A companion edit is bound to a field named after the code's field: STATUS holds 2, and
    // SELECT_STATUS reads "Open". LOOK was given neither data nor a select table, and its
    // companion is empty.
    const TCase cases[] = {
        {"VAL_8703X1", "QTY", "12"},
        {"VAL_8703X11", "FAR", "7"},
        {"VAL_8703X7", "STATUS", "2"},
        {"SVAL_8703X7", "SELECT_STATUS", "Open"},
        {"SVAL_8703X10", "ZULookUp_LOOK", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ctrl);
        const TDBEdit* edit = Ctrl<TDBEdit>(QString::fromLatin1(c.ctrl));
        ASSERT_NE(edit, nullptr);
        // The grid is bound to this source too, so panel and grid work on the same lines.
        EXPECT_EQ(edit->DataSource(), SrcQryValues());
        EXPECT_EQ(edit->DataField(), QString::fromLatin1(c.field));
        EXPECT_EQ(edit->text().trimmed(), QString::fromLatin1(c.text));
    }
}

TEST_F(CodeTableGrid, ALinePanelShowsTheCodeTheDescriptionAndEveryFieldOfTheDetailKind)
{
    std::unique_ptr<TInfo_List> codes, fields;
    // Three fields of four characters, each holding "1" and three blanks.
    const QString data = u"1   1   1   "_s;

    // The two lists come back through the owning pointers: codes describes the line's code and
    // description, fields the fields of the detail kind.
    Show_Code_Line_Panel(&panel, Demo_Table, 2, u"North desk"_s, data, codes, fields);

    ASSERT_EQ(codes->Count(), 2);
    EXPECT_EQ(codes->Text(0), u"LINEID"_s);
    EXPECT_EQ(Edit_Text(*codes, 0), u"2"_s);
    EXPECT_EQ(Edit_Text(*codes, 1), u"North desk"_s);
    // The code and the description use field id 0 in their names; the fields of the kind start at
    // 1 here, so the names do not meet.
    EXPECT_EQ(Ctrl<TLabel>(u"CLB_3208X0"_s)->Caption(), u"Code"_s);
    EXPECT_EQ(Ctrl<TLabel>(u"DLB_3208X0"_s)->Caption(), u"DESCRIPTION"_s);
    // Every field has a grid column, and still each has its control.
    ASSERT_EQ(fields->Count(), 3);
    const QStringList names = {u"PLANT"_s, u"MASTER_DISPATCHER"_s, u"ZONE"_s};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields->Text(i), names[i]);
        EXPECT_EQ(Edit_Text(*fields, i), u"1"_s);
        EXPECT_EQ(Panel_Ctrls_Of(*fields->Object(i))->ME->objectName(), u"VAL_3208X%1"_s.arg(i + 1));
    }
    EXPECT_FALSE(panel.isHidden());
    // What the panel shows packs back into the line's data.
    QString packed = data;
    EXPECT_TRUE(Pack_Info_Values(packed, *fields));
    // Compares the first 12 characters, the length of the original data; what packing may add
    // behind them is left open.
    EXPECT_EQ(packed.left(data.size()), data);
}

TEST_F(CodeTableGrid, AnotherLineReplacesThePanelOfTheFirst)
{
    std::unique_ptr<TInfo_List> codes, fields;
    Show_Code_Line_Panel(&panel, Demo_Table, 2, u"North desk"_s, u"1   1   1   "_s, codes, fields);

    // The same pointers are passed again, so the lists of the first line give way together with
    // its controls.
    Show_Code_Line_Panel(&panel, Demo_Table, 3, u"South desk"_s, u"2   1   2   "_s, codes, fields);

    EXPECT_EQ(panel.findChildren<QWidget*>(u"VAL_3208X3"_s).size(), 1);
    EXPECT_EQ(panel.findChildren<QWidget*>(u"DVAL_3208X0"_s).size(), 1);
    EXPECT_EQ(Edit_Text(*codes, 0), u"3"_s);
    EXPECT_EQ(Edit_Text(*fields, 2), u"2"_s);
}

TEST_F(CodeTableGrid, TheCodeAndDescriptionTakeTheKindsPlaces)
{
    Define({{.id = 1, .name = u"QTY"_s, .type = 1, .from = 1, .size = 5}}, QString());
    std::unique_ptr<TInfo_List> codes;

    Build_Code_Desc_Info_List(Kind, &panel, 5, false, codes, u"Fifth"_s);

    // The value controls start at x 120 and the label of the description at x 10; the description
    // stands 25 below the code.
    EXPECT_EQ(Ctrl<QWidget>(u"CVAL_8703X0"_s)->geometry(), QRect(120, 10, 80, 21));
    EXPECT_EQ(Ctrl<QWidget>(u"DVAL_8703X0"_s)->geometry(), QRect(120, 35, 200, 21));
    EXPECT_EQ(Ctrl<QWidget>(u"DLB_8703X0"_s)->pos(), QPoint(10, 35));
    EXPECT_EQ(codes->Object(1)->HEBREW_ENABLED, u"F"_s);
    // These are a label and a value control for the code, and the same for the description.
    EXPECT_EQ(Ctrl_Names().size(), 4);  // the kind's fields are not built here
}

TEST_F(CodeTableGrid, TheCodeMustBeAnIntegerOrEmpty)
{
    struct TCase {
        const char* typed;
        bool want;
        QStringList want_messages;
    };
    // "12 x" must fail as a whole and not be read as 12, while an empty code passes without a
    // message.
    const TCase cases[] = {
        {"x", false, {u"InvalID Integer DATA...!..!!..!!!"_s}},
        {"12 x", false, {u"InvalID Integer DATA...!..!!..!!!"_s}},
        {"", true, {}},
        {"12", true, {}},
    };
    std::unique_ptr<TInfo_List> codes;
    Build_Code_Desc_Info_List(Demo_Table, &panel, 2, false, codes, u"North desk"_s);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // The captured messages pile up in one list, so it is emptied before each case is judged
        // by its own.
        messages.lines.clear();
        Panel_Ctrls_Of(*codes->Object(0))->ME->setText(QString::fromLatin1(c.typed));

        EXPECT_EQ(Check_Code_Info(codes.get()), c.want);
        EXPECT_EQ(messages.lines, c.want_messages);
    }
}

TEST_F(CodeTableGrid, WithoutAListTheCodeCannotBeChecked)
{
    messages.lines.clear();
    // A missing list is answered with a message and a refusal, so a caller may pass null.
    EXPECT_FALSE(Check_Code_Info(nullptr));
    EXPECT_EQ(messages.lines, QStringList{u"Info List Not Assigned"_s});
}
