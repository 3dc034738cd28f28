// The service killed (SIGKILL) while its exchange job sends 1,000 changed customers to both demo
// plants, and started again: no customer counts as sent whose file is not whole in each plant's
// folder, and after the restart every customer is sent, its file whole in both folders.

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"

#include "tests/support/db_env.h"
#include "tests/support/service_kill.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int Customers = 1000;
constexpr int First_Code = 20001;
constexpr int Plants[] = {1, 2};
constexpr int Timeout_Ms = 180000;

QString Xmt(const TDb_Env& env, int plant)
{
    return env.Path(u"comm/P%1/XMT/"_s.arg(plant));
}

// The customers to send, each related to every plant, the demo's exchange folders, and the
// service's INI: a cycle of 20 ms, the exchange job as often as it may run (3 s apart), the
// other jobs beyond the test's time; the export lines and the job's end in one log.
void Prepare_Service(TDb_Env& env)
{
    env.Exec_Raw(Demo_Sql() +
                 u"update ZU_SUP_CUS set CST_XMT_STATUS = -1;"
                 "with recursive N(I) as (select %1 union all select I + 1 from N where I < %2) "
                 "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CST_XMT_STATUS, SUPPLIER) "
                 "select I, 'Customer ' || I, 0, 'F' from N;"
                 "with recursive N(I) as (select %1 union all select I + 1 from N where I < %2) "
                 "insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM) "
                 "select 0, I, -1, 0, 0 from N;"_s.arg(First_Code)
                     .arg(First_Code + Customers - 1));
    env.Disconnect();
    for (int plant : Plants) QDir().mkpath(Xmt(env, plant));
    QDir().mkpath(env.Path(u"comm/temp"_s));
    QDir().mkpath(env.Path(u"comm/xmt"_s));
    const QByteArray log = env.Path(u"exchange.log"_s).toUtf8();
    env.Write_Ini(env.Read_File(u"QV_WOLK.INI"_s) + "LOG_DRX_QV=" + env.Path(u"general.log"_s).toUtf8() +
                  "\nLOG_DRX_ERR=" + env.Path(u"err.log"_s).toUtf8() + "\nLOG_WOLK_EXPORT=" + log +
                  "\nLOG_WOLK=" + log +
                  "\n[CONCRETE]\nCOMM_DIR=" + env.Path(u"comm"_s).toUtf8() +
                  "\nCust_XML_E=101\nH_Timer=20\nFreq_do_Shd=1000000\nFreq_Activate_Orders=1000000\n"
                  "Freq_do_Import_export=1\nFreq_Check_Comm=1000000\nFreq_General=1000000\n");
}

// Customers marked sent whose file is missing or not whole in some plant's folder.
QStringList Sent_Without_Whole_File(const TDb_Env& env)
{
    QStringList bad;
    TDRXQVQuery q;
    q.SQL.SetText(u"select SUPPLIER_CUSTOMER_CODE from ZU_SUP_CUS where CST_XMT_STATUS = -1 "
                  "and SUPPLIER_CUSTOMER_CODE >= :F"_s);
    q.ParamByName(u"F"_s).SetAsInteger(First_Code);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = u"C"_s + q.FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsString() + u".XML"_s;
        for (int plant : Plants) {
            QFile f(Xmt(env, plant) + name);
            const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
            if (!text.startsWith("<?xml") || !text.endsWith("</DRXDb>")) bad << QString::number(plant) + u'/' + name;
        }
    }
    return bad;
}

int Unsent()
{
    return Sql_Value(u"select count(*) from ZU_SUP_CUS where CST_XMT_STATUS >= 0"_s).toInt();
}

}  // namespace

TEST(ExchangeKill, NoCustomerCountsAsSentWithoutItsFilesAcrossAKill)
{
    TDb_Env env;
    Prepare_Service(env);
    const int seed = Kill_Seed();
    std::mt19937 random(seed);
    // Somewhere in the first two thirds, so that the restart has customers left to send.
    const int kill_code = First_Code + std::uniform_int_distribution<int>(0, Customers * 2 / 3)(random);
    const QString kill_at = u"Customer EXPORT:C%1.XML"_s.arg(kill_code);
    RecordProperty("seed", seed);
    std::cout << "QV_KILL_SEED=" << seed << ": killed after \"" << kill_at.toStdString() << "\"" << std::endl;

    const bool reached = Kill_Service_After_Line(QStringLiteral(QV_WOLK_EXE), env.Ini_Path(), env.Dir(), u"exchange.log"_s,
                                                 kill_at, Timeout_Ms);
    ASSERT_TRUE(reached) << "no line \"" << kill_at.toStdString() << "\" in " << env.Path(u"exchange.log"_s).toStdString();

    env.Reconnect();
    const int left = Unsent();
    std::cout << Customers - left << " customers sent at the kill" << std::endl;
    EXPECT_GT(left, 0) << "the kill came after the run";
    EXPECT_EQ(Sent_Without_Whole_File(env), QStringList());
    env.Disconnect();

    // The restart sends the rest: its job runs until a run ends with nothing left.
    TRun_Log second_log(env.Dir(), u"exchange.log"_s);
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(QV_WOLK_EXE), {env.Ini_Path()});
    ASSERT_TRUE(second.waitForStarted());
    const QString last = u"Customer EXPORT:C%1.XML"_s.arg(First_Code + Customers - 1);
    bool ended = second_log.Wait_For(last, QDeadlineTimer(Timeout_Ms));
    ended = ended && second_log.Wait_For(u"[END] Timer_Xml_Import_ExportTimer"_s, QDeadlineTimer(Timeout_Ms));
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(Timeout_Ms));
    EXPECT_TRUE(ended);

    env.Reconnect();
    EXPECT_EQ(Unsent(), 0);
    EXPECT_EQ(Sent_Without_Whole_File(env), QStringList());
    for (int plant : Plants)
        EXPECT_EQ(QDir(Xmt(env, plant)).entryList({u"C2*.XML"_s}, QDir::Files).size(), Customers) << plant;
    EXPECT_EQ(env.Read_Lines(u"err.log"_s).filter(u"not synced"_s), QStringList());
}
