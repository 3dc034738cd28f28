#pragma once

#include <QObject>

#include <memory>

class TDRXQVQuery;
class TQV_DATABASE_OBJECT;

// The server data module: the main database object, the schema upgrade, and the hidden screen
// engine and report manager of the other subsystems (made through their factories).
class TDM_DRX : public QObject {
    Q_OBJECT
public:
    explicit TDM_DRX(QObject* owner = nullptr);  // DataModuleCreate
    ~TDM_DRX() override;                          // DataModuleDestroy

    void DataModuleCreate();
    bool check_db();
    void DataModuleDestroy();

    std::unique_ptr<TQV_DATABASE_OBJECT> Db;
    std::unique_ptr<QObject> Screen_Engine;
    std::unique_ptr<QObject> Report_Manager;

private:
    // The probe of check_db, kept prepared; made again after a failed probe or a new connection.
    std::unique_ptr<TDRXQVQuery> probe_;
    const void* probe_handle_ = nullptr;
};

// The process-wide server data module (owned by the main window, or a test).
extern TDM_DRX* DM_DRX;

// Adds the columns that later versions need, on both products; a second run changes nothing.
// On the embedded database it first creates the tables of the embedded schema that the file
// lacks, and records the schema's version in the file's user_version. On SQL Server it creates
// the tables the server keeps for itself (the delivery tickets' print marks) when missing.
void Upgrade_Db_Schema();

// The SQL Server statement that creates one of the server's own tables: the embedded schema's
// statement without its SQLite words. Raises EDrxError for a table the schema does not create.
QString Server_Create_Table_Sql(const QString& table);
