#include "foundation/params/shortcut_file.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/conversions.h"
#include "foundation/util/native_path.h"
#include "foundation/util/general_routines.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

TShortcut_List Shortcut_List;
QString Shortcut_File_Name;
QString Shortcut_Busy_Forms;
QPointer<QObject> Frm_Shortcuts;

namespace {

TShortcut_Form_Factory& Form_Factory()
{
    static TShortcut_Form_Factory factory;
    return factory;
}

// The platform's Copy over 0-based positions: empty for a count of 0 or less.
QString Copy(const QString& s, qsizetype from, qsizetype count)
{
    return count <= 0 ? QString() : s.mid(from, count);
}

// The lines of a text, split at CR LF, LF or CR; a final line break ends the last line.
QStringList Text_Lines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

void Make_Shortcut_Form()
{
    if (Frm_Shortcuts || !Form_Factory()) return;
    // The service runs no widget application: no window there.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || !app->inherits("QApplication")) return;
    Frm_Shortcuts = Form_Factory()();
}

}  // namespace

void Set_Shortcut_Form_Factory(TShortcut_Form_Factory factory)
{
    Form_Factory() = std::move(factory);
}

TShortcut_Line Split_Shortcut_Line(const QString& line)
{
    const QString s = Trim_Both(line);
    // Positions of the first ">" and "=", -1 when missing.
    const qsizetype gt = s.indexOf(u'>');
    qsizetype eq = s.indexOf(u'=');
    // A key that ends in "=" (Ctrl+=) is followed by the separator: the last of the run counts.
    while (gt >= 0 && eq > gt && eq + 1 < s.size() && s[eq + 1] == u'=') ++eq;
    TShortcut_Line r;
    r.Entry = Trim_Both(Copy(s, 0, eq));
    r.Form_Name = Copy(s, 0, gt);
    r.Shrct = Trim_Both(Copy(s, gt + 1, eq - gt - 1));
    r.Ctrl_Event_Name = Trim_Both(s.mid(eq + 1));
    return r;
}

void Load_Shortcut_File()
{
    Shortcut_File_Name = Get_Ini(u"General"_s, u"Shortcut_file"_s);
    Free_List_Objects(Shortcut_List);
    Make_Shortcut_Form();
    if (!File_Can_Open(Shortcut_File_Name)) return;

    QFile file(Resolve_Path(Shortcut_File_Name));
    if (!file.open(QIODevice::ReadOnly)) return;
    QStringDecoder utf8(QStringDecoder::Utf8);  // drops a byte-order mark
    const QString text = utf8(file.readAll());
    for (const QString& line : Text_Lines(text)) {
        TShortcut_Line parts = Split_Shortcut_Line(line);
        auto binding = std::make_unique<TZu_SHORTCUT_OBJ>();
        binding->Shrct = std::move(parts.Shrct);
        binding->Form_Name = std::move(parts.Form_Name);
        binding->Ctrl_Event_Name = std::move(parts.Ctrl_Event_Name);
        Shortcut_List.Add(parts.Entry, std::move(binding));
    }
}
