#include "sql_connection.h"

#include "db_error.h"
#include "main_db_object.h"
#include "scoped_transaction.h"
#include "sql_dialect.h"
#include "sql_macros.h"
#include "sqlite_functions.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/code_page.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"
#include "foundation/util/native_path.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <unordered_map>

// ---- translation file ----

void TSql_Trn_Table::Clear()
{
    entries_.clear();
    index_.clear();
}

void TSql_Trn_Table::Add(const QString& name, const QString& text)
{
    auto obj = std::make_unique<TSQL_Obj>();
    obj->TheText = text;
    const QString key = name.toUpper();
    if (!index_.contains(key)) index_.insert(key, obj.get());
    entries_.emplace_back(key, std::move(obj));
}

const TSQL_Obj* TSql_Trn_Table::Find(const QString& name) const
{
    return index_.value(name.toUpper(), nullptr);
}

void Parse_Sql_Trn_Text(const QString& text, TSql_Trn_Table& table)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace('\r', '\n');
    const QStringList lines = normal.split('\n');

    QString name;
    QString statement;
    bool open = false;
    auto finish = [&](bool had_semicolon) {
        if (had_semicolon) statement.chop(1);
        table.Add(name, statement);
        open = false;
    };
    for (QString line : lines) {
        const int comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0) line.truncate(comment);
        // Leading blanks stay, trailing blanks go.
        line = Trim_Right(line);
        if (line.trimmed().isEmpty()) continue;
        if (!open) {
            const int eq = line.indexOf(QLatin1String("=="));
            if (eq < 0) continue;  // text outside an entry
            name = line.left(eq).trimmed().toUpper();
            statement = line.mid(eq + 2);
            open = true;
        } else {
            statement += ' ';
            statement += line;
        }
        if (statement.endsWith(';')) finish(true);
    }
    if (open) finish(false);
}

namespace {

// One "name=value" part of a connection string: the value without its quotes, and where the
// part lies in the string (up to its ";" or the end).
struct TConn_Part {
    QString name;
    QString value;
    qsizetype start = 0;
    qsizetype eq = -1;  // position of "=", -1 for a part without one
    qsizetype end = 0;
};

// The end (after the closing quote) of a quoted value that begins at `from`, where a doubled
// quote stands for one; -1 when the quote is not closed.
qsizetype Quoted_Value_End(const QString& s, qsizetype from, QString* value)
{
    const QChar quote = s[from];
    QString v;
    for (qsizetype i = from + 1; i < s.size(); ++i) {
        if (s[i] != quote) {
            v += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == quote) {
            v += quote;
            ++i;
            continue;
        }
        if (value) *value = v;
        return i + 1;
    }
    if (value) *value = v;
    return -1;
}

bool Is_Quote(QChar c)
{
    return c == '"' || c == '\'';
}

// Splits an ADO connection string at ";" outside quoted values ("x;y" or 'x;y'). A value
// whose quote is not closed runs to the end of the string.
QList<TConn_Part> Parse_Connection_String(const QString& s)
{
    QList<TConn_Part> out;
    qsizetype i = 0;
    while (i < s.size()) {
        TConn_Part part;
        part.start = i;
        qsizetype k = i;
        while (k < s.size() && s[k] != '=' && s[k] != ';') ++k;
        part.name = s.mid(i, k - i).trimmed();
        if (k >= s.size() || s[k] == ';') {
            part.end = k;
        } else {
            part.eq = k;
            qsizetype v = k + 1;
            while (v < s.size() && s[v] == ' ') ++v;
            if (v < s.size() && Is_Quote(s[v])) {
                const qsizetype close = Quoted_Value_End(s, v, &part.value);
                qsizetype e = close < 0 ? s.size() : close;
                while (e < s.size() && s[e] != ';') ++e;
                part.end = e;
            } else {
                qsizetype e = v;
                while (e < s.size() && s[e] != ';') ++e;
                part.value = s.mid(v, e - v).trimmed();
                part.end = e;
            }
        }
        if (part.eq >= 0 || !part.name.isEmpty()) out.append(part);
        i = part.end + 1;
    }
    return out;
}

bool Is_Password_Name(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    return n.contains(QLatin1String("PASSWORD")) || n == QLatin1String("PWD");
}

// A value as an ADO connection string quotes it.
QString Ado_Quoted(const QString& value)
{
    if (!value.contains('"')) return '"' + value + '"';
    if (!value.contains('\'')) return '\'' + value + '\'';
    QString v = value;
    v.replace('"', QLatin1String("\"\""));
    return '"' + v + '"';
}

}  // namespace

QString Mask_Connection_String(const QString& connection_string)
{
    QString out;
    qsizetype copied = 0;
    for (const TConn_Part& p : Parse_Connection_String(connection_string)) {
        if (p.eq < 0 || !Is_Password_Name(p.name)) continue;
        out += connection_string.mid(copied, p.eq + 1 - copied);
        copied = p.end;
    }
    out += connection_string.mid(copied);
    return out;
}

QString Connection_String_Of(const QStringList& params)
{
    QStringList parts;
    parts.reserve(params.size());
    for (const QString& entry : params) {
        const qsizetype eq = entry.indexOf('=');
        if (eq < 0 || !Is_Password_Name(entry.left(eq))) {
            parts << entry;
            continue;
        }
        // A password is the whole rest of its line: quote it when ";" or a leading quote
        // would otherwise split or change it.
        const QString value = entry.mid(eq + 1).trimmed();
        const bool quoted = !value.isEmpty() && Is_Quote(value[0]) &&
                            Quoted_Value_End(value, 0, nullptr) == value.size();
        const bool needs_quotes = !quoted && (value.contains(';') || (!value.isEmpty() && Is_Quote(value[0])));
        parts << (needs_quotes ? entry.left(eq + 1) + Ado_Quoted(value) : entry);
    }
    return parts.join(';');
}

// ---- the platform connection ----

namespace {

QAtomicInt connection_counter;

QString Odbc_Value(const QString& v)
{
    if (!v.contains(';') && !v.contains('{') && !v.contains('}') && v.trimmed() == v) return v;
    QString e = v;
    e.replace('}', QLatin1String("}}"));
    return '{' + e + '}';
}

QString Odbc_Key(const QString& ado_name)
{
    const QString n = ado_name.toUpper();
    if (n == QLatin1String("DATA SOURCE")) return QStringLiteral("Server");
    if (n == QLatin1String("INITIAL CATALOG")) return QStringLiteral("Database");
    if (n == QLatin1String("USER ID")) return QStringLiteral("UID");
    if (n == QLatin1String("PASSWORD")) return QStringLiteral("PWD");
    return ado_name;
}

bool Is_Ado_Only(const QString& name)
{
    const QString n = name.toUpper();
    return n == QLatin1String("PROVIDER") || n == QLatin1String("PERSIST SECURITY INFO") ||
           n == QLatin1String("OTHER") || n == QLatin1String("TIMEOUT") ||
           n == QLatin1String("CONNECT TIMEOUT");
}

sqlite3* Sqlite_Handle(const QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// The busy timeout of a fresh embedded connection, until a statement sets the command timeout.
constexpr int Open_Busy_Timeout_Ms = 5000;

// An SQLite URI for an existing file, opened for reading and writing only.
QString Sqlite_Uri(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QStringLiteral("?mode=rw");
}

// WAL is kept in the file once set, and every connection asks for it again. The switch needs
// the file to itself: while another writer holds it, it fails at once (no busy wait) and is
// logged, and the next connection tries again.
void Switch_To_Wal(const QSqlDatabase& db, sqlite3* handle)
{
    if (handle) sqlite3_busy_timeout(handle, 0);
    QString failure;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            failure = q.lastError().text();
        else if (!q.next())
            failure = QStringLiteral("no journal mode returned");
        else if (const QString mode = q.value(0).toString(); mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            failure = QStringLiteral("journal mode stays ") + mode;
    }
    if (handle) sqlite3_busy_timeout(handle, Open_Busy_Timeout_Ms);
    if (!failure.isEmpty())
        Write_Log(QStringLiteral("Journal mode WAL not set, retried at the next connection: ") + failure);
}

// A file renamed or removed under the connection: SQLite closes it without a checkpoint and
// leaves its WAL at the old path, where the next file opened there would take the WAL's rows as
// its own (an empty file drops them). The rows go into the file they belong to first.
void Checkpoint_Moved_File(sqlite3* handle)
{
    int moved = 0;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) return;
    const int rc = sqlite3_wal_checkpoint_v2(handle, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Write_Log(QStringLiteral("Database file moved while open, its last rows stay in its WAL: ") +
                  QString::fromUtf8(sqlite3_db_filename(handle, "main")) + QStringLiteral("-wal (") +
                  QString::fromUtf8(sqlite3_errmsg(handle)) + ')');
}

}  // namespace

TDRXCustomConnection::TDRXCustomConnection(QObject* owner)
    : QObject(owner),
      qt_name_(QStringLiteral("qv_conn_%1").arg(connection_counter.fetchAndAddRelaxed(1))),
      dialect_(std::make_unique<TSql_Dialect>(product_, driver_))
{
}

sqlite3* TDRXCustomConnection::Sqlite_Native_Handle() const
{
    if (driver_ != TDb_Driver::Sqlite_Native) return nullptr;
    // Asked before every statement: known since the open, on the thread of the connection.
    if (native_handle_ && native_driver_->thread() == QThread::currentThread()) return native_handle_;
    if (!QSqlDatabase::contains(qt_name_)) return nullptr;
    const QSqlDatabase db = Database();
    return db.isOpen() ? Sqlite_Handle(db) : nullptr;
}

TSqlite_Stmt TDRXCustomConnection::Take_Statement(sqlite3* handle, const QString& text, size_t hash)
{
    if (!statements_) return nullptr;
    return statements_->Take(handle, text, hash);
}

void TDRXCustomConnection::Keep_Statement(sqlite3* handle, const QString& text, size_t hash, TSqlite_Stmt statement)
{
    if (!handle) return;
    if (!statements_) statements_ = std::make_unique<TSqlite_Statements>();
    statements_->Keep(handle, text, hash, std::move(statement));
}

TDRXCustomConnection::~TDRXCustomConnection()
{
    Close();
    if (QSqlDatabase::contains(qt_name_)) QSqlDatabase::removeDatabase(qt_name_);
}

QSqlDatabase TDRXCustomConnection::Database() const
{
    return QSqlDatabase::database(qt_name_, false);
}

bool TDRXCustomConnection::Connected() const
{
    return QSqlDatabase::contains(qt_name_) && Database().isOpen();
}

void TDRXCustomConnection::Add_Pending_Read(const void* reader, std::function<void()> finish)
{
    Remove_Pending_Read(reader);
    pending_reads_.emplace_back(reader, std::move(finish));
}

void TDRXCustomConnection::Remove_Pending_Read(const void* reader)
{
    std::erase_if(pending_reads_, [reader](const auto& p) { return p.first == reader; });
}

void TDRXCustomConnection::Finish_Pending_Reads()
{
    // Each reader removes itself when it finishes; one that does not is dropped all the same.
    while (!pending_reads_.empty()) {
        const auto [reader, finish] = pending_reads_.front();
        finish();
        Remove_Pending_Read(reader);
    }
}

void TDRXCustomConnection::End_Read_Scope()
{
    if (read_scope_) read_scope_->End();
}

void TDRXCustomConnection::End_Reads_For_Write()
{
    Finish_Pending_Reads();
    End_Read_Scope();
}

void TDRXCustomConnection::Close()
{
    Finish_Pending_Reads();
    try {
        End_Read_Scope();
    } catch (...) {
        // the close ends the transaction all the same
    }
    statements_.reset();
    if (sqlite3* h = Sqlite_Native_Handle()) Checkpoint_Moved_File(h);
    native_handle_ = nullptr;
    native_driver_ = nullptr;
    if (!QSqlDatabase::contains(qt_name_)) return;
    {
        QSqlDatabase db = Database();
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(qt_name_);
    Transaction_Depth = 0;
    busy_timeout_ms_ = -1;
}

bool TDRXCustomConnection::Open_Connection(QString* error)
{
    Close();
    const QList<TConn_Part> params = Parse_Connection_String(DRX_connectionString);
    QString provider, data_source, driver_name;
    int login_timeout = -1;
    for (const TConn_Part& p : params) {
        const QString n = p.name.toUpper();
        if (n == QLatin1String("PROVIDER")) provider = p.value;
        else if (n == QLatin1String("DATA SOURCE")) data_source = p.value;
        else if (n == QLatin1String("DRIVER")) driver_name = p.value;
        else if (n == QLatin1String("TIMEOUT") || n == QLatin1String("CONNECT TIMEOUT"))
            login_timeout = Str_To_Int_Def(p.value, -1);
    }

    const bool native = driver_name.isEmpty() && provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    QSqlDatabase db;
    QString file;  // of the embedded database
    if (native) {
        driver_ = TDb_Driver::Sqlite_Native;
        product_ = TDb_Product::Sqlite;
        if (data_source.isEmpty()) {
            if (error) *error = QStringLiteral("No Data Source for the embedded database");
            return false;
        }
        // mode=rw: a file that is not there fails to open instead of starting empty; an empty
        // file would be made a database, and a WAL left at its path dropped.
        file = Resolve_Path(data_source);
        if (const QFileInfo info(file); info.isFile() && info.size() == 0) {
            if (error) *error = QStringLiteral("Database file is empty, not opened: ") + file;
            return false;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), qt_name_);
        db.setDatabaseName(Sqlite_Uri(file));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(Open_Busy_Timeout_Ms));
    } else {
        driver_ = TDb_Driver::Odbc;
        QStringList odbc;
        if (driver_name.isEmpty()) {
            product_ = TDb_Product::Sql_Server;
            odbc << QStringLiteral("Driver={FreeTDS}");
        } else {
            product_ = driver_name.contains(QLatin1String("sqlite"), Qt::CaseInsensitive) ? TDb_Product::Sqlite
                                                                                           : TDb_Product::Sql_Server;
        }
        for (const TConn_Part& p : params) {
            if (Is_Ado_Only(p.name)) continue;
            if (p.name.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0) {
                odbc << QStringLiteral("Driver=") + (p.value.startsWith('{') ? p.value : '{' + p.value + '}');
                continue;
            }
            const QString key = Odbc_Key(p.name);
            if (key == QLatin1String("Server") && product_ == TDb_Product::Sql_Server && p.value.contains(',')) {
                // "host,port" as SQL Server writes it.
                odbc << QStringLiteral("Server=") + Odbc_Value(p.value.section(',', 0, 0).trimmed());
                odbc << QStringLiteral("Port=") + Odbc_Value(p.value.section(',', 1).trimmed());
                continue;
            }
            odbc << key + '=' + Odbc_Value(p.value);
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), qt_name_);
        db.setDatabaseName(odbc.join(';') + ';');
        if (login_timeout > 0)
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(login_timeout));
    }
    dialect_ = std::make_unique<TSql_Dialect>(product_, driver_);

    if (!db.isValid() || !db.open()) {
        if (error) *error = db.lastError().text() + (native ? QStringLiteral(": ") + file : QString());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(qt_name_);
        return false;
    }
    if (product_ == TDb_Product::Sqlite) {
        sqlite3* h = native ? Sqlite_Handle(db) : nullptr;
        // SQLite opens a file it cannot write for reading only: every write would fail while
        // the probe reads, and the connection would stay so once the file is writable again.
        if (h && sqlite3_db_readonly(h, "main") == 1) {
            if (error) *error = QStringLiteral("Database file is read-only, not opened: ") + file;
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qt_name_);
            return false;
        }
        Switch_To_Wal(db, h);
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        q.finish();
        if (h) Register_Sqlite_Functions(h);
        native_handle_ = h;
        native_driver_ = h ? db.driver() : nullptr;
    }
    return true;
}

void TDRXCustomConnection::Apply_Command_Timeout(int seconds)
{
    if (product_ != TDb_Product::Sqlite) return;
    // 0 means no limit: wait for locks as long as a day.
    const int ms = seconds <= 0 ? 86400000 : seconds * 1000;
    if (ms == busy_timeout_ms_ || !Connected()) return;
    busy_timeout_ms_ = ms;
    QSqlDatabase db = Database();
    if (driver_ == TDb_Driver::Sqlite_Native) {
        if (sqlite3* h = Sqlite_Handle(db)) sqlite3_busy_timeout(h, ms);
        return;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(ms));
}

// ---- the system's connection ----

TDRXQVDBConnection::TDRXQVDBConnection(QObject* owner) : TDRXCustomConnection(owner) {}

TDRXQVDBConnection::~TDRXQVDBConnection() = default;

QStringList TDRXQVDBConnection::Default_Params()
{
    return {QStringLiteral("Provider=SQLOLEDB.1"),
            QStringLiteral("User ID="),
            QStringLiteral("Password="),
            QStringLiteral("Data Source=127.0.0.1"),
            QStringLiteral("Persist Security Info=False"),
            QStringLiteral("Initial Catalog=QV_DB"),
            QStringLiteral("TimeOut=10"),
            QStringLiteral("Other=")};
}

void TDRXQVDBConnection::Resolve_Connection_Params()
{
    const QString section = DataBase_Number == 0 ? QStringLiteral("DB_DEF")
                                                 : QStringLiteral("DB_DEF") + QString::number(DataBase_Number);
    for (QString& entry : ParamsList) {
        const int eq = entry.indexOf('=');
        if (eq < 0) continue;
        const QString name = entry.left(eq);
        const QString value = Get_Ini(section, name.trimmed());
        if (value != QLatin1String("*")) entry = name + '=' + value;
    }
}

namespace {

// The translation files reported missing: each is named once, until it is found again.
QMutex missing_trn_files_lock;
QSet<QString> missing_trn_files;

void Note_Trn_File(const QString& name, bool found)
{
    QMutexLocker lock(&missing_trn_files_lock);
    if (found) {
        missing_trn_files.remove(name);
        return;
    }
    if (missing_trn_files.contains(name)) return;
    missing_trn_files.insert(name);
    lock.unlock();
    Show_Or_Log_Msg(QStringLiteral("Sql Tran file not found : ") + name);
}

}  // namespace

void TDRXQVDBConnection::Load_Sql_Trn_File()
{
    FSql_Trn_List.Clear();
    const QString path = Resolve_Path(Sql_trn_file_name);
    QFile f(path);
    Sql_trn_file_loaded = !Sql_trn_file_name.isEmpty() && Sql_trn_file_name != QLatin1String("*") && f.exists() &&
                          f.open(QIODevice::ReadOnly);
    Note_Trn_File(Sql_trn_file_name, Sql_trn_file_loaded);
    if (Sql_trn_file_loaded) Parse_Sql_Trn_Text(Decode_Text_File(f.readAll()), FSql_Trn_List);
}

void TDRXQVDBConnection::Load_Connection_Params()
{
    ParamsList.clear();
    if (Db_params_file_name == QLatin1String("*")) {
        Show_Or_Log_Msg(QStringLiteral("DB Definition file not defined, defualts installed"));
        ParamsList = Default_Params();
    } else {
        QFile f(Resolve_Path(Db_params_file_name));
        if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
            Show_Or_Log_Msg(QStringLiteral("DB Definition file not found  : ") + Db_params_file_name);
        } else {
            QString text = Decode_Text_File(f.readAll());
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            QStringList lines = text.split('\n');
            if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
            ParamsList = lines;
        }
    }
    Resolve_Connection_Params();
    DRX_connectionString = Connection_String_Of(ParamsList);
    Load_Sql_Trn_File();
    Connection_data_loaded = true;
}

bool TDRXQVDBConnection::Connect()
{
    Close();
    if (!Connection_data_loaded) Load_Connection_Params();
    QString error;
    if (Open_Connection(&error)) return true;
    // What the embedded driver says names the file, never a password.
    if (Driver() == TDb_Driver::Sqlite_Native && !error.isEmpty()) Show_Or_Log_Msg(error);
    Show_Or_Log_Msg(QStringLiteral("Wrong Connection String :") + Mask_Connection_String(DRX_connectionString));
    return false;
}

QString TDRXQVDBConnection::trn_sql_db(const QString& name, const QVariantList& values) const
{
    const TSQL_Obj* obj = FSql_Trn_List.Find(name);
    if (!obj) return QString();
    const QString text = Expand_Sql_Macros(obj->TheText);
    QString out;
    out.reserve(text.size());
    int pos = 0;
    while (true) {
        const int start = text.indexOf(QLatin1String("[&"), pos);
        if (start < 0) {
            out += text.mid(pos);
            break;
        }
        const int close = text.indexOf(']', start + 2);
        if (close < 0) {
            out += text.mid(pos);
            break;
        }
        int n = -1;
        const QString inner = text.mid(start + 2, close - start - 2);
        bool digits = !inner.isEmpty();
        for (QChar c : inner)
            if (!c.isDigit()) digits = false;
        if (digits) n = inner.toInt(&digits);
        if (!digits || n < 0) {
            out += text.mid(pos, start + 2 - pos);
            pos = start + 2;
            continue;
        }
        if (n >= values.size()) throw EDrxError(QStringLiteral("Range check error"));
        out += text.mid(pos, start - pos);
        const QVariant& v = values[n];
        if (v.typeId() == QMetaType::Double) out += Float_To_Str(v.toDouble());
        else out += v.toString();
        pos = close + 1;
    }
    return out;
}

// A number as SQL text; a value that is not finite has none ("INF" would read as a column).
static QString Sql_Number_Text(double value, const QString& separator)
{
    if (!std::isfinite(value))
        throw EDrxError(QStringLiteral("Number is not finite, not written into SQL: ") + Float_To_Str(value));
    return Float_To_Str(value, separator);
}

QString TDRXQVDBConnection::trn_sql_date_db(double value) const
{
    // Without the entry a date would be an empty literal and the statement would run broken.
    if (!FSql_Trn_List.Find(QStringLiteral("DATE")))
        throw EDb_Error((Sql_trn_file_loaded ? QStringLiteral("No \"DATE\" entry in the Sql Tran file : ")
                                             : QStringLiteral("No \"DATE\" entry, Sql Tran file not found : ")) +
                            Sql_trn_file_name,
                        QString(), QString());
    const int offset = Main_Db_Object ? Main_Db_Object->Db_date_offset : Db_date_offset;
    const double x = value - offset;
    // The day number is SQL text: always with ".", whatever the format settings say.
    const QString number = Sql_Number_Text(x, QStringLiteral("."));
    int y, m, d, h, n, s, z;
    Decode_Date(value, y, m, d);
    Decode_Time(value, h, n, s, z);
    auto two = [](int v) { return QString::number(v).rightJustified(2, '0'); };
    // The decimals of the day number, never in exponent form (a few seconds after midnight
    // would give "5.78703703703704E-5").
    QString fraction;
    const TDecimal_Digits digits = Decimal_Digits(x);
    if (digits.Exponent < digits.Digits.size()) {
        fraction = QString::fromLatin1(digits.Exponent >= 0 ? digits.Digits.mid(digits.Exponent) : digits.Digits);
        if (digits.Exponent < 0) fraction.prepend(QString(-digits.Exponent, '0'));
    }
    const QVariantList values{QString::number(y), two(m), two(d), two(h), two(n), two(s),
                              number, QString::number(static_cast<qint64>(std::trunc(x))),
                              fraction};
    const QString literal = trn_sql_db(QStringLiteral("DATE"), values);
    if (literal.trimmed().isEmpty())
        throw EDb_Error(QStringLiteral("Empty \"DATE\" entry in the Sql Tran file : ") + Sql_trn_file_name, QString(),
                        QString());
    return literal;
}

QString TDRXQVDBConnection::Trn_Sql_float_db(double value) const
{
    // The text of the format settings with its decimal separator replaced by the SQL one.
    return Sql_Number_Text(value, Main_Db_Object ? Main_Db_Object->Sql_decimalseparator : QStringLiteral("."));
}
