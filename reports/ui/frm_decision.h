#pragma once

#include "reports/pivot/pivot.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QTableView;
class QTimer;
class TDRXQVQuery;
class TPanel;
class TStatusBar;
class TZU_PIC_BTN;

// A pivot as a table: first the row dimensions' values (one column "Total" marks the total
// row when there is no row dimension), then per column combination and the total column one
// column for each summary. The last row is the total row.
class TPivot_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void Set_Pivot(TPivot pivot);
    void Clear();
    const std::optional<TPivot>& Pivot() const { return pivot_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int Key_Columns() const;
    std::optional<TPivot> pivot_;
};

// The arrangement of a decision window: the dimension fields checked for the rows and for the
// columns (in field order) and one summary.
class TDecision_Dialog : public QDialog {
    Q_OBJECT
public:
    TDecision_Dialog(const TPivot_Source& source, const TPivot_Layout& current, QWidget* parent = nullptr);

    QListWidget* Lst_Rows = nullptr;
    QListWidget* Lst_Columns = nullptr;
    QComboBox* Cmb_Summary = nullptr;

    TPivot_Layout Layout() const;

private:
    std::vector<TPivot_Summary> summaries_;
};

// The decision window over the rows of Qry_desicion: "Activate" reopens the query and builds
// the pivot in the grid; Btn_Dialog chooses its rows, columns and summary. A pivot that cannot
// be built (too large, a field the query no longer has) is a message and leaves the grid empty.
class TFrm_Decision : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Decision(QWidget* parent = nullptr);

    TDRXQVQuery* Qry_desicion = nullptr;
    QLabel* DecisionPivot1 = nullptr;  // the arrangement in words
    QTableView* DecisionGrid1 = nullptr;
    TPivot_Model* Pivot_Model = nullptr;
    TPanel* Panel1 = nullptr;
    TZU_PIC_BTN* Btn_Activate = nullptr;
    TZU_PIC_BTN* Btn_Dialog = nullptr;
    TZU_PIC_BTN* ZU_PIC_BTN1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The arrangement the next build uses; until one is set, the query's default one.
    const std::optional<TPivot_Layout>& Layout() const { return layout_; }
    void Set_Layout(const TPivot_Layout& layout);

    void Btn_ActivateClick();
    void Btn_DialogClick();
    void ZU_PIC_BTN1Click();
    void FormActivate();
    void Timer1Timer();

protected:
    bool event(QEvent* event) override;

private:
    // The pivot of the open query's rows; a failure is a message and no grid.
    void Build();
    void Show_Layout(const TPivot_Source& source, const TPivot_Layout& layout);

    std::optional<TPivot_Layout> layout_;
};

// Shows the decision window modally over the rows of a query: its SQL and database number are
// read again by the window's own query.
void Show_Decision_Window(const TDRXQVQuery& rep_qry);
