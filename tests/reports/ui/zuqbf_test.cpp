/*
 * Clicks the QBF button under varying conditions and checks which window request it sends or which
 * message it shows. Each case installs its own window opener, which copies the request and adds a
 * line to the same list the design hook writes to, so the order of the two is checked as well. A
 * second test builds the button over different picture folders and looks at its icon, caption and
 * defaults. Opener, hook, design mode and picture folder are global and are put back by the
 * fixture.
 */
#include "reports/ui/zuqbf.h"

#include "foundation/db/query.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/shortcut_design_hook.h"

#include "tests/support/db_env.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ZuQbf : public ::testing::Test {
protected:
    // Keeps the picture folder for the destructor, because constructing a button may replace
    // Pic_Dir. No opener is set here; the click cases choose theirs.
    ZuQbf() : pic_dir_(Pic_Dir)
    {
        Set_Design_Shortcut_Hook([this](QWidget* button, const QString& global_name) {
            heard << u"design "_s + global_name + u' ' + button->objectName();
        });
    }
    ~ZuQbf() override
    {
        // An opener left over from a case may capture this fixture, so it must not outlive it.
        Set_QBF_Window_Opener(nullptr);
        Set_Design_Shortcut_Hook(nullptr);
        Design_Key_Mode = false;
        Pic_Dir = pic_dir_;
    }

    TDb_Env env;
    QStringList heard;
    TQBF_Open_Request request;

private:
    QString pic_dir_;
};

// What a click meets: an opener that records the request, no opener at all, or one that throws.
enum class TOpener { Listens, None, Fails };

TEST_F(ZuQbf, AClickOpensTheDefinitionWindowOverAnOpenQueryOrSaysWhatIsMissing)
{
    TDRXQVQuery open_qry, closed_qry, detail;
    open_qry.SQL.SetText(u"select 1 as N"_s);
    open_qry.Open();
    const struct {
        const char* what;
        TDRXQVQuery* qry;
        TOpener opener;
        bool design_key;
        QStringList want_heard, want_messages;
    } cases[] = {
        {.what = "open", .qry = &open_qry, .opener = TOpener::Listens, .design_key = false,
         .want_heard = {u"open T 1101 filter"_s}, .want_messages = {}},
        {.what = "design key", .qry = &open_qry, .opener = TOpener::Listens, .design_key = true,
         .want_heard = {u"design ZUQBF Qbf_1"_s, u"open T 1101 filter"_s}, .want_messages = {}},
        {.what = "closed", .qry = &closed_qry, .opener = TOpener::Listens, .design_key = false,
         .want_heard = {}, .want_messages = {u"Query not active"_s}},
        {.what = "no query", .qry = nullptr, .opener = TOpener::Listens, .design_key = false,
         .want_heard = {}, .want_messages = {u"Query not Created"_s}},
        {.what = "no window installed", .qry = &open_qry, .opener = TOpener::None, .design_key = false,
         .want_heard = {}, .want_messages = {}},
        {.what = "the opening fails", .qry = &open_qry, .opener = TOpener::Fails, .design_key = false,
         .want_heard = {}, .want_messages = {u"Query not Created"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        request = {};
        Design_Key_Mode = c.design_key;
        // The opener is global and survives from one case to the next, so each branch sets it
        // explicitly, None included. A click with no opener does nothing and shows no message.
        switch (c.opener) {
        case TOpener::Listens:
            Set_QBF_Window_Opener([this](QWidget*, const TQBF_Open_Request& r) {
                request = r;
                heard << u"open "_s + r.QBF_TYPE + u' ' + QString::number(r.QBF_OBJ_NO) +
                             (r.QBF_BY_FILTER ? u" filter"_s : QString());
            });
            break;
        case TOpener::None: Set_QBF_Window_Opener(nullptr); break;
        case TOpener::Fails:
            // The click must swallow this exception and show "Query not Created"; the text "no
            // window" is not expected to reach the user.
            Set_QBF_Window_Opener([](QWidget*, const TQBF_Open_Request&) { throw EDrxError(u"no window"_s); });
            break;
        }
        TZUQBF button;
        button.setObjectName(u"Qbf_1"_s);
        button.setProperty("ZU_QBF_QRY", QVariant::fromValue(c.qry));
        button.setProperty("ZU_QBF_QRY_DET", QVariant::fromValue(&detail));
        button.setProperty("ZU_QBF_TYPE", u"T"_s);
        button.setProperty("ZU_QBF_OBJ_NO", 1101);
        // Set to true because the button starts with false; only then does the request's " filter"
        // suffix prove that the flag was passed on.
        button.setProperty("ZU_QBF_BY_FILTER", true);
        TMessage_Capture messages;
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(heard, c.want_heard);
        EXPECT_EQ(messages.lines, c.want_messages);
        // Checked with contains because the design key case has two entries. The detail query was
        // never opened and is still passed on.
        if (c.want_heard.contains(u"open T 1101 filter"_s)) {
            EXPECT_EQ(request.QBF_QRY, c.qry);
            EXPECT_EQ(request.QBF_QRY_DET, &detail);
        }
    }
}

TEST_F(ZuQbf, TheButtonTakesItsGlyphFromThePictureFolderAndStartsWithoutFilter)
{
    QDir(env.Dir()).mkpath(u"pics"_s);
    QDir(env.Dir()).mkpath(u"with"_s);
    QImage glyph(32, 16, QImage::Format_RGB32);
    glyph.fill(Qt::green);
    ASSERT_TRUE(glyph.save(env.Path(u"with/qbf.bmp"_s), "BMP"));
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
        // The folder must be set before the button is built, as the constructor looks up the
        // picture and may correct the folder itself.
        Pic_Dir = c.pic_dir;
        TZUQBF button;
        EXPECT_EQ(Pic_Dir, c.want_pic_dir);
        EXPECT_EQ(button.size(), QSize(75, 25));
        EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
        // The caption stays whether or not the picture is found, unlike the print buttons, which
        // drop theirs once they have an icon.
        EXPECT_EQ(button.text(), u"QBF"_s);
        EXPECT_FALSE(button.ZU_QBF_BY_FILTER());
        EXPECT_EQ(!button.icon().isNull(), c.want_icon);
    }
}

}  // namespace
