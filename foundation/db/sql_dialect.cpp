/*
 * Builds SQL text and reads catalog data where SQLite and SQL Server differ. The product given at
 * construction picks the branch, and the driver matters only in Increment_And_Read, the one method
 * here that writes to the database. The catalog methods query the connection on each call and keep
 * no result, so a column added in between is seen by the next call. Column names used as list
 * entries or hash keys are upper case, so callers must look them up in upper case. A failed query
 * leaves through Raise as an exception, so an empty result means that nothing was found.
 */
#include "sql_dialect.h"

#include "scoped_transaction.h"

#include "db_error.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <initializer_list>

namespace {

// Binds by position: the order of binds must be the order of the "?" marks in the prepared text.
void Bind_All(QSqlQuery& q, const QVariantList& binds)
{
    for (const QVariant& v : binds) q.addBindValue(v);
}

// Must be called while q still holds the failed statement, since the error and the SQL text are
// taken from it.
[[noreturn]] void Raise(const QSqlQuery& q)
{
    throw Db_Error_Of(q, QString(), q.lastQuery());
}

// The class of a declared type without its size ("NVARCHAR", "DOUBLE PRECISION"), upper case.
TColumn_Class Class_Of_Type(const QString& base)
{
    // Built once, on the first call. Lookup is by exact text, so callers pass upper case with
    // single spaces inside; a name not listed, such as "BIT", gives Other.
    static const QHash<QString, TColumn_Class> classes = [] {
        QHash<QString, TColumn_Class> h;
        const auto add = [&h](TColumn_Class c, std::initializer_list<const char*> names) {
            for (const char* name : names) h.insert(QString::fromLatin1(name), c);
        };
        add(TColumn_Class::Integer, {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"});
        add(TColumn_Class::Float,
            {"REAL", "FLOAT", "DOUBLE", "DOUBLE PRECISION", "NUMERIC", "DECIMAL", "MONEY", "SMALLMONEY"});
        add(TColumn_Class::Date_Time, {"DATE", "DATETIME", "DATETIME2", "SMALLDATETIME", "DATETIMEOFFSET", "TIME"});
        add(TColumn_Class::Text, {"CHAR", "CHARACTER", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT"});
        return h;
    }();
    return classes.value(base, TColumn_Class::Other);
}

// The class of a declared type as SQLite keeps it ("CHAR(15)", "numeric(10, 2)", "").
TColumn_Declared Declared_Sqlite(const QString& declared)
{
    // Group 1 is the type name and group 3 the first number in parentheses: "NUMERIC(10, 2)" gives
    // "NUMERIC" and 10.
    static const QRegularExpression form(
        QStringLiteral(R"(^([A-Z][A-Z0-9 ]*?)\s*(\(\s*(\d+)\s*(,\s*\d+\s*)?\))?$)"));
    TColumn_Declared d;
    d.Type = declared.trimmed().toUpper();
    const QRegularExpressionMatch m = form.match(d.Type);
    // An empty type, or one not of this form, keeps class Other and size 0, with its text still in
    // Type.
    if (!m.hasMatch()) return d;
    d.Class = Class_Of_Type(m.captured(1).simplified());
    // Only text types take the number as a size: "CHAR(15)" gives 15, while the 10 of "NUMERIC(10,
    // 2)" is a precision and leaves Size at 0.
    if (d.Class == TColumn_Class::Text) d.Size = m.captured(3).toInt();  // 0 without a size
    return d;
}

// SQL Server's DATA_TYPE and CHARACTER_MAXIMUM_LENGTH (-1: "max").
TColumn_Declared Declared_Sql_Server(const QString& data_type, int length)
{
    TColumn_Declared d;
    d.Type = data_type.trimmed().toUpper();
    d.Class = Class_Of_Type(d.Type);
    // DATA_TYPE comes without a size, so it is put back for these four: "nvarchar" with 50 becomes
    // "NVARCHAR(50)" with Size 50, and with -1 "NVARCHAR(MAX)" with Size 0. Other types, TEXT
    // included, ignore the length.
    static const QStringList sized = {QStringLiteral("CHAR"), QStringLiteral("VARCHAR"), QStringLiteral("NCHAR"),
                                      QStringLiteral("NVARCHAR")};
    if (sized.contains(d.Type)) {
        if (length > 0) d.Size = length;
        d.Type += length > 0 ? QStringLiteral("(%1)").arg(length) : QStringLiteral("(MAX)");
    }
    return d;
}

}  // namespace

// With n = 5 and rest "A FROM T ORDER BY A" this gives "SELECT TOP 5 A FROM T ORDER BY A" or
// "SELECT A FROM T ORDER BY A LIMIT 5". The number is filled in before rest is joined on, so a
// "%1" inside rest stays as it is.
QString TSql_Dialect::Select_First(int n, const QString& rest) const
{
    if (product_ == TDb_Product::Sql_Server)
        return QStringLiteral("SELECT TOP %1 ").arg(n) + rest;
    return QStringLiteral("SELECT ") + rest + QStringLiteral(" LIMIT %1").arg(n);
}

QString TSql_Dialect::Add_Column_Sql(const QString& table, const QString& column, const QString& type) const
{
    QString t = type;
    if (product_ == TDb_Product::Sqlite) {
        const QString u = type.toUpper();
        // The substring test also covers VARCHAR, NVARCHAR and NTEXT: "CHAR(20)" becomes "CHAR(20)
        // COLLATE NOCASE". NOCASE ignores case for ASCII letters only.
        if (u.contains(QLatin1String("CHAR")) || u.contains(QLatin1String("TEXT")))
            t += QStringLiteral(" COLLATE NOCASE");
    }
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + column + ' ' + t;
}

QStringList TSql_Dialect::Column_Names(TDRXCustomConnection& conn, const QString& table) const
{
    QStringList names;
    if (product_ == TDb_Product::Sqlite) {
        QSqlQuery q(conn.Database());
        // In the rows of table_info, field 1 is the column name and field 2 its declared type. A
        // table that does not exist gives no rows rather than an error.
        if (!q.exec(QStringLiteral("PRAGMA table_info(") + table + ')')) Raise(q);
        while (q.next()) names << q.value(1).toString().toUpper();
        return names;
    }
    QSqlQuery q(conn.Database());
    q.prepare(QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? "
                             "ORDER BY ORDINAL_POSITION"));
    q.addBindValue(table);
    if (!q.exec()) Raise(q);
    while (q.next()) names << q.value(0).toString().toUpper();
    return names;
}

bool TSql_Dialect::Has_Column(TDRXCustomConnection& conn, const QString& table, const QString& column) const
{
    // Runs a catalog query per call; to test several columns, fetch Column_Names once.
    return Column_Names(conn, table).contains(column.toUpper());
}

// The two products answer differently for sized types: SQLite returns the type as declared,
// "char(50)", while SQL Server's DATA_TYPE is just "char". Callers comparing the result must allow
// for both.
QString TSql_Dialect::Column_Type(TDRXCustomConnection& conn, const QString& table, const QString& column) const
{
    QSqlQuery q(conn.Database());
    if (product_ == TDb_Product::Sqlite) {
        if (!q.exec(QStringLiteral("PRAGMA table_info(") + table + ')')) Raise(q);
        while (q.next())
            if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
                return q.value(2).toString().toLower();
        return QString();
    }
    q.prepare(QStringLiteral("SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND "
                             "COLUMN_NAME = ?"));
    q.addBindValue(table);
    q.addBindValue(column);
    if (!q.exec()) Raise(q);
    return q.next() ? q.value(0).toString().toLower() : QString();
}

QHash<QString, int> TSql_Dialect::Text_Column_Sizes(TDRXCustomConnection& conn, const QString& table) const
{
    QHash<QString, int> sizes;
    QSqlQuery q(conn.Database());
    if (product_ == TDb_Product::Sqlite) {
        // SQLite keeps the declared type as written: "CHAR(50)", "nvarchar(100)".
        static const QRegularExpression sized(QStringLiteral(R"(CHAR(ACTER)?\s*\(\s*(\d+)\s*\))"),
                                              QRegularExpression::CaseInsensitiveOption);
        q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
        q.addBindValue(table);
        if (!q.exec()) Raise(q);
        while (q.next()) {
            // The pattern is not anchored, so it finds the "CHAR(100)" at the end of
            // "nvarchar(100)" and stores 100. Group 2 is the number, as group 1 is the optional
            // "ACTER".
            const QRegularExpressionMatch m = sized.match(q.value(1).toString());
            if (m.hasMatch()) sizes.insert(q.value(0).toString().toUpper(), m.captured(2).toInt());
        }
        return sizes;
    }
    q.prepare(QStringLiteral("SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS "
                             "WHERE TABLE_NAME = ? AND DATA_TYPE IN ('char', 'varchar', 'nchar', 'nvarchar')"));
    q.addBindValue(table);
    if (!q.exec()) Raise(q);
    while (q.next()) {
        const int size = q.value(1).toInt();  // -1: "max"
        if (size > 0) sizes.insert(q.value(0).toString().toUpper(), size);
    }
    return sizes;
}

QHash<QString, TColumn_Declared> TSql_Dialect::Column_Classes(TDRXCustomConnection& conn, const QString& table) const
{
    QHash<QString, TColumn_Declared> columns;
    QSqlQuery q(conn.Database());
    if (product_ == TDb_Product::Sqlite) {
        q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
        q.addBindValue(table);
        if (!q.exec()) Raise(q);
        while (q.next()) columns.insert(q.value(0).toString().toUpper(), Declared_Sqlite(q.value(1).toString()));
        return columns;
    }
    // CHARACTER_MAXIMUM_LENGTH is null for types without characters, such as int; it is passed on
    // as 0, apart from the -1 that means "max".
    q.prepare(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS "
                             "WHERE TABLE_NAME = ?"));
    q.addBindValue(table);
    if (!q.exec()) Raise(q);
    while (q.next())
        columns.insert(q.value(0).toString().toUpper(),
                       Declared_Sql_Server(q.value(1).toString(), q.value(2).isNull() ? 0 : q.value(2).toInt()));
    return columns;
}

QStringList TSql_Dialect::Primary_Key_Columns(TDRXCustomConnection& conn, const QString& table) const
{
    // The name is cut at its dots and each part loses its brackets or quotes: "[dbo].[T]" gives
    // schema "dbo" and name "T". With three parts the one before the last is the schema. The split
    // yields at least one part even for empty text, so last() has an element to return.
    QStringList parts = table.trimmed().split('.');
    for (QString& p : parts) {
        p = p.trimmed();
        // The length test keeps a lone double quote, which both starts and ends with the mark,
        // from passing as a pair.
        if (p.size() >= 2 && ((p.startsWith('[') && p.endsWith(']')) || (p.startsWith('"') && p.endsWith('"'))))
            p = p.mid(1, p.size() - 2);
    }
    const QString name = parts.last();
    const QString schema = parts.size() > 1 ? parts[parts.size() - 2] : QString();

    QStringList keys;
    QSqlQuery q(conn.Database());
    if (product_ == TDb_Product::Sqlite) {
        // pk is the column's position in the key counted from 1, and 0 outside it, so it serves as
        // both filter and order. The schema is not used on SQLite.
        q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"));
        q.addBindValue(name);
    } else {
        q.prepare(QStringLiteral("SELECT KU.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS TC "
                                 "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE KU "
                                 "ON KU.CONSTRAINT_SCHEMA = TC.CONSTRAINT_SCHEMA AND KU.CONSTRAINT_NAME = TC.CONSTRAINT_NAME "
                                 "AND KU.TABLE_NAME = TC.TABLE_NAME "
                                 "WHERE TC.CONSTRAINT_TYPE = 'PRIMARY KEY' AND TC.TABLE_NAME = ?") +
                  (schema.isEmpty() ? QString() : QStringLiteral(" AND TC.TABLE_SCHEMA = ?")) +
                  QStringLiteral(" ORDER BY KU.ORDINAL_POSITION"));
        q.addBindValue(name);
        // The schema placeholder stands after the one for the name, and exists only when a schema
        // was given, so this bind follows the same condition and order.
        if (!schema.isEmpty()) q.addBindValue(schema);
    }
    if (!q.exec()) Raise(q);
    while (q.next()) keys << q.value(0).toString().toUpper();
    return keys;
}

QStringList TSql_Dialect::Table_Names(TDRXCustomConnection& conn) const
{
    // QSql::Tables leaves views out.
    return conn.Database().tables(QSql::Tables);
}

bool TSql_Dialect::Increment_And_Read(TDRXCustomConnection& conn, const QString& table, const QString& column,
                                      const QString& where_sql, const QVariantList& binds, int& value) const
{
    // Comes before any statement of the update, so that the write does not join a read transaction
    // still open on the connection.
    conn.End_Reads_For_Write();
    QSqlDatabase db = conn.Database();
    // The new value is computed by the database, not here, so two callers cannot both read 7 and
    // both write 8. This part has no "?", which leaves the binds matching where_sql alone.
    const QString set = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column + " = " + column +
                        QStringLiteral(" + 1");
    if (product_ == TDb_Product::Sql_Server) {
        QSqlQuery q(db);
        // INSERTED holds the row as it is after the update, so a counter at 7 returns 8.
        q.prepare(set + QStringLiteral(" OUTPUT INSERTED.") + column + QStringLiteral(" WHERE ") + where_sql);
        Bind_All(q, binds);
        if (!q.exec()) Raise(q);
        if (!q.next()) return false;
        value = q.value(0).toInt();
        return true;
    }
    if (driver_ == TDb_Driver::Sqlite_Native) {
        QSqlQuery q(db);
        q.prepare(set + QStringLiteral(" WHERE ") + where_sql + QStringLiteral(" RETURNING ") + column);
        Bind_All(q, binds);
        if (!q.exec()) Raise(q);
        // No row back means that nothing matched; value is then left untouched. SQLite makes all
        // the changes before it returns the first row, so reading one row is enough even when
        // several match.
        if (!q.next()) return false;
        value = q.value(0).toInt();
        return true;
    }
    // SQLite through ODBC hands back no rows of a RETURNING clause: update and read inside
    // one write transaction, which the database serialises.
    TScoped_Transaction tx(conn);
    {
        QSqlQuery u(db);
        u.prepare(set + QStringLiteral(" WHERE ") + where_sql);
        Bind_All(u, binds);
        if (!u.exec()) Raise(u);
        // This return, like an exception, leaves the scope without reaching Commit.
        if (u.numRowsAffected() < 1) return false;
    }
    // where_sql runs a second time, after the update, so a condition on the incremented column is
    // now tested against the new value.
    QSqlQuery s(db);
    s.prepare(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") +
              where_sql);
    Bind_All(s, binds);
    if (!s.exec()) Raise(s);
    if (!s.next()) return false;
    value = s.value(0).toInt();
    // Ends the select before the commit, so that no open cursor remains on the connection when the
    // transaction closes.
    s.finish();
    tx.Commit();
    return true;
}
