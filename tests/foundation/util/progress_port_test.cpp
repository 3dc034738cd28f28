/*
 * Checks progress reporting in two forms: TProgress_Display turns counted steps into percent,
 * elapsed and remaining texts, and TProgress_Stage publishes a run through global variables that
 * one run at a time may hold. The display gets its times from a manual clock, which is moved
 * before each Add.
 */
#include "foundation/util/progress_globals.h"
#include "foundation/util/progress_port.h"

#include "foundation/util/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;

const TDateTime Start = Encode_Date_Time(2025, 3, 5, 8, 0, 0);

// One call of Add, so many seconds after the start.
struct TStep {
    double at_secs;
    int count;
};

struct TDisplay_Case {
    const char* name;
    int total;
    std::vector<TStep> steps;
    int want_executed;
    QString want_percent;
    QString want_elapsed;
    QString want_remaining;
};

TEST(ProgressDisplay, CountsEveryStepAndShowsAtMostEveryFourSeconds)
{
    // Remaining time is the time per step so far times the steps left: 25 steps in 50 seconds make
    // 2 seconds each, and 75 left give 150. The gap between displays is measured from the last one
    // shown, not from the last step: after 10, neither 14 nor 14.3 reaches 14.32, so the texts
    // stay at 10% while the count goes to 30.
    const TDisplay_Case cases[] = {
        {.name = "25 of 100 after 50 seconds",
         .total = 100,
         .steps = {{1, 24}, {50, 1}},
         .want_executed = 25,
         .want_percent = u"25%"_s,
         .want_elapsed = u"50"_s,
         .want_remaining = u"150"_s},
        {.name = "a count of 0 is one step",
         .total = 10,
         .steps = {{10, 0}},
         .want_executed = 1,
         .want_percent = u"10%"_s,
         .want_elapsed = u"10"_s,
         .want_remaining = u"90"_s},
        {.name = "past the total: all done, nothing remains",
         .total = 10,
         .steps = {{5, 8}, {20, 8}},
         .want_executed = 10,
         .want_percent = u"100%"_s,
         .want_elapsed = u"20"_s,
         .want_remaining = u"0"_s},
        {.name = "steps closer than 4.32 seconds change only the count",
         .total = 100,
         .steps = {{10, 10}, {14, 10}, {14.3, 10}},
         .want_executed = 30,
         .want_percent = u"10%"_s,
         .want_elapsed = u"10"_s,
         .want_remaining = u"90"_s},
        {.name = "no time elapsed: no remaining time",
         .total = 100,
         .steps = {{0, 40}},
         .want_executed = 40,
         .want_percent = u"40%"_s,
         .want_elapsed = u"0"_s,
         .want_remaining = u"0"_s},
        {.name = "no total: nothing counts",
         .total = 0,
         .steps = {{10, 5}},
         .want_executed = 0,
         .want_percent = u"0"_s,
         .want_elapsed = u"0000000"_s,
         .want_remaining = u"0000000"_s},
    };
    for (const TDisplay_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock has to be in place before d.Start, because elapsed time counts from that call.
        TManual_Clock clock(Start);
        TProgress_Display d;
        d.Start(c.total, u"Calc. Price for Tickets"_s);
        for (const TStep& s : c.steps) {
            clock.Set(Start + s.at_secs / Secs_Per_Day);
            d.Add(s.count);
        }
        EXPECT_EQ(d.Executed(), c.want_executed);
        EXPECT_EQ(d.Percent_Text(), c.want_percent);
        EXPECT_EQ(d.Elapsed_Text(), c.want_elapsed);
        EXPECT_EQ(d.Remaining_Text(), c.want_remaining);
        EXPECT_EQ(d.Status(), u"Calc. Price for Tickets"_s);
    }
}

TEST(ProgressPort, WithoutAnInstalledWindowNoneIsOpened)
{
    // The hook outlives a single test, so it is cleared first.
    Set_Progress_Window_Hook(nullptr);
    EXPECT_EQ(Open_Progress_Window(), nullptr);
}

TEST(ProgressStage, IsTakenOnlyWhenFreeAndGivenUpAtTheEnd)
{
    // An id of 0 means that no run holds the globals; the outer stage can be taken only from that
    // state.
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
        // Checked once the inner stage is gone: a stage that was not held must leave the globals
        // to their holder when it ends.
        EXPECT_EQ(Global_Progress_Id, -1);
        EXPECT_EQ(Global_Total_Operations, 11);
        EXPECT_EQ(Global_Executed_Operations, 4);
    }
    EXPECT_EQ(Global_Progress_Id, 0);
    EXPECT_EQ(Global_Total_Operations, 0);
}

}  // namespace
