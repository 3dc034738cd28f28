#include "foundation/util/kept_files.h"

#include "foundation/util/clock.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The kept folder is the parent's FAILED, in the spelling found on disk when it exists.
TEST(KeptFiles, KeptFolderIsBesideTheFolder)
{
    TTemp_Env env;
    EXPECT_EQ(Kept_Folder_Beside(env.Path(u"comm/P3/RCV/"_s)), env.Path(u"comm/P3/FAILED/"_s));
    QDir().mkpath(env.Path(u"comm/failed"_s));
    EXPECT_EQ(Kept_Folder_Beside(env.Path(u"comm/RCV/"_s)), env.Path(u"comm/failed/"_s));
}

// The first file of a name keeps it; later ones get the clock's stamp in front, then a number.
TEST(KeptFiles, FailedFileMovesUnderAFreeName)
{
    TTemp_Env env;
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 14, 30, 9));
    const QString folder = env.Path(u"RCV/"_s);
    const QString kept = Kept_Folder_Beside(folder);
    const char* const wants[] = {"IMP7.TXT", "20250305143009_IMP7.TXT", "20250305143009_2_IMP7.TXT"};
    for (const char* want : wants) {
        SCOPED_TRACE(want);
        env.Write_File(u"RCV/IMP7.TXT"_s, want);
        EXPECT_EQ(Keep_Failed_File(folder, u"IMP7.TXT"_s, kept), kept + QString::fromLatin1(want));
        EXPECT_FALSE(QFileInfo::exists(folder + u"IMP7.TXT"_s));
        EXPECT_EQ(env.Read_File(u"FAILED/"_s + QString::fromLatin1(want)), want);
    }
}

// A name as long as a name can be still moves a second time: its stamped name loses characters
// at the start of the name.
TEST(KeptFiles, LongestNameMovesUnderAShortenedStampedName)
{
    TTemp_Env env;
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 14, 30, 9));
    const QString folder = env.Path(u"RCV/"_s);
    const QString kept = Kept_Folder_Beside(folder);
    // 125 two-byte letters and ".XML": 254 bytes.
    const QString name = QString(125, QChar(0x05D0)) + u".XML"_s;
    ASSERT_EQ(name.toUtf8().size(), 254);
    const QString wants[] = {name, u"20250305143009_"_s + QString(118, QChar(0x05D0)) + u".XML"_s,
                             u"20250305143009_2_"_s + QString(117, QChar(0x05D0)) + u".XML"_s};
    for (const QString& want : wants) {
        env.Write_File(u"RCV/"_s + name, "data");
        EXPECT_EQ(Keep_Failed_File(folder, name, kept), kept + want);
        EXPECT_FALSE(QFileInfo::exists(folder + name));
    }
}

// A kept folder that cannot be made (a file holds its name): nothing moves.
TEST(KeptFiles, FileStaysWhenTheKeptFolderCannotBeMade)
{
    TTemp_Env env;
    env.Write_File(u"FAILED"_s, "not a folder");
    env.Write_File(u"RCV/IMP7.TXT"_s, "data");
    const QString folder = env.Path(u"RCV/"_s);
    EXPECT_TRUE(Keep_Failed_File(folder, u"IMP7.TXT"_s, Kept_Folder_Beside(folder)).isEmpty());
    EXPECT_EQ(env.Read_File(u"RCV/IMP7.TXT"_s), "data");
}

}  // namespace
