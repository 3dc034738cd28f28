#pragma once

// The layout data module: the dictionary's data sets that the screen designer edits, the saves
// of the geometry it changes, and small questions about a table definition.

#include "dictionary/metadata/font_file.h"
#include "dictionary/metadata/grid_plan.h"
#include "foundation/db/query.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

struct TGeometry {
    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;
};

// One grid column as the designer left it.
struct TGrid_Column_Width {
    QString Field_Name;   // the field the column shows; empty for a column without one
    int Width = 0;
};

// What the designer reads from the window, the entry panel and the grid of a code table.
struct TGrid_Layout_Values {
    TGeometry Panel;
    int Panel_Color = 0;
    TGeometry Window;
    std::optional<int> Window_Color;   // only a form or a panel has one; else the grid's is stored
    TGeometry Grid;
    int Grid_Color = 0;
    TFont_Desc Grid_Font;
    std::vector<TGrid_Column_Width> Columns;   // column n at index n - 1
};

class TDM_TABLES : public QObject {
    Q_OBJECT
public:
    // Opens the data sets (DM_TABLESCreate).
    explicit TDM_TABLES(QObject* owner = nullptr);
    ~TDM_TABLES() override;

    // Children in this order, which is the order they open in: the lookup sources of
    // TblKnFldDef come first.
    TDRXQVQuery table1{this};            // ZUTBLDEF, source of SelectTable
    TDRXQVQuery TblTYPEs{this};          // ZUTYPES, source of FieldTYPE
    TDRXQVTable TBLKIND{this};           // ZUKIND
    TDRXQVTable TblKnFldDef{this};       // ZUKNFLDDEF of TBLKIND's current kind
    TDRXQVTable TblValues{this};         // ZUVALUES
    TDRXQVTable TblLookupTblDef{this};   // ZUTBLDEF
    TDRXQVTable TblOBJECTTYPEs{this};    // ZU_OBJECT_TYPES
    TDRXQVQuery qry_Object_type{this};   // ZU_OBJECT_TYPES by name
    TDRXQVQuery QryTbldef{this};         // ZUTBLDEF by id

    // Opens every data set of the module; false after the load message of the first failure.
    bool DM_TABLESCreate();

    // Before-delete handlers of a kind and of a table definition; bound to no data set.
    // A kind: its field definitions in TblKnFldDef are deleted.
    void TblKindBeforeDelete(TDRXQVQuery& data_set);
    // A table definition: its ZUVALUES lines are deleted.
    void QryTblDefBeforeDelete(TDRXQVQuery& data_set);

    // The designer's save of a code table's grid into the ZUKIND row of its grid kind and that
    // kind's ZUKNFLDDEF rows, in one transaction. TBLKIND's filter is removed afterwards, also
    // when a write fails (the error is raised again). A grid kind without a ZUKIND row raises.
    void Save_Grid_Kind_Layout(int table_id, const TGrid_Layout_Values& values);
    // The window geometry (and its colour, when it has one) into the ZUKIND row of the table's
    // detail kind. Raises for a definition without a detail kind or a kind without a row.
    void Save_Detail_Kind_Form(int table_id, const TGeometry& window, std::optional<int> window_color);

private:
    void Follow_Kind();
};

// The designer's module while it runs; null otherwise. Not owned here; a module clears it when
// it is destroyed.
extern TDM_TABLES* DM_TABLES;

// TABLETYPE of the definition without trailing blanks; empty when it does not exist.
QString Get_Tbl_Type(int table_id);
// INPUT_TYPE_ID_G of the definition; 0 when it is not set or the definition does not exist.
int Get_Tbl_Grid_Kind(int table_id);
// INPUT_TYPE_ID_D of the definition; raises EDrxError when it is not set or the definition
// does not exist.
int Get_Tbl_Detail_Kind(int table_id);

// The data half of a code table's grid: Dm_Values->QryValues reopened on the table's lines with
// the calculated fields of its grid kind (loaded into dm_Kind) filled by QryValuesCalcFields.
// Returns the plan for the widgets. Raises when Dm_Values or dm_Kind does not exist.
TGrid_Plan Apply_Code_Table_Plan(int table_id);
