#include "debug_query_window.h"

#include "foundation/db/query.h"
#include "foundation/util/debug_services.h"

#include <QDesktopServices>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

void Install_Debug_Query_Window()
{
    Set_Debug_Query_Window_Hook([](TDRXQVQuery& query) {
        QDialog dlg;
        dlg.setObjectName(QStringLiteral("Frm_Dbg_Qry"));
        dlg.setWindowTitle(QStringLiteral("DB#%1").arg(query.GetDatabaseNumber()));
        auto* layout = new QVBoxLayout(&dlg);
        auto* text = new QLabel(query.SQL.Text(), &dlg);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
        auto* grid = new QTableWidget(&dlg);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->setColumnCount(query.FieldCount());
        grid->setHorizontalHeaderLabels(query.FieldNames());
        if (query.Active()) {
            const int keep = query.RecNo();
            grid->setRowCount(query.RecordCount());
            int row = 0;
            for (query.First(); !query.Eof(); query.Next(), ++row)
                for (int c = 0; c < query.FieldCount(); ++c)
                    grid->setItem(row, c, new QTableWidgetItem(query.Fields(c).AsString()));
            if (keep > 0) query.SetRecNo(keep);
        }
        layout->addWidget(grid);
        dlg.resize(800, 500);
        dlg.exec();
    });
}

void Install_Desktop_Open_Path()
{
    Set_Open_Path_Hook([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}
