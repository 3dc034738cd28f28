#pragma once

// The table view window's decisions over plain values: which view a table type builds, the
// effective rights, whether the parameters must be asked, the refresh clock, the window's
// placement, and its sub-table buttons (the definition field a button names, the print mark of
// its caption).

#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

// The views a TABLETYPE builds (compared in upper case); None builds nothing.
enum class TView_Tbl_Kind { Tran, Db, Sql, Batch, None };
TView_Tbl_Kind View_Tbl_Kind_Of(const QString& table_type);

// KINDID of 0 or more is the main query's database (no totals build); a negative one names the
// totals definition to build before the rows are read, the database staying as it was.
struct TView_Tbl_Kind_Id {
    int Tbl_build_no = 0;
    int db_Id = 0;
};
TView_Tbl_Kind_Id Apply_View_Kind_Id(int kind_id, int db_Id);

struct TView_Tbl_Rights {
    bool do_Enable_Modify = false;
    bool Do_Enable_Add = false;
    bool Do_Enable_Delete = false;
    bool operator==(const TView_Tbl_Rights&) const = default;
};
struct TView_Tbl_Groups {
    int Modify = 0;  // TBD_RT_MODIFY_GRP
    int Add = 0;     // TBD_RT_ADD_GRP
    int Delete = 0;  // TBD_RT_DELETE_GRP
};
// Without Security_set each right is its group's check; with it a right stays only when the
// caller gave it and its group passes (a right not given is not checked).
TView_Tbl_Rights Enable_Rights_Design(bool Security_set, const TView_Tbl_Rights& caller,
                                      const TView_Tbl_Groups& groups, const std::function<bool(int)>& check_group);

// Received values are taken as the parameters when they are a list of at least one element.
bool Take_Received_Vars(const QVariant& Received_Var_Array, QVariantList& Var_Arr);

// Whether the parameters must be asked for the loaded SQL text: not without "[&", not when the
// definition has no ZU_TBL_PARAM rows (no_of_params is called only for a text with "[&"), not
// when the element of the last counted parameter exists and reads as text.
bool Tbl_Params_Must_Ask(const QString& sql_text, const std::function<int()>& no_of_params,
                         const QVariantList& vars);

// One tick of the refresh clock of an SQL TABLE view whose grid is shown: with a rate above 0
// the counter grows and the bottom buttons go; at the rate the query is read again and the
// counter starts over. Other views and a rate of 0 do nothing.
struct TView_Tbl_Tick {
    bool Hide_Buttons = false;
    bool Reopen = false;
    bool operator==(const TView_Tbl_Tick&) const = default;
};
TView_Tbl_Tick Refresh_Tick(TView_Tbl_Kind kind, bool grid_shown, int Refresh_Rate, int& Refresh_Counter);

// Where the window goes: explicit bounds when any Special_ value is set; otherwise the saved
// value (GENERAL/"FRM_LOC_" + name) maximizes or places it; "*" or a malformed value keeps the
// place it has.
struct TView_Tbl_Placement {
    enum class TKind { Keep, Normal, Maximized };
    TKind Kind = TKind::Keep;
    QRect Bounds;  // left, top, width, height for Normal
    bool operator==(const TView_Tbl_Placement&) const = default;
};
TView_Tbl_Placement View_Tbl_Placement(int Special_Top, int Special_Left, int Special_Width, int Special_Height,
                                       const QString& saved_value);

// A sub-table button's name read back: the text between the first "_" and the first "X" is
// the kind, the text after that "X" the field ("BTN_12X5" -> 12, 5; "BTN_-1101X3" -> -1101,
// 3). False when either part is not a whole number or the "X" does not follow the "_".
bool Parse_Sub_Table_Button(const QString& button_name, int& kind, int& field);

// The caption marked for printing begins with "X ".
bool Has_Print_Mark(const QString& caption);
// "Orders" -> "X Orders" -> "Orders".
QString Toggle_Print_Mark(const QString& caption);
