/*
 * Shows a query's result as a cross table in a modal window and lets the user choose which fields
 * form its rows, columns and summary. Activating reopens the query, then Build reads it into a
 * source, picks the layout, computes the pivot and hands it to the model that the grid displays.
 * The arrangement dialog only yields a new layout, after which the same Build runs. Until the
 * dialog or Set_Layout supplies a layout, Build takes the default one for the current source.
 */
#include "reports/ui/frm_decision.h"

#include "foundation/db/query.h"
#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int Status_Panel_Widths[4] = {130, 56, 40, 50};
constexpr int Column_Width = 100;
constexpr int Row_Height = 20;

QString Field_Label(const TPivot_Source& source, const QString& name)
{
    for (const TPivot_Column& c : source.Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return c.Label;
    // A name without a matching column is shown as it is, so a layout that mentions an absent
    // field still gets a readable text.
    return name;
}

QString Labels(const TPivot_Source& source, const QStringList& names)
{
    QStringList labels;
    for (const QString& name : names) labels << Field_Label(source, name);
    return labels.isEmpty() ? u"-"_s : labels.join(u", "_s);
}

}  // namespace

// ---- the model ----

void TPivot_Model::Set_Pivot(TPivot pivot)
{
    // The pivot has to change between the two reset calls: the row and column counts change with
    // it, and the view must drop its old indexes before it asks again.
    beginResetModel();
    pivot_ = std::move(pivot);
    endResetModel();
}

void TPivot_Model::Clear()
{
    beginResetModel();
    pivot_.reset();
    endResetModel();
}

int TPivot_Model::Key_Columns() const
{
    // At least one key column exists even without row dimensions, because the word "Total" needs a
    // cell to stand in.
    return pivot_ ? std::max<int>(1, static_cast<int>(pivot_->Row_Labels.size())) : 0;
}

int TPivot_Model::rowCount(const QModelIndex& parent) const
{
    // The extra row is the total row, so 3 row keys give 4 rows. A valid parent gives 0 because
    // the table has no child rows.
    return parent.isValid() || !pivot_ ? 0 : pivot_->Row_Count() + 1;
}

int TPivot_Model::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !pivot_) return 0;
    // Each column key, and the total after them, takes one grid column per summary. With 2 row
    // labels, 3 column keys and 2 summaries that is 2 + (3 + 1) * 2 = 10 columns.
    return Key_Columns() + (pivot_->Column_Count() + 1) * static_cast<int>(pivot_->Summaries.size());
}

QVariant TPivot_Model::data(const QModelIndex& index, int role) const
{
    if (!pivot_ || !index.isValid()) return {};
    const TPivot& p = *pivot_;
    const int row = index.row(), keys = Key_Columns();
    const int sums = static_cast<int>(p.Summaries.size());
    // Negative in the key columns, otherwise the position among the value columns. With 2 keys, 3
    // column keys and 2 summaries, grid column 7 gives 5: 5 / 2 = 2 is the third column key and 5
    // % 2 = 1 the second summary. Grid columns 8 and 9 give 6 and 7, and both divide to 3, the
    // total column.
    const int data_col = index.column() - keys;
    const bool total_row = row == p.Row_Count();
    // Without column dimensions the total column is the only one: not marked.
    const bool total_col = data_col >= 0 && p.Column_Count() > 0 && data_col / sums == p.Column_Count();
    switch (role) {
    case Qt::DisplayRole:
        if (data_col < 0) {
            if (total_row) return index.column() == 0 ? u"Total"_s : QString();
            return p.Row_Keys[row].value(index.column());
        }
        // The total row and total column are asked for with indexes one past the last key,
        // Row_Count() and Column_Count(), so At has to accept those.
        return Pivot_Value_Text(p.At(row, data_col / sums, data_col % sums));
    case Qt::TextAlignmentRole:
        if (data_col >= 0) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole:
        if (total_row || total_col) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default: return {};
    }
}

QVariant TPivot_Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!pivot_ || role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const TPivot& p = *pivot_;
    const int keys = Key_Columns(), sums = static_cast<int>(p.Summaries.size());
    // Without row dimensions there is still one key column but no label for it; value() then gives
    // an empty title where plain indexing would run out of range.
    if (section < keys) return p.Row_Labels.value(section);
    const int col = (section - keys) / sums, summary = (section - keys) % sums;
    // Keys "A" and "B" give "A / B", and with several summaries the summary's label follows after
    // a dash. Without column dimensions the text stays empty here and the label alone becomes the
    // title.
    QString text;
    if (col < p.Column_Count()) text = p.Column_Keys[col].join(u" / "_s);
    else if (p.Column_Count() > 0) text = u"Total"_s;
    // The summary's name where the columns alone do not say it.
    if (sums > 1 || p.Column_Count() == 0)
        text = text.isEmpty() ? p.Summary_Labels[summary] : text + u" - "_s + p.Summary_Labels[summary];
    return text;
}

// ---- the arrangement dialog ----

TDecision_Dialog::TDecision_Dialog(const TPivot_Source& source, const TPivot_Layout& current, QWidget* parent)
    : QDialog(parent), summaries_(Pivot_Summaries(source))
{
    setObjectName(u"Decision_Dialog"_s);
    setWindowTitle(u"Decision Cube Dimensions"_s);
    auto* grid = new QGridLayout(this);
    auto* rows_label = new QLabel(u"Rows"_s, this);
    rows_label->setObjectName(u"Lb_Rows"_s);
    auto* columns_label = new QLabel(u"Columns"_s, this);
    columns_label->setObjectName(u"Lb_Columns"_s);
    auto* summary_label = new QLabel(u"Summary"_s, this);
    summary_label->setObjectName(u"Lb_Summary"_s);
    Lst_Rows = new QListWidget(this);
    Lst_Rows->setObjectName(u"Lst_Rows"_s);
    Lst_Columns = new QListWidget(this);
    Lst_Columns->setObjectName(u"Lst_Columns"_s);
    Cmb_Summary = new QComboBox(this);
    Cmb_Summary->setObjectName(u"Cmb_Summary"_s);

    auto chosen = [](const QStringList& names, const QString& name) {
        return names.contains(name, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked;
    };
    for (const QString& name : Pivot_Dimensions(source)) {
        for (auto [list, names] : {std::pair{Lst_Rows, current.Rows}, std::pair{Lst_Columns, current.Columns}}) {
            auto* item = new QListWidgetItem(Field_Label(source, name), list);
            // The item shows the label, while the field name travels in the user role, from which
            // Layout() reads it back.
            item->setData(Qt::UserRole, name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(chosen(names, name));
        }
    }
    int current_summary = 0;
    // Combo entries are added in the order of summaries_, because Layout() uses the combo's index
    // directly on that list. Only the current layout's first summary is looked up; without a match
    // the first entry is chosen.
    for (size_t i = 0; i < summaries_.size(); ++i) {
        Cmb_Summary->addItem(Pivot_Summary_Label(source, summaries_[i]));
        if (!current.Summaries.empty() && current.Summaries.front().Kind == summaries_[i].Kind
            && current.Summaries.front().Field.compare(summaries_[i].Field, Qt::CaseInsensitive) == 0)
            current_summary = static_cast<int>(i);
    }
    Cmb_Summary->setCurrentIndex(current_summary);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(u"Buttons"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(rows_label, 0, 0);
    grid->addWidget(columns_label, 0, 1);
    grid->addWidget(Lst_Rows, 1, 0);
    grid->addWidget(Lst_Columns, 1, 1);
    grid->addWidget(summary_label, 2, 0);
    grid->addWidget(Cmb_Summary, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    resize(420, 360);
    Setup_Form_Safe(this);
}

TPivot_Layout TDecision_Dialog::Layout() const
{
    TPivot_Layout layout;
    // Checked fields are collected in list order, which is the order Pivot_Dimensions gave, not
    // the order in which the user ticked them.
    for (auto [list, names] : {std::pair{Lst_Rows, &layout.Rows}, std::pair{Lst_Columns, &layout.Columns}})
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) *names << list->item(i)->data(Qt::UserRole).toString();
    // The index is -1 when the combo is empty, and the layout then carries no summary. Otherwise
    // it carries exactly one.
    const int s = Cmb_Summary->currentIndex();
    if (s >= 0 && s < static_cast<int>(summaries_.size())) layout.Summaries.push_back(summaries_[s]);
    return layout;
}

// ---- the window ----

TFrm_Decision::TFrm_Decision(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Frm_Decision"_s);
    setWindowTitle(u"Desicion Cube"_s);
    resize(720, 460);

    Qry_desicion = new TDRXQVQuery(this);
    Qry_desicion->setObjectName(u"Qry_desicion"_s);
    Qry_desicion->Name = u"Qry_desicion"_s;

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    for (const int width : Status_Panel_Widths) StatusBar1->Add_Panel(width);
    Panel1 = new TPanel(this);
    Panel1->setObjectName(u"Panel1"_s);
    Set_Align(Panel1, TAlign::alBottom);
    Panel1->resize(Panel1->width(), 40);
    Btn_Activate = New_Pic_Button(Panel1, u"Btn_Activate"_s, u"Activate"_s, u"Activate"_s, 8, 75);
    // Wide enough for its caption in the forms' bold font.
    Btn_Dialog = New_Pic_Button(Panel1, u"Btn_Dialog"_s, u"Btn_Dialog"_s, u"Dialog"_s, 91, 95);
    ZU_PIC_BTN1 = New_Pic_Button(Panel1, u"ZU_PIC_BTN1"_s, u"Exit"_s, u"Exit"_s, 194, 75);
    Btn_Activate->OnClick = [this](QObject*) { Run_Guarded([this] { Btn_ActivateClick(); }); };
    Btn_Dialog->OnClick = [this](QObject*) { Run_Guarded([this] { Btn_DialogClick(); }); };
    ZU_PIC_BTN1->OnClick = [this](QObject*) { Run_Guarded([this] { ZU_PIC_BTN1Click(); }); };

    DecisionPivot1 = new QLabel(this);
    DecisionPivot1->setObjectName(u"DecisionPivot1"_s);
    DecisionPivot1->setContentsMargins(6, 2, 6, 2);
    DecisionPivot1->resize(DecisionPivot1->width(), 24);
    Set_Align(DecisionPivot1, TAlign::alTop);

    Pivot_Model = new TPivot_Model(this);
    DecisionGrid1 = new QTableView(this);
    DecisionGrid1->setObjectName(u"DecisionGrid1"_s);
    DecisionGrid1->setModel(Pivot_Model);
    DecisionGrid1->horizontalHeader()->setDefaultSectionSize(Column_Width);
    // The vertical header still governs the row height although it is hidden on the next line.
    DecisionGrid1->verticalHeader()->setDefaultSectionSize(Row_Height);
    DecisionGrid1->verticalHeader()->hide();
    DecisionGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Set_Align(DecisionGrid1, TAlign::alClient);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    // The interval is 6 seconds, so the displayed time can lag the real one by about that much.
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    Timer1->start();
    Setup_Form_Safe(this);
}

void TFrm_Decision::Set_Layout(const TPivot_Layout& layout)
{
    // Only stores the layout; the grid and the description line follow at the next Build.
    layout_ = layout;
}

void TFrm_Decision::Btn_ActivateClick()
{
    try {
        // Closing first makes Open run the query anew instead of keeping the rows already read. If
        // that fails, the grid is emptied so that old figures do not stay on display after the
        // error.
        Qry_desicion->Close();
        Qry_desicion->Open();
    } catch (const std::exception& e) {
        Pivot_Model->Clear();
        Show_Or_Log_Msg(Exception_Text(e));
        return;
    }
    Build();
}

void TFrm_Decision::Btn_DialogClick()
{
    // The dialog needs the query's columns, so an inactive query is opened here. On failure the
    // grid keeps what it showed, unlike after a failed activation.
    if (!Qry_desicion->Active()) {
        try {
            Qry_desicion->Open();
        } catch (const std::exception& e) {
            Show_Or_Log_Msg(Exception_Text(e));
            return;
        }
    }
    TPivot_Source fields;
    // Only the column descriptions are carried over, enough to offer fields and summaries. Build
    // reads the query again after OK.
    fields.Columns = Pivot_Source_Of(*Qry_desicion).Columns;
    TDecision_Dialog dialog(fields, layout_ ? *layout_ : Default_Pivot_Layout(fields), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The answer replaces the whole layout, so several summaries given through Set_Layout shrink
    // to the one chosen. Cancel has returned before this and leaves layout and grid unchanged.
    layout_ = dialog.Layout();
    Build();
}

void TFrm_Decision::ZU_PIC_BTN1Click()
{
    reject();
}

void TFrm_Decision::FormActivate()
{
    Timer1Timer();
}

void TFrm_Decision::Timer1Timer()
{
    // Both panels take their text from a single Now(), so date and time cannot disagree around
    // midnight.
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
}

void TFrm_Decision::Build()
{
    const TPivot_Source source = Pivot_Source_Of(*Qry_desicion);
    const TPivot_Layout layout = layout_ ? *layout_ : Default_Pivot_Layout(source);
    // Described before the pivot is computed, so when Build_Pivot throws, the line above the
    // emptied grid still names the layout that failed. Exceptions other than EDrxError pass on to
    // the caller.
    Show_Layout(source, layout);
    try {
        Pivot_Model->Set_Pivot(Build_Pivot(source, layout));
    } catch (const EDrxError& e) {
        Pivot_Model->Clear();
        Show_Or_Log_Msg(e.Message());
        return;
    }
    // Wide enough for the titles and the values, never narrower than the default.
    DecisionGrid1->resizeColumnsToContents();
    // Runs after the fit to contents, since that may shrink a column: one fitted to 64 goes back
    // to 100, one fitted to 180 stays.
    for (int c = 0; c < Pivot_Model->columnCount(); ++c)
        if (DecisionGrid1->columnWidth(c) < Column_Width) DecisionGrid1->setColumnWidth(c, Column_Width);
}

void TFrm_Decision::Show_Layout(const TPivot_Source& source, const TPivot_Layout& layout)
{
    QStringList summaries;
    for (const TPivot_Summary& s : layout.Summaries) summaries << Pivot_Summary_Label(source, s);
    // A layout without summaries is described by the label of a default TPivot_Summary.
    if (summaries.isEmpty()) summaries << Pivot_Summary_Label(source, {});
    DecisionPivot1->setText(u"Rows: "_s + Labels(source, layout.Rows) + u"    Columns: "_s
                            + Labels(source, layout.Columns) + u"    "_s + summaries.join(u", "_s));
}

bool TFrm_Decision::event(QEvent* event)
{
    // Shown is not always activated (no window manager): the clock is there from the start.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        Run_Guarded([this] { FormActivate(); });
    // The base class still gets the event, since its own show and activation handling depends on
    // it.
    return QDialog::event(event);
}

// The window works on its own query, given the SQL text and database number of rep_qry, so
// reopening it does not disturb the caller's. Nothing is opened here: the grid stays empty until
// the user activates it or accepts the dialog.
void Show_Decision_Window(const TDRXQVQuery& rep_qry)
{
    TFrm_Decision window;
    window.Qry_desicion->SQL.SetText(rep_qry.SQL.Text());
    window.Qry_desicion->SetDatabaseNumber(rep_qry.GetDatabaseNumber());
    window.exec();
}
