/*
 * Checks the cleaning of number texts, date and time digits, mask matching and, at greatest
 * length, the search for files that are ready to be taken from a folder. Readiness depends on a
 * file's age, so the tests stamp files with Make_File and move a TManual_Clock instead of waiting.
 * The FindReadyFile tests share one folder layout; the HasReadyFile tests build their own and call
 * twice with a change in between, to see whether a remembered answer still holds.
 */
#include "foundation/util/general_routines.h"

#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include "tests/support/temp_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <vector>

// A minus counts only at the start, and a leading "$" lets capital hex digits through: "$1a-F.2"
// loses the small a and the inner minus and gives "$1F.2". The separator in force decides what a
// float keeps, so with a comma the point in "-1.234,5" goes.
TEST(GeneralRoutines, CleanNumberTexts)
{
    TTemp_Env env;
    struct {
        bool as_float;
        char separator;
        const char* text;
        const char* clean;
    } cases[] = {
        {true, '.', "$1a-F.2", "$1F.2"},
        {true, ',', "12 345,6 kg", "12345,6"},
        {true, ',', "-1.234,5", "-1234,5"},
        {false, '.', "-12.5", "-125"},
        {false, '.', "$1F.2", "$1F2"},
        {false, '.', "x$12", "12"},  // "$" counts only at the start
        {true, '.', "", ""},
    };
    for (const auto& c : cases) {
        Format_Settings().DecimalSeparator = QLatin1Char(c.separator);
        EXPECT_EQ(c.as_float ? Clean_Float_Str(c.text) : Clean_Int_Str(c.text), QString(c.clean)) << c.text;
    }
}

// An empty format gives bare digits, but the year is not padded: 987 gives "9871125", seven digits
// instead of eight. A time stripped of its day falls on day 0, 30 December 1899, hence "1899 07".
TEST(GeneralRoutines, DateAndTimeDigits)
{
    TTemp_Env env;
    const TDateTime dt = Encode_Date_Time(2025, 3, 5, 7, 4, 9);
    struct {
        bool date;
        const char* format;
        TDateTime value;
        const char* text;
    } cases[] = {
        {true, "", dt, "20250305"},
        {true, "", Encode_Date(987, 11, 25), "9871125"},
        {true, "yyyy-mm-dd", dt, "2025-03-05"},
        {false, "", dt, "070409"},
        {false, "", Encode_Time(23, 59, 59), "235959"},
        {false, "hh:nn", dt, "07:04"},
        {false, "yyyy hh", dt, "1899 07"},  // only the time of day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.date ? Format_Date_Digits(c.format, c.value) : Format_Time_Digits(c.format, c.value),
                  QString(c.text))
            << c.format << " " << c.text;
    }
}

// The mask is compared with the start of the text: "A?C" accepts "ABCD" because what follows is
// not looked at, and refuses "AB" because a character is missing. An empty mask accepts
// everything. Case counts here, unlike in the file masks below.
TEST(GeneralRoutines, MatchMask)
{
    struct TCase {
        const char* mask;
        const char* text;
        bool want;
    };
    const std::vector<TCase> cases = {
        {.mask = "A?C", .text = "ABCD", .want = true}, {.mask = "A?C", .text = "AB", .want = false},
        {.mask = "", .text = "XYZ", .want = true},     {.mask = "", .text = "", .want = true},
        {.mask = "A?C", .text = "AXD", .want = false}, {.mask = "a?c", .text = "ABC", .want = false},
        {.mask = "???", .text = "123", .want = true},
    };
    for (const TCase& c : cases) EXPECT_EQ(Match_Mask(c.mask, c.text), c.want) << c.mask << " / " << c.text;
}

namespace {

// A file of one byte with the given time.
void Make_File(const QString& path, TDateTime modified)
{
    QFile f(path);
    // A failed assertion returns from this helper only; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();  // a later flush would stamp the file again
    ASSERT_TRUE(f.setFileTime(To_QDateTime(modified), QFileDevice::FileModificationTime));
}

}  // namespace

// Gives each test a folder Rcv with files of known age: 10 seconds for old1.xml and OLD2.XML, a
// day for note.txt, plainname and ABCD, half a second for fresh.xml. The clock stands an hour
// after SUBDIR1 was made, so that folder is old enough to be listed.
class FindReadyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(env.Dir()).mkpath("Rcv/SUBDIR1"));
        // The folder's own time stamp is real; the clock stands well after it.
        const TDateTime now = From_QDateTime(QFileInfo(env.Path("Rcv/SUBDIR1")).lastModified()) + 1.0 / 24;
        clock.Set(now);
        Touch("old1.xml", now - 10 / Secs_Per_Day);
        Touch("OLD2.XML", now - 10 / Secs_Per_Day);
        Touch("note.txt", now - 1);
        Touch("plainname", now - 1);
        Touch("ABCD", now - 1);
        Touch("fresh.xml", now - 0.5 / Secs_Per_Day);
    }

    void Touch(const QString& name, TDateTime modified) { Make_File(env.Path("Rcv/" + name), modified); }

    // The folder as the system writes it: a Windows path in another case.
    QString Windows_Folder() const
    {
        // The folder on disk is Rcv, so each call made with this path also depends on the drive,
        // the back slashes and the case being resolved.
        return "C:" + QString(env.Dir()).replace('/', '\\') + "\\RCV\\";
    }

    TTemp_Env env;
    TManual_Clock clock{0};
};

TEST_F(FindReadyFile, ReadyNamesByMask)
{
    // Names come back in one string, joined by commas and sorted without regard to case. "*.*"
    // also takes plainname, which has no dot, but leaves out the folder SUBDIR1, which the empty
    // mask lists. ABCD is left out even under its own name, though it is a day old.
    struct {
        const char* mask;
        const char* names;
    } cases[] = {
        {"*.xml", "old1.xml,OLD2.XML"},
        {"O?D*", "old1.xml,OLD2.XML"},
        {"*.*", "note.txt,old1.xml,OLD2.XML,plainname"},
        {"", "note.txt,old1.xml,OLD2.XML,plainname,SUBDIR1"},
        {"ABCD", ""},
        {"*.doc", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Find_Ready_File(Windows_Folder(), c.mask), QString(c.names)) << c.mask;
}

// A file still being written under its partial name is not ready, however old; a dot name
// of another kind is an ordinary name.
TEST_F(FindReadyFile, FileBeingWrittenIsNotReady)
{
    Touch(".old3.xml.77-1.part", clock.Get() - 1);
    Touch(".hidden.xml", clock.Get() - 1);
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), "*.*"), ".hidden.xml,note.txt,old1.xml,OLD2.XML,plainname");
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), ""), ".hidden.xml,note.txt,old1.xml,OLD2.XML,plainname,SUBDIR1");
}

TEST_F(FindReadyFile, AnyReadyFileStopsAtTheFirst)
{
    // "f*" fits fresh.xml alone, which is too young: the age rule holds here as well.
    const struct {
        const char* mask;
        bool any;
    } cases[] = {
        {.mask = "*.xml", .any = true}, {.mask = "*.doc", .any = false}, {.mask = "f*", .any = false}};
    for (const auto& c : cases) EXPECT_EQ(Has_Ready_File(Windows_Folder(), c.mask), c.any) << c.mask;
    EXPECT_FALSE(Has_Ready_File(Windows_Folder() + "NOWHERE\\", "*.xml"));
    Touch(".old3.xml.77-1.part", clock.Get() - 1);
    // The mask fits the partial name and the file is a day old, so it is the form of the name that
    // keeps it out.
    EXPECT_FALSE(Has_Ready_File(Windows_Folder(), "*.part"));
}

// The ready file found last answers while it is still that ready file; any change to it
// lists the folder again.
TEST(HasReadyFile, FileFoundLastAnswersUntilItChanges)
{
    // The step in between runs after a first call has found old1.xml, so the second call shows
    // whether the remembered file is checked again. With the clock 60 seconds back, a file that
    // was 10 seconds old is stamped 50 seconds ahead of it and is no longer ready.
    const struct TCase {
        const char* name;
        std::function<void(const QString& folder, TManual_Clock& clock)> between;
        bool any;
    } cases[] = {
        {.name = "unchanged", .between = [](const QString&, TManual_Clock&) {}, .any = true},
        {.name = "removed", .between = [](const QString& f, TManual_Clock&) { QFile::remove(f + "old1.xml"); },
         .any = false},
        {.name = "written again just now",
         .between = [](const QString& f, TManual_Clock& clock) { Make_File(f + "old1.xml", clock.Get()); },
         .any = false},
        {.name = "replaced by a folder",
         .between =
             [](const QString& f, TManual_Clock&) {
                 QFile::remove(f + "old1.xml");
                 QDir().mkpath(f + "old1.xml");
             },
         .any = false},
        {.name = "clock set back", .between = [](const QString&, TManual_Clock& clock) { clock.Advance_Secs(-60); },
         .any = false},
        {.name = "removed, another one ready",
         .between =
             [](const QString& f, TManual_Clock& clock) {
                 QFile::remove(f + "old1.xml");
                 Make_File(f + "old1b.xml", clock.Get() - 1);
             },
         .any = true},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        TManual_Clock clock{45000.5};
        const QString folder = env.Path("Rcv") + '/';
        ASSERT_TRUE(QDir().mkpath(folder));
        Make_File(folder + "old1.xml", clock.Get() - 10 / Secs_Per_Day);
        ASSERT_TRUE(Has_Ready_File(folder, "old1*")) << c.name;
        c.between(folder, clock);
        EXPECT_EQ(Has_Ready_File(folder, "old1*"), c.any) << c.name;
    }
}

// A folder listed empty is not listed while a stat shows it unchanged; whatever comes into it
// is seen at the next call.
TEST(HasReadyFile, EmptyFolderSeesWhatComesAtTheNextCall)
{
    // The old time is a day before the clock, so a file that comes in is ready at once and the
    // case tests only whether it is noticed.
    const struct TCase {
        const char* name;
        std::function<void(const QString& folder, TDateTime old)> between;
        bool any;
    } cases[] = {
        {.name = "unchanged", .between = [](const QString&, TDateTime) {}, .any = false},
        {.name = "file dropped", .between = [](const QString& f, TDateTime old) { Make_File(f + "S1.XML", old); },
         .any = true},
        {.name = "file renamed in from beside",
         .between =
             [](const QString& f, TDateTime old) {
                 Make_File(f + "../S2.XML", old);
                 ASSERT_TRUE(QFile::rename(f + "../S2.XML", f + "S2.XML"));
             },
         .any = true},
        {.name = "folder replaced",
         .between =
             [](const QString& f, TDateTime old) {
                 ASSERT_TRUE(QDir(f).removeRecursively());
                 ASSERT_TRUE(QDir().mkpath(f));
                 Make_File(f + "S3.XML", old);
             },
         .any = true},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        TManual_Clock clock{45000.5};
        const QString folder = env.Path("XMT") + '/';
        ASSERT_TRUE(QDir().mkpath(folder));
        // Access and modification time both go a minute back, so that a change to the folder gives
        // it a clearly newer stamp. With the stamp mkpath has just left, a file arriving within
        // the same tick of the file system's clock could leave the time unchanged.
        const timespec back{std::time(nullptr) - 60, 0};
        const timespec times[2] = {back, back};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
        ASSERT_FALSE(Has_Ready_File(folder, "*.XML")) << c.name;
        c.between(folder, clock.Get() - 1);
        EXPECT_EQ(Has_Ready_File(folder, "*.XML"), c.any) << c.name;
    }
}

TEST_F(FindReadyFile, AFileBecomesReadyAfterAboutTwoSeconds)
{
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), "f*"), "");
    clock.Advance_Secs(1.0);  // 1.5 s old: still being written
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), "f*"), "");
    // 0.5 + 1.0 + 0.5 makes 2.0 seconds, so the limit lies above 1.5 and no higher than about 2.
    clock.Advance_Secs(0.5);
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), "f*"), "fresh.xml");
}

TEST_F(FindReadyFile, MissingFolderGivesNothing)
{
    // The answer is the same as for a folder without a match; a caller cannot tell the two apart.
    EXPECT_EQ(Find_Ready_File(Windows_Folder() + "NOWHERE\\", "*.xml"), "");
}

TEST_F(FindReadyFile, FileCanOpenReadsAnExistingFileOnly)
{
    // A pipe would block the open until someone writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(env.Path("Rcv/pipe.txt")).constData(), 0600), 0);
    // The folder and the pipe do exist, so a name being there is not enough: it has to be a
    // regular file.
    struct {
        const char* name;
        QString path;
        bool can_open;
    } cases[] = {
        {.name = "a file by its Windows path in another case", .path = Windows_Folder() + "Note.TXT", .can_open = true},
        {.name = "a missing file", .path = Windows_Folder() + "missing.txt", .can_open = false},
        {.name = "a folder", .path = Windows_Folder() + "SUBDIR1", .can_open = false},
        {.name = "no name", .path = "", .can_open = false},
        {.name = "a pipe", .path = Windows_Folder() + "pipe.txt", .can_open = false},
    };
    for (const auto& c : cases) EXPECT_EQ(File_Can_Open(c.path), c.can_open) << c.name;
    // The check leaves the file as it was.
    EXPECT_EQ(QFile(env.Path("Rcv/note.txt")).size(), 1);
}
