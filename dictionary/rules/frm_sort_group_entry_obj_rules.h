#pragma once

// The rules of the sort-group window without widgets: the object it shows, its assignments in
// the window's own sort-group module, New, Update, the navigator's moves and delete (after the
// delete confirmation through the UI port), and the choices of the two combo editors, which
// write the key fields of the current assignment.

#include "dictionary/metadata/dm_sort_obj.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// One entry of a combo editor: the key it writes and the description it shows.
struct TSort_Choice {
    QVariant Code;
    QString Description;
    bool operator==(const TSort_Choice&) const = default;
};

// The navigator's buttons.
enum class TSort_Nav { First, Prior, Next, Last, Delete };

class TSort_Group_Presenter {
public:
    TSort_Group_Presenter();
    virtual ~TSort_Group_Presenter();
    TSort_Group_Presenter(const TSort_Group_Presenter&) = delete;
    TSort_Group_Presenter& operator=(const TSort_Group_Presenter&) = delete;

    // The object, set by the opener before the window is shown.
    int OBJ_TYPE = 0;
    int Obj_BRANCH = 0;
    int Obj_Number = 0;
    // The presenter's own sort-group module, freed with it.
    TDM_SORT_OBJ* DM_SORT_OBJ_L = nullptr;
    TDRXQVQuery& Qry_Sort() const { return DM_SORT_OBJ_L->Qry_Sort; }

    // OBJ_TYPE + "-" + Obj_BRANCH + "-" + Obj_Number.
    QString Object_Text() const;
    // Opens the groups of the object type and the object's assignments.
    void Open();
    // A new assignment carrying the object's type, number and branch.
    void New_Row();
    // Saves the current assignment when its group and value are filled; otherwise the message
    // "Please fill all the necessary fields" and false. Database errors rise.
    bool Update_Row();
    // Deletes the current assignment from the database once the delete confirmation is
    // answered OK (a pending new row is dropped); false when there is nothing to delete or the
    // answer declines. Database errors rise.
    bool Delete_Row();
    // A navigator button: the moves (a pending edit is posted first) and Delete_Row.
    void Navigate(TSort_Nav button);
    // Whether a navigator button can act where the assignments stand.
    bool Nav_Enabled(TSort_Nav button) const;

    // The groups of the object type (code, description), in their order.
    std::vector<TSort_Choice> Group_Choices() const;
    // The lines of the current assignment's group's value list (line, description).
    std::vector<TSort_Choice> Value_Choices() const;
    // Write the group or the value of the current assignment (put into Edit first); the value
    // list follows a new group.
    void Choose_Group(const QVariant& code);
    void Choose_Value(const QVariant& line);
    // While the current row is edited (the query's descriptions are those of the row as
    // read), the descriptions of the group and the value written into it; empty for a group
    // that does not exist, a group without a value table or a line that is not in it.
    bool Editing() const;
    QString Current_Group_Description() const;
    QString Current_Value_Description() const;

    static const QString Delete_Question;

private:
    void Write_Field(const QString& field, const QVariant& value);

    std::unique_ptr<TDM_SORT_OBJ> module_;
};
