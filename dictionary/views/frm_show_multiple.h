#pragma once

// The records of one trailer record type ("DATA"): the grid of the type's grid kind, "New" and
// "Update" through the editing window, "Delete" after a confirmation, "Close".

#include "dictionary/rules/trailer_windows_rules.h"

#include <QWidget>

#include <memory>

class QEvent;
class TDataSource;
class TDBGrid;
class TPanel;
class TZU_PIC_BTN;

// Made with new over the query module (params set), which it owns; shown (not modal). It
// releases itself when it closes.
class TFrmShowMultiple : public QWidget, public TTrailer_List_Presenter {
    Q_OBJECT
public:
    explicit TFrmShowMultiple(std::unique_ptr<TDm_QryTrlr> qry_trlr, QWidget* parent = nullptr);
    ~TFrmShowMultiple() override;

    TDataSource* SrcQryTrlr = nullptr;
    TDBGrid* DgTrlr = nullptr;
    TPanel* MainPanel = nullptr;  // the buttons
    TPanel* AddPanel = nullptr;
    TZU_PIC_BTN* BtMultipLENew = nullptr;
    TZU_PIC_BTN* BtMultipleUpdate = nullptr;
    TZU_PIC_BTN* BtDelMultiple = nullptr;
    TZU_PIC_BTN* BtClose = nullptr;

    // The grid kind's geometry on the window, AddPanel and DgTrlr; the list plan's columns.
    void ViewTrailers();
    // The editing window, modal, on a new record or on the current one; the list read again.
    void BtMultipLENewClick();
    void BtMultipleUpdateClick();
    void BtDelMultipleClick();
    void BtCloseClick();

protected:
    bool event(QEvent* event) override;

private:
    void Edit_Record(const TTrailer_Record& record);
};
