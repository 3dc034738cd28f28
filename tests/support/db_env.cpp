/*
 * Builds a fresh SQLite database for a test and connects the application's global database object
 * to it. The constructor writes the database first, then the definition file that points to it,
 * then the INI that points to that file, and connects last. Exec_Raw and Int_Seen_Outside bypass
 * that object with their own short-lived connections, so they also work after Disconnect and see
 * only committed data.
 */
#include "db_env.h"

#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"

#include <QFile>
#include <QSqlDriver>

#include <sqlite3.h>

QString TDb_Env::Schema_Sql()
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw EDrxError(QStringLiteral("schema.sql not found"));
    return QString::fromUtf8(f.readAll());
}

void TDb_Env::Create_Database(const QString& db_file)
{
    // sqlite3_open would open an existing file as it is, and the schema would then run on top of
    // old tables.
    QFile::remove(db_file);
    sqlite3* db = nullptr;
    if (sqlite3_open(db_file.toUtf8().constData(), &db) != SQLITE_OK)
        throw EDrxError(QStringLiteral("cannot create ") + db_file);
    char* err = nullptr;
    // One transaction: one sync for the whole schema instead of one a statement.
    const QByteArray sql = "begin;\n" + Schema_Sql().toUtf8() + "\ncommit;\n";
    // Execution stops at the first failing statement, so commit is not reached and closing the
    // connection rolls the whole schema back.
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw EDrxError(QStringLiteral("schema.sql: ") + msg);
}

QByteArray TDb_Env::Db_Def_Lines(TDb_Path path, const QString& db_file)
{
    if (path == TDb_Path::Native) return "Provider=SQLite\nData Source=" + db_file.toUtf8() + "\n";
    return "Driver=SQLite3\nDatabase=" + db_file.toUtf8() + "\n";
}

TDb_Env::TDb_Env(TDb_Path path, const QByteArray& extra_ini) : path_(path)
{
    Create_Database(Db_File());
    Write_File(QStringLiteral("db.def"), Db_Def_Lines(path, Db_File()));
    // An empty dictionary unless the test names one: a data module's start loads it.
    QByteArray tranfile;
    if (!extra_ini.contains("tranfile=")) {
        Write_File(QStringLiteral("support/translation"), {});
        tranfile = "tranfile=" + Path(QStringLiteral("support/translation")).toUtf8() + "\n";
    }
    // extra_ini comes last and still inside GENERAL: its bare lines land there until it opens a
    // section of its own.
    Write_Ini("[GENERAL]\n"
              "db_def=" + Path(QStringLiteral("db.def")).toUtf8() + "\n"
              "db_Sql_Trn=" QV_SOURCE_DIR "/db/sql/sqlite.trn\n" + tranfile + extra_ini);
    Reconnect();
}

TDb_Env::~TDb_Env()
{
    // Destroying the member alone would leave Main_Db_Object pointing to a freed object.
    Disconnect();
}

void TDb_Env::Disconnect()
{
    // The global is cleared only if it is still this environment's, so one that has since replaced
    // it stays connected.
    if (Main_Db_Object == db_.get()) Main_Db_Object = nullptr;
    db_.reset();
}

void TDb_Env::Reconnect()
{
    Disconnect();
    db_ = std::make_unique<TQV_DATABASE_OBJECT>();
    Main_Db_Object = db_.get();
}

void TDb_Env::Exec_Raw(const QString& sql) const
{
    sqlite3* db = nullptr;
    if (sqlite3_open(Db_File().toUtf8().constData(), &db) != SQLITE_OK)
        throw EDrxError(QStringLiteral("cannot open ") + Db_File());
    // Waits up to 5 seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw EDrxError(msg);
}

TCommit_Counter::TCommit_Counter(const TDb_Env& env) : TCommit_Counter(env.Db())
{
}

TCommit_Counter::TCommit_Counter(const TDRXCustomConnection& conn)
{
    const QVariant h = conn.Database().driver()->handle();
    // The cast below relies on this exact type name; another driver's handle would be misread.
    if (qstrcmp(h.typeName(), "sqlite3*") != 0) throw EDrxError(QStringLiteral("commits are counted on the native path"));
    handle_ = *static_cast<sqlite3* const*>(h.constData());
    // The hook keeps the address of count_, which is why the counter is not copyable. Returning 0
    // lets the commit proceed; any other value would turn it into a rollback. SQLite holds one
    // commit hook per connection, so a second counter on it displaces the first.
    sqlite3_commit_hook(static_cast<sqlite3*>(handle_), [](void* n) { return ++*static_cast<int*>(n), 0; }, &count_);
}

TCommit_Counter::~TCommit_Counter()
{
    // The connection must still be open here, so the counter has to go before a Disconnect or
    // Reconnect.
    sqlite3_commit_hook(static_cast<sqlite3*>(handle_), nullptr, nullptr);
}

QString Pack(const std::vector<std::pair<int, QString>>& fields)
{
    QString s;
    for (const auto& [from, text] : fields) {
        const int end = from - 1 + static_cast<int>(text.size());
        // Pads only when the text is too short: (1, "AB") and (5, "C") give "AB", then "AB" with
        // three blanks, then "AB  C". Where fields overlap, the later one overwrites.
        if (s.size() < end) s = s.leftJustified(end, ' ');
        s.replace(from - 1, text.size(), text);
    }
    return s;
}

void Insert_Code_Line(int table, int line, const QString& description, const QString& data)
{
    TDRXQVQuery q;
    q.SQL.SetText("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (:T, :L, :D, :X)");
    q.ParamByName("T").SetAsInteger(table);
    q.ParamByName("L").SetAsInteger(line);
    q.ParamByName("D").SetAsString(description);
    q.ParamByName("X").SetAsStringAscii(data);
    q.ExecSQL();
}

void Exec_Sql(const QString& sql)
{
    TDRXQVQuery q;
    q.SQL.SetText(sql);
    q.ExecSQL();
}

int TDb_Env::Int_Seen_Outside(const char* sql) const
{
    sqlite3* other = nullptr;
    int value = -1;
    // A failed open or a bad statement also leaves -1 rather than raising, while a NULL column
    // reads as 0.
    if (sqlite3_open_v2(QFile::encodeName(Db_File()).constData(), &other, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(other, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(other);
    return value;
}

void Append_Branch(int number, const QString& name)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select B_P_NUM, B_P_NAME from ZU_BR_PL where B_P_NUM = %1").arg(number));
    q.RequestLive = true;
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("B_P_NUM")).SetAsInteger(number);
    q.FieldByName(QStringLiteral("B_P_NAME")).SetAsString(name);
    q.Post();
}

QVariant Sql_Value(const QString& sql)
{
    TDRXQVQuery q;
    q.SQL.SetText(sql);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields(0).Value();
}

// The text carries its own begin and commit, so it can't run inside an open transaction.
QString Demo_Sql()
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/demo/demo_data.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw EDrxError(QStringLiteral("demo_data.sql not found"));
    // One transaction, as the schema.
    return QStringLiteral("begin;\n") + QString::fromUtf8(f.readAll()) + QStringLiteral("\ncommit;\n");
}
