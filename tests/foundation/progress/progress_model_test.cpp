/*
 * Drives TProgress_Model by a hand-set clock and compares the bar and the texts after the last
 * step. In direct mode Prg_Start sets the total and Prg_Add advances the count. In global mode
 * start_global_progress switches the reporting on, and each Timer_Tick reads the Global_ variables
 * that the running work would set.
 */
#include "foundation/progress/progress_model.h"

#include "foundation/progress/progress_globals.h"
#include "foundation/util/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Near day 45728, where 50 s as a difference of two day numbers is 49.9999997 s.
const TDateTime Start = Encode_Date_Time(2025, 3, 12, 8, 0, 0);

// A TDateTime counts in days, so seconds become a fraction of one: 50 seconds add about 0.000579.
TDateTime At(double secs)
{
    return Start + secs / Secs_Per_Day;
}

// One call of Prg_Add, so many seconds after Prg_Start.
struct TStep {
    double at_secs;
    int count;
};

// The expected values describe the state after the last step only, so an update that was held back
// shows as older texts beside a newer count.
struct TDirect_Case {
    const char* name;
    int total;
    std::vector<TStep> steps;
    int want_executed;
    int want_bar;
    QString want_perc;
    QString want_elapsed;
    QString want_remain;
};

TEST(ProgressModel, DirectModeCountsEveryStepAndShowsAtMostEveryFourSeconds)
{
    // Remaining time is the whole elapsed seconds times the open steps over the finished ones, cut
    // to a whole number: 3 of 10 after 7 seconds gives 7*7/3 = 16. At 14.4 seconds with 20 of 100
    // it is 14*80/20 = 56, where the unrounded time would give 57. Some cases guard against plain
    // truncation: 50 seconds is stored slightly short, and 0.29*100 in floating point falls just
    // below 29.
    const TDirect_Case cases[] = {
        {.name = "25 of 100 after 50 seconds",
         .total = 100, .steps = {{1, 24}, {50, 1}},
         .want_executed = 25, .want_bar = 25,
         .want_perc = u"25%"_s, .want_elapsed = u"50"_s, .want_remain = u"150"_s},
        {.name = "3 of 10 after 7 seconds",
         .total = 10, .steps = {{7, 3}},
         .want_executed = 3, .want_bar = 30,
         .want_perc = u"30%"_s, .want_elapsed = u"7"_s, .want_remain = u"16"_s},
        {.name = "2 of 7 after 3 seconds",
         .total = 7, .steps = {{3, 2}},
         .want_executed = 2, .want_bar = 28,
         .want_perc = u"28%"_s, .want_elapsed = u"3"_s, .want_remain = u"7"_s},
        {.name = "a count of 0 is one step",
         .total = 10, .steps = {{10, 0}},
         .want_executed = 1, .want_bar = 10,
         .want_perc = u"10%"_s, .want_elapsed = u"10"_s, .want_remain = u"90"_s},
        {.name = "past the total: all done, nothing remains",
         .total = 10, .steps = {{5, 15}},
         .want_executed = 10, .want_bar = 100,
         .want_perc = u"100%"_s, .want_elapsed = u"5"_s, .want_remain = u"0"_s},
        {.name = "a step 4.3 seconds after an update changes only the count",
         .total = 100, .steps = {{10, 10}, {14.3, 10}},
         .want_executed = 20, .want_bar = 10,
         .want_perc = u"10%"_s, .want_elapsed = u"10"_s, .want_remain = u"90"_s},
        {.name = "a step 4.4 seconds after an update shows again",
         .total = 100, .steps = {{10, 10}, {14.4, 10}},
         .want_executed = 20, .want_bar = 20,
         .want_perc = u"20%"_s, .want_elapsed = u"14"_s, .want_remain = u"56"_s},
        {.name = "no time elapsed: no remaining time",
         .total = 100, .steps = {{0, 40}},
         .want_executed = 40, .want_bar = 40,
         .want_perc = u"40%"_s, .want_elapsed = u"0"_s, .want_remain = u"0"_s},
        {.name = "29 of 100 is 29 percent",
         .total = 100, .steps = {{10, 29}},
         .want_executed = 29, .want_bar = 29,
         .want_perc = u"29%"_s, .want_elapsed = u"10"_s, .want_remain = u"24"_s},
        {.name = "half done after 29 seconds leaves 29",
         .total = 10, .steps = {{29, 5}},
         .want_executed = 5, .want_bar = 50,
         .want_perc = u"50%"_s, .want_elapsed = u"29"_s, .want_remain = u"29"_s},
        {.name = "no total: nothing counts",
         .total = 0, .steps = {{10, 5}},
         .want_executed = 0, .want_bar = 0,
         .want_perc = u"0"_s, .want_elapsed = u"0000000"_s, .want_remain = u"0000000"_s},
    };
    for (const TDirect_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock has to be in place before Prg_Start, which takes its starting time from it.
        TManual_Clock clock(Start);
        TProgress_Model m;
        m.Prg_Start(c.total, u"Calc. Price for Tickets"_s);
        for (const TStep& s : c.steps) {
            // The time is set before the step, because Prg_Add decides from the current time
            // whether to refresh the texts. The first step is shown at once, even at 0 seconds.
            clock.Set(At(s.at_secs));
            m.Prg_Add(s.count);
        }
        EXPECT_EQ(m.Executed_Operations(), c.want_executed);
        EXPECT_EQ(m.Bar_Position(), c.want_bar);
        EXPECT_EQ(m.Perc_Text(), c.want_perc);
        EXPECT_EQ(m.Elapsed_Text(), c.want_elapsed);
        EXPECT_EQ(m.Remain_Text(), c.want_remain);
        EXPECT_EQ(m.Status_Text(), u"Calc. Price for Tickets"_s);
    }
}

// The global progress variables around each test.
class ProgressModelGlobal : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs on both sides of a test because these variables belong to the process: a leftover stage
    // or total would otherwise be taken for the progress of the next run.
    static void Reset()
    {
        Global_Progress_On = false;
        Global_Progress_Status.clear();
        Global_Progress_Id = 0;
        Global_Total_Operations = 0;
        Global_Executed_Operations = 0;
    }
};

// The run's global variables at one tick of the window's timer, so many seconds after
// start_global_progress.
struct TTick {
    double at_secs;
    int id;
    int total;
    int executed;
};

struct TGlobal_Case {
    const char* name;
    std::vector<TTick> ticks;
    int want_bar;
    QString want_perc;
    QString want_elapsed;
    QString want_remain;
};

TEST_F(ProgressModelGlobal, TicksShowTheStageOfTheGlobalVariables)
{
    // A change of id starts the stage's own clock. Stage 1 begins at 10 seconds, so at 60 it shows
    // 50 elapsed, and 5 of 10 done leaves another 50. Stage 2 begins at 70: at 74.32 the figures
    // of stage 1 still stand, at 74.4 the model shows 4 seconds, 4 of 20, and 4*16/4 = 16
    // remaining. A tick without a total resets the bar, percent and remaining texts but leaves the
    // elapsed text as it was.
    const TGlobal_Case cases[] = {
        {.name = "no total: an empty bar, % and *",
         .ticks = {{5, 0, 0, 0}},
         .want_bar = 0, .want_perc = u"%"_s, .want_elapsed = u""_s, .want_remain = u"*"_s},
        {.name = "a total before any stage change counts from the start",
         .ticks = {{10, 0, 10, 3}},
         .want_bar = 30, .want_perc = u"30%"_s, .want_elapsed = u"10"_s, .want_remain = u"23"_s},
        {.name = "nothing done: no remaining time",
         .ticks = {{10, 0, 10, 0}},
         .want_bar = 0, .want_perc = u"0%"_s, .want_elapsed = u"10"_s, .want_remain = u"0"_s},
        {.name = "more done than the total: all done",
         .ticks = {{10, 0, 10, 12}},
         .want_bar = 100, .want_perc = u"100%"_s, .want_elapsed = u"10"_s, .want_remain = u"0"_s},
        {.name = "a new stage is shown no sooner than 4.32 seconds after its start",
         .ticks = {{10, 1, 10, 0}, {60, 1, 10, 5}, {70, 2, 20, 0}, {74.3, 2, 20, 4}, {74.32, 2, 20, 4}},
         .want_bar = 50, .want_perc = u"50%"_s, .want_elapsed = u"50"_s, .want_remain = u"50"_s},
        {.name = "a new stage restarts the elapsed seconds",
         .ticks = {{10, 1, 10, 0}, {60, 1, 10, 5}, {70, 2, 20, 0}, {74.4, 2, 20, 4}},
         .want_bar = 20, .want_perc = u"20%"_s, .want_elapsed = u"4"_s, .want_remain = u"16"_s},
        {.name = "a stage without a total after one with a total",
         .ticks = {{10, 0, 10, 5}, {20, 3, 0, 0}},
         .want_bar = 0, .want_perc = u"%"_s, .want_elapsed = u"10"_s, .want_remain = u"*"_s},
    };
    for (const TGlobal_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not for each case, so the loop has to clear the
        // variables of the previous case itself.
        Reset();
        TManual_Clock clock(Start);
        TProgress_Model m;
        Global_Progress_Id = 7;  // left over: the start takes the stage back to 0
        m.start_global_progress();
        EXPECT_TRUE(Global_Progress_On);
        EXPECT_EQ(Global_Progress_Id, 0);
        for (const TTick& t : c.ticks) {
            // Plays the part of the working code: clock and variables are all set before the tick,
            // because Timer_Tick sees only their values at that moment.
            clock.Set(At(t.at_secs));
            Global_Progress_Id = t.id;
            Global_Total_Operations = t.total;
            Global_Executed_Operations = t.executed;
            Global_Progress_Status = u"Table "_s + QString::number(t.id);
            m.Timer_Tick();
        }
        EXPECT_EQ(m.Bar_Position(), c.want_bar);
        EXPECT_EQ(m.Perc_Text(), c.want_perc);
        EXPECT_EQ(m.Elapsed_Text(), c.want_elapsed);
        EXPECT_EQ(m.Remain_Text(), c.want_remain);
        // The status follows the latest tick even while the figures are held back, so "Table 2"
        // can stand beside the 50% of stage 1.
        EXPECT_EQ(m.Status_Text(), u"Table "_s + QString::number(c.ticks.back().id));
    }
}

TEST_F(ProgressModelGlobal, ClosingClearsTheGlobalProgressFlag)
{
    TProgress_Model m;
    m.start_global_progress();
    ASSERT_TRUE(Global_Progress_On);
    // The flag is global and would outlive the model, so closing the window has to clear it.
    m.Form_Close();
    EXPECT_FALSE(Global_Progress_On);
}

}  // namespace
