#pragma once

#include "foundation/util/date_time.h"

#include <QString>
#include <QStringList>

// The characters of a number: "$" + hex digits (0-9, A-F) and the decimal separator for a text
// that begins with "$"; otherwise digits, "-" and the decimal separator.
QString Clean_Float_Str(const QString& text);
// The same without the decimal separator.
QString Clean_Int_Str(const QString& text);

// By the pattern when given (the platform's letters); otherwise year, month and day digits
// run together, the year unpadded (5 March 2025 -> "20250305").
QString Format_Date_Digits(const QString& format, TDateTime date);
// The time of day by the pattern when given; otherwise "hhnnss".
QString Format_Time_Digits(const QString& format, TDateTime time);

// True when every mask character is "?" or equals the text's at its position; the mask may
// be shorter than the text, never longer.
bool Match_Mask(const QString& mask, const QString& text);

// The names of the folder's entries that are ready to be processed, joined by ",": names
// longer than 4 characters, modified before now less 0.00002 day, that are not a file still
// being written (Is_Partial_File_Name). With a mask ("*" and "?", without regard to case;
// "*.*" is every name) regular files only; with an empty mask every entry, folders included.
// Sorted by name without regard to case. Empty for a missing folder.
QString Find_Ready_File(const QString& folder, const QString& mask);
// The same names as a list (a name may hold a comma).
QStringList Find_Ready_Files(const QString& folder, const QString& mask);
// Whether Find_Ready_Files would list any name; stops at the first. With a mask, while the
// file found last is unchanged and ready, one stat of it answers; a folder there as written that
// was listed empty is not listed while a stat shows it unchanged (Look_At_Folder).
bool Has_Ready_File(const QString& folder, const QString& mask);

// Whether the file opens for reading (and closes again); false for a missing file, a folder or
// anything else that is no regular file.
bool File_Can_Open(const QString& file_name);
