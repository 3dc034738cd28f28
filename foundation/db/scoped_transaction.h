#pragma once

#include "sql_connection.h"

#include "foundation/util/date_time.h"

#include <optional>

// A transaction on one connection that nests (a savepoint inside an open transaction) and
// is rolled back unless committed, also when left by an exception.
class TScoped_Transaction {
public:
    explicit TScoped_Transaction(TDRXCustomConnection& conn);  // raises EDb_Error on failure
    ~TScoped_Transaction();
    TScoped_Transaction(const TScoped_Transaction&) = delete;
    TScoped_Transaction& operator=(const TScoped_Transaction&) = delete;

    void Commit();    // raises EDb_Error on failure
    void Rollback();

private:
    TDRXCustomConnection& conn_;
    int level_;       // 1 = the outer transaction
    bool done_ = false;
};

// The writes of a job over many independent rows, one transaction per batch: a batch ends
// after Max_Rows rows or once it is Max_Ms old (by the clock hook), since a commit costs an
// fsync on the embedded database and a long transaction keeps other writers waiting. Call
// Next_Row before each row's writes and Commit at the end. Left without a commit, only the
// open batch is rolled back. Inside an open transaction the batches are savepoints of it.
class TBatch_Transaction {
public:
    static constexpr int Max_Rows = 500;
    static constexpr int Max_Ms = 100;

    explicit TBatch_Transaction(TDRXCustomConnection& conn, int max_rows = Max_Rows, int max_ms = Max_Ms);
    ~TBatch_Transaction();
    TBatch_Transaction(const TBatch_Transaction&) = delete;
    TBatch_Transaction& operator=(const TBatch_Transaction&) = delete;

    // Commits the open batch when it is full or old; opens one when none is open.
    void Next_Row();     // raises EDb_Error on failure
    void Commit();       // the open batch; raises EDb_Error on failure
    // For a job that an error ends where the rows written keep their values: commits the
    // open batch; a failure here is not raised over the error.
    void Commit_Before_Error() noexcept;

private:
    TDRXCustomConnection& conn_;
    int max_rows_;
    int max_ms_;
    std::optional<TScoped_Transaction> tx_;
    int rows_ = 0;          // rows of the open batch
    TDateTime started_ = 0;
};

// The looks of a job that reads before it knows whether it has work: on the embedded database
// outside any transaction, one read transaction instead of a lock taken and dropped for each
// statement; elsewhere nothing. A scope opened inside another does nothing. The first
// statement that writes and the first transaction end it (no write goes into it); left
// without End, it ends there. It must not outlive its connection.
class TRead_Scope {
public:
    explicit TRead_Scope(TDRXCustomConnection& conn);  // raises EDb_Error on failure
    ~TRead_Scope();
    TRead_Scope(const TRead_Scope&) = delete;
    TRead_Scope& operator=(const TRead_Scope&) = delete;

    void End();  // raises EDb_Error on failure

private:
    TDRXCustomConnection& conn_;
    bool open_ = false;
};
