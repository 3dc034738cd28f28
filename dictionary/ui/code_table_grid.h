#pragma once

// The widgets of a code table: its lines in a grid over Dm_Values->QryValues with the controls
// of the fields that have no column on an entry panel (the grid plan of the layout module),
// and the entry panel of one line: its code and description, then every field of the detail
// kind filled from the line's packed data.

#include "dictionary/runtime/info_values.h"

#include <QString>

#include <memory>

class QWidget;
class TDBGrid;
class TDataSource;

// The data source of Dm_Values->QryValues: a child of Dm_Values named "SrcQryValues", made at
// first use (so it goes with the module). Null without Dm_Values.
TDataSource* SrcQryValues();

// The table's reading direction becomes the engine's (Grid_Lang_Direction,
// Grid_Hebrew_Tran_File); the grid's title click runs Ev_DBGrid1TitleClick (through
// Ev_Tbl_Grid_TitleClick), its key-up Ev_DBGrid1KeyUp, Tab leaves it; the window, grid and
// panel take the grid kind's geometry (grid and panel on the window); Build_Code_Table_Grid;
// then window, panel and grid are shown. Raises without Dm_Values or dm_Kind.
void Prepare_Code_Table_Grid(TDBGrid* grid, QWidget* window, QWidget* panel, int table_id);
// The same for the designer: the reading direction, the grid's handlers and options stay; the
// designer's set-up of window, panel and grid (Setup_Design_Grid_Form); the panel's controls go
// on its design surface (its first scroll box) with the design handlers.
void Prepare_Code_Table_Grid_Design(TDBGrid* grid, QWidget* window, QWidget* panel, int table_id);

// The grid over SrcQryValues with the columns of the table's grid kind (Apply_Code_Table_Plan
// reopens the lines with their calculated fields): (fields + 2) x 2 columns, those without a
// field hidden. The fields without a column get their controls on the panel (null: none),
// bound to SrcQryValues (the panel's own default-value and must lists); types 999 and 1000 a
// sub-table button. The grid is shown. A control that cannot be built (a font beyond
// Font_List) raises.
void Build_Code_Table_Grid(int table_id, TDBGrid* grid, QWidget* panel);

// One panel control, bound to SrcQryValues, for the current row of dm_Kind->QryKnFld, chosen
// by the flags (first match): table a button; date and time a date-and-time control, date a
// date picker, time a time picker, each with its label; check a check box; select the edit of
// the field's description ("SELECT_", "ZULookUp_" or "DbSelect_" + FIELDNAME by type) with its
// label; otherwise a radio group for type 13 and an edit of the field with its label for the
// others. The visible control made.
QWidget* Create_Code_Field_Ctrl(QWidget* panel, bool is_select, bool is_check, bool is_table, bool is_date,
                                bool is_time);

// The entry panel of one line: the previous lists freed and the panel cleared; the detail
// kind's geometry and reading direction; the code and description entries into code_list
// (Build_Code_Desc_Info_List) and every field of the detail kind into field_list, filled from
// data; the panel raised and shown, right to left for LANG_DIRECTION "H", left to right for
// "E". Raises for a definition without a detail kind.
void Show_Code_Line_Panel(QWidget* panel, int table_id, int line_id, const QString& description, const QString& data,
                          std::unique_ptr<TInfo_List>& code_list, std::unique_ptr<TInfo_List>& field_list);

// The same for the designer: right to left exactly for LANG_DIRECTION "H"; the controls built in
// design mode on a new details design surface filling the panel, with the design handlers.
void Show_Code_Line_Panel_Design(QWidget* panel, int table_id, int line_id, const QString& description,
                                 const QString& data, std::unique_ptr<TInfo_List>& code_list,
                                 std::unique_ptr<TInfo_List>& field_list);

// The previous list freed; a new one with "LINEID" ("Code", type 1, the line id) and
// "DESCRIPTION" ("DESCRIPTION", type 4, the description) at the kind's code and description
// geometry and fonts, built on the parent from tab 0 (controls "C..." and "D...", the code
// edit focused). The kind is loaded into dm_Kind. In design overlapping controls are kept.
void Build_Code_Desc_Info_List(int kind, QWidget* parent, int line_id, bool design,
                               std::unique_ptr<TInfo_List>& list, const QString& description);

// Whether the code entry (the first of the list) holds an integer as its control shows it
// (Validate_Info_Value of type 1: an empty code passes, a bad one is reported). Without a list
// "Info List Not Assigned" and false.
bool Check_Code_Info(const TInfo_List* list);
