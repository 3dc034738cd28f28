/*
 * Checks how the INI settings layer picks its file, looks values up and writes them back. The
 * tests build a temporary folder with TTemp_Env, put an INI there as raw bytes, call Get_Ini,
 * Put_INI or TIni_File, and then compare the values and the exact bytes left on disk. Most of the
 * calls share process-wide state: the current file name, the cache of values read, the parsed copy
 * of the file and the counter behind Ini_File_Reads. So the order of calls inside a test matters,
 * and a case that needs a clean start makes a new environment or empties the cache. Operator
 * messages are caught by TMessage_Capture, which lets a test demand silence as well as a given
 * line.
 */
#include "foundation/config/ini_config.h"
#include "foundation/config/ini_file.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/app_info.h"

#include "tests/support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A stat that fails is recorded as a test failure but does not stop the test, since a fatal
// assertion is not possible in a function that returns a value.
struct stat Stat_Of(const QString& path)
{
    // Zeroed first, so that after a failed stat the caller compares zeros and not leftover stack
    // bytes.
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

}  // namespace

TEST(IniResolution, CommandLineTable)
{
    TTemp_Env env;
    // The program's own INI has to exist, because the rows that name no file expect it and not the
    // default.
    env.Write_File("QV_WOLK.INI", "[GENERAL]\n");
    env.Write_File("a.ini", "");
    env.Write_File("b.ini", "");
    const QString own = env.Ini_Path(), a = env.Path("a.ini"), b = env.Path("b.ini");
    const QString missing = env.Path("missing.ini");
    // Without /W the first file named wins, so {a, b} gives a; with /W the last one does, so
    // {"/W", a, b} and {a, "/W", b} both give b. The switches are taken in either case. A named
    // file that does not exist leads to the default name and not to the program's own INI,
    // although that one is there.
    struct { QStringList params; bool window; QString file; } cases[] = {
        {{}, false, own},
        {{"/w", a}, true, a},
        {{a, "/w"}, true, a},
        {{a, b}, false, a},
        {{a, "/W", b}, true, b},
        {{"/W", a, b}, true, b},
        {{"/W"}, true, own},
        {{missing}, false, Default_Ini_File_Name()},
        // The service's switches name no INI: it is installed with the file that follows.
        {{"INSTALL", a}, false, a},
        {{"/install", "-SILENT", b}, false, b},
        {{"UNINSTALL"}, false, own},
    };
    for (const auto& c : cases) {
        // The rows share one environment, so what an earlier row left in the cache is dropped by
        // hand.
        Reset_Ini_Cache();
        Set_Command_Line_Params(c.params);
        // The call returns whether window mode was asked for and sets Ini_File_Name on the way, so
        // it has to come before the check of the name.
        EXPECT_EQ(Init_Ini_File_Name(), c.window) << c.params.join(' ').toStdString();
        EXPECT_EQ(Ini_File_Name, c.file) << c.params.join(' ').toStdString();
    }
    EXPECT_EQ(Default_Ini_File_Name(), "/vorn/ini/vorn.ini");
}

// The file asked for, before the fallback: what the start-up names when it is not there.
TEST(IniResolution, TheAskedFileIsTheOneTheCommandLineNames)
{
    TTemp_Env env;
    env.Write_File("QV_WOLK.INI", "[GENERAL]\n");
    const QString missing = env.Path("missing.ini");
    // The missing file comes back under its own name here, where Init_Ini_File_Name would already
    // have gone over to the default. Switches are passed over when the file is looked for, as the
    // row with -SILENT shows.
    struct { QStringList params; QString asked; } cases[] = {
        {{"/W"}, env.Ini_Path()},
        {{"/W", missing}, missing},
        {{"-SILENT", missing}, missing},
    };
    for (const auto& c : cases) {
        Set_Command_Line_Params(c.params);
        EXPECT_EQ(Asked_Ini_File_Name(), c.asked) << c.params.join(' ').toStdString();
    }
}

// What the start-up tells when the INI asked for is not there: both files by their absolute
// paths (on a machine without the default file).
TEST(IniResolution, AMissingIniIsNamedAbsolute)
{
    TTemp_Env env;
    env.Write_File("QV_WOLK.INI", "[GENERAL]\n");
    env.Write_File("sub/a.ini", "");
    // The expected texts say that neither file exists, so the test stops here on a machine that
    // has the default one.
    ASSERT_FALSE(QFileInfo::exists(Default_Ini_File_Name()));
    // The current directory belongs to the whole process, so it is kept and put back at the end;
    // otherwise later tests would resolve relative names against this folder.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(env.Path("sub")));
    const QString none = " nor /vorn/ini/vorn.ini exists";
    // An empty text means that the INI was found: by default, by a relative name, or with switches
    // that name no file. Relative names are resolved against sub, so ../run/x.INI becomes
    // run/x.INI in the folder above, with the dots taken out and the case of the name kept.
    struct { QStringList params; QString want; } cases[] = {
        {{}, ""},
        {{"a.ini"}, ""},
        {{"UNINSTALL", "/W"}, ""},
        {{"b.ini"}, "No INI file: neither " + env.Path("sub/b.ini") + none},
        {{"/W", "../run/x.INI"}, "No INI file: neither " + env.Path("run/x.INI") + none},
    };
    for (const auto& c : cases) {
        Reset_Ini_Cache();
        Set_Command_Line_Params(c.params);
        Init_Ini_File_Name();
        EXPECT_EQ(Missing_Ini_Text(), c.want) << c.params.join(' ').toStdString();
    }
    QDir::setCurrent(saved);
}

TEST(IniResolution, NoParameterAndNoOwnFileGivesTheDefault)
{
    TTemp_Env env;
    // No INI was written into the folder, so there is no own file to prefer and the default name
    // is the last resort.
    Set_Command_Line_Params({});
    Init_Ini_File_Name();
    EXPECT_EQ(Ini_File_Name, "/vorn/ini/vorn.ini");
}

TEST(IniCache, MainFileFirstThenThePublicFile)
{
    TTemp_Env env;
    env.Write_File("public.ini", "[Concrete]\nPLANT=7\nCOMM_DIR=pub\n");
    // COMM_DIR stands in both files and the main file's "own" hides "pub"; PLANT stands only in
    // the public file and is found there as 7. Sections and keys are written in mixed case on
    // purpose, since lookups do not depend on it. A key found in neither file reads as "*".
    env.Write_Ini("[general]\npublic_ini=" + env.Path("public.ini").toUtf8() + "\n[CONCRETE]\nCOMM_DIR=own\n");
    EXPECT_EQ(Get_Ini("concrete", "comm_dir"), "own");
    EXPECT_EQ(Get_Ini("CONCRETE", "plant"), "7");
    EXPECT_EQ(Get_Ini("CONCRETE", "NOTHING"), "*");
}

TEST(IniCache, SecondReadDoesNotTouchTheFile)
{
    TTemp_Env env;
    env.Write_Ini("[A]\nX=1\n");
    EXPECT_EQ(Get_Ini("A", "X"), "1");
    EXPECT_EQ(Get_Ini("A", "MISSING"), "*");
    // The count is taken after one hit and one miss, because both have to be remembered: with the
    // file gone, X still gives 1 and MISSING still gives "*", and neither lookup parses anything.
    const int reads = Ini_File_Reads();
    QFile::remove(env.Ini_Path());
    EXPECT_EQ(Get_Ini("a", "x"), "1");
    EXPECT_EQ(Get_Ini("A", "MISSING"), "*");
    EXPECT_EQ(Ini_File_Reads(), reads);
}

TEST(IniCache, PublicIniNotSetGivesNotSet)
{
    TTemp_Env env;
    // There is no PUBLIC_INI here, so a miss in the main file has nowhere else to go and must end
    // in "*".
    env.Write_Ini("[A]\nX=1\n");
    EXPECT_EQ(Get_Ini("A", "Y"), "*");
}

TEST(IniReferences, Table)
{
    TTemp_Env env;
    // A reference is written [%INI/section/item] and is replaced by the value of that item. The
    // lines below cover text around it, a target that is not set, two references in one value, a
    // stray bracket before it, a missing closing bracket and an item name that contains a slash.
    env.Write_Ini(
        "[S]\n"
        "BASE=/data\n"
        "TAIL=[%INI/S/BASE]/logs\n"
        "UNSET=x[%INI/S/NOPE]y\n"
        "TWO=[%INI/S/BASE]+[%INI/S/BASE]\n"
        "BRACKET=a]b[%INI/S/BASE]c\n"
        "OPEN=[%INI/S/BASE\n"
        "[T]\n"
        "DEEP/ITEM=deep\n"
        "REF=[%INI/T/DEEP/ITEM]!\n");
    EXPECT_EQ(Get_Ini("S", "TAIL"), "/data/logs");
    // A reference to a key that is not set stays in the value as it was written; neither "*" nor
    // an empty text is put in its place.
    EXPECT_EQ(Get_Ini("S", "UNSET"), "x[%INI/S/NOPE]y");
    // One reference is replaced in each value, the first; the second stays as plain text.
    EXPECT_EQ(Get_Ini("S", "TWO"), "/data+[%INI/S/BASE]");
    // The closing bracket is looked for behind the start of the reference, so the one after "a"
    // does not end it too early.
    EXPECT_EQ(Get_Ini("S", "BRACKET"), "a]b/datac");
    // Without a closing bracket there is no reference, and the value is returned unchanged.
    EXPECT_EQ(Get_Ini("S", "OPEN"), "[%INI/S/BASE");
    // The section ends at the first slash after it and the rest is the item, so DEEP/ITEM is one
    // key.
    EXPECT_EQ(Get_Ini("T", "REF"), "deep!");
}

namespace {

// K0=[%INI/GENERAL/K1]; ... K<n-1>=[%INI/GENERAL/K<n>]; K<n>=end.
QByteArray Chain_Ini(int links)
{
    // This header is 10 bytes long with its line end; FileParsedOncePerChange cuts it off with
    // mid(10), so a change here has to be made there as well.
    QByteArray ini = "[GENERAL]\n";
    for (int i = 0; i < links; ++i)
        ini += "K" + QByteArray::number(i) + "=[%INI/GENERAL/K" + QByteArray::number(i + 1) + "]\n";
    // The end key brings the keys to links + 1: Chain_Ini(2) gives K0 and K1 with references and
    // K2=end, so K0 is two references away from its value.
    return ini + "K" + QByteArray::number(links) + "=end\n";
}

// The line names the key that was asked for, not the key where the following stopped. The section
// is spelled as in the first read of the test, since the second read, under "General", reports
// nothing.
QString Too_Deep_Line(const QString& item)
{
    return "INI references deeper than 32 or circular on :[GENERAL]" + item + ", read as not set";
}

}  // namespace

// References are followed 32 deep; a longer chain or a cycle reads as not set, with one line
// for each key so read, whatever was read before.
TEST(IniReferences, DepthAndCycles)
{
    struct TRead {
        QString item;
        QString want;
    };
    struct TCase {
        const char* name;
        QByteArray ini;
        QList<TRead> reads;  // in this order, each twice
    };
    // With 32 links K0 needs exactly 32 references and still reads "end"; with 33 it is one too
    // many, while K1 needs 32 and is fine. In the chain of 10000, K9967 is 33 away from the end
    // and K9968 is 32. Reading K1 first must not help K0: its value is then known, yet the depth
    // of K0 still counts as 33. A chain that ends in a key not set is no fault and keeps the
    // reference text.
    const TCase cases[] = {
        {.name = "32 links", .ini = Chain_Ini(32), .reads = {{"K0", "end"}}},
        {.name = "33 links",
         .ini = Chain_Ini(33),
         .reads = {{"K0", "*"}, {"K1", "end"}, {"K33", "end"}}},
        {.name = "33 links, the shorter part read first",
         .ini = Chain_Ini(33),
         .reads = {{"K1", "end"}, {"K0", "*"}}},
        {.name = "10000 links",
         .ini = Chain_Ini(10000),
         .reads = {{"K0", "*"}, {"K9967", "*"}, {"K9968", "end"}, {"K5000", "*"}}},
        {.name = "text around the references",
         .ini = "[GENERAL]\nA=a[%INI/GENERAL/B]a\nB=b[%INI/GENERAL/C]b\nC=c\n",
         .reads = {{"A", "abcba"}}},
        {.name = "a cycle",
         .ini = "[GENERAL]\nA=[%INI/GENERAL/B]\nB=x[%INI/GENERAL/A]\n",
         .reads = {{"A", "*"}, {"B", "*"}}},
        {.name = "a key that refers to itself",
         .ini = "[GENERAL]\nSELF=v[%INI/general/self]\n",
         .reads = {{"SELF", "*"}}},
        {.name = "a chain into a cycle",
         .ini = "[GENERAL]\nIN=[%INI/GENERAL/A]\nA=[%INI/GENERAL/B]\nB=[%INI/GENERAL/A]\n",
         .reads = {{"B", "*"}, {"IN", "*"}}},
        {.name = "a chain that ends in a key not set",
         .ini = "[GENERAL]\nA=[%INI/GENERAL/B]\nB=[%INI/GENERAL/NOPE]\n",
         .reads = {{"A", "[%INI/GENERAL/NOPE]"}}},
    };
    for (const TCase& c : cases) {
        // A new environment for each case, since the check at the end wants one parse for the case
        // alone.
        TTemp_Env env;
        env.Write_Ini(c.ini);
        TMessage_Capture msgs;
        QStringList want_lines;
        for (const TRead& r : c.reads) {
            EXPECT_EQ(Get_Ini("GENERAL", r.item), r.want) << c.name << " " << r.item.toStdString();
            // The second read spells the section differently; it has to give the same value and
            // must not report the fault again.
            EXPECT_EQ(Get_Ini("General", r.item), r.want) << c.name << " " << r.item.toStdString();
            // In this table "*" is wanted only where the references are too deep or circular, so
            // it also tells that one line is expected for the key.
            if (r.want == "*") want_lines << Too_Deep_Line(r.item);
        }
        // The whole list is compared, so a repeated line, a line for another key or a wrong order
        // fails as well.
        EXPECT_EQ(msgs.lines, want_lines) << c.name;
        EXPECT_EQ(Ini_File_Reads(), 1) << c.name;
    }
}

// The log reads its paths through the same references: a fault there is written to the
// default general log, once, and the log goes on.
TEST(IniReferences, FaultInALogPathEndsInTheDefaultLog)
{
    struct TCase {
        const char* name;
        QByteArray ini;
        QStringList want_lines;
    };
    // The fault comes up while the path for "hello" is worked out, so its line stands before
    // "hello"; "again" brings no second one. In the cycle, LOG_DRX_ERR is first needed by
    // Write_Err_Log, which puts its line between the two messages. That line goes to the general
    // log too, so the error log holds nothing but the error itself.
    const TCase cases[] = {
        {.name = "10000 links",
         .ini = Chain_Ini(10000) + "LOG_DRX_QV=[%INI/GENERAL/K0]\n",
         .want_lines = {"Msg in Service Mode:" + Too_Deep_Line("LOG_DRX_QV"), "hello", "again"}},
        {.name = "a cycle through both log paths",
         .ini = "[GENERAL]\nLOG_DRX_QV=[%INI/GENERAL/LOG_DRX_ERR]\nLOG_DRX_ERR=[%INI/GENERAL/LOG_DRX_QV]\n",
         .want_lines = {"Msg in Service Mode:" + Too_Deep_Line("LOG_DRX_QV"), "hello",
                        "Msg in Service Mode:" + Too_Deep_Line("LOG_DRX_ERR"), "again"}},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        env.Write_Ini(c.ini);
        // In service mode an operator message becomes a line of the general log with the prefix
        // "Msg in Service Mode:", which is how the fault can be looked up there.
        In_Service_Mode = true;
        Write_Log("hello");
        Write_Err_Log("failed", 5);
        Write_Log("again");
        EXPECT_EQ(Log_Messages(env.General_Log()), c.want_lines) << c.name;
        EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{"failed Code : 5"}) << c.name;
    }
}

// A miss parses the file only when it changed since it was parsed, or was written.
TEST(IniCache, FileParsedOncePerChange)
{
    TTemp_Env env;
    env.Write_File("public.ini", "[P]\nX=px\n");
    // The chain's own header is cut off so that its keys continue the section that holds
    // PUBLIC_INI. A second [GENERAL] would not be read, since the first section of a name is the
    // one that counts.
    env.Write_Ini("[GENERAL]\nPUBLIC_INI=" + env.Path("public.ini").toUtf8() + "\n" + Chain_Ini(5000).mid(10));
    TMessage_Capture msgs;
    struct TStep {
        const char* name;
        std::function<void()> act;
        int want_reads;  // in all, after the step
    };
    // The steps build on each other and the counts are running totals, so a step cannot be moved
    // or left out without changing the ones after it. The first step follows references until the
    // limit and still costs one parse; the public file is not opened for it.
    const TStep steps[] = {
        {.name = "5000 links", .act = [] { EXPECT_EQ(Get_Ini("GENERAL", "K0"), "*"); }, .want_reads = 1},
        {.name = "further misses", .act = [] {
             // K4990 is 10 links from the end and was not read before, yet it is answered from the
             // copy already parsed.
             EXPECT_EQ(Get_Ini("GENERAL", "K4990"), "end");
             // A key missing in the main file sends the lookup on to the public file, which is
             // parsed here for the first time.
             EXPECT_EQ(Get_Ini("GENERAL", "NOPE"), "*");
         }, .want_reads = 2},  // the public file once
        {.name = "a miss from the public file", .act = [] { EXPECT_EQ(Get_Ini("P", "X"), "px"); }, .want_reads = 2},
        {.name = "Put_INI", .act = [] {
             // The write and the two lookups after it cost one parse together, although NEW2 is
             // missing in both files: the public file did not change and is not parsed again.
             Put_INI("GENERAL", "NEW", "1");
             EXPECT_EQ(Get_Ini("GENERAL", "NEW"), "1");
             EXPECT_EQ(Get_Ini("GENERAL", "NEW2"), "*");
         }, .want_reads = 3},
        {.name = "the public file edited", .act = [&env] {
             // The main file is unchanged, so its copy serves the misses for Y and Z, and the
             // total rises by one for the public file.
             env.Write_File("public.ini", "[P]\nX=px\nY=py2\n");
             EXPECT_EQ(Get_Ini("P", "Y"), "py2");
             EXPECT_EQ(Get_Ini("P", "Z"), "*");
         }, .want_reads = 4},
        {.name = "the main file edited", .act = [&env] {
             // The edit is made past Put_INI, so it can be noticed only by looking at the file
             // itself.
             env.Write_File("QV_WOLK.INI", env.Read_File("QV_WOLK.INI") + "[Q]\nA=qa\n");
             EXPECT_EQ(Get_Ini("Q", "A"), "qa");
             // K4980 was not read before, so it comes from the newly parsed content, 20 links from
             // the end.
             EXPECT_EQ(Get_Ini("GENERAL", "K4980"), "end");
             EXPECT_EQ(Get_Ini("GENERAL", "X"), "*");
         }, .want_reads = 5},
        {.name = "the main file replaced", .act = [&env] {
             env.Write_File("new.ini", "[Q]\nB=qb\n");
             // The file is removed and another one moved to its name, so this is a different file
             // and not an edited one.
             ASSERT_TRUE(QFile::remove(env.Ini_Path()));
             ASSERT_TRUE(QFile::rename(env.Path("new.ini"), env.Ini_Path()));
             EXPECT_EQ(Get_Ini("Q", "B"), "qb");
             EXPECT_EQ(Get_Ini("Q", "A"), "qa");  // cached before
             EXPECT_EQ(Get_Ini("Q", "C"), "*");   // the new file names no public file
         }, .want_reads = 6},
    };
    for (const TStep& step : steps) {
        step.act();
        EXPECT_EQ(Ini_File_Reads(), step.want_reads) << step.name;
    }
}

TEST(IniConversions, IntegersAndBooleans)
{
    TTemp_Env env;
    // BAD is no integer as a whole, so it does not count as 4. B1 holds a word that is not taken
    // as a Boolean, and B4 is set but empty.
    env.Write_Ini("[N]\nI=42\nBAD=4x\nSENT=-999999\nB1=Yes\nB2=true\nB3=0\nB4=\n");
    TMessage_Capture msgs;
    EXPECT_EQ(Get_Ini_Int("N", "I", 5, false), 42);
    // With true as the last argument, a value that is wrong or not set gives the default silently;
    // with false the default comes with a message.
    EXPECT_EQ(Get_Ini_Int("N", "BAD", 5, true), 5);
    EXPECT_EQ(Get_Ini_Int("N", "UNSET", 5, true), 5);
    EXPECT_TRUE(msgs.lines.isEmpty());
    EXPECT_EQ(Get_Ini_Int("N", "UNSET", 5, false), 5);
    // -999999 is a valid integer and is set in the file, yet it is treated like no value: the
    // default 5 is returned and a second line is reported.
    EXPECT_EQ(Get_Ini_Int("N", "SENT", 5, false), 5);
    ASSERT_EQ(msgs.lines.size(), 2);
    EXPECT_EQ(msgs.lines[0], "Wrong integer definition on :[N]UNSET");

    msgs.lines.clear();
    // "Yes" follows the default both ways, which shows that it is not understood rather than read
    // as true or false.
    EXPECT_TRUE(Get_Ini_Bool("N", "B1", true, true));
    EXPECT_FALSE(Get_Ini_Bool("N", "B1", false, true));
    EXPECT_TRUE(Get_Ini_Bool("N", "B2", false, true));
    // 0 is a real answer and beats the default true, while the empty B4 below falls back to its
    // default.
    EXPECT_FALSE(Get_Ini_Bool("N", "B3", true, true));
    EXPECT_TRUE(Get_Ini_Bool("N", "B4", true, true));
    EXPECT_TRUE(msgs.lines.isEmpty());
    // The same unreadable value with the last argument false: the result is still the default, but
    // now it is reported.
    EXPECT_FALSE(Get_Ini_Bool("N", "B1", false, false));
    ASSERT_EQ(msgs.lines.size(), 1);
    EXPECT_EQ(msgs.lines[0], "Wrong Boolean definition on :[N]B1");
}

TEST(IniWrite, PutUpdatesTheCacheAndKeepsTheFile)
{
    TTemp_Env env;
    // CRLF line ends, blanks around the equals sign and an empty line between the sections are
    // there to show what a write keeps and what it changes.
    env.Write_Ini("; settings\r\n[Concrete]\r\nH_Timer = 1000\r\n\r\n[Other]\r\nK=v\r\n");
    EXPECT_EQ(Get_Ini("CONCRETE", "H_TIMER"), "1000");
    Put_INI("CONCRETE", "H_Timer", "2000");
    EXPECT_EQ(Get_Ini("Concrete", "h_timer"), "2000");
    Put_INI("CONCRETE", "H_Last_Cycle", "45000.5");
    Put_INI("NEW", "A", "1");
    // The line written loses the blanks around its equals sign, and the header keeps the spelling
    // [Concrete] although CONCRETE was written. The new key goes behind the last filled line of
    // its section, before the empty line; a new section is added at the end after an empty line,
    // with the line ends of the file.
    EXPECT_EQ(QString::fromUtf8(env.Read_File("QV_WOLK.INI")),
              "; settings\r\n[Concrete]\r\nH_Timer=2000\r\nH_Last_Cycle=45000.5\r\n\r\n[Other]\r\nK=v\r\n"
              "\r\n[NEW]\r\nA=1\r\n");
    // No entry is made for a key that was not read: the next read goes to the file.
    EXPECT_EQ(Get_Ini("NEW", "A"), "1");
}

TEST(IniWrite, FailureIsReportedAndNotCached)
{
    TTemp_Env env;
    env.Write_Ini("[A]\nX=1\n");
    EXPECT_EQ(Get_Ini("A", "X"), "1");
    TMessage_Capture msgs;
    // The name is changed after X was read, so the write fails on a folder that does not exist
    // while the value 1 is still cached.
    Ini_File_Name = env.Path("no/such/dir/x.ini");
    Put_INI("A", "X", "2");
    ASSERT_EQ(msgs.lines.size(), 1);
    // Only the start is compared, because the reason behind "Error:" comes from the system.
    EXPECT_TRUE(msgs.lines[0].startsWith("Error on Put_INI into: " + Ini_File_Name + " ,Item: A/X, Error:"));
    // Had the cache been updated before the write succeeded, this would read 2, a value that is in
    // no file.
    EXPECT_EQ(Get_Ini("A", "X"), "1");
}

TEST(IniFile, ProfileRules)
{
    TTemp_Env env;
    // The rules checked below: quotes around a value are dropped, a line that starts with a
    // semicolon holds no key, the first of two equal keys wins, and a second section of the same
    // name is not read, so LATE is not found.
    env.Write_File("p.ini", "[S]\nQ=\"quoted value\"\n;C=commented\nDUP=first\nDUP=second\n[s]\nLATE=x\n");
    TIni_File ini(env.Path("p.ini"));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.Read_String("s", "q", "*"), "quoted value");
    EXPECT_EQ(ini.Read_String("S", ";C", "*"), "*");
    EXPECT_EQ(ini.Read_String("S", "C", "*"), "*");
    EXPECT_EQ(ini.Read_String("S", "DUP", "*"), "first");
    EXPECT_EQ(ini.Read_String("S", "LATE", "*"), "*");
}

TEST(IniFile, HebrewInTheAnsiCodePage)
{
    TTemp_Env env;
    // Each byte is one letter in this code page, and the file has no byte-order mark that would
    // make it UTF-8.
    env.Write_File("h.ini", QByteArray("[S]\nT=\xF9\xEC\xE5\xED\n"));  // windows-1255
    TIni_File ini(env.Path("h.ini"));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.Read_String("S", "T", "*"), QString::fromUtf8("שלום"));
    // The new letter has to be saved in the same code page, as the single byte E0; in UTF-8 it
    // would take two bytes and the file would mix encodings.
    ini.Write_String("S", "U", QString::fromUtf8("א"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(env.Read_File("h.ini"), QByteArray("[S]\nT=\xF9\xEC\xE5\xED\nU=\xE0\n"));
}

TEST(IniWrite, PutRewritesInPlaceInAFolderThatCannotBeWritten)
{
    TTemp_Env env;
    env.Write_Ini("[Concrete]\nH_Timer=1000\n");
    const QByteArray ini = QFile::encodeName(env.Ini_Path());
    // A mode set on purpose, so that a file made anew with default rights would show in the
    // comparison at the end.
    ASSERT_EQ(::chmod(ini.constData(), 0640), 0);
    // Run as root, the file belongs to someone else, as when the service runs as root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(ini.constData(), 4321, 4322), 0);
    }
    // Taken after the mode and owner are set, since these are the values the write has to keep.
    const struct stat before = Stat_Of(env.Ini_Path());
    // No file can be created or renamed in the folder now, unless the test runs as root, so a
    // write through a temporary file would fail. The rights are given back right after the write,
    // because the folder could not be emptied without them.
    ASSERT_EQ(::chmod(QFile::encodeName(env.Dir()).constData(), 0555), 0);

    TMessage_Capture msgs;
    Put_INI("Concrete", "H_Last_Cycle", "45000.5");
    ::chmod(QFile::encodeName(env.Dir()).constData(), 0755);

    EXPECT_TRUE(msgs.lines.isEmpty()) << msgs.lines.join('|').toStdString();
    EXPECT_EQ(env.Read_File("QV_WOLK.INI"), "[Concrete]\nH_Timer=1000\nH_Last_Cycle=45000.5\n");
    const struct stat after = Stat_Of(env.Ini_Path());
    // The same inode shows that the file itself was rewritten and not replaced, which must hold
    // for root as well.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST(IniWrite, FullFileSystemKeepsTheOldBytes)
{
    TTemp_Env env;
    const QByteArray old_ini = "[Concrete]\r\nH_Timer=1000\r\nH_Last_Cycle=45000\r\n[Plant]\r\nNAME=\xCA\xFF\r\n";
    // Written before the limit is set, which then takes its size from these bytes.
    env.Write_Ini(old_ini);
    // No file may grow (what a full disk does to a longer value); the child tells by its exit
    // code what it saw, since its standard error is limited too.
    const auto put_onto_a_full_disk = [&] {
        TMessage_Capture msgs;
        // By default this signal ends the process; when it is ignored, the write beyond the limit
        // fails with an error that Put_INI can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is the present size of the file: the old content could be written again, but
        // the new value is 16 characters instead of 5 and the file would need 11 bytes more.
        const rlimit limit{static_cast<rlim_t>(old_ini.size()), static_cast<rlim_t>(old_ini.size())};
        setrlimit(RLIMIT_FSIZE, &limit);
        Put_INI("Concrete", "H_Last_Cycle", "45000.1234567891");
        const QString report = "Error on Put_INI into: " + Ini_File_Name + " ,Item: Concrete/H_Last_Cycle, Error:";
        // Exit code 2 stands for a wrong report: not exactly one line, another start, or no reason
        // given behind "Error:".
        if (msgs.lines.size() != 1 || !msgs.lines[0].startsWith(report) || msgs.lines[0].size() == report.size())
            std::_Exit(2);
        // Code 0 means that the old value still reads, 1 that it was lost. The child leaves
        // through _Exit, so it runs no destructors and no exit handlers of the test program it was
        // copied from.
        std::_Exit(Get_Ini("Concrete", "H_Last_Cycle") == "45000" ? 0 : 1);
    };
    // The statement runs in a child process, so the size limit and the ignored signal do not reach
    // the other tests.
    EXPECT_EXIT(put_onto_a_full_disk(), ::testing::ExitedWithCode(0), "");
    // The file must be whole again and not only the right length: the parent compares each byte,
    // including the two outside ASCII.
    EXPECT_EQ(env.Read_File("QV_WOLK.INI"), old_ini);
}

TEST(IniWrite, EveryOtherByteStaysAsItWas)
{
    // Bytes that the ANSI code page does not map, or that a decoder would change, in a key
    // nobody writes.
    const unsigned char bytes[] = {0x80, 0xA0, 0xCA, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xFB, 0xFF, 0x1A};
    for (const unsigned char b : bytes) {
        TTemp_Env env;
        const QByteArray odd = QByteArray("ab") + char(b) + "cd";
        // The odd byte stands once before and once after the line that changes. The value grows
        // from 1 to 8 characters, so the second copy also has to be moved without being decoded.
        env.Write_Ini("[Plant]\r\nNAME=" + odd + "\r\n[Concrete]\r\nH_Last_Cycle=1\r\nNOTE=" + odd + "\r\n");
        Put_INI("Concrete", "H_Last_Cycle", "45000.25");
        EXPECT_EQ(env.Read_File("QV_WOLK.INI"),
                  "[Plant]\r\nNAME=" + odd + "\r\n[Concrete]\r\nH_Last_Cycle=45000.25\r\nNOTE=" + odd + "\r\n")
            << int(b);
    }
}

// The cycle's stamp changes no value kept elsewhere: the generation moves with other writes only.
TEST(IniWrite, AnUnsyncedStampLeavesTheGenerationAlone)
{
    TTemp_Env env;
    env.Write_Ini("[Concrete]\r\nH_Last_Cycle=1\r\n[GENERAL]\r\nLOG_X=a.log\r\n");
    EXPECT_EQ(Get_Ini("Concrete", "H_Last_Cycle"), "1");
    const int before = Ini_Generation();
    // The value is cached at this point, so the write has to update the cache without moving the
    // generation; the next two checks look at these separately.
    Put_INI("Concrete", "H_Last_Cycle", "46000.25", TIni_Write::Unsynced);
    EXPECT_EQ(Ini_Generation(), before);
    EXPECT_EQ(Get_Ini("Concrete", "H_Last_Cycle"), "46000.25");
    Put_INI("GENERAL", "LOG_X", "b.log");
    // It matters only that the number moved, not by how much.
    EXPECT_NE(Ini_Generation(), before);
}

TEST(IniWrite, UnsyncedValueOfTheSameLengthIsWrittenOverTheFileAsWeLeftIt)
{
    // The file as the first unsynced write of each case leaves it; the expected contents are
    // derived from it by replacement.
    const QByteArray ours = "[Concrete]\r\nH_Timer=1000\r\nH_Last_Cycle=46000.25\r\nNOTE=x\r\n";
    const auto with = [](QByteArray text, const char* from, const char* to) { return text.replace(from, to); };
    const auto hand_edit = [&](const TTemp_Env& env) {
        env.Write_File("QV_WOLK.INI", with(ours, "NOTE=x", "NOTE=y"));
        // An edit that took its time: its modification time is not that of our write.
        struct stat st = Stat_Of(env.Ini_Path());
        // Ten seconds back, with the access time kept. The edit has the same length as the text
        // before it, so the size would not give it away.
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 10, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(env.Ini_Path()).constData(), times, 0), 0);
    };
    const auto replace = [&](const TTemp_Env& env) {
        // This file has the same size as the one it replaces, so a check of the size alone would
        // miss the exchange.
        env.Write_File("new.ini", with(ours, "H_Timer=1000", "H_Timer=2000"));
        ASSERT_EQ(::rename(QFile::encodeName(env.Path("new.ini")).constData(),
                           QFile::encodeName(env.Ini_Path()).constData()), 0);
    };
    struct TCase {
        const char* name;
        std::function<void(const TTemp_Env&)> meanwhile;
        const char* value;
        QByteArray after;
        bool in_place;  // the same file written over (else a new one renamed over it)
        int reads;      // of the file by this write
    };
    // 46000.25 and 46000.75 both have 8 characters, so the value can be written over the old one
    // with no parse. 46000.5 has 7, the rest of the file would move, and a new file is made from
    // memory, also with no parse. After a change from outside, the file is parsed once and a new
    // one is written, although the length fits.
    const TCase cases[] = {
        {.name = "same length", .meanwhile = [](const TTemp_Env&) {}, .value = "46000.75",
         .after = with(ours, "46000.25", "46000.75"), .in_place = true, .reads = 0},
        {.name = "length changes", .meanwhile = [](const TTemp_Env&) {}, .value = "46000.5",
         .after = with(ours, "46000.25", "46000.5"), .in_place = false, .reads = 0},
        {.name = "edited by hand since", .meanwhile = hand_edit, .value = "46000.75",
         .after = with(with(ours, "NOTE=x", "NOTE=y"), "46000.25", "46000.75"), .in_place = false, .reads = 1},
        {.name = "replaced since", .meanwhile = replace, .value = "46000.75",
         .after = with(with(ours, "H_Timer=1000", "H_Timer=2000"), "46000.25", "46000.75"), .in_place = false,
         .reads = 1},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        // The file starts with the value 1, so the first Put_INI really writes and leaves the file
        // in the state the program knows as its own.
        env.Write_Ini(with(ours, "46000.25", "1"));
        Put_INI("Concrete", "H_Last_Cycle", "46000.25", TIni_Write::Unsynced);
        ASSERT_EQ(env.Read_File("QV_WOLK.INI"), ours) << c.name;
        c.meanwhile(env);
        // Taken after the change from outside, because "replaced since" already gives the name
        // another inode.
        const ino_t before = Stat_Of(env.Ini_Path()).st_ino;
        const int reads = Ini_File_Reads();
        TMessage_Capture msgs;
        Put_INI("Concrete", "H_Last_Cycle", c.value, TIni_Write::Unsynced);
        EXPECT_TRUE(msgs.lines.isEmpty()) << c.name;
        EXPECT_EQ(env.Read_File("QV_WOLK.INI"), c.after) << c.name;
        // A new file is created while the old one still exists, so the two cannot have the same
        // inode number, and comparing them tells the two ways of writing apart.
        EXPECT_EQ(Stat_Of(env.Ini_Path()).st_ino == before, c.in_place) << c.name;
        EXPECT_EQ(Ini_File_Reads() - reads, c.reads) << c.name;
        EXPECT_EQ(Get_Ini("Concrete", "H_Last_Cycle"), c.value) << c.name;
    }
}

TEST(IniWrite, FileShapesAreKept)
{
    struct TCase {
        const char* name;
        QByteArray before;
        const char* section;
        const char* item;
        QString value;
        QByteArray after;
    };
    // A byte-order mark makes the new value UTF-8 (D7 A9); without one it takes the code page
    // (E0). A changed line keeps its own line end and the file's spelling of the key, even if a/x
    // was written. A key added after a last line without a line end gets CRLF before it and none
    // behind it. Blanks go only from the line that is written: Y loses its tabs while X keeps its
    // spaces.
    const TCase cases[] = {
        {.name = "byte-order mark",
         .before = "\xEF\xBB\xBF[A]\nX=1\n",
         .section = "A", .item = "X", .value = QString::fromUtf8("ש"),
         .after = "\xEF\xBB\xBF[A]\nX=\xD7\xA9\n"},
        {.name = "mixed line ends",
         .before = "[A]\r\nX=1\nY=2\r\n",
         .section = "a", .item = "x", .value = "10",
         .after = "[A]\r\nX=10\nY=2\r\n"},
        {.name = "no final line end, new key",
         .before = "[A]\r\nX=1",
         .section = "A", .item = "Z", .value = "3",
         .after = "[A]\r\nX=1\r\nZ=3"},
        {.name = "ANSI file, only the new value encoded",
         .before = "[A]\nT=\xF9\xEC\xE5\xED\nX=1\n",
         .section = "A", .item = "X", .value = QString::fromUtf8("א"),
         .after = "[A]\nT=\xF9\xEC\xE5\xED\nX=\xE0\n"},
        {.name = "blanks and comments",
         .before = "; top\n[A]\n  ; note \n  X = 1 \n\tY\t=\t2\n",
         .section = "A", .item = "Y", .value = "5",
         .after = "; top\n[A]\n  ; note \n  X = 1 \nY=5\n"},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        env.Write_Ini(c.before);
        Put_INI(c.section, c.item, c.value);
        EXPECT_EQ(env.Read_File("QV_WOLK.INI"), c.after) << c.name;
    }
}

// The stamp written every cycle comes from memory: the file is parsed once, and again only
// when it changed behind our back (a hand edit is kept). Mode and owner stay, no temporary
// file is left.
TEST(IniWrite, UnsyncedPutWritesFromMemory)
{
    TTemp_Env env;
    env.Write_Ini("[Concrete]\r\nH_Timer=1000\r\nH_Last_Cycle=1\r\n[Other]\r\nK=v\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(env.Ini_Path()).constData(), 0640), 0);
    // Run as root, the file belongs to someone else, as when the service runs as root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(env.Ini_Path()).constData(), 4321, 4322), 0);
    }
    // Taken after the mode and owner are set; the writes below may replace the file, and the new
    // one has to take these over.
    const struct stat before = Stat_Of(env.Ini_Path());
    EXPECT_EQ(Get_Ini("Concrete", "H_Timer"), "1000");
    ASSERT_EQ(Ini_File_Reads(), 1);
    // Writes 45000.25 up to 45004.25. The first is longer than the old value 1, the others keep
    // the length.
    for (int i = 0; i < 5; ++i) Put_INI("Concrete", "H_Last_Cycle", QStringLiteral("4500%1.25").arg(i), TIni_Write::Unsynced);
    EXPECT_EQ(Ini_File_Reads(), 1);
    EXPECT_EQ(env.Read_File("QV_WOLK.INI"), "[Concrete]\r\nH_Timer=1000\r\nH_Last_Cycle=45004.25\r\n[Other]\r\nK=v\r\n");
    // K was not read before, so this is a miss in the cache; it is answered from the parsed copy,
    // which the program's own writes keep up to date.
    EXPECT_EQ(Get_Ini("Other", "K"), "v");
    EXPECT_EQ(Ini_File_Reads(), 1);

    // The added section changes the file past Put_INI; writing the old copy from memory would lose
    // it.
    env.Write_File("QV_WOLK.INI", env.Read_File("QV_WOLK.INI") + "[Hand]\r\nA=1\r\n");
    Put_INI("Concrete", "H_Last_Cycle", "45005", TIni_Write::Unsynced);
    // One more parse for the edit, so the stamp goes into the new content and [Hand] survives.
    EXPECT_EQ(Ini_File_Reads(), 2);
    EXPECT_EQ(env.Read_File("QV_WOLK.INI"),
              "[Concrete]\r\nH_Timer=1000\r\nH_Last_Cycle=45005\r\n[Other]\r\nK=v\r\n[Hand]\r\nA=1\r\n");
    const struct stat after = Stat_Of(env.Ini_Path());
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(QDir(env.Dir()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // the INI alone
}

// Where a file replaced by another would not be the same setting, the unsynced write goes in
// place: a symbolic link stays a link (its target gets the text), a file with a second name
// keeps it, a folder that cannot be written keeps the file's inode.
TEST(IniWrite, UnsyncedPutKeepsLinksAndUnwritableFolders)
{
    struct TCase {
        const char* name;
        std::function<void(const TTemp_Env&)> arrange;
        std::function<void(const TTemp_Env&)> check;
        // False means that the inode is not compared, not that it has to change.
        bool same_inode = false;
    };
    // A new file renamed over the name would turn the link into a plain file, would leave copy.ini
    // with the old text, and cannot be made at all in a folder without write permission.
    const TCase cases[] = {
        {.name = "symbolic link",
         .arrange = [](const TTemp_Env& env) {
             QDir().mkpath(env.Path("real"));
             ASSERT_TRUE(QFile::rename(env.Ini_Path(), env.Path("real/wolk.ini")));
             ASSERT_TRUE(QFile::link(env.Path("real/wolk.ini"), env.Ini_Path()));
         },
         .check = [](const TTemp_Env& env) {
             EXPECT_TRUE(QFileInfo(env.Ini_Path()).isSymLink());
             EXPECT_EQ(env.Read_File("real/wolk.ini"), "[Concrete]\nH_Last_Cycle=45000.5\n");
         }},
        {.name = "second name",
         .arrange = [](const TTemp_Env& env) {
             ASSERT_EQ(::link(QFile::encodeName(env.Ini_Path()).constData(),
                              QFile::encodeName(env.Path("copy.ini")).constData()), 0);
         },
         .check = [](const TTemp_Env& env) {
             EXPECT_EQ(env.Read_File("copy.ini"), "[Concrete]\nH_Last_Cycle=45000.5\n");
         },
         .same_inode = true},
        {.name = "folder that cannot be written",
         .arrange = [](const TTemp_Env& env) {
             ASSERT_EQ(::chmod(QFile::encodeName(env.Dir()).constData(), 0555), 0);
         },
         .check = [](const TTemp_Env& env) {
             ::chmod(QFile::encodeName(env.Dir()).constData(), 0755);
             EXPECT_EQ(env.Read_File("QV_WOLK.INI"), "[Concrete]\nH_Last_Cycle=45000.5\n");
         },
         .same_inode = ::geteuid() != 0},  // root writes any folder
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        env.Write_Ini("[Concrete]\nH_Last_Cycle=1\n");
        c.arrange(env);
        // Taken after arrange, which may move the file; stat follows a symbolic link, so this is
        // the inode of the target.
        const ino_t before = Stat_Of(env.Ini_Path()).st_ino;
        TMessage_Capture msgs;
        Put_INI("Concrete", "H_Last_Cycle", "45000.5", TIni_Write::Unsynced);
        // Runs before the remaining checks, since it also gives the folder its write permission
        // back.
        c.check(env);
        EXPECT_TRUE(msgs.lines.isEmpty()) << c.name << msgs.lines.join('|').toStdString();
        if (c.same_inode) EXPECT_EQ(Stat_Of(env.Ini_Path()).st_ino, before) << c.name;
    }
}

// A reader never finds half a file while the stamp is written, nor after the writer is killed
// halfway: the stamp changes its length, which moves three pages of other settings behind it.
TEST(IniWrite, UnsyncedPutIsWholeForReadersAndAfterAKill)
{
    TTemp_Env env;
    QByteArray tail;
    // The 600 lines come to 14180 bytes, more than three pages of 4096, so moving them is more
    // than a single small write.
    for (int i = 0; i < 600; ++i) tail += "KEY" + QByteArray::number(i) + "=value number " + QByteArray::number(i) + "\n";
    const QByteArray head = "[Concrete]\nH_Last_Cycle=";
    env.Write_Ini(head + "1\n[Other]\n" + tail);
    // The writer is killed however the test ends.
    struct TWriter {
        // The fork happens when the object is made, so the file has to be complete before it. Both
        // processes go on from here, each with its own copy of this object.
        pid_t pid = ::fork();
        ~TWriter() { Kill(); }
        void Kill()
        {
            // In the child pid is 0, after a failed fork or a first Kill it is -1. To kill() these
            // mean the process group and all processes it may reach, so it must not be called with
            // them.
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            // Makes a second call do nothing: the test calls Kill itself and the destructor calls
            // it again.
            pid = -1;
        }
    } writer;
    ASSERT_GE(writer.pid, 0);
    if (writer.pid == 0) {
        // The child never leaves this loop and is ended from outside. The values alternate between
        // 1 and 18 characters, so every write changes the length and moves the rest of the file.
        for (long i = 0;; ++i)
            Put_INI("Concrete", "H_Last_Cycle", i % 2 ? QStringLiteral("45000.123456789012") : QStringLiteral("7"),
                    TIni_Write::Unsynced);
    }
    const auto whole = [&](const QByteArray& bytes) {
        if (!bytes.startsWith(head)) return false;
        const qsizetype eol = bytes.indexOf('\n', head.size());
        const QByteArray value = bytes.mid(head.size(), eol - head.size());
        // The value 1 is accepted because the reader may come before the first write. Everything
        // behind the line must match exactly, which catches a cut end as well as a shifted one.
        return (value == "1" || value == "7" || value == "45000.123456789012") &&
               bytes.mid(eol + 1) == "[Other]\n" + tail;
    };
    int changes = 0;
    QByteArray last;
    // Counts changes seen, not reads, so that the test really meets 200 different moments of the
    // writer; the first read counts as one, since last starts out empty.
    while (changes < 200) {
        // Returns 0 while the child runs. Without this check, a writer that ended by itself would
        // leave the loop waiting for changes for good.
        ASSERT_EQ(::waitpid(writer.pid, nullptr, WNOHANG), 0) << "the writer ended";
        const QByteArray now = env.Read_File("QV_WOLK.INI");
        ASSERT_TRUE(whole(now)) << now.left(80).constData();
        if (now != last) ++changes;
        last = now;
    }
    // The kill comes at no particular point of a write, and Kill waits until the child is gone, so
    // the file read next is the one it left behind.
    writer.Kill();
    EXPECT_TRUE(whole(env.Read_File("QV_WOLK.INI")));
}

// The stamp written over and over gives, after every write, the bytes of the file with that one
// line changed, whatever the file holds around it and whether the write went in place or
// through a new file; the file is parsed only once.
TEST(IniWrite, UnsyncedStampGivesTheFileWithItsLineChanged)
{
    struct TCase {
        const char* name;
        QByteArray head, line_start, tail;  // the file: head + line_start + value + tail
    };
    // The second and third files spell the key differently from the write, and that spelling has
    // to stay. The third has a second section of the same name whose H_Last_Cycle must not be
    // touched, and the second has no line end after the value to lean on.
    const TCase cases[] = {
        {.name = "CRLF, comments, keys after",
         .head = "; settings\r\n[Concrete]\r\nH_Timer=1000\r\n",
         .line_start = "H_Last_Cycle=",
         .tail = "\r\n; note\r\nAFTER=1\r\n\r\n[Other]\r\nK=v\r\n"},
        {.name = "last line without a line end",
         .head = "[Other]\nK=v\n[Concrete]\n",
         .line_start = "h_last_cycle=",
         .tail = ""},
        {.name = "byte-order mark, ANSI and a second section of the name",
         .head = "\xEF\xBB\xBF[Concrete]\n",
         .line_start = "H_LAST_CYCLE=",
         .tail = "\nNAME=x\n[CONCRETE]\nH_Last_Cycle=other\n"},
        {.name = "ANSI bytes before and after",
         .head = "[Plant]\r\nNAME=\xCA\xFF\r\n[Concrete]\r\n",
         .line_start = "H_Last_Cycle=",
         .tail = "\r\nNOTE=\xE0\x80\r\n"},
    };
    // Lengths that stay, grow and shrink, and a value written twice.
    const QStringList values = {"46000.25",        "46000.75", "46000.5",  "46000.123456789", "46000.987654321",
                                "46000.987654321", "46001",    "46001.01", "46001.02",        "7"};
    for (const TCase& c : cases) {
        TTemp_Env env;
        env.Write_Ini(c.head + c.line_start + "1" + c.tail);
        TMessage_Capture msgs;
        for (const QString& v : values) {
            Put_INI("Concrete", "H_Last_Cycle", v, TIni_Write::Unsynced);
            // The wanted bytes are put together anew for each value, so a wrong offset or length
            // remembered from one write shows at the next, for example when 46000.75 shrinks to
            // 46000.5 and then grows to 46000.123456789.
            EXPECT_EQ(env.Read_File("QV_WOLK.INI"), c.head + c.line_start + v.toUtf8() + c.tail)
                << c.name << " " << v.toStdString();
        }
        EXPECT_TRUE(msgs.lines.isEmpty()) << c.name;
        // The ten writes of a case, in place or through a new file, all work from the first parse.
        EXPECT_EQ(Ini_File_Reads(), 1) << c.name;
    }
}

// Values written over existing lines and lines added between them: the content is the file
// with those changes, and every key reads in memory as it reads from that content parsed anew,
// also where a value makes a section of its line.
TEST(IniFile, WritesKeepTheContentAndTheReadsInStep)
{
    TTemp_Env env;
    // "[B=0" has no closing bracket, so it is a key named "[B" with the value 0 and Y still
    // belongs to section A. The last line has no line end, which the result has to keep.
    const QByteArray before = "; top\r\n[A]\r\nX=1\r\n[B=0\r\nY=2\r\n\r\n[C]\r\nZ=3";
    env.Write_File("w.ini", before);
    TIni_File ini(env.Path("w.ini"));
    ASSERT_TRUE(ini.Load());
    struct TWrite {
        const char* section;
        const char* item;
        const char* value;
    };
    // X goes from 1 to 100, 7 and 8, so the lines behind it move back and forth between the other
    // writes. Writing "0]" to the key "[B" turns its line into the header [B=0]: from then on Y
    // and Added belong to that section and no longer to A.
    const TWrite writes[] = {
        {.section = "A", .item = "X", .value = "100"}, {.section = "C", .item = "NEW", .value = "n"},
        {.section = "a", .item = "x", .value = "7"},   {.section = "A", .item = "Added", .value = "a"},
        {.section = "c", .item = "z", .value = "333"}, {.section = "A", .item = "x", .value = "8"},
        {.section = "D", .item = "D1", .value = "d"},  {.section = "A", .item = "[B", .value = "0]"},
        {.section = "C", .item = "Z", .value = "4"},
    };
    const QByteArray after =
        "; top\r\n[A]\r\nX=8\r\n[B=0]\r\nY=2\r\nAdded=a\r\n\r\n[C]\r\nZ=4\r\nNEW=n\r\n\r\n[D]\r\nD1=d";
    // Y and ADDED are asked for under both A and B=0, because they change sides when the header
    // comes up; a key that is not there has to read as "*" in both objects.
    const QList<std::pair<QString, QString>> keys = {{"A", "X"}, {"A", "ADDED"}, {"A", "[B"},
                                                     {"A", "Y"}, {"B=0", "Y"},   {"B=0", "ADDED"},
                                                     {"C", "Z"}, {"C", "NEW"},   {"D", "D1"}};
    for (const TWrite& w : writes) {
        ini.Write_String(w.section, w.item, w.value);
        // The content is taken from memory and goes to a second file, so w.ini stays untouched
        // until Save and the comparison runs against a real parse after every single write.
        env.Write_File("check.ini", ini.Content());
        TIni_File fresh(env.Path("check.ini"));
        ASSERT_TRUE(fresh.Load());
        for (const auto& [section, item] : keys)
            EXPECT_EQ(ini.Read_String(section, item, "*"), fresh.Read_String(section, item, "*"))
                << w.section << "/" << w.item << "=" << w.value << ": " << section.toStdString() << "/"
                << item.toStdString();
    }
    EXPECT_EQ(ini.Content(), after);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(env.Read_File("w.ini"), after);
}

// After a run of stamps written in place, a change behind our back is noticed by the next one:
// the file is read again and the change kept, a moved file is not written through the
// descriptor kept on it, and the stamps go in place again afterwards.
TEST(IniWrite, ChangesBehindARunOfStampsInPlaceAreNoticed)
{
    const QByteArray ours = "[Concrete]\r\nH_Timer=1000\r\nH_Last_Cycle=46000.28\r\nNOTE=x\r\n";
    const auto with = [](QByteArray text, const char* from, const char* to) { return text.replace(from, to); };
    const auto rename_over = [](const TTemp_Env& env, const char* from) {
        ASSERT_EQ(::rename(QFile::encodeName(env.Path(from)).constData(),
                           QFile::encodeName(env.Ini_Path()).constData()), 0);
    };
    // The change from outside, together with the content the next stamp should build on.
    struct TCase {
        const char* name;
        std::function<void(const TTemp_Env&)> meanwhile;
        QByteArray seen;  // the file as the next stamp finds it, with the stamp 46000.28
    };
    // The first and the last two cases keep the size, so they can be noticed only by the time or
    // by the file being another one. In the last case the known file lives on as moved.ini, and a
    // descriptor still open on it would take a write without any error.
    const TCase cases[] = {
        {.name = "edited by hand, the time set back",
         .meanwhile = [&](const TTemp_Env& env) {
             env.Write_File("QV_WOLK.INI", with(ours, "NOTE=x", "NOTE=y"));
             struct stat st = Stat_Of(env.Ini_Path());
             const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 10, st.st_mtim.tv_nsec}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(env.Ini_Path()).constData(), times, 0), 0);
         },
         .seen = with(ours, "NOTE=x", "NOTE=y")},
        {.name = "edited by hand, longer",
         .meanwhile = [&](const TTemp_Env& env) { env.Write_File("QV_WOLK.INI", ours + "[Hand]\r\nA=1\r\n"); },
         .seen = ours + "[Hand]\r\nA=1\r\n"},
        {.name = "replaced by a file of the same size",
         .meanwhile = [&](const TTemp_Env& env) {
             env.Write_File("new.ini", with(ours, "H_Timer=1000", "H_Timer=2000"));
             rename_over(env, "new.ini");
         },
         .seen = with(ours, "H_Timer=1000", "H_Timer=2000")},
        {.name = "moved away, another file in its place",
         .meanwhile = [&](const TTemp_Env& env) {
             ASSERT_EQ(::rename(QFile::encodeName(env.Ini_Path()).constData(),
                                QFile::encodeName(env.Path("moved.ini")).constData()), 0);
             env.Write_File("QV_WOLK.INI", with(ours, "H_Timer=1000", "H_Timer=3000"));
         },
         .seen = with(ours, "H_Timer=1000", "H_Timer=3000")},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        env.Write_Ini(with(ours, "46000.28", "1"));
        TMessage_Capture msgs;
        Put_INI("Concrete", "H_Last_Cycle", "46000.25", TIni_Write::Unsynced);
        // Taken after the first stamp, which changes the length from 1 to 8 characters; the three
        // that follow have the same length and must leave the inode alone.
        const ino_t ino = Stat_Of(env.Ini_Path()).st_ino;
        for (const char* v : {"46000.26", "46000.27", "46000.28"})
            Put_INI("Concrete", "H_Last_Cycle", v, TIni_Write::Unsynced);
        ASSERT_EQ(env.Read_File("QV_WOLK.INI"), ours) << c.name;
        EXPECT_EQ(Stat_Of(env.Ini_Path()).st_ino, ino) << c.name;
        EXPECT_EQ(Ini_File_Reads(), 1) << c.name;

        c.meanwhile(env);
        // This stamp would fit in place by its length, so nothing but the check of the file keeps
        // it from being written over foreign content.
        Put_INI("Concrete", "H_Last_Cycle", "46000.75", TIni_Write::Unsynced);
        EXPECT_EQ(env.Read_File("QV_WOLK.INI"), with(c.seen, "46000.28", "46000.75")) << c.name;
        EXPECT_EQ(Ini_File_Reads(), 2) << c.name;
        // Exists only in the last case; it must still end in the old stamp 46000.28.
        if (QFile::exists(env.Path("moved.ini"))) {
            EXPECT_EQ(env.Read_File("moved.ini"), ours) << c.name;
        }

        // The stamp after the change may have gone through a new file, so the inode is taken again
        // before checking that the next one goes in place.
        const ino_t now = Stat_Of(env.Ini_Path()).st_ino;
        Put_INI("Concrete", "H_Last_Cycle", "46000.76", TIni_Write::Unsynced);
        EXPECT_EQ(env.Read_File("QV_WOLK.INI"), with(c.seen, "46000.28", "46000.76")) << c.name;
        EXPECT_EQ(Stat_Of(env.Ini_Path()).st_ino, now) << c.name;
        EXPECT_EQ(Ini_File_Reads(), 2) << c.name;
        EXPECT_EQ(Get_Ini("Concrete", "H_Last_Cycle"), "46000.76") << c.name;
        EXPECT_TRUE(msgs.lines.isEmpty()) << c.name;
    }
}

// Another process's write in place right after a stamp, of the same size but with the lines
// moved: the next stamp reads the file again instead of writing at the old offset.
TEST(IniWrite, AnotherWriterRightAfterAStampInPlaceIsNoticed)
{
    TTemp_Env env;
    const auto write_in_place = [&](const char* name, const QByteArray& bytes) {
        // No stat before or after: as another process writes it.
        const int fd = ::open(QFile::encodeName(env.Path(name)).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
        ::close(fd);
    };
    // A write after a stat gets a time of its own only on file systems of fine times on demand.
    env.Write_File("probe", "ab");
    write_in_place("probe", "cd");
    // Asking for the time here is part of the probe: the second write can then be given a time of
    // its own.
    const struct stat first = Stat_Of(env.Path("probe"));
    write_in_place("probe", "ef");
    const struct stat second = Stat_Of(env.Path("probe"));
    // With equal times, inode and size there would be nothing left to notice the other writer by,
    // so the test makes sense only where the two writes differ.
    if (first.st_mtim.tv_sec == second.st_mtim.tv_sec && first.st_mtim.tv_nsec == second.st_mtim.tv_nsec)
        GTEST_SKIP() << "two writes in one clock tick have the same time here";

    const QByteArray ours = "[Concrete]\r\nH_Timer=1000\r\nH_Last_Cycle=46000.28\r\nNOTE=x\r\n";
    // H_Timer is two characters shorter and NOTE two longer, so the size is equal but the stamp
    // begins two bytes earlier. A write at the old offset would leave the first two digits and run
    // over the line end.
    const QByteArray theirs = "[Concrete]\r\nH_Timer=10\r\nH_Last_Cycle=46000.28\r\nNOTE=xyz\r\n";
    ASSERT_EQ(ours.size(), theirs.size());
    env.Write_Ini("[Concrete]\r\nH_Timer=1000\r\nH_Last_Cycle=1\r\nNOTE=x\r\n");
    TMessage_Capture msgs;
    // The first stamp changes the length, the three after it go in place, so the other writer
    // comes right after a write in place.
    for (const char* v : {"46000.25", "46000.26", "46000.27", "46000.28"})
        Put_INI("Concrete", "H_Last_Cycle", v, TIni_Write::Unsynced);
    write_in_place("QV_WOLK.INI", theirs);
    Put_INI("Concrete", "H_Last_Cycle", "46000.75", TIni_Write::Unsynced);
    EXPECT_EQ(env.Read_File("QV_WOLK.INI"), QByteArray(theirs).replace("46000.28", "46000.75"));
    EXPECT_EQ(Ini_File_Reads(), 2);
    // Read after the count was compared, so that this lookup cannot add to it.
    EXPECT_EQ(Read_Ini_Item("Concrete", "H_Timer", Ini_File_Name), "10");
    EXPECT_TRUE(msgs.lines.isEmpty());
}

// A key read under one spelling and written under another reads the written value under both.
TEST(IniCache, SpellingsOfAKeyShareItsValue)
{
    TTemp_Env env;
    env.Write_Ini("[Concrete]\nH_Timer=1000\n");
    EXPECT_EQ(Get_Ini("Concrete", "H_Timer"), "1000");
    // Two spellings are read before the write, so that a value remembered separately for each of
    // them would show up as an old 1000 below.
    EXPECT_EQ(Get_Ini("CONCRETE", "h_timer"), "1000");
    Put_INI("concrete", "H_TIMER", "2000");
    EXPECT_EQ(Get_Ini("Concrete", "H_Timer"), "2000");
    EXPECT_EQ(Get_Ini("CONCRETE", "h_timer"), "2000");
    // A spelling not used before has to find the written value too.
    EXPECT_EQ(Get_Ini("cOnCrEtE", "H_tImEr"), "2000");
    // The same for the unsynced write, which has to reach the earlier spellings in the cache as
    // well.
    Put_INI("Concrete", "H_Timer", "3000", TIni_Write::Unsynced);
    EXPECT_EQ(Get_Ini("concrete", "H_TIMER"), "3000");
    EXPECT_EQ(Get_Ini_Int("CONCRETE", "h_timer", 0, false), 3000);
}
