/*
 * Shows the records of a dataset as a column of equal rows built from one template panel. The
 * panel is a real child widget standing on the current record; the other visible rows are pictures
 * of that same panel, rendered while its controls briefly hold another row's values. Signals of
 * the dataset lead to Sync, which scrolls the current record into view, moves the panel and asks
 * for a repaint. Mouse and wheel only move the dataset's current record. While a row is painted,
 * painting_row_ and painting_index_ tell the panel which one it stands for; -1 means none.
 */
#include "dictionary/ui/db_ctrl_grid.h"

#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/display_format.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"

#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The kinds of control a painted row shows its values on.
enum class TShown { Edit, Masked, Check, Radio, Combo, Picker, Date_And_Time, Color };

// The field of the grid's dataset a control of the template panel shows, with the control's
// kind; null for any other control, one of another dataset or of no field of it. Controls that
// come in pairs show their hidden partner's field.
TField* Shown_Field(TDRXQVQuery* q, QWidget* w, TShown& kind)
{
    TDataSource* source = nullptr;
    QString field_name;
    if (auto* edit = qobject_cast<TDBEdit*>(w)) {
        kind = TShown::Edit;
        source = edit->DataSource();
        field_name = edit->DataField();
    } else if (auto* combo = qobject_cast<TDBLookupComboBox*>(w)) {
        kind = TShown::Combo;
        source = combo->DataSource();
        field_name = combo->DataField();
    } else {
        if (qobject_cast<TMyMaskEdit*>(w)) kind = TShown::Masked;
        else if (qobject_cast<TMyCheck*>(w)) kind = TShown::Check;
        else if (qobject_cast<TMyRadio*>(w)) kind = TShown::Radio;
        else if (qobject_cast<TMyDate_Or_Time*>(w)) kind = TShown::Picker;
        else if (qobject_cast<TMyDate_And_Time*>(w)) kind = TShown::Date_And_Time;
        else if (qobject_cast<TMyColorPanel*>(w)) kind = TShown::Color;
        else return nullptr;
        // These controls have no data link of their own here, so without a partner edit there is
        // no field to show.
        auto* partner = qobject_cast<TDBEdit*>(Brother_Of(w));
        if (!partner) return nullptr;
        source = partner->DataSource();
        field_name = partner->DataField();
    }
    // The row numbers used later count rows of q, so a control bound to another dataset must not
    // be filled from them.
    if (!q || !q->Active() || !source || source->DataSet() != q || field_name.isEmpty()) return nullptr;
    return q->FindField(field_name);
}

// A row's value converted as the field converts its current one (AsDateTime, AsInteger); none
// when its text does not convert.
std::optional<TDateTime> Date_Time_Of(const QVariant& v)
{
    // A null value counts as day 0 and not as a failure, so a caller has to test the variant
    // itself to tell null from a real zero.
    if (!v.isValid()) return 0.0;
    switch (v.typeId()) {
    case QMetaType::Double: return v.toDouble();
    case QMetaType::LongLong: return static_cast<double>(v.toLongLong());
    default: {
        TDateTime r = 0;
        if (!Try_Str_To_Date_Time(v.toString(), r)) return std::nullopt;
        return r;
    }
    }
}

std::optional<int> Integer_Of(const QVariant& v)
{
    if (!v.isValid()) return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong: return static_cast<int>(v.toLongLong());
    case QMetaType::Double: return static_cast<int>(Round(v.toDouble()));
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: {
        int64_t r = 0;
        if (!Try_Str_To_Int64(v.toString(), r)) return std::nullopt;
        return static_cast<int>(r);
    }
    }
}

// Blocks the signals of a control and of its parts.
class TBlock_All {
public:
    explicit TBlock_All(QWidget* w) : control_(w)
    {
        // A signal blocker silences one object and not its children, so the two inner pickers need
        // blockers of their own.
        if (auto* both = qobject_cast<TZU_DATETIMEPICKER*>(w)) {
            parts_.reserve(2);
            parts_.emplace_back(both->Date_Part);
            parts_.emplace_back(both->Time_Part);
        }
    }

private:
    QSignalBlocker control_;
    std::vector<QSignalBlocker> parts_;
};

// Puts a field's value of a row (null: no row) on a control of the given kind, as the panel
// routines put the current row's; false, with the control untouched, when it does not convert.
bool Show_Value(QWidget* w, TShown kind, const TField& f, const QVariant& value)
{
    const TBlock_All block(w);
    switch (kind) {
    case TShown::Edit:
    case TShown::Masked:
        static_cast<QLineEdit*>(w)->setText(Value_Display_Text(f, value));
        return true;
    case TShown::Check:
        // Trimming lets a padded "T  " count as ticked; null and any other text untick the box.
        static_cast<TMyCheck*>(w)->setChecked(Value_Display_Text(f, value).trimmed() == u"T"_s);
        return true;
    case TShown::Radio:
        static_cast<TMyRadio*>(w)->Set_Item_Index(Value_Display_Text(f, value).trimmed() == u"T"_s ? 1 : 0);
        return true;
    case TShown::Combo: {
        auto* combo = static_cast<QComboBox*>(w);
        // A text missing from the list gives index -1, which leaves the combo with nothing
        // selected.
        combo->setCurrentIndex(combo->findText(Value_Display_Text(f, value)));
        return true;
    }
    case TShown::Picker: {
        const auto v = Date_Time_Of(value);
        if (!v) return false;
        // The conversion above turns null into 0, so only the variant still tells an empty date
        // from day 0.
        if (!value.isValid()) static_cast<TMyDate_Or_Time*>(w)->Set_Null();
        else static_cast<TMyDate_Or_Time*>(w)->Set_Date_Time(*v);
        return true;
    }
    case TShown::Date_And_Time: {
        const auto v = Date_Time_Of(value);
        if (!v) return false;
        auto* both = static_cast<TMyDate_And_Time*>(w);
        if (!value.isValid()) {
            both->Set_Null();
            return true;
        }
        // The whole part is the day and the fraction the time of day: 45000.75 gives day 45000 and
        // 0.75, which is 18:00.
        const TDateTime days = std::trunc(*v);
        both->Set_Date_Part(days);
        both->Set_Time_Part(*v - days);
        both->Date_And_Time = *v;
        return true;
    }
    case TShown::Color: {
        // Null converts to 0, so an empty field shows colour 0; text that is no number leaves the
        // panel as it was.
        const auto v = Integer_Of(value);
        if (!v) return false;
        static_cast<TMyColorPanel*>(w)->Set_Color(To_QColor(*v));
        return true;
    }
    }
    return false;
}

// The controls of the template panel showing another row's values for one paint. Signals stay
// blocked while the values change, so no handler and no dataset write sees them. Afterwards
// the controls get their own state back; when the dataset changed meanwhile (a hook that
// moves, deletes or closes), that state is stale and they show the current row as it is now.
class TRow_Values {
public:
    TRow_Values(QWidget* panel, TDRXQVQuery* q, int view_row) : query_(q)
    {
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            TShown kind{};
            const TField* f = Shown_Field(q, w, kind);
            if (!f) continue;
            // The state has to be taken before Show_Value overwrites it. It is kept only when the
            // value was shown, since a control left untouched has nothing to put back.
            TSaved s = Save(w, kind);
            if (Show_Value(w, kind, *f, q->Row_Value(view_row, f->Index()))) saved_.push_back(std::move(s));
        }
        // Connected only now: reading the rows above is no change.
        const auto changed = [this] { changed_ = true; };
        for (auto signal : {&TDRXQVQuery::Data_Opened, &TDRXQVQuery::Data_Closed, &TDRXQVQuery::Rows_Changed,
                            &TDRXQVQuery::Row_Moved, &TDRXQVQuery::State_Changed})
            QObject::connect(q, signal, &watch_, changed);
        // Connected apart from the loop because this signal carries an argument, so its pointer
        // type does not fit the list above.
        QObject::connect(q, &TDRXQVQuery::Field_Written, &watch_, changed);
        QObject::connect(q, &QObject::destroyed, &watch_, changed);
    }
    ~TRow_Values()
    {
        for (const TSaved& s : saved_) {
            // The paint hook can run between saving and restoring, so a control may be gone by
            // now; the guarded pointer is then null.
            QWidget* w = s.Widget.data();
            if (!w) continue;
            // Without a change the saved state goes back as it was. After a change the live value
            // is tried first, and the saved state serves only when there is none to show.
            if (!changed_ || !Show_Live(w, s.Kind)) Restore(w, s);
        }
    }
    TRow_Values(const TRow_Values&) = delete;
    TRow_Values& operator=(const TRow_Values&) = delete;

private:
    // What one control looked like before the paint. Each kind fills only the members it needs and
    // the rest keep their defaults, so Save and Restore must handle the same members for a kind.
    struct TSaved {
        QPointer<QWidget> Widget;
        TShown Kind{};
        QString Text{};
        int Cursor = 0;
        bool Modified = false;
        bool Checked = false;
        int Index = -1;
        TDateTime Value = 0;
        bool Null = false;
        QDateTime Date_Part{};
        QDateTime Time_Part{};
        QPalette Palette{};
        bool Auto_Fill = false;
    };

    static TSaved Save(QWidget* w, TShown kind)
    {
        TSaved s{.Widget = w, .Kind = kind};
        switch (kind) {
        case TShown::Edit:
        case TShown::Masked: {
            auto* edit = static_cast<QLineEdit*>(w);
            s.Text = edit->text();
            s.Cursor = edit->cursorPosition();
            s.Modified = edit->isModified();
            break;
        }
        case TShown::Check: s.Checked = static_cast<TMyCheck*>(w)->isChecked(); break;
        case TShown::Radio: s.Index = static_cast<TMyRadio*>(w)->Item_Index(); break;
        case TShown::Combo: s.Index = static_cast<QComboBox*>(w)->currentIndex(); break;
        case TShown::Picker:
            s.Value = static_cast<TMyDate_Or_Time*>(w)->Date_Time();
            s.Null = static_cast<TMyDate_Or_Time*>(w)->Is_Null();
            break;
        case TShown::Date_And_Time: {
            auto* both = static_cast<TMyDate_And_Time*>(w);
            s.Value = both->Date_And_Time;
            s.Date_Part = both->Date_Part->dateTime();
            s.Time_Part = both->Time_Part->dateTime();
            break;
        }
        case TShown::Color:
            // A colour panel is saved by its palette and fill flag, so it gets back its exact look
            // even if that never came from a field value.
            s.Palette = w->palette();
            s.Auto_Fill = w->autoFillBackground();
            break;
        }
        return s;
    }

    static void Restore(QWidget* w, const TSaved& s)
    {
        const TBlock_All block(w);
        switch (s.Kind) {
        case TShown::Edit:
        case TShown::Masked: {
            auto* edit = static_cast<QLineEdit*>(w);
            // Setting the text moves the cursor to the end and clears the modified flag, so both
            // are restored after it.
            edit->setText(s.Text);
            edit->setCursorPosition(s.Cursor);
            edit->setModified(s.Modified);
            break;
        }
        case TShown::Check: static_cast<TMyCheck*>(w)->setChecked(s.Checked); break;
        case TShown::Radio: static_cast<TMyRadio*>(w)->Set_Item_Index(s.Index); break;
        case TShown::Combo: static_cast<QComboBox*>(w)->setCurrentIndex(s.Index); break;
        case TShown::Picker:
            if (s.Null) static_cast<TMyDate_Or_Time*>(w)->Set_Null();
            else static_cast<TMyDate_Or_Time*>(w)->Set_Date_Time(s.Value);
            break;
        case TShown::Date_And_Time: {
            auto* both = static_cast<TMyDate_And_Time*>(w);
            both->Date_Part->setDateTime(s.Date_Part);
            both->Time_Part->setDateTime(s.Time_Part);
            both->Date_And_Time = s.Value;
            break;
        }
        case TShown::Color:
            w->setPalette(s.Palette);
            w->setAutoFillBackground(s.Auto_Fill);
            break;
        }
    }

    // The control as its live display shows the dataset now; false when that is the state it
    // had before the paint (a pair whose dataset is closed or gone, which no refresh touches).
    bool Show_Live(QWidget* w, TShown kind) const
    {
        if (kind == TShown::Edit || kind == TShown::Combo) {
            // Their own display of the current row, of whatever dataset they show now.
            const TBlock_All block(w);
            if (auto* edit = qobject_cast<TDBEdit*>(w)) {
                edit->Set_DataField(edit->DataField());
                edit->setModified(false);
            } else if (auto* combo = qobject_cast<TDBLookupComboBox*>(w)) {
                combo->Set_DataField(combo->DataField());
            }
            return true;
        }
        TDRXQVQuery* q = query_.data();
        TShown now{};
        // A closed or deleted dataset yields no field here, and the caller then falls back to the
        // saved state.
        const TField* f = Shown_Field(q, w, now);
        if (!f || now != kind) return false;
        // RecNo counts from 1 and Row_Value from 0. An empty dataset gives -1, and the control is
        // then shown as null.
        const int row = q->RecordCount() > 0 ? q->RecNo() - 1 : -1;
        const QVariant value = row >= 0 ? q->Row_Value(row, f->Index()) : QVariant();
        if (Show_Value(w, kind, *f, value)) {
            // The text now comes from the dataset and not from typing, so it must not count as an
            // edit.
            if (kind == TShown::Masked) static_cast<QLineEdit*>(w)->setModified(false);
            return true;
        }
        return false;
    }

    // Becomes null if the dataset is deleted during the paint, which Shown_Field accepts.
    QPointer<TDRXQVQuery> query_;
    QObject watch_;  // context of the change watch: it goes with this object
    bool changed_ = false;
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

// Runs both for the live panel and while Paint_Row renders a picture of it. The hook draws over
// the panel's own background and beneath its child controls, which Qt paints afterwards.
void TDBCtrlPanel::paintEvent(QPaintEvent* event)
{
    TPanel::paintEvent(event);
    TDBCtrlGrid* grid = Grid();
    if (!grid || !grid->OnPaintPanel) return;
    QPainter painter(this);
    // Paint_Row has set the index and the row already, so they are used as they are and left for
    // it to reset.
    if (grid->painting_index_ >= 0) {
        grid->Paint_Panel_Hook(grid->painting_index_, painter);
        return;
    }
    // For the live panel the row is set just for the hook's duration. With no current record it is
    // -1, while the hook still gets index 0.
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
    // Drops all connections from the old source, including its destroyed handler, which would
    // otherwise unbind the grid from the new one.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &TDataSource::DataSet_Changed, this, [this] { Attach(); });
        // A freed source leaves the grid bound to nothing.
        connect(source_, &QObject::destroyed, this, [this] {
            // Cleared before Attach, which would otherwise ask the dying source for its dataset.
            source_ = nullptr;
            Attach();
        });
    }
    Attach();
}

// Binds the grid to the dataset its source has now. The old connections go first, so repeated
// calls do not make a signal arrive twice.
void TDBCtrlGrid::Attach()
{
    if (attached_) disconnect(attached_, nullptr, this, nullptr);
    attached_ = source_ ? source_->DataSet() : nullptr;
    if (TDRXQVQuery* q = attached_.data()) {
        for (auto signal : {&TDRXQVQuery::Data_Opened, &TDRXQVQuery::Data_Closed, &TDRXQVQuery::Rows_Changed,
                            &TDRXQVQuery::Row_Moved})
            connect(q, signal, this, &TDBCtrlGrid::Sync);
        // A state change or a written field alters what rows show but not their number or
        // position, so a repaint is enough and Sync is not needed.
        connect(q, &TDRXQVQuery::State_Changed, this, qOverload<>(&QWidget::update));
        connect(q, &TDRXQVQuery::Field_Written, this, [this](int) { update(); });
    }
    Sync();
}

// A closed dataset counts as none, so callers need a single null test.
TDRXQVQuery* TDBCtrlGrid::Query() const
{
    TDRXQVQuery* q = attached_.data();
    return q && q->Active() ? q : nullptr;
}

// Zero-based row of the current record, or -1 when the dataset is closed or empty.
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
    // At least 1, because mousePressEvent divides by the height.
    panel_height_ = std::max(1, height);
    Sync();
}

// Place of the live panel among the visible rows: current row 7 with top row 5 gives 2. It relies
// on Sync having scrolled the current row into view; without a record the panel stands at the top.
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

// The scrolling comes before the panel is placed, since PanelIndex is computed from top_row_.
void TDBCtrlGrid::Sync()
{
    const TDRXQVQuery* q = Query();
    const int count = q ? q->RecordCount() : 0;
    const int current = Current_Row();
    if (current >= 0) {
        if (current < top_row_) top_row_ = current;
        // Scrolls just far enough to make the current row the last one visible: with 3 rows from
        // top 0, current row 5 gives top 3, showing rows 3 to 5.
        if (current >= top_row_ + row_count_) top_row_ = current - row_count_ + 1;
    }
    // Avoids blank rows at the end after records went away: 4 records in 3 rows allow a top of 1
    // at most. The current row stays visible, as it lies below the record count.
    top_row_ = std::clamp(top_row_, 0, std::max(0, count - row_count_));
    panel_->setGeometry(Panel_Rect(PanelIndex()));
    update();
}

void TDBCtrlGrid::Paint_Panel_Hook(int index, QPainter& painter)
{
    if (!OnPaintPanel) return;
    // Pen, font or transform changes made by the hook end with this pair.
    painter.save();
    Run_Guarded([&] { OnPaintPanel(*this, index, painter); });
    painter.restore();
}

void TDBCtrlGrid::Paint_Row(QPainter& painter, int index, int view_row)
{
    TDRXQVQuery* q = Query();
    if (!q) return;
    const qreal ratio = devicePixelRatioF();
    // The picture is sized in device pixels but drawn in logical ones: at ratio 1.5 a 200 by 40
    // panel gets 300 by 60 pixels and still covers 200 by 40.
    QPixmap image(panel_->size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // Set before rendering, because render calls the panel's paintEvent at once and that reads
    // both. They are reset below so that the next live paint is not taken for a picture.
    painting_row_ = view_row;
    painting_index_ = index;
    {
        // Lives only for this block: the controls hold the other row's values during the render
        // and get their own back as soon as it ends.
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
        // The live panel paints itself as a child widget. Only when it is hidden does the current
        // row get a picture like the others.
        if (i == live && panel_->isVisible()) continue;
        // A picture means filling and restoring the panel's bound controls, so rows outside the
        // area to repaint are skipped.
        if (!event->rect().intersects(Panel_Rect(i))) continue;
        Paint_Row(painter, i, view_row);
    }
}

void TDBCtrlGrid::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Sync();
}

// Makes a zero-based row the current record; a row outside the dataset is ignored. The grid moves
// nothing itself here, as Sync answers the dataset's Row_Moved signal.
void TDBCtrlGrid::Choose_Row(int view_row)
{
    TDRXQVQuery* q = Query();
    if (!q || view_row < 0 || view_row >= q->RecordCount()) return;
    Run_Guarded([&] { q->SetRecNo(view_row + 1); });
}

void TDBCtrlGrid::mousePressEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y() - contentsRect().y();
    // Division truncates towards zero, so without the test for y a click just above the first row
    // would give index 0 and choose it.
    if (event->button() == Qt::LeftButton && y >= 0) {
        const int index = y / panel_height_;
        // The widget can be taller than its rows. With height 40 and top row 5, a click at 95
        // gives index 2 and so row 7.
        if (index < row_count_) Choose_Row(top_row_ + index);
    }
    QFrame::mousePressEvent(event);
}

// Moves one record per event however large the step is, upwards for a positive one.
void TDBCtrlGrid::wheelEvent(QWheelEvent* event)
{
    const int current = Current_Row();
    const int step = event->angleDelta().y();
    if (current >= 0 && step != 0) {
        Choose_Row(current + (step > 0 ? -1 : 1));
        // Accepted even at the first or last record, where Choose_Row does nothing, so the wheel
        // does not go on to scroll a parent widget.
        event->accept();
        return;
    }
    QFrame::wheelEvent(event);
}
