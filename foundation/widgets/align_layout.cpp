/*
 * Places the children of a container by two dynamic properties, an alignment and a set of anchors.
 * Setting one of them first runs a layout the container may already have, then stores the value,
 * then has the container's filter watch the child and run again. A run moves the anchored children
 * by the change in size since the last run, then has Align_Rects share out the client rect among
 * the aligned ones. Align_Rects and Anchor_Rect work on plain rects and touch no widget.
 */
#include "foundation/widgets/align_layout.h"

#include <QEvent>
#include <QObject>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const char* const Align_Property = "qv_align";
const char* const Anchors_Property = "qv_anchors";
const char* const Tag_Property = "Tag";
const QString Filter_Name = u"qv_align_filter"_s;

// Lays one container out; a child object of the container, filtering its events and those
// of the children that take part.
class TAlign_Filter : public QObject {
public:
    explicit TAlign_Filter(QWidget* container) : QObject(container), container_(container)
    {
        setObjectName(Filter_Name);
        // The starting size is the baseline for anchors: the first run finds no difference and
        // moves no anchored child.
        last_size_ = container->contentsRect().size();
        container->installEventFilter(this);
    }

    static TAlign_Filter* Of(QWidget* container, bool create)
    {
        // Looks at direct children only, so that the filter of a nested container is not taken for
        // this one's. The cast relies on no other child object bearing this name.
        QObject* found = container->findChild<QObject*>(Filter_Name, Qt::FindDirectChildrenOnly);
        if (found) return static_cast<TAlign_Filter*>(found);
        return create ? new TAlign_Filter(container) : nullptr;
    }

    void Watch(QWidget* child)
    {
        // Installing twice would only move the filter to the front.
        if (child->property("qv_align_watched").toBool()) return;
        child->setProperty("qv_align_watched", true);
        child->installEventFilter(this);
    }

    void Run()
    {
        // A call that comes in the middle of a pass is dropped, not queued.
        if (running_) return;
        running_ = true;
        const QRect client = container_->contentsRect();
        QList<QWidget*> children;
        for (QObject* o : container_->children()) {
            if (!o->isWidgetType()) continue;
            auto* w = static_cast<QWidget*>(o);
            if (!w->isWindow()) children.append(w);
        }
        // Anchors first, from the size the container had at the last pass.
        if (client.size() != last_size_ && last_size_.isValid()) {
            for (QWidget* w : children) {
                const TAnchors anchors = Anchors_Of(w);
                // Default anchors need no work: near edges alone leave position and size unchanged
                // in Anchor_Rect.
                if (Align_Of(w) != TAlign::alNone || anchors == Default_Anchors) continue;
                const QRect r = Anchor_Rect(w->geometry(), anchors, last_size_, client.size());
                if (r != w->geometry()) w->setGeometry(r);
            }
        }
        // Stored before the aligned children move, so the same change in size is not applied to
        // the anchors twice.
        last_size_ = client.size();
        QList<TAlign_Item> items;
        items.reserve(children.size());
        // Item i describes child i, and the loop below relies on that. isHidden() is the child's
        // own state, so children of a container not yet shown still take room.
        for (QWidget* w : children)
            items.append({.Align = Align_Of(w), .Rect = w->geometry(), .Visible = !w->isHidden()});
        const QList<QRect> rects = Align_Rects(client, items);
        for (qsizetype i = 0; i < children.size(); ++i)
            if (items[i].Align != TAlign::alNone && rects[i] != children[i]->geometry())
                children[i]->setGeometry(rects[i]);
        running_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The setGeometry calls in Run send resize events straight back here; without this check
        // they would start a pass within the pass.
        if (running_) return false;
        if (watched == container_) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::ChildRemoved:
            case QEvent::ContentsRectChange:
                Run();
                break;
            default:
                break;
            }
            return false;
        }
        if (!watched->isWidgetType()) return false;
        auto* child = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::ParentChange:
            child->removeEventFilter(this);
            // The mark is cleared before the new parent's filter calls Watch, which would
            // otherwise return early and leave the child unwatched.
            child->setProperty("qv_align_watched", false);
            // The old container closes the gap first, then the new one, given a filter if it has
            // none, makes room.
            Run();
            if (QWidget* parent = child->parentWidget()) {
                TAlign_Filter* other = Of(parent, true);
                other->Watch(child);
                other->Run();
            }
            break;
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
            // An unaligned child takes no room, so its changes move no sibling. Z-order counts
            // because raising a child reorders children(), and with it the order within one
            // alignment.
            if (child->parentWidget() == container_ && Align_Of(child) != TAlign::alNone) Run();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Not owned: the container is this filter's parent object and deletes it.
    QWidget* container_;
    QSize last_size_;
    bool running_ = false;
};

// Brings the container up to date before a child's properties change, so that a resize not yet
// seen (a hidden container's) moves only the children placed before it.
void Catch_Up(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow()) return;
    // Creates no filter: without one there has been no pass to catch up with.
    if (TAlign_Filter* filter = TAlign_Filter::Of(parent, false)) filter->Run();
}

void Take_Part(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    TAlign_Filter* filter = parent && !w->isWindow() ? TAlign_Filter::Of(parent, true) : nullptr;
    // A window or a widget without a parent keeps its property but is not watched.
    if (!filter) return;
    filter->Watch(w);
    filter->Run();
}

}  // namespace

QList<QRect> Align_Rects(const QRect& client, const QList<TAlign_Item>& items)
{
    QList<QRect> result;
    result.reserve(items.size());
    for (const TAlign_Item& item : items) result.append(item.Rect);
    // The free area; right and bottom lie one past the last pixel, unlike QRect::right(). With a
    // client of 100 x 80 at 0,0, a top child 20 high gets (0, 0, 100, 20), a left child 30 wide
    // gets (0, 20, 30, 60), and a client child gets (30, 20, 70, 60).
    int left = client.x();
    int top = client.y();
    int right = client.x() + client.width();
    int bottom = client.y() + client.height();
    // Edge children larger than the client push the edges past each other; the rest then counts as
    // 0, not negative.
    const auto width_left = [&] { return std::max(0, right - left); };
    const auto height_left = [&] { return std::max(0, bottom - top); };
    for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            const TAlign_Item& item = items[i];
            if (item.Align != pass || !item.Visible) continue;
            QRect& r = result[i];
            switch (pass) {
            case TAlign::alTop:
                r = QRect(left, top, width_left(), item.Rect.height());
                top += item.Rect.height();
                break;
            case TAlign::alBottom:
                r = QRect(left, bottom - item.Rect.height(), width_left(), item.Rect.height());
                bottom -= item.Rect.height();
                break;
            case TAlign::alLeft:
                r = QRect(left, top, item.Rect.width(), height_left());
                left += item.Rect.width();
                break;
            case TAlign::alRight:
                r = QRect(right - item.Rect.width(), top, item.Rect.width(), height_left());
                right -= item.Rect.width();
                break;
            case TAlign::alClient:
                // Takes nothing off the free area, so several client children get the same rect
                // and overlap.
                r = QRect(left, top, width_left(), height_left());
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
    return result;
}

QRect Anchor_Rect(const QRect& rect, TAnchors anchors, const QSize& old_size, const QSize& new_size)
{
    if (!old_size.isValid() || !new_size.isValid()) return rect;
    // One axis: position and extent from the near and far anchors.
    const auto axis = [](int pos, int extent, bool near_edge, bool far_edge, int old_total, int new_total,
                         int& new_pos, int& new_extent) {
        new_pos = pos;
        new_extent = extent;
        const int delta = new_total - old_total;
        if (near_edge && far_edge) {
            new_extent = std::max(0, extent + delta);
        } else if (far_edge) {
            new_pos = pos + delta;
        } else if (!near_edge && old_total > 0) {
            // The same whole-number half is taken off again below, so odd extents do not shift
            // when the size stays the same. Position 40 and extent 21 in a total growing from 100
            // to 200: centre 50 becomes 100, new position 90. An old total of 0 has no proportion,
            // and the position stays.
            const double centre = pos + extent / 2;
            new_pos = int(std::lround(centre * new_total / old_total)) - extent / 2;
        }
    };
    int x, w, y, h;
    axis(rect.x(), rect.width(), anchors & akLeft, anchors & akRight, old_size.width(), new_size.width(), x, w);
    axis(rect.y(), rect.height(), anchors & akTop, anchors & akBottom, old_size.height(), new_size.height(), y, h);
    return QRect(x, y, w, h);
}

void Set_Align(QWidget* w, TAlign align)
{
    if (!w) return;
    Catch_Up(w);
    w->setProperty(Align_Property, int(align));
    Take_Part(w);
}

TAlign Align_Of(const QWidget* w)
{
    if (!w) return TAlign::alNone;
    const QVariant v = w->property(Align_Property);
    return v.isValid() ? TAlign(v.toInt()) : TAlign::alNone;
}

void Set_Anchors(QWidget* w, TAnchors anchors)
{
    if (!w) return;
    // Run before the new anchors are stored, or growth that came earlier would be applied by the
    // new rule.
    Catch_Up(w);
    w->setProperty(Anchors_Property, int(anchors.toInt()));
    Take_Part(w);
}

TAnchors Anchors_Of(const QWidget* w)
{
    if (!w) return Default_Anchors;
    const QVariant v = w->property(Anchors_Property);
    // Tells unset from 0: no anchors at all is a valid setting that keeps the centre in
    // proportion.
    return v.isValid() ? TAnchors::fromInt(v.toInt()) : Default_Anchors;
}

void Set_Tag(QObject* o, int tag)
{
    if (o) o->setProperty(Tag_Property, tag);
}

int Tag_Of(const QObject* o)
{
    return o ? o->property(Tag_Property).toInt() : 0;
}

void Align_Children(QWidget* container)
{
    // Leaves a filter behind, so the container follows its own later resizes; the children are not
    // put under watch here.
    if (container) TAlign_Filter::Of(container, true)->Run();
}
