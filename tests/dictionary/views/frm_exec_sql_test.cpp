/*
 * Drives the dialog that runs an "EXEC SQL" definition and checks what it shows and which rows
 * reach EXEC_LOG. The fixture creates the log table and the definitions first, then Make or Show
 * opens a dialog on one of them, the tests press its buttons, and Logged reads the rows back.
 * Errors surface in a message capture or in the general log, depending on the global
 * In_Service_Mode, which the fixture puts back afterwards.
 */
#include "dictionary/views/frm_exec_sql.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/clock.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/modal_answer.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// "EXEC SQL" definitions over EXEC_LOG: 9101 logs its placeholder 0, 9103 has no lines, 9104
// writes into a table that does not exist.
class FrmExecSql : public ::testing::Test {
protected:
    // The members are built before this body runs, so env and dict are ready for the statements
    // here.
    FrmExecSql()
    {
        Exec_Sql(u"create table EXEC_LOG (N INTEGER PRIMARY KEY, V TEXT)"_s);
        // Element 0 of Var_Arr replaces [&0]. Make passes "v with a leading double quote, and the
        // row logged is plain v: the quote marks a text and is not stored.
        dict.Table({.id = 9101, .type = u"EXEC SQL"_s, .description = u"Log a value"_s})
            .Line(1, QString(), u"insert into EXEC_LOG (V) values ([&0])"_s);
        dict.Table({.id = 9103, .type = u"EXEC SQL"_s});
        dict.Table({.id = 9104, .type = u"EXEC SQL"_s}).Line(1, QString(), u"insert into NO_SUCH_LOG (V) values (1)"_s);
        engine = std::make_unique<TFrmManagScreen>();
    }
    // The dialog goes first, while the engine and the database still exist. If it has already
    // released itself the guarded pointer is null, and deleting null does nothing.
    ~FrmExecSql() override
    {
        delete dialog.data();
        engine.reset();
        // These flags are process globals; left set, they would change where later tests find
        // their error messages.
        In_Service_Mode = Run_As_Service = false;
    }

    // The dialog as the table view configures it; deleted by the fixture unless it released itself.
    Tfrm_Exec_Sql* Make(int table, bool visible_sql, const QVariantList& vars = {u"\"v"_s})
    {
        // Tests call this in loops, so the dialog of the previous pass is deleted here and
        // pointers to it become invalid.
        delete dialog.data();
        dialog = new Tfrm_Exec_Sql;
        dialog->Tbl_Def_No = table;
        dialog->Db_Id = 0;
        dialog->Var_Arr = vars;
        dialog->Visible_Sql = visible_sql;
        // The caption comes from the caller: 9103 has no description, yet the same text is
        // expected there.
        dialog->lb_Sql_Descriptiom->Set_Caption(u"Log a value"_s);
        return dialog.data();
    }
    Tfrm_Exec_Sql* Show(int table, bool visible_sql)
    {
        Tfrm_Exec_Sql* w = Make(table, visible_sql);
        w->show();
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    // deleteLater takes effect in an event loop, which these tests do not run after a click.
    // Without this flush, a dialog that had merely scheduled its own deletion would still look
    // alive.
    static void Run_Deferred_Deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static QStringList Logged()
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select V from EXEC_LOG order by N"_s);
        q.Open();
        QStringList values;
        for (; !q.Eof(); q.Next()) values << q.FieldByName(u"V"_s).AsString();
        return values;
    }

    // Declared first and therefore destroyed last, after the engine and the dictionary builder.
    TDb_Env env;
    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;
    QPointer<Tfrm_Exec_Sql> dialog;
};

TEST_F(FrmExecSql, CreatedWithItsCaptionsAndAnEmptyVarArr)
{
    auto* w = new Tfrm_Exec_Sql;
    // Created without Make, which would fill Var_Arr; storing it here still leaves the deletion to
    // the fixture.
    dialog = w;
    EXPECT_EQ(w->windowTitle(), u"Executing Sql Operations"_s);
    EXPECT_EQ(w->Frm_Exec_Sql, w);
    EXPECT_TRUE(w->Var_Arr.isEmpty());
    EXPECT_EQ(w->Grp_Mm_Sql->title(), u"S Q L"_s);
    EXPECT_EQ(w->MM_SQL->parentWidget(), w->Grp_Mm_Sql);
    EXPECT_TRUE(w->MM_SQL->isReadOnly());
    EXPECT_EQ(w->lb_Sql_Descriptiom->parentWidget()->property("title").toString(), u" Description "_s);
    EXPECT_EQ(w->Bt_Exec->text(), u"Execute"_s);
    EXPECT_EQ(w->Btn_Exit->text(), u"Exit"_s);
    EXPECT_EQ(w->Timer1->interval(), 6000);
    EXPECT_TRUE(w->Timer1->isActive());
}

TEST_F(FrmExecSql, TheStatusBarShowsTheDateAndTimeFromTheStartAndOnEveryTick)
{
    // The manual clock must be in place before the dialog opens, as the first check expects its
    // time without a tick.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 14, 9, 30, 15));
    Tfrm_Exec_Sql* w = Show(9101, true);
    EXPECT_EQ(w->StatusBar1->Panel_Text(1), Status_Clock_Texts(clock.Get()).Date);
    EXPECT_EQ(w->StatusBar1->Panel_Text(2), Status_Clock_Texts(clock.Get()).Time);

    // Crossing midnight changes the date as well as the time, so a tick that refreshed one panel
    // alone would fail.
    clock.Set(Encode_Date_Time(2025, 3, 15, 0, 0, 5));
    // Called directly, to avoid waiting out the 6000 ms interval.
    w->Timer1Timer();
    EXPECT_EQ(w->StatusBar1->Panel_Text(1), Status_Clock_Texts(clock.Get()).Date);
    EXPECT_EQ(w->StatusBar1->Panel_Text(2), Status_Clock_Texts(clock.Get()).Time);
}

TEST_F(FrmExecSql, ShowFillsTheMemoAndShowsTheStatementGroupOnlyWithVisibleSql)
{
    // The memo holds the stored statement with [&0] still unexpanded and one space after the line;
    // a definition without lines leaves it empty.
    struct {
        const char* name;
        int table;
        bool visible_sql;
        QString want_memo;
    } cases[] = {
        {.name = "shown", .table = 9101, .visible_sql = true,
         .want_memo = u"insert into EXEC_LOG (V) values ([&0]) "_s},
        {.name = "hidden", .table = 9101, .visible_sql = false,
         .want_memo = u"insert into EXEC_LOG (V) values ([&0]) "_s},
        {.name = "no lines", .table = 9103, .visible_sql = true, .want_memo = QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tfrm_Exec_Sql* w = Show(c.table, c.visible_sql);
        // Hiding concerns the group alone: the memo inside is filled in both cases.
        EXPECT_EQ(w->Grp_Mm_Sql->isVisible(), c.visible_sql);
        EXPECT_EQ(w->MM_SQL->toPlainText(), c.want_memo);
        EXPECT_EQ(w->lb_Sql_Descriptiom->Caption(), u"Log a value"_s);
        EXPECT_TRUE(w->lb_Sql_Descriptiom->isVisible());
        EXPECT_TRUE(w->Bt_Exec->isVisible());
    }
}

TEST_F(FrmExecSql, EachPressOfExecuteRunsTheStatementAndTheDialogStaysOpen)
{
    for (const bool visible_sql : {true, false}) {
        SCOPED_TRACE(visible_sql ? "statement shown" : "statement hidden");
        // The log table is shared by both passes, so the rows of the first must go before the
        // second counts its own.
        Exec_Sql(u"delete from EXEC_LOG"_s);
        TMessage_Capture messages;
        Tfrm_Exec_Sql* w = Show(9101, visible_sql);

        QTest::mouseClick(w->Bt_Exec, Qt::LeftButton);
        QTest::mouseClick(w->Bt_Exec, Qt::LeftButton);

        EXPECT_EQ(Logged(), (QStringList{u"v"_s, u"v"_s}));
        EXPECT_EQ(messages.lines, QStringList());
        Run_Deferred_Deletes();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(FrmExecSql, AFailingStatementShowsItsMessageAndTheDialogStaysOpen)
{
    for (const bool initialised : {false, true}) {
        SCOPED_TRACE(initialised ? "after initialisation: the general log" : "before: a message box");
        In_Service_Mode = initialised;
        // The general log may already hold entries, so its size is noted and mid() later keeps the
        // new ones.
        const qsizetype log_before = Log_Messages(env.General_Log()).size();
        TMessage_Capture messages;
        Tfrm_Exec_Sql* w = Show(9104, true);

        QTest::mouseClick(w->Bt_Exec, Qt::LeftButton);

        const QStringList shown = initialised ? Log_Messages(env.General_Log()).mid(log_before) : messages.lines;
        ASSERT_EQ(shown.size(), 1) << shown.join(u" / "_s).toStdString();
        EXPECT_TRUE(shown[0].contains(u"no such table: NO_SUCH_LOG"_s)) << shown[0].toStdString();
        Run_Deferred_Deletes();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(w->isVisible());

        // Still usable: the definition mended, the next press runs it.
        w->Tbl_Def_No = 9101;
        // The dialog still shows the statement of 9104, but the press runs 9101: the definition
        // number is read when Execute is pressed.
        QTest::mouseClick(w->Bt_Exec, Qt::LeftButton);
        EXPECT_EQ(Logged(), QStringList{u"v"_s});
        Exec_Sql(u"delete from EXEC_LOG"_s);
    }
}

TEST_F(FrmExecSql, ShownModallyItRunsUntilClosedAndReleasesItself)
{
    struct {
        const char* name;
        std::function<void(Tfrm_Exec_Sql&)> close;
    } cases[] = {
        {.name = "Exit", .close = [](Tfrm_Exec_Sql& w) { QTest::mouseClick(w.Btn_Exit, Qt::LeftButton); }},
        {.name = "Escape", .close = [](Tfrm_Exec_Sql& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from EXEC_LOG"_s);
        // Make rather than Show, because exec() shows the dialog itself.
        Tfrm_Exec_Sql* w = Make(9101, true);
        QString memo;
        // This must exist before exec(), which blocks until the handler has closed the dialog. The
        // memo is copied inside the handler because w dangles once exec() returns.
        TModal_Answer answer([&](QWidget& modal) {
            auto& d = dynamic_cast<Tfrm_Exec_Sql&>(modal);
            memo = d.MM_SQL->toPlainText();
            QTest::mouseClick(d.Bt_Exec, Qt::LeftButton);
            QTest::mouseClick(d.Bt_Exec, Qt::LeftButton);
            c.close(d);
        });

        w->exec();

        EXPECT_TRUE(answer.Done());
        EXPECT_TRUE(dialog.isNull());  // released before exec() returned
        EXPECT_EQ(memo, u"insert into EXEC_LOG (V) values ([&0]) "_s);
        EXPECT_EQ(Logged(), (QStringList{u"v"_s, u"v"_s}));
    }
}

}  // namespace
