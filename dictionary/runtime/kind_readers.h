#pragma once

// Small readers of the dictionary: the kinds of an object type and the object type of a table
// definition. Each reads with its own query and leaves the shared dictionary queries alone.

// OBJECTTYPE of the table definition; 0 when it does not exist.
int Get_Tbl_Object_Type(int table_id);
// DATA_INPUT_DEF_CODE_G of the object type's first input definition with MAIN_CODE 1; 0 when
// it has none.
int Get_Grid_Kind(int object_type);
// DATA_INPUT_DEF_CODE_D of the object type's input definition with MAIN_CODE 2, the one with
// the lowest DATA_TYPE (the detail kind, DATA_TYPE 0, before the pages); 0 when it has none.
int Get_Detail_Kind(int object_type);
