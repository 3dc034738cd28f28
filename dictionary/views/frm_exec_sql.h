#pragma once

// The SQL-execution dialog of an "EXEC SQL" table definition: its description, on request its
// statement lines, and "Execute", which runs the statement each time it is pressed and leaves
// the dialog open; a failing statement is a message.

#include "dictionary/rules/frm_exec_sql_rules.h"

#include <QDialog>

class QEvent;
class QGroupBox;
class QPlainTextEdit;
class QTimer;
class TLabel;
class TPanel;
class TStatusBar;
class TZU_PIC_BTN;

// Made with new (owner: the caller's window), configured through the presenter's fields and
// the caption of lb_Sql_Descriptiom, then shown modally with exec(). It deletes itself when it
// closes: exec() returns after the deletion, so read nothing from it afterwards.
class Tfrm_Exec_Sql : public QDialog, public TExec_Sql_Presenter {
    Q_OBJECT
public:
    explicit Tfrm_Exec_Sql(QWidget* parent = nullptr);
    ~Tfrm_Exec_Sql() override;

    Tfrm_Exec_Sql* Frm_Exec_Sql = nullptr;  // the dialog itself

    QGroupBox* Grp_Description = nullptr;
    TLabel* lb_Sql_Descriptiom = nullptr;
    QGroupBox* Grp_Mm_Sql = nullptr;
    QPlainTextEdit* MM_SQL = nullptr;
    TPanel* Pn_Buttons = nullptr;
    TZU_PIC_BTN* Bt_Exec = nullptr;
    TZU_PIC_BTN* Btn_Exit = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The statement lines into MM_SQL; Grp_Mm_Sql shown only with Visible_Sql.
    void FormShow();
    // Runs the statement; the dialog stays open.
    void Bt_ExecClick();
    void Btn_ExitClick();
    // The date and time panels of the status bar.
    void FormActivate();
    void Timer1Timer();

protected:
    bool event(QEvent* event) override;
};
