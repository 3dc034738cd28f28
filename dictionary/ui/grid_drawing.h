#pragma once

// The screen engine's handlers of the table grids: cell colours of a table grid, the row
// colour and field frames of a panel grid, the sort by a clicked title, the designer key
// (Ctrl+D) and the renaming of a title while a grid is designed.
//
// The Ev_ handlers carry them with these arguments (sender: the grid):
//   Ev_MyDBGridDrawColumnCell   {view row, column, Cell_Colors_Arg(colors)}
//   Ev_DBGrid1TitleClick        {column}   (also what Ev_Tbl_Grid_TitleClick is set to)
//   Ev_DBGrid1KeyUp             {key, modifiers as an integer}

#include "foundation/widgets/data_controls.h"

#include <QDialog>
#include <QString>
#include <QVariant>

#include <functional>

class QLineEdit;
class QPainter;
class TDBCtrlGrid;
class TFrmManagScreen;
class TZU_PIC_BTN;

// The colours of a cell as the drawing handler's third argument, and back.
QVariant Cell_Colors_Arg(TCell_Colors& colors);
TCell_Colors* Cell_Colors_From(const QVariant& arg);

// Colours one cell of a table grid (view row, model column) by the colour rule of its field in
// the table object under the grid's Tag made positive: the line's colour as background with
// white text on dark colours and black on light ones; black on white when the line has no
// colour. A cell without a rule, or a grid without a table object, keeps the grid's colours.
// Lookups are reported in error-log mode and cached per row and rule until the rows change.
void MyDBGridDrawColumnCell(TDBGrid& grid, int row, int column, TCell_Colors& colors);
// Makes the grid's cell colours call the drawing handler published now (Ev_MyDBGridDrawColumnCell).
void Hook_Cell_Drawing(TDBGrid& grid);

// Paints one panel of a panel grid (its hook, OnPaintPanel): the row colour of the table object
// under the grid's Tag over the panel (button face when its line has no colour), then a
// 4-pixel frame around each shown data control whose field has a colour rule (white when its
// line has no colour). A grid without a table object paints nothing.
void MyDBCtrlGridPaintPanel(TDBCtrlGrid& grid, int index, QPainter& painter);

// Sorts the grid's query by a column: the query reopened with the ORDER BY of
// Sort_Grid_By_Column and the titles' markers. When that open fails the query is opened again
// on its former text and its rows sorted in memory by the column's field (prefix stripped), in
// the direction sort_desc holds after it is flipped; a field that cannot be sorted is reported.
void DBGrid1TitleClick(TDBGrid& grid, int column, bool& sort_desc);

// What the designer is opened with.
struct TDesign_Request {
    int TheTABLEID = 0;
    int Db_Id = 0;  // KINDID of the definition: its database
    QString Sql_text_for_design;
};
// Opens the screen designer modally on a table and frees it; installed by the designer.
using TDesigner_Factory = std::function<void(const TDesign_Request&)>;
// Installs the factory (empty: none); returns the one installed before.
TDesigner_Factory Set_Designer_Factory(TDesigner_Factory factory);

// Ctrl+D, exactly: asks whether to design the grid's table (user 0: the table number and the
// SQL text; another user only in the definition's design group) and on Yes, for a grid with a
// table object, clears Dm_Values->tbl_user, reads the kinds of dm_Kind again and opens the
// designer through the factory. Any other key does nothing.
void DBGrid1KeyUp(TDBGrid& grid, int key, Qt::KeyboardModifiers modifiers);

// Asks a new title for a column (Tfrm_get_col_title) and gives it to the column; Cancel keeps it.
void DBGrid1TitleClickfordesign(TDBGrid& grid, int column);

// The window that asks a column's new title.
class Tfrm_get_col_title : public QDialog {
public:
    explicit Tfrm_get_col_title(QWidget* owner = nullptr);

    QLineEdit* edt_new_title;
    TZU_PIC_BTN* btn_ok;
    TZU_PIC_BTN* btn_cancel;
    QString New_Title;

    void FormShow();        // the form set up, New_Title into the edit
    void btn_okClick();     // New_Title from the edit, closed
    void btn_cancelClick(); // closed, New_Title kept

protected:
    void showEvent(QShowEvent* event) override;
};

// Fills the grid Ev_ handlers with these, carried by the carrier object; the sort direction is
// the engine's FSortDesc (the process engine's when none is given).
void Publish_Grid_Handlers(QObject* carrier, TFrmManagScreen* engine);
