#include "general_routines.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/debug_services.h"
#include "foundation/util/format_settings.h"
#include "foundation/util/native_path.h"
#include "foundation/util/whole_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

std::unique_ptr<TOwned_String_List<TMyTrn_Calc_Fld_Obj>> Calc_Fld_Trn_List;

namespace {

constexpr int No_Number = -99999999;
constexpr int Values_Line_Length = 253;
constexpr double Ready_Age_Days = 0.00002;

bool Is_Digit(QChar c)
{
    return c >= '0' && c <= '9';
}

bool Is_Hex_Letter(QChar c)
{
    return c >= 'A' && c <= 'F';
}

QString Clean_Number(const QString& text, bool with_separator)
{
    const QChar sep = Format_Settings().DecimalSeparator;
    QString out;
    if (text.startsWith('$')) {
        out += '$';
        for (int i = 1; i < text.size(); ++i) {
            const QChar c = text[i];
            if (Is_Digit(c) || Is_Hex_Letter(c) || (with_separator && c == sep)) out += c;
        }
        return out;
    }
    for (const QChar c : text)
        if (Is_Digit(c) || c == '-' || (with_separator && c == sep)) out += c;
    return out;
}

// Blanks and control characters at either end, as the platform's Trim.
QString Trim(const QString& s)
{
    int b = 0, e = s.size();
    while (b < e && s[b] <= ' ') ++b;
    while (e > b && s[e - 1] <= ' ') --e;
    return s.mid(b, e - b);
}

// The items of a list in which each item is followed by a comma; a rest that is not blank
// after the last comma counts as an item.
QStringList Split_Items(const QString& items)
{
    QStringList out;
    int from = 0;
    for (int comma = items.indexOf(','); comma >= 0; comma = items.indexOf(',', from)) {
        out << Trim(items.mid(from, comma - from));
        from = comma + 1;
    }
    const QString rest = Trim(items.mid(from));
    if (!rest.isEmpty()) out << rest;
    return out;
}

QString Translated_Field_Name(int table_number, const QString& name)
{
    if (!Calc_Fld_Trn_List) return name;
    const TMyTrn_Calc_Fld_Obj* entry = Calc_Fld_Trn_List->Find(QString::number(table_number) + name);
    return entry ? entry->Calc_Name : name;
}

void Build_Vars(const QString& items, int table_number, TDRXQVQuery& dataset, QVariantList& values, bool raw,
                QList<TVar_Source>* sources)
{
    values.clear();
    if (sources) sources->clear();
    for (const QString& item : Split_Items(items)) {
        if (item.startsWith('[')) {
            if (sources) *sources << TVar_Source::Bracketed;
            if (item.startsWith(QLatin1String("[%"))) {
                values << Expand_Sql_Macros(item);
                continue;
            }
            const QString literal = item.size() >= 2 ? item.mid(1, item.size() - 2) : QString();
            const int number = raw ? Str_To_Int_Def(literal, No_Number) : No_Number;
            values << (number == No_Number ? literal : QString::number(number));
            continue;
        }
        const TField& field = dataset.FieldByName(Translated_Field_Name(table_number, item));
        if (sources)
            *sources << (field.Class() == TField_Class::DateTime ? TVar_Source::Date_Field : TVar_Source::Other_Field);
        switch (field.Class()) {
        case TField_Class::Text:
            values << (raw ? field.AsString() : QStringLiteral("\"") + field.AsString());
            break;
        case TField_Class::Integer:
            values << QString::number(field.AsLargeInt());
            break;
        case TField_Class::Float:
            values << Float_To_Str(field.AsFloat());
            break;
        case TField_Class::DateTime:
            values << (raw ? Float_To_Str(field.AsDateTime()) : Db_Trn_Sql_Date(field.AsDateTime(), 0));
            break;
        case TField_Class::Boolean:
        case TField_Class::Blob:
            values << QVariant();
            break;
        }
    }
}

// A file-name mask: "*" any run of characters, "?" one character, without regard to case.
bool Mask_Matches(const QString& mask, const QString& name)
{
    int m = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (m < mask.size() && (mask[m] == '?' || mask[m].toUpper() == name[n].toUpper())) {
            ++m;
            ++n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

QString Clean_Float_Str(const QString& text)
{
    return Clean_Number(text, true);
}

QString Clean_Int_Str(const QString& text)
{
    return Clean_Number(text, false);
}

double Str_To_Float_Def(const QString& text, double def)
{
    if (text.isEmpty()) return def;
    try {
        const QChar sep = Format_Settings().DecimalSeparator;
        QString kept;
        for (const QChar c : text)
            if (Is_Digit(c) || c == '-' || c == sep) kept += c;
        double value = 0;
        return Try_Str_To_Float(kept, value) ? value : def;
    } catch (...) {
        Write_Log(QStringLiteral("Str_To_Float_Def: conversion failed, default used: ") + text);
        return def;
    }
}

void Str_To_Var_Array(const QString& text, const QString& separator, QVariantList& values)
{
    values.clear();
    QList<int> starts;  // where each piece begins
    QList<int> ends;
    int from = 0;
    if (!separator.isEmpty()) {
        for (int at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
            starts << from;
            ends << at;
            from = at + separator.size();
        }
    }
    if (from < text.size()) {
        starts << from;
        ends << text.size();
    }
    Debug_Msg(QString::number(starts.size()));
    for (int i = 0; i < starts.size(); ++i) {
        Debug_Msg(text.mid(starts[i]));
        values << text.mid(starts[i], ends[i] - starts[i]);
    }
    Debug_Msg(QStringLiteral("End Of Vars"));
}

void Build_Vars_Array(const QString& items, int table_number, TDRXQVQuery& dataset, QVariantList& values)
{
    Build_Vars(items, table_number, dataset, values, false, nullptr);
}

void Build_Vars_Array_Raw(const QString& items, int table_number, TDRXQVQuery& dataset, QVariantList& values,
                          QList<TVar_Source>* sources)
{
    Build_Vars(items, table_number, dataset, values, true, sources);
}

void Load_Values_Lines(QStringList& memo, int table_id)
{
    memo.clear();
    if (table_id == 0) return;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select DATA from ZUVALUES where TABLEID = :T order by LINEID"));
    q.ParamByName(QStringLiteral("T")).SetAsInteger(table_id);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString data = Trim_Right(q.FieldByName(QStringLiteral("DATA")).AsString());
        memo << Trim_Right(data.left(Values_Line_Length)) + QLatin1Char(' ');
    }
}

QString Format_Date_Digits(const QString& format, TDateTime date)
{
    if (!format.isEmpty()) return Format_Date_Time(format, date);
    return QString::number(Year_Of(date)) + Two_Digit_Month(date) + Two_Digit_Day(date);
}

QString Format_Time_Digits(const QString& format, TDateTime time)
{
    if (!format.isEmpty()) return Format_Date_Time(format, Time_Of(time));
    return Two_Digit_Hour(time) + Two_Digit_Minute(time) + Two_Digit_Second(time);
}

double Calc_Unit_Ratio(int from_unit, int to_unit, int64_t& numerator, int64_t& denominator)
{
    numerator = 1;
    denominator = 1;
    if (from_unit == to_unit) return 1.0;
    constexpr int Units_Table = 301;
    int m1 = 0, d1 = 0, m2 = 0, d2 = 0;
    if (!Get_Int_Fld(Units_Table, from_unit, QStringLiteral("RATIO_MUL"), m1)
        || !Get_Int_Fld(Units_Table, from_unit, QStringLiteral("RATIO_DIV"), d1)
        || !Get_Int_Fld(Units_Table, to_unit, QStringLiteral("RATIO_MUL"), m2)
        || !Get_Int_Fld(Units_Table, to_unit, QStringLiteral("RATIO_DIV"), d2))
        return 1.0;
    numerator = int64_t(m1) * d2;
    denominator = int64_t(d1) * m2;
    if (numerator == 0 || denominator == 0) return 1.0;
    return double(m1) / d1 / m2 * d2;
}

bool Match_Mask(const QString& mask, const QString& text)
{
    if (mask.size() > text.size()) return false;
    for (int i = 0; i < mask.size(); ++i)
        if (mask[i] != u'?' && mask[i] != text[i]) return false;
    return true;
}

QString Find_Ready_File(const QString& folder, const QString& mask)
{
    return Find_Ready_Files(folder, mask).join(',');
}

namespace {

// Walks the folder's ready names (unsorted) until the visitor says stop.
template <typename Fn>
void For_Ready_Names(const QString& folder, const QString& mask, Fn&& visit)
{
    const QString path = Resolve_Path(folder);
    const QString dir = path.isEmpty() ? QStringLiteral(".") : path;
    if (!QFileInfo(dir).isDir()) return;
    // Windows has no hidden dot files, so they are ordinary names here; only a file still
    // being written is not taken.
    const QDir::Filters filters = mask.isEmpty()
        ? QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot
        : QDir::Files | QDir::Hidden;
    const bool every_name = mask.isEmpty() || mask == QLatin1String("*.*");
    const TDateTime ready_before = Now() - Ready_Age_Days;
    QDirIterator it(dir, filters);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.size() <= 4 || Is_Partial_File_Name(name)) continue;
        if (!every_name && !Mask_Matches(mask, name)) continue;
        if (From_QDateTime(it.fileInfo().lastModified()) >= ready_before) continue;
        if (!visit(name)) return;
    }
}

}  // namespace

QStringList Find_Ready_Files(const QString& folder, const QString& mask)
{
    QStringList names;
    For_Ready_Names(folder, mask, [&names](const QString& name) {
        names << name;
        return true;
    });
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool Has_Ready_File(const QString& folder, const QString& mask)
{
    bool any = false;
    For_Ready_Names(folder, mask, [&any](const QString&) {
        any = true;
        return false;
    });
    return any;
}

bool File_Can_Open(const QString& file_name)
{
    const QString path = Resolve_Path(file_name);
    // Regular files only: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    f.close();
    return true;
}
