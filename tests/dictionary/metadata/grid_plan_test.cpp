/*
 * Checks how field definitions, a kind's settings and a set of options turn into a grid plan of
 * calculated fields, columns and panel controls. A definition's grid position decides its place:
 * inside the columns it fills one, outside them it can become a control. The tests build
 * definitions with Def, pass them to Build_Grid_Plan and look at the three lists of the result.
 * The code table options and the trailer list options lead to different names, titles and
 * controls.
 */
#include "dictionary/metadata/grid_plan.h"

#include "dictionary/metadata/field_types.h"
#include "foundation/text/translation.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

namespace {

using Kind = TPlan_Ctrl_Kind;

// Titles are translated through a small dictionary, so that an untranslated title shows.
class GridPlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keys and values are paired by position. The fields below are called "Plant" while the
        // key is "PLANT", so the title "Werk" also shows that the search ignores case.
        Trans_Keys << "PLANT" << "CODE";
        Trans_Values << "Werk" << "Kode";
    }
    void TearDown() override { Reset_Ui_Settings(); }

    TTemp_Env env;
};

// Label and name are the same here, so a translated title can be told from the field name. Widths
// and the select values keep their defaults unless a test sets them.
TPlan_Field_Def Def(int id, const QString& name, int type, int gridp)
{
    TPlan_Field_Def d;
    d.Field_Id = id;
    d.Field_Name = name;
    d.Label = name;
    d.Type = type;
    d.Data_Size = 5;
    d.Gridp = gridp;
    return d;
}

QStringList Calc_Names(const TGrid_Plan& plan)
{
    QStringList names;
    for (const TPlan_Calc_Field& f : plan.Calc_Fields) names << f.Name;
    return names;
}

// Points into the given plan and is valid as long as that plan is, so keep the plan in a variable.
// Null when no field has the name, exact case included.
const TPlan_Calc_Field* Calc(const TGrid_Plan& plan, const QString& name)
{
    for (const TPlan_Calc_Field& f : plan.Calc_Fields)
        if (f.Name == name) return &f;
    return nullptr;
}

TEST_F(GridPlan, ThreeFieldsGiveTenColumnsAndThoseWithoutAFieldAreHidden)
{
    std::vector<TPlan_Field_Def> defs = {Def(1, "A", Field_Type::Text, 3), Def(2, "B", Field_Type::Integer, 5),
                                         Def(3, "C", Field_Type::Text, 0)};
    defs[0].Data_Width = 60;
    const TGrid_Plan plan = Build_Grid_Plan(defs, {}, Code_Table_Plan_Options());
    // The plan has two columns for each definition and four more: 3 * 2 + 4 = 10 here, 6 for one
    // definition, 8 for two and 12 for four in the tests below.
    ASSERT_EQ(plan.Columns.size(), 10u);
    QStringList shown;
    for (size_t i = 0; i < plan.Columns.size(); ++i) {
        const TPlan_Column& c = plan.Columns[i];
        EXPECT_EQ(c.Visible, !c.Field_Name.isEmpty()) << i;
        // Grid positions count from 1 and the vector from 0, so Gridp 3 is found at index 2.
        if (c.Visible) shown << QString::number(i + 1) + "=" + c.Field_Name;
    }
    EXPECT_EQ(shown, QStringList({"3=A", "5=B"}));
    EXPECT_EQ(plan.Columns[2].Width, 60);
    EXPECT_EQ(plan.Columns[4].Width, 0);
    EXPECT_EQ(Calc_Names(plan), QStringList({"A", "B", "C"}));
    ASSERT_NE(Calc(plan, "B"), nullptr);
    EXPECT_EQ(Calc(plan, "B")->Size, 5);
}

TEST_F(GridPlan, FieldsOutsideTheColumnsBecomePanelControls)
{
    struct Case {
        int type;
        int gridp;
        Kind want;
        bool label;
    };
    // Positions 0, 11 and -1 are outside 1 to 10. Check box and radio group carry no separate
    // label; the other controls here do.
    const Case cases[] = {
        {.type = Field_Type::Date_Time, .gridp = 0, .want = Kind::Date_And_Time, .label = true},
        {.type = Field_Type::Date, .gridp = 11, .want = Kind::Date, .label = true},
        {.type = Field_Type::Time, .gridp = -1, .want = Kind::Time, .label = true},
        {.type = Field_Type::Check_Box, .gridp = 0, .want = Kind::Check_Box, .label = false},
        {.type = Field_Type::Yes_No_Choice, .gridp = 11, .want = Kind::Radio_Group, .label = false},
        {.type = Field_Type::Text, .gridp = 0, .want = Kind::Edit, .label = true},
        {.type = Field_Type::Integer, .gridp = 11, .want = Kind::Edit, .label = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.gridp);
        // Three definitions: 10 columns, so 11 is outside.
        const TGrid_Plan plan = Build_Grid_Plan(
            {Def(1, "A", Field_Type::Text, 1), Def(2, "B", Field_Type::Text, 2), Def(3, "F", c.type, c.gridp)}, {},
            Code_Table_Plan_Options());
        ASSERT_EQ(plan.Ctrls.size(), 1u);
        EXPECT_EQ(plan.Ctrls[0].Kind, c.want);
        EXPECT_EQ(plan.Ctrls[0].Field_Name, "F");
        EXPECT_EQ(plan.Ctrls[0].Field_Id, 3);
        EXPECT_EQ(plan.Ctrls[0].With_Label, c.label);
        EXPECT_EQ(Calc_Names(plan), QStringList({"A", "B", "F"}));
    }
}

TEST_F(GridPlan, SelectTypesGetTheirCompanionFieldWithTitle)
{
    struct Case {
        int type;
        QString select_label;
        QString want_name;
        QString want_title;
    };
    // The companion's prefix depends on the type. Without a select label its title is the field's
    // translated label with " - Description" after it; a given label is translated alone, and
    // "Name" stays because the dictionary lacks it.
    const Case cases[] = {
        {.type = Field_Type::Code_Table, .select_label = "", .want_name = "Select_Plant", .want_title = "Werk - Description"},
        {.type = Field_Type::Code_Table, .select_label = "Plant", .want_name = "Select_Plant", .want_title = "Werk"},
        {.type = Field_Type::Sql_Lookup, .select_label = "Name", .want_name = "ZULookUp_Plant", .want_title = "Name"},
        {.type = Field_Type::Db_Select, .select_label = "", .want_name = "DbSelect_Plant", .want_title = "Werk - Description"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want_name.toStdString() + " " + c.want_title.toStdString());
        TPlan_Field_Def d = Def(1, "Plant", c.type, 1);
        d.Select_Label = c.select_label;
        d.Select_Size = 30;
        d.Select_Gridp = 2;
        d.Select_Width = 80;
        const TGrid_Plan plan = Build_Grid_Plan({d}, {}, Code_Table_Plan_Options());
        EXPECT_EQ(Calc_Names(plan), QStringList({"Plant", c.want_name}));
        ASSERT_EQ(plan.Columns.size(), 6u);
        EXPECT_EQ(plan.Columns[0].Title, "Werk");
        EXPECT_EQ(plan.Columns[1].Field_Name, c.want_name);
        EXPECT_EQ(plan.Columns[1].Title, c.want_title);
        EXPECT_EQ(plan.Columns[1].Width, 80);
        EXPECT_EQ(Calc(plan, c.want_name)->Size, 30);
        EXPECT_TRUE(plan.Ctrls.empty());
    }
}

TEST_F(GridPlan, CompanionOutsideTheColumnsBecomesASelectEdit)
{
    TPlan_Field_Def d = Def(4, "Plant", Field_Type::Code_Table, 1);
    // The field itself keeps column 1; its companion alone moves to the panel, under the field's
    // id.
    d.Select_Gridp = 0;
    const TGrid_Plan plan = Build_Grid_Plan({d}, {}, Code_Table_Plan_Options());
    ASSERT_EQ(plan.Ctrls.size(), 1u);
    EXPECT_EQ(plan.Ctrls[0].Kind, Kind::Select_Edit);
    EXPECT_EQ(plan.Ctrls[0].Field_Name, "Select_Plant");
    EXPECT_EQ(plan.Ctrls[0].Field_Id, 4);
    EXPECT_TRUE(plan.Ctrls[0].With_Label);
}

TEST_F(GridPlan, NoTypeAndSubTablesAddNoFieldToACodeTable)
{
    // Both sub table types have positions inside the columns, yet they become buttons and fill no
    // column. The type None leaves nothing at all.
    const TGrid_Plan plan = Build_Grid_Plan({Def(1, "NONE", Field_Type::None, 1), Def(2, "SUB", Field_Type::Sub_Table, 2),
                                             Def(3, "DISP", Field_Type::Sub_Table_Display, 3)},
                                            {}, Code_Table_Plan_Options());
    EXPECT_TRUE(plan.Calc_Fields.empty());
    for (const TPlan_Column& c : plan.Columns) EXPECT_FALSE(c.Visible);
    ASSERT_EQ(plan.Ctrls.size(), 2u);
    EXPECT_EQ(plan.Ctrls[0].Kind, Kind::Sub_Table_Button);
    EXPECT_EQ(plan.Ctrls[0].Field_Name, "SUB");
    EXPECT_EQ(plan.Ctrls[1].Kind, Kind::Sub_Table_Button);
    EXPECT_EQ(plan.Ctrls[1].Field_Id, 3);
}

TEST_F(GridPlan, CodeAndDescriptionColumnsOfTheKind)
{
    // The code column's title comes from the translated word "CODE", not from its field name
    // LINEID. A width of 0 does not hide a column, as the description shows.
    const TPlan_Kind kind{.Code_Gridp = 1, .Code_Width = 40, .Description_Gridp = 3, .Description_Width = 0};
    const TGrid_Plan plan = Build_Grid_Plan({Def(1, "A", Field_Type::Text, 2)}, kind, Code_Table_Plan_Options());
    ASSERT_EQ(plan.Columns.size(), 6u);
    EXPECT_EQ(plan.Columns[0].Field_Name, "LINEID");
    EXPECT_EQ(plan.Columns[0].Title, "Kode");
    EXPECT_EQ(plan.Columns[0].Width, 40);
    EXPECT_TRUE(plan.Columns[0].Visible);
    EXPECT_EQ(plan.Columns[2].Field_Name, "DESCRIPTION");
    EXPECT_EQ(plan.Columns[2].Title, "DESCRIPTION");
    EXPECT_EQ(plan.Columns[2].Width, 0);
    EXPECT_TRUE(plan.Columns[2].Visible);
    EXPECT_FALSE(plan.Columns[3].Visible);
}

TEST_F(GridPlan, FirstDefinitionWithoutANameGivesNoFieldsOnlyCodeAndDescription)
{
    const TPlan_Kind kind{.Code_Gridp = 1, .Description_Gridp = 2};
    // The nameless first definition ends the work on the fields: B, a date at position 0, would
    // otherwise be a panel control. Both definitions still count for the columns, 2 * 2 + 4 = 8.
    const TGrid_Plan plan = Build_Grid_Plan({Def(1, "", Field_Type::Text, 3), Def(2, "B", Field_Type::Date, 0)}, kind,
                                            Code_Table_Plan_Options());
    EXPECT_TRUE(plan.Calc_Fields.empty());
    EXPECT_TRUE(plan.Ctrls.empty());
    ASSERT_EQ(plan.Columns.size(), 8u);
    QStringList shown;
    for (const TPlan_Column& c : plan.Columns)
        if (c.Visible) shown << c.Field_Name;
    EXPECT_EQ(shown, QStringList({"LINEID", "DESCRIPTION"}));
}

TEST_F(GridPlan, TrailerListShowsRecordIdUntranslatedTitlesAndNoControls)
{
    TPlan_Field_Def code = Def(1, "Plant", Field_Type::Code_Table, 0);
    code.Select_Gridp = 2;
    code.Select_Label = "";
    TPlan_Field_Def look = Def(2, "LOOK", Field_Type::Sql_Lookup, 3);
    look.Select_Gridp = 4;
    const TPlan_Field_Def none = Def(3, "NONE", Field_Type::None, 5);
    // With the code table options this would give a button; the list makes it a field without a
    // control. The definition of type None before it becomes a field here too, unlike in a code
    // table.
    const TPlan_Field_Def sub = Def(4, "SUB", Field_Type::Sub_Table, 0);
    const TPlan_Kind kind{.Code_Gridp = 1, .Code_Width = 30, .Description_Gridp = 6, .Description_Width = 90};

    const TGrid_Plan plan = Build_Grid_Plan({code, look, none, sub}, kind, Trailer_List_Plan_Options());
    EXPECT_EQ(Calc_Names(plan), QStringList({"Plant", "SELECT_Plant", "LOOK", "NONE", "SUB"}));
    EXPECT_EQ(Calc(plan, "Plant")->Title, "Plant");
    // The companion has its prefix in capitals here, and an empty label stays empty instead of
    // being made from the field's.
    EXPECT_EQ(Calc(plan, "SELECT_Plant")->Title, "");
    EXPECT_TRUE(plan.Ctrls.empty());
    ASSERT_EQ(plan.Columns.size(), 12u);
    EXPECT_EQ(plan.Columns[0].Field_Name, "RECORD_ID");
    EXPECT_EQ(plan.Columns[0].Title, "RECORD_ID");
    EXPECT_EQ(plan.Columns[0].Width, 30);
    EXPECT_EQ(plan.Columns[1].Field_Name, "SELECT_Plant");
    EXPECT_EQ(plan.Columns[2].Field_Name, "LOOK");
    EXPECT_FALSE(plan.Columns[3].Visible);  // no companion of a lookup in the list
    EXPECT_EQ(plan.Columns[4].Field_Name, "NONE");
    EXPECT_EQ(plan.Columns[5].Field_Name, "DESCRIPTION");
    EXPECT_EQ(plan.Columns[5].Width, 90);
}

TEST_F(GridPlan, TrailerListKeepsFieldsAfterAFirstDefinitionWithoutAName)
{
    const TGrid_Plan plan = Build_Grid_Plan({Def(1, "", Field_Type::Text, 1), Def(2, "B", Field_Type::Text, 2)}, {},
                                            Trailer_List_Plan_Options());
    // Here the definition without a name is passed over on its own and B is still taken.
    EXPECT_EQ(Calc_Names(plan), QStringList({"B"}));
    EXPECT_EQ(plan.Columns[1].Field_Name, "B");
}

}  // namespace
