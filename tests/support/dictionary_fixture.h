#pragma once

// Dictionary content for tests: table definitions, their kinds, field definitions and
// code-table lines written into the database of a TDb_Env in a few builder calls.

#include <QString>
#include <QStringList>

#include <vector>

// One ZUTBLDEF row; the columns not named here get neutral values.
struct TTable_Def {
    int id = 0;
    QString type = QStringLiteral("TRAN TABLE");
    QString name = {};
    QString description = {};
    int object_type = 0;
    int kind_id = 0;      // KINDID: the database number of the definition's SQL
    int grid_kind = 0;    // INPUT_TYPE_ID_G; 0: no kind row
    int detail_kind = 0;  // INPUT_TYPE_ID_D; 0: no kind row
    int details_table = 0;
    QString tbl_sql = {};
};

// One ZUKNFLDDEF row; the layout columns get a plain default layout.
struct TField_Def {
    int id = 0;
    QString name = {};
    int type = 4;         // FIELDTYPEID
    int from = 0;         // ZUDATA_FROM
    int size = 0;         // ZUDATA_SIZE
    int select_id = 0;
    QString true_value = {};
    QString false_value = {};
    QString label = {};
    int gridp = 0;        // 0: the field's place in the kind
    int reportp = 0;
    QString lookup_by = {};
    QString lookup_result = {};
    QString lookup_sql_1 = {};
    QString lookup_sql_2 = {};
    QString lookup_str_code = {};
    QString behave = {};
    QString is_key = {};
    QString default_value = {};
    int select_size = 0;
    QString picture = {};
    QString select_field_name = {};
    QString select_label = {};
    QString color_fld = {};
    int color_tbl = 0;
};

// One ZU_OBJ_INPUT_DEF row.
struct TObj_Input_Def {
    int object_type = 0;
    int main_code = 0;
    int data_type = 0;
    int grid_kind = 0;
    int detail_kind = 0;
    QString single_multiple = QStringLiteral("F");
    QString description = {};
};

// Writes through Main_Db_Object. Fields go to the kinds of the table last added (its grid and
// detail kind, once when they are the same) or to the kind last named by Kind().
class TDictionary_Builder {
public:
    TDictionary_Builder& Table(const TTable_Def& def);
    TDictionary_Builder& Kind(int kind_id, const QString& description = QString());
    TDictionary_Builder& Field(const TField_Def& def);
    TDictionary_Builder& Fields(const std::vector<TField_Def>& defs);
    // A code-table line (or SQL line) of the table last added.
    TDictionary_Builder& Line(int line_id, const QString& description, const QString& data = QString());
    TDictionary_Builder& Object_Input(const TObj_Input_Def& def);

private:
    int table_ = 0;
    std::vector<int> kinds_;
    int next_field_place_ = 1;
};

// Counts the statements run on the main connection (native path) while it lives.
class TStatement_Trace {
public:
    TStatement_Trace();
    ~TStatement_Trace();
    TStatement_Trace(const TStatement_Trace&) = delete;
    TStatement_Trace& operator=(const TStatement_Trace&) = delete;

    const QStringList& Statements() const { return statements_; }
    // The statements whose text contains the part (case-insensitive).
    int Count(const QString& part) const;
    void Clear() { statements_.clear(); }

private:
    void* handle_ = nullptr;  // the driver's sqlite3 handle
    QStringList statements_;
};
