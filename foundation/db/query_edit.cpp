/*
 * Turns edits of the current row into INSERT, UPDATE and DELETE statements on the one table the
 * query reads. Edit and Start_Insert set up edit_row and a modified flag per field; field writes
 * land there, and Post builds its statement from the flagged columns, runs it and then changes the
 * rows in memory. Check_Can_Modify has to come first, because it finds the table and the key that
 * the WHERE text is built on. The view holds indexes into the stored rows, so an insert or a
 * delete has to renumber it.
 */
#include "query.h"

#include "db_error.h"
#include "query_impl.h"
#include "scoped_transaction.h"
#include "sql_dialect.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// ---- the table of the SQL text ----

struct TSql_Token {
    QString text;
    // Parentheses open around the token; both parentheses of a pair carry the depth outside them.
    int depth;
    // True for words and dotted names, which takes in keywords and numbers too.
    bool name;
};

bool Name_Char(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '@' || c == '#' || c == '$';
}

// Names (with their dots and quoted parts) and punctuation outside texts and comments, with
// their parenthesis depth.
std::vector<TSql_Token> Sql_Tokens(const QString& sql)
{
    std::vector<TSql_Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int depth = 0;
    // Past the end this gives a null character, so looking ahead to i + 1 needs no bounds check.
    auto at = [&](qsizetype k) { return k < n ? sql[k] : QChar(); };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '-' && at(i + 1) == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && at(i + 1) == '*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment runs to the end of the text.
            i = end < 0 ? n : end + 2;
        } else if (c == '\'') {
            // A doubled quote is stepped over as a pair, so 'it''s' is one text. Its content is
            // dropped, which keeps a FROM inside a text from being taken for the clause.
            ++i;
            while (i < n && !(sql[i] == '\'' && at(i + 1) != '\'')) i += sql[i] == '\'' ? 2 : 1;
            ++i;
            out.push_back({QStringLiteral("'"), depth, false});
        } else if (Name_Char(c) || c == '[' || c == '"') {
            const qsizetype start = i;
            // Joins the parts of a dotted name into one token: dbo.[Order Lines] comes out whole,
            // with its brackets and its space.
            for (;;) {
                if (at(i) == '[' || at(i) == '"') {
                    const QChar close = at(i) == '[' ? QChar(']') : QChar('"');
                    const qsizetype end = sql.indexOf(close, i + 1);
                    i = end < 0 ? n : end + 1;
                } else {
                    while (i < n && Name_Char(sql[i])) ++i;
                }
                if (at(i) == '.' && (Name_Char(at(i + 1)) || at(i + 1) == '[' || at(i + 1) == '"')) {
                    ++i;
                    continue;
                }
                break;
            }
            out.push_back({sql.mid(start, i - start), depth, true});
        } else {
            if (c == ')') --depth;
            out.push_back({QString(c), depth, false});
            if (c == '(') ++depth;
            ++i;
        }
    }
    return out;
}

// A quoted name keeps its quotes in the token, so a column written [From] does not match the
// keyword FROM.
bool Is_Word(const TSql_Token& t, std::initializer_list<const char*> words)
{
    if (!t.name) return false;
    for (const char* w : words)
        if (t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The one table the statement reads, as written; empty when it reads none or several.
QString Single_Table(const QString& sql)
{
    const std::vector<TSql_Token> t = Sql_Tokens(sql);
    // Looks for the first FROM outside parentheses: in SELECT (SELECT MAX(x) FROM b) FROM a the
    // inner one has depth 1 and is passed over, so the table is a.
    size_t k = 0;
    while (k < t.size() && !(t[k].depth == 0 && Is_Word(t[k], {"FROM"}))) ++k;
    // A subquery after FROM begins with a parenthesis, which is no name, so it gives no table.
    if (++k >= t.size() || !t[k].name) return QString();
    const QString table = t[k].text;
    ++k;
    static const std::initializer_list<const char*> clause_words = {
        "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "EXCEPT", "LIMIT", "JOIN", "INNER",
        "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "NATURAL", "WITH", "FOR", "OPTION"};
    // An alias is stepped over, with or without AS, so that the comma in FROM a x, b is met by the
    // next test. A clause word in that place is no alias and stays for the loop below.
    if (k < t.size() && Is_Word(t[k], {"AS"})) k += 2;
    else if (k < t.size() && t[k].name && !Is_Word(t[k], clause_words)) ++k;
    // Only the comma right after the table counts; a later one, as in ORDER BY a, b, says nothing
    // about tables.
    if (k < t.size() && t[k].depth == 0 && t[k].text == QLatin1String(",")) return QString();
    for (; k < t.size(); ++k) {
        if (t[k].depth == 0 && Is_Word(t[k], {"JOIN", "APPLY", "UNION", "INTERSECT", "EXCEPT"})) return QString();
    }
    return table;
}

// A column name in a statement.
QString Column_Sql(const QString& name)
{
    // Names with other characters or a leading digit go in brackets: Unit Price becomes [Unit
    // Price] and 2nd becomes [2nd].
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (QChar c : name) plain = plain && (c.isLetterOrNumber() || c == '_');
    return plain ? name : '[' + name + ']';
}

QVariant Typed_Null(TField_Class cls, TDb_Product product)
{
    // An invalid QVariant has no type to give the driver, so a null is bound with the type of its
    // column. A date is a double in SQLite and a QDateTime elsewhere.
    switch (cls) {
    case TField_Class::Integer: return QVariant(QMetaType::fromType<qlonglong>());
    case TField_Class::Float: return QVariant(QMetaType::fromType<double>());
    case TField_Class::DateTime:
        return product == TDb_Product::Sqlite ? QVariant(QMetaType::fromType<double>())
                                              : QVariant(QMetaType::fromType<QDateTime>());
    case TField_Class::Boolean: return QVariant(QMetaType::fromType<bool>());
    case TField_Class::Blob: return QVariant(QMetaType::fromType<QByteArray>());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}

QVariant Bound(const QVariant& v, TField_Class cls, TDb_Product product)
{
    return v.isValid() ? Bind_Form(v, cls, product) : Typed_Null(cls, product);
}

const QString Lost_Row_Text =
    QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read.");
const QString Key_Info_Text = QStringLiteral("Insufficient key column information for updating");

}  // namespace

void TDRXQVQuery::Check_Browse_Mode()
{
    // Moving off an edited row posts it. When the statement fails, Post throws before the caller
    // goes on, so the cursor stays and the edit buffer is kept.
    if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) Post();
}

void TDRXQVQuery::Check_Can_Modify()
{
    Check_Active();
    // A change is made on the whole result, and the write must not meet a read left open.
    Fetch_All();
    TImpl& d = *impl_;
    if (!d.live) throw EDb_Error(Name + QStringLiteral(": Cannot modify a read-only dataset"), Name, SQL.Text());
    // A known table means that the key is known as well, because edit_table is set last. If the
    // key lookup throws, the next call tries again.
    if (!d.edit_table.isEmpty()) return;
    TDRXCustomConnection* conn = connection_.data();
    if (!conn || !conn->Connected())
        throw EDb_Error(Name + QStringLiteral(": Connection is not open"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);
    // A name given in Edit_Table_Name goes before the one read from the SQL text, so it also
    // serves a text in which Single_Table finds no table.
    QString table = Edit_Table_Name.trimmed();
    if (table.isEmpty()) table = Single_Table(SQL.Text());
    if (table.isEmpty())
        throw EDb_Error(Name + QStringLiteral(": Cannot modify a query that does not read one table"), Name, SQL.Text());

    const QStringList keys = conn->Dialect().Primary_Key_Columns(*conn, table);
    std::vector<int> key_fields;
    for (const QString& k : keys) {
        const TField* f = FindField(k);
        // Part of a composite key could match several rows, so a single missing column drops the
        // whole key.
        if (!f || f->Calculated()) {
            // The key is not selected: the row's values identify it.
            key_fields.clear();
            break;
        }
        key_fields.push_back(f->Index());
    }
    d.key_columns = keys;
    d.key_fields = std::move(key_fields);
    d.edit_table = table;
}

void TDRXQVQuery::Edit()
{
    Check_Active();
    if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) return;
    Check_Can_Modify();
    TImpl& d = *impl_;
    const TRow* row = d.Current_Row();
    // An empty result has no row to edit, so the edit becomes an insert.
    if (!row) return Start_Insert(false);
    // The edit works on a copy. The stored row keeps the values as read, which Post needs for its
    // WHERE text.
    d.edit_row = *row;
    d.modified.assign(fields_.size(), false);
    state_ = TDataSet_State::Edit;
    emit State_Changed();
}

void TDRXQVQuery::Insert()
{
    Check_Active();
    // A row still in edit is posted first, because the new row takes over the same buffer and Post
    // can move the cursor that gives its place.
    Check_Browse_Mode();
    Check_Can_Modify();
    Start_Insert(false);
}

void TDRXQVQuery::Append()
{
    Check_Active();
    Check_Browse_Mode();
    Check_Can_Modify();
    Start_Insert(true);
}

void TDRXQVQuery::Start_Insert(bool append)
{
    TImpl& d = *impl_;
    const int count = static_cast<int>(d.view.size());
    // With the cursor at index 2 of 5 rows, Insert takes place 2 and Append place 5. cur itself
    // does not move, so Cancel can return to its row.
    d.insert_at = append || d.cur < 0 ? count : d.cur;
    d.edit_row.assign(fields_.size(), QVariant());
    d.modified.assign(fields_.size(), false);
    state_ = TDataSet_State::Insert;
    emit State_Changed();
    Scrolled();
}

int TDRXQVQuery::Insert_Position() const
{
    return active_ && state_ == TDataSet_State::Insert ? impl_->insert_at : -1;
}

void TDRXQVQuery::Cancel()
{
    if (state_ != TDataSet_State::Edit && state_ != TDataSet_State::Insert) return;
    const bool was_insert = state_ == TDataSet_State::Insert;
    // Nothing has gone to the database before Post, so dropping the buffer undoes the whole edit.
    impl_->edit_row.clear();
    impl_->modified.clear();
    impl_->insert_at = -1;
    state_ = TDataSet_State::Browse;
    emit State_Changed();
    // Leaving a new row goes back to the row it was inserted at.
    if (was_insert) Scrolled();
}

namespace {

// One term of the WHERE text that finds a row: the column holds the buffered value exactly
// (a text column's NOCASE or case-insensitive collation would also match another case).
void Add_Row_Term(QStringList& terms, QVariantList& binds, const TField& f, const QVariant& v, TDb_Product product)
{
    const QString column = Column_Sql(f.FieldName());
    // In SQL a comparison with = is not true for a null, so a null is tested with IS NULL and
    // binds nothing.
    if (!v.isValid()) {
        terms << column + QStringLiteral(" IS NULL");
        return;
    }
    if (product == TDb_Product::Sqlite) {
        terms << column + QStringLiteral(" = ? COLLATE BINARY");
    } else if (f.Class() == TField_Class::Text) {
        terms << column + QStringLiteral(" = ? COLLATE Latin1_General_BIN2");
    } else if (f.Class() == TField_Class::DateTime) {
        // A datetime keeps 1/300 s and reads back to the millisecond: a window finds it.
        const double window = 4 / MSecs_Per_Day;
        // Dates count in days, so the window is 4 ms to each side: 10:00:00.003 looks from
        // 09:59:59.999 to 10:00:00.007. Its two marks get their two values here, hence the early
        // return past the common bind.
        terms << '(' + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" <= ?)");
        binds << Bind_Form(v.toDouble() - window, f.Class(), product) << Bind_Form(v.toDouble() + window, f.Class(), product);
        return;
    } else {
        terms << column + QStringLiteral(" = ?");
    }
    binds << Bind_Form(v, f.Class(), product);
}

// The WHERE text that finds a buffered row by the given fields.
QString Row_Where(const TRow& row, const std::vector<int>& by, const std::vector<TField>& fields,
                  TDb_Product product, QVariantList& binds)
{
    QStringList terms;
    for (int i : by) Add_Row_Term(terms, binds, fields[static_cast<size_t>(i)], row[static_cast<size_t>(i)], product);
    return terms.join(QLatin1String(" AND "));
}

// The fields that find a row: its key, or all its database fields without one.
std::vector<int> Locating_Fields(const std::vector<int>& key_fields, int db_field_count)
{
    if (!key_fields.empty()) return key_fields;
    // Without a key, rows with equal values are found together, and Exec_One_Row then raises
    // instead of changing them all.
    std::vector<int> all;
    for (int i = 0; i < db_field_count; ++i) all.push_back(i);
    return all;
}

int Exec_Bound(QSqlQuery& q, TDRXCustomConnection& conn, int timeout, const QString& name, const QString& sql,
               const QVariantList& binds)
{
    conn.End_Reads_For_Write();
    Prepare_Statement(q, conn, sql, timeout, name);
    // Marks are filled by position, so binds must follow the order of the marks in the statement.
    for (const QVariant& v : binds) q.addBindValue(v);
    if (!q.exec()) throw Db_Error_Of(q, name, sql);
    return q.numRowsAffected();
}

// Runs an UPDATE or DELETE of one row in a transaction (nested in an open one); one that finds
// no row or more than one is rolled back and raises.
void Exec_One_Row(TDRXCustomConnection& conn, int timeout, const QString& name, const QString& sql,
                  const QVariantList& binds)
{
    conn.Apply_Command_Timeout(timeout);
    // How many rows were hit is known only after the statement has run, so it runs inside a
    // transaction that the throws below leave uncommitted.
    TScoped_Transaction transaction(conn);
    int affected = 0;
    {
        // The inner block ends the query before the transaction is committed or rolled back, so
        // that its statement is no longer open on the connection.
        QSqlQuery q(conn.Database());
        affected = Exec_Bound(q, conn, timeout, name, sql, binds);
    }
    if (affected == 0) throw EDb_Error(Lost_Row_Text, name, sql);
    if (affected > 1) throw EDb_Error(Key_Info_Text, name, sql);
    transaction.Commit();
}

}  // namespace

void TDRXQVQuery::Post()
{
    Check_Active();
    if (state_ != TDataSet_State::Edit && state_ != TDataSet_State::Insert)
        throw EDrxError(Name + QStringLiteral(": Dataset not in edit or insert mode"));
    TDRXCustomConnection* conn = connection_.data();
    if (!conn || !conn->Connected())
        throw EDb_Error(Name + QStringLiteral(": Connection is not open"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);
    TImpl& d = *impl_;
    const TDb_Product product = conn->Product();
    const int n = d.db_field_count;

    QStringList columns;
    QVariantList binds;
    for (int i = 0; i < n; ++i) {
        // Fields that were not written stay out of the statement: an UPDATE leaves them alone and
        // an INSERT lets the database give their defaults.
        if (!d.modified[static_cast<size_t>(i)]) continue;
        const TField& f = fields_[static_cast<size_t>(i)];
        columns << Column_Sql(f.FieldName());
        binds << Bound(d.edit_row[static_cast<size_t>(i)], f.Class(), product);
    }

    if (state_ == TDataSet_State::Edit) {
        TRow& row = *d.Current_Row();
        // An edit in which nothing was written sends no statement and just returns to Browse.
        if (!columns.isEmpty()) {
            // The key and what the changed columns held when read: a change made elsewhere since
            // is not overwritten.
            std::vector<int> by = Locating_Fields(d.key_fields, n);
            // Without a key the list already holds all the database fields, so there is nothing to
            // add.
            if (!d.key_fields.empty())
                for (int i = 0; i < n; ++i)
                    if (d.modified[static_cast<size_t>(i)] && std::find(by.begin(), by.end(), i) == by.end()) by.push_back(i);
            // The separator carries the marks and the last column gets its own: A and B give A =
            // ?, B = ?.
            const QString set = columns.join(QLatin1String(" = ?, ")) + QStringLiteral(" = ?");
            // Row_Where adds its values behind those of SET. Changing Name in the row with key 7
            // binds the new name, then 7, then the old name.
            const QString where = Row_Where(row, by, fields_, product, binds);
            const QString sql = QStringLiteral("UPDATE ") + d.edit_table + QStringLiteral(" SET ") + set +
                                QStringLiteral(" WHERE ") + where;
            Exec_One_Row(*conn, CommandTimeout, Name, sql, binds);
        }
        // The stored row changes only after the UPDATE has gone through, so a failed one leaves it
        // as it was read.
        row = std::move(d.edit_row);
    } else {
        QString sql = QStringLiteral("INSERT INTO ") + d.edit_table;
        if (columns.isEmpty()) {
            // A new row with no field written is still inserted; an empty column list would not be
            // valid SQL.
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
            sql += QStringLiteral(" (") + columns.join(QLatin1String(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QLatin1String(", ")) + ')';
        }
        QSqlQuery q(conn->Database());
        Exec_Bound(q, *conn, CommandTimeout, Name, sql, binds);
        // A single key column the insert left to the database: read what it gave.
        if (d.key_fields.size() == 1 && !d.modified[static_cast<size_t>(d.key_fields[0])]) {
            const int k = d.key_fields[0];
            QVariant made;
            if (product == TDb_Product::Sqlite) {
                // The key is read back from the new row, as it need not be the rowid itself: a
                // text key with a default is not.
                QSqlQuery r(conn->Database());
                if (r.exec(QStringLiteral("SELECT ") + Column_Sql(fields_[static_cast<size_t>(k)].FieldName()) +
                           QStringLiteral(" FROM ") + d.edit_table + QStringLiteral(" WHERE rowid = last_insert_rowid()")) &&
                    r.next())
                    made = r.value(0);
            } else if (fields_[static_cast<size_t>(k)].Class() == TField_Class::Integer) {
                made = q.lastInsertId();
            }
            d.edit_row[static_cast<size_t>(k)] = Normalise_Value(made, fields_[static_cast<size_t>(k)].Class());
        }

        // The new row goes before the row it was inserted at (at the end when appended).
        const int at = d.insert_at;
        // View place and storage place can differ. With the view {2, 0, 1} and at = 1, storage is
        // 0: the row goes in at index 0, the old entries become {3, 1, 2}, and the view ends as
        // {3, 0, 1, 2}. When appending, storage is the row count and no entry moves.
        const size_t storage =
            at < static_cast<int>(d.view.size()) ? static_cast<size_t>(d.view[static_cast<size_t>(at)]) : d.rows.size();
        d.rows.insert(d.rows.begin() + static_cast<std::ptrdiff_t>(storage), std::move(d.edit_row));
        for (int& v : d.view)
            if (v >= static_cast<int>(storage)) ++v;
        d.view.insert(d.view.begin() + at, static_cast<int>(storage));
        d.cur = at;
        d.bof = false;
        d.eof = false;
    }
    d.edit_row.clear();
    d.modified.clear();
    d.insert_at = -1;
    ++d.version;
    // The cache is keyed by storage index, and after an insert the old keys can stand for other
    // rows.
    d.calc_cache.clear();
    // This has to come before the signals: a listener reading a field in Edit or Insert would be
    // sent to the emptied buffer.
    state_ = TDataSet_State::Browse;
    Row_Changed();
    emit State_Changed();
    emit Rows_Changed();
}

void TDRXQVQuery::Delete()
{
    Check_Active();
    // A row not yet posted exists only in the buffer, so deleting it means cancelling it.
    if (state_ == TDataSet_State::Insert) return Cancel();
    Check_Can_Modify();
    TImpl& d = *impl_;
    const TRow* row = d.Current_Row();
    if (!row) throw EDrxError(Name + QStringLiteral(": Cannot perform this operation on an empty dataset"));
    TDRXCustomConnection* conn = connection_.data();
    if (!conn || !conn->Connected())
        throw EDb_Error(Name + QStringLiteral(": Connection is not open"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);

    QVariantList binds;
    const QString where =
        Row_Where(*row, Locating_Fields(d.key_fields, d.db_field_count), fields_, conn->Product(), binds);
    Exec_One_Row(*conn, CommandTimeout, Name, QStringLiteral("DELETE FROM ") + d.edit_table + QStringLiteral(" WHERE ") + where,
                 binds);
    // Ends an edit of the deleted row, and only once the DELETE has succeeded; in Browse it does
    // nothing.
    Cancel();

    // Entries above the removed storage index close the gap. With the view {3, 1, 0, 2} and cur =
    // 1, storage is 1, and the view becomes {3, 0, 2} and then {2, 0, 1}.
    const int storage = d.view[static_cast<size_t>(d.cur)];
    ++d.version;
    d.rows.erase(d.rows.begin() + storage);
    d.view.erase(d.view.begin() + d.cur);
    for (int& v : d.view)
        if (v > storage) --v;
    const int count = static_cast<int>(d.view.size());
    d.bof = count == 0;
    // Has to be tested before cur is pulled back: deleting the last of 3 rows leaves cur = 2 with
    // a count of 2, so eof is set and the cursor then goes to index 1. An emptied view ends with
    // cur = -1.
    d.eof = count == 0 || d.cur >= count;
    if (d.cur >= count) d.cur = count - 1;
    d.calc_cache.clear();
    Row_Changed();
    emit Rows_Changed();
    Scrolled();
}
