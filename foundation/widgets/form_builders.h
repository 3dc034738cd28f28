#pragma once

// The controls a window's constructor places, each named and placed as given.

#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;
class TZU_PIC_BTN;

// A panel without bevel or caption, aligned in its container; extent is its height (aligned to
// the top or bottom) or its width (left or right); 0 keeps the panel's own size.
TPanel* New_Panel(QWidget* parent, const QString& name, TAlign align, int extent = 0);

// A picture button at rect whose click runs handler guarded: an exception it raises is shown
// (or logged in the service), never leaves the click.
TZU_PIC_BTN* New_Button(QWidget* parent, const QString& name, const QString& caption, const QRect& rect,
                        std::function<void()> handler);

// The widget, named: Named(new QPushButton(caption, parent), u"Bt_Go"_s).
template <typename T>
T* Named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// A label of its own size with its top left corner at at.
TLabel* New_Label(QWidget* parent, const QString& name, const QString& caption, const QPoint& at);

// A label that keeps the size of rect whatever its caption, the text aligned as given and at the
// top of rect unless vertical says otherwise.
TLabel* New_Label(QWidget* parent, const QString& name, const QString& caption, const QRect& rect,
                  TText_Alignment alignment, Qt::Alignment vertical = Qt::AlignTop);

// An edit at rect that takes at most max_length characters (Qt's own limit by default).
QLineEdit* New_Edit(QWidget* parent, const QString& name, const QRect& rect, int max_length = 32767);

// A read-only grid of whole-row selection over source filling its container, its titles not
// clickable; columns empty keeps the source's own fields.
TDBGrid* New_Row_Grid(QWidget* parent, const QString& name, std::vector<TGrid_Column> columns,
                      TDataSource* source);

// A drop-down list of items at rect, none chosen unless items has some (then the first).
QComboBox* New_Combo(QWidget* parent, const QString& name, const QStringList& items, const QRect& rect);
