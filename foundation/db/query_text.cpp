/*
 * Turns a statement text with named parameters into the form that is run, and keeps the parameter
 * values and the row security condition that go with it. Each change through TSql_Lines ends in
 * Sql_Changed, which closes the query, takes the run form from a cache per thread and rebuilds the
 * parameter list, carrying values over by name. Setters and getters then reach a parameter through
 * one shared facade that looks it up by name on each use. Row security works on the text itself:
 * Find_security reads the marker, then set_security_sql puts a condition in its place, which runs
 * through the same change path.
 */
#include "query.h"

#include "query_impl.h"
#include "sqlite_functions.h"
#include "sql_literal.h"

#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <cmath>
#include <memory>

// ---- parameters in the text ----

QString Parse_Sql_Params(const QString& sql, QStringList& names)
{
    // Each parameter becomes one "?" and its name goes to names in text order, repeats included:
    // "A=:ID or B=:ID" gives "A=? or B=?" with ID twice. The position in names is thus the
    // position of the placeholder.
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
        // Quoted stretches are stepped over whole, so a colon inside one starts no parameter. They
        // reach out later, with the next piece copied from copied onwards.
        if (const int end = Quoted_Text_End(sql, i); end > i) {
            i = end;
            continue;
        }
        // A doubled colon stands for one plain colon: the first is copied, the second skipped.
        // This test must come before the parameter test, or the second colon of "::X" could be
        // taken as the start of a parameter.
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            out += all.mid(copied, i + 1 - copied);
            i += 2;
            copied = i;
            continue;
        }
        // A colon right behind a name character is plain text, so 12:30 stays as it is.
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

// ---- SQL lines ----

const QStringList& TSql_Lines::Lines() const
{
    if (!split_) {
        // Splitting an empty string would give one empty line, so an empty text is answered with
        // an empty list instead.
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
    // Comes last, since Sql_Changed reads the new text back through SQL.Text().
    owner_.Sql_Changed();
}

void TSql_Lines::Add(const QString& line)
{
    // An empty text is no line, so the first line added stands alone. Lines not split yet are
    // split from the text when asked for (a line of several stays one).
    // A plain first line is not split: the text says the same (statements are mostly only run).
    const bool plain = !line.isEmpty() && !line.contains(QLatin1Char('\n'));
    // The lines so far must be split before the text grows. Split afterwards, an added line that
    // holds a line feed would fall apart into several.
    if (!split_ && !plain) Lines();
    const bool first = split_ ? lines_.isEmpty() : text_.isEmpty();
    if (first) {
        text_ = line;
        lines_.clear();
        // An empty first line has to be recorded in lines_, as the text alone can't show it:
        // Add("") and then Add("x") gives the text "\nx" and two lines.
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

namespace {

// Parameter names match without regard to case. ASCII names (all the system's) are told apart
// without the Unicode case folding, which costs more than the rest of a short statement.
bool Same_Param_Name(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        // Beyond ASCII the bit trick below does not hold, so the whole names are compared by
        // Unicode rules.
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        // Setting bit 0x20 turns A (0x41) into a (0x61), but also @ (0x40) into ` (0x60). The
        // range test after it lets only letters pass as equal.
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
    }
    return true;
}

// The run form of a statement text, kept per thread: jobs set the same texts again and again.
std::shared_ptr<const TRun_Sql> Run_Sql_Kept(const QString& sql, bool parse)
{
    // One cache for each value of parse, because the same text has a different run form with and
    // without parameters.
    static thread_local QHash<QString, std::shared_ptr<const TRun_Sql>> kept[2];
    QHash<QString, std::shared_ptr<const TRun_Sql>>& cache = kept[parse ? 1 : 0];
    if (const auto it = cache.constFind(sql); it != cache.constEnd()) return *it;
    auto r = std::make_shared<TRun_Sql>();
    r->parsed = parse;
    if (parse) {
        r->text = Parse_Sql_Params(sql, r->names);
        // unique_of leads from each placeholder to its parameter: the names A, B, a give the
        // unique names A, B and the indexes 0, 1, 0. One value set by name so serves every place
        // it is used.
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
    // Queries still holding a dropped entry keep it alive through their shared_ptr.
    if (cache.size() >= 2000) cache.clear();  // texts built with literals do not pile up
    cache.insert(sql, r);
    return r;
}

}  // namespace

// ---- the text as run, its parameters ----

void TDRXQVQuery::Sql_Changed()
{
    Close();
    impl_->run_sql.reset();
    // With ParamCheck off, params_ stays as it was and Current_Run_Sql fetches the unparsed form
    // when it is needed.
    if (!ParamCheck) return;
    impl_->run_sql = Run_Sql_Kept(SQL.Text(), true);
    std::vector<TDRXParameter> fresh;
    fresh.reserve(static_cast<size_t>(impl_->run_sql->unique_names.size()));
    for (const QString& name : impl_->run_sql->unique_names) {
        TDRXParameter np;
        // params_ must still be the old list here, as FindParam searches it. A parameter that is
        // also in the new text keeps its value and type, others are dropped.
        if (!params_.empty())
            if (TDRXParameter* old = FindParam(name)) np = *old;
        // The copy carries the old spelling, so the name is set again from the new text.
        np.Name = name;
        fresh.push_back(np);
    }
    // Pointers and references into the old list, as FindParam and Param() give them, are invalid
    // from here on.
    params_ = std::move(fresh);
}

TDRXParameter* TDRXQVQuery::FindParam(const QString& name)
{
    // Parameters are mostly set and bound in their order: the last found (looked for again, as
    // a test before it is set does) and the one after it first.
    const int count = static_cast<int>(params_.size());
    // The index outlives a rebuild of params_, so it is only a hint: range and name are tested
    // before it is used.
    int& last = impl_->last_param;
    if (last >= 0 && last < count && Same_Param_Name(params_[static_cast<size_t>(last)].Name, name))
        return &params_[static_cast<size_t>(last)];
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
    // Asking for a parameter switches parsing on for a text set without it, and the list is built
    // now.
    if (!ParamCheck) {
        ParamCheck = true;
        // Add does not convert line ends, so the text may still hold "\r\n". SetText converts them
        // and calls Sql_Changed itself.
        if (SQL.Text().contains(QLatin1Char('\r'))) SQL.SetText(SQL.Text());
        else Sql_Changed();
    }
    // All calls share this one facade, so a reference kept from an earlier call speaks for the
    // name asked for last.
    DRXDBParam.ParamName = name;
    return DRXDBParam;
}

const TRun_Sql& TDRXQVQuery::Current_Run_Sql()
{
    // A form made under the other ParamCheck setting does not fit and is fetched anew.
    if (!impl_->run_sql || impl_->run_sql->parsed != ParamCheck) impl_->run_sql = Run_Sql_Kept(SQL.Text(), ParamCheck);
    return *impl_->run_sql;
}

// ---- the parameter facade ----

TDRXParameter& TDRXDBParam::Param() const
{
    // Looked up on each use, so the facade holds no pointer that a changed text could invalidate.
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

void TDRXParameter::SetAsFloat(double v)
{
    DataType = TField_Class::Float;
    Type_Set = true;
    Value = v;
}

void TDRXDBParam::SetAsFloat(double v) { Param().SetAsFloat(v); }

double TDRXDBParam::GetAsFloat() const { return Param_Number(Param()); }

void TDRXDBParam::SetAsCurrency(double v)
{
    TDRXParameter& p = Param();
    // Only suggests a type: one fixed by a typed setter stays, and Type_Set is left alone.
    if (!p.Type_Set) p.DataType = TField_Class::Float;
    p.Value = v;
}

double TDRXDBParam::GetAsCurrency() const { return Param_Number(Param()); }

void TDRXParameter::SetAsString(const QString& v)
{
    DataType = TField_Class::Text;
    Type_Set = true;
    Value = Trim_Right(v);
}

void TDRXDBParam::SetAsString(const QString& v) { Param().SetAsString(v); }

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
    // Stored as given, while SetAsString cuts trailing blanks.
    p.Value = v;
}

QString TDRXDBParam::GetAsStringAscii() const
{
    const TDRXParameter& p = Param();
    return p.Value.isValid() ? p.Value.toString() : QString();
}

void TDRXParameter::SetAsInteger(int v)
{
    DataType = TField_Class::Integer;
    Type_Set = true;
    Value = static_cast<qlonglong>(v);
}

void TDRXDBParam::SetAsInteger(int v) { Param().SetAsInteger(v); }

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

void TDRXParameter::SetAsDateTime(TDateTime v)
{
    DataType = TField_Class::DateTime;
    Type_Set = true;
    Value = v;
}

void TDRXDBParam::SetAsDateTime(TDateTime v) { Param().SetAsDateTime(v); }

TDateTime TDRXDBParam::GetAsDateTime() const { return GetAsDate(); }

void TDRXDBParam::Clear()
{
    // An invalid QVariant is the null value. DataType and Type_Set stay, so the null keeps the
    // type set before.
    Param().Value = QVariant();
}

// ---- row security ----

bool TDRXQVQuery::Find_security()
{
    const QString text = SQL.Text();
    static const QLatin1String marker("[$SECURITY=");
    const int start = text.indexOf(marker);
    if (start < 0) {
        // Without a marker, everything left from an earlier one is dropped, the built condition
        // included.
        security_sql_text.clear();
        Security_fld_name.clear();
        Security_profile = -1;
        Security_default_value = 0;
        security_default_value_is_set = false;
        return false;
    }
    const int close = text.indexOf(']', start);
    // For "[$SECURITY=7,FLD=DEPT]" inner is "7,FLD=DEPT", which gives profile 7 and field DEPT.
    // Without a closing bracket it runs to the end of the text.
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
    // A condition already built is used again as it is, and values is then not looked at.
    // Find_security clears it when it meets a text without a marker.
    if (security_sql_text.isEmpty()) {
        const QString& f = Security_fld_name;
        if (!values) {
            // No list means no limit by value: this holds for every number, though not for a NULL
            // field, where SQL comparisons are unknown.
            if (!f.isEmpty()) security_sql_text = "((" + f + "> 0" + ") or (" + f + "<=0))";
        } else if (values->isEmpty()) {
            // An empty list means no rows, so the condition is one that no value can meet.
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
            // The values 3 and 5 on DEPT give "((DEPT=3) or (DEPT=5))". last() needs at least one
            // number, which the empty case above ensures.
            for (int i = 0; i + 1 < numbers.size(); ++i) t += "(" + f + "=" + numbers[i] + ") or ";
            t += "(" + f + "=" + numbers.last() + "))";
            security_sql_text = t;
        }
    }
    const QString text = SQL.Text();
    const int start = text.indexOf(QLatin1String("[$SECURITY="));
    if (start < 0) return;
    const int close = text.indexOf(']', start);
    // Without a closing bracket the rest of the text counts as marker, as in Find_security, and
    // goes with it.
    const QString replaced = text.left(start) + security_sql_text + (close < 0 ? QString() : text.mid(close + 1));
    SQL.SetText(replaced);
}

