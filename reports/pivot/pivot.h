#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class TDRXQVQuery;

// A small pivot over rows of values: rows and columns grouped by dimension fields (texts,
// integers, dates), each cell holding summaries (the count of its rows, the sum of a number
// field), with a total row and a total column.

// What a source column can be used for.
enum class TPivot_Field_Kind {
    Text,     // a dimension
    Integer,  // a dimension, and summed
    Date,     // a dimension (date, or date and time)
    Number,   // summed only
    Other     // neither
};

struct TPivot_Column {
    QString Name{};
    QString Label{};
    TPivot_Field_Kind Kind = TPivot_Field_Kind::Other;
};

// The rows the pivot is built from: per row one value per column, null as an invalid QVariant;
// integers as qlonglong, numbers and dates (TDateTime) as double, texts as QString.
struct TPivot_Source {
    std::vector<TPivot_Column> Columns;
    std::vector<QVariantList> Rows;
};

// The columns of a query (its display labels) and its rows, as its grid shows them.
TPivot_Source Pivot_Source_Of(TDRXQVQuery& query);

enum class TPivot_Summary_Kind { Count, Sum };

struct TPivot_Summary {
    TPivot_Summary_Kind Kind = TPivot_Summary_Kind::Count;
    QString Field{};  // the summed field (Sum)
    bool operator==(const TPivot_Summary&) const = default;
};

// "Count", or "Sum of " + the field's label.
QString Pivot_Summary_Label(const TPivot_Source& source, const TPivot_Summary& summary);

// The arrangement asked for: field names (without regard to case) of the row and column
// dimensions, outermost first, and the summaries (none: the count).
struct TPivot_Layout {
    QStringList Rows{};
    QStringList Columns{};
    std::vector<TPivot_Summary> Summaries{};
};

// What a source offers: its dimension fields and its summaries (the count first, then the sum
// of each number field), in column order.
QStringList Pivot_Dimensions(const TPivot_Source& source);
std::vector<TPivot_Summary> Pivot_Summaries(const TPivot_Source& source);
// The first dimension in the rows, the count.
TPivot_Layout Default_Pivot_Layout(const TPivot_Source& source);

constexpr int Pivot_Max_Dimensions = 10;
constexpr int Pivot_Max_Summaries = 10;
constexpr int Pivot_Max_Cells = 100000;

// One summary of one cell: N is the number of rows (count) or of values summed (sum); a cell
// with N = 0 is empty.
struct TPivot_Value {
    double Value = 0;
    int N = 0;
};

struct TPivot {
    QStringList Row_Labels;     // the labels of the row dimensions
    QStringList Column_Labels;  // the labels of the column dimensions
    std::vector<TPivot_Summary> Summaries;
    QStringList Summary_Labels;
    // The distinct value combinations found, sorted (nulls first, numbers and dates by value,
    // texts without regard to case): per row, the texts of its dimension values. Without
    // dimensions there are none, and only the totals remain.
    std::vector<QStringList> Row_Keys;
    std::vector<QStringList> Column_Keys;

    int Row_Count() const { return static_cast<int>(Row_Keys.size()); }
    int Column_Count() const { return static_cast<int>(Column_Keys.size()); }
    // row 0 .. Row_Count() - 1, or Row_Count() for the total row; the same for col.
    const TPivot_Value& At(int row, int col, int summary) const;

    std::vector<TPivot_Value> Values;  // (rows + 1) x (columns + 1) x summaries
};

// Builds the pivot. Raises EDrxError for a field that is no dimension or cannot be summed, for
// more than 10 dimensions or 10 summaries, and for more than 100000 cells (combinations of the
// rows found x those of the columns x summaries).
TPivot Build_Pivot(const TPivot_Source& source, const TPivot_Layout& layout);

// The text of a value: empty for an empty cell, else the number (Float_To_Str).
QString Pivot_Value_Text(const TPivot_Value& value);
