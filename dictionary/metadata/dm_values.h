#pragma once

#include "foundation/db/query.h"

#include <QObject>
#include <QString>

// The dictionary data module: the code-table lines of one table definition with their packed
// fields unpacked, the current table definition, the input definitions of its object type, and
// all code-table lines for the changed-line check.
class TDm_Values : public QObject {
    Q_OBJECT
public:
    // Opens TblValues when the main database's connections are open.
    explicit TDm_Values(QObject* owner = nullptr);
    ~TDm_Values() override;

    TDRXQVQuery QryValues;  // lines of one table; OnCalcFields = QryValuesCalcFields
    TDRXQVQuery QryTblDef;  // the current table definition
    TDRXQVQuery QryObjDef;  // input definitions of the current object type
    TDRXQVQuery TblValues;  // every code-table line
    bool tbl_user = false;  // cleared by the designer entry; not read here

    // Makes a definition current: its lines and definition (skipped when already current),
    // then always the input definitions of its object type.
    void Filter_Queries(int table_id);
    // A ZUVALUES row with that table and line exists; description and data are not compared.
    bool FindValuesRecordBySql(int table_id, int line_id, const QString& description, const QString& data);
    // The line is still stored as read (texts match when the stored one begins with the given
    // one); otherwise the changed-line message and false.
    bool FindValuesRecord(int table_id, int line_id, const QString& description, const QString& data);
    void ExecQryTblDef(int user_id);            // the definitions of the user's menu
    void ExecQryTblDef_ToDesign(int table_id);  // one definition, unfiltered
    void ExecQryValues(int table_id);           // the table's lines in line order
    void ExecQryObjDef(int object_type);
    // Fills the calculated fields of the current line from its DATA by the field definitions
    // loaded in dm_Kind->QryKnFld.
    void QryValuesCalcFields(TDRXQVQuery& data_set);

    void Dm_ValuesCreate();
    void Dm_ValuesDestroy();
};

// The process-wide instance; the server creates and rebuilds it (not owned here).
extern TDm_Values* Dm_Values;
