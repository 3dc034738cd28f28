/*
 * Finds the button binding a key press uses and applies the designer's changes to the bindings.
 * Lookups go to Shortcut_List by window name, ">" and key text, so that text has to come from
 * Shortcut_Text everywhere. Windows with a running action are kept in the string
 * Shortcut_Busy_Forms, which TShortcut_Busy_Mark edits and Shortcut_Key_Binding consults.
 * Apply_Shortcut_Choice changes the list in memory first and then has the whole file rewritten.
 */
#include "reports/shortcuts/shortcut_bindings.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"
#include "foundation/util/whole_file.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Zu11_Mark = u"_ZU11_"_s;

// The index of the last binding of that window and control; -1 when none.
int Last_Binding_Of(const QString& window_name, const QString& control_name)
{
    // Walking backwards makes the first hit the last binding in the list; entries without an
    // object are passed over.
    for (int i = Shortcut_List.Count() - 1; i >= 0; --i) {
        const TZu_SHORTCUT_OBJ* b = Shortcut_List.Object(i);
        if (b && b->Form_Name == window_name && b->Ctrl_Event_Name == control_name) return i;
    }
    return -1;
}

// The marks of Shortcut_Busy_Forms: what stands between the "@"s (the first part is what
// precedes the first "@").
QStringList Busy_Marks()
{
    // "@A@B" splits into an empty part, "A" and "B", which is why the loops over the marks start
    // at 1.
    return Shortcut_Busy_Forms.split(u'@');
}

}  // namespace

QString Shortcut_Text(int key, Qt::KeyboardModifiers modifiers)
{
    // The portable form does not change with platform or language, so a stored shortcut still
    // matches after either changes.
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString(QKeySequence::PortableText);
}

QString Shortcut_Text(const QKeyEvent& event)
{
    return QKeySequence(event.keyCombination()).toString(QKeySequence::PortableText);
}

bool Is_Plain_Enter(int key, Qt::KeyboardModifiers modifiers)
{
    // Only these three modifiers are tested, because the keypad's Enter carries a keypad modifier
    // of its own and must still count as plain.
    return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
           !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

bool Is_Modifier_Key(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown: return true;
    default: return false;
    }
}

QString Shortcut_Control_Name(const QString& name)
{
    // "Save_ZU11_2" becomes "Save"; a name without the mark stays whole.
    const qsizetype at = name.indexOf(Zu11_Mark);
    return at < 0 ? name : name.left(at);
}

bool Shortcut_Name_Matches(const QString& button_name, const QString& control_name)
{
    if (!button_name.startsWith(control_name)) return false;
    // For control "Save", the button "Save_ZU11_2" matches, while "SaveAll_ZU11_2" passes the
    // prefix test above and is turned down here.
    if (button_name.contains(Zu11_Mark)) return button_name.startsWith(control_name + Zu11_Mark);
    return button_name == control_name;
}

bool Shortcut_Window_Busy(const QString& window_name)
{
    const QStringList marks = Busy_Marks();
    for (qsizetype i = 1; i < marks.size(); ++i)
        if (marks[i] == window_name) return true;
    return false;
}

TShortcut_Busy_Mark::TShortcut_Busy_Mark(QString window_name) : name_(std::move(window_name))
{
    Shortcut_Busy_Forms += u'@' + name_;
}

TShortcut_Busy_Mark::~TShortcut_Busy_Mark()
{
    // The string is read afresh because other marks may have come or gone since the constructor,
    // so marks may end in any order.
    QStringList marks = Busy_Marks();
    for (qsizetype i = 1; i < marks.size(); ++i) {
        if (marks[i] != name_) continue;
        // One mark goes per object: two marks on the same window, "@A@A", become "@A", and the
        // window stays busy until the second ends.
        marks.removeAt(i);
        Shortcut_Busy_Forms = marks.join(u'@');
        return;
    }
}

const TZu_SHORTCUT_OBJ* Shortcut_Key_Binding(const TShortcut_Key& key)
{
    // Plain Enter is refused before the lookup, so a binding of it in the file has no effect here;
    // Ctrl+Return goes on.
    if (Is_Plain_Enter(key.Key, key.Modifiers)) return nullptr;
    if (!key.Active || Shortcut_Window_Busy(key.Window_Name)) return nullptr;
    const QString text = Shortcut_Text(key.Key, key.Modifiers);
    if (const TZu_SHORTCUT_OBJ* own = Shortcut_List.Find(key.Window_Name + u'>' + text)) return own;
    return Shortcut_List.Find(Global_Keys_Form + u'>' + text);
}

QString Find_Shortcut(const QString& window_name, const QString& control_name)
{
    const int i = Last_Binding_Of(window_name, control_name);
    return i < 0 ? QString() : Shortcut_List.Object(i)->Shrct;
}

bool Shortcut_Assigned_Elsewhere(const QString& window_name, const QString& control_name, const QString& shortcut)
{
    for (const auto& entry : Shortcut_List) {
        const TZu_SHORTCUT_OBJ* b = entry.Object.get();
        // Only bindings of the same window collide. A window may reuse a global key, and its own
        // binding then wins in Shortcut_Key_Binding.
        if (b && b->Shrct == shortcut && b->Form_Name == window_name && b->Ctrl_Event_Name != control_name) return true;
    }
    return false;
}

TShortcut_Outcome Apply_Shortcut_Choice(const TShortcut_Choice& choice)
{
    if (!choice.Confirmed || choice.New_Text == choice.Old_Shortcut) return TShortcut_Outcome::Unchanged;
    // Checked before anything is deleted, so a collision leaves the list as it was.
    if (Shortcut_Assigned_Elsewhere(choice.Window_Name, choice.Control_Name, choice.New_Text)) {
        Show_Or_Log_Msg(choice.Window_Name == Global_Keys_Form
                            ? u"Global Shortcut Allredy Assigned To Another Global Button"_s
                            : u"Shortcut Allredy Assigned To Another Button"_s);
        return TShortcut_Outcome::Collision;
    }
    // The control's own bindings go (a file edited by hand may hold more than one), not another
    // control's binding of the same key.
    if (!choice.Old_Shortcut.isEmpty())
        for (int old = Last_Binding_Of(choice.Window_Name, choice.Control_Name); old >= 0;
             old = Last_Binding_Of(choice.Window_Name, choice.Control_Name))
            Shortcut_List.Delete(old);
    if (choice.Has_Shortcut) {
        auto binding = std::make_unique<TZu_SHORTCUT_OBJ>();
        binding->Form_Name = choice.Window_Name;
        binding->Shrct = choice.New_Text;
        binding->Ctrl_Event_Name = choice.Control_Name;
        // The item text has to be window, ">" and key text, the form Shortcut_Key_Binding looks
        // up.
        Shortcut_List.Add(choice.Window_Name + u'>' + choice.New_Text, std::move(binding));
    }
    Save_Shortcut_File(Shortcut_List);
    return TShortcut_Outcome::Saved;
}

void Save_Shortcut_File(const TShortcut_List& list)
{
    // A name of "*" counts as not set, the same as a blank one.
    const QString name = Shortcut_File_Name.trimmed();
    if (name.isEmpty() || name == u"*"_s) throw EDrxError(u"No shortcut file is set (General/Shortcut_file)"_s);
    QString text;
    // Item "Main>Ctrl+S" with control "Save" gives the line "Main>Ctrl+S=Save"; an entry without
    // an object ends at the "=".
    for (const auto& entry : list)
        text += entry.Text + u'=' + (entry.Object ? entry.Object->Ctrl_Event_Name : QString()) + u'\n';
    QString error;
    if (!Write_File_Whole_Keeping_Owner(Resolve_Path(name), text.toUtf8(), error)) throw EDrxError(error);
}
