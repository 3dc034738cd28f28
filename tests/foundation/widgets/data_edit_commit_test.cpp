// The data edits checked before a post: a text that does not read in its field's class stops
// the post on its edit; the others are written, an emptied edit as null.

#include "foundation/widgets/data_controls.h"

#include "foundation/db/display_format.h"

#include "tests/support/db_env.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Account 1 in a window with two pages: its status on the first, its credit on the second.
class DataEditCommit : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(u"create table T_ACCOUNTS (CODE INTEGER PRIMARY KEY, STATUS INTEGER, CREDIT REAL);"
                     "insert into T_ACCOUNTS values (1, 3, 500);"_s);
        q.Name = u"Accounts"_s;
        q.RequestLive = true;
        q.SQL.SetText(u"select CODE, STATUS, CREDIT from T_ACCOUNTS"_s);
        q.Open();
        source.Set_DataSet(&q);
        window.resize(300, 200);
        pages = new QTabWidget(&window);
        pages->resize(300, 200);
        status = Edit_On(u"Main"_s, u"STATUS"_s);
        credit = Edit_On(u"Balances"_s, u"CREDIT"_s);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    TDBEdit* Edit_On(const QString& page_name, const QString& field)
    {
        auto* page = new QWidget;
        pages->addTab(page, page_name);
        auto* edit = new TDBEdit(page);
        edit->Set_DataSource(&source);
        edit->Set_DataField(field);
        return edit;
    }
    // The text typed as a user types it over the old one (the old text cleared in code first).
    static void Retype(TDBEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static QVariant Stored(const QString& field)
    {
        return Sql_Value(u"select "_s + field + u" from T_ACCOUNTS where CODE = 1"_s);
    }

    TDb_Env env;
    TMessage_Capture messages;
    TDRXQVQuery q;
    TDataSource source;
    QWidget window;
    QTabWidget* pages = nullptr;
    TDBEdit* status = nullptr;
    TDBEdit* credit = nullptr;
};

}  // namespace

TEST_F(DataEditCommit, ATextThatDoesNotReadStopsThePostOnItsEditAndTheOthersAreWritten)
{
    struct TCase {
        QString field;
        QString typed;
        bool commits;
        QVariant value = {};  // the field after the commit
        QString message = {};
    };
    const TCase cases[] = {
        {.field = u"CREDIT"_s, .typed = u"12a5"_s, .commits = false,
         .message = u"'12a5' is not a valid floating point value for field 'CREDIT'"_s},
        {.field = u"CREDIT"_s, .typed = u"1,5"_s, .commits = false,
         .message = u"'1,5' is not a valid floating point value for field 'CREDIT'"_s},
        {.field = u"CREDIT"_s, .typed = u"1.5.5"_s, .commits = false,
         .message = u"'1.5.5' is not a valid floating point value for field 'CREDIT'"_s},
        {.field = u"STATUS"_s, .typed = u"1 or 1=1"_s, .commits = false,
         .message = u"'1 or 1=1' is not a valid integer value for field 'STATUS'"_s},
        {.field = u"CREDIT"_s, .typed = u"1.5"_s, .commits = true, .value = 1.5},
        {.field = u"STATUS"_s, .typed = u"7"_s, .commits = true, .value = 7LL},
        {.field = u"CREDIT"_s, .typed = u""_s, .commits = true, .value = QVariant()},
        {.field = u"STATUS"_s, .typed = u""_s, .commits = true, .value = QVariant()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        q.Cancel();
        messages.lines.clear();
        TDBEdit* edit = c.field == u"STATUS"_s ? status : credit;
        TDBEdit* other = edit == status ? credit : status;
        // The other page is on show: a refusal brings the edit's own to the front.
        pages->setCurrentWidget(other->parentWidget());
        other->setFocus();
        Retype(edit, c.typed);
        ASSERT_EQ(Commit_Data_Edits({&window}), c.commits);
        if (c.commits) {
            EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
            EXPECT_EQ(q.FieldByName(c.field).Value(), c.value);
            q.Post();
            EXPECT_EQ(Stored(c.field), c.value);
        } else {
            EXPECT_EQ(messages.lines, QStringList{c.message});
            EXPECT_EQ(pages->currentWidget(), edit->parentWidget());
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->selectedText(), c.typed);
            EXPECT_EQ(edit->text(), c.typed);
        }
    }
}

TEST_F(DataEditCommit, EditsThatShowTheirFieldsTextOrTakeNoTypingAreLeftAlone)
{
    // Shown as the field shows it, though "1,000" would not read.
    Set_Display_Format(q, u"CREDIT"_s, u"#,##0"_s);
    credit->Set_DataField(u"CREDIT"_s);
    q.Edit();
    q.FieldByName(u"CREDIT"_s).SetAsFloat(1000);
    EXPECT_EQ(credit->text(), u"1,000"_s);
    // Read-only and hidden edits are not the user's.
    status->setReadOnly(true);
    status->setText(u"x"_s);
    EXPECT_TRUE(Commit_Data_Edits({&window}));
    status->setReadOnly(false);
    status->hide();
    EXPECT_TRUE(Commit_Data_Edits({&window}));
    EXPECT_EQ(q.FieldByName(u"STATUS"_s).AsInteger(), 3);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(DataEditCommit, ATextThatDoesNotReadStaysWhileOtherFieldsAreTypedUntilTheEditEnds)
{
    // "1,5" is typed "1" (written), "1,", "1,5"; "abc" never reads and the row stays in Browse
    // until the status is typed.
    for (const QString& typed : {u"1,5"_s, u"abc"_s}) {
        SCOPED_TRACE(typed.toStdString());
        q.Cancel();
        messages.lines.clear();
        Retype(credit, typed);
        Retype(status, u"9"_s);
        EXPECT_EQ(credit->text(), typed);
        ASSERT_FALSE(Commit_Data_Edits({&window}));
        EXPECT_EQ(messages.lines,
                  QStringList{u"'"_s + typed + u"' is not a valid floating point value for field 'CREDIT'"_s});
        EXPECT_EQ(QApplication::focusWidget(), credit);
        // The edit ended: the row's values again.
        q.Cancel();
        EXPECT_EQ(credit->text(), u"500"_s);
        EXPECT_EQ(status->text(), u"3"_s);
    }
    EXPECT_EQ(Stored(u"CREDIT"_s), 500.0);
    // Its own field written elsewhere replaces the text.
    Retype(credit, u"x"_s);
    q.Edit();
    q.FieldByName(u"CREDIT"_s).SetAsFloat(20);
    EXPECT_EQ(credit->text(), u"20"_s);
}
