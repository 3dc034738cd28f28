#pragma once

// The sort-group window of one object: its assignments in an editable grid whose description
// columns choose the group and the value through combo editors, a navigator (first, prior,
// next, last, delete), New, Update and Exit, the object in Edit1 and the status clock.

#include "dictionary/rules/frm_sort_group_entry_obj_rules.h"

#include <QWidget>

class QEvent;
class QTimer;
class QToolButton;
class TDataSource;
class TDBGrid;
class QLineEdit;
class TLabel;
class TPanel;
class TStatusBar;
class TZU_PIC_BTN;

// Made with new, the object set in OBJ_TYPE, Obj_BRANCH and Obj_Number, then shown; several
// can be open at once. It deletes itself (and its sort-group module) when it closes.
class TFRM_SORT_GROUP_ENTRY_OBJ : public QWidget, public TSort_Group_Presenter {
    Q_OBJECT
public:
    explicit TFRM_SORT_GROUP_ENTRY_OBJ(QWidget* parent = nullptr);
    ~TFRM_SORT_GROUP_ENTRY_OBJ() override;

    TFRM_SORT_GROUP_ENTRY_OBJ* FRM_SORT_GROUP_ENTRY_OBJ = nullptr;  // the window itself

    TPanel* Pn_Top = nullptr;
    TLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TDataSource* Dtc_Sort = nullptr;
    TDBGrid* DBGrID1 = nullptr;
    TPanel* Pn_Buttons = nullptr;
    QWidget* DBNavigator1 = nullptr;
    QToolButton* Nav_First = nullptr;
    QToolButton* Nav_Prior = nullptr;
    QToolButton* Nav_Next = nullptr;
    QToolButton* Nav_Last = nullptr;
    QToolButton* Nav_Delete = nullptr;
    TZU_PIC_BTN* btn_new = nullptr;
    TZU_PIC_BTN* btn_update = nullptr;
    TZU_PIC_BTN* ZU_PIC_BTN1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Edit1 and the object's assignments.
    void FormShow();
    void FormActivate();
    void Timer1Timer();
    void FormResize();
    void Btn_NewClick();
    void Btn_UpdateClick();
    void ZU_PIC_BTN1Click();
    // The navigator's buttons follow where the assignments stand.
    void Update_Navigator();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
