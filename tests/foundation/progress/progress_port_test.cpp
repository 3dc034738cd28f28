/*
 * Covers the link between running work and the progress window. Without an installed hook no
 * window opens and the caller gets null. A TProgress_Stage claims the global progress variables
 * for its lifetime, but only if no other stage has them.
 */
#include "foundation/progress/progress_globals.h"
#include "foundation/progress/progress_port.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(ProgressPort, WithoutAnInstalledWindowNoneIsOpened)
{
    Set_Progress_Window_Hook(nullptr);
    EXPECT_EQ(Open_Progress_Window(), nullptr);
}

TEST(ProgressStage, IsTakenOnlyWhenFreeAndGivenUpAtTheEnd)
{
    // An id of 0 marks the variables as free; a value left by another test would keep the stage
    // below from being held.
    Global_Progress_Id = 0;
    {
        TProgress_Stage stage(-1, 11, u"Calc. Price for Tickets"_s);
        ASSERT_TRUE(stage.Held());
        stage.Set_Executed(4);
        EXPECT_EQ(Global_Progress_Id, -1);
        EXPECT_EQ(Global_Total_Operations, 11);
        EXPECT_EQ(Global_Executed_Operations, 4);
        EXPECT_EQ(Global_Progress_Status, u"Calc. Price for Tickets"_s);
        {
            // A run inside another one reports nothing of its own.
            TProgress_Stage inner(3203, 50, u"other"_s);
            EXPECT_FALSE(inner.Held());
            inner.Set_Executed(30);
        }
        // The inner stage has ended by now. Since it never held the variables, neither its
        // Set_Executed nor its end may touch those of the outer stage.
        EXPECT_EQ(Global_Progress_Id, -1);
        EXPECT_EQ(Global_Total_Operations, 11);
        EXPECT_EQ(Global_Executed_Operations, 4);
    }
    EXPECT_EQ(Global_Progress_Id, 0);
    EXPECT_EQ(Global_Total_Operations, 0);
}

}  // namespace
