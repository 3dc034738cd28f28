#include "sql_connection.h"

#include "main_db_object.h"
#include "sql_dialect.h"
#include "sql_macros.h"
#include "sqlite_functions.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/code_page.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"
#include "foundation/util/native_path.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>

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

QString Mask_Connection_String(const QString& connection_string)
{
    QStringList parts = connection_string.split(';');
    for (QString& p : parts) {
        const int eq = p.indexOf('=');
        if (eq < 0) continue;
        const QString name = p.left(eq).trimmed().toUpper();
        if (name.contains(QLatin1String("PASSWORD")) || name == QLatin1String("PWD")) p = p.left(eq + 1);
    }
    return parts.join(';');
}

// ---- the platform connection ----

namespace {

QAtomicInt connection_counter;

struct TConn_Param {
    QString name;
    QString value;
};

QList<TConn_Param> Split_Connection_String(const QString& s)
{
    QList<TConn_Param> out;
    for (const QString& part : s.split(';')) {
        const int eq = part.indexOf('=');
        if (eq < 0) {
            if (!part.trimmed().isEmpty()) out.append({part.trimmed(), QString()});
            continue;
        }
        out.append({part.left(eq).trimmed(), part.mid(eq + 1).trimmed()});
    }
    return out;
}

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

}  // namespace

TDRXCustomConnection::TDRXCustomConnection(QObject* owner)
    : QObject(owner),
      qt_name_(QStringLiteral("qv_conn_%1").arg(connection_counter.fetchAndAddRelaxed(1))),
      dialect_(std::make_unique<TSql_Dialect>(product_, driver_))
{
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

void TDRXCustomConnection::Close()
{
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
    const QList<TConn_Param> params = Split_Connection_String(DRX_connectionString);
    QString provider, data_source, driver_name;
    int login_timeout = -1;
    for (const TConn_Param& p : params) {
        const QString n = p.name.toUpper();
        if (n == QLatin1String("PROVIDER")) provider = p.value;
        else if (n == QLatin1String("DATA SOURCE")) data_source = p.value;
        else if (n == QLatin1String("DRIVER")) driver_name = p.value;
        else if (n == QLatin1String("TIMEOUT") || n == QLatin1String("CONNECT TIMEOUT"))
            login_timeout = Str_To_Int_Def(p.value, -1);
    }

    const bool native = driver_name.isEmpty() && provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    QSqlDatabase db;
    if (native) {
        driver_ = TDb_Driver::Sqlite_Native;
        product_ = TDb_Product::Sqlite;
        if (data_source.isEmpty()) {
            if (error) *error = QStringLiteral("No Data Source for the embedded database");
            return false;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), qt_name_);
        db.setDatabaseName(Resolve_Path(data_source));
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
        for (const TConn_Param& p : params) {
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
        if (error) *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(qt_name_);
        return false;
    }
    if (product_ == TDb_Product::Sqlite) {
        QSqlQuery q(db);
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
            if (!q.exec(QString::fromLatin1(pragma)) && error)
                *error = q.lastError().text();
            q.finish();
        }
        if (native) {
            if (sqlite3* h = Sqlite_Handle(db)) Register_Sqlite_Functions(h);
        }
    }
    return true;
}

void TDRXCustomConnection::Apply_Command_Timeout(int seconds)
{
    if (product_ != TDb_Product::Sqlite || !Connected()) return;
    // 0 means no limit: wait for locks as long as a day.
    const int ms = seconds <= 0 ? 86400000 : seconds * 1000;
    if (ms == busy_timeout_ms_) return;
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

void TDRXQVDBConnection::Load_Sql_Trn_File()
{
    FSql_Trn_List.Clear();
    const QString path = Resolve_Path(Sql_trn_file_name);
    QFile f(path);
    if (Sql_trn_file_name.isEmpty() || Sql_trn_file_name == QLatin1String("*") || !f.exists() ||
        !f.open(QIODevice::ReadOnly)) {
        Show_Or_Log_Msg(QStringLiteral("Sql Tran file not found : ") + Sql_trn_file_name);
        return;
    }
    Parse_Sql_Trn_Text(Decode_Text_File(f.readAll()), FSql_Trn_List);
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
    DRX_connectionString = ParamsList.join(';');
    Load_Sql_Trn_File();
    Connection_data_loaded = true;
}

bool TDRXQVDBConnection::Connect()
{
    Close();
    if (!Connection_data_loaded) Load_Connection_Params();
    QString error;
    if (Open_Connection(&error)) return true;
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

QString TDRXQVDBConnection::trn_sql_date_db(double value) const
{
    int y, m, d, h, n, s, z;
    Decode_Date(value, y, m, d);
    Decode_Time(value, h, n, s, z);
    const int offset = Main_Db_Object ? Main_Db_Object->Db_date_offset : Db_date_offset;
    const double x = value - offset;
    auto two = [](int v) { return QString::number(v).rightJustified(2, '0'); };
    QString fraction;
    const double frac = std::fabs(x - std::trunc(x));
    if (frac != 0) {
        fraction = Float_To_Str(frac);
        const QChar sep = Format_Settings().DecimalSeparator;
        const int at = fraction.indexOf(sep);
        fraction = at >= 0 ? fraction.mid(at + 1) : QString();
    }
    const QVariantList values{QString::number(y), two(m), two(d), two(h), two(n), two(s),
                              Float_To_Str(x), QString::number(static_cast<qint64>(std::trunc(x))),
                              fraction};
    if (!FSql_Trn_List.Find(QStringLiteral("DATE"))) return QString();
    return trn_sql_db(QStringLiteral("DATE"), values);
}

QString TDRXQVDBConnection::Trn_Sql_float_db(double value) const
{
    QString text = Float_To_Str(value);
    const QString sep = Main_Db_Object ? Main_Db_Object->Sql_decimalseparator : QStringLiteral(".");
    const int at = text.indexOf(Format_Settings().DecimalSeparator);
    if (at >= 0) text.replace(at, 1, sep);
    return text;
}
