/*
 * Turns a failed Qt SQL statement or connection into an EDb_Error and renders such an error for
 * the log. Both Db_Error_Of overloads take Qt's last error and read the SQLSTATEs straight from
 * the ODBC handle; when none is found and the connection is closed, the layer's own state stands
 * in. Native_Codes and Log_Text work on the stored texts alone.
 */
#include "db_error.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringList>

#include "odbc_handle.h"

#include <sql.h>
#include <sqlext.h>

namespace {

// The SQLSTATEs of the diagnostic records on an ODBC handle, joined by ";"; empty when the
// handle is none of ODBC's.
QString Odbc_States(const QVariant& handle, SQLSMALLINT handle_type)
{
    SQLHANDLE h = Odbc_Handle_Of(handle);
    if (!h) return QString();
    QStringList states;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        // Record numbers start at 1, and the loop ends at the first return that is no success,
        // normally SQL_NO_DATA. No message buffer is passed, so SQL_SUCCESS_WITH_INFO still counts
        // as a state that was read.
        const SQLRETURN r = SQLGetDiagRec(handle_type, h, record, state, &native, nullptr, 0, &length);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
        states << QString::fromLatin1(reinterpret_cast<const char*>(state));
    }
    return states.join(';');
}

// A statement on a connection that is not open failed for that, whatever the driver says.
QString State_Or_No_Connection(const QSqlDriver* driver, const QString& state)
{
    // A state that was read is kept even when the connection is closed.
    return state.isEmpty() && (!driver || !driver->isOpen()) ? Sql_State_No_Connection : state;
}

}  // namespace


QList<int> EDb_Error::Native_Codes() const
{
    QList<int> codes;
    for (const QString& part : native_code_.split(';', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        // Parts that are no int are dropped: "2627;abc" gives just 2627.
        if (ok) codes << code;
    }
    return codes;
}

QString EDb_Error::Log_Text() const
{
    QString text = Message();
    if (!query_name_.isEmpty()) text += QStringLiteral(" | Query: ") + query_name_;
    if (!sql_.isEmpty()) {
        QString line = sql_;
        // The pair goes first, so that it becomes one space and not two.
        line.replace(QLatin1String("\r\n"), QLatin1String(" "));
        line.replace('\n', ' ');
        line.replace('\r', ' ');
        text += QStringLiteral(" | SQL: ") + line;
    }
    return text;
}

EDb_Error Db_Error_Of(const QSqlQuery& failed, const QString& query_name, const QString& sql)
{
    // Call this before the statement is used again: the next ODBC call on the handle discards its
    // records.
    const QSqlResult* result = failed.result();
    const QString state = result ? Odbc_States(result->handle(), SQL_HANDLE_STMT) : QString();
    return EDb_Error(failed.lastError(), query_name, sql, State_Or_No_Connection(failed.driver(), state));
}

EDb_Error Db_Error_Of(const QSqlDatabase& db, const QString& sql)
{
    const QSqlDriver* driver = db.driver();
    const QString state = driver ? Odbc_States(driver->handle(), SQL_HANDLE_DBC) : QString();
    return EDb_Error(db.lastError(), QString(), sql, State_Or_No_Connection(driver, state));
}
