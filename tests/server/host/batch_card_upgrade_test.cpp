/*
 * Takes a database file back to an older schema, runs the upgrade on it and checks what it then
 * holds. Each test drops the current tables it is about, creates the older ones with a few rows
 * and sets user_version to the older number, since the upgrade is told the file's age that way. It
 * then reconnects and calls Upgrade_Db_Schema. The checks read columns and rows back, and most
 * also write a row that the older tables would have refused.
 */
#include "server/host/dm_drx.h"

#include "pricing/batchcard/batch_card.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/sql_dialect.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A file of the schema before the batch card: a stored card of two columns, raw materials of
// six, no mix or test-result tables.
TEST(BatchCardUpgrade, AnOlderFileGainsTheCardColumnsAtStartAndTakesASavedCard)
{
    TDb_Env env;
    // The one stored card row has plant 1 and time 5, the same two values the card saved below is
    // given. Three of the dropped tables are not created again, so the upgrade has to supply them
    // whole.
    env.Exec_Raw(u"drop table ZU_TEMP_MIX_COMP; drop table ZU_RAW_MAT; drop table ZU_BBK_MIX_TICKETS;"
                 "drop table ZU_BBK_MIX_COMP; drop table ZU_RAW_TEST_RES;"
                 "create table ZU_TEMP_MIX_COMP (MCT_PLANT_NO INTEGER NOT NULL, MCT_DATETIME INTEGER NOT NULL);"
                 "create index ZU_TEMP_MIX_COMP_KEY on ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME);"
                 "create table ZU_RAW_MAT (RM_CODE INTEGER NOT NULL PRIMARY KEY, RM_DESCRIPTION CHAR(50), "
                 "RM_USAGE_FACTOR_M INTEGER, RM_USAGE_FACTOR_D INTEGER, RM_STOCK_UNIT INTEGER, RM_USAGE_UNIT INTEGER);"
                 "insert into ZU_TEMP_MIX_COMP values (1, 5);"
                 "insert into ZU_RAW_MAT values (10, 'cement', 1, 1, 1, 1);"
                 "pragma user_version = 16;"_s);
    env.Reconnect();
    Upgrade_Db_Schema();

    TDRXQVDBConnection& db = env.Db();
    const QStringList card_columns = db.Dialect().Column_Names(db, u"ZU_TEMP_MIX_COMP"_s);
    for (const QString& c : {u"MCT_ITEM_CODE"_s, u"MCT_VER_NO"_s, u"MCT_RM_CODE"_s, u"MCT_MODIF_TYPE"_s,
                             u"MCT_PASS_0"_s, u"MCT_PASS_12"_s, u"MCT_COST"_s})
        EXPECT_TRUE(card_columns.contains(c)) << c.toStdString();
    // The two older columns plus 43 added ones make 45. The names above are only samples, so this
    // count is what notices any other column going missing; it has to change when the card table
    // gains a column.
    EXPECT_EQ(card_columns.size(), 2 + 43);
    const QStringList raw_columns = db.Dialect().Column_Names(db, u"ZU_RAW_MAT"_s);
    for (const QString& c : {u"RM_LINKED_RM_CODE"_s, u"RM_MIX_UNIT"_s, u"RM_GROUP"_s, u"RM_RELATIVE_GRP"_s,
                             u"RM_REPLACE"_s, u"RM_MODIF_GRP"_s, u"RM_RELATIVE_MAT_GRP"_s, u"RM_RELATIVE_M"_s,
                             u"RM_RELATIVE_D"_s})
        EXPECT_TRUE(raw_columns.contains(c)) << c.toStdString();
    // Both tables were dropped and not recreated above, so a column found here means that the
    // upgrade created its table.
    EXPECT_TRUE(db.Dialect().Has_Column(db, u"ZU_BBK_MIX_COMP"_s, u"BBC_MOD_BOOK"_s));
    EXPECT_TRUE(db.Dialect().Has_Column(db, u"ZU_RAW_TEST_RES"_s, u"RTR_PASS_12"_s));
    // Only a rise above 16 is asked for, so that later schema steps do not break the test.
    EXPECT_GT(Sql_Value(u"pragma user_version"_s).toInt(), 16);

    // Plant and time equal those of the older row, which leaves the item code to tell the two
    // apart.
    TBatch_card card;
    card.Plant_no = 1;
    card.Date_time = 5;
    card.Item_Code = u"30MPA"_s;
    card.Card_List = std::make_unique<TBatch_card_list>();
    // The item points back to its card and is then moved into the card's list, so the card must
    // outlive it. The list key is the material code as text.
    auto item = std::make_unique<TBatch_card_item>(&card);
    item->Raw_mat_code = 10;
    item->Total_qnt = 2400;
    card.Card_List->Add(u"10"_s, std::move(item));
    card.Save_batch_card(true, false);
    // The card was given 30MPA and is looked up as 30mpa, so letter case must not matter between
    // saving and this query. One material yields two rows: its own and one more for the card.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP where MCT_ITEM_CODE = '30mpa'"_s).toInt(), 2);
    // The item's Total_qnt is stored in MCT_REAL_QNT; the material code picks its row out of the
    // two.
    EXPECT_EQ(Sql_Value(u"select MCT_REAL_QNT from ZU_TEMP_MIX_COMP where MCT_RM_CODE = 10"_s).toDouble(), 2400);
    // The older row stays; it is not of the card's key.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP"_s).toInt(), 3);
}

// A file whose batch units have no stamp columns gains them at start; its rows stay.
TEST(BatchCardUpgrade, AnOlderFileGainsTheBatchUnitStamp)
{
    TDb_Env env;
    // The load time of 300 marks the one row, so that it can be recognised after the upgrade.
    env.Exec_Raw(u"drop table ZU_BATCH_UNITS;"
                 "create table ZU_BATCH_UNITS (BTU_PLANT INTEGER NOT NULL, BTU_NUMBER INTEGER NOT NULL, "
                 "BTU_LOAD_TIME INTEGER, BTU_UNIT_BATCH_TIME INTEGER, BTU_SETUP_TIME_FOR_LOAD INTEGER, "
                 "BTU_PROD_QNT_PER_HOUR REAL, PRIMARY KEY (BTU_PLANT, BTU_NUMBER));"
                 "insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER, BTU_LOAD_TIME) values (1, 2, 300);"
                 "pragma user_version = 20;"_s);
    env.Reconnect();
    Upgrade_Db_Schema();

    // The update fails if either stamp column is missing. Reading the stamp back through the load
    // time shows that the older value and the new one sit in the same row.
    Exec_Sql(u"update ZU_BATCH_UNITS set BTU_TMP_DISPATCHER = 1, BTU_TMP_DATETIME = 734501"_s);
    EXPECT_EQ(Sql_Value(u"select BTU_TMP_DATETIME from ZU_BATCH_UNITS where BTU_LOAD_TIME = 300"_s).toInt(), 734501);
    EXPECT_TRUE(env.Db().Dialect().Has_Column(env.Db(), u"ZU_BU_SILOS"_s, u"BUS_SCREEN_SIZE"_s));
}

// A file whose ticket material rows were keyed without the silo is rebuilt at start under the
// silo key with every row kept; a missing silo code becomes 0, and a second silo of one
// material then stores beside the first.
TEST(BatchCardUpgrade, AnOlderFileRekeysTicketMaterialsBySiloKeepingEveryRow)
{
    TDb_Env env;
    // The rows cover an ordinary silo code, a NULL one and a negative one. Only the NULL may
    // change; -2 has to come through as it is.
    env.Exec_Raw(u"drop table ZU_SHD_PQNT;"
                 "create table ZU_SHD_PQNT (SDQ_PLANT INTEGER NOT NULL, SDQ_NUMBER INTEGER NOT NULL, "
                 "SDQ_RAW_MAT INTEGER NOT NULL, SDQ_REQ_QNT REAL, SDQ_REAL_QNT REAL, SDQ_SILO_CODE INTEGER, "
                 "PRIMARY KEY (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT));"
                 "insert into ZU_SHD_PQNT values (1, 10, 1, 300, 290, 1), (1, 10, 2, 180, 0, NULL), "
                 "(2, 11, 1, 5.5, 5.25, -2);"
                 "pragma user_version = 22;"_s);
    env.Reconnect();
    Upgrade_Db_Schema();

    // In SQL a NULL makes the whole concatenation NULL and group_concat skips it, so a silo code
    // left NULL would lose its row from the text. The second row, with silo NULL, therefore reads
    // 1/10/2/0/180.0/0.0. The inner select fixes the order of the rows.
    EXPECT_EQ(Sql_Value(u"select group_concat(SDQ_PLANT || '/' || SDQ_NUMBER || '/' || SDQ_RAW_MAT || '/' || "
                        "SDQ_SILO_CODE || '/' || SDQ_REQ_QNT || '/' || SDQ_REAL_QNT, ' ') from "
                        "(select * from ZU_SHD_PQNT order by SDQ_PLANT, SDQ_RAW_MAT)"_s)
                  .toString(),
              u"1/10/1/1/300.0/290.0 1/10/2/0/180.0/0.0 2/11/1/-2/5.5/5.25"_s);
    // Plant 1, number 10 and material 1 are already stored with silo 1. Under the older
    // three-column key this insert would be a duplicate.
    Exec_Sql(u"insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT, SDQ_SILO_CODE, SDQ_SUPP) "
             "values (1, 10, 1, 2, 600)"_s);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHD_PQNT where SDQ_RAW_MAT = 1 and SDQ_NUMBER = 10"_s).toInt(), 2);
    // A second start finds the key in place and keeps the rows.
    Upgrade_Db_Schema();
    // Three rows from the older file plus the one inserted above make four.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHD_PQNT"_s).toInt(), 4);
    EXPECT_GE(Sql_Value(u"pragma user_version"_s).toInt(), 23);
}

// Columns of the file's own beside the schema's survive the rekeying with their values.
TEST(BatchCardUpgrade, AnOlderFileRekeyedBySiloKeepsItsOwnColumns)
{
    TDb_Env env;
    // The remark holds a quote and the time a fraction, so a copy that mishandles quoting or
    // rounds the number shows up in the comparison below. The doubled quote is SQL's way of
    // writing a single one.
    env.Exec_Raw(u"drop table ZU_SHD_PQNT;"
                 "create table ZU_SHD_PQNT (SDQ_PLANT INTEGER NOT NULL, SDQ_NUMBER INTEGER NOT NULL, "
                 "SDQ_RAW_MAT INTEGER NOT NULL, SDQ_REQ_QNT REAL, SDQ_REAL_QNT REAL, SDQ_SILO_CODE INTEGER, "
                 "SDQ_REMARK CHAR(20), SDQ_WEIGHED_AT DATETIME, PRIMARY KEY (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT));"
                 "insert into ZU_SHD_PQNT values (1, 10, 1, 300, 290, NULL, 'it''s wet', 45000.5);"
                 "pragma user_version = 22;"_s);
    env.Reconnect();
    Upgrade_Db_Schema();

    // A NULL in any of the three columns would make the whole result NULL, so this one text checks
    // all of them.
    EXPECT_EQ(Sql_Value(u"select SDQ_SILO_CODE || '/' || SDQ_REMARK || '/' || SDQ_WEIGHED_AT from ZU_SHD_PQNT"_s)
                  .toString(),
              u"0/it's wet/45000.5"_s);
    // The row gives no remark or weighing time, so the rebuilt table must still accept rows
    // without the file's own columns.
    Exec_Sql(u"insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT, SDQ_SILO_CODE) values (1, 10, 1, 2)"_s);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHD_PQNT"_s).toInt(), 2);
}
