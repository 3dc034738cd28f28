/*
 * Tests the translation dictionary and the interface settings that Load_Ui_Settings reads with it.
 * Most tests write an INI and often a dictionary file, load them, translate some texts, and then
 * compare the memory lists Trans_Keys and Trans_Values or the exact bytes on disk. The settings
 * load once per process, so a TUi_Reset in each test makes the next load take effect. Further
 * tests cover text direction, date formats, input masks, failed writes and use from several
 * threads.
 */
#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/app_info.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include "tests/support/full_disk.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

// The same word as text and as bytes. It takes four bytes in windows-1255 and eight in UTF-8, so
// comparing file bytes shows which encoding a save used.
const QString Shalom = QString::fromUtf8("שלום");
const QByteArray Shalom_Ansi = "\xF9\xEC\xE5\xED";  // windows-1255

// The dictionary and the desktop hook are process-wide: clean around each test.
struct TUi_Reset {
    // The tests declare this after TTemp_Env, so it is destroyed first and the settings are
    // dropped while the test folder's object still exists.
    TUi_Reset() { Clean(); }
    ~TUi_Reset() { Clean(); }
    static void Clean()
    {
        Reset_Ui_Settings();
        Set_Desktop_Ui_Hook({});
    }
};

// "C:\tmp\x\name": how the INI names a file in the test folder.
QString Windows_Path(const TTemp_Env& env, const QString& name)
{
    return "C:" + QString(env.Dir() + '/' + name).replace('/', '\\');
}

// The extra text follows directly after the tranfile line and so belongs to [GENERAL], unless it
// opens a section of its own.
void Write_Ini(const TTemp_Env& env, const QString& tranfile, const QByteArray& more = {})
{
    env.Write_Ini("[GENERAL]\ntranfile=" + tranfile.toUtf8() + "\n" + more);
}

}  // namespace

TEST(Translation, LookupsIgnoreCaseAndBlanks)
{
    TTemp_Env env;
    TUi_Reset ui;
    TMessage_Capture messages;
    env.Write_File("eng.trn", "HELLO==Shalom\nSTAR==*\nGood Day==Yom tov\nhello==second\n");
    Write_Ini(env, env.Path("eng.trn"));
    Load_Ui_Settings("tranfile");
    ASSERT_TRUE(Ui_Settings_Loaded);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('|').toStdString();
    // Loading also translates the application title, which can add an entry, so the later checks
    // count from this size and not from the four lines of the file.
    const qsizetype loaded = Trans_Keys.size();

    struct TCase {
        const char* text;
        const char* expected;
    };
    // A value of "*" marks a text that is known but not yet translated, so "star" comes back as it
    // was given. Texts without a translation keep their blanks and case.
    const TCase cases[] = {
        {" hello ", "Shalom"}, {"HeLLo", "Shalom"},      // the first of two entries wins
        {"star", "star"},      {"good day", "Yom tov"},  // keys as written, found in any case
        {"", ""},              {"  ", "  "},
        {" Unknown ", " Unknown "},
    };
    for (const TCase& c : cases) EXPECT_EQ(Translate_No_Add(c.text), c.expected) << c.text;
    EXPECT_EQ(Trans_Keys.size(), loaded);  // nothing added

    // Translate returns the same results as Translate_No_Add; the difference is that it records an
    // unknown text. Empty and blank texts are not recorded, and neither is "star", which already
    // has an entry.
    for (const TCase& c : cases) EXPECT_EQ(Translate(c.text), c.expected) << c.text;
    ASSERT_EQ(Trans_Keys.size(), loaded + 1);  // only the unknown text, trimmed and upper-cased
    EXPECT_EQ(Trans_Keys.last(), "UNKNOWN");
    EXPECT_EQ(Trans_Values.last(), "*");
    // The recorded "*" entry is found this time, so the text comes back unchanged and the list
    // does not grow.
    EXPECT_EQ(Translate("unknown"), "unknown");
    EXPECT_EQ(Trans_Keys.size(), loaded + 1);
}

TEST(Translation, NewWordIsAppendedInTheEncodingAndLineEndsOfTheFile)
{
    TTemp_Env env;
    TUi_Reset ui;
    const QByteArray original = "; translators: fill in the stars\r\nHELLO==" + Shalom_Ansi +
                                "\r\nSTAR==*\r\n\r\n";
    env.Write_File("Heb.trn", original);
    // Windows path with another spelling of the name: the file on disk is used.
    Write_Ini(env, Windows_Path(env, "HEB.TRN"), "Save_new_word=true\n");
    // This title has an entry in the file. An unknown one would be added during the load and
    // change the file before the first check.
    Set_Application_Title("Hello");
    Load_Ui_Settings("tranfile");
    EXPECT_EQ(Application_Title(), Shalom);
    EXPECT_EQ(env.Read_File("Heb.trn"), original);  // the known title wrote nothing

    EXPECT_EQ(Translate(" new word "), " new word ");
    EXPECT_EQ(Translate("New Word"), "New Word");  // once only
    // The empty line is gone; the comment, the order and the code page stay.
    EXPECT_EQ(env.Read_File("Heb.trn"), "; translators: fill in the stars\r\nHELLO==" + Shalom_Ansi +
                                            "\r\nSTAR==*\r\nNEW WORD==*\r\n");
    // Exactly one file may match: a save under the INI's spelling would have left a second one,
    // HEB.TRN, beside it.
    EXPECT_EQ(QDir(env.Dir()).entryList({"*.trn"}, QDir::Files, QDir::IgnoreCase),
              QStringList{"Heb.trn"});
}

// Save_new_word decides only whether a new text reaches the file; Translate puts it into
// Trans_Keys either way.
TEST(Translation, WithoutTheFlagNewWordsStayInMemoryAndNoAddNeverWrites)
{
    TTemp_Env env;
    TUi_Reset ui;
    env.Write_File("eng.trn", "HELLO==Shalom\n");
    Write_Ini(env, env.Path("eng.trn"), "Save_new_word=FALSE\nSave_new_gen_word=TRUE\n");
    Load_Ui_Settings("tranfile");
    ASSERT_TRUE(Save_New_Gen_Word);
    ASSERT_TRUE(QFile::remove(env.Path("eng.trn")));  // any write would bring it back

    EXPECT_EQ(Translate("word"), "word");
    EXPECT_TRUE(Trans_Keys.contains("WORD"));
    // Save_new_gen_word: Translate_No_Add neither adds nor rewrites the unchanged file.
    EXPECT_EQ(Translate_No_Add("other word"), "other word");
    EXPECT_FALSE(Trans_Keys.contains("OTHER WORD"));
    EXPECT_FALSE(QFile::exists(env.Path("eng.trn")));
}

TEST(Translation, MissingFileIsReportedAndANewOneIsWrittenInTheAnsiCodePage)
{
    TTemp_Env env;
    TUi_Reset ui;
    TMessage_Capture messages;
    const QString path = Windows_Path(env, "Hnew.trn");
    Write_Ini(env, path, "Save_new_word=TRUE\n");
    Set_Application_Title("Title");
    Load_Ui_Settings("tranfile");
    // The message quotes the path as the INI spells it, with drive and backslashes, not the path
    // used on disk.
    EXPECT_EQ(messages.lines, QStringList{"Translation file not found-" + path});
    // The direction is taken from the file name, here its capital H, so it is set although the
    // file was not found.
    EXPECT_TRUE(Rtl_Mode);
    EXPECT_EQ(Translate(Shalom + " x"), Shalom + " x");
    // The title was the first text without an entry.
    EXPECT_EQ(env.Read_File("Hnew.trn"), "TITLE==*\n" + Shalom_Ansi + " X==*\n");
}

// The write of a small file is buffered: only a flush before the commit sees the full disk.
TEST(Translation, ASaveOntoAFullDiskRaisesAndLeavesNoFile)
{
    TTemp_Env env;
    TUi_Reset ui;
    TMessage_Capture messages;
    ASSERT_TRUE(QDir().mkpath(env.Path("full")));
    Write_Ini(env, env.Path("full/eng.trn"), "Save_new_word=TRUE\n");
    Load_Ui_Settings("tranfile");
    // Shows that the folder accepts a save at first, so the later exception comes from the full
    // disk and not from the path.
    Translate("A new word");  // written before the disk is full
    const TFull_Disk disk(env.Path("full"));
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    EXPECT_THROW(Save_Trans_File("tranfile"), EDrxError);
    // Hidden files are listed too, so a temporary file left by the failed save would be noticed.
    // Only the file that fills the disk may be there.
    EXPECT_EQ(QDir(env.Path("full")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QString::fromLatin1(TFull_Disk::Filler_Name)});
}

// Only a byte-order mark or UTF-8 text beyond ASCII makes the file UTF-8.
TEST(Translation, NewWordIsWrittenInTheCodePageTheFileShows)
{
    const QByteArray shalom_utf8 = Shalom.toUtf8();
    struct TCase {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // The ANSI bytes do not form valid UTF-8, which is how that file is told apart from the UTF-8
    // one without a mark. A pure ASCII file gives no sign of either, and the new word is then
    // written in windows-1255.
    const TCase cases[] = {
        {.name = "ascii", .before = "HELLO==Hi\n", .after = "HELLO==Hi\n" + Shalom_Ansi + "==*\n"},
        {.name = "empty", .before = "", .after = "HELLO==*\n" + Shalom_Ansi + "==*\n"},  // the title came first
        {.name = "utf8",
         .before = "HELLO==" + shalom_utf8 + "\n",
         .after = "HELLO==" + shalom_utf8 + "\n" + shalom_utf8 + "==*\n"},
        {.name = "bom", .before = "\xEF\xBB\xBFHELLO==Hi\n", .after = "\xEF\xBB\xBFHELLO==Hi\n" + shalom_utf8 + "==*\n"},
        {.name = "ansi",
         .before = "HELLO==" + Shalom_Ansi + "\n",
         .after = "HELLO==" + Shalom_Ansi + "\n" + Shalom_Ansi + "==*\n"},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        TUi_Reset ui;
        env.Write_File("eng.trn", c.before);
        Write_Ini(env, env.Path("eng.trn"), "Save_new_word=TRUE\n");
        Set_Application_Title("Hello");
        Load_Ui_Settings("tranfile");
        Translate(Shalom);
        EXPECT_EQ(env.Read_File("eng.trn"), c.after) << c.name;
    }
}

TEST(Translation, AFailedWriteReachesTheCaller)
{
    TTemp_Env env;
    TUi_Reset ui;
    TMessage_Capture messages;
    Write_Ini(env, env.Path("no_such_dir/eng.trn"));
    Load_Ui_Settings("tranfile");
    // Set after the load on purpose: with the flag in the INI, the title's new entry could make
    // the load itself write and fail before Translate is reached.
    Save_New_Word = true;
    EXPECT_THROW(Translate("word"), EDrxError);
}

TEST(Translation, RightToLeftByTheFileNameAndTheDesktopHook)
{
    struct TCase {
        const char* tranfile;
        const char* keyboard;  // nullptr: not set
        bool rtl;
        const char* log;  // the general-log line, nullptr: none
    };
    // Only the name after the last slash or backslash counts, and its H must be a capital: a
    // folder named Heb and the file hebrew.trn both stay left to right. A right-to-left file
    // without a keyboard setting asks for layout 0000040D, while "0" asks for none and logs
    // nothing.
    const TCase cases[] = {
        {"C:\\vorn\\Hebrew.trn", nullptr, true, "Keyboard layout 0000040D not available on this platform"},
        {"C:\\vorn/trans/Heb.txt", "00000409", true, "Keyboard layout 00000409 not available on this platform"},
        {"C:\\vorn\\Heb.trn", "0", true, nullptr},
        {"C:\\vorn\\Heb\\english.trn", nullptr, false, nullptr},
        {"C:\\vorn\\hebrew.trn", nullptr, false, nullptr},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        TUi_Reset ui;
        TMessage_Capture messages;  // the file is not found
        Write_Ini(env, c.tranfile, c.keyboard ? QByteArray("KEYBOARD_LANG=") + c.keyboard + "\n" : "");
        Set_Application_Title("Title");
        int calls = 0;
        // Starts as the opposite of the expected value, so the check passes only if the hook
        // really delivers it.
        bool hook_rtl = !c.rtl;
        QString hook_title;
        Set_Desktop_Ui_Hook([&](bool rtl, const QString& title) {
            ++calls;
            hook_rtl = rtl;
            hook_title = title;
        });
        Load_Ui_Settings("tranfile");
        EXPECT_EQ(Rtl_Mode, c.rtl) << c.tranfile;
        EXPECT_EQ(calls, 1) << c.tranfile;
        EXPECT_EQ(hook_rtl, c.rtl) << c.tranfile;
        EXPECT_EQ(hook_title, "Title") << c.tranfile;
        const QStringList logged = Log_Messages(env.General_Log());
        EXPECT_EQ(logged, c.log ? QStringList{c.log} : QStringList{}) << c.tranfile;
        Load_Ui_Settings("tranfile");  // once per process
        EXPECT_EQ(calls, 1);
    }
}

TEST(Translation, DateAndTimeFormatsOfTheIniRuleLaterTexts)
{
    struct TCase {
        const char* ini;
        const char* date;
        const char* time;
        const char* log;
    };
    // The configured date format also rules the date in the log line. The time there keeps its own
    // form without leading zeros, so 09:05:03.007 is logged as 9:5:3.7 whatever the time format
    // says.
    const TCase cases[] = {
        {"Rep_Desc_date_Format=dd.mm.yyyy\nRep_Desc_time_Format=hh-nn\n", "05.03.2025", "09-05",
         "WOLK$05.03.2025 9:5:3.7:->line"},
        {"Rep_Desc_date_Format=d/m/yy\n", "5/3/25", "09:05", "WOLK$5/3/25 9:5:3.7:->line"},
        // "*": the current formats; the long time format becomes the short one.
        {"", "05/03/2025", "09:05", "WOLK$05/03/2025 9:5:3.7:->line"},
    };
    const TDateTime at = Encode_Date_Time(2025, 3, 5, 9, 5, 3, 7);
    for (const TCase& c : cases) {
        TTemp_Env env;
        TUi_Reset ui;
        TMessage_Capture messages;
        TManual_Clock clock(at);
        env.Write_File("eng.trn", "");
        Write_Ini(env, env.Path("eng.trn"), c.ini);
        // Set to 0 so that the 50 expected below can only come from the load.
        Format_Settings().TwoDigitYearCenturyWindow = 0;
        Load_Ui_Settings("tranfile");
        EXPECT_EQ(Date_To_Str(at), c.date) << c.ini;
        EXPECT_EQ(Time_To_Str(at), c.time) << c.ini;
        EXPECT_EQ(Format_Settings().TwoDigitYearCenturyWindow, 50);
        Write_Log("line");
        EXPECT_EQ(env.General_Log().last(), c.log) << c.ini;
    }
}

TEST(Translation, ScaleAndInputMasks)
{
    TTemp_Env env;
    TUi_Reset ui;
    env.Write_File("eng.trn", "");
    env.Write_Ini("[GENERAL]\ntranfile=" + env.Path("eng.trn").toUtf8() +
                  "\nDisplay_Factor=80\n[MASK_DEF]\nMASK_PHONE_NUM=000-0000000;1;_\nMASK_ZIP_CODE=99\n");
    // No mask in the INI belongs to this place, so the load must empty it and not merely overwrite
    // the masks it finds.
    Input_Mask_Defs[5] = "left over";
    Load_Ui_Settings("tranfile");
    // The INI gives the factor in percent: 80 becomes 0.8.
    EXPECT_DOUBLE_EQ(Display_Factor, 0.8);
    EXPECT_EQ(Input_Mask_Defs[1], "000-0000000;1;_");
    EXPECT_EQ(Input_Mask_Defs[2], "");  // shorter than 3
    EXPECT_EQ(Input_Mask_Defs[3], "");  // not set
    EXPECT_EQ(Input_Mask_Defs[5], "");
}

TEST(Translation, MissingSettingEndsTheProcessWithAFailure)
{
    // A missing tranfile and the value "X" must end the same way: both count as not defined.
    for (const char* ini : {"[GENERAL]\n", "[GENERAL]\ntranfile=X\n"}) {
        TTemp_Env env;
        TUi_Reset ui;
        env.Write_Ini(ini);
        // In service mode the message goes to the general log, where the check below finds it.
        In_Service_Mode = true;
        // The load runs in a child process, since it ends the process it runs in. The parent goes
        // on and reads the log files that the child left in the test folder.
        EXPECT_EXIT(Load_Ui_Settings("tranfile"), ::testing::ExitedWithCode(1), "") << ini;
        EXPECT_EQ(Log_Messages(env.Error_Log()),
                  QStringList{"translation file is not defined in INI files ! Code : 0"})
            << ini;
        EXPECT_EQ(Log_Messages(env.General_Log()),
                  QStringList{"Msg in Service Mode:translation file is not defined in INI files !"})
            << ini;
    }
}

TEST(Translation, ConcurrentTranslationsAddEachTextOnce)
{
    TTemp_Env env;
    TUi_Reset ui;
    env.Write_File("eng.trn", "HELLO==Shalom\n");
    Write_Ini(env, env.Path("eng.trn"));
    Load_Ui_Settings("tranfile");
    const qsizetype loaded = Trans_Keys.size();
    // Each thread adds its own texts and one text that all of them share.
    constexpr int threads_count = 4;
    constexpr int words = 2000;
    // Holds every thread until all four have started, so that their additions really overlap.
    std::latch start(threads_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < threads_count; ++t)
        threads.emplace_back([t, &start] {
            start.arrive_and_wait();
            for (int i = 0; i < words; ++i) {
                Translate(QStringLiteral("word %1 %2").arg(t).arg(i));
                Translate(QStringLiteral("shared %1").arg(i));
                // Looks up a loaded entry while other threads are adding to the same lists; a
                // wrong answer ends the whole test process.
                if (Translate_No_Add("hello") != "Shalom") std::abort();
            }
        });
    for (std::thread& t : threads) t.join();
    // Four threads with 2000 texts of their own, plus 2000 shared texts counted once, make 5*2000
    // = 10000 new entries.
    const qsizetype expected = loaded + (threads_count + 1) * words;
    EXPECT_EQ(Trans_Keys.size(), expected);
    EXPECT_EQ(Trans_Values.size(), expected);
    // The set removes duplicates, so an equal size proves that no key was entered twice, even
    // where four threads added the same text at once.
    EXPECT_EQ(QSet<QString>(Trans_Keys.begin(), Trans_Keys.end()).size(), expected);
}
