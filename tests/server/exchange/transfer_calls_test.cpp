#include "server/exchange/transfer_calls.h"

#include "foundation/params/tables_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

// Without an installed function the call reaches the transfer library, with the texts as the
// parameter values: here the operation element carries them, the table (no engine) stays empty.
TEST(TransferCalls, ExportWithoutAnInstalledFunctionWritesTheExchangeFile)
{
    TDb_Env env;
    Set_Export_Xml_By_Def(nullptr);
    const int mode = Value_Err_Msg_Mode;
    Value_Err_Msg_Mode = 1;
    Exec_Sql("insert into ZUTBLDEF (TABLEID, TABLENAME, TBL_SQL) values (30, 'ORD', 'ORDERS')");
    Exec_Sql("insert into ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER, OS_OPER_BEFORE, OS_OPER_AFTER) values (7, 30, 5, 0)");
    const QString folder = env.Path("xmt") + "/";
    QDir().mkpath(folder);

    EXPECT_TRUE(Export_Xml_By_Def(7, {"1", "2"}, folder, "T1_2.XML"));

    Value_Err_Msg_Mode = mode;
    EXPECT_EQ(env.Read_File("xmt/T1_2.XML"),
              "<?xml version='1.0'?><DRXDb><Exec_oper_5 Exec_oper=\"5\" No_of_params=\"2\">"
              "<PARAM0 Paramid=\"0\">1</PARAM0><PARAM1 Paramid=\"1\">2</PARAM1></Exec_oper_5>"
              "<ORDERS TblName=\"ORD\"/></DRXDb>");
    EXPECT_FALSE(QFileInfo::exists(folder + "temp_xml.xml"));
}

// A failure is reported where every other export failure is (Tables_Error).
TEST(TransferCalls, ExportFailureIsReportedAsATablesError)
{
    TDb_Env env;
    Set_Export_Xml_By_Def(nullptr);
    const int mode = Value_Err_Msg_Mode;
    Value_Err_Msg_Mode = 1;
    Exec_Sql("insert into ZUTBLDEF (TABLEID, TABLENAME, TBL_SQL) values (30, 'ORD', 'ORDERS')");
    Exec_Sql("insert into ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) values (7, 30)");
    const QString folder = env.Path("missing") + "/";

    EXPECT_FALSE(Export_Xml_By_Def(7, {"1", "2"}, folder, "T1_2.XML"));

    Value_Err_Msg_Mode = mode;
    const QStringList errors = Log_Messages(env.Error_Log());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(" FileName:")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(" Error msg:")) << errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "T1_2.XML"));
}

}  // namespace
