/*
 * Answers three dictionary lookups with one-off queries: a public function supplies the SQL, and
 * First_Int runs it and reads one column of the first row, or gives 0 without rows.
 */
#include "dictionary/runtime/kind_readers.h"

#include "foundation/db/query.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace {

int First_Int(const QString& sql, const QString& field)
{
    TDRXQVQuery q;
    q.Name = u"Kind_Reader"_s;
    q.SQL.SetText(sql);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(field).AsInteger();
}

QString Input_Def_Sql(int object_type, int main_code)
{
    // The order decides the result, as First_Int reads the first row: with DATA_TYPE 0 and 3
    // present, the row with 0 is taken.
    return u"Select * From ZU_OBJ_INPUT_DEF  where ZU_OBJ_INPUT_DEF.OBJECT_TYPE_9001="_s
           + QString::number(object_type) + u" and (ZU_OBJ_INPUT_DEF.MAIN_CODE="_s + QString::number(main_code)
           + u") order by DATA_TYPE"_s;
}

}  // namespace

int Get_Tbl_Object_Type(int table_id)
{
    return First_Int(u"Select * From ZUTBLDEF where ZUTBLDEF.TABLEID="_s + QString::number(table_id),
                     u"OBJECTTYPE"_s);
}

int Get_Grid_Kind(int object_type)
{
    return First_Int(Input_Def_Sql(object_type, 1), u"DATA_INPUT_DEF_CODE_G"_s);
}

int Get_Detail_Kind(int object_type)
{
    return First_Int(Input_Def_Sql(object_type, 2), u"DATA_INPUT_DEF_CODE_D"_s);
}
