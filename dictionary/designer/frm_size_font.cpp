/*
 * Runs a dialog that reads the alignment, bounds, colour and font of a widget and writes them back
 * when OK is pressed. Showing it makes Resolve_Target turn TheSender into a kind, a target and
 * sometimes a panel grid, and the later steps branch on that shared result. TheSender and the grid
 * values therefore have to be set before the dialog is shown. Alignment travels as an item number
 * of Allign_Items, and Show_Bounds refills the four bound edits for the chosen item. BtOkClick
 * checks the bound edits before it changes a widget.
 */
#include "dictionary/designer/frm_size_font.h"

#include "dictionary/designer/layout_ctrls.h"
#include "dictionary/designer/size_dialog_parts.h"
#include "dictionary/ui/control_factory.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// The switch has no default label, so a compiler that warns about unhandled enum values can point
// here when TAlign grows. Keep it the mirror of Align_Of_Dock, since FormShow reads an alignment
// through this one and BtOkClick writes it through the other.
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

// Undoes Dock_Of: alClient becomes Client there, and Client becomes alClient here.
TAlign Align_Of_Dock(TDock dock)
{
    switch (dock) {
    case TDock::Top: return TAlign::alTop;
    case TDock::Bottom: return TAlign::alBottom;
    case TDock::Left: return TAlign::alLeft;
    case TDock::Right: return TAlign::alRight;
    case TDock::Client: return TAlign::alClient;
    case TDock::None: break;
    }
    return TAlign::alNone;
}

// The scroll box whose content the widget lies on directly; null when none.
TScrollBox* Scroll_Box_Holding(const QWidget* w)
{
    QWidget* content = w ? w->parentWidget() : nullptr;
    // Climbs past widgets in between to the nearest scroll box and decides there. A grid lying in
    // a panel inside the box gives null, because its parent is that panel and not the box's
    // Content().
    for (QWidget* p = content ? content->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* box = qobject_cast<TScrollBox*>(p)) return box->Content() == content ? box : nullptr;
    }
    return nullptr;
}

QWidget* First_Child_Widget(const QWidget* w)
{
    if (!w) return nullptr;
    // Children that are not widgets, such as layouts, are skipped. The order is that of Qt's child
    // list, which raise() and lower() can change, so Row_Panel depends on the row panel staying
    // the first widget in it.
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) return cw;
    return nullptr;
}

}  // namespace

TFrmSizeFont::TFrmSizeFont(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"FrmSizeFont"_s);
    setWindowTitle(u"Size & Color"_s);
    setModal(true);
    resize(420, 400);

    StatusBar1 = New_Base_Status_Bar(this);

    LbTop = New_Label(this, u"LbTop"_s, u"Top"_s, {16, 16});
    EdtTop = New_Edit(this, u"EdtTop"_s, {80, 12, 80, 21});
    LbLeft = New_Label(this, u"LbLeft"_s, u"Left"_s, {16, 44});
    EdtLeft = New_Edit(this, u"EdtLeft"_s, {80, 40, 80, 21});
    LbWIDth = New_Label(this, u"LbWIDth"_s, u"WIDth"_s, {16, 72});
    EdtWIDth = New_Edit(this, u"EdtWIDth"_s, {80, 68, 80, 21});
    LbHeight = New_Label(this, u"LbHeight"_s, u"Height"_s, {16, 100});
    EdtHeight = New_Edit(this, u"EdtHeight"_s, {80, 96, 80, 21});

    LbColor = New_Label(this, u"LbColor"_s, u"Color"_s, {200, 16});
    PnColor = Named(new TPanel(this), u"PnColor"_s);
    PnColor->setGeometry(260, 10, 140, 25);
    // The panel serves as a colour button: eventFilter turns a left click on it into PnColorClick.
    PnColor->installEventFilter(this);
    Lb_Allign = New_Label(this, u"Lb_Allign"_s, u"Allign"_s, {200, 44});
    Cmb_Allign = Named(new QComboBox(this), u"Cmb_Allign"_s);
    Cmb_Allign->setGeometry(260, 40, 140, 21);
    lb_font = New_Label(this, u"lb_font"_s, u"Font"_s, {200, 72});
    CmbxGetFont = Named(new QComboBox(this), u"CmbxGetFont"_s);
    CmbxGetFont->setGeometry(260, 68, 140, 21);

    Grp_CTRL_Def = Named(new QGroupBox(u"CTRL GRID  Definitions "_s, this), u"Grp_CTRL_Def"_s);
    Grp_CTRL_Def->setGeometry(10, 130, 400, 150);
    Lb_Panel_Height = New_Label(Grp_CTRL_Def, u"Lb_Panel_Height"_s, u"Panel Height"_s, {10, 28});
    Edt_Panel_Height = Named(new TMaskEdit(Grp_CTRL_Def), u"Edt_Panel_Height"_s);
    Edt_Panel_Height->setGeometry(120, 24, 80, 21);
    Lb_Color_Fld = New_Label(Grp_CTRL_Def, u"Lb_Color_Fld"_s, u"Color by Field"_s, {10, 60});
    Cmbx_Color_Fld = Named(new QComboBox(Grp_CTRL_Def), u"Cmbx_Color_Fld"_s);
    Cmbx_Color_Fld->setEditable(true);
    Cmbx_Color_Fld->setGeometry(120, 56, 200, 21);
    Lb_Color_Table = New_Label(Grp_CTRL_Def, u"Lb_Color_Table"_s, u" Color Table"_s, {10, 92});
    Lb_Select_Color_Table = New_Label(Grp_CTRL_Def, u"Lb_Select_Color_Table"_s, u"(Empty)"_s, {210, 92});
    Select_Color_Table = Named(new TSlctAdo(Grp_CTRL_Def, Lb_Select_Color_Table), u"Select_Color_Table"_s);
    Select_Color_Table->setGeometry(120, 88, 80, 21);
    // The condition leaves out negative table numbers; 0 still passes.
    Select_Color_Table->Sel_Sql = {
        u"Select TABLEID as CODE,TABLEDESCRIPTION as TRN_TABLE from ZUTBLDEF Where TABLEID>-1"_s};
    // Starts with AND, so it fits only behind a statement that already has a Where clause, as
    // Sel_Sql has.
    Select_Color_Table->Loc_Sql = u"AND TABLEID="_s;
    Select_Color_Table->Sel_Code_FNAME = u"CODE"_s;
    Select_Color_Table->Sel_Desc_FNAME = u"TRN_TABLE"_s;
    Select_Color_Table->Sel_Str_Code = false;
    Select_Color_Table->Sel_Accept_Not_Found = false;
    Select_Color_Table->Sel_DATAbaseNAME = Main_Db_Name;
    Select_Color_Table->DLabel = Lb_Select_Color_Table;
    Select_Color_Table->OnDblClick = [this](QObject* sender) {
        Run_Guarded([this, sender] { Select_Color_Table->Do_Select(sender); });
    };
    Select_Color_Table->OnExit = [this](QObject* sender) {
        Run_Guarded([this, sender] { Select_Color_Table->Do_Tran(sender); });
    };
    Edt_Panel_Height->OnExit = [this](QObject*) { Run_Guarded([this] { Edt_Panel_HeightExit(); }); };

    const TOk_Cancel buttons = New_Ok_Cancel(this, 300, 310);
    BtOk = buttons.Ok;
    BtCancel = buttons.Cancel;

    const auto changed = [this] { Local_changes = true; };
    // The casts give the list one element type; without them the mixed pointer types would not
    // compile.
    for (QLineEdit* edit : {EdtTop, EdtLeft, EdtWIDth, EdtHeight, static_cast<QLineEdit*>(Edt_Panel_Height),
                            static_cast<QLineEdit*>(Select_Color_Table)})
        connect(edit, &QLineEdit::textChanged, this, changed);
    connect(Cmbx_Color_Fld, &QComboBox::currentTextChanged, this, changed);
    // Qt emits activated only when the user picks an item, so filling the list and setting its
    // index in FormShow does not run this handler. FormShow calls Show_Bounds itself for that
    // reason.
    connect(Cmb_Allign, &QComboBox::activated, this, [this] { Run_Guarded([this] { Cmb_AllignChange(); }); });
    connect(BtOk, &QPushButton::clicked, this, [this] { Run_Guarded([this] { BtOkClick(); }); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { Run_Guarded([this] { BtCancelClick(); }); });

    Timer1 = New_Clock_Timer(this, [this] { Timer1Timer(); });

    // Comes after the widgets are built and their change handlers connected. Clearing
    // Local_changes afterwards drops a mark that a text change during the setup may have left.
    Setup_Form_Safe(this);
    // FormCreate
    Local_changes = false;
}

TFrmSizeFont::~TFrmSizeFont() = default;

bool TFrmSizeFont::event(QEvent* event)
{
    // The form handlers run before QDialog sees the event, and the event is still passed on, so
    // Qt's own handling of it takes place too.
    Dispatch_Show_Activate(event, [this] { FormShow(); }, [this] { FormActivate(); });
    return QDialog::event(event);
}

bool TFrmSizeFont::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast to QMouseEvent, which is valid only for mouse events. A
    // left release on the panel is consumed here; everything else goes to QDialog.
    if (watched == PnColor && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Run_Guarded([this] { PnColorClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSizeFont::FormActivate()
{
    // Shows the clock at once instead of leaving it until the next tick of Timer1.
    Timer1Timer();
}

void TFrmSizeFont::Timer1Timer()
{
    Show_Status_Clock(StatusBar1);
}

// The order is top, left, height, width, with height before width. All four are bool, so swapped
// arguments would compile without complaint.
void TFrmSizeFont::Enable_Edit(bool top, bool left, bool height, bool width)
{
    LbTop->setEnabled(top);
    EdtTop->setEnabled(top);
    LbLeft->setEnabled(left);
    EdtLeft->setEnabled(left);
    LbHeight->setEnabled(height);
    EdtHeight->setEnabled(height);
    LbWIDth->setEnabled(width);
    EdtWIDth->setEnabled(width);
}

// Describes the clicked widget and its parent in a TSender_Place, lets Size_Target_Of pick the
// kind, and then sets the widgets that kind works on. The old result is cleared first, so without
// a sender the kind is None and both pointers are null.
void TFrmSizeFont::Resolve_Target()
{
    kind_ = TSize_Target::None;
    target_ = nullptr;
    panel_grid_ = nullptr;
    QWidget* sender = TheSender.data();
    if (!sender) return;
    TSender_Place place;
    place.Name = sender->objectName();
    place.Is_Data_Grid = qobject_cast<TDBGrid*>(sender) != nullptr;
    place.Is_Scroll_Box = qobject_cast<TScrollBox*>(sender) != nullptr;
    // Whatever is neither a data grid nor a scroll box counts as a panel here; its real class is
    // not tested.
    place.Is_Panel = !place.Is_Data_Grid && !place.Is_Scroll_Box;
    QWidget* parent = sender->parentWidget();
    if (parent) {
        if (qobject_cast<TTabSheet*>(parent)) place.Parent = TParent_Kind::Tab_Sheet;
        else if (qobject_cast<TPanel*>(parent)) place.Parent = TParent_Kind::Panel;
        else if (parent->isWindow()) place.Parent = TParent_Kind::Form;
        // True when the grandparent carries a panel grid's name, which means the parent is a row
        // panel. The test is made on the object name and not on the class.
        place.Parent_In_Panel_Grid = parent->parentWidget() && Is_Panel_Grid_Name(parent->parentWidget()->objectName());
    }
    kind_ = Size_Target_Of(place);
    switch (kind_) {
    case TSize_Target::Panel_Grid:
        target_ = sender;
        panel_grid_ = sender;
        break;
    case TSize_Target::Data_Grid: target_ = sender; break;
    case TSize_Target::Panel_Scroll_Box: {
        // The target is normally the panel around the box. When that panel is a page panel on a
        // tab sheet, the page control takes its place, so alignment and bounds then apply to the
        // whole page control.
        target_ = parent;
        auto* sheet = qobject_cast<TTabSheet*>(parent->parentWidget());
        if (Is_Page_Panel_Name(parent->objectName()) && sheet && sheet->Page_Control()) target_ = sheet->Page_Control();
        break;
    }
    case TSize_Target::Row_Scroll_Box:
        // Bounds belong to the row panel, while colour and the grid definitions belong to the
        // panel grid one level up, so both are kept.
        target_ = parent;
        panel_grid_ = parent->parentWidget();
        break;
    case TSize_Target::Sheet_Scroll_Box: {
        // This kind must come only with a tab sheet as parent, since the cast result is used
        // without a null test. The page control is preferred, and the sheet stands in when it has
        // none.
        auto* sheet = qobject_cast<TTabSheet*>(parent);
        target_ = sheet->Page_Control() ? static_cast<QWidget*>(sheet->Page_Control()) : sheet;
        break;
    }
    case TSize_Target::Form_Scroll_Box: target_ = parent; break;
    case TSize_Target::None: break;
    }
}

// For a row's scroll box the row panel is the target itself. Otherwise it is the first child
// widget of the panel grid, and null for kinds that have no panel grid or when the grid has no
// child widget.
QWidget* TFrmSizeFont::Row_Panel() const
{
    if (kind_ == TSize_Target::Row_Scroll_Box) return target_.data();
    return First_Child_Widget(panel_grid_.data());
}

// Fills the group from the values the caller placed in GRD_Color_Tbl, Grd_Color_Fld and
// Grd_Panel_Height, and lists the field names of KindId.
void TFrmSizeFont::Fill_Ctrl_Grid_Def()
{
    Grp_CTRL_Def->show();
    Cmbx_Color_Fld->clear();
    TDRXQVQuery q;
    q.Name = u"Qry_Color_Fld"_s;
    q.SQL.SetText(u"Select * from ZUKNFLDDEF  Where KINDID=:KINDID"_s);
    q.ParamByName(u"KINDID"_s).SetAsInteger(KindId);
    q.Open();
    for (; !q.Eof(); q.Next()) Cmbx_Color_Fld->addItem(Trim_Right(q.FieldByName(u"FIELDNAME"_s).AsString()));
    Select_Color_Table->setText(QString::number(GRD_Color_Tbl));
    // Setting the text from code is no exit from the edit, so the lookup that OnExit would do is
    // called directly.
    Select_Color_Table->Do_Tran(Select_Color_Table);
    // Has to follow the filling of the list, because Qt selects the first item added to an empty
    // combo box and would overwrite the text. As the box is editable, a stored name that is not in
    // the list still shows.
    Cmbx_Color_Fld->setEditText(Grd_Color_Fld);
    Edt_Panel_Height->setText(QString::number(Grd_Panel_Height));
}

// Takes an item number of the alignment list and lets Bounds_Edits_For decide the four texts and
// which edits are enabled. It works from the target's present geometry, so numbers typed earlier
// are replaced when another alignment is chosen. Without a target an empty rectangle is used.
void TFrmSizeFont::Show_Bounds(int item)
{
    QWidget* target = target_.data();
    const TBounds_Edits e = Bounds_Edits_For(item, target ? target->geometry() : QRect());
    EdtTop->setText(e.Top);
    EdtLeft->setText(e.Left);
    EdtHeight->setText(e.Height);
    EdtWIDth->setText(e.Width);
    Enable_Edit(e.Top_On, e.Left_On, e.Height_On, e.Width_On);
}

// Puts every switchable part back to its starting state first, because the same dialog may be
// shown again for another kind of target. Then it resolves the target and fills what that kind
// uses.
void TFrmSizeFont::FormShow()
{
    lb_font->setEnabled(false);
    CmbxGetFont->setEnabled(false);
    Edt_Panel_Height->setEnabled(true);
    Lb_Panel_Height->setEnabled(true);
    Cmb_Allign->setEnabled(true);
    Lb_Allign->setEnabled(true);
    Grp_CTRL_Def->hide();
    Cmb_Allign->clear();
    // Added in the order of Allign_Items, so the combo index can be used directly as the item
    // number in Show_Bounds and BtOkClick.
    for (const TAllign_Item& item : Allign_Items()) Cmb_Allign->addItem(Translate(item.Text));

    Resolve_Target();
    QWidget* target = target_.data();
    switch (kind_) {
    case TSize_Target::Panel_Grid:
        PnColor->Set_Color(Ctrl_Color_Of(target));
        Fill_Ctrl_Grid_Def();
        break;
    case TSize_Target::Data_Grid:
        CmbxGetFont->setEnabled(true);
        lb_font->setEnabled(true);
        Load_Font_Items(fonts_, CmbxGetFont);
        // With an empty font file nothing is selected, and BtOkClick then leaves the font alone.
        if (fonts_.Count() > 0) CmbxGetFont->setCurrentIndex(Ctrl_Font_Index(target, fonts_));
        PnColor->Set_Color(Ctrl_Color_Of(target));
        break;
    case TSize_Target::Row_Scroll_Box:
        PnColor->Set_Color(Ctrl_Color_Of(panel_grid_.data()));
        Fill_Ctrl_Grid_Def();
        // Must follow Fill_Ctrl_Grid_Def, which writes the stored height. For a row panel the
        // height is taken from EdtHeight, so this edit is set to 0 and locked.
        Edt_Panel_Height->setText(u"0"_s);
        Edt_Panel_Height->setEnabled(false);
        Lb_Panel_Height->setEnabled(false);
        break;
    case TSize_Target::Panel_Scroll_Box:
    case TSize_Target::Form_Scroll_Box:
        PnColor->Set_Color(Ctrl_Color_Of(TheSender->parentWidget()));
        break;
    case TSize_Target::Sheet_Scroll_Box:
    case TSize_Target::None: break;
    }
    if (!target) return;
    // The row panel's height is entered as a top-aligned control's.
    const int item = kind_ == TSize_Target::Row_Scroll_Box ? 1 : Allign_Item_Of(Dock_Of(Align_Of(target)));
    Cmb_Allign->setCurrentIndex(item);
    Show_Bounds(item);
    if (kind_ == TSize_Target::Row_Scroll_Box) {
        // The row panel keeps the item chosen above; only its bounds can be edited.
        Cmb_Allign->setEnabled(false);
        Lb_Allign->setEnabled(false);
    }
}

void TFrmSizeFont::Cmb_AllignChange()
{
    Show_Bounds(Cmb_Allign->currentIndex());
    Local_changes = true;
}

void TFrmSizeFont::Edt_Panel_HeightExit()
{
    // Showing the message or moving the focus back can make the edit lose focus again, which would
    // call this method a second time. The flag ends that inner call, and the scope guard resets it
    // on each way out.
    if (exiting_) return;
    exiting_ = true;
    const auto done = qScopeGuard([this] { exiting_ = false; });
    int height = 0;
    if (!Panel_Height_Of(Edt_Panel_Height->Text(), height)) {
        Show_Or_Log_Msg(Translate(u"Invalid Number"_s));
        Edt_Panel_Height->setFocus();
        return;
    }
    if (kind_ != TSize_Target::Panel_Grid) return;
    if (QWidget* row = Row_Panel()) row->resize(row->width(), height);
}

// Changes only the sample panel; the chosen colour reaches the real controls through Apply_Colors
// when OK is pressed.
void TFrmSizeFont::PnColorClick()
{
    QColor color = PnColor->Color();
    if (!Choose_Layout_Color(this, color)) return;
    PnColor->Set_Color(color);
    Local_changes = true;
}

// Spreads the colour over the widgets that are seen as one area. For a row's scroll box it colours
// the whole panel grid, not the single row, and a tab sheet's box gets no colour.
void TFrmSizeFont::Apply_Colors()
{
    const QColor color = PnColor->Color();
    QWidget* sender = TheSender.data();
    switch (kind_) {
    case TSize_Target::Panel_Grid:
    case TSize_Target::Row_Scroll_Box: Set_Ctrl_Color(panel_grid_.data(), color); break;
    case TSize_Target::Data_Grid: {
        Set_Ctrl_Color(sender, color);
        QWidget* parent = sender->parentWidget();
        // A grid takes the panel around it along, whether it lies on the panel directly or in a
        // scroll box whose parent is the panel.
        if (qobject_cast<TPanel*>(parent)) {
            Set_Ctrl_Color(parent, color);
        } else if (TScrollBox* box = Scroll_Box_Holding(sender)) {
            if (qobject_cast<TPanel*>(box->parentWidget())) Set_Ctrl_Color(box->parentWidget(), color);
        }
        break;
    }
    case TSize_Target::Panel_Scroll_Box: {
        // Goes through the sender because target_ may be the page control here, while the colour
        // belongs to the panel.
        Set_Ctrl_Color(sender->parentWidget(), color);
        auto* box = qobject_cast<TScrollBox*>(sender);
        for (QObject* child : box->Content()->children())
            if (auto* grid = qobject_cast<TDBGrid*>(child)) Set_Ctrl_Color(grid, color);
        break;
    }
    case TSize_Target::Form_Scroll_Box: Set_Ctrl_Color(target_.data(), color); break;
    case TSize_Target::Sheet_Scroll_Box:
    case TSize_Target::None: break;
    }
}

void TFrmSizeFont::BtOkClick()
{
    // Every enabled bound edit must hold a whole number; the dialog stays open on the first that does not.
    const TBounds_Edits edits{.Top = EdtTop->text(), .Left = EdtLeft->text(), .Height = EdtHeight->text(),
                              .Width = EdtWIDth->text(), .Top_On = EdtTop->isEnabled(),
                              .Left_On = EdtLeft->isEnabled(), .Height_On = EdtHeight->isEnabled(),
                              .Width_On = EdtWIDth->isEnabled()};
    QLineEdit* bad = nullptr;
    switch (First_Bad_Bound(edits)) {
    case TBound_Edit::Top: bad = EdtTop; break;
    case TBound_Edit::Left: bad = EdtLeft; break;
    case TBound_Edit::Width: bad = EdtWIDth; break;
    case TBound_Edit::Height: bad = EdtHeight; break;
    case TBound_Edit::None: break;
    }
    if (bad) {
        Show_Or_Log_Msg(Translate(u"Invalid Number"_s));
        bad->setFocus();
        return;
    }

    // Reset for every kind, so after OK on anything but a panel grid or a row the caller reads 0,
    // an empty name and 0.
    GRD_Color_Tbl = 0;
    Grd_Color_Fld.clear();
    Grd_Panel_Height = 0;
    QWidget* target = target_.data();
    Apply_Colors();
    switch (kind_) {
    case TSize_Target::Panel_Grid:
    case TSize_Target::Row_Scroll_Box: {
        // A panel grid has its own row height edit, while for a row panel the height is one of the
        // four bounds.
        const QString& text = kind_ == TSize_Target::Panel_Grid ? Edt_Panel_Height->Text() : EdtHeight->text();
        QWidget* row = Row_Panel();
        if (row) row->resize(row->width(), Whole_Or(text, Default_Panel_Height));
        GRD_Color_Tbl = Whole_Or(Select_Color_Table->Text(), Default_Color_Table);
        Grd_Color_Fld = Cmbx_Color_Fld->currentText();
        // Read back from the widget because resize() keeps to its minimum and maximum size, so the
        // height may differ from the one typed.
        Grd_Panel_Height = row ? row->height() : 0;
        break;
    }
    case TSize_Target::Data_Grid: {
        const int font = CmbxGetFont->currentIndex();
        // The index is -1 when no font is selected, and the grid then keeps its font.
        if (font >= 0 && font < fonts_.Count()) Apply_Font_Desc(target, *fonts_.Object(font));
        break;
    }
    default: break;
    }
    if (target) {
        const int item = Cmb_Allign->currentIndex();
        // The alignment is set before the geometry, so that the layout at the end works with the
        // new alignment and the new size together.
        if (item >= 0) Set_Align(target, Align_Of_Dock(Dock_Of_Allign_Item(item)));
        QRect r = target->geometry();
        // moveTop and moveLeft shift the rectangle and keep its size, where setTop would change
        // the height. With top 20 and height 50, an entry of 35 gives top 35 and still height 50.
        // A text that is no whole number keeps the current value.
        r.moveTop(Whole_Or(EdtTop->text(), r.top()));
        r.moveLeft(Whole_Or(EdtLeft->text(), r.left()));
        r.setWidth(Whole_Or(EdtWIDth->text(), r.width()));
        r.setHeight(Whole_Or(EdtHeight->text(), r.height()));
        target->setGeometry(r);
        // An aligned control takes its place in its container again.
        if (Align_Of(target) != TAlign::alNone && target->parentWidget()) Align_Children(target->parentWidget());
    }
    accept();
}

void TFrmSizeFont::BtCancelClick()
{
    // Cleared before the dialog closes, so code that looks at the flag after CANCEL finds no
    // changes.
    Local_changes = false;
    reject();
}
