/*
 * Checks the standard controls one by one: panel, label, status bar, scroll box, page control,
 * radio group, date and time picker and mask edit. Each test builds the control in code, sets its
 * properties or sends mouse and key events, then reads back geometry, text or indexes. Signal
 * spies tell changes made by the user from those made in code where the difference matters. The
 * tests that alter the process-wide format settings put them back before their checks, so later
 * tests see the defaults.
 */
#include "foundation/widgets/std_controls.h"

#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/mask_edit.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// ---- TPanel

TEST(StdPanel, BevelsSetTheFrameAndTheClientRect)
{
    struct TCase {
        TBevel_Cut bevel;
        QFrame::Shape shape;
        QRect client;
    };
    // Any bevel other than bvNone takes one pixel from each side, so 185x41 leaves 183x39 at (1,
    // 1). That includes bvSpace, which draws no frame but still keeps the room for it.
    const TCase cases[] = {
        {.bevel = TBevel_Cut::bvRaised, .shape = QFrame::Panel, .client = QRect(1, 1, 183, 39)},
        {.bevel = TBevel_Cut::bvLowered, .shape = QFrame::Panel, .client = QRect(1, 1, 183, 39)},
        {.bevel = TBevel_Cut::bvSpace, .shape = QFrame::NoFrame, .client = QRect(1, 1, 183, 39)},
        {.bevel = TBevel_Cut::bvNone, .shape = QFrame::NoFrame, .client = QRect(0, 0, 185, 41)},
    };
    for (const TCase& c : cases) {
        TPanel panel;
        auto* inner = new QWidget(&panel);
        // The child is aligned before the bevel changes, so its new geometry shows that setting
        // the bevel lays the children out again.
        Set_Align(inner, TAlign::alClient);
        panel.Set_Bevel_Outer(c.bevel);
        EXPECT_EQ(panel.frameShape(), c.shape) << int(c.bevel);
        EXPECT_EQ(inner->geometry(), c.client) << int(c.bevel);
    }
    TPanel raised;
    EXPECT_EQ(raised.frameShadow(), QFrame::Raised);
    EXPECT_EQ(raised.size(), QSize(185, 41));
}

TEST(StdPanel, CaptionAndColourAreProperties)
{
    TPanel panel;
    panel.setProperty("Caption", u"Totals"_s);
    EXPECT_EQ(panel.Caption(), u"Totals"_s);
    panel.Set_Color(QColor(228, 228, 228));
    EXPECT_EQ(panel.Color(), QColor(228, 228, 228));
    // Qt paints a widget's background from its palette only with autoFillBackground on, so setting
    // the colour has to switch it on as well.
    EXPECT_TRUE(panel.autoFillBackground());
}

// ---- TLabel

TEST(StdLabel, AutoSizeFollowsTheCaptionAndKeepsTheJustifiedEdge)
{
    QWidget form;
    form.resize(400, 100);
    auto* left = new TLabel(u"ab"_s, &form);
    left->move(50, 10);
    auto* right = new TLabel(u"ab"_s, &form);
    right->Set_Alignment(TText_Alignment::taRightJustify);
    right->move(300, 40);
    // The edge is taken while the caption is still "ab". Growing the label must then move its left
    // side and leave this sum of x and width unchanged.
    const int right_edge = right->x() + right->width();

    left->Set_Caption(u"a much longer caption"_s);
    right->Set_Caption(u"a much longer caption"_s);
    EXPECT_EQ(left->x(), 50);
    EXPECT_EQ(left->size(), left->sizeHint());
    // The right label started at x = 300, so right_edge - 300 is the width of "ab", which was the
    // left label's first width too.
    EXPECT_GT(left->width(), right_edge - 300);
    EXPECT_EQ(right->x() + right->width(), right_edge);
    EXPECT_EQ(right->width(), left->width());
    EXPECT_TRUE(right->alignment() & Qt::AlignRight);
    EXPECT_TRUE(right->alignment() & Qt::AlignTop);
}

TEST(StdLabel, WithoutAutoSizeTheBoundsStay)
{
    TLabel label;
    label.Set_Auto_Size(false);
    label.setGeometry(10, 10, 40, 15);
    label.Set_Caption(u"a caption wider than forty pixels"_s);
    EXPECT_EQ(label.geometry(), QRect(10, 10, 40, 15));
}

TEST(StdLabel, ARightToLeftLabelKeepsItsRightEdge)
{
    TLabel label(u"ab"_s);
    // No alignment is set here: the layout direction alone makes the right edge the fixed one, so
    // a longer caption grows to the left.
    label.setLayoutDirection(Qt::RightToLeft);
    label.move(200, 0);
    const int right_edge = label.x() + label.width();
    label.Set_Caption(u"abcdefghijk"_s);
    EXPECT_EQ(label.x() + label.width(), right_edge);
}

// ---- TStatusBar

TEST(StdStatusBar, FixedPanelsAndTheLastToTheEdge)
{
    QWidget form;
    form.resize(400, 300);
    auto* bar = new TStatusBar(&form);
    // The panels start at 0, 130, 186 and 226. The last one runs to the edge, 400 - 226 = 174
    // wide, while Panel_Width still returns the 50 it was given. The bar itself sits at 300 - 19 =
    // 281.
    for (int w : {130, 56, 40, 50}) bar->Add_Panel(w);
    EXPECT_EQ(bar->geometry(), QRect(0, 281, 400, 19));
    EXPECT_EQ(bar->Panel_Rect(0), QRect(0, 0, 130, 19));
    EXPECT_EQ(bar->Panel_Rect(2), QRect(186, 0, 40, 19));
    EXPECT_EQ(bar->Panel_Rect(3), QRect(226, 0, 174, 19));
    EXPECT_EQ(bar->Panel_Width(3), 50);
    EXPECT_EQ(bar->Panel_At(QPoint(140, 5)), 1);
    // A point outside the bar belongs to no panel and gives -1 instead of raising.
    EXPECT_EQ(bar->Panel_At(QPoint(500, 5)), -1);

    // Right to left mirrors the panels, so panel 0 now starts at 400 - 130 = 270 and holds the
    // point x = 390.
    bar->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(bar->Panel_Rect(0), QRect(270, 0, 130, 19));
    EXPECT_EQ(bar->Panel_At(QPoint(390, 5)), 0);
}

TEST(StdStatusBar, APanelThatDoesNotExistRaises)
{
    TStatusBar bar;
    // Three panels make 0 to 2 the valid indexes, each new panel being 50 wide by default. An
    // index outside them raises on reading as well as on writing.
    bar.Set_Panel_Count(3);
    bar.Set_Panel_Text(2, u"12:00"_s);
    EXPECT_EQ(bar.Panel_Text(2), u"12:00"_s);
    EXPECT_EQ(bar.Panel_Width(2), 50);
    EXPECT_THROW(bar.Set_Panel_Text(3, u"x"_s), EDrxError);
    EXPECT_THROW(bar.Panel_Text(-1), EDrxError);
    EXPECT_THROW(bar.Set_Panel_Width(3, 80), EDrxError);
}

TEST(StdStatusBar, DoubleClickIsSignalled)
{
    TStatusBar bar;
    bar.resize(300, 19);
    bar.Add_Panel(100);
    bar.show();
    QSignalSpy spy(&bar, &TStatusBar::Double_Clicked);
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(spy.count(), 1);
}

// ---- TScrollBox

TEST(StdScrollBox, ContentHoldsTheControlsAndReachesTheirEnd)
{
    TScrollBox box;
    box.resize(200, 300);
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A vertical bar that is always present keeps the viewport width constant while buttons are
    // added. If it appeared midway, the width given to the earlier buttons would no longer match.
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box.show();
    QList<QPushButton*> buttons;
    for (int i = 0; i < 12; ++i) {
        auto* b = new QPushButton(u"Entry"_s, box.Content());
        b->setGeometry(0, 36 * i, box.Content()->width(), 36);
        // Anchored to both sides, a button follows the content's width and asks for none of its
        // own. That is why the horizontal range stays 0 and the buttons widen with the box below.
        Set_Anchors(b, akLeft | akTop | akRight);
        b->show();
        buttons.append(b);
    }
    // Twelve buttons of 36 pixels reach 432. Deleting the last one at the end brings the content
    // back to 11 * 36 = 396 without any further call.
    EXPECT_EQ(box.Vert_Range(), 432);
    EXPECT_EQ(box.Horz_Range(), 0);
    EXPECT_EQ(box.Content()->height(), 432);
    EXPECT_EQ(box.Content()->width(), box.viewport()->width());
    EXPECT_EQ(box.verticalScrollBar()->maximum(), 432 - box.viewport()->height());

    box.resize(260, 300);
    EXPECT_EQ(box.Content()->width(), box.viewport()->width());
    EXPECT_EQ(buttons.last()->width(), box.viewport()->width());

    delete buttons.takeLast();
    EXPECT_EQ(box.Content()->height(), 396);
}

TEST(StdScrollBox, RangesCountAlignedControls)
{
    struct TCase {
        const char* name;
        TAlign align;
        TAnchors anchors;
        QRect rect;
        int horz;
        int vert;
    };
    // A control counts only in the directions where its size is its own. Unaligned, it reaches 10
    // + 300 = 310 and 20 + 400 = 420; aligned to the top or bottom it adds just its height, to the
    // right just its width. Anchored on both sides or filling the client area, it takes its size
    // from the box and adds nothing.
    const TCase cases[] = {
        {.name = "unaligned", .align = TAlign::alNone, .anchors = Default_Anchors, .rect = QRect(10, 20, 300, 400),
         .horz = 310, .vert = 420},
        {.name = "anchored on both sides", .align = TAlign::alNone, .anchors = akLeft | akRight | akTop | akBottom,
         .rect = QRect(10, 20, 300, 400), .horz = 0, .vert = 0},
        {.name = "top", .align = TAlign::alTop, .anchors = Default_Anchors, .rect = QRect(0, 0, 10, 500),
         .horz = 0, .vert = 500},
        {.name = "bottom", .align = TAlign::alBottom, .anchors = Default_Anchors, .rect = QRect(0, 0, 10, 450),
         .horz = 0, .vert = 450},
        {.name = "right", .align = TAlign::alRight, .anchors = Default_Anchors, .rect = QRect(0, 0, 170, 10),
         .horz = 170, .vert = 0},
        {.name = "client", .align = TAlign::alClient, .anchors = Default_Anchors, .rect = QRect(0, 0, 900, 900),
         .horz = 0, .vert = 0},
    };
    for (const TCase& c : cases) {
        TScrollBox box;
        auto* w = new QWidget(box.Content());
        w->setGeometry(c.rect);
        Set_Anchors(w, c.anchors);
        Set_Align(w, c.align);
        EXPECT_EQ(box.Horz_Range(), c.horz) << c.name;
        EXPECT_EQ(box.Vert_Range(), c.vert) << c.name;
    }
}

TEST(StdScrollBox, FixedRangesWithoutAutoScroll)
{
    TScrollBox box;
    box.resize(100, 100);
    box.show();
    auto* w = new QWidget(box.Content());
    w->setGeometry(0, 0, 50, 800);
    // With automatic ranges off, the 800 pixel child no longer decides the height. The range of
    // 300 set by hand does, and it is larger than the box of 100, so the content's height cannot
    // come from the viewport.
    box.Set_Auto_Scroll(false);
    box.Set_Vert_Range(300);
    EXPECT_EQ(box.Vert_Range(), 300);
    EXPECT_EQ(box.Content()->height(), 300);
}

// ---- TPageControl

TEST(StdPageControl, SheetsCarryTheirTabs)
{
    TPageControl pc;
    auto* general = new TTabSheet(&pc, u"General"_s);
    auto* prices = new TTabSheet(&pc, u"Prices"_s);
    auto* notes = new TTabSheet(&pc, u"Notes"_s);
    EXPECT_EQ(pc.Page_Count(), 3);
    EXPECT_EQ(pc.Pages(1), prices);
    EXPECT_EQ(prices->Page_Control(), &pc);
    EXPECT_EQ(notes->Page_Index(), 2);
    EXPECT_THROW(pc.Pages(3), EDrxError);

    prices->Set_Caption(u"Price lists"_s);
    EXPECT_EQ(pc.tabText(1), u"Price lists"_s);
    EXPECT_EQ(prices->property("Caption").toString(), u"Price lists"_s);

    // Hiding a tab does not renumber the pages: prices remains page 1 and notes page 2, so code
    // that addresses sheets by index keeps working.
    prices->Set_Tab_Visible(false);
    EXPECT_FALSE(prices->Tab_Visible());
    EXPECT_EQ(pc.Pages(1), prices);
    EXPECT_EQ(notes->Page_Index(), 2);

    pc.Set_Active_Page(notes);
    EXPECT_EQ(pc.Active_Page(), notes);
    EXPECT_EQ(pc.Active_Page_Index(), 2);
    pc.Set_Active_Page_Index(0);
    EXPECT_EQ(pc.Active_Page(), general);
}

TEST(StdPageControl, ASheetMovesToAnotherPageControlWithItsTab)
{
    TPageControl first;
    TPageControl second;
    // The target already holds one sheet, so the moved one must be appended as index 1. An index
    // of 0 would mean that it was put in front or had kept its old position.
    new TTabSheet(&second, u"Main"_s);
    auto* sheet = new TTabSheet(&first, u"Extra"_s);
    // Hidden before the move, the sheet must arrive hidden: the caption and the visibility of the
    // tab travel with the sheet.
    sheet->Set_Tab_Visible(false);
    sheet->Set_Page_Control(&second);
    EXPECT_EQ(first.Page_Count(), 0);
    EXPECT_EQ(sheet->Page_Control(), &second);
    EXPECT_EQ(sheet->Page_Index(), 1);
    EXPECT_EQ(sheet->Caption(), u"Extra"_s);
    EXPECT_FALSE(sheet->Tab_Visible());
}

// ---- TRadioGroup

TEST(StdRadioGroup, ItemsRunDownTheColumns)
{
    TRadioGroup group;
    group.resize(300, 150);
    group.Set_Items({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
    // Five items in two columns need three rows, filled downwards: A, B, C and then D, E. Item 3
    // therefore stands at the top of the second column, level with item 0.
    group.Set_Columns(2);
    group.show();
    EXPECT_EQ(group.Items(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    EXPECT_EQ(group.Button(0)->x(), group.Button(2)->x());
    EXPECT_LT(group.Button(0)->y(), group.Button(1)->y());
    EXPECT_GT(group.Button(3)->x(), group.Button(0)->x());
    EXPECT_EQ(group.Button(3)->y(), group.Button(0)->y());
    // Asking for a button past the end returns null, unlike the status bar's panels and the page
    // control's pages, which raise.
    EXPECT_EQ(group.Button(5), nullptr);
}

TEST(StdRadioGroup, ItemIndexFollowsClicksAndCode)
{
    TRadioGroup group;
    group.resize(200, 150);
    group.Set_Items({u"Cash"_s, u"Cheque"_s, u"Credit"_s});
    group.show();
    EXPECT_EQ(group.Item_Index(), -1);
    QSignalSpy spy(&group, &TRadioGroup::Item_Index_Changed);

    // The click goes near the left edge, on the round indicator. A radio button may be wider than
    // its indicator and text, and a click in the empty part would not check it.
    QTest::mouseClick(group.Button(2), Qt::LeftButton, {}, QPoint(5, group.Button(2)->height() / 2));
    EXPECT_EQ(group.Item_Index(), 2);
    ASSERT_EQ(spy.count(), 1);
    // takeFirst also removes the entry, so the spy counts from zero again for the changes made in
    // code below.
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 2);

    group.Set_Item_Index(0);
    EXPECT_TRUE(group.Button(0)->isChecked());
    EXPECT_FALSE(group.Button(2)->isChecked());
    group.Set_Item_Index(0);
    group.Set_Item_Index(-1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(group.Button(i)->isChecked());
    EXPECT_EQ(spy.count(), 2);  // 0 and -1, not the repeated 0

    // An index past the end is cut to the last item, 2. Shortening the list to one item cuts the
    // selection in the same way, from 2 to 0.
    group.Set_Item_Index(99);
    EXPECT_EQ(group.Item_Index(), 2);
    group.Set_Items({u"Cash"_s});
    EXPECT_EQ(group.Item_Index(), 0);
    EXPECT_TRUE(group.Button(0)->isChecked());
}

// ---- TDateTimePicker

TEST(StdDateTimePicker, ShowsTheDateOrTheTimeByItsKind)
{
    TDateTimePicker picker;
    QSignalSpy spy(&picker, &TDateTimePicker::Changed);
    picker.Set_Date_Time(45000.75);
    EXPECT_EQ(picker.text(), u"15/03/2023"_s);
    EXPECT_TRUE(picker.calendarPopup());
    // The kind changes only what is shown and whether a calendar opens; the stored value keeps
    // both its day and its time.
    picker.Set_Kind(TDateTimeKind::dtkTime);
    EXPECT_EQ(picker.text(), u"18:00:00"_s);
    EXPECT_FALSE(picker.calendarPopup());
    EXPECT_DOUBLE_EQ(picker.Date_Time(), 45000.75);
    EXPECT_DOUBLE_EQ(picker.Day(), 45000);
    EXPECT_DOUBLE_EQ(picker.Time_Of_Day(), 0.75);
    // Each setter takes just its own part of the value. From 45001.2 the day 45001 is used and the
    // .75 stays; the time 0.5 then gives 45001.5. None of these calls from code emits Changed.
    picker.Set_Day(45001.2);
    picker.Set_Time_Of_Day(0.5);
    EXPECT_DOUBLE_EQ(picker.Date_Time(), 45001.5);
    EXPECT_EQ(spy.count(), 0);
}

TEST(StdDateTimePicker, AUserChangeKeepsThePartNotShown)
{
    TDateTimePicker picker;
    picker.Set_Date_Time(45000.75);
    QSignalSpy spy(&picker, &TDateTimePicker::Changed);
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(picker.Date_Time(), 45001.75);
    EXPECT_EQ(spy.count(), 1);

    picker.Set_Kind(TDateTimeKind::dtkTime);
    picker.setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(&picker, Qt::Key_Up);
    // The hour goes from 18 to 19 while the date, out of sight in this kind, stays on the 16th
    // reached by the first key press. Comparing as text to the minute avoids the rounding of
    // 19/24.
    EXPECT_EQ(Format_Date_Time(u"dd/mm/yyyy hh:nn"_s, picker.Date_Time()), u"16/03/2023 19:00"_s);
    EXPECT_EQ(spy.count(), 2);
}

TEST(StdDateTimePicker, FormatsAreTheProcesssOwn)
{
    Format_Settings().DateSeparator = u'.';
    Format_Settings().TimeSeparator = u'-';
    TDateTimePicker picker;
    picker.Set_Date_Time(45000.75);
    const QString date = picker.text();
    picker.Set_Kind(TDateTimeKind::dtkTime);
    const QString time = picker.text();
    // The settings belong to the whole process, so both texts are taken first and the defaults
    // restored before anything is checked.
    Reset_Format_Settings();
    EXPECT_EQ(date, u"15.03.2023"_s);
    EXPECT_EQ(time, u"18-00-00"_s);
}

TEST(StdDateTimePicker, PatternsBecomeDisplayFormats)
{
    struct TCase {
        const char16_t* pattern;
        const char16_t* shown;
    };
    // The slash and the colon stand for the separators passed in, here a dot and a dash. An m is
    // the month, except after an hour, where it means minutes: d/m/yy h:mm gives month 3 and
    // minute 07. With am/pm the hour runs to 12, so 18 becomes 06 PM, and quoted text is copied as
    // it is.
    const TCase cases[] = {
        {.pattern = u"dd/mm/yyyy", .shown = u"05.03.2023"},
        {.pattern = u"d/m/yy h:mm", .shown = u"5.3.23 18-07"},
        {.pattern = u"hh:nn:ss", .shown = u"18-07-09"},
        {.pattern = u"hh:nn am/pm", .shown = u"06-07 PM"},
        {.pattern = u"yyyy-mm-dd 'at' hh", .shown = u"2023-03-05 at 18"},
        {.pattern = u"d mmm yyyy", .shown = u"5 Mar 2023"},
    };
    const QDateTime dt = To_QDateTime(Encode_Date_Time(2023, 3, 5, 18, 7, 9));
    for (const TCase& c : cases) {
        const QString format = Qt_Date_Time_Format(QString::fromUtf16(c.pattern), u'.', u'-');
        EXPECT_EQ(dt.toString(format), QString::fromUtf16(c.shown)) << format.toStdString();
    }
}

// ---- TMaskEdit

TEST(StdMaskEdit, TextKeepsOrDropsTheLiteralsAsTheMaskSays)
{
    struct TCase {
        const char16_t* mask;
        const char16_t* typed;
        const char16_t* shown;
        const char16_t* text;
    };
    // A mask has three parts split by semicolons: the pattern, 1 or 0 for keeping or dropping the
    // literals in Text, and the character shown for blanks. With 0, 01/02/____ reads as 0102,
    // losing slashes and blanks alike; the > turns ab into AB. An empty mask leaves a plain edit.
    const TCase cases[] = {
        {.mask = u">LL-0000;0; ", .typed = u"ab1234", .shown = u"AB-1234", .text = u"AB1234"},
        {.mask = u"!99/99/0000;1;_", .typed = u"01022024", .shown = u"01/02/2024", .text = u"01/02/2024"},
        {.mask = u"!99/99/0000;0;_", .typed = u"0102", .shown = u"01/02/____", .text = u"0102"},
        {.mask = u"", .typed = u"free", .shown = u"free", .text = u"free"},
    };
    for (const TCase& c : cases) {
        TMaskEdit edit;
        edit.Set_Edit_Mask(QString::fromUtf16(c.mask));
        edit.setFocus();
        // Typing has to begin at the first position of the mask, wherever setting the mask or the
        // focus left the cursor.
        edit.home(false);
        QTest::keyClicks(&edit, QString::fromUtf16(c.typed));
        EXPECT_EQ(edit.Edit_Text(), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.mask).toStdString();
        EXPECT_EQ(edit.Text(), QString::fromUtf16(c.text)) << QString::fromUtf16(c.mask).toStdString();
        EXPECT_EQ(edit.Edit_Mask(), QString::fromUtf16(c.mask));
    }
}

TEST(StdMaskEdit, DateSeparatorIsTheProcesssOwn)
{
    Format_Settings().DateSeparator = u'.';
    TMaskEdit edit;
    edit.Set_Edit_Mask(u"!99/99/0000;1;_"_s);
    // The separator is read when the mask is set. Restoring the defaults afterwards must not
    // change this edit, which still takes and returns dots.
    Reset_Format_Settings();
    edit.setText(u"01.02.2024"_s);
    EXPECT_EQ(edit.Text(), u"01.02.2024"_s);
    // The digits swap meaning between the two notations: 9 is an optional digit in the edit mask
    // and a required one in Qt's, and 0 the reverse. So 99/99/0000 becomes 00.00.9999.
    EXPECT_EQ(edit.inputMask(), u"00.00.9999;_"_s);
}
