#include "read_only_sql.h"

#include "db_error.h"
#include "main_db_object.h"
#include "query.h"
#include "sql_connection.h"
#include "sql_literal.h"
#include "sqlite_statement.h"

#include <QSqlQuery>
#include <QSqlResult>

#include "odbc_handle.h"

#include <sql.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void Refuse(const QString& name, const QString& sql)
{
    throw EDb_Error(name + u": not a read-only statement, refused"_s, name, sql);
}

bool Is_Word_Char(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// Words that begin a statement other than a query, or a batch step, on SQL Server (all of
// them reserved there, so none is an unquoted name).
bool Is_Writing_Word(QStringView word)
{
    static const QStringList words = {
        u"INSERT"_s,   u"UPDATE"_s,  u"DELETE"_s,   u"MERGE"_s,   u"INTO"_s,        u"TRUNCATE"_s, u"DROP"_s,
        u"ALTER"_s,    u"CREATE"_s,  u"GRANT"_s,    u"REVOKE"_s,  u"DENY"_s,        u"EXEC"_s,     u"EXECUTE"_s,
        u"BACKUP"_s,   u"RESTORE"_s, u"DBCC"_s,     u"SHUTDOWN"_s, u"KILL"_s,       u"WAITFOR"_s,  u"USE"_s,
        u"SET"_s,      u"DECLARE"_s, u"BEGIN"_s,    u"COMMIT"_s,  u"ROLLBACK"_s,    u"SAVE"_s,     u"BULK"_s,
        u"OPENROWSET"_s, u"OPENQUERY"_s, u"OPENDATASOURCE"_s, u"RECONFIGURE"_s,
        u"ATTACH"_s,   u"DETACH"_s,  u"PRAGMA"_s,   u"VACUUM"_s,
        // SQL Server runs these behind a query without a ";" (ENABLE/DISABLE TRIGGER).
        u"TRIGGER"_s,  u"CHECKPOINT"_s, u"SETUSER"_s, u"REVERT"_s, u"UPDATETEXT"_s, u"WRITETEXT"_s,
    };
    for (const QString& w : words)
        if (word.compare(w, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Quoted_Text_End, where a bracketed name ends as SQL Server reads it: "]]" stands for "]".
int Quoted_Or_Name_End(const QString& sql, int pos)
{
    if (sql[pos] != u'[') return Quoted_Text_End(sql, pos);
    const int n = static_cast<int>(sql.size());
    for (int k = pos + 1; k < n; ++k) {
        if (sql[k] != u']') continue;
        if (k + 1 < n && sql[k + 1] == u']') {
            ++k;
            continue;
        }
        return k + 1;
    }
    return n;
}

// The words of the text outside quoted texts, bracketed names and comments: it begins with
// SELECT or WITH, holds no writing word and no second statement.
bool Reads_Only_By_Its_Words(const QString& sql)
{
    const int n = static_cast<int>(sql.size());
    bool first = true;
    bool ended = false;  // a ";" ended the statement
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (const int end = Quoted_Or_Name_End(sql, i); end > i) {
            if (ended || first) return false;
            i = end;
            continue;
        }
        if (const int end = Sql_Comment_End(sql, i); end > i) {
            i = end;
            continue;
        }
        if (c.isSpace() || (first && c == u'(')) {
            ++i;
            continue;
        }
        if (ended) return false;
        if (c == u';') {
            ended = true;
            ++i;
            continue;
        }
        if (!Is_Word_Char(c)) {
            if (first) return false;
            ++i;
            continue;
        }
        int end = i;
        while (end < n && Is_Word_Char(sql[end])) ++end;
        const QStringView word = QStringView(sql).mid(i, end - i);
        if (first && word.compare(u"SELECT"_s, Qt::CaseInsensitive) != 0 &&
            word.compare(u"WITH"_s, Qt::CaseInsensitive) != 0)
            return false;
        if (Is_Writing_Word(word)) return false;
        first = false;
        i = end;
    }
    return !first;
}

// The first word outside comments and opening brackets is SELECT or WITH: a query, not a
// PRAGMA that sets the connection up and answers with a row.
bool Begins_As_Query(const QString& sql)
{
    const int n = static_cast<int>(sql.size());
    int i = 0;
    while (i < n) {
        if (const int end = Sql_Comment_End(sql, i); end > i) {
            i = end;
        } else if (sql[i].isSpace() || sql[i] == u'(') {
            ++i;
        } else {
            break;
        }
    }
    int end = i;
    while (end < n && Is_Word_Char(sql[end])) ++end;
    const QStringView word = QStringView(sql).mid(i, end - i);
    return word.compare(u"SELECT"_s, Qt::CaseInsensitive) == 0 || word.compare(u"WITH"_s, Qt::CaseInsensitive) == 0;
}

// The result columns of a prepared ODBC statement; -1 when the driver does not tell.
int Odbc_Result_Columns(const QSqlQuery& q)
{
    const QSqlResult* result = q.result();
    const QVariant h = result ? result->handle() : QVariant();
    SQLHANDLE stmt = Odbc_Handle_Of(h);
    SQLSMALLINT count = 0;
    if (!stmt || !SQL_SUCCEEDED(SQLNumResultCols(stmt, &count))) return -1;
    return count;
}

}  // namespace

void Check_Read_Only_Sql(TDRXCustomConnection& connection, const QString& sql, const QString& name)
{
    if (connection.Driver() == TDb_Driver::Sqlite_Native) {
        sqlite3* db = connection.Sqlite_Native_Handle();
        if (!db)
            throw EDb_Error(name + u": Connection is not open"_s, name, sql, QString(), Sql_State_No_Connection);
        QString error;
        const TSqlite_Stmt stmt = Sqlite_Prepare(db, sql, error);
        if (!stmt) return;  // its run fails the same way
        if (!Begins_As_Query(sql) || !sqlite3_stmt_readonly(stmt.get()) || sqlite3_column_count(stmt.get()) == 0)
            Refuse(name, sql);
        return;
    }
    if (!Reads_Only_By_Its_Words(sql)) Refuse(name, sql);
    if (!connection.Connected())
        throw EDb_Error(name + u": Connection is not open"_s, name, sql, QString(), Sql_State_No_Connection);
    QSqlQuery q(connection.Database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) return;  // its run fails the same way
    if (Odbc_Result_Columns(q) == 0) Refuse(name, sql);
}

void Check_Read_Only_Sql(TDRXQVQuery& query, const QString& name)
{
    TDRXCustomConnection* connection = query.Connection();
    if (!connection) connection = Main_Db_Object;
    if (!connection)
        throw EDb_Error(name + u": Missing Connection or ConnectionString"_s, name, query.SQL.Text(), QString(),
                        Sql_State_No_Connection);
    Check_Read_Only_Sql(*connection, query.SQL.Text(), name);
}
