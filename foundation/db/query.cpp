#include "query.h"

#include "db_error.h"
#include "display_format.h"
#include "filter_expression.h"
#include "main_db_object.h"
#include "odbc_handle.h"
#include "query_impl.h"
#include "sqlite_functions.h"
#include "sqlite_statement.h"
#include "sql_literal.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

// ---- values ----

void Normalise_In_Place(QVariant& v, TField_Class cls)
{
    // What the drivers mostly deliver is kept as it is. For these types isNull() is the flag.
    const int type = v.typeId();
    if ((type == QMetaType::LongLong && cls == TField_Class::Integer) || type == QMetaType::Double ||
        type == QMetaType::QString) {
        if (v.data_ptr().is_null) v = QVariant();
        return;
    }
    v = Normalise_Value(v, cls);
}

QVariant Normalise_Value(const QVariant& v, TField_Class cls)
{
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        if (cls == TField_Class::Float || cls == TField_Class::DateTime) return v.toDouble();
        if (cls == TField_Class::Boolean) return v.toLongLong() != 0;
        return v.toLongLong();
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDateTime: {
        // The ODBC driver delivers its fields as local time; in the hour that the clocks skip
        // that is no valid moment, but the fields are still the value the database holds.
        const QDateTime dt = v.toDateTime();
        if (!dt.date().isValid()) return QVariant();
        return From_QDateTime(dt);
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) return QVariant();
        return From_QDateTime(QDateTime(d, QTime(0, 0), Qt::UTC));
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return (t.msecsSinceStartOfDay()) / MSecs_Per_Day;
    }
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QByteArray:
        if (cls == TField_Class::Text) return QString::fromUtf8(v.toByteArray());
        return v;
    case QMetaType::QString:
        return v;
    default:
        return v.toString();
    }
}

QVariant Bind_Form(const QVariant& v, TField_Class cls, TDb_Product product)
{
    switch (cls) {
    case TField_Class::DateTime:
        if (product == TDb_Product::Sqlite) return v.toDouble();
        return To_QDateTime(v.toDouble());
    case TField_Class::Integer:
        return v.toLongLong();
    case TField_Class::Float:
        return v.toDouble();
    default:
        return v;
    }
}

void Prepare_Statement(QSqlQuery& q, TDRXCustomConnection& conn, const QString& text, int timeout,
                       const QString& query_name, const QString& shown_sql)
{
    conn.Apply_Command_Timeout(timeout);
    if (!q.prepare(text)) throw Db_Error_Of(q, query_name, shown_sql.isEmpty() ? text : shown_sql);
    if (conn.Driver() == TDb_Driver::Odbc) {
        if (SQLHANDLE stmt = Odbc_Handle_Of(q.result()->handle()))
            SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(timeout)), 0);
    }
}

namespace {

// The result columns of a statement the ODBC driver has prepared, without running it; false
// when the driver cannot tell before the statement runs.
bool Odbc_Prepared_Columns(const QSqlQuery& q, QStringList& columns)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    SQLHANDLE stmt = Odbc_Handle_Of(h);
    SQLSMALLINT count = 0;
    if (!stmt || !SQL_SUCCEEDED(SQLNumResultCols(stmt, &count))) return false;
    QStringList names;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt, i, name, 256, &length, &type, &size, &digits, &nullable)))
            return false;
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
        names << QString::fromUtf16(reinterpret_cast<const char16_t*>(name), std::min<int>(length, 255));
    }
    columns = names;
    return true;
}

}  // namespace

QString Parse_Sql_Params(const QString& sql, QStringList& names)
{
    names.clear();
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    auto name_char = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '.'; };
    const QStringView all(sql);
    int copied = 0;  // sql before this is in out
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (const int end = Quoted_Text_End(sql, i); end > i) {
            i = end;
            continue;
        }
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            out += all.mid(copied, i + 1 - copied);
            i += 2;
            copied = i;
            continue;
        }
        if (c == ':' && i + 1 < n && name_char(sql[i + 1]) && !(i > 0 && name_char(sql[i - 1]))) {
            int k = i + 1;
            while (k < n && name_char(sql[k])) ++k;
            names << sql.mid(i + 1, k - i - 1);
            out += all.mid(copied, i - copied);
            out += '?';
            i = k;
            copied = i;
            continue;
        }
        ++i;
    }
    out += all.mid(copied);
    return out;
}

namespace {

// Whether decl holds word (upper case ASCII) in any case.
bool Decl_Has(const char* decl, const char* word)
{
    const size_t len = std::strlen(word);
    for (const char* p = decl; *p; ++p)
        if (qstrnicmp(p, word, len) == 0) return true;
    return false;
}

TDate_Time_Kind Kind_Of_Decltype(const char* decl)
{
    const bool date = Decl_Has(decl, "DATE"), time = Decl_Has(decl, "TIME");
    if (date && !time) return TDate_Time_Kind::Date;
    if (time && !date && !Decl_Has(decl, "STAMP")) return TDate_Time_Kind::Time;
    return TDate_Time_Kind::Date_Time;
}

TField_Class Class_Of_Decltype(const char* decl)
{
    if (Decl_Has(decl, "DATE") || Decl_Has(decl, "TIME")) return TField_Class::DateTime;
    if (Decl_Has(decl, "BOOL") || qstricmp(decl, "BIT") == 0) return TField_Class::Boolean;
    if (Decl_Has(decl, "INT")) return TField_Class::Integer;
    if (Decl_Has(decl, "CHAR") || Decl_Has(decl, "CLOB") || Decl_Has(decl, "TEXT")) return TField_Class::Text;
    if (Decl_Has(decl, "BLOB")) return TField_Class::Blob;
    return TField_Class::Float;  // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL, MONEY
}

int Size_Of_Decltype(const char* decl)
{
    if (!std::strchr(decl, '(')) return 0;
    const QByteArray t(decl);
    const int open = t.indexOf('('), close = t.indexOf(')');
    if (open < 0 || close < open) return 0;
    return t.mid(open + 1, close - open - 1).split(',').first().trimmed().toInt();
}

// A date-class column of the embedded database read through its ODBC driver: the driver reads
// the value as a timestamp text and gives NULL for the day number the column holds (REAL, as
// the dataset binds dates there). Taken again as text: a number is that day number; anything
// else stays NULL. Call right after the column's own read (the driver reads forward).
QVariant Odbc_Sqlite_Day_Number(const QSqlQuery& q, int column)
{
    SQLHANDLE stmt = Odbc_Handle_Of(q.result()->handle());
    if (!stmt) return QVariant();
    char text[64];
    SQLLEN length = 0;
    const SQLRETURN r = SQLGetData(stmt, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR, text, sizeof text, &length);
    if (r != SQL_SUCCESS || length < 0 || length >= static_cast<SQLLEN>(sizeof text)) return QVariant();
    double day = 0;
    if (!Try_Str_To_Float(QString::fromLatin1(text, static_cast<qsizetype>(length)), u'.', day)) return QVariant();
    return day;
}

bool Class_Of_Meta(int type_id, TField_Class& cls)
{
    switch (type_id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        cls = TField_Class::Integer;
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        cls = TField_Class::Float;
        return true;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        cls = TField_Class::DateTime;
        return true;
    case QMetaType::Bool:
        cls = TField_Class::Boolean;
        return true;
    case QMetaType::QByteArray:
        cls = TField_Class::Blob;
        return true;
    case QMetaType::QString:
        cls = TField_Class::Text;
        return true;
    default:
        return false;
    }
}

bool Is_Ascii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Field names compare without regard to case: in both the case-insensitive compare and upper
// case. ASCII names (all the system's) are told apart without the Unicode rules; up is the
// upper-cased name, made when first needed.
bool Same_Field_Name(const QString& field, const QString& name, QString& up)
{
    if (field.size() == name.size()) {
        qsizetype i = 0;
        for (; i < field.size(); ++i) {
            const char16_t x = field[i].unicode(), y = name[i].unicode();
            if (x >= 0x80 || y >= 0x80) break;
            if (x == y) continue;
            const char16_t lower = x | 0x20;
            if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
        }
        if (i == field.size()) return true;
    } else if (Is_Ascii(field) && Is_Ascii(name)) {
        return false;
    }
    if (up.isNull()) up = name.toUpper();
    return field.compare(name, Qt::CaseInsensitive) == 0 && field.toUpper() == up;
}

// Reads a field of the current row for the filter.
class TQuery_Filter_Row : public TFilter_Row {
public:
    TQuery_Filter_Row(const TDRXQVQuery& q, const TRow& row) : q_(q), row_(row) {}
    bool Field(const QString& name, QVariant& value) const override
    {
        const TField* f = q_.FindField(name);
        if (!f) return false;
        value = row_[static_cast<size_t>(f->Index())];
        return true;
    }
    bool Is_Date_Time(const QString& name) const override
    {
        const TField* f = q_.FindField(name);
        return f && f->Class() == TField_Class::DateTime;
    }

private:
    const TDRXQVQuery& q_;
    const TRow& row_;
};

QString Quoted(const QString& s)
{
    return '\'' + s + '\'';
}

[[noreturn]] void Raise_Conversion(const QString& text, const char* what)
{
    throw EDrxError(Quoted(text) + QStringLiteral(" is not a valid ") + QLatin1String(what));
}

}  // namespace

// ---- TField ----

TField::TField(TDRXQVQuery& owner, int index, QString name, TField_Class cls, int size, bool calculated)
    : owner_(owner), index_(index), name_(std::move(name)), class_(cls), size_(size), calculated_(calculated)
{
}

QString TField::DisplayLabel() const
{
    if (!display_label_.isEmpty()) return display_label_;
    if (calculated_) {
        const QString declared = Calc_Field_Display_Label(owner_, name_);
        if (!declared.isEmpty()) return declared;
    }
    return name_;
}

QString TField::DisplayText() const
{
    return Field_Display_Text(*this);
}

bool TField::IsNull() const
{
    return !owner_.Current_Value_Ref(index_).isValid();
}

QVariant TField::Value() const
{
    return owner_.Current_Value(index_);
}

QString TField::AsString() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    if (!v.isValid()) return QString();
    switch (class_) {
    case TField_Class::Float:
        return v.typeId() == QMetaType::Double ? Float_To_Str(v.toDouble()) : v.toString();
    case TField_Class::DateTime:
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
            return Date_Time_To_Str(v.toDouble());
        return v.toString();
    case TField_Class::Boolean:
        if (v.typeId() == QMetaType::Bool) return Bool_To_Str(v.toBool());
        return v.toString();
    case TField_Class::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        if (v.metaType() == QMetaType::fromType<QString>()) return *static_cast<const QString*>(v.constData());
        if (v.typeId() == QMetaType::Double) return Float_To_Str(v.toDouble());
        return v.toString();
    }
}

qint64 TField::AsLargeInt() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    const QMetaType type = v.metaType();
    if (type == QMetaType::fromType<qlonglong>()) return *static_cast<const qlonglong*>(v.constData());
    if (!type.isValid()) return 0;
    switch (type.id()) {
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return Round(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: {
        const QString s = v.toString();
        int64_t r = 0;
        if (!Try_Str_To_Int64(s, r)) Raise_Conversion(s, "integer value");
        return r;
    }
    }
}

int TField::AsInteger() const
{
    return static_cast<int>(AsLargeInt());
}

double TField::AsFloat() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    if (!v.isValid()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double: return v.toDouble();
    case QMetaType::LongLong: return static_cast<double>(v.toLongLong());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: {
        const QString s = v.toString();
        double r = 0;
        if (!Try_Str_To_Float(s, r)) Raise_Conversion(s, "floating point value");
        return r;
    }
    }
}

TDateTime TField::AsDateTime() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    if (!v.isValid()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double: return v.toDouble();
    case QMetaType::LongLong: return static_cast<double>(v.toLongLong());
    default: {
        const QString s = v.toString();
        TDateTime r = 0;
        if (!Try_Str_To_Date_Time(s, r)) Raise_Conversion(s, "date and time");
        return r;
    }
    }
}

bool TField::AsBoolean() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    if (!v.isValid()) return false;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::LongLong: return v.toLongLong() != 0;
    case QMetaType::Double: return v.toDouble() != 0;
    default: {
        const QString s = v.toString();
        if (s.isEmpty()) return false;
        const QChar c = s[0].toUpper();
        if (c == 'T' || c == 'Y') return true;
        if (c == 'F' || c == 'N') return false;
        Raise_Conversion(s, "boolean value");
    }
    }
}

void TField::SetValue(const QVariant& value)
{
    owner_.Set_Current_Value(index_, Normalise_Value(value, class_));
    Changed();
}

void TField::Changed()
{
    const TDataSet_State state = owner_.State();
    if (state == TDataSet_State::Edit || state == TDataSet_State::Insert) owner_.Field_Changed(*this);
}

void TField::SetAsString(const QString& value)
{
    Write_String(value);
    Changed();
}

void TField::Write_String(const QString& value)
{
    switch (class_) {
    case TField_Class::Integer: {
        if (value.isEmpty()) return owner_.Set_Current_Value(index_, QVariant());
        int64_t r = 0;
        if (!Try_Str_To_Int64(value, r)) Raise_Conversion(value, "integer value");
        return owner_.Set_Current_Value(index_, static_cast<qlonglong>(r));
    }
    case TField_Class::Float: {
        if (value.isEmpty()) return owner_.Set_Current_Value(index_, QVariant());
        double r = 0;
        if (!Try_Str_To_Float(value, r)) Raise_Conversion(value, "floating point value");
        return owner_.Set_Current_Value(index_, r);
    }
    case TField_Class::DateTime: {
        if (value.isEmpty()) return owner_.Set_Current_Value(index_, QVariant());
        TDateTime r = 0;
        if (!Try_Str_To_Date_Time(value, r)) Raise_Conversion(value, "date and time");
        return owner_.Set_Current_Value(index_, r);
    }
    case TField_Class::Boolean: {
        const QChar c = value.isEmpty() ? QChar() : value[0].toUpper();
        if (c == 'T' || c == 'Y') return owner_.Set_Current_Value(index_, true);
        if (c == 'F' || c == 'N') return owner_.Set_Current_Value(index_, false);
        Raise_Conversion(value, "boolean value");
    }
    default:
        if (QVariant* slot = owner_.Written_Value(index_)) {
            // Made where it is held: the swap of an assignment costs more than the text.
            std::destroy_at(slot);
            std::construct_at(slot, value);
        }
        return;
    }
}

void TField::SetAsInteger(int value)
{
    SetValue(static_cast<qlonglong>(value));
}

void TField::SetAsFloat(double value)
{
    SetValue(value);
}

void TField::SetAsDateTime(TDateTime value)
{
    SetValue(value);
}

void TField::SetAsBoolean(bool value)
{
    if (class_ == TField_Class::Text) return SetValue(value ? QStringLiteral("T") : QStringLiteral("F"));
    SetValue(value);
}

void TField::Clear()
{
    owner_.Set_Current_Value(index_, QVariant());
    Changed();
}

// ---- facades ----

TDRXParameter& TDRXDBParam::Param() const
{
    TDRXParameter* p = DRXQuery.FindParam(ParamName);
    if (!p) throw EDrxError(QStringLiteral("Parameter '") + ParamName + QStringLiteral("' not found"));
    return *p;
}

namespace {
double Param_Number(const TDRXParameter& p)
{
    if (!p.Value.isValid()) return 0;
    if (p.Value.typeId() == QMetaType::QString) {
        double r = 0;
        if (!Try_Str_To_Float(p.Value.toString(), r)) Raise_Conversion(p.Value.toString(), "floating point value");
        return r;
    }
    return p.Value.toDouble();
}
}  // namespace

void TDRXDBParam::SetAsFloat(double v)
{
    TDRXParameter& p = Param();
    p.DataType = TField_Class::Float;
    p.Type_Set = true;
    p.Value = v;
}

double TDRXDBParam::GetAsFloat() const { return Param_Number(Param()); }

void TDRXDBParam::SetAsCurrency(double v)
{
    TDRXParameter& p = Param();
    if (!p.Type_Set) p.DataType = TField_Class::Float;
    p.Value = v;
}

double TDRXDBParam::GetAsCurrency() const { return Param_Number(Param()); }

void TDRXDBParam::SetAsString(const QString& v)
{
    TDRXParameter& p = Param();
    p.DataType = TField_Class::Text;
    p.Type_Set = true;
    p.Value = Trim_Right(v);
}

QString TDRXDBParam::GetAsString() const
{
    const TDRXParameter& p = Param();
    return p.Value.isValid() ? Trim_Right(p.Value.toString()) : QString();
}

void TDRXDBParam::SetAsStringAscii(const QString& v)
{
    TDRXParameter& p = Param();
    p.DataType = TField_Class::Text;
    p.Type_Set = true;
    p.Value = v;
}

QString TDRXDBParam::GetAsStringAscii() const
{
    const TDRXParameter& p = Param();
    return p.Value.isValid() ? p.Value.toString() : QString();
}

void TDRXDBParam::SetAsInteger(int v)
{
    TDRXParameter& p = Param();
    p.DataType = TField_Class::Integer;
    p.Type_Set = true;
    p.Value = static_cast<qlonglong>(v);
}

int TDRXDBParam::GetAsInteger() const
{
    const TDRXParameter& p = Param();
    if (!p.Value.isValid()) return 0;
    if (p.Value.typeId() == QMetaType::QString) {
        int r = 0;
        if (!Try_Str_To_Int(p.Value.toString(), r)) Raise_Conversion(p.Value.toString(), "integer value");
        return r;
    }
    return static_cast<int>(Round(p.Value.toDouble()));
}

void TDRXDBParam::SetAsLargeInt(qint64 v)
{
    TDRXParameter& p = Param();
    p.DataType = TField_Class::Integer;
    p.Type_Set = true;
    p.Value = static_cast<qlonglong>(v);
}

void TDRXDBParam::SetAsDate(TDateTime v)
{
    TDRXParameter& p = Param();
    p.DataType = TField_Class::DateTime;
    p.Type_Set = true;
    p.Value = std::trunc(v) == v ? v : v;
}

TDateTime TDRXDBParam::GetAsDate() const { return Param_Number(Param()); }

void TDRXDBParam::SetAsTime(TDateTime v)
{
    TDRXParameter& p = Param();
    if (!p.Type_Set) p.DataType = TField_Class::DateTime;
    p.Value = v;
}

TDateTime TDRXDBParam::GetAsTime() const { return GetAsDate(); }

void TDRXDBParam::SetAsDateTime(TDateTime v)
{
    TDRXParameter& p = Param();
    p.DataType = TField_Class::DateTime;
    p.Type_Set = true;
    p.Value = v;
}

TDateTime TDRXDBParam::GetAsDateTime() const { return GetAsDate(); }

void TDRXDBParam::Clear()
{
    Param().Value = QVariant();
}

QString TDRXDBFieldSTR::GetAsString() const
{
    return Trim_Right(DRXQuery.FieldByName(FieldName).AsString());
}

void TDRXDBFieldSTR::SetAsString(const QString& v)
{
    DRXQuery.FieldByName(FieldName).SetAsString(Trim_Right(v));
}

QString TDRXDBFieldSTR::GetAsStringAscii() const
{
    return DRXQuery.FieldByName(FieldName).AsString();
}

void TDRXDBFieldSTR::SetAsStringAscii(const QString& v)
{
    DRXQuery.FieldByName(FieldName).SetAsString(v);
}

// ---- SQL text ----

const QStringList& TSql_Lines::Lines() const
{
    if (!split_) {
        lines_ = text_.isEmpty() ? QStringList() : text_.split('\n');
        split_ = true;
    }
    return lines_;
}

void TSql_Lines::SetText(const QString& text)
{
    text_ = text;
    if (text_.contains(QLatin1Char('\r'))) text_.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_.clear();
    split_ = false;
    owner_.Sql_Changed();
}

void TSql_Lines::Add(const QString& line)
{
    // An empty text is no line, so the first line added stands alone. Lines not split yet are
    // split from the text when asked for (a line of several stays one).
    // A plain first line is not split: the text says the same (statements are mostly only run).
    const bool plain = !line.isEmpty() && !line.contains(QLatin1Char('\n'));
    if (!split_ && !plain) Lines();
    const bool first = split_ ? lines_.isEmpty() : text_.isEmpty();
    if (first) {
        text_ = line;
        lines_.clear();
        split_ = !plain;
        if (!plain) lines_ << line;
    } else {
        text_ += QLatin1Char('\n');
        text_ += line;
        if (split_) lines_ << line;
    }
    owner_.Sql_Changed();
}

void TSql_Lines::Clear()
{
    text_.clear();
    lines_.clear();
    split_ = true;
    owner_.Sql_Changed();
}

// ---- the query ----

TDRXQVQuery::TDRXQVQuery(QObject* owner)
    : QObject(owner), SQL(*this), impl_(std::make_unique<TImpl>())
{
    // Read once per INI state: queries are made per row in the jobs' loops.
    thread_local int timeout_generation = -1;
    thread_local int timeout = 30;
    if (timeout_generation != Ini_Generation()) {
        timeout_generation = Ini_Generation();
        timeout = Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("SQL_COMMAND_TIMEOUT"), 30, true);
    }
    CommandTimeout = timeout;
    if (Main_Db_Object) connection_ = Main_Db_Object;
}

TDRXQVQuery::~TDRXQVQuery()
{
    // Objects of Color_lst and DB_select_lst go with the lists.
}

namespace {

// Parameter names match without regard to case. ASCII names (all the system's) are told apart
// without the Unicode case folding, which costs more than the rest of a short statement.
bool Same_Param_Name(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
    }
    return true;
}

// The run form of a statement text, kept per thread: jobs set the same texts again and again.
std::shared_ptr<const TRun_Sql> Run_Sql_Kept(const QString& sql, bool parse)
{
    static thread_local QHash<QString, std::shared_ptr<const TRun_Sql>> kept[2];
    QHash<QString, std::shared_ptr<const TRun_Sql>>& cache = kept[parse ? 1 : 0];
    if (const auto it = cache.constFind(sql); it != cache.constEnd()) return *it;
    auto r = std::make_shared<TRun_Sql>();
    r->parsed = parse;
    if (parse) {
        r->text = Parse_Sql_Params(sql, r->names);
        for (const QString& name : r->names) {
            int at = -1;
            for (int u = 0; u < r->unique_names.size() && at < 0; ++u)
                if (Same_Param_Name(r->unique_names[u], name)) at = u;
            if (at < 0) {
                at = static_cast<int>(r->unique_names.size());
                r->unique_names << name;
            }
            r->unique_of.push_back(at);
        }
    } else {
        r->text = sql;
    }
    r->sqlite_text = Sqlite_Statement_Text(r->text);
    r->sqlite_hash = qHash(r->sqlite_text);
    // A text with placeholders of its own that nothing binds is never kept with old values. A
    // "*" list is kept too: the run reads the columns of the statement as SQLite compiled it
    // again after a schema change.
    r->sqlite_reusable = !r->names.isEmpty() || !r->sqlite_text.contains(QLatin1Char('?'));
    if (cache.size() >= 2000) cache.clear();  // texts built with literals do not pile up
    cache.insert(sql, r);
    return r;
}

// A serial for each statement prepared on this thread that is kept for later runs, by its
// address: an address that comes back belongs to another statement with another serial.
class TPrepared_Serials {
public:
    quint64 Note(const sqlite3_stmt* stmt)
    {
        if (serials_.size() >= 1024) serials_.clear();  // forgotten ones are checked again
        return serials_[stmt] = ++last_;
    }
    // 0 for a statement not noted.
    quint64 Of(const sqlite3_stmt* stmt) const
    {
        const auto it = serials_.find(stmt);
        return it == serials_.end() ? 0 : it->second;
    }

private:
    std::unordered_map<const sqlite3_stmt*, quint64> serials_;
    quint64 last_ = 0;
};

// Column i of the current row, added to row as the buffer keeps it for the field class: the
// value Sqlite_Column_Value reads, normalised, made in place (texts from SQLite's own UTF-8).
// The column is read through its value, once: each sqlite3_column_ call looks it up again.
void Add_Sqlite_Field(TRow& row, sqlite3_stmt* st, int i, TField_Class cls)
{
    sqlite3_value* const v = sqlite3_column_value(st, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const qlonglong n = sqlite3_value_int64(v);
        if (cls == TField_Class::Float || cls == TField_Class::DateTime) row.emplace_back(static_cast<double>(n));
        else if (cls == TField_Class::Boolean) row.emplace_back(n != 0);
        else row.emplace_back(n);
        return;
    }
    case SQLITE_FLOAT:
        row.emplace_back(sqlite3_value_double(v));
        return;
    case SQLITE_NULL:
        row.emplace_back();
        return;
    case SQLITE_TEXT: {
        const char* const text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        row.emplace_back(QString::fromUtf8(text, sqlite3_value_bytes(v)));
        return;
    }
    default:
        row.emplace_back(Normalise_Value(Sqlite_Column_Value(st, i), cls));
    }
}

// Binds a parameter's value (valid) as Bind_Form and Sqlite_Bind together bind it.
int Sqlite_Bind_Param(sqlite3_stmt* st, int index, const TDRXParameter& p)
{
    switch (p.DataType) {
    case TField_Class::Integer:
        return sqlite3_bind_int64(st, index, p.Value.toLongLong());
    case TField_Class::Float:
    case TField_Class::DateTime:
        return sqlite3_bind_double(st, index, p.Value.toDouble());
    default:
        return Sqlite_Bind(st, index, p.Value);
    }
}

TPrepared_Serials& Prepared_Serials()
{
    static thread_local TPrepared_Serials serials;
    return serials;
}

}  // namespace

void TDRXQVQuery::Sql_Changed()
{
    Close();
    impl_->run_sql.reset();
    if (!ParamCheck) return;
    impl_->run_sql = Run_Sql_Kept(SQL.Text(), true);
    std::vector<TDRXParameter> fresh;
    fresh.reserve(static_cast<size_t>(impl_->run_sql->unique_names.size()));
    for (const QString& name : impl_->run_sql->unique_names) {
        TDRXParameter np;
        if (!params_.empty())
            if (TDRXParameter* old = FindParam(name)) np = *old;
        np.Name = name;
        fresh.push_back(np);
    }
    params_ = std::move(fresh);
}

TDRXParameter* TDRXQVQuery::FindParam(const QString& name)
{
    // Parameters are mostly set and bound in their order: the one after the last found first.
    const int count = static_cast<int>(params_.size());
    int& last = impl_->last_param;
    if (last + 1 < count && Same_Param_Name(params_[static_cast<size_t>(last + 1)].Name, name))
        return &params_[static_cast<size_t>(++last)];
    for (int i = 0; i < count; ++i)
        if (Same_Param_Name(params_[static_cast<size_t>(i)].Name, name)) {
            last = i;
            return &params_[static_cast<size_t>(i)];
        }
    return nullptr;
}

TDRXDBParam& TDRXQVQuery::ParamByName(const QString& name)
{
    if (!ParamCheck) {
        ParamCheck = true;
        if (SQL.Text().contains(QLatin1Char('\r'))) SQL.SetText(SQL.Text());
        else Sql_Changed();
    }
    DRXDBParam.ParamName = name;
    return DRXDBParam;
}

TDRXDBFieldSTR& TDRXQVQuery::FieldSTRByName(const QString& name)
{
    DRXDBFieldSTR.FieldName = name;
    return DRXDBFieldSTR;
}

// ---- connection ----

void TDRXQVQuery::SetConnection(TDRXCustomConnection* conn)
{
    Close();
    connection_ = conn;
    on_main_db_ = !conn || conn == Main_Db_Object;
}

void TDRXQVQuery::SetDatabaseName(const QString& name)
{
    if (!Main_Db_Object) return;
    if (TDRXQVDBConnection* c = Main_Db_Object->Connection_Named(name)) SetConnection(c);
}

QString TDRXQVQuery::GetDatabaseName() const
{
    if (auto* c = qobject_cast<TDRXQVDBConnection*>(connection_.data())) return c->databasename;
    return QString();
}

void TDRXQVQuery::SetDatabaseNumber(int number)
{
    if (!Main_Db_Object) return;
    if (TDRXQVDBConnection* c = Main_Db_Object->Connection_Of(number)) SetConnection(c);
}

int TDRXQVQuery::GetDatabaseNumber() const
{
    if (auto* c = qobject_cast<TDRXQVDBConnection*>(connection_.data())) return c->DataBase_Number;
    return -1;
}

// ---- row security ----

bool TDRXQVQuery::Find_security()
{
    const QString text = SQL.Text();
    static const QLatin1String marker("[$SECURITY=");
    const int start = text.indexOf(marker);
    if (start < 0) {
        security_sql_text.clear();
        Security_fld_name.clear();
        Security_profile = -1;
        Security_default_value = 0;
        security_default_value_is_set = false;
        return false;
    }
    const int close = text.indexOf(']', start);
    const QString inner = text.mid(start + marker.size(), close < 0 ? -1 : close - start - marker.size());
    const int fld = inner.indexOf(QLatin1String(",FLD="));
    Security_profile = Str_To_Int_Def(fld < 0 ? inner : inner.left(fld), -1);
    Security_fld_name = fld < 0 ? QString() : inner.mid(fld + 5);
    return true;
}

void TDRXQVQuery::set_security_sql(const QStringList* values, int default_value, bool default_is_set)
{
    Security_default_value = default_value;
    security_default_value_is_set = default_is_set;
    if (security_sql_text.isEmpty()) {
        const QString& f = Security_fld_name;
        if (!values) {
            if (!f.isEmpty()) security_sql_text = "((" + f + "> 0" + ") or (" + f + "<=0))";
        } else if (values->isEmpty()) {
            if (!f.isEmpty()) security_sql_text = "((" + f + "> 0" + ") and (" + f + "<0))";
        } else {
            // The numbers as parsed: a hexadecimal form never reaches the statement as written.
            QStringList numbers;
            for (const QString& v : *values) {
                int64_t n = 0;
                if (!Try_Str_To_Int64(v.trimmed(), n))
                    throw EDrxError(QStringLiteral("Row security value is not an integer: ") + v);
                numbers << QString::number(n);
            }
            QString t = QStringLiteral("(");
            for (int i = 0; i + 1 < numbers.size(); ++i) t += "(" + f + "=" + numbers[i] + ") or ";
            t += "(" + f + "=" + numbers.last() + "))";
            security_sql_text = t;
        }
    }
    const QString text = SQL.Text();
    const int start = text.indexOf(QLatin1String("[$SECURITY="));
    if (start < 0) return;
    const int close = text.indexOf(']', start);
    const QString replaced = text.left(start) + security_sql_text + (close < 0 ? QString() : text.mid(close + 1));
    SQL.SetText(replaced);
}

// ---- running ----

void TDRXQVQuery::Check_Active() const
{
    if (!active_) throw EDrxError(Name + QStringLiteral(": Cannot perform this operation on a closed dataset"));
}

void TDRXQVQuery::SetActive(bool active)
{
    if (active) Open();
    else Close();
}

void TDRXQVQuery::Close()
{
    if (!active_ && fields_.empty()) return;
    const bool was_active = active_;
    // A pending edit is dropped, also one whose Post failed; no row is announced.
    if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) state_ = TDataSet_State::Browse;
    if (active_) emit Before_Close();
    active_ = false;
    state_ = TDataSet_State::Inactive;
    fields_.clear();
    impl_->rows.clear();
    impl_->view.clear();
    impl_->cur = -1;
    impl_->bof = impl_->eof = true;
    impl_->exact_index.clear();
    impl_->upper_index.clear();
    impl_->first_of_name.clear();
    impl_->last_found = -1;
    impl_->db_index.reset();
    impl_->edit_row.clear();
    impl_->modified.clear();
    impl_->insert_at = -1;
    impl_->key_columns.clear();
    impl_->edit_table.clear();
    impl_->key_fields.clear();
    impl_->live = false;
    impl_->sort_field = -1;
    impl_->calc_cache.clear();
    ++impl_->version;
    if (was_active) emit Data_Closed();
}

void TDRXQVQuery::Open()
{
    Close();
    Prepare_Open();
    Run(true);
}

int TDRXQVQuery::ExecSQL()
{
    Close();
    Run(false);
    return rows_affected_;
}

TDRXCustomConnection& TDRXQVQuery::Run_Connection()
{
    // A further database that is gone is not replaced by the main one.
    if (!connection_ && !on_main_db_)
        throw EDb_Error(Name + QStringLiteral(": Connection is not open"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);
    if (!connection_ && Main_Db_Object) connection_ = Main_Db_Object;
    TDRXCustomConnection* conn = connection_.data();
    if (!conn)
        throw EDb_Error(Name + QStringLiteral(": Missing Connection or ConnectionString"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);
    // The embedded database's handle stands for its open state.
    const bool native = conn->Driver() == TDb_Driver::Sqlite_Native;
    impl_->run_handle = native ? conn->Sqlite_Native_Handle() : nullptr;
    if (native ? !impl_->run_handle : !conn->Connected())
        throw EDb_Error(Name + QStringLiteral(": Connection is not open"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);
    return *conn;
}

const TRun_Sql& TDRXQVQuery::Current_Run_Sql()
{
    if (!impl_->run_sql || impl_->run_sql->parsed != ParamCheck) impl_->run_sql = Run_Sql_Kept(SQL.Text(), ParamCheck);
    return *impl_->run_sql;
}

QStringList TDRXQVQuery::Describe()
{
    Close();
    Prepare_Open();
    TDRXCustomConnection* conn = &Run_Connection();
    const TRun_Sql& run = Current_Run_Sql();
    const QStringList& names = run.names;
    const QString& text = conn->Product() == TDb_Product::Sqlite ? run.sqlite_text : run.text;
    QStringList columns;
    if (conn->Driver() == TDb_Driver::Sqlite_Native) {
        sqlite3* const db = impl_->run_handle;
        conn->Apply_Command_Timeout(CommandTimeout);
        // A statement kept from an earlier run describes the same columns; the one prepared
        // here is kept for the open that follows.
        const bool reuse = run.sqlite_reusable;
        TSqlite_Stmt stmt = reuse ? conn->Take_Statement(db, text, run.sqlite_hash) : nullptr;
        if (!stmt) {
            QString error;
            stmt = Sqlite_Prepare(db, text, error);
            if (!stmt) throw EDb_Error(error, Name, SQL.Text(), QString::number(sqlite3_extended_errcode(db)));
            if (reuse) Prepared_Serials().Note(stmt.get());
        }
        const int count = sqlite3_column_count(stmt.get());
        for (int i = 0; i < count; ++i) columns << Sqlite_Column_Name(stmt.get(), i);
        if (reuse) conn->Keep_Statement(db, text, run.sqlite_hash, std::move(stmt));
    } else {
        QSqlQuery q(conn->Database());
        q.setForwardOnly(true);
        Prepare_Statement(q, *conn, text, CommandTimeout, Name, SQL.Text());
        // The driver describes the prepared statement's result: nothing runs.
        if (Odbc_Prepared_Columns(q, columns)) {
            if (columns.isEmpty())
                throw EDb_Error(Name + QStringLiteral(": the statement returns no rows"), Name, SQL.Text());
            return columns;
        }
        for (int i = 0; i < names.size(); ++i) {
            const TDRXParameter* p = FindParam(names[i]);
            q.bindValue(i, p && p->Value.isValid() ? Bind_Form(p->Value, p->DataType, conn->Product()) : QVariant());
        }
        if (!q.exec()) throw Db_Error_Of(q, Name, SQL.Text());
        if (!q.isSelect()) throw EDb_Error(Name + QStringLiteral(": the statement returns no rows"), Name, SQL.Text());
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) columns << rec.fieldName(i);
    }
    if (columns.isEmpty()) throw EDb_Error(Name + QStringLiteral(": the statement returns no rows"), Name, SQL.Text());
    return columns;
}

namespace {

std::function<void(const QString&)>& Statement_Hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

void Set_Statement_Hook(std::function<void(const QString& sql)> hook)
{
    Statement_Hook() = std::move(hook);
}

void TDRXQVQuery::Run(bool fetch)
{
    TDRXCustomConnection* conn = &Run_Connection();
    if (Statement_Hook()) Statement_Hook()(SQL.Text());
    const bool native = conn->Driver() == TDb_Driver::Sqlite_Native;
    sqlite3* const db = impl_->run_handle;

    // Held for the run: a hook called while rows are read may set another text.
    Current_Run_Sql();
    const std::shared_ptr<const TRun_Sql> run_sql = impl_->run_sql;
    const TRun_Sql& run = *run_sql;
    const QStringList& names = run.names;
    const QString& text = conn->Product() == TDb_Product::Sqlite ? run.sqlite_text : run.text;
    impl_->last_sql = text;
    // On the embedded database a statement run before is reused (a prepare costs more than
    // most of the statements).
    const bool reuse = native && run.sqlite_reusable && (!names.isEmpty() || run.literal_runs++ > 0);
    // The parameter of each placeholder: by its place when the parameters are those the text
    // made (Sql_Changed), else by its name.
    const bool by_place = run.unique_of.size() == static_cast<size_t>(names.size()) &&
                          params_.size() == static_cast<size_t>(run.unique_names.size()) &&
                          std::equal(params_.begin(), params_.end(), run.unique_names.begin(),
                                     [](const TDRXParameter& p, const QString& name) {
                                         return p.Name.constData() == name.constData();
                                     });
    const auto param_of = [&](int i) -> const TDRXParameter* {
        if (by_place) return &params_[static_cast<size_t>(run.unique_of[static_cast<size_t>(i)])];
        return FindParam(names[i]);
    };
    const auto value_of = [&](int i) {
        const TDRXParameter* p = param_of(i);
        return p && p->Value.isValid() ? Bind_Form(p->Value, p->DataType, conn->Product()) : QVariant();
    };
    const size_t width_extra = impl_->calc_defs.size();
    // Which database fields are the first of their name, when the columns tell it.
    const std::vector<TRun_Sql::TColumn>* db_first_of_name = nullptr;
    std::vector<TField_Class> classes;
    std::vector<bool> infer;
    int n = 0;
    // Fields: the class from the declared column type on SQLite, from the driver elsewhere.
    const auto add_field = [&](int i, const QString& name, const char* decl, TField_Class cls, int size) {
        if (decl) {
            cls = Class_Of_Decltype(decl);
            size = Size_Of_Decltype(decl);
        }
        infer[static_cast<size_t>(i)] = native && !decl;
        classes[static_cast<size_t>(i)] = cls;
        fields_.emplace_back(*this, i, name, cls, size, false);
        if (decl) fields_.back().Set_Date_Time_Kind(Kind_Of_Decltype(decl));
    };
    const auto start_fields = [&](int count) {
        n = count;
        impl_->db_field_count = n;
        if (!native) {
            infer.assign(static_cast<size_t>(n), false);
            classes.assign(static_cast<size_t>(n), TField_Class::Text);
        }
        fields_.reserve(static_cast<size_t>(n) + width_extra);
    };

    if (native) {
        // Straight on the connection's handle: the Qt driver's binding and row cache cost more
        // than most of the statements themselves.
        conn->Apply_Command_Timeout(CommandTimeout);
        TSqlite_Stmt stmt = reuse ? conn->Take_Statement(db, text, run.sqlite_hash) : nullptr;
        if (!stmt) {
            QString error;
            stmt = Sqlite_Prepare(db, text, error);
            if (!stmt) throw EDb_Error(error, Name, SQL.Text(), QString::number(sqlite3_extended_errcode(db)));
            if (reuse) Prepared_Serials().Note(stmt.get());
        }
        sqlite3_stmt* st = stmt.get();
        // Back to the connection after the run, also after a failure: reset, it runs again
        // like a fresh one.
        struct TKeep_Statement {
            TDRXCustomConnection* conn;
            sqlite3* db;
            const QString& text;
            size_t hash;
            TSqlite_Stmt* stmt;
            ~TKeep_Statement()
            {
                if (stmt && *stmt) conn->Keep_Statement(db, text, hash, std::move(*stmt));
            }
        } keep{conn, db, text, run.sqlite_hash, reuse ? &stmt : nullptr};
        if (sqlite3_bind_parameter_count(st) != static_cast<int>(names.size()))
            throw EDb_Error(QStringLiteral("Parameter count mismatch"), Name, SQL.Text());
        for (int i = 0; i < names.size(); ++i) {
            const TDRXParameter* p = param_of(i);
            const int bound =
                p && p->Value.isValid() ? Sqlite_Bind_Param(st, i + 1, *p) : sqlite3_bind_null(st, i + 1);
            if (bound != SQLITE_OK)
                throw EDb_Error(Sqlite_Error_Text(db, QStringLiteral("Unable to bind parameters")), Name, SQL.Text());
        }
        int rc = sqlite3_step(st);
        const auto check_step = [&] {
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) return;
            const QString error = Sqlite_Error_Text(db, QStringLiteral("Unable to fetch row"));
            const int code = sqlite3_extended_errcode(db);
            sqlite3_reset(st);
            throw EDb_Error(error, Name, SQL.Text(), QString::number(code));
        };
        check_step();
        const int columns = sqlite3_column_count(st);
        rows_affected_ = columns > 0 ? 0 : sqlite3_changes(db);
        if (!fetch) return;
        if (columns == 0) throw EDb_Error(Name + QStringLiteral(": the statement returns no rows"), Name, SQL.Text());
        start_fields(columns);
        // The columns as worked out on the text's last run, while SQLite names the same ones
        // (a schema change compiles the statement again, maybe with other columns).
        std::vector<TRun_Sql::TColumn>& cols = run.columns;
        // A kept statement that SQLite has not compiled again since its columns were checked
        // has them still.
        const quint64 serial = reuse ? Prepared_Serials().Of(st) : 0;
        const int reprepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        const bool checked = serial != 0 && serial == run.columns_serial && reprepared == run.columns_reprepared &&
                             cols.size() == static_cast<size_t>(n);
        bool same = checked || cols.size() == static_cast<size_t>(n);
        for (int i = 0; i < n && same && !checked; ++i) {
            const TRun_Sql::TColumn& c = cols[static_cast<size_t>(i)];
            const char* name = sqlite3_column_name(st, i);
            const char* decl = sqlite3_column_decltype(st, i);
            same = name && c.raw_name == name && (decl ? c.has_decl && c.decl == decl : !c.has_decl);
        }
        if (!same) {
            cols.assign(static_cast<size_t>(n), TRun_Sql::TColumn());
            for (int i = 0; i < n; ++i) {
                TRun_Sql::TColumn& c = cols[static_cast<size_t>(i)];
                const char* decl = sqlite3_column_decltype(st, i);
                c.raw_name = QByteArray(sqlite3_column_name(st, i));
                c.has_decl = decl != nullptr;
                if (decl) {
                    c.decl = QByteArray(decl);
                    c.cls = Class_Of_Decltype(decl);
                    c.size = Size_Of_Decltype(decl);
                }
                c.name = Sqlite_Column_Name(st, i);
            }
            auto index = std::make_shared<QHash<QString, int>>();
            index->reserve(n);
            for (int i = 0; i < n; ++i) {
                TRun_Sql::TColumn& c = cols[static_cast<size_t>(i)];
                c.first_of_name = !index->contains(c.name);
                if (c.first_of_name) index->insert(c.name, i);
            }
            run.column_index = std::move(index);
        }
        run.columns_serial = serial;
        run.columns_reprepared = reprepared;
        impl_->db_index = run.column_index;
        for (int i = 0; i < n; ++i) {
            const TRun_Sql::TColumn& c = cols[static_cast<size_t>(i)];
            fields_.emplace_back(*this, i, c.name, c.cls, c.size, false);
            if (c.has_decl) fields_.back().Set_Date_Time_Kind(Kind_Of_Decltype(c.decl.constData()));
        }
        db_first_of_name = &cols;
        const size_t width = static_cast<size_t>(n) + width_extra;
        while (rc == SQLITE_ROW) {
            TRow row;
            row.reserve(width);
            for (int i = 0; i < n; ++i) Add_Sqlite_Field(row, st, i, cols[static_cast<size_t>(i)].cls);
            row.resize(width);
            impl_->rows.push_back(std::move(row));
            rc = sqlite3_step(st);
        }
        check_step();
    } else {
        QSqlQuery q(conn->Database());
        q.setForwardOnly(true);
        Prepare_Statement(q, *conn, text, CommandTimeout, Name, SQL.Text());
        for (int i = 0; i < names.size(); ++i) q.bindValue(i, value_of(i));
        if (!q.exec()) throw Db_Error_Of(q, Name, SQL.Text());
        rows_affected_ = q.isSelect() ? 0 : q.numRowsAffected();
        if (!fetch) return;
        if (!q.isSelect()) throw EDb_Error(Name + QStringLiteral(": the statement returns no rows"), Name, SQL.Text());
        const QSqlRecord rec = q.record();
        start_fields(rec.count());
        for (int i = 0; i < n; ++i) {
            const QSqlField f = rec.field(i);
            TField_Class cls = TField_Class::Text;
            if (!Class_Of_Meta(f.metaType().id(), cls)) cls = TField_Class::Text;
            add_field(i, rec.fieldName(i), nullptr, cls, cls == TField_Class::Text && f.length() > 0 ? f.length() : 0);
            if (f.metaType().id() == QMetaType::QDate) fields_.back().Set_Date_Time_Kind(TDate_Time_Kind::Date);
            if (f.metaType().id() == QMetaType::QTime) fields_.back().Set_Date_Time_Kind(TDate_Time_Kind::Time);
        }
        const size_t width = static_cast<size_t>(n) + width_extra;
        const bool sqlite_dates = conn->Product() == TDb_Product::Sqlite;
        while (q.next()) {
            TRow row;
            row.reserve(width);
            for (int i = 0; i < n; ++i) {
                row.push_back(q.value(i));
                const TField_Class cls = classes[static_cast<size_t>(i)];
                Normalise_In_Place(row.back(), cls);
                if (sqlite_dates && cls == TField_Class::DateTime && !row.back().isValid())
                    row.back() = Odbc_Sqlite_Day_Number(q, i);
            }
            row.resize(width);
            impl_->rows.push_back(std::move(row));
        }
        if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
            throw Db_Error_Of(q, Name, SQL.Text());
    }

    for (const TImpl::TCalc_Def& d : impl_->calc_defs) {
        fields_.emplace_back(*this, static_cast<int>(fields_.size()), d.name, d.cls, d.size, true);
        fields_.back().Set_Lookup(d.lookup);
        fields_.back().Set_Date_Time_Kind(d.kind);
    }
    impl_->first_of_name.assign(fields_.size(), false);
    if (fields_.size() > TImpl::Scanned_Fields) {
        for (const TField& f : fields_) {
            if (!impl_->exact_index.contains(f.FieldName())) {
                impl_->exact_index.insert(f.FieldName(), f.Index());
                impl_->first_of_name[static_cast<size_t>(f.Index())] = true;
            }
            const QString up = f.FieldName().toUpper();
            if (!impl_->upper_index.contains(up)) impl_->upper_index.insert(up, f.Index());
        }
    } else {
        size_t known = 0;
        if (db_first_of_name && db_first_of_name->size() == static_cast<size_t>(n)) {
            for (; known < static_cast<size_t>(n); ++known) impl_->first_of_name[known] = (*db_first_of_name)[known].first_of_name;
        }
        for (size_t i = known; i < fields_.size(); ++i) {
            bool first = true;
            for (size_t j = 0; j < i && first; ++j) first = fields_[j].FieldName() != fields_[i].FieldName();
            impl_->first_of_name[i] = first;
        }
    }

    // Columns without a declared type (expressions) take the class of their values.
    for (int i = 0; i < n; ++i) {
        if (db_first_of_name ? (*db_first_of_name)[static_cast<size_t>(i)].has_decl : !infer[static_cast<size_t>(i)])
            continue;
        bool any_double = false, any_int = false, any_text = false;
        for (const TRow& r : impl_->rows) {
            const QVariant& v = r[static_cast<size_t>(i)];
            if (!v.isValid()) continue;
            if (v.typeId() == QMetaType::Double) any_double = true;
            else if (v.typeId() == QMetaType::LongLong) any_int = true;
            else any_text = true;
        }
        TField_Class cls = TField_Class::Text;
        if (!any_text && any_double) cls = TField_Class::Float;
        else if (!any_text && any_int) cls = TField_Class::Integer;
        fields_[static_cast<size_t>(i)].Set_Class(cls);
    }

    active_ = true;
    impl_->live = RequestLive;
    state_ = TDataSet_State::Browse;
    Rebuild_View();
    emit Data_Opened();
}

void TDRXQVQuery::Rebuild_View()
{
    ++impl_->version;
    impl_->view.clear();
    impl_->view.reserve(impl_->rows.size());
    const bool use_filter = filtered_ && impl_->filter;
    for (size_t i = 0; i < impl_->rows.size(); ++i) {
        if (use_filter && !impl_->filter->Matches(TQuery_Filter_Row(*this, impl_->rows[i]))) continue;
        impl_->view.push_back(static_cast<int>(i));
    }
    Sort_View();
    impl_->cur = impl_->view.empty() ? -1 : 0;
    impl_->bof = true;
    impl_->eof = impl_->view.empty();
    Row_Changed();
    emit Rows_Changed();
    Scrolled();
}

void TDRXQVQuery::Scrolled()
{
    emit Row_Moved();
    if (!AfterScroll) return;
    // A copy: the handler may replace itself.
    const std::function<void(TDRXQVQuery&)> handler = AfterScroll;
    handler(*this);
}

void TDRXQVQuery::Set_OnChange(const QString& field_name, std::function<void(TField&)> handler)
{
    const QString key = field_name.toUpper();
    if (handler) impl_->change_handlers.insert(key, std::move(handler));
    else impl_->change_handlers.remove(key);
}

void TDRXQVQuery::Field_Changed(TField& field)
{
    emit Field_Written(field.Index());
    if (impl_->change_handlers.isEmpty()) return;
    const auto it = impl_->change_handlers.constFind(field.FieldName().toUpper());
    if (it == impl_->change_handlers.constEnd()) return;
    // A copy: the handler may replace itself.
    const std::function<void(TField&)> handler = it.value();
    handler(field);
}

void TDRXQVQuery::Row_Changed()
{
    if (impl_->calc_defs.empty() || !impl_->Current_Row()) return;
    if (impl_->has_lookup) Calc_Lookup_Fields();
    if (!OnCalcFields || !impl_->has_calculated) return;
    // Every visit computes the calculated fields from empty (the lookup ones are already done):
    // a field that reads a later one must not see the last visit's value.
    TRow& row = *impl_->Current_Row();
    const size_t first = static_cast<size_t>(impl_->db_field_count);
    for (size_t k = 0; k < impl_->calc_defs.size(); ++k)
        if (!impl_->calc_defs[k].lookup && row[first + k].isValid()) row[first + k].clear();
    const TDataSet_State saved = state_;
    state_ = TDataSet_State::CalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        state_ = saved;
        throw;
    }
    state_ = saved;
}

void TDRXQVQuery::SetFilter(const QString& filter)
{
    if (active_) Check_Browse_Mode();
    filter_ = filter;
    impl_->filter = filter.trimmed().isEmpty() ? nullptr : TFilter_Expression::Parse(filter);
    if (active_) Rebuild_View();
}

void TDRXQVQuery::SetFiltered(bool on)
{
    if (active_) Check_Browse_Mode();
    filtered_ = on;
    if (active_) Rebuild_View();
}

void TDRXQVQuery::Add_Calculated_Field(const QString& name, TField_Class cls, int size, TDate_Time_Kind kind)
{
    TImpl::TCalc_Def d;
    d.name = name;
    d.cls = cls;
    d.size = size;
    d.kind = kind;
    impl_->calc_defs.push_back(std::move(d));
    impl_->has_calculated = true;
}

// ---- navigation ----

void TDRXQVQuery::First()
{
    Check_Active();
    Check_Browse_Mode();
    impl_->cur = impl_->view.empty() ? -1 : 0;
    impl_->bof = true;
    impl_->eof = impl_->view.empty();
    Row_Changed();
    Scrolled();
}

void TDRXQVQuery::Next()
{
    Check_Active();
    Check_Browse_Mode();
    if (impl_->view.empty() || impl_->cur + 1 >= static_cast<int>(impl_->view.size())) {
        impl_->eof = true;
        return;
    }
    ++impl_->cur;
    impl_->bof = false;
    impl_->eof = false;
    Row_Changed();
    Scrolled();
}

void TDRXQVQuery::Prior()
{
    Check_Active();
    Check_Browse_Mode();
    if (impl_->cur <= 0) {
        impl_->bof = true;
        return;
    }
    --impl_->cur;
    impl_->bof = false;
    impl_->eof = false;
    Row_Changed();
    Scrolled();
}

void TDRXQVQuery::Last()
{
    Check_Active();
    Check_Browse_Mode();
    impl_->cur = static_cast<int>(impl_->view.size()) - 1;
    impl_->eof = true;
    impl_->bof = impl_->view.empty();
    Row_Changed();
    Scrolled();
}

bool TDRXQVQuery::Eof() const
{
    return !active_ || impl_->eof;
}

bool TDRXQVQuery::Bof() const
{
    return !active_ || impl_->bof;
}

int TDRXQVQuery::RecordCount() const
{
    return active_ ? static_cast<int>(impl_->view.size()) : 0;
}

int TDRXQVQuery::RecNo() const
{
    return active_ && impl_->cur >= 0 ? impl_->cur + 1 : 0;
}

void TDRXQVQuery::SetRecNo(int rec_no)
{
    Check_Active();
    Check_Browse_Mode();
    if (rec_no < 1 || rec_no > static_cast<int>(impl_->view.size())) return;
    impl_->cur = rec_no - 1;
    impl_->bof = false;
    impl_->eof = false;
    Row_Changed();
    Scrolled();
}

// ---- fields ----

TField& TDRXQVQuery::Fields(int index) const
{
    if (index < 0 || index >= FieldCount()) throw EDrxError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return fields_[static_cast<size_t>(index)];
}

TField* TDRXQVQuery::FindField(const QString& name) const
{
    // Code reads the fields of a row mostly in their order: the one after the last found first.
    TImpl& d = *impl_;
    const int count = FieldCount();
    const qsizetype size = name.size();
    const QChar* const chars = name.constData();
    auto same = [&](int i) __attribute__((always_inline)) {
        const QString& n = fields_[static_cast<size_t>(i)].FieldName();
        return n.size() == size && d.first_of_name[static_cast<size_t>(i)] &&
               (n.constData() == chars ||
                std::memcmp(n.constData(), chars, static_cast<size_t>(size) * sizeof(QChar)) == 0);
    };
    if (count > 0) {
        const int next = d.last_found + 1 < count ? d.last_found + 1 : 0;
        if (same(next)) {
            d.last_found = next;
            return &fields_[static_cast<size_t>(next)];
        }
        if (d.last_found >= 0 && same(d.last_found)) return &fields_[static_cast<size_t>(d.last_found)];
    }
    int& guess = d.guess[(reinterpret_cast<quintptr>(name.constData()) >> 3) % TImpl::Guess_Slots];
    if (guess < count && same(guess)) {
        d.last_found = guess;
        return &fields_[static_cast<size_t>(guess)];
    }
    if (static_cast<size_t>(count) <= TImpl::Scanned_Fields) {
        // Few fields: a scan costs less than building an index on every open.
        int found = -1;
        int scan_from = 0;
        if (d.db_index) {
            // The database fields by the statement's index, then the calculated ones.
            if (const auto it = d.db_index->constFind(name); it != d.db_index->constEnd()) found = *it;
            scan_from = d.db_field_count;
        }
        for (int i = scan_from; i < count && found < 0; ++i)
            if (same(i)) found = i;
        if (found < 0) {
            QString up;
            for (int i = 0; i < count && found < 0; ++i)
                if (Same_Field_Name(fields_[static_cast<size_t>(i)].FieldName(), name, up)) found = i;
        }
        if (found < 0) return nullptr;
        d.last_found = found;
        guess = found;
        return &fields_[static_cast<size_t>(found)];
    }
    auto it = d.exact_index.constFind(name);
    if (it == d.exact_index.constEnd()) {
        it = d.upper_index.constFind(name.toUpper());
        if (it == d.upper_index.constEnd()) return nullptr;
    }
    d.last_found = *it;
    guess = *it;
    return &fields_[static_cast<size_t>(*it)];
}

TField& TDRXQVQuery::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f) throw EDrxError(Name + QStringLiteral(": Field '") + name + QStringLiteral("' not found"));
    return *f;
}

QStringList TDRXQVQuery::FieldNames() const
{
    QStringList names;
    for (const TField& f : fields_) names << f.FieldName();
    return names;
}

namespace {
const QVariant Null_Value;
}  // namespace

const QVariant& TDRXQVQuery::Current_Value_Ref(int field_index) const
{
    const QVariant& null_value = Null_Value;
    if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) {
        if (field_index >= 0 && field_index < static_cast<int>(impl_->edit_row.size()))
            return impl_->edit_row[static_cast<size_t>(field_index)];
        return null_value;
    }
    const TRow* row = impl_->Current_Row();
    if (!row || field_index < 0 || field_index >= static_cast<int>(row->size())) return null_value;
    return (*row)[static_cast<size_t>(field_index)];
}

QVariant TDRXQVQuery::Current_Value(int field_index) const
{
    return Current_Value_Ref(field_index);
}

QVariant TDRXQVQuery::Row_Value(int view_row, int field_index)
{
    TImpl& d = *impl_;
    if (!active_ || view_row < 0 || view_row >= static_cast<int>(d.view.size())) return QVariant();
    if (field_index < 0 || field_index >= static_cast<int>(fields_.size())) return QVariant();
    if (field_index < d.db_field_count) {
        if (state_ == TDataSet_State::Edit && view_row == d.cur)
            return d.edit_row[static_cast<size_t>(field_index)];
        return d.rows[static_cast<size_t>(d.view[static_cast<size_t>(view_row)])][static_cast<size_t>(field_index)];
    }
    const int storage = d.view[static_cast<size_t>(view_row)];
    const size_t calc = static_cast<size_t>(field_index - d.db_field_count);
    auto it = d.calc_cache.constFind(storage);
    if (it == d.calc_cache.constEnd()) {
        // The row is made current for the hook alone, in Browse, so that it reads the row as
        // stored; then the cursor, the state and the pending edit are as they were.
        const int saved = d.cur;
        const bool bof = d.bof, eof = d.eof;
        const TDataSet_State state = state_;
        TRow values(d.calc_defs.size());
        state_ = TDataSet_State::Browse;
        d.cur = view_row;
        try {
            Row_Changed();
            const TRow& row = d.rows[static_cast<size_t>(storage)];
            for (size_t k = 0; k < values.size(); ++k) values[k] = row[static_cast<size_t>(d.db_field_count) + k];
        } catch (const std::exception& e) {
            values.assign(d.calc_defs.size(), QVariant());
            Write_Log(Name + QStringLiteral(": calculated fields of row ") + QString::number(view_row + 1) +
                      QStringLiteral(" not shown: ") + Exception_Text(e));
        } catch (...) {
            values.assign(d.calc_defs.size(), QVariant());
            Write_Log(Name + QStringLiteral(": calculated fields of row ") + QString::number(view_row + 1) +
                      QStringLiteral(" not shown: unknown error"));
        }
        d.cur = saved;
        d.bof = bof;
        d.eof = eof;
        state_ = state;
        it = d.calc_cache.insert(storage, std::move(values));
    }
    return calc < it->size() ? (*it)[calc] : QVariant();
}

QVariant* TDRXQVQuery::Written_Value(int field_index)
{
    const TField& f = fields_[static_cast<size_t>(field_index)];
    if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) {
        if (f.Calculated())
            throw EDrxError(Name + QStringLiteral(": Field '") + f.FieldName() + QStringLiteral("' cannot be modified"));
        impl_->modified[static_cast<size_t>(field_index)] = true;
        return &impl_->edit_row[static_cast<size_t>(field_index)];
    }
    if (state_ == TDataSet_State::CalcFields && f.Calculated()) {
        TRow* row = impl_->Current_Row();
        return row ? &(*row)[static_cast<size_t>(field_index)] : nullptr;
    }
    throw EDrxError(Name + QStringLiteral(": Dataset not in edit or insert mode"));
}

void TDRXQVQuery::Set_Current_Value(int field_index, const QVariant& value)
{
    if (QVariant* slot = Written_Value(field_index)) *slot = value;
}

void TDRXQVQuery::Set_Current_Value(int field_index, QVariant&& value)
{
    if (QVariant* slot = Written_Value(field_index)) *slot = std::move(value);
}

// ---- table ----

TDRXQVTable::TDRXQVTable(QObject* owner) : TDRXQVQuery(owner)
{
    RequestLive = true;
}

void TDRXQVTable::Prepare_Open()
{
    if (SQL.Text().isEmpty() || !SQL.Text().endsWith(TableName))
        SQL.SetText(QStringLiteral("select * from ") + TableName);
    Edit_Table_Name = TableName;
}
