#pragma once

// The stored ranges of one owner (a type and an object number) on the main database: the ranges
// (ZU_QBF), their fields (ZU_QBF_FIELDS) and their sort orders (ZU_QBF_SORT), and what the range
// windows read about the owner (its table definition, its field definitions, the groups).

#include "reports/rules/frm_define_range_rules.h"
#include "reports/rules/frm_select_range_rules.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TDRXQVQuery;

// A stored range (a ZU_QBF row).
struct TStored_Range {
    int QBF_NO = 0;
    QString Description{};   // QBF_DESCRIPTION
    QString Rep_Name{};      // QBF_REP_NAME
    int Res_Group = 0;       // QBF_RES_GROUP; 0: every user
    bool By_Filter = false;  // QBF_BY_FILTER = "T"
    bool operator==(const TStored_Range&) const = default;
};

// A field of a stored range with its number in the range.
struct TStored_Range_Field {
    int Field_No = 0;  // QFF_FIELD_NO
    TRange_Field_Row Row{};
    bool operator==(const TStored_Range_Field&) const = default;
};

// Texts are read without their surrounding blanks; a statement that fails raises EDb_Error.
class TRange_Store {
public:
    TRange_Store(const QString& qbf_type, int qbf_obj_no);

    // The list behind the window's range grid, by description, and the fields of one range:
    // the query gets the statement and its parameters and is left closed.
    void Set_Ranges_Query(TDRXQVQuery& q) const;
    void Set_Fields_Query(TDRXQVQuery& q, int qbf_no) const;

    std::optional<TStored_Range> Range(int qbf_no) const;
    // All fields of a range, by field number; with or_group only those of the OR lines (true)
    // or of the AND lines (false).
    std::vector<TStored_Range_Field> Fields(int qbf_no, std::optional<bool> or_group = std::nullopt) const;
    // The sort order: labels as stored, names upper case.
    std::vector<TRange_Sort_Item> Sort_Order(int qbf_no) const;
    // Whether the range has fields, and whether one of them may be changed at a run.
    bool Has_Fields(int qbf_no) const;
    bool Has_Input_Fields(int qbf_no) const;

    // The highest number of the owner's ranges (of the range's fields) plus 1; 1 for none.
    int Next_Range_No() const;
    int Next_Field_No(int qbf_no) const;

    // A taken number refuses the insert (EDb_Error) and nothing is written.
    void Insert_Range(const TStored_Range& range);
    // Description, report name, group and filter flag of the range of that number.
    void Update_Range(const TStored_Range& range);
    // The range with its fields and its sort order, in one transaction.
    void Delete_Range(int qbf_no);

    // Adds the field under the next field number with the defaults of its type (none for types
    // without), ">=", "<=", "AND", may be changed, in the AND lines; returns its number.
    int Insert_Field(int qbf_no, const TRange_Obj& field);
    // The operators, defaults and flags of row; the field's name, label and type stay.
    void Update_Field(int qbf_no, int field_no, const TRange_Field_Row& row);
    void Delete_Field(int qbf_no, int field_no);

    // Replaces the sort order by items (numbered from 1), in one transaction.
    void Write_Sort_Order(int qbf_no, const std::vector<TRange_Sort_Item>& items);

    // The owner's table: its description; none when the table is not defined.
    std::optional<QString> Table_Description() const;
    // The fields a table owner offers: LINEID and DESCRIPTION for a transaction table, else the
    // table's own field definitions or those of its grid kind (labels translated); none when the
    // table's object type has no input definition.
    std::vector<TRange_Obj> Table_Fields() const;
    // The grid kind of the entry window (of the table's object type's input definition); none
    // without an input definition.
    std::optional<int> Entry_Kind() const;
    // The field definitions the entry window's code lines look up: those under the negated
    // table id, or else those of kind; nullptr when neither has any. Open.
    std::unique_ptr<TDRXQVQuery> Open_Field_Defs(int kind) const;

    // The groups a range may be restricted to, for the group lookup of the range list, and the
    // group select edit's statement and locate clause.
    static QString Groups_Sql();
    static QStringList Group_Select_Sql();
    static QString Group_Locate_Sql();
    // The entry window's range select edit: the owner's ranges by code and description.
    QStringList Range_Select_Sql() const;
    static QString Range_Locate_Sql();
    // A code line's select edit: the lines of code table select_id.
    static QStringList Code_Select_Sql(int select_id);
    static QString Code_Locate_Sql();

private:
    QString type_;
    int obj_no_ = 0;
};
