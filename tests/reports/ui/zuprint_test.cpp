/*
 * Clicks real print buttons and compares what they opened or said with tables of expected results.
 * The fixture's hooks listen where the manager window and the shortcut designer would be reached:
 * both append to one list, so a single comparison shows which hook ran and in what order. The
 * cases cover the queries handed on, the glyph or caption chosen from the picture folder, a grid
 * turned into a query, and the factory that makes a bound button. Hooks, picture folder and design
 * mode are global, so the fixture puts them back after each test.
 */
#include "reports/ui/zuprint.h"

#include "reports/manage/rep_manage.h"

#include "dictionary/runtime/report_hooks.h"
#include "foundation/db/query.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/shortcut_design_hook.h"

#include "tests/support/db_env.h"

#include <QDir>
#include <QImage>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class ZuPrint : public ::testing::Test {
protected:
    // The picture folder is copied because building a button can rewrite Pic_Dir, as the " C:"
    // case below shows; the destructor puts the copy back.
    ZuPrint() : pic_dir_(Pic_Dir)
    {
        // Leaves a text such as "manage X 12", made of type and object number, and copies the
        // query pointers out of the manager for later comparison.
        Set_Rep_Manage_Window([this](Tfrm_rep_Manage& m) {
            heard << u"manage "_s + m.Rep_Type + u' ' + QString::number(m.Rep_Obj_No);
            opened_qry = m.Rep_Qry;
            opened_det = m.Rep_Qry_det;
        });
        Set_Design_Shortcut_Hook([this](QWidget* button, const QString& global_name) {
            heard << u"design "_s + global_name + u' ' + button->objectName();
        });
    }
    ~ZuPrint() override
    {
        // The first two hooks capture this and must be cleared before the fixture goes, or a later
        // click would write into a destroyed list. The button maker is cleared because one test
        // installs it and starts by expecting none.
        Set_Rep_Manage_Window(nullptr);
        Set_Design_Shortcut_Hook(nullptr);
        Set_Print_Button_Maker(nullptr);
        Design_Key_Mode = false;
        Pic_Dir = pic_dir_;
    }

    TDb_Env env;
    QStringList heard;
    TDRXQVQuery* opened_qry = nullptr;
    TDRXQVQuery* opened_det = nullptr;

private:
    QString pic_dir_;
};

TEST_F(ZuPrint, AClickOpensTheManagerOverAnOpenQueryOrSaysWhatIsMissing)
{
    // The detail query is never opened, yet the first two cases expect the manager: a closed
    // detail query does not stop the click.
    TDRXQVQuery open_qry, closed_qry, detail;
    open_qry.SQL.SetText(u"select 1 as N"_s);
    open_qry.Open();
    const struct {
        const char* what;
        TDRXQVQuery* qry;
        bool manager;
        bool design_key;
        QStringList want_heard, want_messages;
    } cases[] = {
        {.what = "open", .qry = &open_qry, .manager = true, .design_key = false,
         .want_heard = {u"manage X 12"_s}, .want_messages = {}},
        {.what = "design key", .qry = &open_qry, .manager = true, .design_key = true,
         .want_heard = {u"design ZUPRINT Print_1"_s, u"manage X 12"_s}, .want_messages = {}},
        {.what = "closed", .qry = &closed_qry, .manager = true, .design_key = false, .want_heard = {},
         .want_messages = {u"Query not Active"_s}},
        {.what = "no query", .qry = nullptr, .manager = true, .design_key = false, .want_heard = {},
         .want_messages = {u"Query not Created"_s}},
        {.what = "no manager", .qry = &open_qry, .manager = false, .design_key = false, .want_heard = {},
         .want_messages = {u"Query not Created"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        opened_qry = opened_det = nullptr;
        Design_Key_Mode = c.design_key;
        std::unique_ptr<Tfrm_rep_Manage> manager;
        // The button is not handed the manager; it is enough that one exists at the click. Without
        // one the message is the same as for a missing query.
        if (c.manager) manager = std::make_unique<Tfrm_rep_Manage>();
        Tzuprint button;
        button.setObjectName(u"Print_1"_s);
        // Qt takes a misspelt property name as a new dynamic property, so a typo here would show
        // up as a button that acts as if nothing were bound.
        button.setProperty("ZU_REP_QRY", QVariant::fromValue(c.qry));
        button.setProperty("ZU_REP_QRY_DET", QVariant::fromValue(&detail));
        button.setProperty("ZU_REP_TYPE", u"X"_s);
        button.setProperty("ZU_REP_OBJ_NO", 12);
        TMessage_Capture messages;
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(heard, c.want_heard);
        EXPECT_EQ(messages.lines, c.want_messages);
        // The pointers are set only when the manager opens; in the other cases they keep the null
        // given above.
        if (!c.want_heard.isEmpty()) {
            EXPECT_EQ(opened_qry, c.qry);
            EXPECT_EQ(opened_det, &detail);
        }
    }
}

TEST_F(ZuPrint, TheButtonsTakeTheirGlyphFromThePictureFolder)
{
    QDir(env.Dir()).mkpath(u"pics"_s);
    QDir(env.Dir()).mkpath(u"with"_s);
    // Twice as wide as high, yet the icon is expected at 16 x 16, not 32 x 16.
    QImage glyph(32, 16, QImage::Format_RGB32);
    glyph.fill(Qt::blue);
    ASSERT_TRUE(glyph.save(env.Path(u"with/Print.BMP"_s), "BMP"));
    const struct {
        QString pic_dir, want_pic_dir;
        bool want_icon;
    } cases[] = {
        {.pic_dir = env.Path(u"with"_s), .want_pic_dir = env.Path(u"with"_s), .want_icon = true},
        {.pic_dir = env.Path(u"pics"_s), .want_pic_dir = env.Path(u"pics"_s), .want_icon = false},
        {.pic_dir = u" C:"_s, .want_pic_dir = u"C:\\vorn\\pictures"_s, .want_icon = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pic_dir.toStdString());
        for (int kind = 0; kind < 2; ++kind) {
            // Set again for each kind, since the first constructor may have replaced it: with "
            // C:" the second button would otherwise start from the corrected folder and prove
            // nothing.
            Pic_Dir = c.pic_dir;
            std::unique_ptr<QPushButton> button;
            if (kind == 0) button = std::make_unique<Tzuprint>();
            else button = std::make_unique<TZuPrint_Stg>();
            EXPECT_EQ(Pic_Dir, c.want_pic_dir);
            EXPECT_EQ(button->size(), QSize(75, 25));
            EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
            // Without its picture the button is not blank: it shows its caption.
            EXPECT_EQ(button->text(), c.want_icon ? QString() : u"Print"_s);
            EXPECT_EQ(!button->icon().isNull(), c.want_icon);
            if (c.want_icon) {
                EXPECT_EQ(button->iconSize(), QSize(16, 16));
            }
        }
    }
}

TEST_F(ZuPrint, TheGridButtonOpensTheManagerOverTheGridsTexts)
{
    Tfrm_rep_Manage manager;
    QTableWidget grid(3, 2);
    grid.setHorizontalHeaderItem(0, new QTableWidgetItem(u"Code"_s));
    grid.setHorizontalHeaderItem(1, new QTableWidgetItem(u"Customer"_s));
    // Column 1 gets an item in row 0 only, so the other two rows have a cell without an item and
    // must still count as records.
    for (int r = 0; r < 3; ++r) grid.setItem(r, 0, new QTableWidgetItem(QString::number(100 * (r + 1))));
    grid.setItem(0, 1, new QTableWidgetItem(u"Demo Builders"_s));
    TZuPrint_Stg button;
    button.setProperty("ZU_REP_STG", QVariant::fromValue(&grid));
    button.setProperty("ZU_REP_OBJ_NO", 5);
    button.setProperty("ZU_REP_STG_Desc", u"select 1 /*O_ Today_O*/"_s);
    QTest::mouseClick(&button, Qt::LeftButton);

    // No type was set on this button, so the S comes from the grid button itself.
    EXPECT_EQ(heard, QStringList{u"manage S 5"_s});
    EXPECT_EQ(manager.Stg_Desc_Sql, u"select 1 /*O_ Today_O*/"_s);
    EXPECT_EQ(manager.Rep_Stg.Header, (QStringList{u"Code"_s, u"Customer"_s}));
    ASSERT_NE(opened_qry, nullptr);
    EXPECT_EQ(opened_qry->RecordCount(), 3);
    // Fields are numbered from zero by column and take the header as display label, hence Col_1
    // and Customer. The query has to stand on its first row, the one row with a text in that
    // column.
    EXPECT_EQ(opened_qry->FieldByName(u"Col_1"_s).AsString(), u"Demo Builders"_s);
    EXPECT_EQ(opened_qry->FieldByName(u"Col_1"_s).DisplayLabel(), u"Customer"_s);

    // Without a grid nothing opens.
    heard.clear();
    // The manager above still exists, so the message can only come from the unset grid.
    TZuPrint_Stg unbound;
    TMessage_Capture messages;
    QTest::mouseClick(&unbound, Qt::LeftButton);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(messages.lines, QStringList{u"Query not Created"_s});
}

TEST_F(ZuPrint, TheTableRuntimeMakesPrintButtonsBoundToItsQuery)
{
    // Has to come before the maker is installed: without one the call returns null instead of a
    // widget.
    EXPECT_EQ(Make_Print_Button(nullptr, nullptr, nullptr, u"T"_s, 1), nullptr);
    Install_Print_Button_Maker();
    Pic_Dir = env.Path(u"no pictures"_s);
    QWidget screen;
    TDRXQVQuery qry, det;
    QWidget* made = Make_Print_Button(&screen, &qry, &det, u"T"_s, 1101);
    // The maker returns a plain QWidget; the cast checks the concrete class and gives access to
    // the typed getters. The button is not deleted here because its parent, screen, owns it.
    auto* button = qobject_cast<Tzuprint*>(made);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), &screen);
    EXPECT_EQ(button->text(), u"Print"_s);  // no picture folder
    EXPECT_EQ(button->ZU_REP_QRY(), &qry);
    EXPECT_EQ(button->ZU_REP_QRY_DET(), &det);
    EXPECT_EQ(button->ZU_REP_TYPE(), u"T"_s);
    EXPECT_EQ(button->ZU_REP_OBJ_NO(), 1101);
}

}  // namespace
