#pragma once

// The import of an XML exchange file into the tables its table elements name.

#include "foundation/db/sql_connection.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/owned_list.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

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

// definition_id 0: the tables the document names, file_name the file. The file's rows go in
// whole or not at all: a row refused (its table or a column not allowed, not in the schema or
// no plain name), a value that is not of its TypeId, or a row not written (its insert failed
// and no update by its key took it) ends the import, and so does a document whose root is not
// "DRXDb". The file is read as a stream and its rows written as they are read, in one
// transaction; a file with a before operation is read through once before it runs, so that a
// file that is not well-formed runs nothing. Raises, with nothing of the file written and the
// file left where it is: EXml_Import_Failure, or the database error as it came when it may
// pass on a later run (Is_Transient_Db_Error).
void Import_Xml_File(int definition_id, const QString& file_name, bool update_on_failure);

// Import_Xml_File that reports its failure (Tables_Error) and gives false instead.
bool Import_Xml_By_Def(int definition_id, const QString& file_name, bool update_on_failure);

// One field of the row being imported: the column (and parameter) name, the TypeId and the
// element's text.
class Txml_node : public TList_Object {
public:
    QString fld_name;
    int Fld_type = 0;
    QString Fld_Value;
    qint64 Line = 0;  // of the element in the file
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

// The state of one import: the field list and the statement texts of the current row, and
// what the database and the settings allow the file to write. product: the main database's.
class TXml_Import {
public:
    TXml_Import(bool update_on_failure, TDb_Product product);

    // Imports a node and its following siblings up to an operation element; recursive for
    // table elements. in is on the first node of an element opened at parent_depth, or on its
    // end; it ends on that end, or on the start of the operation element that stopped it, whose
    // place among the nodes it gives (1: right after the first), -1 for none.
    int Import_Xml_Nodes(TXml_File_Reader& in, int parent_depth, const QString& table_name);
    // The fields of a row (opened at row_depth) from its first node on, to the row's end: the
    // field list and the four texts.
    void Collect_Xml_Row_Fields(TXml_File_Reader& in, int row_depth);
    // Binds the values of the field list to the statement's parameters of the same names, each
    // by its TypeId; raises EDrxError for a value that is not of its type.
    void Bind_Xml_Row_Params(TDRXQVQuery& statement) const;

    TOwned_String_List<Txml_node> Fields;
    QString Columns;      // "A,B"
    QString Values;       // ":A,:B"
    QString Set_List;     // "B = :B"
    QString Where_List;   // "A = :A"

private:
    void Import_Row(TDRXQVQuery& statement, TXml_File_Reader& in, int row_depth, const QString& table_name);
    // The row by the given key after its insert failed (insert_failure: why, empty for a
    // duplicate key); the rows written (or counted, when every field is a key).
    int Update_Row(TDRXQVQuery& statement, const QString& table_name, const QString& where,
                   const QString& insert_failure);
    // " AND C = :C" for each column of the table's own key that the row carries unflagged.
    QString Stored_Key_Where(const QString& table_name);
    // Empty when the row may be written to the table, else why not.
    QString Row_Refusal(const QString& table_name);
    bool Table_Allowed(const QString& table_name) const;

    bool update_on_failure_;
    TDb_Product product_;
    bool trace_flag_done_ = false;
    int depth_ = 0;                         // table levels open in Import_Xml_Nodes
    bool tables_loaded_ = false;
    QSet<QString> tables_;                  // upper case
    QHash<QString, QSet<QString>> columns_;  // by upper-case table name
    QHash<QString, QStringList> keys_;       // primary key columns, by upper-case table name
    QSet<QString> row_keys_;                 // upper-case fields the row flags as keys
    QStringList allowed_tables_;            // upper case; "*" for all but the protected ones
};
