/*
 * Gives a test its own folder and a process whose global settings are back at fixed values, both
 * before and after it. The constructor and destructor of TTemp_Env run the same reset, so state
 * left by one test does not reach the next. File helpers work relative to the folder, and the rest
 * captures messages and prints Qt strings in test failures.
 */
#include "temp_env.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/text/translation.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/app_info.h"
#include "foundation/util/clock.h"
#include "foundation/util/format_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
void Reset_Process_State()
{
    Reset_Ini_Cache();
    Reset_Log_State();
    Reset_Format_Settings();
    Set_Clock({});
    // Hooks may capture objects of a finished test, as TMessage_Capture does with this, so they
    // must not outlive it.
    Set_Message_Box_Hook({});
    Set_Start_Program_Hook({});
    In_Service_Mode = false;
    Run_As_Service = false;
    Version_Text.clear();
    Set_Command_Line_Params({});
    Reset_Application_Title();
    Reset_Ui_Settings();
    Reset_Code_Table_Caches();
    Value_Err_Msg_Mode = 0;
    Error_Msg_Prefix.clear();
    Debug_Mode = -1;
}
}  // namespace

TTemp_Env::TTemp_Env()
{
    Reset_Process_State();
    Set_Application_Exe_Name(Exe_Path());
}

TTemp_Env::~TTemp_Env()
{
    Reset_Process_State();
}

QString TTemp_Env::Dir() const
{
    return dir_.path();
}

QString TTemp_Env::Path(const QString& name) const
{
    return dir_.filePath(name);
}

void TTemp_Env::Write_File(const QString& name, const QByteArray& content) const
{
    const QString path = Path(name);
    // Creates missing folders on the way: "a/b.txt" makes "a" first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

QByteArray TTemp_Env::Read_File(const QString& name) const
{
    QFile f(Path(name));
    // A missing file reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QStringList TTemp_Env::Read_Lines(const QString& name) const
{
    const QString text = QString::fromUtf8(Read_File(name));
    QStringList lines = text.split('\n');
    // The final line break is no extra line: "a\nb\n" gives a and b, and an empty file gives no
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void TTemp_Env::Write_Ini(const QByteArray& content) const
{
    Write_File(QStringLiteral("QV_WOLK.INI"), content);
    // The new file is on disk, the cache is empty and the command line names the file before
    // Init_Ini_File_Name runs.
    Reset_Ini_Cache();
    Set_Command_Line_Params({Ini_Path()});
    Init_Ini_File_Name();
}

QStringList Log_Messages(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines) {
        // Cuts at the first arrow, so "x->a->b" gives "a->b"; lines without one are dropped.
        const int at = l.indexOf(QLatin1String("->"));
        if (at >= 0) out << l.mid(at + 2);
    }
    return out;
}

TMessage_Capture::TMessage_Capture()
{
    Set_Message_Box_Hook([this](const QString& t) { lines << t; });
}

TMessage_Capture::~TMessage_Capture()
{
    // Empties the hook rather than restoring an earlier one, so captures cannot be nested.
    Set_Message_Box_Hook({});
}

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (int i = 0; i < l.size(); ++i) {
        if (i) *os << ", ";
        PrintTo(l[i], os);
    }
    *os << '}';
}
