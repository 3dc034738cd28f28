/*
 * Keeps the visible half of each control pair and its hidden bound edit in step, and serves the
 * lookup edits, parameter panels and designer clicks of a screen. Publish puts the methods into
 * shared event slots, from which controls take copies, so a method learns its control from Sender
 * and finds the other half through Brother. User input runs from the visible control through the
 * partner edit into the dataset's field; changes of the edit run back the other way. Both
 * directions block the receiver's signals, so that one update does not start the opposite one.
 * Attach_Ctrl_Handlers must run on an engine that has its lists before these slots lead here.
 */
#include "dictionary/ui/ctrl_handlers.h"

#include "dictionary/engine/calc_fields.h"
#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/ui/grid_drawing.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/db_select.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/std_controls.h"
#include "dictionary/runtime/tbl_object.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The object name under which Attach_Ctrl_Handlers stores the handlers object and Ctrl_Handlers_Of
// finds it again; both must use the same one.
const QString Handlers_Name = u"Ctrl_Handlers"_s;

// Runs a handler's body; what it raises is reported, never passed on.
template <typename Fn>
void Guarded(const char* handler, Fn&& fn)
{
    // The handlers run from control events, and Qt does not support exceptions leaving an event
    // handler, so everything has to end here.
    try {
        fn();
    } catch (const std::exception& e) {
        Show_Or_Log_Msg(Exception_Text(e));
    } catch (...) {
        Show_Or_Log_Msg(QString::fromLatin1(handler) + u": unknown error"_s);
    }
}

// Null when the partner was freed, was never set or is of another class; one test in the caller
// covers all three.
template <typename T>
T* Partner_As(const QPointer<QWidget>& brother)
{
    return qobject_cast<T*>(brother.data());
}

TDRXQVQuery* Data_Set_Of(const TDBEdit& edit)
{
    return edit.DataSource() ? edit.DataSource()->DataSet() : nullptr;
}

// True only with a data source, a dataset and that dataset open; handlers that read the field of
// an edit test this first.
bool Data_Set_Active(const TDBEdit& edit)
{
    const TDRXQVQuery* q = Data_Set_Of(edit);
    return q && q->Active();
}

// The edit's field, its dataset put into Edit first.
TField& Field_For_Writing(TDBEdit& edit)
{
    TDRXQVQuery* q = Data_Set_Of(edit);
    if (!q) throw EDrxError(edit.objectName() + u": no dataset for field "_s + edit.DataField());
    // The field is looked up before Edit, so a failed lookup leaves the dataset's state as it was.
    TField& field = q->FieldByName(edit.DataField());
    q->Edit();
    return field;
}

// The field and the text of a partner edit, its handlers silent meanwhile.
void Write_Partner_Text(TMyDbEdit& partner, const QString& text)
{
    const QSignalBlocker silent(&partner);
    Field_For_Writing(partner).SetAsString(text);
    // The text is set beside the field, so the edit shows the new value whether or not the field's
    // change reaches it while its signals are blocked.
    partner.setText(text);
}

// For date and time fields. Only the field is written; unlike Write_Partner_Text, nothing is put
// into the edit's text here.
void Write_Partner_Number(TMyDbEdit& partner, double value)
{
    const QSignalBlocker silent(&partner);
    Field_For_Writing(partner).SetAsFloat(value);
}

QString Yes_No(bool yes)
{
    return yes ? u"T"_s : u"F"_s;
}

// A colour as the system stores it: red in the low byte, then green, then blue.
int Color_Number(const QColor& color)
{
    // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023, and white gives 16777215, equal to
    // Color_White. The alpha part is dropped.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// The date part of a day count, cut towards zero: 45000.75 gives 45000.
double Whole_Days(double v)
{
    return std::trunc(v);
}

// The fraction of the day: 45000.75 gives 0.75, which is 18:00. Added to Whole_Days it yields the
// full value again; a negative value keeps its sign in both parts.
double Time_Part_Of(double v)
{
    return v - std::trunc(v);
}

QString Trimmed_Right(QString text)
{
    // Counts back from the end over white space: "AB  " goes from 4 to 2 and keeps "AB". Leading
    // blanks stay, and a text of blanks alone becomes empty.
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) --n;
    text.truncate(n);
    return text;
}

void Clear_Combo(QComboBox& combo)
{
    combo.setCurrentIndex(-1);
    // An editable combo can hold typed text while its index is already -1, so resetting the index
    // alone could leave that text standing.
    if (combo.isEditable()) combo.setEditText(QString());
}

}  // namespace

// The owner becomes the Qt parent, which Publish later asks for the engine. Both dialogs are
// replaceable functions; the ones set here report a cancelled choice as an invalid colour or an
// empty file name.
TCtrl_Handlers::TCtrl_Handlers(QObject* owner) : QObject(owner)
{
    Clg_Select_Color = [](const QColor& initial) {
        return QColorDialog::getColor(initial, QApplication::activeWindow());
    };
    Open_File_Dialog = [] {
        QFileDialog dialog;
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
}

TCtrl_Handlers::~TCtrl_Handlers()
{
    // Withdraws what Publish registered under this object. Copies already held by controls are not
    // reached this way; the guarded pointer in Publish makes those do nothing.
    Clear_Ev_Handlers(this);
}

void TCtrl_Handlers::Publish()
{
    // Controls keep a copy of a handler: one that outlives this object calls nothing.
    const QPointer<TCtrl_Handlers> self(this);
    // Wraps a method as an event handler registered with this object as its owner. The event's
    // argument list is ignored, since these methods need the sender alone.
    const auto set = [this, self](TEv_Event& ev, void (TCtrl_Handlers::*method)(QObject*)) {
        ev.Set(this, [self, method](QObject* sender, const QVariantList&) {
            if (self) (self.data()->*method)(sender);
        });
    };
    set(Ev_MyDbSelectChange, &TCtrl_Handlers::MyDbSelectChange);
    set(Ev_MyDbSelectExit, &TCtrl_Handlers::MyDbSelectExit);
    set(Ev_MyDbSelectDblClick, &TCtrl_Handlers::MyDbSelectDblClick);
    set(Ev_MyDbSelectEnter, &TCtrl_Handlers::MyDbSelectEnter);
    set(Ev_MyOnExit, &TCtrl_Handlers::MyOnExit);
    set(Ev_MyMouseUp, &TCtrl_Handlers::MyMouseUp);
    set(Ev_MyMouseUp2, &TCtrl_Handlers::MyMouseUp2);
    set(Ev_XXX, &TCtrl_Handlers::XXX);
    set(Ev_MyCheck_onexit, &TCtrl_Handlers::MyCheck_onexit);
    set(Ev_MyOnChange, &TCtrl_Handlers::MyOnChange);
    set(Ev_MyOnDblClick, &TCtrl_Handlers::MyOnDblClick);
    set(Ev_MyDate_Or_Time_Change, &TCtrl_Handlers::MyDate_Or_Time_Change);
    set(Ev_MyDate_and_Time_Click, &TCtrl_Handlers::MyDate_and_Time_Click);
    set(Ev_MyDBEdit_dtp_Change, &TCtrl_Handlers::MyDBEdit_dtp_Change);
    set(Ev_My_MaskEditonchange, &TCtrl_Handlers::My_MaskEditonchange);
    set(Ev_MyDbedit_maskEdit_change, &TCtrl_Handlers::MyDbedit_maskEdit_change);
    set(Ev_SelectDblClick, &TCtrl_Handlers::SelectDblClick);
    set(Ev_SelectExit, &TCtrl_Handlers::SelectExit);
    set(Ev_YYY, &TCtrl_Handlers::YYY);
    set(Ev_MouseForDbLookup, &TCtrl_Handlers::MouseForDbLookup);
    set(Ev_DBGrid1CellClick, &TCtrl_Handlers::DBGrid1CellClick);
    set(Ev_DesignScrollBoxDockOver_Grid, &TCtrl_Handlers::DesignScrollBoxDockOver_Grid);
    set(Ev_DesignScrollBoxDockOver_Detailes, &TCtrl_Handlers::DesignScrollBoxDockOver_Detailes);
    // The cast gives null when the parent is not a screen engine, and the grid handlers are then
    // published with a null engine.
    Publish_Grid_Handlers(this, qobject_cast<TFrmManagScreen*>(parent()));
}

// ---- paired controls ----

void TCtrl_Handlers::MyMouseUp(QObject* Sender)
{
    // Serves two kinds of control: a check box stores its state as T or F, while a colour panel
    // first asks for a colour.
    Guarded("MyMouseUp", [&] {
        if (auto* check = qobject_cast<TMyCheck*>(Sender)) {
            if (auto* partner = Partner_As<TMyDbEdit>(check->Brother))
                Write_Partner_Text(*partner, Yes_No(check->isChecked()));
            return;
        }
        auto* panel = qobject_cast<TMyColorPanel*>(Sender);
        if (!panel || !Clg_Select_Color) return;
        const QColor chosen = Clg_Select_Color(panel->Color());
        // A cancelled dialog gives an invalid colour; panel and field then keep what they had.
        if (!chosen.isValid()) return;
        panel->Set_Color(chosen);
        if (auto* partner = Partner_As<TMyDbEdit>(panel->Brother)) {
            const QSignalBlocker silent(partner);
            Field_For_Writing(*partner).SetAsInteger(Color_Number(chosen));
        }
    });
}

// Stores the state when the focus leaves, which also catches a box toggled from the keyboard,
// where no mouse button is released. A closed dataset or a read-only partner is left alone, so
// moving through a locked panel starts no edit.
void TCtrl_Handlers::MyCheck_onexit(QObject* Sender)
{
    Guarded("MyCheck_onexit", [&] {
        auto* check = qobject_cast<TMyCheck*>(Sender);
        TMyDbEdit* partner = check ? Partner_As<TMyDbEdit>(check->Brother) : nullptr;
        if (!partner || !Data_Set_Active(*partner) || partner->isReadOnly()) return;
        Write_Partner_Text(*partner, Yes_No(check->isChecked()));
    });
}

void TCtrl_Handlers::MyOnExit(QObject* Sender)
{
    Guarded("MyOnExit", [&] {
        auto* radio = qobject_cast<TMyRadio*>(Sender);
        TMyDbEdit* partner = radio ? Partner_As<TMyDbEdit>(radio->Brother) : nullptr;
        if (!partner) return;
        // Item 1 is the true value and item 0 the false one, the order in which the factory adds
        // them; no selection (-1) is stored as F.
        Write_Partner_Text(*partner, Yes_No(radio->Item_Index() == 1));
    });
}

// The way back for check boxes and radio groups: the hidden edit's text sets the visible control.
// An empty text counts as no, so a cleared field unchecks the box and selects item 0.
void TCtrl_Handlers::XXX(QObject* Sender)
{
    Guarded("XXX", [&] {
        auto* edit = qobject_cast<TMyDbEdit*>(Sender);
        if (!edit) return;
        const bool yes = edit->text() == u"T"_s;
        if (auto* radio = Partner_As<TMyRadio>(edit->Brother)) {
            const QSignalBlocker silent(radio);
            radio->Set_Item_Index(yes ? 1 : 0);
        } else if (auto* check = Partner_As<TMyCheck>(edit->Brother)) {
            const QSignalBlocker silent(check);
            check->setChecked(yes);
        }
    });
}

void TCtrl_Handlers::MyDate_Or_Time_Change(QObject* Sender)
{
    Guarded("MyDate_Or_Time_Change", [&] {
        auto* picker = qobject_cast<TMyDate_Or_Time*>(Sender);
        TMyDbEdit* partner = picker ? Partner_As<TMyDbEdit>(picker->Brother) : nullptr;
        if (!partner) return;
        const TDateTime value = picker->Date_Time();
        // A picker holds a full date and time, but its field keeps just the part of its kind: from
        // 45000.75 a time picker stores 0.75 and a date picker 45000.
        Write_Partner_Number(*partner,
                             picker->Kind() == TDateTimeKind::dtkTime ? Time_Part_Of(value) : Whole_Days(value));
    });
}

void TCtrl_Handlers::MyDate_and_Time_Click(QObject* Sender)
{
    Guarded("MyDate_and_Time_Click", [&] {
        auto* control = qobject_cast<TMyDate_And_Time*>(Sender);
        TMyDbEdit* partner = control ? Partner_As<TMyDbEdit>(control->Brother) : nullptr;
        if (!partner) return;
        // Relies on the control having its combined value up to date; MyDBEdit_dtp_Change sets the
        // same member when the field changes.
        Write_Partner_Number(*partner, control->Date_And_Time);
    });
}

// The way back for both date controls. The partner is either a single picker or a date-and-time
// control, so at most one of the two casts succeeds and the branches below rely on that.
void TCtrl_Handlers::MyDBEdit_dtp_Change(QObject* Sender)
{
    Guarded("MyDBEdit_dtp_Change", [&] {
        auto* edit = qobject_cast<TMyDbEdit*>(Sender);
        if (!edit || !Data_Set_Active(*edit)) return;
        auto* picker = Partner_As<TMyDate_Or_Time>(edit->Brother);
        auto* control = Partner_As<TMyDate_And_Time>(edit->Brother);
        if (!picker && !control) return;
        const TField& field = Data_Set_Of(*edit)->FieldByName(edit->DataField());
        const double v = field.AsFloat();
        // Null has its own branch because a number read from a null field would show as a real
        // date or time instead of an empty control.
        if (field.IsNull()) {
            const QSignalBlocker silent(picker ? static_cast<QWidget*>(picker) : control);
            if (picker) picker->Set_Null();
            else control->Set_Null();
        } else if (picker) {
            const QSignalBlocker silent(picker);
            picker->Set_Date_Time(picker->Kind() == TDateTimeKind::dtkTime ? Time_Part_Of(v) : Whole_Days(v));
        } else {
            const QSignalBlocker silent(control);
            control->Set_Date_Part(Whole_Days(v));
            control->Set_Time_Part(Time_Part_Of(v));
            // Set after both parts, so the member ends with the field's exact value whatever
            // setting the parts did to it; MyDate_and_Time_Click writes this member back.
            control->Date_And_Time = v;
        }
    });
}

void TCtrl_Handlers::My_MaskEditonchange(QObject* Sender)
{
    Guarded("My_MaskEditonchange", [&] {
        auto* mask = qobject_cast<TMyMaskEdit*>(Sender);
        TMyDbEdit* partner = mask ? Partner_As<TMyDbEdit>(mask->Brother) : nullptr;
        TDRXQVQuery* q = partner ? Data_Set_Of(*partner) : nullptr;
        if (!q) return;
        // Writing the field must not compute the row's calculated fields again.
        const auto handler = q->OnCalcFields;
        q->OnCalcFields = nullptr;
        // Puts the handler back on every way out, also when the field lookup or the write raises;
        // otherwise the query would stop computing its calculated fields.
        const auto restore = qScopeGuard([&] { q->OnCalcFields = handler; });
        const QSignalBlocker silent(partner);
        Field_For_Writing(*partner).SetAsString(mask->Text());
    });
}

void TCtrl_Handlers::MyDbedit_maskEdit_change(QObject* Sender)
{
    Guarded("MyDbedit_maskEdit_change", [&] {
        auto* edit = qobject_cast<TMyDbEdit*>(Sender);
        auto* mask = edit ? Partner_As<TMyMaskEdit>(edit->Brother) : nullptr;
        if (!mask || !Data_Set_Active(*edit)) return;
        // Trailing blanks are cut so that padding from the database does not take up places in the
        // mask.
        const QString text = Trimmed_Right(Data_Set_Of(*edit)->FieldByName(edit->DataField()).AsString());
        const QSignalBlocker silent(mask);
        mask->setText(text);
    });
}

// ---- parameter panels ----

void TCtrl_Handlers::MyOnChange(QObject* Sender)
{
    // Links a code edit and a combo on a parameter panel. Lst runs parallel to the combo's items:
    // the code at position i belongs to item i. With codes 10, 20, 30, typing 20 selects item 1,
    // and choosing item 2 puts 30 into the edit.
    Guarded("MyOnChange", [&] {
        if (auto* code = qobject_cast<TMyMe*>(Sender)) {
            auto* combo = Partner_As<TMyCB>(code->Brother);
            if (!combo) return;
            const qsizetype at = combo->Lst.indexOf(code->Text());
            if (at < 0) {
                if (!code->Text().isEmpty()) {
                    Show_Or_Log_Msg(Translate(u"Not In The List"_s));
                    // The edit's signals are not blocked here, so this handler may run again for
                    // the emptied edit; the test for an empty text keeps the message from coming
                    // twice.
                    code->clear();
                }
                // Tested again rather than in an else branch, since the edit may have just been
                // emptied; an empty code clears the combo without a message.
                if (code->Text().isEmpty()) {
                    const QSignalBlocker silent(combo);
                    Clear_Combo(*combo);
                }
                return;
            }
            const QSignalBlocker silent(combo);
            // Lst can be longer than the list of items; a code with no item behind it leaves the
            // combo empty.
            if (at < combo->count()) combo->setCurrentIndex(static_cast<int>(at));
            else Clear_Combo(*combo);
            return;
        }
        auto* combo = qobject_cast<TMyCB*>(Sender);
        auto* code = combo ? Partner_As<TMyMe>(combo->Brother) : nullptr;
        if (!code) return;
        // Looks for the whole text with case respected; Qt's fixed-string match alone would ignore
        // case.
        const int at = combo->findText(combo->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at < 0 && !combo->currentText().isEmpty()) {
            Show_Or_Log_Msg(Translate(u"Not In The List"_s));
            Clear_Combo(*combo);
        } else if (at >= 0) {
            const QSignalBlocker silent(code);
            // value() yields an empty text beyond the end of Lst, so an item without a code
            // empties the edit instead of failing.
            code->setText(combo->Lst.value(at));
        }
        // Covers both a combo the user emptied and one cleared just above for an unknown text; in
        // either case the code must go too.
        if (combo->currentText().isEmpty()) {
            const QSignalBlocker silent(code);
            code->clear();
        }
    });
}

// The plain counterpart of MyMouseUp: the colour stays in the panel and no field is written.
void TCtrl_Handlers::MyMouseUp2(QObject* Sender)
{
    Guarded("MyMouseUp2", [&] {
        auto* panel = qobject_cast<TPanel*>(Sender);
        if (!panel || !Clg_Select_Color) return;
        const QColor chosen = Clg_Select_Color(panel->Color());
        if (chosen.isValid()) panel->Set_Color(chosen);
    });
}

void TCtrl_Handlers::MyOnDblClick(QObject* Sender)
{
    Guarded("MyOnDblClick", [&] {
        auto* edit = qobject_cast<QLineEdit*>(Sender);
        if (!edit || edit->isReadOnly() || !Open_File_Dialog) return;
        const QString file = Open_File_Dialog();
        if (file.isEmpty()) return;
        // A data edit shows its field: the name goes there, as if typed.
        auto* data_edit = qobject_cast<TDBEdit*>(edit);
        // Going through Field_For_Writing puts the dataset into Edit first. A data edit without a
        // dataset is treated like a plain one.
        if (data_edit && Data_Set_Of(*data_edit)) Field_For_Writing(*data_edit).SetAsString(file);
        else edit->setText(file);
    });
}

// ---- selection edits ----

void TCtrl_Handlers::MyDbSelectEnter(QObject* Sender)
{
    Guarded("MyDbSelectEnter", [&] {
        auto* select = qobject_cast<TDbSelect*>(Sender);
        if (!select) return;
        // The lines are joined with nothing between them, so each has to bring its own blanks.
        const QString joined = select->DbSel_Sql_source().join(QString());
        QString result;
        if (const TDRXQVQuery* q = Data_Set_Of(*select)) {
            Calc_Select_Result(*q, joined, result);
        } else {
            // An empty query stands in when there is no dataset, because the calculation takes its
            // query by reference.
            const TDRXQVQuery none;
            Calc_Select_Result(none, joined, result);
        }
        // The result goes to the working SQL while the source text stays as it is, so each entry
        // starts from the template and picks up the row's current values.
        select->Set_DbSel_Sql({result});
    });
}

void TCtrl_Handlers::MyDbSelectDblClick(QObject* Sender)
{
    Guarded("MyDbSelectDblClick", [&] {
        if (auto* select = qobject_cast<TDbSelect*>(Sender)) select->Db_Do_Select(Sender);
    });
}

void TCtrl_Handlers::MyDbSelectExit(QObject* Sender)
{
    Guarded("MyDbSelectExit", [&] {
        if (auto* select = qobject_cast<TDbSelect*>(Sender)) select->Db_Do_Tran(Sender);
    });
}

void TCtrl_Handlers::MyDbSelectChange(QObject* Sender)
{
    Guarded("MyDbSelectChange", [&] {
        if (auto* select = qobject_cast<TDbSelect*>(Sender)) select->Db_Do_Change(Sender);
    });
}

void TCtrl_Handlers::SelectDblClick(QObject* Sender)
{
    Guarded("SelectDblClick", [&] {
        if (auto* select = qobject_cast<TSlctAdo*>(Sender)) select->Do_Select(Sender);
    });
}

void TCtrl_Handlers::SelectExit(QObject* Sender)
{
    Guarded("SelectExit", [&] {
        if (auto* select = qobject_cast<TSlctAdo*>(Sender)) select->Do_Tran(Sender);
    });
}

// ---- the engine ----

TCtrl_Handlers* Ctrl_Handlers_Of(const TFrmManagScreen& engine)
{
    // Searches direct children only, so the handlers of an engine nested deeper are not taken for
    // this one's.
    return engine.findChild<TCtrl_Handlers*>(Handlers_Name, Qt::FindDirectChildrenOnly);
}

// May be called repeatedly: an existing object is reused, and publishing again puts this engine's
// methods back into the shared slots.
TCtrl_Handlers* Attach_Ctrl_Handlers(TFrmManagScreen& engine)
{
    // An engine without the connections has no handlers at all.
    if (!engine.Has_Lists()) return nullptr;
    TCtrl_Handlers* handlers = Ctrl_Handlers_Of(engine);
    if (!handlers) {
        // The engine owns the object as its Qt parent and deletes it with itself.
        handlers = new TCtrl_Handlers(&engine);
        handlers->setObjectName(Handlers_Name);
    }
    handlers->Publish();
    return handlers;
}

// Wraps a factory so that each engine it makes comes out with its handlers attached. An empty
// factory gives null, and an object of another class passes through unchanged.
TScreen_Engine_Factory With_Ctrl_Handlers(TScreen_Engine_Factory factory)
{
    return [factory = std::move(factory)](QObject* owner) -> std::unique_ptr<QObject> {
        std::unique_ptr<QObject> made = factory ? factory(owner) : nullptr;
        if (auto* engine = qobject_cast<TFrmManagScreen*>(made.get())) Attach_Ctrl_Handlers(*engine);
        return made;
    };
}

// ---- the designer ----

TDesign_Hooks& Design_Hooks()
{
    // One set for the whole program, created on first use. An unset hook is skipped by the
    // callers, so without a designer these clicks do nothing.
    static TDesign_Hooks hooks;
    return hooks;
}

namespace {

bool Is_Ctrl_Grid_Panel(const QWidget* w)
{
    return w && w->objectName().compare(u"MyCtrlGrid_To_Design"_s, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Sorts a click in the designer by what was clicked: a field control opens the field dialog, while
// a scroll box, grid or control-grid panel opens the grid dialog. A change is raised only when the
// dialog reports one.
void TCtrl_Handlers::YYY(QObject* Sender)
{
    Guarded("YYY", [&] {
        auto* w = qobject_cast<QWidget*>(Sender);
        if (!w) return;
        TDesign_Hooks& hooks = Design_Hooks();
        auto* box = qobject_cast<TScrollBox*>(w);
        if (!box && !qobject_cast<TDBGrid*>(w) && !Is_Ctrl_Grid_Panel(w)) {
            if (hooks.Field_Dialog && hooks.Field_Dialog(w) && hooks.Raise_Change) hooks.Raise_Change();
            return;
        }
        // The widget whose Tag names the table record: the control-grid panel itself, or for a
        // scroll box its parent, provided that parent sits directly on such a panel.
        QWidget* tag_holder = nullptr;
        if (Is_Ctrl_Grid_Panel(w)) tag_holder = w;
        else if (box && box->parentWidget() && Is_Ctrl_Grid_Panel(box->parentWidget()->parentWidget()))
            tag_holder = box->parentWidget();
        TGrid_Dialog_Values values;
        if (!tag_holder) {
            // Without a tag holder the dialog starts from default values, and what it leaves in
            // them is not stored.
            if (hooks.Grid_Dialog && hooks.Grid_Dialog(w, values) && hooks.Raise_Change) hooks.Raise_Change();
            return;
        }
        // The list is keyed by text, so Tag 12 is looked up as "12". With no list or no record the
        // dialog gets kind 0.
        const TTblObject* object = Tbl_Obj_List ? Tbl_Obj_List->Find(QString::number(Tag_Of(tag_holder))) : nullptr;
        values.KindId = object ? object->Grd_KindId : 0;
        values.GRD_Color_Tbl = Grd_Color_Tbl;
        values.Grd_Color_Fld = Grd_Color_Fld;
        values.Grd_Panel_Height = Grd_Panel_Height;
        const bool changed = hooks.Grid_Dialog && hooks.Grid_Dialog(w, values);
        // The three grid settings are taken over whatever the dialog returned; its result decides
        // only whether a change is raised.
        Grd_Color_Tbl = values.GRD_Color_Tbl;
        Grd_Color_Fld = values.Grd_Color_Fld;
        Grd_Panel_Height = values.Grd_Panel_Height;
        if (changed && hooks.Raise_Change) hooks.Raise_Change();
    });
}

void TCtrl_Handlers::MouseForDbLookup(QObject* Sender)
{
    // Goes through the event slot, so whichever handler is registered there at the moment runs,
    // not necessarily this object's YYY.
    Guarded("MouseForDbLookup", [&] { Ev_YYY(Sender, {}); });
}

void TCtrl_Handlers::DBGrid1CellClick(QObject* Sender)
{
    // Calls the method directly and needs no guard of its own, since YYY reports what its body
    // raises.
    YYY(Sender);
}

// The sender does not matter: the hook is told only that something on the grid side changed. The
// handler for the details side below works the same way with its own hook.
void TCtrl_Handlers::DesignScrollBoxDockOver_Grid(QObject*)
{
    Guarded("DesignScrollBoxDockOver_Grid", [] {
        if (Design_Hooks().Raise_Grid_Changes) Design_Hooks().Raise_Grid_Changes();
    });
}

void TCtrl_Handlers::DesignScrollBoxDockOver_Detailes(QObject*)
{
    Guarded("DesignScrollBoxDockOver_Detailes", [] {
        if (Design_Hooks().Raise_Detailes_Changes) Design_Hooks().Raise_Detailes_Changes();
    });
}
