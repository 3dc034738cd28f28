#pragma once

#include "foundation/util/drx_error.h"

#include <QList>
#include <QSqlError>
#include <QString>

class QSqlDatabase;
class QSqlQuery;

// An error of the database layer: the driver's (or the layer's) text as the message, with
// the name of the query and the statement that failed. Passwords in the texts are masked.
class EDb_Error : public EDrxError {
public:
    // native_code: the database's own error code as its driver gives it; sql_state: the
    // SQLSTATE of the ODBC records (empty when unknown).
    EDb_Error(const QString& message, const QString& query_name, const QString& sql,
              const QString& native_code = QString(), const QString& sql_state = QString())
        : EDrxError(Mask_Passwords(message)), query_name_(query_name), sql_(Mask_Passwords(sql)),
          native_code_(native_code), sql_state_(sql_state) {}
    EDb_Error(const QSqlError& error, const QString& query_name, const QString& sql,
              const QString& sql_state = QString())
        : EDb_Error(error.text(), query_name, sql, error.nativeErrorCode(), sql_state) {}

    const QString& Query_Name() const { return query_name_; }
    const QString& Sql() const { return sql_; }
    // SQLite's result code (extended where known) on the embedded database; on ODBC the native
    // codes of the driver's records, joined by ";" ("2627;3621").
    const QString& Native_Code() const { return native_code_; }
    // The codes of Native_Code that are numbers.
    QList<int> Native_Codes() const;
    // On ODBC the SQLSTATEs of the driver's records, joined by ";" ("08S01;HY000"); "08003"
    // when the layer found no open connection; empty otherwise.
    const QString& Sql_State() const { return sql_state_; }

    // "<message> | Query: <name> | SQL: <statement on one line>"; parts without a value left out.
    QString Log_Text() const override;

private:
    QString query_name_;
    QString sql_;
    QString native_code_;
    QString sql_state_;
};

// SQLSTATE "connection does not exist": the layer's own errors for a connection that is gone.
inline const QString Sql_State_No_Connection = QStringLiteral("08003");

// The failed statement's last error, with the SQLSTATEs of its ODBC records.
EDb_Error Db_Error_Of(const QSqlQuery& failed, const QString& query_name, const QString& sql);
// The connection's last error (a failed begin or commit), with the SQLSTATEs of its ODBC records.
EDb_Error Db_Error_Of(const QSqlDatabase& db, const QString& sql);
