#pragma once

// The table view's actions on its rows that need no part of the window itself: sub-tables,
// the print of marked sub-tables, deleting rows and code-table lines, the parameters asked
// again, the trailer-data and sort-group windows of a row's object and the details query's
// trace. Questions go through the UI port, messages through Show_Or_Log_Msg; errors of the
// reads and writes reach the caller (the window's click handler).

#include <QString>
#include <QVariantList>

class QWidget;
class TDRXQVQuery;
class TFrm_Get_Tbl_Params;

// The sub-table of field definition kind/field for the current row of dataset (table is the
// definition the dataset shows): its parameter list (LOOKUP_SQL_1) over the row, then a table
// view through the UI port with the field's SELECTTOP/LEFT/HEIGHT/WIDTH as bounds; an "EXEC
// SQL" definition is the SQL-execution dialog for user 0, for any other user "Are You Sure
// ?!" (OK runs the statement). Nothing opens when the field definition does not exist.
void Open_Sub_Table(int kind, int field, int table, TDRXQVQuery& dataset);

// For each row of MyQry (from the first), the report of each sub-table whose button in Pn3
// carries the print mark, with the sub-table's parameters over the row. Nothing without rows
// or marked buttons.
void Print_Marked_Sub_Tables(TDRXQVQuery& MyQry, QWidget* Pn3, int Tbl_Def_No);

// "Delete The Record?!" (Yes, Cancel); Yes deletes the current row. True when deleted.
bool Delete_Db_Row(TDRXQVQuery& MyQry);

// "Delete The Record?!" (Yes, Cancel); Yes deletes the current line of Dm_Values->QryValues
// when it is still stored ("Can Not Find The Record !" otherwise) and reads the lines again.
// True when deleted.
bool Delete_Tran_Line(int Tbl_Def_No);

// The view's fields the parameters asked again read and change.
struct TParams_Again {
    int Db_id = 0;             // the view's db_Id (the dialog takes MyQry's database number)
    int Tbl_Def_No = 0;
    QVariantList Var_Arr;      // the values; replaced by the answer once the query is prepared
    QString FinalConditions;
    int Tbl_build_no = 0;      // above 0: the totals of that definition are built again first
    QString Range_Marker = {};  // the marker the grid build appended (" /*O_" + marker + "_O*/")
};

// The dialog filled (TblDEfId, Db_id, SqlText, start_vars from vars) and shown modally; OK:
// vars becomes its result_vars, true. An error the dialog kept is raised.
bool Show_Params_Form(TFrm_Get_Tbl_Params& dialog, int Db_id, int TableId, const QString& SqlText,
                      QVariantList& vars);

// The parameters asked again over the definition's cached SQL text (nothing without a cache
// entry, false). On OK the totals first (Tbl_build_no > 0), then MyQry prepared as the grid
// build prepares it (the definition's SQL with its row security and macros, the new values,
// FinalConditions, the WHERE repair, the range marker), keeping its record and so its grid,
// and opened; an error while opening shows MyQry's SQL text. True when it opened.
bool Ask_Params_Again(TDRXQVQuery& MyQry, TParams_Again& p, TFrm_Get_Tbl_Params& dialog);

// The trailer-data window (TFRM_DATA) of the row's object: object_type, branch and number from
// the row's columns named branch_field and number_field (0 for an empty name), Tbl_View_ID
// tbl_view_id; shown, not modal. It releases itself when it closes.
QWidget* Open_Object_Data(int object_type, const QString& branch_field, const QString& number_field,
                          TDRXQVQuery& row, int tbl_view_id);
// The sort-group window of the row's object, the same way.
QWidget* Open_Object_Sort(int object_type, const QString& branch_field, const QString& number_field,
                          TDRXQVQuery& row);

// The details query in the debug query window with Debug_Mode 0, put back afterwards, also on
// an error; nothing when there is no open details query.
void Show_Details_Query(TDRXQVQuery* My_dtl_qry);
