#include "translation.h"

#include "../util/code_page.h"

#include "../config/ini_config.h"
#include "../log/log_files.h"
#include "../log/operator_messages.h"
#include "../util/app_info.h"
#include "../util/drx_error.h"
#include "../util/format_settings.h"
#include "../util/native_path.h"
#include "../util/process_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>
#include <mutex>

QStringList Trans_Keys;
QStringList Trans_Values;
bool Save_New_Word = false;
bool Save_New_Gen_Word = false;
bool Rtl_Mode = false;
QString Pic_Dir;
double Display_Factor = 1.0;
QString Input_Mask_Defs[11];
QString Keyboard_Lang;
bool Ui_Settings_Loaded = false;

namespace {

const QString Untranslated = QStringLiteral("*");
const QString Trans_File_Key = QStringLiteral("tranfile");

// Upper-case key -> first entry with that key. The lists only grow at their end, so the
// index catches up with entries appended since the last lookup.
QHash<QString, qsizetype> key_index;
qsizetype indexed = 0;

// How the file was read, so that it is written back the same way. A new file, or one of
// ASCII only, is written in the ANSI code page.
bool file_utf8 = false;
bool file_bom = false;
QString file_eol = QStringLiteral("\n");

bool load_started = false;
TDesktop_Ui_Fn desktop_ui;

qsizetype Find_Key(const QString& upper_key)
{
    if (Trans_Keys.size() < indexed) {
        key_index.clear();
        indexed = 0;
    }
    for (; indexed < Trans_Keys.size(); ++indexed) {
        const QString& k = Trans_Keys[indexed];
        if (k.isEmpty()) continue;
        const QString u = k.toUpper();
        if (!key_index.contains(u)) key_index.insert(u, indexed);
    }
    return key_index.value(upper_key, -1);
}

// The lookup shared by both translations; -1 when there is no entry.
qsizetype Lookup(const QString& text, QString& key)
{
    key = text.trimmed().toUpper();
    if (key.isEmpty()) return -1;
    return Find_Key(key);
}

QString Value_Or_Text(qsizetype i, const QString& text)
{
    if (i >= Trans_Values.size()) return text;
    const QString& v = Trans_Values[i];
    return v == Untranslated ? text : v;
}

// Under the process lock. Returns the report when the file is not configured; raises
// EDrxError when it cannot be written.
QString Write_Trans_File(const QString& ini_key)
{
    const QString path = Get_Ini(QStringLiteral("general"), ini_key);
    if (path == Untranslated) return Translate_No_Add(QStringLiteral("Trans File Not defined"));
    QString text;
    for (qsizetype i = 0; i < Trans_Keys.size(); ++i) {
        const QString value = i < Trans_Values.size() ? Trans_Values[i] : Untranslated;
        if (Trans_Keys[i].isEmpty()) text += value;
        else text += Trans_Keys[i] + QStringLiteral("==") + value;
        text += file_eol;
    }
    QByteArray bytes;
    if (file_utf8) bytes = (file_bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    else bytes = Encode_Ansi(text);
    QSaveFile f(Resolve_Path(path));
    // commit() alone misses a failed write still in the buffer (a full disk).
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit())
        throw EDrxError(QStringLiteral("Cannot write translation file ") + path + QStringLiteral(": ") +
                        f.errorString());
    return {};
}

void Apply_Date_Time_Formats()
{
    TFormat_Settings& fs = Format_Settings();
    QString time_format = Get_Ini(QStringLiteral("General"), QStringLiteral("Rep_Desc_time_Format"));
    if (time_format == Untranslated) time_format = fs.ShortTimeFormat;
    QString date_format = Get_Ini(QStringLiteral("General"), QStringLiteral("Rep_Desc_date_Format"));
    if (date_format == Untranslated) date_format = fs.ShortDateFormat;
    fs.LongTimeFormat = time_format;
    fs.ShortTimeFormat = time_format;
    fs.ShortDateFormat = date_format;
    fs.TwoDigitYearCenturyWindow = 50;
}

// The text after the last "\" or "/".
QString File_Name_Of(const QString& path)
{
    const qsizetype sep = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return path.mid(sep + 1);
}

bool Read_Trans_File(const QString& path)
{
    const QString file_name = Resolve_Path(path);
    if (!QFileInfo(file_name).isFile()) return false;
    QFile f(file_name);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    QString text = Decode_Text_File(bytes);
    file_utf8 = Shows_Utf8(bytes);
    file_bom = bytes.startsWith("\xEF\xBB\xBF");
    file_eol = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    const QStringList lines = text.split('\n');
    for (const QString& line : lines) Parse_Trans_Line(line, Trans_Keys, Trans_Values);
    return true;
}

QString Mask_Def(const QString& item)
{
    const QString v = Get_Ini(QStringLiteral("MASK_DEF"), item);
    return v.size() < 3 ? QString() : v;
}

}  // namespace

void Parse_Trans_Line(const QString& line, QStringList& keys, QStringList& values)
{
    const QString t = line.trimmed();
    const qsizetype p = t.indexOf(QLatin1String("=="));
    QString key;
    QString value = t;
    if (p >= 0) {
        key = t.left(p);
        value = t.mid(p + 2);
    }
    if (value.isEmpty()) return;
    keys << key;
    values << value;
}

// The dictionary and what was learnt of its file.
static void Clear_Dictionary()
{
    Trans_Keys.clear();
    Trans_Values.clear();
    key_index.clear();
    indexed = 0;
    file_utf8 = false;
    file_bom = false;
    file_eol = QStringLiteral("\n");
}

void Load_Ui_Settings(const QString& ini_key)
{
    std::unique_lock lock(Process_Lock());
    if (load_started) return;
    load_started = true;

    Pic_Dir = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("PIC_DIR"));
    Display_Factor = Get_Ini_Int(QStringLiteral("general"), QStringLiteral("Display_Factor"), 100, true) / 100.0;
    Save_New_Word = Get_Ini(QStringLiteral("general"), QStringLiteral("Save_new_word")).toUpper() == "TRUE";
    Save_New_Gen_Word = Get_Ini(QStringLiteral("general"), QStringLiteral("Save_new_gen_word")).toUpper() == "TRUE";
    Keyboard_Lang = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("KEYBOARD_LANG"));
    if (Keyboard_Lang == Untranslated) Keyboard_Lang = QStringLiteral("0000040D");
    Apply_Date_Time_Formats();

    Clear_Dictionary();

    const QString path = Get_Ini(QStringLiteral("general"), ini_key);
    if (path.size() == 1) {
        // The system does not run without a dictionary: say so and fail, so that the
        // service manager sees it.
        lock.unlock();
        const QString text = Translate_No_Add(QStringLiteral("translation file is not defined in INI files !"));
        Show_Or_Log_Msg(text);
        Write_Err_Log(text, 0);
        std::_Exit(1);
    }

    Rtl_Mode = File_Name_Of(path).startsWith('H');
    const bool found = Read_Trans_File(path);
    lock.unlock();
    // Our own messages never add to the dictionary, so that they cannot write the file.
    if (!found) Show_Or_Log_Msg(Translate_No_Add(QStringLiteral("Translation file not found")) + "-" + path);

    Ui_Settings_Loaded = true;
    const QString title = Translate(Application_Title());
    Set_Application_Title(title);

    if (Rtl_Mode && Keyboard_Lang.size() > 1)
        Write_Log(QStringLiteral("Keyboard layout ") + Keyboard_Lang +
                  QStringLiteral(" not available on this platform"));
    TDesktop_Ui_Fn hook;
    {
        TProcess_Guard guard(Process_Lock());
        hook = desktop_ui;
    }
    if (hook) hook(Rtl_Mode, title);

    TProcess_Guard guard(Process_Lock());
    for (QString& m : Input_Mask_Defs) m.clear();
    Input_Mask_Defs[1] = Mask_Def(QStringLiteral("MASK_PHONE_NUM"));
    Input_Mask_Defs[2] = Mask_Def(QStringLiteral("MASK_ZIP_CODE"));
    Input_Mask_Defs[3] = Mask_Def(QStringLiteral("MASK_TRUCK_NUM"));
}

QString Translate(const QString& text)
{
    if (text.isEmpty()) return text;
    std::unique_lock lock(Process_Lock());
    QString key;
    const qsizetype i = Lookup(text, key);
    if (i >= 0) return Value_Or_Text(i, text);
    if (key.isEmpty()) return text;  // blanks only: nothing worth a dictionary entry
    Trans_Keys << key;
    Trans_Values << Untranslated;
    if (!Save_New_Word) return text;
    const QString report = Write_Trans_File(Trans_File_Key);
    lock.unlock();
    if (!report.isEmpty()) Show_Or_Log_Msg(report);
    return text;
}

// Save_New_Gen_Word does not matter here: nothing is added, so rewriting the file would
// write what it already holds.
QString Translate_No_Add(const QString& text)
{
    if (text.isEmpty()) return text;
    TProcess_Guard guard(Process_Lock());
    QString key;
    const qsizetype i = Lookup(text, key);
    return i >= 0 ? Value_Or_Text(i, text) : text;
}

void Save_Trans_File(const QString& ini_key)
{
    QString report;
    {
        TProcess_Guard guard(Process_Lock());
        report = Write_Trans_File(ini_key);
    }
    if (!report.isEmpty()) Show_Or_Log_Msg(report);
}

void Set_Desktop_Ui_Hook(TDesktop_Ui_Fn hook)
{
    TProcess_Guard guard(Process_Lock());
    desktop_ui = std::move(hook);
}

void Reset_Ui_Settings()
{
    TProcess_Guard guard(Process_Lock());
    Clear_Dictionary();
    Save_New_Word = false;
    Save_New_Gen_Word = false;
    Rtl_Mode = false;
    Pic_Dir.clear();
    Display_Factor = 1.0;
    for (QString& m : Input_Mask_Defs) m.clear();
    Keyboard_Lang.clear();
    Ui_Settings_Loaded = false;
    load_started = false;
}
