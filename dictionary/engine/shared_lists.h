#pragma once

#include <QString>

#include <map>
#include <memory>

// The lists the table machinery shares while a screen engine exists. Each pointer is null
// without an engine; the engine owns what they point at and clears them when destroyed.

// One cached table-definition SQL.
struct TTbl_Sql_Info_Obj {
    int Db_Id = 0;
    int Tableid = 0;
    QString SqlText;        // empty when the user is not in the view group
    int No_of_Params = -1;  // counted and stored by the table runtime
};

// Cache key: the definition and the user whose view group decided the text.
struct TTbl_Sql_Info_Key {
    int table_id = 0;
    int user = 0;
    auto operator<=>(const TTbl_Sql_Info_Key&) const = default;
};
using TTbl_Sql_Info_List = std::map<TTbl_Sql_Info_Key, std::unique_ptr<TTbl_Sql_Info_Obj>>;

extern TTbl_Sql_Info_List* Tbl_Sql_Info_List;
// Calc_Fld_Trn_List (calculated-field translations) is the foundation's, in
// foundation/db/vars_array.h; the engine creates and clears it as well.
