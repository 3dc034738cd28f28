// The exchange job's plant copies are on disk before their rows count as sent: each plant folder
// written in a step is synced once, and a row whose folder did not sync stays to send.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

// At each plant folder's sync the customers are still unsent and their files are in the folder;
// every file and every folder is synced once, the folder after its files; then all are marked.
TEST_F(ExchangeJob, PlantFoldersAreSyncedOnceBeforeTheRowsAreMarked)
{
    Seed_Customers(40, 44);
    QMap<QString, int> synced;  // path -> syncs
    QStringList order;
    Set_Folder_Sync_Fault([&](const QString& path) {
        ++synced[path];
        order << path;
        if (QFileInfo(path).isDir()) {
            EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = 0"), "5") << path.toStdString();
            EXPECT_EQ(QDir(path).entryList(QDir::Files).size(), 5) << path.toStdString();
        }
        return 0;
    });

    Run();

    EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "5");
    for (int plant : Comm_Plants) {
        EXPECT_EQ(synced.value(Xmt(plant)), 1) << plant;
        EXPECT_EQ(order.indexOf(Xmt(plant)), order.indexOf(Xmt(plant) + "/C44.XML") + 1) << plant;
        for (int code = 40; code <= 44; ++code)
            EXPECT_EQ(synced.value(Xmt(plant) + "/C" + QString::number(code) + ".XML"), 1) << plant << " " << code;
    }
    EXPECT_EQ(synced.size(), 3 * 6);  // nothing else: the staging folder needs no sync
}

// A sync that fails (the disk full when the data is written out, an I/O error on the folder)
// leaves every row that wrote into that folder to send, with one error line naming the folder
// and the file, however many runs it lasts; the other plants' rows of the same file go out.
// Once the folder syncs, the rows go out to that plant again and are marked.
TEST_F(ExchangeJob, FailedFolderSyncLeavesItsRowsToSend)
{
    struct TCase {
        const char* name;
        const char* failing;  // under plant 5's folder
        int error;
        const char* reason;
    };
    const TCase cases[] = {
        {.name = "full disk", .failing = "/C41.XML", .error = ENOSPC, .reason = "cannot sync "},
        {.name = "folder", .failing = "", .error = EIO, .reason = "cannot sync folder "},
    };
    Seed_Customers(40, 41);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int from = static_cast<int>(env.Error_Log().size());
        const QString failing = Xmt(5) + c.failing;
        Set_Folder_Sync_Fault([&](const QString& path) { return path == failing ? c.error : 0; });

        Run();
        Run();

        EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "0");
        const QStringList lines = env.Error_Log().mid(from).filter("Plant folder not synced");
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(c.reason + failing + ": ")) << lines[0].toStdString();

        Set_Folder_Sync_Fault(nullptr);
        for (int plant : Comm_Plants) Collect(plant);
        Run();

        EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "2");
        EXPECT_EQ(Collect(5), QStringList({"C40.XML", "C41.XML"}));
        env.Exec_Raw("update ZU_SUP_CUS set CST_XMT_STATUS = 0;");
        for (int plant : Comm_Plants) Collect(plant);
    }
}

// A broadcast file leaves the broadcast folder only once the plant folders it went to synced.
TEST_F(ExchangeJob, BroadcastFileStaysUntilThePlantFoldersSynced)
{
    QFile f(env.Path("comm/Xmt/NEWS.XML"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<DRXDb/>");
    f.close();
    bool present_at_sync = false;
    Set_Folder_Sync_Fault([&](const QString& path) {
        if (path == Xmt(12)) {
            present_at_sync = QFile::exists(env.Path("comm/Xmt/NEWS.XML"));
            return EIO;
        }
        return 0;
    });

    Run();

    EXPECT_TRUE(present_at_sync);
    EXPECT_TRUE(QFile::exists(env.Path("comm/Xmt/NEWS.XML")));
    Set_Folder_Sync_Fault(nullptr);
    Run();
    EXPECT_FALSE(QFile::exists(env.Path("comm/Xmt/NEWS.XML")));
    for (int plant : Comm_Plants) EXPECT_EQ(Collect(plant), QStringList{"NEWS.XML"}) << plant;
}

// A plant folder that goes away during a run takes no row with it: the rows already copied
// there and the ones after stay to send, and go out once the folder is back.
TEST_F(ExchangeJob, PlantFolderThatVanishesMidRunKeepsItsRowsToSend)
{
    Seed_Customers(40, 43);
    on_export = [this](const QString& name) {
        if (name == "C42.XML") QDir(Xmt(5)).removeRecursively();
    };

    Run();

    EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "0");
    EXPECT_GE(Errors_With("Plant folder not synced, its files stay to send: " + Xmt(5)), 1);
    for (int plant : {3, 12}) EXPECT_EQ(Collect(plant).size(), 4) << plant;

    on_export = nullptr;
    Make_Folders();
    Run();

    EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "4");
    EXPECT_EQ(Collect(5).size(), 4);
}

// Plant folders in other letters on disk, or a link to a folder elsewhere, are the folders that
// are written and synced: the rows are marked once the files are there.
TEST_F(ExchangeJob, PlantFolderInOtherLettersOrBehindALinkIsSynced)
{
    Seed_Customers(40, 40);
    QDir(Xmt(5)).removeRecursively();
    QDir().mkpath(env.Path("comm/P5/xmt"));
    QDir(Xmt(12)).removeRecursively();
    QDir().mkpath(env.Path("elsewhere/out12"));
    ASSERT_TRUE(QFile::link(env.Path("elsewhere/out12"), Xmt(12)));
    QStringList folders;
    Set_Folder_Sync_Fault([&](const QString& path) {
        if (QFileInfo(path).isDir()) folders << path;
        return 0;
    });

    Run();

    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "-1");
    folders.sort();
    EXPECT_EQ(folders, QStringList({Xmt(12), Xmt(3), env.Path("comm/P5/xmt")}));
    EXPECT_TRUE(QFile::exists(env.Path("comm/P5/xmt/C40.XML")));
    EXPECT_TRUE(QFile::exists(env.Path("elsewhere/out12/C40.XML")));
}

}  // namespace
