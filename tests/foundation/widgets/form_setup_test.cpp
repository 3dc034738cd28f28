/*
 * Runs Setup_Form and the functions around it on small forms built in code, and checks what they
 * did to the form and its controls. A test first writes a dictionary and an INI into a temp
 * folder, then creates the form and its controls, and calls the setup last, because the setup
 * works on what it finds at that moment. Its results depend on globals for screen size, design
 * mode and company title, and on shared events. The fixture sets or resets these around each test,
 * so that no test sees the state of another.
 */
#include "foundation/widgets/form_setup.h"

#include "foundation/forms/form_handlers.h"
#include "foundation/log/log_files.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/text/translation.h"
#include "foundation/util/app_info.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "app/tour/form_setup_demo.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/tform1.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

// A temp folder whose INI names a dictionary; the process-wide state of the setup reset around
// each test. The screen is 1920 x 1080.
class FormSetup : public ::testing::Test {
protected:
    // A fixed screen size makes the centred and full-screen placements come out the same on any
    // machine.
    void SetUp() override
    {
        Screen_Width = 1920;
        Screen_Height = 1080;
    }
    // The handlers put on these events capture locals of the test body by reference, and those are
    // gone by now, so the events must be cleared before anything can raise them again.
    void TearDown() override
    {
        Screen_Width = 0;
        Screen_Height = 0;
        Design_Key_Mode = false;
        Company_Title.clear();
        for (TEv_Event* ev : {&Ev_DBGrid1TitleClick, &Ev_ShrctFormKeyDown, &Ev_Design_Shtct_Click, &Ev_Fix_loc_on_status_bar_Click})
            ev->Clear();
    }
    // Writes the dictionary under its name and an INI naming it, with more [GENERAL] lines.
    static void Use_Settings(TTemp_Env& env, const QString& dictionary_name, const QByteArray& dictionary,
                             const QByteArray& general = {})
    {
        // The added lines follow directly under [GENERAL], so they become keys of that section and
        // must each end with a line break.
        env.Write_File(dictionary_name, dictionary);
        env.Write_Ini("[GENERAL]\ntranfile=" + env.Path(dictionary_name).toUtf8() + "\n" + general);
    }
    // The name has to be set before the setup runs: the saved location is looked up under FRM_LOC_
    // plus the object name. Controls created with the form as parent are deleted with it.
    static std::unique_ptr<QWidget> New_Form(const QString& name, const QSize& size)
    {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(name);
        form->resize(size);
        return form;
    }
};

TEST_F(FormSetup, AFormDesignedRightToLeftIsMirroredUnderALeftToRightDictionaryOnly)
{
    struct TCase {
        const char* dictionary;
        bool mirrored;
    };
    // The two cases differ in the dictionary's file name alone; its content is the same.
    // Htrans.txt turns Rtl_Mode on, and a form already designed right to left is then left as it
    // is.
    const TCase cases[] = {{.dictionary = "trans.txt", .mirrored = true}, {.dictionary = "Htrans.txt", .mirrored = false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.dictionary);
        TTemp_Env env;
        // The second entry would translate the result of the first again. The label must end as
        // "Customer name" in both cases, which shows that a text passes through the dictionary
        // once.
        Use_Settings(env, QString::fromUtf8(c.dictionary), "Name==Customer name\nCustomer name==Twice translated\n",
                     "LOG_FORMS=" + env.Path(u"forms.log"_s).toUtf8() + "\n");
        const auto form = New_Form(u"HCustomers"_s, {500, 300});
        auto* edit = new QLineEdit(form.get());
        edit->setObjectName(u"EdName"_s);
        edit->setGeometry(20, 30, 100, 21);
        auto* panel = new TPanel(form.get());
        panel->setObjectName(u"PnlSide"_s);
        Set_Align(panel, TAlign::alLeft);
        auto* label = new TLabel(u"Name"_s, form.get());
        label->setObjectName(u"LblName"_s);
        label->move(200, 80);
        // In the mirrored case a label's tag of 12 is its distance from the right edge: in a form
        // 500 wide its right end lands at 488. The setup then overwrites the tag with 10001.
        // Unmirrored, position and tag both stay.
        Set_Tag(label, 12);

        Setup_Form(form.get());

        EXPECT_EQ(Rtl_Mode, !c.mirrored);
        if (c.mirrored) {
            // The edit keeps its distance from the opposite edge: 500 - 20 - 100 = 380. Its anchor
            // and the panel's alignment change sides with it, so later resizing follows the
            // mirrored layout.
            EXPECT_EQ(edit->x(), 380);
            EXPECT_EQ(Anchors_Of(edit), TAnchors(akRight | akTop));
            EXPECT_EQ(Align_Of(panel), TAlign::alRight);
            EXPECT_EQ(label->text(), u"Customer name"_s);
            EXPECT_EQ(label->x() + label->width(), 500 - 12);
            EXPECT_EQ(Tag_Of(label), 10001);
        } else {
            EXPECT_EQ(edit->x(), 20);
            EXPECT_EQ(Anchors_Of(edit), Default_Anchors);
            EXPECT_EQ(Align_Of(panel), TAlign::alLeft);
            EXPECT_EQ(label->text(), u"Customer name"_s);
            EXPECT_EQ(label->x(), 200);
            EXPECT_EQ(Tag_Of(label), 12);
        }
        const QStringList trace = Log_Messages(env.Read_Lines(u"forms.log"_s));
        EXPECT_TRUE(trace.contains(u"Start Form:HCustomers"_s)) << trace.join(u" | "_s).toStdString();
        EXPECT_TRUE(trace.contains(u"Before Allign :HCustomers"_s));
    }
}

TEST_F(FormSetup, ADisplayFactorScalesSizesAndPlacesTruncatedAndShrinksEditFonts)
{
    TTemp_Env env;
    // The saved placement keeps the form's own size, so that the panel's width is the form's.
    Use_Settings(env, u"trans.txt"_s, {}, "Display_Factor=80\nFRM_LOC_FrmScale=T0tH300hL0lW500w\n");
    const auto form = New_Form(u"FrmScale"_s, {500, 300});
    auto* edit = new QLineEdit(form.get());
    edit->setGeometry(50, 30, 100, 21);
    QFont font = edit->font();
    font.setPointSize(10);
    edit->setFont(font);
    auto* panel = new TPanel(form.get());
    Set_Align(panel, TAlign::alTop);
    // The height is set after the alignment, which already fixes the width to that of the form.
    // Scaling then touches the free side alone: 50 becomes 40 while the width stays 500.
    panel->resize(panel->width(), 50);

    Setup_Form(form.get());

    // Factor 80 means 80 percent, with fractions cut off: 50, 30 and 100 give 40, 24 and 80, and
    // the height of 21 gives 16.8, stored as 16. The font goes from 10 points to 8.
    EXPECT_EQ(edit->geometry(), QRect(40, 24, 80, 16));
    EXPECT_EQ(edit->font().pointSize(), 8);
    EXPECT_EQ(panel->width(), 500);
    EXPECT_EQ(panel->height(), 40);
}

TEST_F(FormSetup, PictureButtonsTakeTheBitmapAndCaptionOfTheirKind)
{
    struct TCase {
        const char* name;
        const char16_t* kind;
        bool standard = false;
        const char16_t* caption = u"";
        bool bitmaps = true;
        const char16_t* want_caption;
        int want_icon = 0;  // the picture's size, 0 for none
        const char16_t* want_kind;
        bool want_bold = false;
    };
    // The dictionary's name puts the setup in right-to-left mode, so l_arrow is looked up as
    // R_ARROW for both the picture and the text. That is why the case without bitmaps shows "Next
    // page", the translation of R_ARROW, while Btn_Kind itself stays l_arrow. No bitmap is written
    // for the save button, so it has no icon.
    const TCase cases[] = {
        {.name = "an arrow in right-to-left mode takes the other side's bitmap, NONE the picture alone",
         .kind = u"l_arrow", .caption = u"NONE", .want_caption = u"", .want_icon = 16, .want_kind = u"l_arrow"},
        {.name = "without the bitmap NONE shows the translated kind", .kind = u"l_arrow", .caption = u"NONE",
         .bitmaps = false, .want_caption = u"Next page", .want_kind = u"l_arrow"},
        {.name = "a caption of its own is translated", .kind = u"l_arrow", .caption = u"Back",
         .want_caption = u"Go back", .want_icon = 16, .want_kind = u"l_arrow"},
        {.name = "a standard button gets its kind capitalized and a bold font", .kind = u"save", .standard = true,
         .want_caption = u"Save it", .want_kind = u"Save", .want_bold = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTemp_Env env;
        Use_Settings(env, u"Hbuttons.txt"_s, "R_ARROW==Next page\nBack==Go back\nSave==Save it\n",
                     "PIC_DIR=" + env.Path(u"pics"_s).toUtf8() + "\n");
        // The folder is made even when it stays empty, since QImage::save does not create missing
        // folders.
        QDir(env.Dir()).mkdir(u"pics"_s);
        if (c.bitmaps) {
            // The two bitmaps differ in size so that the icon size tells which was loaded: 16 is
            // the right arrow, 20 would mean the sides were not exchanged.
            for (const auto& [file, side] : {std::pair{u"R_ARROW.Bmp"_s, 16}, std::pair{u"L_ARROW.Bmp"_s, 20}}) {
                QImage image(side, side, QImage::Format_RGB32);
                image.fill(Qt::red);
                ASSERT_TRUE(image.save(env.Path(u"pics/"_s + file), "BMP"));
            }
        }
        const auto form = New_Form(u"HButtons"_s, {400, 200});
        auto* btn = new TZU_PIC_BTN(form.get());
        btn->Btn_Kind = QString::fromUtf16(c.kind);
        btn->BTN_STANDART = c.standard;
        btn->setText(QString::fromUtf16(c.caption));

        Setup_Form(form.get());

        EXPECT_EQ(btn->text(), QString::fromUtf16(c.want_caption));
        EXPECT_EQ(btn->icon().isNull(), c.want_icon == 0);
        if (c.want_icon) {
            EXPECT_EQ(btn->iconSize(), QSize(c.want_icon, c.want_icon));
        }
        EXPECT_EQ(btn->Btn_Kind, QString::fromUtf16(c.want_kind));
        EXPECT_EQ(btn->font().bold(), c.want_bold);
    }
}

TEST_F(FormSetup, DesignKeyModeMovesTheClickOfEveryButtonButANonStandardOk)
{
    TTemp_Env env;
    Use_Settings(env, u"trans.txt"_s, {}, "PIC_DIR=C:\\vorn\\pics\n");
    // Has to be on before Setup_Form, because the clicks are rerouted there and not when a button
    // is pressed.
    Design_Key_Mode = true;
    QStringList heard;
    Ev_Design_Shtct_Click.Set(nullptr, [&](QObject* sender, const QVariantList&) { heard << u"design "_s + sender->objectName(); });
    const auto form = New_Form(u"FrmButtons"_s, {400, 200});
    const auto button = [&](const QString& name, const QString& kind, bool standard) {
        auto* btn = new TZU_PIC_BTN(form.get());
        btn->setObjectName(name);
        btn->Btn_Kind = kind;
        btn->BTN_STANDART = standard;
        // Each button records its own click, so the list shows whether a press reached this
        // handler or the design event.
        btn->OnClick = [&heard](QObject* sender) { heard << u"click "_s + sender->objectName(); };
        return btn;
    };
    TZU_PIC_BTN* save = button(u"BtnSave"_s, u"save"_s, true);
    TZU_PIC_BTN* ok = button(u"BtnOk"_s, u"ok"_s, false);
    TZU_PIC_BTN* standard_ok = button(u"BtnStdOk"_s, u"OK"_s, true);

    Setup_Form(form.get());

    save->click();
    standard_ok->click();
    ok->click();
    // The kind is matched without regard to case, "ok" and "OK" alike. What keeps BtnOk's click in
    // place is that it is not a standard button.
    EXPECT_EQ(heard, (QStringList{u"design BtnSave"_s, u"design BtnStdOk"_s, u"click BtnOk"_s}));
    heard.clear();
    // The original click handler has moved to the double click, so it can still be reached in
    // design mode. The check stops the test before an empty handler would be called.
    ASSERT_TRUE(save->OnDblClick);
    save->OnDblClick(save);
    EXPECT_EQ(heard, QStringList{u"click BtnSave"_s});
    // The tooltip joins PIC_DIR, a backslash, the kind in capitals and ".bmp"; a kind of "save"
    // therefore names SAVE.bmp.
    EXPECT_EQ(save->toolTip(), u"BMP File:C:\\vorn\\pics\\SAVE.bmp"_s);
    EXPECT_EQ(standard_ok->toolTip(), u"BMP File:C:\\vorn\\pics\\OK.bmp"_s);
    EXPECT_TRUE(standard_ok->isDefault());
    EXPECT_FALSE(ok->OnDblClick);
    EXPECT_EQ(ok->toolTip(), QString());
}

TEST_F(FormSetup, TheSavedLocationPlacesMaximizesOrCentresTheForm)
{
    struct TCase {
        const char* value;
        QSize form = {800, 600};
        QRect want;  // empty: maximized
    };
    // In a saved value T, H, L and W introduce top, height, left and width, each number closed by
    // the small letter. A star centres the form: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 =
    // 240. A form 2000 wide is first cut to the screen's 1920 and so starts at 0. Sizes of 99999
    // maximize it.
    const TCase cases[] = {
        {.value = "T10tH500hL20lW700w", .want = {20, 10, 700, 500}},
        {.value = "T0tH99999hL0lW99999w", .want = {}},
        {.value = "*", .want = {560, 240, 800, 600}},
        {.value = "*", .form = {2000, 600}, .want = {0, 240, 1920, 600}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value);
        TTemp_Env env;
        Use_Settings(env, u"trans.txt"_s, {}, QByteArray("FRM_LOC_FrmOrders=") + c.value + "\n");
        const auto form = New_Form(u"FrmOrders"_s, c.form);

        Setup_Form(form.get());

        // An empty rectangle stands for the maximized case, where position and size are left to
        // the window system and are not compared.
        EXPECT_EQ(bool(form->windowState() & Qt::WindowMaximized), c.want.isEmpty());
        if (!c.want.isEmpty()) {
            EXPECT_EQ(QRect(form->pos(), form->size()), c.want);
        }
    }
}

TEST_F(FormSetup, RestoringTheLocationFillsTheScreenForAnUnsetValueAndRaisesForAMalformedOne)
{
    TTemp_Env env;
    Use_Settings(env, u"trans.txt"_s, {}, "FRM_LOC_FrmSaved=T10tH500hL20lW700w\nFRM_LOC_FrmBad=T10tH5x0hL20lW700w\n");
    const auto saved = New_Form(u"FrmSaved"_s, {800, 600});
    // The mode letter works in either case: "m" here loads just as "M" does below.
    Load_Form_Location(saved.get(), u"m"_s);
    EXPECT_EQ(QRect(saved->pos(), saved->size()), QRect(20, 10, 700, 500));
    const auto unset = New_Form(u"FrmUnset"_s, {800, 600});
    Load_Form_Location(unset.get(), u"M"_s);
    EXPECT_EQ(QRect(unset->pos(), unset->size()), QRect(0, 0, 1920, 1080));
    // One unknown side is enough: with the height at 0 there is no screen size to fill, so the
    // form is maximized instead. Mode "N" afterwards takes it back to a normal window.
    Screen_Height = 0;
    const auto unknown = New_Form(u"FrmUnset"_s, {800, 600});
    Load_Form_Location(unknown.get(), u"M"_s);
    EXPECT_TRUE(unknown->windowState() & Qt::WindowMaximized);
    Load_Form_Location(unknown.get(), u"N"_s);
    EXPECT_FALSE(unknown->windowState() & Qt::WindowMaximized);

    const auto bad = New_Form(u"FrmBad"_s, {800, 600});
    try {
        // Called directly, the function lets the conversion error out to its caller, and the
        // message quotes the part that is not a number. Setup_Form, tested next, handles the same
        // value without throwing.
        Load_Form_Location(bad.get(), u"M"_s);
        ADD_FAILURE() << "no error";
    } catch (const EDrxError& e) {
        EXPECT_EQ(e.Message(), u"'5x0' is not a valid integer value"_s);
    }
}

// The top of 10 is readable and stands before the bad height, yet the form stays at (5, 7):
// nothing is applied unless the whole value can be read. The steps of the setup after the
// placement still run, as the key preview shows.
TEST_F(FormSetup, AMalformedLocationEndsOnlyThePlacementAndTheResizeHandlerStaysOn)
{
    TTemp_Env env;
    Use_Settings(env, u"trans.txt"_s, {}, "FRM_LOC_FrmOrders=T10tH5x0hL20lW700w\n");
    const auto form = New_Form(u"FrmOrders"_s, {800, 600});
    form->move(5, 7);
    QList<QSize> resized;
    Form_Events(form.get())->OnResize = [&](QObject* sender) { resized << static_cast<QWidget*>(sender)->size(); };

    EXPECT_NO_THROW(Setup_Form(form.get()));

    EXPECT_EQ(form->pos(), QPoint(5, 7));
    // The setup calls the resize handler once itself, with the size unchanged.
    EXPECT_EQ(resized, QList<QSize>{QSize(800, 600)});
    form->show();
    form->resize(640, 480);
    // Only the last entry is compared, because showing the form may bring resize events of its
    // own.
    EXPECT_EQ(resized.last(), QSize(640, 480));
    EXPECT_TRUE(Form_Events(form.get())->Key_Preview);
}

TEST_F(FormSetup, AClientGridStretchesItsColumnsOnSetupAndFitsThemOnResize)
{
    struct TCase {
        const char* name;
        void (*run)(QWidget*);
        int want;
    };
    // Both columns start at 100 in a grid 440 wide. The two setup paths widen them to 200 each,
    // while the resize path arrives at 198, so the expected width depends on which function ran.
    const TCase cases[] = {
        {.name = "Setup_Form", .run = [](QWidget* f) { Setup_Form(f); }, .want = 200},
        {.name = "Align_Control", .run = [](QWidget* f) { Align_Control(f, false); }, .want = 200},
        {.name = "Align_Child_Controls", .run = [](QWidget* f) { Align_Child_Controls(f); }, .want = 198},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTemp_Env env;
        Use_Settings(env, u"trans.txt"_s, {});
        const auto form = New_Form(u"FrmGrid"_s, {440, 300});
        auto* grid = new TDBGrid(form.get());
        Set_Align(grid, TAlign::alClient);
        grid->Columns = {{.FieldName = u"CODE"_s, .Title_Caption = {}, .Width = 100},
                         {.FieldName = u"NAME"_s, .Title_Caption = {}, .Width = 100}};
        grid->Apply_Columns();
        // The widths expected below hold for this grid width alone, so the test stops here if the
        // alignment has not already stretched the grid.
        ASSERT_EQ(grid->width(), 440);

        c.run(form.get());

        EXPECT_EQ(grid->Columns[0].Width, c.want);
        EXPECT_EQ(grid->Columns[1].Width, c.want);
        // The column record and the width the view really uses must agree after the change.
        EXPECT_EQ(grid->columnWidth(0), c.want);
    }
}

TEST_F(FormSetup, GridsWithATagOfZeroOrLessGetTheTitleClickHandlerAndTranslatedTitles)
{
    struct TCase {
        int tag;
        bool want_handler;
        bool want_row_select;
    };
    // The tag steers two separate things. Zero or less brings the title click handler and
    // translated titles; zero or more brings row selection. Tag 0 therefore gets both, 5 the row
    // selection alone and -3 the handler alone.
    const TCase cases[] = {
        {.tag = 0, .want_handler = true, .want_row_select = true},
        {.tag = 5, .want_handler = false, .want_row_select = true},
        {.tag = -3, .want_handler = true, .want_row_select = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.tag);
        TTemp_Env env;
        Use_Settings(env, u"trans.txt"_s, "NAME==Customer name\n");
        QVariantList heard;
        QObject* sender = nullptr;
        Ev_DBGrid1TitleClick.Set(nullptr, [&](QObject* s, const QVariantList& args) {
            sender = s;
            heard = args;
        });
        const auto form = New_Form(u"FrmGrid"_s, {400, 300});
        auto* grid = new TDBGrid(form.get());
        grid->Tag = c.tag;
        // Turned on beforehand so that the check at the end proves the setup switches it off,
        // whatever the tag.
        grid->Tab_Between_Cells = true;
        grid->Columns = {TGrid_Column{.FieldName = u"CODE"_s, .Title_Caption = {}},
                         TGrid_Column{.FieldName = u"NAME"_s, .Title_Caption = {}}};
        grid->Apply_Columns();

        Setup_Form(form.get());
        Ev_DBGrid1TitleClick.Clear();  // the handler of setup time is the one called
        emit grid->Title_Click(1);

        EXPECT_EQ(sender == grid, c.want_handler);
        EXPECT_EQ(heard, c.want_handler ? QVariantList{1} : QVariantList{});
        // The column had no caption, so the title comes from translating its field name, NAME. A
        // grid with a positive tag keeps the empty caption.
        EXPECT_EQ(grid->Columns[1].Title_Caption, c.want_handler ? u"Customer name"_s : QString());
        EXPECT_EQ(grid->Row_Select, c.want_row_select);
        EXPECT_TRUE(grid->Title_Clicks);
        EXPECT_FALSE(grid->Tab_Between_Cells);
    }
}

TEST_F(FormSetup, TheBaseWindowsStatusBarShowsTheCompanyAndTheVersionAndSavesTheLocationOnADoubleClick)
{
    TTemp_Env env;
    Use_Settings(env, u"trans.txt"_s, {});
    Company_Title = u"Demo Concrete Ltd."_s;
    Version_Text = u"V 2.1"_s;
    QStringList heard;
    Ev_Fix_loc_on_status_bar_Click.Set(nullptr, [&](QObject* s, const QVariantList&) { heard << s->objectName(); });
    Tform1 form;

    Setup_Form(&form);
    // Replaces the handler after the setup. A double click must still reach the first one, since
    // the status bar was given the handler in force at setup time; "later" in the list would mean
    // it was looked up at the click.
    Ev_Fix_loc_on_status_bar_Click.Set(nullptr, [&](QObject*, const QVariantList&) { heard << u"later"_s; });

    const int widths[] = {130, 80, 80, 50};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form.StatusBar1->Panel_Width(i), widths[i]) << i;
    EXPECT_EQ(form.StatusBar1->Panel_Text(0), u"Demo Concrete Ltd."_s);
    EXPECT_EQ(form.StatusBar1->Panel_Text(3), u"V 2.1"_s);
    emit form.StatusBar1->Double_Clicked();
    EXPECT_EQ(heard, QStringList{u"StatusBar1"_s});
}

TEST_F(FormSetup, KeyPreviewHandsEveryKeyPressToTheFormBeforeTheControlGetsIt)
{
    struct TCase {
        const char* name;
        bool to_edit;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<int> want_keys;  // each press heard once
    };
    // QTest presses Control before S, so the second case expects two keys. A panel does not use
    // them and Qt passes them up to the form, where they must not be reported a second time.
    const TCase cases[] = {
        {.name = "a letter typed into an edit", .to_edit = true, .key = Qt::Key_A, .modifiers = Qt::NoModifier,
         .want_keys = {Qt::Key_A}},
        {.name = "keys that a panel passes on to the form", .to_edit = false, .key = Qt::Key_S,
         .modifiers = Qt::ControlModifier, .want_keys = {Qt::Key_Control, Qt::Key_S}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTemp_Env env;
        Use_Settings(env, u"trans.txt"_s, {});
        const auto form = New_Form(u"FrmKeys"_s, {400, 300});
        auto* panel = new TPanel(form.get());
        // The edit sits inside the panel, not directly on the form, so the preview has to reach
        // nested controls too.
        auto* edit = new QLineEdit(panel);
        struct THeard {
            QObject* sender;
            QVariantList args;
            QString text;
        };
        QList<THeard> heard;
        // The edit's text is copied while the handler runs. It is still empty then, although "a"
        // is there at the end, which proves that the form hears the key before the edit does.
        Ev_ShrctFormKeyDown.Set(nullptr, [&](QObject* s, const QVariantList& args) { heard.append({s, args, edit->text()}); });

        Setup_Form(form.get());
        form->show();
        QTest::keyClick(c.to_edit ? static_cast<QWidget*>(edit) : panel, c.key, c.modifiers);

        QList<int> keys;
        for (const THeard& h : heard) keys << h.args.value(0).toInt();
        EXPECT_EQ(keys, c.want_keys);
        // Guards the calls to last() below, which need a non-empty list.
        ASSERT_FALSE(heard.isEmpty());
        EXPECT_EQ(heard.last().sender, form.get());
        EXPECT_EQ(heard.last().args, (QVariantList{int(c.key), int(c.modifiers)}));
        EXPECT_EQ(heard.last().text, QString());
        EXPECT_EQ(edit->text(), c.to_edit ? u"a"_s : QString());
    }
}

TEST_F(FormSetup, TheTourWindowIsSetUpRightToLeftAtFourFifthsAndTheSettingsComeBackAfter)
{
    TTemp_Env env;
    Use_Settings(env, u"trans.txt"_s, "EXIT==Leave\n");
    // Loads the settings first, so that there is a known left-to-right state, with factor 1 and
    // this test's dictionary, for the demo to disturb and restore.
    Load_Ui_Settings();
    ASSERT_FALSE(Rtl_Mode);

    const std::unique_ptr<QWidget> window = Make_Form_Setup_Demo();

    EXPECT_FALSE(Rtl_Mode);
    EXPECT_EQ(Display_Factor, 1.0);
    EXPECT_TRUE(Ui_Settings_Loaded);
    EXPECT_EQ(Translate_No_Add(u"Exit"_s), u"Leave"_s);
    // The cast gives null for any other window class, and the next check stops the test before the
    // pointer is used. The window itself stays owned by the unique_ptr.
    auto* form = qobject_cast<Tform1*>(window.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form->size(), QSize(512, 336));
    EXPECT_EQ(Align_Of(form->Panel3), TAlign::alLeft);
    // The button does not say "Leave", although the test's dictionary gives that for Exit again by
    // now: the window keeps the text it received while the demo's own settings were in force.
    EXPECT_EQ(form->BTN_EXIT->text(), u"\u05D9\u05E6\u05D9\u05D0\u05D4"_s);
    EXPECT_EQ(form->BTN_EXIT->size(), QSize(60, 20));
}

}  // namespace
