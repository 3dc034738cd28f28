/*
 * Keeps one owner's ranges, with their fields and sort orders, in three tables of the main
 * database, and reads the table and field definitions that the owner's fields come from. The type
 * and object number given at construction go into the range statements beside the range number, so
 * one store does not reach another owner's rows. Reads turn rows into plain structs; inserts and
 * updates turn them back, with booleans held as "T" and "F". A caller takes a number from
 * Next_Range_No, puts it in the struct and then calls Insert_Range, while Insert_Field picks its
 * own number. The static functions at the end hand out statement text and run nothing.
 */
#include "reports/ranges/range_store.h"

#include "reports/ranges/range_conditions.h"

#include "foundation/db/debug_query.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_literal.h"
#include "foundation/text/translation.h"

using namespace Qt::StringLiterals;

namespace {

// A statement on the main database; its parameters follow.
// A statement on the main database, where the range tables live.
struct TStatement : TSql_Statement {
    explicit TStatement(const QString& sql) : TSql_Statement(sql, Main_Db_Name) {}
};


// Writes the form that the readers test for. They compare with exactly "T", so another stored
// value, or none, reads back as false.
QString Flag(bool on) { return on ? u"T"_s : u"F"_s; }

// Has no ORDER BY, so that callers can append a further AND condition or an ordering. Each user
// must bind OBJ_NO, QBF_NO and QBF_TYPE.
const QString Fields_Sql =
    u" Select * from ZU_QBF_FIELDS Where QFF_OBJ_NO=:OBJ_NO And   QFF_NO=:QBF_NO AND   QFF_TYPE=:QBF_TYPE"_s;

// Reads the row the query stands on without moving it, so the caller runs the loop. The query must
// be open on a row.
TRange_Field_Row Row_Of(const TDRXQVQuery& q)
{
    auto text = [&](const QString& name) { return Field_Text(q, name); };
    return {.Field_Name = text(u"QFF_FIELD_NAME"_s),
            .Field_Label = text(u"QFF_FIELD_LABEL"_s),
            .Op1 = text(u"QFF_OP1"_s),
            .Op2 = text(u"QFF_OP2"_s),
            .Logical_Op = text(u"QFF_LOGICAL_OP"_s),
            .Def_Min = text(u"QFF_DEF_MIN"_s),
            .Def_Max = text(u"QFF_DEF_MAX"_s),
            .Field_Type = q.FieldByName(u"QFF_FIELDTYPE"_s).AsInteger(),
            .May_Change = text(u"QFF_GET_RNG"_s) == u"T"_s,
            .Or_Group = text(u"QFF_OR_AND"_s) == u"T"_s};
}

}  // namespace

TRange_Store::TRange_Store(const QString& qbf_type, int qbf_obj_no) : type_(qbf_type), obj_no_(qbf_obj_no) {}

void TRange_Store::Set_Ranges_Query(TDRXQVQuery& q) const
{
    // The query may still be open from an earlier range, so it is closed before its text changes.
    // The parameters belong to the new text and are set after it.
    q.Close();
    q.SQL.SetText(u" Select * from ZU_QBF Where QBF_OBJ_NO=:OBJ_NO AND QBF_TYPE=:QBF_TYPE ORDER BY QBF_DESCRIPTION"_s);
    q.ParamByName(u"OBJ_NO"_s).SetAsInteger(obj_no_);
    q.ParamByName(u"QBF_TYPE"_s).SetAsString(type_);
}

void TRange_Store::Set_Fields_Query(TDRXQVQuery& q, int qbf_no) const
{
    q.Close();
    q.SQL.SetText(u"Select * from ZU_QBF_FIELDS  where QFF_OBJ_NO=:OBJ_NO And   QFF_NO=:QBF_NO AND QFF_TYPE=:QBF_TYPE"_s);
    q.ParamByName(u"OBJ_NO"_s).SetAsInteger(obj_no_);
    q.ParamByName(u"QBF_NO"_s).SetAsInteger(qbf_no);
    q.ParamByName(u"QBF_TYPE"_s).SetAsString(type_);
}

// The number in the result is the argument itself, since the search already fixed it; the other
// members come from the row.
std::optional<TStored_Range> TRange_Store::Range(int qbf_no) const
{
    TStatement s(u"Select * from ZU_QBF Where QBF_OBJ_NO=:OBJ_NO And QBF_NO=:QBF_NO AND QBF_TYPE=:QBF_TYPE"_s);
    s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Str(u"QBF_TYPE"_s, type_);
    s.Query().Open();
    if (s.Query().IsEmpty()) return std::nullopt;
    return TStored_Range{.QBF_NO = qbf_no,
                         .Description = Field_Text(s.Query(), u"QBF_DESCRIPTION"_s),
                         .Rep_Name = Field_Text(s.Query(), u"QBF_REP_NAME"_s),
                         .Res_Group = s.Query().FieldByName(u"QBF_RES_GROUP"_s).AsInteger(),
                         .By_Filter = Field_Text(s.Query(), u"QBF_BY_FILTER"_s) == u"T"_s};
}

// or_group has three states: without a value all fields come back, and with one only the rows on
// that side of QFF_OR_AND. The choice affects only the end of the statement; the parameters are
// the same.
std::vector<TStored_Range_Field> TRange_Store::Fields(int qbf_no, std::optional<bool> or_group) const
{
    QString sql = Fields_Sql;
    // Only the unfiltered list is ordered by field number. The two filtered forms leave the row
    // order to the database.
    if (!or_group) sql += u" ORDER BY QFF_FIELD_NO"_s;
    else sql += *or_group ? u" AND   QFF_OR_AND='T'"_s : u" AND   NOT(QFF_OR_AND='T')"_s;
    TStatement s(sql);
    s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Str(u"QBF_TYPE"_s, type_);
    s.Query().Open();
    std::vector<TStored_Range_Field> fields;
    for (s.Query().First(); !s.Query().Eof(); s.Query().Next())
        fields.push_back({.Field_No = s.Query().FieldByName(u"QFF_FIELD_NO"_s).AsInteger(), .Row = Row_Of(s.Query())});
    return fields;
}

// The sort number itself is not returned: an item's position in the vector carries it, and
// Write_Sort_Order numbers the items again from their positions.
std::vector<TRange_Sort_Item> TRange_Store::Sort_Order(int qbf_no) const
{
    TStatement s(u" Select * from ZU_QBF_SORT  Where (QFS_OBJ_NO=:OBJ_NO) And QFS_NO=:QBF_NO AND QFS_TYPE=:QBF_TYPE"
                 " ORDER BY QFS_SORT_ORDER"_s);
    s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Str(u"QBF_TYPE"_s, type_);
    s.Query().Open();
    std::vector<TRange_Sort_Item> items;
    for (s.Query().First(); !s.Query().Eof(); s.Query().Next())
        items.push_back({Field_Text(s.Query(), u"QFS_FIELD_LABEL"_s), Field_Text(s.Query(), u"QFS_FIELD_NAME"_s).toUpper()});
    return items;
}

bool TRange_Store::Has_Fields(int qbf_no) const
{
    TStatement s(Fields_Sql);
    s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Str(u"QBF_TYPE"_s, type_);
    s.Query().Open();
    return !s.Query().IsEmpty();
}

// QFF_GET_RNG='T' is the same flag that Row_Of reads into May_Change, so this answers for the
// stored rows without building them.
bool TRange_Store::Has_Input_Fields(int qbf_no) const
{
    TStatement s(Fields_Sql + u" AND   QFF_GET_RNG='T'"_s);
    s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Str(u"QBF_TYPE"_s, type_);
    s.Query().Open();
    return !s.Query().IsEmpty();
}

// Gaps are not filled: with ranges 1, 2 and 5 the result is 6. Once range 5 is deleted the result
// is 3, so a number can come back into use. Nothing is reserved; the number counts as taken only
// after Insert_Range has run.
int TRange_Store::Next_Range_No() const
{
    TStatement s(u" Select Max(QBF_NO) as Max_No from ZU_QBF Where QBF_OBJ_NO=:OBJ_NO And QBF_TYPE=:QBF_TYPE"_s);
    s.Int(u"OBJ_NO"_s, obj_no_).Str(u"QBF_TYPE"_s, type_);
    s.Query().Open();
    // Max without grouping returns one row even when nothing matches, so there is a row to read
    // here. Its empty value counts as 0, which makes the first number 1.
    return s.Query().FieldByName(u"Max_No"_s).AsInteger() + 1;
}

int TRange_Store::Next_Field_No(int qbf_no) const
{
    TStatement s(u"Select Max(QFF_FIELD_NO) as Max_No from ZU_QBF_FIELDS  Where QFF_OBJ_NO=:OBJ_NO And  QFF_NO=:QBF_NO"
                 " AND QFF_TYPE=:QBF_TYPE"_s);
    s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Str(u"QBF_TYPE"_s, type_);
    s.Query().Open();
    return s.Query().FieldByName(u"Max_No"_s).AsInteger() + 1;
}

// Writes the number and the description just as the struct holds them: no number is chosen here
// and the description is not cut. Both must be settled before the call.
void TRange_Store::Insert_Range(const TStored_Range& range)
{
    TStatement s(u"Insert into ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP,"
                 " QBF_BY_FILTER) Values (:QBF_TYPE, :OBJ_NO, :QBF_NO, :DESCRIPTION, :REP_NAME, :RES_GROUP, :BY_FILTER)"_s);
    s.Str(u"QBF_TYPE"_s, type_).Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, range.QBF_NO);
    s.Str(u"DESCRIPTION"_s, range.Description).Str(u"REP_NAME"_s, range.Rep_Name);
    s.Int(u"RES_GROUP"_s, range.Res_Group).Str(u"BY_FILTER"_s, Flag(range.By_Filter));
    s.Query().ExecSQL();
}

// The number serves only to find the row and cannot be changed this way. If no row has it, nothing
// is updated and the caller is not told.
void TRange_Store::Update_Range(const TStored_Range& range)
{
    TStatement s(u"Update ZU_QBF Set QBF_DESCRIPTION=:DESCRIPTION, QBF_REP_NAME=:REP_NAME, QBF_RES_GROUP=:RES_GROUP,"
                 " QBF_BY_FILTER=:BY_FILTER Where QBF_TYPE=:QBF_TYPE And QBF_OBJ_NO=:OBJ_NO And QBF_NO=:QBF_NO"_s);
    s.Str(u"DESCRIPTION"_s, range.Description).Str(u"REP_NAME"_s, range.Rep_Name);
    s.Int(u"RES_GROUP"_s, range.Res_Group).Str(u"BY_FILTER"_s, Flag(range.By_Filter));
    s.Str(u"QBF_TYPE"_s, type_).Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, range.QBF_NO);
    s.Query().ExecSQL();
}

// Fields and sort items are tied to the range only by the same type, object number and range
// number. They have to go with it, because Next_Range_No may hand the number out again and a new
// range would then pick up the old rows.
void TRange_Store::Delete_Range(int qbf_no)
{
    TScoped_Transaction tx(Main_Connection());
    for (const QString& sql :
         {u"Delete From ZU_QBF  Where QBF_OBJ_NO=:OBJ_NO And   QBF_NO=:QBF_NO AND QBF_TYPE=:QBF_TYPE"_s,
          u"Delete From ZU_QBF_FIELDS  Where QFF_OBJ_NO=:OBJ_NO And   QFF_NO=:QBF_NO AND QFF_TYPE=:QBF_TYPE"_s,
          u"Delete From ZU_QBF_SORT  Where QFS_OBJ_NO=:OBJ_NO And   QFS_NO=:QBF_NO AND QFS_TYPE=:QBF_TYPE"_s}) {
        TStatement s(sql);
        s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Str(u"QBF_TYPE"_s, type_);
        s.Query().ExecSQL();
    }
    // Reached only when all three deletes have run; an exception from one of them leaves before
    // the commit.
    tx.Commit();
}

// The operators and flags of a new field are literals in the statement, so only its identity, type
// and defaults are bound. Update_Field changes the operators and flags later.
int TRange_Store::Insert_Field(int qbf_no, const TRange_Obj& field)
{
    // Must be read before the insert, since afterwards the highest number would already include
    // this field. It is kept because the caller needs it to address the new row.
    const int field_no = Next_Field_No(qbf_no);
    TStatement s(u"Insert into ZU_QBF_FIELDS (QFF_TYPE, QFF_OBJ_NO, QFF_NO, QFF_FIELD_NO, QFF_FIELD_NAME,"
                 " QFF_FIELD_LABEL, QFF_FIELDTYPE, QFF_DEF_MIN, QFF_DEF_MAX, QFF_OP1, QFF_OP2, QFF_LOGICAL_OP,"
                 " QFF_GET_RNG, QFF_OR_AND) Values (:QBF_TYPE, :OBJ_NO, :QBF_NO, :FIELD_NO, :FIELD_NAME, :FIELD_LABEL,"
                 " :FIELDTYPE, :DEF_MIN, :DEF_MAX, '>=', '<=', 'AND', 'T', 'F')"_s);
    s.Str(u"QBF_TYPE"_s, type_).Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no);
    s.Int(u"FIELD_NO"_s, field_no);
    s.Str(u"FIELD_NAME"_s, field.FIELDNAME.toUpper()).Str(u"FIELD_LABEL"_s, field.FieldLabel);
    s.Int(u"FIELDTYPE"_s, field.FieldTYPE);
    const auto defaults = New_Range_Field_Defaults(field.FieldTYPE);
    // Kinds without defaults store none.
    if (defaults) {
        s.Str(u"DEF_MIN"_s, defaults->first).Str(u"DEF_MAX"_s, defaults->second);
    } else {
        // Both parameters stand in the statement whether or not there are defaults, so they are
        // cleared to null here instead of being left out.
        s.Query().ParamByName(u"DEF_MIN"_s).Clear();
        s.Query().ParamByName(u"DEF_MAX"_s).Clear();
    }
    s.Query().ExecSQL();
    return field_no;
}

// Takes a whole row but leaves its name, label and type unused. The defaults are bound as they
// are, even when empty, unlike in Insert_Field, which clears them for kinds without defaults.
void TRange_Store::Update_Field(int qbf_no, int field_no, const TRange_Field_Row& row)
{
    TStatement s(u"Update ZU_QBF_FIELDS Set QFF_OP1=:OP1, QFF_OP2=:OP2, QFF_LOGICAL_OP=:LOGICAL_OP, QFF_DEF_MIN=:DEF_MIN,"
                 " QFF_DEF_MAX=:DEF_MAX, QFF_GET_RNG=:GET_RNG, QFF_OR_AND=:OR_AND Where QFF_OBJ_NO=:OBJ_NO"
                 " And QFF_NO=:QBF_NO And QFF_FIELD_NO=:FIELD_NO And QFF_TYPE=:QBF_TYPE"_s);
    s.Str(u"OP1"_s, row.Op1).Str(u"OP2"_s, row.Op2).Str(u"LOGICAL_OP"_s, row.Logical_Op);
    s.Str(u"DEF_MIN"_s, row.Def_Min).Str(u"DEF_MAX"_s, row.Def_Max);
    s.Str(u"GET_RNG"_s, Flag(row.May_Change)).Str(u"OR_AND"_s, Flag(row.Or_Group));
    s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Int(u"FIELD_NO"_s, field_no).Str(u"QBF_TYPE"_s, type_);
    s.Query().ExecSQL();
}

// The remaining fields keep their numbers. Deleting 2 out of 1, 2 and 3 leaves 1 and 3, and the
// next field gets 4.
void TRange_Store::Delete_Field(int qbf_no, int field_no)
{
    TStatement s(u" Delete from ZU_QBF_FIELDS  Where QFF_OBJ_NO=:OBJ_NO And   QFF_NO=:QBF_NO And   QFF_FIELD_NO=:FIELD_NO"
                 " AND   QFF_TYPE=:QBF_TYPE"_s);
    s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Int(u"FIELD_NO"_s, field_no).Str(u"QBF_TYPE"_s, type_);
    s.Query().ExecSQL();
}

// Stores the list by deleting the old rows and inserting each item anew, so no comparison with the
// stored order is needed. An empty list leaves the range without a sort order.
void TRange_Store::Write_Sort_Order(int qbf_no, const std::vector<TRange_Sort_Item>& items)
{
    TScoped_Transaction tx(Main_Connection());
    {
        // Has to run before the inserts: it matches on the owner and range number alone and would
        // delete the new rows too.
        TStatement s(u" Delete from ZU_QBF_SORT Where QFS_OBJ_NO=:OBJ_NO And QFS_NO=:QBF_NO And QFS_TYPE=:QBF_TYPE"_s);
        s.Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no).Str(u"QBF_TYPE"_s, type_);
        s.Query().ExecSQL();
    }
    int order = 0;
    for (const TRange_Sort_Item& item : items) {
        TStatement s(u"Insert into ZU_QBF_SORT (QFS_TYPE, QFS_OBJ_NO, QFS_NO, QFS_SORT_ORDER, QFS_FIELD_NAME,"
                     " QFS_FIELD_LABEL) Values (:QBF_TYPE, :OBJ_NO, :QBF_NO, :SORT_ORDER, :FIELD_NAME, :FIELD_LABEL)"_s);
        s.Str(u"QBF_TYPE"_s, type_).Int(u"OBJ_NO"_s, obj_no_).Int(u"QBF_NO"_s, qbf_no);
        // The counter is raised before use, so the items get 1, 2, 3 in vector order, the order in
        // which Sort_Order reads them back.
        s.Int(u"SORT_ORDER"_s, ++order).Str(u"FIELD_NAME"_s, item.Str).Str(u"FIELD_LABEL"_s, item.Label);
        s.Query().ExecSQL();
    }
    tx.Commit();
}

std::optional<QString> TRange_Store::Table_Description() const
{
    TStatement t(Range_Table_Description_Sql(obj_no_));
    t.Query().Open();
    if (t.Query().IsEmpty()) return std::nullopt;
    return Field_Text(t.Query(), u"TABLEDESCRIPTION"_s);
}

// Decides in steps: a transaction table gets two fixed fields; otherwise the object type leads to
// a grid kind, and the fields come from the table's own definitions or else from that kind. For
// table 120 of kind 7, KINDID -120 is tried first and 7 only if that finds nothing.
std::vector<TRange_Obj> TRange_Store::Table_Fields() const
{
    TStatement tbl(Range_Table_Def_Sql(obj_no_));
    tbl.Query().Open();
    const bool found = !tbl.Query().IsEmpty();
    // found is tested first, so TABLETYPE is read only when there is a row. The types 1 and 4 in
    // the fixed fields are the integer and text codes of Range_Field_Type_Of.
    if (found && Is_Tran_Table(Field_Text(tbl.Query(), u"TABLETYPE"_s)))
        return {{u"LINEID"_s, Translate_No_Add(u"LINEID"_s), 1},
                {u"DESCRIPTION"_s, Translate_No_Add(u"DESCRIPTION"_s), 4}};
    // An undefined table does not end the search; it goes on with object type 0.
    TStatement input(Range_Input_Def_Sql(found ? tbl.Query().FieldByName(u"OBJECTTYPE"_s).AsInteger() : 0));
    input.Query().Open();
    // A missing input definition and a stored code of 0 are treated alike: both give an empty
    // list.
    const int kind = input.Query().IsEmpty() ? 0 : input.Query().FieldByName(u"DATA_INPUT_DEF_CODE_G"_s).AsInteger();
    if (kind == 0) return {};
    TStatement defs(Range_Table_Fields_Sql(obj_no_));
    defs.Query().Open();
    if (defs.Query().IsEmpty()) {
        defs.Query().Close();
        defs.Query().SQL.SetText(Range_Kind_Fields_Sql(kind));
        Debug_Show_Query(defs.Query());
        defs.Query().Open();
    }
    std::vector<TRange_Obj> fields;
    for (defs.Query().First(); !defs.Query().Eof(); defs.Query().Next())
        fields.push_back(Range_Obj_Of_Def(Field_Text(defs.Query(), u"FIELDNAME"_s),
                                          Translate_No_Add(Field_Text(defs.Query(), u"FIELDDISPLAYLABEL"_s)),
                                          defs.Query().FieldByName(u"FIELDTYPEID"_s).AsInteger()));
    return fields;
}

// Unlike Table_Fields, this keeps a stored code of 0 apart from a missing definition, and its
// search has no condition on MAIN_CODE. An undefined table is looked up as object type 0.
std::optional<int> TRange_Store::Entry_Kind() const
{
    TStatement tbl(u"Select * from ZUTBLDEF Where TABLEID=:TABLEID"_s);
    tbl.Int(u"TABLEID"_s, obj_no_);
    tbl.Query().Open();
    TStatement input(u"Select * from ZU_OBJ_INPUT_DEF Where OBJECT_TYPE_9001=:OBJECT_TYPE"_s);
    input.Int(u"OBJECT_TYPE"_s, tbl.Query().IsEmpty() ? 0 : tbl.Query().FieldByName(u"OBJECTTYPE"_s).AsInteger());
    input.Query().Open();
    if (input.Query().IsEmpty()) return std::nullopt;
    return input.Query().FieldByName(u"DATA_INPUT_DEF_CODE_G"_s).AsInteger();
}

std::unique_ptr<TDRXQVQuery> TRange_Store::Open_Field_Defs(int kind) const
{
    // Definitions under the negated table id come before those of the kind.
    for (const int kind_id : {-obj_no_, kind}) {
        // Each round makes its own query, because the one that finds rows is handed to the caller,
        // who then owns it. One without rows is destroyed before the next round.
        auto q = std::make_unique<TDRXQVQuery>();
        q->SetDatabaseName(Main_Db_Name);
        q->SQL.SetText(u"Select * from ZUKNFLDDEF WHERE KINDID=:KINDID And FIELDTYPEID<999"_s);
        q->ParamByName(u"KINDID"_s).SetAsInteger(kind_id);
        q->Open();
        if (!q->IsEmpty()) return q;
    }
    return nullptr;
}

QString TRange_Store::Groups_Sql() { return u"Select GROUPID, GROUPNAME from ZUGROUPS"_s; }

QStringList TRange_Store::Group_Select_Sql()
{
    // Leaves out groups with negative numbers, which Groups_Sql still lists.
    return {u"Select GROUPID as CODE,GROUPNAME as GROUP_NAME "_s, u"FRom ZUGROUPS WHERE GROUPID>-1"_s};
}

// Ends at the equals sign, so a group number must follow. It starts with AND and therefore relies
// on the WHERE in Group_Select_Sql.
QString TRange_Store::Group_Locate_Sql() { return u"AND GROUPID="_s; }

// This text has no parameters, so the values are written into it: the object number as digits and
// the type through Sql_Quote, because it is a string.
QStringList TRange_Store::Range_Select_Sql() const
{
    return {u"Select QBF_NO as CODE,QBF_DESCRIPTION as RANGE From ZU_QBF Where QBF_OBJ_NO="_s +
            QString::number(obj_no_) + u" AND QBF_TYPE="_s + Sql_Quote(type_)};
}

QString TRange_Store::Range_Locate_Sql() { return u" AND QBF_NO="_s; }

QStringList TRange_Store::Code_Select_Sql(int select_id)
{
    return {u"Select LINEID as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID="_s + QString::number(select_id)};
}

QString TRange_Store::Code_Locate_Sql() { return u"AND LINEID="_s; }
