#pragma once

#include "foundation/db/query.h"

#include <QObject>
#include <QString>

// The sort-group data module: the groups of one object type, the group values assigned to one
// object (editable) and the value list (code-table lines) of the current assignment's group.
// Each sort-group window owns one.
class TDM_SORT_OBJ : public QObject {
    Q_OBJECT
public:
    explicit TDM_SORT_OBJ(QObject* owner = nullptr);
    ~TDM_SORT_OBJ() override;

    TDM_SORT_OBJ* DM_SORT_OBJ = nullptr;  // the module itself, set on creation

    TDRXQVQuery Qry_Sort_Groups;  // ZU_SORTING_GROUPS
    // ZU_SORT_GROUP_RELATION, live; lookup SORT_GROUP_CODE_LOOKUP (the group's description) and
    // calculated VALUE_DESC (the value's description).
    TDRXQVQuery Qry_Sort;
    TDRXQVQuery Qry_value_tab;  // ZUVALUES: the value list

    void DM_SORT_OBJCreate();
    // OnChange of Qry_Sort's SORT_GROUP_CODE and AfterScroll of Qry_Sort: the value list
    // follows the current assignment's group.
    void Qry_SortSORT_GROUP_CODEChange(TField& sender);
    void Qry_SortAfterScroll(TDRXQVQuery& data_set);
    // VALUE_DESC of the row being calculated. Qry_value_tab is read for the row and then put
    // back as it stood, so calculating other rows (a Locate over VALUE_DESC) leaves the value
    // list of the current row alone.
    void Qry_SortCalcFields(TDRXQVQuery& data_set);

    // The window's data steps. Opens the groups of the object type and the object's
    // assignments; the object is kept for New_Assignment and Update_Assignment.
    void Open_For_Object(int object_type, int branch, int number);
    // A new assignment row carrying the object. A new row still pending without its group or
    // value stays as it is for the user to complete.
    void New_Assignment();
    // Saves the current row when its group and value are filled (not null; 0 is a value) and
    // reopens the assignments; otherwise shows "Please fill all the necessary fields", saves
    // nothing (a pending new row stays pending) and gives false. Database errors propagate.
    bool Update_Assignment();
    // Removes the current assignment from the database at once; a pending new row is dropped.
    void Delete_Assignment();

    int Obj_Type() const { return obj_type_; }
    int Obj_Branch() const { return obj_branch_; }
    int Obj_Number() const { return obj_number_; }

private:
    void Set_Value_List();
    // Qry_Sort_Groups' row of the group (case-insensitive search); false for an empty code or
    // closed groups.
    bool Locate_Group(const QVariant& group_code);

    int obj_type_ = 0;
    int obj_branch_ = 0;
    int obj_number_ = 0;
    bool in_calc_ = false;
};
