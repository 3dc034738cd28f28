/*
 * Clicks and focus changes are sent to real widgets to check which handler answers them. The
 * fixture nests a label and a radio group in a panel and keeps a line edit outside it, so a click
 * can pass from an inner widget to an outer one and the focus can leave the group. Handlers
 * installed with Set_Widget_Event write the sender's name to a log, which the tests compare after
 * each step. One test needs no events: it calls a handler made by Notify_Of directly.
 */
#include "foundation/widgets/widget_events.h"

#include "foundation/widgets/std_controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class WidgetEvents : public ::testing::Test {
protected:
    // The panel covers the upper 200 of the form's 300 pixels and the line edit lies below it.
    // Focus changes need an active window, so the form is shown, activated and its pending events
    // handled before a test body runs.
    WidgetEvents()
    {
        form.resize(400, 300);
        surface = new TPanel(&form);
        surface->setGeometry(0, 0, 400, 200);
        label = new TLabel(u"Name"_s, surface);
        label->setGeometry(10, 10, 80, 20);
        radio = new TRadioGroup(surface);
        radio->setGeometry(10, 40, 300, 60);
        radio->Set_Items({u"No"_s, u"Yes"_s});
        radio->Set_Columns(2);
        other = new QLineEdit(&form);
        other->setGeometry(10, 220, 100, 22);
        form.show();
        form.activateWindow();
        QApplication::processEvents();
    }

    // The handler keeps a reference to the log but its own copy of the word, so the log has to
    // outlive the events sent. An entry reads "click:label".
    TNotify_Event Count(QStringList& log, const QString& what)
    {
        return [&log, what](QObject* sender) { log << what + u':' + sender->objectName(); };
    }

    // Owns the widgets below as their direct or indirect parent; the raw pointers are never
    // deleted here.
    QWidget form;
    TPanel* surface = nullptr;
    TLabel* label = nullptr;
    TRadioGroup* radio = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(WidgetEvents, AClickIsAnsweredByTheInnermostWidgetWithAHandlerOnly)
{
    surface->setObjectName(u"surface"_s);
    label->setObjectName(u"label"_s);
    QStringList log;
    Set_Widget_Event(surface, TWidget_Event::OnClick, Count(log, u"click"_s));
    Set_Widget_Event(label, TWidget_Event::OnClick, Count(log, u"click"_s));

    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(log, QStringList{u"click:label"_s});

    log.clear();
    // The point 300, 150 is bare panel: the label ends at y 30 and the radio group at y 100.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_EQ(log, QStringList{u"click:surface"_s});

    log.clear();
    Set_Widget_Event(label, TWidget_Event::OnClick, {});
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(log, QStringList{u"click:surface"_s}) << "without its own handler the click reaches the surface";
}

TEST_F(WidgetEvents, ARadioGroupHearsClicksOnItsItemsAndLeavesOnlyWhenTheFocusGoesOutside)
{
    radio->setObjectName(u"radio"_s);
    QStringList log;
    Set_Widget_Event(radio, TWidget_Event::OnClick, Count(log, u"click"_s));
    Set_Widget_Event(radio, TWidget_Event::OnExit, Count(log, u"exit"_s));
    const auto items = radio->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 2);

    // Near the left edge the click meets the item's indicator; the middle of a wide item can lie
    // beyond its short text, where a radio button ignores clicks.
    QTest::mouseClick(items[1], Qt::LeftButton, {}, QPoint(6, items[1]->height() / 2));
    EXPECT_EQ(radio->Item_Index(), 1);
    EXPECT_EQ(log, QStringList{u"click:radio"_s});

    log.clear();
    items[0]->setFocus(Qt::TabFocusReason);
    items[1]->setFocus(Qt::TabFocusReason);
    // Events are handled before the check, so that an exit reported late would show up as well.
    QApplication::processEvents();
    EXPECT_TRUE(log.isEmpty()) << log.join(u',').toStdString();

    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(log, QStringList{u"exit:radio"_s});
}

TEST_F(WidgetEvents, AHandlerCopiedFromAnEngineHandlerCallsNothingOnceItsObjectIsGone)
{
    int calls = 0;
    auto* engine = new QObject;
    TEv_Event handler;
    handler.Set(engine, [&calls](QObject*, const QVariantList&) { ++calls; });
    const TNotify_Event copy = Notify_Of(handler);
    // Adding 100 instead of 1 would give the copy away if it followed the changed handler.
    handler.Set(engine, [&calls](QObject*, const QVariantList&) { calls += 100; });

    copy(label);
    EXPECT_EQ(calls, 1) << "the copy keeps the handler it was made from";
    delete engine;
    copy(label);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Notify_Of(TEv_Event{}));
}

// Two releases that carry the same time stamp (events made by code carry none) are two clicks.
TEST_F(WidgetEvents, AClickOnTheOuterWidgetIsAnsweredAfterAnInnerOneWithTheSameTimeStamp)
{
    QStringList log;
    Set_Widget_Event(surface, TWidget_Event::OnClick, [&](QObject*) { log << u"surface"_s; });
    Set_Widget_Event(label, TWidget_Event::OnClick, [&](QObject*) { log << u"label"_s; });
    // Sends a bare release without a press, directly and synchronously; the constructor leaves the
    // time stamp at 0, so both releases carry the same one.
    const auto release = [](QWidget* w, QPoint at) {
        QMouseEvent e(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(w, &e);
    };
    release(label, QPoint(5, 5));
    release(surface, QPoint(300, 150));
    EXPECT_EQ(log, (QStringList{u"label"_s, u"surface"_s}));
}

}  // namespace
