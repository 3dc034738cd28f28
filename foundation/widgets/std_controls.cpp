/*
 * Draws and manages panels, labels, status bars, scroll boxes, tabs and radio groups on top of Qt
 * widgets. Setters store a value and then bring the Qt side into line by a repaint, a new geometry
 * or a new layout. Where such an update raises events that lead back into the same code, a flag or
 * a signal blocker stops the loop. Places are worked out left to right and mirrored through QStyle
 * for right-to-left layouts. Index errors raise in some methods and are clamped or ignored in
 * others, so callers need to know which one they use.
 */
#include "foundation/widgets/std_controls.h"

#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The result is the logical side, not yet mirrored; code that paints or moves things itself passes
// it through visualAlignment first.
Qt::Alignment Horizontal(TText_Alignment alignment)
{
    switch (alignment) {
    case TText_Alignment::taRightJustify: return Qt::AlignRight;
    case TText_Alignment::taCenter: return Qt::AlignHCenter;
    case TText_Alignment::taLeftJustify: break;
    }
    return Qt::AlignLeft;
}

[[noreturn]] void Raise_Index(int index)
{
    throw EDrxError(u"List index out of bounds ("_s + QString::number(index) + u")"_s);
}

}  // namespace

// ---- TPanel

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    resize(185, 41);
    Set_Bevel_Outer(TBevel_Cut::bvRaised);
}

void TPanel::Set_Caption(const QString& caption)
{
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

// Each change starts from zero margins; otherwise going from bvSpace to bvNone would leave the
// one-pixel room behind.
void TPanel::Set_Bevel_Outer(TBevel_Cut bevel)
{
    bevel_ = bevel;
    // The frame keeps its margins in the contents margins: reset them over the whole panel.
    setContentsMargins(0, 0, 0, 0);
    switch (bevel) {
    case TBevel_Cut::bvNone:
    case TBevel_Cut::bvSpace:
        setFrameStyle(QFrame::NoFrame);
        break;
    case TBevel_Cut::bvLowered:
    case TBevel_Cut::bvRaised:
        setFrameStyle(QFrame::Panel | (bevel == TBevel_Cut::bvRaised ? QFrame::Raised : QFrame::Sunken));
        setLineWidth(1);
        break;
    }
    // A null rectangle makes the frame follow the whole panel, also after later resizes.
    setFrameRect(QRect());
    if (bevel == TBevel_Cut::bvSpace) setContentsMargins(1, 1, 1, 1);  // the bevel's room, no lines
}

void TPanel::Set_Alignment(TText_Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QColor TPanel::Color() const
{
    return palette().color(QPalette::Window);
}

void TPanel::Set_Color(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    // A child widget does not paint its own background by default, so without this the color would
    // not show.
    setAutoFillBackground(true);
}

void TPanel::paintEvent(QPaintEvent* event)
{
    // The frame is painted first, so the caption lies on top of it.
    QFrame::paintEvent(event);
    if (caption_.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Left and right swap in a right-to-left layout; centered stays centered.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), Horizontal(alignment_));
    // The contents rectangle keeps the text inside the bevel, and the text stays on one line
    // however long it is.
    painter.drawText(contentsRect(), int(align | Qt::AlignVCenter | Qt::TextSingleLine), caption_);
}

// ---- TLabel

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    Set_Alignment(TText_Alignment::taLeftJustify);
}

TLabel::TLabel(const QString& caption, QWidget* parent) : TLabel(parent)
{
    Set_Caption(caption);
}

void TLabel::Set_Caption(const QString& caption)
{
    setText(caption);
    // Comes after setText, because the size hint depends on the new text.
    Adjust_Bounds();
}

void TLabel::Set_Auto_Size(bool auto_size)
{
    auto_size_ = auto_size;
    Adjust_Bounds();
}

void TLabel::Set_Alignment(TText_Alignment alignment)
{
    alignment_ = alignment;
    setAlignment(Horizontal(alignment) | Qt::AlignTop);
}

// Shrinks or grows the label to its text. Does nothing while auto size is off, so the designed
// bounds stay.
void TLabel::Adjust_Bounds()
{
    if (!auto_size_) return;
    QSize size = sizeHint();
    // A wrapping label keeps its width and only takes the height its lines need.
    if (wordWrap()) size = QSize(width(), heightForWidth(width()));
    const Qt::Alignment shown = QStyle::visualAlignment(layoutDirection(), Horizontal(alignment_));
    // A label shown right-aligned keeps its right edge: at x 100 and 80 wide, a text that needs 50
    // moves it to 130, so it still ends at 180. Left and centered labels keep their left edge.
    const int left = (shown & Qt::AlignRight) ? x() + width() - size.width() : x();
    setGeometry(left, y(), size.width(), size.height());
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The font changes the text's size and the direction changes which edge is held; both need new
    // bounds.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        Adjust_Bounds();
}

// ---- TStatusBar

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent)
{
    // Starts as wide as the parent, or 100 without one.
    resize(parent ? parent->width() : 100, 19);
    Set_Align(this, TAlign::alBottom);
}

// The accessors call this before they touch panels_, so a bad index raises EDrxError instead of
// reading past the list.
void TStatusBar::Check_Index(int index) const
{
    if (index < 0 || index >= panels_.size()) Raise_Index(index);
}

void TStatusBar::Add_Panel(int width, const QString& text)
{
    panels_.append({.Text = text, .Width = width});
    update();
}

void TStatusBar::Set_Panel_Count(int count)
{
    // A negative count empties the bar. Shrinking drops panels from the end, and growing adds
    // default ones there.
    count = std::max(0, count);
    panels_.resize(count);
    update();
}

QString TStatusBar::Panel_Text(int index) const
{
    Check_Index(index);
    return panels_[index].Text;
}

void TStatusBar::Set_Panel_Text(int index, const QString& text)
{
    Check_Index(index);
    panels_[index].Text = text;
    update();
}

int TStatusBar::Panel_Width(int index) const
{
    Check_Index(index);
    return panels_[index].Width;
}

void TStatusBar::Set_Panel_Width(int index, int width)
{
    Check_Index(index);
    panels_[index].Width = width;
    update();
}

// Panels follow one another by their widths, and the last takes the rest of the bar instead of its
// own width. Widths 50, 80 and 30 in a bar of 300 put the last at 130, 170 wide. In a
// right-to-left layout the first would lie at 250.
QRect TStatusBar::Panel_Rect(int index) const
{
    Check_Index(index);
    int left = 0;
    for (int i = 0; i < index; ++i) left += panels_[i].Width;
    // A bar narrower than the panels before the last would give a negative rest; it becomes 0.
    const int w = index == panels_.size() - 1 ? std::max(0, width() - left) : panels_[index].Width;
    return QStyle::visualRect(layoutDirection(), rect(), QRect(left, 0, w, height()));
}

// Gives -1 for a point beside the panels. Hit testing uses Panel_Rect as painting does, so a click
// matches what is seen, mirrored layouts included.
int TStatusBar::Panel_At(const QPoint& pos) const
{
    for (int i = 0; i < panels_.size(); ++i)
        if (Panel_Rect(i).contains(pos)) return i;
    return -1;
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& p = palette();
    for (int i = 0; i < panels_.size(); ++i) {
        // Two pixels stay free above each panel and two on its right, which separates neighbours.
        const QRect r = Panel_Rect(i).adjusted(0, 2, -2, 0);
        // Panels with no room left after the gap are not drawn.
        if (r.width() <= 0) continue;
        // Mid on top and left with light at the bottom and right makes the panel look sunken.
        painter.setPen(p.color(QPalette::Mid));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(p.color(QPalette::Light));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.setPen(p.color(QPalette::WindowText));
        painter.drawText(r.adjusted(3, 0, -3, 0),
                         int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignVCenter |
                             Qt::TextSingleLine),
                         panels_[i].Text);
    }
}

void TStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    // The signal carries no position; a listener that needs the panel has to find it with
    // Panel_At.
    emit Double_Clicked();
}

// ---- TScrollBox

namespace {

// The range of a box's content on one axis: the far edge its near-anchored controls reach
// (near_align: left or top) plus the room the far-aligned ones take.
template <typename Near_Edge, typename Size>
int Content_Range(const QWidget& content, TAlign near_align, TAlign far_align, TAnchors axis, TAnchors near_anchor,
                  Near_Edge near_edge, Size size)
{
    // The two parts add up: controls at the near edge that end at 110 and 150 reach 150, and a
    // far-aligned one 30 wide makes the range 180.
    int reach = 0, margin = 0;
    for (QObject* o : content.children()) {
        if (!o->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(o);
        // isHidden asks whether the control itself was hidden. isVisible would also be false while
        // the box is not on screen yet, and the range would come out as 0.
        if (w->isWindow() || w->isHidden()) continue;
        // A control anchored to the far edge, or to both, matches neither branch. Its place
        // follows the content's size, so counting it would keep the content from shrinking again.
        const TAlign align = Align_Of(w);
        if (align == near_align || (align == TAlign::alNone && (Anchors_Of(w) & axis) == near_anchor))
            reach = std::max(reach, near_edge(*w) + size(*w));
        else if (align == far_align)
            margin += size(*w);
    }
    return reach + margin;
}

}  // namespace

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent), content_(new QWidget)
{
    content_->setObjectName(u"Content"_s);
    resize(185, 41);
    // The content's size is set by Update_Content_Size; the scroll area must not stretch it to the
    // viewport itself.
    setWidgetResizable(false);
    setWidget(content_);  // which also filters the content's events here
    Update_Content_Size();
}

void TScrollBox::Set_Auto_Scroll(bool auto_scroll)
{
    auto_scroll_ = auto_scroll;
    Update_Content_Size();
}

int TScrollBox::Horz_Range() const
{
    // Without auto scroll the range set by hand counts; with it the hand-set value is kept but not
    // used.
    if (!auto_scroll_) return horz_range_;
    return Content_Range(*content_, TAlign::alLeft, TAlign::alRight, akLeft | akRight, akLeft,
                         [](const QWidget& w) { return w.x(); }, [](const QWidget& w) { return w.width(); });
}

int TScrollBox::Vert_Range() const
{
    if (!auto_scroll_) return vert_range_;
    return Content_Range(*content_, TAlign::alTop, TAlign::alBottom, akTop | akBottom, akTop,
                         [](const QWidget& w) { return w.y(); }, [](const QWidget& w) { return w.height(); });
}

void TScrollBox::Set_Horz_Range(int range)
{
    horz_range_ = std::max(0, range);
    Update_Content_Size();
}

void TScrollBox::Set_Vert_Range(int range)
{
    vert_range_ = std::max(0, range);
    Update_Content_Size();
}

// Makes the content as large as its range, but never smaller than the viewport, so aligned
// controls can fill the visible area.
void TScrollBox::Update_Content_Size()
{
    // Resizing the content can move its controls, and their events come back here through
    // eventFilter.
    if (updating_) return;
    updating_ = true;
    // A new content size can show or hide a scroll bar, which changes the viewport again.
    for (int pass = 0; pass < 3; ++pass) {
        // Read again on each pass. A view of 200 x 100 with ranges 300 and 80 gives 300 x 100; if
        // the horizontal bar then takes 15, the second pass gives 300 x 85 and the third finds
        // nothing to change. The fixed number of passes ends the loop even if the bars keep
        // toggling.
        const QSize view = viewport()->size();
        const QSize size(std::max(view.width(), Horz_Range()), std::max(view.height(), Vert_Range()));
        if (content_->size() == size) break;
        content_->resize(size);
    }
    updating_ = false;
}

void TScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    Update_Content_Size();
}

bool TScrollBox::viewportEvent(QEvent* event)
{
    const bool result = QScrollArea::viewportEvent(event);
    // The viewport also changes when a scroll bar comes or goes while the box keeps its size.
    if (event->type() == QEvent::Resize) Update_Content_Size();
    return result;
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_) {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // The child may still be under construction, so it is only watched here; its later
            // move, resize and show events bring its size into the range.
            if (child->isWidgetType()) child->installEventFilter(this);
        } else if (event->type() == QEvent::ChildRemoved) {
            // A removed control sends no further event through this filter that would shrink the
            // range.
            Update_Content_Size();
        }
    } else if (watched->parent() == content_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        // These two report a change of the control's own shown state, the same state that the
        // isHidden test in Content_Range reads.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            Update_Content_Size();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// ---- TTabControl

TTabControl::TTabControl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this))
{
    bar_->setObjectName(QStringLiteral("Tab_Bar"));
    bar_->setDrawBase(false);
    // Passes on tab changes made by the user; the setters below block the bar's signals, so a
    // change from code emits no Change.
    connect(bar_, &QTabBar::currentChanged, this, [this] { emit Change(); });
    resize(289, 193);
    Place_Bar();
}

QStringList TTabControl::Tabs() const
{
    QStringList tabs;
    for (int i = 0; i < bar_->count(); ++i) tabs.append(bar_->tabText(i));
    return tabs;
}

void TTabControl::Set_Tabs(const QStringList& tabs)
{
    // Removing and adding tabs moves the current index several times, and each move would be
    // reported.
    const QSignalBlocker quiet(bar_);
    while (bar_->count() > 0) bar_->removeTab(0);
    for (const QString& tab : tabs) bar_->addTab(tab);
    // The first tab is selected whatever was selected before; an empty list leaves -1.
    bar_->setCurrentIndex(tabs.isEmpty() ? -1 : 0);
    Place_Bar();
}

void TTabControl::Set_Tab_Text(int index, const QString& text)
{
    if (index < 0 || index >= bar_->count()) Raise_Index(index);
    bar_->setTabText(index, text);
    // A longer or shorter text can change the height the bar asks for, which moves the client
    // area.
    Place_Bar();
}

int TTabControl::Tab_Index() const
{
    return bar_->currentIndex();
}

void TTabControl::Set_Tab_Index(int index)
{
    const QSignalBlocker quiet(bar_);
    // An index outside the tabs is ignored, -1 included, unlike Set_Tab_Text, which raises.
    if (index >= 0 && index < bar_->count()) bar_->setCurrentIndex(index);
}

// Without tabs the height is 0: the bar is hidden and the client area starts at 2. A bar 25 high
// moves it to 27.
void TTabControl::Place_Bar()
{
    const int height = bar_->count() > 0 ? bar_->sizeHint().height() : 0;
    bar_->setGeometry(0, 0, width(), height);
    bar_->setVisible(height > 0);
    // A frame of two pixels round the client area, below the tabs.
    setContentsMargins(2, height + 2, 2, 2);
}

void TTabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Place_Bar();
}

void TTabControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LayoutDirectionChange)
        Place_Bar();
}

void TTabControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts below the bar, or at the top when the bar is hidden.
    frame.rect = rect().adjusted(0, bar_->isVisible() ? bar_->height() : 0, 0, 0);
    frame.tabBarSize = bar_->size();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

// ---- TTabSheet, TPageControl

TTabSheet::TTabSheet(TPageControl* page_control, const QString& caption) : QWidget(nullptr), caption_(caption)
{
    if (page_control) Set_Page_Control(page_control);
}

TPageControl* TTabSheet::Page_Control() const
{
    // A page sits in the tab widget's page stack.
    QWidget* stack = parentWidget();
    auto* page_control = stack ? qobject_cast<TPageControl*>(stack->parentWidget()) : nullptr;
    // A page taken out with removeTab keeps the stack as its parent, so the parent alone does not
    // prove that it is still a page. The casts are there because indexOf takes a pointer to a
    // non-const widget.
    return page_control && page_control->indexOf(const_cast<TTabSheet*>(this)) >= 0 ? page_control : nullptr;
}

void TTabSheet::Set_Page_Control(TPageControl* page_control)
{
    TPageControl* old = Page_Control();
    if (old == page_control) return;
    // Read while the page still has its tab, as removing the tab loses this state; it is set again
    // on the new tab.
    tab_visible_ = Tab_Visible();
    if (old) old->removeTab(old->indexOf(this));
    if (!page_control) {
        // The page now has no parent, so whoever detached it has to delete it or give it a new
        // page control.
        setParent(nullptr);
        return;
    }
    // The page goes to the end of the tabs and becomes owned by the page control.
    const int index = page_control->addTab(this, caption_);
    page_control->setTabVisible(index, tab_visible_);
}

QString TTabSheet::Caption() const
{
    TPageControl* pc = Page_Control();
    return pc ? pc->tabText(pc->indexOf(const_cast<TTabSheet*>(this))) : caption_;
}

void TTabSheet::Set_Caption(const QString& caption)
{
    // Kept here as well, because a page without a page control has no tab to hold its text and
    // Set_Page_Control needs it for the next one.
    caption_ = caption;
    if (TPageControl* pc = Page_Control()) pc->setTabText(pc->indexOf(this), caption);
}

int TTabSheet::Page_Index() const
{
    TPageControl* pc = Page_Control();
    return pc ? pc->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

bool TTabSheet::Tab_Visible() const
{
    TPageControl* pc = Page_Control();
    // While the page has a tab, the tab is the authority; the stored value serves only a detached
    // page.
    return pc ? pc->isTabVisible(pc->indexOf(const_cast<TTabSheet*>(this))) : tab_visible_;
}

void TTabSheet::Set_Tab_Visible(bool visible)
{
    tab_visible_ = visible;
    if (TPageControl* pc = Page_Control()) pc->setTabVisible(pc->indexOf(this), visible);
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent)
{
    resize(289, 193);
}

TTabSheet* TPageControl::Pages(int index) const
{
    if (index < 0 || index >= count()) Raise_Index(index);
    // Gives null for a page that was added as some other kind of widget.
    return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet* TPageControl::Active_Page() const
{
    return qobject_cast<TTabSheet*>(currentWidget());
}

void TPageControl::Set_Active_Page(TTabSheet* sheet)
{
    // Null and sheets of another page control are ignored, as setCurrentWidget needs a page of
    // this one.
    if (sheet && indexOf(sheet) >= 0) setCurrentWidget(sheet);
}

// ---- TRadioGroup

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), grid_(new QGridLayout(this))
{
    // The items share the box's height, as close to its frame as they can be read.
    grid_->setContentsMargins(6, 2, 6, 2);
    grid_->setVerticalSpacing(0);
    resize(185, 105);
}

QStringList TRadioGroup::Items() const
{
    QStringList items;
    for (const QRadioButton* b : buttons_) items.append(b->text());
    return items;
}

void TRadioGroup::Set_Items(const QStringList& items)
{
    const int old_index = item_index_;
    // Deleted buttons leave the layout by themselves, so the grid needs no clean-up before the
    // list is cleared.
    qDeleteAll(buttons_);
    buttons_.clear();
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(u"Item_"_s + QString::number(i));
        connect(b, &QRadioButton::toggled, this, [this, b](bool checked) { Button_Toggled(b, checked); });
        buttons_.append(b);
    }
    // The selection is kept by position, not by text. Going from four items with index 3 to two
    // items gives 1, and an empty list gives -1.
    item_index_ = std::min(item_index_, int(buttons_.size()) - 1);
    Arrange();
    Show_Index();
    // Emitted last, so a listener finds the new buttons in place and the right one checked.
    if (item_index_ != old_index) emit Item_Index_Changed(item_index_);
}

void TRadioGroup::Set_Item_Text(int index, const QString& text)
{
    if (index < 0 || index >= buttons_.size()) Raise_Index(index);
    buttons_[index]->setText(text);
}

void TRadioGroup::Set_Columns(int columns)
{
    columns = std::clamp(columns, 1, 16);
    if (columns == columns_) return;
    columns_ = columns;
    Arrange();
}

void TRadioGroup::Set_Item_Index(int index)
{
    // An index too high selects the last item and one below -1 clears the selection; neither
    // raises.
    index = std::clamp(index, -1, int(buttons_.size()) - 1);
    if (index == item_index_) return;
    item_index_ = index;
    Show_Index();
    emit Item_Index_Changed(item_index_);
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

// Fills column by column. Seven items in three columns give (7 + 2) / 3 = 3 rows, so item 4 lands
// in row 1 of column 1.
void TRadioGroup::Arrange()
{
    for (QRadioButton* b : buttons_) grid_->removeWidget(b);
    const int count = int(buttons_.size());
    const int per_column = std::max(1, (count + columns_ - 1) / columns_);
    for (int i = 0; i < count; ++i) grid_->addWidget(buttons_[i], i % per_column, i / per_column);
    // Runs over all 16 possible columns, so those used before a reduction lose their stretch and
    // take no more width.
    for (int c = 0; c < 16; ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
}

// Brings the buttons in line with item_index_; -1 leaves all of them unchecked. The flag keeps
// Button_Toggled from taking these changes for the user's, and the callers emit the signal
// themselves.
void TRadioGroup::Show_Index()
{
    updating_ = true;
    for (int i = 0; i < buttons_.size(); ++i) {
        QRadioButton* b = buttons_[i];
        if (b->isChecked() == (i == item_index_)) continue;
        // The group's own exclusivity would keep one item checked.
        b->setAutoExclusive(false);
        b->setChecked(i == item_index_);
        b->setAutoExclusive(true);
    }
    updating_ = false;
}

void TRadioGroup::Button_Toggled(QRadioButton* button, bool checked)
{
    // A click toggles two buttons, the old one off and the new one on. Only the one switched on
    // counts, so the change is reported once.
    if (updating_ || !checked) return;
    const int index = int(buttons_.indexOf(button));
    if (index < 0 || index == item_index_) return;
    item_index_ = index;
    emit Item_Index_Changed(index);
}

TPanel* New_Aligned_Panel(QWidget* parent, const QString& name, TAlign align)
{
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    Set_Align(panel, align);
    return panel;
}

// The widths come from Base_Status_Panel_Widths; the last one gives way to the rest of the bar
// when painted.
TStatusBar* New_Base_Status_Bar(QWidget* parent)
{
    auto* bar = new TStatusBar(parent);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (const int width : Base_Status_Panel_Widths) bar->Add_Panel(width);
    return bar;
}
