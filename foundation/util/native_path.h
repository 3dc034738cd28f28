#pragma once

#include <QString>

// "C:\vorn\ini\vorn.ini" -> "/vorn/ini/vorn.ini": back slashes become slashes and a drive
// prefix is dropped. A path without either is returned as it is.
QString Native_Path(const QString& path);

// Matches each part of a path without regard to case against what exists and gives the
// path with the spelling found on disk; parts that do not exist keep the given spelling.
QString Resolve_Path(const QString& path);

// Resolve_Path, then creates the folders that are missing (with the given spelling).
bool Force_Directories(const QString& path);

// The folder of a path including its final slash ("/a/b/c.txt" -> "/a/b/").
QString Extract_File_Path(const QString& path);
QString Extract_File_Name(const QString& path);
QString Change_File_Ext(const QString& path, const QString& ext);

// Whether a file (not a folder) exists, after Resolve_Path.
bool File_Exists(const QString& path);
bool Directory_Exists(const QString& path);
