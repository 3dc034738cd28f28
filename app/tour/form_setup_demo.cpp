/*
 * Makes a base window with sample controls and runs the form setup on it under a small built-in
 * Hebrew dictionary. The dictionary, the direction and the display factor are globals, so
 * TDemo_Ui_Settings swaps them in for the time of the setup and puts the former values back
 * afterwards. The form is constructed before the swap, with its captions in English and its layout
 * left to right, and the setup then works on the finished controls.
 */
#include "app/tour/form_setup_demo.h"

#include "foundation/db/query.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/tform1.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// A right-to-left dictionary: its name begins with "H".
const QString Demo_Dictionary_Name = u"HDEMO_FORMS.TXT"_s;
// One "KEY==translation" pair a line, the keys in capitals. The text is UTF-8, hence the fromUtf8
// where the lines are parsed.
const char* const Demo_Dictionary[] = {
    "CUSTOMER==לקוח",
    "PHONE==טלפון",
    "ACTIVE CUSTOMER==לקוח פעיל",
    "CODE==קוד",
    "NAME==שם",
    "NEW==חדש",
    "SAVE==שמירה",
    "R_ARROW==הקודם",
    "EXIT==יציאה",
};
constexpr double Demo_Display_Factor = 0.8;

// The interface settings of the demo dictionary while it lives; those of before come back after.
class TDemo_Ui_Settings {
public:
    // The initializer list copies the globals before the body changes any of them. Moving a copy
    // below Reset_Ui_Settings would save the cleared value and lose the user's.
    TDemo_Ui_Settings()
        : keys_(Trans_Keys), values_(Trans_Values), save_new_word_(Save_New_Word),
          save_new_gen_word_(Save_New_Gen_Word), rtl_mode_(Rtl_Mode), pic_dir_(Pic_Dir),
          display_factor_(Display_Factor), keyboard_lang_(Keyboard_Lang), loaded_(Ui_Settings_Loaded)
    {
        for (int i = 0; i < 11; ++i) masks_[i] = Input_Mask_Defs[i];
        // Clears the words loaded earlier, so that the form is translated from the demo's lines
        // alone.
        Reset_Ui_Settings();
        for (const char* line : Demo_Dictionary) Parse_Trans_Line(QString::fromUtf8(line), Trans_Keys, Trans_Values);
        // True here, as the demo's name starts with "H"; a name with another first letter would
        // leave the form left to right.
        Rtl_Mode = Demo_Dictionary_Name.startsWith(u'H');
        Display_Factor = Demo_Display_Factor;
        // The picture directory is the one setting carried over from before, put back after the
        // reset because the demo brings no pictures of its own.
        Pic_Dir = pic_dir_;
        // Set by hand, since these settings come from the array above and not from a dictionary
        // file.
        Ui_Settings_Loaded = true;
    }
    // Resets first, then writes back each saved value. The loaded flag goes last, when the
    // settings it speaks for are in place again.
    ~TDemo_Ui_Settings()
    {
        Reset_Ui_Settings();
        Trans_Keys = keys_;
        Trans_Values = values_;
        Save_New_Word = save_new_word_;
        Save_New_Gen_Word = save_new_gen_word_;
        Rtl_Mode = rtl_mode_;
        Pic_Dir = pic_dir_;
        Display_Factor = display_factor_;
        Keyboard_Lang = keyboard_lang_;
        for (int i = 0; i < 11; ++i) Input_Mask_Defs[i] = masks_[i];
        Ui_Settings_Loaded = loaded_;
    }
    // Not copyable: a second object would write the saved values back once more, at a time of its
    // own.
    TDemo_Ui_Settings(const TDemo_Ui_Settings&) = delete;
    TDemo_Ui_Settings& operator=(const TDemo_Ui_Settings&) = delete;

private:
    QStringList keys_;
    QStringList values_;
    bool save_new_word_;
    bool save_new_gen_word_;
    bool rtl_mode_;
    QString pic_dir_;
    double display_factor_;
    QString keyboard_lang_;
    bool loaded_;
    QString masks_[11];
};

// The sample form: edits and a check box in a top panel, the plants' grid in the space left below,
// three picture buttons on Panel2.
class TForm_Setup_Demo : public Tform1 {
public:
    TForm_Setup_Demo()
    {
        setWindowTitle(u"Form setup demo"_s);
        // Designed left to right, shown in the dictionary's direction.
        setLayoutDirection(Qt::LeftToRight);
        resize(640, 420);

        auto* top = new TPanel(Panel1);
        top->setObjectName(u"Panel4"_s);
        Set_Align(top, TAlign::alTop);
        top->resize(top->width(), 100);
        Add_Label(top, u"LblCustomer"_s, u"Customer"_s, 16, 14);
        auto* customer = new TEdit(top);
        customer->setObjectName(u"EdCustomer"_s);
        customer->setGeometry(110, 10, 220, 21);
        customer->setText(u"Demo Concrete Ltd."_s);
        Add_Label(top, u"LblPhone"_s, u"Phone"_s, 16, 42);
        auto* phone = new TMaskEdit(top);
        phone->setObjectName(u"EdPhone"_s);
        phone->setGeometry(110, 38, 140, 21);
        phone->setText(u"03-5551234"_s);
        auto* active = new TCheckBox(u"Active customer"_s, top);
        active->setObjectName(u"CbActive"_s);
        active->setGeometry(110, 68, 200, 21);
        active->setChecked(true);

        Add_Button(u"BtnNew"_s, u"new"_s, true, QString(), 8);
        Add_Button(u"BtnSave"_s, u"save"_s, true, QString(), 90);
        Add_Button(u"BtnPrev"_s, u"l_arrow"_s, false, u"NONE"_s, 172);

        auto* source = new TDataSource(this);
        auto* plants = new TDRXQVQuery(this);
        plants->setObjectName(u"QryPlants"_s);
        plants->SQL.SetText(u"select B_P_NUM, B_P_NAME from ZU_BR_PL order by B_P_NUM"_s);
        // Without a database the grid stays empty.
        try {
            plants->Open();
        } catch (const std::exception&) {
        }
        source->Set_DataSet(plants);
        DBGrid1 = new TDBGrid(Panel1);
        DBGrid1->setObjectName(u"DBGrid1"_s);
        Set_Align(DBGrid1, TAlign::alClient);
        DBGrid1->Set_DataSource(source);
        // The fields match the two columns of the select above. The titles "Code" and "Name" are
        // also keys of the demo dictionary, apart from their case.
        DBGrid1->Columns = {{.FieldName = u"B_P_NUM"_s, .Title_Caption = u"Code"_s, .Width = 60},
                            {.FieldName = u"B_P_NAME"_s, .Title_Caption = u"Name"_s, .Width = 200}};
        // The column list is plain data until this call hands it to the grid.
        DBGrid1->Apply_Columns();

        // The grid keeps fitting the window.
        Form_Events(this)->OnResize = [](QObject* form) { Align_Child_Controls(static_cast<QWidget*>(form)); };
    }

    TDBGrid* DBGrid1 = nullptr;

protected:
    void BTN_EXITClick() override { close(); }

private:
    static void Add_Label(QWidget* parent, const QString& name, const QString& caption, int left, int top)
    {
        auto* label = new TLabel(caption, parent);
        label->setObjectName(name);
        label->move(left, top);
    }

    // Buttons go in one row, 8 pixels from the top; the calls above place them at 8, 90 and 172, a
    // step of 82. The standard ones are given an empty caption.
    void Add_Button(const QString& name, const QString& kind, bool standard, const QString& caption, int left)
    {
        auto* button = new TZU_PIC_BTN(Panel2);
        button->setObjectName(name);
        button->Btn_Kind = kind;
        button->BTN_STANDART = standard;
        button->setText(caption);
        button->move(left, 8);
    }
};

}  // namespace

std::unique_ptr<QWidget> Make_Form_Setup_Demo()
{
    auto form = std::make_unique<TForm_Setup_Demo>();
    // Declared after the form and alive until the return, so it covers both calls below. Its
    // destructor also runs when one of them throws, and the windows made later get the former
    // settings either way.
    const TDemo_Ui_Settings settings;
    Setup_Form_Safe(form.get());
    // The date and time of an activated window (a screen without a window manager activates none).
    form->FormActivate();
    return form;
}
