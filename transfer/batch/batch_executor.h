#pragma once

// Batch operations stored in ZU_BATCH_OPER with their lines in ZU_BATCH_LINES: BATCH_FILE "P"
// runs the lines here one after the other, "B" hands them to a script that is started and not
// waited for. Log lines go to category "ExecB".

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// The scheduler's entry: the parameters of BATCH_PARAM are asked when it holds "[&"
// placeholders (in the service nobody answers, so nothing runs); "Operation Failed:" + id when
// the operation ended with an error.
void Start_Exec_Batch_Operation(int id);

// The runner behind ExecOperation: true unless an error ended the operation (error 985634).
// An operation reached again while it runs, or a 17th nested one, raises EDrxError to the
// caller. Values handed in from a received file must be plain words.
bool Exec_Batch_Operation(int id, const QVariantList& params);

// Runs the lines of operation ID_pa; an error ends the list with one error line and is not
// passed on.
void exec_list(int ID_pa, const QString& P, const QVariantList& words);

// The parameter values of an operation through the UI port; false on Cancel.
bool Ask_Batch_Params(int id, const QString& param_text, QVariantList& values);

// Maximum depth of operations nested through "O" lines.
inline constexpr int Batch_Nesting_Limit = 16;

// What the lines call (tests replace them; an empty member keeps the real one).
struct TBatch_Callees {
    std::function<void(int code, const QVariantList& params)> Export_Ascii;
    std::function<void(int code)> Import_Ascii;
    std::function<void(int code)> Import_Xml;
    std::function<void(int code, const QVariantList& params)> Export_Xml;
    std::function<void(int code, int id, const QVariantList& params)> Table_Report;
    std::function<void(int code, const QVariantList& params)> Batch_Tbl;
    std::function<void(int code, const QVariantList& params)> Table_View;
    std::function<int(const QString& L)> Start_Program;
    std::function<void(int id, const QStringList& lines, const QStringList& words)> Start_Script;
};
void Set_Batch_Callees(TBatch_Callees callees);
