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

#include <QFileInfo>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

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

void Start_Element(TXml_File_Writer& out, const QString& name)
{
    if (!Is_Xml_Name(name)) throw EDrxError(u"'"_s + name + u"' is not a valid element name"_s);
    out.Start_Element(name);
}

// The element of a table: TBL_SQL, or "ZU_Tbl_" + id when it is empty.
QString Table_Element_Name(int table_id, const QString& tbl_sql)
{
    return tbl_sql.isEmpty() ? u"ZU_Tbl_"_s + QString::number(table_id) : tbl_sql;
}

void Write_Operation(TXml_File_Writer& out, int operation, const QVariantList& params, int count)
{
    Start_Element(out, u"Exec_oper_"_s + QString::number(operation));
    out.Attribute("Exec_oper", QString::number(operation));
    out.Attribute("No_of_params", QString::number(count));
    if (count > 0) Export_Xml_Params(out, params, count);
    out.End_Element();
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
    const QString label = Trim_Both(Field_Text(fields, u"FIELDDISPLAYLABEL"_s));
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
void Write_Plain_Field(TXml_File_Writer& out, TDRXQVQuery& fields, const TDRXQVQuery& qry, int table_id,
                        bool has_name, int type, const QString& field_name, std::optional<QString>& name)
{
    const TField& column = qry.FieldByName(Translate_Calc_Field_Name(table_id, field_name));
    QString value;
    if (has_name) {
        if (!name) name = Plain_Field_Name(fields, table_id, field_name);
        Start_Element(out, *name);
        out.Attribute("TypeId", QString::number(type));
        out.Attribute("IsKey", fields.FieldSTRByName(u"IS_KEY"_s).GetAsString());
        if (type == 3 || type == 10) {
            value = Xml_Day_Number_Text(column.IsNull() ? 0.0 : column.AsFloat());
        } else {
            value = Trim_Right(Field_Text(column));
            if (type == 4 && value.startsWith(u' ')) value = u"**"_s + value;
        }
    } else {
        const QString label = Trim_Both(Field_Text(fields, u"FIELDDISPLAYLABEL"_s));
        Start_Element(out, label.isEmpty() ? field_name : label);
        value = Trim_Right(Field_Text(column));
    }
    if (value.isEmpty()) value = Trim_Both(Field_Text(fields, u"DEFAULT_VALUE"_s));
    out.Text(value);
    out.End_Element();
}

// A sub-table field: the sub-table's element after the row, its rows by the current row's values.
void Write_Sub_Table(TXml_File_Writer& out, TDRXQVQuery& fields, TDRXQVQuery& qry, int table_id)
{
    const int sub_id = fields.FieldByName(u"SELECTID"_s).AsInteger();
    TDRXQVQuery sub;
    sub.SQL.SetText(u"select * from ZUTBLDEF where TABLEID ="_s + QString::number(sub_id));
    sub.Open();
    QString sub_name, sub_sql;
    if (!sub.IsEmpty()) {
        sub_name = sub.FieldSTRByName(u"TABLENAME"_s).GetAsString();
        sub_sql = Trim_Both(Field_Text(sub, u"TBL_SQL"_s));
    }
    sub.Close();
    QVariantList sub_params;
    Build_Vars_Array(fields.FieldByName(u"LOOKUP_SQL_1"_s).AsString(), table_id, qry, sub_params);
    Start_Element(out, Table_Element_Name(sub_id, sub_sql));
    if (!sub_name.isEmpty()) out.Attribute("TblName", sub_name);
    Export_Xml_Rows(out, sub_id, sub_name, sub_params);
    out.End_Element();
}

}  // namespace

bool Export_Xml_By_Def(int definition_id, const QVariant& params, const QString& folder, const QString& file_name)
{
    Write_Log(u"EXPORT Xml : "_s + file_name + u" Tbl : "_s + QString::number(definition_id), Category);

    QString stored_name;
    try {
        TDRXQVQuery def;
        def.SQL.SetText(u"Select * From ZUASCIIDEF where ASCII_DEF_ID = "_s + QString::number(definition_id));
        def.Open();
        int tbl_def_number = 0, oper_before = 0, oper_after = 0;
        if (!def.IsEmpty()) {
            stored_name = Trim_Both(Field_Text(def, u"FILE_NAME"_s));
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
        const QString tbl_sql = Trim_Both(Field_Text(tbl, u"TBL_SQL"_s));
        tbl.Close();

        const QVariantList values = Param_Values(params);
        const QString name = Export_File_Name(file_name, stored_name, values);
        const QString target = Resolve_Path(Native_Path(folder + name));

        // Written beside the target under a name no reader takes, row by row, and renamed over
        // it: the target is the old file or the new one, never a partial one.
        TXml_File_Writer out;
        QString error;
        if (!out.Open(target, Xml_Configured_Encoding(), error)) throw EDrxError(error);
        int count = 0;
        if (oper_before > 0 || oper_after > 0) count = static_cast<int>(values.size());
        if (oper_before > 0) Write_Operation(out, oper_before, values, count);
        Start_Element(out, Table_Element_Name(tbl_def_number, tbl_sql));
        out.Attribute("TblName", table_name);
        Export_Xml_Rows(out, tbl_def_number, table_name, values);
        out.End_Element();
        if (oper_after > 0) Write_Operation(out, oper_after, values, count);

        Debug_Msg(target);
        int dropped = 0;
        if (!out.Finish(error, &dropped)) throw EDrxError(error);
        Xml_Return_Freed_Memory(QFileInfo(target).size());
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

void Export_Xml_Rows(TXml_File_Writer& out, int table_id, const QString& table_name, const QVariantList& params)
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
        Start_Element(out, u"NEW_ROW"_s);
        // The fields come by FIELDTYPEID: the plain ones, then the sub-tables after the row.
        bool row_open = true;
        q.fields.First();
        for (size_t f = 0; !q.fields.Eof(); q.fields.Next(), ++f) {
            const int type = q.fields.FieldByName(u"FIELDTYPEID"_s).AsInteger();
            const QString field_name = q.fields.FieldSTRByName(u"FIELDNAME"_s).GetAsString();
            if (type < 999) {
                Write_Plain_Field(out, q.fields, qry, table_id, has_name, type, field_name, names[f]);
            } else {
                if (std::exchange(row_open, false)) out.End_Element();
                Write_Sub_Table(out, q.fields, qry, table_id);
            }
        }
        if (row_open) out.End_Element();
        qry.Next();
    }
}

void Export_Xml_Params(TXml_File_Writer& out, const QVariantList& params, int count)
{
    for (int i = 0; i < count; ++i) {
        Start_Element(out, u"PARAM"_s + QString::number(i));
        out.Attribute("Paramid", QString::number(i));
        out.Text(i < params.size() ? Variant_Text(params[i]) : QString());
        out.End_Element();
    }
}
