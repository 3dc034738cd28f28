#pragma once

// The grids of a table definition: a line grid (one row per record, its columns from the grid
// kind) or a panel grid (one panel of controls per record), built over the definition's
// prepared query, and their design forms.
//
// Each build makes the query's record (Tbl_Obj_List under a new tag, which the query, the data
// source and the grid take) and prepares the query with BuildSqlTable; when that fails the
// record is released, Tbl_Tag_Counter put back and the tags cleared. The default-value and must
// lists a build fills are its container's (Panel_Lists_Of).

#include "foundation/forms/form_handlers.h"

#include <QString>
#include <QVariantList>

class QWidget;
class TDBCtrlGrid;
class TDBGrid;
class TDataSource;
class TDRXQVQuery;

// LANG_DIRECTION of the definition the table view built last, and whether the translation file
// reads right to left.
extern QString Grid_Lang_Direction;
extern bool Grid_Hebrew_Tran_File;

// Connects the grid's title clicks to the handler and its key-ups to Ev_DBGrid1KeyUp, replacing
// what an earlier build of the grid connected; no exception leaves them (shown or logged).
void Connect_Grid_Handlers(TDBGrid* grid, const TEv_Event& title_click);

// The line grid of a kind: columns 2 x (fields + 2), those of the fields by GRIDP (with the
// description columns of select fields by SELECTGRIDP), entry controls on the container for
// the fields without a column; columns without a field hidden. Whenever the query opens, the
// field of each column takes the column's title as display label and, in normal mode, the
// running number of the columns whose field the query has (1, 2, 3 ...) as Tag; in design
// mode the FIELDID it came from (a field the query lacks: the debug message "Field not
// defined Properly"). False when the query could not be prepared.
bool Build_Tbl_Grid(TDBGrid* grid, QWidget* container, int kind, TDRXQVQuery& qry, TDataSource& source, int table_id,
                    bool sql_loaded, QVariantList& params, const QString& extra_condition, bool design);

// The panel grid of a kind: the kind's controls on the grid's panel, not editable, the row
// colour of GRD_COLOR_FLD / GRD_COLOR_TBL in the record.
bool Build_Ctrl_Grid(TDBCtrlGrid* grid, QWidget* owner, int kind, TDRXQVQuery& qry, TDataSource& source,
                     int table_id, bool sql_loaded, QVariantList& params, const QString& extra_condition);

// The designer's panel grid: a container whose first child is the row panel; the kind's
// controls on a design scroll box in the container, hooked to the designer.
bool Build_Panel_Tbl(QWidget* container, QWidget* owner, int kind, TDRXQVQuery& qry, TDataSource& source,
                     int table_id, bool sql_loaded, QVariantList& params, const QString& extra_condition);

// The table view's line grid of the definition's grid kind (MAIN_CODE 1 of its object type):
// the grid on the panel, entry controls on the container; with a range marker " /*O_" +
// marker + "_O*/" appended; with use_ranges and a stored range the range window first (silent:
// unshown, as if a range was chosen). True when the query was opened (or was to be: an open
// error is reported and the build goes on). False for an object type without input
// definitions ("Table #" + id + ", Table not found"), without a grid kind, for a query that
// could not be prepared and for a range window left without a choice.
bool Build_GrID_Sql_API(TDBGrid* grid, QWidget* panel, QWidget* container, bool run_range_silent, bool use_ranges,
                        const QString& range_marker, const QString& extra_condition, QVariantList& params,
                        int table_id, bool sql_loaded, TDataSource& source, TDRXQVQuery& qry);

// The table view's panel grid: "/*O_" + marker + "_O*/" always appended, the range window
// (when used) always shown, the query opened whatever it answers. True when the grid was built.
bool Build_Ctrl_Grid_Sql(TDBCtrlGrid* grid, QWidget* owner, TDRXQVQuery& qry, bool use_ranges,
                         const QString& range_marker, const QString& extra_condition, QVariantList& params,
                         int table_id, bool sql_loaded, TDataSource& source);

// The designer's entries for the definition current in Dm_Values->QryTblDef (its TABLEID and
// OBJECTTYPE), without parameters. True when the grid was built.
bool Design_Tbl_Grid(TDBGrid* grid, QWidget* panel, QWidget* container, bool sql_loaded, TDataSource& source,
                     TDRXQVQuery& qry);
bool Design_Panel_Tbl(QWidget* container, QWidget* owner, bool sql_loaded, const QString& extra_condition,
                      TDataSource& source, TDRXQVQuery& qry);
