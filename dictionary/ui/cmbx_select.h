#pragma once

// A drop-down list of descriptions that answers with codes: the rows of a selection statement,
// sorted by description, each item keeping its row's code.

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The code behind one item: the integer or the text code of its row.
class TItem_object {
public:
    int Int_value = 0;
    QString str_value;
};

class TCMBX_Select : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(int Sel_integer_val READ read_int_val WRITE set_int_val)
public:
    explicit TCMBX_Select(QWidget* owner = nullptr);
    ~TCMBX_Select() override;

    // The selection statement; its writer copies new lines in only when the text differs and
    // does not refill the items.
    const QStringList& Sel_Sql() const { return sel_sql_; }
    void SeTDRXQVQuery(const QStringList& lines);

    QString Loc_Sql;            // kept for the user of the control
    QString Sel_DATAbaseNAME;
    QString Sel_Code_FNAME;
    QString Sel_Desc_FNAME;
    bool Sel_Str_Code = false;  // text codes, else integers
    bool Sel_Accept_Not_Found = false;  // kept for the user of the control
    QString EMPTY_SELECT;       // GENERAL/EMPTY_SELECT
    QString NotFound_Select;    // GENERAL/NotFound_SELECT

    // Fills the items from the statement, sorted by description (rows of one description keep
    // their order) with none selected. An error is shown ("Error preparing selection: ") and
    // the result is false.
    bool Prepare_for_selection();
    // The selected item's code: -1, or empty, when nothing is selected.
    int read_int_val() const;
    QString read_str_val() const;
    // Selects the first item of that code; none when no item has it.
    void set_int_val(int code);
    // Selects the first item of that code (case-sensitive); the first item when no item has it.
    void set_str_val(const QString& code);

    // The object behind an item; nullptr outside the items.
    TItem_object* Item_Object(int index) const;

private:
    void Clear_Items();

    QStringList sel_sql_;
    // One per item, in item order.
    std::vector<std::unique_ptr<TItem_object>> objects_;
};

// The class's registration for form designers: nothing to do here.
void Register_Cmbx_Select();
