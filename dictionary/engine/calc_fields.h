#pragma once

// Calculated fields of table queries: what their names mean, and the routines that compute
// their values (the engine's handler is TFrmManagScreen::MyRealCalcFields).

#include "foundation/params/code_tables.h"
#include "foundation/util/owned_list.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TDRXQVQuery;
class TTblObject;
class TMyTrn_Calc_Fld_Obj;

// The families, in the order the handler tests a name for them (without regard to case,
// first match): "Calc_400", "Calc_300", "Calc_200", "Calc", "DBSELECT", "XChecked", "XRadio",
// "TRLRSELECT", "Disp_999". The prefixes are reserved: a data column that begins with one is
// taken for its family too.
enum class TCalc_Family { None, Price, Code_Table, Var_List_Sql, Table_Sql, Db_Select, Check_Mark, Yes_No, Trailer, Sub_Label };

TCalc_Family Calc_Family_Of(const QString& name);

// A calculated field's name taken apart.
struct TCalc_Field_Name {
    TCalc_Family family = TCalc_Family::None;
    QString field_name;    // FIELDNAME (price, SQL families, select), base field (mark, yes/no), label
    int number = 0;        // table, code table, price command or trailer record type
    QString key_field;     // code-table key field, trailer object field
    QString result_field;  // result field of SQL, code-table and trailer families
    QString true_text;     // yes/no texts
    QString false_text;
};

// Raises EDrxError when a number part is not a number.
TCalc_Field_Name Parse_Calc_Field_Name(const QString& name);

// A query opened by Calc_Result for one record.
class TMyQryObj : public TList_Object {
public:
    std::unique_ptr<TDRXQVQuery> Qry;
};
// Keyed by the computing table number followed by the variable list.
using TOpen_Qrys = TOwned_String_List<TMyQryObj>;

// Replaces each "[name]" of the text, in one scan from left to right, by the value of that
// field of the query's current row written for SQL: texts (also yes/no and binary fields) as
// quoted literals, integers in decimal, reals by Db_Trn_Sql_float (a negative number right
// after "-" in parentheses), date-times by Db_Trn_Sql_Date on the database given. Where the
// reference stands decides how a value stays in its place: inside a quoted text only its
// content goes in (quotes doubled), in a line comment without line breaks, in a block comment
// without "/*" or "*/". A field the row lacks shows or logs missing_message(name) and becomes
// '0'. An inserted value is never scanned again; a "[" without "]" ends the scan and the rest
// stays as it is. translate (when set) maps a reference to the name of the field it reads.
QString Substitute_References(const QString& text, const TDRXQVQuery& qry, int database_number,
                              const std::function<QString(const QString&)>& missing_message,
                              const std::function<QString(const QString&)>& translate = {});

// The text with its references replaced from Qry's current row (no query runs).
void Calc_Select_Result(const TDRXQVQuery& Qry, const QString& text, QString& result);

// The default value a "[%...]" macro gives: only the first macro counts and its value alone is
// the result (USER, YEAR, MONTH, DAY, HOUR, MINUTE, INI/section/item, TBL/table/field); the text
// itself when it has none.
QString Resolve_Default_Macro(const QString& text);

// The values a code-table or trailer field has given without a report while its query is open,
// by the row's key (code-table line, trailer object): the lines and records behind them are
// read once and never refreshed, so a later row with the same key gets the same value.
class TCalc_Memo {
public:
    const QVariant* Find(int key) const;
    void Add(int key, const QVariant& value);
    void Clear();

    int object_type = 0;  // trailer: the owner type and branch the values were read for
    int branch = 0;

private:
    // Small keys (most codes and lines) by place, the others by hash.
    static constexpr int Direct_Keys = 4096;
    std::vector<std::optional<QVariant>> direct_;
    QHash<int, QVariant> other_;
};

// What the handler found for one field of an opened query.
struct TCalc_Step {
    int field_index = 0;
    TCalc_Field_Name name;
    const TMyTrn_Calc_Fld_Obj* trn = nullptr;  // price and variable-list families
    int source_index = -1;                      // the row's key or base field; -1: not in the query
    QString error;                              // raised when the field's turn comes
    std::unique_ptr<TCalc_Memo> memo = std::make_unique<TCalc_Memo>();
};
struct TCalc_Plan {
    int tag = 0;
    int table = 0;
    std::vector<TCalc_Step> steps;
    // The trailer records the query's rows have read while it stays open.
    std::unique_ptr<TTrlr_Records> trailers = std::make_unique<TTrlr_Records>();
};
// Per opened query; dropped when the query closes or is destroyed.
using TCalc_Plans = std::unordered_map<const TDRXQVQuery*, std::shared_ptr<const TCalc_Plan>>;
