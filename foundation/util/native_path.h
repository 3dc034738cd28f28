#pragma once

#include <QString>

#include <sys/stat.h>
#include <time.h>

// "C:\vorn\ini\vorn.ini" -> "/vorn/ini/vorn.ini": back slashes become slashes and a drive
// prefix is dropped. A path without either is returned as it is.
QString Native_Path(const QString& path);

// Matches each part of a path without regard to case against what exists and gives the
// path with the spelling found on disk; parts that do not exist keep the given spelling.
QString Resolve_Path(const QString& path);

struct TPath_Cache;

// For a run that places many files into a few folders: while a scope lives on a thread,
// Resolve_Path there resolves each existing folder once and lists it once, and a name that does
// not exist as written is looked up in that listing (a name that exists as written is always
// found as it is; only a name listed in other letters costs a look at the disk). Files that
// Note_Path_Added and Note_Path_Removed report join or leave the listings; other changes made
// during the scope are not seen for names in other letters.
// A scope inside another uses the outer one's listings.
class TPath_Cache_Scope {
public:
    TPath_Cache_Scope();
    ~TPath_Cache_Scope();
    TPath_Cache_Scope(const TPath_Cache_Scope&) = delete;
    TPath_Cache_Scope& operator=(const TPath_Cache_Scope&) = delete;

private:
    TPath_Cache* own_ = nullptr;
};

// One stat of a folder (following links) with the system clock read just before it.
struct TFolder_Stat {
    bool dir = false;  // the stat succeeded and found a folder
    struct stat st {};
    timespec looked{};
};
TFolder_Stat Stat_Folder(const QString& native_path);

// For folders resolved again and again (the exchange tree): Resolve_Path of a folder, whose
// spelling found on disk is kept for the process while the folder exists. Within one scope a kept
// folder is checked once (one stat) and then taken as found, outside a scope at each call; a
// folder gone is resolved again. exists tells whether the folder is there (as checked). With
// look, the folder is checked now (also when it was in this scope) and that stat is given back:
// the caller needs no look of its own.
QString Resolve_Kept_Folder(const QString& path, bool* exists = nullptr, TFolder_Stat* look = nullptr);

// Folders listed empty (received folders, a plant's outgoing folder). A folder is listed again
// unless one stat shows the same inode and the same modification and change times (ns) as at
// its empty listing, that listing began at least Empty_Folder_Margin_Secs after the folder last
// changed (a file made in the same clock tick, or on a file system of coarse times, changes
// nothing the stat sees), and it is not older than Empty_Folder_Relist_Secs. The times are the
// file system's, against the system clock. The looks are kept per thread.
inline constexpr int Empty_Folder_Margin_Secs = 2;
inline constexpr int Empty_Folder_Relist_Secs = 30;
enum class TFolder_Look { Missing, Still_Empty, To_List };
// Looks at the folder (one stat); with To_List, Note_Folder_Listed follows the listing. A key
// keeps a look of its own at the same folder (e.g. the folder does not hold a given subfolder).
TFolder_Look Look_At_Folder(const QString& folder, const QString& key = QString());
// The same with the stat a kept-folder check took (Resolve_Kept_Folder).
TFolder_Look Look_At_Folder(const TFolder_Stat& stat, const QString& folder, const QString& key = QString());
void Note_Folder_Listed(const QString& folder, bool empty, const QString& key = QString());
void Forget_Folder_Looks();

// A file created or removed under this name (a native path as Resolve_Path gives it).
void Note_Path_Added(const QString& path);
void Note_Path_Removed(const QString& path);

// Whether path names an existing entry inside folder once the links of both are followed
// (a link inside the folder that leads out of it is outside).
bool Is_Inside_Folder(const QString& path, const QString& folder);

// Resolve_Path, then creates the folders that are missing (with the given spelling).
bool Force_Directories(const QString& path);

// The folder of a path including its final slash ("/a/b/c.txt" -> "/a/b/").
QString Extract_File_Path(const QString& path);
QString Extract_File_Name(const QString& path);
QString Change_File_Ext(const QString& path, const QString& ext);

// Whether a file (not a folder) exists, after Resolve_Path.
bool File_Exists(const QString& path);
bool Directory_Exists(const QString& path);
