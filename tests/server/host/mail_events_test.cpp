/*
 * Drives the alarm path from settings to delivery: code table 1050 and the INI give the mail
 * account, TriggerAlarm records the alarm in ZU_ALARMS, and the tests read the outcome back from
 * that row and from the logs. Deliveries go to a local SMTP sink or a closed port, and their
 * result arrives through the event loop, so a test has to spin the loop until the row leaves the
 * pending status. Account and INI must be written before LoadSettings or Mail_Start, and those
 * come before the alarm. The fixture rebuilds the table before a test and releases the global mail
 * object after it.
 */
#include "server/host/mail_events.h"
#include "server/host/module_factories.h"
#include "server/host/wolk_main.h"

#include "foundation/db/query.h"
#include "foundation/mail/alarms.h"
#include "foundation/params/code_tables.h"
#include "foundation/mail/mail_object.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/smtp_sink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

struct TAlarm {
    int type;
    QString title, message, recipients;
    int status;
    QString error;
};

// Reads the table oldest first, so back() is the newest alarm. Rows that share an AL_DATE come in
// no defined order.
std::vector<TAlarm> Alarms()
{
    TDRXQVQuery q;
    q.SQL.SetText("select AL_TYPE, AL_TITLE, AL_MESSAGE, AL_MAIL_RECIPIENTS, AL_MAIL_STATUS, AL_MAIL_ERROR "
                  "from ZU_ALARMS order by AL_DATE");
    q.Open();
    std::vector<TAlarm> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back({q.FieldByName("AL_TYPE").AsInteger(), q.FieldSTRByName("AL_TITLE").GetAsString(),
                       q.FieldSTRByName("AL_MESSAGE").GetAsString(), q.FieldSTRByName("AL_MAIL_RECIPIENTS").GetAsString(),
                       q.FieldByName("AL_MAIL_STATUS").AsInteger(), q.FieldSTRByName("AL_MAIL_ERROR").GetAsString()});
    return out;
}

// Code table 1050 line 0: the mail account.
void Mail_Settings(TDb_Env& env, const QString& server, int port, const QString& user = {},
                   const QString& password = {})
{
    // ZUDATA_FROM counts from 1 and the fields lie end to end: 1+40=41, 41+5=46, 46+40=86,
    // 86+40=126. The offsets given to Pack below must match these, or a field would be read from
    // its neighbour's text.
    env.Exec_Raw("insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (1050, 'TRAN TABLE', 1050);"
                 "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values "
                 "(1050, 1, 'ServerAddr', 4, 1, 40), (1050, 2, 'ServerPort', 1, 41, 5), (1050, 3, 'FromAddr', 4, 46, 40),"
                 "(1050, 4, 'User', 4, 86, 40), (1050, 5, 'Password', 4, 126, 40);");
    const QString data = Pack({{1, server}, {41, QString::number(port)}, {46, "office@concrete.example"},
                               {86, user}, {126, password}});
    TDRXQVQuery q;
    // The packed record is bound as a parameter, so quotes in a password or address cannot break
    // the statement.
    q.SQL.SetText("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (1050, 0, 'Mail', :D)");
    q.ParamByName("D").SetAsStringAscii(data);
    q.ExecSQL();
}

// Processes events until the condition holds (the mail events arrive through the event loop).
template <typename Fn>
bool Wait_Until(Fn condition)
{
    // Ten seconds bound a single wait. The condition is tested before the deadline, so one that
    // already holds returns true without processing an event.
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // The 20 ms is an upper limit: the call returns as soon as no events are pending, and the
        // condition is then tested again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A component whose send fails with an exception.
class TRaising_Mail : public TMail_Object {
public:
    // Throws in place of returning a result code, so the error has to be caught by TriggerAlarm.
    // The text is what the row and the log are expected to carry.
    int SendMail() override { throw EDrxError("component failure"); }
};

// The alarms table as an installed system has it: no key column of its own.
class Alarms_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old table has to go first, since creating it again under the same name would fail.
        // No column is NOT NULL, so a test may insert a row with just the columns it needs.
        env.Exec_Raw("drop table ZU_ALARMS;"
                     "create table ZU_ALARMS (AL_PLANT INTEGER, AL_BU_NUMBER INTEGER, AL_DATE DATETIME, "
                     "AL_TYPE INTEGER, AL_TITLE CHAR(250), AL_MESSAGE TEXT, AL_PARAM_1 REAL, AL_PARAM_2 REAL, "
                     "AL_PARAM_3 REAL, AL_PARAM_4 REAL, AL_PARAM_5 REAL, AL_MAIL_STATUS INTEGER, "
                     "AL_MAIL_RECIPIENTS CHAR(250), AL_MAIL_ERROR CHAR(250));");
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the mail object is released while
        // the database environment still exists.
        Release_Mail_Object();
        Reset_Module_Factories();
    }
    // Destroyed after TearDown has run, and built anew for the next test.
    TDb_Env env;
};

}  // namespace

// Checks which outcome wins when several apply. With mail off and nobody to send to, the missing
// recipient is reported and not the disabled setting.
TEST_F(Alarms_Test, OutcomeTable)
{
    // Declared before the mail component and so destroyed after it: the server outlives a mail
    // still in progress.
    TSmtp_Sink sink;
    Mail_Settings(env, "127.0.0.1", sink.Port());
    LoadSettings();
    TMail_Object mail;
    struct TCase {
        const char* name;
        QByteArray ini;
        TMail_Object* component;
        QString recipients;
        int status;
        QString error;
        QString err_line;
    };
    // The first row expects the pending status because the table is read right after TriggerAlarm,
    // before the event loop can bring a result. An empty err_line means the error log must stay
    // empty.
    const TCase cases[] = {
        {"mail on", "Mail=1\n", &mail, "a@x.example", AL_Mail_Pending, "", ""},
        {"mail off", "Mail=0\n", &mail, "a@x.example", AL_Mail_Disabled, "",
         "Send Mail : Mail was not sent because it is disabled"},
        {"mail off, nobody", "Mail=0\n", &mail, "", AL_Mail_Error, "There is no recipients",
         "Send Mail Error : There is no recipients"},
        {"no component", "Mail=1\n", nullptr, "a@x.example", AL_Mail_Error, "EASendMail is not installed",
         "Send Mail Error : EASendMail is not installed"},
    };
    // Read once, so each case adds its Mail line to the same base and does not pile it on the line
    // of the case before.
    const QByteArray base = env.Read_File("QV_WOLK.INI");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_ALARMS;");
        // Emptied for each case, because the comparison below takes the whole log and not just its
        // last line.
        env.Write_File("DRX_ERR.LOG", "");
        env.Write_Ini(base + c.ini);
        TriggerAlarm(c.component, 5, "Silo low", "Silo <b>3</b>", c.recipients, 1, 2, 3, 4, 5);
        const auto rows = Alarms();
        // Stops the test here on a wrong count, since the checks below index rows[0].
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].status, c.status);
        EXPECT_EQ(rows[0].error, c.error);
        EXPECT_EQ(rows[0].title, "Silo low");
        EXPECT_EQ(rows[0].message, "Silo <b>3</b>");
        const QStringList err = Log_Messages(env.Error_Log());
        // The log adds the code to the text, as in "Send Mail Error : There is no recipients Code
        // : 1050".
        if (QString(c.err_line).isEmpty()) EXPECT_TRUE(err.isEmpty());
        else EXPECT_EQ(err, QStringList{QString(c.err_line) + " Code : 1050"});
    }
    // The first case only started its mail, so the component has to finish before its properties
    // are read.
    mail.Wait_Idle();
    // An account without a user gives connect type 0; the test with a user name expects 4.
    EXPECT_EQ(mail.ConnectType, 0);
    // Only the mail body gets the right-to-left wrapper. The row keeps the message as it was
    // passed in.
    EXPECT_EQ(mail.BodyText, "<div style='direction:rtl'>Silo <b>3</b></div>");
}

// Covers both sources of the account: the row in the code table, and the INI defaults when that
// row is gone.
TEST_F(Alarms_Test, AccountFromTheCodeTable)
{
    Mail_Settings(env, "", 0, "user@x.example", "");
    LoadSettings();
    // A port of 0 in the table falls back to 587, while an empty password stays empty.
    EXPECT_EQ(Mail_Server_Port, 587);
    EXPECT_EQ(Mail_User, "user@x.example");
    EXPECT_EQ(Mail_Password, "");
    // Without the table the defaults are installation settings of the INI.
    env.Exec_Raw("delete from ZUVALUES where TABLEID = 1050;");
    env.Write_Ini(env.Read_File("QV_WOLK.INI") + "MAIL_DEFAULT_SERVER=smtp.example\nMAIL_DEFAULT_FROM=srv@x.example\n"
                  "MAIL_DEFAULT_PASSWORD=pw\n");
    // The row was deleted behind the cache's back, so the second LoadSettings could still see the
    // old account without this reset.
    Reset_Code_Table_Caches();
    LoadSettings();
    EXPECT_EQ(Mail_Server_Addr, "smtp.example");
    EXPECT_EQ(Mail_From_Addr, "srv@x.example");
    // The INI names no user, so the sender address serves as the login name as well.
    EXPECT_EQ(Mail_User, "srv@x.example");
    EXPECT_EQ(Mail_Password, "pw");
    EXPECT_EQ(Mail_Server_Port, 587);
}

// A throwing component must not lose the alarm: TriggerAlarm returns normally, the row holds the
// exception text, and the log line starts with "TriggerAlarm error" where other failures start
// with "Send Mail Error".
TEST_F(Alarms_Test, RaisingSendStillRecordsTheAlarm)
{
    Mail_Settings(env, "127.0.0.1", 25);
    LoadSettings();
    TRaising_Mail mail;
    TriggerAlarm(&mail, 5, "t", "m", "a@x.example", 0, 0, 0, 0, 0);
    const auto rows = Alarms();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, AL_Mail_Error);
    EXPECT_EQ(rows[0].error, "component failure");
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{"TriggerAlarm error : component failure Code : 1050"});
}

TEST_F(Alarms_Test, TestMailOnlyForTwoCharactersOrMore)
{
    // Only the recorded row matters here, so no server needs to answer.
    Mail_Settings(env, "127.0.0.1", Closed_Port());
    const QByteArray base = env.Read_File("QV_WOLK.INI");
    // One character is too short to count as a recipient, so LoadSettings raises no alarm.
    env.Write_Ini(base + "TestMail=x\n");
    LoadSettings();
    EXPECT_TRUE(Alarms().empty());
    // Starts from the base again, so the one-character value is gone. With "ab" LoadSettings
    // itself raises one alarm of type 2, whose title ends with the plant number 3.
    env.Write_Ini(base + "TestMail=ab\n[CONCRETE]\nPLANT=3\n");
    LoadSettings();
    const auto rows = Alarms();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, 2);
    EXPECT_EQ(rows[0].title, QStringLiteral("בדיקת שליחת מייל במפעל 3"));
    EXPECT_EQ(rows[0].recipients, "ab");
}

TEST_F(Alarms_Test, SentAlarmArrivesAndItsRowHasTheOutcome)
{
    TSmtp_Sink sink;
    Mail_Settings(env, "127.0.0.1", sink.Port());
    env.Write_Ini(env.Read_File("QV_WOLK.INI") + "DAILYPROD_MAILRECIPIENTS=boss@x.example\n");
    TFrm_Wolk_Main main;
    Mail_Start(main);
    // A null component would only give the "not installed" outcome, so going on would test nothing
    // about delivery.
    ASSERT_NE(Mail_Object, nullptr);
    EXPECT_TRUE(main.TimerLaunchCalc.isActive());
    TriggerAlarm(Mail_Object, 5, QStringLiteral("התראה: סילו"), "<p>low</p>", "a@x.example,b@x.example", 0, 0, 0, 0, 0);
    // Mail is sent in the background, so the status is polled while the loop runs.
    ASSERT_TRUE(Wait_Until([] { return Alarms().back().status != AL_Mail_Pending; }));
    const auto rows = Alarms();
    EXPECT_EQ(rows.back().status, AL_Mail_Sent);
    EXPECT_EQ(rows.back().error, "");
    ASSERT_EQ(sink.Messages().size(), 1);
    const TSmtp_Sink::TMessage m = sink.Messages().first();
    // The comma-separated list becomes one RCPT TO for each address, within a single message.
    EXPECT_EQ(m.rcpt_to, (QStringList{"a@x.example", "b@x.example"}));
    EXPECT_EQ(m.mail_from, "office@concrete.example");
    const TParsed p = Parse(m.data);
    // A Hebrew subject travels encoded in the header, so it is decoded before the comparison.
    EXPECT_EQ(Decode_Header(p.headers.value("subject")), QStringLiteral("התראה: סילו"));
    EXPECT_TRUE(p.headers.value("content-type").startsWith("text/html"));
    EXPECT_EQ(Body_Text(p), "<div style='direction:rtl'><p>low</p></div>");
    EXPECT_TRUE(Log_Messages(env.General_Log()).contains("Send Mail : email was sent successfully"));
}

// The wording of a refused connection depends on the platform, so only a non-empty error and the
// log prefix are checked.
TEST_F(Alarms_Test, RefusedConnectionRecordsTheFailure)
{
    Mail_Settings(env, "127.0.0.1", Closed_Port());
    TFrm_Wolk_Main main;
    Mail_Start(main);
    TriggerAlarm(Mail_Object, 5, "t", "m", "a@x.example", 0, 0, 0, 0, 0);
    ASSERT_TRUE(Wait_Until([] { return Alarms().back().status != AL_Mail_Pending; }));
    EXPECT_EQ(Alarms().back().status, AL_Mail_Error);
    EXPECT_FALSE(Alarms().back().error.isEmpty());
    EXPECT_TRUE(Log_Messages(env.Error_Log()).last().startsWith("Send Mail Error : "));
}

// The server offers a login but no encryption. The send must then fail before any login attempt,
// and the password must not turn up in either log.
TEST_F(Alarms_Test, NoCredentialsWithoutTls)
{
    TSmtp_Sink::TOptions options;
    options.offer_auth = true;
    options.offer_starttls = false;
    TSmtp_Sink sink(options);
    Mail_Settings(env, "127.0.0.1", sink.Port(), "user@x.example", "secret-pw");
    TFrm_Wolk_Main main;
    Mail_Start(main);
    TriggerAlarm(Mail_Object, 5, "t", "m", "a@x.example", 0, 0, 0, 0, 0);
    EXPECT_EQ(Mail_Object->ConnectType, 4);
    ASSERT_TRUE(Wait_Until([] { return Alarms().back().status != AL_Mail_Pending; }));
    EXPECT_EQ(Alarms().back().status, AL_Mail_Error);
    EXPECT_TRUE(sink.Auth_Attempts().isEmpty());
    EXPECT_TRUE(sink.Messages().isEmpty());
    EXPECT_FALSE(env.Read_File("DRX_ERR.LOG").contains("secret-pw"));
    EXPECT_FALSE(env.Read_File("DRX_log.LOG").contains("secret-pw"));
}

// Calls the handler directly, without a mail. Of the rows dated 100.5 and 200.5 only the later
// changes; then a row of plant 4 dated 300.5 is the newest of all and still keeps -1.
TEST_F(Alarms_Test, OnClosedUpdatesOnlyTheNewestAlarmOfThisPlant)
{
    env.Exec_Raw("insert into ZU_ALARMS (AL_PLANT, AL_BU_NUMBER, AL_DATE, AL_MAIL_STATUS) values (0, 0, 100.5, -1);"
                 "insert into ZU_ALARMS (AL_PLANT, AL_BU_NUMBER, AL_DATE, AL_MAIL_STATUS) values (0, 0, 200.5, -1);");
    TFrm_Wolk_Main main;
    Mail_OnClosed(main);
    auto rows = Alarms();
    EXPECT_EQ(rows[0].status, -1);
    EXPECT_EQ(rows[1].status, AL_Mail_Sent);
    // Another plant's newest row is left alone.
    env.Exec_Raw("insert into ZU_ALARMS (AL_PLANT, AL_BU_NUMBER, AL_DATE, AL_MAIL_STATUS) values (4, 0, 300.5, -1);");
    Mail_OnClosed(main);
    EXPECT_EQ(Alarms().back().status, -1);
}

TEST_F(Alarms_Test, DailyReportOnceInTheConfiguredHour)
{
    TFrm_Wolk_Main main;
    Daily_Prod_Mail_Hour = 16;
    Daily_Prod_Mail_Sent = false;
    Mat_Usage_Mail_To = "boss@x.example";
    // The tick reads this clock, so hours and days pass without waiting.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 15, 59, 55));
    auto reports = [] {
        int n = 0;
        // The comparison adds 1 for each row of type 3, the type the daily report records.
        for (const TAlarm& a : Alarms()) n += a.type == 3;
        return n;
    };
    // Running totals, not counts per tick: 15:59:55 is too early, 16:00:05 raises the first
    // report, 16:00:15 and 17:00:05 add none, the next day at 16:00:05 makes it 2, and 16:30
    // leaves it there.
    struct { int h, m, s, day; int expected; } ticks[] = {
        {15, 59, 55, 5, 0}, {16, 0, 5, 5, 1}, {16, 0, 15, 5, 1}, {17, 0, 5, 5, 1}, {16, 0, 5, 6, 2}, {16, 30, 0, 6, 2},
    };
    for (const auto& t : ticks) {
        clock.Set(Encode_Date_Time(2025, 3, t.day, t.h, t.m, t.s));
        Daily_Report_Timer_Tick(main);
        EXPECT_EQ(reports(), t.expected) << t.day << " " << t.h << ":" << t.m << ":" << t.s;
    }
    EXPECT_EQ(Log_Messages(env.General_Log()).count("RunCalcForReportOrder"), 2);
}

TEST_F(Alarms_Test, StopEndsWithinItsBudgetAndTheAbortedAlarmsSaySo)
{
    TSmtp_Sink::TOptions silent;
    silent.silent = true;
    TSmtp_Sink sink(silent);
    Mail_Settings(env, "127.0.0.1", sink.Port());
    // Held by pointer so the test can destroy the window at a chosen moment and inspect the rows
    // afterwards.
    auto main = std::make_unique<TFrm_Wolk_Main>();
    Mail_Start(*main);
    ASSERT_NE(Mail_Object, nullptr);
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 10, 0, 0));
    for (int i = 0; i < 3; ++i) {
        // A separate second for each alarm gives each row its own AL_DATE.
        clock.Set(Encode_Date_Time(2025, 3, 5, 10, 0, i));
        TriggerAlarm(Mail_Object, 5, "t", "m", "a@x.example", 0, 0, 0, 0, 0);
    }
    // Must be set before the reset below, which ends the mail object's use. The 10 second limit is
    // far above this 100 ms to leave room for a slow machine.
    Mail_Object->Stop_Budget_Ms = 100;

    QElapsedTimer stop;
    stop.start();
    main.reset();  // the service's stop
    EXPECT_LT(stop.elapsed(), 10000);

    const auto rows = Alarms();
    ASSERT_EQ(rows.size(), 3u);
    // All three alarms must end as errors, not just the one being sent, and each error names its
    // recipient.
    for (const TAlarm& a : rows) {
        EXPECT_EQ(a.status, AL_Mail_Error);
        EXPECT_EQ(a.error, TMail_Object::Aborted_Description + "; mail to a@x.example");
    }
    EXPECT_EQ(Log_Messages(env.Error_Log())
                  .count("Send Mail Error : " + TMail_Object::Aborted_Description + "; mail to a@x.example Code : 1050"),
              3);
}

// An unset key reads "*": that is no CA file, and the system's CA store stays in use.
TEST_F(Alarms_Test, UnsetCaFileKeepsTheSystemStore)
{
    TSmtp_Sink sink;
    Mail_Settings(env, "127.0.0.1", sink.Port());
    TFrm_Wolk_Main main;
    Mail_Start(main);
    ASSERT_NE(Mail_Object, nullptr);
    EXPECT_EQ(Mail_Object->CA_File, QString());
}

// The sink's certificate is unknown to the system store. Without credentials the mail still goes
// out encrypted; with them the certificate has to verify first, which works only once MAIL_CA_FILE
// names it.
TEST_F(Alarms_Test, StartTlsRelayWithAPrivateCertificate)
{
    struct TCase {
        const char* name;
        QString user, password;
        QByteArray ini;
        int status;
    };
    const TCase cases[] = {
        {.name = "no credentials", .user = "", .password = "", .ini = "", .status = AL_Mail_Sent},
        {.name = "credentials, CA unknown", .user = "u@x.example", .password = "pw", .ini = "",
         .status = AL_Mail_Error},
        {.name = "credentials, private CA", .user = "u@x.example", .password = "pw",
         .ini = "MAIL_CA_FILE=" + Sink_Cert_File().toUtf8() + "\n", .status = AL_Mail_Sent},
    };
    TSmtp_Sink::TOptions tls;
    tls.offer_starttls = true;
    tls.tls = true;
    const QByteArray base = env.Read_File("QV_WOLK.INI");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink per case starts with no messages or logins, and its port has to be written to
        // the account again.
        TSmtp_Sink sink(tls);
        // Mail_Settings inserts the same keys for every case, so the earlier rows and the cached
        // copy of them must go first.
        env.Exec_Raw("delete from ZU_ALARMS; delete from ZUVALUES; delete from ZUKNFLDDEF; delete from ZUTBLDEF;");
        Reset_Code_Table_Caches();
        Mail_Settings(env, "127.0.0.1", sink.Port(), c.user, c.password);
        env.Write_Ini(base + c.ini);
        TFrm_Wolk_Main main;
        Mail_Start(main);
        TriggerAlarm(Mail_Object, 5, "t", "m", "a@x.example", 0, 0, 0, 0, 0);
        ASSERT_TRUE(Wait_Until([] { return Alarms().back().status != AL_Mail_Pending; }));
        EXPECT_EQ(Alarms().back().status, c.status) << Alarms().back().error.toStdString();
        EXPECT_EQ(sink.Messages().size(), c.status == AL_Mail_Sent ? 1 : 0);
        if (!sink.Messages().isEmpty()) {
            EXPECT_TRUE(sink.Messages()[0].tls);
        }
        // A login is expected only for a sent mail with a user: the first case has no user, the
        // second fails, and just the third may show an attempt.
        EXPECT_EQ(sink.Auth_Attempts().isEmpty(), c.status != AL_Mail_Sent || c.user.isEmpty());
    }
}
