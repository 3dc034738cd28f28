#include "foundation/widgets/data_controls.h"

#include "foundation/db/display_format.h"
#include "foundation/db/field_text.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/drx_error.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QScopeGuard>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// No exception leaves a slot: the control's failure becomes a log line.
template <typename Fn>
void Guarded(const QString& what, Fn fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        Write_Log(what + u": "_s + Exception_Text(e));
    } catch (...) {
        Write_Log(what + u": unknown error"_s);
    }
}

// Rows read at each turn of the event loop while a grid's dataset has more to read.
constexpr int Idle_Fetch_Rows = 4000;

// Draws a cell of one line of text straight with the painter: background, selection and text
// as the style draws them, without its text layouts. Cells with a check box, an icon, the focus,
// several lines or a text too wide for the cell go to the style.
class TPlain_Cell_Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!Paint_Plain(painter, opt)) QStyledItemDelegate::paint(painter, option, index);
    }

private:
    static bool One_Line(const QString& text)
    {
        for (const QChar c : text)
            if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
                c == QChar::Tabulation)
                return false;
        return true;
    }

    static bool Latin_1(const QString& text)
    {
        for (const QChar c : text)
            if (c.unicode() > 0xFF) return false;
        return true;
    }

    // The text laid out once for the font: the grids show the same texts again and again, in
    // one window and in the next (the cells are painted on the GUI thread only).
    static const QStaticText& Static_Text(const QString& text, const QFont& font)
    {
        static QHash<QString, QStaticText> texts;
        static QFont texts_font;
        if (font != texts_font || texts.size() >= Kept_Texts) {
            texts.clear();
            texts_font = font;
        }
        auto it = texts.find(text);
        if (it == texts.end()) {
            QStaticText laid_out(text);
            laid_out.setTextFormat(Qt::PlainText);
            laid_out.prepare(QTransform(), font);
            it = texts.insert(text, laid_out);
        }
        return *it;
    }

    bool Paint_Plain(QPainter* painter, const QStyleOptionViewItem& opt) const
    {
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (!style) return false;
        // Word wrap changes nothing for a line that fits.
        constexpr auto Extra = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                               QStyleOptionViewItem::HasDisplay;
        if ((opt.features & Extra) != QStyleOptionViewItem::HasDisplay) return false;
        if (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) return false;
        if (!One_Line(opt.text)) return false;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect text_rect = opt.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetricsF fm(opt.font);
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        // Left to right, a text of the font's own characters reads in its order: laid out once.
        const QStaticText* laid_out =
            opt.direction == Qt::LeftToRight && !opt.text.isEmpty() && Latin_1(opt.text) ? &Static_Text(opt.text, opt.font)
                                                                                          : nullptr;
        const qreal width = opt.text.isEmpty() ? 0 : laid_out ? laid_out->size().width() : fm.horizontalAdvance(opt.text);
        if (width > text_rect.width()) return false;

        QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
        const bool selected = opt.state & QStyle::State_Selected;
        if (selected) painter->fillRect(opt.rect, opt.palette.brush(cg, QPalette::Highlight));
        else if (opt.backgroundBrush.style() != Qt::NoBrush) {
            const QPointF origin = painter->brushOrigin();
            painter->setBrushOrigin(opt.rect.topLeft());
            painter->fillRect(opt.rect, opt.backgroundBrush);
            painter->setBrushOrigin(origin);
        }
        if (opt.text.isEmpty()) return true;

        // Where the style's line puts the text: a line as wide as the cell, the text aligned in it.
        qreal x = text_rect.left();
        if (align & Qt::AlignRight) x = text_rect.right() + 1 - width;
        else if (align & Qt::AlignHCenter) x = text_rect.left() + (text_rect.width() - width) / 2;
        // The style aligns a line as high as the font's ascent and descent together, cut to
        // whole pixels; the baseline lies the ascent below its top.
        const int line_height = static_cast<int>(fm.ascent() + fm.descent());
        int top = text_rect.top();
        if (align & Qt::AlignBottom) top = text_rect.bottom() + 1 - line_height;
        else if (align & Qt::AlignVCenter) top = text_rect.top() + (text_rect.height() - line_height) / 2;

        painter->save();
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        painter->setLayoutDirection(opt.direction);
        painter->setPen(opt.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text));
        if (laid_out) painter->drawStaticText(QPointF(x, top), *laid_out);
        else painter->drawText(QPointF(x, top + fm.ascent()), opt.text);
        painter->restore();
        return true;
    }

    static constexpr qsizetype Kept_Texts = 4096;
};

// Paints a tall vertical scroll bar of the fusion style in bands of rows, each band drawn
// into an image of its own and put in place. A fill of 96 rows or more is spread by Qt over
// its thread pool, and the hand-over costs far more than the fill. The style covers the whole
// bar with its opaque groove first, so a band's pixels do not depend on what lay under them
// and are the bar's own. A bar the mouse is over or presses, a transient one, another style
// or a scaled screen paints itself.
class TBanded_Scroll_Bar_Paint : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        auto* bar = qobject_cast<QScrollBar*>(watched);
        if (!bar || !Banded(*bar)) return false;
        Paint(*bar, static_cast<QPaintEvent*>(event)->rect());
        return true;
    }

private:
    static constexpr int Band_Rows = 95;

    // The bar's own option, as its paint takes it.
    struct TOption_Of : QScrollBar {
        static void Init(const QScrollBar& bar, QStyleOptionSlider& option)
        {
            (bar.*(&TOption_Of::initStyleOption))(&option);
        }
    };

    static bool Banded(const QScrollBar& bar)
    {
        QStyle* style = bar.style();
        return bar.orientation() == Qt::Vertical && bar.height() > Band_Rows && bar.width() > 0 &&
               bar.devicePixelRatio() == 1 && !bar.underMouse() && !bar.isSliderDown() &&
               QGuiApplication::mouseButtons() == Qt::NoButton && style &&
               style->name().compare(u"fusion"_s, Qt::CaseInsensitive) == 0 &&
               !style->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, &bar) &&
               bar.palette().color(QPalette::Button).alpha() == 255;
    }

    static void Paint(QScrollBar& bar, const QRect& dirty)
    {
        QStyleOptionSlider option;
        TOption_Of::Init(bar, option);
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        const QRect area = dirty & bar.rect();
        QPainter painter(&bar);
        for (int top = area.top(); top <= area.bottom(); top += Band_Rows) {
            QImage band(bar.width(), std::min(Band_Rows, bar.height() - top), QImage::Format_ARGB32_Premultiplied);
            // What the style leaves unpainted shows the bar's background, as when it paints the bar.
            band.fill(Qt::transparent);
            {
                QPainter band_painter(&band);
                band_painter.translate(0, -top);
                bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &band_painter, &bar);
            }
            painter.drawImage(QPoint(0, top), band);
        }
    }
};

}  // namespace

// ---- data source ----

TDataSource::TDataSource(QObject* owner, TDRXQVQuery* data_set) : QObject(owner), data_set_(data_set) {}

void TDataSource::Set_DataSet(TDRXQVQuery* data_set)
{
    if (data_set_.data() == data_set) return;
    data_set_ = data_set;
    emit DataSet_Changed();
}

// ---- model ----

TDataSet_Model::TDataSet_Model(QObject* owner) : QAbstractTableModel(owner) {}

TDRXQVQuery* TDataSet_Model::Query() const
{
    return source_ ? source_->DataSet() : nullptr;
}

void TDataSet_Model::Set_DataSource(TDataSource* source)
{
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) connect(source_, &TDataSource::DataSet_Changed, this, [this] { Attach(); });
    Attach();
}

void TDataSet_Model::Attach()
{
    if (attached_) disconnect(attached_, nullptr, this, nullptr);
    attached_ = Query();
    if (TDRXQVQuery* q = attached_.data()) {
        connect(q, &TDRXQVQuery::Data_Opened, this, &TDataSet_Model::Reset);
        connect(q, &TDRXQVQuery::Data_Closed, this, &TDataSet_Model::Reset);
        connect(q, &TDRXQVQuery::Rows_Changed, this, &TDataSet_Model::Reset);
        connect(q, &TDRXQVQuery::Rows_Fetched, this, &TDataSet_Model::Rows_Fetched);
        connect(q, &TDRXQVQuery::Field_Written, this, &TDataSet_Model::Current_Row_Changed);
        connect(q, &TDRXQVQuery::State_Changed, this, &TDataSet_Model::State_Changed);
        connect(q, &QObject::destroyed, this, &TDataSet_Model::Reset);
    }
    Reset();
}

void TDataSet_Model::Reset()
{
    beginResetModel();
    const TDRXQVQuery* q = Query();
    inserting_ = q && q->Insert_Position() >= 0;
    shown_ = q ? q->Fetched_Count() : 0;
    endResetModel();
}

void TDataSet_Model::Rows_Fetched()
{
    const TDRXQVQuery* q = Query();
    const int count = q ? q->Fetched_Count() : 0;
    if (count == shown_) return;
    // A new row is never pending while rows are read (Insert reads them all first); a view
    // that lost rows is shown anew.
    if (count < shown_ || inserting_) return Reset();
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
}

bool TDataSet_Model::canFetchMore(const QModelIndex& parent) const
{
    const TDRXQVQuery* q = Query();
    return !parent.isValid() && q && q->Active() && q->Fetching();
}

void TDataSet_Model::fetchMore(const QModelIndex& parent)
{
    TDRXQVQuery* q = Query();
    if (parent.isValid() || !q || !q->Active()) return;
    Guarded(u"Grid rows"_s, [&] { q->Fetch_More(Fetch_Rows); });
}

void TDataSet_Model::Current_Row_Changed()
{
    const int row = Current_Row();
    if (row < 0 || columns_.empty()) return;
    emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
}

void TDataSet_Model::State_Changed()
{
    const TDRXQVQuery* q = Query();
    // A new row comes or goes: the rows are counted again.
    if ((q && q->Insert_Position() >= 0) != inserting_) return Reset();
    Current_Row_Changed();
}

int TDataSet_Model::Current_Row() const
{
    const TDRXQVQuery* q = Query();
    if (!q || !q->Active()) return -1;
    if (inserting_) return q->Insert_Position();
    return q->RecNo() - 1;
}

int TDataSet_Model::View_Row(int row) const
{
    const TDRXQVQuery* q = Query();
    if (!q || !q->Active() || row < 0 || row >= rowCount()) return -1;
    if (!inserting_) return row;
    const int at = q->Insert_Position();
    return row == at ? -1 : row < at ? row : row - 1;
}

void TDataSet_Model::Set_Columns(const std::vector<TGrid_Column>& columns)
{
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

int TDataSet_Model::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    const TDRXQVQuery* q = Query();
    return q && q->Active() ? shown_ + (inserting_ ? 1 : 0) : 0;
}

int TDataSet_Model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString TDataSet_Model::Cell_Text(int row, int column) const
{
    TDRXQVQuery* q = Query();
    if (!q || !q->Active() || column < 0 || column >= static_cast<int>(columns_.size())) return QString();
    const TField* f = q->FindField(columns_[static_cast<size_t>(column)].FieldName);
    if (!f || row < 0 || row >= rowCount()) return QString();
    const int view_row = View_Row(row);
    return Value_Display_Text(*f, view_row < 0 ? f->Value() : q->Row_Value(view_row, f->Index()));
}

QVariant TDataSet_Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        QString text;
        Guarded(u"Grid cell"_s, [&] { text = Cell_Text(index.row(), index.column()); });
        return text;
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        TCell_Colors colors;
        if (!Colors_Of(index, colors)) return QVariant();
        const QColor& c = role == Qt::BackgroundRole ? colors.Background : colors.Text;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default: return QVariant();
    }
}

bool TDataSet_Model::Colors_Of(const QModelIndex& index, TCell_Colors& colors) const
{
    const int view_row = View_Row(index.row());
    if (!Cell_Colors || view_row < 0) return false;
    Guarded(u"Grid cell colours"_s, [&] { Cell_Colors(view_row, index.column(), colors); });
    return true;
}

void TDataSet_Model::multiData(const QModelIndex& index, QModelRoleDataSpan roles) const
{
    std::optional<TCell_Colors> colors;
    for (QModelRoleData& r : roles) {
        if (!index.isValid() || (r.role() != Qt::BackgroundRole && r.role() != Qt::ForegroundRole)) {
            r.setData(data(index, r.role()));
            continue;
        }
        if (!colors) {
            colors.emplace();
            if (!Colors_Of(index, *colors)) *colors = TCell_Colors{};
        }
        const QColor& c = r.role() == Qt::BackgroundRole ? colors->Background : colors->Text;
        r.setData(c.isValid() ? QVariant(c) : QVariant());
    }
}

QVariant TDataSet_Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Vertical) return QVariant();
    if (section < 0 || section >= static_cast<int>(columns_.size())) return QVariant();
    const TGrid_Column& c = columns_[static_cast<size_t>(section)];
    return c.Title_Caption.isEmpty() ? c.FieldName : c.Title_Caption;
}

Qt::ItemFlags TDataSet_Model::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || Read_Only || index.column() >= static_cast<int>(columns_.size())) return f;
    if (!columns_[static_cast<size_t>(index.column())].Read_Only) f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSet_Model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    TDRXQVQuery* q = Query();
    if (!q || !q->Active() || index.row() >= rowCount()) return false;
    TField* f = q->FindField(columns_[static_cast<size_t>(index.column())].FieldName);
    if (!f || f->Calculated()) return false;
    try {
        // Another row than the pending new one posts it first; the new row then stands where
        // it was shown, so the model's rows are the view's.
        if (const int row = index.row(); row != Current_Row()) {
            if (inserting_) q->Post();
            q->SetRecNo(row + 1);
        }
        if (q->State() == TDataSet_State::Browse) q->Edit();
        f->SetAsString(value.toString());
        return true;
    } catch (const std::exception& e) {
        Show_Or_Log_Msg(Exception_Text(e));
    } catch (...) {
        Show_Or_Log_Msg(u"Unknown exception"_s);
    }
    return false;
}

// ---- grid ----

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), model_(new TDataSet_Model(this)), idle_fetch_(new QTimer(this))
{
    setModel(model_);
    setItemDelegate(new TPlain_Cell_Delegate(this));
    idle_fetch_->setSingleShot(true);
    idle_fetch_->setInterval(0);
    connect(idle_fetch_, &QTimer::timeout, this, &TDBGrid::Fetch_When_Idle);
    verticalScrollBar()->installEventFilter(new TBanded_Scroll_Bar_Paint(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The grid keeps its one-pixel lines between the cells; paintEvent draws them (Paint_Grid_Lines).
    setGridStyle(Qt::NoPen);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (Title_Clicks) emit Title_Click(column);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { emit Cell_Click(i.column()); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { Row_Chosen(current); });
    // A reset (open, filter, post) loses the selection: the dataset's current row again.
    connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::Follow_Dataset);
    Apply_Options();
}

void TDBGrid::Set_DataSource(TDataSource* source)
{
    if (TDataSource* old = model_->DataSource()) disconnect(old, nullptr, this, nullptr);
    model_->Set_DataSource(source);
    if (source) {
        auto follow_query = [this, source] {
            if (TDRXQVQuery* q = source->DataSet())
                connect(q, &TDRXQVQuery::Row_Moved, this, &TDBGrid::Follow_Dataset, Qt::UniqueConnection);
        };
        connect(source, &TDataSource::DataSet_Changed, this, follow_query);
        follow_query();
    }
    Follow_Dataset();
}

void TDBGrid::Apply_Columns()
{
    model_->Set_Columns(Columns);
    for (size_t i = 0; i < Columns.size(); ++i) {
        const int c = static_cast<int>(i);
        setColumnHidden(c, !Columns[i].Visible);
        if (Columns[i].Width > 0) setColumnWidth(c, Columns[i].Width);
    }
}

void TDBGrid::Reset_Column_Order()
{
    QHeaderView* header = horizontalHeader();
    if (!header->sectionsMoved()) return;
    for (int logical = 0; logical < header->count(); ++logical)
        if (const int shown = header->visualIndex(logical); shown != logical) header->moveSection(shown, logical);
}

int TDBGrid::Column_Of_Field(const QString& field_name) const
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].FieldName.compare(field_name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

void TDBGrid::Apply_Options()
{
    setSelectionBehavior(Row_Select ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    horizontalHeader()->setSectionsClickable(Title_Clicks);
    setTabKeyNavigation(Tab_Between_Cells);
    model_->Read_Only = Read_Only;
}

void TDBGrid::Follow_Dataset()
{
    const int row = model_->Current_Row();
    if (row < 0) return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row) return;
    following_ = true;
    const int column = current.isValid() ? current.column() : 0;
    setCurrentIndex(model_->index(row, column));
    following_ = false;
}

void TDBGrid::Row_Chosen(const QModelIndex& current)
{
    if (following_ || !current.isValid()) return;
    TDRXQVQuery* q = model_->DataSource() ? model_->DataSource()->DataSet() : nullptr;
    if (!q || !q->Active() || current.row() == model_->Current_Row()) return;
    // Leaving a pending new row posts it; it then stands where it was shown, so the model's
    // rows are the view's.
    Guarded(u"Grid row"_s, [&] {
        if (q->Insert_Position() >= 0) q->Post();
        q->SetRecNo(current.row() + 1);
    });
}

void TDBGrid::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) emit Key_Up(event->key(), event->modifiers());
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit Dbl_Click();
}

void TDBGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (showGrid() && gridStyle() == Qt::NoPen) Paint_Grid_Lines(event->region());
    // The rows not shown yet are read once the first rows are on the screen.
    if (!idle_fetch_->isActive() && model_->canFetchMore(QModelIndex())) idle_fetch_->start();
}

void TDBGrid::Paint_Grid_Lines(const QRegion& region)
{
    // The lines the table view draws with a solid pen, in the same places: under each row and
    // at the end of each column of the dirty area, up to the last row and column. As filled
    // rectangles they are the same pixels, without the line stroker (a long line's pixels are
    // spans that Qt hands to its thread pool).
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    if (columns->count() == 0 || rows->count() == 0 || !itemDelegate()) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool right_to_left = isRightToLeft();
    const int last_x = columns->length() - columns->offset() - (right_to_left ? 0 : 1);
    const int last_y = rows->length() - rows->offset() - 1;
    const bool left_top_lines = style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    QPainter painter(viewport());
    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), last_y));
        if (right_to_left) dirty.setLeft(std::max(dirty.left(), viewport()->width() - last_x));
        else dirty.setRight(std::min(dirty.right(), last_x));
        if (!dirty.isValid()) continue;
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        if (right_to_left) std::swap(left, right);
        if (left == -1) left = 0;
        if (right == -1) right = columns->count() - 1;
        int bottom = rows->visualIndexAt(dirty.bottom());
        if (bottom == -1) bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(dirty.top());
        if (top == -1 || top > bottom) continue;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row)) continue;
            painter.fillRect(QRect(dirty.left(), rowViewportPosition(row) + rowHeight(row) - 1, dirty.width(), 1), color);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column)) continue;
            const int x = columnViewportPosition(column) + (right_to_left ? 0 : columnWidth(column) - 1);
            painter.fillRect(QRect(x, dirty.top(), 1, dirty.height()), color);
        }
        if (!left_top_lines) continue;
        if (columns->isHidden() && !rows->isSectionHidden(rows->logicalIndex(top))) {
            if (const int y = rowViewportPosition(rows->logicalIndex(top)); y == dirty.top())
                painter.fillRect(QRect(dirty.left(), y, dirty.width(), 1), color);
        }
        if (rows->isHidden() && !columns->isSectionHidden(columns->logicalIndex(left))) {
            const int column = columns->logicalIndex(left);
            const int x = columnViewportPosition(column) + (right_to_left ? columnWidth(left) - 1 : 0);
            if (x == (right_to_left ? dirty.right() : dirty.left()))
                painter.fillRect(QRect(x, dirty.top(), 1, dirty.height()), color);
        }
    }
}

void TDBGrid::Fetch_When_Idle()
{
    TDRXQVQuery* q = model_->DataSource() ? model_->DataSource()->DataSet() : nullptr;
    if (!q || !q->Active() || !q->Fetching()) return;
    Guarded(u"Grid rows"_s, [&] { q->Fetch_More(Idle_Fetch_Rows); });
    if (model_->canFetchMore(QModelIndex())) idle_fetch_->start();
}

bool TDBGrid::focusNextPrevChild(bool next)
{
    if (Tab_Between_Cells) return QTableView::focusNextPrevChild(next);
    return QWidget::focusNextPrevChild(next);
}

// ---- edit ----

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { emit Changed(); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { Typed(text); });
}

void TDBEdit::Set_DataSource(TDataSource* source)
{
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) connect(source_, &TDataSource::DataSet_Changed, this, [this] { Attach(); });
    Attach();
}

void TDBEdit::Set_DataField(const QString& field_name)
{
    field_name_ = field_name;
    Show_Field();
}

void TDBEdit::Attach()
{
    if (attached_) disconnect(attached_, nullptr, this, nullptr);
    attached_ = source_ ? source_->DataSet() : nullptr;
    if (TDRXQVQuery* q = attached_.data()) {
        connect(q, &TDRXQVQuery::Data_Opened, this, &TDBEdit::Show_Field);
        connect(q, &TDRXQVQuery::Data_Closed, this, &TDBEdit::Show_Field);
        connect(q, &TDRXQVQuery::Row_Moved, this, &TDBEdit::Show_Field);
        connect(q, &TDRXQVQuery::State_Changed, this, [this, q] {
            if (q->State() == TDataSet_State::Edit) Row_Touched();
            else Show_Field();
        });
        connect(q, &TDRXQVQuery::Field_Written, this, [this](int index) {
            const TField* f = Field();
            if (f && f->Index() != index && !f->Calculated()) Row_Touched();
            else Show_Field();
        });
    }
    Show_Field();
}

TField* TDBEdit::Field() const
{
    TDRXQVQuery* q = attached_.data();
    if (!q || !q->Active() || field_name_.isEmpty()) return nullptr;
    return q->FindField(field_name_);
}

void TDBEdit::Row_Touched()
{
    if (!typed_unread_) Show_Field();
}

void TDBEdit::Show_Field()
{
    if (writing_) return;
    typed_unread_ = false;
    QString text;
    Guarded(u"Edit of "_s + field_name_, [&] {
        if (const TField* f = Field()) text = f->DisplayText();
    });
    if (text != this->text()) setText(text);
}

void TDBEdit::Typed(const QString& text)
{
    TDRXQVQuery* q = attached_.data();
    TField* f = Field();
    if (!q || !f) return;
    // A text that does not stand for a value yet ("-", "12a") stays in the edit only: Update
    // refuses it (Commit_Data_Edits).
    typed_unread_ = !Field_Text_Value(f->Class(), text);
    if (typed_unread_) return;
    writing_ = true;
    bool editing = false;
    Guarded(u"Edit of "_s + field_name_, [&] {
        if (q->State() == TDataSet_State::Browse) q->Edit();
        editing = true;
        f->SetAsString(text);
    });
    writing_ = false;
    // A dataset that takes no edit (not live) keeps its value: the edit shows it again.
    if (!editing) Show_Field();
}

TField* TDBEdit::Bound_Field() const
{
    return Field();
}

bool TDBEdit::Text_Reads() const
{
    const TField* f = Field();
    return !f || Field_Text_Value(f->Class(), text()).has_value();
}

bool TDBEdit::Text_Differs() const
{
    const TField* f = Field();
    return f && text() != f->DisplayText();
}

void TDBEdit::Write_Text()
{
    TDRXQVQuery* q = attached_.data();
    TField* f = Field();
    if (!q || !f) return;
    writing_ = true;
    const auto done = qScopeGuard([this] { writing_ = false; });
    if (q->State() == TDataSet_State::Browse) q->Edit();
    f->SetAsString(text());
}

// ---- the edits checked before a post ----

namespace {

// The edits a post takes its values from: shown, writable, bound to a stored field of an open
// dataset (a calculated one is never written).
QList<TDBEdit*> Posting_Edits(const QList<QWidget*>& containers)
{
    QList<TDBEdit*> edits;
    for (QWidget* container : containers) {
        if (!container) continue;
        for (TDBEdit* edit : container->findChildren<TDBEdit*>()) {
            const TField* f = edit->Bound_Field();
            if (f && !f->Calculated() && !edit->isHidden() && !edit->isReadOnly() && edit->isEnabled() &&
                !edits.contains(edit))
                edits.append(edit);
        }
    }
    return edits;
}

// The pages that hold the widget brought to the front, outermost first.
void Bring_To_Front(QWidget* w)
{
    QList<std::pair<QTabWidget*, QWidget*>> pages;
    for (QWidget* child = w; child; child = child->parentWidget()) {
        QWidget* stack = child->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(child) >= 0) pages.prepend({tabs, child});
    }
    for (const auto& [tabs, page] : pages) tabs->setCurrentWidget(page);
}

}  // namespace

bool Commit_Data_Edits(const QList<QWidget*>& containers)
{
    QList<TDBEdit*> edits = Posting_Edits(containers);
    edits.removeIf([](const TDBEdit* edit) { return !edit->Text_Differs(); });
    for (TDBEdit* edit : edits) {
        if (edit->Text_Reads()) continue;
        const QString text = edit->text();
        Bring_To_Front(edit);
        edit->setFocus();
        edit->selectAll();
        Show_Or_Log_Msg(Field_Text_Error(*edit->Bound_Field(), text));
        return false;
    }
    for (TDBEdit* edit : edits) edit->Write_Text();
    return true;
}
