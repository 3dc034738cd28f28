#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/open_datasets.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/db_select.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Code_Sql = u"select LINEID as CODE, DESCRIPTION from ZUVALUES where TABLEID=3208"_s;

// The demo code table 3208, F4 as the selection key, and a shown form holding a selection edit,
// a data-aware selection edit bound to an order row, their labels and a plain edit to move the
// focus to.
class SelectionEdits : public ::testing::Test {
protected:
    explicit SelectionEdits(const QByteArray& general = "EMPTY_SELECT=(none)\nSelect_Key=F4\n") : env(TDb_Path::Native, general)
    {
        env.Exec_Raw(Demo_Sql());
        env.Exec_Raw(u"create table T_ORDERS (ID INTEGER PRIMARY KEY, PLANT INTEGER);"
                     "insert into T_ORDERS (ID, PLANT) values (1, 3);"_s);
        Load_Ui_Settings_Once();
        orders.Name = u"Orders"_s;
        orders.RequestLive = true;
        orders.SQL.SetText(u"select ID, PLANT from T_ORDERS"_s);
        orders.Open();
        source.Set_DataSet(&orders);
        Build_Form();
    }
    ~SelectionEdits() override
    {
        Set_Message_Box_Hook({});
        Reset_Ui_Settings();
    }

    void Build_Form()
    {
        form = std::make_unique<QWidget>();
        form->resize(400, 200);
        slct_label = new TLabel(form.get());
        slct_label->move(200, 20);
        slct = new TSlctAdo(form.get(), slct_label);
        slct->setObjectName(u"Ed_Code"_s);
        slct->setGeometry(20, 20, 80, 21);
        slct->Sel_Sql = {Code_Sql};
        slct->Loc_Sql = u"and LINEID="_s;
        slct->Sel_Code_FNAME = u"CODE"_s;
        slct->Sel_Desc_FNAME = u"DESCRIPTION"_s;

        db_label = new TLabel(form.get());
        db_label->move(200, 60);
        db = new TDbSelect(form.get());
        db->setObjectName(u"EdPlant"_s);
        db->setGeometry(20, 60, 80, 21);
        db->Set_DataSource(&source);
        db->Set_DataField(u"PLANT"_s);
        db->Dbsel_Label = db_label;
        db->Set_DbSel_Sql({Code_Sql});
        db->DbSel_Loc_Sql = u"and LINEID="_s;
        db->DbSel_DATAbaseNAME = u"vorndb"_s;
        db->DbSel_Code_FNAME = u"CODE"_s;
        db->DbSel_Desc_FNAME = u"DESCRIPTION"_s;

        other = new QLineEdit(form.get());
        other->setGeometry(20, 100, 80, 21);
    }

    void Show_Focused(QWidget* w)
    {
        form->show();
        form->activateWindow();
        w->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
    }

    TDb_Env env;
    TDRXQVQuery orders;
    TDataSource source;
    std::unique_ptr<QWidget> form;
    TLabel* slct_label = nullptr;
    TSlctAdo* slct = nullptr;
    TLabel* db_label = nullptr;
    TDbSelect* db = nullptr;
    QLineEdit* other = nullptr;
};

class SelectionEditsLowerKey : public SelectionEdits {
protected:
    SelectionEditsLowerKey() : SelectionEdits("Select_Key=f4\n") {}
};

}  // namespace

// Another window taking the focus (a message box, the user switching to another window) is not
// the user leaving the edit: its typed code is not looked up and reported.
TEST_F(SelectionEdits, AnotherWindowTakingTheFocusDoesNotTranslateTheCodeOfEitherSelectionEdit)
{
    slct->OnExit = [this](QObject* sender) { slct->Do_Tran(sender); };
    db->OnExit = [this](QObject* sender) { Run_Guarded([&] { db->Db_Do_Tran(sender); }); };
    QStringList shown;
    Set_Message_Box_Hook([&](const QString& text) { shown << text; });
    struct TCase {
        const char* name;
        QLineEdit* edit;
    };
    const TCase cases[] = {{.name = "selection edit", .edit = slct}, {.name = "data-aware selection edit", .edit = db}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Show_Focused(c.edit);
        c.edit->clear();
        QTest::keyClicks(c.edit, "77");
        shown.clear();
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QApplication::processEvents();
        ASSERT_FALSE(form->isActiveWindow());
        EXPECT_EQ(shown, QStringList());
    }
}

// GENERAL/Select_Key is one setting for both selection edits: the same value opens both or
// neither.
TEST_F(SelectionEditsLowerKey, BothSelectionEditsReadTheSelectionKeyAlike)
{
    int slct_opened = 0;
    int db_opened = 0;
    slct->OnDblClick = [&](QObject*) { ++slct_opened; };
    db->OnDblClick = [&](QObject*) { ++db_opened; };
    QTest::keyClick(slct, Qt::Key_F4);
    QTest::keyClick(db, Qt::Key_F4);
    EXPECT_EQ(slct_opened, db_opened) << "the selection edit opened " << slct_opened << " times, the data edit "
                                      << db_opened;
}

// A handler that raises is reported; nothing leaves the control's event handler.
TEST_F(SelectionEdits, AHandlerThatRaisesLeavesNoExceptionInTheEventLoop)
{
    QStringList shown;
    Set_Message_Box_Hook([&](const QString& text) { shown << text; });
    const auto raise = [](QObject*) { throw EDrxError(u"handler failed"_s); };
    auto* button = new TZU_PIC_BTN(form.get());
    button->setFocusPolicy(Qt::NoFocus);  // its click must not also leave the edit
    button->OnClick = raise;
    slct->OnClick = raise;
    slct->OnDblClick = raise;
    slct->OnKeyUp = [](QObject*, int, Qt::KeyboardModifiers) { throw EDrxError(u"handler failed"_s); };
    slct->OnExit = raise;
    Show_Focused(slct);
    struct TCase {
        const char* name;
        std::function<void()> act;
    };
    const TCase cases[] = {
        {.name = "edit key up", .act = [&] { QTest::keyClick(slct, Qt::Key_A); }},
        {.name = "button click", .act = [&] { QTest::mouseClick(button, Qt::LeftButton); }},
        {.name = "edit click", .act = [&] { QTest::mouseClick(slct, Qt::LeftButton); }},
        {.name = "edit double click", .act = [&] { QTest::mouseDClick(slct, Qt::LeftButton); }},
        {.name = "edit left", .act = [&] { other->setFocus(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        EXPECT_NO_THROW(c.act());
        EXPECT_EQ(shown, QStringList{u"handler failed"_s});
    }
}

// An object built in bytes of the test's own, so that what its destruction leaves behind is
// known: zeros, which no use of a deleted widget gets past.
template <typename T>
class TIn_Place {
public:
    template <typename... Args>
    T* Make(Args&&... args)
    {
        return new (bytes_) T(std::forward<Args>(args)...);
    }
    void Destroy()
    {
        std::launder(reinterpret_cast<T*>(bytes_))->~T();
        std::memset(bytes_, 0, sizeof bytes_);
    }

private:
    alignas(T) unsigned char bytes_[sizeof(T)];
};

// The screen that holds a selection edit may go while the edit's list is open (a timer job
// closes its window, say): the answer of the list then goes nowhere. Run apart, as touching the
// deleted edit ends the process.
TEST_F(SelectionEdits, AnEditDeletedWhileItsListIsOpenIsNotTouchedWhenTheListCloses)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TIn_Place<TSlctAdo> slct_place;
    TIn_Place<TDbSelect> db_place;
    struct TCase {
        const char* name;
        std::function<void()> open;
        std::function<void()> destroy;
    };
    const TCase cases[] = {
        {.name = "selection edit",
         .open =
             [&] {
                 TSlctAdo* e = slct_place.Make(form.get(), slct_label);
                 e->Sel_Sql = slct->Sel_Sql;
                 e->Loc_Sql = slct->Loc_Sql;
                 e->Sel_Code_FNAME = slct->Sel_Code_FNAME;
                 e->Sel_Desc_FNAME = slct->Sel_Desc_FNAME;
                 e->Do_Select(e);
             },
         .destroy = [&] { slct_place.Destroy(); }},
        {.name = "data-aware selection edit",
         .open =
             [&] {
                 TDbSelect* e = db_place.Make(form.get());
                 e->Set_DataSource(&source);
                 e->Set_DataField(u"PLANT"_s);
                 e->Dbsel_Label = db_label;
                 e->Set_DbSel_Sql(db->DbSel_Sql());
                 e->DbSel_Loc_Sql = db->DbSel_Loc_Sql;
                 e->DbSel_DATAbaseNAME = db->DbSel_DATAbaseNAME;
                 e->DbSel_Code_FNAME = db->DbSel_Code_FNAME;
                 e->DbSel_Desc_FNAME = db->DbSel_Desc_FNAME;
                 e->Db_Do_Select(e);
             },
         .destroy = [&] { db_place.Destroy(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                TModal_Answer answer([&](QWidget& dialog) {
                    c.destroy();
                    QMetaObject::invokeMethod(&dialog, "accept");
                });
                c.open();
                std::_Exit(answer.Done() ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A client-aligned grid whose form is dragged narrower than the grid's margin and wide again
// shows its columns again.
TEST(GridFit, AGridSqueezedToNothingGetsItsColumnsBackWhenItsFormWidens)
{
    QWidget form;
    form.resize(480, 300);
    auto* grid = new TDBGrid(&form);
    Set_Align(grid, TAlign::alClient);
    grid->Columns = {{.FieldName = u"CODE"_s, .Title_Caption = {}, .Width = 100}, {.FieldName = u"DESCRIPTION"_s, .Title_Caption = {}, .Width = 100}};
    grid->Apply_Columns();
    form.resize(30, 300);
    Align_Child_Controls(&form);
    form.resize(480, 300);
    Align_Child_Controls(&form);
    EXPECT_GT(grid->Columns[0].Width, 0);
    EXPECT_EQ(grid->Columns[0].Width, grid->Columns[1].Width);
}
