#pragma once

#include "sql_connection.h"

// A transaction on one connection that nests (a savepoint inside an open transaction) and
// is rolled back unless committed, also when left by an exception.
class TScoped_Transaction {
public:
    explicit TScoped_Transaction(TDRXCustomConnection& conn);  // raises EDrxError on failure
    ~TScoped_Transaction();
    TScoped_Transaction(const TScoped_Transaction&) = delete;
    TScoped_Transaction& operator=(const TScoped_Transaction&) = delete;

    void Commit();    // raises EDrxError on failure
    void Rollback();

private:
    TDRXCustomConnection& conn_;
    int level_;       // 1 = the outer transaction
    bool done_ = false;
};
