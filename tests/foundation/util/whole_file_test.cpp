#include "foundation/util/whole_file.h"

#include "foundation/util/drx_error.h"

#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The system's text of an errno, in the language the process runs in.
QString System_Text(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

class WholeFile : public ::testing::Test {
protected:
    ~WholeFile() override
    {
        Set_Whole_File_Fault(nullptr);
        Set_Folder_Sync_Fault(nullptr);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    void Write(const QString& name, const QByteArray& content) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray Read(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every entry of the folder, hidden ones included.
    QStringList Entries(const QString& folder = {}) const
    {
        return QDir(folder.isEmpty() ? dir.path() : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
};

TEST_F(WholeFile, WriteAndCopyReplaceTheTargetAndLeaveNothingBeside)
{
    Write(u"A.XML"_s, "old");
    Write(u"src.bin"_s, QByteArray(200000, 'z'));  // more than one chunk
    QString error;

    ASSERT_TRUE(Write_File_Whole(Path(u"A.XML"_s), "new", error)) << error.toStdString();
    ASSERT_TRUE(Copy_File_Whole(Path(u"src.bin"_s), Path(u"B.XML"_s), error)) << error.toStdString();

    EXPECT_EQ(Read(u"A.XML"_s), "new");
    EXPECT_EQ(Read(u"B.XML"_s), QByteArray(200000, 'z'));
    EXPECT_EQ(Entries(), (QStringList{u"A.XML"_s, u"B.XML"_s, u"src.bin"_s}));
}

// A write that fails leaves the target as it was (or absent) and no partial file: a full disk
// (through the seam), a producer that raises, a folder that is not there, a source missing.
TEST_F(WholeFile, FailedWriteLeavesTheFolderAsItWas)
{
    struct TCase {
        const char* name;
        std::function<bool(const QString& target, QString& error)> write;
        TWhole_File_Fault fault = {};
        int reason;  // errno
    };
    const auto write = [](const QString& target, QString& error) {
        return Write_File_Whole(target, QByteArray(10000, 'n'), error);
    };
    const TCase cases[] = {
        {.name = "full disk", .write = write, .fault = [](const QString&) { return ENOSPC; },
         .reason = ENOSPC},
        {.name = "full disk in a copy",
         .write = [this](const QString& target, QString& error) {
             return Copy_File_Whole(Path(u"src.bin"_s), target, error);
         },
         .fault = [](const QString&) { return ENOSPC; },
         .reason = ENOSPC},
        {.name = "missing source",
         .write = [this](const QString& target, QString& error) {
             return Copy_File_Whole(Path(u"nothing.bin"_s), target, error);
         },
         .reason = ENOENT},
    };
    Write(u"src.bin"_s, QByteArray(10000, 's'));
    for (const QString& target : {u"A.XML"_s, u"NEW.XML"_s}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + target.toStdString());
            Write(u"A.XML"_s, "old");
            Set_Whole_File_Fault(c.fault);
            QString error;

            EXPECT_FALSE(c.write(Path(target), error));

            EXPECT_TRUE(error.endsWith(System_Text(c.reason))) << error.toStdString();
            EXPECT_EQ(Read(u"A.XML"_s), "old");
            EXPECT_EQ(Entries(), (QStringList{u"A.XML"_s, u"src.bin"_s}));
        }
    }

    Set_Whole_File_Fault([](const QString&) -> int { throw EDrxError(u"save broke"_s); });
    QString error;
    EXPECT_THROW(Write_File_Whole(Path(u"A.XML"_s), "new", error), EDrxError);
    EXPECT_EQ(Read(u"A.XML"_s), "old");
    EXPECT_EQ(Entries(), (QStringList{u"A.XML"_s, u"src.bin"_s}));

    Set_Whole_File_Fault(nullptr);
    EXPECT_FALSE(Write_File_Whole(Path(u"gone/A.XML"_s), "new", error));
    EXPECT_FALSE(QFile::exists(Path(u"gone"_s)));
}

// A file system that is really full: the write fails and leaves no empty file.
TEST_F(WholeFile, FullFileSystemLeavesNoEmptyFile)
{
    ASSERT_TRUE(QDir().mkpath(Path(u"full"_s)));
    TFull_Disk disk(Path(u"full"_s));
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here; the seam case covers the full disk";
    QString error;

    EXPECT_FALSE(Write_File_Whole(Path(u"full/C40.XML"_s), QByteArray(5000, 'c'), error));

    EXPECT_TRUE(error.endsWith(System_Text(ENOSPC))) << error.toStdString();
    EXPECT_EQ(Entries(Path(u"full"_s)), QStringList{QString::fromLatin1(TFull_Disk::Filler_Name)});
    disk.Free();
    EXPECT_TRUE(Write_File_Whole(Path(u"full/C40.XML"_s), QByteArray(5000, 'c'), error)) << error.toStdString();
    EXPECT_EQ(Read(u"full/C40.XML"_s).size(), 5000);
}

// A partial file left by an earlier process of the same number (killed mid-write) does not
// make a later write under that name fail: the write takes another name and the leftover stays.
TEST_F(WholeFile, LeftoverPartialFileBlocksNoWrite)
{
    QString partial;
    Set_Whole_File_Fault([this, &partial](const QString&) {
        partial = Entries().filter(u".part"_s).value(0);
        return 0;
    });
    QString error;
    ASSERT_TRUE(Write_File_Whole(Path(u"A.XML"_s), "first", error)) << error.toStdString();
    Set_Whole_File_Fault(nullptr);
    const qsizetype dash = partial.lastIndexOf(u'-');
    ASSERT_GT(dash, 0) << partial.toStdString();
    const int used = partial.mid(dash + 1).chopped(5).toInt();
    const QString next = partial.left(dash + 1) + QString::number(used + 1) + u".part"_s;
    Write(next, "left by a killed write");

    EXPECT_TRUE(Write_File_Whole(Path(u"A.XML"_s), "second", error)) << error.toStdString();

    EXPECT_EQ(Read(u"A.XML"_s), "second");
    EXPECT_EQ(Entries(), (QStringList{next, u"A.XML"_s}));
}

// Within a deferred scope a write is in place at once and waits for its folder's sync: the
// files first, then the folder, once; a failure names the file or the folder, a file its reader
// already took needs no sync, and the folder's files are forgotten either way. Staging writes
// inside (unsynced) are not noted.
TEST_F(WholeFile, DeferredWritesAreSyncedOncePerFolder)
{
    struct TCase {
        const char* name;
        const char* failing;  // path under the folder that the seam fails ("" the folder)
        bool remove_file;     // its reader took x.XML before the sync
        bool remove_folder;
        const char* error;    // expected start of the reason, with the path; empty: synced
    };
    const TCase cases[] = {
        {.name = "synced", .failing = nullptr, .remove_file = false, .remove_folder = false, .error = ""},
        {.name = "taken before", .failing = nullptr, .remove_file = true, .remove_folder = false, .error = ""},
        {.name = "disk full", .failing = "/y.XML", .remove_file = false, .remove_folder = false,
         .error = "cannot sync out/y.XML: "},
        {.name = "folder fails", .failing = "", .remove_file = false, .remove_folder = false,
         .error = "cannot sync folder out: "},
        {.name = "folder gone", .failing = nullptr, .remove_file = false, .remove_folder = true,
         .error = "cannot sync folder out: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"out"_s));
        const QString folder = Path(u"out"_s);
        QStringList synced;
        Set_Folder_Sync_Fault([&](const QString& path) {
            synced << path;
            return c.failing && path == folder + QString::fromLatin1(c.failing) ? ENOSPC : 0;
        });
        TDeferred_Sync_Scope scope;
        QString error;
        ASSERT_TRUE(Write_File_Whole(folder + u"/x.XML"_s, "x", error)) << error.toStdString();
        ASSERT_TRUE(Copy_File_Whole(folder + u"/x.XML"_s, folder + u"/y.XML"_s, error)) << error.toStdString();
        {
            TUnsynced_Writes_Scope staging;
            ASSERT_TRUE(Write_File_Whole(Path(u"staged.XML"_s), "s", error));
        }
        EXPECT_EQ(Read(u"out/y.XML"_s), "x");
        EXPECT_EQ(scope.Take_Written_Folders(), QSet<QString>{folder});
        EXPECT_EQ(scope.Take_Written_Folders(), QSet<QString>());
        EXPECT_EQ(scope.Unsynced_Folders(), QStringList{folder});
        if (c.remove_file) QFile::remove(folder + u"/x.XML"_s);
        if (c.remove_folder) QDir(folder).removeRecursively();

        const bool ok = scope.Sync_Folder(folder + u'/', error);

        EXPECT_EQ(ok, !*c.error);
        if (ok) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(synced, QStringList({folder + u"/x.XML"_s, folder + u"/y.XML"_s, folder}));
        } else {
            const QString expected = QString::fromLatin1(c.error).replace(u"out"_s, folder);
            EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
            EXPECT_FALSE(error.section(u": "_s, -1).isEmpty()) << error.toStdString();  // the system's reason
        }
        EXPECT_EQ(scope.Unsynced_Folders(), QStringList());
        QDir(folder).removeRecursively();
    }
}

TEST(WholeFileName, PartialNamesAreThoseOfWritesInProgress)
{
    const struct {
        const char* name;
        bool partial;
    } cases[] = {
        {.name = ".C40.XML.123-1.part", .partial = true},
        {.name = ".x.PART", .partial = true},
        {.name = "C40.XML", .partial = false},
        {.name = ".C40.XML", .partial = false},
        {.name = "C40.part", .partial = false},
        {.name = ".part", .partial = false},
    };
    for (const auto& c : cases) EXPECT_EQ(Is_Partial_File_Name(QString::fromLatin1(c.name)), c.partial) << c.name;
}

}  // namespace
