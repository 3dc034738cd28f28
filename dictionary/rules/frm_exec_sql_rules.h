#pragma once

// The rules of the SQL-execution dialog without widgets: the statement lines it shows, whether
// it shows them, and the run of the statement, as often as it is asked for.

#include <QStringList>
#include <QVariantList>

class TExec_Sql_Presenter {
public:
    int Db_Id = 0;           // the database the statement runs on
    int Tbl_Def_No = 0;      // the "EXEC SQL" table definition
    QVariantList Var_Arr;    // the values of the statement's "[&n]" placeholders, element n for n
    bool Visible_Sql = false;

    // The definition's statement lines: its ZUVALUES lines in line order, as Load_Values_Lines
    // gives them; none for a definition without lines. Errors of the read rise.
    QStringList Sql_Lines() const;
    bool Sql_Group_Visible() const { return Visible_Sql; }

    // Runs the definition's statement on Db_Id with Var_Arr (Exec_Tbl_Sql). An error of the
    // statement or of its preparation is shown with its text (Show_Or_Log_Msg) and gives false;
    // nothing leaves.
    bool Execute() const;
};
