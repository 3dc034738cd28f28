#pragma once

#include "sql_connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

// The main database's name; a further database listed in ZUDATABASES is named by it and its DB_ID
// ("vorndb2"). Names compare without regard to case.
inline const QString Main_Db_Name = QStringLiteral("vorndb");
// The name of a database by its number: above 0 a further database's DB_ID, else the main one.
QString Db_Name_Of(int database_number);

// The main database and the further databases listed in ZUDATABASES.
class TQV_DATABASE_OBJECT : public TDRXQVDBConnection {
    Q_OBJECT
public:
    // Reads the settings and runs Activate_connections.
    explicit TQV_DATABASE_OBJECT(QObject* owner = nullptr);
    ~TQV_DATABASE_OBJECT() override;

    // Db_List: the further connections by DB_ID (decimal text), in DB_ID order.
    struct TDb_Entry {
        QString Key;
        std::unique_ptr<TDRXQVDBConnection> Connection;
    };
    std::vector<TDb_Entry> Db_List;
    bool Db_List_Created = false;

    QString Sql_decimalseparator = QStringLiteral(".");
    bool Connections_data_is_loaded = false;
    bool Connections_are_open = false;

    bool Activate_connections();

    // The embedded database file as it was opened (path, device, inode); empty path on other
    // products. The probe raises when the file at that path is no longer the open one.
    QString Open_File_Path;
    quint64 Open_File_Device = 0;
    quint64 Open_File_Inode = 0;
    void Check_Open_File() const;
    void Load_Connections_Data();

    // 0 = this object; another number from Db_List; nullptr when not listed.
    TDRXQVDBConnection* Connection_Of(int database_number);
    // The connection whose databasename matches without regard to case; nullptr when none.
    TDRXQVDBConnection* Connection_Named(const QString& name);

    QString trn_sql(const QString& name, const QVariantList& values, int database_number);
    QString Trn_Sql_Date(int database_number, double value);
    QString Trn_Sql_float(double value) const;
    void get_Tablenames(QStringList& list, int database_number);
};

// The process-wide main database object (owned by the server data module, or a test fixture).
extern TQV_DATABASE_OBJECT* Main_Db_Object;

// The main database object; raises "Missing Connection or ConnectionString" when there is none.
TDRXCustomConnection& Main_Connection();

// Rows written to an embedded database file removed or replaced under the connection go with
// it: raises a connection error (one to wait out) when the main object's file is no longer the
// open one. Nothing on other products or without a main object.
void Check_Main_Db_File();

QString Db_Trn_Sql_Date(double value, int database_number = 0);
QString Db_Trn_Sql_float(double value);
QString Db_trn_sql(const QString& name, const QVariantList& values, int database_number = 0);
