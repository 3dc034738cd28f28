#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class TDRXQVQuery;

// The columns of a field definition that name its calculated field.
struct TCalc_Name_Parts {
    int FIELDTYPEID = 0;
    QString FIELDNAME;
    int ZUDATA_FROM = 0;
    QString SELECTFIELDNAME;
    QString LOOKUPBYFIELD;
    QString LOOKUPRESULTBYFIELD;
};
// The calculated field of the families 101-199 "Calc_X_" + name + "_X_" + from + "_X_" + select
// field, 201-299 "Calc_200_" ... the same, 301-399 "Calc_300_" + name + "_X_" + from + "_X_" +
// lookup-by + "_X_" + lookup result, 401-499 "Calc_400_" + name + "_X_" + type + "_X_" +
// lookup-by + "_X_" + lookup result; empty for every other code (200, 300 and 400 are plain).
QString Calc_Family_Field_Name(const TCalc_Name_Parts& parts);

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
