/*
 * Inserts one prompt row through a shared helper that builds the statement from a table name and a
 * column prefix. The two wrappers below supply these names for their table, so both kinds of
 * prompt take the same TParam_Prompt.
 */
#pragma once

// Prompt rows of the parameter dialogs for tests: a table definition's (ZU_TBL_PARAM) or a batch
// operation's (ZU_BATCH_PARAM).

#include "dictionary/runtime/param_lines.h"
#include "foundation/db/query.h"

#include <QString>

// The owner column is passed whole because its ending differs between the tables (TBP_TBL_NO,
// BTP_ID), while the other columns share their endings and differ only in the prefix.
inline void Insert_Param_Prompt(const QString& table, const QString& prefix, const QString& owner_column, int owner,
                                const TParam_Prompt& p)
{
    // With the prefix TBP_, c("LABEL") gives TBP_LABEL; with BTP_ it gives BTP_LABEL.
    const auto c = [&](const char* name) { return prefix + QLatin1String(name); };
    TDRXQVQuery q;
    // Columns and placeholders are matched by position, so a new column needs its placeholder at
    // the same place in the second list.
    q.SQL.SetText(QStringLiteral("insert into ") + table + QStringLiteral(" (") + owner_column + u',' + c("PARAM_NO")
                  + u',' + c("LABEL") + u',' + c("DEFAULT") + u',' + c("PARAM_TYPE") + u',' + c("SELECT_TBL_NUM")
                  + u',' + c("SEL_SQL") + u',' + c("LOC_SQL") + u',' + c("SEL_CODE_FNAME") + u',' + c("SEL_DESC_FNAME")
                  + u',' + c("SEL_STR_CODE")
                  + QStringLiteral(") values (:O, :N, :L, :D, :TY, :S, :SQ, :LO, :C, :DE, :STR)"));
    q.ParamByName(QStringLiteral("O")).SetAsInteger(owner);
    q.ParamByName(QStringLiteral("N")).SetAsInteger(p.Param_No);
    q.ParamByName(QStringLiteral("L")).SetAsString(p.Label);
    q.ParamByName(QStringLiteral("D")).SetAsString(p.Default);
    q.ParamByName(QStringLiteral("TY")).SetAsInteger(p.Param_Type);
    q.ParamByName(QStringLiteral("S")).SetAsInteger(p.Select_Tbl_Num);
    q.ParamByName(QStringLiteral("SQ")).SetAsString(p.Sel_Sql);
    q.ParamByName(QStringLiteral("LO")).SetAsString(p.Loc_Sql);
    q.ParamByName(QStringLiteral("C")).SetAsString(p.Sel_Code_Fname);
    q.ParamByName(QStringLiteral("DE")).SetAsString(p.Sel_Desc_Fname);
    q.ParamByName(QStringLiteral("STR")).SetAsString(p.Sel_Str_Code);
    q.ExecSQL();
}

// A prompt row of table definition table.
inline void Insert_Tbl_Prompt(int table, const TParam_Prompt& p)
{
    Insert_Param_Prompt(QStringLiteral("ZU_TBL_PARAM"), QStringLiteral("TBP_"), QStringLiteral("TBP_TBL_NO"), table, p);
}

// A prompt row of batch operation batch.
inline void Insert_Batch_Prompt(int batch, const TParam_Prompt& p)
{
    Insert_Param_Prompt(QStringLiteral("ZU_BATCH_PARAM"), QStringLiteral("BTP_"), QStringLiteral("BTP_ID"), batch, p);
}
