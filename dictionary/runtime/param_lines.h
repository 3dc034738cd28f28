#pragma once

// The input lines of the table and batch parameter dialogs without their widgets: the "[&n]"
// placeholders of a text, a line from its prompt row, its default, the value each control type
// hands back and its check, and the date periods of periodic summaries.

#include "foundation/util/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

// What tells the two dialogs apart.
struct TParam_Policy {
    int Type_Modulus = 100;               // control type = stored type mod this
    bool Bool_Check_Box = true;           // 8 and 9 a check box; else the True/False radio as 13
    bool Marked_Texts = true;             // 4, 5 and text codes of 25: '"' + text; else the text
    bool Quoted_Bools = true;             // "'T'"/"'F'"; else "T"/"F"
    bool Start_Values = true;             // the caller's values are not asked again
    bool Date_Time_Default_Text = false;  // 10: the default is a date-and-time text, not a macro
    bool Expand_Select_Sql = true;        // a selection's "[&n]" take the other lines' values
    bool Check_Values = true;             // OK checks numbers and integer codes
    bool Edit_Read_Only = false;          // Edit_Read_Only_Params shows READ_ONLY lines
    int Line_Top = 1;                     // top of line n: 35 x n + this
    int Label_Offset = 0;                 // the prompt label this much lower
    bool Label_As_Template = true;        // the label copies the template's alignment and sizing;
                                          // else right-aligned at the template's left and width
};
extern const TParam_Policy Tbl_Param_Policy;
extern const TParam_Policy Batch_Param_Policy;

int Param_Line_Top(const TParam_Policy& policy, int line_index);
int Param_Label_Top(const TParam_Policy& policy, int line_index);

// One prompt row (ZU_TBL_PARAM or ZU_BATCH_PARAM), texts without trailing blanks.
struct TParam_Prompt {
    int Param_No = 0;
    QString Label = {};
    QString Default = {};
    int Param_Type = 4;
    int Select_Tbl_Num = 0;
    QString Sel_Sql = {};
    QString Loc_Sql = {};
    QString Sel_Code_Fname = {};
    QString Sel_Desc_Fname = {};
    QString Sel_Str_Code = {};
};
// The prompts of a table definition / a batch operation (database "VornDb"), by number.
std::vector<TParam_Prompt> Read_Tbl_Param_Prompts(int TblDEfId);
std::vector<TParam_Prompt> Read_Batch_Param_Prompts(int BatchId);
// The line of a placeholder without a prompt row: "Param " + n, a plain text.
TParam_Prompt Missing_Param_Prompt(int param_no);

// The whole numbers (0 or more) of the text's placeholders in the order found; one that is no
// whole number or has no closing "]" asks nothing.
struct TPlaceholders {
    QList<int> VarNumbers = {};
    int Max_Var_No = -1;
};
TPlaceholders Scan_Placeholders(const QString& text);

// The placeholders that get a line, in number order, each from its prompt row; with start
// values those the caller has are received instead (No_of_Rcvd_Params: the last received + 1).
struct TParam_Plan {
    std::vector<TParam_Prompt> Lines;
    int No_of_Rcvd_Params = 0;
};
TParam_Plan Plan_Param_Lines(const TPlaceholders& found, const std::vector<TParam_Prompt>& prompts,
                             int start_count, const TParam_Policy& policy);

enum class TParam_Input { None, Edit, Date, Time, Date_Time, Select, Check_Box, Radio };

// A line of code table 6 (Tbl_Input_Masks); a field the line lacks counts as not set.
struct TInput_Option {
    QString Mask = {};  // applied when not blank
    bool Password = false;
    bool Read_Only = false;
};
TInput_Option Read_Input_Option(int line);
// READ_ONLY hides the input and its label (the default is used), unless the policy lets
// Edit_Read_Only_Params show it.
bool Hides_Line(const TInput_Option& option, const TParam_Policy& policy);

// What a line is made of.
struct TParam_Line_Def {
    int Param_No = 0;
    int FieldTYPE = 0;    // the control type
    int Option_Line = 0;  // stored type div 10000
    QString Label = {};        // untranslated
    QString Val = {};          // the stored default
    bool Is_String = false;
    TParam_Input Input = TParam_Input::None;
    bool Has_Label = true;     // none for the check box and the radio
    bool File_Dialog = false;  // 5
    // Selections (7, 24, 25) on "VornDb".
    QStringList Sel_Sql = {};
    QString Loc_Sql = {};
    QString Sel_Code_FNAME = {};
    QString Sel_Desc_FNAME = {};
    bool Sql_Uses_Params = false;  // the first line holds "[&" and the policy fills it
};
TParam_Line_Def Param_Line_Def(const TParam_Prompt& prompt, const TParam_Policy& policy);

// A line's input as it stands: the edit's or selection's text, the picker's value, the check
// box or the radio's "True".
struct TParam_Input_Value {
    QString Text = {};
    TDateTime Date_Time = 0;
    bool Is_True = false;
};
TParam_Input_Value Param_Default(const TParam_Line_Def& line, const TParam_Policy& policy);

// The value a line hands back (invalid for a label-only line). Dates go through the "DATE"
// entry of database Db_id.
QVariant Param_Line_Value(const TParam_Line_Def& line, const TParam_Input_Value& input, const TParam_Policy& policy,
                          int Db_id);
// Whether the value may go into the statement as typed: 1 and integer codes of 7, 24 and 25 as
// integers (empty passes), 2 as a real of the format settings. A failure shows its message.
bool Check_Param_Line_Value(const TParam_Line_Def& line, const TParam_Input_Value& input,
                            const TParam_Policy& policy);

// Indices 0 to Max_Var_No: the received start values first, then each line's value.
QVariantList Param_Result_Vars(int Max_Var_No, const QVariantList& start_vars, int No_of_Rcvd_Params,
                               const std::vector<TParam_Line_Def>& lines,
                               const std::vector<TParam_Input_Value>& inputs, const TParam_Policy& policy,
                               int Db_id);

// The definition a table parameter dialog asks for (ZUTBLDEF on "vorndb").
struct TTbl_Param_Head {
    QString Description = {};
    bool Periods = false;  // KINDID 0 over ZU_TOTAL_RES: periodic summaries
};
TTbl_Param_Head Read_Tbl_Param_Head(int TblDEfId);

// Periodic summaries: from the start day, Steps periods of the period's length, each starting
// the step after the one before.
struct TPeriod_Def {
    TDateTime Start = 0;
    int Steps = 0;
    int Step_Months = 0;
    int Step_Weeks = 0;
    int Period_Months = 0;
    int Period_Weeks = 0;
};
struct TPeriod {
    int Step = 0;  // from 1
    TDateTime From = 0;
    TDateTime Until = 0;
};
// A period edit's whole number; 0 for a text that is none.
int Period_Number(const QString& text);
// The last moment of the day before start + months + 7 x weeks (months only when above 0).
TDateTime Period_End(TDateTime start, int months, int weeks);
std::vector<TPeriod> Period_Rows(const TPeriod_Def& def);
// Replaces Current_User's ZU_TOTAL_RES rows by the periods, in one transaction; nothing for
// no steps.
void Generate_Periods(const TPeriod_Def& def);
