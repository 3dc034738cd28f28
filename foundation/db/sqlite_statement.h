#pragma once

// Statements of the embedded database run straight on the connection's sqlite3 handle, with
// values bound and read as the Qt SQLite driver binds and reads them, and errors worded as
// that driver words them.

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

struct TSqlite_Finalizer {
    void operator()(sqlite3_stmt* stmt) const;
};
using TSqlite_Stmt = std::unique_ptr<sqlite3_stmt, TSqlite_Finalizer>;

// The text as the Qt driver prepares it: each "?" outside quotes becomes ":0", ":1", ...
QString Sqlite_Named_Placeholders(const QString& text);

// Prepares one statement of text (as the Qt driver does, placeholders included); on failure
// null with the driver's error text.
TSqlite_Stmt Sqlite_Prepare(sqlite3* db, const QString& text, QString& error);

// Binds value at index (1-based) as the Qt driver binds it; SQLITE_OK or the error code.
int Sqlite_Bind(sqlite3_stmt* stmt, int index, const QVariant& value);

// The value of column i of the current row as the Qt driver reads it (NULL as invalid).
QVariant Sqlite_Column_Value(sqlite3_stmt* stmt, int i);

// The field name of column i as the Qt driver gives it.
QString Sqlite_Column_Name(sqlite3_stmt* stmt, int i);

// "<database text> <what>", as QSqlError::text() joins them.
QString Sqlite_Error_Text(sqlite3* db, const QString& what);

// Prepared statements of one handle by their text. A statement is taken out while it runs
// and put back reset and without values; a handle other than the one kept for drops them all.
class TSqlite_Statements {
public:
    TSqlite_Statements() = default;
    TSqlite_Statements(const TSqlite_Statements&) = delete;
    TSqlite_Statements& operator=(const TSqlite_Statements&) = delete;
    ~TSqlite_Statements() { Clear(); }

    // hash: qHash(text), for callers that keep it with the text.
    TSqlite_Stmt Take(sqlite3* db, const QString& text, size_t hash);
    void Keep(sqlite3* db, const QString& text, size_t hash, TSqlite_Stmt stmt);
    TSqlite_Stmt Take(sqlite3* db, const QString& text) { return Take(db, text, qHash(text)); }
    void Keep(sqlite3* db, const QString& text, TSqlite_Stmt stmt) { Keep(db, text, qHash(text), std::move(stmt)); }
    void Clear();
    size_t Count() const { return by_text_.size(); }

    // Enough for the statements of a job's loop; a larger set starts again.
    static constexpr size_t Max_Statements = 128;

private:
    sqlite3* db_ = nullptr;
    struct TKey {
        QString text;
        size_t hash;
        bool operator==(const TKey& o) const { return hash == o.hash && text == o.text; }
    };
    struct TKey_Hash {
        size_t operator()(const TKey& k) const { return k.hash; }
    };
    using TMap = std::unordered_map<TKey, TSqlite_Stmt, TKey_Hash>;
    TMap by_text_;
    TMap::node_type spare_;  // the node of the statement taken last, for putting it back
};
