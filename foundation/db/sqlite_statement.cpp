/*
 * Carries a statement through its life on the SQLite C interface: compiling the text, binding Qt
 * values, reading columns back as Qt values, and keeping compiled statements for reuse. Question
 * marks are turned into numbered names before compiling, and failures come back as an error text
 * with a null statement. The cache serves one database handle at a time. A statement leaves it
 * while in use and has to be handed back afterwards to be found again.
 */
#include "sqlite_statement.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QUuid>

#include <sqlite3.h>

// Finalizing a null statement does nothing. The result code is dropped, since it only repeats the
// error of the last execution.
void TSqlite_Finalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

// Gives each "?" outside quotes its own name, counted from 0: "a = ? AND b = '?'" becomes "a = :0
// AND b = '?'". As the names differ, each gets its own parameter index, and these count from 1, so
// :0 is bound at index 1.
QString Sqlite_Named_Placeholders(const QString& text)
{
    const qsizetype n = text.size();
    if (!text.contains(QLatin1Char('?'))) return text;
    QString out;
    out.reserve(n + n / 4);
    QChar closing;
    int count = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!closing.isNull()) {
            if (c == closing) {
                // Only "]]" needs this look ahead. A doubled quote such as '' closes the text and
                // the second one opens it again at once, but "]" opens nothing, so the name would
                // end too early.
                if (closing == QLatin1Char(']') && i + 1 < n && text[i + 1] == closing) {
                    ++i;  // "]]" stays inside
                    out += c;
                } else {
                    closing = QChar();
                }
            }
            out += c;
            continue;
        }
        if (c == QLatin1Char('?')) {
            out += QLatin1Char(':');
            out += QString::number(count++);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) closing = c;
        else if (c == QLatin1Char('[')) closing = QLatin1Char(']');
        out += c;
    }
    return out;
}

// Reads the handle's latest message, so it must run before another call on the same handle
// replaces it.
QString Sqlite_Error_Text(sqlite3* db, const QString& what)
{
    QString text(reinterpret_cast<const QChar*>(sqlite3_errmsg16(db)));
    if (!text.isEmpty() && !what.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char(' ');
    return text + what;
}

TSqlite_Stmt Sqlite_Prepare(sqlite3* db, const QString& text, QString& error)
{
    const QString sql = Sqlite_Named_Placeholders(text);
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    // The length is in bytes and includes the terminating zero, which spares SQLite a copy of the
    // text.
    const int rc = sqlite3_prepare16_v2(db, sql.constData(), static_cast<int>((sql.size() + 1) * sizeof(QChar)),
                                        &raw, &tail);
    // Ownership is taken before the checks, so the early returns below also finalize the
    // statement.
    TSqlite_Stmt stmt(raw);
    if (rc != SQLITE_OK) {
        error = Sqlite_Error_Text(db, QStringLiteral("Unable to execute statement"));
        return nullptr;
    }
    // tail points into sql at whatever follows the first statement. "SELECT 1; " passes, since
    // only a blank is left; a second statement is refused, and so is a comment after the
    // semicolon.
    if (tail && !QString(reinterpret_cast<const QChar*>(tail)).trimmed().isEmpty()) {
        error = Sqlite_Error_Text(db, QStringLiteral("Unable to execute multiple statements at a time"));
        return nullptr;
    }
    // An empty text or one with only comments compiles without an error but yields no statement.
    if (!stmt) {
        error = QStringLiteral("No query Unable to fetch row");
        return nullptr;
    }
    return stmt;
}

namespace {

// In Qt 6 a QVariant that holds a null QString or an invalid date is not null itself, so the held
// value is asked too. An empty but non-null text is not null here and is bound as an empty text.
bool Is_Null_Value(const QVariant& v)
{
    if (v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate: return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime: return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QUuid: return static_cast<const QUuid*>(v.constData())->isNull();
    default: return false;
    }
}

// As UTF-8, the database's own encoding: SQLite need not convert the text again. A short 7-bit
// text, the most common, is its own UTF-8 and is narrowed on the stack.
int Bind_Text(sqlite3_stmt* stmt, int index, const QString& s)
{
    constexpr qsizetype Short = 256;
    if (s.size() <= Short) {
        char narrow[Short];
        const QChar* const wide = s.constData();
        qsizetype i = 0;
        for (; i < s.size() && wide[i].unicode() < 0x80; ++i) narrow[i] = static_cast<char>(wide[i].unicode());
        // Reached with i at the end only if all characters were 7-bit; otherwise the partial copy
        // is dropped and the whole text converted below. SQLITE_TRANSIENT is required, as narrow
        // is gone once the function returns.
        if (i == s.size()) return sqlite3_bind_text(stmt, index, narrow, static_cast<int>(i), SQLITE_TRANSIENT);
    }
    const QByteArray utf8 = s.toUtf8();
    return sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

}  // namespace

// index counts from 1, as SQLite does. The return value is SQLite's result code, which the caller
// has to check.
int Sqlite_Bind(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || Is_Null_Value(value)) return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray* ba = static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(stmt, index, ba->constData(), static_cast<int>(ba->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    // An unsigned value such as 3000000000 does not fit a 32-bit int, so it goes the 64-bit way.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::QDateTime:
        return Bind_Text(stmt, index, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return Bind_Text(stmt, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    case QMetaType::QString:
        return Bind_Text(stmt, index, *static_cast<const QString*>(value.constData()));
    default:
        // Types without a case of their own, such as ULongLong, are stored as text and not as
        // numbers.
        return Bind_Text(stmt, index, value.toString());
    }
}

// The type is that of the value in the current row, not of the column, so it can change from row
// to row. Blobs and texts are copied, because SQLite's pointers hold only until the next step,
// reset or finalize.
QVariant Sqlite_Column_Value(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return static_cast<qlonglong>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QByteArray(data, sqlite3_column_bytes(stmt, i));
    }
    default: {
        // The text is fetched before its size, as the fetch may convert it to UTF-16. The size is
        // in bytes, hence the division.
        const QChar* text = reinterpret_cast<const QChar*>(sqlite3_column_text16(stmt, i));
        return QString(text, sqlite3_column_bytes16(stmt, i) / static_cast<int>(sizeof(QChar)));
    }
    }
}

QString Sqlite_Column_Name(sqlite3_stmt* stmt, int i)
{
    QString name(reinterpret_cast<const QChar*>(sqlite3_column_name16(stmt, i)));
    if (name.contains(QLatin1Char('"'))) name.remove(QLatin1Char('"'));
    return name;
}

// ---- kept statements ----

TSqlite_Stmt TSqlite_Statements::Take(sqlite3* db, const QString& text, size_t hash)
{
    // Compiled statements belong to the handle they were prepared on, so a different handle
    // empties the cache.
    if (db != db_) {
        Clear();
        return nullptr;
    }
    auto it = by_text_.find(TKey{text, hash});
    if (it == by_text_.end()) return nullptr;
    // The map node is kept without its statement, so that Keep can put the same text back without
    // a new node or key. Until then a second Take of this text finds nothing, so one statement is
    // never lent out twice.
    spare_ = by_text_.extract(it);
    return std::move(spare_.mapped());
}

void TSqlite_Statements::Keep(sqlite3* db, const QString& text, size_t hash, TSqlite_Stmt stmt)
{
    if (!stmt) return;
    // The reset ends the execution and its locks but leaves the bindings, so they are cleared
    // separately. This frees the bound copies and keeps old values out of the next use.
    sqlite3_reset(stmt.get());
    sqlite3_clear_bindings(stmt.get());
    if (db != db_) {
        Clear();
        db_ = db;
    }
    // At the limit the whole cache is dropped instead of choosing a single entry; statements lent
    // out are not affected.
    if (by_text_.size() >= Max_Statements) by_text_.clear();
    // The hash is compared first, so the longer text comparison runs only on a likely match.
    if (!spare_.empty() && spare_.key().hash == hash && spare_.key().text == text) {
        spare_.mapped() = std::move(stmt);
        by_text_.insert(std::move(spare_));
        spare_ = TMap::node_type();
        return;
    }
    // A statement already kept under the same text is replaced, and thereby finalized.
    by_text_[TKey{text, hash}] = std::move(stmt);
}

// Has to run before the handle is closed, since sqlite3_close refuses while statements are not
// finalized. With db_ null the next Take finds nothing and the next Keep sets the handle anew.
void TSqlite_Statements::Clear()
{
    by_text_.clear();
    spare_ = TMap::node_type();
    db_ = nullptr;
}
