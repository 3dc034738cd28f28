/*
 * Sends mail through TMail_Object to a local SMTP sink and compares both ends: the envelope,
 * headers and commands the sink saw, and the return codes, events and error descriptions the
 * sender gave. A test calls Set_Up, adds recipients and calls SendMail; after an asynchronous send
 * it waits on OnClosed or Wait_Idle before it looks at results. TEvents keeps the order of the
 * signals and the description found at each close. The later tests deal with TLS and credentials,
 * queued sends, and stopping while a server stays silent.
 */
#include "foundation/mail/mail_object.h"

#include "tests/support/smtp_sink.h"
#include "tests/support/temp_env.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A Hebrew letter takes two bytes in UTF-8, so this subject is too long for one encoded word,
// which may have at most 75 characters. It has to be split over several, and the header folded.
const QString Hebrew_Subject = QStringLiteral("דוח הזמנות יומי למפעל 7 - סיכום כמויות בטון לפי לקוח ואתר");
const QString Hebrew_Body = QStringLiteral("<div style='direction:rtl'>הזמנה 1024<br>בטון ב-30, 12.5 קוב</div>");

// Records the events of a mail object with the thread each arrived on.
struct TEvents {
    // The connections name no receiver object, so the lambdas run directly on whichever thread
    // emits the signal; that is what lets Add notice a wrong thread. They hold this, so the object
    // must stay at its address while the mail object can still emit.
    explicit TEvents(TMail_Object& mail)
    {
        QObject::connect(&mail, &TMail_Object::OnConnected, [this] { Add("connected"); });
        QObject::connect(&mail, &TMail_Object::OnAuthenticated, [this] { Add("authenticated"); });
        QObject::connect(&mail, &TMail_Object::OnSending, [this](qint64 sent, qint64 total) {
            Add("sending");
            last_sent = sent;
            last_total = total;
        });
        QObject::connect(&mail, &TMail_Object::OnClosed, [this, &mail] {
            Add("closed");
            // Read inside the handler, at the moment of closing. With several sends queued, a
            // later send would otherwise have replaced the text.
            descriptions << mail.GetLastErrDescription();
        });
    }
    void Add(const char* name)
    {
        // Neighbouring repeats are folded, so two sends that fail one after the other leave a
        // single "closed" in names. Use descriptions to count the closes, as it grows by one each
        // time.
        if (names.isEmpty() || names.last() != QLatin1String(name)) names << QLatin1String(name);
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) off_thread = true;
    }
    QStringList names;  // repeated OnSending folded into one
    QStringList descriptions;
    qint64 last_sent = 0, last_total = 0;
    bool off_thread = false;
};

// With asynchronous set to 1, SendMail returns 0 once the message is queued, and the outcome comes
// with OnClosed. With 0 it returns after the attempt and its events are over. The sender's domain
// set here turns up again in the Message-ID check.
void Set_Up(TMail_Object& mail, quint16 port, int asynchronous)
{
    mail.FromAddr = QStringLiteral("plant7@concrete.example");
    mail.ServerAddr = QStringLiteral("127.0.0.1");
    mail.ServerPort = port;
    mail.Asynchronous = asynchronous;
}

// The logs go into a folder of the test's own.
class Mail_Object : public ::testing::Test {
protected:
    // A member of the fixture, so it outlives the mail objects and sinks that the tests create on
    // their stacks.
    TTemp_Env env;
};

}  // namespace

TEST_F(Mail_Object, AsynchronousHtmlMessageArrivesWithEventsInOrderOnTheOwnerThread)
{
    TSmtp_Sink sink;
    TMail_Object mail;
    Set_Up(mail, sink.Port(), 1);
    TEvents events(mail);
    // Must be in place before SendMail, or a close could go unseen. Its wait also runs the event
    // loop, which the signals need to reach the owner thread.
    QSignalSpy closed(&mail, &TMail_Object::OnClosed);

    // The second argument picks the kind of recipient: 0 ends up in To, 1 in Cc, and 2 in the
    // envelope alone. One call can take several addresses, with or without a display name.
    mail.AddRecipientEx(QStringLiteral("office@concrete.example; Dana Levi <dana@concrete.example>"), 0);
    mail.AddRecipientEx(QStringLiteral("רות <ruth@concrete.example>"), 1);
    mail.AddRecipientEx(QStringLiteral("audit@concrete.example"), 2);
    mail.Subject = Hebrew_Subject;
    mail.BodyFormat = 1;
    mail.BodyText = Hebrew_Body;
    ASSERT_EQ(mail.SendMail(), 0);
    // The recipients move to the queued message at once, so the next send starts with an empty
    // list; the body stays readable.
    EXPECT_TRUE(mail.Recipients().isEmpty());
    EXPECT_EQ(mail.BodyText, Hebrew_Body);  // read back for the log
    ASSERT_TRUE(closed.wait(10000));

    // No "authenticated" here, because no user name was set.
    EXPECT_EQ(events.names, (QStringList{"connected", "sending", "closed"}));
    EXPECT_FALSE(events.off_thread);
    EXPECT_EQ(events.descriptions, QStringList{QString()});
    EXPECT_GT(events.last_total, 0);
    EXPECT_EQ(events.last_sent, events.last_total);

    const QList<TSmtp_Sink::TMessage> got = sink.Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].mail_from, "plant7@concrete.example");
    // The envelope has all four addresses, the hidden one included, while the checks below make
    // sure that audit@ occurs nowhere in the transmitted data.
    EXPECT_EQ(got[0].rcpt_to, (QStringList{"office@concrete.example", "dana@concrete.example",
                                           "ruth@concrete.example", "audit@concrete.example"}));
    const TParsed p = Parse(got[0].data);
    EXPECT_EQ(p.headers.value("from"), "plant7@concrete.example");
    EXPECT_EQ(p.headers.value("to"), "office@concrete.example, \"Dana Levi\" <dana@concrete.example>");
    EXPECT_EQ(Decode_Header(p.headers.value("cc")), "רות <ruth@concrete.example>");
    EXPECT_FALSE(p.headers.contains("bcc"));
    EXPECT_FALSE(got[0].data.contains("audit@"));
    bool whole = false;
    EXPECT_EQ(Decode_Header(p.headers.value("subject"), &whole), Hebrew_Subject);
    EXPECT_TRUE(whole);
    EXPECT_EQ(p.headers.value("mime-version"), "1.0");
    EXPECT_EQ(p.headers.value("content-type"), "text/html; charset=UTF-8");
    EXPECT_EQ(p.headers.value("content-transfer-encoding"), "base64");
    EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(p.headers.value("date")), Qt::RFC2822Date).isValid())
        << p.headers.value("date").toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[^@<>]+@concrete\\.example>$"))
                    .match(QString::fromLatin1(p.headers.value("message-id"))).hasMatch());
    for (const QByteArray& line : p.lines) EXPECT_LE(line.size(), 78) << line.toStdString();
    EXPECT_EQ(Body_Text(p), Hebrew_Body);
}

TEST_F(Mail_Object, SubjectsAreEncodedOnlyWhenNeededAndCannotAddHeaders)
{
    // An empty raw means that the header is not compared in its undecoded form, only after
    // decoding.
    struct TCase {
        QString subject;
        QByteArray raw;    // expected header value when it stays plain
        QString decoded;
    };
    // One byte plus twenty characters of four bytes makes 81 bytes, more than one encoded word can
    // hold, so at least one split is forced.
    QString emoji = QStringLiteral("A");  // puts the 4-byte characters off any fixed split
    for (int i = 0; i < 20; ++i) emoji += QStringLiteral("😀");
    // In the last case the carriage return and the line feed each become a space. The text "Bcc:"
    // therefore stays within the subject, and no header of that name appears.
    const TCase cases[] = {
        {QStringLiteral("Daily orders report"), "Daily orders report", QStringLiteral("Daily orders report")},
        {emoji, {}, emoji},  // split between characters, not inside one
        {QStringLiteral("Report\r\nBcc: spy@evil.example"), {}, QStringLiteral("Report  Bcc: spy@evil.example")},
    };
    TSmtp_Sink sink;
    TMail_Object mail;
    Set_Up(mail, sink.Port(), 0);
    for (const TCase& c : cases) {
        // Needed in each round, since a send empties the recipient list. As the sends are
        // synchronous, the sink's last message is the one from this round.
        mail.AddRecipientEx(QStringLiteral("office@concrete.example"), 0);
        mail.Subject = c.subject;
        mail.BodyText = QStringLiteral("plain body");
        ASSERT_EQ(mail.SendMail(), 0) << mail.GetLastErrDescription().toStdString();
        const TParsed p = Parse(sink.Messages().last().data);
        bool whole = false;
        EXPECT_EQ(Decode_Header(p.headers.value("subject"), &whole), c.decoded);
        EXPECT_TRUE(whole);
        if (!c.raw.isEmpty()) {
            EXPECT_EQ(p.headers.value("subject"), c.raw);
        }
        EXPECT_FALSE(p.headers.contains("bcc"));
        EXPECT_EQ(p.headers.value("content-type"), "text/plain; charset=UTF-8");
        for (const QByteArray& line : p.lines) EXPECT_LE(line.size(), 78) << line.toStdString();
    }
}

TEST_F(Mail_Object, SynchronousSendDeliversEventsBeforeReturningAndClearsRecipients)
{
    TSmtp_Sink sink;
    TMail_Object mail;
    Set_Up(mail, sink.Port(), 0);
    TEvents events(mail);
    mail.AddRecipientEx(QStringLiteral("first@concrete.example"), 0);
    ASSERT_EQ(mail.SendMail(), 0);
    // No waiting and no event loop: a synchronous send has delivered its events by the time it
    // returns.
    EXPECT_EQ(events.names, (QStringList{"connected", "sending", "closed"}));
    mail.AddRecipientEx(QStringLiteral("second@concrete.example"), 1);
    ASSERT_EQ(mail.SendMail(), 0);

    const QList<TSmtp_Sink::TMessage> got = sink.Messages();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].rcpt_to, QStringList{"first@concrete.example"});
    EXPECT_EQ(got[1].rcpt_to, QStringList{"second@concrete.example"});
    // The second message has a Cc recipient and no other, so the To header is left out completely.
    // That the first recipient is missing from its envelope shows that the list was cleared.
    EXPECT_FALSE(Parse(got[1].data).headers.contains("to"));

    // Nothing left to send to.
    EXPECT_EQ(mail.SendMail(), -1);
    EXPECT_FALSE(mail.GetLastErrDescription().isEmpty());
    EXPECT_EQ(sink.Messages().size(), 2);
}

TEST_F(Mail_Object, RefusedConnectionEndsWithClosedAndADescription)
{
    TMail_Object mail;
    Set_Up(mail, Closed_Port(), 1);
    TEvents events(mail);
    QSignalSpy closed(&mail, &TMail_Object::OnClosed);
    mail.AddRecipientEx(QStringLiteral("office@concrete.example"), 0);
    // Still 0, since queueing succeeded. The refused connection is reported later, through
    // OnClosed and its description, without a "connected" before it.
    ASSERT_EQ(mail.SendMail(), 0);
    ASSERT_TRUE(closed.wait(10000));
    EXPECT_EQ(events.names, QStringList{"closed"});
    ASSERT_EQ(events.descriptions.size(), 1);
    EXPECT_FALSE(events.descriptions[0].isEmpty());
}

TEST_F(Mail_Object, CredentialsNeverTravelWithoutTls)
{
    struct TCase {
        const char* name;
        int connect_type;
        QString user;
        bool offer_starttls;
        bool delivered;
    };
    // Connection type 4 insists on TLS, with or without a user name. Type 0 may fall back to plain
    // text, but only if there are no credentials to protect, so just the last case is delivered.
    const TCase cases[] = {
        {"TLS required, no STARTTLS", 4, QStringLiteral("plant7"), false, false},
        {"TLS required without credentials", 4, QString(), false, false},
        {"credentials on plain, no STARTTLS", 0, QStringLiteral("plant7"), false, false},
        {"credentials on plain, STARTTLS refused", 0, QStringLiteral("plant7"), true, false},
        {"no credentials, STARTTLS refused: plain", 0, QString(), true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSmtp_Sink::TOptions o;
        o.offer_starttls = c.offer_starttls;
        TSmtp_Sink sink(o);
        TMail_Object mail;
        Set_Up(mail, sink.Port(), 0);
        TEvents events(mail);
        mail.ConnectType = c.connect_type;
        mail.UserName = c.user;
        // Set in the cases without a user name too, where a password alone must not lead to an
        // authentication attempt.
        mail.Password = QStringLiteral("s3cret-pw");
        mail.AddRecipientEx(QStringLiteral("office@concrete.example"), 0);

        EXPECT_EQ(mail.SendMail(), c.delivered ? 0 : -1);
        EXPECT_TRUE(sink.Auth_Attempts().isEmpty()) << sink.Auth_Attempts().join('|').toStdString();
        EXPECT_EQ(sink.Messages().size(), c.delivered ? 1 : 0);
        EXPECT_EQ(mail.GetLastErrDescription().isEmpty(), c.delivered) << mail.GetLastErrDescription().toStdString();
        EXPECT_FALSE(mail.GetLastErrDescription().contains("s3cret"));
        // STARTTLS is tried whenever the server offers it, even for connection type 0, and is not
        // sent when there is no offer.
        EXPECT_EQ(sink.Commands().contains("STARTTLS"), c.offer_starttls);
        EXPECT_FALSE(events.names.contains("authenticated"));
        EXPECT_EQ(events.names.last(), "closed");
    }
}

TEST_F(Mail_Object, QueuedSendsEndInOrderEachWithItsOwnDescription)
{
    TSmtp_Sink::TOptions o;
    // Refusing one of two recipients is enough to fail the first message; ann, who is accepted,
    // does not get it either.
    o.refused_rcpt = QStringList{"bob@concrete.example"};
    TSmtp_Sink sink(o);
    TMail_Object mail;
    Set_Up(mail, sink.Port(), 1);
    TEvents events(mail);

    mail.AddRecipientEx(QStringLiteral("ann@concrete.example, bob@concrete.example"), 0);
    mail.Subject = QStringLiteral("first");
    ASSERT_EQ(mail.SendMail(), 0);
    // The first send may still be under way here. It has to keep its own recipients, which shows
    // later when its description names bob, who is not in the second message.
    mail.AddRecipientEx(QStringLiteral("ann@concrete.example"), 0);
    mail.Subject = QStringLiteral("second");
    ASSERT_EQ(mail.SendMail(), 0);
    mail.Wait_Idle();

    const QList<TSmtp_Sink::TMessage> got = sink.Messages();
    ASSERT_EQ(got.size(), 1);  // the refused recipient stops the whole first message
    EXPECT_EQ(Parse(got[0].data).headers.value("subject"), "second");

    // Wait_Idle returns when the queue is empty, but the signals for the owner thread may still be
    // waiting in its event queue. Without this line descriptions could be short of entries.
    QCoreApplication::processEvents();
    ASSERT_EQ(events.descriptions.size(), 2);
    EXPECT_TRUE(events.descriptions[0].contains("bob@concrete.example")) << events.descriptions[0].toStdString();
    EXPECT_TRUE(events.descriptions[0].contains("550")) << events.descriptions[0].toStdString();
    EXPECT_EQ(events.descriptions[1], QString());
    EXPECT_EQ(mail.GetLastErrDescription(), QString());
}

TEST_F(Mail_Object, StartTlsWithAPrivateCertificateDeliversOnlyWhereNoCredentialsDependOnIt)
{
    struct TCase {
        const char* name;
        int connect_type;
        QString user;
        QString ca_file;
        bool delivered;
    };
    const QString ca = Sink_Cert_File();
    // The certificate goes unchecked in one combination only: type 0 without a user name. A user
    // name or type 4 demands a verified certificate, and the sink's private one passes only if
    // CA_File names it. The first two cases are alike on purpose, to show that the notice counted
    // at the end is written once and not per send.
    const TCase cases[] = {
        {.name = "no credentials: upgraded without the check", .connect_type = 0, .user = "", .ca_file = "",
         .delivered = true},
        {.name = "no credentials again", .connect_type = 0, .user = "", .ca_file = "", .delivered = true},
        {.name = "credentials need a verified certificate", .connect_type = 0, .user = "plant7", .ca_file = "",
         .delivered = false},
        {.name = "TLS required needs a verified certificate", .connect_type = 4, .user = "", .ca_file = "",
         .delivered = false},
        {.name = "credentials with the private CA", .connect_type = 4, .user = "plant7", .ca_file = ca, .delivered = true},
        {.name = "plain type, credentials, private CA", .connect_type = 0, .user = "plant7", .ca_file = ca,
         .delivered = true},
    };
    TSmtp_Sink::TOptions tls;
    tls.offer_starttls = true;
    tls.tls = true;
    Reset_Unverified_Tls_Notice();  // an earlier test of this process may have written it
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSmtp_Sink sink(tls);
        TMail_Object mail;
        Set_Up(mail, sink.Port(), 0);
        mail.ConnectType = c.connect_type;
        mail.UserName = c.user;
        mail.Password = QStringLiteral("s3cret-pw");
        mail.CA_File = c.ca_file;
        mail.AddRecipientEx(QStringLiteral("office@concrete.example"), 0);

        EXPECT_EQ(mail.SendMail(), c.delivered ? 0 : -1) << mail.GetLastErrDescription().toStdString();
        const QList<TSmtp_Sink::TMessage> got = sink.Messages();
        ASSERT_EQ(got.size(), c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_TRUE(got[0].tls);
        }
        // Where the certificate fails the check, no authentication may even begin, so the sink
        // sees attempts only in delivered cases that have a user name.
        EXPECT_EQ(sink.Auth_Attempts().isEmpty(), !c.delivered || c.user.isEmpty());
        EXPECT_FALSE(mail.GetLastErrDescription().contains("s3cret"));
    }
    EXPECT_EQ(Log_Messages(env.General_Log())
                  .count("Mail : no credentials, so the mail server's certificate is not verified on STARTTLS"),
              1)
        << env.General_Log().join('\n').toStdString();
}

TEST_F(Mail_Object, AFailedSendNamesItsRecipientsAndNoCredentialAServerEchoes)
{
    struct TCase {
        const char* name;
        QByteArray mechanisms;
        bool echo;
    };
    // In the first two cases the server rejects the login and repeats what it was sent. In the
    // third the login succeeds, and the send fails afterwards on the refused recipient.
    const TCase cases[] = {
        {"PLAIN line echoed", "PLAIN", true},
        {"LOGIN password line echoed", "LOGIN", true},
        {"credentials refused", "PLAIN", false},
    };
    const QByteArray password = "Sup3rS3cretPW";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSmtp_Sink::TOptions o;
        o.offer_starttls = true;
        o.tls = true;
        o.auth_mechanisms = c.mechanisms;
        o.echo_credentials = c.echo;
        o.refused_rcpt = QStringList{"office@concrete.example"};
        TSmtp_Sink sink(o);
        TMail_Object mail;
        Set_Up(mail, sink.Port(), 0);
        mail.ConnectType = 4;
        mail.CA_File = Sink_Cert_File();
        mail.UserName = QStringLiteral("plant7");
        mail.Password = QString::fromLatin1(password);
        mail.AddRecipientEx(QStringLiteral("office@concrete.example; Yard <yard@concrete.example>"), 0);

        EXPECT_EQ(mail.SendMail(), -1);
        const QString d = mail.GetLastErrDescription();
        // The addresses are listed bare, in the order they were added and without the display name
        // Yard.
        EXPECT_TRUE(d.endsWith("; mail to office@concrete.example, yard@concrete.example")) << d.toStdString();
        // One attempt means that a rejected login is not repeated with another mechanism.
        ASSERT_EQ(sink.Auth_Attempts().size(), 1);
        // The echoed text is masked but the server's reply code is kept, so 535 still tells a
        // failed login from the 550 of a refused recipient.
        EXPECT_EQ(d.contains(c.echo ? "535 5.7.8 Refused: \"***\"" : "550 5.1.1"), true) << d.toStdString();
        // LOGIN sends the password by itself in base64, so looking for the readable form alone
        // would miss it.
        for (const QByteArray& form : {password, password.toBase64(), ("\0plant7\0" + password).toBase64()})
            EXPECT_FALSE(d.contains(QString::fromLatin1(form))) << d.toStdString();
    }
}

TEST_F(Mail_Object, StopAbortsTheQueueToASilentServerWithinItsBudget)
{
    EXPECT_EQ(TMail_Object().Stop_Budget_Ms, 5000);

    TSmtp_Sink::TOptions silent;
    silent.silent = true;
    TSmtp_Sink sink(silent);
    TMail_Object mail;
    Set_Up(mail, sink.Port(), 1);
    QSignalSpy closed(&mail, &TMail_Object::OnClosed);
    // The silent server holds up the first message, so the other two are still waiting in the
    // queue when Stop is called. The tags 1 to 3 make it possible to tell them apart afterwards.
    for (int i = 1; i <= 3; ++i) {
        mail.AddRecipientEx(QStringLiteral("office@concrete.example"), 0);
        mail.Tag = i;
        ASSERT_EQ(mail.SendMail(), 0);
    }
    mail.Stop_Budget_Ms = 200;
    QElapsedTimer stop;
    stop.start();
    // Returns the message in progress as well as the waiting ones, in the order they were queued.
    // The limit of 10 seconds is far above the 200 ms budget, so a slow machine does not fail the
    // test but a hang does.
    const QList<TMail_Object::TUndelivered> left = mail.Stop();
    EXPECT_LT(stop.elapsed(), 10000);

    ASSERT_EQ(left.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(left[i].tag.toInt(), i + 1);
        EXPECT_EQ(left[i].description, TMail_Object::Aborted_Description + "; mail to office@concrete.example");
    }
    // Gives a queued OnClosed its chance to arrive, so that the count of 0 below means something:
    // messages returned by Stop must not also be announced by a signal.
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 0);  // their ends are the caller's now
    mail.Wait_Idle();
}
