#pragma once

// Code edits that know where their codes come from: the selection edit with its list dialog,
// and the code/description widgets of parameter panels.

#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"

#include <QChar>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TDataSource;
class TDBGrid;
class TDRXQVQuery;
class TZU_PIC_BTN;

// A combo box whose items are descriptions, with the code of each item in Lst (same index).
class TMyCB : public QComboBox {
    Q_OBJECT
public:
    explicit TMyCB(QWidget* parent = nullptr) : QComboBox(parent) {}
    QStringList Lst;
    QPointer<QWidget> Brother;  // the control it belongs with
};

// A masked edit paired with another control.
class TMyMe : public TMaskEdit {
    Q_OBJECT
public:
    explicit TMyMe(QWidget* parent = nullptr) : TMaskEdit(parent) {}
    QPointer<QWidget> Brother;
};

// The combo filled from the lines of a code table, in the database's order: items the
// descriptions, Lst the line ids. Both lists are cleared first.
void Fill_Values_Combo(int table_id, TMyCB* combo);
// The combo filled from a statement on a database: items the description field's texts, Lst the
// code field's (an integer or a text field; a row with another class shows "InvalID Lookup By
// Field Class" and is left out). Both lists are cleared first. Database errors raise.
void Fill_Lookup_Combo(int database_number, const QString& sql, const QString& code_field,
                       const QString& desc_field, TMyCB* combo);

// The rectangle of a widget in the coordinates the selection dialog is placed in: the frame
// position of its window plus its place inside it.
QRect Edit_Rect_On_Form(const QWidget& edit);

class TFrmSelectFormADO;

// A code edit with a selection list: a double click (or the key named by GENERAL/Select_Key)
// opens the list, leaving the edit translates the typed code into its description in DLabel,
// as the screens wire OnDblClick to Do_Select and OnExit to Do_Tran. The handlers take the edit
// that raised them; the settings are this edit's.
class TSlctAdo : public TMaskEdit {
    Q_OBJECT
public:
    explicit TSlctAdo(QWidget* parent = nullptr, TLabel* label = nullptr);

    QStringList Sel_Sql;        // the statement listing codes and descriptions
    QString Loc_Sql;            // appended with a code to find it ("... AND LINEID=")
    QString Sel_DATAbaseNAME;   // empty: "vorndb"
    int sel_DataBaseNumber = -1;  // -1: by the name
    QString Sel_Code_FNAME;
    QString Sel_Desc_FNAME;
    QString Sel_Order_By;       // empty: by the description
    QPointer<TLabel> DLabel;
    // The dialog's placement and column widths; 0 or less: automatic / unchanged.
    int Sel_Top = 0;
    int Sel_Left = 0;
    int Sel_WIDth = 0;
    int Sel_Height = 0;
    int Sel_Code_WIDth = 0;
    int Sel_Desc_WIDth = 0;
    bool Sel_Str_Code = false;          // codes are texts, not integers
    bool Sel_Accept_Not_Found = false;  // an unknown code stays and is labelled NotFound_Select
    // Label texts from GENERAL/EMPTY_SELECT and GENERAL/NotFound_SELECT (empty when not set).
    QString EMPTY_SELECT;
    QString NotFound_Select;

    // The first missing setting shown ("Sel_Code_FNAME Is Empty" ...); false then.
    bool Check_Select_Props();
    // Check_Select_Props, and "Loc_Sql Is Empty".
    bool Check_Select_Loc();

    // Opens the list dialog modally; OK puts the chosen code into the edit and its description
    // into DLabel. Nothing happens for a read-only edit or incomplete settings.
    void Do_Select(QObject* sender);
    // The same over Sel_Sql with its "[&n]" markers taken from vars.
    void Do_Select_with_vars(QObject* sender, const QVariantList& vars);
    // Looks the typed code up: true when found (the edit takes the stored code, DLabel its
    // description). Reports instead of raising.
    bool Do_Tran(QObject* sender);
    // Sel_Sql alone: one row is taken (0), several give 1, none or incomplete settings -1.
    int Do_Default(QObject* sender);
    // The key-up handler: the configured function key opens the selection as a double click.
    void SELECT_ON_KEY(QObject* sender, int key, Qt::KeyboardModifiers modifiers);

    // Sizes and places a dialog for an edit: below it (its right edge in right-to-left mode),
    // inside the edit's screen.
    void Place_Select_Form(QWidget& form, const QWidget& edit) const;
    // The dialog of Do_Select, created, placed and handed the settings, the statement lines and
    // the edit's text; not shown.
    std::unique_ptr<TFrmSelectFormADO> Make_Select_Form(const TMaskEdit& edit, const QStringList& sel_sql) const;

private:
    TMaskEdit* Edit_Of(QObject* sender);
    void Run_Select(QObject* sender, const QVariantList* vars);
    void Show_Row(TMaskEdit& edit, const TDRXQVQuery& q);
    void Set_Label(const QString& text);
    bool translating_ = false;  // a message box of Do_Tran takes the focus, which calls it again
};

// The list dialog of a selection edit: a grid over the statement's rows, ordered, with a search
// box on the description and an OK button on a bottom panel.
class TFrmSelectFormADO : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectFormADO(QWidget* parent = nullptr);
    ~TFrmSelectFormADO() override;

    TDBGrid* DbQrySelect = nullptr;
    TDataSource* DsQrySelect = nullptr;
    TPanel* Panel1 = nullptr;
    TMaskEdit* EdLocate = nullptr;
    TZU_PIC_BTN* BtOk = nullptr;
    std::unique_ptr<TDRXQVQuery> QrySelect;  // while shown

    int Sel_Code_WIDth = 0;
    int Sel_Desc_WIDth = 0;
    QString Sel_Code_FNAME;
    QString Sel_Desc_FNAME;
    QStringList Sel_Sql;
    QString Loc_Sql;
    QString Sel_Result_Code;
    QString Sel_Result_DESCRIPTION;
    QString Sel_Order_By;
    QString Sel_DATABaseNAME;
    int sel_databasenumber = -1;
    bool Sel_Str_Code = false;
    int Sel_width = 0;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormActivate() {}
    void BtOkClick();
    void DbQrySelectDblClick();
    void DbQrySelectKeyPress(QChar key);
    void EdLocateChange();
    void EdLocateDblClick();
    void do_Ok();

    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit_Columns();
    void Locate_Incoming_Code();
};
