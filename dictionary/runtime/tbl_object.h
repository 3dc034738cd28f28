#pragma once

#include "foundation/util/owned_list.h"

#include <QString>

// The run-time record of one prepared table query, found in Tbl_Obj_List under the query's
// Tag as decimal text. The table runtime adds the data controls, colour rules and
// database-select definitions it needs.
class TTblObject : public TList_Object {
public:
    int Tbl_Id = 0;        // TABLEID of the definition
    int Grd_KindId = 0;    // 0: prepared without a grid
    int Dtl_KindId = 0;
    QString Color_Fld;     // row-colour field of the grid
    int Color_Tbl = 0;     // code table of the row colours
    bool Color_Fld_Is_boolean = false;
};

using TTbl_Obj_List = TOwned_String_List<TTblObject>;
