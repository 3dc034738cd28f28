/*
 * Runs a free SQL text and turns its result or exception into status texts, choosing between
 * opening and executing by the first word.
 */
#include "sql_exec.h"

#include "query.h"

#include "foundation/db/debug_query.h"
#include "foundation/log/log_files.h"
#include "foundation/util/drx_error.h"

// Only the prefix counts: a text starting with WITH or a comment is executed, not opened.
bool Is_Select_Sql(const QString& sql)
{
    return sql.trimmed().left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0;
}

TDRXQVQuery* Exec_Sql_Text(QObject* owner, const QString& sql, QString& status, QString& information)
{
    status.clear();
    information.clear();
    // Held here until success, so a failed query is freed on the way out.
    auto q = std::make_unique<TDRXQVQuery>();
    q->SQL.SetText(sql);
    try {
        if (Is_Select_Sql(sql)) {
            q->Open();
            Debug_Show_Query(*q);
            status = QStringLiteral("Success");
            information = QStringLiteral("SELECT: %1 rows").arg(q->RecordCount());
            q->setParent(owner);
            return q.release();
        }
        const int rows = q->ExecSQL();
        Debug_Show_Query(*q);
        status = QStringLiteral("Success");
        information = QStringLiteral("(%1 rows affected)").arg(rows);
        return nullptr;
    } catch (const std::exception& e) {
        status = QStringLiteral("Failed");
        information = Exception_Text(e);
        // The two-argument arg() fills both places in one pass, so a "%2" inside the error text
        // stays literal.
        Write_Err_Log(QStringLiteral("SQL_Query error: %1 | Query: %2").arg(information, sql), 0);
        return nullptr;
    }
}
