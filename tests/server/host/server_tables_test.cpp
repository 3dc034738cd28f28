// The tables the server keeps for itself on SQL Server, made from the embedded schema.

#include "server/host/dm_drx.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The statement has no SQLite words and builds the embedded table's columns and key (here run
// on the embedded database, which takes SQL Server's form of it).
TEST(ServerTables, ThePrintMarksStatementBuildsTheEmbeddedTableWithoutSqliteWords)
{
    TDb_Env env;
    TQV_DATABASE_OBJECT& db = env.Db();
    const QString table = u"ZU_SHD_PRINT_PENDING"_s;
    const QStringList columns = db.Dialect().Column_Names(db, table);
    const QStringList key = db.Dialect().Primary_Key_Columns(db, table);
    ASSERT_EQ(key, QStringList({u"SPP_PLANT"_s, u"SPP_NUMBER"_s}));

    const QString sql = Server_Create_Table_Sql(u"zu_shd_print_pending"_s);
    EXPECT_TRUE(sql.startsWith(u"CREATE TABLE ZU_SHD_PRINT_PENDING ("_s)) << sql.toStdString();
    EXPECT_FALSE(sql.contains(u"COLLATE"_s, Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_FALSE(sql.contains(u"EXISTS"_s, Qt::CaseInsensitive)) << sql.toStdString();
    env.Exec_Raw(u"drop table ZU_SHD_PRINT_PENDING"_s);
    env.Exec_Raw(sql);
    env.Reconnect();
    EXPECT_EQ(env.Db().Dialect().Column_Names(env.Db(), table), columns);
    EXPECT_EQ(env.Db().Dialect().Primary_Key_Columns(env.Db(), table), key);

    EXPECT_THROW(Server_Create_Table_Sql(u"NO_SUCH_TABLE"_s), EDrxError);
}

// A file whose print marks predate the job name gains the column at start, its marks kept.
TEST(ServerTables, OlderPrintMarksGainTheJobNameAtStart)
{
    TDb_Env env;
    env.Exec_Raw(u"drop table ZU_SHD_PRINT_PENDING;"
                 "create table ZU_SHD_PRINT_PENDING (SPP_PLANT INTEGER NOT NULL, SPP_NUMBER INTEGER NOT NULL, "
                 "SPP_PRINTER_KEY CHAR(30), SPP_CREATED DATETIME NOT NULL, SPP_TRIES INTEGER NOT NULL DEFAULT 0, "
                 "SPP_ORIGINAL_DONE INTEGER NOT NULL DEFAULT 0, SPP_PRINTER CHAR(250), SPP_LAST_ERROR CHAR(250), "
                 "PRIMARY KEY (SPP_PLANT, SPP_NUMBER));"
                 "insert into ZU_SHD_PRINT_PENDING (SPP_PLANT, SPP_NUMBER, SPP_CREATED, SPP_TRIES) "
                 "values (1, 5001, 1, 2);"
                 "pragma user_version = 31;"_s);
    env.Reconnect();
    Upgrade_Db_Schema();

    TQV_DATABASE_OBJECT& db = env.Db();
    EXPECT_TRUE(db.Dialect().Has_Column(db, u"ZU_SHD_PRINT_PENDING"_s, u"SPP_JOB_NAME"_s));
    EXPECT_EQ(Sql_Value(u"select SPP_TRIES from ZU_SHD_PRINT_PENDING where SPP_NUMBER = 5001"_s).toInt(), 2);
    EXPECT_TRUE(Sql_Value(u"select SPP_JOB_NAME from ZU_SHD_PRINT_PENDING where SPP_NUMBER = 5001"_s).isNull());
    EXPECT_GT(Sql_Value(u"pragma user_version"_s).toInt(), 31);
}
