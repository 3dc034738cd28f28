// The sort groups of the demo customer 100 on the demo database.

#include "dictionary/views/frm_sort_group_entry_obj.h"

#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Adds a second sort group to customer 100 through the entry window's grid, then checks the
// relation table with a separate query. Open_Combo makes a cell current, clicks and double-clicks
// it to start editing, and returns the visible combo or null; Pick takes that result and fails on
// null or an unlisted text. The group is picked before its value, and Update is pressed only after
// both.
QComboBox* Open_Combo(TDBGrid* grid, int row, int column)
{
    const QModelIndex cell = grid->Model().index(row, column);
    grid->setCurrentIndex(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    for (QComboBox* combo : grid->viewport()->findChildren<QComboBox*>())
        if (combo->isVisible()) return combo;
    return nullptr;
}

void Pick(QComboBox* combo, const QString& text)
{
    ASSERT_NE(combo, nullptr);
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so it is sent by hand.
    emit combo->activated(i);
}

TEST(CustomerSortGroups, ASectorChosenForCustomer100IsStoredBesideItsRegion)
{
    TDb_Env env;
    env.Exec_Raw(Demo_Sql());
    TMessage_Capture messages;
    QPointer<TFRM_SORT_GROUP_ENTRY_OBJ> w = new TFRM_SORT_GROUP_ENTRY_OBJ;
    w->OBJ_TYPE = 12;
    w->Obj_BRANCH = 0;
    w->Obj_Number = 100;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    TDataSet_Model& grid = w->DBGrID1->Model();
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.Cell_Text(0, 1), u"Region"_s);
    EXPECT_EQ(grid.Cell_Text(0, 3), u"North"_s);

    QTest::mouseClick(w->btn_new, Qt::LeftButton);
    ASSERT_EQ(grid.rowCount(), 2);
    // The new row may come first or last; the empty first column tells which.
    const int added = grid.Cell_Text(0, 0).isEmpty() ? 0 : 1;
    Pick(Open_Combo(w->DBGrID1, added, 1), u"Sector"_s);
    Pick(Open_Combo(w->DBGrID1, added, 3), u"Roads"_s);
    QTest::mouseClick(w->btn_update, Qt::LeftButton);

    TDRXQVQuery q;
    q.SQL.SetText(u"select SORT_GROUP_CODE, RELATION_VALUE from ZU_SORT_GROUP_RELATION"
                  " where OBJECT_TYPE = 12 and OBJECT_NO = 100 and OBJECT_BRANCH = 0 order by SORT_GROUP_CODE"_s);
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << q.FieldByName(u"SORT_GROUP_CODE"_s).AsString() + u'=' + q.FieldByName(u"RELATION_VALUE"_s).AsString();
    // Each entry is group=value: the Region row seen at the start is 1=1, the added Sector with
    // Roads is 2=2.
    EXPECT_EQ(rows, (QStringList{u"1=1"_s, u"2=2"_s}));
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
    delete w.data();
}

}  // namespace
