/*
 * Builds a MIME message from the properties of TMail_Object and sends it over SMTP with libcurl,
 * in the calling thread or on one worker thread. SendMail freezes the properties into a TJob, so
 * later changes do not touch a queued mail. Transfer runs the job and follows the server dialogue
 * through curl's debug callback, which yields the events and the error text. The worker posts
 * events and the final OnClosed to the owner's thread. One mutex guards the queue, its counter and
 * the last error, and an abort flag ends transfers. Stop closes the queue for good and returns the
 * sends whose OnClosed was not delivered.
 */
#include "mail_object.h"

#include "foundation/log/log_files.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <QWaitCondition>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

TMail_Object* Mail_Object = nullptr;

const QString TMail_Object::Aborted_Description = QStringLiteral("Mail send aborted: the mail queue was stopped");

namespace {

const int Line_Limit = 76;           // header and body lines, as RFC 2047 asks of encoded words
// A multiple of 3, so a full chunk becomes 48 base64 characters without padding; the frame around
// it adds 12.
const int Word_Bytes = 36;           // UTF-8 bytes per encoded word: 60 characters of word
const qsizetype Reply_Limit = 2000;  // of a server reply kept for the error text

bool Curl_Ready()
{
    // The static runs the global initialisation once, even with several threads calling, and later
    // calls reuse its result, a failure included.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// ---- message text

struct TAddress {
    QString name;
    QString addr;
};

TAddress Parse_Address(const QString& text)
{
    TAddress a;
    const QString t = text.trimmed();
    // The last brackets count, so a name may hold a '<' itself. "Desk <d>" gives the name Desk and
    // the address d; text without a pair is taken whole as the address. Checking is left to
    // Valid_Addr.
    const qsizetype lt = t.lastIndexOf(QLatin1Char('<'));
    const qsizetype gt = t.lastIndexOf(QLatin1Char('>'));
    if (lt >= 0 && gt > lt) {
        a.addr = t.mid(lt + 1, gt - lt - 1).trimmed();
        a.name = t.left(lt).trimmed();
        if (a.name.size() >= 2 && a.name.startsWith(QLatin1Char('"')) && a.name.endsWith(QLatin1Char('"')))
            a.name = a.name.mid(1, a.name.size() - 2);
    } else {
        a.addr = t;
    }
    return a;
}

// An address we put into an SMTP command or a header as it is.
bool Valid_Addr(const QString& addr)
{
    if (addr.isEmpty()) return false;
    // A line break would end the header or SMTP command early, and the other characters listed
    // would change where an address starts or ends.
    for (QChar c : addr)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('"'))
            return false;
    return true;
}

QString Without_Controls(const QString& text)
{
    QString s = text;
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return s;
}

bool Is_Plain_Ascii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

QByteArray Encoded_Word(const QByteArray& utf8)
{
    return "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

// RFC 2047 encoded words, each holding whole characters.
QList<QByteArray> Encoded_Words(const QString& text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is converted as one, since half of it is no valid character in UTF-8.
        // Hebrew letters take 2 bytes each, so 18 of them fill a word of 36 bytes and the
        // nineteenth starts the next.
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray ch = text.mid(i, n).toUtf8();
        i += n;
        if (!chunk.isEmpty() && chunk.size() + ch.size() > Word_Bytes) {
            words << Encoded_Word(chunk);
            chunk.clear();
        }
        chunk += ch;
    }
    if (!chunk.isEmpty()) words << Encoded_Word(chunk);
    return words;
}

// Free text of a header as atoms to fold between: words of plain ASCII, else encoded words.
QList<QByteArray> Text_Atoms(const QString& raw)
{
    const QString text = Without_Controls(raw);
    const QStringList parts = text.split(QLatin1Char(' '));
    // One word of 64 characters or more sends the whole text to the encoder, because a plain atom
    // cannot be folded. Plain text survives the split: Header puts a space before each atom, and a
    // double space yields an empty atom that restores the second one.
    const bool plain = Is_Plain_Ascii(text) &&
                       std::all_of(parts.begin(), parts.end(), [](const QString& p) { return p.size() < Line_Limit - 12; });
    if (!plain) return Encoded_Words(text);
    QList<QByteArray> atoms;
    for (const QString& p : parts) atoms << p.toLatin1();
    return atoms;
}

QList<QByteArray> Address_Atoms(const TAddress& a)
{
    QList<QByteArray> atoms;
    if (!a.name.isEmpty()) {
        const QString name = Without_Controls(a.name);
        if (Is_Plain_Ascii(name) && name.size() < Line_Limit - 12) {
            QString quoted = name;
            // Backslashes go first; the other way round, those added before the quotes would be
            // doubled too.
            quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
            atoms << (QLatin1Char('"') + quoted + QLatin1Char('"')).toLatin1();
        } else {
            atoms << Encoded_Words(name);
        }
        atoms << ('<' + a.addr.toUtf8() + '>');
    } else {
        atoms << a.addr.toUtf8();
    }
    return atoms;
}

// "Name: atom atom ...", folded before an atom that would pass the line limit.
QByteArray Header(const QByteArray& name, const QList<QByteArray>& atoms)
{
    QByteArray out = name + ':';
    qsizetype col = out.size();
    bool first = true;
    for (const QByteArray& a : atoms) {
        // The CRLF is followed by the space put before each atom, which marks a continuation line.
        // "Subject:" with one encoded word of 60 reaches column 69; a second would reach 130, so
        // it moves to a new line. The first atom stays beside the name however long it is.
        if (!first && col + 1 + a.size() > Line_Limit) {
            out += "\r\n";
            col = 0;
        }
        out += ' ' + a;
        col += 1 + a.size();
        first = false;
    }
    return out + "\r\n";
}

QByteArray Address_Header(const QByteArray& name, const QList<TAddress>& list)
{
    QList<QByteArray> atoms;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QList<QByteArray> a = Address_Atoms(list[i]);
        // The comma joins the last atom so that a fold cannot part them. Address_Atoms returns at
        // least one atom, which last() relies on.
        if (i + 1 < list.size()) a.last() += ',';
        atoms << a;
    }
    return Header(name, atoms);
}

QByteArray Rfc5322_Date(const QDateTime& t)
{
    const int offset = t.offsetFromUtc() / 60;
    // The sign is split off because division and remainder would both carry it: -210 minutes gives
    // 3 and 30, written as -0330.
    const int abs_offset = offset < 0 ? -offset : offset;
    return QLocale::c().toString(t, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(abs_offset / 60).rightJustified(2, '0') +
           QByteArray::number(abs_offset % 60).rightJustified(2, '0');
}

QByteArray Base64_Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // The data is encoded whole and cut afterwards, so padding can occur only at the very end. 100
    // bytes give 136 characters, in lines of 76 and 60.
    for (qsizetype i = 0; i < b64.size(); i += Line_Limit) out += b64.mid(i, Line_Limit) + "\r\n";
    return out;
}

// ---- one send

struct TJob {
    QString error;  // set when the send cannot start
    QByteArray url;
    QByteArray mail_from;
    QList<QByteArray> rcpt;
    bool credentials = false;
    QByteArray user, password;
    long use_ssl = CURLUSESSL_TRY;
    bool verify = true;  // the server's certificate
    QByteArray ca_file;
    long timeout = 30;
    QByteArray message;
    QString to;                 // the envelope's addresses, for the description of a failure
    QList<QByteArray> secrets;  // forms of the credentials a server reply must not carry into it
};

// A failed send's description names the mail by its recipients.
QString Described(const TJob& job, const QString& error)
{
    // An empty error must stay empty, because SendMail and the handlers' side read it as success.
    if (error.isEmpty() || job.to.isEmpty()) return error;
    return error + QStringLiteral("; mail to ") + job.to;
}

// The password, and the base64 forms AUTH PLAIN and LOGIN send it in: a server may echo the
// line it refused.
QList<QByteArray> Credential_Forms(const QByteArray& user, const QByteArray& password)
{
    if (password.isEmpty()) return {};
    // The zero bytes are added as characters; as string literals they would count as empty and the
    // PLAIN form would not match.
    return {password, password.toBase64(), ('\0' + user + '\0' + password).toBase64()};
}

QByteArray Without_Secrets(QByteArray text, const QList<QByteArray>& secrets)
{
    for (const QByteArray& s : secrets) text.replace(s, "***");
    return text;
}

// How the events of a send reach the owner.
using TDeliver = std::function<void(std::function<void()>)>;

struct TTransfer {
    TTransfer(const TJob& j, TDeliver d, TMail_Object* owner, const std::atomic_bool& a)
        : job(j), deliver(std::move(d)), q(owner), abort(a) {}

    const TJob& job;
    TDeliver deliver;
    TMail_Object* q;
    const std::atomic_bool& abort;

    qint64 sent = 0;
    bool connected = false;
    bool authenticated = false;
    QByteArray partial;        // a reply line not yet ended
    QByteArray reply;          // the lines of the reply being read
    QByteArray last_reply;     // the last complete reply
    QByteArray command;        // the last MAIL FROM or RCPT TO sent; empty after other commands
    QByteArray reply_command;  // the command last_reply answered
    bool quitting = false;     // QUIT sent: its reply says nothing about the send

    void Reply_Ended(const QByteArray& text)
    {
        if (quitting) return;
        last_reply = text;
        reply_command = command;
        const int code = text.left(3).toInt();
        // The first 2xx reply of the session is the server's greeting. The flag keeps later 2xx
        // replies from raising OnConnected again.
        if (!connected && code / 100 == 2) {
            connected = true;
            // Captures a copy of the owner pointer and not this, since a queued event can run
            // after the TTransfer is gone.
            deliver([q = q] { emit q->OnConnected(); });
        }
        if (code == 235 && job.credentials && !authenticated) {
            authenticated = true;
            deliver([q = q] { emit q->OnAuthenticated(); });
        }
    }

    void Reply_Bytes(const char* data, size_t size)
    {
        // curl may hand over a reply in pieces, so an unfinished line waits in partial for the
        // next call.
        partial.append(data, static_cast<qsizetype>(size));
        qsizetype nl;
        while ((nl = partial.indexOf('\n')) >= 0) {
            const QByteArray line = partial.left(nl).trimmed();
            partial.remove(0, nl + 1);
            if (reply.size() < Reply_Limit) reply += (reply.isEmpty() ? "" : " ") + line;
            // A dash after the code announces more lines: "250-A" and "250 B" are joined to "250-A
            // 250 B" and end as one reply. This looks at the line itself, so the end is found even
            // when Reply_Limit keeps the line out of reply.
            const bool more = line.size() > 3 && line.at(3) == '-';
            if (!more) {
                Reply_Ended(reply);
                reply.clear();
            }
        }
        if (partial.size() > Reply_Limit) partial.clear();
    }

    // Commands sent. Only MAIL FROM and RCPT TO are kept; everything else (AUTH and the
    // credential lines among it) is not even looked at beyond its first bytes.
    void Command_Bytes(const char* data, size_t size)
    {
        // Ten bytes are just enough for "MAIL FROM:". The data has no terminating zero, so the
        // length is always cut to size.
        const QByteArray head = QByteArray(data, static_cast<qsizetype>(std::min<size_t>(size, 10))).toUpper();
        if (head.startsWith("MAIL FROM:") || head.startsWith("RCPT TO:")) {
            QByteArray line(data, static_cast<qsizetype>(std::min<size_t>(size, Reply_Limit)));
            const qsizetype nl = line.indexOf('\r');
            command = (nl >= 0 ? line.left(nl) : line).trimmed();
        } else {
            // Otherwise a refusal of a later command, such as DATA, would be blamed on the last
            // recipient.
            command.clear();
            if (head.startsWith("QUIT")) quitting = true;
        }
    }
};

size_t Read_Cb(char* buf, size_t size, size_t count, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    try {
        if (t->abort) return CURL_READFUNC_ABORT;
        const qint64 total = t->job.message.size();
        const qint64 k = std::min<qint64>(total - t->sent, static_cast<qint64>(size * count));
        // A message of 100000 bytes read with a buffer of 65536 goes out as 65536 and 34464 bytes.
        // A further call returns 0, which tells curl that the upload is complete.
        if (k <= 0) return 0;
        std::memcpy(buf, t->job.message.constData() + t->sent, static_cast<size_t>(k));
        t->sent += k;
        t->deliver([q = t->q, sent = t->sent, total] { emit q->OnSending(sent, total); });
        return static_cast<size_t>(k);
    } catch (...) {
        // An exception must not pass through curl's C code, so it is turned into curl's own abort
        // code.
        Write_Log(QStringLiteral("Mail: reading the message failed, the transfer is aborted"));
        return CURL_READFUNC_ABORT;
    }
}

// Fed by CURLOPT_VERBOSE; prints nothing. Server replies give the events and the error text.
int Debug_Cb(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    try {
        // The other types, among them the message data and curl's remarks, are ignored.
        if (type == CURLINFO_HEADER_IN) t->Reply_Bytes(data, size);
        else if (type == CURLINFO_HEADER_OUT) t->Command_Bytes(data, size);
    } catch (...) {
        Write_Log(QStringLiteral("Mail: a server reply could not be read"));
    }
    return 0;
}

int Progress_Cb(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A value other than 0 makes curl give up the transfer. curl also calls this while it waits,
    // so an abort does not depend on data moving.
    return static_cast<TTransfer*>(user)->abort ? 1 : 0;
}

QString Printable(const QByteArray& bytes)
{
    return Without_Controls(QString::fromUtf8(bytes)).trimmed();
}

// Runs the send; gives the error description (empty after success).
QString Transfer(const TJob& job, TMail_Object* q, const TDeliver& deliver, const std::atomic_bool& abort)
{
    if (!job.error.isEmpty()) return job.error;
    if (abort) return TMail_Object::Aborted_Description;
    CURL* curl = Curl_Ready() ? curl_easy_init() : nullptr;
    if (!curl) return QStringLiteral("Mail transfer could not be initialised");

    // curl keeps only the pointers to t, errbuf and the recipient list, so these must live until
    // curl_easy_perform has returned. Text options are copied by curl.
    TTransfer t(job, deliver, q, abort);
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* rcpt = nullptr;
    for (const QByteArray& r : job.rcpt) rcpt = curl_slist_append(rcpt, r.constData());

    curl_easy_setopt(curl, CURLOPT_URL, job.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, job.mail_from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, job.use_ssl);
    if (!job.verify) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (!job.ca_file.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, job.ca_file.constData());
    if (job.credentials) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, job.user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, job.password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(job.message.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, Read_Cb);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    // Without this curl does not call Progress_Cb, and an abort would be noticed only when message
    // data is read.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress_Cb);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // only into Debug_Cb
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Debug_Cb);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // Limits the whole transfer in seconds, while the next option limits the connection phase
    // alone.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, job.timeout);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, job.timeout);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    // Tested before abort, so a mail the server has accepted counts as sent even if the queue was
    // stopped meanwhile.
    if (rc == CURLE_OK) return QString();
    if (abort) return TMail_Object::Aborted_Description;

    QString text = QString::fromUtf8(errbuf).trimmed();
    if (text.isEmpty()) text = QString::fromUtf8(curl_easy_strerror(rc));
    const int code = t.last_reply.left(3).toInt();
    // Only 4xx and 5xx are refusals; after a timeout the last reply may be a 250 that explains
    // nothing. A refused recipient adds, for example, "; server reply to RCPT TO:<x>: 550
    // unknown".
    if (code >= 400 && code < 600) {
        text += t.reply_command.isEmpty()
                    ? QStringLiteral("; server reply: ")
                    : QStringLiteral("; server reply to ") + Printable(t.reply_command) + QStringLiteral(": ");
        // Masked before Printable, which may change bytes so that a form no longer matches. The
        // return below masks curl's own text as well.
        text += Printable(Without_Secrets(t.last_reply, job.secrets));
    }
    return QString::fromUtf8(Without_Secrets(text.toUtf8(), job.secrets));
}

// Runs a handler of ours from an event or a curl callback; nothing may leave it.
void Guarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (...) {
        Write_Log(QStringLiteral("Mail: a mail event handler failed"));
    }
}

// The unverified-certificate notice is written once per process.
std::atomic_bool unverified_tls_logged{false};

}  // namespace

void Reset_Unverified_Tls_Notice()
{
    unverified_tls_logged = false;
}

struct TMail_Object::TImpl {
    struct TRecipient {
        QString text;
        // 1 goes into Cc, 2 only into the envelope and so into no header, and any other value into
        // To.
        int kind;
    };

    explicit TImpl(TMail_Object* owner) : q(owner) {}

    TMail_Object* q;
    QList<TRecipient> recipients;

    // A queued send until its OnClosed is delivered.
    struct TQueued {
        QVariant tag;
        QString description;
        // Set by the worker once the transfer is over; until then description says nothing.
        bool ended = false;
        QString aborted;  // the description if it ends unstarted
    };

    mutable QMutex mutex;  // pending, last_error, queued
    QWaitCondition idle;
    // Sends posted to the worker and not finished. It falls when a transfer ends, while the entry
    // in queued stays until OnClosed runs on the owner's thread.
    int pending = 0;
    QString last_error;
    QMap<quint64, TQueued> queued;  // by sequence number: in order
    quint64 next_sequence = 0;
    // Nothing sets it back, so after Stop every later send ends with Aborted_Description.
    std::atomic_bool abort{false};

    std::unique_ptr<QThread> thread;
    QObject* worker = nullptr;  // lives on thread; deleted with it

    TJob Snapshot() const;
    void Closed(const QString& error)
    {
        {
            // The lock ends before OnClosed is emitted, so a handler can call
            // GetLastErrDescription without blocking on the mutex.
            QMutexLocker lock(&mutex);
            last_error = error;
        }
        emit q->OnClosed();
    }
    void Start_Worker();
    void Stop_Worker()
    {
        // Set first, so that a running transfer leaves through its callbacks; otherwise wait would
        // last until it ended by itself. thread is kept, so a second call, as from the destructor
        // after Stop, returns at once.
        abort = true;
        if (!thread) return;
        thread->quit();
        thread->wait();
    }
};

TJob TMail_Object::TImpl::Snapshot() const
{
    TJob job;
    const TAddress from = Parse_Address(q->FromAddr);
    QList<TAddress> to, cc;
    QList<QByteArray> envelope;
    QString bad;
    for (const TRecipient& r : recipients) {
        const QStringList parts = r.text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
        for (const QString& p : parts) {
            if (p.trimmed().isEmpty()) continue;
            const TAddress a = Parse_Address(p);
            if (!Valid_Addr(a.addr) && bad.isEmpty()) bad = p.trimmed();
            envelope << '<' + a.addr.toUtf8() + '>';
            // Collected before the checks below, so that Described can name the recipients of a
            // rejected mail too. An invalid address may enter the envelope here, as bad then keeps
            // the job from being sent.
            job.to += (job.to.isEmpty() ? QString() : QStringLiteral(", ")) + Without_Controls(a.addr);
            if (r.kind == 1) cc << a;
            else if (r.kind != 2) to << a;
        }
    }
    const QString host = q->ServerAddr.trimmed();
    // Keeps a slash, '@' or space out of the URL, where it would change which part is read as the
    // host.
    static const QRegularExpression host_chars(QStringLiteral("^[\\w.\\-:\\[\\]]+$"));

    // The first failed check gives the error. Such a job still passes through Transfer, which
    // returns the text without connecting, so OnClosed reports it like any other failure.
    if (host.isEmpty()) job.error = QStringLiteral("No mail server");
    else if (!host_chars.match(host).hasMatch()) job.error = QStringLiteral("Invalid mail server: ") + Without_Controls(host);
    else if (q->ServerPort <= 0 || q->ServerPort > 65535) job.error = QStringLiteral("Invalid mail server port: ") + QString::number(q->ServerPort);
    else if (!Valid_Addr(from.addr)) job.error = QStringLiteral("Invalid sender address: ") + Without_Controls(q->FromAddr.trimmed());
    else if (!bad.isEmpty()) job.error = QStringLiteral("Invalid recipient address: ") + Without_Controls(bad);
    else if (envelope.isEmpty()) job.error = QStringLiteral("No recipient");
    if (!job.error.isEmpty()) return job;

    const bool tls_required = q->ConnectType != 0;
    QByteArray url_host = host.toUtf8();
    if (url_host.contains(':') && !url_host.startsWith('[')) url_host = '[' + url_host + ']';
    job.url = QByteArray(tls_required && q->ServerPort == 465 ? "smtps://" : "smtp://") + url_host + ':' +
              QByteArray::number(q->ServerPort);
    job.mail_from = '<' + from.addr.toUtf8() + '>';
    job.rcpt = envelope;
    job.credentials = !q->UserName.isEmpty();
    if (job.credentials) {
        job.user = q->UserName.toUtf8();
        job.password = q->Password.toUtf8();
        job.secrets = Credential_Forms(job.user, job.password);
    }
    // Credentials only ever travel over TLS, and only to a server whose certificate checks out.
    job.use_ssl = (tls_required || job.credentials) ? CURLUSESSL_ALL : CURLUSESSL_TRY;
    job.verify = tls_required || job.credentials;
    job.ca_file = q->CA_File.toLocal8Bit();
    job.timeout = q->Timeout_Seconds > 0 ? q->Timeout_Seconds : 30;

    const qsizetype at = from.addr.lastIndexOf(QLatin1Char('@'));
    const QByteArray domain = at >= 0 && at + 1 < from.addr.size() ? from.addr.mid(at + 1).toUtf8() : QByteArray("localhost");
    QByteArray m;
    m += "Date: " + Rfc5322_Date(QDateTime::currentDateTime()) + "\r\n";
    m += Address_Header("From", {from});
    if (!to.isEmpty()) m += Address_Header("To", to);
    if (!cc.isEmpty()) m += Address_Header("Cc", cc);
    m += Header("Subject", Text_Atoms(q->Subject));
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += QByteArray("Content-Type: ") + (q->BodyFormat == 1 ? "text/html" : "text/plain") + "; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    // The empty line ends the headers; whatever follows is body.
    m += "\r\n";
    m += Base64_Lines(q->BodyText.toUtf8());
    job.message = m;
    return job;
}

void TMail_Object::TImpl::Start_Worker()
{
    if (thread) return;
    thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("Mail"));
    // Has no parent, because Qt does not move an object with a parent to another thread. Its only
    // use is its thread: calls posted to it run there one at a time, in the order of posting.
    worker = new QObject;
    worker->moveToThread(thread.get());
    QObject::connect(thread.get(), &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
}

TMail_Object::TMail_Object(QObject* owner) : QObject(owner), impl_(std::make_unique<TImpl>(this)) {}

TMail_Object::~TMail_Object()
{
    // Must come before impl_ is destroyed, because the worker's calls hold a plain pointer to it.
    // Unlike Stop, this grants no time to sends still waiting.
    impl_->Stop_Worker();
}

void TMail_Object::AddRecipientEx(const QString& addresses, int kind)
{
    impl_->recipients.append({addresses, kind});
}

void TMail_Object::ClearRecipient()
{
    impl_->recipients.clear();
}

QStringList TMail_Object::Recipients() const
{
    QStringList out;
    for (const TImpl::TRecipient& r : impl_->recipients) out << r.text;
    return out;
}

int TMail_Object::SendMail()
{
    TJob job = impl_->Snapshot();
    // Cleared whatever the outcome, so each mail needs its recipients added anew.
    impl_->recipients.clear();
    TImpl* d = impl_.get();
    if (job.error.isEmpty() && !job.verify) {
        if (!unverified_tls_logged.exchange(true))
            Write_Log(QStringLiteral(
                "Mail : no credentials, so the mail server's certificate is not verified on STARTTLS"));
    }

    if (Asynchronous == 0) {
        // Events run at once in the calling thread, and OnClosed has run before SendMail returns.
        const TDeliver direct = [](std::function<void()> fn) { Guarded(fn); };
        const QString error = Described(job, Transfer(job, this, direct, d->abort));
        Guarded([&] { d->Closed(error); });
        return error.isEmpty() ? 0 : -1;
    }

    if (d->abort) {  // stopped
        Guarded([&] { d->Closed(Described(job, Aborted_Description)); });
        return -1;
    }
    d->Start_Worker();
    quint64 sequence;
    {
        QMutexLocker lock(&d->mutex);
        ++d->pending;
        sequence = d->next_sequence++;
        // Entered before the call is posted, so the worker finds it. The text for an unstarted
        // send is made now because job is moved away next.
        d->queued.insert(sequence, {Tag, QString(), false, Described(job, Aborted_Description)});
    }
    QMetaObject::invokeMethod(d->worker, [d, sequence, job = std::move(job)] {
        // Events go to the owner's thread in the order they were posted.
        const TDeliver deliver = [d](std::function<void()> fn) {
            // After an abort the progress events are dropped; OnClosed is posted below without
            // this test.
            if (d->abort) return;
            QMetaObject::invokeMethod(d->q, [fn = std::move(fn)] { Guarded(fn); }, Qt::QueuedConnection);
        };
        const QString error = Described(job, Transfer(job, d->q, deliver, d->abort));
        QMutexLocker lock(&d->mutex);
        if (d->queued.contains(sequence)) {
            d->queued[sequence].description = error;
            d->queued[sequence].ended = true;
        }
        // OnClosed even after an abort: Stop may already have taken the send.
        QMetaObject::invokeMethod(d->q, [d, sequence, error] {
            {
                QMutexLocker lock(&d->mutex);
                // A missing entry means Stop has already handed this send to its caller, so it is
                // not reported twice.
                if (!d->queued.remove(sequence)) return;
            }
            Guarded([&] { d->Closed(error); });
        }, Qt::QueuedConnection);
        // Counted down after OnClosed was posted, so when Wait_Idle returns the call is in the
        // owner's event queue, though it may not have run.
        if (--d->pending == 0) d->idle.wakeAll();
    }, Qt::QueuedConnection);
    // Means queued, not sent: even a job with an error from Snapshot gets 0 here and reports
    // through OnClosed.
    return 0;
}

QList<TMail_Object::TUndelivered> TMail_Object::Stop()
{
    TImpl* d = impl_.get();
    {
        // One deadline for all the waiting, so several wake-ups do not lengthen it. A negative
        // budget counts as none.
        const QDeadlineTimer deadline(std::max(Stop_Budget_Ms, 0));
        QMutexLocker lock(&d->mutex);
        while (d->pending > 0)
            if (!d->idle.wait(&d->mutex, deadline)) break;
    }
    // The mutex is free again here. The worker takes it at the end of each send, so joining the
    // thread while holding it would lock up both.
    d->Stop_Worker();
    QList<TUndelivered> out;
    QMutexLocker lock(&d->mutex);
    // Goes in the order of sending. An ended send with an empty description was delivered and
    // lacks only its OnClosed; one never started gets its prepared abort text.
    for (const TImpl::TQueued& s : std::as_const(d->queued))
        out.append({s.tag, s.ended ? s.description : s.aborted});
    d->queued.clear();
    d->pending = 0;  // what the worker had not started stays undone
    // Releases threads in Wait_Idle, since the worker will no longer count the remaining sends
    // down.
    d->idle.wakeAll();
    return out;
}

QString TMail_Object::GetLastErrDescription() const
{
    QMutexLocker lock(&impl_->mutex);
    return impl_->last_error;
}

void TMail_Object::Wait_Idle()
{
    // Blocks without handling events, so OnClosed calls posted to a waiting owner's thread run
    // only after it returns.
    QMutexLocker lock(&impl_->mutex);
    while (impl_->pending > 0) impl_->idle.wait(&impl_->mutex);
}
