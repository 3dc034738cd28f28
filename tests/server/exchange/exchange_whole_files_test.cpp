// The exchange job's files appear whole: a failed write leaves nothing, a missing or full folder is retried.

#include "tests/server/exchange/exchange_job_fixture.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

// With the real export, a write that fails straight into a plant's folder or into the
// broadcast folder leaves no file there (neither the target nor a temporary one), the row stays
// to send, and the broadcast that follows copies nothing.
TEST_F(ExchangeJob, FailedWriteLeavesNothingForAPlantOrTheBroadcast)
{
    const auto engine = Use_Real_Temp_Ticket_Export();
    env.Exec_Raw("insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT) "
                 "values (4, 5001, 12, 0);");
    struct TCase {
        const char* name;
        TWhole_File_Fault fault;
    };
    const TCase cases[] = {
        {.name = "full folder", .fault = [](const QString&) { return ENOSPC; }},
        {.name = "save raises", .fault = [](const QString&) -> int { throw EDrxError("save broke"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Whole_File_Fault(c.fault);

        EXPECT_FALSE(Export_Xml_By_Def(Sdt_Def, {"4", "5001"}, Broadcast_Folder(main.Comm_Dir), "P4_5001.XML"));
        Run();  // the temporary ticket straight into plant 12's folder

        EXPECT_EQ(Entries(env.Path("comm/Xmt")), QStringList());
        EXPECT_EQ(Entries(Xmt(12)), QStringList());
        EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "0");

        Set_Whole_File_Fault(nullptr);
        Run();  // the broadcast that follows has nothing to send

        for (int plant : {3, 5}) EXPECT_EQ(Entries(Xmt(plant)), QStringList()) << plant;
        EXPECT_EQ(Entries(Xmt(12)), QStringList{"P4_5001.XML"});
        EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "-1");
        env.Exec_Raw("update ZU_SHD_TEMP set SDT_SHD_PLANT = 0;");
        Clear_Plant_Folders();
    }
}

// A temporary ticket that the real export cannot place in its plant's folder is reported once,
// not at every run, and goes out once the plant takes files again.
TEST_F(ExchangeJob, TempTicketForAFullPlantFolderIsReportedOnce)
{
    const auto engine = Use_Real_Temp_Ticket_Export();
    env.Exec_Raw("insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT) "
                 "values (4, 5001, 12, 0);");
    Set_Whole_File_Fault([this](const QString& target) { return target.startsWith(Xmt(12)) ? ENOSPC : 0; });

    for (int i = 0; i < 3; ++i) Run();

    EXPECT_EQ(Errors_With("P4_5001"), 1) << env.Error_Log().join('\n').toStdString();
    EXPECT_EQ(Entries(Xmt(12)), QStringList());
    EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "0");

    Set_Whole_File_Fault(nullptr);
    Run();
    EXPECT_EQ(Collect(12), QStringList{"P4_5001.XML"});
    EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "-1");
}

// A plant folder on a full file system takes no file: no customer is marked sent and no empty
// or partial file stays there; the other plants have theirs, and once there is space again
// every customer goes out whole. A small tmpfs where one can be mounted, and the write seam.
TEST_F(ExchangeJob, FullPlantFolderMarksNoCustomerSentAndKeepsNoEmptyFile)
{
    Seed_Customers(40, 44);
    for (const bool real_disk : {false, true}) {
        SCOPED_TRACE(real_disk ? "tmpfs" : "seam");
        std::unique_ptr<TFull_Disk> disk;
        if (real_disk) {
            disk = std::make_unique<TFull_Disk>(Xmt(5));
            if (!disk->Mounted()) continue;  // the seam case stands for it
        } else {
            Set_Whole_File_Fault([this](const QString& target) { return target.startsWith(Xmt(5)) ? ENOSPC : 0; });
        }

        Run();

        EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "0");
        QStringList left = Entries(Xmt(5));
        left.removeAll(TFull_Disk::Filler_Name);
        EXPECT_EQ(left, QStringList());
        for (int plant : {3, 12}) EXPECT_EQ(Collect(plant).size(), 5) << plant;

        if (disk) disk->Free();
        Set_Whole_File_Fault(nullptr);
        Run();

        EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "5");
        for (int code = 40; code <= 44; ++code)
            EXPECT_EQ(QFile(Xmt(5) + "/C" + QString::number(code) + ".XML").size(), 8) << code;
        for (int plant : {3, 12}) EXPECT_EQ(Collect(plant), QStringList()) << plant;
        Collect(5);
        env.Exec_Raw("update ZU_SUP_CUS set CST_XMT_STATUS = 0;");
    }
}

// A plant folder that is missing: the retry goes only to that plant, the others receive the
// file once; its failure is one error line per row however many runs it lasts, and again once
// the plant took a file and then failed. A request file is not sent again to the plants that
// took it, and the request runs once every plant has it.
TEST_F(ExchangeJob, MissingPlantFolderIsRetriedThereAloneAndReportedOnce)
{
    env.Exec_Raw("insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) "
                 "values (77, 0, 2011, '40');");
    Seed_Customers(40, 40);
    QDir(Xmt(5)).removeRecursively();
    const int errors_before = static_cast<int>(env.Error_Log().size());
    QStringList to_3;
    for (int i = 0; i < 3; ++i) {
        Run();
        to_3 += Collect(3);
        Collect(12);
        clock.Advance_Secs(3);  // a request file of another name in each run
    }

    ASSERT_EQ(to_3.size(), 2) << to_3.join(',').toStdString();
    EXPECT_EQ(to_3.filter("C40.XML").size(), 1);
    EXPECT_EQ(to_3.filter(QRegularExpression("^R77_.*\\.XML$")).size(), 1);
    EXPECT_EQ(Errors_With("kept for the next run: C40.XML", errors_before), 1);
    EXPECT_EQ(Errors_With("kept for the next run: R77_", errors_before), 1);
    EXPECT_EQ(Errors_With("P5", errors_before), 2);
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "0");
    EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "1");

    Make_Folders();
    Run();
    EXPECT_EQ(Collect(3), QStringList());
    const QStringList to_5 = Collect(5);
    EXPECT_EQ(to_5.size(), 2);
    EXPECT_TRUE(to_5.contains("C40.XML"));
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "-1");
    EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "0");

    // Plant 5 took files: a new failure of it is reported again, and everyone gets the file.
    QDir(Xmt(5)).removeRecursively();
    env.Exec_Raw("update ZU_SUP_CUS set CST_XMT_STATUS = 0;");
    Run();
    EXPECT_EQ(Errors_With("kept for the next run: C40.XML", errors_before), 2);
    EXPECT_EQ(Collect(3), QStringList{"C40.XML"});
}

// A row whose content changed while a plant could not take it goes to every plant again.
TEST_F(ExchangeJob, ChangedRowWhileAPlantFailsGoesToEveryPlantAgain)
{
    Seed_Customers(40, 40);
    QDir(Xmt(5)).removeRecursively();
    Run();
    EXPECT_EQ(Collect(3), QStringList{"C40.XML"});
    Run();
    EXPECT_EQ(Collect(3), QStringList());

    content["C40.XML"] = "<DRXDb><NEW/></DRXDb>";
    Run();
    EXPECT_EQ(Collect(3), QStringList{"C40.XML"});
    EXPECT_EQ(env.Read_File("comm/P12/XMT/C40.XML"), "<DRXDb><NEW/></DRXDb>");
}

}  // namespace
