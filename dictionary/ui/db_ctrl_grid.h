#pragma once

// A panel grid: one panel per row of its data source's dataset, RowCount panels of PanelHeight
// from the top. The controls are built once, on the template panel (Panel()); the panel sits
// on the current row with its controls live, and the other rows are painted with the same
// controls showing that row's values.

#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include <QFrame>
#include <QPointer>
#include <QRect>

#include <functional>

class QPainter;
class TDBCtrlGrid;

// The template panel of a panel grid: the parent of the controls of a row.
class TDBCtrlPanel : public TPanel {
    Q_OBJECT
public:
    explicit TDBCtrlPanel(TDBCtrlGrid* grid);
    TDBCtrlGrid* Grid() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TDBCtrlGrid : public QFrame {
    Q_OBJECT
public:
    explicit TDBCtrlGrid(QWidget* parent = nullptr);

    // A freed source leaves the grid without one: it paints no row then.
    void Set_DataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_.data(); }

    // At least 1 each; the grid's own size does not follow them.
    int RowCount() const { return row_count_; }
    void Set_RowCount(int rows);
    int PanelHeight() const { return panel_height_; }
    void Set_PanelHeight(int height);

    TDBCtrlPanel* Panel() const { return panel_; }
    // The screen row of the live panel: the current row's (0 without rows).
    int PanelIndex() const;
    // The view row (0-based) shown in screen row 0.
    int Top_Row() const { return top_row_; }
    // Screen row index in grid coordinates: as wide as the grid, PanelHeight high.
    QRect Panel_Rect(int index) const;
    // The view row whose panel is being painted (the current row's for the live panel); -1
    // outside a paint. A paint hook reads that row's fields with TDRXQVQuery::Row_Value.
    int Painting_Row() const { return painting_row_; }

    // Called for every panel painted, before its controls: the grid, the screen row, and a
    // painter whose origin is the panel's top-left corner. What it raises is reported.
    std::function<void(TDBCtrlGrid& grid, int index, QPainter& painter)> OnPaintPanel;
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class TDBCtrlPanel;
    TDRXQVQuery* Query() const;
    int Current_Row() const;  // view row of the current record, -1 without one
    void Attach();
    void Sync();
    void Paint_Panel_Hook(int index, QPainter& painter);
    void Paint_Row(QPainter& painter, int index, int view_row);
    void Choose_Row(int view_row);

    TDBCtrlPanel* panel_;
    QPointer<TDataSource> source_;
    QPointer<TDRXQVQuery> attached_;
    int row_count_ = 3;
    int panel_height_ = 72;
    int top_row_ = 0;
    int painting_row_ = -1;
    int painting_index_ = -1;
};
