#pragma once

// The data-aware selection edit: a field edit whose code is chosen from a list dialog and whose
// description shows in a companion label.

#include "foundation/forms/form_handlers.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class TDRXQVQuery;
class TMaskEdit;
class TZU_PIC_BTN;

class TDbSelect : public TDBEdit {
    Q_OBJECT
public:
    explicit TDbSelect(QWidget* owner = nullptr);

    // The selection statement and the template the screens expand into it; a new list is
    // copied in only when its text differs.
    const QStringList& DbSel_Sql() const { return sql_; }
    void Set_DbSel_Sql(const QStringList& lines);
    const QStringList& DbSel_Sql_source() const { return sql_source_; }
    void Set_DbSel_Sql_source(const QStringList& lines);

    QString DbSel_Loc_Sql;        // the condition the code follows ("AND LINEID=")
    QString DbSel_DATAbaseNAME;   // no default: empty needs Sel_DataBaseNumber
    QString DbSel_Code_FNAME;
    QString DbSel_Desc_FNAME;
    QString DbSel_Order_By;       // empty: the description field
    QPointer<TLabel> Dbsel_Label;
    // The dialog's placement (0 or less: automatic) and its column widths (0: unchanged).
    int DbSel_Top = 0;
    int DbSel_Left = 0;
    int DbSel_WIDth = 0;
    int DbSel_Height = 0;
    int DbSel_Code_WIDth = 0;
    int DbSel_Desc_WIDth = 0;
    bool DbSel_Str_Code = false;  // text codes, else integers

    QString Empty_Select;     // GENERAL/Empty_Select
    QString NotFound_Select;  // GENERAL/NotFound_Select
    int Sel_DataBaseNumber = -1;  // -1: by DbSel_DATAbaseNAME

    // The first missing setting is shown and the result is false.
    bool Check_DbSelect_Props();
    // The settings, then a read-only edit ("Read only field") and the locate condition.
    bool Check_DbSelect_Loc();
    // The edit or its bound field takes no typing.
    bool Is_Read_Only() const;

    // Opens the list; on OK the bound row goes into Edit with the chosen code and the label
    // shows its description.
    void Db_Do_Select(QObject* sender);
    // The label from the typed code; an unknown code is reported and the edit keeps the focus.
    // Database errors are raised.
    bool Db_Do_Tran(QObject* sender);
    // The same without a message: an unknown code clears the label.
    bool Db_Do_Change(QObject* sender);
    // The key-up handler: the key named by GENERAL/Select_Key ("F1" to "F12") acts as a double
    // click.
    void SELECT_ON_KEY(QObject* sender, int key, Qt::KeyboardModifiers modifiers);

    // The handlers a screen gives the edit, called with the edit; none lets an exception out.
    TNotify_Event OnDblClick;
    TNotify_Event OnExit;
    TKey_Event OnKeyUp;  // SELECT_ON_KEY at creation

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The statement that finds the typed code.
    QString Locate_Statement() const;
    // Runs it: the description of the code, or false when there is none.
    bool Find_Code(const QString& statement, QString& description) const;
    void Show_Label(const QString& text) const;

    QStringList sql_;
    QStringList sql_source_;
};

// The list dialog of a TDbSelect: the statement's rows in a grid, a search box over the
// descriptions and OK. One is open at a time.
class TFrmDbSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDbSelectForm(QWidget* parent = nullptr);
    ~TFrmDbSelectForm() override;

    TDBGrid* DbQrySelect;
    TDataSource* DsQrySelect;
    TPanel* Panel1;       // bottom, 40 high
    TMaskEdit* EdLocate;
    TZU_PIC_BTN* BtOk;

    int DbSel_Code_WIDth = 0;
    int DbSel_Desc_WIDth = 0;
    QString DbSel_Code_FNAME;
    QString DbSel_Desc_FNAME;
    QStringList DbSel_Sql;
    QString DbSel_Loc_Sql;
    QString DbSel_Result_Code;          // in: the edit's code; out: the chosen one
    QString DbSel_Result_DESCRIPTION;
    QString DbSel_Order_By;
    QString DbSel_DATABaseNAME;
    int DbSel_DATABaseNumber = -1;
    bool DbSel_Str_Code = false;

    // The statement the dialog opens: the lines and the order.
    QString Select_Statement() const;

    void FormShow();
    void FormClose();
    void BtOkClick();
    void DbQrySelectDblClick();
    void DbQrySelectKeyPress(int key);
    void EdLocateChange();
    void EdLocateDblClick();
    void do_Ok();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Default_Columns();
    bool shown_ = false;
};

// The open dialog and its query (created when it is shown, freed when it closes).
extern QPointer<TFrmDbSelectForm> FrmDbSelectForm;
extern std::unique_ptr<TDRXQVQuery> QryDbSelect;
