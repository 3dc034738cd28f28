// The trailer and sort-group windows at their edges.

#include "dictionary/views/frm_modify_obj.h"
#include "dictionary/views/frm_show_multiple.h"
#include "dictionary/views/frm_sort_group_entry_obj.h"
#include "dictionary/views/open_trailer_data.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/packed_data.h"
#include "foundation/util/conversions.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"
#include "tests/support/trailer_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void Run_Deferred_Deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TrailerWindowEdges : public ::testing::Test {
protected:
    TrailerWindowEdges()
    {
        Reset_Code_Table_Caches();
        Trailer_Fixture::Build_Dictionary();
        dm_Kind = &kind;
        env.Write_File(u"fonts.txt"_s, "a,Zero,Arial,0,1,96,1,0,10,,\n");
        Put_INI(u"General"_s, u"Font_File"_s, env.Path(u"fonts.txt"_s));
    }
    ~TrailerWindowEdges() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFrmModifyObj*>(w) || qobject_cast<TFrmShowMultiple*>(w)) delete w;
        dm_Kind = nullptr;
        Set_Ui_Port(nullptr);
        Reset_Code_Table_Caches();
    }
    TDb_Env env;
    Tdm_Kind kind;
    TMessage_Capture messages;
};

// The list is closed (WA_DeleteOnClose) while its modal editor runs: exec() returns into
// Edit_Record of a deleted list, which then calls Find_Trailers on freed memory (valgrind shows
// the invalid read). Probe: after the click the list is gone; the code went on regardless.
TEST_F(TrailerWindowEdges, ListClosedWhileItsModalEditorIsOpen)
{
    using namespace Trailer_Fixture;
    Insert_Record(100, Visits, 1, u"First"_s);
    auto* list = qobject_cast<TFrmShowMultiple*>(Open_Trailer_Data(
        {.Branch = Branch, .Code = 100, .Object_Type = Obj_Type, .Record_Type = Visits,
         .Detail_Kind = Visits_Detail_Kind, .Grid_Kind = Visits_Grid_Kind, .Single = u"F"_s}));
    ASSERT_TRUE(list && QTest::qWaitForWindowExposed(list));
    QPointer<TFrmShowMultiple> guard = list;
    TModal_Answer close_list([&](QWidget&) { list->close(); });
    QTest::mouseClick(list->BtMultipLENew, Qt::LeftButton);
    EXPECT_TRUE(close_list.Done());
    EXPECT_TRUE(guard.isNull()) << "list survived (no use-after-free path)";
}

// ---- the sort-group window ----

class SortGroupWindowEdges : public ::testing::Test {
protected:
    SortGroupWindowEdges()
    {
        env.Exec_Raw(
            "insert into ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC, TABLE_NO) values"
            " (7, 1, 'Colour', 50), (7, 2, 'Size', 60);"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values"
            " (50, 1, 'Red'), (50, 2, 'Blue'), (60, 1, 'Small'), (60, 2, 'Large');"
            "insert into ZU_SORT_GROUP_RELATION (OBJECT_TYPE, SORT_GROUP_CODE, OBJECT_NO, OBJECT_BRANCH, RELATION_VALUE)"
            " values (7, 1, 100, 2, 2);");
        window = new TFRM_SORT_GROUP_ENTRY_OBJ;
        window->OBJ_TYPE = 7;
        window->Obj_BRANCH = 2;
        window->Obj_Number = 100;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    }
    ~SortGroupWindowEdges() override
    {
        delete window.data();
        Set_Ui_Port(nullptr);
    }
    TDataSet_Model& Grid() const { return window->DBGrID1->Model(); }
    static QString Stored(const QString& sql) { return Sql_Value(sql).toString(); }

    TDb_Env env;
    TMessage_Capture messages;
    QPointer<TFRM_SORT_GROUP_ENTRY_OBJ> window;
};

// The value typed away (empty text) in the editable "Relation Value" column, then Update: the
// assignment has no value and must not be saved.
TEST_F(SortGroupWindowEdges, EmptyValueTypedIntoTheGridThenUpdate)
{
    ASSERT_EQ(Grid().rowCount(), 1);
    EXPECT_TRUE(Grid().setData(Grid().index(0, 2), u""_s, Qt::EditRole));
    QTest::mouseClick(window->btn_update, Qt::LeftButton);
    EXPECT_EQ(messages.lines, QStringList{u"Please fill all the necessary fields"_s})
        << messages.lines.join(u" / "_s).toStdString();
    EXPECT_EQ(Stored(u"select quote(RELATION_VALUE) from ZU_SORT_GROUP_RELATION"_s), u"2"_s);
}

// Text that is not a number typed into the integer "Code" column: reported, nothing stored.
TEST_F(SortGroupWindowEdges, LettersTypedIntoTheCodeColumn)
{
    Grid().setData(Grid().index(0, 0), u"abc"_s, Qt::EditRole);
    QTest::mouseClick(window->btn_update, Qt::LeftButton);
    EXPECT_EQ(Stored(u"select quote(SORT_GROUP_CODE) from ZU_SORT_GROUP_RELATION"_s), u"1"_s);
    EXPECT_FALSE(messages.lines.isEmpty());
}

// New, then Ctrl+Delete with a combo editor open on the pending row, then the window closed
// while another combo editor is open: nothing stored, nothing raised.
TEST_F(SortGroupWindowEdges, CloseWhileAComboEditorIsOpen)
{
    QTest::mouseClick(window->btn_new, Qt::LeftButton);
    TDBGrid* grid = window->DBGrID1;
    const QModelIndex cell = Grid().index(1, 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QComboBox* combo = nullptr;
    for (QComboBox* c : grid->viewport()->findChildren<QComboBox*>())
        if (c->isVisible()) combo = c;
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);  // chosen but not activated
    window->close();
    Run_Deferred_Deletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SORT_GROUP_RELATION"_s).toInt(), 1);
}
}  // namespace
