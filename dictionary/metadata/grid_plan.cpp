/*
 * Turns field definitions into a plan of calculated fields, grid columns and panel controls,
 * without touching a widget. The two readers copy definitions and kind out of their queries,
 * Build_Grid_Plan combines them under a set of options, and Add_Plan_Fields registers the
 * resulting fields on a query. A field whose position is no column of the plan gets a panel
 * control instead, if the options allow controls. Columns are addressed by position, so the order
 * in which they are filled decides who keeps a shared one.
 */
#include "dictionary/metadata/grid_plan.h"

#include "dictionary/metadata/field_types.h"
#include "foundation/db/query.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

namespace {

QString Title(const QString& text, const TPlan_Options& options)
{
    return options.Translate ? Translate_No_Add(text) : text;
}

// The companion field of a select type; empty when the type has none.
QString Companion_Prefix(int type, const TPlan_Options& options)
{
    // The limited form knows the code table's companion alone, and spells its prefix in capitals.
    if (!options.All_Companions) return type == Field_Type::Code_Table ? u"SELECT_"_s : QString();
    switch (type) {
    case Field_Type::Code_Table: return u"Select_"_s;
    case Field_Type::Sql_Lookup: return u"ZULookUp_"_s;
    case Field_Type::Db_Select: return u"DbSelect_"_s;
    default: return {};
    }
}

TPlan_Ctrl_Kind Field_Ctrl_Kind(int type)
{
    switch (type) {
    case Field_Type::Date_Time: return TPlan_Ctrl_Kind::Date_And_Time;
    case Field_Type::Date: return TPlan_Ctrl_Kind::Date;
    case Field_Type::Time: return TPlan_Ctrl_Kind::Time;
    case Field_Type::Check_Box: return TPlan_Ctrl_Kind::Check_Box;
    case Field_Type::Yes_No_Choice: return TPlan_Ctrl_Kind::Radio_Group;
    default: return TPlan_Ctrl_Kind::Edit;
    }
}

// Column n (1-based) shows the field when n is one of the plan's columns.
bool Show_In_Column(TGrid_Plan& plan, int n, const QString& field, const QString& title, int width)
{
    // Position 0 or below means not in the grid. The false result is what lets Add_Field create a
    // control instead.
    if (n <= 0 || n > static_cast<int>(plan.Columns.size())) return false;
    // A later call for the same position overwrites the field, title and width set before.
    TPlan_Column& c = plan.Columns[static_cast<size_t>(n - 1)];
    c.Field_Name = field;
    c.Title = title;
    c.Width = width > 0 ? width : 0;
    return true;
}

void Add_Field(TGrid_Plan& plan, const TPlan_Field_Def& d, const TPlan_Options& options)
{
    // With this option off, sub-table types and type None are not singled out and become ordinary
    // fields.
    if (options.Code_Table_Types) {
        if (d.Type == Field_Type::Sub_Table_Display || d.Type == Field_Type::Sub_Table) {
            if (options.Panel_Controls)
                plan.Ctrls.push_back({.Kind = TPlan_Ctrl_Kind::Sub_Table_Button, .Field_Id = d.Field_Id,
                                      .Field_Name = d.Field_Name, .With_Label = false});
            return;
        }
        if (d.Type == Field_Type::None) return;
    }

    const QString title = Title(d.Label, options);
    // The calculated field is added whether or not it gets a column, since a panel control needs
    // it as well.
    plan.Calc_Fields.push_back({.Name = d.Field_Name, .Title = title, .Size = d.Data_Size});
    // The column is tried first and the control is made only when that fails: a field with Gridp 0
    // goes to the panel, one with Gridp 2 to the second column.
    if (!Show_In_Column(plan, d.Gridp, d.Field_Name, title, d.Data_Width) && options.Panel_Controls) {
        const TPlan_Ctrl_Kind kind = Field_Ctrl_Kind(d.Type);
        // Check boxes and radio groups are planned without a separate label.
        const bool label = kind != TPlan_Ctrl_Kind::Check_Box && kind != TPlan_Ctrl_Kind::Radio_Group;
        plan.Ctrls.push_back({.Kind = kind, .Field_Id = d.Field_Id, .Field_Name = d.Field_Name, .With_Label = label});
    }

    const QString prefix = Companion_Prefix(d.Type, options);
    if (prefix.isEmpty()) return;
    const QString name = prefix + d.Field_Name;
    QString companion_title = Title(d.Select_Label, options);
    // A companion without its own label borrows the field's: "City" becomes "City - Description",
    // with only the suffix translated here because the title already was.
    if (d.Select_Label.isEmpty() && options.Companion_Default_Title)
        companion_title = title + Title(u" - Description"_s, options);
    // The companion has its own position and width, so it can stand in the grid while its field is
    // on the panel, or the other way round.
    plan.Calc_Fields.push_back({.Name = name, .Title = companion_title, .Size = d.Select_Size});
    if (!Show_In_Column(plan, d.Select_Gridp, name, companion_title, d.Select_Width) && options.Panel_Controls)
        plan.Ctrls.push_back(
            {.Kind = TPlan_Ctrl_Kind::Select_Edit, .Field_Id = d.Field_Id, .Field_Name = name, .With_Label = true});
}

}  // namespace

TPlan_Options Code_Table_Plan_Options()
{
    // Everything not set here keeps the defaults of TPlan_Options.
    TPlan_Options o;
    o.Code_Field = u"LINEID"_s;
    o.Code_Title = u"Code"_s;
    return o;
}

TPlan_Options Trailer_List_Plan_Options()
{
    TPlan_Options o;
    o.Translate = false;
    o.All_Companions = false;
    o.Companion_Default_Title = false;
    o.Panel_Controls = false;
    o.Code_Table_Types = false;
    o.Need_First_Name = false;
    o.Code_Field = u"RECORD_ID"_s;
    o.Code_Title = u"RECORD_ID"_s;
    return o;
}

TGrid_Plan Build_Grid_Plan(const std::vector<TPlan_Field_Def>& defs, const TPlan_Kind& kind,
                           const TPlan_Options& options)
{
    TGrid_Plan plan;
    // Room for a value and a companion per definition, plus four more: 3 definitions give 10
    // columns. A position beyond that counts as not in the grid.
    plan.Columns.resize((defs.size() + 2) * 2);

    // Under Need_First_Name a nameless first definition drops all fields, even named ones after
    // it; the code and description columns are still placed.
    const bool fields = !defs.empty() && (!options.Need_First_Name || !defs.front().Field_Name.isEmpty());
    if (fields)
        for (const TPlan_Field_Def& d : defs)
            // A definition without a name can be no field.
            if (!d.Field_Name.isEmpty()) Add_Field(plan, d, options);

    // Placed after the fields, so the code wins a position that a field also claims, and the
    // description in turn wins over the code.
    if (kind.Code_Gridp > 0)
        Show_In_Column(plan, kind.Code_Gridp, options.Code_Field, Title(options.Code_Title, options), kind.Code_Width);
    if (kind.Description_Gridp > 0)
        Show_In_Column(plan, kind.Description_Gridp, u"DESCRIPTION"_s, Title(u"DESCRIPTION"_s, options),
                       kind.Description_Width);

    // Visibility is settled last, once every column has its final field; positions nobody filled
    // stay in the plan as hidden columns, which keeps the numbering intact.
    for (TPlan_Column& c : plan.Columns) c.Visible = !c.Field_Name.isEmpty();
    return plan;
}

std::vector<TPlan_Field_Def> Read_Plan_Field_Defs(TDRXQVQuery& field_defs)
{
    std::vector<TPlan_Field_Def> defs;
    // Definitions are taken in the query's own order, which decides which one is first for
    // Need_First_Name and which wins a shared column.
    for (field_defs.First(); !field_defs.Eof(); field_defs.Next()) {
        TPlan_Field_Def d;
        d.Field_Id = Field_Int(field_defs, u"FIELDID"_s);
        d.Field_Name = Field_Text(field_defs, u"FIELDNAME"_s);
        d.Label = Field_Text(field_defs, u"FIELDDISPLAYLABEL"_s);
        d.Type = Field_Int(field_defs, u"FIELDTYPEID"_s);
        d.Data_Size = Field_Int(field_defs, u"ZUDATA_SIZE"_s);
        d.Gridp = Field_Int(field_defs, u"GRIDP"_s);
        d.Data_Width = Field_Int(field_defs, u"DATAWIDTH"_s);
        d.Select_Size = Field_Int(field_defs, u"SELECTSIZE"_s);
        d.Select_Gridp = Field_Int(field_defs, u"SELECTGRIDP"_s);
        d.Select_Width = Field_Int(field_defs, u"SELECTWIDTH"_s);
        d.Select_Label = Field_Text(field_defs, u"SELECTFIELDDISPLAYLABEL"_s);
        defs.push_back(std::move(d));
    }
    // The loop runs past the end, so the cursor is put back on the last row; an empty result is
    // left alone.
    if (!defs.empty()) field_defs.Last();
    return defs;
}

TPlan_Kind Read_Plan_Kind(TDRXQVQuery& kind)
{
    TPlan_Kind k;
    // A closed or empty query yields the default kind instead of reading fields that have no row.
    if (!kind.Active() || kind.IsEmpty()) return k;
    k.Code_Gridp = Field_Int(kind, u"CODEGREEDP"_s);
    k.Code_Width = Field_Int(kind, u"CODEWIDTH"_s);
    k.Description_Gridp = Field_Int(kind, u"DESCRIPTIONGREEDP"_s);
    k.Description_Width = Field_Int(kind, u"DESCRIPTIONWIDTH"_s);
    return k;
}

void Add_Plan_Fields(const TGrid_Plan& plan, TDRXQVQuery& query)
{
    // Each calculated field is registered as text whatever its type code, with the size from its
    // definition.
    for (const TPlan_Calc_Field& f : plan.Calc_Fields) query.Add_Calculated_Field(f.Name, TField_Class::Text, f.Size);
}
