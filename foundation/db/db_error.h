#pragma once

#include "foundation/util/drx_error.h"

#include <QSqlError>
#include <QString>

// An error of the database layer: the driver's (or the layer's) text as the message, with
// the name of the query and the statement that failed. Passwords in the texts are masked.
class EDb_Error : public EDrxError {
public:
    // native_code: the database's own error code as its driver gives it (empty when unknown).
    EDb_Error(const QString& message, const QString& query_name, const QString& sql,
              const QString& native_code = QString())
        : EDrxError(Mask_Passwords(message)), query_name_(query_name), sql_(Mask_Passwords(sql)),
          native_code_(native_code) {}
    EDb_Error(const QSqlError& error, const QString& query_name, const QString& sql)
        : EDb_Error(error.text(), query_name, sql, error.nativeErrorCode()) {}

    const QString& Query_Name() const { return query_name_; }
    const QString& Sql() const { return sql_; }
    // SQLite's extended result code on the embedded database; on ODBC the native codes of the
    // driver's records, joined by ";" ("2627;3621").
    const QString& Native_Code() const { return native_code_; }

    // "<message> | Query: <name> | SQL: <statement on one line>"; parts without a value left out.
    QString Log_Text() const override
    {
        QString text = Message();
        if (!query_name_.isEmpty()) text += QStringLiteral(" | Query: ") + query_name_;
        if (!sql_.isEmpty()) {
            QString line = sql_;
            line.replace(QLatin1String("\r\n"), QLatin1String(" "));
            line.replace('\n', ' ');
            line.replace('\r', ' ');
            text += QStringLiteral(" | SQL: ") + line;
        }
        return text;
    }

private:
    QString query_name_;
    QString sql_;
    QString native_code_;
};
