#pragma once

// Table definitions that are run rather than shown. An "EXEC SQL" definition executes its
// statement; a "BATCH" definition runs its sub-definitions (ZUKNFLDDEF rows of kind -TABLEID
// with FIELDTYPEID 999 or 1000: SELECTID the sub-definition, LOOKUP_SQL_1 its parameter list)
// for each row of its query. The definition's KINDID is the database the statements run on.
// Errors of the dictionary reads and of the statements reach the caller.

#include <QVariantList>

class TDRXQVQuery;

// Loads the definition's SQL into Qry and expands its "[&n]" placeholders from a copy of
// Params. The copy is asked for (Ask_Tbl_Params) only when the text holds "[&" and Params has
// no element 0. False, with nothing to run, when the definition has no SQL or the question is
// cancelled; Params never changes.
bool Prepare_Tbl_Sql(TDRXQVQuery& Qry, int TableId, const QVariantList& Params);

// Executes the definition's statement, as stored (one statement), on database Db_Id.
void Exec_Tbl_Sql(int Db_Id, int TableId, const QVariantList& Params);

// Runs the definition by its TABLETYPE (upper-cased): "EXEC SQL" executes it, "BATCH" runs its
// sub-definitions in FIELDID order for each row of its query; other types do nothing. Params
// is overwritten by the parameters built for each sub-definition run, so it ends with the
// last ones. A definition reached again while it runs raises
// "definition 12 is its own sub-definition (12 > 14 > 12)" before that run starts.
void Exec_Batch_Tbl(int TableId, QVariantList& Params);

// Runs the definition's sub-definitions (in the order the database gives them) for each row of
// DataSet, from its first row to its end; DataSet is left at its end.
void Exec_Batch_For_Rows(TDRXQVQuery& DataSet, int TableId);
