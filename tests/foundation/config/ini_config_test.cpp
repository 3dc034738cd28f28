#include "foundation/config/ini_config.h"
#include "foundation/config/ini_file.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/app_info.h"

#include "tests/support/temp_env.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(IniResolution, CommandLineTable)
{
    TTemp_Env env;
    env.Write_File("QV_WOLK.INI", "[GENERAL]\n");
    env.Write_File("a.ini", "");
    env.Write_File("b.ini", "");
    const QString own = env.Ini_Path(), a = env.Path("a.ini"), b = env.Path("b.ini");
    const QString missing = env.Path("missing.ini");
    struct { QStringList params; bool window; QString file; } cases[] = {
        {{}, false, own},
        {{"/w", a}, true, a},
        {{a, "/w"}, true, a},
        {{a, b}, false, a},
        {{a, "/W", b}, true, b},
        {{"/W", a, b}, true, b},
        {{"/W"}, true, own},
        {{missing}, false, Default_Ini_File_Name()},
    };
    for (const auto& c : cases) {
        Reset_Ini_Cache();
        Set_Command_Line_Params(c.params);
        EXPECT_EQ(Init_Ini_File_Name(), c.window) << c.params.join(' ').toStdString();
        EXPECT_EQ(Ini_File_Name, c.file) << c.params.join(' ').toStdString();
    }
    EXPECT_EQ(Default_Ini_File_Name(), "/vorn/ini/vorn.ini");
}

TEST(IniResolution, NoParameterAndNoOwnFileGivesTheDefault)
{
    TTemp_Env env;
    Set_Command_Line_Params({});
    Init_Ini_File_Name();
    EXPECT_EQ(Ini_File_Name, "/vorn/ini/vorn.ini");
}

TEST(IniCache, MainFileFirstThenThePublicFile)
{
    TTemp_Env env;
    env.Write_File("public.ini", "[Concrete]\nPLANT=7\nCOMM_DIR=pub\n");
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
    const int reads = Ini_File_Reads();
    QFile::remove(env.Ini_Path());
    EXPECT_EQ(Get_Ini("a", "x"), "1");
    EXPECT_EQ(Get_Ini("A", "MISSING"), "*");
    EXPECT_EQ(Ini_File_Reads(), reads);
}

TEST(IniCache, PublicIniNotSetGivesNotSet)
{
    TTemp_Env env;
    env.Write_Ini("[A]\nX=1\n");
    EXPECT_EQ(Get_Ini("A", "Y"), "*");
}

TEST(IniReferences, Table)
{
    TTemp_Env env;
    env.Write_Ini(
        "[S]\n"
        "BASE=/data\n"
        "TAIL=[%INI/S/BASE]/logs\n"
        "UNSET=x[%INI/S/NOPE]y\n"
        "TWO=[%INI/S/BASE]+[%INI/S/BASE]\n"
        "BRACKET=a]b[%INI/S/BASE]c\n"
        "OPEN=[%INI/S/BASE\n"
        "CYCLE1=[%INI/S/CYCLE2]\n"
        "CYCLE2=[%INI/S/CYCLE1]\n"
        "SELF=v[%INI/S/SELF]\n"
        "[T]\n"
        "DEEP/ITEM=deep\n"
        "REF=[%INI/T/DEEP/ITEM]!\n");
    EXPECT_EQ(Get_Ini("S", "TAIL"), "/data/logs");
    EXPECT_EQ(Get_Ini("S", "UNSET"), "x[%INI/S/NOPE]y");
    EXPECT_EQ(Get_Ini("S", "TWO"), "/data+[%INI/S/BASE]");
    EXPECT_EQ(Get_Ini("S", "BRACKET"), "a]b/datac");
    EXPECT_EQ(Get_Ini("S", "OPEN"), "[%INI/S/BASE");
    EXPECT_EQ(Get_Ini("T", "REF"), "deep!");
    // Cycles end: the key being resolved reads as not set, so its marker stays.
    EXPECT_EQ(Get_Ini("S", "SELF"), "v[%INI/S/SELF]");
    const QString c1 = Get_Ini("S", "CYCLE1");
    EXPECT_TRUE(c1.contains("[%INI/S/")) << c1.toStdString();
}

TEST(IniConversions, IntegersAndBooleans)
{
    TTemp_Env env;
    env.Write_Ini("[N]\nI=42\nBAD=4x\nSENT=-999999\nB1=Yes\nB2=true\nB3=0\nB4=\n");
    TMessage_Capture msgs;
    EXPECT_EQ(Get_Ini_Int("N", "I", 5, false), 42);
    EXPECT_EQ(Get_Ini_Int("N", "BAD", 5, true), 5);
    EXPECT_EQ(Get_Ini_Int("N", "UNSET", 5, true), 5);
    EXPECT_TRUE(msgs.lines.isEmpty());
    EXPECT_EQ(Get_Ini_Int("N", "UNSET", 5, false), 5);
    EXPECT_EQ(Get_Ini_Int("N", "SENT", 5, false), 5);
    ASSERT_EQ(msgs.lines.size(), 2);
    EXPECT_EQ(msgs.lines[0], "Wrong integer definition on :[N]UNSET");

    msgs.lines.clear();
    EXPECT_TRUE(Get_Ini_Bool("N", "B1", true, true));
    EXPECT_FALSE(Get_Ini_Bool("N", "B1", false, true));
    EXPECT_TRUE(Get_Ini_Bool("N", "B2", false, true));
    EXPECT_FALSE(Get_Ini_Bool("N", "B3", true, true));
    EXPECT_TRUE(Get_Ini_Bool("N", "B4", true, true));
    EXPECT_TRUE(msgs.lines.isEmpty());
    EXPECT_FALSE(Get_Ini_Bool("N", "B1", false, false));
    ASSERT_EQ(msgs.lines.size(), 1);
    EXPECT_EQ(msgs.lines[0], "Wrong Boolean definition on :[N]B1");
}

TEST(IniWrite, PutUpdatesTheCacheAndKeepsTheFile)
{
    TTemp_Env env;
    env.Write_Ini("; settings\r\n[Concrete]\r\nH_Timer = 1000\r\n\r\n[Other]\r\nK=v\r\n");
    EXPECT_EQ(Get_Ini("CONCRETE", "H_TIMER"), "1000");
    Put_INI("CONCRETE", "H_Timer", "2000");
    EXPECT_EQ(Get_Ini("Concrete", "h_timer"), "2000");
    Put_INI("CONCRETE", "H_Last_Cycle", "45000.5");
    Put_INI("NEW", "A", "1");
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
    Ini_File_Name = env.Path("no/such/dir/x.ini");
    Put_INI("A", "X", "2");
    ASSERT_EQ(msgs.lines.size(), 1);
    EXPECT_TRUE(msgs.lines[0].startsWith("Error on Put_INI into: " + Ini_File_Name + " ,Item: A/X, Error:"));
    EXPECT_EQ(Get_Ini("A", "X"), "1");
}

TEST(IniFile, ProfileRules)
{
    TTemp_Env env;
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
    env.Write_File("h.ini", QByteArray("[S]\nT=\xF9\xEC\xE5\xED\n"));  // windows-1255
    TIni_File ini(env.Path("h.ini"));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.Read_String("S", "T", "*"), QString::fromUtf8("שלום"));
    ini.Write_String("S", "U", QString::fromUtf8("א"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(env.Read_File("h.ini"), QByteArray("[S]\nT=\xF9\xEC\xE5\xED\nU=\xE0\n"));
}
