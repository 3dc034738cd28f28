/*
 * Runs the window in which the grid, values and details screens of one table are laid out by hand.
 * Model holds the state of the design, and Follow_Model copies it to the buttons and to the drag
 * filter after a step has changed it. The design buttons let builder functions fill the regions
 * Pn1, Pn2, Pn3 and MyPage; the user then drags controls or snaps them to a grid step. A confirm
 * reads places, fonts and captions back from the live widgets and stores them before the regions
 * are cleared, while a cancel just clears. Open_Designer creates the layout module, then the
 * window, runs it modally and frees both in reverse order.
 */
#include "dictionary/designer/frm_design_screen.h"

#include "dictionary/designer/frm_get_size_font.h"
#include "dictionary/designer/frm_size_font.h"
#include "dictionary/ui/ctrl_handlers.h"

#include "dictionary/engine/ctrl_rules.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_tables.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/ui/code_table_grid.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/grid_drawing.h"
#include "dictionary/ui/kind_panels.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/ui/panel_ctrls.h"
#include "dictionary/ui/screen_layout.h"
#include "dictionary/ui/tbl_grids.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/debug_query.h"
#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/dm_kind.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/db_select.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_datetimepicker.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>

#include <algorithm>

using namespace Qt::StringLiterals;

// The one open designer, set by its constructor and cleared by its destructor. The hooks and
// Open_Designer test it, so null means that no design is running.
QPointer<TFrmDesignScreen> FrmDesignScreen;

// ---- the drag surface ----

// Stands for the platform's drag and dock on the design surfaces: in drag mode a control
// follows the mouse and lands on the surface under the pointer; a press and release without a
// drag passes on as the control's click.
class TDesign_Drag_Filter : public QObject {
public:
    // The window is the filter's QObject parent and frees it, so owner_ stays valid as long as the
    // filter can get events.
    explicit TDesign_Drag_Filter(TFrmDesignScreen* owner) : QObject(owner), owner_(owner) {}

    // Follow_Model sets this from the model. It is read at the press, so a drag already under way
    // goes on to its release even if the mode changes.
    bool Drag_Mode = true;

    // The control (a direct child of a surface's content) that a widget belongs to.
    QWidget* Design_Ctrl_Of(QWidget* w) const
    {
        // Climbs from the widget that got the event to the nearest ancestor whose parent is a
        // surface's content. A click on the inner edit of a composite control thus yields the
        // composite, and a widget outside the surfaces yields null.
        for (QWidget* c = w; c; c = c->parentWidget()) {
            QWidget* parent = c->parentWidget();
            if (parent && Is_Surface_Content(parent)) return c;
        }
        return nullptr;
    }

    // Mouse events go to the innermost widget, so a control's inner widgets need the filter as
    // well. Children made after this call have none until Hook runs again.
    void Hook(QWidget* ctrl)
    {
        // Follow_Model brings the same controls here again and again. Taking the filter off first
        // keeps it installed once per widget.
        ctrl->removeEventFilter(this);
        ctrl->installEventFilter(this);
        for (QWidget* child : ctrl->findChildren<QWidget*>()) {
            child->removeEventFilter(this);
            child->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt does not support exceptions that leave an event handler, so they end here as a
        // message; the event then goes on to the control.
        try {
            return Filter(watched, event);
        } catch (...) {
            Show_Or_Log_Msg(u"Design drag: "_s + Current_Exception_Log_Text());
            return false;
        }
    }

private:
    bool Is_Surface_Content(QWidget* w) const
    {
        // The surface list is built anew at each call, so a region that was cleared or rebuilt
        // leaves no stale pointer here.
        for (QWidget* surface : owner_->Design_Surfaces())
            if (Client_Of_Surface(surface) == w) return true;
        return false;
    }

    static QWidget* Client_Of_Surface(QWidget* surface)
    {
        // The controls of a scroll box are children of its content widget, not of the box, so
        // parents and positions must refer to the content.
        if (auto* box = qobject_cast<TScrollBox*>(surface)) return box->Content();
        return surface;
    }

    // The visible part of a surface, for a scroll box its viewport.
    static QWidget* Visible_Part(QWidget* surface)
    {
        if (auto* box = qobject_cast<TScrollBox*>(surface)) return box->viewport();
        return surface;
    }

    // The surface under the pointer, the dragged control left out.
    QWidget* Surface_At(const QPoint& global, QWidget* dragged) const
    {
        // The dragged control lies under the pointer, and childAt would find it and with it its
        // old surface. While it is transparent for the mouse, childAt looks through it; the
        // attribute then gets its former value back.
        const bool transparent = dragged->testAttribute(Qt::WA_TransparentForMouseEvents);
        dragged->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        QWidget* under = owner_->childAt(owner_->mapFromGlobal(global));
        dragged->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
        // The search goes from the deepest widget upward, so with nested surfaces the innermost
        // wins. The viewport counts too, because a content smaller than its box leaves an area
        // where only the viewport is hit.
        const QList<QWidget*> surfaces = owner_->Design_Surfaces();
        for (QWidget* w = under; w; w = w->parentWidget())
            for (QWidget* surface : surfaces)
                if (w == surface || w == Visible_Part(surface) || w == Client_Of_Surface(surface)) return surface;
        return nullptr;
    }

    // The press remembers the control, moves shift it and the release lands it. False lets the
    // control see the event itself, true keeps the event from it.
    bool Filter(QObject* watched, QEvent* event)
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (type == QEvent::MouseButtonPress) {
            // Each press starts afresh, so a drag whose release did not arrive here cannot carry
            // over to the next control.
            ctrl_ = nullptr;
            dragging_ = false;
            if (!Drag_Mode || mouse->button() != Qt::LeftButton) return false;
            QWidget* ctrl = Design_Ctrl_Of(w);
            // Only a control whose drag mode is dmAutomatic can be dragged; the mode is set on the
            // control, apart from Drag_Mode of the filter.
            if (!ctrl || Drag_Mode_Of(ctrl) != TDrag_Mode::dmAutomatic) return false;
            ctrl_ = ctrl;
            start_ = global;
            start_pos_ = ctrl->pos();
            return false;
        }
        // Also ends the drag when the control was freed after the press, as ctrl_ is then null.
        if (!ctrl_) return false;
        if (type == QEvent::MouseMove) {
            if (!(mouse->buttons() & Qt::LeftButton)) return false;
            // Small jitters remain a click. With a drag distance of 10, a move of 6 right and 3
            // down (9) does nothing and 6 and 4 (10) starts the drag. Once started, the test is
            // skipped, so the control can also be brought back close to its start.
            if (!dragging_ && (global - start_).manhattanLength() < QApplication::startDragDistance()) return false;
            dragging_ = true;
            // Reckoned from the press, not from the last move, so skipped events add no error. A
            // control at (40, 20), pressed at (300, 200) with the pointer now at (325, 190), goes
            // to (65, 10).
            ctrl_->move(start_pos_ + (global - start_));
            return true;
        }
        // Release.
        QPointer<QWidget> ctrl = ctrl_;
        // The state is cleared before the landing, since the dock handler below runs outside code
        // and must not find a drag still open.
        ctrl_ = nullptr;
        if (!dragging_) return false;
        dragging_ = false;
        QWidget* target = Surface_At(global, ctrl);
        if (!target) {
            // Dropped outside the surfaces: the control returns to its place and the model is not
            // marked as changed.
            ctrl->move(start_pos_);
            return true;
        }
        QWidget* client = Client_Of_Surface(target);
        if (ctrl->parentWidget() != client) {
            // The place must be worked out before the change of parent: setParent moves a widget
            // to (0, 0) of the new parent and hides it. This is also why move and show follow it.
            const QPoint top_left = client->mapFromGlobal(ctrl->mapToGlobal(QPoint(0, 0)));
            ctrl->setParent(client);
            ctrl->move(top_left);
            ctrl->show();
        }
        // A surface with a dock handler of its own is told through that handler; for the others
        // the change is marked in the model here.
        if (auto* design = qobject_cast<TDesign_ScrollBox*>(target); design && design->OnDockOver)
            design->OnDockOver(design, {});
        else
            owner_->Model.Raise_Change();
        return true;
    }

    TFrmDesignScreen* owner_;
    // A QPointer, because a region can be cleared, and its controls freed, between press and
    // release.
    QPointer<QWidget> ctrl_;
    bool dragging_ = false;
    // start_ is the pointer in global coordinates, start_pos_ the control's place in its parent.
    // Only differences of global points are added to start_pos_, so the two systems do not mix.
    QPoint start_;
    QPoint start_pos_;
};

// ---- the window ----

namespace {

// The font code of a control: the last font of the list that gives the control's font and
// text colour; 0 when none does.
int Font_Code_Of(const QWidget* ctrl, const TFont_List& fonts)
{
    // Without a font file there is no font 0 either: the control keeps the default font (-1),
    // which the screens can build again.
    if (fonts.Count() == 0) return -1;
    const QFont f = ctrl->font();
    // The Active group is named so that the colour compared does not depend on whether the window
    // has the focus or the control is disabled.
    const QColor text = ctrl->palette().color(QPalette::Active, QPalette::WindowText);
    int found = 0;
    for (int i = 0; i < fonts.Count(); ++i) {
        const TFont_Desc& desc = *fonts.Object(i);
        const QFont g = To_QFont(desc);
        // Both sizes are compared because a QFont is set by points or by pixels and gives -1 for
        // the other one.
        const bool same = g.pointSize() == f.pointSize() && g.pixelSize() == f.pixelSize() && g.bold() == f.bold()
                          && g.italic() == f.italic() && g.underline() == f.underline()
                          && g.strikeOut() == f.strikeOut() && g.fixedPitch() == f.fixedPitch()
                          && To_QColor(desc.Color) == text;
        // There is no break, so the last match wins: with matches at 2 and 5 the result is 5.
        if (same) found = i;
    }
    return found;
}

TDesign_Direction Direction_Of(const QWidget* ctrl)
{
    // Without this attribute the direction is inherited. It is stored as Parent, so that the
    // control is not tied to the direction its parent happens to have now.
    if (!ctrl->testAttribute(Qt::WA_SetLayoutDirection)) return TDesign_Direction::Parent;
    return ctrl->layoutDirection() == Qt::RightToLeft ? TDesign_Direction::Right_To_Left
                                                      : TDesign_Direction::Left_To_Right;
}

QString Caption_Of(const QWidget* ctrl)
{
    // QAbstractButton covers push buttons and check boxes alike. Controls of other classes than
    // these four give an empty caption.
    if (auto* b = qobject_cast<const QAbstractButton*>(ctrl)) return b->text();
    if (auto* p = qobject_cast<const TPanel*>(ctrl)) return p->Caption();
    if (auto* g = qobject_cast<const QGroupBox*>(ctrl)) return g->title();
    if (auto* l = qobject_cast<const QLabel*>(ctrl)) return l->text();
    return QString();
}

// The classes the store knows, in the order they are tried; true when the class has a caption.
std::optional<bool> Stored_Class(const QWidget* w)
{
    // The answer has three values: true for stored with a caption, false for stored without one,
    // and no value for a control that Get_Ctrl_Design_Info leaves out of the store.
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const TPanel*>(w) || qobject_cast<const QGroupBox*>(w)
        || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QLabel*>(w))
        return true;
    // Must stay before the next test, which would otherwise answer for a TMyDbEdit that also
    // passes as one of its classes.
    if (qobject_cast<const TMyDbEdit*>(w)) return std::nullopt;
    if (qobject_cast<const TDBEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const TMaskEdit*>(w)
        || qobject_cast<const TDateTimePicker*>(w) || qobject_cast<const TZU_DATETIMEPICKER*>(w))
        return false;
    return std::nullopt;
}

// Direct children only: the inner widgets of a composite control are placed by the control and
// have no design of their own. A null surface gives an empty list.
QList<QWidget*> Ctrls_Of(QWidget* surface)
{
    QWidget* client = surface;
    if (auto* box = qobject_cast<TScrollBox*>(surface)) client = box->Content();
    return client ? client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>();
}

int Color_Code_Of(const QWidget* w)
{
    const QColor c = w->palette().color(w->backgroundRole());
    // Packs red into the lowest byte and blue into the highest: red 255, green 128, blue 0 gives
    // 255 + 128 * 256 = 33023. QRgb has red and blue the other way round.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The stored form of a widget's placement (its alignment decides what it holds).
TGeometry Stored_Geometry_Of(const QWidget* w)
{
    const TStored_Geometry g = Get_Ctrl_Geometry(w);
    // The order here is top, left, width, height, while the TDesign_Bounds filled in Griding take
    // left first.
    return TGeometry{g.Top, g.Left, g.Width, g.Height};
}

// Reads the current record of QryTblDef, so the query must already stand on the designer's table.
// The text is trimmed and put in upper case because the callers compare it with literals such as
// "DB TABLE".
QString Def_Type()
{
    if (!Dm_Values) throw EDrxError(u"Designer: the dictionary module Dm_Values does not exist"_s);
    return Trim_Both(Field_Text(Dm_Values->QryTblDef, u"TABLETYPE"_s)).toUpper();
}

}  // namespace

// Returns a reference, so other code can assign the binder once for all designers. While it is
// empty, BtDesignClick leaves the QBF button unbound.
std::function<void(QPushButton*, TDRXQVQuery*, const QString&, int)>& TFrmDesignScreen::Qbf_Binder()
{
    static std::function<void(QPushButton*, TDRXQVQuery*, const QString&, int)> binder;
    return binder;
}

// Builds the controls and reads nothing of the table: Open_Designer sets TheTABLEID, Db_Id and the
// SQL text after construction, so work that needs them belongs in FormShow or later.
TFrmDesignScreen::TFrmDesignScreen(QWidget* parent) : Tform1(parent)
{
    // FormCreate.
    setObjectName(u"FrmDesignScreen"_s);
    setWindowTitle(u"Design Screen"_s);
    resize(900, 640);
    drag_filter_ = new TDesign_Drag_Filter(this);

    Pn_Buttons = New_Aligned_Panel(Panel1, u"Pn_Buttons"_s, TAlign::alTop);
    Pn_Buttons->resize(Pn_Buttons->width(), 100);
    BtDesign = New_Button(Pn_Buttons, u"BtDesign"_s, u"Design Table/SQL"_s,
                          {8, 8, 140, 25}, [this] { BtDesignClick(); });
    BtDesignValues = New_Button(Pn_Buttons, u"BtDesignValues"_s, u"Design Values"_s,
                                {8, 38, 140, 25}, [this] { BtDesignValuesClick(); });
    BtDesignDetails = New_Button(Pn_Buttons, u"BtDesignDetails"_s, u"Design Update/Details"_s,
                                 {156, 8, 170, 25}, [this] { BtDesignDetailsClick(); });
    BtConfirmGrIDDesign = New_Button(Pn_Buttons, u"BtConfirmGrIDDesign"_s, u"Confirm Grid Design"_s,
                                     {334, 8, 140, 25}, [this] { BtConfirmGrIDDesignClick(); });
    BtCancelGrIDDesign = New_Button(Pn_Buttons, u"BtCancelGrIDDesign"_s, u"Cancel Design Grid"_s,
                                    {334, 38, 140, 25}, [this] { BtCancelGrIDDesignClick(); });
    BtConfirmDetailsDesign = New_Button(Pn_Buttons, u"BtConfirmDetailsDesign"_s, u"Confirm Details Design"_s,
                                        {156, 38, 170, 25}, [this] { BtConfirmDetailsDesignClick(); });
    BtCancelDesignUpdate = New_Button(Pn_Buttons, u"BtCancelDesignUpdate"_s, u"Cancel Design Update/Details"_s,
                                      {156, 68, 170, 25}, [this] { BtCancelDesignUpdateClick(); });
    // Widens the button when its caption needs more: a size hint of 190 gives 206, while one of
    // 150 gives 166 and 170 stays.
    BtCancelDesignUpdate->resize(std::max(170, BtCancelDesignUpdate->sizeHint().width() + 16), 25);
    BtDragResize = New_Button(Pn_Buttons, u"BtDragResize"_s, u"Drag Mode"_s,
                              {482, 8, 100, 25}, [this] { BtDragResizeClick(); });
    Qbf_design = new QPushButton(u"QBF"_s, Pn_Buttons);
    Qbf_design->setObjectName(u"Qbf_design"_s);
    Qbf_design->setGeometry(482, 38, 100, 25);
    // It has no click handler here. Qbf_Binder connects it in BtDesignClick, and the model decides
    // when it shows.
    Qbf_design->hide();

    Pn_Griding = new TPanel(Pn_Buttons);
    Pn_Griding->setObjectName(u"Pn_Griding"_s);
    Pn_Griding->setGeometry(590, 4, 200, 90);
    // Each row: its caption, the label with the up-down's position, the up-down.
    New_Label(Pn_Griding, u"Lb_V_Caption"_s, u"Vertical"_s, {8, 8});
    Lb_V_Grid = new TLabel(Pn_Griding);
    Lb_V_Grid->setObjectName(u"Lb_V_Grid"_s);
    Lb_V_Grid->move(80, 8);
    UD_V_Grid = new QSpinBox(Pn_Griding);
    UD_V_Grid->setObjectName(u"UD_V_Grid"_s);
    UD_V_Grid->setRange(0, 100);
    UD_V_Grid->setGeometry(110, 4, 60, 22);
    New_Label(Pn_Griding, u"Lb_H_Caption"_s, u"Horizontal"_s, {8, 36});
    lb_H_Grid = new TLabel(Pn_Griding);
    lb_H_Grid->setObjectName(u"lb_H_Grid"_s);
    lb_H_Grid->move(80, 36);
    UD_H_GRID = new QSpinBox(Pn_Griding);
    UD_H_GRID->setObjectName(u"UD_H_GRID"_s);
    UD_H_GRID->setRange(0, 100);
    UD_H_GRID->setGeometry(110, 32, 60, 22);
    Bt_Allign = New_Button(Pn_Griding, u"Bt_Allign"_s, u"Align"_s, {8, 60, 112, 25}, [this] { Bt_AllignClick(); });
    ZU_PIC_BTN1 = New_Button(Pn_Buttons, u"ZU_PIC_BTN1"_s, u"Exit"_s, {800, 8, 75, 25}, [this] { BTN_EXITClick(); });
    ZU_PIC_BTN1->Btn_Kind = u"Exit"_s;

    Main_Panel = New_Aligned_Panel(Panel1, u"Main_Panel"_s, TAlign::alClient);
    Pn1 = New_Aligned_Panel(Main_Panel, u"Pn1"_s, TAlign::alClient);
    Pn3 = New_Aligned_Panel(Main_Panel, u"Pn3"_s, TAlign::alBottom);
    Pn3->resize(Pn3->width(), 120);
    Pn2 = New_Aligned_Panel(Main_Panel, u"Pn2"_s, TAlign::alClient);
    MyPage = new TPageControl(Main_Panel);
    MyPage->setObjectName(u"MyPage"_s);
    Set_Align(MyPage, TAlign::alBottom);
    // At home this panel is a child of the window. For a panel grid design it moves into Pn1, and
    // it must be out again before the children of Pn1 are freed.
    MyCtrlGrid_To_Design = new TPanel(this);
    MyCtrlGrid_To_Design->setObjectName(u"MyCtrlGrid_To_Design"_s);
    Panel0 = new TPanel(MyCtrlGrid_To_Design);
    Panel0->setObjectName(u"Panel0"_s);
    for (QWidget* w : {static_cast<QWidget*>(Pn1), static_cast<QWidget*>(Pn2), static_cast<QWidget*>(Pn3),
                       static_cast<QWidget*>(MyPage), static_cast<QWidget*>(MyCtrlGrid_To_Design)})
        w->hide();

    // The spin box drives the step and its label. valueChanged comes only when the value differs
    // from the old one, so FormShow sets both itself too.
    connect(UD_V_Grid, &QSpinBox::valueChanged, this, [this](int v) {
        Vertical_Grid = v;
        Lb_V_Grid->Set_Caption(QString::number(v));
    });
    connect(UD_H_GRID, &QSpinBox::valueChanged, this, [this](int v) {
        Horizontal_Grid = v;
        lb_H_Grid->Set_Caption(QString::number(v));
    });
    FrmDesignScreen = this;
    Setup_Form_Safe(this);
}

TFrmDesignScreen::~TFrmDesignScreen()
{
    Free_Line_Lists();
    // The design grid and the controls built on the regions go before the query they show.
    Clear_Region(Pn1);
    Clear_Region(Pn2);
    Clear_Region(Pn3);
    // Clear_Region has made the grid a child of the window again. Left to the base class, it would
    // be freed after the members design_source_ and design_query_ and so outlive the query it
    // shows.
    delete design_grid_.data();
    if (FrmDesignScreen == this) FrmDesignScreen = nullptr;
}

TDBGrid* TFrmDesignScreen::Design_Grid() const
{
    return design_grid_;
}

// Show events can come more than once in a window's life, but FormShow would start the model again
// and hide the regions. The flag is set before the call, so a show event raised from within does
// not enter it twice.
void TFrmDesignScreen::showEvent(QShowEvent* event)
{
    Tform1::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    Run_Guarded([this] { FormShow(); });
}

// Activation comes again each time the window regains the focus, for instance after a dialog
// closes, so FormActivate must bear being repeated in the middle of a design.
bool TFrmDesignScreen::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) Run_Guarded([this] { FormActivate(); });
    return Tform1::event(event);
}

void TFrmDesignScreen::FormShow()
{
    Horizontal_Grid = Grid_Step_From_Ini(Get_Ini(u"General"_s, u"Horizontal_Grid"_s));
    Vertical_Grid = Grid_Step_From_Ini(Get_Ini(u"General"_s, u"Vertical_Grid"_s));
    // The up-downs' positions are the steps: a step beyond their range snaps by what they show;
    // one below 1 (missing, not a number) moves nothing.
    const int h = std::clamp(Horizontal_Grid, 0, UD_H_GRID->maximum());
    // A step of 250 becomes 100 and one of -3 becomes 0.
    const int v = std::clamp(Vertical_Grid, 0, UD_V_Grid->maximum());
    UD_V_Grid->setValue(v);
    UD_H_GRID->setValue(h);
    // Needed when the spin box already held the value: for -3 from the settings, v is 0, a box at
    // 0 sends no signal, and the field would stay at -3.
    Vertical_Grid = v;
    Horizontal_Grid = h;
    Lb_V_Grid->Set_Caption(QString::number(v));
    lb_H_Grid->Set_Caption(QString::number(h));
    Detailes_Mode = false;
    FormActivate();
    // FormActivate has to run before this, since it puts the table's type into the model, from
    // where it is taken again here.
    Model.Start(Model.Table_Type(), Sql_text_for_design);
    Follow_Model();
    Pn1->hide();
    Pn2->hide();
    Pn3->hide();
    // Comes last: the hides above would otherwise take away the regions of the design it builds.
    if (Model.Starts_Grid_Design_At_Show()) BtDesignClick();
}

void TFrmDesignScreen::FormActivate()
{
    Tform1::FormActivate();
    if (!Dm_Values) return;
    // Reads the definition again at each activation and places QryTblDef on this table, which
    // Def_Type below relies on.
    Dm_Values->ExecQryTblDef_ToDesign(TheTABLEID);
    Debug_Show_Query(Dm_Values->QryTblDef);
    const QString type = Def_Type();
    if (type != Model.Table_Type()) {
        const TDesigner_State state = Model.State();
        // Restarted only while idle, because a new start in the middle of a design would drop its
        // state.
        if (state == TDesigner_State::Idle) Model.Start(type, Sql_text_for_design);
    }
    Follow_Model();
}

// The one place where the model's state reaches the widgets. Code that changes the state or builds
// controls has to call it afterwards, or the buttons and the drag filter lag behind.
void TFrmDesignScreen::Follow_Model()
{
    const TDesigner_Buttons b = Model.Buttons();
    BtDesign->setVisible(b.Design_Visible);
    BtDesign->setEnabled(b.Design_Enabled);
    BtDesignValues->setVisible(b.Design_Values_Visible);
    BtDesignValues->setEnabled(b.Design_Values_Enabled);
    BtDesignDetails->setVisible(b.Design_Details_Visible);
    BtDesignDetails->setEnabled(b.Design_Details_Enabled);
    BtConfirmGrIDDesign->setVisible(b.Confirm_Grid_Visible);
    BtConfirmGrIDDesign->setEnabled(b.Confirm_Grid_Enabled);
    BtCancelGrIDDesign->setVisible(b.Cancel_Grid_Visible);
    BtCancelGrIDDesign->setEnabled(b.Cancel_Grid_Enabled);
    BtConfirmDetailsDesign->setVisible(b.Confirm_Details_Visible);
    BtConfirmDetailsDesign->setEnabled(b.Confirm_Details_Enabled);
    BtCancelDesignUpdate->setVisible(b.Cancel_Details_Visible);
    BtCancelDesignUpdate->setEnabled(b.Cancel_Details_Visible);
    BtDragResize->setEnabled(b.Drag_Resize_Enabled);
    BtDragResize->setText(b.Drag_Resize_Caption);
    Qbf_design->setVisible(b.Qbf_Visible);
    Enable_Griding(b.Griding_Enabled);
    drag_filter_->Drag_Mode = Model.Drag_Mode();
    // Controls built since the last call have no filter yet and could not be dragged without this.
    Hook_Surfaces();
}

void TFrmDesignScreen::Enable_Griding(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(Bt_Allign), static_cast<QWidget*>(UD_H_GRID),
                       static_cast<QWidget*>(UD_V_Grid), static_cast<QWidget*>(Lb_V_Grid),
                       static_cast<QWidget*>(lb_H_Grid)})
        w->setEnabled(enabled);
}

void TFrmDesignScreen::Do_Hide_All()
{
    for (QWidget* w : {static_cast<QWidget*>(Pn1), static_cast<QWidget*>(Pn2), static_cast<QWidget*>(Pn3),
                       static_cast<QWidget*>(Panel0), static_cast<QWidget*>(MyCtrlGrid_To_Design),
                       static_cast<QWidget*>(MyPage)})
        w->hide();
}

// Empties a region by freeing its children. Widgets that belong to the window and may have been
// placed inside are first moved out, so a new widget of that sort must be added to the moves here.
void TFrmDesignScreen::Clear_Region(QWidget* region)
{
    if (!region) return;
    if (design_grid_ && region->isAncestorOf(design_grid_)) {
        // The grid is the designer's own: it leaves the region, it is not freed with it.
        design_grid_->hide();
        design_grid_->setParent(this);
    }
    if (MyCtrlGrid_To_Design->parentWidget() != this && region->isAncestorOf(MyCtrlGrid_To_Design)) {
        MyCtrlGrid_To_Design->hide();
        MyCtrlGrid_To_Design->setParent(this);
    }
    // The regions are the window's: one the grid builder placed inside another goes back to its
    // place, not with the other's children.
    for (QWidget* own : {static_cast<QWidget*>(Pn1), static_cast<QWidget*>(Pn2), static_cast<QWidget*>(Pn3),
                         static_cast<QWidget*>(MyPage)})
        if (own != region && region->isAncestorOf(own)) {
            own->hide();
            own->setParent(Main_Panel);
        }
    // Must stay last: what is still inside the region at this point is freed.
    Free_Child_Ctrls(region);
}

void TFrmDesignScreen::Show_Grid_Regions()
{
    Pn1->show();
    // A panel without stored placement fills the window like the grid; empty, it would only
    // hide the grid under it.
    QWidget* surface = First_Child(Pn3);
    // isVisibleTo asks whether Pn1 would show together with the window, so the answer is right
    // even before the window is on the screen.
    const bool covers_grid = Align_Of(Pn3) == TAlign::alClient && Pn1->isVisibleTo(this);
    // With alClient and Pn1 shown, an empty Pn3 is hidden, but one with a single control is shown
    // and raised over the grid. With another alignment Pn3 shows even when empty.
    Pn3->setVisible(!(covers_grid && (!surface || Ctrls_Of(surface).isEmpty())));
    if (Pn3->isVisible()) Pn3->raise();
}

bool TFrmDesignScreen::Panel_Grid_Type() const
{
    // Goes by the current record of QryTblDef, like Def_Type, but gives false instead of raising
    // when Dm_Values is missing.
    return Dm_Values && Obj_Type_Has_Grid_Panel(Dm_Values->QryTblDef.FieldByName(u"OBJECTTYPE"_s).AsInteger());
}

QWidget* TFrmDesignScreen::First_Child(QWidget* w) const
{
    if (!w) return nullptr;
    // The design grid can lie in the same region as the built panel, so it is skipped; what
    // remains first is taken as the surface with the controls.
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && c != design_grid_) return c;
    return nullptr;
}

QWidget* TFrmDesignScreen::Page_Surface(int page) const
{
    TTabSheet* sheet = MyPage->Pages(page);
    QWidget* panel = First_Child(sheet);
    if (!panel) return nullptr;
    // The designer's pages hold their controls on the page's panel itself.
    auto* box = panel->findChild<TScrollBox*>(QString(), Qt::FindDirectChildrenOnly);
    // Null when the page has no panel, otherwise the scroll box directly on the panel or the panel
    // itself. Callers must allow for null.
    return box ? static_cast<QWidget*>(box) : panel;
}

QWidget* TFrmDesignScreen::Ctrl_Grid_Surface() const
{
    QWidget* first = First_Child(MyCtrlGrid_To_Design);
    // Searches at any depth, and gives null until a panel grid has been built.
    return first ? first->findChild<TScrollBox*>() : nullptr;
}

// Lists where controls can be dropped. A box can appear twice when one region lies inside another,
// such as MyCtrlGrid_To_Design in Pn1; the searches stop at the first match and Hook can be
// repeated, so this does no harm.
QList<QWidget*> TFrmDesignScreen::Design_Surfaces() const
{
    QList<QWidget*> surfaces;
    for (QWidget* region : {static_cast<QWidget*>(Pn1), static_cast<QWidget*>(Pn2), static_cast<QWidget*>(Pn3),
                            static_cast<QWidget*>(MyPage), static_cast<QWidget*>(MyCtrlGrid_To_Design)})
        for (TScrollBox* box : region->findChildren<TScrollBox*>())
            if (Is_Dock_Site(box) || qobject_cast<TDesign_ScrollBox*>(box)) surfaces << box;
    // Pages without a scroll box are missed by the search above and are added here; the contains
    // test leaves out pages whose box is already listed.
    if (Model.State() == TDesigner_State::Details_Design)
        for (int i = 0; i < MyPage->Page_Count(); ++i)
            if (QWidget* page = Page_Surface(i); page && !surfaces.contains(page)) surfaces << page;
    return surfaces;
}

void TFrmDesignScreen::Hook_Surfaces()
{
    for (QWidget* surface : Design_Surfaces())
        for (QWidget* ctrl : Ctrls_Of(surface)) drag_filter_->Hook(ctrl);
}

void TFrmDesignScreen::Free_Line_Lists()
{
    // The entries go before the list, because after the reset there is no list left to reach them
    // through.
    Free_Info_List(code_list_.get());
    code_list_.reset();
    Free_Info_List(field_list_.get());
    field_list_.reset();
}

// ---- the designs ----

void TFrmDesignScreen::BtDesignClick()
{
    // The regions are emptied before the query is replaced below, since controls of an earlier
    // design may still show the old one.
    Clear_Region(Pn1);
    Clear_Region(Pn2);
    Clear_Region(Pn3);
    // Sets the dictionary queries to this table; Def_Type and the TABLENAME below read from them.
    Dm_Values->Filter_Queries(TheTABLEID);
    const QString type = Def_Type();
    Model.Start(type, Sql_text_for_design);
    if (Model.Has_Grid_Design()) {
        // The source points to the query, so it goes first; the other way round it would hold a
        // freed query for a moment.
        design_source_.reset();
        design_query_ = std::make_unique<TDRXQVQuery>();
        design_query_->Name = u"Design_Query"_s;
        // A number of 0 or less leaves the query on its default database.
        if (Db_Id > 0) design_query_->SetDatabaseNumber(Db_Id);
        design_source_ = std::make_unique<TDataSource>(nullptr, design_query_.get());
        const QString table_name = Trim_Both(Field_Text(Dm_Values->QryTblDef, u"TABLENAME"_s));
        const QString sql = Model.Grid_Design_Sql(table_name);
        design_query_->SQL.SetText(sql);
        // Without SQL text the builders are still called, but are told that there is no query to
        // draw on.
        const bool sql_loaded = !sql.isEmpty();
        bool built = false;
        if (Panel_Grid_Type()) {
            MyCtrlGrid_To_Design->setParent(Pn1);
            built = Design_Panel_Tbl(MyCtrlGrid_To_Design, Pn1, type == u"DB TABLE"_s && sql_loaded, QString(),
                                     *design_source_, *design_query_);
        } else {
            delete design_grid_.data();
            design_grid_ = new TDBGrid(this);
            design_grid_->setObjectName(u"Design_Grid"_s);
            built = Design_Tbl_Grid(design_grid_, Pn1, Pn3, sql_loaded, *design_source_, *design_query_);
        }
        if (built) {
            // False marks a grid design of the table; BtDesignValuesClick passes true for the
            // values design, and the confirm and cancel steps branch on that.
            Model.Enter_Grid_Design(false);
        } else if (type == u"DB TABLE"_s) {
            Do_Hide_All();
        }
    }
    // The query is null when no grid design has been made in this window yet, so a binder must
    // accept null.
    if (Qbf_Binder()) Qbf_Binder()(Qbf_design, design_query_.get(), u"T"_s, TheTABLEID);
    Follow_Model();
}

void TFrmDesignScreen::BtDesignValuesClick()
{
    Clear_Region(Pn1);
    Clear_Region(Pn2);
    Clear_Region(Pn3);
    Model.Start(Def_Type(), Sql_text_for_design);
    // A type without a values design gets its buttons set and keeps its regions empty.
    if (!Model.Has_Values_Design()) {
        Follow_Model();
        return;
    }
    delete design_grid_.data();
    design_grid_ = new TDBGrid(this);
    design_grid_->setObjectName(u"Design_Grid"_s);
    // The values design starts as one: the buttons follow even when the build raises.
    Model.Enter_Grid_Design(true);
    Follow_Model();
    Prepare_Code_Table_Grid_Design(design_grid_, Pn1, Pn3, TheTABLEID);
    // Has to follow the build, because it decides on Pn3 by its alignment and by the controls now
    // on it.
    Show_Grid_Regions();
    // The call before the build set the buttons; this one hooks the controls the build has made.
    Follow_Model();
}

void TFrmDesignScreen::BtDesignDetailsClick()
{
    // The buttons follow the state even when the build raises.
    const auto follow = qScopeGuard([this] { Follow_Model(); });
    Detailes_Mode = true;
    // The grid regions are hidden, not cleared: BtCancelDesignUpdateClick shows them again when
    // the details design ends.
    Pn1->hide();
    Pn3->hide();
    const QString type = Model.Table_Type();
    if (Model.Values_Design()) {
        TDRXQVQuery& lines = Dm_Values->QryValues;
        // Takes the current line of QryValues as the sample for the panel, so the line the query
        // stands on decides what is shown.
        const QString data = lines.FieldByName(u"DATA"_s).AsString();
        const QString description = lines.FieldByName(u"DESCRIPTION"_s).AsString();
        const int line_id = lines.FieldByName(u"LINEID"_s).AsInteger();
        Model.Enter_Details_Design();
        Show_Code_Line_Panel_Design(Pn2, TheTABLEID, line_id, description, data, code_list_, field_list_);
    } else if (type == u"DB TABLE"_s || type == u"SQL TABLE"_s || type == u"BATCH"_s) {
        Model.Enter_Details_Design();
        // Works on the query and source of the grid design made by BtDesignClick; both are null
        // when there was none.
        Design_Detail_Panel(design_query_.get(), design_source_.get(), Pn2, MyPage);
    } else {
        Model.Enter_Details_Design();
    }
    Pn2->show();
}

// Saves first and tears down after, as places, colours and fonts are read from the live widgets. A
// panel grid stores its controls and the layout of Pn1, a values design fills a
// TGrid_Layout_Values, and other grids go through Save_Grid_Layout.
void TFrmDesignScreen::BtConfirmGrIDDesignClick()
{
    if (Panel_Grid_Type() && !Model.Values_Design()) {
        if (QWidget* surface = Ctrl_Grid_Surface()) Save_Detail_Design(surface);
        Save_Grid_Layout(TheTABLEID, Pn1, nullptr, nullptr, nullptr);
        MyCtrlGrid_To_Design->hide();
        MyCtrlGrid_To_Design->setParent(this);
        Pn1->hide();
    } else {
        if (QWidget* surface = First_Child(Pn3)) Save_Detail_Design(surface);
        if (Model.Values_Design()) {
            if (!DM_TABLES) throw EDrxError(u"Designer: the layout module DM_TABLES does not exist"_s);
            TGrid_Layout_Values values;
            const auto geometry = [](const QWidget* w) { return Stored_Geometry_Of(w); };
            values.Panel = geometry(Pn3);
            values.Panel_Color = Color_Code_Of(Pn3);
            values.Window = geometry(Pn1);
            values.Window_Color = Color_Code_Of(Pn1);
            if (design_grid_) {
                values.Grid = geometry(design_grid_);
                values.Grid_Color = Color_Code_Of(design_grid_);
                // The grid's own size is the fallback. When there is a font list, the entry found
                // below replaces the whole font; without one the code is -1 and this size remains.
                values.Grid_Font.Size = design_grid_->font().pointSize();
                TFont_List fonts;
                Load_Font_File(Get_Ini(u"General"_s, u"Font_File"_s), fonts);
                const int code = Font_Code_Of(design_grid_, fonts);
                if (code >= 0 && code < fonts.Count()) values.Grid_Font = *fonts.Object(code);
                for (const TGrid_Column& c : design_grid_->Columns) {
                    // A hidden column is stored with an empty name but keeps its position in the
                    // list. The width comes from the screen, since the user may have dragged it;
                    // if the grid has no column for the field, the column's own width is used.
                    const int col = design_grid_->Column_Of_Field(c.FieldName);
                    values.Columns.push_back({c.Visible ? c.FieldName : QString(),
                                              col >= 0 ? design_grid_->columnWidth(col) : c.Width});
                }
            }
            DM_TABLES->Save_Grid_Kind_Layout(TheTABLEID, values);
        } else {
            Save_Grid_Layout(TheTABLEID, Pn1, Pn3, design_grid_, nullptr);
        }
        if (design_grid_) design_grid_->hide();
        Pn1->hide();
        Pn3->hide();
        Clear_Region(Pn3);
    }
    Clear_Region(Pn1);
    Model.Leave_Grid_Design();
    Follow_Model();
    if (!Model.Closes_After_Grid_Confirm()) {
        if (dm_Kind) dm_Kind->RefreshQryKind();
        return;
    }
    // Goes through closeEvent, so a question the model still has is asked there.
    close();
}

// Frees the widgets without reading them, so places changed since the last save are lost.
void TFrmDesignScreen::BtCancelGrIDDesignClick()
{
    if (Panel_Grid_Type() && !Model.Values_Design()) {
        MyCtrlGrid_To_Design->setParent(this);
        MyCtrlGrid_To_Design->hide();
    } else if (design_grid_) {
        design_grid_->hide();
    }
    Pn1->hide();
    Pn3->hide();
    Clear_Region(Pn1);
    Clear_Region(Pn3);
    Model.Leave_Grid_Design();
    Follow_Model();
}

void TFrmDesignScreen::BtConfirmDetailsDesignClick()
{
    if (Model.Values_Design()) {
        if (QWidget* surface = First_Child(Pn2)) Save_Detail_Design(surface);
        if (!DM_TABLES) throw EDrxError(u"Designer: the layout module DM_TABLES does not exist"_s);
        DM_TABLES->Save_Detail_Kind_Form(TheTABLEID, Stored_Geometry_Of(Pn2), Color_Code_Of(Pn2));
    } else {
        if (QWidget* surface = First_Child(Pn2)) Save_Detail_Design(surface);
        for (int i = 0; i < MyPage->Page_Count(); ++i)
            if (QWidget* surface = Page_Surface(i)) Save_Detail_Design(surface);
        // Stores the layout of the regions after the controls on Pn2 and on the pages have been
        // stored.
        Save_Detail_Layout(TheTABLEID, Pn2, Pn2, MyPage);
    }
    // Reuses the cancel as the teardown. It deletes the pages and the controls, so the saves must
    // be finished before it.
    BtCancelDesignUpdateClick();
    if (dm_Kind) dm_Kind->RefreshQryKind();
}

// Returns from the details to the grid design under them. Deleting the first page also removes it
// from MyPage, so the next one becomes page 0 and the loop ends when none is left.
void TFrmDesignScreen::BtCancelDesignUpdateClick()
{
    Detailes_Mode = false;
    Pn2->hide();
    MyPage->hide();
    Show_Grid_Regions();
    while (MyPage->count() > 0) delete MyPage->widget(0);
    Free_Line_Lists();
    Clear_Region(Pn2);
    Model.Leave_Details_Design();
    Follow_Model();
}

// Picks the surfaces of the current design and gives their controls the handlers for the mode.
// Missing surfaces enter the list as null and are skipped in the last loop.
void TFrmDesignScreen::Apply_Design_Handlers(bool drag_mode)
{
    QList<QWidget*> surfaces;
    if (Model.State() == TDesigner_State::Details_Design) {
        surfaces << First_Child(Pn2);
        for (int i = 0; i < MyPage->Page_Count(); ++i) surfaces << Page_Surface(i);
    } else if (Panel_Grid_Type() && MyCtrlGrid_To_Design->isVisible()) {
        surfaces << Ctrl_Grid_Surface();
    } else if (Pn1->isVisible()) {
        surfaces << First_Child(Pn1) << First_Child(Pn3);
    }
    for (QWidget* s : surfaces)
        if (s) Set_Ctrls_Design_Handlers(s, drag_mode);
}

void TFrmDesignScreen::BtDragResizeClick()
{
    Model.Toggle_Drag_Mode();
    // Takes the mode after the toggle, so the handlers and the drag filter, which Follow_Model
    // sets next, agree.
    Apply_Design_Handlers(Model.Drag_Mode());
    Follow_Model();
}

void TFrmDesignScreen::Bt_AllignClick()
{
    if (Model.State() == TDesigner_State::Details_Design) {
        if (!Pn2->isVisible()) return;
        Griding(First_Child(Pn2));
        // A values design has its details on Pn2 alone and uses no pages.
        if (!Model.Values_Design())
            for (int i = 0; i < MyPage->Page_Count(); ++i) Griding(Page_Surface(i));
    } else if (Panel_Grid_Type() && MyCtrlGrid_To_Design->isVisible()) {
        Griding(Ctrl_Grid_Surface());
    } else if (Pn3->isVisible()) {
        Griding(First_Child(Pn3));
    }
}

void TFrmDesignScreen::Griding(QWidget* container)
{
    // Bt_AllignClick passes surfaces that may not exist, and they are dropped here.
    if (!container) return;
    const QList<QWidget*> ctrls = Ctrls_Of(container);
    std::vector<TDesign_Bounds> bounds;
    // Entry i belongs to control i, and the loop below relies on it, so the snapping must keep
    // both order and count. Only left and top are taken back; sizes stay as they are.
    for (const QWidget* w : ctrls) bounds.push_back({w->x(), w->y(), w->width(), w->height()});
    ::Griding(bounds, Horizontal_Grid, Vertical_Grid);
    for (int i = 0; i < ctrls.size(); ++i) ctrls[i]->move(bounds[i].Left, bounds[i].Top);
    container->update();
}

// ---- the store ----

std::optional<TCtrl_Design_Info> TFrmDesignScreen::Get_Ctrl_Design_Info(QWidget* ctrl) const
{
    const std::optional<bool> has_caption = Stored_Class(ctrl);
    if (!has_caption) return std::nullopt;
    TCtrl_Design_Info info;
    // A TPn_Tbl gets its kind and field from its Information, the other controls from their object
    // name. Without Information the two keep their defaults and the control is still stored.
    if (auto* table = qobject_cast<TPn_Tbl*>(ctrl)) {
        info.Prefix = u"PN_TBL"_s;
        if (table->Information) {
            info.Kind = table->Information->KindId;
            info.Field = table->Information->FieldId;
        }
    } else {
        const std::optional<TCtrl_Name> name = Parse_Ctrl_Name(ctrl->objectName());
        // A control whose name does not parse cannot be matched to a field, so it is left out of
        // the store.
        if (!name) return std::nullopt;
        info.Prefix = name->Prefix;
        info.Kind = name->Kind_Id;
        info.Field = name->Field_Id;
    }
    // Relative to the surface's content, the same coordinates that the drag and the snapping set
    // with move.
    info.Top = ctrl->y();
    info.Left = ctrl->x();
    info.Width = ctrl->width();
    info.Height = ctrl->height();
    TFont_List fonts;
    Load_Font_File(Get_Ini(u"General"_s, u"Font_File"_s), fonts);
    info.Font = Font_Code_Of(ctrl, fonts);
    info.Direction = Direction_Of(ctrl);
    // For classes without a caption the label keeps its default, so the text typed in an edit does
    // not get into the design.
    if (*has_caption) {
        info.Label = Caption_Of(ctrl);
        if (qobject_cast<QPushButton*>(ctrl))
            info.Label = Stored_Button_Caption(info.Label, Tag_Of(ctrl));
    }
    return info;
}

void TFrmDesignScreen::Save_Detail_Design(QWidget* surface)
{
    if (!DM_TABLES) throw EDrxError(u"Designer: the layout module DM_TABLES does not exist"_s);
    // The controls are collected first and handed over in one call; those without design
    // information are passed over.
    std::vector<TCtrl_Design_Info> infos;
    for (QWidget* ctrl : Ctrls_Of(surface))
        if (std::optional<TCtrl_Design_Info> info = Get_Ctrl_Design_Info(ctrl)) infos.push_back(*info);
    Save_Design_Infos(*DM_TABLES, infos);
}

// ---- modal run and exit ----

void TFrmDesignScreen::Show_Modal()
{
    // Modality takes effect when a window is shown, so it is set before show.
    setWindowModality(Qt::ApplicationModal);
    // Open_Designer owns the window through a unique_ptr; if closing deleted it as well, it would
    // be freed twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    show();
    QEventLoop loop;
    modal_loop_ = &loop;
    // FormShow runs inside show and may already have closed the window. A quit sent before exec
    // has no effect, so the loop would then wait without end.
    if (isVisible()) loop.exec();
    // The loop lives on this stack frame, so closeEvent must not reach it after the return.
    modal_loop_ = nullptr;
}

void TFrmDesignScreen::BTN_EXITClick()
{
    close();
}

void TFrmDesignScreen::closeEvent(QCloseEvent* event)
{
    bool leave = true;
    Run_Guarded([&] {
        const QString question = Model.Exit_Question();
        // Leaves just the lambda: with nothing to ask, leave stays true and the window closes
        // without a refresh of the kinds.
        if (question.isEmpty()) return;
        if (Current_Ui_Port().Confirm(Translate(question), TUi_Buttons::Ok_Cancel, TUi_Icon::Warning)
            != TUi_Answer::Ok) {
            leave = false;
            return;
        }
        if (dm_Kind) dm_Kind->RefreshQryKind();
    });
    if (!leave) {
        // An ignored close keeps the window open, and the loop in Show_Modal goes on.
        event->ignore();
        return;
    }
    event->accept();
    // Lets exec in Show_Modal return, after which Open_Designer frees the window.
    if (modal_loop_) modal_loop_->quit();
}

void Raise_Designer_Change()
{
    if (FrmDesignScreen) FrmDesignScreen->Model.Raise_Change();
}

void Open_Designer(int table_id, int db_id, const QString& sql_text)
{
    // One designer at a time: Ctrl+D on the designer's own grid opens nothing (a second one
    // would free the layout module the first still uses).
    if (FrmDesignScreen) return;
    // The window saves through the global DM_TABLES, so the module is created before it and freed
    // after it.
    auto tables = std::make_unique<TDM_TABLES>(qApp);
    DM_TABLES = tables.get();
    auto designer = std::make_unique<TFrmDesignScreen>();
    // These must be set before Show_Modal, because FormShow already reads the table and starts the
    // model with them.
    designer->TheTABLEID = table_id;
    designer->Db_Id = db_id;
    designer->Sql_text_for_design = sql_text;
    designer->Show_Modal();
    designer.reset();
    tables.reset();
}

// The hooks look up FrmDesignScreen when they are called, not when they are installed, so this can
// run before a designer exists.
void Install_Designer_Hooks()
{
    TDesign_Hooks& hooks = Design_Hooks();
    hooks.Field_Dialog = [](QWidget* sender) {
        TFrm_Get_Size_Font dialog(FrmDesignScreen);
        dialog.TheSender = sender;
        // True needs both an accepted dialog and a real change, so pressing OK with nothing
        // altered does not count as one.
        return dialog.exec() == QDialog::Accepted && dialog.Local_changes;
    };
    hooks.Grid_Dialog = [](QWidget* sender, TGrid_Dialog_Values& values) {
        TFrmSizeFont dialog(FrmDesignScreen);
        dialog.TheSender = sender;
        dialog.KindId = values.KindId;
        dialog.GRD_Color_Tbl = values.GRD_Color_Tbl;
        dialog.Grd_Color_Fld = values.Grd_Color_Fld;
        dialog.Grd_Panel_Height = values.Grd_Panel_Height;
        const bool changed = dialog.exec() == QDialog::Accepted && dialog.Local_changes;
        // The values are copied back after a cancel too, so the caller has to go by the returned
        // flag.
        values.GRD_Color_Tbl = dialog.GRD_Color_Tbl;
        values.Grd_Color_Fld = dialog.Grd_Color_Fld;
        values.Grd_Panel_Height = dialog.Grd_Panel_Height;
        return changed;
    };
    hooks.Raise_Change = [] { Raise_Designer_Change(); };
    hooks.Raise_Grid_Changes = [] {
        if (FrmDesignScreen) FrmDesignScreen->Model.Grid_changes = true;
    };
    hooks.Raise_Detailes_Changes = [] {
        if (FrmDesignScreen) FrmDesignScreen->Model.Detailes_Changes = true;
    };
}

void Install_Designer_Factory()
{
    // The hooks are in place before the factory can open a first designer, whose dialogs and
    // change marks go through them.
    Install_Designer_Hooks();
    Set_Designer_Factory([](const TDesign_Request& r) { Open_Designer(r.TheTABLEID, r.Db_Id, r.Sql_text_for_design); });
}
