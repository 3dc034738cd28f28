#pragma once

#include "temp_env.h"

#include "foundation/db/main_db_object.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

// How the test reaches the embedded database.
enum class TDb_Path { Native, Odbc };

// A temp folder with an INI, a DB definition file, the SQL translation file and a fresh
// SQLite database built from db/sqlite/schema.sql; Main_Db_Object is connected to it.
class TDb_Env : public TTemp_Env {
public:
    explicit TDb_Env(TDb_Path path = TDb_Path::Native, const QByteArray& extra_ini = QByteArray());
    ~TDb_Env();

    QString Db_File() const { return Path(QStringLiteral("vorn.db")); }
    TQV_DATABASE_OBJECT& Db() const { return *db_; }

    // Runs statements on the database file directly (several allowed), raising on failure.
    void Exec_Raw(const QString& sql) const;
    // The first column of the first row of sql as another process sees it: its own read-only
    // connection to the file. -1 when there is none.
    int Int_Seen_Outside(const char* sql) const;
    // Creates the main database object again (as the heartbeat does after a loss).
    void Reconnect();
    void Disconnect();

    // The DB definition lines of a path for a database file.
    static QByteArray Db_Def_Lines(TDb_Path path, const QString& db_file);
    static QString Schema_Sql();
    static void Create_Database(const QString& db_file);

private:
    TDb_Path path_;
    std::unique_ptr<TQV_DATABASE_OBJECT> db_;
};

// Counts the transactions committed on the main connection (native path) while it lives.
class TCommit_Counter {
public:
    explicit TCommit_Counter(const TDb_Env& env);
    explicit TCommit_Counter(const TDRXCustomConnection& conn);  // another connection to the database
    ~TCommit_Counter();
    TCommit_Counter(const TCommit_Counter&) = delete;
    TCommit_Counter& operator=(const TCommit_Counter&) = delete;
    int Count() const { return count_; }

private:
    void* handle_ = nullptr;  // the driver's sqlite3 handle
    int count_ = 0;
};

// A packed data text: each text placed at its 1-based position, blanks between.
QString Pack(const std::vector<std::pair<int, QString>>& fields);

// One code-table line (ZUVALUES) with its packed data.
void Insert_Code_Line(int table, int line, const QString& description, const QString& data);

// For tests that run on both paths.
inline const char* Db_Path_Name(TDb_Path p) { return p == TDb_Path::Native ? "Native" : "Odbc"; }

// The demo's rows (demo/demo_data.sql), to run with Exec_Raw.
QString Demo_Sql();

// One statement through the query class on Main_Db_Object.
void Exec_Sql(const QString& sql);
// The first field of the first row; invalid when there is no row.
QVariant Sql_Value(const QString& sql);
// One branch (ZU_BR_PL) row inserted by a live dataset's Append and Post on Main_Db_Object.
void Append_Branch(int number, const QString& name);
