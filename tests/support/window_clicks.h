#pragma once

// Mouse input as the platform delivers a user's: sent to the top-level window at a point, so
// that whatever widget lies on top there receives it (a panel over a grid takes the click).

#include <QAbstractItemView>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// The point of w (its own coordinates; the centre when none) in its top-level window.
inline QPoint Window_Point(const QWidget* w, QPoint local = {-1, -1})
{
    if (local == QPoint(-1, -1)) local = w->rect().center();
    return w->mapTo(w->window(), local);
}

// The widget a click at that point reaches.
inline QWidget* Widget_Under(const QWidget* w, QPoint local = {-1, -1})
{
    QWidget* top = w->window();
    QWidget* hit = top->childAt(Window_Point(w, local));
    return hit ? hit : top;
}

inline void Click_Through_Window(const QWidget* w, QPoint local = {-1, -1})
{
    QWindow* window = w->window()->windowHandle();
    ASSERT_NE(window, nullptr) << "the window is not shown";
    QTest::mouseClick(window, Qt::LeftButton, {}, Window_Point(w, local));
}

inline void Double_Click_Through_Window(const QWidget* w, QPoint local = {-1, -1})
{
    QWindow* window = w->window()->windowHandle();
    ASSERT_NE(window, nullptr) << "the window is not shown";
    QTest::mouseDClick(window, Qt::LeftButton, {}, Window_Point(w, local));
}

// The centre of a row's first cell, in the view's viewport.
inline QPoint Row_Point(const QAbstractItemView* view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}
