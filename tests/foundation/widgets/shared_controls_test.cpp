/*
 * Checks the widgets and windows that screens share: a picture button, a date and time picker, a
 * base window, the text of its status clock and a progress window. The tests build real widgets,
 * drive them with key events, resizes or direct calls to the timer handlers, and read back
 * geometry, text and recorded handler calls. Time comes from a manual clock where elapsed or
 * displayed time matters, so no test waits. The progress tests also share process-wide variables,
 * which their fixture clears before and after each run.
 */
#include "foundation/util/clock.h"
#include "foundation/util/format_settings.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/forms/status_clock.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/frm_progress.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/tform1.h"
#include "foundation/widgets/zu_datetimepicker.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "tests/support/temp_env.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;

// True only when both attributes are set, so a false result may still mean bold or underlined
// alone. The test below therefore checks the two separately once the focus has moved on.
bool Focus_Style(const QWidget* w)
{
    return w->font().bold() && w->font().underline();
}

TEST(PicButton, StartsAsAStandardHandCursorButtonOf75By25WithoutCaption)
{
    TZU_PIC_BTN b;
    EXPECT_TRUE(b.BTN_STANDART);
    EXPECT_EQ(b.size(), QSize(75, 25));
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(b.text(), QString());
    EXPECT_FALSE(b.OnDblClick);
}

TEST(PicButton, IsBoldAndUnderlinedWhileFocusedAndPlainAfter)
{
    QWidget form;
    auto* first = new TZU_PIC_BTN(&form);
    auto* second = new TZU_PIC_BTN(&form);
    second->move(0, 30);
    form.show();
    // Qt gives a widget keyboard focus only inside the active window, so the form has to be active
    // before setFocus can have its effect.
    QApplication::setActiveWindow(&form);

    second->setFocus();
    EXPECT_TRUE(Focus_Style(second));
    EXPECT_FALSE(Focus_Style(first));

    // The second button is the last in the tab order, so Tab wraps round to the first. One key
    // press thus shows both the style being gained and the style being taken away.
    QTest::keyClick(&form, Qt::Key_Tab);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_TRUE(Focus_Style(first));
    EXPECT_FALSE(second->font().bold());
    EXPECT_FALSE(second->font().underline());
}

TEST(PicButton, FindsTheGlyphOfItsKindWithoutRegardToCase)
{
    TTemp_Env env;
    // Two glyphs side by side: the normal and the disabled image.
    QImage image(32, 16, QImage::Format_RGB32);
    // The picture is 32 by 16 and the icon size expected below is 16 by 16: the width is halved
    // because the file holds two images, and only one of them sets the size.
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(env.Path(u"EXIT.bmp"_s), "BMP"));
    Pic_Dir = env.Dir();

    // The file is saved as EXIT.bmp but asked for as Exit and then as exit. The expected path
    // carries the spelling on disk, so the lookup has to return the name it found, not the name it
    // was given.
    EXPECT_EQ(TZU_PIC_BTN::Glyph_File(u"Exit"_s), env.Path(u"EXIT.bmp"_s));
    TZU_PIC_BTN b;
    ASSERT_TRUE(b.Load_Glyph(u"exit"_s));
    EXPECT_FALSE(b.icon().isNull());
    EXPECT_EQ(b.iconSize(), QSize(16, 16));

    // A kind without a file gives an empty path, and loading it returns false and leaves the
    // button without an icon instead of raising.
    EXPECT_EQ(TZU_PIC_BTN::Glyph_File(u"Save"_s), QString());
    TZU_PIC_BTN missing;
    EXPECT_FALSE(missing.Load_Glyph(u"Save"_s));
    EXPECT_TRUE(missing.icon().isNull());
}

// A shown picker with a handler that records its calls.
struct TPicker_Fixture {
    TZU_DATETIMEPICKER picker;
    std::vector<TDateTime> heard;
    std::vector<QObject*> senders;

    TPicker_Fixture()
    {
        // The handler stores the picker's value as it stands during the call, so the tests also
        // prove that Date_And_Time is already updated when OnClick runs.
        picker.OnClick = [this](QObject* sender) {
            senders.push_back(sender);
            heard.push_back(picker.Date_And_Time);
        };
        picker.show();
    }
};

// Only the horizontal measures scale. Doubling the width from 260 to 520 turns the lefts 8 and 136
// into 16 and 272 and the widths 120 into 240, while the top of 4 and the height of 21 stay.
TEST(DateTimePicker, KeepsThePickersInProportionToItsWidth)
{
    TPicker_Fixture f;
    EXPECT_EQ(f.picker.size(), QSize(260, 30));
    EXPECT_EQ(f.picker.Date_Part->geometry(), QRect(8, 4, 120, 21));
    EXPECT_EQ(f.picker.Time_Part->geometry(), QRect(136, 4, 120, 21));

    f.picker.resize(520, 30);
    EXPECT_EQ(f.picker.Date_Part->geometry(), QRect(16, 4, 240, 21));
    EXPECT_EQ(f.picker.Time_Part->geometry(), QRect(272, 4, 240, 21));
    EXPECT_EQ(f.picker.Old_Width, 520);
    EXPECT_EQ(f.picker.Old_Height, 30);
}

// Each case misses one limit by a single pixel. A refused resize is dropped whole: 300x29 does not
// take over the acceptable width either, and the parts keep their places. The limits themselves
// are allowed, as the last check shows.
TEST(DateTimePicker, RefusesASizeBelow135By30)
{
    const struct {
        int width;
        int height;
    } cases[] = {{.width = 134, .height = 30}, {.width = 300, .height = 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        TPicker_Fixture f;
        f.picker.resize(c.width, c.height);
        EXPECT_EQ(f.picker.size(), QSize(260, 30));
        EXPECT_EQ(f.picker.Date_Part->geometry(), QRect(8, 4, 120, 21));
        EXPECT_EQ(f.picker.Time_Part->geometry(), QRect(136, 4, 120, 21));
    }
    EXPECT_TRUE(TZU_DATETIMEPICKER::CanResize(135, 30));
}

TEST(DateTimePicker, SetDateAndTimeSetsBothPartsWithoutNotifying)
{
    TPicker_Fixture f;
    // A TDateTime counts days, with the time as the fraction: 45000 is 15 March 2023 and .75 of a
    // day is 18:00.
    f.picker.setdateandtime(45000.75);
    EXPECT_EQ(f.picker.Date_Part->date(), QDate(2023, 3, 15));
    EXPECT_EQ(f.picker.Time_Part->time(), QTime(18, 0));
    EXPECT_EQ(f.picker.Date_And_Time, 45000.75);
    EXPECT_TRUE(f.heard.empty());
}

TEST(DateTimePicker, AUserChangeTellsTheHandlerTheDayPlusTheTimeOfDay)
{
    const struct {
        const char* name;
        bool in_time_part;
        TDateTime want;
    } cases[] = {
        {.name = "the day up by one", .in_time_part = false, .want = 45001.75},
        {.name = "the hour up by one", .in_time_part = true, .want = 45000 + 19.0 / 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPicker_Fixture f;
        f.picker.setdateandtime(45000.75);
        QDateTimeEdit* part = c.in_time_part ? f.picker.Time_Part : f.picker.Date_Part;
        // The other part's own date or time does not count.
        if (c.in_time_part) f.picker.Set_Date_Part(45000.25);
        else f.picker.Set_Time_Part(44000.75);
        // Setting a part from code must stay silent, otherwise the count of one call below would
        // include these preparations.
        ASSERT_TRUE(f.heard.empty());
        // Section 0 is the day in the date part and the hour in the time part, so a single Up key
        // gives 45001.75 in one case and 19:00 on day 45000 in the other.
        part->setCurrentSectionIndex(0);
        QTest::keyClick(part, Qt::Key_Up);
        ASSERT_EQ(f.heard.size(), 1u);
        // 19/24 has no exact binary form, so the values may differ by up to half a millisecond.
        EXPECT_NEAR(f.heard[0], c.want, 0.5 / MSecs_Per_Day);
        EXPECT_EQ(f.senders[0], &f.picker);
    }
}

TEST(Form1, HasTheStatusPanelsAndTheExitButtonOfTheBaseWindow)
{
    Tform1 form;
    form.show();
    const int widths[] = {130, 56, 40, 50};
    ASSERT_EQ(form.StatusBar1->Panel_Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form.StatusBar1->Panel_Width(i), widths[i]) << i;
    EXPECT_EQ(form.StatusBar1->objectName(), u"StatusBar1"_s);
    EXPECT_EQ(form.Panel2->height(), 40);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the row where
    // the status bar starts. The right edges further down are compared inclusive with inclusive
    // and need no such step.
    EXPECT_EQ(form.Panel2->geometry().bottom() + 1, form.StatusBar1->y());
    EXPECT_EQ(form.Panel3->width(), 125);
    EXPECT_EQ(form.Panel3->geometry().right(), form.Panel2->contentsRect().right());
    EXPECT_EQ(form.BTN_EXIT->parentWidget(), form.Panel3);
    EXPECT_EQ(form.BTN_EXIT->geometry(), QRect(32, 8, 75, 25));
    EXPECT_EQ(form.BTN_EXIT->text(), u"Exit"_s);
    EXPECT_EQ(form.BTN_EXIT->Btn_Kind, u"Exit"_s);
    EXPECT_TRUE(form.BTN_EXIT->BTN_STANDART);
    EXPECT_EQ(form.Timer1->interval(), 6000);
    EXPECT_TRUE(form.Timer1->isActive());
}

TEST(Form1, ShowsTheDateAndTheFullTimeOnActivationAndOnEveryTick)
{
    Reset_Format_Settings();
    // The clock has to be in place before the form is shown and activated, because activation
    // already writes the date and time into panels 1 and 2.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 12, 14, 30, 5));
    Tform1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.StatusBar1->Panel_Text(1), u"12/03/2025"_s);
    EXPECT_EQ(form.StatusBar1->Panel_Text(2), u"14:30:05"_s);

    clock.Advance_Secs(60);
    // The tick is called directly, which spares the test the timer's interval of 6000 ms.
    form.Timer1Timer();
    EXPECT_EQ(form.StatusBar1->Panel_Text(2), u"14:31:05"_s);
}

TEST(StatusClock, GivesTheFullTimeOrItsHoursAndMinutes)
{
    Reset_Format_Settings();
    const TDateTime now = Encode_Date_Time(2025, 3, 12, 14, 30, 5);
    EXPECT_EQ(Status_Clock_Texts(now).Date, u"12/03/2025"_s);
    EXPECT_EQ(Status_Clock_Texts(now).Time, u"14:30:05"_s);
    EXPECT_EQ(Status_Clock_Texts(now, true).Date, u"12/03/2025"_s);
    EXPECT_EQ(Status_Clock_Texts(now, true).Time, u"14:30"_s);
}

// The global progress variables around each test; the window's setup loads a dictionary.
class ProgressForm : public ::testing::Test {
protected:
    // The dictionary and the ini file that names it must exist before a test constructs the
    // window, since its captions are translated during setup. The translated text "Seconds gone"
    // is then looked for in Label1.
    void SetUp() override
    {
        Reset();
        env_.Write_File(u"trans.txt"_s, "Elapsed (Sec)==Seconds gone\n");
        env_.Write_Ini("[GENERAL]\ntranfile=" + env_.Path(u"trans.txt"_s).toUtf8() + "\n");
    }
    // Windows still waiting for deletion go first, so that nothing they do while closing or being
    // destroyed can change the variables after they have been reset for the next test.
    void TearDown() override
    {
        // Closed windows free themselves at the next event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Reset();
    }
    static void Reset()
    {
        Global_Progress_On = false;
        Global_Progress_Status.clear();
        Global_Progress_Id = 0;
        Global_Total_Operations = 0;
        Global_Executed_Operations = 0;
    }
    TTemp_Env env_;
};

TEST_F(ProgressForm, OpensShownWithTheControlsOfTheWindow)
{
    // The window deletes itself after closing, so the tests hold it in a QPointer, which turns
    // null on deletion, and never delete it themselves.
    QPointer<Tfrm_Progress> form = new Tfrm_Progress;
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), u"frm_Progress"_s);
    EXPECT_EQ(form->size(), QSize(451, 104));
    EXPECT_EQ(form->ProgressBar->geometry(), QRect(38, 36, 300, 25));
    EXPECT_EQ(form->ProgressBar->minimum(), 0);
    EXPECT_EQ(form->ProgressBar->maximum(), 100);
    EXPECT_EQ(form->Lbl_Perc->pos(), QPoint(352, 40));
    EXPECT_TRUE(form->Lbl_Perc->font().bold());
    EXPECT_EQ(form->Lbl_Elapsed->pos(), QPoint(136, 72));
    EXPECT_EQ(form->Lbl_Remain->pos(), QPoint(352, 72));
    EXPECT_EQ(form->Lbl_Status->pos(), QPoint(40, 10));
    EXPECT_EQ(form->Label1->text(), u"Seconds gone"_s);
    EXPECT_LT(form->Label1->geometry().right(), form->Lbl_Elapsed->x());
    EXPECT_LT(form->Label2->geometry().right(), form->Lbl_Remain->x());
    EXPECT_EQ(form->Lbl_Status->text(), u"Initilize"_s);
    EXPECT_EQ(form->Lbl_Perc->text(), QString());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    form->close();
}

TEST_F(ProgressForm, DirectModeShowsTheStepsOfTheRun)
{
    const TDateTime start = Encode_Date_Time(2025, 3, 12, 8, 0, 0);
    TManual_Clock clock(start);
    QPointer<Tfrm_Progress> form = new Tfrm_Progress;
    form->Prg_Start(100, u"Calc. Price for Tickets"_s);
    EXPECT_EQ(form->Lbl_Perc->text(), u"0"_s);
    EXPECT_EQ(form->Lbl_Elapsed->text(), u"0000000"_s);
    // The clock counts in days, so 50 seconds are added as a fraction of a day. With 25 of 100
    // steps done in 50 seconds, the 75 left take 50 * 75 / 25 = 150 seconds.
    clock.Set(start + 50 / Secs_Per_Day);
    form->Prg_Add(25);
    EXPECT_EQ(form->ProgressBar->value(), 25);
    EXPECT_EQ(form->Lbl_Perc->text(), u"25%"_s);
    EXPECT_EQ(form->Lbl_Elapsed->text(), u"50"_s);
    EXPECT_EQ(form->Lbl_Remain->text(), u"150"_s);
    EXPECT_EQ(form->Lbl_Status->text(), u"Calc. Price for Tickets"_s);
    form->close();
}

TEST_F(ProgressForm, GlobalModeTicksShowTheGlobalVariablesAndClosingEndsIt)
{
    const TDateTime start = Encode_Date_Time(2025, 3, 12, 8, 0, 0);
    TManual_Clock clock(start);
    QPointer<Tfrm_Progress> form = new Tfrm_Progress;
    form->start_global_progress(u"Export"_s);
    EXPECT_EQ(form->windowTitle(), u"Export"_s);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(Global_Progress_On);

    Global_Progress_Status = u"Customers"_s;
    // With no total set yet there is nothing to divide by: the bar stays at 0, the percentage is a
    // bare "%" and the remaining time is "*".
    form->Timer1Timer();
    EXPECT_EQ(form->Lbl_Status->text(), u"Customers"_s);
    EXPECT_EQ(form->ProgressBar->value(), 0);
    EXPECT_EQ(form->Lbl_Perc->text(), u"%"_s);
    EXPECT_EQ(form->Lbl_Remain->text(), u"*"_s);

    Global_Progress_Id = 12;
    clock.Advance_Secs(1);
    // The tick that first sees the new Id restarts the elapsed time. The next one comes 8 seconds
    // later and shows 8, although 9 have passed since the start; 40 of 100 operations in 8 seconds
    // leave 8 * 60 / 40 = 12.
    form->Timer1Timer();
    Global_Total_Operations = 100;
    Global_Executed_Operations = 40;
    clock.Advance_Secs(8);
    form->Timer1Timer();
    EXPECT_EQ(form->ProgressBar->value(), 40);
    EXPECT_EQ(form->Lbl_Perc->text(), u"40%"_s);
    EXPECT_EQ(form->Lbl_Elapsed->text(), u"8"_s);
    EXPECT_EQ(form->Lbl_Remain->text(), u"12"_s);

    form->close();
    EXPECT_FALSE(Global_Progress_On);
    // Closing clears the global flag at once, but the window is freed only when its deferred
    // delete event is handled. No event loop runs here, so the event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

}  // namespace
