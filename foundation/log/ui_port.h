#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

// The buttons of a confirmation and the button that answered it.
enum class TUi_Buttons { Yes_No, Yes_Cancel, Ok_Cancel, Yes_No_Cancel };
enum class TUi_Answer { Yes, No, Ok, Cancel };
enum class TUi_Icon { Question, Information, Warning, Error };

// The values of a table definition's "[&n]" placeholders: the table parameter dialog's fields.
struct TTbl_Params_Question {
    int TblDEfId = 0;              // the table definition
    int Db_id = 0;                 // the database number of its query
    QString SqlText = {};          // the statement with its placeholders
    QVariantList start_vars = {};  // the values the caller has (not asked again)
};
// The values of a batch operation's parameter text: the batch parameter dialog's fields.
struct TBatch_Params_Question {
    int BatchId = 0;
    QString Batch_Param = {};  // the expanded parameter text
};
// A table view window (the table view's fields a caller sets), shown modally.
struct TTable_View_Question {
    int Tbl_Def_No = 0;
    int db_Id = 0;
    QVariantList Var_Arr = {};
    bool Qbf_Before = false;
    // Appended to the window's name "Frm_View_Tbl" (the batch executor's "_" + number: a window
    // position of its own per table).
    QString Name_Suffix = {};
    int Special_Top = 0;
    int Special_Left = 0;
    int Special_Width = 0;
    int Special_Height = 0;
    bool Security_set = false;
    bool do_Enable_Modify = false;
    bool Do_Enable_Add = false;
    bool Do_Enable_Delete = false;
};

// The titles the questions are logged under.
QString Question_Title(const TTbl_Params_Question& question);
QString Question_Title(const TBatch_Params_Question& question);
QString Question_Title(const TTable_View_Question& question);

// What a window asks or shows. In the server no one answers: the service port says Cancel or
// No and writes one general-log line per question. The desktop installs its own port, which
// its dialogs implement; the service port stays in use while the process runs as the service
// (Run_As_Service), whatever port is installed. In_Service_Mode, which the desktop also sets
// once initialised, does not decide it.
class TUi_Port {
public:
    virtual ~TUi_Port() = default;
    // The values of a table definition's placeholders, indices 0 to the highest one found;
    // false = Cancel (result_vars then empty).
    virtual bool Ask_Tbl_Params(const TTbl_Params_Question& question, QVariantList& result_vars) = 0;
    // The values of a batch operation's parameters; false = Cancel (Result_Vars then empty).
    virtual bool Ask_Batch_Params(const TBatch_Params_Question& question, QVariantList& Result_Vars) = 0;
    // A confirmation with one of the button sets; the answer is one of its buttons.
    virtual TUi_Answer Confirm(const QString& question, TUi_Buttons buttons, TUi_Icon icon) = 0;
    // Shows a window modally; false = Cancel (nothing was confirmed).
    virtual bool Show_Window(const QString& name) = 0;
    // Shows a table view modally until it closes; false when none was shown. By default as the
    // service answers: Cancel with one log line.
    virtual bool Show_Table_View(const TTable_View_Question& question);
    virtual void Show_Message(const QString& text) = 0;
    // A window the user opened is active (operator messages are then shown as well as logged).
    virtual bool User_Window_Active() const { return false; }

    // A Yes/No question; false = No.
    bool Confirm(const QString& question);
    TUi_Answer Confirm(const QString& question, TUi_Buttons buttons);
};

class TService_Ui_Port : public TUi_Port {
public:
    using TUi_Port::Confirm;
    bool Ask_Tbl_Params(const TTbl_Params_Question& question, QVariantList& result_vars) override;
    bool Ask_Batch_Params(const TBatch_Params_Question& question, QVariantList& Result_Vars) override;
    // No for Yes/No, Cancel for the sets that have it.
    TUi_Answer Confirm(const QString& question, TUi_Buttons buttons, TUi_Icon icon) override;
    bool Show_Window(const QString& name) override;
    void Show_Message(const QString& text) override;
};

// The answer that declines: Cancel where the set has it, else No.
TUi_Answer Declining_Answer(TUi_Buttons buttons);
// The name of an answer as a log line writes it ("Yes", "No", "OK", "Cancel").
QString Ui_Answer_Name(TUi_Answer answer);

// The port of the process: the service port in the service (Run_As_Service) or when no other
// port is installed.
TUi_Port& Current_Ui_Port();
// Installs the desktop's port (nullptr: none); returns the one installed before.
std::unique_ptr<TUi_Port> Set_Ui_Port(std::unique_ptr<TUi_Port> port);
