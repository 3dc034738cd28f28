#pragma once

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TField;

// System parameters: typed fields of code-table lines (ZUVALUES rows packed by their kind).

// Code table 6: the edit masks (field "MASK") that a field definition's PICTURE names by line.
constexpr int Tbl_Input_Masks = 6;

class TFldObj : public TList_Object {
public:
    int FieldTYPE = 0;   // FIELDTYPEID
    QString FieldVal;    // the packed value (trimmed unless the type is 4)
};

// Field objects of code-table lines, keyed table + "_" + line + "_" + field name in upper
// case (a line's description under the empty field name). Entries are added on first use and
// never refreshed: a changed line is seen after a restart.
class TFld_Obj_Cache {
public:
    int Count() const { return list_.Count(); }
    const QString& Text(int i) const { return list_.Text(i); }
    TFldObj* Object(int i) const { return list_.Object(i); }
    int Index_Of(const QString& key) const { return index_.value(key, -1); }
    // Adds an entry unless its key is there; the index of the key's entry.
    int Add(const QString& key, std::unique_ptr<TFldObj> object);
    void Clear();

private:
    TOwned_String_List<TFldObj> list_;
    QHash<QString, int> index_;
};

extern TFld_Obj_Cache Fld_Obj_Cache;

QString Fld_Obj_Key(int table_id, int line_id, const QString& field_name);

// One trailer record.
class TTrlrID : public TList_Object {
public:
    int OBJECT_CODE = 0;
    int OBJECT_TYPE = 0;
    int RECORD_TYPE = 0;
    int RECORD_ID = 0;
    int OBJECT_BRANCH = 0;
};

// The fields of the trailer record read last: "IDENTIFICATION" with its TTrlrID, then one
// TFldObj per field keyed by the field name in upper case. Null until the first read.
extern std::unique_ptr<TOwned_String_List<>> Trlr_Fld_Cache;

bool Check_Tran_Table(int table_id, int& kind);
bool Get_Values_Row(int table_id, int line_id, QString& description, QString& data);
int Find_Field_Obj(int table_id, int line_id, const QString& field_name);
bool Get_Cached_Values_Desc(int table_id, int line_id, QString& description);

bool Get_Int_Fld(int table_id, int line_id, const QString& field_name, int& value);
bool Get_Str_Fld(int table_id, int line_id, const QString& field_name, QString& value);
bool Get_Bool_Fld(int table_id, int line_id, const QString& field_name, bool& value);
bool Get_Float_Fld(int table_id, int line_id, const QString& field_name, double& value);
bool Get_Date_Fld(int table_id, int line_id, const QString& field_name, TDateTime& value);
bool Get_DateTime_Fld(int table_id, int line_id, const QString& field_name, TDateTime& value);
// The read chosen by the class of the target dataset field: text, integer, float; a date-time
// target takes a date-and-time field (10) or a date field (3, time 0). Other classes: false.
bool Get_Var_Fld(int table_id, int line_id, const QString& field_name, QVariant& value, const TField& target);

// Trailer records of objects.
bool Get_Trlr_Kind(int object_type, int data_type, int& kind);
bool Get_Trlr_Record(int object_code, int object_type, int record_type, int record_id, int object_branch,
                     QString& record_data);
bool Load_Trlr_Fields(int object_code, int object_type, int record_type, int record_id, int object_branch);
bool Get_Trlr_Fld(int object_code, int object_type, int record_type, int record_id, int object_branch,
                  const QString& field_name, QString& value);

// A field of a trailer kind: its name in upper case, FIELDTYPEID and place in RECORD_DATA.
struct TTrlr_Kind_Field {
    QString name;
    int type = 0;
    int from = 0;
    int size = 0;
};

// Trailer records read for one owner (a table query while it stays open): each record, and the
// kind of each record type, is read once; every later read of it gives what Get_Trlr_Fld gives
// (value, result, "Field Not Found " report) without running SQL.
class TTrlr_Records {
public:
    bool Get_Trlr_Fld(int object_code, int object_type, int record_type, int record_id, int object_branch,
                      const QString& field_name, QString& value);

private:
    // Field name in upper case -> the untrimmed packed text; empty optional: kind or record missing.
    using TFields = std::optional<QHash<QString, QString>>;
    struct TKind {
        bool found = false;
        int kind = -1;
        std::optional<std::vector<TTrlr_Kind_Field>> fields;  // read with the first record found
    };
    std::map<std::pair<int, int>, TKind> kinds_;  // by object type and record type
    std::map<std::array<int, 5>, TFields> records_;  // by code, type, record type, id, branch
};

// 1 January 2000, 00:00.
TDateTime Get_Base_Date();

// Drops the field and trailer caches (tests; the process never refreshes them).
void Reset_Code_Table_Caches();
