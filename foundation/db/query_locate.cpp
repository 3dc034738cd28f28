/*
 * Finds rows by key values, fills lookup fields from other queries and sorts the view. Locate
 * moves to the first match in view order, while Lookup returns one field of the first match and
 * leaves the position as it was. Both convert the wanted values once into keys and compare those
 * with the stored values, by a scan or through an index. The indexes hold view positions and
 * belong to one version of the view. A calculated field has its value in a row only after that row
 * was made current, so searches that involve one walk the rows.
 */
#include "query.h"

#include "query_impl.h"

#include <algorithm>
#include <cmath>

#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

namespace {

// Wanted and stored values both pass through here, so they are compared in the same form: bytes
// read as UTF-8, doubles as Float_To_Str writes them.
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
        // Other types, a plain int among them, go through their text and come out as floats: 12
        // gives f = 12, with is_integer false and i left as it was.
        return Try_Str_To_Float(v.toString().trimmed(), f);
    }
}

// Numbers are true unless zero. Texts go by their first letter in either case: "yes" and "True"
// are true, "no" is false. A text that starts with anything else, "1" included, does not convert
// and leaves b unchanged.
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
    // Set for integers too, so that an integer key can be compared with a stored float.
    double f = 0;
    bool b = false;
    QString text;

    bool Matches(const QVariant& v, const TLocate_Options& o) const
    {
        // A wanted NULL finds NULL fields and nothing else; a NULL field in turn matches no wanted
        // value.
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
            // Date-times are day numbers, and the same moment reached by different arithmetic can
            // differ in the last bits. Rounding both sides to milliseconds makes them equal again.
            if (cls == TField_Class::DateTime) return qRound64(vf * MSecs_Per_Day) == qRound64(f * MSecs_Per_Day);
            // Two integers are compared exactly, because a double cannot tell neighbours beyond
            // 2^53 apart: 9007199254740993 would equal 9007199254740992. With a float on either
            // side the doubles decide.
            return vi && is_integer ? vl == i : vf == f;
        }
        case TField_Class::Boolean: {
            bool vb = false;
            return As_Boolean(v, vb) && vb == b;
        }
        default: {
            const Qt::CaseSensitivity cs = o.Case_Insensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString s = Text_Of(v);
            // For a partial key Make_Keys leaves the trailing blanks of the wanted text in place,
            // so "AB " matches "AB C" but not "ABC". Otherwise both sides are trimmed on the
            // right.
            if (o.Partial_Key) return s.startsWith(text, cs);
            return Trim_Right(s).compare(text, cs) == 0;
        }
        }
    }
};


QStringList Split_Key_Names(const QString& key_fields)
{
    // Empty parts are dropped, so a closing semicolon adds no name: "ID; CODE;" gives ID and CODE.
    QStringList names = key_fields.split(';', Qt::SkipEmptyParts);
    for (QString& n : names) n = n.trimmed();
    return names;
}

// Searches repeat their key fields: the last split is kept.
const QStringList& Key_Names(TDRXQVQuery::TImpl& d, const QString& key_fields)
{
    // Holds from the start: an empty key_text goes with an empty key_names. The returned list is
    // overwritten by the next search with other key fields, so a caller that runs hooks while
    // using it needs its own copy, as Locate and Lookup take.
    if (d.key_text != key_fields) {
        d.key_names = Split_Key_Names(key_fields);
        d.key_text = key_fields;
    }
    return d.key_names;
}

// The keys of a search; up to four without a heap block (searches name two or three).
class TLocate_Keys {
public:
    explicit TLocate_Keys(qsizetype count) : count_(static_cast<size_t>(count))
    {
        // The count alone decides where the keys live: four stay in inline_, five all go to more_
        // and inline_ is left unused.
        if (count_ > Inline) more_.resize(count_);
    }
    TLocate_Key& operator[](size_t k) { return count_ > Inline ? more_[k] : inline_[k]; }
    // Worked out at each call and not stored, so a copied or moved object does not point into the
    // old one.
    const TLocate_Key* begin() const { return count_ > Inline ? more_.data() : inline_; }
    const TLocate_Key* end() const { return begin() + count_; }

private:
    static constexpr size_t Inline = 4;
    size_t count_;
    TLocate_Key inline_[Inline];
    std::vector<TLocate_Key> more_;
};

// A wanted integer of a numeric field as Normalise_Value and As_Number would take it.
bool Number_Key(const QVariant& value, TLocate_Key& key)
{
    qlonglong i = 0;
    switch (value.typeId()) {
    // Read straight from the variant's storage, which is right only because the type id has just
    // been checked.
    case QMetaType::Int: i = *static_cast<const int*>(value.constData()); break;
    case QMetaType::LongLong: i = *static_cast<const qlonglong*>(value.constData()); break;
    default: return false;
    }
    if (key.cls == TField_Class::Integer) {
        key.wanted = i;
        key.is_integer = true;
        key.i = i;
    } else if (key.cls == TField_Class::Float || key.cls == TField_Class::DateTime) {
        // is_integer stays false here, so the key is compared by f, and wanted is a double: 5 for
        // a float field becomes 5.0.
        key.wanted = static_cast<double>(i);
    } else {
        // Texts and booleans take the general way through Normalise_Value; the key's value members
        // are still at their defaults.
        return false;
    }
    key.f = static_cast<double>(i);
    return true;
}

// The caller must pass one value for each name, since values are read by the position of the name.
// any_calculated is only ever raised here, so it has to start as false.
TLocate_Keys Make_Keys(const TDRXQVQuery& q, const QStringList& names, const QVariantList& values,
                       const TLocate_Options& options, bool& any_calculated)
{
    TLocate_Keys keys(names.size());
    for (qsizetype k = 0; k < names.size(); ++k) {
        const TField& fld = q.FieldByName(names[k]);
        any_calculated = any_calculated || fld.Calculated();
        TLocate_Key& key = keys[static_cast<size_t>(k)];
        key.index = fld.Index();
        key.cls = fld.Class();
        if (Number_Key(values[k], key)) continue;
        key.wanted = Normalise_Value(values[k], fld.Class());
        if (key.wanted.isValid()) {
            switch (key.cls) {
            case TField_Class::Integer:
            case TField_Class::Float:
            case TField_Class::DateTime:
                // A wanted value that does not convert raises nothing at this point; with
                // convertible false the key matches no row.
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
    }
    return keys;
}

// Reads the row as it is stored, so calculated keys must have been computed for it before the
// call.
bool Row_Matches(const TRow& row, const TLocate_Keys& keys, const TLocate_Options& options)
{
    for (const TLocate_Key& key : keys)
        if (!key.Matches(row[static_cast<size_t>(key.index)], options)) return false;
    return true;
}

// Sort order of two buffer values of a field class; nulls first.
int Compare_Values(const QVariant& a, const QVariant& b, TField_Class cls)
{
    // Two NULLs give 0 and NULL against a value gives 0 - 1 = -1. A descending sort turns this
    // round and puts NULLs last.
    if (!a.isValid() || !b.isValid()) return (a.isValid() ? 1 : 0) - (b.isValid() ? 1 : 0);
    switch (cls) {
    case TField_Class::Integer:
    case TField_Class::Float:
    case TField_Class::DateTime:
    case TField_Class::Boolean: {
        bool ai = false, bi = false;
        qlonglong al = 0, bl = 0;
        double af = 0, bf = 0;
        const bool an = As_Number(a, ai, al, af), bn = As_Number(b, bi, bl, bf);
        // Values that do not convert to a number are equal among themselves and come before the
        // numbers, which keeps the order consistent for the sort.
        if (!an || !bn) return (an ? 1 : 0) - (bn ? 1 : 0);
        if (ai && bi) return al < bl ? -1 : (al > bl ? 1 : 0);
        return af < bf ? -1 : (af > bf ? 1 : 0);
    }
    case TField_Class::Blob: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default:
        // Texts that differ only in case count as equal, so "abc" and "ABC" keep the order they
        // had in the view.
        return Text_Of(a).compare(Text_Of(b), Qt::CaseInsensitive);
    }
}

// The whole number a value of an integer or float field is indexed by: integers, and floats
// without a fraction. False for other values and classes.
bool Whole_Key(const QVariant& v, TField_Class cls, qlonglong& out)
{
    if (!v.isValid() || (cls != TField_Class::Integer && cls != TField_Class::Float)) return false;
    if (v.typeId() == QMetaType::LongLong) {
        out = *static_cast<const qlonglong*>(v.constData());
        return true;
    }
    bool is_int = false;
    qlonglong i = 0;
    double f = 0;
    if (!As_Number(v, is_int, i, f)) return false;
    if (is_int) {
        out = i;
        return true;
    }
    // Below this limit, which is just under 2^53, a double holds every whole number exactly. 12.0
    // gives 12 and 12.5 gives false; NaN fails the first test and infinity the second.
    if (f == std::trunc(f) && std::fabs(f) < 9.0e15) {
        out = static_cast<qlonglong>(f);
        return true;
    }
    return false;
}

// The index key of a value (normalised to the field class) as Locate compares it: numbers by
// value, date-times to the millisecond, texts without trailing blanks. Empty optional: the value
// can match nothing.
bool Index_Key_Part(const QVariant& v, TField_Class cls, QString& out)
{
    // The mark for NULL begins with a control character and the other parts with a letter, so NULL
    // cannot be taken for the text "N", whose part is "tN".
    if (!v.isValid()) {
        out += QLatin1String("\x01N");
        return true;
    }
    switch (cls) {
    case TField_Class::Integer:
    case TField_Class::Float:
    case TField_Class::DateTime: {
        // An integer 5 and a float 5.0 both become "n5" and so find each other. Date-times do not
        // pass Whole_Key and go on to the milliseconds: 1.5 days become "d129600000".
        if (qlonglong whole = 0; Whole_Key(v, cls, whole)) {
            out += QLatin1String("n") + QString::number(whole);
            return true;
        }
        bool is_int = false;
        qlonglong i = 0;
        double f = 0;
        if (!As_Number(v, is_int, i, f)) return false;
        // Seventeen significant digits are enough to tell any two doubles apart, so different
        // fractions do not share a key.
        if (cls == TField_Class::DateTime) out += QLatin1String("d") + QString::number(qRound64(f * MSecs_Per_Day));
        else out += QLatin1String("f") + QString::number(f, 'g', 17);
        return true;
    }
    case TField_Class::Boolean: {
        bool b = false;
        if (!As_Boolean(v, b)) return false;
        out += b ? QLatin1String("b1") : QLatin1String("b0");
        return true;
    }
    default:
        // The case of the text is kept, so the index finds a text only in the same case.
        out += QLatin1String("t") + Trim_Right(Text_Of(v));
        return true;
    }
}

// The view position of the first row whose integer field holds value through the field's
// index; -1 when none, No_Index when the field has no index (yet). The first search of a field
// scans, the second makes the index: one search costs no more than before.
constexpr int No_Index = -2;

int Indexed_Position(TDRXQVQuery::TImpl& d, int field, qlonglong value)
{
    // Only one field at one version is remembered. Searches that alternate between two fields
    // start the count again each time and stay scans.
    if (d.locate_version != d.version || d.locate_field != field) {
        d.locate_version = d.version;
        d.locate_field = field;
        d.locate_searches = 0;
        d.locate_index.clear();
    }
    auto& index = d.locate_index;
    // The count stops at 2, so the index is built at most once per field and version. The first
    // call raises it to 1 and returns No_Index.
    if (d.locate_searches < 2 && ++d.locate_searches == 2) {
        index.reserve(d.view.size());
        for (int pos = 0; pos < static_cast<int>(d.view.size()); ++pos) {
            const QVariant& v = d.rows[static_cast<size_t>(d.view[static_cast<size_t>(pos)])][static_cast<size_t>(field)];
            if (!v.isValid()) continue;  // NULL matches no number
            if (v.typeId() != QMetaType::LongLong) {
                // An empty index with the count at 2 marks a field that cannot be indexed: later
                // searches return No_Index at once, without another attempt, until the field or
                // the version changes.
                index.clear();
                index.shrink_to_fit();
                break;
            }
            index.emplace_back(*static_cast<const qlonglong*>(v.constData()), pos);
        }
        const auto by_value = [](const auto& a, const auto& b) { return a.first < b.first; };
        // Pairs were added in view order and the sort is stable, so among equal values the first
        // row of the view stays in front. A view already in order of value needs no sort.
        if (!std::is_sorted(index.begin(), index.end(), by_value))
            std::stable_sort(index.begin(), index.end(), by_value);
    }
    // No entries: a field that cannot have an index (or holds no numbers) is scanned.
    if (d.locate_searches < 2 || index.empty()) return No_Index;
    // Lands on the first entry not below value. With (3,0), (5,1), (5,4) a search for 5 gives
    // position 1; a search for 4 also stops at (5,1), but the values differ and the result is -1.
    const auto it = std::lower_bound(index.begin(), index.end(), value,
                                     [](const std::pair<qlonglong, int>& e, qlonglong v) { return e.first < v; });
    return it != index.end() && it->first == value ? it->second : -1;
}

}  // namespace

// Tries the integer index first and scans the view when that gives no answer. Without a match it
// returns false and the row it started from is current again.
bool TDRXQVQuery::Locate(const QString& key_fields, const QVariantList& values, TLocate_Options options)
{
    Check_Active();
    Check_Browse_Mode();
    Fetch_All();
    const QStringList names = Key_Names(*impl_, key_fields);
    // Also protects the read of the first key below, which needs at least one name.
    if (names.isEmpty() || names.size() != values.size())
        throw EDrxError(Name + QStringLiteral(": Locate needs one value for each field of '") + key_fields + '\'');

    bool any_calculated = false;
    const TLocate_Keys keys = Make_Keys(*this, names, values, options, any_calculated);

    TImpl& d = *impl_;
    const TLocate_Key& first = *keys.begin();
    // The index holds stored integers only. A wanted NULL, a value that is not an integer, a
    // calculated field or a second key goes to the scan.
    if (names.size() == 1 && !any_calculated && first.cls == TField_Class::Integer && first.wanted.isValid() &&
        first.convertible && first.is_integer) {
        const int pos = Indexed_Position(d, first.index, first.i);
        // -1 is a final answer: the index covers every non-NULL value of the field, so no scan
        // follows and the position has not moved. No_Index passes both tests and reaches the scan.
        if (pos == -1) return false;
        if (pos >= 0) {
            d.cur = pos;
            d.bof = false;
            d.eof = false;
            Row_Changed();
            Scrolled();
            return true;
        }
    }
    const int saved = d.cur;
    const bool calc = any_calculated;
    for (int pos = 0; pos < static_cast<int>(d.view.size()); ++pos) {
        if (calc) {
            // Calculated values of a row exist once the hook has run on it.
            d.cur = pos;
            try {
                Row_Changed();
            } catch (...) {
                // The walk changes nothing but cur before a match, so putting cur back is enough
                // for the old position.
                d.cur = saved;
                throw;
            }
        }
        const TRow& row = d.rows[static_cast<size_t>(d.view[static_cast<size_t>(pos)])];
        if (!Row_Matches(row, keys, options)) continue;
        d.cur = pos;
        d.bof = false;
        d.eof = false;
        // With calculated keys Row_Changed has already run on this row at the top of the loop.
        if (!calc) Row_Changed();
        Scrolled();
        return true;
    }
    d.cur = saved;
    // The hook last ran on another row; it runs once more so that what depends on the current row
    // follows it again.
    if (calc) Row_Changed();
    return false;
}

// Unlike Locate it does not call Check_Browse_Mode. It returns an invalid QVariant when no row
// matches, which is also what a NULL in the result field gives.
QVariant TDRXQVQuery::Lookup(const QString& key_fields, const QVariantList& values, const QString& result_field)
{
    Check_Active();
    Fetch_All();
    const QStringList names = Key_Names(*impl_, key_fields);
    if (names.isEmpty() || names.size() != values.size())
        throw EDrxError(Name + QStringLiteral(": Lookup needs one value for each field of '") + key_fields + '\'');
    const TField& result = FieldByName(result_field);
    bool key_calculated = false;
    const TLocate_Options options;
    const TLocate_Keys keys = Make_Keys(*this, names, values, options, key_calculated);
    if (key_calculated || result.Calculated()) {
        // Calculated values exist for the current row only: the walk computes them row by row
        // and comes back. It is no move (no AfterScroll), and a pending edit stays pending: the
        // rows are read as stored, with the state held at Browse so that the lookup fields are
        // computed from each row's own keys and the edit buffer is not touched.
        TImpl& d = *impl_;
        const int saved = d.cur;
        const bool bof = d.bof, eof = d.eof;
        const TDataSet_State state = state_;
        const auto restore = [&] {
            d.cur = saved;
            d.bof = bof;
            d.eof = eof;
        };
        QVariant found;
        state_ = TDataSet_State::Browse;
        try {
            for (int pos = 0; pos < static_cast<int>(d.view.size()); ++pos) {
                const TRow& row = d.rows[static_cast<size_t>(d.view[static_cast<size_t>(pos)])];
                // Stored keys are compared first; only the rows compared by calculated values,
                // and the row found, are calculated.
                if (!key_calculated && !Row_Matches(row, keys, options)) continue;
                // row refers to the stored row, so the calculated values that Row_Changed writes
                // into it are seen by the compare and by the result below.
                d.cur = pos;
                Row_Changed();
                if (key_calculated && !Row_Matches(row, keys, options)) continue;
                found = row[static_cast<size_t>(result.Index())];
                break;
            }
            // The position goes back while the state is still Browse, so the hook on the starting
            // row leaves the edit buffer alone; the caller's state follows after it.
            restore();
            Row_Changed();
        } catch (...) {
            restore();
            state_ = state;
            throw;
        }
        state_ = state;
        return found;
    }
    TImpl& d = *impl_;
    // One whole-number key (a code) is found by its number, without a key text.
    const TLocate_Key& first = *keys.begin();
    const bool one_number =
        names.size() == 1 && (first.cls == TField_Class::Integer || first.cls == TField_Class::Float);
    // The wanted values play no part in the index, so one build serves all lookups by the same key
    // fields until the version changes.
    if (d.index_version != d.version || d.index_fields != key_fields) {
        d.index.clear();
        d.index.reserve(static_cast<qsizetype>(d.view.size()));
        d.whole_index.clear();
        for (int pos = 0; pos < static_cast<int>(d.view.size()); ++pos) {
            const TRow& row = d.rows[static_cast<size_t>(d.view[static_cast<size_t>(pos)])];
            // With one numeric key, whole numbers go to whole_index and the rest, such as NULL or
            // 12.5, to the text index. The wanted value is split by the same test further down, so
            // it is looked for where its row was put.
            if (qlonglong whole = 0; one_number && Whole_Key(row[static_cast<size_t>(first.index)], first.cls, whole)) {
                d.whole_index.emplace(whole, pos);  // the first row of the key stays
                continue;
            }
            QString k;
            bool ok = true;
            for (const TLocate_Key& key : keys) {
                // The call stands before ok so that it runs for each key even after one has
                // failed.
                ok = Index_Key_Part(row[static_cast<size_t>(key.index)], key.cls, k) && ok;
                // Closes each part, so that neighbouring texts do not run together: "a" with "bc"
                // and "ab" with "c" give different keys.
                k += QChar(0x1F);
            }
            // A row with a value that does not convert gets no entry. For equal keys the first row
            // in view order stays, the one a scan would find.
            if (ok && !d.index.contains(k)) d.index.insert(k, pos);
        }
        d.index_fields = key_fields;
        d.index_version = d.version;
    }
    int pos = -1;
    if (qlonglong whole = 0; one_number && Whole_Key(first.wanted, first.cls, whole)) {
        if (!first.convertible) return QVariant();
        const auto it = d.whole_index.find(whole);
        if (it == d.whole_index.end()) return QVariant();
        pos = it->second;
    } else {
        QString wanted;
        for (const TLocate_Key& key : keys) {
            if (key.wanted.isValid() && !key.convertible) return QVariant();
            if (!Index_Key_Part(key.wanted, key.cls, wanted)) return QVariant();
            wanted += QChar(0x1F);
        }
        const auto it = d.index.constFind(wanted);
        if (it == d.index.constEnd()) return QVariant();
        pos = *it;
    }
    const TRow& row = d.rows[static_cast<size_t>(d.view[static_cast<size_t>(pos)])];
    return row[static_cast<size_t>(result.Index())];
}

// Only records the definition; values are computed by Calc_Lookup_Fields when a row becomes
// current. The lookup query stays the caller's, and the guarded pointer turns null when it is
// destroyed.
void TDRXQVQuery::Add_Lookup_Field(const QString& name, TField_Class cls, int size, const QString& key_fields,
                                   TDRXQVQuery* lookup_dataset, const QString& lookup_key_fields,
                                   const QString& result_field)
{
    TImpl::TCalc_Def d;
    d.name = name;
    d.cls = cls;
    d.size = size;
    d.lookup = true;
    d.key_fields = key_fields;
    d.lookup_dataset = lookup_dataset;
    d.lookup_key_fields = lookup_key_fields;
    d.result_field = result_field;
    d.key_names = Split_Key_Names(key_fields);
    impl_->calc_defs.push_back(std::move(d));
    impl_->has_lookup = true;
}

void TDRXQVQuery::Add_Lookup_Field(const QString& name, TField_Class cls, int size, const QString& key_fields,
                                   std::unique_ptr<TDRXQVQuery> lookup_dataset, const QString& lookup_key_fields,
                                   const QString& result_field)
{
    TDRXQVQuery* ds = lookup_dataset.get();
    Add_Lookup_Field(name, cls, size, key_fields, ds, lookup_key_fields, result_field);
    // The definition just added is the last one. The unique_ptr gives up the query only here,
    // after the list has grown, and from then on the query lives as long as a copy of the
    // definition does.
    impl_->calc_defs.back().owned_dataset = std::shared_ptr<TDRXQVQuery>(lookup_dataset.release());
}

// Names are compared without regard to case and the first definition of a name wins. The dataset
// in the result is null when the lookup query no longer exists.
std::optional<TDRXQVQuery::TLookup_Def> TDRXQVQuery::Lookup_Def(const QString& name) const
{
    for (const TImpl::TCalc_Def& d : impl_->calc_defs)
        if (d.lookup && d.name.compare(name, Qt::CaseInsensitive) == 0)
            return TLookup_Def{d.key_fields, d.lookup_dataset.data(), d.lookup_key_fields, d.result_field};
    return std::nullopt;
}

int TDRXQVQuery::Free_Lookup_Fields()
{
    // The places of calculated values in a row follow calc_defs, so the query is closed before the
    // list changes. Calculated fields that are not lookups stay declared.
    Close();
    auto& defs = impl_->calc_defs;
    const auto before = defs.size();
    std::erase_if(defs, [](const TImpl::TCalc_Def& d) { return d.lookup; });
    impl_->has_lookup = false;
    return static_cast<int>(before - defs.size());
}

void TDRXQVQuery::Clear_Declared_Fields()
{
    // Closed first for the same reason as in Free_Lookup_Fields; here the calculated fields go as
    // well.
    Close();
    impl_->calc_defs.clear();
    impl_->has_calculated = false;
    impl_->has_lookup = false;
}

// Works on the current row only and does nothing without one. The keys are this query's own field
// values, and the result comes from Lookup on the other query.
void TDRXQVQuery::Calc_Lookup_Fields()
{
    TRow* row = impl_->Current_Row();
    if (!row) return;
    const size_t first = static_cast<size_t>(impl_->db_field_count);
    QVariantList keys;
    for (size_t k = 0; k < impl_->calc_defs.size(); ++k) {
        const TImpl::TCalc_Def& d = impl_->calc_defs[k];
        // k counts the skipped definitions too, because each has its place in the row: with 5
        // database fields the third definition is at 5 + 2 = 7.
        if (!d.lookup) continue;
        // Stays NULL when the lookup query is gone or not open, and then replaces the value the
        // row had before.
        QVariant value;
        TDRXQVQuery* ds = d.lookup_dataset.data();
        if (ds && ds->Active()) {
            keys.clear();  // keeps its block for the next field
            for (const QString& n : d.key_names) keys.push_back(FieldByName(n).Value());
            value = Normalise_Value(ds->Lookup(d.lookup_key_fields, keys, d.result_field), d.cls);
        }
        (*row)[first + k] = value;
        // While a row is edited or inserted its buffer must show the same value as the stored row.
        // The size test covers a buffer that has no place for the field.
        if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) {
            if (impl_->edit_row.size() > first + k) impl_->edit_row[first + k] = value;
        }
    }
}

// Returns false for a closed query, an unknown name or a calculated field, whose values exist only
// for rows that have been current. The order stays set, and later rebuilds of the view apply it
// again.
bool TDRXQVQuery::Sort_By(const QString& field_name, bool descending)
{
    if (!active_) return false;
    const TField* f = FindField(field_name);
    if (!f || f->Calculated()) return false;
    Check_Browse_Mode();
    // Rows still unread would otherwise be missing from the sorted view.
    Fetch_All();
    impl_->sort_field = f->Index();
    impl_->sort_desc = descending;
    Rebuild_View();
    return true;
}

// A caller that keeps view positions can compare this number to see whether they still hold;
// Rebuild_View raises it each time.
quint64 TDRXQVQuery::View_Version() const
{
    return impl_->version;
}

void TDRXQVQuery::Clear_Sort()
{
    if (impl_->sort_field < 0) return;
    impl_->sort_field = -1;
    if (active_) {
        Check_Browse_Mode();
        // Without a sort field the rebuilt view is in storage order again.
        Rebuild_View();
    }
}

void TDRXQVQuery::Sort_View()
{
    const int f = impl_->sort_field;
    // Also covers a sort field beyond the fields the query now has; the view then keeps its order.
    if (f < 0 || f >= static_cast<int>(fields_.size())) return;
    const TField_Class cls = fields_[static_cast<size_t>(f)].Class();
    const bool desc = impl_->sort_desc;
    const auto& rows = impl_->rows;
    // Moves only the indexes in the view; the rows stay where they are.
    std::stable_sort(impl_->view.begin(), impl_->view.end(), [&](int a, int b) {
        const int c = Compare_Values(rows[static_cast<size_t>(a)][static_cast<size_t>(f)],
                                     rows[static_cast<size_t>(b)][static_cast<size_t>(f)], cls);
        // Descending turns the test round instead of reversing the result, so equal rows keep
        // their storage order in both directions. Equal values must give false both ways, as the
        // sort requires a strict order.
        return desc ? c > 0 : c < 0;
    });
}
