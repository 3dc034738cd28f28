#pragma once

// The rules of the range definition window that need no widget: which buttons a user may use on
// the current range, the available-field and sort lists, the stored form of a description, the
// widths of the field and sort pages, and the statements that list an owner's fields.

#include "foundation/db/query.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A field the owner offers (the object of an item of the available-field list).
struct TRange_Obj {
    QString FIELDNAME{};   // upper case
    QString FieldLabel{};  // the item text
    int FieldTYPE = 0;
    bool operator==(const TRange_Obj&) const = default;
};

// An item of the sort lists: the field label as item text, the field name upper case.
struct TRange_Sort_Item {
    QString Label{};
    QString Str{};
    bool operator==(const TRange_Sort_Item&) const = default;
};

// Whether the current range may be changed: not when it is restricted to a group (not 0) that
// the user is not in; otherwise when the user holds "QBF_MANAGE".
bool Range_Enable_Btn(bool manag_athorization, int res_group, bool user_in_group);

// What the window knows when it settles its buttons.
struct TDefine_Range_State {
    bool Manag_Athorization = false;  // the user holds "QBF_MANAGE"
    bool Enable_Btn = false;          // Range_Enable_Btn of the current range
    bool Has_Ranges = false;          // the owner has a stored range (the current row)
    bool NewMode = false;             // a new range is being entered
    bool Sort_Moved = false;          // the sort lists changed since the range was loaded
};

// The buttons' enabled states and the untranslated captions of "Add" and "Delete".
struct TDefine_Range_Buttons {
    bool New = false;
    bool Add = false;           // "Add" (new range) or "Update" (stored range)
    bool Delete = false;        // "Delete" or "Undo"
    bool Run = true;            // running is always allowed
    bool Field_Arrows = false;  // Bt_Add and Bt_Sub
    bool Field_Update = false;  // Bt_Update_Fld_Rng
    bool Sort_Apply = false;    // bt_Update_Sort_Ord
    QString Add_Caption{};
    QString Delete_Caption{};
};

// On a stored range: "New" with the right, the changes with Enable_Btn, "Apply" once the sort
// lists were moved. Entering a new range: "New" off, "Add" and "Undo" with the right. Without a
// stored range the fields and the sort order have no range to belong to, so their buttons stay
// off.
TDefine_Range_Buttons Define_Range_Buttons(const TDefine_Range_State& state);

// The available-field list and the two sort lists of one range.
class TDefine_Range_Lists {
public:
    // Fills the lists from the owner's fields (in their order), the field names of the range's
    // fields and its stored sort order: a field of the range is not offered, a field of the sort
    // order is not in the unselected list. Names compare without regard to case.
    void Load(const std::vector<TRange_Obj>& owner_fields, const QStringList& range_field_names,
              const std::vector<TRange_Sort_Item>& sort_order);

    const std::vector<TRange_Obj>& Range_Fields() const { return range_fields_; }
    const std::vector<TRange_Sort_Item>& Sort_Unselected() const { return sort_unselected_; }
    const std::vector<TRange_Sort_Item>& Sort_Selected() const { return sort_selected_; }
    bool Sort_Moved() const { return sort_moved_; }

    // "Add": the available field at index leaves the list; none for an index out of range.
    std::optional<TRange_Obj> Take_Field(int index);
    // "Remove": the field comes back at the end of the list; returns its index, to be selected.
    int Return_Field(const TRange_Obj& field);

    // The sort arrows: the item at index (or all items, in order) go to the end of the other
    // list. Each returns whether something moved.
    bool Select_Sort(int index);
    bool Unselect_Sort(int index);
    bool Select_All_Sort();
    bool Unselect_All_Sort();
    // Up and down in the sort order: the item swaps with its neighbour; returns its new index
    // (the same index at the ends; -1 for an index out of range).
    int Sort_Up(int index);
    int Sort_Down(int index);

private:
    std::vector<TRange_Obj> range_fields_;
    std::vector<TRange_Sort_Item> sort_unselected_;
    std::vector<TRange_Sort_Item> sort_selected_;
    bool sort_moved_ = false;
};

// A description as it is stored: 50 characters or more are cut to the first 49.
QString Range_Description_To_Store(const QString& description);

// The widths the resize rule gives. W1 = top panel - Bt_Add - 2 * btn_add_left; the field group
// takes W1 * 0.25 and the field grid's panel W1 * 0.75. W2 = sort panel - Bt_Add_Sort_Field -
// 2 * btn_add_sort_left; both sort groups take W2 * 0.5. Halves round to the even neighbour;
// a window too narrow gives 0, never a negative width.
struct TDefine_Range_Widths {
    int Grp_Fields = 0;
    int pnl_qff = 0;
    int GroupBox1 = 0;
    int GroupBox2 = 0;
};
struct TDefine_Range_Resize {
    int Pnl_Range_Fields_Top = 0, Bt_Add = 0, btn_add_left = 0;
    int Pn_Sort_Fields = 0, Bt_Add_Sort_Field = 0, btn_add_sort_left = 0;
};
TDefine_Range_Widths Define_Range_Widths(const TDefine_Range_Resize& sizes);

// The field type of an owner query's field by its class: integer 1, floating point 2, text 4,
// date 3, date and time 10, time 11, anything else 0.
int Range_Field_Type_Of(TField_Class field_class, TDate_Time_Kind date_kind);

// A field of the table definition as offered: the name upper case, the label as given (already
// translated) or, when empty, the upper-case name.
TRange_Obj Range_Obj_Of_Def(const QString& fieldname, const QString& label, int fieldtypeid);

// The table type whose fields are LINEID and DESCRIPTION (compared upper case, blanks trimmed).
bool Is_Tran_Table(const QString& tabletype);

// The statements that list an owner's fields; the numbers are written locale-free.
QString Range_Table_Description_Sql(int qbf_obj_no);
QString Range_Table_Def_Sql(int qbf_obj_no);
QString Range_Input_Def_Sql(int objecttype);
// The table's own fields (kind = minus the table id).
QString Range_Table_Fields_Sql(int qbf_obj_no);
// The fields of the grid kind, when the table has none of its own.
QString Range_Kind_Fields_Sql(int kind);
