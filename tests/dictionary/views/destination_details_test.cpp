// The entry panel of a line of the demo's dispatcher destinations (code table 3208), opened by
// the table view's Details: the code, the description and each field of the detail kind show
// the label their definition gives, whole and beside their edit.

#include "dictionary/metadata/dm_values.h"
#include "dictionary/views/frm_view_tbl.h"

#include "foundation/db/query.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/demo_view_env.h"
#include "tests/support/window_clicks.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class DestinationDetails : public ::testing::Test, public TDemo_View_Env {
protected:
    ~DestinationDetails() override { window.reset(); }

    std::unique_ptr<TFrm_View_Tbl> window;
};

TEST_F(DestinationDetails, EachFieldOfALineShowsTheLabelOfItsDefinitionWhole)
{
    window = std::make_unique<TFrm_View_Tbl>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->Question.Tbl_Def_No = 3208;
    window->show();
    QApplication::processEvents();
    ASSERT_TRUE(window->Qry_was_built);
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));
    window->Bt_Tran_DetailsClick();
    ASSERT_TRUE(window->pn_det->isVisible());
    QApplication::processEvents();
    // QV_WINDOW_PNG names a file for a picture of the window.
    if (const QString png = qEnvironmentVariable("QV_WINDOW_PNG"); !png.isEmpty()) window->grab().save(png);

    const struct {
        const char* label;
        const char* edit;
        QString caption;
        QString text;
    } cases[] = {
        {.label = "CLB_3208X0", .edit = "CVAL_3208X0", .caption = u"Code"_s, .text = u"2"_s},
        {.label = "DLB_3208X0", .edit = "DVAL_3208X0", .caption = u"DESCRIPTION"_s, .text = u"North desk"_s},
        {.label = "LB_3208X1", .edit = "VAL_3208X1", .caption = u"Plant"_s, .text = u"1"_s},
        {.label = "LB_3208X2", .edit = "VAL_3208X2", .caption = u"Master dispatcher"_s, .text = u"1"_s},
        {.label = "LB_3208X3", .edit = "VAL_3208X3", .caption = u"Zone"_s, .text = u"1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* label = window->Pn2->findChild<TLabel*>(QString::fromLatin1(c.label));
        auto* edit = window->Pn2->findChild<QLineEdit*>(QString::fromLatin1(c.edit));
        ASSERT_TRUE(label && edit);
        EXPECT_EQ(edit->text().trimmed(), c.text);
        EXPECT_EQ(label->Caption(), c.caption);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(Widget_Under(label), label);
        EXPECT_LE(label->sizeHint().width(), label->width());
        EXPECT_LE(label->sizeHint().height(), label->height());
        // On the edit's line, ending before it.
        EXPECT_LT(label->geometry().right(), edit->geometry().left());
        EXPECT_LT(std::abs(label->geometry().center().y() - edit->geometry().center().y()), edit->height() / 2);
    }
}

}  // namespace
