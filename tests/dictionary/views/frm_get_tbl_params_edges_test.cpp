// The table parameter dialog at its edges: a hidden line whose default fails the check, the file
// chooser outliving its dialog, the dialog's owner going away while it is modal.

#include "dictionary/views/frm_get_tbl_params.h"

#include "dictionary/views/param_dialogs.h"
#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_env.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void Prompt(int table, int no, const QString& label, const QString& def, int type)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"insert into ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL, TBP_DEFAULT, TBP_PARAM_TYPE)"
                  " values (:T, :N, :L, :D, :TY)"_s);
    q.ParamByName(u"T"_s).SetAsInteger(table);
    q.ParamByName(u"N"_s).SetAsInteger(no);
    q.ParamByName(u"L"_s).SetAsString(label);
    q.ParamByName(u"D"_s).SetAsString(def);
    q.ParamByName(u"TY"_s).SetAsInteger(type);
    q.ExecSQL();
}

class TblParamsEdges : public ::testing::Test {
protected:
    TblParamsEdges()
    {
        TDictionary_Builder dict;
        dict.Table({.id = 70, .type = u"SQL TABLE"_s, .name = u"ZU_ORDERS"_s, .description = u"Orders"_s});
        dict.Table({.id = Tbl_Input_Masks, .detail_kind = 600})
            .Fields({{.id = 1, .name = u"MASK"_s, .type = 4, .from = 1, .size = 20},
                     {.id = 2, .name = u"PASSWORD"_s, .type = 9, .from = 21, .size = 1},
                     {.id = 3, .name = u"READ_ONLY"_s, .type = 9, .from = 22, .size = 1}});
        Insert_Code_Line(Tbl_Input_Masks, 3, u"Fixed"_s, Pack({{21, u"F"_s}, {22, u"T"_s}}));
    }
    ~TblParamsEdges() override { Set_Param_File_Dialog({}); }
    TDb_Env env;
};

// A READ_ONLY line is hidden and uses its default: its check is left to the statement, OK is not
// refused over a line the user cannot see.
TEST_F(TblParamsEdges, AHiddenLineWhoseDefaultFailsLeavesNoWayOut)
{
    Prompt(70, 0, u"Plant"_s, u"abc"_s, 30001);
    auto w = std::make_unique<TFrm_Get_Tbl_Params>();
    w->TblDEfId = 70;
    w->SqlText = u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s;
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->Param_Lines.size(), 1u);
    EXPECT_TRUE(w->Param_Lines[0]->Hidden);
    TMessage_Capture shown;
    QTest::mouseClick(w->Btn_Ok, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted) << shown.lines.join(u'|').toStdString();
    EXPECT_EQ(w->result_vars, QVariantList{u"abc"_s});
}

// The file chooser is a nested modal loop: when the dialog is released meanwhile, the chosen
// name must not be written into the freed edit.
TEST_F(TblParamsEdges, TheFileChooserOutlivingItsDialogWritesIntoNothing)
{
    Prompt(70, 0, u"File"_s, u"/in/old.txt"_s, 5);
    QPointer<TFrm_Get_Tbl_Params> w = new TFrm_Get_Tbl_Params;
    w->TblDEfId = 70;
    w->SqlText = u"select * from ZU_ORDERS where F = [&0]"_s;
    w->show();
    QApplication::processEvents();
    Set_Param_File_Dialog([](QWidget* parent, const QString&) {
        delete parent;  // the window goes while the chooser is open
        return u"/in/new.txt"_s;
    });
    QTest::mouseDClick(w->Param_Lines[0]->Ed_Val, Qt::LeftButton);
    EXPECT_TRUE(w.isNull());
}

// The dialog's owner (the active window) is closed away while the question is open.
TEST_F(TblParamsEdges, TheOwnerDeletedWhileModalAnswersCancel)
{
    Install_Desktop_Ui_Port();
    Install_Param_Dialogs();
    Prompt(70, 0, u"Plant"_s, u"1"_s, 1);
    auto* owner = new QWidget;
    owner->show();
    QApplication::setActiveWindow(owner);
    QApplication::processEvents();
    QPointer<QWidget> owner_alive(owner);
    TModal_Answer answer([&](QWidget& modal) {
        EXPECT_EQ(modal.parentWidget(), owner_alive.data());
        delete owner_alive.data();
    });
    QVariantList values{u"old"_s};
    bool ok = true;
    EXPECT_NO_THROW(ok = Current_Ui_Port().Ask_Tbl_Params(
                        {.TblDEfId = 70, .SqlText = u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s}, values));
    EXPECT_TRUE(answer.Done());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(values.isEmpty());
    Set_Tbl_Params_Dialog({});
    Set_Batch_Params_Dialog({});
    Set_Ui_Port(nullptr);
}

}  // namespace
