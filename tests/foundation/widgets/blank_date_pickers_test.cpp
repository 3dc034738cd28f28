// Date pickers over a null value: blank, not 30/12/1899, until the user picks a value.

#include "foundation/util/clock.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/zu_datetimepicker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr TDateTime Today = 45000;  // 15/03/2023

// Trimmed, so a text made only of spaces counts as blank too.
QString Shown(const QDateTimeEdit& edit)
{
    return edit.text().trimmed();
}

}  // namespace

TEST(BlankDatePickers, ANullDateOrTimeShowsBlankAndAStepStartsFromTodayOrMidnight)
{
    // Sets the time to noon, so that a result which wrongly kept the current hour would show: the
    // stepped date would be 45001.5 instead of 45001.
    const TManual_Clock clock(Today + 0.5);
    struct TCase {
        TDateTimeKind kind;
        TDateTime stepped;  // the value after one step up from blank
    };
    // The time case expects one hour and no day part, so a time picker's value starts from 0 and
    // not from today.
    const TCase cases[] = {
        {.kind = TDateTimeKind::dtkDate, .stepped = Today + 1},
        {.kind = TDateTimeKind::dtkTime, .stepped = 1.0 / 24},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TDateTimePicker picker;
        picker.Set_Kind(c.kind);
        picker.show();
        QSignalSpy changes(&picker, &TDateTimePicker::Changed);
        // A real value comes first, so that going blank has something to clear.
        picker.Set_Date_Time(44000.25);
        EXPECT_FALSE(Shown(picker).isEmpty());
        picker.Set_Null();
        EXPECT_TRUE(picker.Is_Null());
        EXPECT_EQ(Shown(picker), QString());
        EXPECT_EQ(picker.Date_Time(), 0);
        // Neither setting a value nor clearing it from code emits Changed; only the key press
        // below does, once.
        EXPECT_EQ(changes.count(), 0);

        // The step acts on the current section, and the expected values need the first one: the
        // day of a date, the hour of a time.
        picker.setCurrentSectionIndex(0);
        QTest::keyClick(&picker, Qt::Key_Up);
        EXPECT_FALSE(picker.Is_Null());
        EXPECT_EQ(changes.count(), 1);
        // Half a millisecond of tolerance, because 1/24 of a day has no exact binary form.
        EXPECT_NEAR(picker.Date_Time(), c.stepped, 0.5 / MSecs_Per_Day);
        EXPECT_FALSE(Shown(picker).isEmpty());
    }
}

TEST(BlankDatePickers, TheCalendarOfABlankDateOpensOnTodaysMonth)
{
    const TManual_Clock clock(Today);
    TDateTimePicker picker;
    picker.Set_Null();
    QCalendarWidget* calendar = picker.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    // Shows the calendar's popup window directly, without a click on the picker. Today is in March
    // 2023, so that is the page to open on, and looking at it must not give the picker a value.
    calendar->window()->show();
    EXPECT_EQ(calendar->yearShown(), 2023);
    EXPECT_EQ(calendar->monthShown(), 3);
    EXPECT_TRUE(picker.Is_Null());
}

// A step in one part fills the other as well: from the date part the result is 45001 at midnight,
// from the time part 45000 at 01:00. Noon on the clock must appear in neither.
TEST(BlankDatePickers, ANullDateAndTimeShowsBothPartsBlankAndAPickedPartGetsTodayOrMidnightBeside)
{
    const TManual_Clock clock(Today + 0.5);
    struct TCase {
        bool in_time_part;
        TDateTime want;
    };
    const TCase cases[] = {
        {.in_time_part = false, .want = Today + 1},      // the day stepped from today, at 00:00
        {.in_time_part = true, .want = Today + 1.0 / 24},  // today at the hour stepped from 00:00
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.in_time_part);
        TZU_DATETIMEPICKER picker;
        std::vector<TDateTime> heard;
        // Reads the value inside the handler, so the picker must have combined both parts before
        // it calls OnClick.
        picker.OnClick = [&](QObject*) { heard.push_back(picker.Date_And_Time); };
        picker.show();
        picker.setdateandtime(44000.75);
        picker.Set_Null();
        EXPECT_TRUE(picker.Is_Null());
        EXPECT_EQ(Shown(*picker.Date_Part), QString());
        EXPECT_EQ(Shown(*picker.Time_Part), QString());
        EXPECT_EQ(picker.Date_And_Time, 0);
        // Setting and clearing from code must not call OnClick, which also leaves the list empty
        // for the key press.
        EXPECT_TRUE(heard.empty());

        TBlank_Date_Time_Edit* part = c.in_time_part ? picker.Time_Part : picker.Date_Part;
        part->setCurrentSectionIndex(0);
        QTest::keyClick(part, Qt::Key_Up);
        // Exactly one call: filling in the other part must not report a second time. It is an
        // assertion because the next line reads the first element.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_NEAR(heard[0], c.want, 0.5 / MSecs_Per_Day);
        EXPECT_FALSE(picker.Is_Null());
        EXPECT_FALSE(Shown(*picker.Date_Part).isEmpty());
        EXPECT_FALSE(Shown(*picker.Time_Part).isEmpty());
    }
}

// Tab and Shift+Tab leave a picker for the next or previous control whether it shows a value or
// blank, and leaving a blank picker gives it no value.
TEST(BlankDatePickers, TabAndShiftTabLeaveAPickerBlankOrNot)
{
    const TManual_Clock clock(Today + 0.5);
    for (const bool blank : {true, false}) {
        SCOPED_TRACE(blank);
        QWidget form;
        // Creation order gives the tab order, so the four controls are made in the order in which
        // Tab is to visit them.
        auto* before = new QLineEdit(&form);
        auto* single = new TDateTimePicker(&form);
        auto* both = new TZU_DATETIMEPICKER(&form);
        auto* after = new QLineEdit(&form);
        single->move(0, 30);
        both->move(0, 60);
        after->move(0, 100);
        int heard = 0;
        both->OnClick = [&](QObject*) { ++heard; };
        QSignalSpy changes(single, &TDateTimePicker::Changed);
        if (blank) {
            single->Set_Null();
            both->Set_Null();
        } else {
            single->Set_Date_Time(44000.25);
            both->setdateandtime(44000.75);
        }
        form.show();
        // Keyboard focus is given only in the active window; without this the focus widget could
        // be null when the keys are sent.
        QApplication::setActiveWindow(&form);

        // The focus chain: before, the picker, the date part, the time part, after.
        const std::vector<QWidget*> chain = {before, single, both->Date_Part, both->Time_Part, after};
        before->setFocus();
        for (size_t i = 1; i < chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), chain[i]) << "Tab to " << i;
        }
        // The index is unsigned, so it is tested before it is decremented: the body sees 3, 2, 1,
        // 0 and the loop ends without wrapping round.
        for (size_t i = chain.size() - 1; i-- > 0;) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), chain[i]) << "Shift+Tab to " << i;
        }
        EXPECT_EQ(single->Is_Null(), blank);
        // Exact comparison works here because quarters of a day are exact in binary and are whole
        // milliseconds: 0.25 is 06:00 and 0.75 is 18:00.
        EXPECT_EQ(single->Date_Time(), blank ? 0 : 44000.25);
        EXPECT_EQ(both->Is_Null(), blank);
        EXPECT_EQ(both->Date_And_Time, blank ? 0 : 44000.75);
        // Passing through in both directions counts as no change, for a blank picker and for one
        // with a value.
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(heard, 0);
        EXPECT_EQ(Shown(*single).isEmpty(), blank);
        EXPECT_EQ(Shown(*both->Date_Part).isEmpty(), blank);

        // Entered by Tab, the picker still takes keys: a step on a blank one, Ctrl+Right to the
        // next section on one with a value.
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), single);
        if (blank) {
            QTest::keyClick(single, Qt::Key_Up);
            EXPECT_EQ(changes.count(), 1);
            EXPECT_FALSE(single->Is_Null());
        } else {
            QTest::keyClick(single, Qt::Key_Right, Qt::ControlModifier);
            EXPECT_EQ(QApplication::focusWidget(), single);
            // Entry by Tab starts at section 0, and Ctrl+Right moves to section 1 without leaving
            // the picker.
            EXPECT_EQ(single->currentSectionIndex(), 1);
        }
    }
}
