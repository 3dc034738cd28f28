/*
 * Reads typed values out of code-table lines and trailer records, whose fields lie packed in one
 * text and are cut out by position and size from the definitions of their kind. A typed read of a
 * code table goes through Field_Or_Report to Find_Field_Obj, which on a miss caches the whole line
 * in Fld_Obj_Cache; the read then checks the field type and converts the text. Trailer reads use
 * Trlr_Fld_Cache, which holds one record at a time, or a TTrlr_Records object, which keeps every
 * record asked of it. Cached values do not follow later changes in the database until the caches
 * are cleared, as Reset_Code_Table_Caches does for the two shared ones.
 */
#include "code_tables.h"

#include <charconv>
#include <cmath>

#include "dm_kind.h"
#include "packed_data.h"
#include "tables_error.h"

#include "foundation/db/query.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/log/debug_messages.h"
#include "foundation/log/free_list_safe.h"

#include <initializer_list>

// Keyed by Fld_Obj_Key. The cache owns its objects, so a pointer taken from it ends with the next
// Clear.
TFld_Obj_Cache Fld_Obj_Cache;
// Entry 0 is the identification of the loaded record and the fields follow from entry 1. Null
// until the first load and after a reset.
std::unique_ptr<TOwned_String_List<>> Trlr_Fld_Cache;

namespace {

const QString Identification_Key = QStringLiteral("IDENTIFICATION");


bool Type_In(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type) return true;
    return false;
}

// " , Tbl : 12 , Rec : 3"
QString Tbl_Rec_Tail(int table_id, int line_id)
{
    return QStringLiteral(" , ") + Translate(QStringLiteral("Tbl")) + QStringLiteral(" : ") + QString::number(table_id)
           + QStringLiteral(" , ") + Translate(QStringLiteral("Rec")) + QStringLiteral(" : ") + QString::number(line_id);
}

void Report_Not_Found(int table_id, int line_id, const QString& field_name)
{
    Tables_Error(Translate(QStringLiteral("Field Not Found")) + QStringLiteral(" > ") + field_name
                 + Tbl_Rec_Tail(table_id, line_id));
}

// The cached field, or null after the "Field Not Found" report.
TFldObj* Field_Or_Report(int table_id, int line_id, const QString& field_name)
{
    // Find_Field_Obj gives -1 for a missing table, line or field alike, so all of them end in this
    // report.
    const int i = Find_Field_Obj(table_id, line_id, field_name);
    if (i < 0) {
        Report_Not_Found(table_id, line_id, field_name);
        return nullptr;
    }
    return Fld_Obj_Cache.Object(i);
}

using TDate_Convert = bool (*)(const QString&, TDateTime&);

// A date or time value of an accepted field: empty -> false without a report; a text that
// does not convert -> reported, false.
bool Convert_Date_Value(const TFldObj& f, int table_id, int line_id, const QString& field_name, TDate_Convert convert,
                        TDateTime& value)
{
    // Set first, so that each false return below leaves 0 in the caller's variable.
    value = 0;
    const QString text = Trim_Right(f.FieldVal);
    if (text.isEmpty()) return false;
    // The table screens pack dates as day numbers; texts in the date format are read too.
    double number = 0;
    if (Try_Str_To_Float(text.trimmed(), number)) {
        // The converter tells which part is wanted. For 45000.75 a date read gives 45000, a time
        // read 0.75 and a date-time read the whole number. The fabs keeps the time positive for a
        // day number below 0.
        if (convert == &Try_Str_To_Date) value = std::trunc(number);
        else if (convert == &Try_Str_To_Time) value = std::fabs(number - std::trunc(number));
        else value = number;
        return true;
    }
    if (!convert(text, value)) {
        // Drops whatever the failed conversion may have left in the value.
        value = 0;
        Tables_Error(Translate(QStringLiteral("InValid Data For Date Value....!!")) + field_name + QStringLiteral("*")
                     + text + Tbl_Rec_Tail(table_id, line_id));
        return false;
    }
    return true;
}

// Checks the type before the text, so a field of another type is reported as such even when it is
// empty.
bool Read_Date_Value(int table_id, int line_id, const QString& field_name, int accepted_type, TDate_Convert convert,
                     TDateTime& value)
{
    value = 0;
    TFldObj* f = Field_Or_Report(table_id, line_id, field_name);
    if (!f) return false;
    if (f->FieldTYPE != accepted_type) {
        Tables_Error(Translate(QStringLiteral("Not A Date Value....!!")) + field_name + Tbl_Rec_Tail(table_id, line_id));
        return false;
    }
    return Convert_Date_Value(*f, table_id, line_id, field_name, convert, value);
}

// All five parts must agree; a record differing in the branch alone is another record.
bool Same_Record(const TTrlrID& id, int object_code, int object_type, int record_type, int record_id,
                 int object_branch)
{
    return id.OBJECT_CODE == object_code && id.OBJECT_TYPE == object_type && id.RECORD_TYPE == record_type
           && id.RECORD_ID == record_id && id.OBJECT_BRANCH == object_branch;
}

void Report_Trlr_Field_Not_Found(const QString& field_name)
{
    Tables_Error(Translate(QStringLiteral("Field Not Found ")) + field_name);
}

// The fields of a trailer kind in the order of the kind query (dm_Kind's, or a module of its
// own when there is none).
std::vector<TTrlr_Kind_Field> Trlr_Kind_Fields(int kind)
{
    // Declared at function level because the query read below belongs to the module, which has to
    // live until the loop is done.
    std::unique_ptr<Tdm_Kind> local_kind;
    Tdm_Kind* km = dm_Kind;
    if (!km) {
        local_kind = std::make_unique<Tdm_Kind>();
        km = local_kind.get();
    }
    // Must come before the loop: it runs the query for this kind, and QryKnFld then delivers the
    // fields.
    km->ExecQryKind(kind);
    TDRXQVQuery& fields = km->QryKnFld;
    std::vector<TTrlr_Kind_Field> out;
    for (fields.First(); !fields.Eof(); fields.Next()) {
        // Names are kept in upper case because both trailer lookups turn the requested name to
        // upper case before comparing.
        out.push_back({fields.FieldSTRByName(QStringLiteral("FIELDNAME")).GetAsString().toUpper(),
                       fields.FieldByName(QStringLiteral("FIELDTYPEID")).AsInteger(),
                       fields.FieldByName(QStringLiteral("ZUDATA_FROM")).AsInteger(),
                       fields.FieldByName(QStringLiteral("ZUDATA_SIZE")).AsInteger()});
    }
    return out;
}

}  // namespace

// ---- the field cache ----

int TFld_Obj_Cache::Add(const QString& key, std::unique_ptr<TFldObj> object)
{
    // The first object under a key stays. A later one is destroyed on return, and the caller gets
    // the index of the one already there.
    const int found = Index_Of(key);
    if (found >= 0) return found;
    list_.Add(key, std::move(object));
    // Relies on list_ appending at its end; in a sorted list this would be the wrong position for
    // index_.
    const int i = list_.Count() - 1;
    index_.insert(key, i);
    return i;
}

// Both parts are emptied together, since index_ holds positions in list_.
void TFld_Obj_Cache::Clear()
{
    index_.clear();
    Free_List_Objects(list_);
}

QString Fld_Obj_Key(int table_id, int line_id, const QString& field_name)
{
    // Built in one allocation: the parameter reads of the job loops look a key up every time.
    char numbers[32];
    // A 32-bit int takes at most 11 characters with its sign, so two numbers and two underscores
    // need 24 of the 32.
    char* end = std::to_chars(numbers, numbers + 12, table_id).ptr;
    *end++ = '_';
    end = std::to_chars(end, numbers + 30, line_id).ptr;
    *end++ = '_';
    const qsizetype prefix = end - numbers;
    // The characters start out undefined; the two loops below fill every one of them unless the
    // fallback returns first.
    QString key(prefix + field_name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    for (qsizetype i = 0; i < prefix; ++i) *out++ = static_cast<char16_t>(numbers[i]);
    for (const QChar c : field_name) {
        const char16_t u = c.unicode();
        // Outside ASCII, upper case may change the length of a text ("ß" becomes "SS"), which the
        // fixed-size key cannot hold. The fallback keeps the finished prefix and lets Qt convert
        // the whole name.
        if (u >= 0x80) return key.left(prefix) + field_name.toUpper();
        *out++ = u >= 'a' && u <= 'z' ? static_cast<char16_t>(u - 32) : u;
    }
    return key;
}

// ---- code-table lines ----

bool Check_Tran_Table(int table_id, int& kind)
{
    kind = 0;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select * from ZUTBLDEF where TABLEID=:TABLEID"));
    q.ParamByName(QStringLiteral("TABLEID")).SetAsInteger(table_id);
    q.Open();
    if (q.IsEmpty()) {
        Tables_Error(Translate(QStringLiteral("Table Not Found : ")) + QString::number(table_id));
        return false;
    }
    if (q.FieldSTRByName(QStringLiteral("TABLETYPE")).GetAsString().toUpper() != QLatin1String("TRAN TABLE")) {
        Tables_Error(Translate(QStringLiteral("Table Is Not A Tran Table : ")) + QString::number(table_id));
        return false;
    }
    kind = q.FieldByName(QStringLiteral("INPUT_TYPE_ID_D")).AsInteger();
    return true;
}

// A missing line returns false with both texts empty and without a report; telling the user is
// left to the callers.
bool Get_Values_Row(int table_id, int line_id, QString& description, QString& data)
{
    description.clear();
    data.clear();
    TDRXQVQuery q;
    q.SQL.Add(QStringLiteral("Select * from ZUVALUES where TABLEID=:TABLEID"));
    q.SQL.Add(QStringLiteral("and LINEID=:LINEID"));
    q.ParamByName(QStringLiteral("TABLEID")).SetAsInteger(table_id);
    q.ParamByName(QStringLiteral("LINEID")).SetAsInteger(line_id);
    q.Open();
    if (q.IsEmpty()) return false;
    description = q.FieldByName(QStringLiteral("DESCRIPTION")).AsString();
    data = q.FieldSTRByName(QStringLiteral("DATA")).GetAsString();
    return true;
}

// Returns the position in Fld_Obj_Cache or -1. A failure is not cached, so asking again for a
// missing line or field runs the queries again.
int Find_Field_Obj(int table_id, int line_id, const QString& field_name)
{
    const QString key = Fld_Obj_Key(table_id, line_id, field_name);
    const int cached = Fld_Obj_Cache.Index_Of(key);
    if (cached >= 0) return cached;

    QString description, data;
    // The description is a column of its own, so neither the table type nor the field definitions
    // are needed. FieldTYPE keeps its default.
    if (field_name.isEmpty()) {
        if (!Get_Values_Row(table_id, line_id, description, data)) return -1;
        auto obj = std::make_unique<TFldObj>();
        obj->FieldVal = description;
        return Fld_Obj_Cache.Add(key, std::move(obj));
    }

    int kind = 0;
    // Comes before the line is read, because without the kind the packed data cannot be cut into
    // fields.
    if (!Check_Tran_Table(table_id, kind)) return -1;
    if (!Get_Values_Row(table_id, line_id, description, data)) return -1;

    // The first field asked for caches every field of the line.
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("Select * from ZUKNFLDDEF WHERe KINDID=:KINDID"));
    q.ParamByName(QStringLiteral("KINDID")).SetAsInteger(kind);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.FieldSTRByName(QStringLiteral("FIELDNAME")).GetAsString();
        if (name.isEmpty()) continue;  // its key would be the line's description
        auto obj = std::make_unique<TFldObj>();
        obj->FieldTYPE = q.FieldByName(QStringLiteral("FIELDTYPEID")).AsInteger();
        obj->FieldVal = Trim_Packed_Value(
            obj->FieldTYPE, Get_Packed_Field(data, q.FieldByName(QStringLiteral("ZUDATA_FROM")).AsInteger(),
                                             q.FieldByName(QStringLiteral("ZUDATA_SIZE")).AsInteger()));
        // If the kind defines a name twice, also in different case, Add keeps the first.
        Fld_Obj_Cache.Add(Fld_Obj_Key(table_id, line_id, name), std::move(obj));
    }
    // Looks up the original key after the whole line is cached; still -1 when the kind has no
    // field of that name.
    return Fld_Obj_Cache.Index_Of(key);
}

// Unlike the typed reads, a missing line goes to the debug messages and not to Tables_Error.
bool Get_Cached_Values_Desc(int table_id, int line_id, QString& description)
{
    const int i = Find_Field_Obj(table_id, line_id, QString());
    if (i < 0) {
        Debug_Msg(QStringLiteral("Description not found Tbl :") + QString::number(table_id) + QStringLiteral(" rec:")
                  + QString::number(line_id));
        description.clear();
        return false;
    }
    description = Fld_Obj_Cache.Object(i)->FieldVal;
    return true;
}

// ---- typed reads ----

bool Get_Int_Fld(int table_id, int line_id, const QString& field_name, int& value)
{
    value = 0;
    TFldObj* f = Field_Or_Report(table_id, line_id, field_name);
    if (!f) return false;
    // Types 24 and 25 are accepted by Get_Str_Fld too, so such a field can be read either way.
    if (!Type_In(f->FieldTYPE, {1, 7, 24, 25, 30})) {
        Tables_Error(Translate(QStringLiteral("Not An Integer Value....!!")) + field_name + QStringLiteral("*")
                     + f->FieldVal + Tbl_Rec_Tail(table_id, line_id));
        return false;
    }
    const QString text = Trim_Both(f->FieldVal);
    if (text.isEmpty()) return true;
    if (!Try_Str_To_Int(text, value)) {
        // Clears what the failed conversion may have left, so the caller gets 0.
        value = 0;
        Tables_Error(Translate(QStringLiteral("InValid Data For Integer Value....!!")) + field_name
                     + QStringLiteral("*") + text + Tbl_Rec_Tail(table_id, line_id));
    }
    return true;
}

bool Get_Str_Fld(int table_id, int line_id, const QString& field_name, QString& value)
{
    value.clear();
    TFldObj* f = Field_Or_Report(table_id, line_id, field_name);
    if (!f) return false;
    if (!Type_In(f->FieldTYPE, {4, 24, 25})) {
        Tables_Error(Translate(QStringLiteral("Not A String Value....!! on ")) + QString::number(table_id)
                     + QStringLiteral(":") + field_name);
        return false;
    }
    // Handed over as cached; the trimming was done by Trim_Packed_Value when the line was loaded.
    value = f->FieldVal;
    return true;
}

bool Get_Bool_Fld(int table_id, int line_id, const QString& field_name, bool& value)
{
    value = false;
    TFldObj* f = Field_Or_Report(table_id, line_id, field_name);
    if (!f) return false;
    if (!Type_In(f->FieldTYPE, {8, 9, 13})) {
        Tables_Error(Translate(QStringLiteral("Not A Boolean Value....!!'")) + field_name
                     + Tbl_Rec_Tail(table_id, line_id));
        return false;
    }
    const QString text = Trim_Both(f->FieldVal);
    // Any other text, an empty one included, counts as false without a report.
    value = text == QLatin1String("T") || text == QLatin1String("t");
    return true;
}

// Follows the rules of Get_Int_Fld: empty or unreadable text gives true with 0, the unreadable one
// after a report.
bool Get_Float_Fld(int table_id, int line_id, const QString& field_name, double& value)
{
    value = 0;
    TFldObj* f = Field_Or_Report(table_id, line_id, field_name);
    if (!f) return false;
    if (f->FieldTYPE != 2) {
        Tables_Error(Translate(QStringLiteral("Not A Real Value....!!")) + field_name + Tbl_Rec_Tail(table_id, line_id));
        return false;
    }
    const QString text = Trim_Both(f->FieldVal);
    if (text.isEmpty()) return true;
    if (!Try_Str_To_Float(text, value)) {
        value = 0;
        Tables_Error(Translate(QStringLiteral("InValid Data For Real/Float Value....!!")) + field_name
                     + QStringLiteral("*") + text + Tbl_Rec_Tail(table_id, line_id));
    }
    return true;
}

// A time-of-day field (type 11).
bool Get_Date_Fld(int table_id, int line_id, const QString& field_name, TDateTime& value)
{
    return Read_Date_Value(table_id, line_id, field_name, 11, &Try_Str_To_Time, value);
}

// A date field (type 3).
bool Get_DateTime_Fld(int table_id, int line_id, const QString& field_name, TDateTime& value)
{
    return Read_Date_Value(table_id, line_id, field_name, 3, &Try_Str_To_Date, value);
}

// The class of the target field picks the typed read. When that read fails, value still holds an
// empty text or a 0 of the matching type, while a class not handled here leaves it an invalid
// QVariant.
bool Get_Var_Fld(int table_id, int line_id, const QString& field_name, QVariant& value, const TField& target)
{
    value = QVariant();
    switch (target.Class()) {
    case TField_Class::Text: {
        QString s;
        const bool ok = Get_Str_Fld(table_id, line_id, field_name, s);
        value = s;
        return ok;
    }
    case TField_Class::Integer: {
        int i = 0;
        const bool ok = Get_Int_Fld(table_id, line_id, field_name, i);
        value = i;
        return ok;
    }
    case TField_Class::Float: {
        double d = 0;
        const bool ok = Get_Float_Fld(table_id, line_id, field_name, d);
        value = d;
        return ok;
    }
    case TField_Class::DateTime: {
        TDateTime dt = 0;
        bool ok = false;
        // Set before the lookup so that the early return below also leaves a 0 date and not an
        // invalid QVariant.
        value = dt;
        TFldObj* f = Field_Or_Report(table_id, line_id, field_name);
        if (!f) return false;
        // Type 10 keeps the time of day; type 3 goes through the date converter, which cuts a
        // packed day number to whole days.
        if (f->FieldTYPE == 10)
            ok = Convert_Date_Value(*f, table_id, line_id, field_name, &Try_Str_To_Date_Time, dt);
        else if (f->FieldTYPE == 3)
            ok = Convert_Date_Value(*f, table_id, line_id, field_name, &Try_Str_To_Date, dt);
        else
            Tables_Error(Translate(QStringLiteral("Not A Date Value....!!")) + field_name
                         + Tbl_Rec_Tail(table_id, line_id));
        value = dt;
        return ok;
    }
    default:
        return false;
    }
}

// ---- trailer records ----

bool Get_Trlr_Kind(int object_type, int data_type, int& kind)
{
    kind = -1;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("Select * from ZU_OBJ_INPUT_DEF Where OBJECT_TYPE_9001=:OBJECT_TYPE And MAIN_CODE=0 "
                                 "And DATA_TYPE=:DATA_TYPE"));
    q.ParamByName(QStringLiteral("OBJECT_TYPE")).SetAsInteger(object_type);
    q.ParamByName(QStringLiteral("DATA_TYPE")).SetAsInteger(data_type);
    q.Open();
    if (q.IsEmpty()) return false;
    kind = q.FieldByName(QStringLiteral("DATA_INPUT_DEF_CODE_D")).AsInteger();
    return true;
}

// Needs the full five-part identification. The record comes back still packed, and a missing one
// gives false with an empty text.
bool Get_Trlr_Record(int object_code, int object_type, int record_type, int record_id, int object_branch,
                     QString& record_data)
{
    record_data.clear();
    TDRXQVQuery q;
    q.SQL.Add(QStringLiteral("Select * From ZU_TRLR_DATA"));
    q.SQL.Add(QStringLiteral("Where OBJECT_CODE=:OBJECT_CODE"));
    q.SQL.Add(QStringLiteral("And OBJECT_TYPE_9001=:OBJECT_TYPE"));
    q.SQL.Add(QStringLiteral("And RECORD_TYPE=:RECORD_TYPE"));
    q.SQL.Add(QStringLiteral("And RECORD_ID=:RECORD_ID"));
    q.SQL.Add(QStringLiteral("And OBJECT_BRANCH=:OBJECT_BRANCH"));
    q.ParamByName(QStringLiteral("OBJECT_CODE")).SetAsInteger(object_code);
    q.ParamByName(QStringLiteral("OBJECT_TYPE")).SetAsInteger(object_type);
    q.ParamByName(QStringLiteral("RECORD_TYPE")).SetAsInteger(record_type);
    q.ParamByName(QStringLiteral("RECORD_ID")).SetAsInteger(record_id);
    q.ParamByName(QStringLiteral("OBJECT_BRANCH")).SetAsInteger(object_branch);
    q.Open();
    if (q.IsEmpty()) return false;
    record_data = q.FieldByName(QStringLiteral("RECORD_DATA")).AsString();
    return true;
}

bool Load_Trlr_Fields(int object_code, int object_type, int record_type, int record_id, int object_branch)
{
    // A match on the identification is enough: it returns true even if the earlier load found no
    // record and left entry 0 alone. Whether a field exists is therefore settled by looking for
    // it, as Get_Trlr_Fld does.
    if (Trlr_Fld_Cache && Trlr_Fld_Cache->Count() > 0 && Trlr_Fld_Cache->Text(0) == Identification_Key) {
        const auto* id = dynamic_cast<const TTrlrID*>(Trlr_Fld_Cache->Object(0));
        if (id && Same_Record(*id, object_code, object_type, record_type, record_id, object_branch)) return true;
    }

    // Another record: the cache starts again with its identification (kept even when the
    // record is missing).
    auto cache = std::make_unique<TOwned_String_List<>>();
    auto id = std::make_unique<TTrlrID>();
    id->OBJECT_CODE = object_code;
    id->OBJECT_TYPE = object_type;
    id->RECORD_TYPE = record_type;
    id->RECORD_ID = record_id;
    id->OBJECT_BRANCH = object_branch;
    cache->Add(Identification_Key, std::move(id));
    // The fields of the previous record are freed here, so pointers to them must not be kept
    // across a load of another record.
    if (Trlr_Fld_Cache) Free_List_Objects_Safe(*Trlr_Fld_Cache);
    Trlr_Fld_Cache = std::move(cache);

    int kind = -1;
    QString record_data;
    // From here on a false return leaves the new cache with just its identification.
    if (!Get_Trlr_Kind(object_type, record_type, kind)) return false;
    if (!Get_Trlr_Record(object_code, object_type, record_type, record_id, object_branch, record_data)) return false;

    for (const TTrlr_Kind_Field& f : Trlr_Kind_Fields(kind)) {
        auto obj = std::make_unique<TFldObj>();
        obj->FieldTYPE = f.type;
        // Stored untrimmed; Get_Trlr_Fld removes trailing blanks when the value is read.
        obj->FieldVal = Get_Packed_Field(record_data, f.from, f.size);
        Trlr_Fld_Cache->Add(f.name, std::move(obj));
    }
    return true;
}

bool Get_Trlr_Fld(int object_code, int object_type, int record_type, int record_id, int object_branch,
                  const QString& field_name, QString& value)
{
    value.clear();
    // The result is not needed: after a failed load there are no entries from 1 on, and the search
    // ends in the report.
    Load_Trlr_Fields(object_code, object_type, record_type, record_id, object_branch);
    const QString key = field_name.toUpper();
    // Starts behind the identification, so a field that happens to be named IDENTIFICATION can
    // still be found. With duplicate names the first one wins.
    for (int i = 1; i < Trlr_Fld_Cache->Count(); ++i) {
        if (Trlr_Fld_Cache->Text(i) != key) continue;
        if (auto* f = dynamic_cast<const TFldObj*>(Trlr_Fld_Cache->Object(i))) {
            value = Trim_Right(f->FieldVal);
            return true;
        }
    }
    Report_Trlr_Field_Not_Found(field_name);
    return false;
}

// Gives the same values and report as the free function but keeps each record it has met, so
// callers that alternate between records do not reload them. The shared Trlr_Fld_Cache is not
// touched.
bool TTrlr_Records::Get_Trlr_Fld(int object_code, int object_type, int record_type, int record_id,
                                 int object_branch, const QString& field_name, QString& value)
{
    value.clear();
    // A new entry starts without fields and stays so if the kind or the record is missing. It then
    // marks the record as looked for, and later calls report without a query.
    auto [at, is_new] = records_.try_emplace({object_code, object_type, record_type, record_id, object_branch});
    if (is_new) {
        // As Load_Trlr_Fields: the kind row, then the record, then the kind's fields.
        auto [kind_at, kind_new] = kinds_.try_emplace({object_type, record_type});
        TKind& kind = kind_at->second;
        // Asked once for each pair of object type and record type, whether a definition is found
        // or not.
        if (kind_new) kind.found = Get_Trlr_Kind(object_type, record_type, kind.kind);
        QString record_data;
        if (kind.found && Get_Trlr_Record(object_code, object_type, record_type, record_id, object_branch, record_data)) {
            // The field definitions are read when the first existing record of the pair turns up,
            // and serve all later ones.
            if (!kind.fields) kind.fields = Trlr_Kind_Fields(kind.kind);
            QHash<QString, QString>& fields = at->second.emplace();
            // The first of two equal names is kept, matching the search order of the free
            // Get_Trlr_Fld.
            for (const TTrlr_Kind_Field& f : *kind.fields)
                if (!fields.contains(f.name)) fields.insert(f.name, Get_Packed_Field(record_data, f.from, f.size));
        }
    }
    // A missing record and a missing field end in the same report below, repeated on each call.
    if (at->second) {
        if (auto f = at->second->constFind(field_name.toUpper()); f != at->second->cend()) {
            value = Trim_Right(*f);
            return true;
        }
    }
    Report_Trlr_Field_Not_Found(field_name);
    return false;
}

// ---- misc ----

TDateTime Get_Base_Date()
{
    return Encode_Date(2000, 1, 1);
}

// Makes the next reads go to the database again and ends all pointers into both shared caches.
// TTrlr_Records objects hold their own copies and are not affected.
void Reset_Code_Table_Caches()
{
    Fld_Obj_Cache.Clear();
    if (Trlr_Fld_Cache) Free_List_Objects_Safe(*Trlr_Fld_Cache);
    Trlr_Fld_Cache.reset();
}
