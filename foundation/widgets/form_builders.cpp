/*
 * Creates named, placed widgets for forms built in code, so that each takes one call. Every widget
 * is given to its parent, which owns and deletes it; the returned pointer is only for further
 * setup.
 */
#include "foundation/widgets/form_builders.h"

#include "foundation/log/operator_messages.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QComboBox>
#include <QLineEdit>

TPanel* New_Panel(QWidget* parent, const QString& name, TAlign align, int extent)
{
    auto* p = new TPanel(parent);
    p->setObjectName(name);
    p->Set_Bevel_Outer(TBevel_Cut::bvNone);
    // The extent is the height of a top or bottom panel and the width of a left or right one:
    // alBottom with 40 gives a panel 40 high. With 0 or another alignment the panel keeps its
    // initial size.
    if (extent > 0 && (align == TAlign::alBottom || align == TAlign::alTop)) p->resize(p->width(), extent);
    if (extent > 0 && (align == TAlign::alLeft || align == TAlign::alRight)) p->resize(extent, p->height());
    Set_Align(p, align);
    return p;
}

TDBGrid* New_Row_Grid(QWidget* parent, const QString& name, std::vector<TGrid_Column> columns,
                      TDataSource* source)
{
    auto* grid = new TDBGrid(parent);
    grid->setObjectName(name);
    grid->Row_Select = true;
    grid->Title_Clicks = false;
    grid->Apply_Options();
    // An empty list leaves the grid's columns untouched instead of clearing them.
    if (!columns.empty()) {
        grid->Columns = std::move(columns);
        grid->Apply_Columns();
    }
    grid->Set_DataSource(source);
    Set_Align(grid, TAlign::alClient);
    return grid;
}

TZU_PIC_BTN* New_Button(QWidget* parent, const QString& name, const QString& caption, const QRect& rect,
                        std::function<void()> handler)
{
    auto* b = new TZU_PIC_BTN(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setGeometry(rect);
    // The guard keeps an exception in the handler from escaping into Qt's event loop.
    b->OnClick = [handler = std::move(handler)](QObject*) { Run_Guarded(handler); };
    return b;
}

TLabel* New_Label(QWidget* parent, const QString& name, const QString& caption, const QPoint& at)
{
    auto* l = new TLabel(caption, parent);
    l->setObjectName(name);
    l->move(at);
    return l;
}

TLabel* New_Label(QWidget* parent, const QString& name, const QString& caption, const QRect& rect,
                  TText_Alignment alignment, Qt::Alignment vertical)
{
    auto* l = new TLabel(parent);
    l->setObjectName(name);
    // Auto size is switched off first, so the caption set at the end does not change the given
    // rectangle.
    l->Set_Auto_Size(false);
    l->Set_Alignment(alignment);
    // setAlignment replaces both directions at once, so the horizontal part chosen by
    // Set_Alignment is kept and only the vertical one exchanged. This must therefore follow
    // Set_Alignment.
    l->setAlignment((l->alignment() & Qt::AlignHorizontal_Mask) | vertical);
    l->setGeometry(rect);
    l->Set_Caption(caption);
    return l;
}

QLineEdit* New_Edit(QWidget* parent, const QString& name, const QRect& rect, int max_length)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(rect);
    e->setMaxLength(max_length);
    return e;
}

QComboBox* New_Combo(QWidget* parent, const QString& name, const QStringList& items, const QRect& rect)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setGeometry(rect);
    return c;
}
