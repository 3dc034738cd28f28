/*
 * Keeps three queries in step for editing an object's sort-group assignments: the groups, the
 * assignments and the value list of the current assignment's group. Open_For_Object must come
 * first, as it sets the object that new and saved rows carry. From then on, scrolling or changing
 * the group code in Qry_Sort reloads the value list through Set_Value_List, while the calculated
 * description borrows the same value query and puts it back.
 */
#include "dm_sort_obj.h"

#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"

using namespace Qt::StringLiterals;

namespace {

QString Value_List_Sql(int table_no)
{
    return u"select * from zuvalues where TABLEID="_s + QString::number(table_no);
}

TLocate_Options Case_Insensitive()
{
    TLocate_Options options;
    options.Case_Insensitive = true;
    return options;
}

// A query's text, state and row, put back after another use of the query.
class TQuery_Restore {
public:
    // Takes its snapshot on construction, so it must be created before the query is closed or
    // given other text.
    explicit TQuery_Restore(TDRXQVQuery& q) : q_(q), sql_(q.SQL.Text()), active_(q.Active()), rec_no_(q.RecNo()) {}
    // An explicit call rather than a destructor, because reopening can raise and the caller has to
    // handle that. The text goes back before the open, and the row after it, since a row number
    // means something only in the reopened result.
    void Restore()
    {
        if (q_.SQL.Text() != sql_) q_.SQL.SetText(sql_);
        if (!active_) return q_.Close();
        if (!q_.Active()) q_.Open();
        q_.SetRecNo(rec_no_);
    }

private:
    TDRXQVQuery& q_;
    QString sql_;
    bool active_;
    int rec_no_;
};

}  // namespace

TDM_SORT_OBJ::TDM_SORT_OBJ(QObject* owner) : QObject(owner)
{
    Qry_Sort_Groups.Name = u"Qry_Sort_Groups"_s;
    Qry_Sort_Groups.SQL.Add(u"select *"_s);
    Qry_Sort_Groups.SQL.Add(u"from ZU_SORTING_GROUPS"_s);

    Qry_Sort.Name = u"Qry_Sort"_s;
    Qry_Sort.RequestLive = true;
    Qry_Sort.SQL.Add(u"select *"_s);
    Qry_Sort.SQL.Add(u"from ZU_SORT_GROUP_RELATION"_s);
    // Shows the group's description by matching the code in Qry_Sort_Groups, so that query has to
    // be open for the lookup to find rows.
    Qry_Sort.Add_Lookup_Field(u"SORT_GROUP_CODE_LOOKUP"_s, TField_Class::Text, 80, u"SORT_GROUP_CODE"_s,
                              &Qry_Sort_Groups, u"SORT_GROUP_CODE"_s, u"SORT_GROUP_DESC"_s);
    Qry_Sort.Add_Calculated_Field(u"VALUE_DESC"_s, TField_Class::Text, 30);
    Qry_Sort.OnCalcFields = [this](TDRXQVQuery& q) { Qry_SortCalcFields(q); };
    Qry_Sort.AfterScroll = [this](TDRXQVQuery& q) { Qry_SortAfterScroll(q); };
    Qry_Sort.Set_OnChange(u"SORT_GROUP_CODE"_s, [this](TField& f) { Qry_SortSORT_GROUP_CODEChange(f); });

    Qry_value_tab.Name = u"Qry_value_tab"_s;
    Qry_value_tab.SQL.Add(u"select * "_s);
    Qry_value_tab.SQL.Add(u"from ZUVALUES"_s);

    DM_SORT_OBJCreate();
}

TDM_SORT_OBJ::~TDM_SORT_OBJ()
{
    // The handlers go first so that closing cannot call back into a module being destroyed.
    // Qry_value_tab, which they use, is declared last and therefore destroyed before Qry_Sort.
    Qry_Sort.AfterScroll = nullptr;
    Qry_Sort.OnCalcFields = nullptr;
    Qry_Sort.Set_OnChange(u"SORT_GROUP_CODE"_s, {});
    Qry_Sort.Close();
    if (DM_SORT_OBJ == this) DM_SORT_OBJ = nullptr;
}

void TDM_SORT_OBJ::DM_SORT_OBJCreate()
{
    DM_SORT_OBJ = this;
}

bool TDM_SORT_OBJ::Locate_Group(const QVariant& group_code)
{
    if (!group_code.isValid() || !Qry_Sort_Groups.Active()) return false;
    // Success leaves Qry_Sort_Groups on the group's row, where Set_Value_List then reads TABLE_NO.
    return Qry_Sort_Groups.Locate(u"SORT_GROUP_CODE"_s, {group_code}, Case_Insensitive());
}

// Moves the groups' cursor as well as the value list, so it is meant for the current row;
// Qry_SortCalcFields, which runs for other rows too, does not use it.
void TDM_SORT_OBJ::Set_Value_List()
{
    Qry_value_tab.Close();
    const QVariant group = Qry_Sort.Active() ? Qry_Sort.FieldByName(u"SORT_GROUP_CODE"_s).Value() : QVariant();
    if (Locate_Group(group))
        Qry_value_tab.SQL.SetText(Value_List_Sql(Qry_Sort_Groups.FieldByName(u"TABLE_NO"_s).AsInteger()));
    Qry_value_tab.Open();
}

void TDM_SORT_OBJ::Qry_SortSORT_GROUP_CODEChange(TField&)
{
    Set_Value_List();
}

void TDM_SORT_OBJ::Qry_SortAfterScroll(TDRXQVQuery&)
{
    Set_Value_List();
}

void TDM_SORT_OBJ::Qry_SortCalcFields(TDRXQVQuery& data_set)
{
    // Opening the value query runs nothing of Qry_Sort; the guard keeps it so should a handler
    // ever be hung on it.
    if (in_calc_) return;
    in_calc_ = true;
    TQuery_Restore value_list(Qry_value_tab);
    try {
        Qry_value_tab.Close();
        QString description;
        // The groups' cursor belongs to the current row: read without moving it.
        const QVariant group = data_set.FieldByName(u"SORT_GROUP_CODE"_s).Value();
        // A missing code, closed groups or an unknown group all come out as 0, which skips the
        // value query and leaves the description empty.
        const int table_no = group.isValid() && Qry_Sort_Groups.Active()
                                 ? Qry_Sort_Groups.Lookup(u"SORT_GROUP_CODE"_s, {group}, u"TABLE_NO"_s).toInt()
                                 : 0;
        if (table_no > 0) {
            // For a group with TABLE_NO 40 and a RELATION_VALUE of 3, this opens the lines of
            // table 40, finds LINEID 3 and takes its DESCRIPTION.
            Qry_value_tab.SQL.SetText(Value_List_Sql(table_no));
            Qry_value_tab.Open();
            const QVariant value = data_set.FieldByName(u"RELATION_VALUE"_s).Value();
            if (value.isValid() && Qry_value_tab.Locate(u"LINEID"_s, {value}, Case_Insensitive()))
                description = Qry_value_tab.FieldSTRByName(u"DESCRIPTION"_s).GetAsString();
        }
        data_set.FieldByName(u"VALUE_DESC"_s).SetAsString(description);
        // Inside the try, so a failed restore reaches the catch below, which attempts it once
        // more.
        value_list.Restore();
    } catch (...) {
        try {
            value_list.Restore();
        } catch (...) {
            // The first error is the one to report.
        }
        // Must be reset on the error path too; left true, it would make later rows return at the
        // guard without a description.
        in_calc_ = false;
        throw;
    }
    in_calc_ = false;
}

void TDM_SORT_OBJ::Open_For_Object(int object_type, int branch, int number)
{
    obj_type_ = object_type;
    obj_branch_ = branch;
    obj_number_ = number;
    const QString type = QString::number(object_type);

    // The groups open before the assignments because Qry_Sort's lookup field reads from them.
    Qry_Sort_Groups.Close();
    Qry_Sort_Groups.SQL.SetText(u"select * from ZU_SORTING_GROUPS where OBJECT_TYPE = "_s + type);
    Qry_Sort_Groups.Open();

    Qry_Sort.Close();
    Qry_Sort.SQL.SetText(u"SELECT * FROM ZU_SORT_GROUP_RELATION WHERE OBJECT_NO = "_s + QString::number(number) +
                         u" and OBJECT_TYPE = "_s + type + u" and  OBJECT_BRANCH = "_s + QString::number(branch));
    Qry_Sort.Open();

    // The value list of the first assignment's group (or of the first group).
    Qry_Sort_Groups.Locate(u"OBJECT_TYPE;SORT_GROUP_CODE"_s,
                           {Qry_Sort.FieldByName(u"OBJECT_TYPE"_s).Value(),
                            Qry_Sort.FieldByName(u"SORT_GROUP_CODE"_s).Value()},
                           Case_Insensitive());
    Qry_value_tab.Close();
    Qry_value_tab.SQL.SetText(u"select * from ZUVALUES where TABLEID="_s +
                              QString::number(Qry_Sort_Groups.FieldByName(u"TABLE_NO"_s).AsInteger()));
    Qry_value_tab.Open();
    // The assignments are read again now that the groups and the value query stand on this
    // object's data.
    Qry_Sort.Close();
    Qry_Sort.Open();
}

void TDM_SORT_OBJ::New_Assignment()
{
    // Without this check a second call would append another row while the first is still
    // unfinished. A pending row with both fields filled does not stop here.
    if (Qry_Sort.State() == TDataSet_State::Insert &&
        (Qry_Sort.FieldByName(u"SORT_GROUP_CODE"_s).IsNull() || Qry_Sort.FieldByName(u"RELATION_VALUE"_s).IsNull()))
        return;
    Qry_Sort.Append();
    Qry_Sort.FieldByName(u"OBJECT_TYPE"_s).SetAsInteger(obj_type_);
    Qry_Sort.FieldByName(u"OBJECT_NO"_s).SetAsInteger(obj_number_);
    Qry_Sort.FieldByName(u"OBJECT_BRANCH"_s).SetAsInteger(obj_branch_);
}

bool TDM_SORT_OBJ::Update_Assignment()
{
    if (!Qry_Sort.Active() || Qry_Sort.FieldByName(u"SORT_GROUP_CODE"_s).IsNull() ||
        Qry_Sort.FieldByName(u"RELATION_VALUE"_s).IsNull()) {
        Show_Or_Log_Msg(Translate(u"Please fill all the necessary fields"_s));
        return false;
    }
    // The object's keys are written again on every save, so an existing row also ends up under the
    // object last given to Open_For_Object.
    Qry_Sort.Edit();
    Qry_Sort.FieldByName(u"OBJECT_TYPE"_s).SetAsInteger(obj_type_);
    Qry_Sort.FieldByName(u"OBJECT_NO"_s).SetAsInteger(obj_number_);
    Qry_Sort.FieldByName(u"OBJECT_BRANCH"_s).SetAsInteger(obj_branch_);
    Qry_Sort.Post();
    // Reading the rows again brings the lookup and calculated descriptions in line with what was
    // stored; the cursor is not put back on the saved row.
    Qry_Sort.Close();
    Qry_Sort.Open();
    return true;
}

void TDM_SORT_OBJ::Delete_Assignment()
{
    if (!Qry_Sort.Active()) return;
    // A pending new row is dropped; going back to the row it was inserted at scrolls there.
    if (Qry_Sort.State() == TDataSet_State::Insert) return Qry_Sort.Cancel();
    if (Qry_Sort.IsEmpty()) return;
    Qry_Sort.Delete();
}
