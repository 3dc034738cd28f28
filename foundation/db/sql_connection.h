#pragma once

#include "sqlite_statement.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSqlQuery;
class TRead_Scope;
class TSql_Dialect;

// The database product behind a connection (decides the SQL dialect).
enum class TDb_Product { Sqlite, Sql_Server };
// The driver that reaches it.
enum class TDb_Driver { Sqlite_Native, Odbc };

// One statement of an SQL translation file.
class TSQL_Obj {
public:
    QString TheText;
};

// The named statements of one SQL translation file; the first entry of a name wins.
class TSql_Trn_Table {
public:
    void Clear();
    void Add(const QString& name, const QString& text);  // name upper-cased
    const TSQL_Obj* Find(const QString& name) const;     // without regard to case
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<std::pair<QString, std::unique_ptr<TSQL_Obj>>> entries_;
    QHash<QString, TSQL_Obj*> index_;
};

// Parses the text of an SQL translation file ("//" comments, NAME==text up to ";").
void Parse_Sql_Trn_Text(const QString& text, TSql_Trn_Table& table);

// A connection string with the value of every parameter whose name contains "PASSWORD" or
// is "PWD" left out (a quoted value with its quotes).
QString Mask_Connection_String(const QString& connection_string);

// The parameter entries joined by ";"; a password value that holds ";" or begins with a
// quote is quoted as ADO quotes it (Password="top;secret"), so it reaches the driver whole.
QString Connection_String_Of(const QStringList& params);

// The platform's connection: the QtSql connection, its product and its dialect.
class TDRXCustomConnection : public QObject {
    Q_OBJECT
public:
    explicit TDRXCustomConnection(QObject* owner = nullptr);
    ~TDRXCustomConnection() override;

    QString DRX_connectionString;
    TDRXCustomConnection* get_connection() { return this; }

    // Opens the connection described by DRX_connectionString; false with the driver's text.
    bool Open_Connection(QString* error);
    void Close();
    bool Connected() const;

    QSqlDatabase Database() const;  // the QtSql handle (valid on the thread that opened it)
    TDb_Product Product() const { return product_; }
    TDb_Driver Driver() const { return driver_; }
    TSql_Dialect& Dialect() const { return *dialect_; }

    // Seconds a statement may wait for locks (busy timeout on SQLite, query timeout on ODBC).
    void Apply_Command_Timeout(int seconds);

    // Transaction nesting kept by TScoped_Transaction.
    int Transaction_Depth = 0;

    // The sqlite3 handle of the embedded database (null on ODBC or when closed).
    sqlite3* Sqlite_Native_Handle() const;

    // Prepared statements of the embedded database by their text, for the query layer to run
    // again: Take_Statement hands one out (null when none is kept), Keep_Statement takes a
    // finished one back. All are finalized when the connection closes or opens again.
    // hash: qHash(text).
    TSqlite_Stmt Take_Statement(sqlite3* handle, const QString& text, size_t hash);
    void Keep_Statement(sqlite3* handle, const QString& text, size_t hash, TSqlite_Stmt statement);

    // Reads that keep a statement open on the embedded database between calls (a query that
    // reads its rows as they are needed): a statement that writes, a transaction and the close
    // of the connection have them read to their end first, so that none of them reads a change
    // made after its open or is aborted by a rollback.
    void Add_Pending_Read(const void* reader, std::function<void()> finish);
    void Remove_Pending_Read(const void* reader);
    void Finish_Pending_Reads();

    // Before every statement that writes and every transaction, whatever runs it: the reads
    // left open (rows still to read, a TRead_Scope's read transaction) end, so that the write
    // joins none of them.
    void End_Reads_For_Write();  // raises EDb_Error on failure

private:
    friend class TRead_Scope;
    TRead_Scope* read_scope_ = nullptr;  // the scope whose read transaction is open
    void End_Read_Scope();               // raises EDb_Error on failure
    std::vector<std::pair<const void*, std::function<void()>>> pending_reads_;
    std::unique_ptr<TSqlite_Statements> statements_;
    // The embedded database's handle from its open to its close, with the driver that owns it.
    sqlite3* native_handle_ = nullptr;
    const QObject* native_driver_ = nullptr;
    QString qt_name_;
    TDb_Product product_ = TDb_Product::Sqlite;
    TDb_Driver driver_ = TDb_Driver::Sqlite_Native;
    std::unique_ptr<TSql_Dialect> dialect_;
    int busy_timeout_ms_ = -1;
};

// A connection of the system: parameters from a DB definition file (or the default list)
// overridden from INI section DB_DEF/DB_DEF<n>, and the named statements of its SQL
// translation file.
class TDRXQVDBConnection : public TDRXCustomConnection {
    Q_OBJECT
public:
    explicit TDRXQVDBConnection(QObject* owner = nullptr);
    ~TDRXQVDBConnection() override;

    TSql_Trn_Table FSql_Trn_List;
    QStringList ParamsList;
    bool Connection_data_loaded = false;
    int DataBase_Number = 0;
    QString databasename;
    int Db_date_offset = 0;
    QString Sql_trn_file_name;
    bool Sql_trn_file_loaded = false;  // the file was found and read
    QString Db_params_file_name = QStringLiteral("*");

    void Load_Connection_Params();
    void Resolve_Connection_Params();  // the INI override
    // A missing file is reported once by its name ("Sql Tran file not found : "), until it
    // is found again; the table stays empty.
    void Load_Sql_Trn_File();
    bool Connect();

    QString trn_sql_db(const QString& name, const QVariantList& values) const;
    // Raises EDb_Error naming the entry and the file when there is no "DATE" entry or it
    // writes no literal.
    QString trn_sql_date_db(double value) const;
    QString Trn_Sql_float_db(double value) const;

    // The default list used when Db_params_file_name is "*".
    static QStringList Default_Params();
};
