// The exchange job's broadcast folder copied to every plant.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

TEST_F(ExchangeJob, BroadcastReachesEveryPlantUnderItsOwnName)
{
    env.Write_File("comm/Xmt/a_1.xml", "new");
    env.Write_File("comm/Xmt/B2.XML", "b");
    env.Write_File("comm/P5/XMT/A_1.XML", "old");                   // the same name in other letters is replaced
    env.Write_File("comm/Xmt/.C3.XML.77-1.part", "being written");  // not taken

    Run();

    EXPECT_EQ(Entries(env.Path("comm/Xmt")), QStringList{".C3.XML.77-1.part"});
    for (int plant : All_Plants) EXPECT_FALSE(Entries(Xmt(plant)).join(',').contains("C3")) << plant;

    EXPECT_EQ(Receivers("a_1.xml"), std::vector<int>({3, 12}));
    EXPECT_EQ(env.Read_File("comm/P5/XMT/A_1.XML"), "new");
    EXPECT_FALSE(QFile::exists(Xmt(5) + "/a_1.xml"));
    EXPECT_EQ(Receivers("B2.XML"), Comm_Plants);
    EXPECT_EQ(main.lbx_broadcast.Items(), QStringList({"a_1.xml", "B2.XML"}));
}

// A name is one file, whatever it holds: a comma, blanks.
TEST_F(ExchangeJob, BroadcastFileNamedWithACommaOrBlanksGoesOutWhole)
{
    env.Write_File("comm/Xmt/a,b.xml", "c");
    env.Write_File("comm/Xmt/ two words .xml", "d");

    Run();

    EXPECT_EQ(Receivers("a,b.xml"), Comm_Plants);
    EXPECT_EQ(Receivers(" two words .xml"), Comm_Plants);
    EXPECT_EQ(QDir(env.Path("comm/Xmt")).entryList(QDir::Files), QStringList());
    EXPECT_EQ(main.lbx_broadcast.Items(), QStringList({" two words .xml", "a,b.xml"}));
}

}  // namespace
