/*
 * Plays the server side of SMTP for tests and takes apart the mails it receives. The constructor
 * starts a thread, opens the listening socket on it and returns once the port is known. Each
 * connection gets a session that reads line by line, treats a line as command, credential or mail
 * text according to its state, and replies at once. Sessions store results in the shared state
 * under its mutex, and the getters return copies to the test's thread. Parse, Decode_Header and
 * Body_Text then work on a stored message without the server.
 */
#include "smtp_sink.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// One client connection; lives on the sink's thread.
class TSession : public QObject {
public:
    TSession(QSslSocket* socket, TSmtp_Sink::TState& state);

private:
    void Read();
    void Command(const QByteArray& line);
    void Data_Line(const QByteArray& line);
    void Reply(const QByteArray& line) { socket_->write(line + "\r\n"); }
    void Start_Tls();

    // Also the parent of the session, which therefore goes away with its socket.
    QSslSocket* socket_;
    TSmtp_Sink::TState& state_;
    // The mail in progress; only the sink's thread touches it, so it needs no lock.
    TSmtp_Sink::TMessage envelope_;
    bool in_data_ = false;
    // While this is above 0, Command takes the next line as a credential.
    int auth_lines_left_ = 0;
};

// Hands out server sockets that can turn to TLS.
class TSsl_Server : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The base class would make a plain QTcpSocket, which cannot turn to TLS later. The cast
        // in the newConnection handler relies on this type.
        auto* socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor)) addPendingConnection(socket);
        else delete socket;
    }
};

}  // namespace

// options and port are settled before the constructor returns and are only read afterwards. The
// mutex guards the three lists, which one thread fills while another copies them.
struct TSmtp_Sink::TState {
    TOptions options;
    QThread thread;
    QObject* context = nullptr;   // lives on thread
    QTcpServer* server = nullptr; // child of context
    quint16 port = 0;

    mutable QMutex mutex;
    QList<TMessage> messages;
    QStringList auth;
    QStringList commands;
};

TSession::TSession(QSslSocket* socket, TSmtp_Sink::TState& state)
    : QObject(socket), socket_(socket), state_(state)
{
    connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    // Without a read handler and a greeting the client waits until its own timeout; the socket
    // still deletes itself on disconnect.
    if (state_.options.silent) return;
    connect(socket_, &QTcpSocket::readyRead, this, &TSession::Read);
    Reply("220 sink.test ESMTP");
}

void TSession::Start_Tls()
{
    QFile cert(Sink_Cert_File());
    QFile key(QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/smtp_sink_key.pem"));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return Reply("454 4.7.0 No certificate");
    // The go-ahead has to leave as plain text, so it is written before encryption starts.
    Reply("220 2.0.0 Ready to start TLS");
    socket_->setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
    socket_->setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    socket_->startServerEncryption();
    envelope_ = {};
}

void TSession::Read()
{
    // One readyRead can bring several lines or part of one; an unfinished line stays buffered
    // until its end arrives.
    while (socket_->canReadLine()) {
        QByteArray line = socket_->readLine();
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        if (in_data_) Data_Line(line);
        else Command(line);
        // Holds right after STARTTLS was accepted: the socket is in server mode, but the handshake
        // is not finished.
        if (!socket_->isEncrypted() && socket_->mode() == QSslSocket::SslServerMode) {
            socket_->readAll();  // nothing sent before the handshake counts
            return;
        }
    }
}

void TSession::Data_Line(const QByteArray& line)
{
    if (line == ".") {
        in_data_ = false;
        {
            // Stored before the reply, so a client that has its 250 finds the message in Messages.
            QMutexLocker lock(&state_.mutex);
            state_.messages << envelope_;
        }
        envelope_ = {};
        Reply("250 2.0.0 Queued");
        return;
    }
    // Undoes the dot-stuffing: "..x" becomes ".x". The line break cut off in Read is put back as
    // CRLF.
    envelope_.data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
    envelope_.tls = socket_->isEncrypted();
}

void TSession::Command(const QByteArray& line)
{
    // Credential lines are caught before a verb is split off, so they enter neither commands nor
    // auth. A bare AUTH LOGIN sets 2: the first line leaves 1 and gets another 334, the second
    // leaves 0 and gets 235, or 535 with echo_credentials.
    if (auth_lines_left_ > 0) {
        --auth_lines_left_;
        if (auth_lines_left_ == 0 && state_.options.echo_credentials)
            return Reply("535 5.7.8 Refused: \"" + line + "\"");
        Reply(auth_lines_left_ > 0 ? "334 UGFzc3dvcmQ6" : "235 2.7.0 Authentication successful");
        return;
    }
    const QByteArray verb = line.split(' ').value(0).toUpper();
    const QByteArray arg = line.mid(verb.size()).trimmed();
    {
        QMutexLocker lock(&state_.mutex);
        state_.commands << QString::fromLatin1(verb);
        if (verb == "AUTH") state_.auth << QString::fromUtf8(line);
    }
    const TSmtp_Sink::TOptions& o = state_.options;
    // The path inside "<...>" of "FROM:<x>" / "TO:<x>".
    const auto path = [&arg] {
        const qsizetype lt = arg.indexOf('<'), gt = arg.indexOf('>');
        return QString::fromUtf8(lt >= 0 && gt > lt ? arg.mid(lt + 1, gt - lt - 1) : arg.mid(arg.indexOf(':') + 1));
    };

    if (verb == "EHLO") {
        QList<QByteArray> lines{"sink.test"};
        if (o.offer_starttls && !socket_->isEncrypted()) lines << "STARTTLS";
        if (o.offer_auth) lines << "AUTH " + o.auth_mechanisms;
        lines << "8BITMIME";
        // A hyphen after the code announces more lines, a space marks the last. The default
        // options give "250-sink.test", "250-AUTH PLAIN LOGIN" and "250 8BITMIME".
        for (qsizetype i = 0; i < lines.size(); ++i)
            Reply((i + 1 < lines.size() ? "250-" : "250 ") + lines[i]);
    } else if (verb == "HELO" || verb == "NOOP") {
        Reply("250 OK");
    } else if (verb == "STARTTLS") {
        if (o.tls && !socket_->isEncrypted()) Start_Tls();
        else Reply("454 4.7.0 TLS not available");
    } else if (verb == "AUTH") {
        const QList<QByteArray> words = arg.split(' ');
        const QByteArray mech = words.value(0).toUpper();
        // A response sent along with the command saves one round: PLAIN then needs no further line
        // and LOGIN one.
        const bool initial = words.size() > 1;
        if (mech == "PLAIN") auth_lines_left_ = initial ? 0 : 1;
        else if (mech == "LOGIN") auth_lines_left_ = initial ? 1 : 2;
        else return Reply("504 5.5.4 Mechanism not supported");
        if (auth_lines_left_ == 0) Reply("235 2.7.0 Authentication successful");
        else Reply(auth_lines_left_ == 2 ? "334 VXNlcm5hbWU6" : (mech == "PLAIN" ? "334 " : "334 UGFzc3dvcmQ6"));
    } else if (verb == "MAIL") {
        envelope_ = {};
        envelope_.mail_from = path();
        Reply("250 2.1.0 OK");
    } else if (verb == "RCPT") {
        const QString to = path();
        // A refused recipient is not recorded; those accepted before it stay in the envelope.
        if (o.refused_rcpt.contains(to, Qt::CaseInsensitive)) return Reply("550 5.1.1 Mailbox unavailable");
        envelope_.rcpt_to << to;
        Reply("250 2.1.5 OK");
    } else if (verb == "DATA") {
        in_data_ = true;
        Reply("354 End data with <CR><LF>.<CR><LF>");
    } else if (verb == "RSET") {
        envelope_ = {};
        Reply("250 OK");
    } else if (verb == "QUIT") {
        Reply("221 2.0.0 Bye");
        // Data still buffered is sent before the connection closes, so the 221 gets out.
        socket_->disconnectFromHost();
    } else {
        Reply("502 5.5.2 Command not implemented");
    }
}

TSmtp_Sink::TSmtp_Sink() : TSmtp_Sink(TOptions()) {}

TSmtp_Sink::TSmtp_Sink(const TOptions& options) : state_(std::make_unique<TState>())
{
    TState* s = state_.get();
    s->options = options;
    s->context = new QObject;
    s->context->moveToThread(&s->thread);
    s->thread.start();
    // The server is built on the sink's thread because sockets must be used on the thread they
    // live on. The blocking call returns after listen, so Port needs no lock; the port stays 0 if
    // listen failed.
    QMetaObject::invokeMethod(s->context, [s] {
        s->server = new TSsl_Server(s->context);
        QObject::connect(s->server, &QTcpServer::newConnection, s->server, [s] {
            while (QTcpSocket* socket = s->server->nextPendingConnection())
                new TSession(static_cast<QSslSocket*>(socket), *s);
        });
        if (s->server->listen(QHostAddress::LocalHost, 0)) s->port = s->server->serverPort();
    }, Qt::BlockingQueuedConnection);
}

TSmtp_Sink::~TSmtp_Sink()
{
    TState* s = state_.get();
    // Takes the server, its sockets and their sessions down on their own thread. Sessions refer to
    // the state, so this and the end of the thread must come before state_ is released.
    QMetaObject::invokeMethod(s->context, [s] { delete s->context; }, Qt::BlockingQueuedConnection);
    s->thread.quit();
    s->thread.wait();
}

quint16 TSmtp_Sink::Port() const
{
    return state_->port;
}

QList<TSmtp_Sink::TMessage> TSmtp_Sink::Messages() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->messages;
}

QStringList TSmtp_Sink::Auth_Attempts() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->auth;
}

QStringList TSmtp_Sink::Commands() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->commands;
}

namespace {
const QRegularExpression Encoded_Word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="),
                                      QRegularExpression::CaseInsensitiveOption);
}  // namespace

TParsed Parse(const QByteArray& data)
{
    TParsed p;
    const qsizetype end = data.indexOf("\r\n\r\n");
    p.body = data.mid(end + 4);
    QByteArray last;
    for (const QByteArray& line : data.left(end).split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        p.lines << l;
        if (l.startsWith(' ') || l.startsWith('\t')) {
            // A folded line joins the header above it with its leading white space kept: "Subject:
            // a" followed by " b" gives "a b".
            p.headers[last] += l;
        } else {
            // Only the first colon splits, so "Subject: Re: x" keeps "Re: x" as its value. A
            // repeated header replaces the earlier one.
            const qsizetype colon = l.indexOf(':');
            last = l.left(colon).toLower();
            p.headers[last] = l.mid(colon + 1).trimmed();
        }
    }
    return p;
}

// RFC 2047 decoding; each word must hold whole UTF-8 characters.
QString Decode_Header(const QByteArray& value, bool* words_whole)
{
    const QString v = QString::fromLatin1(value);
    QByteArray out;
    qsizetype pos = 0;
    bool after_word = false;
    if (words_whole) *words_whole = true;
    for (auto it = Encoded_Word.globalMatch(v); it.hasNext();) {
        const auto m = it.next();
        const QString gap = v.mid(pos, m.capturedStart() - pos);
        // White space between two encoded words only separates them and is dropped; other text is
        // kept.
        if (!(after_word && gap.trimmed().isEmpty())) out += gap.toLatin1();
        const QByteArray bytes = QByteArray::fromBase64(m.captured(1).toLatin1());
        // A fresh decoder carries nothing over from the word before, so a character split across
        // two words shows as an error in the word that starts with its tail.
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)QString(utf8(bytes));
        if (words_whole && utf8.hasError()) *words_whole = false;
        // The bytes are joined first and decoded at the end, so even a split character comes out
        // right in the result.
        out += bytes;
        pos = m.capturedEnd();
        after_word = true;
    }
    out += v.mid(pos).toLatin1();
    return QString::fromUtf8(out);
}

QString Body_Text(const TParsed& p)
{
    return QString::fromUtf8(QByteArray::fromBase64(QByteArray(p.body).replace("\r\n", "")));
}

QString Sink_Cert_File()
{
    return QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/smtp_sink_cert.pem");
}

quint16 Closed_Port()
{
    QTcpServer s;
    // The system picks a free port, and s closes it on return. Nothing reserves the number
    // afterwards.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

