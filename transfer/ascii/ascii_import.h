#pragma once

// The import of ASCII transfer files (ascii_layout.h) by their definitions (ascii_definitions.h):
// each record's fields are converted by their ZUASCIIFLDDEF rows and bound to an insert into the
// definition's table; when the insert fails and key fields are known, the record updates the row
// with the same key. A file goes in whole, in one transaction, or not at all: a line error
// (below) refuses it and nothing of it is written.
//
// Line errors: a delimited line with fewer values than the highest SERIAL_ASCII of the fields
// read from the record; a fixed-width line shorter than those fields reach; a blank key field; a
// NUL, a byte the ANSI code page does not define or a character it cannot hold; a text longer
// than its column's declared size; a number, integer or date part that does not read whole (a
// blank one counts as none, as the conversions have it); a date or time that names no calendar
// day or time of day (a text without a digit other than 0 holds none and reads as 0); an insert
// or update that fails or writes no row; an update by key that would write more than one row
// (key fields looser than the table's key); a key given by an earlier line of the file (below).
// A file whose last line has no line end (or an empty one) is not taken: its writer may still be
// at it.
//
// The key of a record is its key fields (AFD_INDEX "T"; in a fixed-width record the present
// ones), compared as the databases compare them: numbers by their value, texts without regard
// to case and trailing blanks. A definition without key fields has no key to compare.

#include "ascii_definitions.h"
#include "ascii_layout.h"

#include "foundation/util/drx_error.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <span>
#include <vector>

class TDRXQVQuery;

// The error-log code of the import's lines.
inline constexpr int Ascii_Import_Error_Code = 2304;

// A file refused by a line error, nothing of it written; the message is the one line that
// reports it: "Error in Import_ApI: " + file + " ,Line_No: " + n + ", Error:" + field and why.
class EAscii_Import_Failure : public EDrxError {
public:
    using EDrxError::EDrxError;
};

// One file by definition_id. An empty table_name or file_name stands for the definition's own;
// branch numbers the counters (a negative one means INI General/Branch); params feeds the
// fields of SELECT_TYPE 2. OS_OPER_BEFORE runs before, OS_OPER_AFTER after an import that took
// the file, each with the file name as its value. true when the file was imported; false when
// it is missing or cannot be opened, when it is not taken yet (one error line) and when a line
// error refused it: one error line, and a file the definition deletes after its import moves to
// the kept folder beside its folder instead. A definition that does not exist raises EDrxError;
// errors of the batch operations and of a database that may come back pass on, nothing of the
// file written.
bool Import_Ascii_By_Def(const QString& table_name, const QString& file_name, int branch, int definition_id,
                         const QString& params);

// Import_Ascii_By_Def for a received file whose caller keeps or removes it: a line error, or a
// file not taken yet, raises EAscii_Import_Failure, with nothing of the file written, the file
// where it was and no line written; OS_OPER_AFTER then does not run. true when imported (and
// deleted when the definition says so), false when missing or not readable.
bool Import_Received_Ascii_File(const QString& table_name, const QString& file_name, int branch,
                                int definition_id, const QString& params);

// Every ready file that the pattern (file_name, or the definition's FILE_NAME; one "*" at most)
// matches, in name order without regard to case, each by its name on disk. A file whose last
// line has no line end is left for a later run with one error line. Each other leaves a
// time-stamped copy in the "TRC" folder beside it when that folder exists, and runs the two
// operations as Import_Ascii_By_Def, with its path. true when every file gave true.
bool Import_Ascii_Files_By_Def(const QString& table_name, const QString& file_name, int branch, int definition_id,
                               const QString& params);

// The import engine for one file (delimited: the definition's DELIMITED is "T"). With
// delete_after the file is deleted once imported, or, when a line error refused it, moved to
// the kept folder beside its folder. Result and lines as Import_Ascii_By_Def's.
bool Import_ApI(int branch, int definition_id, const QString& delimited, const QString& delimiter,
                const QString& file_name, const QString& table_name, const QString& params, bool delete_after);

// Whether a file is there but not whole yet (Ascii_Content_Complete): it is not taken.
bool Ascii_File_Unfinished(const QString& path);
// The error line of a file not taken because it is not whole.
QString Ascii_Unfinished_Text(const QString& file_name);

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
    bool Has_Keys = false;     // the field list holds a key field
    int Max_Serial = 0;        // delimited: the values a record needs (fields read from it)
    int Fixed_End = 0;         // fixed width: the bytes a line needs
    QHash<QString, int> Column_Sizes;  // the table's text columns with a declared size (upper case)
    std::vector<int> Field_Sizes;      // when filled: Column_Sizes of each field, -1 without one
    bool Ansi_Keeps_Ascii = false;     // Ansi_Keeps_Ascii for the file
    // When filled: the place of each field's parameter among the parameters of the insert
    // prepared with Insert_Sql, -1 without one.
    std::vector<int> Insert_Params;
};

// The keys the records of one file gave so far, each with the number of the line that gave it
// first.
using TAscii_File_Keys = QHash<QString, int>;

enum class TAscii_Record_Result {
    Inserted,
    Updated,
};

// One record, through the file's two statements (insert: Insert_Sql prepared once; update: its
// text set here). A line error raises EDrxError naming the field and why. With keys, a record
// whose key is among them is a line error, and its key (at ctx.Line_No) joins them otherwise.
TAscii_Record_Result Import_Ascii_Delimited_Record(const TAscii_Record_Context& ctx,
                                                   std::span<const QByteArrayView> values, TDRXQVQuery& insert,
                                                   TDRXQVQuery& update, TAscii_File_Keys* keys = nullptr);
// One fixed-width record: a field is present when its text is not empty after trimming, and
// only present fields enter the update and the key.
TAscii_Record_Result Import_Ascii_Fixed_Record(const TAscii_Record_Context& ctx, const QByteArray& line,
                                               TDRXQVQuery& insert, TDRXQVQuery& update,
                                               TAscii_File_Keys* keys = nullptr);
