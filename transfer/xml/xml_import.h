#pragma once

// The import of an XML exchange file into the tables its table elements name.

#include "foundation/db/sql_connection.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/owned_list.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <memory>
#include <vector>

class TDRXQVQuery;
class TXml_File_Reader;

// The deepest nesting of table elements an import follows; a deeper one ends it with an error.
inline constexpr int Max_Xml_Table_Depth = 100;
// The most fields a row may carry (an insert takes no more columns), whose values hold at most
// Max_Xml_Token_Chars characters together; more end the import.
inline constexpr int Max_Xml_Row_Fields = 4096;

// A file that could not be imported, with the text that reports it ("Unknown document type!" or
// "Global error on XML Import ,Table:" + definition + ",File:" + file + ",error msg:" + cause).
class EXml_Import_Failure : public EDrxError {
public:
    using EDrxError::EDrxError;
};

// The rows a file named for one object (a delivery ticket, a supplier docket) may write: the
// tables of that object, each with the columns every row of it must give and their values.
struct TXml_Row_Scope {
    QString Object;  // "ticket 1/5002": names the object in a refusal
    QHash<QString, QList<QPair<QString, qint64>>> Tables;  // upper-case table -> (column, value)
};

// definition_id 0: the tables the document names, file_name the file. The file's rows go in
// whole or not at all. The import ends, with the line, table and field or key named, at:
// - a row refused: its table or a column not allowed, not in the schema or no plain name;
// - a value that does not read whole in the class of its column's declared type (integer,
//   number, date-time, text not longer than the column's size); a column of no such class
//   (none declared, boolean, binary) reads the value by its TypeId;
// - a row not written: its insert failed and no update took it. An update rewrites the row of
//   the table's primary key (the row's key fields and the key columns it does not flag): a
//   row that does not give the whole primary key, or an update that would rewrite more than
//   one row (a table without a primary key, by the file's key), ends the import;
// - a key given twice in one table of the file: the primary key where the row gives it
//   whole, else the row's key fields, compared as read (texts without regard to case);
// - with a scope: a row of a table it does not list, or without its table's values;
// - a document whose root is not "DRXDb".
// The file is read as a stream and its rows written as they are read, in one transaction; a
// file with a before operation is read through once before it runs, so that a file that is
// not well-formed runs nothing. Raises, with nothing of the file written and the file left
// where it is: EXml_Import_Failure, or the database error as it came when it may pass on a
// later run (Is_Transient_Db_Error).
void Import_Xml_File(int definition_id, const QString& file_name, bool update_on_failure,
                     const TXml_Row_Scope* scope = nullptr);

// Import_Xml_File that reports its failure (Tables_Error) and gives false instead.
bool Import_Xml_By_Def(int definition_id, const QString& file_name, bool update_on_failure);

// The class of a field's value as read for its column; Null binds NULL.
enum class TXml_Value_Class { Null, Integer, Float, Date_Time, Text };

// One field of the row being imported: the column (and parameter) name, the TypeId and the
// element's text, and the value read from it.
class Txml_node : public TList_Object {
public:
    QString fld_name;
    int Fld_type = 0;
    QString Fld_Value;
    qint64 Line = 0;  // of the element in the file
    TXml_Value_Class Value_Class = TXml_Value_Class::Null;
    QVariant Value;   // qint64, double (a date-time too) or QString, by Value_Class
};

// The batch operation of an operation element: its id (0 or less: none) and parameter values.
struct TXml_Operation {
    int Id = 0;
    QVariantList Values;
};
// From the operation element's start to its end. Raises EDrxError when the element has fewer
// children than its count.
TXml_Operation Read_Xml_Oper(TXml_File_Reader& in);
// Runs it with its values marked as received when GENERAL/IMPORT_XML_OPERATIONS names its id
// (unset, empty or "*": none); otherwise one error line names the operation and the file.
void Run_Xml_Oper(const TXml_Operation& operation, const QString& file_name);
// Both: runs the batch operation that an operation element of the file names.
void Exec_Xml_Oper(TXml_File_Reader& in, const QString& file_name);

// The tables a file writes only where GENERAL/IMPORT_XML_TABLES names them, "*" not enough: the
// dictionary ("ZU" and a letter: ZUKIND, ZUTYPES, ZUUSERMENU, ZUGROUPS, ZUTBLDEF, ZUVALUES...),
// the tables describing object types and menus (ZU_OBJECT_TYPES, ZU_SORTING_GROUPS,
// ZU_MENU_LINES), every ZU...DEF and ZU_QBF... table, and the batch and request tables
// (ZU_TBL_PARAM, ZU_BATCH_OPER, ZU_BATCH_LINES, ZU_BATCH_PARAM, ZU_COMM_REQ), whose texts the
// server runs.
bool Is_Protected_Import_Table(const QString& table_name);

// The state of one import: the field list and the statement texts of the current row, what
// the database and the settings allow the file to write, and the keys its rows gave.
// product: the main database's; scope: none, or the rows the file may write (kept by the caller).
class TXml_Import {
public:
    TXml_Import(bool update_on_failure, TDb_Product product, const TXml_Row_Scope* scope = nullptr);

    // Imports a node and its following siblings up to an operation element; recursive for
    // table elements. in is on the first node of an element opened at parent_depth, or on its
    // end; it ends on that end, or on the start of the operation element that stopped it, whose
    // place among the nodes it gives (1: right after the first), -1 for none.
    int Import_Xml_Nodes(TXml_File_Reader& in, int parent_depth, const QString& table_name);
    // The fields of a row (opened at row_depth) from its first node on, to the row's end: the
    // field list and the four texts.
    void Collect_Xml_Row_Fields(TXml_File_Reader& in, int row_depth);
    // Binds the values read from the field list to the statement's parameters of the same names.
    void Bind_Xml_Row_Params(TDRXQVQuery& statement) const;

    TOwned_String_List<Txml_node> Fields;
    QString Columns;      // "A,B"
    QString Values;       // ":A,:B"
    QString Set_List;     // "B = :B"
    QString Where_List;   // "A = :A"

private:
    // The row whose element starts at row_line.
    void Import_Row(TDRXQVQuery& statement, TXml_File_Reader& in, int row_depth, const QString& table_name,
                    qint64 row_line);
    // The row by the given key fields after its insert failed (insert_failure: why, empty for a
    // duplicate key); the rows written (or counted, when every field is a key). Raises when it
    // would write more than one.
    int Update_Row(TDRXQVQuery& statement, const QString& table_name, const QStringList& key,
                   const QString& insert_failure);
    // The fields of the row that are columns of the table's primary key and not flagged as keys.
    QStringList Stored_Key_Fields() const;
    // Empty when the row may be written to the table, else why not.
    QString Row_Refusal(const QString& table_name);
    bool Table_Allowed(const QString& table_name) const;
    // Each field's value, read for its column; raises for one that does not read whole.
    void Read_Row_Values(const QString& table_name);
    // Raises unless the scope lets the file write the row.
    void Check_Scope(const QString& table_name) const;
    // Raises when the row's key was given by an earlier row of the file in the table.
    void Check_Key_Once(const QString& table_name);
    const Txml_node* Field_Named(const QString& column) const;  // without regard to case
    QString Row_Place(const QString& table_name) const;         // "the row of T at line 9"

    bool update_on_failure_;
    TDb_Product product_;
    const TXml_Row_Scope* scope_;
    bool trace_flag_done_ = false;
    int depth_ = 0;                         // table levels open in Import_Xml_Nodes
    bool tables_loaded_ = false;
    QSet<QString> tables_;                  // upper case
    // What the import knows of a table of the database, read once.
    struct TTable_Info {
        QHash<QString, TColumn_Declared> Columns;  // by upper-case name
        QStringList Primary_Key;                    // upper case, in key order
        QHash<QString, qint64> Seen_Keys;           // the keys rows of the file gave -> the row's line
    };
    std::map<QString, std::unique_ptr<TTable_Info>> table_info_;  // by upper-case name
    TTable_Info* info_ = nullptr;            // of the row's table, once Row_Refusal found it
    std::vector<const TColumn_Declared*> row_columns_;  // of the row's fields, in order
    QStringList key_fields_;                 // the fields the row flags as keys, in file order
    QSet<QString> row_keys_;                 // the same, upper case
    QString table_;                          // of the row being read
    qint64 row_line_ = 0;                    // where its element starts
    QStringList allowed_tables_;            // upper case; "*" for all but the protected ones
};
