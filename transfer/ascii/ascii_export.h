#pragma once

// The ASCII export: the rows of a table, of a table definition's query or of an SQL text written
// as an ASCII transfer file by the fields of a transfer definition, one line per row, with an
// optional count file. Nothing is caught here: every error reaches the caller.

#include "transfer/ascii/ascii_definitions.h"
#include "transfer/ascii/ascii_layout.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <vector>

class TDRXQVQuery;

// Exports by definition definition_id (EDrxError when it does not exist). The rows: "SELECT *
// from " + the table (table_name, else TABLE_NAME); without one the table definition
// TBL_DEF_NUMBER prepared with params and sql_text as extra condition (nothing is exported when
// it is not prepared); else sql_text itself. The file: file_name, else FILE_NAME with its "[&n]"
// placeholders filled from params; a name with a ".." part, or a stored name filled while the
// values came from a received file, is refused. OS_OPER_BEFORE and OS_OPER_AFTER run around the
// write with the file name as their value.
void Export_Ascii_By_Def(const QString& table_name, const QString& file_name, int definition_id,
                         const QVariantList& params, const QString& sql_text);

// Writes the rows of the data query (opened here unless it is open) by the fields of
// definition_id: delimited ("T") by the fields with SERIAL_ASCII above 0, otherwise fixed width by
// those with LEN above 0. file_name is the data file, or "data,count" with a count file; both
// pass through the text macros. Without a row nothing is created or touched. The data file is
// appended to unless overwrite is set; the count file always holds the row count alone. Each file
// appears whole: a failure leaves the target as it was.
void Export_Ascii_File(TDRXQVQuery& data, int definition_id, const QString& delimited, const QString& delimiter,
                       const QString& file_name, bool overwrite);

// A field of an export with its mask settled once per file.
struct TAscii_Export_Field {
    TAscii_Fld_Def Def;
    QString Mask;
};
// PICTURE as a mask: for a number n of 1 or more the MASK of line n of the input-mask table (empty,
// reported, when it cannot be read), otherwise PICTURE itself; trimmed.
QString Ascii_Export_Mask(const QString& picture);
std::vector<TAscii_Export_Field> Ascii_Export_Fields(const std::vector<TAscii_Fld_Def>& layout);

// The line of the data query's current row, in the ANSI code page, before its trailing white
// space goes (Ascii_Record): the values in the order given, each followed by the delimiter.
QByteArray Build_Ascii_Delimited_Line(const std::vector<TAscii_Export_Field>& fields, const TDRXQVQuery& data,
                                      const QString& delimiter);
// The same for fixed width: 1024 blanks with each value brought to LEN and put at LOCATION.
QByteArray Build_Ascii_Fixed_Line(const std::vector<TAscii_Export_Field>& fields, const TDRXQVQuery& data,
                                  const TAscii_Char_Shift& shift = {});
