/*
 * Builds a modal window that lists a query's rows in a grid under a clock. The constructor nests
 * the panels, starts the clock timer and connects the data source, so that handing it a dataset,
 * or that dataset opening later, rebuilds the grid's columns. Timer ticks, showing and activation
 * all end in the one routine that writes the date and time. The query stays the caller's and must
 * outlive the window.
 */
#include "foundation/widgets/frm_dbg_qry.h"

#include "foundation/db/query.h"
#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/date_time.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A panel's bevel and the margins of its text.
constexpr int Status_Panel_Padding = 10;
const QColor Panel_Color(228, 228, 228);  // 15000804
// Rows measured for a column's width, and the widest a column starts.
constexpr int Measured_Rows = 50;
constexpr int Max_Column_Width = 300;

}  // namespace

TFrm_Dbg_Qry::TFrm_Dbg_Qry(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Frm_Dbg_Qry"_s);
    setWindowTitle(u"Debug_Qry"_s);
    resize(800, 500);
    Panel1 = New_Aligned_Panel(this, u"Panel1"_s, TAlign::alClient);
    StatusBar1 = New_Base_Status_Bar(Panel1);
    Panel2 = New_Aligned_Panel(Panel1, u"Panel2"_s, TAlign::alBottom);
    Panel2->resize(Panel2->width(), 40);
    Panel2->Set_Color(Panel_Color);
    Panel3 = New_Aligned_Panel(Panel2, u"Panel3"_s, TAlign::alRight);
    Panel3->resize(317, Panel3->height());
    Panel3->Set_Color(Panel_Color);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    Timer1->start();
    DS = new TDataSource(this);
    DS->setObjectName(u"DS"_s);
    DBGrid1 = new TDBGrid(Panel1);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    QFont font(u"Tahoma"_s);
    font.setPixelSize(13);
    DBGrid1->setFont(font);
    DBGrid1->horizontalHeader()->setFont(font);
    // Rows are as high as a line of the grid's font plus 6 pixels, so a change of font size
    // carries over to them.
    DBGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    Set_Align(DBGrid1, TAlign::alClient);
    DBGrid1->Set_DataSource(DS);
    connect(DBGrid1, &TDBGrid::Title_Click, this, [this](int column) { Run_Guarded([&] { DBGrid1TitleClick(column); }); });
    // Two cases meet here: a query already open gets its columns from the direct call, one opened
    // later from Data_Opened. The unique connection keeps a query that is set twice from
    // rebuilding the columns twice per opening.
    connect(DS, &TDataSource::DataSet_Changed, this, [this] {
        if (TDRXQVQuery* q = DS->DataSet())
            connect(q, &TDRXQVQuery::Data_Opened, this, &TFrm_Dbg_Qry::Default_Columns, Qt::UniqueConnection);
        Default_Columns();
    });
}

void TFrm_Dbg_Qry::FormActivate()
{
    Show_Clock();
}

void TFrm_Dbg_Qry::Timer1Timer()
{
    Show_Clock();
}

// Width is the larger of the panel's base width and its text plus padding: with a base of 80, a
// text of 90 pixels gives 100 and one of 50 gives 80. Starting from the base width, not the
// current one, lets a panel shrink again after a long text.
void TFrm_Dbg_Qry::Show_Clock()
{
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now(), true);
    // The widths were made for a narrower font than this platform's: a panel grows to its text
    // rather than cut it off.
    const QFontMetrics metrics(StatusBar1->font());
    const auto show = [&](int panel, const QString& text) {
        StatusBar1->Set_Panel_Text(panel, text);
        const int needed = metrics.horizontalAdvance(text) + Status_Panel_Padding;
        StatusBar1->Set_Panel_Width(panel, std::max(Base_Status_Panel_Widths[panel], needed));
    };
    show(1, texts.Date);
    show(2, texts.Time);
}

// Goes from the grid's column to the field by name. A column out of range, one without a field
// name, a closed query or an unknown field ends it silently.
void TFrm_Dbg_Qry::DBGrid1TitleClick(int column)
{
    if (column < 0 || column >= static_cast<int>(DBGrid1->Columns.size())) return;
    const TDRXQVQuery* q = DS->DataSet();
    const QString& name = DBGrid1->Columns[static_cast<size_t>(column)].FieldName;
    const TField* field = q && q->Active() && !name.isEmpty() ? q->FindField(name) : nullptr;
    if (!field) return;
    Current_Ui_Port().Show_Message(field->FieldName());
}

// Without an open dataset the list stays empty, which also clears the columns of an earlier query.
void TFrm_Dbg_Qry::Default_Columns()
{
    std::vector<TGrid_Column> columns;
    const TDRXQVQuery* q = DS->DataSet();
    if (q && q->Active())
        for (int i = 0; i < q->FieldCount(); ++i)
            columns.push_back({.FieldName = q->Fields(i).FieldName(), .Title_Caption = q->Fields(i).DisplayLabel()});
    // The columns are applied before anything is measured, because the loop below asks the model
    // for texts by column index.
    DBGrid1->Columns = columns;
    DBGrid1->Apply_Columns();
    // Wide enough for the title and the first rows' texts.
    const QFontMetrics cells(DBGrid1->font());
    const QFontMetrics titles(DBGrid1->horizontalHeader()->font());
    const int rows = std::min(DBGrid1->Model().rowCount(), Measured_Rows);
    for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        int width = titles.horizontalAdvance(columns[c].Title_Caption) + 16;
        for (int r = 0; r < rows; ++r)
            width = std::max(width, cells.horizontalAdvance(DBGrid1->Model().Cell_Text(r, column)) + 10);
        // A title of 40 pixels and cells of at most 50 give max(56, 60) = 60, raised to 64; a cell
        // of 400 gives 410, cut to 300. The width goes both into the column's record and to the
        // view.
        DBGrid1->Columns[c].Width = std::clamp(width, 64, Max_Column_Width);
        DBGrid1->setColumnWidth(column, DBGrid1->Columns[c].Width);
    }
}

bool TFrm_Dbg_Qry::event(QEvent* event)
{
    // Shown is not always activated (no window manager): the clock is there from the start.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        Run_Guarded([this] { FormActivate(); });
    return QDialog::event(event);
}

// The dataset is set after construction, when the connection that builds the columns exists. exec
// returns once the window is closed, so the reference is used only during this call.
void Show_Debug_Query_Window(TDRXQVQuery& query)
{
    TFrm_Dbg_Qry window;
    window.DS->Set_DataSet(&query);
    window.exec();
}
