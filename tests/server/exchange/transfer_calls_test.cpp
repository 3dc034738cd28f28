#include "server/exchange/transfer_calls.h"

#include "foundation/params/tables_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

// Until the transfer library is installed an export writes nothing and is reported where
// every other export failure is (Tables_Error), not only in its own log category.
TEST(TransferCalls, ExportWithoutTheTransferIsReportedAsATablesError)
{
    TDb_Env env;
    Set_Export_Xml_By_Def(nullptr);
    const int mode = Value_Err_Msg_Mode;
    Value_Err_Msg_Mode = 1;
    const QString folder = env.Path("xmt") + "/";

    EXPECT_FALSE(Export_Xml_By_Def(7, {"1", "2"}, folder, "T1_2.XML"));

    Value_Err_Msg_Mode = mode;
    const QStringList errors = Log_Messages(env.Error_Log());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(" FileName:" + folder + "T1_2.XML")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(" Error msg:")) << errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "T1_2.XML"));
}

}  // namespace
