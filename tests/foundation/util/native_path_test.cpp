#include "foundation/util/native_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(NativePath, BackSlashesAndDrivePrefix)
{
    EXPECT_EQ(Native_Path(QStringLiteral("C:\\vorn\\ini\\vorn.ini")), "/vorn/ini/vorn.ini");
    EXPECT_EQ(Native_Path(QStringLiteral("d:\\x")), "/x");
    EXPECT_EQ(Native_Path(QStringLiteral("rel\\a.txt")), "rel/a.txt");
    EXPECT_EQ(Native_Path(QStringLiteral("/already/fine")), "/already/fine");
    EXPECT_EQ(Native_Path(QString()), "");
}

TEST(NativePath, ResolvesEachPartWithoutRegardToCase)
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath(QStringLiteral("P1/XMT"));
    QFile f(tmp.filePath(QStringLiteral("P1/XMT/Ready.XML")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(Resolve_Path(tmp.path() + "/p1/xmt/READY.xml"), tmp.path() + "/P1/XMT/Ready.XML");
    // A missing part keeps the given spelling, and so does everything after it.
    EXPECT_EQ(Resolve_Path(tmp.path() + "/p1/Rcv/a.txt"), tmp.path() + "/P1/Rcv/a.txt");
    EXPECT_TRUE(File_Exists(tmp.path() + "\\P1\\xmt\\ready.xml"));
    EXPECT_TRUE(Force_Directories(tmp.path() + "/p1/xmt/Sub"));
    EXPECT_TRUE(QDir(tmp.path() + "/P1/XMT/Sub").exists());
    EXPECT_FALSE(QDir(tmp.path() + "/p1").exists());
}

// A path that names an entry as written comes back as written; one that does not is walked
// part by part. "." and ".." stay where they stand, a link is a part like any other.
TEST(NativePath, ResolvedPathsWithDotsLinksAndSlashes)
{
    QTemporaryDir tmp;
    const QString t = tmp.path();
    QDir(t).mkpath(QStringLiteral("P1/XMT"));
    QFile f(t + "/P1/XMT/Ready.XML");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::link(t + "/P1", t + "/Link"));
    ASSERT_TRUE(QFile::link(t + "/nowhere", t + "/Gone"));
    struct TCase {
        const char* given;
        const char* resolved;
    };
    const TCase cases[] = {
        {.given = "/P1/./XMT/../XMT/Ready.XML", .resolved = "/P1/./XMT/../XMT/Ready.XML"},
        {.given = "/p1/./xmt/../XMT/ready.xml", .resolved = "/P1/./XMT/../XMT/Ready.XML"},
        {.given = "/P1/XMT/", .resolved = "/P1/XMT/"},
        {.given = "/p1/xmt/", .resolved = "/P1/XMT/"},
        {.given = "/Link/XMT/Ready.XML", .resolved = "/Link/XMT/Ready.XML"},
        {.given = "/link/xmt/ready.xml", .resolved = "/Link/XMT/Ready.XML"},
        {.given = "//P1//XMT/Ready.XML", .resolved = "/P1/XMT/Ready.XML"},
        {.given = "/gone", .resolved = "/Gone"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Resolve_Path(t + c.given), t + c.resolved) << c.given;
    // The same within a scope that lists each folder once.
    TPath_Cache_Scope scope;
    for (const TCase& c : cases) EXPECT_EQ(Resolve_Path(t + c.given), t + c.resolved) << "in a scope: " << c.given;
}

// Within a scope a folder's listing is taken once: a file that the scope is told of is found in
// other letters, one it is told is gone is not; a name that exists as written is always found.
TEST(NativePath, ScopeKeepsEachFolderListingWhatItIsTold)
{
    QTemporaryDir tmp;
    const QString t = tmp.path();
    QDir(t).mkpath(QStringLiteral("P1/XMT"));
    auto touch = [&t](const QString& name) {
        QFile f(t + "/P1/XMT/" + name);
        return f.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(touch("c40.xml"));
    TPath_Cache_Scope scope;
    EXPECT_EQ(Resolve_Path(t + "\\p1\\xmt\\C40.XML"), t + "/P1/XMT/c40.xml");

    ASSERT_TRUE(touch("C41.XML"));
    EXPECT_EQ(Resolve_Path(t + "/p1/xmt/C41.XML"), t + "/P1/XMT/C41.XML");  // as written
    Note_Path_Added(t + "/P1/XMT/C41.XML");
    EXPECT_EQ(Resolve_Path(t + "/p1/xmt/c41.xml"), t + "/P1/XMT/C41.XML");

    ASSERT_TRUE(QFile::remove(t + "/P1/XMT/c40.xml"));
    Note_Path_Removed(t + "/P1/XMT/c40.xml");
    EXPECT_EQ(Resolve_Path(t + "/p1/xmt/C40.XML"), t + "/P1/XMT/C40.XML");
    // A folder that appears later is found then.
    EXPECT_EQ(Resolve_Path(t + "/p1/rcv/a.txt"), t + "/P1/rcv/a.txt");
    QDir(t).mkpath(QStringLiteral("P1/RCV"));
    EXPECT_EQ(Resolve_Path(t + "/p1/rcv/a.txt"), t + "/P1/RCV/a.txt");
}

// A kept folder is resolved once: within a scope it is taken as found without a look at the
// disk, in the next scope checked again, and resolved again once it is gone.
TEST(NativePath, KeptFolderIsCheckedOncePerScopeAndResolvedAgainWhenGone)
{
    QTemporaryDir tmp;
    const QString t = tmp.path();
    QDir(t).mkpath(QStringLiteral("P1/Xmt"));
    bool exists = false;
    {
        TPath_Cache_Scope scope;
        EXPECT_EQ(Resolve_Kept_Folder(t + "\\p1\\XMT\\", &exists), t + "/P1/Xmt/");
        EXPECT_TRUE(exists);
        ASSERT_TRUE(QDir(t).rename(QStringLiteral("P1/Xmt"), QStringLiteral("P1/xmt")));
        EXPECT_EQ(Resolve_Kept_Folder(t + "\\p1\\XMT\\", &exists), t + "/P1/Xmt/");  // as found in this scope
        EXPECT_EQ(Resolve_Path(t + "/p1/XMT/a.xml"), t + "/P1/Xmt/a.xml");
    }
    {
        TPath_Cache_Scope scope;
        EXPECT_EQ(Resolve_Kept_Folder(t + "/p1/XMT", &exists), t + "/P1/xmt");
        EXPECT_TRUE(exists);
    }
    ASSERT_TRUE(QDir(t + "/P1/xmt").removeRecursively());
    EXPECT_EQ(Resolve_Kept_Folder(t + "/p1/XMT/", &exists), t + "/P1/XMT/");
    EXPECT_FALSE(exists);
}

// With a look, a kept folder is stat'ed at each call, also within a scope, and the stat is given
// back: a folder gone is told at once.
TEST(NativePath, KeptFolderLookIsTakenAtEachCallAndGivenBack)
{
    QTemporaryDir tmp;
    const QString t = tmp.path();
    QDir(t).mkpath(QStringLiteral("P1/Rcv"));
    bool exists = false;
    TFolder_Stat look;
    {
        TPath_Cache_Scope scope;
        EXPECT_EQ(Resolve_Kept_Folder(t + "\\p1\\RCV\\", &exists, &look), t + "/P1/Rcv/");
        EXPECT_TRUE(exists);
        EXPECT_TRUE(look.dir);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(t + "/P1/Rcv").constData(), &st), 0);
        EXPECT_EQ(look.st.st_ino, st.st_ino);
        EXPECT_EQ(Resolve_Kept_Folder(t + "\\p1\\RCV\\", &exists), t + "/P1/Rcv/");  // checked in this scope
        ASSERT_TRUE(QDir(t).rename(QStringLiteral("P1/Rcv"), QStringLiteral("P1/rcv")));
        Resolve_Kept_Folder(t + "\\p1\\RCV\\", &exists, &look);
        EXPECT_FALSE(exists);
        EXPECT_FALSE(look.dir);
    }
    EXPECT_EQ(Resolve_Kept_Folder(t + "\\p1\\RCV\\", &exists, &look), t + "/P1/rcv/");
    EXPECT_TRUE(exists);
    EXPECT_TRUE(look.dir);
}

TEST(NativePath, FileNameParts)
{
    EXPECT_EQ(Extract_File_Path(QStringLiteral("/a/b/c.txt")), "/a/b/");
    EXPECT_EQ(Extract_File_Name(QStringLiteral("/a/b/c.txt")), "c.txt");
    EXPECT_EQ(Change_File_Ext(QStringLiteral("/a/b.d/QV_WOLK"), QStringLiteral(".INI")), "/a/b.d/QV_WOLK.INI");
    EXPECT_EQ(Change_File_Ext(QStringLiteral("/a/x.exe"), QStringLiteral(".INI")), "/a/x.INI");
}

// Links are followed before the test, the folder's own as well as the file's.
TEST(NativePath, InsideAFolderOnceLinksAreFollowed)
{
    QTemporaryDir tmp;
    const QString t = tmp.path();
    QDir(t).mkpath(QStringLiteral("rep/sub"));
    for (const char* name : {"/rep/sub/in.png", "/out.png"}) {
        QFile f(t + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(t + "/out.png", t + "/rep/away.png"));
    ASSERT_TRUE(QFile::link(t + "/rep/sub/in.png", t + "/rep/near.png"));
    ASSERT_TRUE(QFile::link(t + "/rep", t + "/alias"));
    const struct {
        const char* path;
        const char* folder = "/rep";
        bool inside;
    } cases[] = {
        {.path = "/rep/sub/in.png", .inside = true},
        {.path = "/rep/SUB/IN.png", .inside = true},
        {.path = "/rep/near.png", .inside = true},
        {.path = "/alias/sub/in.png", .inside = true},
        {.path = "/rep/sub/in.png", .folder = "/alias/", .inside = true},
        {.path = "/rep/away.png", .inside = false},
        {.path = "/rep/../out.png", .inside = false},
        {.path = "/out.png", .inside = false},
        {.path = "/rep/missing.png", .inside = false},
        {.path = "/rep", .inside = false},
        {.path = "/rep/sub/in.png", .folder = "/missing", .inside = false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_Inside_Folder(t + c.path, t + c.folder), c.inside) << c.path << " in " << c.folder;
}
