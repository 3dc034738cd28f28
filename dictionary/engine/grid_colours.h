#pragma once

// The headless side of the table grids' drawing and sorting: which text colour reads on a
// colour, which code-table line a colour rule picks for a row, the per-row colour cache of a
// query, and the in-memory sort by a field.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class TDRXQVQuery;
class TMyColor_Obj;
class TTblObject;

// A colour number as stored: red in the low byte, green in the second, blue in the third.
// True when the text on it is to be white: red + green + blue below 300.
bool White_Text_On(int color_number);

// The field name of a grid column without the builders' prefixes: trimmed, then a leading
// "XChecked", else "DBSELECT_", else "SELECT_" (without regard to case) removed, trimmed again.
void Strip_Field_Prefix(QString& name);

// Sorts the rows of an open data set in memory by the field; false when the data set is
// missing or closed, the name empty or not a field of it, or the sort fails.
bool Sort_Dataset_By_Field(TDRXQVQuery* data_set, const QString& field_name, bool descending);

// The code-table line a rule picks for a view row: its fixed line when 0 or more; else from the
// rule's field at that row: 1 for "T" and 0 otherwise when boolean, else its integer value (0
// when it is none). Raises when the field is not in the data set.
int Color_Line_Of(const TMyColor_Obj& rule, TDRXQVQuery& data_set, int view_row);

// The row-colour line of a panel grid's object for a view row: the number after a leading "&"
// (0 when it is not one), else read from the row like a rule's field.
int Row_Color_Line_Of(const TTblObject& object, TDRXQVQuery& data_set, int view_row);

// The "COLOR" of a line of a code table; none when the line or its colour is missing (reported
// by the code-table reads).
std::optional<int> Line_Color(int table_id, int line_id);

// The colours of a query's rows by rule, looked up once per row and rule (and once per code-table
// line) and kept until the query's rows change (open, close, filter, sort, a written field, a
// change of state such as a cancelled edit). It lives on the query.
class TRow_Color_Cache : public QObject {
    Q_OBJECT
public:
    // The query's cache, made on first use.
    static TRow_Color_Cache& Of(TDRXQVQuery& data_set);

    // The colour of a field's rule at a view row; the rule is known by the key given.
    std::optional<int> Rule_Color(const QString& key, const TMyColor_Obj& rule, int view_row);
    // The row colour of a panel grid's object at a view row.
    std::optional<int> Row_Color(const TTblObject& object, int view_row);

    void Clear()
    {
        colors_.clear();
        lines_.clear();
    }
    int Lookups() const { return lookups_; }  // code-table lines read, cached ones not counted

private:
    explicit TRow_Color_Cache(TDRXQVQuery& data_set);
    std::optional<int> Cached(const QString& key, int view_row, int table_id, const std::function<int()>& line);
    std::optional<int> Line_Color_Of(int table_id, int line_id);

    TDRXQVQuery& data_set_;
    QHash<QString, QHash<int, std::optional<int>>> colors_;
    QHash<qint64, std::optional<int>> lines_;
    int lookups_ = 0;
};
