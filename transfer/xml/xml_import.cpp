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

#include <algorithm>
#include <bit>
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

// A value in a message: quoted, cut after its first 40 characters.
QString Short(const QString& text)
{
    constexpr int Most = 40;
    return text.size() > Most ? text.left(Most) + u"..."_s : text;
}
QString Shown(const QString& text)
{
    return u"'"_s + Short(text) + u"'"_s;
}

// A number as the exchange files write it: "." as decimal separator, an optional exponent,
// finite; one below the smallest double is 0, as the platform reads it. Raises the platform's
// conversion error otherwise.
double Exchange_Float(const QString& text)
{
    static const QRegularExpression number(u"^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"_s);
    double value = 0;
    if (!number.match(text).hasMatch() || !Try_Str_To_Float(text, u'.', value))
        throw EDrxError(Shown(text) + u" is not a valid floating point value"_s);
    return value;
}

// A date or date-time: a day number as the exchange files write it, within the years 1 to 9999
// that a date holds.
TDateTime Exchange_Date(const QString& text)
{
    static const TDateTime first = Encode_Date(1, 1, 1);
    static const TDateTime after_last = Encode_Date(9999, 12, 31) + 1;
    const double value = Exchange_Float(text);
    if (value < first || value >= after_last) throw EDrxError(Shown(text) + u" is not a valid date and time"_s);
    return value;
}

// A time: the day fraction, as a number or as the text form of a date-time field (the format
// settings), which the writer gives it.
TDateTime Exchange_Time(const QString& text)
{
    TDateTime value = 0;
    if (Try_Str_To_Float(text, u'.', value) || Try_Str_To_Date_Time(text, value)) return value;
    throw EDrxError(Shown(text) + u" is not a valid time"_s);
}

// An integer as the platform reads it (leading blanks, "$" hex).
qint64 Exchange_Integer(const QString& text)
{
    int64_t value = 0;
    if (!Try_Str_To_Int64(text, value)) throw EDrxError(Shown(text) + u" is not a valid integer value"_s);
    return value;
}

// A whole decimal integer with an optional sign, in 64 bits.
qint64 Decimal_Integer(const QString& text)
{
    const qsizetype first = !text.isEmpty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    bool digits = text.size() > first;
    for (qsizetype i = first; digits && i < text.size(); ++i) digits = text[i] >= u'0' && text[i] <= u'9';
    int64_t value = 0;
    if (!digits || !Try_Str_To_Int64(text, value)) throw EDrxError(Shown(text) + u" is not a valid integer value"_s);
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

void Set_Value(Txml_node& f, TXml_Value_Class cls, QVariant value = QVariant())
{
    f.Value_Class = cls;
    f.Value = std::move(value);
}

// A field's text by its TypeId; raises for a text that is not of its type.
void Read_By_Type_Id(Txml_node& f)
{
    using C = TXml_Value_Class;
    const QString& text = f.Fld_Value;
    switch (f.Fld_type) {
    case 1:
    case 7:
        // An empty number is 0.
        Set_Value(f, C::Integer, text.isEmpty() ? 0 : Exchange_Integer(text));
        break;
    case 2:
        Set_Value(f, C::Float, text.isEmpty() ? 0.0 : Exchange_Float(text));
        break;
    case 3:
    case 10:
        Set_Value(f, C::Date_Time, Exchange_Date(text));
        break;
    case 4: {
        // A leading blank travels behind "**". An empty one is NULL, as the drivers have always
        // taken the empty text of an element.
        QString value = text;
        if (value.startsWith(u"** "_s)) value.remove(0, 2);
        if (Trim_Right(value).isEmpty()) Set_Value(f, C::Null);
        else Set_Value(f, C::Text, value);
        break;
    }
    case 11:
        if (text.isEmpty()) Set_Value(f, C::Null);
        else Set_Value(f, C::Date_Time, Exchange_Time(text));
        break;
    case 22:
    case 23:
    case 30:
        // Branch, counter, colour: integers; an empty one is NULL.
        if (text.isEmpty()) Set_Value(f, C::Null);
        else Set_Value(f, C::Integer, Exchange_Integer(text));
        break;
    default:
        // The yes/no letters 'T'/'F' (8, 9, 13), file names and the rest as the text
        // that was written; an empty one is NULL.
        if (text.isEmpty()) Set_Value(f, C::Null);
        else Set_Value(f, C::Text, text);
        break;
    }
}

// Whether Read_By_Type_Id gives NULL for an empty text of the TypeId.
bool Empty_Is_Null(int type_id)
{
    switch (type_id) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 10:
        return false;
    default:
        return true;
    }
}

// A field's text in the class of its column, whatever its TypeId (but for the "**" of a string
// and the forms of a time); by its TypeId in a column of no class. An empty text is the
// class's zero, or NULL where its TypeId gives NULL. Raises for a text that does not read whole.
void Read_Xml_Value(Txml_node& f, const TColumn_Declared& column)
{
    using C = TXml_Value_Class;
    const QString& text = f.Fld_Value;
    if (column.Class == TColumn_Class::Other) return Read_By_Type_Id(f);
    if (text.isEmpty() && Empty_Is_Null(f.Fld_type)) return Set_Value(f, C::Null);
    switch (column.Class) {
    case TColumn_Class::Integer:
        return Set_Value(f, C::Integer, text.isEmpty() ? 0 : Decimal_Integer(text));
    case TColumn_Class::Float:
        return Set_Value(f, C::Float, text.isEmpty() ? 0.0 : Exchange_Float(text));
    case TColumn_Class::Date_Time:
        if (text.isEmpty()) return Set_Value(f, C::Date_Time, 0.0);
        return Set_Value(f, C::Date_Time, f.Fld_type == 11 ? Exchange_Time(text) : Exchange_Date(text));
    case TColumn_Class::Text: {
        QString value = text;
        if (f.Fld_type == 4 && value.startsWith(u"** "_s)) value.remove(0, 2);
        // Counted in UTF-16 units, as SQL Server's NVARCHAR(n) counts them.
        if (column.Size > 0 && value.size() > column.Size)
            throw EDrxError(Shown(value) + u" ("_s + QString::number(value.size()) + u" characters) is longer than "_s +
                            QString::number(column.Size) + u" characters"_s);
        return Set_Value(f, C::Text, value);
    }
    case TColumn_Class::Other:
        break;
    }
}

void Bind_Xml_Value(TDRXDBParam& param, const Txml_node& f)
{
    switch (f.Value_Class) {
    case TXml_Value_Class::Null:
        param.Clear();
        break;
    case TXml_Value_Class::Integer:
        param.SetAsLargeInt(f.Value.toLongLong());
        break;
    case TXml_Value_Class::Float:
        param.SetAsFloat(f.Value.toDouble());
        break;
    case TXml_Value_Class::Date_Time:
        param.SetAsDateTime(f.Value.toDouble());
        break;
    case TXml_Value_Class::Text: {
        const QString text = Trim_Right(f.Value.toString());
        // An empty text as one: SetAsString's empty string reaches the drivers as NULL.
        if (text.isEmpty()) param.SetAsStringAscii(u""_s);
        else param.SetAsString(text);
        break;
    }
    }
}

// Appends 64 bits as four characters.
void Append_Bits(QString& id, quint64 bits)
{
    for (int shift = 0; shift < 64; shift += 16) id += QChar(static_cast<char16_t>(bits >> shift));
}

// Appends a value as a key compares it: integers as numbers, texts without regard to case and
// trailing blanks; each value is closed, so that two keys are the same text only when their
// values are the same.
void Append_Key_Value(QString& id, const Txml_node& f)
{
    switch (f.Value_Class) {
    case TXml_Value_Class::Null:
        id += u'n';
        break;
    case TXml_Value_Class::Integer:
        id += u'i';
        Append_Bits(id, static_cast<quint64>(f.Value.toLongLong()));
        break;
    case TXml_Value_Class::Float:
    case TXml_Value_Class::Date_Time:
        id += u'f';
        Append_Bits(id, std::bit_cast<quint64>(f.Value.toDouble() + 0.0));  // -0 as 0
        break;
    case TXml_Value_Class::Text: {
        const QString text = Trim_Right(f.Value.toString()).toCaseFolded();
        id += u't';
        Append_Bits(id, static_cast<quint64>(text.size()));
        id += text;
        break;
    }
    }
}

// "A = 1, B = x": the fields as the file gives them.
QString Key_Shown(const QList<const Txml_node*>& key)
{
    QStringList parts;
    for (const Txml_node* f : key) parts << f->fld_name + u" = "_s + Short(f->Fld_Value);
    return parts.join(u", "_s);
}

// Where a field stands, for the error of its value: "for field 'SHD_QNT' at line 9 of table T".
QString Field_Place(const Txml_node& f, const QString& table_name)
{
    return u" for field '"_s + f.fld_name + u"' at line "_s + QString::number(f.Line) + u" of table "_s + table_name;
}

QString Update_Failed_Text(const QString& table_name, const QString& why, const QString& insert_failure)
{
    return u"Update failed on XML Import ,Table:"_s + table_name + u",error msg:"_s + why +
           (insert_failure.isEmpty() ? QString() : u" ("_s + insert_failure + ')');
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

TXml_Import::TXml_Import(bool update_on_failure, TDb_Product product, const TXml_Row_Scope* scope)
    : update_on_failure_(update_on_failure), product_(product), scope_(scope),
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
            const qint64 line = in.Line();
            in.Next();
            if (Has_Children(in, depth)) {
                Debug_Msg(name);
                if (attributes.hasAttribute(u"TblName"_s)) {
                    Import_Xml_Nodes(in, depth, Attribute_Text(attributes, 0));
                    in.Skip_To_Depth(depth - 1);
                } else if (name == u"NEW_ROW"_s) {
                    Import_Row(statement, in, depth, table_name, line);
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
            throw EDrxError(Shown(type) + u" is not a valid integer value"_s + Field_Place(*field, table_));
        field->Fld_Value = in.Element_Text();
        row_chars += field->Fld_Value.size();
        if (row_chars > Max_Xml_Token_Chars)
            in.Fail(u"a row of more than "_s + QString::number(Max_Xml_Token_Chars) + u" characters"_s);
        Fields.Add(name, std::move(field));
        if (key) {
            Where_List += name + u" = :"_s + name + u" AND "_s;
            key_fields_ << name;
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
        Bind_Xml_Value(statement.ParamByName(f.fld_name), f);
    }
}

void TXml_Import::Read_Row_Values(const QString& table_name)
{
    for (int i = 0; i < Fields.Count(); ++i) {
        Txml_node& f = *Fields.Object(i);
        const TColumn_Declared& column = *row_columns_[static_cast<size_t>(i)];
        try {
            Read_Xml_Value(f, column);
        } catch (const EDrxError& e) {
            throw EDrxError(e.Message() + Field_Place(f, table_name) +
                            (column.Type.isEmpty() ? QString() : u" (column type "_s + column.Type + ')'));
        }
    }
}

const Txml_node* TXml_Import::Field_Named(const QString& column) const
{
    for (const auto& entry : Fields)
        if (entry.Object->fld_name.compare(column, Qt::CaseInsensitive) == 0) return entry.Object.get();
    return nullptr;
}

QString TXml_Import::Row_Place(const QString& table_name) const
{
    return u"the row of "_s + table_name + u" at line "_s + QString::number(row_line_);
}

void TXml_Import::Check_Scope(const QString& table_name) const
{
    if (!scope_) return;
    const auto table = scope_->Tables.constFind(table_name.toUpper());
    if (table == scope_->Tables.constEnd())
        throw EDrxError(Row_Place(table_name) + u": the file is for "_s + scope_->Object +
                        u" and writes only its rows"_s);
    for (const auto& [column, want] : *table) {
        const Txml_node* f = Field_Named(column);
        if (!f)
            throw EDrxError(Row_Place(table_name) + u" does not give "_s + column + u"; the file is for "_s +
                            scope_->Object);
        bool same = false;
        if (f->Value_Class == TXml_Value_Class::Integer) {
            same = f->Value.toLongLong() == want;
        } else {
            try {
                same = Decimal_Integer(f->Fld_Value) == want;
            } catch (const EDrxError&) {
                // No integer: not the object's value either.
            }
        }
        if (!same)
            throw EDrxError(Row_Place(table_name) + u" gives "_s + f->fld_name + ' ' +
                            (f->Fld_Value.isEmpty() ? u"an empty value"_s : Short(f->Fld_Value)) +
                            u"; the file is for "_s + scope_->Object);
    }
}

void TXml_Import::Check_Key_Once(const QString& table_name)
{
    QList<const Txml_node*> key;
    bool primary = !info_->Primary_Key.isEmpty();
    for (const QString& column : info_->Primary_Key) {
        const Txml_node* f = Field_Named(column);
        if (!f) {
            primary = false;
            break;
        }
        key << f;
    }
    if (!primary) {
        // Without the whole primary key: the fields the file flags, in one order for all rows.
        key.clear();
        QStringList names = key_fields_;
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString& name : names) key << Field_Named(name);
        if (key.isEmpty()) return;
    }
    // "*" (no column name) for the primary key's columns, the same in every row; flagged
    // fields are named.
    QString id = primary ? u"*"_s : QString();
    for (const Txml_node* f : key) {
        if (!primary) id += f->fld_name.toUpper() + u'=';
        Append_Key_Value(id, *f);
    }
    QHash<QString, qint64>& seen = info_->Seen_Keys;
    const auto earlier = seen.constFind(id);
    if (earlier != seen.constEnd())
        throw EDrxError(Row_Place(table_name) + u" gives the key "_s + Key_Shown(key) + u" of line "_s +
                        QString::number(*earlier) + u" again"_s);
    seen.insert(id, row_line_);
}

bool TXml_Import::Table_Allowed(const QString& table_name) const
{
    if (allowed_tables_.contains(table_name.toUpper())) return true;
    return allowed_tables_.contains(u"*"_s) && !Is_Protected_Import_Table(table_name);
}

QString TXml_Import::Row_Refusal(const QString& table_name)
{
    info_ = nullptr;
    row_columns_.clear();
    if (!Is_Plain_Identifier(table_name)) return u"the table name is no plain identifier"_s;
    QStringList upper_names;
    QSet<QString> named;
    for (const auto& entry : Fields) {
        if (!Is_Plain_Identifier(entry.Object->fld_name))
            return u"the column name "_s + entry.Object->fld_name + u" is no plain identifier"_s;
        // One of two values would be dropped without a word.
        const QString upper = entry.Object->fld_name.toUpper();
        if (named.contains(upper)) return u"the column "_s + entry.Object->fld_name + u" is given twice"_s;
        named.insert(upper);
        upper_names << upper;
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
    std::unique_ptr<TTable_Info>& info = table_info_[key];
    if (!info) {
        info = std::make_unique<TTable_Info>();
        info->Columns = dialect.Column_Classes(*Main_Db_Object, table_name);
        for (const QString& c : dialect.Primary_Key_Columns(*Main_Db_Object, table_name))
            info->Primary_Key << c.toUpper();
    }
    for (int i = 0; i < upper_names.size(); ++i) {
        const auto column = info->Columns.constFind(upper_names[i]);
        if (column == info->Columns.constEnd())
            return u"the column "_s + Fields.Object(i)->fld_name + u" does not exist"_s;
        row_columns_.push_back(&*column);
    }
    info_ = info.get();
    return QString();
}

void TXml_Import::Import_Row(TDRXQVQuery& statement, TXml_File_Reader& in, int row_depth, const QString& table_name,
                             qint64 row_line)
{
    Columns.clear();
    Values.clear();
    Set_List.clear();
    Where_List.clear();
    key_fields_.clear();
    row_keys_.clear();
    Free_List_Objects(Fields);
    table_ = table_name;
    row_line_ = row_line;
    Collect_Xml_Row_Fields(in, row_depth);
    Columns.chop(1);
    Values.chop(1);
    Set_List.chop(1);
    Where_List.chop(4);

    // Where a refusal that names no field points in the file.
    const QString at_line = u" (the row at line "_s + QString::number(row_line_) + u')';
    // Table and column names come from the file and go into the statements as identifiers.
    const QString refusal = Row_Refusal(table_name);
    if (!refusal.isEmpty()) throw EDrxError(Insert_Failed_Text(table_name, refusal) + at_line);
    Read_Row_Values(table_name);
    Check_Scope(table_name);
    Check_Key_Once(table_name);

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
        const QString insert_failure =
            duplicate ? QString() : Insert_Failed_Text(table_name, Exception_Text(e)) + at_line;
        statement.SQL.Clear();
        // A row that flags no key is still the one row of the table's primary key it gives.
        bool whole_key = !info_->Primary_Key.isEmpty();
        for (const QString& column : info_->Primary_Key) whole_key = whole_key && Field_Named(column);
        if (!update_on_failure_) {
            // Insert only: a row already stored stands.
            if (!duplicate) throw EDrxError(insert_failure);
        } else if (Where_List.size() <= 2 && !whole_key) {
            throw EDrxError(duplicate ? u"Received XML file to table :"_s + table_name +
                                            u"-> No fields where defined as unique keys!"_s + at_line
                                      : insert_failure);
        } else {
            // The row rewrites the one stored row of the table's primary key: by a part of it
            // it would rewrite every row sharing that part (every ticket of a plant).
            for (const QString& column : info_->Primary_Key)
                if (!Field_Named(column))
                    throw EDrxError(Update_Failed_Text(table_name,
                                                       u"the row at line "_s + QString::number(row_line_) +
                                                           u" does not give "_s + column +
                                                           u" of the table's primary key"_s,
                                                       insert_failure));
            const QStringList stored = Stored_Key_Fields();
            int rows = Update_Row(statement, table_name, key_fields_ + stored, insert_failure);
            // A duplicate of another unique index: the one row of the file's key.
            if (rows == 0 && duplicate && !stored.isEmpty() && !key_fields_.isEmpty())
                rows = Update_Row(statement, table_name, key_fields_, insert_failure);
            // An insert that failed and an update that found no row: the row is not in the table.
            if (rows == 0)
                throw EDrxError(!insert_failure.isEmpty() ? insert_failure
                                                          : u"Update failed on XML Import ,Table:"_s + table_name +
                                                                u",error msg:no row has the key of the row"_s +
                                                                at_line);
            // Written by its key after all; the insert's failure is still worth a line.
            if (!duplicate) Write_Err_Log(insert_failure, Critical_Insert_Code);
        }
    }
    Write_Log(u"After Insert/Update: "_s + table_name, Category);
}

QStringList TXml_Import::Stored_Key_Fields() const
{
    const QStringList& keys = info_->Primary_Key;
    QStringList fields;
    for (const auto& entry : Fields) {
        const QString& name = entry.Object->fld_name;
        if (keys.contains(name.toUpper()) && !row_keys_.contains(name.toUpper())) fields << name;
    }
    return fields;
}

int TXml_Import::Update_Row(TDRXQVQuery& statement, const QString& table_name, const QStringList& key,
                            const QString& insert_failure)
{
    // Every field a key: nothing to update, the row is stored or it is not.
    const bool keys_only = Set_List.isEmpty();
    QStringList where;
    for (const QString& name : key) where << name + u" = :"_s + name;
    if (keys_only) statement.SQL.Add(u"SELECT COUNT(*) FROM "_s + table_name);
    else statement.SQL.Add(u"UPDATE "_s + table_name + u" SET "_s + Set_List);
    statement.SQL.Add(u" WHERE "_s + where.join(u" AND "_s));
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
    // The file's transaction takes the rows back.
    if (!keys_only && rows > 1) {
        QList<const Txml_node*> fields;
        for (const QString& name : key) fields << Field_Named(name);
        throw EDrxError(Update_Failed_Text(table_name,
                                           u"the row at line "_s + QString::number(row_line_) + u" with the key "_s +
                                               Key_Shown(fields) + u" would rewrite "_s + QString::number(rows) +
                                               u" rows"_s,
                                           insert_failure));
    }
    return rows;
}

void Import_Xml_File(int definition_id, const QString& file_name, bool update_on_failure,
                     const TXml_Row_Scope* scope)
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
        TXml_Import import(update_on_failure, Main_Product(), scope);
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
