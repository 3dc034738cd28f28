#include "transfer/xml/xml_import.h"
#include "transfer/xml/xml_document.h"

#include "transfer/batch/exec_operation.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Pieces of an exchange document.
QString Field(const QString& name, int type, const QString& text, bool key = false)
{
    return u"<%1 TypeId=\"%2\" IsKey=\"%3\">%4</%1>"_s.arg(name).arg(type).arg(key ? u"T"_s : u"F"_s, text);
}
QString Row(const QString& fields)
{
    return u"<NEW_ROW>"_s + fields + u"</NEW_ROW>"_s;
}
QString Table(const QString& table, const QString& content)
{
    return u"<ZU_Tbl_1 TblName=\""_s + table + u"\">"_s + content + u"</ZU_Tbl_1>"_s;
}
QString Operation(int id, const QStringList& params = {}, int count = -1)
{
    QString children;
    for (int i = 0; i < params.size(); ++i) children += u"<PARAM%1 Paramid=\"%1\">%2</PARAM%1>"_s.arg(i).arg(params[i]);
    return u"<Exec_oper_%1 Exec_oper=\"%1\" No_of_params=\"%2\">"_s.arg(id).arg(count < 0 ? params.size() : count) +
           children + u"</Exec_oper_%1>"_s.arg(id);
}
// An ORD row; without req the NOT NULL column REQ gets no value.
QString Ord_Row(int no, const QString& name, const QString& req = u"r"_s, bool keys = true)
{
    return Row(Field(u"ORD_NO"_s, 1, QString::number(no), keys) + Field(u"BRANCH"_s, 1, u"2"_s, keys) +
               Field(u"NAME"_s, 4, name) + (req.isEmpty() ? QString() : Field(u"REQ"_s, 4, req)));
}

struct TOperation_Run {
    int id = 0;
    QVariantList values = {};
    int rows_stored = 0;  // ORD rows visible when it ran
    bool received = false;
    bool operator==(const TOperation_Run&) const = default;
};
void PrintTo(const TOperation_Run& r, std::ostream* os)
{
    *os << "{" << r.id << ", " << QVariant(r.values).toStringList().join(',').toStdString() << ", rows "
        << r.rows_stored << (r.received ? ", received}" : "}");
}

// A database with the table ORD (key ORD_NO, BRANCH; V of no declared type), the import log and
// the error log, and a batch runner that records what it is asked to run.
class XmlImport : public ::testing::Test {
protected:
    explicit XmlImport(TDb_Path path = TDb_Path::Native) : env(path)
    {
        Put_INI(u"GENERAL"_s, u"LOG_IMPORT_XML"_s, env.Path(u"import.log"_s));
        Exec_Sql(u"create table ORD (ORD_NO INTEGER NOT NULL, BRANCH INTEGER NOT NULL, NAME TEXT, "
                 "REQ TEXT NOT NULL, V, PRIMARY KEY (ORD_NO, BRANCH))"_s);
        Value_Err_Msg_Mode = 1;
        Set_Exec_Operation([this](int id, const QVariantList& values) {
            runs.push_back({.id = id, .values = values, .rows_stored = Rows(), .received = Received_Params_In_Use()});
        });
    }
    ~XmlImport() override
    {
        Set_Exec_Operation(nullptr);
        Value_Err_Msg_Mode = 0;
    }

    bool Import(const QString& children, const QString& root = u"DRXDb"_s)
    {
        env.Write_File(u"in.xml"_s, (u"<?xml version='1.0'?><"_s + root + '>' + children + u"</"_s + root + '>').toUtf8());
        return Import_Xml_By_Def(0, File(), true);
    }
    QString File() const { return env.Path(u"in.xml"_s); }
    static int Rows() { return Sql_Value(u"select count(*) from ORD"_s).toInt(); }
    // ORD holds order 1 (branch 2) named "old" alone.
    static void Store_Only_Order_1()
    {
        Exec_Sql(u"delete from ORD"_s);
        Exec_Sql(u"insert into ORD (ORD_NO, BRANCH, NAME, REQ) values (1, 2, 'old', 'r')"_s);
    }
    static QString Name_Of(int no) { return Sql_Value(u"select NAME from ORD where ORD_NO = %1"_s.arg(no)).toString(); }
    QStringList Log() const { return Log_Messages(env.Read_Lines(u"import.log"_s)); }
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }
    void Clear_Logs() const
    {
        QFile::remove(env.Path(u"import.log"_s));
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
    }

    TDb_Env env;
    std::vector<TOperation_Run> runs;
};

class XmlImportPaths : public XmlImport, public ::testing::WithParamInterface<TDb_Path> {
protected:
    XmlImportPaths() : XmlImport(GetParam()) {}
};

// A failed insert inside the file's transaction leaves the transaction usable on both paths:
// the row is updated by its key and the rows around it are stored.
TEST_P(XmlImportPaths, FailedInsertIsUpdatedByKey)
{
    struct TCase {
        const char* name = "";
        QString row = {};
        QStringList want_log = {};
        QString want_error = {};  // the start of the only error line; empty for none
        QString want_cause = {};  // a part of it
        QString want_name = {};   // NAME of order 1 afterwards
    };
    const TCase cases[] = {
        {.name = "duplicate key",
         .row = Ord_Row(1, u"new"_s),
         .want_log = {u"Before Insert: ORD"_s, u"Before Update: ORD"_s, u"After Insert/Update: ORD"_s},
         .want_name = u"new"_s},
        {.name = "duplicate of the whole primary key, no field flagged as key",
         .row = Ord_Row(1, u"new"_s, u"r"_s, false),
         .want_log = {u"Before Insert: ORD"_s, u"Before Update: ORD"_s, u"After Insert/Update: ORD"_s},
         .want_name = u"new"_s},
        {.name = "other failure",
         .row = Ord_Row(1, u"new"_s, QString()),
         .want_log = {u"Before Insert: ORD"_s, u"Before Update: ORD"_s, u"After Insert/Update: ORD"_s},
         .want_error = u"[CRITICAL] Insert failed: ORD | "_s,
         .want_cause = u"NOT NULL constraint failed: ORD.REQ"_s,
         .want_name = u"new"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store_Only_Order_1();
        Clear_Logs();

        EXPECT_TRUE(Import(Table(u"ORD"_s, Ord_Row(7, u"before"_s) + c.row + Ord_Row(8, u"after"_s))));

        EXPECT_EQ(Name_Of(1), c.want_name);
        EXPECT_EQ(Rows(), 3);
        // The middle row's lines: after the five of the start and the first row, before the five
        // of the last row and the end.
        const QStringList log = Log();
        EXPECT_EQ(log.mid(5, log.size() - 10), c.want_log) << log.join('\n').toStdString();
        const QStringList errors = Errors();
        if (c.want_error.isEmpty()) {
            EXPECT_EQ(errors, QStringList());
        } else {
            ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
            EXPECT_TRUE(errors[0].startsWith(c.want_error)) << errors[0].toStdString();
            EXPECT_TRUE(errors[0].contains(c.want_cause)) << errors[0].toStdString();
            if (c.want_error.startsWith(u"[CRITICAL]"_s)) {
                EXPECT_TRUE(errors[0].endsWith(u" Code : 9876541"_s));
            }
        }
    }
}

// A row that goes into the table neither by its insert nor by its key fails the whole file on
// both paths: nothing of it is stored, the file stays, and one line tells why.
TEST_P(XmlImportPaths, RowNotWrittenFailsTheWholeFile)
{
    struct TCase {
        const char* name = "";
        QString row = {};
        const char* trigger = "";  // made before the import
        QString want_cause = {};   // starts the error message
        QString want_detail = {};  // a part of it
    };
    const TCase cases[] = {
        {.name = "stored order without its branch, no key fields",
         .row = Row(Field(u"ORD_NO"_s, 1, u"1"_s, false) + Field(u"NAME"_s, 4, u"new"_s) + Field(u"REQ"_s, 4, u"r"_s)),
         .want_cause = u"[CRITICAL] Insert failed: ORD | "_s,
         .want_detail = u"NOT NULL constraint failed"_s},
        {.name = "constraint failure on a new row",
         .row = Ord_Row(9, u"new"_s, QString()),
         .want_cause = u"[CRITICAL] Insert failed: ORD | "_s,
         .want_detail = u"NOT NULL constraint failed"_s},
        {.name = "update by the key refused",
         .row = Ord_Row(1, u"new"_s),
         .trigger = "create trigger NO_UPDATE before update on ORD begin select raise(abort, 'no update'); end",
         .want_cause = u"Update failed on XML Import ,Table:ORD,error msg:"_s,
         .want_detail = u"no update"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store_Only_Order_1();
        Exec_Sql(u"drop trigger if exists NO_UPDATE"_s);
        if (*c.trigger) Exec_Sql(QString::fromUtf8(c.trigger));
        Clear_Logs();

        EXPECT_FALSE(Import(Table(u"ORD"_s, Ord_Row(7, u"before"_s) + c.row + Ord_Row(8, u"after"_s))));

        EXPECT_EQ(Rows(), 1);
        EXPECT_EQ(Name_Of(1), u"old"_s);
        EXPECT_TRUE(QFileInfo::exists(File()));
        const QStringList errors = Errors();
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        const QString start = u"Global error on XML Import ,Table:0,File:"_s + File() + u",error msg:"_s + c.want_cause;
        EXPECT_TRUE(errors[0].startsWith(start)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(c.want_detail)) << errors[0].toStdString();
    }
}

// A row whose fields are all keys, sent again, has nothing to update: the stored row stands.
TEST_P(XmlImportPaths, StoredRowOfKeysOnlyStands)
{
    Exec_Sql(u"create table LNK (A INTEGER NOT NULL, B INTEGER NOT NULL, PRIMARY KEY (A, B))"_s);
    Exec_Sql(u"insert into LNK (A, B) values (1, 2)"_s);

    EXPECT_TRUE(Import(Table(u"ORD"_s, Ord_Row(7, u"before"_s)) +
                       Table(u"LNK"_s, Row(Field(u"A"_s, 1, u"1"_s, true) + Field(u"B"_s, 1, u"2"_s, true)))));

    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Sql_Value(u"select count(*) from LNK"_s).toInt(), 1);
    EXPECT_EQ(Errors(), QStringList());
}

// Columns of the types the import once left unbound (yes/no, branch, counter, colour, file
// name, time) keep what the file says, into an empty table and over a stored row.
TEST_P(XmlImportPaths, RowSentAgainKeepsItsFlagBranchAndCounterColumns)
{
    Exec_Sql(u"create table FLAGS (ID INTEGER NOT NULL PRIMARY KEY, DONE CHAR(1), MARK CHAR(1), CHOICE CHAR(1), "
             "BR INTEGER, CNT INTEGER, COLOR INTEGER, FNAME TEXT, AT_TIME REAL)"_s);
    const QString row = Row(Field(u"ID"_s, 1, u"1"_s, true) + Field(u"DONE"_s, 9, u"T"_s) +
                            Field(u"MARK"_s, 8, u"F"_s) + Field(u"CHOICE"_s, 13, u"T"_s) + Field(u"BR"_s, 22, u"3"_s) +
                            Field(u"CNT"_s, 23, u"17"_s) + Field(u"COLOR"_s, 30, u"255"_s) +
                            Field(u"FNAME"_s, 5, u"a.txt"_s) + Field(u"AT_TIME"_s, 11, u"0.5"_s));
    const QString want = u"T|F|T|3|17|255|a.txt|0.5"_s;
    struct TCase {
        const char* name = "";
        const char* stored = "";  // the row before the import
    };
    const TCase cases[] = {
        {.name = "empty table"},
        {.name = "over a stored row",
         .stored = "insert into FLAGS values (1, 'F', 'T', 'F', 9, 99, 0, 'b.txt', 0.25)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from FLAGS"_s);
        if (*c.stored) Exec_Sql(QString::fromUtf8(c.stored));
        Clear_Logs();

        EXPECT_TRUE(Import(Table(u"FLAGS"_s, row)));

        EXPECT_EQ(Sql_Value(u"select DONE || '|' || MARK || '|' || CHOICE || '|' || BR || '|' || CNT || '|' || "
                            "COLOR || '|' || FNAME || '|' || AT_TIME from FLAGS where ID = 1"_s)
                      .toString(),
                  want);
        // Integer kinds stored as integers.
        EXPECT_EQ(Sql_Value(u"select typeof(BR) || typeof(CNT) || typeof(COLOR) from FLAGS"_s).toString(),
                  u"integerintegerinteger"_s);
        EXPECT_EQ(Errors(), QStringList());
    }
}

// Keys beyond 32 bits are written and found again by the update of a row sent again.
TEST_P(XmlImportPaths, KeysBeyond32BitsRoundTrip)
{
    for (const qint64 key : {qint64(4294967297), qint64(3000000000)}) {
        SCOPED_TRACE(key);
        Exec_Sql(u"delete from ORD"_s);
        const auto order = [&](const QString& name) {
            return Table(u"ORD"_s, Row(Field(u"ORD_NO"_s, 1, QString::number(key), true) +
                                       Field(u"BRANCH"_s, 7, QString::number(key + 1), true) +
                                       Field(u"NAME"_s, 4, name) + Field(u"REQ"_s, 4, u"r"_s)));
        };

        ASSERT_TRUE(Import(order(u"first"_s)));
        ASSERT_TRUE(Import(order(u"second"_s)));

        EXPECT_EQ(Rows(), 1);
        // As texts: the SQLite ODBC driver hands INTEGER columns out in 32 bits.
        EXPECT_EQ(Sql_Value(u"select ORD_NO || '/' || BRANCH from ORD"_s).toString(),
                  QString::number(key) + '/' + QString::number(key + 1));
        EXPECT_EQ(Sql_Value(u"select NAME from ORD"_s).toString(), u"second"_s);
        EXPECT_EQ(Errors(), QStringList());
    }
}

// Every stored row of a table, sorted: each as "COLUMN=value" of its columns not NULL.
QStringList Stored_Rows(const QString& table)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from "_s + table);
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList values;
        for (int i = 0; i < q.FieldCount(); ++i)
            if (!q.Fields(i).IsNull()) values << q.Fields(i).FieldName() + '=' + q.Fields(i).Value().toString();
        rows << values.join(' ');
    }
    rows.sort();
    return rows;
}

// A ticket row: the plant and number as key fields where given, then the other fields.
QString Ticket(const QString& plant, const QString& number, const QString& more = {})
{
    return Row((plant.isEmpty() ? QString() : Field(u"SHD_PLANT"_s, 1, plant, true)) +
               (number.isEmpty() ? QString() : Field(u"SHD_NUMBER"_s, 1, number, true)) + more);
}

// Tickets 1/5001, 1/5002 and 2/5001, customer 11, LOOSE without a primary key (code 1 twice),
// NOPK with a unique index and no key, and UNQ with a unique index besides its key.
void Store_Received_Rows()
{
    for (const char* sql :
         {"create table LOOSE (CODE INTEGER, NAME TEXT, REQ TEXT NOT NULL)",
          "insert into LOOSE values (1, 'a', 'r')", "insert into LOOSE values (1, 'b', 'r')",
          "insert into LOOSE values (2, 'c', 'r')", "create table NOPK (CODE INTEGER UNIQUE, NAME TEXT)",
          "insert into NOPK values (1, 'a')",
          "create table UNQ (ID INTEGER NOT NULL PRIMARY KEY, CODE INTEGER NOT NULL UNIQUE, GRP INTEGER, NAME TEXT)",
          "insert into UNQ values (1, 101, 5, 'a')", "insert into UNQ values (2, 102, 5, 'b')",
          "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_QNT) values (1, 5001, 7.5)",
          "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_QNT) values (1, 5002, 8)",
          "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_QNT) values (2, 5001, 6)",
          "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CST_PAYMENT_TERM) values (11, 'Dan', 30)"})
        Exec_Sql(QString::fromUtf8(sql));
}

const QStringList Received_Tables = {u"ZU_SHIP_DOCK"_s, u"ZU_SUP_CUS"_s, u"LOOSE"_s, u"NOPK"_s, u"UNQ"_s, u"ORD"_s};

QStringList All_Received_Rows()
{
    QStringList all;
    for (const QString& table : Received_Tables) {
        for (const QString& row : Stored_Rows(table)) all << table + ':' + row;
    }
    return all;
}

// A row that could rewrite stored rows it is not for, or carries a value its column cannot
// hold, refuses its file on both paths: no row of the file is written, no stored row changes,
// and one line names the row's line, the table and the key or field.
TEST_P(XmlImportPaths, RowThatCouldHarmStoredRowsRefusesTheFile)
{
    Store_Received_Rows();
    struct TCase {
        const char* name = "";
        QString table = {};        // of the row, which stands on line 3
        QString row = {};
        QString want = {};         // the message after "error msg:"
        QString want_driver = {};  // the insert's failure as the driver words it, after want
    };
    const QString qnt_99 = Field(u"SHD_QNT"_s, 2, u"99"_s);
    const QString not_null = u"NOT NULL constraint failed: "_s;
    const auto bad_ticket = [](const QString& field, int type, const QString& text) {
        return Ticket(u"1"_s, u"5010"_s, Field(field, type, text));
    };
    const auto refused_value = [](const QString& what, const QString& field, const QString& table,
                                  const QString& type) {
        return what + u" for field '"_s + field + u"' at line 3 of table "_s + table + u" (column type "_s + type +
               ')';
    };
    const TCase cases[] = {
        {.name = "ticket keyed by its plant alone",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = Ticket(u"1"_s, QString(), qnt_99),
         .want = u"Update failed on XML Import ,Table:ZU_SHIP_DOCK,error msg:the row at line 3 does not give "
                 "SHD_NUMBER of the table's primary key ([CRITICAL] Insert failed: ZU_SHIP_DOCK | "_s,
         .want_driver = not_null + u"ZU_SHIP_DOCK.SHD_NUMBER"_s},
        {.name = "ticket number without its plant",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = Ticket(QString(), u"5001"_s, qnt_99),
         .want = u"Update failed on XML Import ,Table:ZU_SHIP_DOCK,error msg:the row at line 3 does not give "
                 "SHD_PLANT of the table's primary key ([CRITICAL] Insert failed: ZU_SHIP_DOCK | "_s,
         .want_driver = not_null + u"ZU_SHIP_DOCK.SHD_PLANT"_s},
        {.name = "table without a primary key, two rows of the file's key",
         .table = u"LOOSE"_s,
         .row = Row(Field(u"CODE"_s, 1, u"1"_s, true) + Field(u"NAME"_s, 4, u"z"_s)),
         .want = u"Update failed on XML Import ,Table:LOOSE,error msg:the row at line 3 with the key CODE = 1 would "
                 "rewrite 2 rows ([CRITICAL] Insert failed: LOOSE | "_s,
         .want_driver = not_null + u"LOOSE.REQ"_s},
        {.name = "table without a primary key, duplicate of its unique index, no key fields",
         .table = u"NOPK"_s,
         .row = Row(Field(u"CODE"_s, 1, u"1"_s) + Field(u"NAME"_s, 4, u"z"_s)),
         .want = u"Received XML file to table :NOPK-> No fields where defined as unique keys! (the row at line 3)"_s},
        {.name = "duplicate of another unique index, without the primary key",
         .table = u"UNQ"_s,
         .row = Row(Field(u"CODE"_s, 1, u"101"_s, true) + Field(u"NAME"_s, 4, u"z"_s)),
         .want = u"Update failed on XML Import ,Table:UNQ,error msg:the row at line 3 does not give ID of the "
                 "table's primary key"_s},
        {.name = "weight in words",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = bad_ticket(u"SHD_TOTAL_WGT"_s, 4, u"heavy"_s),
         .want = refused_value(u"'heavy' is not a valid integer value"_s, u"SHD_TOTAL_WGT"_s, u"ZU_SHIP_DOCK"_s,
                               u"INTEGER"_s)},
        {.name = "amount in words",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = bad_ticket(u"SHD_AMOUNT_PAID"_s, 4, u"all of it"_s),
         .want = refused_value(u"'all of it' is not a valid floating point value"_s, u"SHD_AMOUNT_PAID"_s,
                               u"ZU_SHIP_DOCK"_s, u"REAL"_s)},
        {.name = "date in words",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = bad_ticket(u"SHD_DATE"_s, 4, u"yesterday"_s),
         .want = refused_value(u"'yesterday' is not a valid floating point value"_s, u"SHD_DATE"_s,
                               u"ZU_SHIP_DOCK"_s, u"DATETIME"_s)},
        {.name = "fraction into an integer column",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = bad_ticket(u"SHD_STATUS"_s, 2, u"1.5"_s),
         .want = refused_value(u"'1.5' is not a valid integer value"_s, u"SHD_STATUS"_s, u"ZU_SHIP_DOCK"_s,
                               u"INTEGER"_s)},
        {.name = "hexadecimal integer",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = bad_ticket(u"SHD_STATUS"_s, 1, u"$10"_s),
         .want = refused_value(u"'$10' is not a valid integer value"_s, u"SHD_STATUS"_s, u"ZU_SHIP_DOCK"_s,
                               u"INTEGER"_s)},
        {.name = "long word into an integer column, shortened",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = bad_ticket(u"SHD_STATUS"_s, 4, u"nine"_s.repeated(100)),
         .want = refused_value(u"'"_s + u"nine"_s.repeated(10) + u"...' is not a valid integer value"_s,
                               u"SHD_STATUS"_s, u"ZU_SHIP_DOCK"_s, u"INTEGER"_s)},
        {.name = "truck number longer than its column",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = bad_ticket(u"SHD_TRUCK_NO"_s, 4, QString(2000, u'x')),
         .want = refused_value(u"'"_s + QString(40, u'x') + u"...' (2000 characters) is longer than 15 characters"_s,
                               u"SHD_TRUCK_NO"_s, u"ZU_SHIP_DOCK"_s, u"CHAR(15)"_s)},
        {.name = "payment term in words",
         .table = u"ZU_SUP_CUS"_s,
         .row = Row(Field(u"SUPPLIER_CUSTOMER_CODE"_s, 1, u"12"_s, true) +
                    Field(u"CST_PAYMENT_TERM"_s, 4, u"thirty"_s)),
         .want = refused_value(u"'thirty' is not a valid integer value"_s, u"CST_PAYMENT_TERM"_s, u"ZU_SUP_CUS"_s,
                               u"INTEGER"_s)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = All_Received_Rows();
        Clear_Logs();

        EXPECT_FALSE(Import(Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + Ticket(u"1"_s, u"5009"_s, qnt_99)) +
                            Table(c.table, u"\n"_s + c.row)));

        EXPECT_EQ(All_Received_Rows(), before);
        EXPECT_TRUE(QFileInfo::exists(File()));
        const QStringList errors = Errors();
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        const QString start = u"Global error on XML Import ,Table:0,File:"_s + File() + u",error msg:"_s + c.want;
        if (c.want_driver.isEmpty()) {
            EXPECT_EQ(errors[0], start + u" :  Code : 9999"_s);
        } else {
            EXPECT_TRUE(errors[0].startsWith(start)) << errors[0].toStdString();
            EXPECT_TRUE(errors[0].mid(start.size()).contains(c.want_driver)) << errors[0].toStdString();
        }
    }
}

// An update writes the one row of the row's primary key, whatever part of it the file marks
// as its key, and on a table without one the one row of the file's key.
TEST_P(XmlImportPaths, UpdateWritesTheRowOfItsPrimaryKeyOnly)
{
    Store_Received_Rows();
    Exec_Sql(u"insert into ORD (ORD_NO, BRANCH, NAME, REQ) values (1, 2, 'old', 'r')"_s);
    Exec_Sql(u"insert into ORD (ORD_NO, BRANCH, NAME, REQ) values (1, 3, 'other', 'r')"_s);
    struct TCase {
        const char* name = "";
        QString table = {};
        QString row = {};
        QStringList want_rows = {};  // of the table afterwards
    };
    const auto order = [](const QString& name, bool req) {
        return Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"BRANCH"_s, 1, u"2"_s) + Field(u"NAME"_s, 4, name) +
                   (req ? Field(u"REQ"_s, 4, u"r"_s) : QString()));
    };
    const TCase cases[] = {
        {.name = "insert failed on a NOT NULL, the file's key a part of the primary key",
         .table = u"ORD"_s,
         .row = order(u"new"_s, false),
         .want_rows = {u"ORD_NO=1 BRANCH=2 NAME=new REQ=r"_s, u"ORD_NO=1 BRANCH=3 NAME=other REQ=r"_s}},
        {.name = "duplicate of the primary key, the file's key a part of it",
         .table = u"ORD"_s,
         .row = order(u"again"_s, true),
         .want_rows = {u"ORD_NO=1 BRANCH=2 NAME=again REQ=r"_s, u"ORD_NO=1 BRANCH=3 NAME=other REQ=r"_s}},
        {.name = "ticket keyed by its plant, its number given",
         .table = u"ZU_SHIP_DOCK"_s,
         .row = Row(Field(u"SHD_PLANT"_s, 1, u"1"_s, true) + Field(u"SHD_NUMBER"_s, 1, u"5002"_s) +
                    Field(u"SHD_QNT"_s, 2, u"9"_s)),
         .want_rows = {u"SHD_PLANT=1 SHD_NUMBER=5001 SHD_QNT=7.5"_s, u"SHD_PLANT=1 SHD_NUMBER=5002 SHD_QNT=9"_s,
                       u"SHD_PLANT=2 SHD_NUMBER=5001 SHD_QNT=6"_s}},
        {.name = "table without a primary key, one row of the file's key",
         .table = u"LOOSE"_s,
         .row = Row(Field(u"CODE"_s, 1, u"2"_s, true) + Field(u"NAME"_s, 4, u"z"_s)),
         .want_rows = {u"CODE=1 NAME=a REQ=r"_s, u"CODE=1 NAME=b REQ=r"_s, u"CODE=2 NAME=z REQ=r"_s}},
        {.name = "duplicate of another unique index, by the file's key",
         .table = u"UNQ"_s,
         .row = Row(Field(u"ID"_s, 1, u"9"_s) + Field(u"CODE"_s, 1, u"101"_s, true) + Field(u"NAME"_s, 4, u"z"_s)),
         .want_rows = {u"ID=2 CODE=102 GRP=5 NAME=b"_s, u"ID=9 CODE=101 GRP=5 NAME=z"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear_Logs();

        EXPECT_TRUE(Import(Table(c.table, c.row)));

        EXPECT_EQ(Stored_Rows(c.table), c.want_rows);
    }
}

// Each value is read in the class of its column's declared type, whatever its TypeId; an
// empty one is the class's zero, or NULL where its TypeId gives NULL for empty. Columns of no
// class the import tells keep the binding by TypeId.
TEST_P(XmlImportPaths, ValuesAreReadByTheirColumnsType)
{
    Exec_Sql(u"create table TYPED (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, S SMALLINT, B BIGINT, F REAL, "
             "M MONEY, N NUMERIC(10,2), D DATETIME, T CHAR(5), V NVARCHAR(10), X TEXT, FLAG BIT, U)"_s);
    struct TCase {
        QString column = {};
        int type = 0;
        QString text = {};
        QString want = {};  // typeof(column) ':' value
    };
    const TCase cases[] = {
        {.column = u"I"_s, .type = 4, .text = u"12"_s, .want = u"integer:12"_s},
        {.column = u"I"_s, .type = 2, .text = u"-7"_s, .want = u"integer:-7"_s},
        {.column = u"S"_s, .type = 1, .text = u"+5"_s, .want = u"integer:5"_s},
        {.column = u"B"_s, .type = 1, .text = u"4294967297"_s, .want = u"integer:4294967297"_s},
        {.column = u"I"_s, .type = 4, .text = u""_s, .want = u"null:"_s},
        {.column = u"I"_s, .type = 22, .text = u""_s, .want = u"null:"_s},
        {.column = u"F"_s, .type = 4, .text = u"7.5"_s, .want = u"real:7.5"_s},
        {.column = u"F"_s, .type = 1, .text = u"3"_s, .want = u"real:3.0"_s},
        {.column = u"M"_s, .type = 2, .text = u"2.5E-1"_s, .want = u"real:0.25"_s},
        {.column = u"N"_s, .type = 2, .text = u"19.99"_s, .want = u"real:19.99"_s},
        {.column = u"F"_s, .type = 4, .text = u""_s, .want = u"null:"_s},
        {.column = u"D"_s, .type = 4, .text = u"45000.25"_s, .want = u"real:45000.25"_s},
        // Day 0: a whole number, which SQLite keeps as an integer in a DATETIME column.
        {.column = u"D"_s, .type = 3, .text = u""_s, .want = u"integer:0"_s},
        {.column = u"D"_s, .type = 11, .text = u"0.5"_s, .want = u"real:0.5"_s},
        {.column = u"D"_s, .type = 11, .text = u""_s, .want = u"null:"_s},
        {.column = u"T"_s, .type = 1, .text = u"42"_s, .want = u"text:42"_s},
        {.column = u"T"_s, .type = 4, .text = u"** ab"_s, .want = u"text: ab"_s},
        {.column = u"T"_s, .type = 4, .text = u"abcde"_s, .want = u"text:abcde"_s},
        {.column = u"T"_s, .type = 1, .text = u""_s, .want = u"text:"_s},
        {.column = u"T"_s, .type = 4, .text = u""_s, .want = u"null:"_s},
        {.column = u"T"_s, .type = 5, .text = u""_s, .want = u"null:"_s},
        {.column = u"V"_s, .type = 3, .text = u"45000,5"_s, .want = u"text:45000,5"_s},
        {.column = u"X"_s, .type = 2, .text = QString(3000, u'y'), .want = u"text:"_s + QString(3000, u'y')},
        {.column = u"FLAG"_s, .type = 9, .text = u"T"_s, .want = u"text:T"_s},
        {.column = u"U"_s, .type = 1, .text = u"12"_s, .want = u"integer:12"_s},
        {.column = u"U"_s, .type = 4, .text = u""_s, .want = u"null:"_s},
    };
    QString rows;
    for (size_t i = 0; i < std::size(cases); ++i)
        rows += Row(Field(u"ID"_s, 1, QString::number(i), true) + Field(cases[i].column, cases[i].type, cases[i].text));

    ASSERT_TRUE(Import(Table(u"TYPED"_s, rows)));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.column.toStdString() + " " + std::to_string(c.type) + " " + c.text.left(20).toStdString());
        const QString probe = u"select typeof(%1) || ':' || ifnull(%1, '') from TYPED where ID = %2"_s;
        EXPECT_EQ(Sql_Value(probe.arg(c.column).arg(i)).toString(), c.want);
    }
    EXPECT_EQ(Errors(), QStringList());
}

// A file that gives one key twice in a table is refused: the key is the primary key where the
// row gives it whole, else the file's key, compared as read.
TEST_F(XmlImport, KeyGivenTwiceInOneFileRefusesIt)
{
    Store_Received_Rows();
    Exec_Sql(u"create table TK (CODE CHAR(10) NOT NULL PRIMARY KEY, N INTEGER)"_s);
    struct TCase {
        const char* name = "";
        QString body = {};  // the rows from line 2 on
        QString want = {};  // the message after "error msg:"; empty: imported
    };
    const auto ticket = [](const QString& plant, const QString& number, const QString& qnt) {
        return Ticket(plant, number, Field(u"SHD_QNT"_s, 2, qnt));
    };
    const auto loose = [](const QString& code, bool key) {
        return Row(Field(u"CODE"_s, 1, code, key) + Field(u"NAME"_s, 4, u"n"_s) + Field(u"REQ"_s, 4, u"r"_s));
    };
    const auto tk = [](const QString& code) { return Row(Field(u"CODE"_s, 4, code) + Field(u"N"_s, 1, u"1"_s)); };
    const TCase cases[] = {
        {.name = "ticket twice",
         .body = Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + ticket(u"1"_s, u"5003"_s, u"7.5"_s) + u"\n"_s +
                                              ticket(u"1"_s, u"5004"_s, u"1"_s) + u"\n"_s +
                                              ticket(u"1"_s, u"5003"_s, u"9"_s)),
         .want = u"the row of ZU_SHIP_DOCK at line 4 gives the key SHD_PLANT = 1, SHD_NUMBER = 5003 of line 2 "
                 "again"_s},
        {.name = "integers as numbers, in two table elements",
         .body = Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + ticket(u"1"_s, u"5003"_s, u"7.5"_s)) +
                 Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + ticket(u"+1"_s, u"05003"_s, u"9"_s)),
         .want = u"the row of ZU_SHIP_DOCK at line 3 gives the key SHD_PLANT = +1, SHD_NUMBER = 05003 of line 2 "
                 "again"_s},
        {.name = "texts without regard to case",
         .body = Table(u"TK"_s, u"\n"_s + tk(u"ab"_s) + u"\n"_s + tk(u"AB"_s)),
         .want = u"the row of TK at line 3 gives the key CODE = AB of line 2 again"_s},
        {.name = "the file's key on a table without a primary key",
         .body = Table(u"LOOSE"_s, u"\n"_s + loose(u"7"_s, true) + u"\n"_s + loose(u"7"_s, true)),
         .want = u"the row of LOOSE at line 3 gives the key CODE = 7 of line 2 again"_s},
        {.name = "no key to compare",
         .body = Table(u"LOOSE"_s, u"\n"_s + loose(u"7"_s, false) + u"\n"_s + loose(u"7"_s, false))},
        {.name = "the primary key before the file's key",
         .body = Table(u"ORD"_s, u"\n"_s + Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"BRANCH"_s, 1, u"2"_s) +
                                              Field(u"REQ"_s, 4, u"r"_s)) +
                                     u"\n"_s + Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"BRANCH"_s, 1, u"3"_s) +
                                              Field(u"REQ"_s, 4, u"r"_s)))},
        {.name = "one key in two tables",
         .body = Table(u"ZU_SUP_CUS"_s, u"\n"_s + Row(Field(u"SUPPLIER_CUSTOMER_CODE"_s, 1, u"7"_s, true))) +
                 Table(u"LOOSE"_s, u"\n"_s + loose(u"7"_s, true))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = All_Received_Rows();
        Clear_Logs();

        const bool imported = Import(c.body);

        if (c.want.isEmpty()) {
            EXPECT_TRUE(imported);
            EXPECT_EQ(Errors(), QStringList());
            continue;
        }
        EXPECT_FALSE(imported);
        EXPECT_EQ(All_Received_Rows(), before);
        EXPECT_EQ(Errors(), QStringList{u"Global error on XML Import ,Table:0,File:"_s + File() + u",error msg:"_s +
                                        c.want + u" :  Code : 9999"_s});
    }
}

// A file named for one ticket writes only the rows of that ticket: any other row refuses it
// before it is written, naming the row, the table and the field.
TEST_F(XmlImport, ScopedFileWritesOnlyTheRowsOfItsObject)
{
    Store_Received_Rows();
    const TXml_Row_Scope scope{.Object = u"ticket 1/5002"_s,
                               .Tables = {{u"ZU_SHIP_DOCK"_s, {{u"SHD_PLANT"_s, 1}, {u"SHD_NUMBER"_s, 5002}}},
                                          {u"LOOSE"_s, {}}}};
    const QString own = Ticket(u"1"_s, u"5002"_s, Field(u"SHD_QNT"_s, 2, u"9"_s));
    struct TCase {
        const char* name = "";
        QString body = {};  // the rows from line 2 on, the ticket's own first
        QString want = {};  // the message after "error msg:"; empty: imported
    };
    const TCase cases[] = {
        {.name = "the ticket's rows", .body = Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + own) +
                                              Table(u"LOOSE"_s, u"\n"_s + Row(Field(u"REQ"_s, 4, u"r"_s)))},
        {.name = "its number with a sign", .body = Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + Ticket(u"1"_s, u"+5002"_s))},
        {.name = "another ticket",
         .body = Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + own + u"\n"_s + Ticket(u"1"_s, u"5001"_s)),
         .want = u"the row of ZU_SHIP_DOCK at line 3 gives SHD_NUMBER 5001; the file is for ticket 1/5002"_s},
        {.name = "the number of another plant's ticket",
         .body = Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + own + u"\n"_s + Ticket(u"2"_s, u"5002"_s)),
         .want = u"the row of ZU_SHIP_DOCK at line 3 gives SHD_PLANT 2; the file is for ticket 1/5002"_s},
        {.name = "a row without the plant",
         .body = Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + own + u"\n"_s + Ticket(QString(), u"5002"_s)),
         .want = u"the row of ZU_SHIP_DOCK at line 3 does not give SHD_PLANT; the file is for ticket 1/5002"_s},
        {.name = "a table of another object",
         .body = Table(u"ZU_SHIP_DOCK"_s, u"\n"_s + own) +
                 Table(u"ZU_SUP_CUS"_s, u"\n"_s + Row(Field(u"SUPPLIER_CUSTOMER_CODE"_s, 1, u"11"_s, true) +
                                                      Field(u"NAME"_s, 4, u"Mallory"_s))),
         .want = u"the row of ZU_SUP_CUS at line 3: the file is for ticket 1/5002 and writes only its rows"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = All_Received_Rows();
        env.Write_File(u"in.xml"_s, (u"<?xml version='1.0'?><DRXDb>"_s + c.body + u"</DRXDb>"_s).toUtf8());

        std::optional<QString> refused;
        try {
            Import_Xml_File(0, File(), true, &scope);
        } catch (const EXml_Import_Failure& e) {
            refused = e.Message();
        }

        if (c.want.isEmpty()) {
            EXPECT_EQ(refused, std::nullopt);
            EXPECT_EQ(Sql_Value(u"select SHD_QNT from ZU_SHIP_DOCK where SHD_PLANT = 2 and SHD_NUMBER = 5001"_s), 6.0);
            continue;
        }
        EXPECT_EQ(refused, u"Global error on XML Import ,Table:0,File:"_s + File() + u",error msg:"_s + c.want);
        EXPECT_EQ(All_Received_Rows(), before);
    }
    EXPECT_EQ(Sql_Value(u"select SHD_QNT from ZU_SHIP_DOCK where SHD_PLANT = 1 and SHD_NUMBER = 5002"_s), 9.0);
}

INSTANTIATE_TEST_SUITE_P(Paths, XmlImportPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

TEST_F(XmlImport, LogLinesFrameTheImportAndEachTable)
{
    EXPECT_TRUE(Import(Table(u"ORD"_s, Ord_Row(1, u"a"_s))));

    EXPECT_EQ(Log(), (QStringList{u"Import Xml : "_s + File() + u"() "_s, u"Start XMLrecurse: "_s,
                                  u"Start XMLrecurse: ORD"_s, u"Before Insert: ORD"_s, u"After Insert/Update: ORD"_s,
                                  u"End XMLrecurse: ORD"_s, u"End XMLrecurse: "_s,
                                  u"After Import Xml : "_s + File() + '(' + File() + u") "_s}));
    EXPECT_EQ(Errors(), QStringList());
}

TEST_F(XmlImport, OperationElementsRunAroundTheirTable)
{
    struct TCase {
        const char* name = "";
        QString body = {};
        std::vector<TOperation_Run> want_runs = {};
        int want_rows = 0;
    };
    Put_INI(u"GENERAL"_s, u"IMPORT_XML_OPERATIONS"_s, u"5,6"_s);
    const QString first = Table(u"ORD"_s, Ord_Row(1, u"a"_s));
    const QString second = Table(u"ORD"_s, Ord_Row(2, u"b"_s));
    const TCase cases[] = {
        {.name = "before, table, after",
         .body = Operation(5, {u"x"_s, u"y"_s}) + first + Operation(6),
         .want_runs = {{.id = 5, .values = {u"x"_s, u"y"_s}, .rows_stored = 0, .received = true},
                       {.id = 6, .values = {}, .rows_stored = 1, .received = true}},
         .want_rows = 1},
        {.name = "a second table before the after operation",
         .body = Operation(5) + first + second + Operation(6),
         .want_runs = {{.id = 5, .rows_stored = 0, .received = true}},
         .want_rows = 2},
        {.name = "table first",
         .body = first + Operation(6),
         .want_runs = {{.id = 6, .rows_stored = 1, .received = true}},
         .want_rows = 1},
        {.name = "operation id 0", .body = Operation(0) + first, .want_runs = {}, .want_rows = 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ORD"_s);
        runs.clear();

        EXPECT_TRUE(Import(c.body));

        EXPECT_EQ(runs, c.want_runs);
        EXPECT_EQ(Rows(), c.want_rows);
    }
    EXPECT_FALSE(Received_Params_In_Use());
}

// An error that ends the import leaves no row of the file, also the rows before it.
TEST_F(XmlImport, ErrorThatEndsTheImportStoresNoRowOfTheFile)
{
    struct TCase {
        const char* name = "";
        QString body = {};
        QString want_message = {};
    };
    Put_INI(u"GENERAL"_s, u"IMPORT_XML_OPERATIONS"_s, u"6"_s);
    const QString good = Ord_Row(1, u"a"_s) + Ord_Row(2, u"b"_s);
    // Row 3 with V (no declared type: read by its TypeId) of the type and text given.
    const auto third = [&](int type, const QString& text) {
        return Table(u"ORD"_s, good + Row(Field(u"ORD_NO"_s, 1, u"3"_s, true) + Field(u"BRANCH"_s, 1, u"2"_s, true) +
                                          Field(u"REQ"_s, 4, u"r"_s) + Field(u"V"_s, type, text)));
    };
    const TCase cases[] = {
        {.name = "date text no number in row 3",
         .body = third(3, u"45000,5x"_s),
         .want_message = u"'45000,5x' is not a valid floating point value for field 'V' at line 1 of table ORD"_s},
        {.name = "date-time after the year 9999",
         .body = third(10, u"2958466"_s),
         .want_message = u"'2958466' is not a valid date and time for field 'V' at line 1 of table ORD"_s},
        {.name = "date before the year 1",
         .body = third(3, u"-693594"_s),
         .want_message = u"'-693594' is not a valid date and time for field 'V' at line 1 of table ORD"_s},
        {.name = "decimal comma", .body = third(2, u"7,5"_s), .want_message = u"'7,5' is not a valid floating point value for field 'V' at line 1 of table ORD"_s},
        {.name = "beyond a double",
         .body = third(2, u"1e400"_s),
         .want_message = u"'1e400' is not a valid floating point value for field 'V' at line 1 of table ORD"_s},
        {.name = "number with a unit",
         .body = third(2, u"1 234.5 kg"_s),
         .want_message = u"'1 234.5 kg' is not a valid floating point value for field 'V' at line 1 of table ORD"_s},
        {.name = "integer with a fraction",
         .body = third(1, u"12.5"_s),
         .want_message = u"'12.5' is not a valid integer value for field 'V' at line 1 of table ORD"_s},
        {.name = "time no time", .body = third(11, u"noon"_s), .want_message = u"'noon' is not a valid time for field 'V' at line 1 of table ORD"_s},
        {.name = "code no integer", .body = third(7, u"abc"_s), .want_message = u"'abc' is not a valid integer value for field 'V' at line 1 of table ORD"_s},
        {.name = "branch no integer", .body = third(22, u"x"_s), .want_message = u"'x' is not a valid integer value for field 'V' at line 1 of table ORD"_s},
        {.name = "key beyond 64 bits",
         .body = Table(u"ORD"_s, good + Row(Field(u"ORD_NO"_s, 1, u"9223372036854775808"_s, true) +
                                            Field(u"BRANCH"_s, 1, u"2"_s, true) + Field(u"REQ"_s, 4, u"r"_s))),
         .want_message = u"'9223372036854775808' is not a valid integer value for field 'ORD_NO' at line 1 of "
                         "table ORD (column type INTEGER)"_s},
        {.name = "key that 64 bits would wrap round to 4",
         .body = Table(u"ORD"_s, good + Row(Field(u"ORD_NO"_s, 1, u"18446744073709551620"_s, true) +
                                            Field(u"BRANCH"_s, 1, u"2"_s, true) + Field(u"REQ"_s, 4, u"r"_s))),
         .want_message = u"'18446744073709551620' is not a valid integer value for field 'ORD_NO' at line 1 of "
                         "table ORD (column type INTEGER)"_s},
        {.name = "column given twice",
         .body = Table(u"ORD"_s, good + Row(Field(u"ORD_NO"_s, 1, u"3"_s, true) + Field(u"BRANCH"_s, 1, u"2"_s, true) +
                                            Field(u"NAME"_s, 4, u"x"_s) + Field(u"name"_s, 4, u"y"_s))),
         .want_message = u"[CRITICAL] Insert failed: ORD | the column name is given twice (the row at line 1)"_s},
        {.name = "TypeId no number",
         .body = Table(u"ORD"_s, good + Row(u"<ORD_NO TypeId=\"x\">3</ORD_NO>"_s)),
         .want_message = u"'x' is not a valid integer value for field 'ORD_NO' at line 1 of table ORD"_s},
        {.name = "decimal comma in row 3 on line 3",
         .body = Table(u"ORD"_s, good + u"\n\n"_s + Row(Field(u"ORD_NO"_s, 1, u"3"_s, true) + Field(u"BRANCH"_s, 1, u"2"_s, true) +
                                                       Field(u"V"_s, 2, u"7,5"_s))),
         .want_message = u"'7,5' is not a valid floating point value for field 'V' at line 3 of table ORD"_s},
        {.name = "after operation with fewer children than its count",
         .body = Table(u"ORD"_s, good) + Operation(6, {u"p"_s}, 2),
         .want_message = u"Operation 6: 2 parameter values expected, 1 found"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear_Logs();
        runs.clear();

        EXPECT_FALSE(Import(c.body));

        EXPECT_EQ(Rows(), 0);
        EXPECT_TRUE(runs.empty());
        EXPECT_EQ(Errors(), QStringList{u"Global error on XML Import ,Table:0,File:"_s + File() + u",error msg:"_s +
                                        c.want_message + u" :  Code : 9999"_s});
        EXPECT_TRUE(QFileInfo::exists(File()));
    }
}

// Tables nest as deep as sub-table definitions go; a file nesting far deeper must end the
// import with an error, not the server's stack.
TEST_F(XmlImport, TablesNestedBeyondTheLimitEndTheImport)
{
    const auto nested = [](int depth) {
        QString open, close;
        for (int i = 1; i < depth; ++i) {
            open += u"<ZU_Tbl_1 TblName=\"ORD\">"_s;
            close += u"</ZU_Tbl_1>"_s;
        }
        return open + Table(u"ORD"_s, Ord_Row(1, u"a"_s)) + close;
    };
    struct TCase {
        const char* name = "";
        int depth = 0;  // table elements, the outermost included
        bool want_result = false;
    };
    const TCase cases[] = {
        {.name = "at the limit", .depth = Max_Xml_Table_Depth, .want_result = true},
        {.name = "one level more", .depth = Max_Xml_Table_Depth + 1},
        {.name = "far deeper", .depth = 50000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ORD"_s);
        Clear_Logs();

        EXPECT_EQ(Import(nested(c.depth)), c.want_result);

        EXPECT_EQ(Rows(), c.want_result ? 1 : 0);
        const QStringList errors = Errors();
        if (c.want_result) {
            EXPECT_EQ(errors, QStringList());
        } else {
            EXPECT_EQ(errors, QStringList{u"Global error on XML Import ,Table:0,File:"_s + File() +
                                          u",error msg:XML tables nested deeper than 100 levels :  Code : 9999"_s});
        }
    }
}

TEST_F(XmlImport, MissingFileEndsWithTheGlobalError)
{
    EXPECT_FALSE(Import_Xml_By_Def(0, env.Path(u"none.xml"_s), true));

    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"Global error on XML Import ,Table:0,File:"_s + env.Path(u"none.xml"_s) +
                                     u",error msg:"_s));
}

// Table and column names come from the file: only plain names of the schema that the settings
// allow are written, and a refused row is not tried as an update either: it fails the file, the
// rows before it not stored.
TEST_F(XmlImport, RowsForTablesAndColumnsNotAllowedAreRefused)
{
    struct TCase {
        const char* name = "";
        QString tables_setting = {};  // GENERAL/IMPORT_XML_TABLES; empty: not set
        QString body = {};
        QString want_error = {};      // the start of the only error line; empty: stored
    };
    const QString row = Ord_Row(1, u"new"_s);
    const TCase cases[] = {
        {.name = "table name no identifier",
         .body = Table(u"X;DROP"_s, row),
         .want_error = u"[CRITICAL] Insert failed: X;DROP | "_s},
        {.name = "table not in the schema",
         .body = Table(u"NOTABLE"_s, row),
         .want_error = u"[CRITICAL] Insert failed: NOTABLE | "_s},
        {.name = "column name no identifier",
         .body = Table(u"ORD"_s, Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"BRANCH"_s, 1, u"2"_s, true) +
                                     Field(u"NA-ME"_s, 4, u"x"_s))),
         .want_error = u"[CRITICAL] Insert failed: ORD | "_s},
        {.name = "column not in the table",
         .body = Table(u"ORD"_s, Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"BRANCH"_s, 1, u"2"_s, true) +
                                     Field(u"NOPE"_s, 4, u"x"_s))),
         .want_error = u"[CRITICAL] Insert failed: ORD | "_s},
        {.name = "table outside IMPORT_XML_TABLES",
         .tables_setting = u"ORD2"_s,
         .body = Table(u"ORD"_s, row),
         .want_error = u"[CRITICAL] Insert failed: ORD | "_s},
        {.name = "table listed in another case", .tables_setting = u"ord2, Ord"_s, .body = Table(u"ORD"_s, row)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Put_INI(u"GENERAL"_s, u"IMPORT_XML_TABLES"_s, c.tables_setting.isEmpty() ? u"*"_s : c.tables_setting);
        Store_Only_Order_1();
        Clear_Logs();

        const bool imported = Import(Table(u"ORD"_s, Ord_Row(7, u"before"_s)) + c.body);

        const QStringList errors = Errors();
        if (c.want_error.isEmpty()) {
            EXPECT_TRUE(imported);
            EXPECT_EQ(errors, QStringList());
            EXPECT_EQ(Name_Of(1), u"new"_s);
            continue;
        }
        EXPECT_FALSE(imported);
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith(u"Global error on XML Import ,Table:0,File:"_s + File() + u",error msg:"_s +
                                         c.want_error))
            << errors[0].toStdString();
        EXPECT_EQ(Name_Of(1), u"old"_s);
        EXPECT_EQ(Rows(), 1);
        EXPECT_FALSE(Log().join('\n').contains(u"Before Update"_s)) << Log().join('\n').toStdString();
    }
}

// The dictionary, transfer, batch and request tables take a file's rows only where the setting
// names them; "*", set or not, is every other table. A refused row leaves no row of its file.
TEST_F(XmlImport, ProtectedTablesAreWrittenOnlyWhereTheSettingNamesThem)
{
    Exec_Sql(u"insert into ZUASCIIDEF (ASCII_DEF_ID, FILE_NAME) values (12, 'C:\\out\\cust.xml')"_s);
    const QByteArray base_ini = env.Read_File(u"QV_WOLK.INI"_s);
    const auto key = [](const QString& name, int value) { return Field(name, 1, QString::number(value), true); };
    struct TCase {
        const char* name = "";
        const char* tables = nullptr;  // GENERAL/IMPORT_XML_TABLES; nullptr: not set
        QString table = {};
        QString row = {};
        QString probe = {};            // the state of the table's row
        QVariant want_before = {};
        QVariant want_written = {};    // invalid: the row is refused
    };
    const QString definition = Row(key(u"ASCII_DEF_ID"_s, 12) + Field(u"FILE_NAME"_s, 4, u"/etc/x"_s));
    const QString definition_file = u"select FILE_NAME from ZUASCIIDEF where ASCII_DEF_ID = 12"_s;
    const TCase cases[] = {
        {.name = "not set", .table = u"ZUASCIIDEF"_s, .row = definition, .probe = definition_file,
         .want_before = u"C:\\out\\cust.xml"_s},
        {.name = "all", .tables = "*", .table = u"ZUASCIIDEF"_s, .row = definition, .probe = definition_file,
         .want_before = u"C:\\out\\cust.xml"_s},
        {.name = "field definitions", .tables = "*", .table = u"ZUKNFLDDEF"_s,
         .row = Row(key(u"KINDID"_s, -77) + key(u"FIELDID"_s, 1)),
         .probe = u"select count(*) from ZUKNFLDDEF where KINDID = -77"_s, .want_before = 0},
        {.name = "code-table lines", .tables = "*", .table = u"ZUVALUES"_s,
         .row = Row(key(u"TABLEID"_s, 77) + key(u"LINEID"_s, 1)),
         .probe = u"select count(*) from ZUVALUES where TABLEID = 77"_s, .want_before = 0},
        {.name = "table definitions", .tables = "ORD,*", .table = u"ZUTBLDEF"_s, .row = Row(key(u"TABLEID"_s, 77)),
         .probe = u"select count(*) from ZUTBLDEF where TABLEID = 77"_s, .want_before = 0},
        {.name = "selection parameters", .tables = "*", .table = u"ZU_TBL_PARAM"_s,
         .row = Row(key(u"TBP_TBL_NO"_s, 77) + key(u"TBP_PARAM_NO"_s, 1) + Field(u"TBP_SEL_SQL"_s, 4, u"delete from ORD"_s)),
         .probe = u"select count(*) from ZU_TBL_PARAM where TBP_TBL_NO = 77"_s, .want_before = 0},
        {.name = "databases", .tables = "*", .table = u"ZUDATABASES"_s,
         .row = Row(key(u"DB_ID"_s, 77) + Field(u"DB_INI_FILE"_s, 4, u"/etc/x"_s)),
         .probe = u"select count(*) from ZUDATABASES where DB_ID = 77"_s, .want_before = 0},
        {.name = "requests", .tables = "*", .table = u"ZU_COMM_REQ"_s, .row = Row(key(u"CRQ_NUMBER"_s, 77)),
         .probe = u"select count(*) from ZU_COMM_REQ where CRQ_NUMBER = 77"_s, .want_before = 0},
        {.name = "named", .tables = "ORD, zuasciidef", .table = u"ZUASCIIDEF"_s, .row = definition,
         .probe = definition_file, .want_before = u"C:\\out\\cust.xml"_s, .want_written = u"/etc/x"_s},
        {.name = "named beside all", .tables = "*,ZU_COMM_REQ", .table = u"ZU_COMM_REQ"_s,
         .row = Row(key(u"CRQ_NUMBER"_s, 77)), .probe = u"select count(*) from ZU_COMM_REQ where CRQ_NUMBER = 77"_s,
         .want_before = 0, .want_written = 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Write_Ini(base_ini + (c.tables ? QByteArray("IMPORT_XML_TABLES=") + c.tables + '\n' : QByteArray()));
        Exec_Sql(u"delete from ORD"_s);
        Clear_Logs();
        ASSERT_EQ(Sql_Value(c.probe), c.want_before);

        const bool imported = Import(Table(u"ORD"_s, Ord_Row(7, u"before"_s)) + Table(c.table, c.row));

        if (c.want_written.isValid()) {
            EXPECT_TRUE(imported);
            EXPECT_EQ(Sql_Value(c.probe), c.want_written);
            EXPECT_EQ(Rows(), 1);
            EXPECT_EQ(Errors(), QStringList());
            continue;
        }
        EXPECT_FALSE(imported);
        EXPECT_EQ(Sql_Value(c.probe), c.want_before);
        EXPECT_EQ(Rows(), 0);
        EXPECT_EQ(Errors(), QStringList{u"Global error on XML Import ,Table:0,File:"_s + File() +
                                        u",error msg:[CRITICAL] Insert failed: "_s + c.table +
                                        u" | the table is written only when GENERAL/IMPORT_XML_TABLES names it (the row at line 1) :  "
                                        "Code : 9999"_s});
    }
}

// SQL Server names the column of a truncation under trace flag 460: the import sets it once,
// before its first row, however many tables and rows the file holds; SQLite knows no such flag.
TEST_F(XmlImport, TraceFlagIsSetOncePerImportOnSqlServerOnly)
{
    Exec_Sql(u"create table LINES (ORD_NO INTEGER NOT NULL, LINE INTEGER NOT NULL, PRIMARY KEY (ORD_NO, LINE))"_s);
    const QString lines = Table(u"LINES"_s, Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"LINE"_s, 1, u"1"_s, true)) +
                                                Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"LINE"_s, 1, u"2"_s, true)));
    const QString body = Table(u"ORD"_s, Ord_Row(1, u"a"_s) + lines + Ord_Row(2, u"b"_s)) +
                         Table(u"ORD"_s, Ord_Row(3, u"c"_s));
    struct TCase {
        const char* name = "";
        std::optional<TDb_Product> product = {};  // none: the file's import on the main database
        int want_flags = 0;
    };
    const TCase cases[] = {
        {.name = "SQLite", .want_flags = 0},
        {.name = "SQL Server", .product = TDb_Product::Sql_Server, .want_flags = 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ORD"_s);
        Exec_Sql(u"delete from LINES"_s);
        QStringList statements;
        Set_Statement_Hook([&](const QString& sql) { statements << sql; });
        if (c.product) {
            env.Write_File(u"in.xml"_s, (u"<DRXDb>"_s + body + u"</DRXDb>"_s).toUtf8());
            TXml_File_Reader in;
            QString error;
            ASSERT_TRUE(in.Open(File(), error)) << error.toStdString();
            in.Next();
            in.Next();
            TXml_Import import(true, *c.product);
            // The flag's statement fails on the SQLite underneath, as it may on a server
            // without the right to set it.
            import.Import_Xml_Nodes(in, 1, QString());
        } else {
            EXPECT_TRUE(Import(body));
        }
        Set_Statement_Hook(nullptr);

        EXPECT_EQ(statements.filter(u"TRACEON"_s, Qt::CaseInsensitive).size(), c.want_flags)
            << statements.join('\n').toStdString();
        if (c.want_flags) {
            EXPECT_EQ(statements.value(0), u"DBCC TRACEON(460);"_s);
        }
        EXPECT_EQ(Rows(), 3);
        EXPECT_EQ(Sql_Value(u"select count(*) from LINES"_s).toInt(), 2);
    }
}

// A file starts only the operations the setting names: unset, empty or "*" is none. An
// operation not named is one error line naming it and the file; the rows still go in.
TEST_P(XmlImportPaths, OperationsRunOnlyWhereTheSettingNamesThem)
{
    const QByteArray base_ini = env.Read_File(u"QV_WOLK.INI"_s);
    const auto refused = [this](int id) {
        return u"XML Import: operation %1 is not allowed (GENERAL/IMPORT_XML_OPERATIONS does not name it), file "_s
                   .arg(id) +
               File() + u" Code : 9876541"_s;
    };
    struct TCase {
        const char* name = "";
        const char* setting = nullptr;  // nullptr: not set
        std::vector<TOperation_Run> want_runs = {};
        QStringList want_errors = {};
    };
    const TCase cases[] = {
        {.name = "not set", .want_errors = {refused(5), refused(8)}},
        {.name = "all", .setting = "*", .want_errors = {refused(5), refused(8)}},
        {.name = "empty", .setting = "", .want_errors = {refused(5), refused(8)}},
        {.name = "one named",
         .setting = "7, 8",
         .want_runs = {{.id = 8, .rows_stored = 1, .received = true}},
         .want_errors = {refused(5)}},
        {.name = "both named beside all",
         .setting = "*,5 ,8",
         .want_runs = {{.id = 5, .values = {u"x"_s}, .rows_stored = 0, .received = true},
                       {.id = 8, .rows_stored = 1, .received = true}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Write_Ini(base_ini +
                      (c.setting ? QByteArray("IMPORT_XML_OPERATIONS=") + c.setting + '\n' : QByteArray()));
        Exec_Sql(u"delete from ORD"_s);
        Clear_Logs();
        runs.clear();

        EXPECT_TRUE(Import(Operation(5, {u"x"_s}) + Table(u"ORD"_s, Ord_Row(1, u"a"_s)) + Operation(8)));

        EXPECT_EQ(runs, c.want_runs);
        EXPECT_EQ(Errors(), c.want_errors);
        EXPECT_EQ(Log().contains(u"Before ExecOp: 5"_s), c.want_runs.size() == 2);
        EXPECT_EQ(Rows(), 1);
    }
}

// The metadata tables (the dictionary's "ZU" + letter tables, the object types, their sort
// groups and the menu lines) take a file's rows only where the setting names them, "*" or not:
// a stored row stays as it was, and nothing else of the file is written.
TEST_P(XmlImportPaths, MetadataTablesAreWrittenOnlyWhereTheSettingNamesThem)
{
    const QByteArray base_ini = env.Read_File(u"QV_WOLK.INI"_s);
    const auto key = [](const QString& name, int value) { return Field(name, 1, QString::number(value), true); };
    struct TTable {
        QString table;
        QString stored;   // the row kept in the table before the file
        QString row;      // the file's row for it
        QString probe;
        QVariant want_kept;
        QVariant want_written;
    };
    // A table keyed by one integer column: row 77 with a text.
    const auto text_table = [&](const QString& table, const QString& key_column, const QString& column,
                                const QString& kept) {
        return TTable{.table = table,
                      .stored = u"insert into %1 (%2, %3) values (77, '%4')"_s.arg(table, key_column, column, kept),
                      .row = Row(key(key_column, 77) + Field(column, 4, u"Rewritten"_s)),
                      .probe = u"select %3 from %1 where %2 = 77"_s.arg(table, key_column, column),
                      .want_kept = kept,
                      .want_written = u"Rewritten"_s};
    };
    const TTable tables[] = {
        text_table(u"ZUKIND"_s, u"KINDID"_s, u"KINDDESCRIPTION"_s, u"Customers"_s),
        text_table(u"ZUTYPES"_s, u"TYPEID"_s, u"TYPE"_s, u"Integer"_s),
        text_table(u"ZUGROUPS"_s, u"GROUPID"_s, u"GROUPNAME"_s, u"Office"_s),
        text_table(u"ZU_OBJECT_TYPES"_s, u"OBJECT_TYPE"_s, u"OBJECT_NAME"_s, u"Trucks"_s),
        {.table = u"ZUUSERMENU"_s,
         .stored = u"insert into ZUUSERMENU (USERID, TABLEID) values (77, 1)"_s,
         .row = Row(key(u"USERID"_s, 77) + key(u"TABLEID"_s, 2)),
         .probe = u"select count(*) from ZUUSERMENU where USERID = 77"_s,
         .want_kept = 1,
         .want_written = 2},
        {.table = u"ZU_SORTING_GROUPS"_s,
         .stored = u"insert into ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC) "
                   "values (77, 1, 'Region')"_s,
         .row = Row(key(u"OBJECT_TYPE"_s, 77) + key(u"SORT_GROUP_CODE"_s, 1) +
                    Field(u"SORT_GROUP_DESC"_s, 4, u"Rewritten"_s)),
         .probe = u"select SORT_GROUP_DESC from ZU_SORTING_GROUPS where OBJECT_TYPE = 77"_s,
         .want_kept = u"Region"_s,
         .want_written = u"Rewritten"_s},
        {.table = u"ZU_MENU_LINES"_s,
         .stored = u"insert into ZU_MENU_LINES (MNL_MENU, MNL_LINE, MNL_SHORTCUT) values (77, 1, 5)"_s,
         .row = Row(key(u"MNL_MENU"_s, 77) + key(u"MNL_LINE"_s, 1) + Field(u"MNL_SHORTCUT"_s, 1, u"9"_s)),
         .probe = u"select MNL_SHORTCUT from ZU_MENU_LINES where MNL_MENU = 77"_s,
         .want_kept = 5,
         .want_written = 9},
    };
    struct TSetting {
        const char* name;
        std::optional<QString> tables;  // GENERAL/IMPORT_XML_TABLES; none: not set
        bool written;
    };
    for (const TTable& t : tables) {
        const TSetting settings[] = {
            {.name = "not set", .tables = std::nullopt, .written = false},
            {.name = "all", .tables = u"*"_s, .written = false},
            {.name = "others named", .tables = u"ORD,*,ZUTBLDEF"_s, .written = false},
            {.name = "named", .tables = u"ORD, "_s + t.table.toLower(), .written = true},
        };
        for (const TSetting& setting : settings) {
            SCOPED_TRACE(t.table.toStdString() + ", " + setting.name);
            env.Write_Ini(base_ini + (setting.tables ? "IMPORT_XML_TABLES=" + setting.tables->toUtf8() + '\n'
                                                     : QByteArray()));
            Exec_Sql(u"delete from ORD"_s);
            Exec_Sql(u"delete from "_s + t.table);
            Exec_Sql(t.stored);
            Clear_Logs();

            const bool imported = Import(Table(u"ORD"_s, Ord_Row(7, u"before"_s)) + Table(t.table, t.row));

            EXPECT_EQ(imported, setting.written);
            EXPECT_EQ(Sql_Value(t.probe), setting.written ? t.want_written : t.want_kept);
            EXPECT_EQ(Rows(), setting.written ? 1 : 0);
            EXPECT_EQ(Errors(), setting.written
                                    ? QStringList()
                                    : QStringList{u"Global error on XML Import ,Table:0,File:"_s + File() +
                                                  u",error msg:[CRITICAL] Insert failed: "_s + t.table +
                                                  u" | the table is written only when GENERAL/IMPORT_XML_TABLES "
                                                  "names it (the row at line 1) :  Code : 9999"_s});
        }
    }
}

TEST_F(XmlImport, ValuesAreBoundByTheirTypeId)
{
    Exec_Sql(u"create table VALS (ID INTEGER NOT NULL PRIMARY KEY, V)"_s);
    struct TCase {
        int type = 0;
        QString text = {};
        QVariant want = {};
    };
    const TCase cases[] = {
        {.type = 4, .text = u"** abc"_s, .want = u" abc"_s},
        {.type = 4, .text = u"**abc"_s, .want = u"**abc"_s},
        {.type = 1, .text = u"42"_s, .want = 42},
        {.type = 1, .text = u"-3000000000"_s, .want = qlonglong(-3000000000)},
        {.type = 7, .text = u""_s, .want = 0},
        {.type = 2, .text = u"1234.5"_s, .want = 1234.5},
        {.type = 2, .text = u"-2.5E-3"_s, .want = -0.0025},
        {.type = 2, .text = u"1E15"_s, .want = 1e15},
        {.type = 2, .text = u"1e-400"_s, .want = 0.0},  // below the smallest double, as the platform reads it
        {.type = 2, .text = u""_s, .want = 0.0},
        {.type = 3, .text = u"45000.25"_s, .want = 45000.25},
        {.type = 10, .text = u"0"_s, .want = 0.0},
        // Kept as written, in the class of their type; empty: NULL.
        {.type = 5, .text = u"C:\\in\\file.txt"_s, .want = u"C:\\in\\file.txt"_s},
        {.type = 8, .text = u"F"_s, .want = u"F"_s},
        {.type = 9, .text = u"T"_s, .want = u"T"_s},
        {.type = 13, .text = u"F"_s, .want = u"F"_s},
        // A time: the day fraction, as a number or as the field's text form of a date-time.
        {.type = 11, .text = u"0.5"_s, .want = 0.5},
        {.type = 11, .text = Date_Time_To_Str(0.75), .want = 0.75},
        {.type = 11, .text = u""_s, .want = QVariant()},
        {.type = 22, .text = u"3"_s, .want = 3},
        {.type = 23, .text = u"4294967297"_s, .want = qlonglong(4294967297)},
        {.type = 30, .text = u"-16777211"_s, .want = -16777211},
        {.type = 24, .text = u"A7"_s, .want = u"A7"_s},
        {.type = 9, .text = u""_s, .want = QVariant()},
        {.type = 22, .text = u""_s, .want = QVariant()},
    };
    QString rows;
    for (size_t i = 0; i < std::size(cases); ++i)
        rows += Row(Field(u"ID"_s, 1, QString::number(i), true) + Field(u"V"_s, cases[i].type, cases[i].text));

    ASSERT_TRUE(Import(Table(u"VALS"_s, rows)));

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text.toStdString());
        EXPECT_EQ(Sql_Value(u"select V from VALS where ID = %1"_s.arg(i)), cases[i].want);
    }
    EXPECT_EQ(Errors(), QStringList());
}

TEST_F(XmlImport, EmptyRowAndTableWithoutTblNameWriteNothing)
{
    EXPECT_TRUE(Import(Table(u"ORD"_s, u"<NEW_ROW></NEW_ROW>"_s) + u"<ZU_Tbl_2>"_s + Ord_Row(1, u"a"_s) +
                       u"</ZU_Tbl_2>"_s));

    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(Log().join('\n').contains(u"Before Insert"_s));
    EXPECT_EQ(Errors(), QStringList());
}

TEST_F(XmlImport, SubTableRowsFollowTheirParentRow)
{
    Exec_Sql(u"create table LINES (ORD_NO INTEGER NOT NULL, LINE INTEGER NOT NULL, PRIMARY KEY (ORD_NO, LINE))"_s);
    const QString lines = Table(u"LINES"_s, Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"LINE"_s, 1, u"1"_s, true)) +
                                                Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"LINE"_s, 1, u"2"_s, true)));

    EXPECT_TRUE(Import(Table(u"ORD"_s, Ord_Row(1, u"a"_s) + lines + Ord_Row(2, u"b"_s))));

    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Sql_Value(u"select count(*) from LINES"_s).toInt(), 2);
    const QStringList log = Log();
    EXPECT_LT(log.indexOf(u"Before Insert: ORD"_s), log.indexOf(u"Before Insert: LINES"_s));
}

// Refused and kept: the caller decides about the file.
TEST_F(XmlImport, OtherRootIsRefusedAndTheFileKept)
{
    for (const QString& root : {u"DRXdb"_s, u"ROOT"_s}) {
        SCOPED_TRACE(root.toStdString());
        Clear_Logs();

        EXPECT_FALSE(Import(Table(u"ORD"_s, Ord_Row(1, u"a"_s)), root));

        EXPECT_EQ(Rows(), 0);
        EXPECT_TRUE(QFileInfo::exists(File()));
        EXPECT_EQ(Errors(), QStringList{u"Unknown document type! :  Code : 9999"_s});
    }
}

TEST_F(XmlImport, DefinitionFileNameIsUsedWithoutAFileName)
{
    Exec_Sql(u"insert into ZUASCIIDEF (ASCII_DEF_ID, FILE_NAME) values (12, '%1')"_s.arg(File()));
    env.Write_File(u"in.xml"_s, (u"<?xml version='1.0'?><DRXDb>"_s + Table(u"ORD"_s, Ord_Row(1, u"a"_s)) +
                                 u"</DRXDb>"_s).toUtf8());

    EXPECT_TRUE(Import_Xml_By_Def(12, QString(), true));

    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Log().value(0), u"Import Xml : ("_s + File() + u") "_s);
}

// A hostile or broken file fails with its line and file named, stores nothing, runs no
// operation when the fault is in its form, and is read in bounded pieces however it is built.
// A value in pieces (texts and CDATA with a comment or processing instruction between them)
// reads whole, not as its first piece.
TEST_F(XmlImport, ValueInPiecesReadsWhole)
{
    const char* const values[] = {"7<!-- c -->.5", "7<![CDATA[.5]]>", "7<?pi x?>.5", "<![CDATA[7]]>.5"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        Exec_Sql(u"delete from ORD"_s);
        Clear_Logs();

        EXPECT_TRUE(Import(Table(u"ORD"_s, Row(Field(u"ORD_NO"_s, 1, u"1"_s, true) + Field(u"BRANCH"_s, 1, u"2"_s, true) +
                                               Field(u"NAME"_s, 2, QString::fromLatin1(value)) +
                                               Field(u"REQ"_s, 4, u"r"_s)))));

        EXPECT_EQ(Sql_Value(u"select NAME from ORD"_s).toDouble(), 7.5);
        EXPECT_EQ(Errors(), QStringList());
    }
}

TEST_F(XmlImport, HostileFileFailsNamingItsLine)
{
    struct TCase {
        const char* name = "";
        QByteArray content = {};
        QString want_why = {};  // the message before " at line"
        int want_line = 1;
        bool want_run = false;  // the before operation ran (the fault is not in the file's form)
    };
    Put_INI(u"GENERAL"_s, u"IMPORT_XML_OPERATIONS"_s, u"5"_s);
    const QByteArray start = "<?xml version='1.0'?><DRXDb>" + Operation(5).toUtf8();
    const QByteArray rows = Table(u"ORD"_s, Ord_Row(1, u"a"_s) + Ord_Row(2, u"b"_s)).toUtf8();
    const QByteArray whole = start + rows + "</DRXDb>";
    QByteArray deep = "<NEW_ROW>";
    for (int i = 0; i < 300; ++i) deep += "<a>";
    QByteArray fields;
    for (int i = 0; i <= Max_Xml_Row_Fields; ++i) fields += "<NAME TypeId=\"4\">x</NAME>";
    const TCase cases[] = {
        {.name = "truncated", .content = whole.left(whole.size() - 30), .want_why = u"Premature end of document."_s},
        {.name = "invalid UTF-8",
         .content = "<?xml version='1.0' encoding='UTF-8'?><DRXDb>" + Operation(5).toUtf8() + "\n" +
                    QByteArray(rows).replace(">a<", ">\xC3\x28<") + "</DRXDb>",
         .want_why = u"not valid UTF-8"_s,
         .want_line = 2},
        {.name = "entity expansion",
         .content = "<?xml version='1.0'?><!DOCTYPE DRXDb [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                    "<DRXDb>" + Operation(5).toUtf8() + QByteArray(rows).replace(">b<", ">&b;<") + "</DRXDb>",
         .want_why = u"a DOCTYPE is not allowed"_s},
        {.name = "entity not declared",
         .content = start + "\n\n" + QByteArray(rows).replace(">b<", ">&b;<") + "</DRXDb>",
         .want_why = u"Entity 'b' not declared."_s,
         .want_line = 3},
        {.name = "deep nesting",
         .content = start + "<ZU_Tbl_1 TblName=\"ORD\">" + deep,
         .want_why = u"elements nested deeper than 256 levels"_s},
        {.name = "huge attribute",
         .content = start + "<ZU_Tbl_1 TblName=\"" + QByteArray(Max_Xml_Token_Chars + 512 * 1024, 'x') + "\"/></DRXDb>",
         .want_why = u"a tag or text longer than 16777216 characters"_s},
        {.name = "huge row",
         .content = start + "<ZU_Tbl_1 TblName=\"ORD\"><NEW_ROW>" +
                    Field(u"NAME"_s, 4, QString(Max_Xml_Token_Chars / 2 + 1, u'x')).toUtf8().repeated(2) +
                    "</NEW_ROW></ZU_Tbl_1></DRXDb>",
         .want_why = u"a row of more than 16777216 characters"_s,
         .want_run = true},
        {.name = "element inside a value",
         .content = start + QByteArray(rows).replace(">b<", ">b<x>y</x><") + "</DRXDb>",
         .want_why = u"the value of NAME holds an element"_s,
         .want_run = true},
        {.name = "too many fields",
         .content = start + "<ZU_Tbl_1 TblName=\"ORD\"><NEW_ROW>" + fields + "</NEW_ROW></ZU_Tbl_1></DRXDb>",
         .want_why = u"a row of more than 4096 fields"_s,
         .want_run = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ORD"_s);
        Clear_Logs();
        runs.clear();
        env.Write_File(u"in.xml"_s, c.content);

        EXPECT_FALSE(Import_Xml_By_Def(0, File(), true));

        EXPECT_EQ(Rows(), 0);
        EXPECT_EQ(runs.size(), c.want_run ? 1u : 0u);
        EXPECT_EQ(Errors(), QStringList{u"Global error on XML Import ,Table:0,File:"_s + File() + u",error msg:"_s +
                                        c.want_why + u" at line "_s + QString::number(c.want_line) + u" of "_s +
                                        File() + u" :  Code : 9999"_s});
        EXPECT_TRUE(QFileInfo::exists(File()));
    }
}

}  // namespace
