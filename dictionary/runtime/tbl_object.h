#pragma once

#include "foundation/util/owned_list.h"

#include <QString>

#include <memory>

class TDRXQVQuery;
class QObject;

// A field's colour rule, kept in the record's Color_Lst under the name of the field it colours.
class TMyColor_Obj : public TList_Object {
public:
    QString Color_Fld;       // the field whose value picks the colour line
    int Color_Tbl = 0;       // code table of the colours (absolute value of COLOR_TBL)
    int Color_num = -1;      // fixed colour ("&n"), else -1
    bool Is_Boolean = false; // the colour field is a yes/no field
};

// A database-select field, kept in DbSelect_Lst under the upper-cased "DBSELECT_" + name.
class TDbSelectField_Obj : public TList_Object {
public:
    int DbNumber = 0;
    QString SqlText;
    QString Loc_sql;
    QString Code_FName;
    QString Desc_fName;
    bool Str_Code = false;
};

// The query and the data-aware objects bound to it; the grid builders fill the last three.
class TDataCtrl_Obj {
public:
    TDRXQVQuery* Qry = nullptr;
    QObject* Dts = nullptr;
    QObject* DbCtrlGrid = nullptr;
    QObject* DbGrid = nullptr;
};

// The run-time record of one prepared table query, found in Tbl_Obj_List under the query's
// Tag as decimal text.
class TTblObject : public TList_Object {
public:
    int Tbl_Id = 0;        // TABLEID of the definition
    TDataCtrl_Obj DataCtrl_Obj;
    TOwned_String_List<TMyColor_Obj> Color_Lst;
    int Grd_KindId = 0;    // 0: prepared without a grid
    int Dtl_KindId = 0;
    QString Color_Fld;     // row-colour field of the grid
    int Color_Tbl = 0;     // code table of the row colours
    bool Color_Fld_Is_boolean = false;
    TOwned_String_List<TDbSelectField_Obj> DbSelect_Lst;
    int Design_grp = 0, View_grp = 0, Delete_grp = 0, Modify_grp = 0, Add_Grp = 0;
};

using TTbl_Obj_List = TOwned_String_List<TTblObject>;
