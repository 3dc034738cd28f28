#pragma once

// The geometry of the windows, grids and panels built from a kind, read from the kind's ZUKIND
// row loaded in dm_Kind->QryKind; the design surfaces (scroll boxes that are dock sites); and
// the switch of a container's controls into and out of design mode.
//
// Placing on a scroll box places on its Content(), and a scroll box's controls are those of
// its content.

#include "dictionary/engine/ctrl_rules.h"
#include "foundation/forms/form_handlers.h"
#include "foundation/widgets/std_controls.h"

#include <QPointer>

class QWidget;
class TDBCtrlGrid;
class TDBGrid;

// The stored form of a widget's placement, from its alignment and its geometry.
TStored_Geometry Get_Ctrl_Geometry(const QWidget* ctrl);

// A stored placement (Geometry_Kind) on a widget: 0 the four numbers, no alignment; 1 the
// height, docked to the top; 2 filling the parent; 3 the width, docked to the left; 4 the
// height, docked to the bottom. With narrow_to_parent, a window with a parent then takes the
// parent's width less 5 in kinds 1, 2 and 4 (a child widget is laid out across its parent by
// the docking).
void Apply_Stored_Geometry(QWidget* ctrl, const TStored_Geometry& g, bool narrow_to_parent);

// The window (or panel) placement FORMTOP..FORMHEIGHT; a panel or a window then takes
// FORMCOLOR.
void Apply_Form_Geometry(QWidget* ctrl);
// The same from ADDDATAPANELTOP..ADDDATAPANELHEIGHT and ADDDATAPANELCOLOR.
void Apply_Add_Data_Panel_Geometry(QWidget* ctrl);
// The grid goes on the parent, takes FORMCOLOR as its colour and the font of CODECFONT (0 when
// not above 0) from the font file of INI General/Font_File, then GRIDTOP..GRIDHEIGHT. A code
// beyond the fonts read raises EDrxError after the placement; without fonts the grid keeps its
// font.
void Apply_Grid_Geometry(TDBGrid* grid, QWidget* parent);
// The panel grid goes on the parent with the grid placement (narrowed as a window), is shown,
// and with GRD_PANEL_HEIGHT above 0 shows its height / GRD_PANEL_HEIGHT rows of that height.
void Apply_Ctrl_Grid_Geometry(TDBCtrlGrid* grid, QWidget* parent);
// The container goes on the parent with the grid placement; its first child widget (the row
// panel) gets the height GRD_PANEL_HEIGHT, docked to the top.
void Apply_Grid_Panel_Geometry(QWidget* container, QWidget* parent);

// Loads the kind into dm_Kind (its ZUKIND row and its fields in GRIDP, FIELDID order); raises
// EDrxError without dm_Kind.
void Open_Kind(int kind);
// Open_Kind, the window's geometry, the grid's with the window as parent, and the add-data
// panel put on the window with its geometry. A null grid or panel is left out.
void Setup_Kind_Form(int kind, QWidget* window, QWidget* add_data_panel, TDBGrid* grid);

// Whether the designer may dock controls onto the widget.
void Set_Dock_Site(QWidget* w, bool dock_site);
bool Is_Dock_Site(const QWidget* w);

// A design surface: a scroll box that is a dock site, with the engine's dock-over handler of
// its kind (sender the box; the arguments are the designer's).
class TDesign_ScrollBox : public TScrollBox {
    Q_OBJECT
public:
    explicit TDesign_ScrollBox(QWidget* parent = nullptr);
    TEv_Event OnDockOver;
};

// The design surface made last; null once it is gone.
extern QPointer<TScrollBox> Design_Scroll_Box;

// A new design surface filling the parent (owned by it), kept in Design_Scroll_Box: dock-over
// Ev_DesignScrollBoxDockOver_Grid when is_grid, else Ev_DesignScrollBoxDockOver_Detailes;
// click Ev_YYY. The handlers are those installed now.
TScrollBox* Create_Design_ScrollBox(QWidget* parent, bool is_grid);
// The window becomes a dock site; Open_Kind; the window's geometry; a grid design surface on
// the window holding the container with the grid-panel placement; the container's double click
// Ev_YYY.
void Setup_Design_Ctrl_Grid_Form(int kind, QWidget* window, QWidget* container);
// The window becomes a dock site; Open_Kind; the window's geometry; a grid design surface on
// the window holding the grid (cell click Ev_DBGrid1CellClick with the column, double click
// Ev_YYY); the add-data panel's geometry and a grid design surface on it.
void Setup_Design_Grid_Form(int kind, QWidget* window, QWidget* add_data_panel, TDBGrid* grid);

// Each direct child of the container of a class the designer moves (buttons, panels, radio
// groups and check boxes, masked and select edits, data edits but the hidden TMyDbEdit, combo
// boxes, labels, pickers) gets drag kind dock, the click Ev_YYY (a lookup combo box: its mouse
// release Ev_MouseForDbLookup) and drag mode automatic while designing, manual otherwise. A
// panel other than a table panel loses its mouse-release handler; labels stop sizing
// themselves. Other controls are left alone.
void Set_Ctrls_Design_Handlers(QWidget* container, bool designing);
// Each direct TMyDbEdit child gets the click Ev_XXX.
void Set_DbEdit_Click_Handlers(QWidget* container);

// Both shown, the grid enabled.
void Show_Grid_Pair(QWidget* ctrl, QWidget* grid);
// All three shown, the third enabled, the second brought to the front.
void Show_Grid_Triple(QWidget* first, QWidget* second, QWidget* third);
// An entry container beside its grid (the grid's sub-table buttons, its fields) as the user
// meets it: hidden while it holds no visible control; else shown and never over the grid: one
// that would cover it is docked below it at the height of its controls, moved up to its top
// (leaving the grid 120 pixels or half the parent), and a grid it still covers fills the rest.
void Show_Entry_Container(QWidget* container, QWidget* grid);
