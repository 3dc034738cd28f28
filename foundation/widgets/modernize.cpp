#include "foundation/widgets/modernize.h"

#include "foundation/config/ini_config.h"
#include "foundation/forms/menu_geometry.h"
#include "foundation/widgets/data_controls.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QList>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

QString Modern_Font_Name = u"Segoe UI Semibold"_s;
int Modern_Font_Size = 10;

QString Modern_Font_Name_Of(const QString& ini_text)
{
    const QString name = ini_text.trimmed();
    return name.size() < 2 ? u"Segoe UI Semibold"_s : name;
}

void Read_Modern_Font()
{
    Modern_Font_Name = Modern_Font_Name_Of(Get_Ini(u"GENERAL"_s, u"FONT_NAME"_s));
    Modern_Font_Size = Get_Ini_Int(u"GENERAL"_s, u"FONT_SIZE"_s, 10, true);
}

namespace {

void Modernize_Children(QWidget* control)
{
    // By index, as the children may change while the walk runs.
    for (int i = 0; i < control->children().size(); ++i) {
        auto* child = qobject_cast<QWidget*>(control->children().at(i));
        if (!child || child->isWindow()) continue;
        if (auto* grid = qobject_cast<TDBGrid*>(child)) {
            Set_Grid_Font(grid, Modern_Font_Name, Modern_Font_Size);
            Fit_Grid_Columns(grid, 10);
        } else {
            Modernize_Children(child);
        }
    }
}

}  // namespace

void Modernize_Form_Controls(QWidget* control)
{
    if (!control) return;
    try {
        Read_Modern_Font();
        Modernize_Children(control);
    } catch (...) {
        // The face-lift is optional: a form that cannot take it stays as it was designed.
    }
}

void Set_Grid_Font(TDBGrid* grid, const QString& font_name, int size)
{
    if (!grid) return;
    QFont font = grid->font();
    font.setFamily(font_name);
    if (size > 0) font.setPointSize(size);
    // An explicit font no longer follows the parent's.
    grid->setFont(font);
    // One header carries every column's title, so each title has a copy of the title font.
    grid->horizontalHeader()->setFont(font);
}

void Fit_Grid_Columns(TDBGrid* grid, int rows)
{
    if (!grid || !grid->DataSource()) return;
    TDRXQVQuery* q = grid->DataSource()->DataSet();
    if (!q || !q->Active() || q->IsEmpty() || grid->Columns.empty()) return;
    try {
        const QFontMetrics text_metrics(grid->font());
        const QFontMetrics title_metrics(grid->horizontalHeader()->font());
        const TDataSet_Model& model = grid->Model();
        const int row_count = std::min(rows, model.rowCount());
        for (size_t i = 0; i < grid->Columns.size(); ++i) {
            TGrid_Column& column = grid->Columns[i];
            const int c = static_cast<int>(i);
            const bool has_field = !column.FieldName.isEmpty() && q->FindField(column.FieldName);
            if (!Column_Is_Fitted(column.Visible, has_field, column.Width)) continue;
            const QString title = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            QList<int> widths;
            for (int r = 0; r < row_count; ++r)
                widths.append(text_metrics.horizontalAdvance(model.Cell_Text(r, c).trimmed()));
            column.Width = Fitted_Column_Width(title_metrics.horizontalAdvance(title.trimmed()), widths);
            grid->setColumnWidth(c, column.Width);
        }
    } catch (...) {
        // Fitting is cosmetic: the columns fitted so far keep their widths.
    }
}
