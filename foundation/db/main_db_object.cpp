/*
 * Opens the main database and the further ones listed in ZUDATABASES, and passes SQL translation
 * calls to the connection with the given number. The constructor reads the settings and runs
 * Activate_connections, which connects the main database first because the list of the others is
 * read through it. The Db_ functions at the end work through the global Main_Db_Object and return
 * an empty text while it is null. The constructor does not set that pointer, but the destructor
 * clears it.
 */
#include "main_db_object.h"

#include "db_error.h"
#include "query.h"
#include "sql_dialect.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/util/drx_error.h"

#include <QFile>
#include <QSqlQuery>

#include <sys/stat.h>

TQV_DATABASE_OBJECT* Main_Db_Object = nullptr;

QString Db_Name_Of(int database_number)
{
    // Negative numbers give the main name as well, whereas Connection_Of takes only 0 for the main
    // object.
    return database_number > 0 ? Main_Db_Name + QString::number(database_number) : Main_Db_Name;
}

TDRXCustomConnection& Main_Connection()
{
    // Raises instead of handing out a null, so callers can use the reference unchecked; it is
    // valid only as long as the main object lives.
    if (!Main_Db_Object) throw EDrxError(QStringLiteral("Missing Connection or ConnectionString"));
    return *Main_Db_Object;
}

void Check_Main_Db_File()
{
    if (!Main_Db_Object) return;
    try {
        Main_Db_Object->Check_Open_File();
    } catch (const EDrxError& e) {
        // The plain error is raised again with the same message but the no-connection state, so
        // that callers who go by the state treat a lost file like a lost connection.
        throw EDb_Error(e.Message(), QString(), QString(), QString(), Sql_State_No_Connection);
    }
}

// A failed Connect is logged and does not raise here; Connections_are_open tells the outcome. The
// settings and the name come before Activate_connections, which already uses the name in its log
// lines.
TQV_DATABASE_OBJECT::TQV_DATABASE_OBJECT(QObject* owner) : TDRXQVDBConnection(owner)
{
    Db_date_offset = Get_Ini_Int(QStringLiteral("general"), QStringLiteral("Db_Date_Offset"), 0, true);
    Db_params_file_name = Get_Ini(QStringLiteral("general"), QStringLiteral("db_def"));
    Sql_trn_file_name = Get_Ini(QStringLiteral("general"), QStringLiteral("db_Sql_Trn"));
    databasename = Main_Db_Name;
    DataBase_Number = 0;
    const QString sep = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("DECIMALSEPERATOR"));
    // "*" and a blank setting both give "."; a setting of "," is taken as it is.
    Sql_decimalseparator = sep == QLatin1String("*") || sep.trimmed().isEmpty() ? QStringLiteral(".") : sep;  // empty: not set
    Activate_connections();
}

TQV_DATABASE_OBJECT::~TQV_DATABASE_OBJECT()
{
    // The pointer is cleared before closing, so the Db_ functions no longer reach an object being
    // torn down. Another object that has become the main one in the meantime is left alone.
    if (Main_Db_Object == this) Main_Db_Object = nullptr;
    Close();
    Db_List.clear();
}

namespace {

// The file behind the main schema of an embedded connection; empty for a memory database.
QString Main_File_Of(const TDRXCustomConnection& conn)
{
    QSqlQuery q(conn.Database());
    if (!q.exec(QStringLiteral("PRAGMA database_list"))) return QString();
    while (q.next())
        if (q.value(1).toString() == QLatin1String("main")) return q.value(2).toString();
    return QString();
}

}  // namespace

// True only when the main database and every listed one connected. The first failure among the
// further databases ends the loop: those after it are not tried, and the result is false although
// the main connection is open.
bool TQV_DATABASE_OBJECT::Activate_connections()
{
    bool ok = false;
    try {
        ok = Connect();
    } catch (...) {
        Write_Log(QStringLiteral("Activate_connections: ") + databasename + QStringLiteral(": ") + Current_Exception_Log_Text());
        ok = false;
    }
    // The old identity is dropped first, so after a failed reconnect Check_Open_File has no path
    // and does not compare against an earlier file.
    Open_File_Path.clear();
    Open_File_Device = Open_File_Inode = 0;
    if (ok && Product() == TDb_Product::Sqlite) {
        // Recorded at open, so the probe sees a file removed or replaced under the connection.
        Open_File_Path = Main_File_Of(*this);
        struct stat st {};
        if (!Open_File_Path.isEmpty() && ::stat(QFile::encodeName(Open_File_Path).constData(), &st) == 0) {
            Open_File_Device = static_cast<quint64>(st.st_dev);
            Open_File_Inode = static_cast<quint64>(st.st_ino);
        } else {
            // Without a device and inode to compare, an empty path turns the probe off.
            Open_File_Path.clear();
        }
    }
    if (ok) {
        Load_Connections_Data();
        for (TDb_Entry& e : Db_List) {
            bool connected = false;
            try {
                connected = e.Connection->Connect();
            } catch (...) {
                Write_Log(QStringLiteral("Activate_connections: ") + e.Connection->databasename + QStringLiteral(": ") +
                          Current_Exception_Log_Text());
                connected = false;
            }
            if (!connected) {
                ok = false;
                break;
            }
        }
    }
    Connections_are_open = ok;
    return ok;
}

void TQV_DATABASE_OBJECT::Check_Open_File() const
{
    if (Open_File_Path.isEmpty()) return;
    struct stat st {};
    if (::stat(QFile::encodeName(Open_File_Path).constData(), &st) != 0)
        throw EDrxError(QStringLiteral("Database file not found: ") + Open_File_Path);
    // A copy renamed over the path has another inode and raises; a file rewritten in place keeps
    // device and inode and passes.
    if (static_cast<quint64>(st.st_dev) != Open_File_Device || static_cast<quint64>(st.st_ino) != Open_File_Inode)
        throw EDrxError(QStringLiteral("Database file replaced since it was opened: ") + Open_File_Path);
}

void TQV_DATABASE_OBJECT::Load_Connections_Data()
{
    // Without a connection the flag stays false, so a later call can still load the list. Once it
    // is set the list is left as it is, since clearing it would destroy the connections whose
    // pointers Connection_Of has handed out.
    if (Connections_data_is_loaded || !Connected()) return;
    Connections_data_is_loaded = true;
    Db_List_Created = true;
    Db_List.clear();
    TDRXQVQuery q;
    q.SetConnection(this);
    q.SQL.SetText(QStringLiteral("Select * from ZUDATABASES ORDER BY DB_ID"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = q.FieldByName(QStringLiteral("DB_ID")).AsInteger();
        // Number 0 stands for the main database, so a listed one needs an id above 0.
        if (q.FieldByName(QStringLiteral("DB_ACTIVE")).AsString() != QLatin1String("T") || id <= 0) continue;
        auto conn = std::make_unique<TDRXQVDBConnection>(this);
        conn->DataBase_Number = id;
        conn->databasename = Db_Name_Of(id);
        conn->Db_params_file_name = q.FieldSTRByName(QStringLiteral("DB_INI_FILE")).GetAsString();
        conn->Sql_trn_file_name = q.FieldSTRByName(QStringLiteral("DB_TRN_FILE")).GetAsString();
        conn->setParent(nullptr);  // owned by the list
        Db_List.push_back(TDb_Entry{QString::number(id), std::move(conn)});
    }
}

// The returned pointer stays owned by this object or by Db_List; callers must not delete it.
// Numbers are compared as decimal text, so 7 finds the key "7".
TDRXQVDBConnection* TQV_DATABASE_OBJECT::Connection_Of(int database_number)
{
    if (database_number == 0) return this;
    const QString key = QString::number(database_number);
    for (TDb_Entry& e : Db_List)
        if (e.Key == key) return e.Connection.get();
    return nullptr;
}

TDRXQVDBConnection* TQV_DATABASE_OBJECT::Connection_Named(const QString& name)
{
    if (name.compare(databasename, Qt::CaseInsensitive) == 0) return this;
    for (TDb_Entry& e : Db_List)
        if (name.compare(e.Connection->databasename, Qt::CaseInsensitive) == 0) return e.Connection.get();
    return nullptr;
}

// A number that is not listed gives an empty text, not an error; the same holds for Trn_Sql_Date.
QString TQV_DATABASE_OBJECT::trn_sql(const QString& name, const QVariantList& values, int database_number)
{
    TDRXQVDBConnection* c = Connection_Of(database_number);
    return c ? c->trn_sql_db(name, values) : QString();
}

QString TQV_DATABASE_OBJECT::Trn_Sql_Date(int database_number, double value)
{
    TDRXQVDBConnection* c = Connection_Of(database_number);
    return c ? c->trn_sql_date_db(value) : QString();
}

// Takes no database number: the main connection's form of a number serves all callers.
QString TQV_DATABASE_OBJECT::Trn_Sql_float(double value) const
{
    return Trn_Sql_float_db(value);
}

void TQV_DATABASE_OBJECT::get_Tablenames(QStringList& list, int database_number)
{
    list.clear();
    TDRXQVDBConnection* c = Connection_Of(database_number);
    if (!c || !c->Connected()) return;
    list = c->Dialect().Table_Names(*c);
    // Runs from the end so that removeAt does not shift entries still to be visited.
    for (int i = list.size() - 1; i >= 0; --i) {
        QString name = list[i];
        const int dot = name.indexOf('.');
        // Cuts a schema prefix: "dbo.zuusers" becomes "zuusers", then "ZUUSERS".
        if (dot >= 0) name = name.mid(dot + 1);
        name = name.toUpper();
        // For the main database the first two letters must occur in "ZU&BO": "ZUUSERS" stays,
        // "KUNDEN" goes. Further databases keep all their tables.
        if (database_number == 0 && !QStringLiteral("ZU&BO").contains(name.left(2))) {
            list.removeAt(i);
            continue;
        }
        list[i] = name;
    }
}

QString Db_Trn_Sql_Date(double value, int database_number)
{
    return Main_Db_Object ? Main_Db_Object->Trn_Sql_Date(database_number, value) : QString();
}

QString Db_Trn_Sql_float(double value)
{
    return Main_Db_Object ? Main_Db_Object->Trn_Sql_float(value) : QString();
}

QString Db_trn_sql(const QString& name, const QVariantList& values, int database_number)
{
    return Main_Db_Object ? Main_Db_Object->trn_sql(name, values, database_number) : QString();
}
