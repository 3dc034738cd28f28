#include "xml_import.h"

#include "xml_document.h"

#include "transfer/batch/exec_operation.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/duplicate_key.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/db/transient_error.h"
#include "foundation/log/log_files.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QVariantList>

#include <memory>


using namespace Qt::StringLiterals;

namespace {

const QString Category = u"IMPORT_XML"_s;
constexpr int Critical_Insert_Code = 9876541;

bool Is_Operation(const TXml_File_Reader& in)
{
    return in.Token() == QXmlStreamReader::StartElement && in.Name().startsWith(u"Exec_o"_s);
}

// The attribute at a 0-based position, empty when there are fewer.
QString Attribute_Text(const QXmlStreamAttributes& attributes, int index)
{
    return index < attributes.size() ? attributes[index].value().toString() : QString();
}

// Whether the rest of the element opened at depth is more than its end.
bool Has_Children(const TXml_File_Reader& in, int depth)
{
    return !(in.Token() == QXmlStreamReader::EndElement && in.Depth() == depth - 1);
}

// Reads a file through to its end: raises for one that is not well-formed.
void Check_Xml_File(const QString& path)
{
    TXml_File_Reader in;
    QString error;
    if (!in.Open(path, error)) throw EDrxError(error);
    while (in.Next() != QXmlStreamReader::EndDocument) {
    }
}

// After a large file the freed memory goes back to the system.
struct TTrim_After_Large_File {
    qint64 size;
    ~TTrim_After_Large_File() { Xml_Return_Freed_Memory(size); }
};

// The items of a comma list setting, upper case; an unset key reads as "*".
QStringList Setting_Items(const QString& key)
{
    QStringList items;
    for (const QString& part : Get_Ini(u"GENERAL"_s, key).split(',')) {
        const QString item = part.trimmed().toUpper();
        if (!item.isEmpty()) items << item;
    }
    return items;
}

// Only an operation the setting names: unset, empty or "*" is none.
bool Operation_Allowed(int id)
{
    for (const QString& item : Setting_Items(u"IMPORT_XML_OPERATIONS"_s)) {
        int listed = 0;
        if (Try_Str_To_Int(item, listed) && listed == id) return true;
    }
    return false;
}

// A number as the exchange files write it: "." as decimal separator, an optional exponent,
// finite; one below the smallest double is 0, as the platform reads it. Raises the platform's
// conversion error otherwise.
double Exchange_Float(const QString& text)
{
    static const QRegularExpression number(u"^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"_s);
    double value = 0;
    if (!number.match(text).hasMatch() || !Try_Str_To_Float(text, u'.', value))
        throw EDrxError(u"'"_s + text + u"' is not a valid floating point value"_s);
    return value;
}

// A date or date-time: a day number as the exchange files write it, within the years 1 to 9999
// that a date holds.
TDateTime Exchange_Date(const QString& text)
{
    static const TDateTime first = Encode_Date(1, 1, 1);
    static const TDateTime after_last = Encode_Date(9999, 12, 31) + 1;
    const double value = Exchange_Float(text);
    if (value < first || value >= after_last) throw EDrxError(u"'"_s + text + u"' is not a valid date and time"_s);
    return value;
}

// A time: the day fraction, as a number or as the text form of a date-time field (the format
// settings), which the writer gives it.
TDateTime Exchange_Time(const QString& text)
{
    TDateTime value = 0;
    if (Try_Str_To_Float(text, u'.', value) || Try_Str_To_Date_Time(text, value)) return value;
    throw EDrxError(u"'"_s + text + u"' is not a valid time"_s);
}

qint64 Exchange_Integer(const QString& text)
{
    int64_t value = 0;
    if (!Try_Str_To_Int64(text, value)) throw EDrxError(u"'"_s + text + u"' is not a valid integer value"_s);
    return value;
}

TDb_Product Main_Product()
{
    return Main_Db_Object ? Main_Db_Object->Product() : TDb_Product::Sqlite;
}

QString Insert_Failed_Text(const QString& table_name, const QString& cause)
{
    return u"[CRITICAL] Insert failed: "_s + table_name + u" | "_s + cause;
}

QString Global_Error_Text(int definition_id, const QString& file_name, const QString& message)
{
    return u"Global error on XML Import ,Table:"_s + QString::number(definition_id) + u",File:"_s + file_name +
           u",error msg:"_s + message;
}

// Binds one field's text by its TypeId; raises for a text that is not of its type.
void Bind_Xml_Value(TDRXDBParam& param, const Txml_node& f)
{
    const QString& text = f.Fld_Value;
    switch (f.Fld_type) {
    case 1:
    case 7:
        // An empty number is 0.
        param.SetAsLargeInt(text.isEmpty() ? 0 : Exchange_Integer(text));
        break;
    case 2:
        param.SetAsFloat(text.isEmpty() ? 0 : Exchange_Float(text));
        break;
    case 3:
    case 10:
        param.SetAsDateTime(Exchange_Date(text));
        break;
    case 4: {
        // A leading blank travels behind "**".
        QString value = text;
        if (value.startsWith(u"** "_s)) value.remove(0, 2);
        param.SetAsString(value);
        break;
    }
    case 11:
        if (text.isEmpty()) param.Clear();
        else param.SetAsDateTime(Exchange_Time(text));
        break;
    case 22:
    case 23:
    case 30:
        // Branch, counter, colour: integers; an empty one is NULL.
        if (text.isEmpty()) param.Clear();
        else param.SetAsLargeInt(Exchange_Integer(text));
        break;
    default:
        // The yes/no letters 'T'/'F' (8, 9, 13), file names and the rest as the text
        // that was written; an empty one is NULL.
        if (text.isEmpty()) param.Clear();
        else param.SetAsString(text);
        break;
    }
}

// Where a field stands, for the error of its value: "for field 'SHD_QNT' at line 9".
QString Field_Place(const Txml_node& f)
{
    return u" for field '"_s + f.fld_name + u"' at line "_s + QString::number(f.Line);
}

}  // namespace

TXml_Operation Read_Xml_Oper(TXml_File_Reader& in)
{
    TXml_Operation op;
    const QXmlStreamAttributes attributes = in.Attributes();
    const int depth = in.Depth();
    op.Id = Str_To_Int_Def(Attribute_Text(attributes, 0), 0);
    if (op.Id <= 0) {
        in.Skip_Element();
        return op;
    }
    const int count = Str_To_Int_Def(Attribute_Text(attributes, 1), 0);
    int found = 0;
    for (in.Next(); Has_Children(in, depth); in.Next()) {
        if (in.Token() != QXmlStreamReader::StartElement) continue;
        if (found < count) {
            op.Values << QVariant(in.Element_Text());
            ++found;
        } else {
            in.Skip_Element();
        }
    }
    if (found < count)
        throw EDrxError(u"Operation %1: %2 parameter values expected, %3 found"_s.arg(op.Id).arg(count).arg(found));
    return op;
}

void Run_Xml_Oper(const TXml_Operation& op, const QString& file_name)
{
    if (op.Id <= 0) return;
    if (!Operation_Allowed(op.Id)) {
        Write_Err_Log(u"XML Import: operation "_s + QString::number(op.Id) +
                          u" is not allowed (GENERAL/IMPORT_XML_OPERATIONS does not name it), file "_s + file_name,
                      Critical_Insert_Code);
        return;
    }
    Write_Log(u"Before ExecOp: "_s + QString::number(op.Id), Category);
    try {
        TReceived_Params_Scope received;
        ExecOperation(op.Id, op.Values);
    } catch (const std::exception& e) {
        Tables_Error(u"ExecOperation "_s + QString::number(op.Id) + u" failed on XML Import ,error msg:"_s +
                     Exception_Text(e));
    }
    Write_Log(u"After ExecOp: "_s + QString::number(op.Id), Category);
}

void Exec_Xml_Oper(TXml_File_Reader& in, const QString& file_name)
{
    Run_Xml_Oper(Read_Xml_Oper(in), file_name);
}

bool Is_Protected_Import_Table(const QString& table_name)
{
    // Besides the dictionary ("ZU" and a letter) and every definition: the tables that describe
    // object types and menus, and those whose texts run as SQL or name files.
    static const QStringList named = {u"ZU_OBJECT_TYPES"_s, u"ZU_SORTING_GROUPS"_s, u"ZU_MENU_LINES"_s,
                                      u"ZU_TBL_PARAM"_s,    u"ZU_BATCH_OPER"_s,     u"ZU_BATCH_LINES"_s,
                                      u"ZU_BATCH_PARAM"_s,  u"ZU_COMM_REQ"_s};
    const QString name = table_name.toUpper();
    const bool dictionary = name.size() > 2 && name.startsWith(u"ZU"_s) && name[2].isLetter();
    return dictionary || (name.startsWith(u"ZU"_s) && name.endsWith(u"DEF"_s)) || name.startsWith(u"ZU_QBF"_s) ||
           named.contains(name);
}

TXml_Import::TXml_Import(bool update_on_failure, TDb_Product product)
    : update_on_failure_(update_on_failure), product_(product),
      allowed_tables_(Setting_Items(u"IMPORT_XML_TABLES"_s))
{
}

int TXml_Import::Import_Xml_Nodes(TXml_File_Reader& in, int parent_depth, const QString& table_name)
{
    Write_Log(u"Start XMLrecurse: "_s + table_name, Category);
    if (!Has_Children(in, parent_depth)) return -1;
    // Each table level takes stack: a file nesting deeper than any definition ends the import.
    if (depth_ > Max_Xml_Table_Depth)
        throw EDrxError(u"XML tables nested deeper than "_s + QString::number(Max_Xml_Table_Depth) + u" levels"_s);
    ++depth_;
    const struct TLevel {
        int& depth;
        ~TLevel() { --depth; }
    } level{depth_};
    TDRXQVQuery statement;
    statement.ParamCheck = true;  // also a row whose values are all left unbound
    int stop = -1;
    for (int index = 0;; ++index) {
        statement.SQL.Clear();
        if (!trace_flag_done_) {
            // Truncation errors name the column (SQL Server only); once per import.
            trace_flag_done_ = true;
            if (product_ == TDb_Product::Sql_Server) {
                try {
                    statement.SQL.SetText(u"DBCC TRACEON(460);"_s);
                    statement.ExecSQL();
                } catch (...) {
                    // Without the right to set it the import runs as well.
                }
                statement.SQL.Clear();
            }
        }
        if (in.Token() == QXmlStreamReader::StartElement) {
            const QString name = in.Name();
            const QXmlStreamAttributes attributes = in.Attributes();
            const int depth = in.Depth();
            in.Next();
            if (Has_Children(in, depth)) {
                Debug_Msg(name);
                if (attributes.hasAttribute(u"TblName"_s)) {
                    Import_Xml_Nodes(in, depth, Attribute_Text(attributes, 0));
                    in.Skip_To_Depth(depth - 1);
                } else if (name == u"NEW_ROW"_s) {
                    Import_Row(statement, in, depth, table_name);
                } else {
                    in.Skip_To_Depth(depth - 1);
                }
            }
        }
        in.Next();
        if (!Has_Children(in, parent_depth)) break;
        if (Is_Operation(in)) {
            stop = index + 1;
            break;
        }
    }
    Write_Log(u"End XMLrecurse: "_s + table_name, Category);
    return stop;
}

void TXml_Import::Collect_Xml_Row_Fields(TXml_File_Reader& in, int row_depth)
{
    qsizetype row_chars = 0;  // of the values: a row is held whole, so it is bounded as a tag is
    for (bool first = true; Has_Children(in, row_depth); in.Next(), first = false) {
        if (in.Token() != QXmlStreamReader::StartElement) continue;
        const QString name = in.Name();
        if (!first && (name == u"NEW_ROW"_s || name.startsWith(u"ZU_Tbl"_s))) {
            in.Skip_To_Depth(row_depth - 1);
            break;
        }
        const QXmlStreamAttributes attributes = in.Attributes();
        if (!attributes.hasAttribute(u"TypeId"_s)) {
            in.Skip_Element();
            continue;
        }
        if (Fields.Count() >= Max_Xml_Row_Fields)
            in.Fail(u"a row of more than "_s + QString::number(Max_Xml_Row_Fields) + u" fields"_s);
        const bool key = attributes.hasAttribute(u"IsKey"_s) && Attribute_Text(attributes, 1) == u"T"_s;
        Columns += name + ',';
        Values += ':' + name + ',';
        auto field = std::make_unique<Txml_node>();
        field->fld_name = name;
        const QString type = Attribute_Text(attributes, 0);
        field->Line = in.Line();
        if (!Try_Str_To_Int(type, field->Fld_type))
            throw EDrxError(u"'"_s + type + u"' is not a valid integer value"_s + Field_Place(*field));
        field->Fld_Value = in.Element_Text();
        row_chars += field->Fld_Value.size();
        if (row_chars > Max_Xml_Token_Chars)
            in.Fail(u"a row of more than "_s + QString::number(Max_Xml_Token_Chars) + u" characters"_s);
        Fields.Add(name, std::move(field));
        if (key) {
            Where_List += name + u" = :"_s + name + u" AND "_s;
            row_keys_.insert(name.toUpper());
        }
        else Set_List += name + u" = :"_s + name + ',';
    }
}

void TXml_Import::Bind_Xml_Row_Params(TDRXQVQuery& statement) const
{
    for (const auto& entry : Fields) {
        const Txml_node& f = *entry.Object;
        Debug_Msg(f.fld_name);
        TDRXDBParam& param = statement.ParamByName(f.fld_name);
        try {
            Bind_Xml_Value(param, f);
        } catch (const EDrxError& e) {
            throw EDrxError(e.Message() + Field_Place(f));
        }
    }
}

bool TXml_Import::Table_Allowed(const QString& table_name) const
{
    if (allowed_tables_.contains(table_name.toUpper())) return true;
    return allowed_tables_.contains(u"*"_s) && !Is_Protected_Import_Table(table_name);
}

QString TXml_Import::Row_Refusal(const QString& table_name)
{
    if (!Is_Plain_Identifier(table_name)) return u"the table name is no plain identifier"_s;
    QSet<QString> named;
    for (const auto& entry : Fields) {
        if (!Is_Plain_Identifier(entry.Object->fld_name))
            return u"the column name "_s + entry.Object->fld_name + u" is no plain identifier"_s;
        // One of two values would be dropped without a word.
        const QString upper = entry.Object->fld_name.toUpper();
        if (named.contains(upper)) return u"the column "_s + entry.Object->fld_name + u" is given twice"_s;
        named.insert(upper);
    }
    if (!Table_Allowed(table_name))
        return Is_Protected_Import_Table(table_name)
                   ? u"the table is written only when GENERAL/IMPORT_XML_TABLES names it"_s
                   : u"the table is not allowed for XML import (GENERAL/IMPORT_XML_TABLES)"_s;
    if (!Main_Db_Object) return u"no database"_s;
    const TSql_Dialect& dialect = Main_Db_Object->Dialect();
    if (!tables_loaded_) {
        for (const QString& t : dialect.Table_Names(*Main_Db_Object)) tables_.insert(t.toUpper());
        tables_loaded_ = true;
    }
    const QString key = table_name.toUpper();
    if (!tables_.contains(key)) return u"the table does not exist"_s;
    auto columns = columns_.find(key);
    if (columns == columns_.end()) {
        QSet<QString> names;
        for (const QString& c : dialect.Column_Names(*Main_Db_Object, table_name)) names.insert(c);
        columns = columns_.insert(key, names);
    }
    for (const auto& entry : Fields)
        if (!columns->contains(entry.Object->fld_name.toUpper()))
            return u"the column "_s + entry.Object->fld_name + u" does not exist"_s;
    return QString();
}

void TXml_Import::Import_Row(TDRXQVQuery& statement, TXml_File_Reader& in, int row_depth, const QString& table_name)
{
    Columns.clear();
    Values.clear();
    Set_List.clear();
    Where_List.clear();
    row_keys_.clear();
    Free_List_Objects(Fields);
    Collect_Xml_Row_Fields(in, row_depth);
    Columns.chop(1);
    Values.chop(1);
    Set_List.chop(1);
    Where_List.chop(4);

    // Table and column names come from the file and go into the statements as identifiers.
    const QString refusal = Row_Refusal(table_name);
    if (!refusal.isEmpty()) throw EDrxError(Insert_Failed_Text(table_name, refusal));

    statement.SQL.SetText(u"INSERT Into "_s + table_name + '(' + Columns + u") VALUES ("_s + Values + ')');
    Bind_Xml_Row_Params(statement);
    Debug_Msg(statement.SQL.Text());
    Write_Log(u"Before Insert: "_s + table_name, Category);
    try {
        statement.ExecSQL();
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        const bool duplicate = Is_Duplicate_Key(e, product_);
        // Empty for a key already stored: the update by the key is what the row is for then.
        const QString insert_failure = duplicate ? QString() : Insert_Failed_Text(table_name, Exception_Text(e));
        statement.SQL.Clear();
        if (!update_on_failure_) {
            // Insert only: a row already stored stands.
            if (!duplicate) throw EDrxError(insert_failure);
        } else if (Where_List.size() <= 2) {
            throw EDrxError(duplicate ? u"Received XML file to table :"_s + table_name +
                                            u"-> No fields where defined as unique keys!"_s
                                      : insert_failure);
        } else {
            // A duplicate of the table's own key rewrites that one row: by a looser key of the
            // file it would rewrite every row sharing it (one material from two silos).
            const QString stored = duplicate ? Stored_Key_Where(table_name) : QString();
            int rows = stored.isEmpty() ? 0 : Update_Row(statement, table_name, Where_List + stored, insert_failure);
            if (rows == 0) rows = Update_Row(statement, table_name, Where_List, insert_failure);
            // An insert that failed and an update that found no row: the row is not in the table.
            if (rows == 0)
                throw EDrxError(!insert_failure.isEmpty() ? insert_failure
                                                          : u"Update failed on XML Import ,Table:"_s + table_name +
                                                                u",error msg:no row has the key of the row"_s);
            // Written by its key after all; the insert's failure is still worth a line.
            if (!duplicate) Write_Err_Log(insert_failure, Critical_Insert_Code);
        }
    }
    Write_Log(u"After Insert/Update: "_s + table_name, Category);
}

QString TXml_Import::Stored_Key_Where(const QString& table_name)
{
    const QString table = table_name.toUpper();
    auto keys = keys_.find(table);
    if (keys == keys_.end()) {
        QStringList upper;
        for (const QString& c : Main_Db_Object->Dialect().Primary_Key_Columns(*Main_Db_Object, table_name))
            upper << c.toUpper();
        keys = keys_.insert(table, upper);
    }
    QString where;
    for (const auto& entry : Fields) {
        const QString& name = entry.Object->fld_name;
        if (keys->contains(name.toUpper()) && !row_keys_.contains(name.toUpper()))
            where += u" AND "_s + name + u" = :"_s + name;
    }
    return where;
}

int TXml_Import::Update_Row(TDRXQVQuery& statement, const QString& table_name, const QString& where,
                            const QString& insert_failure)
{
    // Every field a key: nothing to update, the row is stored or it is not.
    const bool keys_only = Set_List.isEmpty();
    if (keys_only) statement.SQL.Add(u"SELECT COUNT(*) FROM "_s + table_name);
    else statement.SQL.Add(u"UPDATE "_s + table_name + u" SET "_s + Set_List);
    statement.SQL.Add(u" WHERE "_s + where);
    Bind_Xml_Row_Params(statement);
    Write_Log(u"Before Update: "_s + table_name, Category);
    int rows = 0;
    try {
        if (keys_only) {
            statement.Open();
            rows = statement.Fields(0).AsInteger();
            statement.Close();
        } else {
            rows = statement.ExecSQL();
        }
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        throw EDrxError(!insert_failure.isEmpty() ? insert_failure
                                                  : u"Update failed on XML Import ,Table:"_s + table_name +
                                                        u",error msg:"_s + Exception_Text(e));
    }
    statement.SQL.Clear();
    return rows;
}

void Import_Xml_File(int definition_id, const QString& file_name, bool update_on_failure)
{
    try {
        QString def_file;
        {
            TDRXQVQuery q;
            q.SQL.SetText(u"Select * From ZUASCIIDEF where ASCII_DEF_ID = :ID"_s);
            q.ParamByName(u"ID"_s).SetAsInteger(definition_id);
            q.Open();
            if (!q.IsEmpty()) def_file = Trim_Both(Field_Text(q, u"FILE_NAME"_s));
        }
        TXml_Import import(update_on_failure, Main_Product());
        Write_Log(u"Import Xml : "_s + file_name + '(' + def_file + u") "_s, Category);
        const QString path = file_name.isEmpty() ? def_file : file_name;
        const QString local = Resolve_Path(Native_Path(path));

        const TTrim_After_Large_File trim{QFileInfo(local).size()};
        TXml_File_Reader in;
        QString error;
        if (!in.Open(local, error)) throw EDrxError(error);
        in.Next();
        // Refused, and kept for a person to look at.
        if (in.Token() != QXmlStreamReader::StartElement || in.Name() != QLatin1StringView(Xml_Root_Name))
            throw EXml_Import_Failure(u"Unknown document type!"_s);
        in.Next();
        if (Is_Operation(in)) {
            const TXml_Operation before = Read_Xml_Oper(in);
            // Nothing runs for a file that is not well-formed.
            if (before.Id > 0) Check_Xml_File(local);
            Run_Xml_Oper(before, path);
            in.Next();
        }
        // The rows of one file stay together: an error that ends the import leaves none, a
        // fault in the after operation's values included.
        TXml_Operation after_op;
        {
            TScoped_Transaction rows(*Main_Db_Object);
            if (import.Import_Xml_Nodes(in, 1, QString()) == 1) after_op = Read_Xml_Oper(in);
            // The rest is not imported, but the file must be well-formed to its end.
            while (in.Token() != QXmlStreamReader::EndDocument) in.Next();
            rows.Commit();
        }
        Run_Xml_Oper(after_op, path);
        Write_Log(u"After Import Xml : "_s + file_name + '(' + path + u") "_s, Category);
    } catch (const EXml_Import_Failure&) {
        throw;
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        throw EXml_Import_Failure(Global_Error_Text(definition_id, file_name, Exception_Text(e)));
    } catch (...) {
        throw EXml_Import_Failure(Global_Error_Text(definition_id, file_name, u"unknown error"_s));
    }
}

bool Import_Xml_By_Def(int definition_id, const QString& file_name, bool update_on_failure)
{
    try {
        Import_Xml_File(definition_id, file_name, update_on_failure);
        return true;
    } catch (const EXml_Import_Failure& e) {
        Tables_Error(e.Message());
    } catch (const std::exception& e) {
        Tables_Error(Global_Error_Text(definition_id, file_name, Exception_Text(e)));
    }
    return false;
}
