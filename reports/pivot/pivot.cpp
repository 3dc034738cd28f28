/*
 * Builds a small cross table from rows of values. A source is read from a query, a layout names
 * the dimension and summary fields, and Build_Pivot resolves those names to columns, groups the
 * rows along each axis and adds every source row into its cell and the totals. Grouping gives each
 * source row an index into the sorted keys of its axis, and the values lie in one flat array that
 * building and At index by the same formula.
 */
#include "reports/pivot/pivot.h"

#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include <QHash>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

bool Is_Dimension(TPivot_Field_Kind kind)
{
    return kind == TPivot_Field_Kind::Text || kind == TPivot_Field_Kind::Integer || kind == TPivot_Field_Kind::Date;
}

bool Is_Summable(TPivot_Field_Kind kind)
{
    return kind == TPivot_Field_Kind::Integer || kind == TPivot_Field_Kind::Number;
}

// Returns -1 when no name matches; among names differing only in case, the first column wins.
int Column_Index(const TPivot_Source& source, const QString& name)
{
    for (size_t i = 0; i < source.Columns.size(); ++i)
        if (source.Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// A field holding only a time of day becomes Other, as does any class not listed, so it can be
// neither grouped nor summed.
TPivot_Field_Kind Kind_Of(const TField& field)
{
    switch (field.Class()) {
    case TField_Class::Text: return TPivot_Field_Kind::Text;
    case TField_Class::Integer: return TPivot_Field_Kind::Integer;
    case TField_Class::Float: return TPivot_Field_Kind::Number;
    case TField_Class::DateTime:
        return field.Date_Time_Kind() == TDate_Time_Kind::Time ? TPivot_Field_Kind::Other : TPivot_Field_Kind::Date;
    default: return TPivot_Field_Kind::Other;
    }
}

// One dimension of the layout: its column, and per row the index of the row's value among
// the distinct values of that dimension.
struct TDim {
    int column = -1;
    TPivot_Field_Kind kind = TPivot_Field_Kind::Text;
};

// A value of a dimension, compared as the dimension's kind.
struct TDim_Value {
    bool null = true;
    qlonglong integer = 0;
    double number = 0;
    QString text;
};

// Fills only the member that the kind is compared by, so Compare, Dim_Text and Hash_Key must be
// called with the same kind.
TDim_Value Dim_Value(TPivot_Field_Kind kind, const QVariant& v)
{
    TDim_Value d;
    if (!v.isValid() || v.isNull()) return d;
    d.null = false;
    switch (kind) {
    case TPivot_Field_Kind::Integer: d.integer = v.toLongLong(); break;
    case TPivot_Field_Kind::Date: d.number = v.toDouble(); break;
    default: d.text = v.toString(); break;
    }
    return d;
}

// Null first, then by value; texts without regard to case, then exactly.
int Compare(TPivot_Field_Kind kind, const TDim_Value& a, const TDim_Value& b)
{
    // A null against a value gives 0 - 1 = -1 and sorts first; two nulls give 0.
    if (a.null || b.null) return (a.null ? 0 : 1) - (b.null ? 0 : 1);
    switch (kind) {
    case TPivot_Field_Kind::Integer: return (a.integer > b.integer) - (a.integer < b.integer);
    case TPivot_Field_Kind::Date: return (a.number > b.number) - (a.number < b.number);
    default:
        // The exact comparison breaks ties, so "ABC" and "abc", which are separate groups, always
        // come out in the same order.
        if (const int c = a.text.compare(b.text, Qt::CaseInsensitive)) return c;
        return a.text.compare(b.text);
    }
}

QString Dim_Text(TPivot_Field_Kind kind, const TDim_Value& d)
{
    if (d.null) return QString();
    switch (kind) {
    case TPivot_Field_Kind::Integer: return QString::number(d.integer);
    case TPivot_Field_Kind::Date: return Date_Time_To_Str(d.number);
    default: return d.text;
    }
}

// The key of a value for grouping: equal exactly when the values are equal.
QString Hash_Key(TPivot_Field_Kind kind, const TDim_Value& d)
{
    // The two marker characters keep a null apart from an empty text, though Dim_Text shows both
    // as empty.
    if (d.null) return u"\x01"_s;
    switch (kind) {
    case TPivot_Field_Kind::Integer: return QString::number(d.integer);
    // Seventeen significant digits are enough to tell any two different doubles apart; fewer could
    // merge close times into one group.
    case TPivot_Field_Kind::Date: return QString::number(d.number, 'g', 17);
    default: return u"\x02"_s + d.text;
    }
}

// The distinct combinations of one axis (rows or columns), sorted, and each source row's
// combination.
struct TAxis {
    std::vector<QStringList> keys;
    std::vector<int> of_row;
};

// Works in two steps: each row's combination is first numbered in order of appearance, then the
// combinations are sorted and the row numbers are translated to sorted positions.
TAxis Group_Axis(const TPivot_Source& source, const std::vector<TDim>& dims)
{
    TAxis axis;
    const size_t n = source.Rows.size();
    axis.of_row.assign(n, 0);
    // With no dimensions the keys stay empty and the zeros in of_row point at nothing; Build_Pivot
    // uses the total place instead.
    if (dims.empty()) return axis;

    QHash<QString, int> found;
    std::vector<std::vector<TDim_Value>> combos;
    for (size_t r = 0; r < n; ++r) {
        std::vector<TDim_Value> values;
        values.reserve(dims.size());
        QString key;
        for (const TDim& d : dims) {
            const QVariantList& row = source.Rows[r];
            // A row shorter than the column list counts as null in the missing columns.
            values.push_back(Dim_Value(d.kind, d.column < row.size() ? row.at(d.column) : QVariant()));
            // The separator keeps the integers 1 and 23 from producing the same key as 12 and 3.
            key += Hash_Key(d.kind, values.back()) + u'\x1f';
        }
        auto it = found.constFind(key);
        if (it == found.constEnd()) {
            // The number stored is the index that the next push_back fills, so the insert has to
            // come before it.
            it = found.insert(key, static_cast<int>(combos.size()));
            combos.push_back(std::move(values));
        }
        axis.of_row[r] = it.value();
    }

    // Indices are sorted rather than the combinations, because of_row still refers to them by
    // order of appearance.
    std::vector<int> order(combos.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t i = 0; i < dims.size(); ++i)
            if (const int c = Compare(dims[i].kind, combos[a][i], combos[b][i])) return c < 0;
        return false;
    });
    std::vector<int> position(combos.size());
    axis.keys.reserve(combos.size());
    for (size_t p = 0; p < order.size(); ++p) {
        // Inverts the sort: if B, C, A appeared in that order, order is 2, 0, 1 and position is 1,
        // 2, 0, so rows tagged 0 for B end up at 1.
        position[order[p]] = static_cast<int>(p);
        QStringList texts;
        for (size_t i = 0; i < dims.size(); ++i) texts << Dim_Text(dims[i].kind, combos[order[p]][i]);
        axis.keys.push_back(texts);
    }
    for (int& k : axis.of_row) k = position[k];
    return axis;
}

// Labels are appended in step with the dimensions, so both lists share the same index; an unknown
// or unsuitable field raises before it is added.
std::vector<TDim> Layout_Dims(const TPivot_Source& source, const QStringList& names, QStringList& labels)
{
    std::vector<TDim> dims;
    for (const QString& name : names) {
        const int c = Column_Index(source, name);
        if (c < 0 || !Is_Dimension(source.Columns[c].Kind))
            throw EDrxError(u"The field "_s + name + u" cannot be a dimension of the pivot"_s);
        dims.push_back({.column = c, .kind = source.Columns[c].Kind});
        labels << source.Columns[c].Label;
    }
    return dims;
}

}  // namespace

TPivot_Source Pivot_Source_Of(TDRXQVQuery& query)
{
    TPivot_Source source;
    const int fields = query.FieldCount();
    for (int f = 0; f < fields; ++f) {
        const TField& field = query.Fields(f);
        source.Columns.push_back({.Name = field.FieldName(), .Label = field.DisplayLabel(), .Kind = Kind_Of(field)});
    }
    // A query that is not active still yields its columns, so a layout can be chosen without any
    // rows.
    if (!query.Active()) return source;
    const int rows = query.RecordCount();
    source.Rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(fields);
        for (int f = 0; f < fields; ++f) row << query.Row_Value(r, f);
        source.Rows.push_back(std::move(row));
    }
    return source;
}

QString Pivot_Summary_Label(const TPivot_Source& source, const TPivot_Summary& summary)
{
    if (summary.Kind == TPivot_Summary_Kind::Count) return u"Count"_s;
    const int c = Column_Index(source, summary.Field);
    // An unknown field is labelled by the name it was asked for instead of failing.
    return u"Sum of "_s + (c < 0 ? summary.Field : source.Columns[c].Label);
}

QStringList Pivot_Dimensions(const TPivot_Source& source)
{
    QStringList names;
    for (const TPivot_Column& c : source.Columns)
        if (Is_Dimension(c.Kind)) names << c.Name;
    return names;
}

std::vector<TPivot_Summary> Pivot_Summaries(const TPivot_Source& source)
{
    std::vector<TPivot_Summary> summaries{{.Kind = TPivot_Summary_Kind::Count}};
    for (const TPivot_Column& c : source.Columns)
        if (Is_Summable(c.Kind)) summaries.push_back({.Kind = TPivot_Summary_Kind::Sum, .Field = c.Name});
    return summaries;
}

TPivot_Layout Default_Pivot_Layout(const TPivot_Source& source)
{
    TPivot_Layout layout;
    const QStringList dims = Pivot_Dimensions(source);
    // A source without dimension fields gets an empty row list, which leaves a pivot of totals
    // only.
    if (!dims.isEmpty()) layout.Rows << dims.first();
    layout.Summaries.push_back({.Kind = TPivot_Summary_Kind::Count});
    return layout;
}

const TPivot_Value& TPivot::At(int row, int col, int summary) const
{
    // The extra column is the total. With 3 column keys and 2 summaries, At(1, 2, 1) reads index
    // (1 * 4 + 2) * 2 + 1 = 13. Nothing checks the range, so the caller keeps within the counts.
    const size_t cols = Column_Keys.size() + 1;
    return Values[(static_cast<size_t>(row) * cols + col) * Summaries.size() + summary];
}

TPivot Build_Pivot(const TPivot_Source& source, const TPivot_Layout& layout)
{
    TPivot pivot;
    if (layout.Rows.size() + layout.Columns.size() > Pivot_Max_Dimensions)
        throw EDrxError(u"The pivot can have at most "_s + QString::number(Pivot_Max_Dimensions) + u" dimensions"_s);
    pivot.Summaries = layout.Summaries;
    // An empty summary list would leave no cells at all, so the count stands in.
    if (pivot.Summaries.empty()) pivot.Summaries.push_back({.Kind = TPivot_Summary_Kind::Count});
    if (pivot.Summaries.size() > static_cast<size_t>(Pivot_Max_Summaries))
        throw EDrxError(u"The pivot can have at most "_s + QString::number(Pivot_Max_Summaries) + u" summaries"_s);

    const std::vector<TDim> row_dims = Layout_Dims(source, layout.Rows, pivot.Row_Labels);
    const std::vector<TDim> col_dims = Layout_Dims(source, layout.Columns, pivot.Column_Labels);
    std::vector<int> summed;  // the column of each summary, -1 for the count
    for (const TPivot_Summary& s : pivot.Summaries) {
        int c = -1;
        if (s.Kind == TPivot_Summary_Kind::Sum) {
            c = Column_Index(source, s.Field);
            if (c < 0 || !Is_Summable(source.Columns[c].Kind))
                throw EDrxError(u"The field "_s + s.Field + u" cannot be summed in the pivot"_s);
        }
        summed.push_back(c);
        pivot.Summary_Labels << Pivot_Summary_Label(source, s);
    }

    TAxis rows = Group_Axis(source, row_dims);
    TAxis cols = Group_Axis(source, col_dims);
    // An axis without keys counts as 1, so it does not turn the product into zero. The product is
    // 64-bit and tested before the values are allocated: 400 rows x 30 columns x 10 summaries is
    // 120000 and is refused. Total cells are not counted.
    const qint64 cells = static_cast<qint64>(std::max<size_t>(rows.keys.size(), 1))
                         * static_cast<qint64>(std::max<size_t>(cols.keys.size(), 1))
                         * static_cast<qint64>(pivot.Summaries.size());
    if (cells > Pivot_Max_Cells)
        throw EDrxError(u"The pivot would have "_s + QString::number(cells) + u" cells, more than "_s
                        + QString::number(Pivot_Max_Cells));
    pivot.Row_Keys = std::move(rows.keys);
    pivot.Column_Keys = std::move(cols.keys);

    const size_t n_rows = pivot.Row_Keys.size(), n_cols = pivot.Column_Keys.size();
    const size_t n_sum = pivot.Summaries.size();
    pivot.Values.assign((n_rows + 1) * (n_cols + 1) * n_sum, {});
    // Value and N grow together, so N tells an untouched cell from one whose values add up to
    // zero. The index has to match the one in At.
    auto add = [&](size_t r, size_t c, size_t s, double v) {
        TPivot_Value& cell = pivot.Values[(r * (n_cols + 1) + c) * n_sum + s];
        cell.Value += v;
        ++cell.N;
    };
    for (size_t i = 0; i < source.Rows.size(); ++i) {
        const QVariantList& row = source.Rows[i];
        // Without dimensions on an axis, its only place is the total.
        const size_t r = row_dims.empty() ? n_rows : static_cast<size_t>(rows.of_row[i]);
        const size_t c = col_dims.empty() ? n_cols : static_cast<size_t>(cols.of_row[i]);
        for (size_t s = 0; s < n_sum; ++s) {
            // A count adds 1 for every source row, null values or not.
            double v = 1;
            if (summed[s] >= 0) {
                const QVariant value = summed[s] < row.size() ? row.at(summed[s]) : QVariant();
                // A null adds neither to the sum nor to N, so a sum over nothing but nulls stays
                // an empty cell.
                if (!value.isValid() || value.isNull()) continue;
                v = value.toDouble();
            }
            add(r, c, s, v);
            // With 2 row keys and 3 column keys, a 5 in cell (0, 1) is also added to (0, 3), (2,
            // 1) and (2, 3). The conditions stop a second addition when the row already sits in a
            // total because its axis has no dimensions.
            if (c != n_cols) add(r, n_cols, s, v);
            if (r != n_rows) add(n_rows, c, s, v);
            if (r != n_rows && c != n_cols) add(n_rows, n_cols, s, v);
        }
    }
    return pivot;
}

QString Pivot_Value_Text(const TPivot_Value& value)
{
    // N decides, not the value, so a sum of zero is still shown as a number.
    return value.N == 0 ? QString() : Float_To_Str(value.Value);
}
