/*
 * Table tests of the text rules a report run relies on: project and report names, the description
 * taken from a comment in the SQL, the parameters made from it, the report folder, and the choice
 * of engine, file and mode from an output name. The description passes through two steps, first
 * cut out of the SQL and then split at its commas.
 */
#include "reports/runs/report_output_choice.h"
#include "reports/runs/report_runs.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ReportNames, ProjectAndReportNames)
{
    EXPECT_EQ(Rep_Project_File_Name(u"T"_s, 57), u"Prj_T_57.RAV"_s);
    EXPECT_EQ(Rep_Report_Name(u"T"_s, 7, 1), u"ZU_T_7_1"_s);
}

TEST(ReportNames, RangeDescriptionIsTheCommentWithoutItsMarkers)
{
    // The first O_ comment counts, and one without an end gives nothing. Of the inner markers the
    // first << and the first >> are dropped: "x<<y<<z>>w>>" becomes "xy<<zw>>".
    struct {
        const char* sql;
        const char* want;
    } cases[] = {
        {.sql = "select * from T where A = 1 /*O_ Plant 3 <<Date 01/01>>_O*/", .want = " Plant 3 Date 01/01"},
        {.sql = "select * from T", .want = ""},
        {.sql = "select 1 /*O_A,B_O*/ /*O_C_O*/", .want = "A,B"},
        {.sql = "select 1 /*O_x<<y<<z>>w>>_O*/", .want = "xy<<zw>>"},
        {.sql = "select 1 /*O_ no end", .want = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Get_Qry_Range_Desc(QString::fromUtf8(c.sql)), QString::fromUtf8(c.want));
    }
}

TEST(ReportNames, DescriptionPiecesBecomeParameters)
{
    using TParams = QHash<QString, QString>;
    // The last piece gets the name without a number and those before it are numbered from 1. A
    // trailing comma therefore leaves ZU_DESCRIPTION present but empty, as "A," shows.
    struct {
        const char* desc;
        TParams want;
    } cases[] = {
        {.desc = "A,B,C",
         .want = {{u"ZU_DESCRIPTION1"_s, u"A"_s}, {u"ZU_DESCRIPTION2"_s, u"B"_s}, {u"ZU_DESCRIPTION"_s, u"C"_s}}},
        {.desc = " Plant 3 Date 01/01", .want = {{u"ZU_DESCRIPTION"_s, u" Plant 3 Date 01/01"_s}}},
        {.desc = "", .want = {{u"ZU_DESCRIPTION"_s, QString()}}},
        {.desc = "A,", .want = {{u"ZU_DESCRIPTION1"_s, u"A"_s}, {u"ZU_DESCRIPTION"_s, QString()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desc);
        EXPECT_EQ(Rep_Description_Params(QString::fromUtf8(c.desc)), c.want);
    }
}

TEST(ReportNames, ReportFolderIsTrimmedNativeWithASeparator)
{
    // The drive is dropped and the backslashes are turned, with one separator at the end whether
    // or not the setting had it. A missing setting stays empty and does not become "/".
    struct {
        const char* ini;
        const char* want;
    } cases[] = {
        {.ini = "[General]\nRep_Dir=  C:\\vorn\\rep  \n", .want = "/vorn/rep/"},
        {.ini = "[General]\nRep_Dir=C:\\vorn\\rep\\\n", .want = "/vorn/rep/"},
        {.ini = "[General]\n", .want = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        TTemp_Env env;
        env.Write_Ini(c.ini);
        EXPECT_EQ(Rep_Folder(), QString::fromUtf8(c.want));
    }
}

TEST(ReportOutputChoice, TheLaterTestWinsOnTheUpperCasedName)
{
    // Mode 1 turns into 0 when the trimmed name has more than one character, as for "HP1", while
    // "", "a" and " b " keep it. Modes 2 and 3 stay as they are. In "a.dat.txt" both extensions
    // count: the engine is Text, and the .dat still switches the form feeds off.
    struct {
        const char* name;
        int mode = 0;
        TReport_Engine engine = TReport_Engine::System;
        const char* file = "";
        bool form_feeds = true;
        int want_mode = 0;
    } cases[] = {
        {.name = "x.txt.pdf", .engine = TReport_Engine::Pdf, .file = "x.txt.pdf"},
        {.name = "lpt1", .mode = 1, .engine = TReport_Engine::Port_Printer, .want_mode = 1},
        {.name = "PRN", .engine = TReport_Engine::Port_Printer},
        {.name = "x.dat", .engine = TReport_Engine::Text, .file = "x.dat", .form_feeds = false},
        {.name = "Out\\Day.Txt", .mode = 1, .engine = TReport_Engine::Text, .file = "Out/Day.Txt", .want_mode = 1},
        {.name = "a.dat.txt", .engine = TReport_Engine::Text, .file = "a.dat.txt", .form_feeds = false},
        {.name = " C:\\r\\a.htm ", .mode = 2, .engine = TReport_Engine::Html, .file = "/r/a.htm", .want_mode = 2},
        {.name = "HP1", .mode = 1, .want_mode = 0},
        {.name = "HP1", .mode = 2, .want_mode = 2},
        {.name = "HP1", .mode = 3, .want_mode = 3},
        {.name = "", .mode = 1, .want_mode = 1},
        {.name = "a", .mode = 1, .want_mode = 1},
        {.name = " b ", .mode = 1, .want_mode = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
        const TReport_Output out = Choose_Report_Output(QString::fromUtf8(c.name), c.mode);
        EXPECT_EQ(out.Engine, c.engine);
        EXPECT_EQ(out.File, QString::fromUtf8(c.file));
        // Form feeds are compared for the text engine alone, as the other rows do not state a
        // value for them.
        if (c.engine == TReport_Engine::Text) {
            EXPECT_EQ(out.Form_Feeds, c.form_feeds);
        }
        EXPECT_EQ(out.Mode, c.want_mode);
    }
}
