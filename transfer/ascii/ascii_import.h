#pragma once

// The import of ASCII transfer files (ascii_layout.h) by their definitions (ascii_definitions.h):
// each record's fields are converted by their ZUASCIIFLDDEF rows and bound to an insert into the
// definition's table; when the insert fails and key fields are known, the record updates the row
// with the same key. Writes commit in batches; rows written before a failed line stay.

#include "ascii_definitions.h"
#include "ascii_layout.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class TDRXQVQuery;

// The error-log code of the import's lines.
inline constexpr int Ascii_Import_Error_Code = 2304;

// One file by definition_id. An empty table_name or file_name stands for the definition's own;
// branch numbers the counters (a negative one means INI General/Branch); params feeds the
// fields of SELECT_TYPE 2. OS_OPER_BEFORE and OS_OPER_AFTER run before and after, with the file
// name as their value. true when every line was written or passed over; false when the file is
// missing or cannot be opened, or a line failed. A definition that does not exist raises
// EDrxError; errors of the batch operations pass on.
bool Import_Ascii_By_Def(const QString& table_name, const QString& file_name, int branch, int definition_id,
                         const QString& params);

// Every ready file that the pattern (file_name, or the definition's FILE_NAME; one "*" at most)
// matches, in name order without regard to case, each by its name on disk. Each leaves a
// time-stamped copy in the "TRC" folder beside it when that folder exists, and runs the two
// operations once, with its path. true when every file gave true.
bool Import_Ascii_Files_By_Def(const QString& table_name, const QString& file_name, int branch, int definition_id,
                               const QString& params);

// The import engine for one file (delimited: the definition's DELIMITED is "T"). With
// delete_after the file is deleted once read to the end, or, when a line failed, moved to the
// kept folder beside its folder with an error line. Result as Import_Ascii_By_Def's.
bool Import_ApI(int branch, int definition_id, const QString& delimited, const QString& delimiter,
                const QString& file_name, const QString& table_name, const QString& params, bool delete_after);

// "Insert Into " + table + "(A,B) VALUES(:A,:B)" over the fields of both layouts with a name,
// in FIELD_NO order.
QString Build_Ascii_Insert_Sql(int definition_id, const QString& table_name);

// What the records of one file share.
struct TAscii_Record_Context {
    int Branch = 0;
    QString Table_Name;
    QString Params;
    QString File_Name;
    int Line_No = 0;
    bool Delimited = true;
    TAscii_Char_Shift Shift;
    std::vector<TAscii_Fld_Def> Fields;  // the layout's fields, non-keys first, in FIELD_NO order
    QString Insert_Sql;
    bool Has_Keys = false;  // the field list holds a key field
};

enum class TAscii_Record_Result {
    Inserted,
    Updated,
    Not_Written,    // the insert failed and no key was there to update by: not reported
    Update_Failed,  // shown with its SQL; the line counts as failed
};

// One delimited record, through the file's two statements (insert: Insert_Sql prepared once;
// update: its text set here). A conversion error of a field writes an error line and leaves the
// field NULL in the insert and out of the update; a position above 256 raises.
TAscii_Record_Result Import_Ascii_Delimited_Record(const TAscii_Record_Context& ctx, const QList<QByteArray>& values,
                                                   TDRXQVQuery& insert, TDRXQVQuery& update);
// One fixed-width record with statements of its own: a field is present when its text is not
// empty after trimming, and only present fields enter the update. A conversion error raises.
TAscii_Record_Result Import_Ascii_Fixed_Record(const TAscii_Record_Context& ctx, const QByteArray& line);
