/*
 * Checks the road from connection settings to running queries. A definition file overlaid with ini
 * values gives the parameter list, the list gives the connection string, and Connect opens the
 * embedded SQLite file natively or through ODBC. Further tests cover the translation file, which
 * supplies named statements and the form of dates in SQL, and the main database object, which
 * lists further databases from the table ZUDATABASES. Files and ini have to be written before the
 * object that reads them loads its settings, and the message capture has to exist before the
 * failure it should record.
 */
#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_connection.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include "tests/support/c_locale.h"
#include "tests/support/db_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>

TEST(ConnectionParams, DefaultListWithIniOverrides)
{
    TTemp_Env env;
    // A star counts as not set, so Initial Catalog keeps its default QV_DB while Data Source and
    // Password replace theirs. The result keeps the order of the default list, not that of the
    // ini.
    env.Write_Ini("[DB_DEF]\nData Source=10.0.0.5,1433\nPassword=s3cret\nInitial Catalog=*\n");
    TMessage_Capture msgs;
    TDRXQVDBConnection c;
    // A star here means that no definition file is named: the built-in list is used and the
    // operator is told.
    c.Db_params_file_name = "*";
    c.Sql_trn_file_name = env.Path("none.trn");
    c.Load_Connection_Params();
    EXPECT_EQ(c.ParamsList, (QStringList{"Provider=SQLOLEDB.1", "User ID=", "Password=s3cret",
                                          "Data Source=10.0.0.5,1433", "Persist Security Info=False",
                                          "Initial Catalog=QV_DB", "TimeOut=10", "Other="}));
    EXPECT_EQ(c.DRX_connectionString, c.ParamsList.join(';'));
    EXPECT_TRUE(c.Connection_data_loaded);
    EXPECT_EQ(msgs.lines, (QStringList{"DB Definition file not defined, defualts installed",
                                       "Sql Tran file not found : " + env.Path("none.trn")}));
}

TEST(ConnectionParams, FurtherDatabaseReadsItsOwnSection)
{
    TTemp_Env env;
    env.Write_File("db3.def", "Provider=SQLite\r\nData Source=/x/three.db\r\nUser ID=u\r\n");
    env.Write_Ini("[DB_DEF]\nData Source=/wrong.db\n[DB_DEF3]\nUser ID=three\n");
    TDRXQVDBConnection c;
    // The number chooses the ini section. With 3 it is [DB_DEF3], so User ID becomes three and the
    // Data Source of [DB_DEF] must not get in.
    c.DataBase_Number = 3;
    c.Db_params_file_name = env.Path("db3.def");
    c.Load_Connection_Params();
    EXPECT_EQ(c.DRX_connectionString, "Provider=SQLite;Data Source=/x/three.db;User ID=three");
}

TEST(ConnectionParams, MissingDefinitionFileIsReported)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture msgs;
    TDRXQVDBConnection c;
    c.Db_params_file_name = env.Path("missing.def");
    EXPECT_FALSE(c.Connect());
    EXPECT_EQ(msgs.lines.first(), "DB Definition file not found  : " + env.Path("missing.def"));
    // Without a definition file there are no parameters, so nothing follows the colon.
    EXPECT_EQ(msgs.lines.last(), "Wrong Connection String :");
}

TEST(ConnectionParams, FailureReportHidesPasswords)
{
    // Keys match in any letter case, and PASSWORD may be just a part of the key, as in
    // DB_PASSWORD_2. A doubled quote does not end a quoted value, so "a"";b" is hidden as one
    // piece. A quote that is never closed hides everything up to the end.
    struct { const char* in; const char* out; } cases[] = {
        {"Provider=SQLOLEDB.1;User ID=sa;Password=top;Data Source=x", "Provider=SQLOLEDB.1;User ID=sa;Password=;Data Source=x"},
        {"Driver=FreeTDS;PWD=abc;UID=u", "Driver=FreeTDS;PWD=;UID=u"},
        {"DB_PASSWORD_2=k;pwd=z", "DB_PASSWORD_2=;pwd="},
        {"Other=", "Other="},
        // Quoted values hide whole, with their quotes and the ";" inside them.
        {"Password=\"top;secret\";Data Source=x", "Password=;Data Source=x"},
        {"User ID=u;Password='top;sec\"ret'", "User ID=u;Password="},
        {"Password=\"a\"\";b\";PWD= 'c;d' ;Other=", "Password=;PWD=;Other="},
        {"Password=\"open;x", "Password="},
    };
    for (const auto& c : cases) EXPECT_EQ(Mask_Connection_String(c.in), c.out) << c.in;

    TTemp_Env env;
    // The driver does not exist, so Connect has to fail and report its connection string. Both
    // passwords begin with the same word, which lets one search look for either of them.
    env.Write_File("bad.def", "Driver=NoSuchDriver\nServer=nowhere\nPassword=hunter2\nPWD=hunter3\n");
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture msgs;
    TDRXQVDBConnection conn;
    conn.Db_params_file_name = env.Path("bad.def");
    EXPECT_FALSE(conn.Connect());
    const QString all = msgs.lines.join('\n');
    EXPECT_TRUE(all.contains("Wrong Connection String :Driver=NoSuchDriver;Server=nowhere;Password=;PWD="));
    // Searches every captured message and not just the last, because the reason for the failure is
    // reported too and must not repeat a password.
    EXPECT_FALSE(all.contains("hunter"));
}

// A password line is the whole password: ";" in it does not start another parameter.
TEST(ConnectionParams, PasswordWithSemicolonIsQuotedAndHidden)
{
    // A value with ";" gets double quotes, or single ones if it has a double quote inside. With
    // both kinds inside it gets double quotes and the inner one is doubled: a'b";c becomes
    // "a'b"";c". A value already wrapped in a matching pair stays as it is, while a lone opening
    // quote is wrapped like any other character.
    struct {
        QStringList params;
        const char* joined;
    } cases[] = {
        {{"User ID=u", "Password=top;secret", "Data Source=x"}, "User ID=u;Password=\"top;secret\";Data Source=x"},
        {{"Password=say\"hi;x"}, "Password='say\"hi;x'"},
        {{"Password=a'b\";c"}, "Password=\"a'b\"\";c\""},
        {{"Password=\"already;quoted\""}, "Password=\"already;quoted\""},
        {{"Password='half"}, "Password=\"'half\""},
        {{"Password=plain", "Other=a;b"}, "Password=plain;Other=a;b"},  // only passwords change
    };
    for (const auto& c : cases) EXPECT_EQ(Connection_String_Of(c.params), c.joined) << c.joined;

    TTemp_Env env;
    env.Write_File("bad.def", "Driver=NoSuchDriver\nServer=nowhere\nPassword=top;secret\n");
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture msgs;
    TDRXQVDBConnection conn;
    conn.Db_params_file_name = env.Path("bad.def");
    EXPECT_FALSE(conn.Connect());
    // Nothing of the password may remain after the last "=", which would happen if the masking
    // stopped at the first ";".
    EXPECT_EQ(msgs.lines.last(), "Wrong Connection String :Driver=NoSuchDriver;Server=nowhere;Password=");
}

TEST(ConnectionParams, QuotedPasswordReachesTheOdbcDriverWhole)
{
    TTemp_Env env;
    const QString file = env.Path("odbc.db");
    TDb_Env::Create_Database(file);
    // Has both ";" and "}", which mean something in an ODBC connection string. The value therefore
    // goes to the driver in braces with its own closing brace doubled, as {top;se}}cret}.
    env.Write_File("odbc.def", TDb_Env::Db_Def_Lines(TDb_Path::Odbc, file) + "Password=top;se}cret\n");
    env.Write_Ini("[GENERAL]\n");
    TDRXQVDBConnection conn;
    conn.Db_params_file_name = env.Path("odbc.def");
    ASSERT_TRUE(conn.Connect());
    EXPECT_TRUE(conn.Database().databaseName().contains("PWD={top;se}}cret}"))
        << conn.Database().databaseName().toStdString();
}

// The embedded database is opened, never created.
TEST(ConnectionParams, MissingEmbeddedFileFailsAndCreatesNothing)
{
    TTemp_Env env;
    env.Write_File("typo.def", "Provider=SQLite\nData Source=" + env.Path("vron.db").toUtf8() + "\n");
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture msgs;
    TDRXQVDBConnection conn;
    conn.Db_params_file_name = env.Path("typo.def");
    EXPECT_FALSE(conn.Connect());
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(msgs.lines.last(), "Wrong Connection String :Provider=SQLite;Data Source=" + env.Path("vron.db"));
    ASSERT_GE(msgs.lines.size(), 2);
    // The reason is reported just before the connection string, so it is the last message but one.
    // The size check above keeps the index from going below zero.
    const QString reason = msgs.lines[msgs.lines.size() - 2];
    EXPECT_TRUE(reason.startsWith("unable to open database file") && reason.endsWith(": " + env.Path("vron.db")))
        << reason.toStdString();
    // The pattern also finds side files such as a journal or WAL left next to the name.
    EXPECT_EQ(QDir(env.Dir()).entryList({"vron.db*"}, QDir::Files), QStringList{});
}

// An empty file where the database should be is no database: it is not opened, stays empty,
// and the failure names it.
TEST(ConnectionParams, EmptyEmbeddedFileFailsAndStaysEmpty)
{
    TTemp_Env env;
    // SQLite itself takes an empty file for a new database, so without a check before opening the
    // connection would succeed and the tables would be missing later.
    env.Write_File("vorn.db", "");
    env.Write_File("empty.def", TDb_Env::Db_Def_Lines(TDb_Path::Native, env.Path("vorn.db")));
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture msgs;
    TDRXQVDBConnection conn;
    conn.Db_params_file_name = env.Path("empty.def");
    EXPECT_FALSE(conn.Connect());
    EXPECT_FALSE(conn.Connected());
    EXPECT_TRUE(msgs.lines.contains("Database file is empty, not opened: " + env.Path("vorn.db")))
        << msgs.lines.join('\n').toStdString();
    EXPECT_EQ(QFileInfo(env.Path("vorn.db")).size(), 0);
    // The empty file has to be alone: a WAL or journal beside it would show that SQLite had begun
    // to work on it.
    EXPECT_EQ(QDir(env.Dir()).entryList({"vorn.db*"}, QDir::Files), QStringList{"vorn.db"});
}

// A database file that cannot be written (its mode, or a read-only file system where the
// test may mount one) is not opened for reading only: the server would look healthy and
// write nothing. Once it can be written, the next connection opens it.
TEST(ConnectionParams, EmbeddedFileThatCannotBeWrittenFailsUntilItCan)
{
    TTemp_Env env;
    const QString folder = env.Path("ro");
    QDir().mkpath(folder);
    const QByteArray mount_point = QFile::encodeName(folder);
    // Root may write to a file whatever its mode, so chmod would prove nothing. In that case the
    // test mounts a tmpfs of its own and makes the whole file system read-only.
    const bool root = ::geteuid() == 0;
    if (root && ::mount("tmpfs", mount_point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0)
        GTEST_SKIP() << "no tmpfs to mount read-only";
    // Unmounts on each way out of the test, also when an ASSERT returns early. It is declared
    // after env and before conn, so the connection is gone before the unmount and the folder is
    // still there for it.
    struct TUnmount {
        bool on;
        QByteArray at;
        ~TUnmount()
        {
            // A lazy unmount takes the folder out of the tree even if something still has a file
            // open in it.
            if (on) ::umount2(at.constData(), MNT_DETACH);
        }
    } unmount{root, mount_point};
    const QString file = folder + "/vorn.db";
    // The database has to be created while the folder is still writable.
    TDb_Env::Create_Database(file);
    const auto writable = [&](bool on) {
        // A remount changes only the flags of the same tmpfs, so the database in it survives both
        // switches.
        if (root)
            return ::mount("tmpfs", mount_point.constData(), "tmpfs", MS_REMOUNT | (on ? 0 : MS_RDONLY), nullptr) == 0;
        return ::chmod(QFile::encodeName(file).constData(), on ? 0644 : 0444) == 0;
    };
    env.Write_File("ro.def", TDb_Env::Db_Def_Lines(TDb_Path::Native, file));
    env.Write_Ini("[GENERAL]\n");
    ASSERT_TRUE(writable(false));
    TMessage_Capture msgs;
    TDRXQVDBConnection conn;
    conn.Db_params_file_name = env.Path("ro.def");
    EXPECT_FALSE(conn.Connect());
    EXPECT_FALSE(conn.Connected());
    EXPECT_TRUE(msgs.lines.contains("Database file is read-only, not opened: " + file)) << msgs.lines.join('\n').toStdString();

    ASSERT_TRUE(writable(true));
    // Uses the same connection object, so the refused attempt must leave nothing behind that stops
    // a second one.
    EXPECT_TRUE(conn.Connect());
}

TEST(ConnectionParams, MovedEmbeddedFileIsNotReplacedAtReconnect)
{
    TDb_Env env;
    ASSERT_TRUE(env.Db().Connections_are_open);
    env.Disconnect();
    ASSERT_TRUE(QFile::rename(env.Db_File(), env.Path("moved.db")));
    TMessage_Capture msgs;
    // The new connection has to fail here; creating an empty database at the old path would hide
    // that the real one was moved.
    env.Reconnect();
    EXPECT_FALSE(env.Db().Connections_are_open);
    EXPECT_FALSE(QFile::exists(env.Db_File()));
}

namespace {

// The first column of the first row of sql in a database file, read by a connection of its own.
int Int_In_File(const QString& file, const char* sql)
{
    sqlite3* raw = nullptr;
    // Stays -1 if the file does not open, the statement fails or there is no row, so a failure is
    // never mistaken for a count of 0.
    int value = -1;
    if (sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // Runs after a failed open too, because SQLite normally hands out a handle even then and it
    // has to be released. Closing a null handle does nothing.
    sqlite3_close(raw);
    return value;
}

}  // namespace

// Rows committed before the file was renamed or removed under the connection (still in its WAL)
// go into that file when the connection closes, and no file put at the path later takes them.
TEST(ConnectionParams, FileMovedWhileOpenKeepsItsRowsAndLeavesNoWalAtThePath)
{
    struct TCase {
        const char* name;
        bool empty_file_at_path;  // an empty file put where the database was
        bool copy_at_path;        // a copy of the database as it was before the row
    };
    for (const TCase& c : {TCase{"moved away", false, false}, TCase{"empty file put there", true, false},
                           TCase{"older copy put there", false, true}}) {
        SCOPED_TRACE(c.name);
        TDb_Env env;
        const QString moved = env.Path("moved.db");
        const QString copy = env.Path("copy.db");
        // Made before the insert, so the copy is a complete database without row 77.
        TDb_Env::Create_Database(copy);
        Exec_Sql("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (77, 'Late')");
        // Makes sure the case is a real one: with the WAL file present, the rename parts the
        // database from a log that keeps the old name.
        ASSERT_TRUE(QFile::exists(env.Db_File() + "-wal"));
        ASSERT_TRUE(QFile::rename(env.Db_File(), moved));
        if (c.empty_file_at_path) env.Write_File("vorn.db", "");
        if (c.copy_at_path) {
            ASSERT_TRUE(QFile::rename(copy, env.Db_File()));
        }

        // Connects again while the connection is open and its file has moved. Neither this nor the
        // disconnect may apply the old log to whatever is now at the path.
        env.Db().Connect();
        env.Disconnect();
        EXPECT_EQ(Int_In_File(moved, "select count(*) from ZU_BR_PL where B_P_NUM = 77"), 1);
        if (c.copy_at_path) {
            EXPECT_EQ(Int_In_File(env.Db_File(), "select count(*) from ZU_BR_PL where B_P_NUM = 77"), 0);
            // A count of 0 and not -1 shows that the copy can still be read as a database.
            EXPECT_EQ(Int_In_File(env.Db_File(), "select count(*) from ZUDATABASES"), 0);
        }
    }
}

TEST(ConnectionParams, EmbeddedFileNameWithUriCharacters)
{
    TTemp_Env env;
    // In a URI "#" and "?" would end the path and "%20" would turn into a space, so each of them
    // has to reach SQLite as a plain character of the name. The letter outside ASCII checks the
    // UTF-8 conversion.
    const QString file = env.Path(QString::fromUtf8("a b#c%20?ש.db"));
    TDb_Env::Create_Database(file);
    env.Write_File("odd.def", "Provider=SQLite\nData Source=" + file.toUtf8() + "\n");
    env.Write_Ini("[GENERAL]\n");
    TDRXQVDBConnection conn;
    conn.Db_params_file_name = env.Path("odd.def");
    ASSERT_TRUE(conn.Connect());
    TDRXQVQuery q;
    // Without this the query would look for the main database, which this test does not have.
    q.SetConnection(&conn);
    q.SQL.SetText("select count(*) as N from ZUDATABASES");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
    // Exactly one file with the full name: opening a shortened or decoded name has not made a
    // second one.
    EXPECT_EQ(QDir(env.Dir()).entryList({"*.db"}, QDir::Files), QStringList{QFileInfo(file).fileName()});
}

// Another writer holds the file while the connection opens: the switch to WAL fails.
TEST(ConnectionParams, FailedWalSwitchIsLoggedAndRetried)
{
    TTemp_Env env;
    const QString file = env.Path("locked.db");
    TDb_Env::Create_Database(file);
    env.Write_File("locked.def", TDb_Env::Db_Def_Lines(TDb_Path::Native, file));
    env.Write_Ini("[GENERAL]\n");
    // Asks SQLite for the mode in force, which can differ from the one the connection tried to
    // set.
    auto journal_mode = [&](TDRXQVDBConnection& c) {
        TDRXQVQuery q;
        q.SetConnection(&c);
        q.SQL.SetText("PRAGMA journal_mode");
        q.Open();
        return q.Fields(0).AsString();
    };

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &writer), SQLITE_OK);
    // Takes the write lock at once, without writing anything, and holds it until the ROLLBACK
    // below.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    TDRXQVDBConnection conn;
    conn.Db_params_file_name = env.Path("locked.def");
    // The connection succeeds all the same: a failed switch costs the WAL mode and a line in the
    // log, not the database.
    ASSERT_TRUE(conn.Connect());
    const QStringList logged = Log_Messages(env.General_Log());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Journal mode WAL not set, retried at the next connection: "))
        << logged[0].toStdString();
    EXPECT_EQ(journal_mode(conn), "delete");

    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    ASSERT_TRUE(conn.Connect());
    EXPECT_EQ(journal_mode(conn), "wal");
    // Still the one line from the first attempt, so the switch that worked has logged nothing.
    EXPECT_EQ(Log_Messages(env.General_Log()).size(), 1);
}

TEST(SqlTranslationFile, ParsingRules)
{
    TSql_Trn_Table t;
    Parse_Sql_Trn_Text(
        "// header comment\n"
        "get_plants==SELECT *   // all columns\n"
        "   FROM ZU_BR_PL // the plants\n"
        "   WHERE B_P_NUM > [&0];\n"
        "\n"
        "Dup==first;\n"
        "DUP==second;\n"
        "DATE==[&6];\n"
        "Last==SELECT 1\n"
        "  FROM X",
        t);
    ASSERT_NE(t.Find("GET_PLANTS"), nullptr);
    // Comments go together with the spaces before them, and each line break becomes one space
    // while the indent of the next line stays. The four spaces before FROM are therefore one for
    // the break and three of indent.
    EXPECT_EQ(t.Find("Get_Plants")->TheText, "SELECT *    FROM ZU_BR_PL    WHERE B_P_NUM > [&0]");
    // Names match in any letter case, and of two entries with the same name the first one counts.
    EXPECT_EQ(t.Find("dup")->TheText, "first");
    EXPECT_EQ(t.Find("DATE")->TheText, "[&6]");
    // The last entry ends with the text and needs no semicolon.
    EXPECT_EQ(t.Find("LAST")->TheText, "SELECT 1   FROM X");
    EXPECT_EQ(t.Find("missing"), nullptr);
}

TEST(SqlTranslationFile, NamedStatementsFillPlaceholdersUnquoted)
{
    TTemp_Env env;
    env.Write_File("x.trn", "Q==SELECT [&0], '[&1]', [&x], [&2;\n");
    env.Write_Ini("[GENERAL]\n");
    TDRXQVDBConnection c;
    c.Sql_trn_file_name = env.Path("x.trn");
    c.Load_Sql_Trn_File();
    // Values go in as they are, so quotes around them have to come from the statement itself. A
    // placeholder without a number, such as [&x], or without its closing bracket stays in the
    // text.
    EXPECT_EQ(c.trn_sql_db("q", {12, "it's", "z"}), "SELECT 12, 'it's', [&x], [&2");
    EXPECT_EQ(c.trn_sql_db("none", {}), "");
    // An unknown name gives empty text, but a known statement with too few values raises: here
    // nothing was passed for [&1].
    EXPECT_THROW(c.trn_sql_db("Q", {1}), EDrxError);
}

TEST(SqlTranslationFile, DateEntryTable)
{
    TTemp_Env env;
    // Placeholders 0 to 5 are the padded parts from year to second, 6 is the day number with its
    // fraction, 7 the whole days and 8 the decimals alone.
    env.Write_File("d.trn", "DATE=='[&0]|[&1]|[&2]|[&3]|[&4]|[&5]|[&6]|[&7]|[&8]';\n");
    env.Write_Ini("[GENERAL]\n");
    TDRXQVDBConnection c;
    // The offset is subtracted from the day number: 5 March 2025 is day 45721 and is written as
    // 45719.
    c.Db_date_offset = 2;
    c.Sql_trn_file_name = env.Path("d.trn");
    c.Load_Sql_Trn_File();
    const TDateTime d = Encode_Date_Time(2025, 3, 5, 7, 8, 9, 600);
    // Takes off the quotes at both ends, which belong to the entry, before splitting.
    const QStringList parts = c.trn_sql_date_db(d).mid(1).chopped(1).split('|');
    ASSERT_EQ(parts.size(), 9);
    EXPECT_EQ(parts.mid(0, 6), (QStringList{"2025", "03", "05", "07", "08", "09"}));
    EXPECT_EQ(parts[7], QString::number(Day_Number(d) - 2));
    // 07:08:09.6 is 25689.6 of the 86400 seconds of a day, or 0.29733.
    EXPECT_TRUE(parts[6].startsWith(QString::number(Day_Number(d) - 2) + ".2973")) << parts[6].toStdString();
    EXPECT_TRUE(parts[8].startsWith("2973")) << parts[8].toStdString();
    // A whole day has an empty fraction.
    EXPECT_TRUE(c.trn_sql_date_db(Encode_Date(2025, 3, 5)).endsWith("|45719|45719|'"));
    // Seconds after midnight: the decimals of the day number, never an exponent.
    for (const int second : {1, 5}) {
        const QStringList p =
            c.trn_sql_date_db(Encode_Date_Time(2025, 3, 5, 0, 0, second, 0)).mid(1).chopped(1).split('|');
        ASSERT_EQ(p.size(), 9);
        // One second is 1/86400, about 0.0000116 of a day, which common number formatting would
        // write with an exponent. The leading zeros have to survive, so that parts 7 and 8 joined
        // by a point give part 6 again.
        EXPECT_EQ(p[7] + "." + p[8], p[6]) << p[8].toStdString();
    }
}

TEST(SqlTranslationFile, EmbeddedAndServerDateEntries)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    const TDateTime d = Encode_Date_Time(2025, 3, 5, 7, 8, 9);
    TDRXQVDBConnection lite, server;
    // Loads the translation files of the source tree, so a change to their DATE entries shows up
    // here. No offset is set, which is why the day is 45721 and not 45719 as in the test above.
    lite.Sql_trn_file_name = QV_SOURCE_DIR "/db/sql/sqlite.trn";
    lite.Load_Sql_Trn_File();
    server.Sql_trn_file_name = QV_SOURCE_DIR "/db/sql/mssql.trn";
    server.Load_Sql_Trn_File();
    EXPECT_EQ(lite.trn_sql_date_db(Encode_Date(2025, 3, 5) + 0.5), "45721.5");
    EXPECT_EQ(server.trn_sql_date_db(d), "'2025-03-05T07:08:09'");
}

// A missing file is named once however often the main database object is built again; a
// date then raises, naming the entry and the file, instead of writing an empty literal.
TEST(SqlTranslationFile, MissingFileOrDateEntryIsNamedAndNoDateIsWritten)
{
    TTemp_Env env;
    env.Write_File("nodate.trn", "Q==select 1;\n");
    // The comment is removed before the entry is stored, so this DATE entry exists but is empty,
    // and gets an error text of its own.
    env.Write_File("emptydate.trn", "DATE==  // to be filled in\n;\n");
    struct {
        const char* name;
        QString file;
        QString error;
        int reports;
    } cases[] = {
        {.name = "no file", .file = env.Path("none.trn"),
         .error = "No \"DATE\" entry, Sql Tran file not found : " + env.Path("none.trn"), .reports = 1},
        {.name = "no DATE entry", .file = env.Path("nodate.trn"),
         .error = "No \"DATE\" entry in the Sql Tran file : " + env.Path("nodate.trn"), .reports = 0},
        {.name = "an empty DATE entry", .file = env.Path("emptydate.trn"),
         .error = "Empty \"DATE\" entry in the Sql Tran file : " + env.Path("emptydate.trn"), .reports = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The definition file named here does not exist, so no database is opened; the statements
        // are loaded all the same.
        env.Write_Ini("[GENERAL]\ndb_def=" + env.Path("none.def").toUtf8() + "\ndb_Sql_Trn=" + c.file.toUtf8() + "\n");
        TMessage_Capture msgs;
        for (int build = 0; build < 3; ++build) {
            TQV_DATABASE_OBJECT db;  // not connected; its statements are loaded
            // The functions called below find their database through this global. It is set by
            // hand and cleared at the end of each round, before db is destroyed, so it never
            // points to a dead object.
            Main_Db_Object = &db;
            // Two roads to a date in SQL: the direct call, and the macro [%BOD], which needs the
            // DATE entry as well.
            for (const auto& write : std::initializer_list<std::function<QString()>>{
                     [] { return Db_Trn_Sql_Date(45721.5); }, [] { return Expand_Sql_Macros("D < [%BOD]"); }}) {
                try {
                    const QString written = write();
                    ADD_FAILURE() << "written: " << written.toStdString();
                } catch (const EDb_Error& e) {
                    EXPECT_EQ(e.Message(), c.error);
                }
            }
            Main_Db_Object = nullptr;
        }
        // The capture spans all three builds, so a count of 1 shows that the second and third did
        // not report the file again.
        EXPECT_EQ(msgs.lines.count("Sql Tran file not found : " + c.file), c.reports) << msgs.lines.join('\n').toStdString();
    }
}

TEST(SqlNumbers, DecimalSeparatorOfSql)
{
    TDb_Env env;
    // This separator is for display, and SQL text must keep its point. The settings are global, so
    // they are reset at the end for the tests that follow.
    Format_Settings().DecimalSeparator = ',';
    EXPECT_EQ(Db_Trn_Sql_float(2.5), "2.5");
    EXPECT_EQ(Db_Trn_Sql_float(-3), "-3");
    Reset_Format_Settings();
}

TEST(SqlNumbers, EmptyDecimalSeparatorSettingCountsAsNotSet)
{
    // Unlike the display setting, this ini key does change the number text of SQL. Empty and "*"
    // both fall back to the point.
    struct TCase { const char* ini; const char* want; };
    const TCase cases[] = {
        {.ini = "DECIMALSEPERATOR=\n", .want = "2.5"},
        {.ini = "DECIMALSEPERATOR=*\n", .want = "2.5"},
        {.ini = "DECIMALSEPERATOR=,\n", .want = "2,5"},
    };
    for (const TCase& c : cases) {
        // The setting comes in through the ini, so each case needs an environment of its own.
        TDb_Env env(TDb_Path::Native, c.ini);
        EXPECT_EQ(Db_Trn_Sql_float(2.5), c.want) << c.ini;
    }
}

TEST(SqlNumbers, NumbersThatAreNotFiniteNeverBecomeSqlText)
{
    // In a statement such a value would read as a name and not as a number, so both the number and
    // the date function have to raise.
    struct TCase { double value; const char* named; };
    const TCase cases[] = {
        {.value = std::numeric_limits<double>::infinity(), .named = "INF"},
        {.value = -std::numeric_limits<double>::infinity(), .named = "-INF"},
        {.value = std::numeric_limits<double>::quiet_NaN(), .named = "NAN"},
    };
    TDb_Env env;
    for (const TCase& c : cases) {
        try {
            const QString text = Db_Trn_Sql_float(c.value);
            ADD_FAILURE() << "written as " << text.toStdString();
        } catch (const EDrxError& e) {
            // The message ends with the value it refused, which tells the two infinities apart.
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral(": ") + c.named)) << e.Message().toStdString();
        }
        EXPECT_THROW(env.Db().trn_sql_date_db(c.value), EDrxError) << c.named;
    }
}

// The day number of the embedded "DATE" entry is SQL text: a point whatever the format settings
// and the C library's locale say.
class SqlDateNumber : public TIn_C_Locale {};

INSTANTIATE_TEST_SUITE_P(Locale, SqlDateNumber, ::testing::Values("C", Comma_Locale), C_Locale_Name);

TEST_P(SqlDateNumber, DayNumberAlwaysHasAPoint)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TDRXQVDBConnection lite;
    lite.Sql_trn_file_name = QV_SOURCE_DIR "/db/sql/sqlite.trn";
    lite.Load_Sql_Trn_File();
    for (const char separator : {'.', ','}) {
        Format_Settings().DecimalSeparator = QLatin1Char(separator);
        // Both numbers end in exactly one half, which a double holds without rounding, so a
        // difference can come only from the formatting.
        EXPECT_EQ(lite.trn_sql_date_db(Encode_Date(2025, 3, 5) + 0.5), "45721.5") << separator;
        EXPECT_EQ(lite.trn_sql_date_db(45356.5), "45356.5") << separator;
    }
}

// Each test of this class runs once over the native SQLite interface and once over ODBC, and both
// have to behave alike.
class DbPaths : public ::testing::TestWithParam<TDb_Path> {};

TEST_P(DbPaths, MainConnectionOpensAndRunsQueries)
{
    TDb_Env env(GetParam());
    ASSERT_TRUE(env.Db().Connections_are_open);
    EXPECT_EQ(env.Db().Product(), TDb_Product::Sqlite);
    // Product names the database engine and Driver the way to it: the engine is SQLite on both
    // paths while the driver differs.
    EXPECT_EQ(env.Db().Driver(), GetParam() == TDb_Path::Native ? TDb_Driver::Sqlite_Native : TDb_Driver::Odbc);
    TDRXQVQuery q;
    q.SQL.SetText("insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY) values (3, 'North', 'F')");
    EXPECT_EQ(q.ExecSQL(), 1);
    // The row was stored as North, so finding it by NORTH shows that text comparison ignores
    // letter case on both paths. Field names do so too, as b_p_name shows below.
    q.SQL.SetText("select B_P_NUM, B_P_NAME from ZU_BR_PL where B_P_NAME = 'NORTH'");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("B_P_NUM").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("b_p_name").AsString(), "North");
}

TEST_P(DbPaths, FurtherDatabasesFromTheirTable)
{
    TDb_Env env(GetParam());
    const QString two = env.Path("two.db"), four = env.Path("four.db");
    TDb_Env::Create_Database(two);
    TDb_Env::Create_Database(four);
    env.Write_File("two.def", TDb_Env::Db_Def_Lines(GetParam(), two));
    env.Write_File("four.def", TDb_Env::Db_Def_Lines(GetParam(), four));
    // Only 2 and 4 are to be loaded. Number 3 is marked F, and 0, which stands for the main
    // database, is passed over although it is marked T. Both of these name a definition file that
    // does not exist.
    env.Exec_Raw(QStringLiteral(
        "insert into ZUDATABASES values (2, 'two', 'T', '%1', '%3');"
        "insert into ZUDATABASES values (3, 'three', 'F', '%2', '%3');"
        "insert into ZUDATABASES values (0, 'zero', 'T', '%2', '%3');"
        "insert into ZUDATABASES values (4, 'four', 'T', '%4', '%3');")
                     .arg(env.Path("two.def"), env.Path("missing.def"), QV_SOURCE_DIR "/db/sql/sqlite.trn",
                          env.Path("four.def")));
    // The rows were added after the first connect, so the list has to be read again.
    env.Reconnect();
    TQV_DATABASE_OBJECT& db = env.Db();
    EXPECT_TRUE(db.Connections_are_open);
    ASSERT_EQ(db.Db_List.size(), 2u);
    EXPECT_EQ(db.Db_List[0].Key, "2");
    EXPECT_EQ(db.Db_List[0].Connection->databasename, "vorndb2");
    EXPECT_EQ(db.Db_List[1].Key, "4");
    // A number that is not in the list gives empty text, not an error.
    EXPECT_EQ(db.Trn_Sql_Date(5, 1.5), "");
    EXPECT_EQ(db.Trn_Sql_Date(2, 1.5), "1.5");

    // Queries choose their database by number or by name.
    TDRXQVQuery q;
    EXPECT_EQ(q.GetDatabaseNumber(), 0);
    q.SetDatabaseNumber(2);
    EXPECT_EQ(q.GetDatabaseNumber(), 2);
    q.SetDatabaseNumber(3);  // not listed: the connection stays
    EXPECT_EQ(q.GetDatabaseNumber(), 2);
    // Names are compared without regard to letter case, and the plain name without a number is the
    // main database.
    q.SetDatabaseName("VornDb");
    EXPECT_EQ(q.GetDatabaseNumber(), 0);
    q.SetDatabaseName("VORNDB4");
    EXPECT_EQ(q.GetDatabaseName(), "vorndb4");
    // An unknown name leaves the choice where it was, at database 4.
    q.SetDatabaseName("other");
    EXPECT_EQ(q.GetDatabaseNumber(), 4);
}

TEST_P(DbPaths, FailingFurtherDatabaseStopsTheLoop)
{
    TDb_Env env(GetParam());
    const QString four = env.Path("four.db");
    TDb_Env::Create_Database(four);
    env.Write_File("four.def", TDb_Env::Db_Def_Lines(GetParam(), four));
    // The failing database comes first in the list and the good one second, so the state of the
    // second shows whether the loop went on.
    env.Write_File("bad.def", "Driver=NoSuchDriver\nServer=x\n");
    env.Exec_Raw(QStringLiteral("insert into ZUDATABASES values (2, 'bad', 'T', '%1', '');"
                                "insert into ZUDATABASES values (4, 'four', 'T', '%2', '');")
                     .arg(env.Path("bad.def"), env.Path("four.def")));
    TMessage_Capture msgs;
    env.Reconnect();
    EXPECT_FALSE(env.Db().Connections_are_open);
    // Both are listed, but database 4 is never connected although its file is good.
    // Connections_are_open tells of the whole set and is false, while the main connection itself
    // stays open.
    ASSERT_EQ(env.Db().Db_List.size(), 2u);
    EXPECT_FALSE(env.Db().Db_List[1].Connection->Connected());
    EXPECT_TRUE(env.Db().Connected());
}

TEST(MainDbObject, QueryOnAFurtherDatabaseThatIsGoneRaises)
{
    TDb_Env env;
    const QString two = env.Path("two.db");
    TDb_Env::Create_Database(two);
    env.Write_File("two.def", TDb_Env::Db_Def_Lines(TDb_Path::Native, two));
    env.Exec_Raw(QStringLiteral("insert into ZUDATABASES values (2, 'two', 'T', '%1', '');").arg(env.Path("two.def")));
    env.Reconnect();
    // Both queries are made before the list changes and are used again afterwards.
    TDRXQVQuery on_two, on_main;
    on_two.SetDatabaseNumber(2);
    ASSERT_EQ(on_two.GetDatabaseNumber(), 2);
    on_two.SQL.SetText("select count(*) from ZU_BR_PL");
    on_main.SQL.SetText("select count(*) from ZU_BR_PL");

    env.Exec_Raw("delete from ZUDATABASES");
    env.Reconnect();
    try {
        // The same table exists in the main database, so falling back to it would return a count
        // from the wrong place without any sign of it.
        on_two.Open();
        ADD_FAILURE() << "ran on " << on_two.GetDatabaseName().toStdString();
    } catch (const EDrxError& e) {
        EXPECT_TRUE(e.Message().contains("Connection is not open")) << e.Message().toStdString();
    }
    // A query of the main database follows it to the new object.
    on_main.Open();
    EXPECT_EQ(on_main.GetDatabaseNumber(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, DbPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

TEST(MainDbObject, MainConnectionFailureLoadsNoList)
{
    TTemp_Env env;
    env.Write_File("bad.def", "Provider=SQLite\nData Source=/nonexistent/dir/x.db\n");
    env.Write_Ini("[GENERAL]\ndb_def=" + env.Path("bad.def").toUtf8() + "\n");
    TMessage_Capture msgs;
    {
        // The constructor itself tries to connect, so the failure has already been reported when
        // the checks begin.
        TQV_DATABASE_OBJECT db;
        EXPECT_FALSE(db.Connections_are_open);
        EXPECT_FALSE(db.Connections_data_is_loaded);
        EXPECT_TRUE(db.Db_List.empty());
        // With no data loaded, asking again to activate the connections is refused and does not
        // raise.
        EXPECT_EQ(db.Activate_connections(), false);
    }
    EXPECT_TRUE(msgs.lines.last().startsWith("Wrong Connection String :Provider=SQLite"));
}

TEST(MainDbObject, TableNamesOfTheMainDatabase)
{
    TDb_Env env;
    // other_t must be left out while BO_X and zu_lower are listed, the latter in capitals: tables
    // are chosen by name whatever the letter case.
    env.Exec_Raw("create table other_t (a int); create table BO_X (a int); create table zu_lower (a int);");
    QStringList names;
    env.Db().get_Tablenames(names, 0);
    EXPECT_TRUE(names.contains("ZUDATABASES"));
    EXPECT_TRUE(names.contains("BO_X"));
    EXPECT_TRUE(names.contains("ZU_LOWER"));
    EXPECT_FALSE(names.contains("OTHER_T"));
    for (const QString& n : names) EXPECT_EQ(n, n.toUpper());
}
