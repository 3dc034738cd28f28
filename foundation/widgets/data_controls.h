#pragma once

// Data-aware controls over the system's query class: the data source that ties a dataset to
// its controls, the table model a grid shows, the grid and the field edit.

#include "foundation/db/query.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>

class QTimer;

#include <functional>
#include <vector>

// One dataset and the controls that show it.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr, TDRXQVQuery* data_set = nullptr);

    TDRXQVQuery* DataSet() const { return data_set_.data(); }
    void Set_DataSet(TDRXQVQuery* data_set);
    int Tag = 0;

signals:
    // The dataset was replaced by another one (or none).
    void DataSet_Changed();

private:
    QPointer<TDRXQVQuery> data_set_;
};

// One column of a grid.
struct TGrid_Column {
    QString FieldName;
    QString Title_Caption;   // empty: the field name
    int Width = 64;
    bool Visible = true;
    bool Read_Only = false;  // in a grid that edits: this column does not
};

// Colours of one cell, filled by a grid's drawing hook; invalid colours keep the defaults.
struct TCell_Colors {
    QColor Background;
    QColor Text;
};

// The rows of a data source's dataset in view order (filter and in-memory sort included), one
// column per grid column, as display texts. A row that was never current shows its calculated
// fields all the same (TDRXQVQuery::Row_Value). A pending new row (Insert) is a row of its own
// at its insert position, showing the values written into it. Of a dataset that reads its rows
// as they are needed (Open_Fetch_Rows) the rows read so far; fetchMore reads more.
class TDataSet_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSet_Model(QObject* owner = nullptr);

    void Set_DataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_.data(); }
    void Set_Columns(const std::vector<TGrid_Column>& columns);
    const std::vector<TGrid_Column>& Columns() const { return columns_; }
    // Fills the colours of a cell (0-based view row, grid column); empty: none.
    std::function<void(int row, int column, TCell_Colors& colors)> Cell_Colors;
    // Off: the cells of columns that are not read-only take editors. A typed text is written
    // into a database field of the row (made current, put into Edit); calculated and lookup
    // columns are written by their own editors. A value that does not convert is shown
    // (Show_Or_Log_Msg) and nothing is written.
    bool Read_Only = true;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // As data for each role, the colours of the cell asked for once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roles) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Rows fetchMore reads at a time.
    static constexpr int Fetch_Rows = 1000;

    // The text a cell shows ("" outside the rows or for a column without a field).
    QString Cell_Text(int row, int column) const;
    // The model row of the dataset's current row (the pending new row in Insert); -1 for none.
    int Current_Row() const;
    // The dataset's view row a model row shows; -1 for the pending new row or outside the rows.
    int View_Row(int row) const;

private:
    void Attach();
    void Reset();
    void Rows_Fetched();
    void Current_Row_Changed();
    void State_Changed();
    TDRXQVQuery* Query() const;
    // The cell's colours by Cell_Colors; false when it has none to give.
    bool Colors_Of(const QModelIndex& index, TCell_Colors& colors) const;

    QPointer<TDataSource> source_;
    QPointer<TDRXQVQuery> attached_;
    std::vector<TGrid_Column> columns_;
    bool inserting_ = false;  // a pending new row is shown
    int shown_ = 0;           // the dataset's view rows shown
};

// A grid over a data source. Its current row follows a click, and the dataset's moves move the
// selection. Rows its dataset has still to read come once it has painted, a part at each turn
// of the event loop, or when it scrolls to them. A cell of one line of text, without icon or
// focus, is drawn straight with the painter, as the style would draw it. The grid draws its
// solid lines between the cells itself (gridStyle stays Qt::NoPen; another style given to
// setGridStyle is drawn by the table view), and its tall vertical scroll bar in bands: the same
// pixels without the hand-over of long fills to Qt's thread pool.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    void Set_DataSource(TDataSource* source);
    TDataSource* DataSource() const { return model_->DataSource(); }
    TDataSet_Model& Model() const { return *model_; }

    // The columns: set them, then Apply_Columns (widths and visibility included).
    std::vector<TGrid_Column> Columns;
    void Apply_Columns();
    // The columns shown in their own order again, whatever the user moved in the header.
    void Reset_Column_Order();
    // The column (0-based) a field is shown in; -1 when none.
    int Column_Of_Field(const QString& field_name) const;

    int Tag = 0;
    bool Row_Select = false;       // the whole row is selected
    bool Title_Clicks = true;      // a title click raises Title_Click
    bool Tab_Between_Cells = false;  // Tab moves between cells instead of leaving the grid
    bool Read_Only = true;           // off: the cells edit the dataset (TDataSet_Model)
    void Apply_Options();

signals:
    void Title_Click(int column);
    void Cell_Click(int column);
    void Dbl_Click();
    void Key_Up(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow_Dataset();
    void Row_Chosen(const QModelIndex& current);
    void Fetch_When_Idle();
    void Paint_Grid_Lines(const QRegion& region);

    TDataSet_Model* model_;
    QTimer* idle_fetch_;
    bool following_ = false;
};

// An edit of one field of a data source's current row: it shows the field's text and writes a
// typed text back after putting the dataset into Edit, when the text reads whole in the field's
// class (field_text.h); one that does not ("12a5", "-") stays in the edit and the field keeps
// its value; it stays there also while other fields of the row are written or the dataset goes
// into Edit, until the row moves, the edit ends or its own field is written. Changed fires whenever its text changes, typed or taken from the row after a move
// or a written value.
class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    void Set_DataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_.data(); }
    void Set_DataField(const QString& field_name);
    const QString& DataField() const { return field_name_; }
    int Tag = 0;

    // The field of an open dataset the edit shows; null without one.
    TField* Bound_Field() const;
    // The text stands for a value of the field (empty: null); true without a field.
    bool Text_Reads() const;
    // The text is not what the field shows (typed but not written, or set in code).
    bool Text_Differs() const;
    // The text written into the field, the dataset put into Edit first; raises as
    // TField::SetAsString does.
    void Write_Text();

signals:
    void Changed();

private:
    void Attach();
    void Show_Field();
    // A change of the row that leaves this edit's field as it was: a typed text the field
    // does not hold stays.
    void Row_Touched();
    void Typed(const QString& text);
    TField* Field() const;

    QPointer<TDataSource> source_;
    QPointer<TDRXQVQuery> attached_;
    QString field_name_;
    bool writing_ = false;
    bool typed_unread_ = false;  // the text typed does not read and is not in the field
};

// Before a post: the data edits of the containers (at any depth) that are shown, writable and
// bound to a stored (not calculated) field of an open dataset, and whose text is not what their field shows. When one
// holds a text that does not read in its field's class, nothing is written: its page comes to
// the front, it takes the focus with its text selected, the message names the field and the
// text (Show_Or_Log_Msg), and the result is false. Otherwise each of them writes its text (an
// emptied edit writes null) and the result is true.
bool Commit_Data_Edits(const QList<QWidget*>& containers);
