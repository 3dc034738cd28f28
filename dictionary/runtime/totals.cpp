#include "totals.h"

#include "dictionary/engine/tbl_sql.h"
#include "dictionary/runtime/definition_chain.h"
#include "dictionary/runtime/table_query.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/drx_error.h"
#include "foundation/db/vars_array.h"
#include "pricing/batchcard/batch_card.h"
#include "pricing/price/ticket_services.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The definition's own field rows (kind -id) that meet the condition. The kind is bound: a
// negative id glued after the minus would start a comment.
void Open_Own_Fields(TDRXQVQuery& q, int table_id, const QString& condition)
{
    q.SQL.SetText(u"select * from ZUKNFLDDEF where KINDID = :KINDID and "_s + condition);
    q.ParamByName(u"KINDID"_s).SetAsInteger(-table_id);
    q.Open();
}

// The key and total slots of a leaf definition's fields (REPORTP > 0).
void Read_Slots(Tdefine_sum_rec& def, int table_id)
{
    TDRXQVQuery q;
    Open_Own_Fields(q, table_id, u"FIELDTYPEID < 999 and REPORTP > 0 "_s);
    for (; !q.Eof(); q.Next()) {
        const int slot = q.FieldByName(u"REPORTP"_s).AsInteger();
        const QString name = Field_Text(q, u"FIELDNAME"_s);
        const QString field = Translate_Calc_Field_Name(table_id, name);
        const auto out_of_range = [&](const char* what, int last) {
            return EDrxError(u"definition "_s + QString::number(table_id) + u": "_s + QString::fromLatin1(what)
                             + u" field "_s + name + u" has REPORTP "_s + QString::number(slot) + u" (1 to "_s
                             + QString::number(last) + u')');
        };
        if (Field_Text(q, u"IS_KEY"_s) == u"T"_s) {
            if (slot > Total_Keys) throw out_of_range("key", Total_Keys);
            def.key_exist[slot - 1] = true;
            def.key_fld[slot - 1] = field;
        } else if (q.FieldByName(u"FIELDTYPEID"_s).AsInteger() % 100 < 3) {
            if (slot > Total_Sums) throw out_of_range("total", Total_Sums);
            def.total_exist[slot - 1] = true;
            def.total_fld[slot - 1] = field;
        }
    }
}

// The definition's record from the dictionary; null when ZUTBLDEF has no row for it.
std::unique_ptr<Tdefine_sum_rec> Read_Definition(int table_id)
{
    auto def = std::make_unique<Tdefine_sum_rec>();
    TDRXQVQuery q;
    q.SQL.SetText(u"Select * from ZUTBLDEF Where TABLEID=:TABLEID"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(table_id);
    q.Open();
    if (q.IsEmpty()) return nullptr;
    const int kind = q.FieldByName(u"KINDID"_s).AsInteger();
    if (kind > 0) {
        def->db_name = QString::number(kind);
        def->db_number = kind;
    }
    return def;
}

// Step 2.3: the sub-definitions of a driver; false when the definition has no 999 field.
bool Read_Sub_Tables(Tdefine_sum_rec& def, int table_id)
{
    TDRXQVQuery q;
    Open_Own_Fields(q, table_id, u"FIELDTYPEID = 999"_s);
    for (; !q.Eof(); q.Next()) {
        def.sub_tables.push_back(q.FieldByName(u"SELECTID"_s).AsInteger());
        def.Sub_tables_var.push_back(Field_Text(q, u"LOOKUP_SQL_1"_s));
    }
    return !def.sub_tables.empty();
}

// The used slots' fields of the open data query, found once per opening.
struct TSlot_Fields {
    std::array<const TField*, Total_Keys> keys{};
    std::array<const TField*, Total_Sums> totals{};
};

TSlot_Fields Find_Slot_Fields(const TDRXQVQuery& q, const Tdefine_sum_rec& def)
{
    TSlot_Fields f;
    for (int k = 0; k < Total_Keys; ++k)
        if (def.key_exist[k]) f.keys[k] = &q.FieldByName(def.key_fld[k]);
    for (int t = 0; t < Total_Sums; ++t)
        if (def.total_exist[t]) f.totals[t] = &q.FieldByName(def.total_fld[t]);
    return f;
}

// A text's UTF-16 code units.
std::u16string_view Units(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.constData()), static_cast<size_t>(text.size())};
}

// A row's key values as read: text fields into texts, integer fields into ints; a slot of
// another class or without a field stays empty. Within one opening the same values always
// make the same group key text. Texts compare by their code units, as QString's == does.
struct TRow_Key {
    std::array<qint64, Total_Keys> ints{};
    std::array<QString, Total_Keys> texts;
    bool operator==(const TRow_Key& other) const
    {
        if (ints != other.ints) return false;
        for (int k = 0; k < Total_Keys; ++k)
            if (Units(texts[k]) != Units(other.texts[k])) return false;
        return true;
    }
};

// Texts are hashed by the standard library's byte hash: Qt's string hash costs more than
// reading the row.
size_t qHash(const TRow_Key& key, size_t seed = 0)
{
    seed = qHashRange(key.ints.begin(), key.ints.end(), seed);
    for (const QString& text : key.texts)
        if (!text.isEmpty()) seed = ::qHash(std::hash<std::u16string_view>{}(Units(text)), seed);
    return seed;
}

void Read_Row_Key(const TSlot_Fields& f, TRow_Key& key)
{
    for (int k = 0; k < Total_Keys; ++k) {
        const TField* field = f.keys[k];
        if (!field) continue;
        if (field->Class() == TField_Class::Text) key.texts[k] = field->AsString();
        else if (field->Class() == TField_Class::Integer) key.ints[k] = field->AsLargeInt();
    }
}

// Text fields as their text, integer fields in decimal, each followed by "/"; fields of
// other classes add nothing.
QString Group_Key(const TSlot_Fields& f, const TRow_Key& values)
{
    QString key;
    for (int k = 0; k < Total_Keys; ++k) {
        const TField* field = f.keys[k];
        if (!field) continue;
        if (field->Class() == TField_Class::Text) key += values.texts[k] + u'/';
        else if (field->Class() == TField_Class::Integer) key += QString::number(values.ints[k]) + u'/';
    }
    return key;
}

using TRow_Totals = std::array<double, Total_Sums>;

void Add_Totals(Tsum_rec& group, const TRow_Totals& totals)
{
    for (int t = 0; t < Total_Sums; ++t) group.Total_result[t] += totals[t];
}

// The entry of Groups for the key values; a new group (in first-seen order) starts with the
// row's totals, an existing one has them added. Groups compare by their key text without
// regard to case, as the string list of groups does.
int Add_To_Group(TTotals_Run& run, const TSlot_Fields& f, const TRow_Key& values, const TRow_Totals& totals)
{
    const QString key = Group_Key(f, values);
    QString upper = key.toUpper();
    if (const auto it = run.Group_Index.constFind(upper); it != run.Group_Index.cend()) {
        Add_Totals(*run.Groups.Object(it.value()), totals);
        return it.value();
    }
    auto group = std::make_unique<Tsum_rec>();
    group->int_key = values.ints;
    group->Str_key = values.texts;
    group->Total_result = totals;
    const int entry = run.Groups.Count();
    run.Group_Index.insert(std::move(upper), entry);
    run.Groups.Add(key, std::move(group));
    return entry;
}

// Sums the rows of the open data query into their groups. The group of each distinct set of
// key values is looked up by its key text once per opening.
void Add_Rows(TTotals_Run& run, TDRXQVQuery& q, const TSlot_Fields& f)
{
    QHash<TRow_Key, int> seen;
    TRow_Key values;
    for (q.First(); !q.Eof(); q.Next()) {
        // Totals first: a value that is not a number raises before a group is made.
        TRow_Totals totals{};
        for (int t = 0; t < Total_Sums; ++t)
            if (f.totals[t]) totals[t] = f.totals[t]->AsFloat();
        Read_Row_Key(f, values);
        if (const auto it = seen.constFind(values); it != seen.cend()) Add_Totals(*run.Groups.Object(it.value()), totals);
        else seen.insert(values, Add_To_Group(run, f, values, totals));
    }
}

// The batch card's values from the parameters: plant (0: the own plant), item code (the text
// without its type mark), batch book (0: the plant's book now).
TTotals_Mix Totals_Mix_Of(const QVariantList& params)
{
    const auto element = [&](int i) { return i < params.size() ? params[i].toString() : QString(); };
    TTotals_Mix mix;
    mix.Plant_no = Str_To_Int_Def(element(0), 0);
    if (mix.Plant_no == 0) mix.Plant_no = Get_Ini_Int(u"CONCRETE"_s, u"PLANT"_s, 0, true);
    mix.Item_Code = element(1).mid(1);
    mix.Date_time = -Current_User;
    mix.Batch_book = Str_To_Int_Def(element(2), 0);
    if (mix.Batch_book == 0) {
        TDateTime at = Now();
        mix.Batch_book = Plant_Batch_Book(mix.Plant_no, at);
    }
    mix.Calc_datetime = Now();
    mix.Prod_qnt = 1;
    return mix;
}

void Delete_Totals_Mix(int stamp)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"delete from ZU_TEMP_MIX_COMP where MCT_DATETIME = :stamp"_s);
    q.ParamByName(u"stamp"_s).SetAsInteger(stamp);
    q.ExecSQL();
}

// The definition's rows summed into the run's groups, or its sub-definitions run for each of them.
void Walk_Definition(TTotals_Run& run, int table_id, const Tdefine_sum_rec& def, TDRXQVQuery& q)
{
    Write_Log(QString::number(table_id) + u"(sub): "_s + q.SQL.Text(), u"DebugSQL"_s);
    q.Open();
    Debug_Show_Query(q);
    if (def.sub_tables.empty()) {
        Add_Rows(run, q, Find_Slot_Fields(q, def));
        return;
    }
    for (q.First(); !q.Eof(); q.Next()) {
        for (size_t i = 0; i < def.sub_tables.size(); ++i) {
            QVariantList sub_params;
            Build_Vars_Array(def.Sub_tables_var[i], table_id, q, sub_params);
            Calc_Totals(run, def.sub_tables[i], sub_params);
        }
    }
}

// A parameter of a prepared statement, found once; it stays in its place until the text
// changes. The Set_ functions below give it a value and type as the parameter facade's
// SetAsLargeInt, SetAsString and SetAsFloat do.
TDRXParameter& Insert_Param(TDRXQVQuery& q, const QString& name)
{
    q.ParamByName(name);  // reads the text's parameters on the first call
    TDRXParameter* p = q.FindParam(name);
    if (!p) throw EDrxError(u"Parameter '"_s + name + u"' not found"_s);
    return *p;
}

void Set_Integer(TDRXParameter& p, qint64 value)
{
    p.DataType = TField_Class::Integer;
    p.Type_Set = true;
    p.Value = static_cast<qlonglong>(value);
}

void Set_Text(TDRXParameter& p, const QString& value)
{
    p.DataType = TField_Class::Text;
    p.Type_Set = true;
    p.Value = Trim_Right(value);
}

void Set_Float(TDRXParameter& p, double value)
{
    p.DataType = TField_Class::Float;
    p.Type_Set = true;
    p.Value = value;
}

void Insert_Groups(const TTotals_Run& run)
{
    QString columns = u"TBS_OWNER"_s, values = u":TBS_OWNER"_s;
    std::array<QString, Total_Keys> int_names, str_names;
    std::array<QString, Total_Sums> total_names;
    for (int k = 1; k <= Total_Keys; ++k) {
        const QString n = QString::number(k);
        int_names[k - 1] = u"TBS_KEY_INT_"_s + n;
        str_names[k - 1] = u"TBS_KEY_STR_"_s + n;
        columns += u", TBS_KEY"_s + n + u"_INT, TBS_KEY"_s + n + u"_STR"_s;
        values += u", :"_s + int_names[k - 1] + u", :"_s + str_names[k - 1];
    }
    for (int t = 1; t <= Total_Sums; ++t) {
        total_names[t - 1] = u"TBS_TOTAL_"_s + QString::number(t);
        columns += u", "_s + total_names[t - 1];
        values += u", :"_s + total_names[t - 1];
    }
    TDRXQVQuery ins;
    ins.SQL.SetText(u"insert into ZU_TOTAL_RES ("_s + columns + u") values ("_s + values + u')');
    TDRXParameter& owner = Insert_Param(ins, u"TBS_OWNER"_s);
    std::array<TDRXParameter*, Total_Keys> int_params, str_params;
    std::array<TDRXParameter*, Total_Sums> total_params;
    for (int k = 0; k < Total_Keys; ++k) {
        int_params[k] = &Insert_Param(ins, int_names[k]);
        str_params[k] = &Insert_Param(ins, str_names[k]);
    }
    for (int t = 0; t < Total_Sums; ++t) total_params[t] = &Insert_Param(ins, total_names[t]);
    for (const auto& entry : run.Groups) {
        const Tsum_rec& g = *entry.Object;
        Set_Integer(owner, Current_User);
        for (int k = 0; k < Total_Keys; ++k) {
            Set_Integer(*int_params[k], g.int_key[k]);
            Set_Text(*str_params[k], g.Str_key[k]);
        }
        for (int t = 0; t < Total_Sums; ++t) Set_Float(*total_params[t], g.Total_result[t]);
        ins.ExecSQL();
    }
}

}  // namespace

void Build_Totals_Mix(const TTotals_Mix& Mix)
{
    TBatch_card card;
    card.Plant_no = Mix.Plant_no;
    card.Item_Code = Mix.Item_Code;
    card.Date_time = Mix.Date_time;
    card.Batch_book = Mix.Batch_book;
    card.Cust_code = 0;
    card.Mix_Plant = 0;
    card.Mix_Batch_Unit = 0;
    card.Calc_datetime = Mix.Calc_datetime;
    card.Prod_qnt = Mix.Prod_qnt;
    card.Calc_qnt();
    card.Calc_Cost(true);
    card.Save_batch_card(false, false);
    card.close(false);
}

void Calc_Totals(TTotals_Run& Run, int TableId, const QVariantList& Params)
{
    const TDefinition_Chain_Entry running(Run.Chain, TableId);

    // 1, 2. The definition, read from the dictionary on its first use in the run.
    const QString id = QString::number(TableId);
    Tdefine_sum_rec* def = Run.Definitions.Find(id);
    auto q = std::make_unique<TDRXQVQuery>();
    QVariantList params = Params;
    if (def) {
        q->SetDatabaseNumber(def->db_number);
        BuildSqlTable(*q, TableId, false, params, QString());
    } else {
        std::unique_ptr<Tdefine_sum_rec> read = Read_Definition(TableId);
        if (!read) return;
        q->SetDatabaseNumber(read->db_number);
        BuildSqlTable(*q, TableId, false, params, QString());
        // The field names of calculated fields are known once the query is prepared.
        if (!Read_Sub_Tables(*read, TableId)) Read_Slots(*read, TableId);
        def = read.get();
        Run.Definitions.Add(id, std::move(read));
    }

    // 3. A mix that the definition's SQL reads, built with the values the query was prepared
    // with. Its rows go once the rows are walked, also when building or walking fails: they
    // would otherwise wait for the user's next run.
    std::optional<TTotals_Mix> mix;
    try {
        if (q->SQL.Text().contains(u"BUILD_MIX"_s)) {
            mix = Totals_Mix_Of(params);
            Build_Totals_Mix(*mix);
        }
        Walk_Definition(Run, TableId, *def, *q);
    } catch (...) {
        if (mix) {
            const QString error = Current_Exception_Log_Text();
            try {
                Delete_Totals_Mix(mix->Date_time);
            } catch (...) {
                Write_Log(u"definition "_s + id + u": mix rows of stamp "_s + QString::number(mix->Date_time)
                          + u" not deleted after \""_s + error + u"\": "_s + Current_Exception_Log_Text());
            }
        }
        throw;
    }

    // 6, 7.
    if (mix) Delete_Totals_Mix(mix->Date_time);
    Free_Tbl_Qry(q);
}

void Save_Total_Res(int TableId, const QVariantList& Params)
{
    TTotals_Run run;
    Calc_Totals(run, TableId, Params);

    if (!Main_Db_Object) throw EDrxError(u"Missing Connection or ConnectionString"_s);
    // The user's rows are replaced whole or not at all.
    TScoped_Transaction tx(*Main_Db_Object);
    TDRXQVQuery del;
    del.SQL.SetText(u"delete from ZU_TOTAL_RES where TBS_OWNER = :TBS_OWNER"_s);
    del.ParamByName(u"TBS_OWNER"_s).SetAsInteger(Current_User);
    del.ExecSQL();
    Insert_Groups(run);
    tx.Commit();
}
