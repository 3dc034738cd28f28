/*
 * Reads a table definition's statement lines for display and runs its statement, turning an
 * exception of the run into a message and a false result.
 */
#include "dictionary/rules/frm_exec_sql_rules.h"

#include "dictionary/runtime/batch_tables.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/values_lines.h"
#include "foundation/util/drx_error.h"

#include <exception>

using namespace Qt::StringLiterals;

QStringList TExec_Sql_Presenter::Sql_Lines() const
{
    QStringList lines;
    Load_Values_Lines(lines, Tbl_Def_No);
    return lines;
}

bool TExec_Sql_Presenter::Execute() const
{
    try {
        Exec_Tbl_Sql(Db_Id, Tbl_Def_No, Var_Arr);
        return true;
    } catch (const std::exception& e) {
        // Standard exceptions bring their own text; the handler below covers other thrown values.
        Show_Or_Log_Msg(Exception_Text(e));
    } catch (...) {
        Show_Or_Log_Msg(u"Unknown exception executing table definition "_s + QString::number(Tbl_Def_No));
    }
    return false;
}
