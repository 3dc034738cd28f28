#pragma once

// The desktop's handlers of the controls the screens build: they keep each visible control and
// its hidden data edit in step, serve the code/description pairs, colour panels and file-name
// edits of parameter panels, and forward the selection edits' events. The screen engine carries
// them (Attach_Ctrl_Handlers), and the builders hang them on what they make through the Ev_
// pointers.
//
// Every handler takes the control that raised the event, does nothing for a control of another
// class or without a partner, and reports what it raises with Show_Or_Log_Msg: no exception
// leaves it. A handler that writes a partner blocks the partner's signals while it writes, so
// the partner's own handler does not answer.

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TFrmManagScreen;

// The grid settings the grid layout dialog works on.
struct TGrid_Dialog_Values {
    int KindId = 0;
    int GRD_Color_Tbl = 0;
    QString Grd_Color_Fld;
    int Grd_Panel_Height = 0;
};

// What the design handlers reach of the open designer; the designer fills them while it can be
// opened. Empty ones do nothing (a dialog then counts as Cancel).
struct TDesign_Hooks {
    // The field layout dialog on a control, run modally: true when it ended with OK and changes.
    std::function<bool(QWidget* sender)> Field_Dialog;
    // The grid layout dialog on a grid or a design surface with the values, read back after it:
    // true when it ended with OK and changes.
    std::function<bool(QWidget* sender, TGrid_Dialog_Values& values)> Grid_Dialog;
    // The designer's change flag of the design running (details or grid).
    std::function<void()> Raise_Change;
    std::function<void()> Raise_Grid_Changes;
    std::function<void()> Raise_Detailes_Changes;
};
TDesign_Hooks& Design_Hooks();

class TCtrl_Handlers : public QObject {
    Q_OBJECT
public:
    explicit TCtrl_Handlers(QObject* owner = nullptr);
    // Clears the Ev_ handlers that carry this object.
    ~TCtrl_Handlers() override;

    // The colour dialog: the colour chosen, starting from the given one; an invalid colour
    // when it is cancelled. Starts as a QColorDialog.
    std::function<QColor(const QColor& initial)> Clg_Select_Color;
    // The open-file dialog, a new one each time: the full name of the chosen file, empty when
    // it is cancelled. Starts as a QFileDialog.
    std::function<QString()> Open_File_Dialog;

    // Fills the Ev_ handlers of the controls with this object's methods.
    void Publish();

    // Paired controls. Yes/no fields are written "T" or "F", dates and times as day numbers
    // with the time of day as fraction, colours as integers (red in the low byte).
    // Mouse up on a check box (its state) or a colour panel (the colour dialog; the chosen
    // colour goes to the panel and the partner's field).
    void MyMouseUp(QObject* Sender);
    // Exit from a check box: its state into the partner, only while the partner's dataset is
    // active and the partner is not read-only.
    void MyCheck_onexit(QObject* Sender);
    // Exit from a radio group: "T" for item 1, else "F" (no selection too).
    void MyOnExit(QObject* Sender);
    // Change of a hidden edit whose partner is a radio group or a check box: item 1, or
    // ticked, exactly when the text is "T".
    void XXX(QObject* Sender);
    // Change of a date or time picker: the whole day of a date picker, the time of day of a
    // time picker.
    void MyDate_Or_Time_Change(QObject* Sender);
    // The date-and-time control changed: its value.
    void MyDate_and_Time_Click(QObject* Sender);
    // Change of the hidden edit of a date control: the control shows the field (while the
    // dataset is active).
    void MyDBEdit_dtp_Change(QObject* Sender);
    // Exit from a masked edit: its text into the partner's field, with the dataset's
    // calculated-field handler detached while it is written.
    void My_MaskEditonchange(QObject* Sender);
    // Change of the hidden edit of a masked edit: the masked edit shows the field's text
    // without trailing blanks (while the dataset is active).
    void MyDbedit_maskEdit_change(QObject* Sender);

    // Parameter panels (controls not bound to data).
    // A code edit (TMyMe) or its description combo (TMyCB) changed: the other follows through
    // the combo's code list; a code or description not listed is reported and cleared.
    void MyOnChange(QObject* Sender);
    // Mouse up on a panel: the colour dialog; the chosen colour goes to the panel.
    void MyMouseUp2(QObject* Sender);
    // Double click on a file-name edit: the open-file dialog; the chosen file's full name goes
    // to the edit (a data edit writes its field). A read-only edit is left alone.
    void MyOnDblClick(QObject* Sender);

    // Selection edits.
    // Entering a TDbSelect: its statement becomes its template's lines joined into one, with
    // the references replaced from the current row of its dataset.
    void MyDbSelectEnter(QObject* Sender);
    void MyDbSelectDblClick(QObject* Sender);  // Db_Do_Select
    void MyDbSelectExit(QObject* Sender);      // Db_Do_Tran
    void MyDbSelectChange(QObject* Sender);    // Db_Do_Change
    void SelectDblClick(QObject* Sender);      // TSlctAdo::Do_Select
    void SelectExit(QObject* Sender);          // TSlctAdo::Do_Tran
    void Select1DblClick(QObject* Sender) { SelectDblClick(Sender); }
    void Select1Exit(QObject* Sender) { SelectExit(Sender); }

    // While the designer is open.
    // A click on a designed control: the field layout dialog; on a data grid, a design surface
    // or the panel grid being designed: the grid layout dialog (the panel grid's with its grid
    // kind and the grid settings, copied back into the globals however it ends). OK with
    // changes raises the designer's change flag.
    void YYY(QObject* Sender);
    // Mouse up on a lookup combo box: on to Ev_YYY.
    void MouseForDbLookup(QObject* Sender);
    // A cell of a designed grid clicked: YYY with the grid.
    void DBGrid1CellClick(QObject* Sender);
    // A control dropped on a design surface: the grid design, or the details design, changed.
    void DesignScrollBoxDockOver_Grid(QObject* Sender);
    void DesignScrollBoxDockOver_Detailes(QObject* Sender);
};

// Gives an engine its control handlers: a TCtrl_Handlers owned by the engine (the one it has
// already, if any), published. An engine made without the database connections gets none
// (null).
TCtrl_Handlers* Attach_Ctrl_Handlers(TFrmManagScreen& engine);
// The control handlers an engine carries; null when none.
TCtrl_Handlers* Ctrl_Handlers_Of(const TFrmManagScreen& engine);

// A factory of the screen engine whose every engine gets its control handlers; the desktop
// installs it in place of the service's factory.
using TScreen_Engine_Factory = std::function<std::unique_ptr<QObject>(QObject* owner)>;
TScreen_Engine_Factory With_Ctrl_Handlers(TScreen_Engine_Factory factory);
