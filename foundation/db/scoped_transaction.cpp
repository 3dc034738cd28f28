/*
 * Keeps transactions in step with the connection's Transaction_Depth: level 1 is a real
 * transaction, deeper levels are savepoints inside it. Each scope sets the depth from its own
 * level when it ends, so scopes must end innermost first. A batch runs such scopes one after
 * another, while a read scope holds a transaction that the depth does not count. That scope is
 * known to the connection through read_scope_, so that the first outer transaction can end it.
 */
#include "scoped_transaction.h"

#include "foundation/util/date_time.h"
#include "db_error.h"
#include "sqlite_statement.h"

#include "foundation/log/log_files.h"
#include "foundation/util/drx_error.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

// On the embedded database straight on its handle, each text prepared once: a job opens and
// ends a savepoint for every row it writes.
void Exec(TDRXCustomConnection& conn, const QString& sql)
{
    if (sqlite3* h = conn.Sqlite_Native_Handle()) {
        const size_t hash = qHash(sql);
        TSqlite_Stmt stmt = conn.Take_Statement(h, sql, hash);
        if (!stmt) {
            QString error;
            stmt = Sqlite_Prepare(h, sql, error);
            if (!stmt) throw EDb_Error(error, QString(), sql, QString::number(sqlite3_extended_errcode(h)));
        }
        // These statements return no rows that matter, so one step runs them whole.
        const int rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw EDb_Error(Sqlite_Error_Text(h, QStringLiteral("Unable to fetch row")), QString(), sql,
                            QString::number(sqlite3_extended_errcode(h)));
        conn.Keep_Statement(h, sql, hash, std::move(stmt));
        return;
    }
    QSqlQuery q(conn.Database());
    if (!q.exec(sql)) throw Db_Error_Of(q, QString(), sql);
}

// The name depends on the level alone, so level 2 is "qv_sp2" each time and its prepared statement
// can be found again.
QString Savepoint(int level)
{
    return QStringLiteral("qv_sp%1").arg(level);
}

}  // namespace

TScoped_Transaction::TScoped_Transaction(TDRXCustomConnection& conn) : conn_(conn), level_(conn.Transaction_Depth + 1)
{
    const bool sqlite = conn_.Product() == TDb_Product::Sqlite;
    if (level_ == 1) {
        // A read scope must be gone by then too, since SQLite refuses a BEGIN inside an open
        // transaction.
        if (conn_.Driver() == TDb_Driver::Sqlite_Native) {
            // Reads left open end first: a rollback would abort them.
            conn_.End_Reads_For_Write();
            // Take the write lock at once, so that two writers never deadlock on an upgrade.
            Exec(conn_, QStringLiteral("BEGIN IMMEDIATE"));
        } else if (!conn_.Database().transaction()) {
            throw Db_Error_Of(conn_.Database(), QStringLiteral("BEGIN TRANSACTION"));
        }
    } else if (sqlite) {
        Exec(conn_, QStringLiteral("SAVEPOINT ") + Savepoint(level_));
    } else {
        Exec(conn_, QStringLiteral("SAVE TRANSACTION ") + Savepoint(level_));
    }
    // Raised only once the statement has succeeded: a constructor that throws gets no destructor
    // call to lower it again.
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
        else if (!conn_.Database().commit())
            throw Db_Error_Of(conn_.Database(), QStringLiteral("COMMIT TRANSACTION"));
    } else if (conn_.Product() == TDb_Product::Sqlite) {
        // SQL Server has no release of a savepoint, so nothing is sent there and the writes wait
        // for the outer commit.
        Exec(conn_, QStringLiteral("RELEASE SAVEPOINT ") + Savepoint(level_));
    }
    // Set after the statement, so that a commit that throws leaves the destructor to roll back.
    done_ = true;
    conn_.Transaction_Depth = level_ - 1;
}

void TScoped_Transaction::Rollback()
{
    if (done_) return;
    // State changes before the SQL runs, so a rollback that fails is not tried again and the depth
    // is still that of the enclosing level.
    done_ = true;
    conn_.Transaction_Depth = level_ - 1;
    try {
        if (level_ == 1) {
            if (conn_.Driver() == TDb_Driver::Sqlite_Native) Exec(conn_, QStringLiteral("ROLLBACK"));
            else conn_.Database().rollback();
        } else if (conn_.Product() == TDb_Product::Sqlite) {
            Exec(conn_, QStringLiteral("ROLLBACK TO SAVEPOINT ") + Savepoint(level_));
            // ROLLBACK TO undoes the writes but leaves the savepoint open; the release removes it.
            Exec(conn_, QStringLiteral("RELEASE SAVEPOINT ") + Savepoint(level_));
        } else {
            Exec(conn_, QStringLiteral("ROLLBACK TRANSACTION ") + Savepoint(level_));
        }
    } catch (...) {
        // A failed rollback leaves nothing more to undo here.
        Write_Log(QStringLiteral("Transaction rollback failed"));
    }
}

TBatch_Transaction::TBatch_Transaction(TDRXCustomConnection& conn, int max_rows, int max_ms)
    : conn_(conn), max_rows_(max_rows), max_ms_(max_ms)
{
}

TBatch_Transaction::~TBatch_Transaction() = default;

void TBatch_Transaction::Next_Row()
{
    // Checked before the new row counts: with a limit of 500, call 501 commits the first 500 rows
    // and opens the next batch.
    if (tx_) {
        // Times are in days: a difference of 0.000002 is 172.8 ms, over a limit of 100.
        const double age_ms = (Now() - started_) * MSecs_Per_Day;
        // A clock set back ends the batch as well.
        if (rows_ >= max_rows_ || age_ms >= max_ms_ || age_ms < 0) Commit();
    }
    if (!tx_) {
        tx_.emplace(conn_);
        rows_ = 0;
        started_ = Now();
    }
    ++rows_;
}

void TBatch_Transaction::Commit()
{
    if (!tx_) return;
    // If this throws, tx_ stays set and its destructor rolls the batch back.
    tx_->Commit();
    tx_.reset();
}

void TBatch_Transaction::Commit_Before_Error() noexcept
{
    try {
        Commit();
    } catch (...) {
        // The error that ends the job is the one to report; the open batch is rolled back.
        Write_Log(QStringLiteral("Batch commit before an error failed, the open batch is rolled back"));
        tx_.reset();
    }
}

TRead_Scope::TRead_Scope(TDRXCustomConnection& conn) : conn_(conn)
{
    sqlite3* h = conn_.Driver() == TDb_Driver::Sqlite_Native ? conn_.Sqlite_Native_Handle() : nullptr;
    // Autocommit is off inside any open transaction, which also catches an outer read scope that
    // the depth does not show.
    if (!h || conn_.Transaction_Depth > 0 || !sqlite3_get_autocommit(h)) return;
    // A deferred transaction takes no lock until its first read.
    Exec(conn_, QStringLiteral("BEGIN DEFERRED"));
    open_ = true;
    conn_.read_scope_ = this;
}

TRead_Scope::~TRead_Scope()
{
    // A destructor must not let an exception out, so a failed commit is only logged here.
    try {
        End();
    } catch (...) {
        Write_Log(QStringLiteral("Read transaction not committed, rolled back: ") + Current_Exception_Log_Text());
    }
}

void TRead_Scope::End()
{
    if (!open_) return;
    // Cleared before the commit, so that a failure is not repeated by the destructor and the
    // connection keeps no pointer to an ended scope.
    open_ = false;
    if (conn_.read_scope_ == this) conn_.read_scope_ = nullptr;
    sqlite3* h = conn_.Sqlite_Native_Handle();
    // With autocommit back on, the transaction has already ended and a COMMIT would fail.
    if (!h || sqlite3_get_autocommit(h)) return;
    try {
        Exec(conn_, QStringLiteral("COMMIT"));
    } catch (...) {
        // Left open, the transaction would take in every later write, never committed.
        try {
            Exec(conn_, QStringLiteral("ROLLBACK"));
        } catch (...) {
            Write_Log(QStringLiteral("Read transaction rollback failed: ") + Current_Exception_Log_Text());
        }
        // The caller gets the commit's error, even when the rollback failed too.
        throw;
    }
}
