#include "xml_export.h"

#include "transfer/batch/export_file_name.h"
#include "transfer/xml/xml_document.h"

#include "dictionary/engine/tbl_sql.h"
#include "dictionary/runtime/table_query.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/log_files.h"
#include "foundation/params/tables_error.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/general_routines.h"
#include "foundation/util/native_path.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/db/vars_array.h"

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The current export document; the next export replaces it.
pugi::xml_document& Export_Document()
{
    static pugi::xml_document doc;
    return doc;
}

const QString Category = u"EXPORT_XML"_s;

// An id written after a minus sign: a negative one in parentheses, so that no "--" appears.
QString Negated_Operand(int id)
{
    return id < 0 ? u"("_s + QString::number(id) + u")"_s : QString::number(id);
}

QString Variant_Text(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return Xml_Number_Text(v.toDouble());
    return v.toString();
}

QVariantList Param_Values(const QVariant& params)
{
    if (params.typeId() == QMetaType::QVariantList) return params.toList();
    if (params.typeId() == QMetaType::QStringList) {
        QVariantList values;
        for (const QString& s : params.toStringList()) values << s;
        return values;
    }
    return {};
}

// A column's text form; numbers with "." whatever the format settings say.
QString Field_Text(const TField& field)
{
    if (field.IsNull()) return QString();
    if (field.Class() == TField_Class::Float) return Xml_Number_Text(field.AsFloat());
    return field.AsString();
}

pugi::xml_node Append_Element(pugi::xml_node parent, const QString& name)
{
    if (!Is_Xml_Name(name)) throw EDrxError(u"'"_s + name + u"' is not a valid element name"_s);
    pugi::xml_node node = parent.append_child(Xml_Utf8(name).constData());
    if (!node) throw EDrxError(u"cannot append the element "_s + name);
    return node;
}

void Set_Attribute(pugi::xml_node node, const char* name, const QString& value)
{
    node.append_attribute(name).set_value(Xml_Utf8(value).constData());
}

void Set_Text(pugi::xml_node node, const QString& value)
{
    node.append_child(pugi::node_pcdata).set_value(Xml_Utf8(value).constData());
}

// The element of a table: TBL_SQL, or "ZU_Tbl_" + id when it is empty.
QString Table_Element_Name(int table_id, const QString& tbl_sql)
{
    return tbl_sql.isEmpty() ? u"ZU_Tbl_"_s + QString::number(table_id) : tbl_sql;
}

void Append_Operation(pugi::xml_node root, int operation, const QVariantList& params, int count)
{
    pugi::xml_node op = Append_Element(root, u"Exec_oper_"_s + QString::number(operation));
    Set_Attribute(op, "Exec_oper", QString::number(operation));
    Set_Attribute(op, "No_of_params", QString::number(count));
    if (count > 0) Export_Xml_Params(Export_Document(), op, params, count);
}

// Frees the table query and closes the field definitions however the rows end.
struct TRows_Queries {
    std::unique_ptr<TDRXQVQuery> table = std::make_unique<TDRXQVQuery>();
    TDRXQVQuery fields;
    ~TRows_Queries()
    {
        try {
            Free_Tbl_Qry(table);
            fields.Close();
        } catch (...) {
        }
    }
};

// The element name of a plain field of a named table, settled at its first row: its label, or
// FIELDNAME when the label is no element name (the label is then cleared for good).
QString Plain_Field_Name(TDRXQVQuery& fields, int table_id, const QString& field_name)
{
    const QString label = fields.FieldSTRByName(u"FIELDDISPLAYLABEL"_s).GetAsString().trimmed();
    QString name = label.isEmpty() ? field_name : label;
    if (!Is_Xml_Name(name)) {
        const int field_id = fields.FieldByName(u"FIELDID"_s).AsInteger();
        Write_Err_Log(u"Tbl : "_s + QString::number(table_id) + u",Field:"_s + field_name +
                          u" Not Defined Properely,Blanks in Lable"_s,
                      782);
        TDRXQVQuery clear;
        clear.SQL.SetText(u"update ZUKNFLDDEF set FIELDDISPLAYLABEL= :tprm where KINDID=-"_s + Negated_Operand(table_id) +
                          u" and FIELDID="_s + QString::number(field_id));
        clear.ParamByName(u"tprm"_s).SetAsString(QString());
        clear.ExecSQL();
        name = field_name;
    }
    return name;
}

// A plain field of the current row: its element and value, the default for an empty value.
void Append_Plain_Field(pugi::xml_node row, TDRXQVQuery& fields, const TDRXQVQuery& qry, int table_id,
                        bool has_name, int type, const QString& field_name, std::optional<QString>& name)
{
    const TField& column = qry.FieldByName(Translate_Calc_Field_Name(table_id, field_name));
    QString value;
    pugi::xml_node element;
    if (has_name) {
        if (!name) name = Plain_Field_Name(fields, table_id, field_name);
        element = Append_Element(row, *name);
        Set_Attribute(element, "TypeId", QString::number(type));
        Set_Attribute(element, "IsKey", fields.FieldSTRByName(u"IS_KEY"_s).GetAsString());
        if (type == 3 || type == 10) {
            value = Xml_Day_Number_Text(column.IsNull() ? 0.0 : column.AsFloat());
        } else {
            value = Trim_Right(Field_Text(column));
            if (type == 4 && value.startsWith(u' ')) value = u"**"_s + value;
        }
    } else {
        const QString label = fields.FieldSTRByName(u"FIELDDISPLAYLABEL"_s).GetAsString().trimmed();
        element = Append_Element(row, label.isEmpty() ? field_name : label);
        value = Trim_Right(Field_Text(column));
    }
    if (value.isEmpty()) value = fields.FieldByName(u"DEFAULT_VALUE"_s).AsString().trimmed();
    Set_Text(element, value);
}

// A sub-table field: the sub-table's element after the row, its rows by the current row's values.
void Append_Sub_Table(pugi::xml_document& doc, pugi::xml_node table_element, TDRXQVQuery& fields, TDRXQVQuery& qry,
                      int table_id)
{
    const int sub_id = fields.FieldByName(u"SELECTID"_s).AsInteger();
    TDRXQVQuery sub;
    sub.SQL.SetText(u"select * from ZUTBLDEF where TABLEID ="_s + QString::number(sub_id));
    sub.Open();
    QString sub_name, sub_sql;
    if (!sub.IsEmpty()) {
        sub_name = sub.FieldSTRByName(u"TABLENAME"_s).GetAsString();
        sub_sql = sub.FieldSTRByName(u"TBL_SQL"_s).GetAsString().trimmed();
    }
    sub.Close();
    QVariantList sub_params;
    Build_Vars_Array(fields.FieldByName(u"LOOKUP_SQL_1"_s).AsString(), table_id, qry, sub_params);
    pugi::xml_node sub_table = Append_Element(table_element, Table_Element_Name(sub_id, sub_sql));
    if (!sub_name.isEmpty()) Set_Attribute(sub_table, "TblName", sub_name);
    Export_Xml_Rows(doc, sub_table, sub_id, sub_name, sub_params);
}

}  // namespace

bool Export_Xml_By_Def(int definition_id, const QVariant& params, const QString& folder, const QString& file_name)
{
    pugi::xml_document& doc = Export_Document();
    doc.reset();
    Write_Log(u"EXPORT Xml : "_s + file_name + u" Tbl : "_s + QString::number(definition_id), Category);

    QString stored_name;
    try {
        TDRXQVQuery def;
        def.SQL.SetText(u"Select * From ZUASCIIDEF where ASCII_DEF_ID = "_s + QString::number(definition_id));
        def.Open();
        int tbl_def_number = 0, oper_before = 0, oper_after = 0;
        if (!def.IsEmpty()) {
            stored_name = def.FieldByName(u"FILE_NAME"_s).AsString().trimmed();
            tbl_def_number = def.FieldByName(u"TBL_DEF_NUMBER"_s).AsInteger();
            oper_before = def.FieldByName(u"OS_OPER_BEFORE"_s).AsInteger();
            oper_after = def.FieldByName(u"OS_OPER_AFTER"_s).AsInteger();
        }
        def.Close();

        TDRXQVQuery tbl;
        tbl.SQL.SetText(u"Select * From ZUTBLDEF where TABLEID = "_s + QString::number(tbl_def_number));
        tbl.Open();
        if (tbl.IsEmpty()) {
            Tables_Error(Translate(u"Export Table Not found "_s) + u"("_s + QString::number(definition_id) + u":"_s +
                         QString::number(tbl_def_number) + u")"_s);
            return true;
        }
        const QString table_name = tbl.FieldSTRByName(u"TABLENAME"_s).GetAsString();
        const QString tbl_sql = tbl.FieldSTRByName(u"TBL_SQL"_s).GetAsString().trimmed();
        tbl.Close();

        const QVariantList values = Param_Values(params);
        const QString name = Export_File_Name(file_name, stored_name, values);
        const QString target = Resolve_Path(Native_Path(folder + name));

        pugi::xml_node root = Xml_Start_Document(doc, Xml_Configured_Encoding());
        int count = 0;
        if (oper_before > 0 || oper_after > 0) count = static_cast<int>(values.size());
        if (oper_before > 0) Append_Operation(root, oper_before, values, count);
        pugi::xml_node table = Append_Element(root, Table_Element_Name(tbl_def_number, tbl_sql));
        Set_Attribute(table, "TblName", table_name);
        Export_Xml_Rows(doc, table, tbl_def_number, table_name, values);
        if (oper_after > 0) Append_Operation(root, oper_after, values, count);

        Debug_Msg(target);
        // Written beside the target under a name no reader takes and renamed over it: the
        // target is the old file or the new one, never a partial one.
        QString error;
        int dropped = 0;
        if (!Xml_Save_Document(doc, target, error, &dropped)) throw EDrxError(error);
        // Characters below 32 but TAB, LF and CR are no XML: left out, one line for the file.
        if (dropped > 0)
            Write_Log(u"EXPORT Xml : "_s + target + u" : "_s + QString::number(dropped) +
                          u" control characters dropped"_s,
                      Category);
        return true;
    } catch (const std::exception& e) {
        Tables_Error(u"Global error on XML Export Table:"_s + QString::number(definition_id) + u" Dir:"_s + folder +
                     u", File:"_s + file_name + u" FileName:"_s + stored_name + u" Error msg:"_s + Exception_Text(e));
        return false;
    }
}

void Export_Xml_Rows(pugi::xml_document& doc, pugi::xml_node table_element, int table_id, const QString& table_name,
                     const QVariantList& params)
{
    const bool has_name = table_name.size() > 1;
    TRows_Queries q;
    q.fields.SQL.Add(u"Select * From ZUKNFLDDEF where KINDID = -"_s + Negated_Operand(table_id));
    q.fields.SQL.Add(u" and FIELDTYPEID < 1000 and FIELDID > 0 order by FIELDTYPEID, FIELDID "_s);
    q.fields.Open();

    if (Global_Progress_On) Let_Messages_Through();

    TDRXQVQuery& qry = *q.table;
    QVariantList table_params = params;
    if (!BuildSqlTable(qry, table_id, false, table_params, QString())) return;
    try {
        qry.Open();
    } catch (const std::exception&) {
        Tables_Error(u"Error on Qry : "_s + qry.SQL.Text());
        return;
    }

    const int rows = qry.RecordCount();
    bool stage = false;
    if (rows > 10 && Global_Progress_Id == 0) {
        stage = true;
        Global_Progress_Id = table_id;
        Global_Total_Operations = rows;
        Global_Executed_Operations = 0;
    }
    // The table gives up the stage it took when it ends, also without the display and on an
    // error: a stage left behind would keep every later table and report from taking one.
    struct TStage_Release {
        bool stage;
        ~TStage_Release()
        {
            if (!stage) return;
            Global_Progress_Id = 0;
            Global_Total_Operations = 0;
        }
    } release{stage};
    Write_Log(u"EXPORT Xml Tbl : "_s + QString::number(table_id) + u", Recs:"_s + QString::number(rows), Category);

    // The element name of each plain field, settled at its first row.
    std::vector<std::optional<QString>> names(static_cast<size_t>(q.fields.RecordCount()));
    qry.First();
    for (int n = 1; n <= rows; ++n) {
        if (Global_Progress_On && stage) {
            Global_Executed_Operations = n;
            if (n % 10 == 0) Let_Messages_Through();
        }
        Append_Element(table_element, u"NEW_ROW"_s);
        pugi::xml_node row = table_element.last_child();
        q.fields.First();
        for (size_t f = 0; !q.fields.Eof(); q.fields.Next(), ++f) {
            const int type = q.fields.FieldByName(u"FIELDTYPEID"_s).AsInteger();
            const QString field_name = q.fields.FieldSTRByName(u"FIELDNAME"_s).GetAsString();
            if (type < 999)
                Append_Plain_Field(row, q.fields, qry, table_id, has_name, type, field_name, names[f]);
            else
                Append_Sub_Table(doc, table_element, q.fields, qry, table_id);
        }
        qry.Next();
    }
}

void Export_Xml_Params(pugi::xml_document&, pugi::xml_node operation_element, const QVariantList& params, int count)
{
    for (int i = 0; i < count; ++i) {
        pugi::xml_node p = Append_Element(operation_element, u"PARAM"_s + QString::number(i));
        Set_Attribute(p, "Paramid", QString::number(i));
        Set_Text(p, i < params.size() ? Variant_Text(params[i]) : QString());
    }
}
