/*
 * Holds the decisions of the range definition window as plain functions and one small class, so
 * they work on values and touch neither widgets nor the database. Range_Enable_Btn settles the
 * right to change a range, and its result reaches Define_Range_Buttons through the state struct.
 * TDefine_Range_Lists has to be loaded for a range before its moves mean anything; the moves then
 * change the lists in memory and record whether the sort order was touched. The remaining
 * functions shape descriptions, widths and field types and build the statements for an owner's
 * field definitions.
 */
#include "reports/rules/frm_define_range_rules.h"

#include "foundation/util/conversions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Group membership can only take the right away, not give it. For a range of group 7, a user
// outside the group gets false even with the managing right, and a member without that right gets
// false too.
bool Range_Enable_Btn(bool manag_athorization, int res_group, bool user_in_group)
{
    if (res_group != 0 && !user_in_group)
        return false;
    return manag_athorization;
}

TDefine_Range_Buttons Define_Range_Buttons(const TDefine_Range_State& state)
{
    TDefine_Range_Buttons b;
    b.Run = true;
    const bool stored = state.Has_Ranges;
    // These three are set before the mode is looked at, so NewMode has no influence on them.
    b.Field_Arrows = stored && state.Enable_Btn;
    b.Field_Update = stored && state.Enable_Btn;
    b.Sort_Apply = stored && state.Enable_Btn && state.Sort_Moved;
    if (state.NewMode) {
        b.New = false;
        b.Add = state.Manag_Athorization;
        b.Delete = state.Manag_Athorization;
        b.Add_Caption = u"Add"_s;
        b.Delete_Caption = u"Undo"_s;
    } else {
        b.New = state.Manag_Athorization;
        b.Add = stored && state.Enable_Btn;
        b.Delete = stored && state.Enable_Btn;
        b.Add_Caption = u"Update"_s;
        b.Delete_Caption = u"Delete"_s;
    }
    return b;
}

namespace {

bool Same_Name(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

template <class T>
bool Valid_Index(const std::vector<T>& v, int index)
{
    // Every index into the lists passes through here before it is used to read or erase. In an
    // empty list no index is valid.
    return index >= 0 && static_cast<size_t>(index) < v.size();
}

} // namespace

// With owner fields A, B and C, a range field "b" and a sort order of C, the offered fields are A
// and C, the unselected sort fields A and B, and the selected one C. A field used in the range can
// thus still be sorted by.
void TDefine_Range_Lists::Load(const std::vector<TRange_Obj>& owner_fields,
                               const QStringList& range_field_names,
                               const std::vector<TRange_Sort_Item>& sort_order)
{
    range_fields_.clear();
    sort_unselected_.clear();
    sort_selected_.clear();
    sort_moved_ = false;
    // The selected list is filled first because the loop below searches it to decide what is
    // unselected. A stored sort field that the owner does not offer still stays in the selected
    // list.
    for (const TRange_Sort_Item& s : sort_order)
        sort_selected_.push_back({.Label = s.Label, .Str = s.Str.toUpper()});
    for (const TRange_Obj& f : owner_fields) {
        const bool in_range = std::any_of(range_field_names.begin(), range_field_names.end(),
                                          [&](const QString& n) { return Same_Name(n, f.FIELDNAME); });
        if (!in_range)
            range_fields_.push_back(f);
        const bool in_order = std::any_of(sort_selected_.begin(), sort_selected_.end(),
                                          [&](const TRange_Sort_Item& s) { return Same_Name(s.Str, f.FIELDNAME); });
        if (!in_order)
            sort_unselected_.push_back({.Label = f.FieldLabel, .Str = f.FIELDNAME.toUpper()});
    }
}

std::optional<TRange_Obj> TDefine_Range_Lists::Take_Field(int index)
{
    if (!Valid_Index(range_fields_, index))
        return std::nullopt;
    // Copied before the erase, which removes the element from the vector.
    TRange_Obj field = range_fields_[static_cast<size_t>(index)];
    range_fields_.erase(range_fields_.begin() + index);
    return field;
}

int TDefine_Range_Lists::Return_Field(const TRange_Obj& field)
{
    range_fields_.push_back(field);
    return static_cast<int>(range_fields_.size()) - 1;
}

namespace {

bool Move_One(std::vector<TRange_Sort_Item>& from, std::vector<TRange_Sort_Item>& to, int index)
{
    if (!Valid_Index(from, index))
        return false;
    // The item is appended before it is erased, since it is read from the source list.
    to.push_back(from[static_cast<size_t>(index)]);
    from.erase(from.begin() + index);
    return true;
}

bool Move_All(std::vector<TRange_Sort_Item>& from, std::vector<TRange_Sort_Item>& to)
{
    if (from.empty())
        return false;
    to.insert(to.end(), from.begin(), from.end());
    from.clear();
    return true;
}

} // namespace

bool TDefine_Range_Lists::Select_Sort(int index)
{
    const bool moved = Move_One(sort_unselected_, sort_selected_, index);
    // Once set, the flag stays set until the next Load, even if the item is moved back. A refused
    // move leaves it as it was.
    sort_moved_ = sort_moved_ || moved;
    return moved;
}

bool TDefine_Range_Lists::Unselect_Sort(int index)
{
    const bool moved = Move_One(sort_selected_, sort_unselected_, index);
    sort_moved_ = sort_moved_ || moved;
    return moved;
}

bool TDefine_Range_Lists::Select_All_Sort()
{
    const bool moved = Move_All(sort_unselected_, sort_selected_);
    sort_moved_ = sort_moved_ || moved;
    return moved;
}

bool TDefine_Range_Lists::Unselect_All_Sort()
{
    const bool moved = Move_All(sort_selected_, sort_unselected_);
    sort_moved_ = sort_moved_ || moved;
    return moved;
}

// In A, B, C, moving index 2 up gives A, C, B and returns 1. At the top nothing is swapped and the
// flag is not set, so the call does not count as a change.
int TDefine_Range_Lists::Sort_Up(int index)
{
    if (!Valid_Index(sort_selected_, index))
        return -1;
    if (index == 0)
        return index;
    std::swap(sort_selected_[static_cast<size_t>(index)], sort_selected_[static_cast<size_t>(index - 1)]);
    sort_moved_ = true;
    return index - 1;
}

int TDefine_Range_Lists::Sort_Down(int index)
{
    if (!Valid_Index(sort_selected_, index))
        return -1;
    // Adding 1 to the index, instead of taking 1 from the unsigned size, keeps the comparison free
    // of wrap-around.
    if (static_cast<size_t>(index) + 1 == sort_selected_.size())
        return index;
    std::swap(sort_selected_[static_cast<size_t>(index)], sort_selected_[static_cast<size_t>(index + 1)]);
    sort_moved_ = true;
    return index + 1;
}

QString Range_Description_To_Store(const QString& description)
{
    // Letters are counted, not UTF-16 units: a letter is never cut in half.
    const QList<uint> letters = description.toUcs4();
    // A text of 49 letters is returned whole. A character that takes two UTF-16 units counts once,
    // so the result can hold more than 49 units.
    if (letters.size() < 50) return description;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), 49);
}

TDefine_Range_Widths Define_Range_Widths(const TDefine_Range_Resize& s)
{
    const auto width = [](double v) { return static_cast<int>(std::max<int64_t>(0, Round(v))); };
    const int w1 = s.Pnl_Range_Fields_Top - s.Bt_Add - 2 * s.btn_add_left;
    const int w2 = s.Pn_Sort_Fields - s.Bt_Add_Sort_Field - 2 * s.btn_add_sort_left;
    TDefine_Range_Widths w;
    w.Grp_Fields = width(w1 * 0.25);
    w.pnl_qff = width(w1 * 0.75);
    w.GroupBox1 = width(w2 * 0.5);
    w.GroupBox2 = w.GroupBox1;
    return w;
}

int Range_Field_Type_Of(TField_Class field_class, TDate_Time_Kind date_kind)
{
    switch (field_class) {
    case TField_Class::Integer: return 1;
    case TField_Class::Float: return 2;
    case TField_Class::Text: return 4;
    case TField_Class::DateTime:
        switch (date_kind) {
        case TDate_Time_Kind::Date: return 3;
        case TDate_Time_Kind::Date_Time: return 10;
        case TDate_Time_Kind::Time: return 11;
        }
        // Covers a date kind that is none of the three cases; date_kind is not looked at for other
        // field classes.
        return 0;
    default: return 0;
    }
}

TRange_Obj Range_Obj_Of_Def(const QString& fieldname, const QString& label, int fieldtypeid)
{
    const QString name = fieldname.trimmed().toUpper();
    // Only an entirely empty label is replaced by the name. The label is not trimmed, so one made
    // of blanks is kept.
    return {.FIELDNAME = name, .FieldLabel = label.isEmpty() ? name : label, .FieldTYPE = fieldtypeid};
}

bool Is_Tran_Table(const QString& tabletype)
{
    return tabletype.trimmed().toUpper() == u"TRAN TABLE"_s;
}

QString Range_Table_Description_Sql(int qbf_obj_no)
{
    return u" select TABLEDESCRIPTION from ZUTBLDEF where TABLEID= "_s + QString::number(qbf_obj_no);
}

QString Range_Table_Def_Sql(int qbf_obj_no)
{
    return u"Select * from ZUTBLDEF Where TABLEID="_s + QString::number(qbf_obj_no);
}

QString Range_Input_Def_Sql(int objecttype)
{
    return u"Select * from ZU_OBJ_INPUT_DEF Where OBJECT_TYPE_9001="_s + QString::number(objecttype) +
           u" and MAIN_CODE = 1 "_s;
}

QString Range_Table_Fields_Sql(int qbf_obj_no)
{
    // The kind is written as one number, so a negative id cannot turn "-" into a comment.
    return u"Select * from ZUKNFLDDEF Where KINDID = "_s + QString::number(-static_cast<qint64>(qbf_obj_no)) +
           u" And FIELDID > 0 and FIELDTYPEID<999 order by FIELDDISPLAYLABEL"_s;
}

// Without the FIELDID > 0 condition of Range_Table_Fields_Sql, so definitions with other field ids
// are listed here too.
QString Range_Kind_Fields_Sql(int kind)
{
    return u"Select * from ZUKNFLDDEF Where KINDID="_s + QString::number(kind) +
           u" And FIELDTYPEID<999 order by FIELDDISPLAYLABEL"_s;
}
