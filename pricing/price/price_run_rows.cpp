#include "price_run_rows.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/sql_literal.h"
#include "foundation/util/conversions.h"

#include <QRegularExpression>

#include <vector>

using namespace Qt::StringLiterals;

QString Text_Key(const QString& text)
{
    return Trim_Right(text).toUpper();
}

namespace {

// Of two stored keys that compare equal, whether a is taken before b: one stored without
// trailing blanks first, then the lower text.
bool Taken_Before(const QString& a, const QString& b)
{
    const bool a_blanks = Trim_Right(a).size() != a.size();
    if (a_blanks != (Trim_Right(b).size() != b.size())) return !a_blanks;
    return a < b;
}

bool Beyond_Ascii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F) return true;
    return false;
}

// The text as Trim_Right leaves it, where it stands.
QStringView Trimmed_Right_View(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= ' ') --end;
    return QStringView(text).left(end);
}

// Whether the texts are equal by Text_Key; ASCII texts are compared where they stand.
bool Same_Text_Key(const QString& a, const QString& b)
{
    if (Beyond_Ascii(a) || Beyond_Ascii(b)) return Text_Key(a) == Text_Key(b);
    return Trimmed_Right_View(a).compare(Trimmed_Right_View(b), Qt::CaseInsensitive) == 0;
}

// Makes current the row of q taken among those whose key_field equals key by Text_Key.
bool Take_Row(TDRXQVQuery& q, const QString& key_field, const QString& key)
{
    const TField& field = q.FieldByName(key_field);
    int best = -1;
    QString best_text;
    for (q.First(); !q.Eof(); q.Next()) {
        if (field.IsNull()) continue;
        const QString stored = field.AsString();
        if (!Same_Text_Key(stored, key)) continue;
        if (best < 0 || Taken_Before(stored, best_text)) {
            best = q.RecNo();
            best_text = stored;
        }
    }
    if (best < 0) return false;
    q.SetRecNo(best);
    return true;
}

}  // namespace

bool Open_By_Text_Key(TDRXQVQuery& q, const QString& select, const QString& key_field, const QString& key)
{
    // The text is made only when the query holds another.
    static constexpr QStringView where = u" where ", equals = u" = :KEY";
    const QString text = q.SQL.Text();
    const QStringView t(text);
    if (t.size() != select.size() + where.size() + key_field.size() + equals.size() || !t.startsWith(select) ||
        t.sliced(select.size(), where.size()) != where ||
        t.sliced(select.size() + where.size(), key_field.size()) != key_field || !t.endsWith(equals))
        q.SQL.SetText(select + where.toString() + key_field + equals.toString());
    q.ParamByName(u"KEY"_s).SetAsString(key);
    q.Open();
    if (Take_Row(q, key_field, key)) return true;
    q.SQL.SetText(select + u" where UPPER(RTRIM("_s + key_field + u")) = UPPER(:KEY)"_s);
    q.ParamByName(u"KEY"_s).SetAsString(key);
    q.Open();
    if (Take_Row(q, key_field, key)) return true;
    // The embedded database folds the case of ASCII letters only.
    if (!Beyond_Ascii(key)) return false;
    Open_All(q, select);
    return Take_Row(q, key_field, key);
}

std::vector<int> Open_Rows_By_Text_Key(TDRXQVQuery& q, const QString& select, const QString& key_field,
                                       const QString& key, const QString& rest,
                                       const std::function<void(TDRXQVQuery&)>& bind)
{
    // The embedded database folds the case of ASCII letters only. Every spelling of an ASCII
    // key sorts from the key up to the key followed by "!" (blanks and controls sort before it),
    // so the index serves; what else the range holds is left out below.
    const bool beyond_ascii = Beyond_Ascii(key);
    q.SQL.SetText(select + u" where "_s +
                  (beyond_ascii ? key_field + u" is not null"_s
                                : key_field + u" >= :KEY and "_s + key_field + u" < :KEY_END"_s) +
                  rest);
    if (!beyond_ascii) {
        // A key sought with trailing blanks starts its range without them.
        const QString trimmed = Trim_Right(key);
        q.ParamByName(u"KEY"_s).SetAsString(trimmed);
        q.ParamByName(u"KEY_END"_s).SetAsString(trimmed + u'!');
    }
    if (bind) bind(q);
    q.Open();
    std::vector<int> rows;
    const TField& field = q.FieldByName(key_field);
    for (q.First(); !q.Eof(); q.Next())
        if (!field.IsNull() && Same_Text_Key(field.AsString(), key)) rows.push_back(q.RecNo());
    return rows;
}

void Open_All(TDRXQVQuery& q, const QString& sql)
{
    q.Close();
    q.SQL.SetText(sql);
    q.Open();
}

QHash<QString, int> Index_Rows(TDRXQVQuery& q, const QString& field)
{
    QHash<QString, int> rows;
    const int count = q.RecordCount();
    rows.reserve(count);
    std::vector<QString> taken(static_cast<size_t>(count));  // the stored key of each row taken
    const TField& key_field = q.FieldByName(field);
    for (q.First(); !q.Eof(); q.Next()) {
        // No key equals a null, as in SQL.
        if (key_field.IsNull()) continue;
        const QString stored = key_field.AsString();
        const int rec_no = q.RecNo();
        const QString key = Text_Key(stored);
        const auto it = rows.find(key);
        if (it == rows.end()) rows.insert(key, rec_no);
        else if (Taken_Before(stored, taken[static_cast<size_t>(*it - 1)])) *it = rec_no;
        else continue;
        taken[static_cast<size_t>(rec_no - 1)] = stored;
    }
    return rows;
}

TSup_Cus_Rows::TSup_Cus_Rows()
{
    q_.SQL.SetText(u"Select FACTORY_BRANCH_RELATION, VAT_TYPE_CODE, MAIN_CUSTOMER_CODE, CST_PAYMENT_TERM, "
                   "BA_CONTRACT_NUMBER from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = :CODE"_s);
}

TSup_Cus_Row TSup_Cus_Rows::Row(int code)
{
    const auto it = rows_.constFind(code);
    if (it != rows_.constEnd()) return it.value();
    q_.ParamByName(u"CODE"_s).SetAsInteger(code);
    q_.Open();
    TSup_Cus_Row r;
    if (!q_.IsEmpty()) {
        r.Found = true;
        r.Factory_Branch = Field_Int(q_, u"FACTORY_BRANCH_RELATION"_s);
        r.Vat_Type = Field_Int(q_, u"VAT_TYPE_CODE"_s);
        r.Main_Customer = Field_Int(q_, u"MAIN_CUSTOMER_CODE"_s);
        r.Payment_Term = Field_Int(q_, u"CST_PAYMENT_TERM"_s);
        r.Ba_Contract = Field_Int(q_, u"BA_CONTRACT_NUMBER"_s);
    }
    rows_.insert(code, r);
    return r;
}

int TSup_Cus_Rows::Main_Account(int code)
{
    const int main = Row(code).Main_Customer;
    return main != 0 ? main : code;
}

QString Shown_Sql(TDRXQVQuery& q)
{
    QString text = q.SQL.Text();
    for (const TDRXParameter& p : q.Parameters()) {
        const QString value = p.DataType == TField_Class::Float  ? Db_Trn_Sql_float(p.Value.toDouble())
                              : p.DataType == TField_Class::Text ? Sql_Quote(p.Value.toString())
                                                                 : QString::number(p.Value.toLongLong());
        text.replace(QRegularExpression(u":"_s + p.Name + u"\\b"_s), value);
    }
    return text;
}
