/*
 * Computes the calculated fields of a row from instructions coded in the field names. The first
 * row of a query builds a plan: each name is parsed into a step with its source field and its
 * translation record. Later rows reuse that plan until the query closes or its tag changes.
 * MyRealCalcFields runs the steps in field order, and Calc_Field gets each value from a price
 * command, code table, SQL statement, trailer or flag. Lookup results are remembered in the step's
 * memo, while queries opened for SQL steps are shared only within one row. The text helpers put
 * row values and default macros into stored text.
 */
#include "calc_fields.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_values.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_literal.h"
#include "foundation/db/sql_macros.h"
#include "foundation/db/stored_sql_scan.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/drx_error.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/db/vars_array.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Matched with its letter case, so "_x_" does not separate parts, although Starts accepts the
// prefixes in any case.
const QString Sep = u"_X_"_s;

bool Starts(const QString& name, QLatin1StringView prefix) { return name.startsWith(prefix, Qt::CaseInsensitive); }

// The text before the first separator; rest keeps what follows it (nothing without one).
QString Take_Part(QString& rest, const QString& separator = Sep)
{
    const int at = rest.indexOf(separator);
    // Without a separator the whole text is the part and rest becomes empty. A name with too few
    // parts therefore yields empty parts and does not fail here.
    if (at < 0) return std::exchange(rest, QString());
    QString part = rest.left(at);
    rest = rest.mid(at + separator.size());
    return part;
}

int Name_Number(const QString& name, const QString& part)
{
    int n = 0;
    if (!Try_Str_To_Int(part, n))
        throw EDrxError(u"Calculated field "_s + name + u": '"_s + part + u"' is not a number"_s);
    return n;
}

// Table errors go to the error log while a price command or a code-table lookup runs.
class TErr_Log_Mode {
public:
    // Keeps the previous mode and puts it back on leaving the scope, also when an exception passes
    // through, so nested uses restore each other in order.
    TErr_Log_Mode() : saved_(Value_Err_Msg_Mode) { Value_Err_Msg_Mode = 1; }
    ~TErr_Log_Mode() { Value_Err_Msg_Mode = saved_; }
    TErr_Log_Mode(const TErr_Log_Mode&) = delete;
    TErr_Log_Mode& operator=(const TErr_Log_Mode&) = delete;

private:
    int saved_;
};

// The row's field a family reads: the code-table key, the trailer's object field, the base
// field of a check mark or yes/no text.
const QString& Source_Field(const TCalc_Field_Name& n)
{
    static const QString none;
    switch (n.family) {
    case TCalc_Family::Code_Table:
    case TCalc_Family::Trailer: return n.key_field;
    case TCalc_Family::Check_Mark:
    case TCalc_Family::Yes_No: return n.field_name;
    // Families that read no single source field get the empty name, and Calc_Plan_Of then skips
    // the field search.
    default: return none;
    }
}

// The base field of a check mark or yes/no text is "T", blanks around it aside.
bool Is_True_Text(QStringView text) { return text.size() == 1 ? text[0] == u'T' : text.trimmed() == u"T"; }

bool Is_True_Value(const TField& f)
{
    // A text value is looked at where it is held.
    const QVariant& v = f.DataSet().Current_Value_Ref(f.Index());
    // The cast to QString is valid only after the type test. Other types take the slower way
    // through AsString. Only a capital "T" counts as true.
    if (v.metaType() == QMetaType::fromType<QString>()) return Is_True_Text(*static_cast<const QString*>(v.constData()));
    return Is_True_Text(f.AsString());
}

// The value a field gets when its SQL returned no row.
QVariant No_Row_Value(const TField& f, const QVariant& returned)
{
    switch (f.Class()) {
    case TField_Class::Text: return QString();
    case TField_Class::Integer: return 0;
    case TField_Class::Boolean: return false;
    case TField_Class::Float: return 0.0;
    // Dates and other classes keep the value passed in, which is the 0 that Calc_Result sets when
    // there is no row.
    default: return returned;
    }
}

// Closes and frees the record's queries from the last to the first.
struct TOpen_Qrys_Release {
    TOpen_Qrys& list;
    ~TOpen_Qrys_Release()
    {
        for (int i = list.Count() - 1; i >= 0; --i) {
            if (TMyQryObj* o = list.Object(i); o && o->Qry) o->Qry->Close();
            list.Set_Object(i, nullptr);
        }
        list.Clear();
    }
};

}  // namespace

// The numbered prefixes have to be tested before plain "Calc", which they also begin with. In the
// other order "Calc_400..." would be taken for a Table_Sql field.
TCalc_Family Calc_Family_Of(const QString& name)
{
    if (Starts(name, "Calc_400"_L1)) return TCalc_Family::Price;
    if (Starts(name, "Calc_300"_L1)) return TCalc_Family::Code_Table;
    if (Starts(name, "Calc_200"_L1)) return TCalc_Family::Var_List_Sql;
    if (Starts(name, "Calc"_L1)) return TCalc_Family::Table_Sql;
    if (Starts(name, "DBSELECT"_L1)) return TCalc_Family::Db_Select;
    if (Starts(name, "XChecked"_L1)) return TCalc_Family::Check_Mark;
    if (Starts(name, "XRadio"_L1)) return TCalc_Family::Yes_No;
    if (Starts(name, "TRLRSELECT"_L1)) return TCalc_Family::Trailer;
    if (Starts(name, "Disp_999"_L1)) return TCalc_Family::Sub_Label;
    return TCalc_Family::None;
}

// Cuts the prefix off by its length and takes the remaining parts from left to right. A number
// part that is no integer raises EDrxError with the field's full name, which Calc_Plan_Of keeps
// for later.
TCalc_Field_Name Parse_Calc_Field_Name(const QString& name)
{
    TCalc_Field_Name n;
    n.family = Calc_Family_Of(name);
    QString rest;
    switch (n.family) {
    case TCalc_Family::None: break;
    case TCalc_Family::Price:
    case TCalc_Family::Code_Table:
        // "Calc_300_CITY_X_12_X_CITYID_X_NAME" loses its first nine characters and gives field
        // CITY, number 12, key field CITYID and result field NAME.
        rest = name.mid(9);
        n.field_name = Take_Part(rest);
        n.number = Name_Number(name, Take_Part(rest));
        n.key_field = Take_Part(rest);
        n.result_field = rest;
        break;
    case TCalc_Family::Var_List_Sql:
        rest = name.mid(9);
        n.field_name = Take_Part(rest);
        n.number = Name_Number(name, Take_Part(rest));
        n.result_field = rest;
        break;
    case TCalc_Family::Table_Sql:
        // "Calc_X_" + FIELDNAME: the first six characters go, then up to the first "_X_".
        rest = name.mid(6);
        n.field_name = Take_Part(rest);
        if (n.field_name.startsWith(u'_')) n.field_name.remove(0, 1);
        n.number = Name_Number(name, Take_Part(rest));
        n.result_field = rest;
        break;
    case TCalc_Family::Db_Select: n.field_name = name.mid(9); break;
    case TCalc_Family::Check_Mark: n.field_name = name.mid(8); break;
    case TCalc_Family::Yes_No:
        // "XRadio_T_Yes_F_No_N_ACTIVE" leaves "Yes_F_No_N_ACTIVE", which gives the true text Yes,
        // the false text No and the base field ACTIVE.
        rest = name.mid(9);
        n.true_text = Take_Part(rest, u"_F_"_s);
        n.false_text = Take_Part(rest, u"_N_"_s);
        n.field_name = rest;
        break;
    case TCalc_Family::Trailer:
        // The result field comes first here and the key field last:
        // "TRLRSELECT_X_NAME_X_5_X_CUSTID" gives NAME, 5 and CUSTID.
        rest = name.mid(13);
        n.result_field = Take_Part(rest);
        n.number = Name_Number(name, Take_Part(rest));
        n.key_field = rest;
        break;
    case TCalc_Family::Sub_Label: n.field_name = name.mid(9); break;
    }
    return n;
}

// Replaces each [field] in an SQL text by the value from the current row. The scan is fed the
// plain text before a reference, so it knows whether the value lands in a quoted string, a comment
// or open SQL, and the value is written to suit that place.
QString Substitute_References(const QString& text, const TDRXQVQuery& qry, int database_number,
                              const std::function<QString(const QString&)>& missing_message,
                              const std::function<QString(const QString&)>& translate)
{
    TStored_Sql_Scan scan = TStored_Sql_Scan::As_Written();
    QString out;
    out.reserve(text.size());
    const auto append_plain = [&](QStringView part) {
        for (QChar c : part) scan.Feed(c);
        out += part;
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u']', open + 1);
        // A bracket that is never closed ends the loop, and the text from there on is copied
        // unchanged.
        if (close < 0) break;
        append_plain(QStringView(text).mid(pos, open - pos));
        const QString reference = text.mid(open + 1, close - open - 1);
        const TField* f = qry.FindField(translate ? translate(reference) : reference);
        // A text goes in as a literal outside quotes and as its content inside one.
        QString value;
        // Set only for text values. Numbers and dates go straight into value, because they must
        // not be quoted as text.
        std::optional<QString> text_value;
        bool is_number = false;
        if (!f) {
            // A missing field does not stop the statement: the operator gets a message and the
            // text "0" goes in.
            Show_Or_Log_Msg(missing_message(reference));
            text_value = u"0"_s;
        } else {
            switch (f->Class()) {
            case TField_Class::Integer: value = QString::number(f->AsLargeInt()); is_number = true; break;
            case TField_Class::Float: value = Db_Trn_Sql_float(f->AsFloat()); is_number = true; break;
            case TField_Class::DateTime: value = Db_Trn_Sql_Date(f->AsDateTime(), database_number); break;
            default: text_value = f->AsString(); break;
            }
        }
        if (text_value) value = Sql_Quote(*text_value);
        switch (scan.Place()) {
        case TStored_Sql_Scan::Quoted:
            value = text_value ? *text_value : value;
            // The quote that opened the string is doubled in the value, so it's becomes it''s
            // inside single quotes and the string does not end early.
            value.replace(scan.Opening_Quote(), QString(2, scan.Opening_Quote()));
            break;
        // A NUL would end the statement inside the comment.
        case TStored_Sql_Scan::Line_Comment:
            // A line break would end the comment, and the rest of the value would be read as SQL.
            value.replace(u'\n', u' ').replace(u'\r', u' ').replace(QChar(0), u' ');
            break;
        case TStored_Sql_Scan::Block_Comment:
            value.replace(u"*/"_s, u"* /"_s).replace(u"/*"_s, u"/ *"_s).replace(QChar(0), u' ');
            break;
        default:
            // "10-" and "-3" would start a comment.
            if (is_number && value.startsWith(u'-') && out.endsWith(u'-')) value = u'(' + value + u')';
            break;
        }
        out += value;
        // The value itself is not fed to the scan, because its characters must not change the
        // place found for the following text. The scan is only told that something stands here.
        scan.Value_Inserted();
        pos = close + 1;
    }
    out += QStringView(text).mid(pos);
    return out;
}

void Calc_Select_Result(const TDRXQVQuery& Qry, const QString& text, QString& result)
{
    result = Substitute_References(text, Qry, Qry.GetDatabaseNumber(), [](const QString& name) {
        return name + Translate(u" : Field Does not exist "_s);
    });
}

// Returns the value of the first "[%...]" macro and drops the text around it: "ab[%DAY]cd" gives
// "05" on the fifth of a month. Text without a macro comes back unchanged, and an unknown macro
// gives an empty string.
QString Resolve_Default_Macro(const QString& text)
{
    const qsizetype start = text.indexOf(u"[%"_s);
    if (start < 0) return text;
    const qsizetype end = text.indexOf(u']', start + 2);
    // Without a closing bracket the name runs to the end of the text. It is turned to upper case,
    // so INI sections, INI keys and field names are passed on in upper case as well.
    const QString name = (end < 0 ? text.mid(start + 2) : text.mid(start + 2, end - start - 2)).toUpper();
    const TDateTime now = Now();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, sec = 0, msec = 0;
    Decode_Date(now, year, month, day);
    Decode_Time(now, hour, minute, sec, msec);
    const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    if (name == u"USER"_s) return QString::number(Current_User);
    if (name == u"YEAR"_s) return QString::number(year).rightJustified(4, u'0');
    if (name == u"MONTH"_s) return two(month);
    if (name == u"DAY"_s) return two(day);
    if (name == u"HOUR"_s) return two(hour);
    if (name == u"MINUTE"_s) return two(minute);
    const QStringList parts = name.split(u'/');
    if (parts.size() >= 3 && parts[0] == u"INI"_s) return Get_Ini(parts[1], parts[2]);
    if (parts.size() >= 3 && parts[0] == u"TBL"_s) {
        // A table part that is no number becomes 0 and ends in an empty result before a query is
        // made.
        const int table = Str_To_Int_Def(parts[1], 0);
        if (table < 1) return QString();
        TDRXQVQuery q;
        Set_Tbl_Sql_To_Qry(table, q);
        q.Open();
        Debug_Show_Query(q);
        // Only the first row counts: "[%TBL/12/NAME]" gives NAME from the first row of table 12's
        // query.
        return q.Eof() ? QString() : q.FieldByName(parts[2]).AsString();
    }
    return QString();
}

// ---- the engine's handler ----

const QVariant* TCalc_Memo::Find(int key) const
{
    if (key >= 0 && key < Direct_Keys) {
        if (static_cast<size_t>(key) >= direct_.size() || !direct_[static_cast<size_t>(key)]) return nullptr;
        return &*direct_[static_cast<size_t>(key)];
    }
    const auto it = other_.constFind(key);
    return it == other_.cend() ? nullptr : &*it;
}

void TCalc_Memo::Add(int key, const QVariant& value)
{
    if (key >= 0 && key < Direct_Keys) {
        // Grows just far enough for the key. Adding key 7 to an empty memo makes 8 slots, and
        // slots 0 to 6 stay empty, so Find still returns null for them. Negative and large keys go
        // to the hash.
        if (static_cast<size_t>(key) >= direct_.size()) direct_.resize(static_cast<size_t>(key) + 1);
        direct_[static_cast<size_t>(key)] = value;
        return;
    }
    other_.insert(key, value);
}

void TCalc_Memo::Clear()
{
    direct_.clear();
    other_.clear();
}

// Returns the stored plan while the tag is the same and otherwise builds a new one. It hands out a
// shared pointer, so a row being calculated keeps its plan alive even when the stored entry is
// erased in the meantime.
std::shared_ptr<const TCalc_Plan> TFrmManagScreen::Calc_Plan_Of(TDRXQVQuery& data_set)
{
    if (auto it = calc_plans_.find(&data_set); it != calc_plans_.end() && it->second->tag == data_set.Tag)
        return it->second;
    const TTblObject* record = Tbl_Obj_List ? Tbl_Obj_List->Find(QString::number(data_set.Tag)) : nullptr;
    if (!record)
        throw EDrxError(data_set.Name + u": no table record for tag "_s + QString::number(data_set.Tag));
    auto plan = std::make_shared<TCalc_Plan>();
    plan->tag = data_set.Tag;
    plan->table = record->Tbl_Id;
    for (int i = 0; i < data_set.FieldCount(); ++i) {
        const QString& field_name = data_set.Fields(i).FieldName();
        if (Calc_Family_Of(field_name) == TCalc_Family::None) continue;
        TCalc_Step step;
        step.field_index = i;
        try {
            step.name = Parse_Calc_Field_Name(field_name);
            // The field index is looked up once here to save a search by name on each row. When
            // the field is missing, the name is tried again in Calc_Field, where the error is
            // raised.
            if (const QString& source = Source_Field(step.name); !source.isEmpty())
                if (const TField* f = data_set.FindField(source)) step.source_index = f->Index();
            if (step.name.family == TCalc_Family::Price || step.name.family == TCalc_Family::Var_List_Sql) {
                // The key is the table number followed directly by the field name, for example
                // "12PRICE" for table 12.
                const QString key = QString::number(plan->table) + step.name.field_name;
                step.trn = Calc_Fld_Trn_List ? Calc_Fld_Trn_List->Find(key) : nullptr;
                if (!step.trn) step.error = u"Calculated field "_s + field_name + u": no translation "_s + key;
            }
        } catch (const EDrxError& e) {
            // A bad name does not stop the plan from being built. The message is kept in the step,
            // and MyRealCalcFields raises it when it reaches that field.
            step.error = e.Message();
        }
        plan->steps.push_back(std::move(step));
    }
    if (!calc_plans_.contains(&data_set)) {
        const TDRXQVQuery* key = &data_set;
        // The steps hold field indexes of the open query, so the plan is dropped when the query
        // closes. The captured address serves only as a map key and is not dereferenced, which
        // matters once the query is destroyed.
        connect(&data_set, &TDRXQVQuery::Before_Close, this, [this, key] { calc_plans_.erase(key); });
        connect(&data_set, &QObject::destroyed, this, [this, key] { calc_plans_.erase(key); });
    }
    calc_plans_[&data_set] = plan;
    return plan;
}

// Fills the calculated fields of the current row. The steps run in field order, so a step can read
// calculated fields that stand before it in the same row.
void TFrmManagScreen::MyRealCalcFields(TDRXQVQuery& data_set)
{
    Debug_Show_Query(data_set);
    TOpen_Qrys open_qrys;
    // Declared after the list, so it is destroyed first and finds the list intact. It also closes
    // the queries when a step throws.
    TOpen_Qrys_Release release{open_qrys};
    const std::shared_ptr<const TCalc_Plan> plan = Calc_Plan_Of(data_set);

    if (Global_Progress_On && Global_Progress_Id == plan->table) {
        // Each calculated row of the tracked table counts as one operation. Messages are let
        // through on every tenth, at 10, 20 and so on, to keep the cost per row low.
        ++Global_Executed_Operations;
        if (Global_Total_Operations == 0) Global_Total_Operations = data_set.RecordCount();
        if (Global_Executed_Operations % 10 == 0) Let_Messages_Through();
    }
    for (const TCalc_Step& step : plan->steps) {
        // Raised before Calc_Field runs, which is why the price branch there can use step.trn
        // without a null test.
        if (!step.error.isEmpty()) throw EDrxError(step.error);
        Calc_Field(data_set, *plan, step, open_qrys);
    }
}

// Gets the value for one step and stores it in the field. Errors from most families pass to the
// caller and end the row, while Calc_Dbselect turns its own into a text.
void TFrmManagScreen::Calc_Field(TDRXQVQuery& data_set, const TCalc_Plan& plan, const TCalc_Step& step,
                                 TOpen_Qrys& open_qrys)
{
    TField& f = data_set.Fields(step.field_index);
    const TCalc_Field_Name& n = step.name;
    // The key or base field found when the query was looked at; else by name, which raises.
    const auto source = [&]() -> const TField& {
        if (step.source_index >= 0) return data_set.Fields(step.source_index);
        return data_set.FieldByName(Source_Field(n));
    };
    // A text result: written as text into a text field (the same value SetValue stores).
    const auto set_text = [&f](const QString& value) {
        if (f.Class() == TField_Class::Text) f.SetAsString(value);
        else f.SetValue(value);
    };
    const auto set_value = [&](const QVariant& value) {
        if (value.metaType() == QMetaType::fromType<QString>()) set_text(*static_cast<const QString*>(value.constData()));
        else f.SetValue(value);
    };
    // Reached through a pointer, so it can be filled although the step is const. It lives with the
    // plan and therefore serves all rows until the query closes.
    TCalc_Memo& memo = *step.memo;
    switch (n.family) {
    case TCalc_Family::None: break;
    case TCalc_Family::Price: {
        TErr_Log_Mode mode;
        f.SetValue(Price_Command(n.number, step.trn->Lookup_Sql_1, plan.table, data_set));
        break;
    }
    case TCalc_Family::Code_Table: {
        const int line = source().AsInteger();
        if (const QVariant* known = memo.Find(line)) {
            set_value(*known);
            break;
        }
        TErr_Log_Mode mode;
        QVariant value;
        const bool ok = Get_Var_Fld(n.number, line, n.result_field, value, f);
        f.SetValue(value);
        // An integer or real that does not convert is reported and still gives true (as 0).
        const bool reported = f.Class() == TField_Class::Integer || f.Class() == TField_Class::Float
                                  ? value.toDouble() == 0
                                  : false;
        // Only a successful result is remembered, so a failing key is looked up and reported again
        // on the next row. In number fields a result of 0 cannot be told from a failed conversion,
        // so a real 0 is looked up each time too.
        if (ok && !reported) memo.Add(line, value);
        break;
    }
    case TCalc_Family::Var_List_Sql:
    case TCalc_Family::Table_Sql: {
        // Table_Sql steps have no translation record and pass an empty text, which makes
        // Calc_Result fill [field] references instead of a list of variables.
        const QString var_str = step.trn ? step.trn->Lookup_Sql_1 : QString();
        QVariant value;
        const bool found = Calc_Result(plan.table, data_set, n.number, n.result_field, open_qrys, var_str, value);
        f.SetValue(found ? value : No_Row_Value(f, value));
        break;
    }
    case TCalc_Family::Db_Select: f.SetValue(Calc_Dbselect(data_set, n.field_name)); break;
    case TCalc_Family::Check_Mark: set_text(Is_True_Value(source()) ? u"X"_s : QString()); break;
    case TCalc_Family::Yes_No: set_text(Is_True_Value(source()) ? n.true_text : n.false_text); break;
    case TCalc_Family::Trailer: {
        int object_type = 0;
        int branch = 0;
        // Without an open table definition that has a row, object type and branch both stay 0.
        if (Dm_Values && Dm_Values->QryTblDef.Active() && !Dm_Values->QryTblDef.IsEmpty()) {
            const TDRXQVQuery& def = Dm_Values->QryTblDef;
            object_type = def.FieldByName(u"OBJECTTYPE"_s).AsInteger();
            const QString branch_field = Trim_Both(Field_Text(def, u"OBJECT_BRANCH_FIELD"_s));
            if (!branch_field.isEmpty()) branch = data_set.FieldByName(branch_field).AsInteger();
        }
        // The memo is keyed by object code alone. The same code can stand for something else under
        // another type or branch, so a change of either empties it before the lookup.
        if (memo.object_type != object_type || memo.branch != branch) {
            memo.Clear();
            memo.object_type = object_type;
            memo.branch = branch;
        }
        const int object_code = source().AsInteger();
        if (const QVariant* known = memo.Find(object_code)) {
            set_value(*known);
            break;
        }
        QString value;
        const bool found =
            plan.trailers->Get_Trlr_Fld(object_code, object_type, n.number, 0, branch, n.result_field, value);
        // The text is written also when nothing was found, so the field does not keep an old
        // value.
        set_text(value);
        if (found) memo.Add(object_code, value);
        break;
    }
    case TCalc_Family::Sub_Label: set_text(n.field_name); break;
    }
}

// Runs the SQL of table Tableid with values from the sending row and puts Result_Field of its
// first row into result_prm. Returns false and sets 0 when there is no row.
bool TFrmManagScreen::Calc_Result(int Sending_tbl, TDRXQVQuery& Sending_Qry, int Tableid, const QString& Result_Field,
                                  TOpen_Qrys& OpenQrys, const QString& Var_Str, QVariant& result_prm)
{
    const QString key = QString::number(Tableid) + Var_Str;
    TDRXQVQuery* q = nullptr;
    // Several fields of a row often read different columns of the same query. The first one opens
    // it, and the others find it here under the same table and variable text.
    if (TMyQryObj* held = OpenQrys.Find(key)) q = held->Qry.get();
    std::unique_ptr<TDRXQVQuery> made;
    if (!q) {
        made = std::make_unique<TDRXQVQuery>();
        q = made.get();
        Set_Tbl_Sql_To_Qry(Tableid, *q);
        QString text = q->SQL.Text();
        // With a variable list the values are built from the list and expanded in one step.
        // Without one, the references in the SQL text are replaced.
        if (!Var_Str.isEmpty()) {
            QVariantList values;
            Build_Vars_Array(Var_Str, Sending_tbl, Sending_Qry, values);
            text = Expand_Sql_Vars(text, values);
        } else {
            // The stored quote marks are turned before the values go in, never inside them.
            text = Substitute_References(
                Expand_Sql_Vars(text, {}), Sending_Qry, q->GetDatabaseNumber(),
                [&](const QString& name) {
                    return Translate(u"Table #"_s) + QString::number(Tableid) + Translate(u" Parameter # "_s) + name +
                           Translate(u" : Field Does not exist "_s);
                },
                [&](const QString& name) { return Translate_Calc_Field_Name(Sending_tbl, name); });
        }
        q->SQL.SetText(text);
        try {
            q->Open();
        } catch (...) {
            // The message shows the statement with its values filled in; the error is then passed
            // on and ends the calculation of the row.
            Show_Or_Log_Msg(u"Error on Qry:"_s + q->SQL.Text());
            throw;
        }
    }
    Debug_Show_Query(*q);
    bool found = false;
    // A shared query may have been read before, so it is set back to its first row.
    q->First();
    if (!q->Eof()) {
        result_prm = q->FieldByName(Result_Field).Value();
        found = true;
    } else {
        result_prm = 0;
    }
    if (made) {
        // The query is handed to the list only after the result was read. Until then made owns it,
        // so an exception on the way frees it.
        auto holder = std::make_unique<TMyQryObj>();
        holder->Qry = std::move(made);
        OpenQrys.Add(key, std::move(holder));
    }
    return found;
}

// Fetches the description for the code in FIELDNAME with the select definition kept on the table's
// record. A failure is reported and becomes the text "Error on SQL" in the field, so the other
// fields of the row are still calculated.
QString TFrmManagScreen::Calc_Dbselect(TDRXQVQuery& Qry, const QString& FIELDNAME)
{
    QString sql;
    try {
        const TTblObject* record = Tbl_Obj_List ? Tbl_Obj_List->Find(QString::number(Qry.Tag)) : nullptr;
        // Searched in upper case, so the list has to hold its names in upper case.
        const TDbSelectField_Obj* def =
            record ? record->DbSelect_Lst.Find((u"DBSELECT_"_s + FIELDNAME).toUpper()) : nullptr;
        if (!def) throw EDrxError(u"no select definition"_s);
        QString select, condition;
        Calc_Select_Result(Qry, def->SqlText, select);
        Calc_Select_Result(Qry, def->Loc_sql, condition);
        const TField& code = Qry.FieldByName(FIELDNAME);
        // The condition has to end just before the value. "Select NAME from CITY" with "where
        // CODE=" and the integer code 7 gives "Select NAME from CITY where CODE=7"; a text code
        // goes through Sql_Quote.
        sql = select + u" "_s + condition +
              (def->Str_Code ? Sql_Quote(code.AsString()) : QString::number(code.AsInteger()));
        TDRXQVQuery q;
        q.SetDatabaseNumber(def->DbNumber);
        q.SQL.SetText(sql);
        q.Open();
        return q.Eof() ? QString() : q.FieldByName(def->Desc_fName).AsString();
    } catch (const std::exception&) {
        // When the failure came before the statement was put together, sql is still empty and only
        // the field name identifies the problem.
        Show_Or_Log_Msg(u"Error on SQL (select FLD="_s + FIELDNAME + u"):"_s + sql);
        return u"Error on SQL"_s;
    }
}

QString TFrmManagScreen::Get_Var_Str(int Tableid, const QString& FIELDNAME)
{
    TDRXQVQuery q;
    q.SQL.SetText(u" Select * from ZUKNFLDDEF  WHERE KINDID=:KINDID ANd FIELDNAME=:FIELDNAME"_s);
    // The field definitions of a table are looked up under its negated number, so table 12 reads
    // the rows with KINDID -12.
    q.ParamByName(u"KINDID"_s).SetAsInteger(-Tableid);
    q.ParamByName(u"FIELDNAME"_s).SetAsString(FIELDNAME);
    q.Open();
    // A field without a definition row is treated like one with an empty lookup text.
    return Expand_Sql_Vars(q.Eof() ? QString() : q.FieldByName(u"LOOKUP_SQL_1"_s).AsString(), QVariantList());
}
