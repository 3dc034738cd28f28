#pragma once

// The SQL of table definitions (assembled once per engine and user, then loaded into callers'
// queries) and small lookups and writers of the data dictionary.

#include "foundation/db/query.h"

#include <QString>

// Loads the definition's SQL into Qry: closed, on the definition's database, with the row
// security filter and the macros applied. False (Qry closed, its text empty or the text that
// failed) without an engine, for a text shorter than 5 characters, or on an error while
// loading, which is reported with two "error:" lines. Errors reading the definition reach the
// caller.
bool Set_Tbl_Sql_To_Qry(int TableId, TDRXQVQuery& Qry);

// The name a calculated field has in the dataset: the Calc_Fld_Trn_List entry of the table id
// followed directly by FieldName; FieldName itself when there is none.
QString Translate_Calc_Field_Name(int TableId, const QString& FieldName);

// True when the kind's field of that name is of type 8, 9 or 13.
bool Is_Boolean_Field(const QString& FieldName, int KindId);

// LANG_DIRECTION of the definition; empty when it does not exist.
QString Get_Tbl_Lang_Direction(int TableId);
// TBL_REFRESH_RATE of the definition; 0 when it does not exist.
int Get_Tbl_Refresh_Rate(int TableId);

// The file name of INI General/TranFile begins with "H" or "h".
bool Is_Hebrew_Tran_File();

// Code-table lines. LineIdText is the line-number entry of the panel and converts to an
// integer or raises before anything is written; Description is the description entry.
void Insert_Values_Line(int TableId, const QString& LineIdText, const QString& Description, const QString& Data);
void Update_Values_Line(int TableId, int OldLineId, const QString& LineIdText, const QString& Description,
                        const QString& Data);
void Delete_Values_Line(int TableId, int LineId);

// Declares a calculated field on DataSet (before it opens) by value type: 1 integer, 2 real
// (with Format as edit and display format), 3, 10 and 11 date-time, 4 text of Size; any other
// type adds nothing. The display label is FIELDDISPLAYLABEL of dm_Kind->QryKnFld's current row.
void Add_Calc_Field(const QString& FieldName, TDRXQVQuery& DataSet, int Size, const QString& Format, int ValueType);
// The same for a text field of Size; Field receives the name the field has once DataSet opens.
void Add_Calc_Str_Field(const QString& FieldName, QString& Field, TDRXQVQuery& DataSet, int Size);

// The display label and format given to a calculated field by Add_Calc_Field; empty for other
// fields. Kept on the dataset, beside the field declaration.
