/*
 * Binds a query to its database connection and command timeout, and derives a table's SQL from its
 * name. A new query starts on Main_Db_Object if that exists. The setters by name or number look up
 * a connection there and pass it to SetConnection, which closes the query before switching.
 */
#include "query.h"

#include "filter_expression.h"
#include "main_db_object.h"
#include "query_impl.h"

#include "foundation/config/ini_config.h"

// ---- the query ----

TDRXQVQuery::TDRXQVQuery(QObject* owner)
    : QObject(owner), SQL(*this), impl_(std::make_unique<TImpl>())
{
    // Read once per INI state: queries are made per row in the jobs' loops.
    thread_local int timeout_generation = -1;
    thread_local int timeout = 30;
    // Each thread keeps its own copy, so no lock is needed; a changed generation makes it read the
    // INI again.
    if (timeout_generation != Ini_Generation()) {
        timeout_generation = Ini_Generation();
        timeout = Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("SQL_COMMAND_TIMEOUT"), 30, true);
    }
    CommandTimeout = timeout;
    if (Main_Db_Object) connection_ = Main_Db_Object;
}

TDRXQVQuery::~TDRXQVQuery()
{
    // Objects of Color_lst and DB_select_lst go with the lists.
}

void TDRXQVQuery::connectNotify(const QMetaMethod& signal)
{
    listened_ = true;
    QObject::connectNotify(signal);
}

// ---- connection ----

void TDRXQVQuery::SetConnection(TDRXCustomConnection* conn)
{
    Close();
    connection_ = conn;
    // Null counts as the main database, so a lost connection can be replaced by the current
    // Main_Db_Object.
    on_main_db_ = !conn || conn == Main_Db_Object;
}

void TDRXQVQuery::SetDatabaseName(const QString& name)
{
    if (!Main_Db_Object) return;
    // An unknown name leaves the query open on its present connection.
    if (TDRXQVDBConnection* c = Main_Db_Object->Connection_Named(name)) SetConnection(c);
}

QString TDRXQVQuery::GetDatabaseName() const
{
    if (auto* c = qobject_cast<TDRXQVDBConnection*>(connection_.data())) return c->databasename;
    return QString();
}

void TDRXQVQuery::SetDatabaseNumber(int number)
{
    if (!Main_Db_Object) return;
    if (TDRXQVDBConnection* c = Main_Db_Object->Connection_Of(number)) SetConnection(c);
}

int TDRXQVQuery::GetDatabaseNumber() const
{
    if (auto* c = qobject_cast<TDRXQVDBConnection*>(connection_.data())) return c->DataBase_Number;
    return -1;
}

// ---- table ----

TDRXQVTable::TDRXQVTable(QObject* owner) : TDRXQVQuery(owner)
{
    RequestLive = true;
}

void TDRXQVTable::Prepare_Open()
{
    // Text already ending in TableName is kept, since SetText would close the query.
    if (SQL.Text().isEmpty() || !SQL.Text().endsWith(TableName))
        SQL.SetText(QStringLiteral("select * from ") + TableName);
    Edit_Table_Name = TableName;
}

