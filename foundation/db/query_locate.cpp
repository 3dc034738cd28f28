#include "query.h"

#include "query_impl.h"

#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

namespace {

QString Text_Of(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    if (v.typeId() == QMetaType::Double) return Float_To_Str(v.toDouble());
    return v.toString();
}

// A value as a number; integers stay exact. False when it does not convert.
bool As_Number(const QVariant& v, bool& is_integer, qlonglong& i, double& f)
{
    is_integer = false;
    switch (v.typeId()) {
    case QMetaType::LongLong:
        is_integer = true;
        i = v.toLongLong();
        f = static_cast<double>(i);
        return true;
    case QMetaType::Double:
        f = v.toDouble();
        return true;
    case QMetaType::Bool:
        is_integer = true;
        i = v.toBool() ? 1 : 0;
        f = static_cast<double>(i);
        return true;
    default:
        return Try_Str_To_Float(v.toString().trimmed(), f);
    }
}

bool As_Boolean(const QVariant& v, bool& b)
{
    switch (v.typeId()) {
    case QMetaType::Bool: b = v.toBool(); return true;
    case QMetaType::LongLong: b = v.toLongLong() != 0; return true;
    case QMetaType::Double: b = v.toDouble() != 0; return true;
    default: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return false;
        const QChar c = s[0].toUpper();
        if (c == 'T' || c == 'Y') b = true;
        else if (c == 'F' || c == 'N') b = false;
        else return false;
        return true;
    }
    }
}

// One field of the search with its wanted value, converted once.
struct TLocate_Key {
    int index = 0;
    TField_Class cls = TField_Class::Text;
    QVariant wanted;          // normalised; invalid = NULL
    bool convertible = true;  // the wanted value converts to the field's class
    bool is_integer = false;
    qlonglong i = 0;
    double f = 0;
    bool b = false;
    QString text;

    bool Matches(const QVariant& v, const TLocate_Options& o) const
    {
        if (!wanted.isValid()) return !v.isValid();
        if (!v.isValid() || !convertible) return false;
        switch (cls) {
        case TField_Class::Integer:
        case TField_Class::Float:
        case TField_Class::DateTime: {
            bool vi = false;
            qlonglong vl = 0;
            double vf = 0;
            if (!As_Number(v, vi, vl, vf)) return false;
            if (cls == TField_Class::DateTime) return qRound64(vf * MSecs_Per_Day) == qRound64(f * MSecs_Per_Day);
            return vi && is_integer ? vl == i : vf == f;
        }
        case TField_Class::Boolean: {
            bool vb = false;
            return As_Boolean(v, vb) && vb == b;
        }
        default: {
            const Qt::CaseSensitivity cs = o.Case_Insensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString s = Text_Of(v);
            if (o.Partial_Key) return s.startsWith(text, cs);
            return Trim_Right(s).compare(text, cs) == 0;
        }
        }
    }
};

}  // namespace

bool TDRXQVQuery::Locate(const QString& key_fields, const QVariantList& values, TLocate_Options options)
{
    Check_Active();
    Check_Browse_Mode();
    QStringList names = key_fields.split(';', Qt::SkipEmptyParts);
    for (QString& n : names) n = n.trimmed();
    if (names.isEmpty() || names.size() != values.size())
        throw EDrxError(Name + QStringLiteral(": Locate needs one value for each field of '") + key_fields + '\'');

    std::vector<TLocate_Key> keys;
    bool any_calculated = false;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const TField& fld = FieldByName(names[k]);
        any_calculated = any_calculated || fld.Calculated();
        TLocate_Key key;
        key.index = fld.Index();
        key.cls = fld.Class();
        key.wanted = Normalise_Value(values[k], fld.Class());
        if (key.wanted.isValid()) {
            switch (key.cls) {
            case TField_Class::Integer:
            case TField_Class::Float:
            case TField_Class::DateTime:
                key.convertible = As_Number(key.wanted, key.is_integer, key.i, key.f);
                break;
            case TField_Class::Boolean:
                key.convertible = As_Boolean(key.wanted, key.b);
                break;
            default:
                key.text = Text_Of(key.wanted);
                if (!options.Partial_Key) key.text = Trim_Right(key.text);
                break;
            }
        }
        keys.push_back(std::move(key));
    }

    TImpl& d = *impl_;
    const int saved = d.cur;
    const bool calc = any_calculated && OnCalcFields;
    for (int pos = 0; pos < static_cast<int>(d.view.size()); ++pos) {
        if (calc) {
            // Calculated values of a row exist once the hook has run on it.
            d.cur = pos;
            try {
                Row_Changed();
            } catch (...) {
                d.cur = saved;
                throw;
            }
        }
        const TRow& row = d.rows[static_cast<size_t>(d.view[static_cast<size_t>(pos)])];
        bool all = true;
        for (const TLocate_Key& key : keys) {
            if (!key.Matches(row[static_cast<size_t>(key.index)], options)) {
                all = false;
                break;
            }
        }
        if (!all) continue;
        d.cur = pos;
        d.bof = false;
        d.eof = false;
        if (!calc) Row_Changed();
        return true;
    }
    d.cur = saved;
    if (calc) Row_Changed();
    return false;
}
