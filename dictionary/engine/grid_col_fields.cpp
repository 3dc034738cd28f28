/*
 * Turns a field definition into the dataset field names its grid columns bind, by adding a prefix
 * chosen from the type code to the right-trimmed name.
 */
#include "dictionary/engine/grid_col_fields.h"

#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

// Type 13 with values "Y" and "N" on field "PAID" gives "XRadio_T_Y_F_N_N_PAID"; codes without a
// case here go to Calc_Field_Ctrl_Field.
QString Grid_Column_Field(const TCalc_Ctrl_Def& def, const QString& TRUEVALUE, const QString& FALSEVALUE)
{
    const QString name = Trim_Right(def.FIELDNAME);
    switch (def.FIELDTYPEID) {
    case 9: return u"XChecked"_s + name;
    case 13: return u"XRadio_T_"_s + TRUEVALUE + u"_F_"_s + FALSEVALUE + u"_N_"_s + name;
    case 999: return u"Disp_999_"_s + name;
    default: return Calc_Field_Ctrl_Field(def);
    }
}

QString Grid_Desc_Column_Field(int FIELDTYPEID, const QString& FIELDNAME)
{
    const QString name = Trim_Right(FIELDNAME);
    switch (FIELDTYPEID) {
    case 7: return u"SELECT_"_s + name;
    case 24: return u"ZULookUp_"_s + name;
    case 25: return (u"DBSELECT_"_s + name).toUpper();
    default: return {};
    }
}
