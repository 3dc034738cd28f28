#pragma once

#include <QString>
#include <QStringList>

// What the process knows of itself: the executable, its command line and its title.

QString Application_Exe_Name();           // full path of the executable
QString Application_Exe_Dir();            // its folder with a final slash
void Set_Application_Exe_Name(const QString& path);

QStringList Command_Line_Params();        // the parameters after the program name
void Set_Command_Line_Params(const QStringList& params);

QString Application_Title();
void Set_Application_Title(const QString& title);
void Reset_Application_Title();  // back to the executable's name

// The tag of general-log lines: the text between "QV_" and ".EXE" of the executable's path;
// without ".EXE" (Linux) from after "QV_" to the end of the file name; else the title.
QString Program_Tag();

// Changes with every change of the executable's name or the title, for values made from them.
int App_Info_Generation();

// The company's name, shown in the first panel of the windows' status bars (set by the server).
extern QString Company_Title;
