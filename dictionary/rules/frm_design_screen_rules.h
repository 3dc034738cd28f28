#pragma once

// The screen designer's rules over plain values: what a designed control's name says, how its
// reading direction is stored, which columns each control prefix writes, the snapping of
// positions to a grid, the designer's states with the buttons each enables, and the store of
// the designed controls into ZUKNFLDDEF and ZUKIND through the layout module.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TDM_TABLES;

// Where a control takes its reading direction from.
enum class TDesign_Direction { Parent, Left_To_Right, Right_To_Left };

// HEBREW_ENABLED of a designed control: " " following its parent, "F" left to right, "T" right
// to left.
QString Hebrew_Enabled_Code(TDesign_Direction direction);

// The control name parse is Parse_Ctrl_Name (dictionary/engine/ctrl_rules.h).

// The table and the columns a prefix writes.
enum class TDesign_Table { None, Field_Def, Kind };
struct TDesign_Columns {
    TDesign_Table Table = TDesign_Table::None;
    QString Top, Left, Width, Height, Font;
    QString Label;              // empty: no label column
    bool Label_Always = false;  // the label is written also when empty
    bool Hebrew = false;        // HEBREW_ENABLED is written
};
// VAL, PN_TBL, BTN, SVAL, LB, SLB compared in upper case; CVAL, CLB, DVAL, DLB as written.
// Any other prefix: Table None.
TDesign_Columns Design_Columns_Of(const QString& prefix);

// What the store keeps of one control.
struct TCtrl_Design_Info {
    QString Prefix;
    int Kind = 0;
    int Field = 0;
    int Top = 0, Left = 0, Width = 0, Height = 0;
    int Font = 0;   // the font's code in the font file
    QString Label;  // the caption; empty for controls without one
    TDesign_Direction Direction = TDesign_Direction::Parent;
};

// A button's caption as stored: a report button (REPORTP, its Tag, above 0) is shown with "X "
// before its label, which is not part of it.
QString Stored_Button_Caption(const QString& caption, int reportp);

// Round(value / step) x step with halves to the even multiple; a step below 1 keeps the value.
int Snap_To_Grid(int value, int step);

// A control's place on its design surface.
struct TDesign_Bounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
// Every control's left snapped with the horizontal step and its top with the vertical one;
// sizes stay.
void Griding(std::vector<TDesign_Bounds>& ctrls, int horizontal_grid, int vertical_grid);

// A snap step as the INI holds it (General/"Horizontal_Grid", "Vertical_Grid"): the integer,
// 0 when missing or not a number (0 snaps nothing).
int Grid_Step_From_Ini(const QString& text);

// The designer's state and the buttons it enables.
enum class TDesigner_State { Idle, Grid_Design, Details_Design };

struct TDesigner_Buttons {
    bool Design_Visible = false, Design_Enabled = false;                // "Design Table/SQL"
    bool Design_Values_Visible = false, Design_Values_Enabled = false;  // "Design Values"
    bool Design_Details_Visible = true, Design_Details_Enabled = false;
    bool Confirm_Grid_Visible = true, Confirm_Grid_Enabled = false;
    bool Cancel_Grid_Visible = true, Cancel_Grid_Enabled = false;
    bool Confirm_Details_Visible = false, Confirm_Details_Enabled = false;
    bool Cancel_Details_Visible = false;
    bool Drag_Resize_Enabled = false;
    QString Drag_Resize_Caption;
    bool Griding_Enabled = false;
    bool Qbf_Visible = false;
};

class TDesigner_Model {
public:
    // The definition's TABLETYPE (any case) and the SQL text the design started from.
    void Start(const QString& table_type, const QString& sql_text_for_design);

    QString Table_Type() const { return table_type_; }  // upper case
    QString Sql_Text() const { return sql_; }
    TDesigner_State State() const { return state_; }
    bool Values_Design() const { return values_design_; }
    bool Drag_Mode() const { return drag_mode_; }
    bool Detailes_Changes = false;
    bool Grid_changes = false;

    // DB TABLE, SQL TABLE and BATCH have a grid design; TRAN TABLE, SQL TABLE and BATCH a
    // values design.
    bool Has_Grid_Design() const;
    bool Has_Values_Design() const;
    // The grid design starts by itself: the SQL text has more than 5 characters.
    bool Starts_Grid_Design_At_Show() const;
    // The design query's SQL of a grid design: the SQL text from 6 characters on; else, for a
    // DB TABLE, "Select * From " + table name, for the others empty (the builders load the
    // definition's own SQL).
    QString Grid_Design_Sql(const QString& table_name) const;
    // A confirmed grid design closes the designer when it was started from a grid's SQL.
    bool Closes_After_Grid_Confirm() const;

    // Entering a design (the builder succeeded). A grid or values design needs its type.
    void Enter_Grid_Design(bool values_design);
    void Enter_Details_Design();
    // Confirm or Cancel: back to idle from a grid design, to the grid design from details.
    void Leave_Grid_Design();
    void Leave_Details_Design();
    // The design surfaces report a move, the dialogs a change.
    void Raise_Change();

    void Toggle_Drag_Mode();
    bool Details_Confirm_Enabled() const;

    TDesigner_Buttons Buttons() const;

    // The question Exit asks while changes are pending; empty when none are (untranslated).
    QString Exit_Question() const;

private:
    QString table_type_;
    QString sql_;
    TDesigner_State state_ = TDesigner_State::Idle;
    bool values_design_ = false;
    bool drag_mode_ = true;
    bool design_started_ = false;  // the drag button and the snap group are live
};

// Stores the controls of one design surface in order, each row posted on its own. A control
// whose prefix writes nothing is skipped; a field-definition row that is missing is skipped,
// one that fails to post is reported ("not Post or filter:" + the error) and the next control
// follows. A ZUKIND post that fails ends the store and is raised; the rows posted before stay.
// The filters of TBLKIND and TblKnFldDef are switched off afterwards in either case.
void Save_Design_Infos(TDM_TABLES& tables, const std::vector<TCtrl_Design_Info>& infos);
