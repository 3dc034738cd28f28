#pragma once

#include <QFlags>
#include <QList>
#include <QRect>
#include <QSize>

class QObject;
class QWidget;

// Where a child sits in its container: glued to an edge or filling what the others leave.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The edges of the container a child without alignment keeps its distance to.
enum TAnchor_Kind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchor_Kind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

inline constexpr TAnchors Default_Anchors = TAnchors(akLeft | akTop);

// One child for the layout rule: its alignment and its rect before the pass.
struct TAlign_Item {
    TAlign Align = TAlign::alNone;
    QRect Rect;
    bool Visible = true;
};

// The children's rects in the container's client rect. Top, bottom, left and right children
// take their height or width from the rest of the client rect, in that order and each in child
// order; the client children then fill what is left. Hidden and unaligned children keep their
// rects and take no room.
QList<QRect> Align_Rects(const QRect& client, const QList<TAlign_Item>& items);

// A child without alignment after its container's client size changed: an edge anchored on
// both sides stretches, one anchored on the far side alone moves with it, one anchored on
// neither side keeps its centre at the same proportion of the size.
QRect Anchor_Rect(const QRect& rect, TAnchors anchors, const QSize& old_size, const QSize& new_size);

// The properties on any widget. Setting an alignment or anchors lays the widget's container
// out at once and again whenever it is resized, a child is removed, or an aligned child is
// resized, shown, hidden or raised.
void Set_Align(QWidget* w, TAlign align);
TAlign Align_Of(const QWidget* w);
void Set_Anchors(QWidget* w, TAnchors anchors);
TAnchors Anchors_Of(const QWidget* w);

// The free integer of any object (0 unless set).
void Set_Tag(QObject* o, int tag);
int Tag_Of(const QObject* o);

// The layout pass over the direct children of a container, in child order (the creation
// order; raise() moves a child last). Positions are absolute: a right-to-left container is
// laid out like any other.
void Align_Children(QWidget* container);
