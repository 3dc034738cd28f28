#pragma once

// The fields a grid column of a field definition shows: the column of the field itself and,
// for select fields, the column of its description.

#include "dictionary/engine/ctrl_rules.h"

#include <QString>

// 9 "XChecked" + name; 13 "XRadio_T_" + true value + "_F_" + false value + "_N_" + name; the
// calculated families 101-199, 201-299, 301-399, 401-499 their calculated field; 999
// "Disp_999_" + name; every other code (200, 300 and 400 too) the name itself.
QString Grid_Column_Field(const TCalc_Ctrl_Def& def, const QString& TRUEVALUE, const QString& FALSEVALUE);

// The description column of a select field: 7 "SELECT_" + name, 24 "ZULookUp_" + name, 25
// "DBSELECT_" + name upper-cased; empty for other types.
QString Grid_Desc_Column_Field(int FIELDTYPEID, const QString& FIELDNAME);
