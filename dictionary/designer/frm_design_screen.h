#pragma once

// The screen designer: the grid, code-table lines and details of one table definition laid out
// again by dragging, the dialogs of a clicked control and snapping to a grid, then stored into
// ZUKNFLDDEF and ZUKIND. Opened modally by the design key of a table grid, one at a time.

#include "dictionary/rules/frm_design_screen_rules.h"
#include "dictionary/runtime/info_values.h"
#include "foundation/widgets/tform1.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QPushButton;
class QSpinBox;
class TDataSource;
class TDBGrid;
class TDRXQVQuery;
class TLabel;
class TPageControl;
class TPanel;
class TScrollBox;
class TZU_PIC_BTN;
class TDesign_Drag_Filter;

class TFrmDesignScreen : public Tform1 {
    Q_OBJECT
public:
    explicit TFrmDesignScreen(QWidget* parent = nullptr);
    ~TFrmDesignScreen() override;

    // Set by the caller before the window is shown.
    int TheTABLEID = 0;
    int Db_Id = 0;
    QString Sql_text_for_design;

    int Horizontal_Grid = 0;
    int Vertical_Grid = 0;
    bool Detailes_Mode = false;
    // The state, the change flags (Detailes_Changes, Grid_changes) and the buttons it enables.
    TDesigner_Model Model;

    TPanel* Pn_Buttons;
    TZU_PIC_BTN* BtDesign;
    TZU_PIC_BTN* BtDesignValues;
    TZU_PIC_BTN* BtDesignDetails;
    TZU_PIC_BTN* BtConfirmGrIDDesign;
    TZU_PIC_BTN* BtCancelGrIDDesign;
    TZU_PIC_BTN* BtConfirmDetailsDesign;
    TZU_PIC_BTN* BtCancelDesignUpdate;
    TZU_PIC_BTN* BtDragResize;
    TPanel* Pn_Griding;
    QSpinBox* UD_V_Grid;
    QSpinBox* UD_H_GRID;
    TLabel* Lb_V_Grid;
    TLabel* lb_H_Grid;
    TZU_PIC_BTN* Bt_Allign;
    QPushButton* Qbf_design;
    TZU_PIC_BTN* ZU_PIC_BTN1;

    TPanel* Main_Panel;
    TPanel* Pn1;
    TPanel* Pn2;
    TPanel* Pn3;
    TPageControl* MyPage;
    TPanel* MyCtrlGrid_To_Design;
    TPanel* Panel0;

    // The design query, its data source and the grid of a grid design; null before one.
    TDRXQVQuery* Design_Query() const { return design_query_.get(); }
    TDBGrid* Design_Grid() const;

    void FormShow();
    void FormActivate();
    void BtDesignClick();
    void BtDesignValuesClick();
    void BtDesignDetailsClick();
    void BtConfirmGrIDDesignClick();
    void BtCancelGrIDDesignClick();
    void BtConfirmDetailsDesignClick();
    void BtCancelDesignUpdateClick();
    void BtDragResizeClick();
    void Bt_AllignClick();
    // Every control of the container snapped to the steps; a step below 1 moves nothing.
    void Griding(QWidget* container);
    void Enable_Griding(bool enabled);
    void Do_Hide_All();
    // Stores every direct control of a design surface.
    void Save_Detail_Design(QWidget* surface);
    // What the store keeps of a control; empty for a class the designer does not store.
    std::optional<TCtrl_Design_Info> Get_Ctrl_Design_Info(QWidget* ctrl) const;

    // The design surfaces in use: the scroll boxes of the shown designs and, in a details
    // design, the panels of the extra pages.
    QList<QWidget*> Design_Surfaces() const;

    // Shown modally until it closes.
    void Show_Modal();

    // Binds the range button to the design query (type "T", the table id); installed by the
    // reports layer, empty: the button stays unbound.
    static std::function<void(QPushButton* button, TDRXQVQuery* query, const QString& type, int id)>& Qbf_Binder();

protected:
    void BTN_EXITClick() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Follow_Model();
    // Pn1 and Pn3 shown again; Pn3 stays hidden when it is empty and would cover the grid.
    void Show_Grid_Regions();
    void Clear_Region(QWidget* region);
    void Hook_Surfaces();
    void Apply_Design_Handlers(bool drag_mode);
    QWidget* First_Child(QWidget* w) const;
    QWidget* Page_Surface(int page) const;
    QWidget* Ctrl_Grid_Surface() const;
    void Free_Line_Lists();
    bool Panel_Grid_Type() const;

    std::unique_ptr<TDRXQVQuery> design_query_;
    std::unique_ptr<TDataSource> design_source_;
    QPointer<TDBGrid> design_grid_;
    std::unique_ptr<TInfo_List> code_list_;
    std::unique_ptr<TInfo_List> field_list_;
    TDesign_Drag_Filter* drag_filter_;
    QEventLoop* modal_loop_ = nullptr;
    bool shown_once_ = false;
};

// The designer while it is open; null otherwise.
extern QPointer<TFrmDesignScreen> FrmDesignScreen;

// Raises the designer's change flag of the design running: Detailes_Changes in a details
// design, Grid_changes otherwise. Nothing without a designer.
void Raise_Designer_Change();

// Opens the designer modally on the request and frees it, with the layout data module
// DM_TABLES made for the run; the factory the table grids' design key calls.
void Open_Designer(int table_id, int db_id, const QString& sql_text);
// Gives the design handlers of the controls (Design_Hooks) the designer's dialogs and flags.
void Install_Designer_Hooks();
// Install_Designer_Hooks, and Open_Designer as the grids' designer factory.
void Install_Designer_Factory();
