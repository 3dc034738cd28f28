/*
 * Drives the range window through two awkward cases: a number typed with a dot for thousands, and
 * a window that is freed while its own message box is up. The fixture loads the demo data and a
 * credit range, then installs a UI port that records each message text and afterwards runs
 * during_box_. The tests call the go button's handler directly and check the recorded texts and
 * what became of the window.
 */
#include "reports/ui/frm_select_range.h"

#include "foundation/log/ui_port.h"
#include "foundation/util/format_settings.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "tests/support/db_env.h"
#include "tests/support/recording_ui_port.h"

#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Range 5 of the customers: one credit line the user fills in.
const QString Credit_Range_Sql = uR"(
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER)
    VALUES ('T', 1101, 5, 'Credit', '', 0, 'F');
INSERT INTO ZU_QBF_FIELDS (QFF_TYPE, QFF_OBJ_NO, QFF_NO, QFF_FIELD_NO, QFF_FIELD_NAME, QFF_FIELD_LABEL,
    QFF_FIELDTYPE, QFF_DEF_MIN, QFF_DEF_MAX, QFF_OP1, QFF_OP2, QFF_LOGICAL_OP, QFF_GET_RNG, QFF_OR_AND) VALUES
    ('T', 1101, 5, 1, 'MAXIMUM_CREDIT', 'Credit', 2, '0', '99999', '>=', '<=', 'AND', 'T', 'F');
)"_s;

// A UI port that runs a step while its message box is up.
class TStep_Ui_Port : public TRecording_Ui_Port {
public:
    // The step is held by reference, so a test can fill during_box_ after SetUp has already
    // installed the port; the function object must therefore outlive the port.
    TStep_Ui_Port(QStringList& shown, std::function<void()>& step) : TRecording_Ui_Port(shown), step_(step) {}
    void Show_Message(const QString& text) override
    {
        TRecording_Ui_Port::Show_Message(text);
        if (step_) step_();
    }

private:
    std::function<void()>& step_;
};

class RangeWindowsEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        env.Exec_Raw(Credit_Range_Sql);
        old_port_ = Set_Ui_Port(std::make_unique<TStep_Ui_Port>(shown_, during_box_));
    }
    void TearDown() override
    {
        // The earlier port goes back before shown_ and during_box_ are destroyed, since the test
        // port refers to both.
        Set_Ui_Port(std::move(old_port_));
        // The separators are shared state, so a comma format set by one test would otherwise carry
        // over into the next.
        Reset_Format_Settings();
    }

    TFrm_Select_Range* Credit_Window()
    {
        auto* w = new TFrm_Select_Range();
        w->QBF_OBJ_No = 1101;
        w->QBF_TYPE = u"T"_s;
        w->Old_Selected_Range = 5;
        w->In_Show(w);
        return w;
    }

    TDb_Env env;
    QStringList shown_;
    std::function<void()> during_box_;

private:
    std::unique_ptr<TUi_Port> old_port_;
};

}  // namespace

TEST_F(RangeWindowsEdges, UnderTheCommaFormatATypedDotThousandsNumberIsRefusedNotReadAsADecimal)
{
    Format_Settings().DecimalSeparator = u',';
    Format_Settings().ThousandSeparator = u'.';
    std::unique_ptr<TFrm_Select_Range> w(Credit_Window());
    ASSERT_EQ(w->Range_Lines.size(), 1u);
    // The user means one thousand; reading it as 1 would filter the wrong customers.
    w->Range_Lines[0]->Ed_Min->setText(u"1.000"_s);

    w->Bt_GoClick(w->bt_go);

    EXPECT_FALSE(w->Qbf_was_activated) << w->Filter_Result.toStdString();
    EXPECT_FALSE(w->Filter_Result.contains(u"MAXIMUM_CREDIT>=1)"_s)) << w->Filter_Result.toStdString();
    EXPECT_EQ(shown_, QStringList{u"Invalid Number"_s});
}

TEST_F(RangeWindowsEdges, WindowFreedWhileTheInvalidNumberBoxIsUpIsNotTouchedAfterwards)
{
    TFrm_Select_Range* window = Credit_Window();
    // QPointer turns null when the window is deleted, so the last check reads no freed memory. A
    // unique_ptr here would delete the window a second time.
    QPointer<TFrm_Select_Range> w(window);
    ASSERT_EQ(window->Range_Lines.size(), 1u);
    window->Range_Lines[0]->Ed_Max->setText(u"12x"_s);
    // The owner closes and frees the window while the box is up.
    during_box_ = [&] { delete w.data(); };

    window->Bt_GoClick(window->bt_go);

    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(shown_, QStringList{u"Invalid Number"_s});
}
