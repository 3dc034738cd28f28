/*
 * Prepares a window or container for display: it translates captions, mirrors controls where the
 * designed direction differs from Rtl_Mode, scales sizes and positions, and sets fonts, glyphs and
 * grid columns. Setup_Form is the main path. It lists the controls of one container, mirrors them,
 * then passes them to Setup_Control, which calls Setup_Form again for nested containers that
 * follow their parent's direction. A window then gets key preview and its saved placement from
 * Setup_Window. Align_Control is a narrower pass over one level without translation, and
 * Align_Child_Controls brings the layout up to date before it fits grid columns.
 */
#include "foundation/widgets/form_setup.h"

#include "foundation/config/ini_config.h"
#include "foundation/forms/form_layout.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/open_datasets.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/text/translation.h"
#include "foundation/util/app_info.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

// Shared by the placement code. Setup_Window takes a height of 0 to mean that the size is still to
// be read, so the first window set up decides the values for later ones unless something else has
// set them.
int Screen_Width = 0;
int Screen_Height = 0;

namespace {

const QString Forms_Category = u"FORMS"_s;
const QString Caption_Font_Name = u"Segoe UI Semibold"_s;
constexpr int Caption_Font_Size = 10;
const QColor Maroon(128, 0, 0);
// A menu bar with this Tag has its items translated by Translate_No_Add instead of Translate.
constexpr int No_Add_Menu_Tag = 1991;
constexpr int Fixed_Columns_Tag = 1000;  // string grids from this Tag on keep their columns

void Trace(const QString& text)
{
    Write_Log(text, Forms_Category);
}

// Runs one control's part; an error is reported as prefix + name + ",Error:" + its text.
template <typename Fn>
void Guarded(const QString& prefix, const QString& name, Fn&& fn)
{
    // The error stops here, so the loops in Mirror_Controls and Align_Control go on with the next
    // control. Whatever fn changed before it threw stays changed.
    try {
        fn();
    } catch (const std::exception& e) {
        Show_Or_Log_Msg(prefix + name + u",Error:"_s + Exception_Text(e));
    } catch (...) {
        Show_Or_Log_Msg(prefix + name + u",Error:Unknown exception"_s);
    }
}

// Widgets carry a TAlign, while calculations such as Mirrored_Side and Scaled_Size work with
// TSide. Align_For is the way back, so a value added to one switch needs its partner in the other.
TSide Side_Of(const QWidget* w)
{
    switch (Align_Of(w)) {
    case TAlign::alTop: return TSide::Top;
    case TAlign::alBottom: return TSide::Bottom;
    case TAlign::alLeft: return TSide::Left;
    case TAlign::alRight: return TSide::Right;
    case TAlign::alClient: return TSide::Client;
    case TAlign::alNone: break;
    }
    return TSide::None;
}

TAlign Align_For(TSide side)
{
    switch (side) {
    case TSide::Top: return TAlign::alTop;
    case TSide::Bottom: return TAlign::alBottom;
    case TSide::Left: return TAlign::alLeft;
    case TSide::Right: return TAlign::alRight;
    case TSide::Client: return TAlign::alClient;
    case TSide::None: break;
    }
    return TAlign::alNone;
}

// Qt sets this attribute when setLayoutDirection is called on the widget itself; without it the
// widget inherits its direction. The answer decides whether Setup_Or_Caption descends into a
// container.
bool Follows_Parent_Direction(const QWidget* w)
{
    return !w->testAttribute(Qt::WA_SetLayoutDirection);
}

// An explicit call, so from here on the widget no longer inherits and Follows_Parent_Direction
// answers false for it.
void Set_Direction_From_Rtl_Mode(QWidget* w)
{
    w->setLayoutDirection(Rtl_Mode ? Qt::RightToLeft : Qt::LeftToRight);
}

// The caption of the kinds that have one: a window's title, a panel's, group box's or tab
// sheet's caption, a button's or label's text. Empty for the others.
QString Caption_Of(const QWidget* w)
{
    // Asked first, so that a panel or group box that is a window of its own gives its window title
    // and not its caption.
    if (w->isWindow()) return w->windowTitle();
    if (auto* x = qobject_cast<const TPanel*>(w)) return x->Caption();
    if (auto* x = qobject_cast<const QGroupBox*>(w)) return x->title();
    if (auto* x = qobject_cast<const TTabSheet*>(w)) return x->Caption();
    if (auto* x = qobject_cast<const QAbstractButton*>(w)) return x->text();
    if (auto* x = qobject_cast<const QLabel*>(w)) return x->text();
    return QString();
}

// The counterpart of Caption_Of, with the window again tested first. TLabel comes before the
// general QLabel test so that it takes the text through its own Set_Caption. A control of another
// kind is left unchanged without an error.
void Set_Caption_Of(QWidget* w, const QString& caption)
{
    if (w->isWindow()) w->setWindowTitle(caption);
    else if (auto* x = qobject_cast<TPanel*>(w)) x->Set_Caption(caption);
    else if (auto* x = qobject_cast<QGroupBox*>(w)) x->setTitle(caption);
    else if (auto* x = qobject_cast<TTabSheet*>(w)) x->Set_Caption(caption);
    else if (auto* x = qobject_cast<QAbstractButton*>(w)) x->setText(caption);
    else if (auto* x = qobject_cast<TLabel*>(w)) x->Set_Caption(caption);
    else if (auto* x = qobject_cast<QLabel*>(w)) x->setText(caption);
}

// The kinds that Setup_Captioned translates and puts into the caption font. Tab sheets are missing
// on purpose of the flow: their caption is translated when Setup_Or_Caption handles the sheet.
bool Is_Captioned_Kind(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const TPanel*>(w) || qobject_cast<const QGroupBox*>(w);
}

// A plain edit or a combo box (masked and data edits are kinds of their own).
bool Is_Edit_Or_Combo(const QWidget* w)
{
    // Scale_Size uses this to choose the controls whose font is scaled along with their size.
    if (qobject_cast<const QComboBox*>(w)) return true;
    return qobject_cast<const QLineEdit*>(w) && !qobject_cast<const TMaskEdit*>(w) && !qobject_cast<const TDBEdit*>(w);
}

// The widget that holds a container's controls.
QWidget* Holder_Of(QWidget* container)
{
    // The controls of a scroll box are children of its content widget, so mirroring must measure
    // that widget's width. Caption, direction and menus are still taken from the container itself.
    if (auto* box = qobject_cast<TScrollBox*>(container)) return box->Content();
    return container;
}

// The controls of a container in creation order: its child widgets, without windows, menu bars,
// the item buttons of a radio group and the tab bar of a tab control.
QList<QWidget*> Controls_Of(QWidget* holder)
{
    // Direct children go into a list of their own, so callers can walk it backwards and work on
    // the controls without depending on the live child list. Deeper levels are reached by
    // recursion in the callers that need them.
    QList<QWidget*> controls;
    const bool radio_group = qobject_cast<TRadioGroup*>(holder) != nullptr;
    const auto* tab_control = qobject_cast<TTabControl*>(holder);
    for (QObject* o : holder->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || qobject_cast<QMenuBar*>(w)) continue;
        // Radio items and the tab bar belong to their owner, which takes the translated texts
        // through Set_Item_Text and Set_Tab_Text. Listed here, they would also be mirrored and
        // scaled like free controls.
        if (radio_group && qobject_cast<QRadioButton*>(w)) continue;
        if (tab_control && w == tab_control->Tab_Bar()) continue;
        controls.append(w);
    }
    return controls;
}

// A receiver for a connection the setup makes again each time it runs: the one before goes.
QObject* Fresh_Context(QObject* owner, const QString& name)
{
    // Deleting the old context drops the connections made with it; without this a second setup
    // would make one click run the handler twice. On the first run nothing is found and deleting
    // null does nothing. As a child of owner, the new context goes when owner does.
    delete owner->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    auto* context = new QObject(owner);
    context->setObjectName(name);
    return context;
}

// Touches the left and right anchors and keeps the top and bottom ones as they are.
void Set_Anchor_Sides(QWidget* w, THorz_Anchors sides)
{
    const TAnchors old = Anchors_Of(w);
    TAnchors anchors = old;
    anchors.setFlag(akLeft, sides.Left);
    anchors.setFlag(akRight, sides.Right);
    if (anchors != old) Set_Anchors(w, anchors);
}

THorz_Anchors Anchor_Sides(const QWidget* w)
{
    const TAnchors anchors = Anchors_Of(w);
    return {.Left = anchors.testFlag(akLeft), .Right = anchors.testFlag(akRight)};
}

void Set_Side(QWidget* w, TSide side)
{
    if (Side_Of(w) != side) Set_Align(w, Align_For(side));
}

// The layout brought up to date, parents before children: a widget that is not shown hears of
// no resize until it is, so its aligned and anchored children would still sit where its old
// size put them.
void Lay_Out_Tree(QWidget* root)
{
    QList<QWidget*> children;
    bool aligned = false;
    for (QObject* o : root->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        children.append(w);
        // One child with an alignment or with other than the default anchors is enough to need the
        // pass. A container without such a child skips Align_Children, but its children are still
        // visited.
        aligned = aligned || Align_Of(w) != TAlign::alNone || Anchors_Of(w) != Default_Anchors;
    }
    if (aligned) Align_Children(root);
    for (QWidget* w : children) Lay_Out_Tree(w);
}

// Plain edits and combo boxes get a scaled font as well as a scaled size; other controls keep
// their font here. Font and size are set when they differ, which spares needless change and resize
// events.
void Scale_Size(QWidget* child, int percent)
{
    if (Is_Edit_Or_Combo(child)) {
        QFont font = child->font();
        const int size = Scaled_Edit_Font_Size(font.pointSize(), percent);
        if (size != font.pointSize()) {
            font.setPointSize(size);
            child->setFont(font);
        }
    }
    const QRect r = Scaled_Size(child->geometry(), Side_Of(child), percent);
    if (r.size() != child->size()) child->resize(r.size());
}

// Apart from Scale_Size because labels are moved but not resized: the callers skip the size step
// for a QLabel and still call this.
void Scale_Position(QWidget* child, int percent)
{
    const QRect r = Scaled_Position(child->geometry(), Side_Of(child), percent);
    if (r.topLeft() != child->pos()) child->move(r.topLeft());
}

void Set_Bold(QWidget* w)
{
    QFont font = w->font();
    font.setBold(true);
    w->setFont(font);
}

QList<int> Column_Widths(const TDBGrid& grid)
{
    QList<int> widths;
    for (const TGrid_Column& c : grid.Columns) widths.append(c.Width);
    return widths;
}

// Stops at the shorter of the two lists, so surplus widths are ignored and surplus columns keep
// theirs. This changes the column records; the callers follow with Apply_Columns.
void Set_Column_Widths(TDBGrid& grid, const QList<int>& widths)
{
    for (qsizetype i = 0; i < widths.size() && i < qsizetype(grid.Columns.size()); ++i)
        grid.Columns[size_t(i)].Width = widths[i];
}

// Mirroring of the controls, last to first, each under its own guard.
void Mirror_Controls(QWidget* holder, const QList<QWidget*>& controls, QSet<QWidget*>& edge_labels)
{
    const int width = holder->width();
    for (auto it = controls.crbegin(); it != controls.crend(); ++it) {
        QWidget* child = *it;
        Guarded(u"E1:"_s, child->objectName(), [&] {
            const TSide side = Side_Of(child);
            // An aligned control gets its place from the layout, so changing its side is enough.
            // The anchors and the position are mirrored for unaligned controls alone.
            if (side != TSide::None) {
                Set_Side(child, Mirrored_Side(side));
                return;
            }
            Set_Anchor_Sides(child, Mirrored_Anchors(Anchor_Sides(child)));
            auto* label = qobject_cast<TLabel*>(child);
            // On a label of its own size, a positive Tag is a distance used to work out its
            // mirrored place. Other controls, and labels with a Tag of 0 or less, are mirrored by
            // their rectangle.
            const int distance = Tag_Of(child);
            if (label && label->Auto_Size() && distance > 0) {
                const TLabel_Mirror mirror = Mirrored_Label_Tag(distance);
                QString caption = label->Caption();
                if (mirror.Translate) {
                    caption = Translate(caption);
                    // Setup_Captioned later compares this new Tag with Fixed_Caption_Tag to decide
                    // whether the caption goes through Translate there.
                    Set_Tag(label, mirror.Tag);
                }
                // The caption is set before the move because the label's width follows its text,
                // and the new left position is worked out from that width.
                label->Set_Caption(caption);
                label->move(Mirrored_Label_Left(width, distance, label->width()), label->y());
                edge_labels.insert(label);
            } else {
                child->move(Mirrored_Rect(child->geometry(), width).topLeft());
            }
        });
    }
}

void Setup_Status_Bar(TStatusBar* bar)
{
    // A bar with another name just has its panel texts translated. StatusBar1 has a fixed layout
    // whose panels 0 to 3 are addressed by number without asking Panel_Count, so it is expected to
    // have at least four.
    if (bar->objectName() != u"StatusBar1"_s) {
        for (int i = 0; i < bar->Panel_Count(); ++i) bar->Set_Panel_Text(i, Translate(bar->Panel_Text(i)));
        return;
    }
    QObject* context = Fresh_Context(bar, u"qv_setup_double_click"_s);
    // The handler is copied into the connection when the setup runs, and the fresh context keeps a
    // repeated setup from connecting it a second time.
    QObject::connect(bar, &TStatusBar::Double_Clicked, context, [bar, handler = Ev_Fix_loc_on_status_bar_Click] {
        Run_Guarded([&] { handler(bar, {}); });
    });
    bar->Set_Panel_Text(0, Company_Title);
    bar->Set_Panel_Width(1, 80);
    bar->Set_Panel_Width(2, 80);
    bar->Set_Panel_Text(3, Version_Text);
}

void Setup_Picture_Button(TZU_PIC_BTN* btn)
{
    if (btn->Btn_Kind.isEmpty()) return;
    QString kind = btn->Btn_Kind.toUpper();
    // Tested before the mirroring below, so the default button is chosen by the kind the button
    // was given, in upper case.
    if (kind == u"OK"_s && btn->BTN_STANDART) btn->setDefault(true);
    if (Rtl_Mode) kind = Mirrored_Button_Kind(kind);
    // A file that does not load as a picture counts as missing: the button then shows a caption.
    const bool pictured = btn->Load_Glyph(kind);
    // NONE as text asks for a picture without a caption. If the glyph loads, the text is cleared
    // and the button shows the picture alone. If it does not, the text is cleared first, the next
    // test finds it empty and the translated kind is shown. An empty text becomes the translated
    // kind even with a picture, and another text is translated.
    const QString none = u"NONE"_s;
    if (!pictured && btn->text() == none) btn->setText(QString());
    if (btn->text().isEmpty()) btn->setText(Translate(kind));
    else if (btn->text() == none) btn->setText(QString());
    else btn->setText(Translate(btn->text()));
    if (btn->BTN_STANDART) {
        btn->Btn_Kind = Standard_Button_Kind(kind);
        Set_Bold(btn);
    }
    // A button wired once keeps its own click in the double-click slot when set up again.
    if (Design_Key_Mode && !(kind == u"OK"_s && !btn->BTN_STANDART) && !btn->property("design_key_wired").toBool()) {
        // In design key mode the single click goes to Ev_Design_Shtct_Click and the button's own
        // click moves to the double click. A button without a click of its own keeps the
        // OnDblClick it had. OK buttons that are not BTN_STANDART are left out.
        btn->setProperty("design_key_wired", true);
        if (btn->OnClick) btn->OnDblClick = btn->OnClick;
        btn->OnClick = [handler = Ev_Design_Shtct_Click](QObject* sender) {
            Run_Guarded([&] { handler(sender, {}); });
        };
        btn->setToolTip(u"BMP File:"_s + Pic_Dir + u"\\"_s + kind + u".bmp"_s);
    }
}

void Setup_Captioned(QWidget* child, const QSet<QWidget*>& edge_labels)
{
    // A control with an empty caption is left as it is, colour and font included.
    const QString caption = Caption_Of(child);
    if (caption.isEmpty()) return;
    // A mirrored label keeps its distance from the right edge when its new font resizes it.
    const bool keep_right = edge_labels.contains(child);
    const int right = child->x() + child->width();
    // A Tag of Fixed_Caption_Tag or more protects the wording, but such a control still gets the
    // colour and the font below.
    if (Tag_Of(child) < Fixed_Caption_Tag) Set_Caption_Of(child, Translate(caption));
    // Looks at the caption after translation, so the translated text decides whether the control
    // turns maroon. Both colour roles are set because labels draw with WindowText and buttons with
    // ButtonText.
    if (Caption_Of(child).contains(u'*')) {
        QPalette palette = child->palette();
        palette.setColor(QPalette::WindowText, Maroon);
        palette.setColor(QPalette::ButtonText, Maroon);
        child->setPalette(palette);
    }
    // Starts from the control's current font, so the bold that Setup_Picture_Button may have set
    // survives the change of family and size.
    QFont font = child->font();
    font.setFamily(Caption_Font_Name);
    font.setPointSize(Caption_Font_Size);
    child->setFont(font);
    // Example: a label at x 200 with width 50 has its right edge at 250. If it is 60 wide after
    // the new text and font, it moves to x 190.
    if (keep_right) child->move(right - child->width(), child->y());
}

// The sign of the grid's Tag chooses its treatment. With 5 it selects whole rows and its titles
// are left alone; with -5 its titles are translated and clickable through Ev_DBGrid1TitleClick,
// and Row_Select stays as it was; with 0 it gets both.
void Setup_Grid(TDBGrid* grid)
{
    grid->Title_Clicks = true;
    grid->Tab_Between_Cells = false;
    if (grid->Tag >= 0) grid->Row_Select = true;
    bool columns_changed = false;
    if (grid->Tag <= 0) {
        QObject* context = Fresh_Context(grid, u"qv_setup_title_click"_s);
        QObject::connect(grid, &TDBGrid::Title_Click, context, [grid, handler = Ev_DBGrid1TitleClick](int column) {
            Run_Guarded([&] { handler(grid, {column}); });
        });
        for (TGrid_Column& c : grid->Columns) {
            // A column without a title takes its field name, which then becomes its explicit title
            // once translated. A column with neither is skipped.
            const QString title = c.Title_Caption.isEmpty() ? c.FieldName : c.Title_Caption;
            if (title.isEmpty()) continue;
            c.Title_Caption = Translate(title);
            columns_changed = true;
        }
    }
    if (Side_Of(grid) == TSide::Client) {
        // The sizes scaled before this grid leave it its part of the container.
        Align_Children(grid->parentWidget());
        if (const auto widths = Stretched_Grid_Columns(Column_Widths(*grid), grid->width())) {
            Set_Column_Widths(*grid, *widths);
            columns_changed = true;
        } else {
            // No stretched widths came back, so the sign of the Tag is turned. A client grid with
            // 5 becomes -5, and Fit_Grids then leaves its columns alone; with 0 nothing changes
            // and it is still fitted.
            grid->Tag = -grid->Tag;
        }
    }
    // Comes after the flags above have been decided, so that one call applies them together. The
    // columns are applied again when a title or a width was set.
    grid->Apply_Options();
    if (columns_changed) grid->Apply_Columns();
}

// A container that inherits its direction gets the full setup, controls inside included. One with
// a direction of its own gets its caption and direction here, and this call does not go into its
// controls.
void Setup_Or_Caption(QWidget* child, bool follows)
{
    if (follows) Setup_Form(child);
    else Set_Caption_And_BiDi(child);
}

void Translate_Tabs(TTabControl* tabs)
{
    const QStringList texts = tabs->Tabs();
    for (int i = 0; i < texts.size(); ++i) tabs->Set_Tab_Text(i, Translate(texts[i]));
}

// The checks of one control, in their order; an error ends the setup.
void Setup_Control(QWidget* child, int percent, const QSet<QWidget*>& edge_labels)
{
    // The checks are separate tests rather than one chain, so a control can pass through several
    // of them: a picture button gets its glyph, its scaled size and then its caption font. There
    // is no guard here, unlike in the mirroring.
    if (auto* bar = qobject_cast<TStatusBar*>(child)) Setup_Status_Bar(bar);
    if (auto* btn = qobject_cast<TZU_PIC_BTN*>(child)) Setup_Picture_Button(btn);
    if (!qobject_cast<QLabel*>(child)) Scale_Size(child, percent);
    auto* mask_edit = qobject_cast<TMaskEdit*>(child);
    if (mask_edit && (mask_edit->OnClick || mask_edit->OnDblClick)) mask_edit->setCursor(Qt::PointingHandCursor);
    if (mask_edit) {
        const int tag = Tag_Of(mask_edit);
        // Tags 1001 to 1010 pick entries 1 to 10 of Input_Mask_Defs; a Tag of 1003, for example,
        // takes entry 3. Outside this range the edit keeps its own mask.
        if (tag >= 1001 && tag <= 1010) mask_edit->Set_Edit_Mask(Input_Mask_Defs[tag - 1000]);
    }
    Scale_Position(child, percent);
    if (!child->toolTip().isEmpty()) child->setToolTip(Translate(child->toolTip()));
    if (Is_Captioned_Kind(child)) Setup_Captioned(child, edge_labels);
    if (auto* list = qobject_cast<QListWidget*>(child))
        for (int i = 0; i < list->count(); ++i) list->item(i)->setText(Translate(list->item(i)->text()));
    if (auto* grid = qobject_cast<TDBGrid*>(child)) Setup_Grid(grid);
    if (auto* pages = qobject_cast<TPageControl*>(child)) {
        // The active page is noted and set again at the end, so the user sees the same page
        // whatever the work on the sheets did. The direction of the page control, not that of the
        // single sheet, decides how the sheets are set up.
        TTabSheet* active = pages->Active_Page();
        const bool follows = Follows_Parent_Direction(pages);
        for (int i = 0; i < pages->Page_Count(); ++i) Setup_Or_Caption(pages->Pages(i), follows);
        pages->Set_Active_Page(active);
    }
    if (auto* tabs = qobject_cast<TTabControl*>(child)) {
        Translate_Tabs(tabs);
        Setup_Or_Caption(tabs, Follows_Parent_Direction(tabs));
    }
    // Tested ahead of the group boxes in one chain, so that a radio group is set up once.
    if (auto* radio = qobject_cast<TRadioGroup*>(child)) {
        const QStringList items = radio->Items();
        for (int i = 0; i < items.size(); ++i) radio->Set_Item_Text(i, Translate(items[i]));
        Setup_Or_Caption(radio, Follows_Parent_Direction(radio));
    } else if (qobject_cast<TPanel*>(child) || qobject_cast<QGroupBox*>(child) || qobject_cast<TScrollBox*>(child)) {
        Setup_Or_Caption(child, Follows_Parent_Direction(child));
    }
}

void Setup_Menus(QWidget* container)
{
    // Covers menu bars directly under the container, their top entries and the entries of the
    // menus below those. Submenus nested deeper are not reached.
    for (QMenuBar* menu : container->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly)) {
        Set_Direction_From_Rtl_Mode(menu);
        const bool no_add = Tag_Of(menu) == No_Add_Menu_Tag;
        const auto translated = [no_add](QAction* item) {
            if (item->isSeparator()) return;
            item->setText(no_add ? Translate_No_Add(item->text()) : Translate(item->text()));
        };
        for (QAction* top : menu->actions()) {
            translated(top);
            if (QMenu* sub = top->menu())
                for (QAction* item : sub->actions()) translated(item);
        }
    }
}

void Take_Screen_Size(const QWidget* form)
{
    // Falls back to the primary screen. Without a screen the sizes stay as they were, so a height
    // of 0 lets the next window try again.
    QScreen* screen = form->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize size = screen->geometry().size();
    Screen_Height = size.height();
    Screen_Width = size.width();
}

bool Normal_State(const QWidget* form)
{
    return !(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void Apply_Placement(QWidget* form, const TForm_Placement& placement)
{
    if (placement.Maximized) {
        // The three flags are cleared and other state bits kept. Left beside the maximized flag,
        // the minimized one would keep the window minimized. Bounds are not used in this case.
        const Qt::WindowStates plain = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
        form->setWindowState(plain);
        form->setWindowState(plain | Qt::WindowMaximized);
        return;
    }
    // A saved place without width or height is none: the form stays usable where it is.
    if (placement.Bounds.width() < 1 || placement.Bounds.height() < 1) return;
    form->resize(placement.Bounds.size());
    form->move(placement.Bounds.topLeft());
}

// Hands every key pressed in a window to its form's key handler while its key preview is on,
// before the widget that receives it.
class TKey_Preview : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // As an application filter this sees events for many kinds of object. A key press also
        // reaches the native window object before the widget, and the widget test keeps that
        // delivery from running the handler.
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(receiver);
        auto* key = static_cast<QKeyEvent*>(event);
        if (Propagated(widget, key)) return false;
        QWidget* window = widget->window();
        // An empty name matches whatever the object is called, and the search is limited to direct
        // children, where Form_Events puts it. Without a handler, or with preview off, the key
        // simply goes on.
        TForm_Events* events = window->findChild<TForm_Events*>(QString(), Qt::FindDirectChildrenOnly);
        if (!events || !events->Key_Preview || !events->OnKeyDown) return false;
        // A copy, because the handler may replace OnKeyDown or close the form while it runs. The
        // QPointer next to it shows afterwards whether the receiver survived.
        const TEv_Event handler = events->OnKeyDown;
        const QPointer<QWidget> alive(widget);
        // The handler gets the key code and the modifiers as numbers and has no way to hold the
        // key back: while the widget lives, the filter returns false and the key reaches it.
        Run_Guarded([&] { handler(window, {key->key(), int(key->modifiers())}); });
        // Keys the handler sent or let through meanwhile must not hide this key's way on.
        if (alive) Remember(widget, key);
        // A handler that closed the window away leaves nobody to give the key to.
        return alive.isNull();
    }

private:
    // A key that its receiver ignored comes again to the receiver's parent: it was handed on the
    // first time.
    bool Propagated(QWidget* widget, const QKeyEvent* key)
    {
        // Example: an edit in a panel ignores a key, and Qt sends the same event object to the
        // panel. The event matches and the last receiver's parent is the panel, so the handler is
        // not run again. Remembering the panel lets the next step up to its parent be recognised
        // too. Key and timestamp are compared as well because a new event can lie at an old
        // address.
        const bool again = key == last_event_ && last_receiver_ && last_receiver_->parentWidget() == widget &&
                           key->key() == last_key_ && key->timestamp() == last_timestamp_;
        Remember(widget, key);
        return again;
    }

    void Remember(QWidget* widget, const QKeyEvent* key)
    {
        last_event_ = key;
        last_receiver_ = widget;
        last_key_ = key->key();
        last_timestamp_ = key->timestamp();
    }

    // Kept for comparing addresses and not to be dereferenced: the event may be gone by the next
    // call. The receiver is a QPointer, so a deleted one reads as null and the next key counts as
    // new.
    const QEvent* last_event_ = nullptr;
    QPointer<QWidget> last_receiver_;
    int last_key_ = 0;
    quint64 last_timestamp_ = 0;
};

void Install_Key_Preview()
{
    // One filter serves the whole application, however many windows are set up. The application
    // owns it, and the QPointer falls back to null when it is destroyed, so a later application
    // object gets a new one.
    static QPointer<TKey_Preview> filter;
    QCoreApplication* app = QCoreApplication::instance();
    if (filter || !app) return;
    filter = new TKey_Preview(app);
    app->installEventFilter(filter);
}

// Forms only: the screen's size, key preview and the saved placement.
void Setup_Window(QWidget* form, int percent)
{
    TForm_Events* events = Form_Events(form);
    // The resize handler is taken out while the placement changes the window, so it does not run
    // for steps on the way. It is put back below and run once, after the children have been laid
    // out for the final size.
    const TNotify_Event on_resize = std::exchange(events->OnResize, TNotify_Event());
    if (Screen_Height == 0) Take_Screen_Size(form);
    Install_Key_Preview();
    events->Key_Preview = true;
    events->OnKeyDown = Ev_ShrctFormKeyDown;
    const QSize size = form->size();
    // A window already minimized, maximized or full screen keeps its state, and its saved
    // placement is not read.
    if (Normal_State(form)) {
        if (Align_Of(form) == TAlign::alClient) Set_Align(form, TAlign::alNone);
        const QString name = form->objectName();
        // The key is built from the object name, so a form named Main is looked up as
        // FRM_LOC_Main. Load_Form_Location reads the same key, and renaming a form loses its saved
        // place.
        const QString value = Get_Ini(u"GENERAL"_s, u"FRM_LOC_"_s + name);
        // A malformed saved value ends the placement only: the form keeps its resize handler.
        try {
            Apply_Placement(form, Setup_Form_Placement(value, size, QSize(Screen_Width, Screen_Height), percent));
        } catch (const std::exception& e) {
            Trace(u"Location of "_s + name + u":"_s + Exception_Text(e));
        }
    }
    events->OnResize = on_resize;
    if (on_resize) {
        Lay_Out_Tree(form);
        on_resize(form);
    }
}

// Align_Control takes its percentage from here, while Setup_Form derives its own from
// Display_Factor.
int Ini_Display_Percent()
{
    return Get_Ini_Int(u"general"_s, u"Display_Factor"_s, 100, true);
}

}  // namespace

// The form is the parent, so this object is destroyed with it and form_ does not outlive its use.
// Being a direct child is also how Form_Events and the key preview find it.
TForm_Events::TForm_Events(QWidget* form) : QObject(form), form_(form)
{
    // The layout's filter exists before this one: laying the form out from the resize handler
    // then never installs a filter while the form's filters run.
    Align_Children(form);
    form->installEventFilter(this);
}

bool TForm_Events::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && event->type() == QEvent::Resize && OnResize) {
        // Copied so that the handler may set OnResize anew while it is running.
        const TNotify_Event handler = OnResize;
        Run_Guarded([&] {
            // The handler sees the children where the new size puts them.
            Lay_Out_Tree(form_);
            handler(form_);
        });
    }
    // The resize is watched and not consumed, so the form still receives it.
    return false;
}

// Gives a form one TForm_Events: the first call creates it and later calls find it again.
// Searching direct children alone keeps the object of a form nested inside from being taken for
// this one.
TForm_Events* Form_Events(QWidget* form)
{
    if (!form) return nullptr;
    if (auto* events = form->findChild<TForm_Events*>(QString(), Qt::FindDirectChildrenOnly)) return events;
    return new TForm_Events(form);
}

void Setup_Form(QWidget* container)
{
    if (!container) return;
    Load_Ui_Settings_Once();
    const QString name = container->objectName();
    Trace(u"Start Form:"_s + name);
    // Done once from the window down, so that mirroring and scaling start from up-to-date
    // geometry. Nested containers come through here again by recursion and skip it.
    if (container->isWindow()) Lay_Out_Tree(container);
    const bool designed_rtl = Designed_Right_To_Left(name, Rtl_Mode);
    if (const QString caption = Caption_Of(container); !caption.isEmpty()) Set_Caption_Of(container, Translate(caption));
    Trace(u"Before Set bidimode For:"_s + name);
    // A container that inherits its direction is not given one, because that would end the
    // inheriting and make later setups stop at it.
    if (!Follows_Parent_Direction(container)) {
        Guarded(u"E4:"_s, name, [&] {
            Trace(u"Set bidimode For:"_s + name);
            Set_Direction_From_Rtl_Mode(container);
        });
    }
    Trace(u"Before Allign :"_s + name);
    QWidget* holder = Holder_Of(container);
    // One list serves both passes below, so mirroring and setup deal with the same controls.
    const QList<QWidget*> controls = Controls_Of(holder);
    QSet<QWidget*> edge_labels;
    // Mirroring comes before scaling, since it works with the holder's width and with positions
    // that still belong together. When the container was designed for the current direction, it is
    // skipped.
    if (designed_rtl != Rtl_Mode) Mirror_Controls(holder, controls, edge_labels);
    const int percent = Factor_Percent(Display_Factor);
    // An exception from a control leaves Setup_Form, so the remaining controls, the menus and the
    // window part are not done.
    for (QWidget* child : controls) Setup_Control(child, percent, edge_labels);
    Setup_Menus(container);
    if (container->isWindow()) Setup_Window(container, percent);
}

void Setup_Form_Safe(QWidget* container)
{
    // Swallows the exception without a message. The steps done before it stay in effect and the
    // rest of the setup is left out.
    try {
        Setup_Form(container);
    } catch (...) {
    }
}

// The short setup for a container that Setup_Or_Caption does not enter. A control that inherits
// its direction goes on inheriting.
void Set_Caption_And_BiDi(QWidget* control)
{
    if (!control) return;
    if (const QString caption = Caption_Of(control); !caption.isEmpty()) Set_Caption_Of(control, Translate(caption));
    if (!Follows_Parent_Direction(control)) Set_Direction_From_Rtl_Mode(control);
}

void Open_Form_Datasets(QWidget* form)
{
    if (!form) return;
    // Runs outside the safe setup: an exception here leaves the method before the form is set up,
    // while one from the setup is swallowed.
    Open_Datasets_Of(*form);
    Setup_Form_Safe(form);
}

// Works on the direct controls of one container, and the caller says for which direction they were
// designed. It starts from the current geometry and not from the designed one, so a repeated call
// mirrors and scales what the last one left.
void Align_Control(QWidget* container, bool designed_rtl)
{
    if (!container) return;
    const int percent = Ini_Display_Percent();
    Trace(u"Before Allign_control For:"_s + container->objectName());
    QWidget* holder = Holder_Of(container);
    const QList<QWidget*> controls = Controls_Of(holder);
    const int width = holder->width();
    if (Rtl_Mode != designed_rtl) {
        for (auto it = controls.crbegin(); it != controls.crend(); ++it) {
            QWidget* child = *it;
            Guarded(u"E2:"_s, child->objectName(), [&] {
                const TSide side = Side_Of(child);
                if (side != TSide::None) {
                    Set_Side(child, Mirrored_Side(side));
                    return;
                }
                child->move(Mirrored_Rect(child->geometry(), width).topLeft());
                if (auto* label = qobject_cast<TLabel*>(child)) {
                    // Left and right text alignment change places and centred text stays centred.
                    // The label's Tag is not consulted here, unlike in Mirror_Controls.
                    if (label->Alignment() == TText_Alignment::taLeftJustify) label->Set_Alignment(TText_Alignment::taRightJustify);
                    else if (label->Alignment() == TText_Alignment::taRightJustify) label->Set_Alignment(TText_Alignment::taLeftJustify);
                }
            });
        }
    }
    // A separate pass because it depends on Rtl_Mode alone, also for containers designed right to
    // left. A control anchored just to the left is anchored just to the right; one anchored to
    // both sides, to neither or already to the right is left as it is.
    if (Rtl_Mode) {
        for (auto it = controls.crbegin(); it != controls.crend(); ++it) {
            QWidget* child = *it;
            if (Side_Of(child) != TSide::None) continue;
            Guarded(u"E2:"_s, child->objectName(), [&] {
                const THorz_Anchors sides = Anchor_Sides(child);
                if (sides.Left && !sides.Right) Set_Anchor_Sides(child, {.Left = false, .Right = true});
            });
        }
    }
    for (QWidget* child : controls) {
        if (auto* btn = qobject_cast<TZU_PIC_BTN*>(child); btn && !btn->Btn_Kind.isEmpty()) {
            // A button without a kind keeps its caption.
            QString kind = btn->Btn_Kind;
            // Changes a local copy, so Btn_Kind keeps its value. A standard button then shows the
            // standard kind as its text, without translation.
            if (Rtl_Mode) kind = Mirrored_Button_Kind(kind);
            btn->Load_Glyph(kind);
            if (btn->BTN_STANDART) {
                btn->setText(Standard_Button_Kind(kind));
                Set_Bold(btn);
            }
        }
        // At 100 percent sizes, positions and edit fonts are not touched.
        if (percent != 100) {
            if (!qobject_cast<QLabel*>(child)) Scale_Size(child, percent);
            Scale_Position(child, percent);
        }
        if (auto* grid = qobject_cast<TDBGrid*>(child); grid && Side_Of(grid) == TSide::Client) {
            if (const auto widths = Stretched_Grid_Columns(Column_Widths(*grid), grid->width())) {
                Set_Column_Widths(*grid, *widths);
                grid->Apply_Columns();
            }
        }
    }
}

namespace {

void Fit_Grids(QWidget* container)
{
    for (QWidget* child : Controls_Of(container)) {
        if (auto* grid = qobject_cast<TDBGrid*>(child)) {
            if (Side_Of(grid) != TSide::Client) {
                // Example: a grid with Tag -3 that is not client-aligned gets 3. If its x of 10
                // plus its width of 400 passes the parent's width of 390, it is made to fill the
                // parent, and with a Tag of 0 or more its columns are then fitted below.
                grid->Tag = -grid->Tag;
                const QWidget* parent = grid->parentWidget();
                if (parent && (grid->x() + grid->width() > parent->width() || grid->y() + grid->height() > parent->height()))
                    Set_Align(grid, TAlign::alClient);
            }
            if (Side_Of(grid) == TSide::Client && grid->Tag >= 0) {
                Set_Column_Widths(*grid, Fitted_Grid_Columns(Column_Widths(*grid), grid->width()));
                grid->Apply_Columns();
            }
        } else if (auto* strings = qobject_cast<QTableWidget*>(child)) {
            // String grids qualify by a Tag below 1000 and client alignment; the others keep their
            // column widths.
            if (Tag_Of(strings) >= Fixed_Columns_Tag || Side_Of(strings) != TSide::Client) continue;
            QList<int> widths;
            for (int c = 0; c < strings->columnCount(); ++c) widths.append(strings->columnWidth(c));
            const QList<int> fitted = Fitted_String_Grid_Columns(widths, strings->width(), strings->showGrid() ? 1 : 0);
            for (int c = 0; c < fitted.size(); ++c) strings->setColumnWidth(c, fitted[c]);
        } else if (auto* pages = qobject_cast<TPageControl*>(child)) {
            TTabSheet* active = pages->Active_Page();
            for (int i = 0; i < pages->Page_Count(); ++i) {
                TTabSheet* sheet = pages->Pages(i);
                // A hidden tab is shown while the grids on its sheet are fitted and hidden again
                // afterwards. The active page is restored last, after the tabs have been switched
                // on and off.
                const bool hidden = !sheet->Tab_Visible();
                if (hidden) sheet->Set_Tab_Visible(true);
                Fit_Grids(sheet);
                if (hidden) sheet->Set_Tab_Visible(false);
            }
            pages->Set_Active_Page(active);
        } else if (auto* tabs = qobject_cast<TTabControl*>(child)) {
            Translate_Tabs(tabs);
            Fit_Grids(tabs);
        } else if (qobject_cast<TPanel*>(child) || qobject_cast<QGroupBox*>(child)) {
            Fit_Grids(child);
        }
    }
}

}  // namespace

void Align_Child_Controls(QWidget* container)
{
    if (!container) return;
    // The layout goes first because the fitting reads the widths of the grids and of their
    // parents.
    Lay_Out_Tree(container);
    Fit_Grids(container);
}

void Load_Form_Location(QWidget* form, const QString& mode)
{
    if (form && form->isWindow()) {
        // Mode M, in either case, restores the saved place, limited by the screen size that
        // Setup_Window has taken. Mode N brings the window back to its normal state without
        // reading a saved place. Another mode changes neither.
        if (mode.compare(u"M"_s, Qt::CaseInsensitive) == 0) {
            const QString value = Get_Ini(u"GENERAL"_s, u"FRM_LOC_"_s + form->objectName());
            Apply_Placement(form, Restored_Form_Placement(value, QSize(Screen_Width, Screen_Height)));
        } else if (mode.compare(u"N"_s, Qt::CaseInsensitive) == 0) {
            form->setWindowState(form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        }
    }
    // Reached for controls that are not windows too; a null form is turned away inside.
    Align_Child_Controls(form);
}
