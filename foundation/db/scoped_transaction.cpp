#include "scoped_transaction.h"

#include "foundation/util/drx_error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

void Exec(TDRXCustomConnection& conn, const QString& sql)
{
    QSqlQuery q(conn.Database());
    if (!q.exec(sql)) throw EDrxError(q.lastError().text());
}

QString Savepoint(int level)
{
    return QStringLiteral("qv_sp%1").arg(level);
}

}  // namespace

TScoped_Transaction::TScoped_Transaction(TDRXCustomConnection& conn) : conn_(conn), level_(conn.Transaction_Depth + 1)
{
    const bool sqlite = conn_.Product() == TDb_Product::Sqlite;
    if (level_ == 1) {
        if (conn_.Driver() == TDb_Driver::Sqlite_Native) {
            // Take the write lock at once, so that two writers never deadlock on an upgrade.
            Exec(conn_, QStringLiteral("BEGIN IMMEDIATE"));
        } else if (!conn_.Database().transaction()) {
            throw EDrxError(conn_.Database().lastError().text());
        }
    } else if (sqlite) {
        Exec(conn_, QStringLiteral("SAVEPOINT ") + Savepoint(level_));
    } else {
        Exec(conn_, QStringLiteral("SAVE TRANSACTION ") + Savepoint(level_));
    }
    conn_.Transaction_Depth = level_;
}

TScoped_Transaction::~TScoped_Transaction()
{
    if (!done_) Rollback();
}

void TScoped_Transaction::Commit()
{
    if (done_) return;
    if (level_ == 1) {
        if (conn_.Driver() == TDb_Driver::Sqlite_Native) Exec(conn_, QStringLiteral("COMMIT"));
        else if (!conn_.Database().commit()) throw EDrxError(conn_.Database().lastError().text());
    } else if (conn_.Product() == TDb_Product::Sqlite) {
        Exec(conn_, QStringLiteral("RELEASE SAVEPOINT ") + Savepoint(level_));
    }
    done_ = true;
    conn_.Transaction_Depth = level_ - 1;
}

void TScoped_Transaction::Rollback()
{
    if (done_) return;
    done_ = true;
    conn_.Transaction_Depth = level_ - 1;
    try {
        if (level_ == 1) {
            if (conn_.Driver() == TDb_Driver::Sqlite_Native) Exec(conn_, QStringLiteral("ROLLBACK"));
            else conn_.Database().rollback();
        } else if (conn_.Product() == TDb_Product::Sqlite) {
            Exec(conn_, QStringLiteral("ROLLBACK TO SAVEPOINT ") + Savepoint(level_));
            Exec(conn_, QStringLiteral("RELEASE SAVEPOINT ") + Savepoint(level_));
        } else {
            Exec(conn_, QStringLiteral("ROLLBACK TRANSACTION ") + Savepoint(level_));
        }
    } catch (...) {
        // A failed rollback leaves nothing more to undo here.
    }
}
