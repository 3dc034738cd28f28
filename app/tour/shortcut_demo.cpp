/*
 * A small form with two picture buttons and a click counter, and the shortcut designer filled from
 * one of them. The form goes through the usual form setup, and the designer gets the button, the
 * names of form and button, and the binding found under those names. The object names are
 * therefore the key to the binding and must stay as they are.
 */
#include "app/tour/shortcut_demo.h"

#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/tform1.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "reports/shortcuts/shortcut_bindings.h"
#include "reports/ui/frm_shortcuts.h"

using namespace Qt::StringLiterals;

namespace {

class TFrm_Demo : public Tform1 {
public:
    TFrm_Demo()
    {
        setObjectName(u"FrmDemo"_s);
        setWindowTitle(u"Shortcut demo"_s);
        resize(420, 220);
        Lb_Saved = new TLabel(u"Saved 0 times"_s, Panel1);
        Lb_Saved->setObjectName(u"Lb_Saved"_s);
        Lb_Saved->move(16, 16);
        Bt_Save = Add_Button(u"Bt_Save"_s, u"save"_s, false, u"Save"_s, 8);
        // Counts before it writes, so the first click shows "Saved 1 times".
        Bt_Save->OnClick = [this](QObject*) { Lb_Saved->setText(u"Saved "_s + QString::number(++saved_) + u" times"_s); };
        Add_Button(u"Bt_New"_s, u"new"_s, true, QString(), 90);
    }

    TLabel* Lb_Saved = nullptr;
    TZU_PIC_BTN* Bt_Save = nullptr;

protected:
    void BTN_EXITClick() override { close(); }

private:
    TZU_PIC_BTN* Add_Button(const QString& name, const QString& kind, bool standard, const QString& caption, int left)
    {
        auto* button = new TZU_PIC_BTN(Panel2);
        button->setObjectName(name);
        button->Btn_Kind = kind;
        button->BTN_STANDART = standard;
        button->setText(caption);
        button->move(left, 8);
        return button;
    }

    int saved_ = 0;
};

}  // namespace

std::unique_ptr<QWidget> Make_Shortcut_Demo_Form()
{
    auto form = std::make_unique<TFrm_Demo>();
    Setup_Form_Safe(form.get());
    return form;
}

std::unique_ptr<QWidget> Make_Shortcut_Design_Demo()
{
    auto dialog = std::make_unique<Tfrm_design_Shortcut>();
    // The demo form is destroyed when this function returns, before the dialog is ever used, so
    // the button is there for the Fill call only.
    const std::unique_ptr<QWidget> demo = Make_Shortcut_Demo_Form();
    const auto* button = demo->findChild<TZU_PIC_BTN*>(u"Bt_Save"_s);
    // The lookup and the dialog are given the same two names, "FrmDemo" and "Bt_Save", so what is
    // shown and what is edited is one binding.
    dialog->Fill(button, demo->objectName(), u"Bt_Save"_s, Find_Shortcut(demo->objectName(), u"Bt_Save"_s));
    return dialog;
}
