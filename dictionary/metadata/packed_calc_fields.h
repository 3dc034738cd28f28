#pragma once

// The calculated fields of a row whose fields are packed into one text column (code-table
// lines, trailer records), filled by the field definitions of a kind.

#include "foundation/db/query.h"

#include <QString>

#include <functional>

// The name of the field that receives the description of a definition's code (types 7, 24
// and 25); empty: the definition has none.
using TCompanion_Name_Fn =
    std::function<QString(int field_type, const QString& field_name, const QString& select_field_name)>;

// Code-table lines: "SELECT_", "ZULookUp_" or "DbSelect_" + FIELDNAME for 7, 24 and 25.
QString Values_Companion_Name(int field_type, const QString& field_name, const QString& select_field_name);
// Trailer records: SELECTFIELDNAME for 7 and 24; 25 has none.
QString Trailer_Companion_Name(int field_type, const QString& field_name, const QString& select_field_name);

// Fills the calculated fields of data_set's current row from its packed column data_column,
// walking the rows of the ZUKNFLDDEF query field_defs from the first (so the walk moves its
// cursor; nothing happens while it is closed). A definition whose FIELDNAME is no field of
// data_set is passed over. The field gets the untrimmed packed value, shown by type: 3 as a
// date in the short date format (empty stays empty; a text that is no number raises
// EDrxError), 9 "X" for "T", 13 TRUEVALUE for "T" else FALSEVALUE, others as stored. A
// non-empty value of types 7, 24 and 25 gives its companion field the description of the code
// (right-trimmed); a missing companion field or a failing lookup leaves it empty.
void Calc_Packed_Fields(TDRXQVQuery& data_set, const QString& data_column, TDRXQVQuery& field_defs,
                        const TCompanion_Name_Fn& companion_name);
