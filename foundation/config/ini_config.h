#pragma once

#include <QString>

// Cached INI access; "*" means not set.

class TMyIni {
public:
    QString Value;            // "*" when not set
    QString IniItm_filename;  // the file the value came from
    QString IniItm_Section;
    QString IniItm_Item;
};

extern QString Ini_File_Name;

// Resolves Ini_File_Name from the command line and creates the empty cache; true when the
// command line holds "/W". The service's switches (Service_Switch_Name) name no INI.
bool Init_Ini_File_Name();
// The INI the command line names (the one beside the executable without one), before the
// fallback to the default file; window tells whether "/W" was given.
QString Asked_Ini_File_Name(bool* window = nullptr);
// What the start-up tells when the INI in use is not the one asked for, both by their absolute
// paths: "INI file not found: <asked>, reading <default>" when the default is read instead,
// "No INI file: neither <asked> nor <default> exists" when no INI is there. Empty when the
// asked INI is in use.
QString Missing_Ini_Text();

// "INSTALL", "UNINSTALL" or "SILENT" for a parameter that is one of the service's switches
// (with or without "/" or "-", any case), else empty.
QString Service_Switch_Name(const QString& param);

QString Read_Ini_Item(const QString& section, const QString& item, const QString& file_name);
QString Get_Ini(const QString& section, const QString& item);
int Get_Ini_Int(const QString& section, const QString& item, int def, bool silent);
bool Get_Ini_Bool(const QString& section, const QString& item, bool def, bool silent);
// Durable: the file is rewritten in place and synced (it keeps its inode, owner and mode, and
// its folder need not be writable). Unsynced, for a value rewritten every few seconds whose
// loss in a power cut changes nothing: not read again and not synced. A value of the same
// length over a file that is as our last write left it goes in place (its bytes only, one
// write through a descriptor kept open); otherwise the file is written under a temporary name
// beside it and renamed over it (a file with other links, or whose folder or owner does not
// allow it, is written durably instead): a value of another length moves the bytes after it,
// which a reader or a kill would see half moved. Either way a reader, or a process killed
// while writing, sees the old or the new value. An unsynced value is a stamp no kept value is
// made from: Get_Ini gives it at once, Ini_Generation stays.
enum class TIni_Write { Durable, Unsynced };
void Put_INI(const QString& section, const QString& item, const QString& value,
             TIni_Write how = TIni_Write::Durable);

// The default INI when the chosen one does not exist.
QString Default_Ini_File_Name();

// Changes whenever a cached value may have changed (a write other than an unsynced stamp, a
// new file, a reset), for callers that keep a value of their own.
int Ini_Generation();

// Where the reader reports a file it cannot read or a value it cannot use. The logs install
// the operator messages (Show_Or_Log_Msg); until then a report goes to standard error.
using TIni_Message_Fn = void (*)(const QString&);
void Set_Ini_Message_Hook(TIni_Message_Fn hook);

// Drops the cache and the resolved name (tests).
void Reset_Ini_Cache();
// How many times an INI file was parsed (tests of the cache): once per change of the file.
int Ini_File_Reads();
