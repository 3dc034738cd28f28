#pragma once

#include "sql_connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The class of the values a column's declared type holds.
enum class TColumn_Class {
    Other,      // no declared type, boolean (BIT), binary and any type not below
    Integer,    // INT, INTEGER, BIGINT, SMALLINT, TINYINT
    Float,      // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL, MONEY, SMALLMONEY
    Date_Time,  // DATE, DATETIME, DATETIME2, SMALLDATETIME, DATETIMEOFFSET, TIME
    Text,       // CHAR, CHARACTER, VARCHAR, NCHAR, NVARCHAR, TEXT, NTEXT
};
struct TColumn_Declared {
    TColumn_Class Class = TColumn_Class::Other;
    int Size = 0;   // the characters a CHAR(n), VARCHAR(n), NCHAR(n), NVARCHAR(n) holds; 0: no limit
    QString Type;   // as the product declares it, upper case: "CHAR(15)", "INTEGER", "NVARCHAR(MAX)"
};

// What has no portable SQL form, asked of the connection's product.
class TSql_Dialect {
public:
    explicit TSql_Dialect(TDb_Product product, TDb_Driver driver) : product_(product), driver_(driver) {}

    TDb_Product Product() const { return product_; }

    // "SELECT TOP n <rest>" or "SELECT <rest> LIMIT n"; rest is everything after SELECT.
    QString Select_First(int n, const QString& rest) const;

    // One column added to a table (text types get the NOCASE collation on SQLite).
    QString Add_Column_Sql(const QString& table, const QString& column, const QString& type) const;

    // The columns of a table (upper case), empty when the table does not exist.
    QStringList Column_Names(TDRXCustomConnection& conn, const QString& table) const;
    bool Has_Column(TDRXCustomConnection& conn, const QString& table, const QString& column) const;
    // The declared type of a column ("int", "char" ...) where the product keeps one; empty
    // when unknown.
    QString Column_Type(TDRXCustomConnection& conn, const QString& table, const QString& column) const;
    // The declared sizes of a table's text columns (upper-case name -> characters): CHAR(n),
    // VARCHAR(n), NCHAR(n), NVARCHAR(n). Columns without a size (TEXT, "max", numbers) are
    // not listed.
    QHash<QString, int> Text_Column_Sizes(TDRXCustomConnection& conn, const QString& table) const;
    // The declared type of each column of a table, by upper-case name; empty when the table
    // does not exist.
    QHash<QString, TColumn_Declared> Column_Classes(TDRXCustomConnection& conn, const QString& table) const;
    // Whether the product can change the type of an existing column.
    bool Can_Alter_Column_Type() const { return product_ == TDb_Product::Sql_Server; }

    // The primary-key columns of a table (upper case, in key order); empty without a key.
    // The table may carry a schema ("dbo.T") and brackets or double quotes.
    QStringList Primary_Key_Columns(TDRXCustomConnection& conn, const QString& table) const;

    // The tables of the database (as the product spells them).
    QStringList Table_Names(TDRXCustomConnection& conn) const;

    // Adds one to an integer column of the rows matching where_sql and reads the new value of
    // the first of them, in one atomic step (UPDATE ... RETURNING on SQLite, UPDATE ... OUTPUT
    // on SQL Server). where_sql uses "?" placeholders bound from binds. False when no row
    // matched; raises EDrxError on a database error.
    bool Increment_And_Read(TDRXCustomConnection& conn, const QString& table, const QString& column,
                            const QString& where_sql, const QVariantList& binds, int& value) const;

private:
    TDb_Product product_;
    TDb_Driver driver_;
};
