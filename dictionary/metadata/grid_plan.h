#pragma once

// The grid of a code table (or of a trailer list) as plain data: the calculated text fields
// declared on the lines' query, the grid's columns and the panel controls of the fields that
// have no column. Built from a kind's field definitions; the widgets are made from it elsewhere.

#include "foundation/db/query.h"

#include <QString>

#include <vector>

// The values of one ZUKNFLDDEF row that the plan reads (texts without trailing blanks).
struct TPlan_Field_Def {
    int Field_Id = 0;
    QString Field_Name;      // FIELDNAME
    QString Label;           // FIELDDISPLAYLABEL
    int Type = 0;            // FIELDTYPEID
    int Data_Size = 0;       // ZUDATA_SIZE
    int Gridp = 0;           // GRIDP
    int Data_Width = 0;      // DATAWIDTH
    int Select_Size = 0;     // SELECTSIZE
    int Select_Gridp = 0;    // SELECTGRIDP
    int Select_Width = 0;    // SELECTWIDTH
    QString Select_Label;    // SELECTFIELDDISPLAYLABEL
};

// The values of the kind's ZUKIND row that the plan reads.
struct TPlan_Kind {
    int Code_Gridp = 0;          // CODEGREEDP
    int Code_Width = 0;          // CODEWIDTH
    int Description_Gridp = 0;   // DESCRIPTIONGREEDP
    int Description_Width = 0;   // DESCRIPTIONWIDTH
};

// Where the code-table grid and the trailer list differ.
struct TPlan_Options {
    bool Translate = true;           // titles through Translate_No_Add
    bool All_Companions = true;      // "Select_"/"ZULookUp_"/"DbSelect_" for 7/24/25; else "SELECT_" for 7 only
    bool Companion_Default_Title = true;  // empty companion label: the field's title + " - Description"
    bool Panel_Controls = true;      // fields without a column become panel controls
    bool Code_Table_Types = true;    // type 0 adds no field; 999 and 1000 only a sub-table button
    bool Need_First_Name = true;     // no fields, field columns nor controls when the first definition has
                                     // no name (the code and description columns are still shown)
    QString Code_Field;              // shown in the CODEGREEDP column
    QString Code_Title;
};

enum class TPlan_Ctrl_Kind { Date_And_Time, Date, Time, Check_Box, Radio_Group, Edit, Select_Edit, Sub_Table_Button };

struct TPlan_Calc_Field {
    QString Name;
    QString Title;
    int Size = 0;
};

struct TPlan_Column {
    QString Field_Name;   // empty: the column shows no field and is hidden
    QString Title;
    int Width = 0;        // 0: the grid's default width
    bool Visible = false;
};

struct TPlan_Ctrl {
    TPlan_Ctrl_Kind Kind = TPlan_Ctrl_Kind::Edit;
    int Field_Id = 0;
    QString Field_Name;   // the field (or companion field) the control is bound to
    bool With_Label = true;
};

struct TGrid_Plan {
    std::vector<TPlan_Calc_Field> Calc_Fields;
    std::vector<TPlan_Column> Columns;   // (definitions + 2) x 2, column n at index n - 1
    std::vector<TPlan_Ctrl> Ctrls;
};

TPlan_Options Code_Table_Plan_Options();
TPlan_Options Trailer_List_Plan_Options();

// A definition without a name makes nothing. A code or description column beyond the last
// column is not shown.
TGrid_Plan Build_Grid_Plan(const std::vector<TPlan_Field_Def>& defs, const TPlan_Kind& kind,
                           const TPlan_Options& options);

// Every row of an open ZUKNFLDDEF query, from the first; the cursor ends on the last row.
std::vector<TPlan_Field_Def> Read_Plan_Field_Defs(TDRXQVQuery& field_defs);
// The current row of an open ZUKIND query (zeros without a row).
TPlan_Kind Read_Plan_Kind(TDRXQVQuery& kind);
// Declares the plan's calculated text fields on a closed query.
void Add_Plan_Fields(const TGrid_Plan& plan, TDRXQVQuery& query);
