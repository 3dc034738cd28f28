#pragma once

// Inner state of TDRXQVQuery, shared by the files that implement it.

#include "query.h"
#include "sqlite_statement.h"

#include <QHash>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TFilter_Expression;
struct sqlite3;

using TRow = std::vector<QVariant>;  // database fields, then calculated fields

// A statement text as it is run, worked out once per distinct text and thread.
struct TRun_Sql {
    bool parsed = false;        // parameters taken from the text (ParamCheck)
    QString text;               // after the parameter parse; the text itself when not parsed
    QStringList names;          // parameters in order of appearance
    QStringList unique_names;   // each name once, first appearance first
    std::vector<int> unique_of; // for each of names, its place in unique_names
    QString sqlite_text;        // text as the embedded database runs it
    size_t sqlite_hash = 0;     // qHash(sqlite_text)
    bool sqlite_reusable = false;  // a prepared statement may be kept and run again
    // Runs of a text without parameters: one built with its values in it is kept only once it
    // runs again, so one-off texts do not push the kept statements out.
    mutable int literal_runs = 0;

    // The columns of the text's last run on the embedded database, worked out from the
    // statement; reused while SQLite reports the same names and declared types.
    struct TColumn {
        QByteArray raw_name;        // sqlite3_column_name
        QByteArray decl;            // sqlite3_column_decltype
        bool has_decl = false;
        QString name;               // the field name
        TField_Class cls = TField_Class::Text;
        int size = 0;
        TDate_Time_Kind kind = TDate_Time_Kind::Date_Time;  // from decl
        bool first_of_name = true;  // no column before it has its name
    };
    mutable std::vector<TColumn> columns;
    // The kept statement the columns were last checked on: its prepare's serial and its count
    // of recompilations then. While both hold, SQLite has the same columns.
    mutable quint64 columns_serial = 0;
    mutable int columns_reprepared = -1;
    // The first column of each name as given; made with the columns.
    mutable std::shared_ptr<const QHash<QString, int>> column_index;
    // The first column of each upper-cased name; made when a wide query first needs it.
    mutable std::shared_ptr<const QHash<QString, int>> column_upper_index;
};

// The statement of a query that reads its rows as they are needed (Open_Fetch_Rows), positioned
// on the next row to read; registered with its connection while it lives.
struct TPending_Fetch {
    QPointer<TDRXCustomConnection> conn;
    sqlite3* db = nullptr;
    QString text;                     // as prepared: the key of a kept statement
    size_t hash = 0;
    bool keep = false;                // given back to the connection's kept statements when done
    TSqlite_Stmt stmt;
    std::vector<TField_Class> classes;  // of the database fields
    size_t width = 0;                 // database and calculated fields of a row

    TPending_Fetch() = default;
    TPending_Fetch(const TPending_Fetch&) = delete;
    TPending_Fetch& operator=(const TPending_Fetch&) = delete;
    // Unregistered; the statement reset and kept, or finalized.
    ~TPending_Fetch();
};

struct TDRXQVQuery::TImpl {
    std::vector<TRow> rows;          // every fetched row (and rows inserted since)
    std::vector<int> view;           // indexes into rows that pass the filter, in order
    int cur = -1;                    // position in view; -1 without a current row
    bool bof = true;
    bool eof = true;
    int db_field_count = 0;          // fields that come from the database

    // Calculated fields declared before Open.
    struct TCalc_Def {
        QString name;
        TField_Class cls = TField_Class::Text;
        int size = 0;
        TDate_Time_Kind kind = TDate_Time_Kind::Date_Time;
        // Lookup fields only.
        bool lookup = false;
        QString key_fields;
        QPointer<TDRXQVQuery> lookup_dataset;
        std::shared_ptr<TDRXQVQuery> owned_dataset;
        QString lookup_key_fields;
        QString result_field;
        QStringList key_names;  // key_fields split
    };
    std::vector<TCalc_Def> calc_defs;
    bool has_calculated = false;     // a calc_def that is not a lookup
    bool has_lookup = false;         // a calc_def that is a lookup

    int sort_field = -1;             // in-memory sort: field index, -1 none
    // Lookup index: the first view position of each key, for one set of key fields; built on
    // demand and valid while version does not change (any change of the rows or the view).
    quint64 version = 0;
    QString index_fields;
    quint64 index_version = ~quint64(0);
    QHash<QString, int> index;
    std::unordered_map<qlonglong, int> whole_index;  // one integer or float key: by its whole number
    bool sort_desc = false;
    // Locate's index of one integer field at one version: the (value, view position) pairs in
    // order of value, equal values in view order. Made by the second search of the field; not
    // made when a value of the field is not an integer.
    int locate_field = -1;
    quint64 locate_version = ~quint64(0);
    int locate_searches = 0;
    std::vector<std::pair<qlonglong, int>> locate_index;
    // The key fields of the last Locate or Lookup, split.
    QString key_text;
    QStringList key_names;

    // Up to this many fields a name is found by a scan; beyond it through the two indexes.
    static constexpr size_t Scanned_Fields = 48;
    // Shared with the statement's columns when the query has no calculated fields.
    std::shared_ptr<const QHash<QString, int>> exact_index;  // field name as delivered
    std::shared_ptr<const QHash<QString, int>> upper_index;  // upper-cased
    std::vector<char> first_of_name;  // the field is the first of its exact name
    int last_found = -1;              // the field FindField found last
    // The field last found by a name at the slot of its text's address: code asks by the same
    // literals again and again. A guess, checked as the scan would check it.
    static constexpr size_t Guess_Slots = 64;
    int guess[Guess_Slots] = {};
    // The first database field of each name as given, when the statement's columns tell it.
    std::shared_ptr<const QHash<QString, int>> db_index;
    int last_param = -1;              // the parameter FindParam found last

    // Calculated values of rows read through Row_Value, by storage row: the values of
    // calc_defs in order; cleared when a row is written, deleted or the query closes.
    QHash<int, TRow> calc_cache;

    // OnChange handlers by upper-cased field name.
    QHash<QString, std::function<void(TField&)>> change_handlers;

    // Edit and insert buffer.
    TRow edit_row;
    std::vector<bool> modified;
    int insert_at = -1;               // view position of an inserted row

    bool live = false;                // opened with RequestLive
    sqlite3* run_handle = nullptr;    // the embedded database's handle, as Run_Connection found it

    // The edited table as the SQL names it and its key columns (upper case), found on the
    // first change; key_fields are their field indexes, empty when the row is identified by
    // all its database fields.
    QStringList key_columns;
    QString edit_table;
    std::vector<int> key_fields;

    std::unique_ptr<TFilter_Expression> filter;

    // Rows still to be read; null once the statement gave its last row. Next past the rows
    // read reads this many more.
    static constexpr int Next_Fetch_Rows = 1000;
    std::unique_ptr<TPending_Fetch> pending;

    QString last_sql;                 // the text sent to the database (after parameter parsing)
    // The SQL text as it stands, worked out when first needed after a change.
    std::shared_ptr<const TRun_Sql> run_sql;

    const TRow* Current_Row() const
    {
        if (cur < 0 || cur >= static_cast<int>(view.size())) return nullptr;
        return &rows[static_cast<size_t>(view[static_cast<size_t>(cur)])];
    }
    TRow* Current_Row()
    {
        if (cur < 0 || cur >= static_cast<int>(view.size())) return nullptr;
        return &rows[static_cast<size_t>(view[static_cast<size_t>(cur)])];
    }
};

// Parses ":name" parameters outside quoted texts; gives the text with "?" in their place
// and the names in order of appearance. "::" stands for one colon.
QString Parse_Sql_Params(const QString& sql, QStringList& names);

// Raises EDrxError "'text' is not a valid <what>" for a value that does not convert.
[[noreturn]] void Raise_Conversion(const QString& text, const char* what);

// Values as they are kept in the buffer for a field class.
QVariant Normalise_Value(const QVariant& v, TField_Class cls);
void Normalise_In_Place(QVariant& v, TField_Class cls);

class QSqlQuery;

// Prepares a statement with the command timeout (busy timeout on SQLite, query timeout on
// ODBC); raises EDb_Error with the database's text, the query's name and shown_sql (the text
// itself when empty).
void Prepare_Statement(QSqlQuery& q, TDRXCustomConnection& conn, const QString& text, int timeout,
                       const QString& query_name, const QString& shown_sql = QString());

// A buffer value (not null) of a field class as it is bound for the product: dates as REAL day
// numbers on SQLite and QDateTime on SQL Server.
QVariant Bind_Form(const QVariant& v, TField_Class cls, TDb_Product product);
