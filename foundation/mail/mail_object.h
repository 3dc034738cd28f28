#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The SMTP mail component (on libcurl). The members are those the system's mail code uses.
//
// A send takes a snapshot of the message (and clears the recipients for the next one; the other
// properties keep their values). The message is one text part, UTF-8, base64; the subject and
// display names are encoded words when they are not plain ASCII; Bcc recipients are in the
// envelope only. The envelope sender is FromAddr.
//
// Events, in this order: OnConnected (the server greeted us with a 2xx reply), OnAuthenticated
// (only when credentials were sent and the server accepted them), OnSending (each part of the
// message handed to the connection: bytes so far, total bytes), OnClosed. OnClosed ends every
// send, successful or not, even one that never reached a server; GetLastErrDescription then
// tells the outcome: empty after success, otherwise curl's error text and, where there is one,
// the failing server reply and the command it answered (a refused recipient is named there),
// then "; mail to " and the send's addresses. A password, or the base64 form AUTH sent it in,
// that a server echoes in its reply is written "***".
//
// Asynchronous = 1: SendMail queues the send on the object's worker thread (sends run one at a
// time, in order) and the events are delivered on the thread that owns the object, through its
// event loop. Asynchronous = 0: SendMail sends in the calling thread and emits the events
// directly before it returns; those events may overtake events of queued sends that are still
// waiting in the owner's event loop, so do not mix the two modes on one object.
//
// ConnectType: 0 = plain SMTP, upgraded with STARTTLS when the server offers it; 4 (and any value
// other than 0) = TLS required: STARTTLS, or implicit TLS (smtps) on port 465. Credentials are
// sent only when UserName is set, and never over a connection without TLS: with credentials,
// ConnectType 0 requires TLS too, so a server that offers no STARTTLS (or refuses it) fails the
// send before any credential is sent. Certificates are checked against CA_File when it is set,
// otherwise against the system's CA store. Only the opportunistic upgrade of ConnectType 0 without credentials accepts a
// certificate it cannot verify (a relay with a private certificate): that send carries nothing
// a server could misuse, and plain SMTP would be no safer. The first such send says so in the
// general log.
//
// Stop (the end of the service) waits Stop_Budget_Ms in all for the queued sends, then aborts
// the rest, so it ends in bounded time whatever the server does.
class TMail_Object : public QObject {
    Q_OBJECT
public:
    explicit TMail_Object(QObject* owner = nullptr);
    // Queued sends that have not started are dropped and a running one is aborted; their
    // events are not delivered. Call Wait_Idle first to let them end.
    ~TMail_Object() override;

    QString FromAddr;         // "addr" or "Name <addr>"
    QString Subject;
    int BodyFormat = 0;       // 1 = HTML, otherwise plain text
    QString BodyText;
    QString ServerAddr;       // host name or IP address
    int ServerPort = 25;
    QString UserName;         // empty: no authentication
    QString Password;         // never logged
    int ConnectType = 0;
    int Asynchronous = 0;
    int Timeout_Seconds = 30; // the whole send, connection included; 0 or less: 30
    QString CA_File;          // PEM file of a private CA the server's certificate may chain to
    QVariant Tag;             // the caller's mark for the next send, given back by Stop

    static constexpr int Default_Stop_Budget_Ms = 5000;
    int Stop_Budget_Ms = Default_Stop_Budget_Ms;

    // Addresses ("addr" or "Name <addr>") separated by "," or ";"; kind 0 = To, 1 = Cc,
    // 2 = Bcc (any other kind counts as To).
    void AddRecipientEx(const QString& addresses, int kind);
    void ClearRecipient();
    // The recipients of the next send, as given, in the order added.
    QStringList Recipients() const;

    // Synchronous: returns 0 on success, -1 on failure (events are delivered before it
    // returns). Asynchronous: returns 0 once the send is queued.
    virtual int SendMail();
    // The error of the send whose OnClosed is being (or was last) delivered; empty after success.
    QString GetLastErrDescription() const;

    // A queued send whose OnClosed was not delivered when Stop returned: its Tag and its
    // outcome (the description GetLastErrDescription would have given).
    struct TUndelivered {
        QVariant tag;
        QString description;
    };
    // Ends the queued sends for good, on the owner's thread: waits at most Stop_Budget_Ms for
    // them, then aborts the running one and drops the rest (their description says so). Their
    // events are not delivered; the sends they belonged to are given back in order. Later sends
    // end at once with that description.
    QList<TUndelivered> Stop();
    static const QString Aborted_Description;

    // Blocks until the queued sends have ended (tests, and the end of the process). Their
    // events may still wait in the owner's event loop: a caller on the owner's thread processes
    // events afterwards (QCoreApplication::processEvents, QSignalSpy::wait) to receive them.
    void Wait_Idle();

signals:
    void OnConnected();
    void OnAuthenticated();
    void OnSending(qint64 sent, qint64 total);
    void OnClosed();

public:
    struct TImpl;

private:
    std::unique_ptr<TImpl> impl_;
};

// Tests: the next send that accepts an unverified certificate writes its log line again.
void Reset_Unverified_Tls_Notice();

// The process-wide mail component; absent until InitializeMail made it (owned there).
extern TMail_Object* Mail_Object;
