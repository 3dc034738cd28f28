/*
 * Places windows, grids and panels by the stored geometry and colours of one kind, and builds the
 * surfaces on which a designer drags controls. Open_Kind loads the kind's row into dm_Kind; the
 * placements read whatever row is loaded there, so it has to run before them.
 * Apply_Stored_Geometry turns the four stored numbers into a docking or a free rectangle. The
 * Setup_ functions chain these steps in the needed order, and the Show_ functions settle
 * visibility afterwards. Design_Scroll_Box is shared state that each new design surface takes
 * over.
 */
#include "dictionary/ui/screen_layout.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/config/ini_config.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/tform1.h"
#include "foundation/widgets/widget_events.h"
#include "foundation/widgets/zu_datetimepicker.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <algorithm>


#include <QPalette>
#include <QRect>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

QPointer<TScrollBox> Design_Scroll_Box;

namespace {

// A dynamic property, so a widget of whatever class can be marked; one that was never marked reads
// as false.
const char* const Dock_Site_Property = "DockSite";
// The object name by which Setup_Design_Grid_Form finds the hooks of its previous call on the same
// grid.
const QString Design_Hooks_Name = u"Design_Grid_Hooks"_s;

// Reads of the kind row go through this check, so a missing dm_Kind raises EDrxError instead of a
// null access.
TDRXQVQuery& Kind_Query()
{
    if (!dm_Kind) throw EDrxError(u"Screen layout: the kind module dm_Kind does not exist"_s);
    return dm_Kind->QryKind;
}

int Kind_Int(const QString& column)
{
    return Kind_Query().FieldByName(column).AsInteger();
}

// The four columns share a prefix: "GRID" reads GRIDTOP, GRIDLEFT, GRIDWIDTH and GRIDHEIGHT.
TStored_Geometry Kind_Geometry(const QString& prefix)
{
    return {.Top = Kind_Int(prefix + u"TOP"_s),
            .Left = Kind_Int(prefix + u"LEFT"_s),
            .Width = Kind_Int(prefix + u"WIDTH"_s),
            .Height = Kind_Int(prefix + u"HEIGHT"_s)};
}

// The children of a scroll box live on its content widget, so placing and listing both go through
// here. Null comes back as null.
QWidget* Client_Of(QWidget* container)
{
    if (auto* box = qobject_cast<TScrollBox*>(container)) return box->Content();
    return container;
}

// Reparenting hides a widget in Qt; one that was not hidden is shown again.
void Put_On(QWidget* w, QWidget* parent)
{
    QWidget* target = Client_Of(parent);
    // A widget already on its target is left alone, which spares it the hiding that setParent
    // brings.
    if (!w || !target || w->parentWidget() == target) return;
    // Has to be read before setParent, which changes the hidden state itself.
    const bool was_hidden = w->isHidden();
    w->setParent(target);
    if (!was_hidden) w->show();
}

// A panel or a window takes the stored colour; a null column keeps its colour.
void Apply_Color_Column(QWidget* ctrl, const QString& column)
{
    const QVariant value = Kind_Query().FieldByName(column).Value();
    if (value.isNull()) return;
    const QColor color = To_QColor(value.toInt());
    if (auto* panel = qobject_cast<TPanel*>(ctrl)) {
        panel->Set_Color(color);
    } else if (ctrl->isWindow() || qobject_cast<Tform1*>(ctrl)) {
        QPalette p = ctrl->palette();
        p.setColor(QPalette::Window, color);
        ctrl->setPalette(p);
        // A child widget does not fill its background by default; without this the colour would
        // not show.
        ctrl->setAutoFillBackground(true);
    }
}

TDock Dock_Of(TAlign align)
{
    switch (align) {
    case TAlign::alTop: return TDock::Top;
    case TAlign::alBottom: return TDock::Bottom;
    case TAlign::alLeft: return TDock::Left;
    case TAlign::alRight: return TDock::Right;
    case TAlign::alClient: return TDock::Client;
    case TAlign::alNone: break;
    }
    return TDock::None;
}

// Where the class has a click member of its own, the member; else the widget's event.
void Set_Click(QWidget* w, const TNotify_Event& handler)
{
    if (auto* button = qobject_cast<TZU_PIC_BTN*>(w)) button->OnClick = handler;
    else if (auto* masked = qobject_cast<TMaskEdit*>(w)) masked->OnClick = handler;
    else if (auto* date_time = qobject_cast<TZU_DATETIMEPICKER*>(w)) date_time->OnClick = handler;
    else Set_Widget_Event(w, TWidget_Event::OnClick, handler);
}

bool Designer_Moves(const QWidget* w)
{
    // Tested first, because qobject_cast also accepts derived classes and a TMyDbEdit must not
    // pass as one of the edits below.
    if (qobject_cast<const TMyDbEdit*>(w)) return false;
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const TPanel*>(w) || qobject_cast<const TMyRadio*>(w)
        || qobject_cast<const QCheckBox*>(w) || qobject_cast<const TMaskEdit*>(w) || qobject_cast<const TDBEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const TLabel*>(w)
        || qobject_cast<const TDateTimePicker*>(w) || qobject_cast<const TZU_DATETIMEPICKER*>(w);
}

// First level only: controls nested in a panel are not reached. The list is a copy, so a caller
// may change the container while it walks it.
QList<QWidget*> Direct_Children(QWidget* container)
{
    QWidget* client = Client_Of(container);
    return client ? client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>();
}

}  // namespace

TStored_Geometry Get_Ctrl_Geometry(const QWidget* ctrl)
{
    return Get_Ctrl_Geometry(Dock_Of(Align_Of(ctrl)), ctrl->geometry());
}

// Docked kinds apply just the dimension that docking leaves free: the height for 1 and 4, the
// width for 3, nothing for 2. The default branch takes all four numbers and returns, so the
// narrowing never touches a free rectangle.
void Apply_Stored_Geometry(QWidget* ctrl, const TStored_Geometry& g, bool narrow_to_parent)
{
    const int kind = Geometry_Kind(g);
    switch (kind) {
    case 1:
    case 4:
        ctrl->resize(ctrl->width(), g.Height);
        Set_Align(ctrl, kind == 1 ? TAlign::alTop : TAlign::alBottom);
        break;
    case 2:
        Set_Align(ctrl, TAlign::alClient);
        break;
    case 3:
        ctrl->resize(g.Width, ctrl->height());
        Set_Align(ctrl, TAlign::alLeft);
        break;
    default:
        Set_Align(ctrl, TAlign::alNone);
        ctrl->setGeometry(g.Left, g.Top, g.Width, g.Height);
        return;
    }
    // A child docked in its parent is laid out across it by the docking; a window is not.
    if (narrow_to_parent && kind != 3 && ctrl->isWindow() && ctrl->parentWidget())
        ctrl->resize(ctrl->parentWidget()->width() - 5, ctrl->height());
}

void Apply_Form_Geometry(QWidget* ctrl)
{
    if (!ctrl) return;
    Apply_Stored_Geometry(ctrl, Kind_Geometry(u"FORM"_s), true);
    Apply_Color_Column(ctrl, u"FORMCOLOR"_s);
}

void Apply_Add_Data_Panel_Geometry(QWidget* ctrl)
{
    if (!ctrl) return;
    Apply_Stored_Geometry(ctrl, Kind_Geometry(u"ADDDATAPANEL"_s), true);
    Apply_Color_Column(ctrl, u"ADDDATAPANELCOLOR"_s);
}

void Apply_Grid_Geometry(TDBGrid* grid, QWidget* parent)
{
    if (!grid) return;
    Put_On(grid, parent);
    TFont_List fonts;
    Load_Font_File(Get_Ini(u"General"_s, u"Font_File"_s), fonts);
    const int code = Kind_Int(u"CODECFONT"_s);
    // Negative codes use the first font. With three fonts, codes 0 to 2 find one; code 3 is not
    // below the count, so the grid keeps its font and the error at the end reports it.
    const int index = code > 0 ? code : 0;
    QPalette p = grid->palette();
    const QVariant color = Kind_Query().FieldByName(u"FORMCOLOR"_s).Value();
    if (!color.isNull()) p.setColor(QPalette::Base, To_QColor(color.toInt()));
    const bool font_found = index < fonts.Count();
    if (font_found) {
        const TFont_Desc& desc = *fonts.Object(index);
        grid->setFont(To_QFont(desc));
        p.setColor(QPalette::Text, To_QColor(desc.Color));
    }
    grid->setPalette(p);
    Apply_Stored_Geometry(grid, Kind_Geometry(u"GRID"_s), false);
    // Raised last, so that the grid already has its parent, colour and place when the caller gets
    // the error.
    if (!font_found && fonts.Count() > 0)
        throw EDrxError(u"Grid font %1 is beyond the %2 fonts of the font file"_s.arg(code).arg(fonts.Count()));
}

void Apply_Ctrl_Grid_Geometry(TDBCtrlGrid* grid, QWidget* parent)
{
    if (!grid) return;
    Put_On(grid, parent);
    Apply_Stored_Geometry(grid, Kind_Geometry(u"GRID"_s), true);
    grid->show();
    const int panel_height = Kind_Int(u"GRD_PANEL_HEIGHT"_s);
    // Keeps a stored 0 out of the division. The height is the one after placement and the
    // remainder is dropped: 400 pixels with a panel height of 90 give 4 rows.
    if (panel_height > 0) {
        grid->Set_RowCount(grid->height() / panel_height);
        grid->Set_PanelHeight(panel_height);
    }
}

void Apply_Grid_Panel_Geometry(QWidget* container, QWidget* parent)
{
    if (!container) return;
    Put_On(container, parent);
    Apply_Stored_Geometry(container, Kind_Geometry(u"GRID"_s), false);
    const QList<QWidget*> children = Direct_Children(container);
    if (children.isEmpty()) return;
    // The row panel is known only by its position among the children, so a widget put on the
    // container ahead of it would be sized instead.
    QWidget* row_panel = children.first();
    row_panel->resize(row_panel->width(), Kind_Int(u"GRD_PANEL_HEIGHT"_s));
    Set_Align(row_panel, TAlign::alTop);
}

// Moves the shared dm_Kind to another kind; values still needed from the previous row have to be
// taken before the call.
void Open_Kind(int kind)
{
    if (!dm_Kind) throw EDrxError(u"Screen layout: the kind module dm_Kind does not exist"_s);
    dm_Kind->ExecQryKind(kind);
}

// Open_Kind comes first because each placement reads its row. The panel is put on the window
// before it gets its geometry, since position and docking are relative to the parent.
void Setup_Kind_Form(int kind, QWidget* window, QWidget* add_data_panel, TDBGrid* grid)
{
    Open_Kind(kind);
    Apply_Form_Geometry(window);
    Apply_Grid_Geometry(grid, window);
    if (add_data_panel) {
        Put_On(add_data_panel, window);
        Apply_Add_Data_Panel_Geometry(add_data_panel);
    }
}

void Set_Dock_Site(QWidget* w, bool dock_site)
{
    if (w) w->setProperty(Dock_Site_Property, dock_site);
}

bool Is_Dock_Site(const QWidget* w)
{
    return w && w->property(Dock_Site_Property).toBool();
}

TDesign_ScrollBox::TDesign_ScrollBox(QWidget* parent) : TScrollBox(parent) {}

TScrollBox* Create_Design_ScrollBox(QWidget* parent, bool is_grid)
{
    auto* box = new TDesign_ScrollBox(Client_Of(parent));
    // Names the latest surface only, and turns null by itself when that box is deleted.
    Design_Scroll_Box = box;
    Set_Align(box, TAlign::alClient);
    Set_Dock_Site(box, true);
    box->OnDockOver = is_grid ? Ev_DesignScrollBoxDockOver_Grid : Ev_DesignScrollBoxDockOver_Detailes;
    Set_Widget_Event(box, TWidget_Event::OnClick, Notify_Of(Ev_YYY));
    // A child added to a parent that is already on screen stays hidden until it is shown.
    box->show();
    return box;
}

// The surface has to exist before the container is placed, as the container becomes its child and
// is positioned within it.
void Setup_Design_Ctrl_Grid_Form(int kind, QWidget* window, QWidget* container)
{
    Set_Dock_Site(window, true);
    Open_Kind(kind);
    Apply_Form_Geometry(window);
    TScrollBox* surface = Create_Design_ScrollBox(window, true);
    Apply_Grid_Panel_Geometry(container, surface);
    if (container) Set_Widget_Event(container, TWidget_Event::OnDblClick, Notify_Of(Ev_YYY));
}

// Makes up to two surfaces, one on the window for the grid and then one on the add-data panel; the
// later one is what Design_Scroll_Box names afterwards. The panel keeps the parent it has.
void Setup_Design_Grid_Form(int kind, QWidget* window, QWidget* add_data_panel, TDBGrid* grid)
{
    Set_Dock_Site(window, true);
    Open_Kind(kind);
    Apply_Form_Geometry(window);
    TScrollBox* surface = Create_Design_ScrollBox(window, true);
    Apply_Grid_Geometry(grid, surface);
    if (grid) {
        // One set of design hooks per grid: the previous set goes with its holder.
        delete grid->findChild<QObject*>(Design_Hooks_Name, Qt::FindDirectChildrenOnly);
        // Both connections use this object as their context, so deleting it ends them together;
        // otherwise a second setup would run each click twice.
        auto* hooks = new QObject(grid);
        hooks->setObjectName(Design_Hooks_Name);
        // Copied here and captured by value: a handler installed later reaches this grid only
        // through another setup.
        const TEv_Event cell_click = Ev_DBGrid1CellClick;
        const TNotify_Event dbl_click = Notify_Of(Ev_YYY);
        QObject::connect(grid, &TDBGrid::Cell_Click, hooks, [grid, cell_click](int column) {
            if (cell_click) Run_Guarded([&] { cell_click(grid, {column}); });
        });
        QObject::connect(grid, &TDBGrid::Dbl_Click, hooks, [grid, dbl_click] {
            if (dbl_click) Run_Guarded([&] { dbl_click(grid); });
        });
    }
    if (add_data_panel) {
        Apply_Add_Data_Panel_Geometry(add_data_panel);
        Create_Design_ScrollBox(add_data_panel, true);
    }
}

// With designing false only the drag mode differs; the drag kind, the click handlers and the fixed
// label size are set just the same.
void Set_Ctrls_Design_Handlers(QWidget* container, bool designing)
{
    const TNotify_Event click = Notify_Of(Ev_YYY);
    const TNotify_Event lookup_mouse_up = Notify_Of(Ev_MouseForDbLookup);
    for (QWidget* w : Direct_Children(container)) {
        if (!Designer_Moves(w)) continue;
        Set_Drag_Kind(w, TDrag_Kind::dkDock);
        if (qobject_cast<TDBLookupComboBox*>(w)) Set_Widget_Event(w, TWidget_Event::OnMouseUp, lookup_mouse_up);
        else Set_Click(w, click);
        Set_Drag_Mode(w, designing ? TDrag_Mode::dmAutomatic : TDrag_Mode::dmManual);
        if (qobject_cast<TPanel*>(w) && !qobject_cast<TPn_Tbl*>(w))
            Set_Widget_Event(w, TWidget_Event::OnMouseUp, {});
        // A label that sizes itself would go back to the extent of its text and lose the size
        // given to it in the design.
        if (auto* label = qobject_cast<TLabel*>(w)) label->Set_Auto_Size(false);
    }
}

// Covers the class that Set_Ctrls_Design_Handlers passes over, so a designed container needs both
// calls.
void Set_DbEdit_Click_Handlers(QWidget* container)
{
    const TNotify_Event click = Notify_Of(Ev_XXX);
    for (QWidget* w : Direct_Children(container))
        if (qobject_cast<TMyDbEdit*>(w)) Set_Widget_Event(w, TWidget_Event::OnClick, click);
}

void Show_Grid_Pair(QWidget* ctrl, QWidget* grid)
{
    if (ctrl) ctrl->show();
    if (grid) {
        grid->show();
        grid->setEnabled(true);
    }
}

void Show_Grid_Triple(QWidget* first, QWidget* second, QWidget* third)
{
    if (first) first->show();
    if (second) {
        second->show();
        second->raise();
    }
    if (third) {
        third->show();
        third->setEnabled(true);
    }
}

// Measures the visible controls, docks the container at the bottom if it overlaps the grid, then
// lets the grid fill the rest if the two still meet.
void Show_Entry_Container(QWidget* container, QWidget* grid)
{
    if (!container) return;
    const QList<QWidget*> children = Direct_Children(container);
    QRect used;
    // isHidden asks for the control's own flag, so controls count even while the container is not
    // on screen yet.
    for (const QWidget* w : children)
        if (!w->isHidden()) used |= w->geometry();
    if (used.isNull()) {
        container->hide();
        return;
    }
    container->show();
    // The two rectangles can be compared only when both widgets have the same parent.
    if (!grid || grid->parentWidget() != container->parentWidget() || grid->isHidden()) return;
    if (!Ctrls_Overlap(container->geometry(), grid->geometry())) return;
    // The controls move up to the strip's top, keeping their places among themselves.
    const int margin = 4;
    // Controls spanning 40 to 99 give a shift of 36 and end up at 4 to 63. Hidden controls move
    // along with the others; docked ones are left to their alignment.
    const int shift = used.top() - margin;
    if (shift > 0) {
        for (QWidget* w : children)
            if (Align_Of(w) == TAlign::alNone) w->move(w->x(), w->y() - shift);
        used.translate(0, -shift);
    }
    // The height taken by borders and margins, added so that the inner area can hold the controls
    // in full.
    const int frame = container->height() - container->contentsRect().height();
    // Sets the limit for the strip: a parent 600 high allows 480, leaving the grid 120; one 200
    // high allows 100, as half is then more than the 80 left after 120.
    const int parent_height = container->parentWidget()->contentsRect().height();
    // QRect::bottom() is the last row inside, hence the + 1: controls ending at 63 need 64, plus
    // the margin of 4 and the frame.
    int height = std::max(used.bottom() + 1, 0) + frame + margin;
    // The grid keeps room for a few rows.
    if (parent_height > 0) height = std::min(height, std::max(parent_height / 2, parent_height - 120));
    Set_Align(container, TAlign::alBottom);
    container->resize(container->width(), height);
    if (Ctrls_Overlap(container->geometry(), grid->geometry())) Set_Align(grid, TAlign::alClient);
}
