#include "ascii_import.h"

#include "transfer/batch/exec_operation.h"
#include "transfer/xml/xml_document.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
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
#include "foundation/util/format_settings.h"
#include "foundation/util/kept_files.h"
#include "foundation/util/native_path.h"
#include "foundation/util/general_routines.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {


// One converted value as it is bound.
struct TAscii_Value {
    TField_Class Class = TField_Class::Text;
    QVariant Value;
    bool Insert_Only = false;  // counters: a key-matched update leaves the stored number
};

// A record's values and which of its fields enter an update, by field; on the stack for the
// usual layouts.
using TRecord_Values = QVarLengthArray<std::optional<TAscii_Value>, 32>;
using TPresent = QVarLengthArray<bool, 32>;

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

void Bind(TDRXParameter& param, const TAscii_Value& v)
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

// Decimal digits with a sign at most: the platform's conversion reads "$1F", "0x1F" and "x1F" as
// hexadecimal.
bool Is_Decimal_Text(const QString& t)
{
    const qsizetype from = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    return std::all_of(t.begin() + from, t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// An integer as its whole text reads, trimmed (IS_HEX: "$" in front, else decimal digits); 0 for
// a blank text.
int Whole_Int(const QString& text, bool hex = false)
{
    const QString t = Trim_Both(text);
    if (t.isEmpty()) return 0;
    int value = 0;
    if (!(hex || Is_Decimal_Text(t)) || !Try_Str_To_Int(hex ? u"$"_s + t : t, value))
        throw EDrxError(u"'"_s + text + u"' is not a valid integer value"_s);
    return value;
}

// A number as its whole text reads with the process's decimal separator; 0 for a blank text.
double Whole_Float(const QString& text)
{
    const QString t = Trim_Both(text);
    if (t.isEmpty()) return 0;
    double value = 0;
    if (!Try_Str_To_Float(t, value)) throw EDrxError(u"'"_s + text + u"' is not a valid floating point value"_s);
    return value;
}

TDateTime Date_Number(const QString& text)
{
    double value = 0;
    if (!Try_Str_To_Float(Trim_Both(text), value))
        throw EDrxError(u"'"_s + text + u"' is not a valid floating point value"_s);
    return value;
}

// A part of a date or time text: its integer, none_value when it is blank.
int Part_Int(const QString& part, int none_value, const QString& whole)
{
    const QString t = Trim_Both(part);
    if (t.isEmpty()) return none_value;
    int value = 0;
    if (!Try_Str_To_Int(t, value)) throw EDrxError(u"'"_s + whole + u"' is not a valid date: '"_s + part + u"'"_s);
    return value;
}

// A year text: delimited, one that reads 1000 or more stands, any other counts by its last 2
// characters; fixed width by its last 4. A year below 1000 is in this century.
int Ascii_Year(const QString& text, bool delimited, const QString& whole)
{
    if (delimited) {
        const int all = Part_Int(text, 0, whole);
        if (all >= 1000) return all;
    }
    const int keep = delimited ? 2 : 4;
    const int year = Part_Int(text.size() > keep ? text.right(keep) : text, 0, whole);
    return year < 1000 ? year + 2000 : year;
}

// A date part: its characters, or the fallback when its length is 0; "00" when empty.
QString Date_Part(const QString& text, int from, int len, const QString& without_len)
{
    const QString part = len == 0 ? without_len : Part_Of(text, from, len);
    return part.isEmpty() ? u"00"_s : part;
}

// A text without a digit other than 0 (blank, "00000000") holds no date.
bool Holds_No_Date(const QString& text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

// The calendar date of the parts; 0 for a text that holds no date. Parts that name no day of a
// text that holds one raise.
TDateTime Calendar_Date(int year, int month, int day, const QString& whole)
{
    TDateTime date = 0;
    if (Try_Encode_Date(year, month, day, date)) return date;
    if (Holds_No_Date(whole)) return 0;
    throw EDrxError(u"'"_s + whole + u"' is not a valid date"_s);
}

// AFD_TYPE 3 from the field's text.
TDateTime Ascii_Date(const TAscii_Fld_Def& f, const QString& text, bool delimited)
{
    if (f.YEAR_FROM == 0)
        return Calendar_Date(Part_Int(text.mid(0, 4), 0, text), Part_Int(text.mid(4, 2), 0, text),
                             Part_Int(text.mid(6, 2), 0, text), text);
    const QString day = Date_Part(text, f.DAY_FROM, f.DAY_LEN, u"01"_s);
    const QString month = Date_Part(text, f.MONTH_FROM, f.MONTH_LEN, u"01"_s);
    const QString year = Date_Part(text, f.YEAR_FROM, f.YEAR_LEN, QString());
    return Calendar_Date(Ascii_Year(year, delimited, text), Part_Int(month, 1, text), Part_Int(day, 1, text), text);
}

// AFD_TYPE 10 from the field's text: the date's whole days and the time hour:minute:00.
TDateTime Ascii_Date_Time(const TAscii_Fld_Def& f, const QString& text, bool delimited)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (f.HOUR_FROM == 0) {
        year = Part_Int(text.mid(0, 4), 0, text);
        month = Part_Int(text.mid(4, 2), 0, text);
        day = Part_Int(text.mid(6, 2), 0, text);
        hour = Part_Int(text.mid(8, 2), 0, text);
        minute = Part_Int(text.mid(10, 2), 0, text);
    } else {
        hour = Part_Int(Date_Part(text, f.HOUR_FROM, f.HOUR_LEN, u"00"_s), 0, text);
        minute = Part_Int(Date_Part(text, f.MINUTE_FROM, f.MINUTE_LEN, u"00"_s), 0, text);
        day = Part_Int(Date_Part(text, f.DAY_FROM, f.DAY_LEN, u"01"_s), 0, text);
        month = Part_Int(Date_Part(text, f.MONTH_FROM, f.MONTH_LEN, u"01"_s), 0, text);
        year = Ascii_Year(Date_Part(text, f.YEAR_FROM, f.YEAR_LEN, QString()), delimited, text);
    }
    TDateTime time = 0;
    if (!Try_Encode_Time(hour, minute, 0, 0, time) && !Holds_No_Date(text))
        throw EDrxError(u"'"_s + text + u"' is not a valid time"_s);
    return Calendar_Date(year, month, day, text) + time;
}

// The value of a code-table field: DATA_FIELD_NAME of the line the text names; line 0's when
// that line or field does not exist and ACCEPT_NOT_EXISTING is "T". A read that finds nothing
// is reported by the read and gives 0 or empty. The line id reads whole as an integer.
TAscii_Value Code_Table_Value(const TAscii_Fld_Def& f, const QString& text)
{
    const auto read = [&f](auto getter, int line, auto& out) {
        if (!getter(f.SELECT_TABLE_NO, line, f.DATA_FIELD_NAME, out) && f.Accept_Not_Existing())
            getter(f.SELECT_TABLE_NO, 0, f.DATA_FIELD_NAME, out);
    };
    const int line = Whole_Int(text, f.Is_Hex());
    switch (f.AFD_TYPE) {
    case 1: {
        int out = 0;
        read(Get_Int_Fld, line, out);
        return Int_Value(out);
    }
    case 2: {
        double out = 0;
        read(Get_Float_Fld, line, out);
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
    case 1: return Int_Value(Whole_Int(text, f.Is_Hex()));
    case 2: return Float_Value(Whole_Float(text));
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

// A record as its fields read it: delimited, its values; fixed width, its line.
struct TRecord_Source {
    std::span<const QByteArrayView> Values;
    const QByteArray* Line = nullptr;
};

// The bytes a field of SELECT_TYPE 0 or 1 reads from its record.
QByteArrayView Record_Bytes(const TAscii_Fld_Def& f, const TRecord_Source& record)
{
    return record.Line ? Fixed_Field_View(*record.Line, f.LOCATION, f.LEN)
                       : Delimited_Value(record.Values, f.SERIAL_ASCII);
}

bool Is_Trim_Picture(const TAscii_Fld_Def& f)
{
    return f.PICTURE.size() == 4 && f.PICTURE.compare(u"TRIM"_s, Qt::CaseInsensitive) == 0;
}

// By SELECT_TYPE: the record's bytes (a delimited value or the fixed-width field), the parameter
// text or the constant; then PICTURE "TRIM". Nothing for a SELECT_TYPE above 3.
std::optional<TField_Text> Field_Text(const TAscii_Fld_Def& f, const TAscii_Record_Context& ctx,
                                      const TRecord_Source& record, QByteArrayView bytes)
{
    TField_Text t;
    switch (f.SELECT_TYPE) {
    case 0:
    case 1:
        t.Text = Decode_Ascii_Field(bytes, ctx.Shift, ctx.Ansi_Keeps_Ascii);
        if (!record.Line) {
            if (Is_Blank(t.Text)) t.Text = u" "_s;
            t.Present = true;
        } else {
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
    if (Is_Trim_Picture(f)) t.Text = Trim_Both(t.Text);
    return t;
}

QString Line_Error_Text(const TAscii_Record_Context& ctx, const QString& message)
{
    return u"Error in Import_ApI: "_s + ctx.File_Name + u" ,Line_No: "_s + QString::number(ctx.Line_No) +
           u", Error:"_s + message;
}

[[noreturn]] void Field_Error(const TAscii_Fld_Def& f, const QString& why)
{
    throw EDrxError(u"field "_s + f.FIELDNAME + u": "_s + why);
}

// Fields whose value is their text converted: not a counter, not a field without a value.
bool Takes_Text(const TAscii_Fld_Def& f)
{
    return Gets_Value(f) && f.AFD_TYPE != 12;
}

// Fields that take their value from the record itself.
bool Reads_Record(const TAscii_Fld_Def& f)
{
    return (f.SELECT_TYPE == 0 || f.SELECT_TYPE == 1) && Takes_Text(f);
}

int Fixed_Last_Byte(const TAscii_Fld_Def& f)
{
    return std::max(f.LOCATION, 1) + f.LEN - 1;
}

// A delimited record holds every value its fields read.
void Check_Value_Count(const TAscii_Record_Context& ctx, std::span<const QByteArrayView> values)
{
    if (values.size() >= static_cast<size_t>(ctx.Max_Serial)) return;
    const TAscii_Fld_Def* missing = nullptr;
    for (const TAscii_Fld_Def& f : ctx.Fields)
        if (Reads_Record(f) && static_cast<size_t>(f.SERIAL_ASCII) > values.size() &&
            (!missing || f.SERIAL_ASCII < missing->SERIAL_ASCII))
            missing = &f;
    Field_Error(*missing,
                u"the line has %1 values, the field is value %2"_s.arg(values.size()).arg(missing->SERIAL_ASCII));
}

// A fixed-width line holds every byte its fields read.
void Check_Line_Length(const TAscii_Record_Context& ctx, const QByteArray& line)
{
    if (line.size() >= ctx.Fixed_End) return;
    const TAscii_Fld_Def* cut = nullptr;
    for (const TAscii_Fld_Def& f : ctx.Fields)
        if (Reads_Record(f) && Fixed_Last_Byte(f) > line.size() && (!cut || f.LOCATION < cut->LOCATION)) cut = &f;
    Field_Error(*cut, u"the line ends after byte %1, the field takes bytes %2 to %3"_s.arg(line.size())
                          .arg(std::max(cut->LOCATION, 1))
                          .arg(Fixed_Last_Byte(*cut)));
}

// A line with a byte that is no character: the field it falls in, when one reads it.
[[noreturn]] void Bad_Byte_Error(const TAscii_Record_Context& ctx, const TAscii_Line& line, const QString& delimiter)
{
    const int position = static_cast<int>(line.Bad_At) + 1;
    const QString where = u"position "_s + QString::number(position) + u": "_s + line.Bad_Why;
    // Delimited: the value it falls in is one more than the cuts before it.
    const qsizetype value = ctx.Delimited ? Split_Ascii_Delimited(line.Bytes.left(line.Bad_At), delimiter).size() : 0;
    for (const TAscii_Fld_Def& f : ctx.Fields) {
        if (!Reads_Record(f)) continue;
        const bool in_field = ctx.Delimited ? f.SERIAL_ASCII == value
                                            : position >= std::max(f.LOCATION, 1) && position <= Fixed_Last_Byte(f);
        if (in_field) Field_Error(f, where);
    }
    throw EDrxError(where);
}

// The declared size of field i's text column; -1 without one.
int Column_Size_Of(const TAscii_Record_Context& ctx, size_t i)
{
    if (ctx.Field_Sizes.size() == ctx.Fields.size()) return ctx.Field_Sizes[i];
    return ctx.Column_Sizes.value(ctx.Fields[i].FIELDNAME.toUpper(), -1);
}

// The checks and the conversion of field i; a line error names the field.
void Take_Field(size_t i, const TField_Text& t, const TAscii_Record_Context& ctx, std::optional<TAscii_Value>& out)
{
    const TAscii_Fld_Def& f = ctx.Fields[i];
    if (f.Is_Key() && Takes_Text(f) && Is_Blank(t.Text)) Field_Error(f, u"the key is blank"_s);
    if (!Gets_Value(f)) return;
    try {
        out = Convert_Field(f, t.Text, t.Constant, ctx);
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        Field_Error(f, Exception_Text(e));
    }
    if (out->Class != TField_Class::Text) return;
    const int size = Column_Size_Of(ctx, i);
    if (size < 0) return;
    const qsizetype length = Trim_Right(out->Value.toString()).size();
    if (length > size) Field_Error(f, u"%1 characters, the column holds %2"_s.arg(length).arg(size));
}

// The value of a number or a date read from the record (AFD_TYPE 1, 2 and 3, without a code
// table) whose 7-bit bytes have the commonest form, read from the bytes as its conversion reads
// their text; false leaves the field to that conversion. A value read here is not blank.
bool Quick_Value(const TAscii_Fld_Def& f, QByteArrayView bytes, const TAscii_Record_Context& ctx,
                 std::optional<TAscii_Value>& out)
{
    if (!ctx.Ansi_Keeps_Ascii || f.SELECT_TABLE_NO > 0) return false;
    if (!std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; })) return false;
    // Trim_Both's blanks and control characters.
    const auto trimmed = [bytes] {
        qsizetype b = 0, e = bytes.size();
        while (b < e && static_cast<unsigned char>(bytes[b]) <= ' ') ++b;
        while (e > b && static_cast<unsigned char>(bytes[e - 1]) <= ' ') --e;
        return bytes.sliced(b, e - b);
    };
    switch (f.AFD_TYPE) {
    case 1: {
        int value = 0;
        if (f.Is_Hex() || !Try_Plain_Str_To_Int(trimmed(), value)) return false;
        out = Int_Value(value);
        return true;
    }
    case 2: {
        double value = 0;
        if (!Try_Plain_Str_To_Float(trimmed(), Format_Settings().DecimalSeparator, value)) return false;
        out = Float_Value(value);
        return true;
    }
    case 3: {
        // The parts in their places, none of them blank; a text that names no calendar day is
        // left to Ascii_Date, which tells.
        int year = 0, month = 0, day = 0;
        TDateTime date = 0;
        if (f.YEAR_FROM != 0 || bytes.size() < 8 || !Try_Plain_Str_To_Int(bytes.sliced(0, 4), year) ||
            !Try_Plain_Str_To_Int(bytes.sliced(4, 2), month) || !Try_Plain_Str_To_Int(bytes.sliced(6, 2), day) ||
            !Try_Encode_Date(year, month, day, date))
            return false;
        out = Date_Value(date);
        return true;
    }
    default: return false;
    }
}

// The fields of a record into values; present: those that enter an update (fixed width).
void Take_Record(const TAscii_Record_Context& ctx, const TRecord_Source& record, TRecord_Values& values,
                 TPresent& present)
{
    for (size_t i = 0; i < ctx.Fields.size(); ++i) {
        const TAscii_Fld_Def& f = ctx.Fields[i];
        const bool from_record = f.SELECT_TYPE == 0 || f.SELECT_TYPE == 1;
        const QByteArrayView bytes = from_record ? Record_Bytes(f, record) : QByteArrayView();
        if (from_record && Quick_Value(f, bytes, ctx, values[i])) {
            present[i] = true;
            continue;
        }
        const std::optional<TField_Text> text = Field_Text(f, ctx, record, bytes);
        if (!text) continue;
        present[i] = text->Present;
        Take_Field(i, *text, ctx, values[i]);
    }
}

// "K = 5 and L = x": the key of a record (its present key fields) as it is bound, for its error
// line.
QString Key_Text(const TAscii_Record_Context& ctx, const TRecord_Values& values, const TPresent& present)
{
    QStringList parts;
    for (size_t i = 0; i < ctx.Fields.size(); ++i) {
        if (!ctx.Fields[i].Is_Key() || !present[i]) continue;
        const std::optional<TAscii_Value>& v = values[i];
        const QString text = !v                               ? u"NULL"_s
                             : v->Class == TField_Class::Text ? Trim_Right(v->Value.toString())
                                                              : v->Value.toString();
        parts << ctx.Fields[i].FIELDNAME + u" = "_s + text;
    }
    return parts.join(u" and "_s);
}

// A key value as the databases compare it: numbers by their value, texts without regard to case
// and trailing blanks; NULL apart from both.
QString Key_Value_Identity(const std::optional<TAscii_Value>& value)
{
    if (!value || value->Value.isNull()) return u"-"_s;
    if (value->Class == TField_Class::Text) return u't' + Trim_Right(value->Value.toString()).toCaseFolded();
    const double number = value->Value.toDouble();
    return u'n' + QString::number(number == 0 ? 0.0 : number, 'g', 17);
}

// The identity of a record's key: each key column of its present key fields with the value its
// WHERE binds (the last field of the name with a value). Empty without a present key field.
QString Key_Identity(const TAscii_Record_Context& ctx, const TRecord_Values& values, const TPresent& present)
{
    QMap<QString, QString> columns;
    for (size_t i = 0; i < ctx.Fields.size(); ++i) {
        if (!ctx.Fields[i].Is_Key() || !present[i]) continue;
        const QString column = ctx.Fields[i].FIELDNAME.toUpper();
        if (values[i] || !columns.contains(column)) columns[column] = Key_Value_Identity(values[i]);
    }
    QString identity;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) identity += it.key() + u'\x1F' + it.value() + u'\x1E';
    return identity;
}

// A key an earlier line of the file gave is a line error; a new one joins the file's keys.
void Check_Key_Once(const TAscii_Record_Context& ctx, const TRecord_Values& values, const TPresent& present,
                    TAscii_File_Keys& keys)
{
    const QString identity = Key_Identity(ctx, values, present);
    if (identity.isEmpty()) return;
    const auto first = keys.constFind(identity);
    if (first == keys.cend()) {
        keys.insert(identity, ctx.Line_No);
        return;
    }
    throw EDrxError(u"key "_s + Key_Text(ctx, values, present) + u" was given at line "_s +
                    QString::number(*first) + u" already, table "_s + ctx.Table_Name);
}

// Each parameter of the insert set to the value of the last field of its name that has one; the
// others without a value.
void Set_Insert_Params(const TAscii_Record_Context& ctx, const TRecord_Values& values, TDRXQVQuery& insert)
{
    if (ctx.Insert_Params.size() != ctx.Fields.size()) {
        Clear_Params(insert);
        for (size_t i = 0; i < ctx.Fields.size(); ++i)
            if (values[i])
                if (TDRXParameter* p = insert.FindParam(ctx.Fields[i].FIELDNAME)) Bind(*p, *values[i]);
        return;
    }
    std::vector<TDRXParameter>& params = insert.Parameters();
    QVarLengthArray<bool, 32> set(static_cast<qsizetype>(params.size()), false);
    for (size_t i = ctx.Fields.size(); i-- > 0;) {
        const int at = ctx.Insert_Params[i];
        if (at < 0 || !values[i] || set[at]) continue;
        Bind(params[static_cast<size_t>(at)], *values[i]);
        set[at] = true;
    }
    for (size_t k = 0; k < params.size(); ++k)
        if (!set[static_cast<qsizetype>(k)]) params[k].Value = QVariant();
}

// The insert of a record's values; the fields that got none stay NULL. false with the reason
// when it fails or writes no row.
bool Insert_Record(const TAscii_Record_Context& ctx, const TRecord_Values& values, TDRXQVQuery& insert,
                   QString& reason)
{
    Set_Insert_Params(ctx, values, insert);
    try {
        // A count the driver does not know (below 0) is no sign of a missing row.
        if (insert.ExecSQL() != 0) return true;
        reason = u"it wrote no row"_s;
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        reason = Exception_Text(e);
    }
    return false;
}

// Whether the row of the WHERE list exists (an update with nothing to set).
bool Key_Row_Exists(const TAscii_Record_Context& ctx, const TRecord_Values& values, const QString& where_list)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db_Name);
    q.ParamCheck = true;
    q.SQL.SetText(u"select count(*) from "_s + ctx.Table_Name + where_list);
    for (size_t i = 0; i < ctx.Fields.size(); ++i)
        if (ctx.Fields[i].Is_Key() && values[i])
            if (TDRXParameter* p = q.FindParam(ctx.Fields[i].FIELDNAME)) Bind(*p, *values[i]);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// The update by key after a failed insert: the fields with a value (present ones in a
// fixed-width record) set, the key fields as its WHERE. false with the reason when it fails,
// finds no row or writes more than one (the caller's line error takes them back); with nothing
// to set, when the row does not exist.
bool Update_Record(const TAscii_Record_Context& ctx, const TRecord_Values& values, const TPresent& present,
                   TDRXQVQuery& update, QString& reason)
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
    // A fixed-width record without a present key field names no row: an update would write all.
    if (where_list.isEmpty()) {
        reason = u"the update needs a key"_s;
        return false;
    }
    try {
        if (set_list.isEmpty()) {
            if (Key_Row_Exists(ctx, values, where_list)) return true;
            reason = u"no row has the key"_s;
            return false;
        }
        const QString text = u"update "_s + ctx.Table_Name + u" set \n"_s + set_list + u'\n' + where_list;
        if (update.SQL.Text() != text) update.SQL.SetText(text);
        Clear_Params(update);
        for (size_t i = 0; i < ctx.Fields.size(); ++i)
            if (present[i] && values[i])
                if (TDRXParameter* p = update.FindParam(ctx.Fields[i].FIELDNAME)) Bind(*p, *values[i]);
        // A key looser than the table's: one row at most, the transaction takes back the rest.
        const int rows = update.ExecSQL();
        if (rows == 1) return true;
        reason = rows > 1 ? u"the update would write %1 rows of %2, one at most"_s.arg(rows).arg(ctx.Table_Name)
                          : u"the update found no row"_s;
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        reason = u"the update failed: "_s + Exception_Text(e);
    }
    return false;
}

// Insert, else the update by key; a record that neither writes, or whose key the file gave
// before, is a line error.
TAscii_Record_Result Write_Record(const TAscii_Record_Context& ctx, const TRecord_Values& values,
                                  const TPresent& present, TDRXQVQuery& insert, TDRXQVQuery& update,
                                  TAscii_File_Keys* keys)
{
    if (keys && ctx.Has_Keys) Check_Key_Once(ctx, values, present, *keys);
    QString insert_reason;
    if (Insert_Record(ctx, values, insert, insert_reason)) return TAscii_Record_Result::Inserted;
    const QString insert_failed = u"the insert into "_s + ctx.Table_Name + u" failed: "_s + insert_reason;
    if (!ctx.Has_Keys) throw EDrxError(insert_failed);
    QString update_reason;
    if (Update_Record(ctx, values, present, update, update_reason)) return TAscii_Record_Result::Updated;
    const QString key = Key_Text(ctx, values, present);
    throw EDrxError((key.isEmpty() ? u"no key field is present"_s : u"key "_s + key) + u": "_s + insert_failed +
                    u"; "_s + update_reason);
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
    q.SetDatabaseName(Main_Db_Name);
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

// A refused file: one error line; one that the import would delete moves to the kept folder.
void Refuse_File(const QString& path, const QString& text, bool delete_after)
{
    Show_Or_Log_Msg(text);
    if (!delete_after) {
        Write_Err_Log(text, Ascii_Import_Error_Code);
        return;
    }
    const QString folder = Extract_File_Path(path);
    const QString kept = Kept_Folder_Beside(folder);
    const QString target = Keep_Failed_File(folder, Extract_File_Name(path), kept);
    Write_Err_Log(text + (target.isEmpty() ? u" | the file cannot be moved to "_s + kept + u" and stays where it is"_s
                                           : u" | file kept: "_s + target),
                  Ascii_Import_Error_Code);
}

enum class TFile_Outcome { Imported, Missing, Unfinished, Refused };

// The file read and written whole in one transaction, deleted after with delete_after. A line
// error raises EAscii_Import_Failure with nothing written (Refused is the callers' own).
TFile_Outcome Import_File_Whole(int branch, int definition_id, const QString& delimited, const QString& delimiter,
                                const QString& file_name, const QString& table_name, const QString& params,
                                bool delete_after)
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
        if (Reads_Record(f)) {
            ctx.Max_Serial = std::max(ctx.Max_Serial, f.SERIAL_ASCII);
            ctx.Fixed_End = std::max(ctx.Fixed_End, Fixed_Last_Byte(f));
        }
        ctx.Fields.push_back(std::move(f));
    }

    const QString path = Resolve_Path(Native_Path(file_name));
    if (!QFileInfo::exists(path)) return TFile_Outcome::Missing;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        Show_Or_Log_Msg(Translate(u"File Not Found"_s));
        return TFile_Outcome::Missing;
    }
    const QByteArray content = file.readAll();
    file.close();
    if (!Ascii_Content_Complete(content)) return TFile_Outcome::Unfinished;
    const QList<TAscii_Line> lines = Ascii_File_Lines(content, ctx.Shift);
    ctx.Column_Sizes = Main_Connection().Dialect().Text_Column_Sizes(Main_Connection(), table_name);
    ctx.Field_Sizes.reserve(ctx.Fields.size());
    for (const TAscii_Fld_Def& f : ctx.Fields) ctx.Field_Sizes.push_back(ctx.Column_Sizes.value(f.FIELDNAME.toUpper(), -1));
    ctx.Ansi_Keeps_Ascii = Ansi_Keeps_Ascii();
    const TAscii_Delimiter cut = Ascii_Delimiter(delimiter);

    TDRXQVQuery insert, update;
    insert.SetDatabaseName(Main_Db_Name);
    update.SetDatabaseName(Main_Db_Name);
    insert.ParamCheck = true;  // parameters parsed also when a record binds none
    update.ParamCheck = true;
    insert.SQL.SetText(ctx.Insert_Sql);
    ctx.Insert_Params.reserve(ctx.Fields.size());
    for (const TAscii_Fld_Def& f : ctx.Fields) {
        const TDRXParameter* p = insert.FindParam(f.FIELDNAME);
        ctx.Insert_Params.push_back(p ? static_cast<int>(p - insert.Parameters().data()) : -1);
    }
    std::vector<QByteArrayView> values;
    TAscii_File_Keys keys;
    TScoped_Transaction tx(Main_Connection());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TAscii_Line& line = lines[i];
        if (Ascii_Line_Skipped(line.Bytes)) continue;
        ctx.Line_No = static_cast<int>(i + 1);
        try {
            if (line.Bad_At >= 0) Bad_Byte_Error(ctx, line, delimiter);
            if (ctx.Delimited) {
                Split_Ascii_Delimited(line.Bytes, cut, values);
                Import_Ascii_Delimited_Record(ctx, values, insert, update, &keys);
            } else {
                Import_Ascii_Fixed_Record(ctx, line.Bytes, insert, update, &keys);
            }
        } catch (const std::exception& e) {
            if (Is_Transient_Main_Db_Error(e)) throw;
            throw EAscii_Import_Failure(Line_Error_Text(ctx, Exception_Text(e)));
        }
    }
    tx.Commit();

    if (delete_after) {
        // Rows gone with a database file removed under the connection: the file waits for it.
        Check_Main_Db_File();
        if (!QFile::remove(path))
            Write_Err_Log(u"ASCII import: the file cannot be deleted after its import: "_s + path,
                          Ascii_Import_Error_Code);
    }
    return TFile_Outcome::Imported;
}

// Import_ApI with its outcome: a refused file and one not taken yet are reported here.
TFile_Outcome Import_ApI_Outcome(int branch, int definition_id, const QString& delimited, const QString& delimiter,
                                 const QString& file_name, const QString& table_name, const QString& params,
                                 bool delete_after)
{
    try {
        const TFile_Outcome outcome = Import_File_Whole(branch, definition_id, delimited, delimiter, file_name,
                                                        table_name, params, delete_after);
        if (outcome == TFile_Outcome::Unfinished)
            Write_Err_Log(Ascii_Unfinished_Text(file_name), Ascii_Import_Error_Code);
        return outcome;
    } catch (const EAscii_Import_Failure& e) {
        // Judged against a database file removed under the connection: the file waits for it.
        Check_Main_Db_File();
        Refuse_File(Resolve_Path(Native_Path(file_name)), e.Message(), delete_after);
        return TFile_Outcome::Refused;
    }
}

// The operation after the import runs for a file that was taken and not refused.
bool Runs_After(TFile_Outcome outcome)
{
    return outcome != TFile_Outcome::Refused && outcome != TFile_Outcome::Unfinished;
}

// One file by its definition, with the operations around it. received: a refused file, or one
// not taken yet, raises for the caller, who keeps or leaves it.
TFile_Outcome Import_By_Def(const QString& table_name, const QString& file_name, int branch, int definition_id,
                            const QString& params, bool received)
{
    const TAscii_Def def = Required_Def(definition_id);
    const QString table = table_name.isEmpty() ? def.TABLE_NAME : table_name;
    const QString file = file_name.isEmpty() ? def.FILE_NAME : file_name;
    Run_File_Operation(def.OS_OPER_BEFORE, file);
    const TFile_Outcome outcome =
        received ? Import_File_Whole(branch, definition_id, def.DELIMITED, def.DELIMITER, file, table, params,
                                     def.Delete_File_After_Input())
                 : Import_ApI_Outcome(branch, definition_id, def.DELIMITED, def.DELIMITER, file, table, params,
                                      def.Delete_File_After_Input());
    if (received && outcome == TFile_Outcome::Unfinished) throw EAscii_Import_Failure(Ascii_Unfinished_Text(file));
    if (Runs_After(outcome)) Run_File_Operation(def.OS_OPER_AFTER, file);
    return outcome;
}

}  // namespace

QString Build_Ascii_Insert_Sql(int definition_id, const QString& table_name)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db_Name);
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

TAscii_Record_Result Import_Ascii_Delimited_Record(const TAscii_Record_Context& ctx,
                                                   std::span<const QByteArrayView> values, TDRXQVQuery& insert,
                                                   TDRXQVQuery& update, TAscii_File_Keys* keys)
{
    Check_Value_Count(ctx, values);
    const qsizetype n = static_cast<qsizetype>(ctx.Fields.size());
    TRecord_Values converted(n);
    TPresent present(n, false);
    Take_Record(ctx, {.Values = values}, converted, present);
    // Every field of a delimited record enters the update.
    std::fill(present.begin(), present.end(), true);
    return Write_Record(ctx, converted, present, insert, update, keys);
}

TAscii_Record_Result Import_Ascii_Fixed_Record(const TAscii_Record_Context& ctx, const QByteArray& line,
                                               TDRXQVQuery& insert, TDRXQVQuery& update, TAscii_File_Keys* keys)
{
    Check_Line_Length(ctx, line);
    const qsizetype n = static_cast<qsizetype>(ctx.Fields.size());
    TRecord_Values converted(n);
    TPresent present(n, false);
    Take_Record(ctx, {.Values = {}, .Line = &line}, converted, present);
    return Write_Record(ctx, converted, present, insert, update, keys);
}

bool Ascii_File_Unfinished(const QString& path)
{
    QFile file(Resolve_Path(Native_Path(path)));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size > 2 && !file.seek(size - 2)) return false;
    return !Ascii_Content_Complete(file.read(2));
}

QString Ascii_Unfinished_Text(const QString& file_name)
{
    return u"ASCII import: "_s + file_name + u" is not taken yet: it does not end with a line end"_s;
}

bool Import_ApI(int branch, int definition_id, const QString& delimited, const QString& delimiter,
                const QString& file_name, const QString& table_name, const QString& params, bool delete_after)
{
    return Import_ApI_Outcome(branch, definition_id, delimited, delimiter, file_name, table_name, params,
                              delete_after) == TFile_Outcome::Imported;
}

bool Import_Ascii_By_Def(const QString& table_name, const QString& file_name, int branch, int definition_id,
                         const QString& params)
{
    return Import_By_Def(table_name, file_name, branch, definition_id, params, false) == TFile_Outcome::Imported;
}

bool Import_Received_Ascii_File(const QString& table_name, const QString& file_name, int branch,
                                int definition_id, const QString& params)
{
    return Import_By_Def(table_name, file_name, branch, definition_id, params, true) == TFile_Outcome::Imported;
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
        if (Ascii_File_Unfinished(path)) {
            Write_Err_Log(Ascii_Unfinished_Text(path), Ascii_Import_Error_Code);
            ok = false;
            continue;
        }
        Trace_Copy(dir, name, ext);
        Run_File_Operation(def.OS_OPER_BEFORE, path);
        const TFile_Outcome outcome = Import_ApI_Outcome(branch, definition_id, def.DELIMITED, def.DELIMITER, path,
                                                         table, params, def.Delete_File_After_Input());
        if (Runs_After(outcome)) Run_File_Operation(def.OS_OPER_AFTER, path);
        ok = outcome == TFile_Outcome::Imported && ok;
    }
    return ok;
}
