#include "ascii_import.h"

#include "transfer/batch/exec_operation.h"
#include "transfer/xml/xml_document.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_macros.h"
#include "foundation/db/transient_error.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/counters.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/log/text_to_values.h"
#include "foundation/util/kept_files.h"
#include "foundation/util/native_path.h"
#include "foundation/util/general_routines.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString Main_Db = u"VornDb"_s;

// One converted value as it is bound.
struct TAscii_Value {
    TField_Class Class = TField_Class::Text;
    QVariant Value;
    bool Insert_Only = false;  // counters: a key-matched update leaves the stored number
};

using TRecord_Values = std::vector<std::optional<TAscii_Value>>;

TAscii_Value Text_Value(const QString& text)
{
    return {.Class = TField_Class::Text, .Value = text};
}
TAscii_Value Int_Value(int value, bool insert_only = false)
{
    return {.Class = TField_Class::Integer, .Value = value, .Insert_Only = insert_only};
}
TAscii_Value Float_Value(double value)
{
    return {.Class = TField_Class::Float, .Value = value};
}
TAscii_Value Date_Value(TDateTime value)
{
    return {.Class = TField_Class::DateTime, .Value = value};
}

void Bind(TDRXDBParam& param, const TAscii_Value& v)
{
    switch (v.Class) {
    case TField_Class::Integer: param.SetAsInteger(v.Value.toInt()); break;
    case TField_Class::Float: param.SetAsFloat(v.Value.toDouble()); break;
    case TField_Class::DateTime: param.SetAsDateTime(v.Value.toDouble()); break;
    default: param.SetAsString(v.Value.toString()); break;
    }
}

void Clear_Params(TDRXQVQuery& statement)
{
    for (TDRXParameter& p : statement.Parameters()) p.Value = QVariant();
}

// Whether a field gets a value: from the file, the parameter text or its constant (SELECT_TYPE
// 0 to 3), by a conversion its AFD_TYPE has (with a code table: 1, 2, 3, 4, 8, 11).
bool Gets_Value(const TAscii_Fld_Def& f)
{
    if (f.SELECT_TYPE < 0 || f.SELECT_TYPE > 3) return false;
    switch (f.AFD_TYPE) {
    case 1: case 2: case 3: case 4: case 8: return true;
    case 11: return f.SELECT_TABLE_NO > 0;
    case 5: case 6: case 10: case 12: return f.SELECT_TABLE_NO <= 0;
    default: return false;
    }
}

// Empty after trimming (Trim_Both drops blanks and control characters).
bool Is_Blank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= u' '; });
}

// The platform's Copy: from a 1-based start (below 1 counts as 1), len characters at most.
QString Part_Of(const QString& text, int from, int len)
{
    if (len <= 0) return {};
    return text.mid(std::max(from, 1) - 1, len);
}

int Int_Of(const QString& text)
{
    if (text.isEmpty()) return 0;
    int value = 0;
    if (!Try_Str_To_Int(text, value)) throw EDrxError(u"'"_s + text + u"' is not a valid integer value"_s);
    return value;
}

TDateTime Date_Number(const QString& text)
{
    double value = 0;
    if (!Try_Str_To_Float(Trim_Both(text), value))
        throw EDrxError(u"'"_s + text + u"' is not a valid floating point value"_s);
    return value;
}

// A year text: delimited, one that reads 1000 or more stands, any other counts by its last 2
// characters; fixed width by its last 4. A year below 1000 is in this century.
int Ascii_Year(const QString& text, bool delimited)
{
    if (delimited) {
        const int whole = Str_To_Int_Def(text, 0);
        if (whole >= 1000) return whole;
    }
    const int keep = delimited ? 2 : 4;
    const int year = Str_To_Int_Def(text.size() > keep ? text.right(keep) : text, 0);
    return year < 1000 ? year + 2000 : year;
}

// A date part: its characters, or the fallback when its length is 0; "00" when empty.
QString Date_Part(const QString& text, int from, int len, const QString& without_len)
{
    const QString part = len == 0 ? without_len : Part_Of(text, from, len);
    return part.isEmpty() ? u"00"_s : part;
}

TDateTime Calendar_Date(int year, int month, int day)
{
    TDateTime date = 0;
    return Try_Encode_Date(year, month, day, date) ? date : 0;
}

// AFD_TYPE 3 from the field's text.
TDateTime Ascii_Date(const TAscii_Fld_Def& f, const QString& text, bool delimited)
{
    if (f.YEAR_FROM == 0)
        return Calendar_Date(Str_To_Int_Def(text.mid(0, 4), 0), Str_To_Int_Def(text.mid(4, 2), 0),
                             Str_To_Int_Def(text.mid(6, 2), 0));
    const QString day = Date_Part(text, f.DAY_FROM, f.DAY_LEN, u"01"_s);
    const QString month = Date_Part(text, f.MONTH_FROM, f.MONTH_LEN, u"01"_s);
    const QString year = Date_Part(text, f.YEAR_FROM, f.YEAR_LEN, QString());
    return Calendar_Date(Ascii_Year(year, delimited), Str_To_Int_Def(month, 1), Str_To_Int_Def(day, 1));
}

// AFD_TYPE 10 from the field's text: the date's whole days and the time hour:minute:00.
TDateTime Ascii_Date_Time(const TAscii_Fld_Def& f, const QString& text, bool delimited)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (f.HOUR_FROM == 0) {
        year = Str_To_Int_Def(text.mid(0, 4), 0);
        month = Str_To_Int_Def(text.mid(4, 2), 0);
        day = Str_To_Int_Def(text.mid(6, 2), 0);
        hour = Str_To_Int_Def(text.mid(8, 2), 0);
        minute = Str_To_Int_Def(text.mid(10, 2), 0);
    } else {
        hour = Str_To_Int_Def(Date_Part(text, f.HOUR_FROM, f.HOUR_LEN, u"00"_s), 0);
        minute = Str_To_Int_Def(Date_Part(text, f.MINUTE_FROM, f.MINUTE_LEN, u"00"_s), 0);
        day = Str_To_Int_Def(Date_Part(text, f.DAY_FROM, f.DAY_LEN, u"01"_s), 0);
        month = Str_To_Int_Def(Date_Part(text, f.MONTH_FROM, f.MONTH_LEN, u"01"_s), 0);
        year = Ascii_Year(Date_Part(text, f.YEAR_FROM, f.YEAR_LEN, QString()), delimited);
    }
    TDateTime time = 0;
    if (!Try_Encode_Time(hour, minute, 0, 0, time)) time = 0;
    return Calendar_Date(year, month, day) + time;
}

// The value of a code-table field: DATA_FIELD_NAME of the line the text names; line 0's when
// that line or field does not exist and ACCEPT_NOT_EXISTING is "T". A read that finds nothing
// is reported by the read and gives 0 or empty.
TAscii_Value Code_Table_Value(const TAscii_Fld_Def& f, const QString& text)
{
    const QString value = f.Is_Hex() ? u"$"_s + text : text;
    const auto read = [&f](auto getter, int line, auto& out) {
        if (!getter(f.SELECT_TABLE_NO, line, f.DATA_FIELD_NAME, out) && f.Accept_Not_Existing())
            getter(f.SELECT_TABLE_NO, 0, f.DATA_FIELD_NAME, out);
    };
    const int line = Str_To_Int_Def(value, 0);
    switch (f.AFD_TYPE) {
    case 1: {
        int out = 0;
        read(Get_Int_Fld, Int_Of(Clean_Int_Str(value)), out);
        return Int_Value(out);
    }
    case 2: {
        double out = 0;
        read(Get_Float_Fld, Int_Of(Clean_Float_Str(value)), out);
        return Float_Value(out);
    }
    case 3: {
        TDateTime out = 0;
        read(Get_DateTime_Fld, line, out);
        return Date_Value(out);
    }
    case 8: {
        bool out = false;
        read(Get_Bool_Fld, line, out);
        return Text_Value(out ? u"T"_s : u"F"_s);
    }
    case 11: {
        TDateTime out = 0;
        read(Get_Date_Fld, line, out);
        return Date_Value(Time_Of(out));
    }
    default: {
        QString out;
        read(Get_Str_Fld, line, out);
        return Text_Value(out);
    }
    }
}

// The converted value of a field that gets one (Gets_Value); constant: the text is AFD_DEF.
// Raises EDrxError for a text that does not convert.
TAscii_Value Convert_Field(const TAscii_Fld_Def& f, const QString& text, bool constant, const TAscii_Record_Context& ctx)
{
    if (f.SELECT_TABLE_NO > 0) return Code_Table_Value(f, text);
    switch (f.AFD_TYPE) {
    case 1: return Int_Value(Int_Of(Clean_Int_Str(f.Is_Hex() ? u"$"_s + text : text)));
    case 2: return Float_Value(Str_To_Float_Def(text.isEmpty() ? u"0.0"_s : text, 0));
    case 3: return Date_Value(constant ? Date_Number(text) : Ascii_Date(f, text, ctx.Delimited));
    case 8: return Text_Value(text == f.BOOLEAN_TRUE ? u"T"_s : u"F"_s);
    case 10: return Date_Value(constant ? Date_Number(text) : Ascii_Date_Time(f, text, ctx.Delimited));
    case 12: {
        const int branch = ctx.Branch < 0 ? Get_Ini_Int(u"General"_s, u"Branch"_s, 0, false) : ctx.Branch;
        return Int_Value(Next_Counter(branch, f.COUNTER_ID), true);
    }
    default: return Text_Value(Ascii_Import_String(text, f.Is_Hex(), ctx.Shift));
    }
}

// A field's text before its conversion.
struct TField_Text {
    QString Text;
    bool Present = false;   // fixed width: enters the record's update
    bool Constant = false;
};

// By SELECT_TYPE: the record (delimited values or the fixed-width line), the parameter text or
// the constant; then PICTURE "TRIM". Nothing for a SELECT_TYPE above 3.
std::optional<TField_Text> Field_Text(const TAscii_Fld_Def& f, const TAscii_Record_Context& ctx,
                                      const QList<QByteArray>* values, const QByteArray* line)
{
    TField_Text t;
    switch (f.SELECT_TYPE) {
    case 0:
    case 1:
        if (values) {
            t.Text = Decode_Ascii_Field(Delimited_Value(*values, f.SERIAL_ASCII), ctx.Shift);
            if (Is_Blank(t.Text)) t.Text = u" "_s;
            t.Present = true;
        } else {
            t.Text = Decode_Ascii_Field(Fixed_Field_Bytes(*line, f.LOCATION, f.LEN), ctx.Shift);
            t.Present = !Is_Blank(t.Text);
        }
        break;
    case 2:
        t.Text = Part_Of(ctx.Params, f.PARAM_LOCATION, f.PARAM_LEN);
        t.Present = true;
        break;
    case 3:
        t.Text = Trim_Right(f.AFD_DEF);
        if (t.Text.startsWith(u"[%"_s)) t.Text = Expand_Text_Macros(t.Text);
        t.Present = true;
        t.Constant = true;
        break;
    default: return std::nullopt;
    }
    if (f.PICTURE.compare(u"TRIM"_s, Qt::CaseInsensitive) == 0) t.Text = Trim_Both(t.Text);
    return t;
}

QString Line_Error_Text(const TAscii_Record_Context& ctx, const QString& message)
{
    return u"Error in Import_ApI: "_s + ctx.File_Name + u" ,Line_No: "_s + QString::number(ctx.Line_No) +
           u", Error:"_s + message;
}

// The insert of a record's values; the fields that got none stay NULL.
bool Insert_Record(const TAscii_Record_Context& ctx, const TRecord_Values& values, TDRXQVQuery& insert)
{
    Clear_Params(insert);
    for (size_t i = 0; i < ctx.Fields.size(); ++i)
        if (values[i] && insert.FindParam(ctx.Fields[i].FIELDNAME))
            Bind(insert.ParamByName(ctx.Fields[i].FIELDNAME), *values[i]);
    try {
        insert.ExecSQL();
        return true;
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        return false;
    }
}

// The update by key after a failed insert: the fields with a value (present ones in a
// fixed-width record) set, the key fields (present ones) as its WHERE. An update that fails or
// finds no row shows its SQL. Nothing to set: the stored row stands.
TAscii_Record_Result Update_Record(const TAscii_Record_Context& ctx, const TRecord_Values& values,
                                   const std::vector<bool>& present, TDRXQVQuery& update)
{
    QString set_list, where_list;
    for (size_t i = 0; i < ctx.Fields.size(); ++i) {
        const TAscii_Fld_Def& f = ctx.Fields[i];
        if (!present[i]) continue;
        const QString& name = f.FIELDNAME;
        if (f.Is_Key()) where_list += (where_list.isEmpty() ? u" where "_s : u" and "_s) + name + u" = :"_s + name;
        else if (values[i] && !values[i]->Insert_Only)
            set_list += (set_list.isEmpty() ? QString() : u" , "_s) + name + u" = :"_s + name + u' ';
    }
    if (set_list.isEmpty()) return TAscii_Record_Result::Updated;
    const QString text = u"update "_s + ctx.Table_Name + u" set \n"_s + set_list + u'\n' + where_list;
    if (update.SQL.Text() != text) update.SQL.SetText(text);
    Clear_Params(update);
    for (size_t i = 0; i < ctx.Fields.size(); ++i)
        if (present[i] && values[i] && update.FindParam(ctx.Fields[i].FIELDNAME))
            Bind(update.ParamByName(ctx.Fields[i].FIELDNAME), *values[i]);
    try {
        if (update.ExecSQL() > 0) return TAscii_Record_Result::Updated;
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
    }
    Show_Or_Log_Msg(update.SQL.Text());
    return TAscii_Record_Result::Update_Failed;
}

void Check_Plain_Name(const QString& name, const QString& what)
{
    if (!Is_Plain_Identifier(name))
        throw EDrxError(u"ASCII import: the "_s + what + u" '"_s + name + u"' is no plain name"_s);
}

TAscii_Def Required_Def(int definition_id)
{
    const std::optional<TAscii_Def> def = Load_Ascii_Def(definition_id);
    if (!def) throw EDrxError(u"ASCII transfer definition "_s + QString::number(definition_id) + u" does not exist"_s);
    return *def;
}

// A batch operation of the definition, with the file's path as its value: whoever dropped the
// file chose its name in the definition's folder.
void Run_File_Operation(int operation_id, const QString& file_name)
{
    if (operation_id <= 0) return;
    TReceived_Params_Scope received(TReceived_Values::File_Path);
    ExecOperation(operation_id, QVariantList{file_name});
}

// The layout's fields, non-keys first: "Order by AFD_INDEX,FIELD_NO".
std::vector<TAscii_Fld_Def> Record_Fields(int definition_id, bool delimited)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db);
    q.SQL.SetText(u"Select * From ZUASCIIFLDDEF Where ASCII_DEF_ID=:ASCII_DEF_ID"_s +
                  (delimited ? u" and SERIAL_ASCII > 0"_s : u" and LEN > 0"_s) + u" Order by AFD_INDEX,FIELD_NO"_s);
    q.ParamByName(u"ASCII_DEF_ID"_s).SetAsInteger(definition_id);
    q.Open();
    std::vector<TAscii_Fld_Def> fields;
    fields.reserve(static_cast<size_t>(q.RecordCount()));
    for (q.First(); !q.Eof(); q.Next()) fields.push_back(TAscii_Fld_Def::From_Row(q));
    return fields;
}

// The copy of folder + name into the folder's "TRC" folder, when it has one, as the name
// without its extension + "_" + the clock's yyyymmddhhnnss + ext; an older copy of that name
// is replaced.
void Trace_Copy(const QString& folder, const QString& name, const QString& ext)
{
    const QString trc = Resolve_Path(folder + u"TRC"_s);
    if (!QFileInfo(trc).isDir()) return;
    const TDateTime now = Now();
    const QString stamp = Four_Digit_Year(now) + Two_Digit_Month(now) + Two_Digit_Day(now) + Two_Digit_Hour(now) +
                          Two_Digit_Minute(now) + Two_Digit_Second(now);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString target = trc + u'/' + (dot < 0 ? name : name.left(dot)) + u'_' + stamp + ext;
    if (QFileInfo::exists(target)) QFile::remove(target);
    if (!QFile::copy(folder + name, target))
        Write_Err_Log(u"ASCII import: copy to the TRC folder failed: "_s + folder + name + u" -> "_s + target,
                      Ascii_Import_Error_Code);
}

// After a file with failed lines was read: it is never deleted, it moves to the kept folder.
void Keep_File(const QString& path, int failed_lines)
{
    const QString folder = Extract_File_Path(path);
    const QString kept = Kept_Folder_Beside(folder);
    const QString target = Keep_Failed_File(folder, Extract_File_Name(path), kept);
    const QString lines = QString::number(failed_lines) + u" failed line(s)"_s;
    if (target.isEmpty())
        Write_Err_Log(u"ASCII import: "_s + path + u": "_s + lines + u", the file cannot be moved to "_s + kept +
                          u" and stays where it is"_s,
                      Ascii_Import_Error_Code);
    else
        Write_Err_Log(u"ASCII import: "_s + path + u": "_s + lines + u", file kept: "_s + target,
                      Ascii_Import_Error_Code);
}

}  // namespace

QString Build_Ascii_Insert_Sql(int definition_id, const QString& table_name)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db);
    q.SQL.SetText(u"Select * From ZUASCIIFLDDEF Where ASCII_DEF_ID=:ASCII_DEF_ID and FIELDNAME > '0' and "
                  "(LEN >0 or SERIAL_ASCII > 0) Order by FIELD_NO"_s);
    q.ParamByName(u"ASCII_DEF_ID"_s).SetAsInteger(definition_id);
    q.Open();
    // The names go into the statement as they stand.
    Check_Plain_Name(table_name, u"table"_s);
    QStringList names, params;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = Trim_Both(q.FieldSTRByName(u"FIELDNAME"_s).GetAsString());
        Check_Plain_Name(name, u"field"_s);
        names << name;
        params << u':' + name;
    }
    return u"Insert Into "_s + table_name + u'(' + names.join(u',') + u") VALUES("_s + params.join(u',') + u')';
}

TAscii_Record_Result Import_Ascii_Delimited_Record(const TAscii_Record_Context& ctx, const QList<QByteArray>& values,
                                                   TDRXQVQuery& insert, TDRXQVQuery& update)
{
    TRecord_Values converted(ctx.Fields.size());
    for (size_t i = 0; i < ctx.Fields.size(); ++i) {
        const TAscii_Fld_Def& f = ctx.Fields[i];
        const std::optional<TField_Text> text = Field_Text(f, ctx, &values, nullptr);
        if (!text || !Gets_Value(f)) continue;
        try {
            converted[i] = Convert_Field(f, text->Text, text->Constant, ctx);
        } catch (const std::exception& e) {
            if (Is_Transient_Main_Db_Error(e)) throw;
            // The record is written without it: NULL in the insert, out of the update.
            Write_Err_Log(Line_Error_Text(ctx, u"field "_s + f.FIELDNAME + u": "_s + Exception_Text(e)),
                          Ascii_Import_Error_Code);
        }
    }
    if (Insert_Record(ctx, converted, insert)) return TAscii_Record_Result::Inserted;
    if (!ctx.Has_Keys) return TAscii_Record_Result::Not_Written;
    return Update_Record(ctx, converted, std::vector<bool>(ctx.Fields.size(), true), update);
}

TAscii_Record_Result Import_Ascii_Fixed_Record(const TAscii_Record_Context& ctx, const QByteArray& line)
{
    TRecord_Values converted(ctx.Fields.size());
    std::vector<bool> present(ctx.Fields.size(), false);
    bool key_present = false;
    for (size_t i = 0; i < ctx.Fields.size(); ++i) {
        const TAscii_Fld_Def& f = ctx.Fields[i];
        const std::optional<TField_Text> text = Field_Text(f, ctx, nullptr, &line);
        if (!text) continue;
        present[i] = text->Present;
        key_present = key_present || (text->Present && f.Is_Key());
        if (Gets_Value(f)) converted[i] = Convert_Field(f, text->Text, text->Constant, ctx);
    }
    TDRXQVQuery insert;
    insert.SetDatabaseName(Main_Db);
    insert.ParamCheck = true;
    insert.SQL.SetText(ctx.Insert_Sql);
    if (Insert_Record(ctx, converted, insert)) return TAscii_Record_Result::Inserted;
    if (!key_present) return TAscii_Record_Result::Not_Written;
    TDRXQVQuery update;
    update.SetDatabaseName(Main_Db);
    update.ParamCheck = true;
    return Update_Record(ctx, converted, present, update);
}

bool Import_ApI(int branch, int definition_id, const QString& delimited, const QString& delimiter,
                const QString& file_name, const QString& table_name, const QString& params, bool delete_after)
{
    TAscii_Record_Context ctx;
    ctx.Branch = branch;
    ctx.Table_Name = table_name;
    ctx.Params = params;
    ctx.File_Name = file_name;
    ctx.Delimited = delimited == u"T"_s;
    ctx.Shift = Ascii_Char_Shift();
    ctx.Insert_Sql = Build_Ascii_Insert_Sql(definition_id, table_name);
    // A field without a name (a filler) has no column to write.
    for (TAscii_Fld_Def& f : Record_Fields(definition_id, ctx.Delimited)) {
        if (f.FIELDNAME.isEmpty()) continue;
        Check_Plain_Name(f.FIELDNAME, u"field"_s);
        ctx.Has_Keys = ctx.Has_Keys || f.Is_Key();
        ctx.Fields.push_back(std::move(f));
    }

    const QString path = Resolve_Path(Native_Path(file_name));
    if (!QFileInfo::exists(path)) return false;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        Show_Or_Log_Msg(Translate(u"File Not Found"_s));
        return false;
    }
    const QList<QByteArray> lines = Ascii_File_Lines(file.readAll());
    file.close();

    TDRXQVQuery insert, update;
    insert.SetDatabaseName(Main_Db);
    update.SetDatabaseName(Main_Db);
    insert.ParamCheck = true;  // parameters parsed also when a record binds none
    update.ParamCheck = true;
    insert.SQL.SetText(ctx.Insert_Sql);
    int failed = 0;
    TBatch_Transaction batch(Main_Connection());
    try {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            if (Ascii_Line_Skipped(line)) continue;
            ctx.Line_No = static_cast<int>(i + 1);
            batch.Next_Row();
            try {
                const TAscii_Record_Result result =
                    ctx.Delimited
                        ? Import_Ascii_Delimited_Record(ctx, Split_Ascii_Delimited(line, delimiter), insert, update)
                        : Import_Ascii_Fixed_Record(ctx, line);
                if (result == TAscii_Record_Result::Update_Failed) ++failed;
            } catch (const std::exception& e) {
                if (Is_Transient_Main_Db_Error(e)) throw;
                const QString text = Line_Error_Text(ctx, Exception_Text(e));
                Write_Err_Log(text, Ascii_Import_Error_Code);
                Show_Or_Log_Msg(text);
                ++failed;
            }
        }
        batch.Commit();
    } catch (...) {
        batch.Commit_Before_Error();
        throw;
    }

    if (delete_after) {
        // Rows gone with a database file removed under the connection: the file waits for it.
        Check_Main_Db_File();
        if (failed > 0) Keep_File(path, failed);
        else if (!QFile::remove(path))
            Write_Err_Log(u"ASCII import: the file cannot be deleted after its import: "_s + path,
                          Ascii_Import_Error_Code);
    }
    return failed == 0;
}

bool Import_Ascii_By_Def(const QString& table_name, const QString& file_name, int branch, int definition_id,
                         const QString& params)
{
    const TAscii_Def def = Required_Def(definition_id);
    const QString table = table_name.isEmpty() ? def.TABLE_NAME : table_name;
    const QString file = file_name.isEmpty() ? def.FILE_NAME : file_name;
    Run_File_Operation(def.OS_OPER_BEFORE, file);
    const bool ok = Import_ApI(branch, definition_id, def.DELIMITED, def.DELIMITER, file, table, params,
                               def.Delete_File_After_Input());
    Run_File_Operation(def.OS_OPER_AFTER, file);
    return ok;
}

bool Import_Ascii_Files_By_Def(const QString& table_name, const QString& file_name, int branch, int definition_id,
                               const QString& params)
{
    const TAscii_Def def = Required_Def(definition_id);
    const QString table = table_name.isEmpty() ? def.TABLE_NAME : table_name;
    const QString pattern = Native_Path(file_name.isEmpty() ? def.FILE_NAME : file_name);
    const QString given_folder = Extract_File_Path(pattern);
    const QString folder = given_folder.isEmpty() ? QString() : Resolve_Path(given_folder);
    const QString dir = folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
    // The copies take the pattern's extension.
    QString bare = Extract_File_Name(pattern);
    if (const qsizetype star = bare.indexOf(u'*'); star >= 0) bare.remove(star, 1);
    const qsizetype dot = bare.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : bare.mid(dot);

    bool ok = true;
    for (const QString& name : Find_Ready_Files(given_folder, Extract_File_Name(pattern))) {
        const QString path = dir + name;
        Trace_Copy(dir, name, ext);
        Run_File_Operation(def.OS_OPER_BEFORE, path);
        ok = Import_ApI(branch, definition_id, def.DELIMITED, def.DELIMITER, path, table, params,
                        def.Delete_File_After_Input()) &&
             ok;
        Run_File_Operation(def.OS_OPER_AFTER, path);
    }
    return ok;
}
