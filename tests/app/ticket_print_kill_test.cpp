// The service killed (SIGKILL) while its ticket run builds and prints 200 delivery tickets on the
// test's own cupsd, and started again: every ticket is built once and printed once.

#include "foundation/config/ini_config.h"

#include "tests/reports/output/pdf_reader.h"
#include "tests/support/db_env.h"
#include "tests/support/service_kill.h"
#include "tests/support/private_cupsd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int Tickets = 200;
constexpr int First_Number = 5001;  // the demo's ticket; the others follow it
constexpr int Timeout_Ms = 120000;

// Where the tickets print and how their prints are counted by ticket number: the one thing to
// change to print the test elsewhere. Each ticket's batch terminal n names the printer key "T<n>".
class TTicket_Printer {
public:
    virtual ~TTicket_Printer() = default;
    virtual QString Printer(int terminal) const = 0;  // the value of the key "T<n>"
    virtual std::map<int, int> Prints() = 0;          // the prints so far, by ticket number
};

// The test's own cupsd: every ticket on its queue, each job's PDF read back for its number.
class TCups_Queue : public TTicket_Printer {
public:
    explicit TCups_Queue(TPrivate_Cupsd& cupsd) : cupsd_(cupsd), queue_(cupsd.Add_Queue(u"Yard_Laser"_s)) {}
    QString Printer(int) const override { return queue_; }
    std::map<int, int> Prints() override
    {
        static const QRegularExpression number_re(u"\\b5\\d{3}\\b"_s);  // the first is the ticket's
        std::map<int, int> prints;
        for (const TPrivate_Cupsd::TJob& job : cupsd_.Printed_Jobs()) {
            const std::vector<TPdf_Page> pages = Read_Pdf(job.File);
            ++prints[pages.empty() ? 0 : number_re.match(pages[0].Text).captured(0).toInt()];
        }
        return prints;
    }

private:
    TPrivate_Cupsd& cupsd_;
    QString queue_;
};

// Where no cupsd can run: a PDF file per ticket ("T<n>.PDF"), a print being a file that appeared
// there whole (renamed into place).
class TPdf_Files : public TTicket_Printer {
public:
    explicit TPdf_Files(const QString& folder) : folder_(Made(folder)), events_(folder, IN_MOVED_TO | IN_CREATE) {}
    QString Printer(int terminal) const override { return folder_ + u"/T%1.PDF"_s.arg(terminal); }
    std::map<int, int> Prints() override
    {
        static const QRegularExpression name_re(u"^T(\\d+)\\.PDF$"_s);
        events_.Wait(QDeadlineTimer(0), [this](const QString& name) {
            if (const QRegularExpressionMatch m = name_re.match(name); m.hasMatch())
                ++prints_[First_Number - 1 + m.captured(1).toInt()];
            return false;
        });
        return prints_;
    }

private:
    static QString Made(const QString& folder)
    {
        QDir().mkpath(folder);
        return folder;
    }

    QString folder_;
    TFolder_Events events_;
    std::map<int, int> prints_;
};

// 200 temporary tickets like the demo's, each on a batch terminal of its own, and the service's
// INI: the ticket run every other cycle of 20 ms, the other jobs beyond the test's time.
void Prepare_Service(TDb_Env& env, const TTicket_Printer& printer)
{
    QString sql = Demo_Sql() + u"begin; create table TEMP_TEMPLATE as select * from ZU_SHD_TEMP;"_s;
    QByteArray keys;
    for (int t = 1; t <= Tickets; ++t) {
        if (t > 1)
            sql += u"update TEMP_TEMPLATE set SDT_DATE = %1, SDT_SHD_NUM = %2, SDT_REQ_BATCH_TERMINAL = %1;"
                   "insert into ZU_SHD_TEMP select * from TEMP_TEMPLATE;"_s.arg(t).arg(First_Number - 1 + t);
        sql += u"insert into ZU_BATCH_TERMINALS (BTT_PLANT, BTT_NUMBER, BTT_SHD_PRINTER) values (1, %1, 'T%1');"_s.arg(t);
        keys += u"T%1=%2\n"_s.arg(t).arg(printer.Printer(t)).toUtf8();
    }
    env.Exec_Raw(sql + u"drop table TEMP_TEMPLATE; commit;"_s);
    env.Disconnect();
    env.Write_Ini(env.Read_File(u"QV_WOLK.INI"_s) + "LOG_DRX_QV=" + env.Path(u"general.log"_s).toUtf8() +
                  "\nLOG_DRX_ERR=" + env.Path(u"err.log"_s).toUtf8() + "\nLOG_GRNT=" + env.Path(u"grnt.log"_s).toUtf8() +
                  "\nRep_Dir=" QV_SOURCE_DIR "/demo/reports\n"
                  "[CONCRETE]\nH_Timer=20\nFreq_do_Shd=1\nFreq_Activate_Orders=1000000\n"
                  "Freq_do_Import_export=1000000\nFreq_Check_Comm=1000000\nFreq_General=1000000\n" +
                  keys);
}

// The log line after which the kill comes, chosen by the seed: a ticket's start, a step inside
// its transaction, its transaction's end, or its print. Not the last ticket: its print ends the run.
QString Kill_Point(int seed)
{
    std::mt19937 random(seed);
    const int ticket = First_Number + std::uniform_int_distribution<int>(0, Tickets - 2)(random);
    const QStringList steps = {u"= 1/%1"_s.arg(ticket),  // "Init Prika: <row>= 1/<ticket>"
                               u"SHD CREATED: 1/%1"_s.arg(ticket), u"Update SDT_SHD_CREATED=T: 1/%1"_s.arg(ticket),
                               u"Printed: 1/%1"_s.arg(ticket)};
    return steps[std::uniform_int_distribution<int>(0, int(steps.size()) - 1)(random)];
}

}  // namespace

TEST(TicketPrintKill, EveryTicketIsBuiltOnceAndPrintedOnceAcrossAKill)
{
    TDb_Env env;
    TPrivate_Cupsd cupsd;
    std::unique_ptr<TTicket_Printer> printer;
    QString no_cupsd;
    if (cupsd.Start()) {
        printer = std::make_unique<TCups_Queue>(cupsd);
    } else {
        no_cupsd = cupsd.Skip_Reason();
        std::cout << "No private cupsd (" << no_cupsd.toStdString() << "): the tickets print into PDF files"
                  << std::endl;
        printer = std::make_unique<TPdf_Files>(env.Path(u"tickets"_s));
    }
    Prepare_Service(env, *printer);
    const int seed = Kill_Seed();
    const QString kill_at = Kill_Point(seed);
    RecordProperty("seed", seed);
    std::cout << "QV_KILL_SEED=" << seed << ": killed after \"" << kill_at.toStdString() << "\"" << std::endl;

    const bool reached = Kill_Service_After_Line(QStringLiteral(QV_WOLK_EXE), env.Ini_Path(), env.Dir(), u"grnt.log"_s,
                                                 kill_at, Timeout_Ms);
    ASSERT_TRUE(reached) << "no line \"" << kill_at.toStdString() << "\" in " << env.Path(u"grnt.log"_s).toStdString();
    const std::size_t printed_before = printer->Prints().size();
    // A ticket committed and not yet printed at the kill keeps its mark.
    env.Reconnect();
    const int pending = Sql_Value(u"select count(*) from ZU_SHD_PRINT_PENDING"_s).toInt();
    env.Disconnect();
    std::cout << printed_before << " tickets printed, " << pending << " print(s) pending at the kill" << std::endl;
    EXPECT_LT(printed_before, std::size_t(Tickets)) << "the kill came after the run";

    // The restart's run ends with the last ticket.
    TRun_Log second_log(env.Dir(), u"grnt.log"_s);
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(QV_WOLK_EXE), {env.Ini_Path()});
    ASSERT_TRUE(second.waitForStarted());
    const bool ended = second_log.Wait_For(u"Printed: 1/%1"_s.arg(First_Number + Tickets - 1), QDeadlineTimer(Timeout_Ms));
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(Timeout_Ms));
    EXPECT_TRUE(ended);

    const std::map<int, int> prints = printer->Prints();
    EXPECT_EQ(prints.size(), std::size_t(Tickets));
    std::map<int, int> not_once;
    for (const auto& [number, count] : prints)
        if (count != 1 || number < First_Number || number >= First_Number + Tickets) not_once[number] = count;
    EXPECT_TRUE(not_once.empty()) << "ticket " << not_once.begin()->first << " printed " << not_once.begin()->second
                                  << " times";
    env.Reconnect();
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHIP_DOCK where SHD_NUMBER between 5001 and 5200"_s).toInt(), Tickets);
    EXPECT_EQ(Sql_Value(u"select COR_LOAD_NUM from ZU_ORDERS where COR_PLANT = 1 and COR_NUMBER = 1001"_s).toInt(),
              Tickets);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHD_TEMP where SDT_SHD_NUM > 0"_s).toInt(), 0);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHD_PRINT_PENDING"_s).toInt(), 0);
    EXPECT_EQ(env.Read_Lines(u"err.log"_s).filter(u"Print Error"_s), QStringList());
    EXPECT_EQ(env.Read_Lines(u"grnt.log"_s).filter(u"->Print pending: "_s).size(), pending);
    // Checked on PDF files only: skipped, so that it does not pass for the queue it never reached.
    if (!no_cupsd.isEmpty())
        GTEST_SKIP() << "no private cupsd (" << no_cupsd.toStdString() << "): the tickets printed into PDF files";
}
