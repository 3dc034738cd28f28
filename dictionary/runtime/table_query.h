#pragma once

// Preparing table queries from their definitions, and the run-time records (TTblObject) that
// tie a prepared query to its grid, colour and select data through the query's Tag.

#include <QString>
#include <QVariantList>

#include <memory>

class TDRXQVQuery;

// Prepares Qry for the table definition: its record, the definition's SQL (unless Sql_Loaded),
// the "[&n]" parameters (asked for when Params is short), the extra condition (a leading AND
// becomes the WHERE when the text has none), the fields, the dynamic fields and the
// calculated-field handler. The caller opens the query after a True result. An error while
// the statement is described is logged; in the server the result stays True.
bool BuildSqlTable(TDRXQVQuery& Qry, int TableId, bool Sql_Loaded, QVariantList& Params,
                   const QString& Extra_Condition);

// Closes the query, frees its lookup fields and drops its record; the query stays.
void Clear_Tbl_Qry(TDRXQVQuery& Qry);
// Closes, clears and frees the query (nothing when there is none).
void Free_Tbl_Qry(std::unique_ptr<TDRXQVQuery>& Qry);
// Frees the query's record and sets its Tag to 0 (nothing for Tag 0).
void Drop_Tbl_Object(TDRXQVQuery& Qry);
// Closes the query and frees its lookup fields with their lookup datasets.
void Free_Lookup_Fields(TDRXQVQuery& Qry);

// The definition's number of ZU_TBL_PARAM rows, counted once per engine (kept in its SQL cache
// entry when it has one).
int No_Of_Tbl_Params(int TableId);

// Asks for the parameters of a definition's SQL text; True with Params replaced by the answer,
// False (Params emptied) on Cancel.
bool Ask_Tbl_Params(int Db_Id, int TableId, const QString& SqlText, QVariantList& Params);

// The text with its first AND made the WHERE when it has no WHERE. Only words outside quoted
// texts and parentheses count, and the AND of a BETWEEN is never taken.
QString Repair_Where(const QString& text);
