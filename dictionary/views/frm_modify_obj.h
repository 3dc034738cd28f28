#pragma once

// The editing window of one trailer record ("Modify DATA"): the record number and the fields
// of the record type's detail kind; "Save" writes the record, "Cancel" leaves it. Each window
// edits its own record.

#include "dictionary/rules/trailer_windows_rules.h"

#include <QDialog>

class QEvent;
class TPanel;
class TScrollBox;
class TZU_PIC_BTN;

// Made with new for the query module's params and the record as read (number 0 and no data
// for a new one); with destroy_dm_trlr it owns the module. Shown modally (exec) or not; it
// releases itself when it closes, so read nothing from it afterwards.
class TFrmModifyObj : public QDialog, public TTrailer_Editor {
    Q_OBJECT
public:
    TFrmModifyObj(TDm_QryTrlr* qry_trlr, bool destroy_dm_trlr, const TTrailer_Record& record,
                  QWidget* parent = nullptr);
    ~TFrmModifyObj() override;

    TPanel* PnCode = nullptr;           // the record number
    TPanel* PnDATA = nullptr;
    TScrollBox* PnInputDATA = nullptr;  // the fields
    TPanel* Pn_Buttons = nullptr;
    TZU_PIC_BTN* BtSave = nullptr;
    TZU_PIC_BTN* BtCancel = nullptr;

    // The reading direction of Tbl_View_ID, the detail kind's geometry and its controls
    // filled from the record.
    void FormShow();
    // Saves; the window closes unless the save was refused or failed (then it says why).
    void BtSaveClick();
    void BtCancelClick();

protected:
    bool event(QEvent* event) override;
};
