#include "ini_config.h"

#include "ini_file.h"

#include "../util/app_info.h"
#include "../util/conversions.h"
#include "../util/native_path.h"
#include "../util/process_lock.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

QString Ini_File_Name;

namespace {

struct TIni_Cache {
    QHash<QString, TMyIni*> index;
    std::vector<std::unique_ptr<TMyIni>> entries;  // insertion order
};

std::unique_ptr<TIni_Cache> cache;
QSet<QString> resolving;  // keys whose reference is being expanded (cuts cycles)
int file_reads = 0;
std::atomic<int> generation{0};
std::atomic<TIni_Message_Fn> message_hook{nullptr};

void Ini_Message(const QString& text)
{
    if (const TIni_Message_Fn hook = message_hook.load()) hook(text);
    else std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString Cache_Key(const QString& section, const QString& item)
{
    return section.toUpper() + QChar(27) + item.toUpper();
}

void Ensure_Cache()
{
    if (!cache) {
        cache = std::make_unique<TIni_Cache>();
        Init_Ini_File_Name();
    }
}

QString Raw_Read(const QString& section, const QString& item, const QString& file_name)
{
    ++file_reads;
    TIni_File ini(Resolve_Path(file_name));
    QString error;
    if (!ini.Load(&error)) {
        Ini_Message(QStringLiteral("Error reading INI file ") + file_name);
        return QStringLiteral("*");
    }
    return ini.Read_String(section, item, QStringLiteral("*"));
}

}  // namespace

QString Default_Ini_File_Name()
{
    return Native_Path(QStringLiteral("C:\\vorn\\ini\\vorn.ini"));
}

bool Init_Ini_File_Name()
{
    TProcess_Guard guard(Process_Lock());
    if (!cache) cache = std::make_unique<TIni_Cache>();
    ++generation;
    Ini_File_Name = Change_File_Ext(Application_Exe_Name(), QStringLiteral(".INI"));
    const QStringList params = Command_Line_Params();
    bool window = false;
    for (const QString& p : params) {
        if (p.toUpper() == QLatin1String("/W")) window = true;
        else Ini_File_Name = p;
    }
    if (!params.isEmpty() && !window) Ini_File_Name = params.first();
    if (!File_Exists(Ini_File_Name)) Ini_File_Name = Default_Ini_File_Name();
    return window;
}

QString Read_Ini_Item(const QString& section, const QString& item, const QString& file_name)
{
    TProcess_Guard guard(Process_Lock());
    const QString value = Raw_Read(section, item, file_name);
    static const QLatin1String marker("[%INI/");
    const int start = value.indexOf(marker);
    if (start < 0) return value;
    const int close = value.indexOf(']', start + marker.size());
    if (close < 0) return value;
    const QString ref = value.mid(start + marker.size(), close - start - marker.size());
    const int slash = ref.indexOf('/');
    const QString ref_section = slash < 0 ? ref : ref.left(slash);
    const QString ref_item = slash < 0 ? QString() : ref.mid(slash + 1);
    const QString referenced = Get_Ini(ref_section, ref_item);
    if (referenced == QLatin1String("*")) return value;
    return value.left(start) + referenced + value.mid(close + 1);
}

QString Get_Ini(const QString& section, const QString& item)
{
    TProcess_Guard guard(Process_Lock());
    Ensure_Cache();
    const QString key = Cache_Key(section, item);
    if (TMyIni* e = cache->index.value(key, nullptr)) return e->Value;
    // A reference that leads back to a key being resolved reads as not set.
    if (resolving.contains(key)) return QStringLiteral("*");
    resolving.insert(key);

    QString source = Ini_File_Name;
    QString value = Read_Ini_Item(section, item, Ini_File_Name);
    if (value == QLatin1String("*")) {
        QString public_ini;
        const QString public_key = Cache_Key(QStringLiteral("GENERAL"), QStringLiteral("PUBLIC_INI"));
        if (TMyIni* p = cache->index.value(public_key, nullptr))
            public_ini = p->Value;
        else
            public_ini = Read_Ini_Item(QStringLiteral("GENERAL"), QStringLiteral("PUBLIC_INI"),
                                       Ini_File_Name);
        if (public_ini != QLatin1String("*")) {
            const QString v = Read_Ini_Item(section, item, public_ini);
            if (v != QLatin1String("*")) {
                value = v;
                source = public_ini;
            }
        }
    }
    resolving.remove(key);

    auto entry = std::make_unique<TMyIni>();
    entry->Value = value;
    entry->IniItm_filename = source;
    entry->IniItm_Section = section;
    entry->IniItm_Item = item;
    cache->index.insert(key, entry.get());
    cache->entries.push_back(std::move(entry));
    return value;
}

int Get_Ini_Int(const QString& section, const QString& item, int def, bool silent)
{
    const QString value = Get_Ini(section, item);
    if (silent) return Str_To_Int_Def(value, def);
    const int v = Str_To_Int_Def(value, -999999);
    if (v == -999999) {
        Ini_Message(QStringLiteral("Wrong integer definition on :[") + section + "]" + item);
        return def;
    }
    return v;
}

bool Get_Ini_Bool(const QString& section, const QString& item, bool def, bool silent)
{
    const QString value = Get_Ini(section, item);
    const QChar c = value.isEmpty() ? QChar() : value[0];
    if (c == 'T' || c == 't' || c == '1') return true;
    if (c == 'F' || c == 'f' || c == '0') return false;
    if (!silent)
        Ini_Message(QStringLiteral("Wrong Boolean definition on :[") + section + "]" + item);
    return def;
}

void Put_INI(const QString& section, const QString& item, const QString& value)
{
    TProcess_Guard guard(Process_Lock());
    Ensure_Cache();
    TIni_File ini(Resolve_Path(Ini_File_Name));
    QString error;
    bool ok = ini.Load(&error);
    if (ok) {
        ini.Write_String(section, item, value);
        ok = ini.Save(&error);
    }
    if (!ok) {
        Ini_Message(QStringLiteral("Error on Put_INI into: ") + Ini_File_Name +
                        QStringLiteral(" ,Item: ") + section + "/" + item +
                        QStringLiteral(", Error:") + error);
        return;
    }
    if (TMyIni* e = cache->index.value(Cache_Key(section, item), nullptr)) e->Value = value;
    ++generation;
}

int Ini_Generation()
{
    return generation.load();
}

void Set_Ini_Message_Hook(TIni_Message_Fn hook)
{
    message_hook.store(hook);
}

void Reset_Ini_Cache()
{
    TProcess_Guard guard(Process_Lock());
    cache.reset();
    ++generation;
    resolving.clear();
    Ini_File_Name.clear();
    file_reads = 0;
}

int Ini_File_Reads()
{
    TProcess_Guard guard(Process_Lock());
    return file_reads;
}
