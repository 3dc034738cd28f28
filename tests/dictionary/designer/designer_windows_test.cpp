// The designer's dialogs in the window tour, made on the demo database.

#include "app/tour/designer_windows.h"
#include "dictionary/designer/frm_get_size_font.h"
#include "dictionary/designer/frm_size_font.h"

#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"
#include "app/tour/window_registry.h"

#include "tests/support/demo_dictionary.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The members are built before the constructor's body runs, so the demo dictionary and the message
// capture are in place when the designer windows are registered. They are destroyed after the test
// body, and so after the dialog each test holds in its local unique_ptr.
class DesignerWindows : public ::testing::Test {
protected:
    DesignerWindows() { Register_Designer_Windows(); }

    TDemo_Dictionary demo;
    TMessage_Capture messages;
};

TEST_F(DesignerWindows, SizeFontShowsTheNameLabelOfTheCustomersDetails)
{
    ASSERT_TRUE(Registered_Windows().contains(u"size_font"_s));
    std::unique_ptr<QWidget> window = Make_Registered_Window(u"size_font"_s);
    auto* dialog = qobject_cast<TFrm_Get_Size_Font*>(window.get());
    ASSERT_NE(dialog, nullptr);
    // Asserted, not merely expected, because the lines below read the sender's name and width
    // through this pointer.
    ASSERT_NE(dialog->TheSender, nullptr);
    EXPECT_EQ(dialog->TheSender->objectName(), u"LB_1302X2"_s);
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(dialog->windowTitle(), u"Size & Font"_s);
    // Compared with the label's actual width instead of a fixed number, so the check holds
    // whatever size the demo layout gives it.
    EXPECT_EQ(dialog->EdtWIDth->text(), QString::number(dialog->TheSender->width()));
    EXPECT_TRUE(dialog->Edt_Label->isEnabled());
    EXPECT_FALSE(dialog->Edt_Label->text().isEmpty());
}

TEST_F(DesignerWindows, SizeColorShowsABottomAlignedGrid)
{
    std::unique_ptr<QWidget> window = Make_Registered_Window(u"size_color"_s);
    auto* dialog = qobject_cast<TFrmSizeFont*>(window.get());
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    // Delivers the events queued by show() before the fields are read.
    QApplication::processEvents();
    EXPECT_EQ(dialog->windowTitle(), u"Size & Color"_s);
    EXPECT_EQ(dialog->Target_Kind(), TSize_Target::Data_Grid);
    EXPECT_EQ(dialog->Cmb_Allign->currentText(), u"Al Bottom"_s);
    EXPECT_EQ(dialog->EdtTop->text(), u"99999"_s);
    EXPECT_EQ(dialog->EdtHeight->text(), u"120"_s);
}

}  // namespace
