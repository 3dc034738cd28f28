#pragma once

#include <QString>

// Version text written into the header of a new general-log file (set by the dispatch settings).
extern QString Version_Text;

// A missing folder of a log is made first; a line that still cannot be written goes to
// standard error, at most one a minute per file.
void Write_Err_Log(const QString& message, int code);
void Write_Log(const QString& message, const QString& category = QString());
// Whether Write_Log writes the lines of this category (a configured path longer than four characters).
bool Log_Category_Written(const QString& category);
void Write_Grnt_Log(const QString& message, int code);
void Write_Grnt_Log_By_Title(const QString& message, int code);

// The size limit of an undated general-log file.
void Trim_Log_File(const QString& path);

// Date and time of a log line: short date, " ", h:m:s.ms without leading zeros.
QString Log_Time_Text(double date_time);
// Characters below 32 or above 122 as "<" + code + ">".
QString Escape_Log_Text(const QString& text);

// The files in use (after the defaults beside the executable).
QString Error_Log_File_Name();
QString General_Log_File_Name();

// Closes the open logs and forgets their line counts and the lines given to standard error
// (tests).
void Reset_Log_State();
