/*
 * Posts a queued call and checks that Let_Messages_Through runs it. Being queued, the call waits
 * for event processing even though sender and target share a thread.
 */
#include "foundation/progress/progress_globals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

namespace {

TEST(LetMessagesThrough, DeliversWhatWasPosted)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    QObject target;
    bool delivered = false;
    QMetaObject::invokeMethod(&target, [&] { delivered = true; }, Qt::QueuedConnection);
    EXPECT_FALSE(delivered);
    Let_Messages_Through();
    EXPECT_TRUE(delivered);
}

}  // namespace
