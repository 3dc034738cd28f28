#pragma once

// The record types of one object (TFRM_DATA): its input definitions with MAIN_CODE 0 in a
// grid; "Update" opens the trailer windows of the chosen type. Without record types the window
// says so and closes itself at the next tick of its timer.

#include "dictionary/rules/trailer_windows_rules.h"

#include <QWidget>

class QCloseEvent;
class QEvent;
class QLineEdit;
class QTimer;
class TDBGrid;
class TDataSource;
class TDm_Trailers;
class TStatusBar;
class TZU_PIC_BTN;

// Made with new, configured through Obj_TYPE, Obj_BRANCH, Obj_number and Tbl_View_ID, then
// shown (not modal). It releases itself when it closes.
class TFRM_DATA : public QWidget, public TTrailer_Types_Presenter {
    Q_OBJECT
public:
    explicit TFRM_DATA(QWidget* parent = nullptr);
    ~TFRM_DATA() override;

    TDm_Trailers* DM_TRAILERS = nullptr;  // made on show, owned by the window

    TDataSource* Src_DATA = nullptr;
    TDBGrid* DBGrID1 = nullptr;  // over Qry_DATA: its DESCPRIPTION column
    QLineEdit* Edit1 = nullptr;  // the object
    TZU_PIC_BTN* btn_update = nullptr;
    TZU_PIC_BTN* ZU_PIC_BTN1 = nullptr;  // Exit
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The object into Edit1, the record types read; without one the message and the close at
    // the next tick.
    void FormShow();
    // The date and time panels of the status bar; closes the window once no_records_found.
    void Timer1Timer();
    void FormActivate();
    // The trailer windows of the current record type (Open_Trailer_Data).
    void btn_updateClick();
    void ZU_PIC_BTN1Click();
    void BBtnClick();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
