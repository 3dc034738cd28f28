/*
 * Edits the sort-group assignments of one object through a module the presenter owns. The object's
 * three numbers must be set before Open, which loads the rows the other methods work on. The state
 * lives in the module's queries: the cursor and edit state of Qry_Sort decide which navigator
 * buttons can act and whether a combo choice starts a new row or changes the current one. A choice
 * only fills the pending row; saving it is left to Update_Row or to a later move.
 */
#include "dictionary/rules/frm_sort_group_entry_obj_rules.h"

#include "foundation/log/ui_port.h"

using namespace Qt::StringLiterals;

const QString TSort_Group_Presenter::Delete_Question = u"Delete record?"_s;

namespace {

// The rows of a query as choices, read without moving its cursor.
std::vector<TSort_Choice> Choices(TDRXQVQuery& q, const QString& code_field, const QString& desc_field)
{
    std::vector<TSort_Choice> out;
    // A closed query gives an empty list, so the combos can be asked for their choices before
    // Open.
    if (!q.Active()) return out;
    const int code = q.FieldByName(code_field).Index();
    const int desc = q.FieldByName(desc_field).Index();
    for (int row = 0; row < q.RecordCount(); ++row)
        out.push_back({q.Row_Value(row, code), q.Row_Value(row, desc).toString().trimmed()});
    return out;
}

}  // namespace

TSort_Group_Presenter::TSort_Group_Presenter() : module_(std::make_unique<TDM_SORT_OBJ>())
{
    // This pointer only borrows the module. module_ owns and frees it, so nobody else may delete
    // it or keep it longer than the presenter.
    DM_SORT_OBJ_L = module_.get();
}

TSort_Group_Presenter::~TSort_Group_Presenter() = default;

QString TSort_Group_Presenter::Object_Text() const
{
    return QString::number(OBJ_TYPE) + u'-' + QString::number(Obj_BRANCH) + u'-' + QString::number(Obj_Number);
}

void TSort_Group_Presenter::Open()
{
    DM_SORT_OBJ_L->Open_For_Object(OBJ_TYPE, Obj_BRANCH, Obj_Number);
}

void TSort_Group_Presenter::New_Row()
{
    DM_SORT_OBJ_L->New_Assignment();
}

bool TSort_Group_Presenter::Update_Row()
{
    return DM_SORT_OBJ_L->Update_Assignment();
}

bool TSort_Group_Presenter::Delete_Row()
{
    // The test that enables the button also guards the call, so the question is not asked for a
    // closed query or an empty list with no pending row.
    if (!Nav_Enabled(TSort_Nav::Delete)) return false;
    const TUi_Answer answer = Current_Ui_Port().Confirm(Delete_Question, TUi_Buttons::Ok_Cancel);
    // Yes counts as consent as well as Ok; every other answer leaves the row alone.
    if (answer != TUi_Answer::Ok && answer != TUi_Answer::Yes) return false;
    DM_SORT_OBJ_L->Delete_Assignment();
    return true;
}

void TSort_Group_Presenter::Navigate(TSort_Nav button)
{
    TDRXQVQuery& q = Qry_Sort();
    if (!q.Active()) return;
    switch (button) {
    case TSort_Nav::First: return q.First();
    case TSort_Nav::Prior: return q.Prior();
    case TSort_Nav::Next: return q.Next();
    case TSort_Nav::Last: return q.Last();
    // The result is dropped, so a caller that must know whether a row went has to call Delete_Row
    // itself.
    case TSort_Nav::Delete: Delete_Row(); return;
    }
}

bool TSort_Group_Presenter::Nav_Enabled(TSort_Nav button) const
{
    const TDRXQVQuery& q = Qry_Sort();
    if (!q.Active()) return false;
    const bool inserting = q.State() == TDataSet_State::Insert;
    switch (button) {
    // From a pending new row every move posts it and goes to a stored row.
    case TSort_Nav::First:
    // Rows count from 1: on row 1 of 3 both buttons are off, on row 2 both are on.
    case TSort_Nav::Prior: return inserting ? !q.IsEmpty() : q.RecNo() > 1;
    case TSort_Nav::Next:
    // With 3 rows, row 2 enables both and row 3 neither. The lower bound of 1 keeps them off when
    // no row is current.
    case TSort_Nav::Last: return inserting ? !q.IsEmpty() : q.RecNo() >= 1 && q.RecNo() < q.RecordCount();
    case TSort_Nav::Delete: return inserting || !q.IsEmpty();
    }
    return false;
}

std::vector<TSort_Choice> TSort_Group_Presenter::Group_Choices() const
{
    return Choices(DM_SORT_OBJ_L->Qry_Sort_Groups, u"SORT_GROUP_CODE"_s, u"SORT_GROUP_DESC"_s);
}

std::vector<TSort_Choice> TSort_Group_Presenter::Value_Choices() const
{
    return Choices(DM_SORT_OBJ_L->Qry_value_tab, u"LINEID"_s, u"DESCRIPTION"_s);
}

void TSort_Group_Presenter::Write_Field(const QString& field, const QVariant& value)
{
    TDRXQVQuery& q = Qry_Sort();
    if (!q.Active()) return;
    // A row already in Edit or Insert is written as it stands, so a group and a value chosen one
    // after the other land in the same pending change.
    if (q.State() == TDataSet_State::Browse) {
        // An empty list has no row to change: the new row carries the object.
        if (q.IsEmpty()) New_Row();
        else q.Edit();
    }
    q.FieldByName(field).SetValue(value);
}

void TSort_Group_Presenter::Choose_Group(const QVariant& code)
{
    Write_Field(u"SORT_GROUP_CODE"_s, code);
}

void TSort_Group_Presenter::Choose_Value(const QVariant& line)
{
    Write_Field(u"RELATION_VALUE"_s, line);
}

bool TSort_Group_Presenter::Editing() const
{
    const TDataSet_State state = Qry_Sort().State();
    return state == TDataSet_State::Edit || state == TDataSet_State::Insert;
}

QString TSort_Group_Presenter::Current_Group_Description() const
{
    TDRXQVQuery& groups = DM_SORT_OBJ_L->Qry_Sort_Groups;
    // A closed query leaves the code invalid, which the next line turns into an empty text without
    // touching a field.
    const QVariant code = Qry_Sort().Active() ? Qry_Sort().FieldByName(u"SORT_GROUP_CODE"_s).Value() : QVariant();
    if (!code.isValid() || !groups.Active()) return QString();
    return groups.Lookup(u"SORT_GROUP_CODE"_s, {code}, u"SORT_GROUP_DESC"_s).toString().trimmed();
}

QString TSort_Group_Presenter::Current_Value_Description() const
{
    TDRXQVQuery& groups = DM_SORT_OBJ_L->Qry_Sort_Groups;
    TDRXQVQuery& values = DM_SORT_OBJ_L->Qry_value_tab;
    // All three queries are read below: the assignment for its two keys, the groups for TABLE_NO,
    // the values for the description.
    if (!Qry_Sort().Active() || !groups.Active() || !values.Active()) return QString();
    const QVariant code = Qry_Sort().FieldByName(u"SORT_GROUP_CODE"_s).Value();
    const QVariant line = Qry_Sort().FieldByName(u"RELATION_VALUE"_s).Value();
    // The value list is the current group's only when that group exists.
    if (!code.isValid() || !line.isValid() ||
        groups.Lookup(u"SORT_GROUP_CODE"_s, {code}, u"TABLE_NO"_s).toInt() <= 0)
        return QString();
    return values.Lookup(u"LINEID"_s, {line}, u"DESCRIPTION"_s).toString().trimmed();
}
