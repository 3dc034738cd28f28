#pragma once

#include <QDialog>

class QTimer;
class TDataSource;
class TDBGrid;
class TDRXQVQuery;
class TPanel;
class TStatusBar;

// The window that shows the rows of a query for inspection: a grid over the data source DS,
// a bottom panel and a status bar whose date and time panels (hours and minutes) follow the
// clock on activation and every 6 s. A title click shows the field name of its column. The
// caller sets DS to the query and shows the window modally.
class TFrm_Dbg_Qry : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Dbg_Qry(QWidget* parent = nullptr);

    TPanel* Panel1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TPanel* Panel2 = nullptr;
    TPanel* Panel3 = nullptr;
    QTimer* Timer1 = nullptr;
    TDataSource* DS = nullptr;
    TDBGrid* DBGrid1 = nullptr;

    void FormActivate();
    void Timer1Timer();
    void DBGrid1TitleClick(int column);

protected:
    bool event(QEvent* event) override;

private:
    void Show_Clock();
    // One column per field of the dataset, as a grid without its own columns shows them.
    void Default_Columns();
};

// Shows a query in the debug window, modally (the query trace's window on the desktop).
void Show_Debug_Query_Window(TDRXQVQuery& query);
