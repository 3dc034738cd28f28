/*
 * Works out the colours of grid rows and sorts an open dataset in memory. A colour is found in two
 * steps: a rule or panel object gives a code-table line for a view row, then that line's COLOR is
 * read. The cache, a child object of the query, remembers both steps and drops them when the query
 * signals a change. Callers reach it through Of, which makes it on first use.
 */
#include "dictionary/engine/grid_colours.h"

#include "dictionary/runtime/tbl_object.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/drx_error.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString Cache_Name = u"qv_row_color_cache"_s;

QString Trimmed_Right(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) --n;
    text.truncate(n);
    return text;
}

// The line a colour field picks at a view row.
int Line_From_Field(TDRXQVQuery& data_set, const QString& field_name, bool is_boolean, int view_row)
{
    // FieldByName comes first because the value is then read by field index at the given view row,
    // without moving the query's current record.
    const TField& field = data_set.FieldByName(field_name.trimmed());
    const QVariant value = data_set.Row_Value(view_row, field.Index());
    if (is_boolean) return Trimmed_Right(value.toString()) == u"T"_s ? 1 : 0;
    bool ok = false;
    const int line = value.toInt(&ok);
    if (ok) return line;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<int>(number) : 0;
}

}  // namespace

// Pure red, 0x0000FF, sums to 255 and gets white text; yellow, 0x00FFFF, sums to 510 and does not.
bool White_Text_On(int color_number)
{
    const int red = color_number & 0xFF;
    const int green = (color_number >> 8) & 0xFF;
    const int blue = (color_number >> 16) & 0xFF;
    return red + green + blue < 300;
}

void Strip_Field_Prefix(QString& name)
{
    name = name.trimmed();
    // At most one prefix goes, because the loop stops at the first match: "DBSELECT_SELECT_A"
    // becomes "SELECT_A".
    for (const QString& prefix : {u"XChecked"_s, u"DBSELECT_"_s, u"SELECT_"_s}) {
        if (name.startsWith(prefix, Qt::CaseInsensitive)) {
            name.remove(0, prefix.size());
            break;
        }
    }
    name = name.trimmed();
}

bool Sort_Dataset_By_Field(TDRXQVQuery* data_set, const QString& field_name, bool descending)
{
    if (!data_set || !data_set->Active() || field_name.isEmpty()) return false;
    if (!data_set->FindField(field_name)) return false;
    // A sort that throws is reported to the caller as false, the same as an unknown field.
    try {
        return data_set->Sort_By(field_name, descending);
    } catch (const std::exception&) {
        return false;
    }
}

int Color_Line_Of(const TMyColor_Obj& rule, TDRXQVQuery& data_set, int view_row)
{
    if (rule.Color_num >= 0) return rule.Color_num;
    return Line_From_Field(data_set, rule.Color_Fld, rule.Is_Boolean, view_row);
}

int Row_Color_Line_Of(const TTblObject& object, TDRXQVQuery& data_set, int view_row)
{
    if (object.Color_Fld.startsWith(u'&')) {
        bool ok = false;
        const int line = object.Color_Fld.mid(1).trimmed().toInt(&ok);
        return ok ? line : 0;
    }
    return Line_From_Field(data_set, object.Color_Fld, object.Color_Fld_Is_boolean, view_row);
}

std::optional<int> Line_Color(int table_id, int line_id)
{
    int color = 0;
    if (!Get_Int_Fld(table_id, line_id, u"COLOR"_s, color)) return std::nullopt;
    return color;
}

TRow_Color_Cache& TRow_Color_Cache::Of(TDRXQVQuery& data_set)
{
    // The cache is looked up by object name among the query's direct children, so a second call
    // finds the one made by the first. The new object is not leaked: its constructor makes the
    // query its parent, which deletes it.
    if (auto* cache = data_set.findChild<TRow_Color_Cache*>(Cache_Name, Qt::FindDirectChildrenOnly)) return *cache;
    return *new TRow_Color_Cache(data_set);
}

TRow_Color_Cache::TRow_Color_Cache(TDRXQVQuery& data_set) : QObject(&data_set), data_set_(data_set)
{
    setObjectName(Cache_Name);
    // Entries are kept by view row number, and a sort, filter or reopening can put another record
    // under the same number, so each of these signals empties the whole cache.
    const auto clear = [this] { Clear(); };
    connect(&data_set, &TDRXQVQuery::Rows_Changed, this, clear);
    connect(&data_set, &TDRXQVQuery::Data_Opened, this, clear);
    connect(&data_set, &TDRXQVQuery::Data_Closed, this, clear);
    connect(&data_set, &TDRXQVQuery::Field_Written, this, clear);
    // A cancelled edit gives the row its stored values back without a written field.
    connect(&data_set, &TDRXQVQuery::State_Changed, this, clear);
}

std::optional<int> TRow_Color_Cache::Cached(const QString& key, int view_row, int table_id,
                                            const std::function<int()>& line)
{
    // Colours are kept per rule key and then per view row. A stored empty result counts as found,
    // so a row without a colour is not worked out again.
    QHash<int, std::optional<int>>& rows = colors_[key];
    const auto found = rows.constFind(view_row);
    if (found != rows.constEnd()) return *found;
    std::optional<int> color;
    try {
        color = Line_Color_Of(std::abs(table_id), line());
    } catch (const std::exception& e) {
        // A failure is reported here and the row is then stored without a colour, so repeated
        // drawing does not report the same error until the cache is cleared.
        Tables_Error(Exception_Text(e));
    }
    rows.insert(view_row, color);
    return color;
}

std::optional<int> TRow_Color_Cache::Line_Color_Of(int table_id, int line_id)
{
    // Table and line share one key, the table in the upper 32 bits and the line in the lower. The
    // cast to quint32 keeps a negative line from spreading its sign bits over the table number.
    const qint64 key = (static_cast<qint64>(table_id) << 32) | static_cast<quint32>(line_id);
    const auto found = lines_.constFind(key);
    if (found != lines_.constEnd()) return *found;
    ++lookups_;
    const std::optional<int> color = Line_Color(table_id, line_id);
    lines_.insert(key, color);
    return color;
}

std::optional<int> TRow_Color_Cache::Rule_Color(const QString& key, const TMyColor_Obj& rule, int view_row)
{
    // The "F:" prefix keeps rule keys apart from the row colour's "R:", even for an empty key. Two
    // different rules must not share a key, or the second would get the first one's colours.
    return Cached(u"F:"_s + key, view_row, rule.Color_Tbl,
                  [&] { return Color_Line_Of(rule, data_set_, view_row); });
}

std::optional<int> TRow_Color_Cache::Row_Color(const TTblObject& object, int view_row)
{
    // The key does not name the object, so one query is expected to serve one panel object between
    // clearings.
    return Cached(u"R:"_s, view_row, object.Color_Tbl,
                  [&] { return Row_Color_Line_Of(object, data_set_, view_row); });
}
