#pragma once

// Report runs: project and report names, the data connections "RPQueryConnection1".."3", the
// output chosen by name, and the table-definition report of batch operations and table views.

#include <QHash>
#include <QString>
#include <QVariantList>

class TDRXQVQuery;

// The remembered report printer: set at the first run that finds it empty to the current
// printer, unless that is the PDF pseudo-printer.
extern QString Report_Printer_Name;
// Set for one print by the report manager's PDF button; the setup dialog uses and clears it.
extern bool Print_To_Pdf_Request;

// "Prj_" + type + "_" + object + ".RAV"
QString Rep_Project_File_Name(const QString& Rep_Type, int Obj_No);
// "ZU_" + type + "_" + object + "_" + number
QString Rep_Report_Name(const QString& Rep_Type, int Obj_No, int Rep_No);
// The report folder: General/Rep_Dir trimmed, a separator added, as a native path (empty
// when not set: the working folder).
QString Rep_Folder();
// The report parameters of a description: the pieces before each comma as ZU_DESCRIPTION1,
// ZU_DESCRIPTION2, ..., the rest after the last comma as ZU_DESCRIPTION.
QHash<QString, QString> Rep_Description_Params(const QString& Desc);
// Frees every registered connection named "RPQueryConnection1".."3".
void Free_Rep_Connections();
// The range description between "/*O_" and "_O*/", its first "<<" and first ">>" removed.
QString Get_Qry_Range_Desc(const QString& S);

void Print_Rep_Qry(TDRXQVQuery* Qry, const QString& Sql_Text, const QString& Rep_Name,
                   const QString& Rep_Type, int Obj_No, int Rep_No, int Mode, int Copies,
                   const QString& Output_Name);
void Print_Rep_Master_Detail(TDRXQVQuery* Master, TDRXQVQuery* Detail, const QString& Rep_Name,
                             const QString& Rep_Type, int Obj_No, int Rep_No, int Mode,
                             int Copies, const QString& Output_Name);
void Print_Rep_3_Qry(TDRXQVQuery* Qry1, TDRXQVQuery* Qry2, TDRXQVQuery* Qry3,
                     const QString& Rep_Name, const QString& Rep_Type, int Obj_No, int Rep_No,
                     int Mode, int Copies, const QString& Output_Name);
// The run itself, over the connections bound by the three above.
void Run_Report_Project(const QString& Rep_Name, const QString& Rep_Type, const QString& Desc,
                        int Obj_No, int Rep_No, int Mode, int Copies, const QString& Output_Name);

// Report type "T" of a table definition; Params are the "[&n]" values.
void Prepare_And_Execute_Table_Report(int TableId, int Mode, const QString& Rep_Desc,
                                      QVariantList& Params);
