// Date pickers over a null value: blank, not 30/12/1899, until the user picks a value.

#include "foundation/util/clock.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/zu_datetimepicker.h"

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr TDateTime Today = 45000;  // 15/03/2023

QString Shown(const QDateTimeEdit& edit)
{
    return edit.text().trimmed();
}

}  // namespace

TEST(BlankDatePickers, ANullDateOrTimeShowsBlankAndAStepStartsFromTodayOrMidnight)
{
    const TManual_Clock clock(Today + 0.5);
    struct TCase {
        TDateTimeKind kind;
        TDateTime stepped;  // the value after one step up from blank
    };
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
        picker.Set_Date_Time(44000.25);
        EXPECT_FALSE(Shown(picker).isEmpty());
        picker.Set_Null();
        EXPECT_TRUE(picker.Is_Null());
        EXPECT_EQ(Shown(picker), QString());
        EXPECT_EQ(picker.Date_Time(), 0);
        EXPECT_EQ(changes.count(), 0);

        picker.setCurrentSectionIndex(0);
        QTest::keyClick(&picker, Qt::Key_Up);
        EXPECT_FALSE(picker.Is_Null());
        EXPECT_EQ(changes.count(), 1);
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
    calendar->window()->show();
    EXPECT_EQ(calendar->yearShown(), 2023);
    EXPECT_EQ(calendar->monthShown(), 3);
    EXPECT_TRUE(picker.Is_Null());
}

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
        picker.OnClick = [&](QObject*) { heard.push_back(picker.Date_And_Time); };
        picker.show();
        picker.setdateandtime(44000.75);
        picker.Set_Null();
        EXPECT_TRUE(picker.Is_Null());
        EXPECT_EQ(Shown(*picker.Date_Part), QString());
        EXPECT_EQ(Shown(*picker.Time_Part), QString());
        EXPECT_EQ(picker.Date_And_Time, 0);
        EXPECT_TRUE(heard.empty());

        TBlank_Date_Time_Edit* part = c.in_time_part ? picker.Time_Part : picker.Date_Part;
        part->setCurrentSectionIndex(0);
        QTest::keyClick(part, Qt::Key_Up);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_NEAR(heard[0], c.want, 0.5 / MSecs_Per_Day);
        EXPECT_FALSE(picker.Is_Null());
        EXPECT_FALSE(Shown(*picker.Date_Part).isEmpty());
        EXPECT_FALSE(Shown(*picker.Time_Part).isEmpty());
    }
}
