#include "dictionary/ui/db_ctrl_grid.h"

#include "dictionary/ui/my_controls.h"
#include "foundation/db/display_format.h"
#include "foundation/log/operator_messages.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The text of a data control's field at a view row; none when the control shows another
// dataset than the grid's or no field of it.
std::optional<QString> Row_Text(TDRXQVQuery* grid_query, TDataSource* source, const QString& field_name,
                                int view_row)
{
    if (!source || source->DataSet() != grid_query || field_name.isEmpty()) return std::nullopt;
    TField* f = grid_query->FindField(field_name);
    if (!f) return std::nullopt;
    return Value_Display_Text(*f, grid_query->Row_Value(view_row, f->Index()));
}

std::optional<QString> Brother_Row_Text(TDRXQVQuery* q, QWidget* brother, int view_row)
{
    auto* edit = qobject_cast<TDBEdit*>(brother);
    if (!edit) return std::nullopt;
    return Row_Text(q, edit->DataSource(), edit->DataField(), view_row);
}

// The controls of the template panel showing another row's values for one paint, given back
// their own state afterwards. Signals stay blocked while the values change, so no handler and
// no dataset write sees them.
class TRow_Values {
public:
    TRow_Values(QWidget* panel, TDRXQVQuery* q, int view_row)
    {
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            if (auto* edit = qobject_cast<TDBEdit*>(w)) {
                const auto text = Row_Text(q, edit->DataSource(), edit->DataField(), view_row);
                if (!text) continue;
                saved_.push_back({.Widget = w, .Text = edit->text(), .Cursor = edit->cursorPosition(),
                                  .Modified = edit->isModified()});
                const QSignalBlocker block(edit);
                edit->setText(*text);
            } else if (auto* masked = qobject_cast<TMyMaskEdit*>(w)) {
                const auto text = Brother_Row_Text(q, masked->Brother, view_row);
                if (!text) continue;
                saved_.push_back({.Widget = w, .Text = masked->text(), .Cursor = masked->cursorPosition(),
                                  .Modified = masked->isModified()});
                const QSignalBlocker block(masked);
                masked->setText(*text);
            } else if (auto* check = qobject_cast<TMyCheck*>(w)) {
                const auto text = Brother_Row_Text(q, check->Brother, view_row);
                if (!text) continue;
                saved_.push_back({.Widget = w, .Checked = check->isChecked()});
                const QSignalBlocker block(check);
                check->setChecked(text->trimmed() == u"T"_s);
            } else if (auto* radio = qobject_cast<TMyRadio*>(w)) {
                const auto text = Brother_Row_Text(q, radio->Brother, view_row);
                if (!text) continue;
                saved_.push_back({.Widget = w, .Index = radio->Item_Index()});
                const QSignalBlocker block(radio);
                radio->Set_Item_Index(text->trimmed() == u"T"_s ? 1 : 0);
            } else if (auto* combo = qobject_cast<TDBLookupComboBox*>(w)) {
                const auto text = Row_Text(q, combo->DataSource(), combo->DataField(), view_row);
                if (!text) continue;
                saved_.push_back({.Widget = w, .Index = combo->currentIndex()});
                const QSignalBlocker block(combo);
                combo->setCurrentIndex(combo->findText(*text));
            }
        }
    }
    ~TRow_Values()
    {
        for (const TSaved& s : saved_) {
            QWidget* w = s.Widget.data();
            if (!w) continue;
            const QSignalBlocker block(w);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                edit->setText(s.Text);
                edit->setCursorPosition(s.Cursor);
                edit->setModified(s.Modified);
            } else if (auto* check = qobject_cast<TMyCheck*>(w)) {
                check->setChecked(s.Checked);
            } else if (auto* radio = qobject_cast<TMyRadio*>(w)) {
                radio->Set_Item_Index(s.Index);
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                combo->setCurrentIndex(s.Index);
            }
        }
    }
    TRow_Values(const TRow_Values&) = delete;
    TRow_Values& operator=(const TRow_Values&) = delete;

private:
    struct TSaved {
        QPointer<QWidget> Widget;
        QString Text;
        int Cursor = 0;
        bool Modified = false;
        bool Checked = false;
        int Index = -1;
    };
    std::vector<TSaved> saved_;
};

}  // namespace

// ---- panel ----

TDBCtrlPanel::TDBCtrlPanel(TDBCtrlGrid* grid) : TPanel(grid)
{
    setObjectName(u"Panel0"_s);
    Set_Bevel_Outer(TBevel_Cut::bvNone);
}

TDBCtrlGrid* TDBCtrlPanel::Grid() const
{
    return qobject_cast<TDBCtrlGrid*>(parentWidget());
}

void TDBCtrlPanel::paintEvent(QPaintEvent* event)
{
    TPanel::paintEvent(event);
    TDBCtrlGrid* grid = Grid();
    if (!grid || !grid->OnPaintPanel) return;
    QPainter painter(this);
    if (grid->painting_index_ >= 0) {
        grid->Paint_Panel_Hook(grid->painting_index_, painter);
        return;
    }
    grid->painting_row_ = grid->Current_Row();
    grid->Paint_Panel_Hook(grid->PanelIndex(), painter);
    grid->painting_row_ = -1;
}

// ---- grid ----

TDBCtrlGrid::TDBCtrlGrid(QWidget* parent) : QFrame(parent), panel_(new TDBCtrlPanel(this))
{
    resize(200, row_count_ * panel_height_);
    Sync();
}

void TDBCtrlGrid::Set_DataSource(TDataSource* source)
{
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) connect(source_, &TDataSource::DataSet_Changed, this, [this] { Attach(); });
    Attach();
}

void TDBCtrlGrid::Attach()
{
    if (attached_) disconnect(attached_, nullptr, this, nullptr);
    attached_ = source_ ? source_->DataSet() : nullptr;
    if (TDRXQVQuery* q = attached_.data()) {
        for (auto signal : {&TDRXQVQuery::Data_Opened, &TDRXQVQuery::Data_Closed, &TDRXQVQuery::Rows_Changed,
                            &TDRXQVQuery::Row_Moved})
            connect(q, signal, this, &TDBCtrlGrid::Sync);
        connect(q, &TDRXQVQuery::State_Changed, this, qOverload<>(&QWidget::update));
        connect(q, &TDRXQVQuery::Field_Written, this, [this](int) { update(); });
    }
    Sync();
}

TDRXQVQuery* TDBCtrlGrid::Query() const
{
    TDRXQVQuery* q = attached_.data();
    return q && q->Active() ? q : nullptr;
}

int TDBCtrlGrid::Current_Row() const
{
    const TDRXQVQuery* q = Query();
    return q && q->RecordCount() > 0 ? q->RecNo() - 1 : -1;
}

void TDBCtrlGrid::Set_RowCount(int rows)
{
    row_count_ = std::max(1, rows);
    Sync();
}

void TDBCtrlGrid::Set_PanelHeight(int height)
{
    panel_height_ = std::max(1, height);
    Sync();
}

int TDBCtrlGrid::PanelIndex() const
{
    const int current = Current_Row();
    return current < 0 ? 0 : current - top_row_;
}

QRect TDBCtrlGrid::Panel_Rect(int index) const
{
    const QRect client = contentsRect();
    return QRect(client.x(), client.y() + index * panel_height_, client.width(), panel_height_);
}

void TDBCtrlGrid::Sync()
{
    const TDRXQVQuery* q = Query();
    const int count = q ? q->RecordCount() : 0;
    const int current = Current_Row();
    if (current >= 0) {
        if (current < top_row_) top_row_ = current;
        if (current >= top_row_ + row_count_) top_row_ = current - row_count_ + 1;
    }
    top_row_ = std::clamp(top_row_, 0, std::max(0, count - row_count_));
    panel_->setGeometry(Panel_Rect(PanelIndex()));
    update();
}

void TDBCtrlGrid::Paint_Panel_Hook(int index, QPainter& painter)
{
    if (!OnPaintPanel) return;
    painter.save();
    Run_Guarded([&] { OnPaintPanel(*this, index, painter); });
    painter.restore();
}

void TDBCtrlGrid::Paint_Row(QPainter& painter, int index, int view_row)
{
    TDRXQVQuery* q = Query();
    if (!q) return;
    const qreal ratio = devicePixelRatioF();
    QPixmap image(panel_->size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    painting_row_ = view_row;
    painting_index_ = index;
    {
        const TRow_Values values(panel_, q, view_row);
        panel_->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    painting_row_ = -1;
    painting_index_ = -1;
    painter.drawPixmap(Panel_Rect(index).topLeft(), image);
}

void TDBCtrlGrid::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const TDRXQVQuery* q = Query();
    if (!q) return;
    QPainter painter(this);
    const int live = PanelIndex();
    for (int i = 0; i < row_count_; ++i) {
        const int view_row = top_row_ + i;
        if (view_row >= q->RecordCount()) break;
        if (i == live && panel_->isVisible()) continue;
        if (!event->rect().intersects(Panel_Rect(i))) continue;
        Paint_Row(painter, i, view_row);
    }
}

void TDBCtrlGrid::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Sync();
}

void TDBCtrlGrid::Choose_Row(int view_row)
{
    TDRXQVQuery* q = Query();
    if (!q || view_row < 0 || view_row >= q->RecordCount()) return;
    Run_Guarded([&] { q->SetRecNo(view_row + 1); });
}

void TDBCtrlGrid::mousePressEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y() - contentsRect().y();
    if (event->button() == Qt::LeftButton && y >= 0) {
        const int index = y / panel_height_;
        if (index < row_count_) Choose_Row(top_row_ + index);
    }
    QFrame::mousePressEvent(event);
}

void TDBCtrlGrid::wheelEvent(QWheelEvent* event)
{
    const int current = Current_Row();
    const int step = event->angleDelta().y();
    if (current >= 0 && step != 0) {
        Choose_Row(current + (step > 0 ? -1 : 1));
        event->accept();
        return;
    }
    QFrame::wheelEvent(event);
}
