#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// A small SMTP server on 127.0.0.1 that records what clients send. It runs on its own thread,
// so a client that blocks the test's thread is served too. STARTTLS, when offered, is answered
// "454", or with tls upgrades the session with the self-signed certificate of Sink_Cert_File
// (for 127.0.0.1 and localhost).
class TSmtp_Sink {
public:
    struct TOptions {
        bool offer_auth = true;       // "AUTH " + auth_mechanisms in the EHLO reply
        QByteArray auth_mechanisms = "PLAIN LOGIN";
        bool echo_credentials = false;  // the last credential line is refused "535" quoting it
        bool offer_starttls = false;  // "STARTTLS" in the EHLO reply
        bool tls = false;             // STARTTLS works
        bool silent = false;          // accepts connections and never answers
        QStringList refused_rcpt;     // answered "550" at RCPT TO
    };
    struct TMessage {
        QString mail_from;
        QStringList rcpt_to;
        QByteArray data;  // as received, CRLF lines, dot-stuffing undone, without the final "."
        bool tls = false; // received over TLS
    };

    TSmtp_Sink();
    explicit TSmtp_Sink(const TOptions& options);
    ~TSmtp_Sink();

    quint16 Port() const;
    // What was recorded so far. A client's send has ended only after the sink answered, so
    // once a send returned its records are here.
    QList<TMessage> Messages() const;
    QStringList Auth_Attempts() const;  // the AUTH command lines
    QStringList Commands() const;       // the command verbs received, upper case

    struct TState;

private:
    std::unique_ptr<TState> state_;
};

// A received message: unfolded headers by lower-case name, the raw header lines, the body.
struct TParsed {
    QMap<QByteArray, QByteArray> headers;
    QList<QByteArray> lines;
    QByteArray body;
};
TParsed Parse(const QByteArray& data);
// RFC 2047 decoding; words_whole tells whether each word held whole UTF-8 characters.
QString Decode_Header(const QByteArray& value, bool* words_whole = nullptr);
// The base64 body as text.
QString Body_Text(const TParsed& p);
// The sink's certificate (PEM), to trust as a private CA.
QString Sink_Cert_File();
// A port on 127.0.0.1 where nothing listens.
quint16 Closed_Port();
