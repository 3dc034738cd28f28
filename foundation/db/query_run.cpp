#include "query.h"

#include "db_error.h"
#include "main_db_object.h"
#include "odbc_handle.h"
#include "query_impl.h"
#include "sqlite_statement.h"

#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

// ---- binding and preparing ----

QVariant Bind_Form(const QVariant& v, TField_Class cls, TDb_Product product)
{
    switch (cls) {
    case TField_Class::DateTime:
        if (product == TDb_Product::Sqlite) return v.toDouble();
        return To_QDateTime(v.toDouble());
    case TField_Class::Integer:
        return v.toLongLong();
    case TField_Class::Float:
        return v.toDouble();
    default:
        return v;
    }
}

void Prepare_Statement(QSqlQuery& q, TDRXCustomConnection& conn, const QString& text, int timeout,
                       const QString& query_name, const QString& shown_sql)
{
    conn.Apply_Command_Timeout(timeout);
    if (!q.prepare(text)) throw Db_Error_Of(q, query_name, shown_sql.isEmpty() ? text : shown_sql);
    if (conn.Driver() == TDb_Driver::Odbc) {
        if (SQLHANDLE stmt = Odbc_Handle_Of(q.result()->handle()))
            SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(timeout)), 0);
    }
}

namespace {

// The result columns of a statement the ODBC driver has prepared, without running it; false
// when the driver cannot tell before the statement runs.
bool Odbc_Prepared_Columns(const QSqlQuery& q, QStringList& columns)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    SQLHANDLE stmt = Odbc_Handle_Of(h);
    SQLSMALLINT count = 0;
    if (!stmt || !SQL_SUCCEEDED(SQLNumResultCols(stmt, &count))) return false;
    QStringList names;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt, i, name, 256, &length, &type, &size, &digits, &nullable)))
            return false;
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
        names << QString::fromUtf16(reinterpret_cast<const char16_t*>(name), std::min<int>(length, 255));
    }
    columns = names;
    return true;
}

// Whether decl holds word (upper case ASCII) in any case.
bool Decl_Has(const char* decl, const char* word)
{
    const size_t len = std::strlen(word);
    for (const char* p = decl; *p; ++p)
        if (qstrnicmp(p, word, len) == 0) return true;
    return false;
}

TDate_Time_Kind Kind_Of_Decltype(const char* decl)
{
    const bool date = Decl_Has(decl, "DATE"), time = Decl_Has(decl, "TIME");
    if (date && !time) return TDate_Time_Kind::Date;
    if (time && !date && !Decl_Has(decl, "STAMP")) return TDate_Time_Kind::Time;
    return TDate_Time_Kind::Date_Time;
}

TField_Class Class_Of_Decltype(const char* decl)
{
    if (Decl_Has(decl, "DATE") || Decl_Has(decl, "TIME")) return TField_Class::DateTime;
    if (Decl_Has(decl, "BOOL") || qstricmp(decl, "BIT") == 0) return TField_Class::Boolean;
    if (Decl_Has(decl, "INT")) return TField_Class::Integer;
    if (Decl_Has(decl, "CHAR") || Decl_Has(decl, "CLOB") || Decl_Has(decl, "TEXT")) return TField_Class::Text;
    if (Decl_Has(decl, "BLOB")) return TField_Class::Blob;
    return TField_Class::Float;  // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL, MONEY
}

int Size_Of_Decltype(const char* decl)
{
    if (!std::strchr(decl, '(')) return 0;
    const QByteArray t(decl);
    const int open = t.indexOf('('), close = t.indexOf(')');
    if (open < 0 || close < open) return 0;
    return t.mid(open + 1, close - open - 1).split(',').first().trimmed().toInt();
}

// A date-class column of the embedded database read through its ODBC driver: the driver reads
// the value as a timestamp text and gives NULL for the day number the column holds (REAL, as
// the dataset binds dates there). Taken again as text: a number is that day number; anything
// else stays NULL. Call right after the column's own read (the driver reads forward).
QVariant Odbc_Sqlite_Day_Number(const QSqlQuery& q, int column)
{
    SQLHANDLE stmt = Odbc_Handle_Of(q.result()->handle());
    if (!stmt) return QVariant();
    char text[64];
    SQLLEN length = 0;
    const SQLRETURN r = SQLGetData(stmt, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR, text, sizeof text, &length);
    if (r != SQL_SUCCESS || length < 0 || length >= static_cast<SQLLEN>(sizeof text)) return QVariant();
    double day = 0;
    if (!Try_Str_To_Float(QString::fromLatin1(text, static_cast<qsizetype>(length)), u'.', day)) return QVariant();
    return day;
}

bool Class_Of_Meta(int type_id, TField_Class& cls)
{
    switch (type_id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        cls = TField_Class::Integer;
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        cls = TField_Class::Float;
        return true;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        cls = TField_Class::DateTime;
        return true;
    case QMetaType::Bool:
        cls = TField_Class::Boolean;
        return true;
    case QMetaType::QByteArray:
        cls = TField_Class::Blob;
        return true;
    case QMetaType::QString:
        cls = TField_Class::Text;
        return true;
    default:
        return false;
    }
}

// A serial for each statement prepared on this thread that is kept for later runs, by its
// address: an address that comes back belongs to another statement with another serial.
class TPrepared_Serials {
public:
    quint64 Note(const sqlite3_stmt* stmt)
    {
        if (serials_.size() >= 1024) serials_.clear();  // forgotten ones are checked again
        return serials_[stmt] = ++last_;
    }
    // 0 for a statement not noted.
    quint64 Of(const sqlite3_stmt* stmt) const
    {
        const auto it = serials_.find(stmt);
        return it == serials_.end() ? 0 : it->second;
    }

private:
    std::unordered_map<const sqlite3_stmt*, quint64> serials_;
    quint64 last_ = 0;
};

// Column i of the current row, added to row as the buffer keeps it for the field class: the
// value Sqlite_Column_Value reads, normalised, made in place (texts from SQLite's own UTF-8).
// The column is read through its value, once: each sqlite3_column_ call looks it up again.
void Add_Sqlite_Field(TRow& row, sqlite3_stmt* st, int i, TField_Class cls)
{
    sqlite3_value* const v = sqlite3_column_value(st, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const qlonglong n = sqlite3_value_int64(v);
        if (cls == TField_Class::Float || cls == TField_Class::DateTime) row.emplace_back(static_cast<double>(n));
        else if (cls == TField_Class::Boolean) row.emplace_back(n != 0);
        else row.emplace_back(n);
        return;
    }
    case SQLITE_FLOAT:
        row.emplace_back(sqlite3_value_double(v));
        return;
    case SQLITE_NULL:
        row.emplace_back();
        return;
    case SQLITE_TEXT: {
        const char* const text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        row.emplace_back(QString::fromUtf8(text, sqlite3_value_bytes(v)));
        return;
    }
    default:
        row.emplace_back(Normalise_Value(Sqlite_Column_Value(st, i), cls));
    }
}

// Binds a parameter's value (valid) as Bind_Form and Sqlite_Bind together bind it.
int Sqlite_Bind_Param(sqlite3_stmt* st, int index, const TDRXParameter& p)
{
    switch (p.DataType) {
    case TField_Class::Integer:
        return sqlite3_bind_int64(st, index, p.Value.toLongLong());
    case TField_Class::Float:
    case TField_Class::DateTime:
        return sqlite3_bind_double(st, index, p.Value.toDouble());
    default:
        return Sqlite_Bind(st, index, p.Value);
    }
}

TPrepared_Serials& Prepared_Serials()
{
    static thread_local TPrepared_Serials serials;
    return serials;
}

// The embedded database's statement for text: one kept from an earlier run when reuse allows,
// else a fresh one (noted when it is to be kept); raises EDb_Error with the database's text.
TSqlite_Stmt Sqlite_Statement(TDRXCustomConnection& conn, sqlite3* db, const QString& text, size_t hash, bool reuse,
                              const TDRXQVQuery& query)
{
    TSqlite_Stmt stmt = reuse ? conn.Take_Statement(db, text, hash) : nullptr;
    if (!stmt) {
        QString error;
        stmt = Sqlite_Prepare(db, text, error);
        if (!stmt) throw EDb_Error(error, query.Name, query.SQL.Text(), QString::number(sqlite3_extended_errcode(db)));
        if (reuse) Prepared_Serials().Note(stmt.get());
    }
    return stmt;
}

std::function<void(const QString&)>& Statement_Hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

void Set_Statement_Hook(std::function<void(const QString& sql)> hook)
{
    Statement_Hook() = std::move(hook);
}

// ---- running ----

void TDRXQVQuery::Check_Active() const
{
    if (!active_) throw EDrxError(Name + QStringLiteral(": Cannot perform this operation on a closed dataset"));
}

void TDRXQVQuery::SetActive(bool active)
{
    if (active) Open();
    else Close();
}

void TDRXQVQuery::Close()
{
    if (!active_ && fields_.empty()) return;
    const bool was_active = active_;
    // A pending edit is dropped, also one whose Post failed; no row is announced.
    if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) state_ = TDataSet_State::Browse;
    if (active_ && listened_) emit Before_Close();
    active_ = false;
    state_ = TDataSet_State::Inactive;
    impl_->pending.reset();
    fields_.clear();
    impl_->rows.clear();
    impl_->view.clear();
    impl_->cur = -1;
    impl_->bof = impl_->eof = true;
    impl_->exact_index.reset();
    impl_->upper_index.reset();
    impl_->first_of_name.clear();
    impl_->last_found = -1;
    impl_->db_index.reset();
    impl_->edit_row.clear();
    impl_->modified.clear();
    impl_->insert_at = -1;
    impl_->key_columns.clear();
    impl_->edit_table.clear();
    impl_->key_fields.clear();
    impl_->live = false;
    impl_->sort_field = -1;
    impl_->calc_cache.clear();
    ++impl_->version;
    if (was_active && listened_) emit Data_Closed();
}

void TDRXQVQuery::Open()
{
    Close();
    Prepare_Open();
    Run(true);
}

int TDRXQVQuery::ExecSQL()
{
    Close();
    Run(false);
    return rows_affected_;
}

TDRXCustomConnection& TDRXQVQuery::Run_Connection()
{
    // A further database that is gone is not replaced by the main one.
    if (!connection_ && !on_main_db_)
        throw EDb_Error(Name + QStringLiteral(": Connection is not open"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);
    if (!connection_ && Main_Db_Object) connection_ = Main_Db_Object;
    TDRXCustomConnection* conn = connection_.data();
    if (!conn)
        throw EDb_Error(Name + QStringLiteral(": Missing Connection or ConnectionString"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);
    // The embedded database's handle stands for its open state.
    const bool native = conn->Driver() == TDb_Driver::Sqlite_Native;
    impl_->run_handle = native ? conn->Sqlite_Native_Handle() : nullptr;
    if (native ? !impl_->run_handle : !conn->Connected())
        throw EDb_Error(Name + QStringLiteral(": Connection is not open"), Name, SQL.Text(), QString(),
                        Sql_State_No_Connection);
    return *conn;
}

QStringList TDRXQVQuery::Describe()
{
    Close();
    Prepare_Open();
    TDRXCustomConnection* conn = &Run_Connection();
    const TRun_Sql& run = Current_Run_Sql();
    const QStringList& names = run.names;
    const QString& text = conn->Product() == TDb_Product::Sqlite ? run.sqlite_text : run.text;
    QStringList columns;
    if (conn->Driver() == TDb_Driver::Sqlite_Native) {
        sqlite3* const db = impl_->run_handle;
        conn->Apply_Command_Timeout(CommandTimeout);
        // A statement kept from an earlier run describes the same columns; the one prepared
        // here is kept for the open that follows.
        const bool reuse = run.sqlite_reusable;
        TSqlite_Stmt stmt = Sqlite_Statement(*conn, db, text, run.sqlite_hash, reuse, *this);
        const int count = sqlite3_column_count(stmt.get());
        for (int i = 0; i < count; ++i) columns << Sqlite_Column_Name(stmt.get(), i);
        if (reuse) conn->Keep_Statement(db, text, run.sqlite_hash, std::move(stmt));
    } else {
        QSqlQuery q(conn->Database());
        q.setForwardOnly(true);
        Prepare_Statement(q, *conn, text, CommandTimeout, Name, SQL.Text());
        // The driver describes the prepared statement's result: nothing runs.
        if (Odbc_Prepared_Columns(q, columns)) {
            if (columns.isEmpty())
                throw EDb_Error(Name + QStringLiteral(": the statement returns no rows"), Name, SQL.Text());
            return columns;
        }
        for (int i = 0; i < names.size(); ++i) {
            const TDRXParameter* p = FindParam(names[i]);
            q.bindValue(i, p && p->Value.isValid() ? Bind_Form(p->Value, p->DataType, conn->Product()) : QVariant());
        }
        if (!q.exec()) throw Db_Error_Of(q, Name, SQL.Text());
        if (!q.isSelect()) throw EDb_Error(Name + QStringLiteral(": the statement returns no rows"), Name, SQL.Text());
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) columns << rec.fieldName(i);
    }
    if (columns.isEmpty()) throw EDb_Error(Name + QStringLiteral(": the statement returns no rows"), Name, SQL.Text());
    return columns;
}

// ---- Run's steps ----

namespace {

// How a run sends its statement.
struct TRun_Decision {
    const QString* text = nullptr;  // as the product runs it
    bool reuse = false;             // the embedded database's statement is kept for the next run
    bool by_place = false;          // each placeholder's parameter by its place, else by its name
};

// On the embedded database a statement run before is reused (a prepare costs more than most of
// the statements); one built with its values in it only once its text runs again. The
// placeholders find their parameters by place when the parameters are those the text made
// (Sql_Changed).
TRun_Decision Decide_Statement(const TRun_Sql& sql, TDb_Product product, bool native,
                               const std::vector<TDRXParameter>& params)
{
    TRun_Decision d;
    d.text = product == TDb_Product::Sqlite ? &sql.sqlite_text : &sql.text;
    d.reuse = native && sql.sqlite_reusable && (!sql.names.isEmpty() || sql.literal_runs++ > 0);
    d.by_place = sql.unique_of.size() == static_cast<size_t>(sql.names.size()) &&
                 params.size() == static_cast<size_t>(sql.unique_names.size()) &&
                 std::equal(params.begin(), params.end(), sql.unique_names.begin(),
                            [](const TDRXParameter& p, const QString& name) {
                                return p.Name.constData() == name.constData();
                            });
    return d;
}

// What the steps of one run share: the query's parts they fill and the statement decided.
struct TQuery_Run {
    TDRXQVQuery& query;
    TDRXQVQuery::TImpl& d;
    std::vector<TField>& fields;
    int& rows_affected;
    TDRXCustomConnection& conn;
    sqlite3* db;                    // the embedded database's handle; null through ODBC
    const TRun_Sql& sql;
    const QString& text;
    bool reuse;
    bool by_place;
    // The statement's columns as worked out on the embedded database; null through ODBC.
    const std::vector<TRun_Sql::TColumn>* columns = nullptr;

    const TDRXParameter* Param_Of(int i) const
    {
        if (by_place) return &query.Parameters()[static_cast<size_t>(sql.unique_of[static_cast<size_t>(i)])];
        return query.FindParam(sql.names[i]);
    }
    QVariant Value_Of(int i) const
    {
        const TDRXParameter* p = Param_Of(i);
        return p && p->Value.isValid() ? Bind_Form(p->Value, p->DataType, conn.Product()) : QVariant();
    }
    [[noreturn]] void Raise_No_Rows() const
    {
        throw EDb_Error(query.Name + QStringLiteral(": the statement returns no rows"), query.Name, query.SQL.Text());
    }
};

// Room for the database fields and the calculated ones: a field stays where it is made.
void Start_Fields(TQuery_Run& r, int count)
{
    r.d.db_field_count = count;
    r.fields.reserve(static_cast<size_t>(count) + r.d.calc_defs.size());
}

// ---- on the embedded database ----

// Gives a kept statement back to the connection after the run, also after a failure: reset, it
// runs again like a fresh one.
struct TKeep_Statement {
    TDRXCustomConnection* conn;
    sqlite3* db;
    const QString& text;
    size_t hash;
    TSqlite_Stmt* stmt;  // null: not kept
    ~TKeep_Statement()
    {
        if (stmt && *stmt) conn->Keep_Statement(db, text, hash, std::move(*stmt));
    }
};

void Bind_Sqlite(const TQuery_Run& r, sqlite3_stmt* st)
{
    const QStringList& names = r.sql.names;
    if (sqlite3_bind_parameter_count(st) != static_cast<int>(names.size()))
        throw EDb_Error(QStringLiteral("Parameter count mismatch"), r.query.Name, r.query.SQL.Text());
    for (int i = 0; i < names.size(); ++i) {
        const TDRXParameter* p = r.Param_Of(i);
        const int bound = p && p->Value.isValid() ? Sqlite_Bind_Param(st, i + 1, *p) : sqlite3_bind_null(st, i + 1);
        if (bound != SQLITE_OK)
            throw EDb_Error(Sqlite_Error_Text(r.db, QStringLiteral("Unable to bind parameters")), r.query.Name,
                            r.query.SQL.Text());
    }
}

// A step that gives neither a row nor the end raises, the statement reset.
void Check_Step(const TQuery_Run& r, sqlite3_stmt* st, int rc)
{
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    const QString error = Sqlite_Error_Text(r.db, QStringLiteral("Unable to fetch row"));
    const int code = sqlite3_extended_errcode(r.db);
    sqlite3_reset(st);
    throw EDb_Error(error, r.query.Name, r.query.SQL.Text(), QString::number(code));
}

// Runs the statement to its first row; the rows changed by a statement without columns.
int Execute_Sqlite(TQuery_Run& r, sqlite3_stmt* st)
{
    const int rc = sqlite3_step(st);
    Check_Step(r, st, rc);
    r.rows_affected = sqlite3_column_count(st) > 0 ? 0 : sqlite3_changes(r.db);
    return rc;
}

// Whether the columns worked out on the text's last run are the statement's n columns still: a
// kept statement that SQLite has not compiled again since they were checked has them; else
// SQLite must name the same ones (a schema change compiles the statement again, maybe with
// other columns).
bool Same_Columns(const TRun_Sql& sql, sqlite3_stmt* st, int n, quint64 serial, int reprepared)
{
    const std::vector<TRun_Sql::TColumn>& cols = sql.columns;
    const bool checked = serial != 0 && serial == sql.columns_serial && reprepared == sql.columns_reprepared &&
                         cols.size() == static_cast<size_t>(n);
    bool same = checked || cols.size() == static_cast<size_t>(n);
    for (int i = 0; i < n && same && !checked; ++i) {
        const TRun_Sql::TColumn& c = cols[static_cast<size_t>(i)];
        const char* name = sqlite3_column_name(st, i);
        const char* decl = sqlite3_column_decltype(st, i);
        same = name && c.raw_name == name && (decl ? c.has_decl && c.decl == decl : !c.has_decl);
    }
    return same;
}

// Works out the statement's columns from their names and declared types, with the first
// column of each name.
void Read_Columns(const TRun_Sql& sql, sqlite3_stmt* st, int n)
{
    std::vector<TRun_Sql::TColumn>& cols = sql.columns;
    cols.assign(static_cast<size_t>(n), TRun_Sql::TColumn());
    for (int i = 0; i < n; ++i) {
        TRun_Sql::TColumn& c = cols[static_cast<size_t>(i)];
        const char* decl = sqlite3_column_decltype(st, i);
        c.raw_name = QByteArray(sqlite3_column_name(st, i));
        c.has_decl = decl != nullptr;
        if (decl) {
            c.decl = QByteArray(decl);
            c.cls = Class_Of_Decltype(decl);
            c.size = Size_Of_Decltype(decl);
            c.kind = Kind_Of_Decltype(decl);
        }
        c.name = Sqlite_Column_Name(st, i);
    }
    auto index = std::make_shared<QHash<QString, int>>();
    index->reserve(n);
    for (int i = 0; i < n; ++i) {
        TRun_Sql::TColumn& c = cols[static_cast<size_t>(i)];
        c.first_of_name = !index->contains(c.name);
        if (c.first_of_name) index->insert(c.name, i);
    }
    sql.column_index = std::move(index);
    sql.column_upper_index.reset();
}

// The database fields from the statement's columns: the class from the declared column type.
void Describe_Sqlite(TQuery_Run& r, sqlite3_stmt* st, int n)
{
    const TRun_Sql& sql = r.sql;
    const quint64 serial = r.reuse ? Prepared_Serials().Of(st) : 0;
    const int reprepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!Same_Columns(sql, st, n, serial, reprepared)) Read_Columns(sql, st, n);
    sql.columns_serial = serial;
    sql.columns_reprepared = reprepared;
    r.d.db_index = sql.column_index;
    for (int i = 0; i < n; ++i) {
        const TRun_Sql::TColumn& c = sql.columns[static_cast<size_t>(i)];
        r.fields.emplace_back(r.query, i, c.name, c.cls, c.size, false);
        if (c.has_decl) r.fields.back().Set_Date_Time_Kind(c.kind);
    }
    r.columns = &sql.columns;
}

// Rows from the one the last step found (rc) on, at most limit of them (all when limit < 0);
// the step after the last row read.
int Read_Sqlite_Rows(std::vector<TRow>& rows, sqlite3_stmt* st, int rc, const std::vector<TField_Class>& classes,
                     size_t width, int limit)
{
    const size_t n = classes.size();
    for (int read = 0; rc == SQLITE_ROW && (limit < 0 || read < limit); ++read) {
        TRow row;
        row.reserve(width);
        for (size_t i = 0; i < n; ++i) Add_Sqlite_Field(row, st, static_cast<int>(i), classes[i]);
        row.resize(width);
        rows.push_back(std::move(row));
        rc = sqlite3_step(st);
    }
    return rc;
}

// The rows of the statement: all, or the first lazy_rows (> 0) with the statement kept in
// r.d.pending while more follow.
void Fetch_Sqlite(TQuery_Run& r, TSqlite_Stmt& stmt, int rc, int lazy_rows)
{
    std::vector<TField_Class> classes;
    classes.reserve(r.columns->size());
    for (const TRun_Sql::TColumn& c : *r.columns) classes.push_back(c.cls);
    const size_t width = classes.size() + r.d.calc_defs.size();
    rc = Read_Sqlite_Rows(r.d.rows, stmt.get(), rc, classes, width, lazy_rows > 0 ? lazy_rows : -1);
    Check_Step(r, stmt.get(), rc);
    if (rc != SQLITE_ROW) return;
    auto pending = std::make_unique<TPending_Fetch>();
    pending->db = r.db;
    pending->text = r.text;
    pending->hash = r.sql.sqlite_hash;
    pending->keep = r.reuse;
    pending->stmt = std::move(stmt);
    pending->classes = std::move(classes);
    pending->width = width;
    r.d.pending = std::move(pending);
}

// A statement that returns rows and writes nothing: only these run while reads of the
// connection keep their statements open.
bool Reads_Only(sqlite3_stmt* st)
{
    return sqlite3_stmt_readonly(st) != 0 && sqlite3_column_count(st) > 0;
}

// Whether the rows of this run may be read as they are needed: outside a transaction (a
// rollback would abort the statement), of a statement that only reads, with every column's
// class declared (an expression column takes the class of all its values).
bool May_Read_Lazily(const TQuery_Run& r, sqlite3_stmt* st)
{
    if (!Reads_Only(st) || sqlite3_get_autocommit(r.db) == 0 || r.conn.Transaction_Depth > 0) return false;
    for (const TRun_Sql::TColumn& c : *r.columns)
        if (!c.has_decl) return false;
    return true;
}

// Straight on the connection's handle: the Qt driver's binding and row cache cost more than
// most of the statements themselves. False when no rows are to be fetched.
bool Run_Sqlite(TQuery_Run& r, bool fetch, int lazy_rows)
{
    r.conn.Apply_Command_Timeout(r.query.CommandTimeout);
    TSqlite_Stmt stmt = Sqlite_Statement(r.conn, r.db, r.text, r.sql.sqlite_hash, r.reuse, r.query);
    sqlite3_stmt* const st = stmt.get();
    const TKeep_Statement keep{&r.conn, r.db, r.text, r.sql.sqlite_hash, r.reuse ? &stmt : nullptr};
    if (!Reads_Only(st)) r.conn.End_Reads_For_Write();
    Bind_Sqlite(r, st);
    const int rc = Execute_Sqlite(r, st);
    if (!fetch) return false;
    const int columns = sqlite3_column_count(st);
    if (columns == 0) r.Raise_No_Rows();
    Start_Fields(r, columns);
    Describe_Sqlite(r, st, columns);
    Fetch_Sqlite(r, stmt, rc, lazy_rows > 0 && May_Read_Lazily(r, st) ? lazy_rows : 0);
    return true;
}

// ---- through ODBC ----

// The database fields from the driver's record; the class of each, for the fetch.
std::vector<TField_Class> Describe_Odbc(TQuery_Run& r, const QSqlRecord& rec)
{
    const int n = rec.count();
    Start_Fields(r, n);
    std::vector<TField_Class> classes(static_cast<size_t>(n), TField_Class::Text);
    for (int i = 0; i < n; ++i) {
        const QSqlField f = rec.field(i);
        TField_Class cls = TField_Class::Text;
        if (!Class_Of_Meta(f.metaType().id(), cls)) cls = TField_Class::Text;
        classes[static_cast<size_t>(i)] = cls;
        const int size = cls == TField_Class::Text && f.length() > 0 ? f.length() : 0;
        r.fields.emplace_back(r.query, i, rec.fieldName(i), cls, size, false);
        if (f.metaType().id() == QMetaType::QDate) r.fields.back().Set_Date_Time_Kind(TDate_Time_Kind::Date);
        if (f.metaType().id() == QMetaType::QTime) r.fields.back().Set_Date_Time_Kind(TDate_Time_Kind::Time);
    }
    return classes;
}

void Fetch_Odbc(TQuery_Run& r, QSqlQuery& q, const std::vector<TField_Class>& classes)
{
    const int n = r.d.db_field_count;
    const size_t width = static_cast<size_t>(n) + r.d.calc_defs.size();
    const bool sqlite_dates = r.conn.Product() == TDb_Product::Sqlite;
    while (q.next()) {
        TRow row;
        row.reserve(width);
        for (int i = 0; i < n; ++i) {
            row.push_back(q.value(i));
            const TField_Class cls = classes[static_cast<size_t>(i)];
            Normalise_In_Place(row.back(), cls);
            if (sqlite_dates && cls == TField_Class::DateTime && !row.back().isValid())
                row.back() = Odbc_Sqlite_Day_Number(q, i);
        }
        row.resize(width);
        r.d.rows.push_back(std::move(row));
    }
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw Db_Error_Of(q, r.query.Name, r.query.SQL.Text());
}

// Through the Qt driver. False when no rows are to be fetched.
bool Run_Odbc(TQuery_Run& r, bool fetch)
{
    QSqlQuery q(r.conn.Database());
    q.setForwardOnly(true);
    Prepare_Statement(q, r.conn, r.text, r.query.CommandTimeout, r.query.Name, r.query.SQL.Text());
    for (int i = 0; i < r.sql.names.size(); ++i) q.bindValue(i, r.Value_Of(i));
    if (!q.exec()) throw Db_Error_Of(q, r.query.Name, r.query.SQL.Text());
    r.rows_affected = q.isSelect() ? 0 : q.numRowsAffected();
    if (!fetch) return false;
    if (!q.isSelect()) r.Raise_No_Rows();
    const std::vector<TField_Class> classes = Describe_Odbc(r, q.record());
    Fetch_Odbc(r, q, classes);
    return true;
}

// ---- after the fetch ----

void Add_Calculated_Fields(TQuery_Run& r)
{
    for (const TDRXQVQuery::TImpl::TCalc_Def& c : r.d.calc_defs) {
        r.fields.emplace_back(r.query, static_cast<int>(r.fields.size()), c.name, c.cls, c.size, true);
        r.fields.back().Set_Lookup(c.lookup);
        r.fields.back().Set_Date_Time_Kind(c.kind);
    }
}

// The first field of each upper-cased name.
std::shared_ptr<const QHash<QString, int>> Upper_Index(const std::vector<TField>& fields)
{
    auto upper = std::make_shared<QHash<QString, int>>();
    upper->reserve(static_cast<qsizetype>(fields.size()));
    for (const TField& f : fields) {
        const QString up = f.FieldName().toUpper();
        if (!upper->contains(up)) upper->insert(up, f.Index());
    }
    return upper;
}

// Which fields are the first of their name, and with many fields the indexes by name.
void Index_Field_Names(TQuery_Run& r)
{
    TDRXQVQuery::TImpl& d = r.d;
    const std::vector<TField>& fields = r.fields;
    const int n = d.db_field_count;
    d.first_of_name.assign(fields.size(), false);
    if (fields.size() > TDRXQVQuery::TImpl::Scanned_Fields) {
        const bool db_fields_only = r.columns && r.columns->size() == fields.size() && r.sql.column_index;
        if (db_fields_only) {
            // The statement's own indexes, made once for its columns.
            for (size_t i = 0; i < fields.size(); ++i) d.first_of_name[i] = (*r.columns)[i].first_of_name;
            if (!r.sql.column_upper_index) r.sql.column_upper_index = Upper_Index(fields);
            d.exact_index = r.sql.column_index;
            d.upper_index = r.sql.column_upper_index;
            return;
        }
        auto exact = std::make_shared<QHash<QString, int>>();
        for (const TField& f : fields) {
            if (!exact->contains(f.FieldName())) {
                exact->insert(f.FieldName(), f.Index());
                d.first_of_name[static_cast<size_t>(f.Index())] = true;
            }
        }
        d.exact_index = std::move(exact);
        d.upper_index = Upper_Index(fields);
        return;
    }
    size_t known = 0;
    if (r.columns && r.columns->size() == static_cast<size_t>(n)) {
        for (; known < static_cast<size_t>(n); ++known) d.first_of_name[known] = (*r.columns)[known].first_of_name;
    }
    for (size_t i = known; i < fields.size(); ++i) {
        bool first = true;
        for (size_t j = 0; j < i && first; ++j) first = fields[j].FieldName() != fields[i].FieldName();
        d.first_of_name[i] = first;
    }
}

// Columns without a declared type (expressions) take the class of their values.
void Infer_Column_Classes(TQuery_Run& r)
{
    const int n = r.d.db_field_count;
    for (int i = 0; i < n; ++i) {
        if ((*r.columns)[static_cast<size_t>(i)].has_decl) continue;
        bool any_double = false, any_int = false, any_text = false;
        for (const TRow& row : r.d.rows) {
            const QVariant& v = row[static_cast<size_t>(i)];
            if (!v.isValid()) continue;
            if (v.typeId() == QMetaType::Double) any_double = true;
            else if (v.typeId() == QMetaType::LongLong) any_int = true;
            else any_text = true;
        }
        TField_Class cls = TField_Class::Text;
        if (!any_text && any_double) cls = TField_Class::Float;
        else if (!any_text && any_int) cls = TField_Class::Integer;
        r.fields[static_cast<size_t>(i)].Set_Class(cls);
    }
}

}  // namespace

void TDRXQVQuery::Run(bool fetch)
{
    TDRXCustomConnection& conn = Run_Connection();
    if (Statement_Hook()) Statement_Hook()(SQL.Text());
    const bool native = conn.Driver() == TDb_Driver::Sqlite_Native;
    sqlite3* const db = impl_->run_handle;

    // Held for the run: a hook called while rows are read may set another text.
    Current_Run_Sql();
    const std::shared_ptr<const TRun_Sql> run_sql = impl_->run_sql;
    const TRun_Decision decided = Decide_Statement(*run_sql, conn.Product(), native, params_);
    impl_->last_sql = *decided.text;
    TQuery_Run r{.query = *this,
                 .d = *impl_,
                 .fields = fields_,
                 .rows_affected = rows_affected_,
                 .conn = conn,
                 .db = db,
                 .sql = *run_sql,
                 .text = *decided.text,
                 .reuse = decided.reuse,
                 .by_place = decided.by_place};
    // Rows read later keep the view unfiltered and unsorted until they are all in.
    const int lazy_rows = fetch && !(filtered_ && impl_->filter) ? Open_Fetch_Rows : 0;
    if (!(native ? Run_Sqlite(r, fetch, lazy_rows) : Run_Odbc(r, fetch))) return;

    Add_Calculated_Fields(r);
    Index_Field_Names(r);
    if (r.columns) Infer_Column_Classes(r);
    active_ = true;
    impl_->live = RequestLive;
    state_ = TDataSet_State::Browse;
    if (impl_->pending) {
        impl_->pending->conn = &conn;
        conn.Add_Pending_Read(impl_->pending.get(), [this] { Finish_Fetch(); });
    }
    Rebuild_View();
    if (listened_) emit Data_Opened();
}

// ---- rows read as they are needed ----

TPending_Fetch::~TPending_Fetch()
{
    if (conn) conn->Remove_Pending_Read(this);
    if (!stmt) return;
    if (keep && conn && conn->Sqlite_Native_Handle() == db) conn->Keep_Statement(db, text, hash, std::move(stmt));
}

bool TDRXQVQuery::Fetching() const
{
    return impl_->pending != nullptr;
}

int TDRXQVQuery::Fetched_Count() const
{
    return active_ ? static_cast<int>(impl_->view.size()) : 0;
}

int TDRXQVQuery::Fetch_More(int count)
{
    TImpl& d = *impl_;
    if (!d.pending) return 0;
    TPending_Fetch& p = *d.pending;
    const size_t before = d.rows.size();
    QString error;
    int code = 0;
    if (!p.conn || p.conn->Sqlite_Native_Handle() != p.db) {
        error = Name + QStringLiteral(": Connection is not open");
    } else {
        const int rc = Read_Sqlite_Rows(d.rows, p.stmt.get(), SQLITE_ROW, p.classes, p.width, count > 0 ? count : -1);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            error = Sqlite_Error_Text(p.db, QStringLiteral("Unable to fetch row"));
            code = sqlite3_extended_errcode(p.db);
        } else if (rc == SQLITE_DONE) {
            d.pending.reset();
        }
    }
    if (!error.isEmpty()) {
        // Part of the rows is no result: the query closes.
        d.pending.reset();
        const QString sql = SQL.Text();
        Close();
        throw EDb_Error(error, Name, sql, code ? QString::number(code) : QString());
    }
    d.view.reserve(d.rows.size());
    for (size_t i = before; i < d.rows.size(); ++i) d.view.push_back(static_cast<int>(i));
    ++d.version;
    const int added = static_cast<int>(d.rows.size() - before);
    if (added > 0) emit Rows_Fetched();
    return added;
}

void TDRXQVQuery::Fetch_All() const
{
    if (impl_->pending) const_cast<TDRXQVQuery*>(this)->Fetch_More(0);
}

void TDRXQVQuery::Finish_Fetch()
{
    try {
        Fetch_More(0);
    } catch (const std::exception& e) {
        Write_Err_Log(Name + QStringLiteral(": rows not read to their end: ") + Exception_Text(e) +
                          QStringLiteral(" SQL: ") + SQL.Text(),
                      0);
    }
}
