#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class TDRXQVQuery;

// The dynamic fields of a table definition's kinds on a query whose record (Tag) exists:
// kind -table id, or else the grid and detail kinds of its object type. The fields the SQL
// returns are sql_columns (the statement's description), or without them the fields of the
// query as it stands (open); a query that was open is opened again. Display formats go to
// display_format.h; colour rules and select definitions to the record.
void Add_Tbl_Dyn_Fields(int table_id, TDRXQVQuery& query, const QVariantList& parameters);
void Add_Tbl_Dyn_Fields(int table_id, TDRXQVQuery& query, const QVariantList& parameters,
                        const QStringList& sql_columns);
// The dynamic fields of one kind; the number of fields created.
int Add_Dyn_Fields(int kind_id, TDRXQVQuery& query, const QVariantList& parameters);
int Add_Dyn_Fields(int kind_id, TDRXQVQuery& query, const QVariantList& parameters, const QStringList& sql_columns);
