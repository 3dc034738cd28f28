/*
 * Checks the handlers that carry values between a visible control and the data edit linked to it,
 * by firing widget events and reading back the field, the dataset state and the captured messages.
 * CtrlHandlers opens a one-row live query and publishes a handler object, so the Ev_ events must
 * be published before a test binds them with Notify_Of. Values travel both ways: leaving or
 * changing a control writes through its Brother into the field, and a changed field runs the
 * hidden edit's OnChange, which updates the control. CodePair adds a code edit and a combo that
 * look each other up, and shares the global translation lists. EngineHandlers checks that the
 * handlers live and die with the engine a factory makes.
 */
#include "dictionary/ui/ctrl_handlers.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/query.h"
#include "foundation/text/translation.h"
#include "foundation/util/date_time.h"
#include "foundation/widgets/db_select.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/widget_events.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One live row of a table of its own, a data source over it, and the published handlers; the
// controls sit on one shown form.
class CtrlHandlers : public ::testing::Test {
protected:
    // The calculated field and its handler are set before Open, so rows are computed from the
    // first load on. Publishing comes before any test binds an Ev_ event to a control.
    CtrlHandlers()
    {
        env.Exec_Raw(u"create table HANDLER_ROWS (ROW_ID INTEGER PRIMARY KEY, FLAG TEXT, STAMP REAL, "
                     "NOTE TEXT, PAINT INTEGER);"
                     "insert into HANDLER_ROWS values (1, 'T', 45000.75, 'Mixer', 0)"_s);
        q.SQL.SetText(u"select * from HANDLER_ROWS"_s);
        // Lets the row be edited. The read-only case further down reopens the query without it to
        // get a dataset that refuses edits.
        q.RequestLive = true;
        q.Add_Calculated_Field(u"CALC_NOTE"_s, TField_Class::Text, 20);
        // Counts the runs of the handler. Opening the query can already raise the count, so tests
        // compare against a value taken just before the step they check.
        q.OnCalcFields = [this](TDRXQVQuery&) { ++calc_runs; };
        q.Open();
        source.Set_DataSet(&q);
        handlers.Publish();
        form.resize(400, 300);
        form.show();
    }

    // The hidden data edit of field, linked both ways with the visible control.
    template <typename T>
    TMyDbEdit* Pair(T* visible, const QString& field)
    {
        // The form owns the edit; the returned pointer is for looking only. The field is bound
        // before the two Brother links are set, so whatever the edit does while binding finds no
        // partner yet.
        auto* edit = new TMyDbEdit(&form);
        edit->Set_DataSource(&source);
        edit->Set_DataField(field);
        edit->hide();
        edit->Brother = visible;
        visible->Brother = edit;
        return edit;
    }
    TMyRadio* New_Radio()
    {
        auto* radio = new TMyRadio(&form);
        radio->Set_Items({u"No"_s, u"Yes"_s});
        return radio;
    }
    static void Leave(QWidget* w)
    {
        // Delivers the focus loss straight to the widget and returns once it is handled, so
        // results can be read on the next line. The widget need not have had the focus.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &leave);
    }
    QString Field(const QString& name) const { return q.FieldByName(name).AsString(); }

    // Members are destroyed from the bottom up: the handlers go first, then the form with its
    // controls, then the data source and the query those controls are bound to, and the database
    // environment last.
    TDb_Env env;
    TMessage_Capture messages;
    TDRXQVQuery q;
    TDataSource source;
    int calc_runs = 0;
    QWidget form;
    TCtrl_Handlers handlers;
};

TEST_F(CtrlHandlers, LeavingARadioGroupWritesTOnlyForItemOne)
{
    // No choice at all (-1) counts as "No" and writes F; the field is not left empty.
    const struct {
        int item;
        QString want;
    } cases[] = {
        {.item = -1, .want = u"F"_s},
        {.item = 0, .want = u"F"_s},
        {.item = 1, .want = u"T"_s},
    };
    TMyRadio* radio = New_Radio();
    TMyDbEdit* edit = Pair(radio, u"FLAG"_s);
    Set_Widget_Event(radio, TWidget_Event::OnExit, Notify_Of(Ev_MyOnExit));
    int edit_changes = 0;
    QObject::connect(edit, &TDBEdit::Changed, [&] { ++edit_changes; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Drops the previous case's edit: the row is back to its stored T and the dataset leaves
        // Edit. Otherwise the state check below would be met by the case before.
        q.Cancel();
        radio->Set_Item_Index(c.item);
        // Reset after Cancel and the new item, because reloading the row can itself change the
        // edit; what counts is the number of signals during Leave.
        edit_changes = 0;
        Leave(radio);
        EXPECT_EQ(Field(u"FLAG"_s), c.want);
        EXPECT_EQ(edit->text(), c.want);
        EXPECT_EQ(q.State(), TDataSet_State::Edit);
        // The partner was silent while it was written.
        EXPECT_EQ(edit_changes, 0);
    }
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(CtrlHandlers, AHiddenEditTicksItsControlOnlyForACapitalT)
{
    // The comparison is exact: a small t leaves the box unticked, just as F or an empty text does.
    const struct {
        QString text;
        bool want_ticked;
    } cases[] = {
        {.text = u"T"_s, .want_ticked = true},
        {.text = u"t"_s, .want_ticked = false},
        {.text = u"F"_s, .want_ticked = false},
        {.text = u""_s, .want_ticked = false},
    };
    auto* check = new TMyCheck(&form);
    TMyDbEdit* check_edit = Pair(check, u"FLAG"_s);
    // The radio group sits on NOTE and the box on FLAG, so both kinds of control are driven in one
    // pass without sharing a field.
    TMyRadio* radio = New_Radio();
    TMyDbEdit* radio_edit = Pair(radio, u"NOTE"_s);
    for (TMyDbEdit* edit : {check_edit, radio_edit}) Set_Widget_Event(edit, TWidget_Event::OnChange, Notify_Of(Ev_XXX));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        q.Edit();
        // Through another value, so that the edits change whatever the row held, and from the
        // opposite state of the controls.
        for (const QString& field : {u"FLAG"_s, u"NOTE"_s}) q.FieldByName(field).SetAsString(u"?"_s);
        // Set after the "?" step, since that change already runs the handler. For "T" the box now
        // starts unticked and the group at item 0, and they have to end ticked and at item 1.
        check->setChecked(!c.want_ticked);
        radio->Set_Item_Index(c.want_ticked ? 0 : 1);
        for (const QString& field : {u"FLAG"_s, u"NOTE"_s}) q.FieldByName(field).SetAsString(c.text);
        EXPECT_EQ(check->isChecked(), c.want_ticked);
        EXPECT_EQ(radio->Item_Index(), c.want_ticked ? 1 : 0);
        q.Cancel();
    }
}

TEST_F(CtrlHandlers, LeavingACheckBoxWritesItsStateOnlyIntoAnActiveWritablePartner)
{
    const struct {
        const char* name;
        bool active;
        bool read_only;
        bool want_written;
    } cases[] = {
        {.name = "active and writable", .active = true, .read_only = false, .want_written = true},
        {.name = "read-only partner", .active = true, .read_only = true, .want_written = false},
        {.name = "closed dataset", .active = false, .read_only = false, .want_written = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets a case follow one that closed the dataset; Cancel and the field checks need it
        // open.
        if (!q.Active()) q.Open();
        q.Cancel();
        auto* check = new TMyCheck(&form);
        check->setText(u"Flag"_s);
        // The click below lands in the middle of the widget. Shrinking the box to its text makes
        // sure that spot belongs to the clickable part.
        check->adjustSize();
        TMyDbEdit* edit = Pair(check, u"FLAG"_s);
        Set_Widget_Event(check, TWidget_Event::OnExit, Notify_Of(Ev_MyCheck_onexit));
        edit->setReadOnly(c.read_only);
        // Starts ticked, like the stored T, so the click unticks it and a write shows up as F.
        check->setChecked(true);
        // The form was shown before this child existed, and Qt keeps a child added later hidden
        // until it is shown itself.
        check->show();
        QTest::mouseClick(check, Qt::LeftButton);
        ASSERT_FALSE(check->isChecked());
        // Closed between the click and the leaving, so the handler meets a changed box whose
        // dataset has gone.
        if (!c.active) q.Close();
        // Read after the close, which may alter what the edit shows; the comparison is about what
        // Leave does.
        const QString text_before = edit->text();
        Leave(check);
        EXPECT_EQ(edit->text(), c.want_written ? u"F"_s : text_before);
        // Field values can be read just while the dataset is open, so the closed case is judged by
        // the edit's text.
        if (c.active) {
            EXPECT_EQ(Field(u"FLAG"_s), c.want_written ? u"F"_s : u"T"_s);
            EXPECT_EQ(q.State(), c.want_written ? TDataSet_State::Edit : TDataSet_State::Browse);
        }
        EXPECT_TRUE(messages.lines.isEmpty());
        // Both go now, so the next case does not find this pair still bound to FLAG.
        delete check;
        delete edit;
    }
}

TEST_F(CtrlHandlers, APickerWritesTheTimeOfDayOrTheWholeDay)
{
    // For 12 March 2025 14:30 the full value is 45728.6041666...; the time kind stores the part
    // after the point and the date kind the whole days.
    const struct {
        TDateTimeKind kind;
        double want;
    } cases[] = {
        {.kind = TDateTimeKind::dtkTime, .want = 14.5 / 24},  // 0.6041666...
        {.kind = TDateTimeKind::dtkDate, .want = 45728},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind == TDateTimeKind::dtkTime ? "time" : "date");
        q.Cancel();
        auto* picker = new TMyDate_Or_Time(&form);
        Pair(picker, u"STAMP"_s);
        picker->Set_Kind(c.kind);
        // The value is loaded before the handler is attached, so the write checked below comes
        // from the fired event.
        picker->Set_Date_Time(Encode_Date_Time(2025, 3, 12, 14, 30, 0));
        Set_Widget_Event(picker, TWidget_Event::OnChange, Notify_Of(Ev_MyDate_Or_Time_Change));
        Fire_Widget_Event(picker, TWidget_Event::OnChange);
        EXPECT_NEAR(q.FieldByName(u"STAMP"_s).AsFloat(), c.want, 1e-9);
        EXPECT_EQ(q.State(), TDataSet_State::Edit);
    }
}

TEST_F(CtrlHandlers, ADateAndTimeChangeByTheUserWritesTheWholeValue)
{
    auto* control = new TMyDate_And_Time(&form);
    Pair(control, u"STAMP"_s);
    control->OnClick = Notify_Of(Ev_MyDate_and_Time_Click);
    control->setdateandtime(45000.75);
    // Which part of the date comes first depends on the display format, so the Up key may step a
    // day, a month or a year. The test therefore compares with the control's own value and not
    // with a fixed date.
    control->Date_Part->setCurrentSectionIndex(0);
    QTest::keyClick(control->Date_Part, Qt::Key_Up);
    // The row already holds 45000.75. If the key had changed nothing, the comparison below would
    // pass without any write.
    ASSERT_NE(control->Date_And_Time, 45000.75);
    EXPECT_EQ(q.FieldByName(u"STAMP"_s).AsFloat(), control->Date_And_Time);
}

TEST_F(CtrlHandlers, AChangedDateFieldIsShownByItsControl)
{
    // Three controls hang on one field, and each takes its share of 45001.25: the time picker
    // 0.25, the date picker 45001, the double control all of it. A quarter is exact in binary, so
    // plain equality works.
    auto* time = new TMyDate_Or_Time(&form);
    time->Set_Kind(TDateTimeKind::dtkTime);
    auto* date = new TMyDate_Or_Time(&form);
    auto* both = new TMyDate_And_Time(&form);
    for (TMyDbEdit* edit : {Pair(time, u"STAMP"_s), Pair(date, u"STAMP"_s), Pair(both, u"STAMP"_s)})
        Set_Widget_Event(edit, TWidget_Event::OnChange, Notify_Of(Ev_MyDBEdit_dtp_Change));
    // The field accepts a value only with the row in edit; setting it then changes the text of the
    // three hidden edits, which runs their handler.
    q.Edit();
    q.FieldByName(u"STAMP"_s).SetAsFloat(45001.25);  // 16 Mar 2023 06:00
    EXPECT_EQ(time->Date_Time(), 0.25);
    EXPECT_EQ(date->Date_Time(), 45001);
    EXPECT_EQ(both->Date_And_Time, 45001.25);
    EXPECT_EQ(both->Date_Part->date(), QDate(2023, 3, 16));
    EXPECT_EQ(both->Time_Part->time(), QTime(6, 0));
}

TEST_F(CtrlHandlers, LeavingAMaskedEditWritesItsTextWithoutTheCalculatedFieldHandler)
{
    auto* mask = new TMyMaskEdit(&form);
    TMyDbEdit* edit = Pair(mask, u"NOTE"_s);
    mask->OnExit = Notify_Of(Ev_My_MaskEditonchange);
    Set_Widget_Event(edit, TWidget_Event::OnChange, Notify_Of(Ev_MyDbedit_maskEdit_change));
    mask->setText(u"Pump 2"_s);
    // Taken right before Leave, so that opening the query and the pairing do not count.
    const int runs = calc_runs;
    Leave(mask);
    EXPECT_EQ(Field(u"NOTE"_s), u"Pump 2"_s);
    EXPECT_EQ(q.State(), TDataSet_State::Edit);
    // The write has to run with the query's OnCalcFields detached; had it stayed attached,
    // changing NOTE could have raised the count.
    EXPECT_EQ(calc_runs, runs);
    // The handler is back: the next visit of the row computes the fields again.
    q.Cancel();
    // Visiting the row again gives exactly one more run, which shows the handler was put back and
    // that Cancel added none of its own.
    q.First();
    EXPECT_EQ(calc_runs, runs + 1);
    // And the field's text comes back into the masked edit, without trailing blanks.
    q.Edit();
    q.FieldByName(u"NOTE"_s).SetAsString(u"Belt"_s);
    EXPECT_EQ(mask->text(), u"Belt"_s);
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(CtrlHandlers, HandlersReportWhatTheyRaiseAndKeepTheDatasetsHandler)
{
    const struct {
        const char* name;
        // The handlers are called directly and not through an event, so an exception that escaped
        // one would reach EXPECT_NO_THROW.
        std::function<void()> act;
        QString want_in_message;
    } cases[] = {
        {.name = "radio on a missing field",
         .act =
             [this] {
                 TMyRadio* radio = New_Radio();
                 Pair(radio, u"NO_SUCH_FIELD"_s);
                 handlers.MyOnExit(radio);
             },
         .want_in_message = u"NO_SUCH_FIELD"_s},
        {.name = "masked edit on a dataset that takes no edit",
         .act =
             [this] {
                 // The live setting is changed while the query is closed and takes effect with the
                 // next Open.
                 q.Close();
                 q.RequestLive = false;
                 q.Open();
                 auto* mask = new TMyMaskEdit(&form);
                 Pair(mask, u"NOTE"_s);
                 mask->setText(u"x"_s);
                 handlers.My_MaskEditonchange(mask);
             },
         .want_in_message = u"Cannot modify a read-only dataset"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.lines.clear();
        EXPECT_NO_THROW(c.act());
        // The count covers the whole act, pairing included: one failure gives one message, and
        // binding to a missing field adds none.
        ASSERT_EQ(messages.lines.size(), 1);
        EXPECT_TRUE(messages.lines.first().contains(c.want_in_message)) << messages.lines.first().toStdString();
        // The handler must be in place again even when the write breaks off halfway, or calculated
        // fields would stop being filled.
        EXPECT_TRUE(q.OnCalcFields);
    }
    EXPECT_EQ(Field(u"NOTE"_s), u"Mixer"_s);
}

TEST_F(CtrlHandlers, AChosenColourGoesToThePanelAndItsPartnerAsAnInteger)
{
    // A colour is stored with red in the lowest byte: 10 + 20 * 256 + 30 * 65536 = 1971210. An
    // invalid QColor stands for a cancelled dialog, after which PAINT keeps the row's 0.
    const struct {
        const char* name;
        QColor answer;
        QColor want_colour;
        int want_paint;
    } cases[] = {
        {.name = "confirmed", .answer = QColor(10, 20, 30), .want_colour = QColor(10, 20, 30),
         .want_paint = 10 + 20 * 256 + 30 * 65536},
        {.name = "cancelled", .answer = QColor(), .want_colour = QColor(Qt::white), .want_paint = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q.Cancel();
        auto* panel = new TMyColorPanel(&form);
        Pair(panel, u"PAINT"_s);
        // Colouring the panel from code does not touch the field: the cancelled case still expects
        // 0 there, not the number for white.
        panel->Set_Color(Qt::white);
        auto* plain = new TPanel(&form);
        plain->Set_Color(Qt::white);
        QColor offered;
        // Takes the place of the colour dialog: it notes the colour it was opened with and gives
        // the case's answer.
        handlers.Clg_Select_Color = [&](const QColor& initial) {
            offered = initial;
            return c.answer;
        };
        Set_Widget_Event(panel, TWidget_Event::OnMouseUp, Notify_Of(Ev_MyMouseUp));
        // This panel has no Brother, so its handler changes the panel's colour and has no field to
        // write.
        Set_Widget_Event(plain, TWidget_Event::OnMouseUp, Notify_Of(Ev_MyMouseUp2));
        panel->show();
        plain->show();
        QTest::mouseClick(panel, Qt::LeftButton);
        EXPECT_EQ(offered, QColor(Qt::white));
        EXPECT_EQ(panel->Color(), c.want_colour);
        EXPECT_EQ(q.FieldByName(u"PAINT"_s).AsInteger(), c.want_paint);
        QTest::mouseClick(plain, Qt::LeftButton);
        EXPECT_EQ(plain->Color(), c.want_colour);
    }
}

TEST_F(CtrlHandlers, ADoubleClickedFileNameEditTakesTheChosenFile)
{
    const QString chosen = env.Path(u"Prj_Orders.RAV"_s);
    // Empty at first, which the handler takes as a cancelled dialog and leaves the text alone.
    QString answer;
    int asked = 0;
    handlers.Open_File_Dialog = [&] {
        ++asked;
        return answer;
    };
    auto* me = new TMyMe(&form);
    auto* data_edit = new TDBEdit(&form);
    data_edit->Set_DataSource(&source);
    data_edit->Set_DataField(u"NOTE"_s);
    auto* locked = new TMyMe(&form);
    locked->setReadOnly(true);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{me, data_edit, locked})
        Set_Widget_Event(e, TWidget_Event::OnDblClick, Notify_Of(Ev_MyOnDblClick));

    me->setText(u"old"_s);
    Fire_Widget_Event(me, TWidget_Event::OnDblClick);  // cancelled
    EXPECT_EQ(me->text(), u"old"_s);

    answer = chosen;
    Fire_Widget_Event(me, TWidget_Event::OnDblClick);
    EXPECT_EQ(me->text(), chosen);
    // The test does not call Edit itself, so the row has to be put into edit on the way from the
    // double click to the field.
    Fire_Widget_Event(data_edit, TWidget_Event::OnDblClick);
    EXPECT_EQ(Field(u"NOTE"_s), chosen);
    EXPECT_EQ(data_edit->text(), chosen);
    Fire_Widget_Event(locked, TWidget_Event::OnDblClick);
    EXPECT_EQ(locked->text(), u""_s);
    // Three questions for four double clicks: the cancelled one, the one on the free edit and the
    // one on the data edit. The read-only edit is turned away before the dialog opens.
    EXPECT_EQ(asked, 3);
}

// A code edit and its description combo over the lines of a code table.
class CodePair : public CtrlHandlers {
protected:
    // Trans_Keys and Trans_Values are matched by position, as are the combo's items and Lst: item
    // 1, "North desk", has code "2". Both controls get the same event, so the handler tells the
    // direction of the lookup from its sender.
    CodePair()
    {
        Trans_Keys << u"NOT IN THE LIST"_s;
        Trans_Values << u"Nicht in der Liste"_s;
        combo->addItems({u"Central dispatch"_s, u"North desk"_s, u"South desk"_s});
        combo->Lst = {u"1"_s, u"2"_s, u"3"_s};
        code->Brother = combo;
        combo->Brother = code;
        code->OnExit = Notify_Of(Ev_MyOnChange);
        Set_Widget_Event(combo, TWidget_Event::OnChange, Notify_Of(Ev_MyOnChange));
    }
    // The translation lists are global, so the added pair is taken out again for the tests that
    // follow.
    ~CodePair() override
    {
        Trans_Keys = keys_;
        Trans_Values = values_;
    }

    // These initializers run before the constructor's body, so they hold the lists as they were
    // before the extra entry.
    QStringList keys_ = Trans_Keys;
    QStringList values_ = Trans_Values;
    // The form belongs to the base class and so exists by now; it owns both controls.
    TMyMe* code = new TMyMe(&form);
    TMyCB* combo = new TMyCB(&form);
};

TEST_F(CodePair, ACodeShowsItsDescriptionAndAnUnlistedOneIsReportedAndCleared)
{
    const struct {
        QString code;
        QString want_code;
        QString want_description;
        QStringList want_messages;
    } cases[] = {
        {.code = u"99"_s, .want_code = u""_s, .want_description = u""_s, .want_messages = {u"Nicht in der Liste"_s}},
        {.code = u"2"_s, .want_code = u"2"_s, .want_description = u"North desk"_s, .want_messages = {}},
        {.code = u""_s, .want_code = u""_s, .want_description = u""_s, .want_messages = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        messages.lines.clear();
        // Puts a description there that has to be replaced or cleared. Choosing it can also write
        // "3" into the code edit, so the case's code is set afterwards.
        combo->setCurrentIndex(2);
        code->setText(c.code);
        Leave(code);
        EXPECT_EQ(code->Text(), c.want_code);
        EXPECT_EQ(combo->currentText(), c.want_description);
        // An empty code clears the description silently; a code that is not in Lst is what gets
        // reported.
        EXPECT_EQ(messages.lines, c.want_messages);
    }
}

TEST_F(CodePair, AChosenDescriptionGivesItsCodeAndAnUnlistedOneClearsBoth)
{
    code->setText(u"1"_s);
    // Index 2 is "South desk", whose entry in Lst is "3"; it replaces the "1" typed before.
    combo->setCurrentIndex(2);
    EXPECT_EQ(code->Text(), u"3"_s);

    combo->setEditable(true);
    combo->setEditText(u"Nowhere"_s);
    // Free text matches no item, so the handler is called directly. The exact list below shows
    // that one message comes out of it and that clearing both controls adds no second one.
    handlers.MyOnChange(combo);
    EXPECT_EQ(messages.lines, QStringList{u"Nicht in der Liste"_s});
    EXPECT_EQ(combo->currentText(), u""_s);
    EXPECT_EQ(code->Text(), u""_s);
}

TEST_F(CtrlHandlers, EnteringADbSelectExpandsItsTemplateFromTheCurrentRow)
{
    auto* select = new TDbSelect(&form);
    select->Set_DataSource(&source);
    select->Set_DataField(u"NOTE"_s);
    // The three pieces are joined into one statement. [ROW_ID] becomes the bare number 1, while
    // the text of [NOTE] is put in quotes.
    select->Set_DbSel_Sql_source({u"select LINEID, DESCRIPTION from ZUVALUES "_s, u"where TABLEID=[ROW_ID]"_s,
                                  u" and DESCRIPTION<>[NOTE]"_s});
    Set_Widget_Event(select, TWidget_Event::OnEnter, Notify_Of(Ev_MyDbSelectEnter));
    Fire_Widget_Event(select, TWidget_Event::OnEnter);
    EXPECT_EQ(select->DbSel_Sql(),
              QStringList{u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID=1 and DESCRIPTION<>'Mixer'"_s});
    EXPECT_TRUE(messages.lines.isEmpty());
}

// The engines a factory makes with the desktop's wrapper.
class EngineHandlers : public ::testing::Test {
protected:
    // Nothing is made until a test calls the factory, by which time the environment declared below
    // it exists.
    TScreen_Engine_Factory factory =
        With_Ctrl_Handlers([](QObject*) -> std::unique_ptr<QObject> { return std::make_unique<TFrmManagScreen>(); });
    TDb_Env env;
    TMessage_Capture messages;
};

TEST_F(EngineHandlers, EachNewEngineCarriesItsOwnHandlersAndScreensBuiltLaterGetThem)
{
    std::unique_ptr<QObject> first = factory(nullptr);
    auto* engine = qobject_cast<TFrmManagScreen*>(first.get());
    ASSERT_NE(engine, nullptr);
    TCtrl_Handlers* handlers = Ctrl_Handlers_Of(*engine);
    ASSERT_NE(handlers, nullptr);
    // A sample of the published events; each must point at this engine's handler object.
    for (const TEv_Event* ev : {&Ev_MyOnExit, &Ev_XXX, &Ev_MyOnChange, &Ev_My_MaskEditonchange, &Ev_SelectExit})
        EXPECT_EQ(ev->Object.data(), handlers);
    // Attaching again keeps the one object.
    EXPECT_EQ(Attach_Ctrl_Handlers(*engine), handlers);

    // The heartbeat's rebuild: the old engine goes, its handlers with it.
    first.reset();
    // The event turns empty when its handler object is destroyed, so a control bound through it is
    // not left with a dead receiver.
    EXPECT_FALSE(Ev_MyOnExit);
    std::unique_ptr<QObject> second = factory(nullptr);
    TCtrl_Handlers* new_handlers = Ctrl_Handlers_Of(*qobject_cast<TFrmManagScreen*>(second.get()));
    ASSERT_NE(new_handlers, nullptr);
    EXPECT_EQ(Ev_MyOnExit.Object.data(), new_handlers);

    // A radio pair built now writes through the new engine's handler.
    env.Exec_Raw(u"create table ENGINE_ROWS (ROW_ID INTEGER PRIMARY KEY, FLAG TEXT);"
                 "insert into ENGINE_ROWS values (1, 'T')"_s);
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ENGINE_ROWS"_s);
    q.RequestLive = true;
    q.Open();
    TDataSource source(nullptr, &q);
    QWidget form;
    auto* radio = new TMyRadio(&form);
    radio->Set_Items({u"No"_s, u"Yes"_s});
    auto* edit = new TMyDbEdit(&form);
    edit->Set_DataSource(&source);
    edit->Set_DataField(u"FLAG"_s);
    radio->Brother = edit;
    edit->Brother = radio;
    Set_Widget_Event(radio, TWidget_Event::OnExit, Notify_Of(Ev_MyOnExit));
    // "Yes" was not chosen, so leaving the group writes F over the stored T.
    Fire_Widget_Event(radio, TWidget_Event::OnExit);
    EXPECT_EQ(q.FieldByName(u"FLAG"_s).AsString(), u"F"_s);
    // Ends the engine while the radio pair still stands; left to the end of the scope, the form
    // would go first.
    second.reset();
}

TEST_F(EngineHandlers, AnEngineMadeWithoutTheConnectionsGetsNoHandlers)
{
    // Set before the factory runs, because the wrapper decides about the handlers while it makes
    // the engine.
    env.Db().Connections_are_open = false;
    std::unique_ptr<QObject> made = factory(nullptr);
    auto* engine = qobject_cast<TFrmManagScreen*>(made.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(Ctrl_Handlers_Of(*engine), nullptr);
    for (const TEv_Event* ev : {&Ev_MyOnExit, &Ev_MyMouseUp, &Ev_XXX, &Ev_MyOnChange, &Ev_MyDbSelectEnter})
        EXPECT_FALSE(*ev);
}

}  // namespace
