/*
 * Plays the tracking server's end of the UDP link so a test can see what a client sends. The link
 * is first pointed at the peer's socket, then registered, and after that messages flow both ways.
 * Waiting is done by pumping the Qt event loop, since link and peer share one thread.
 */
#include "tests/server/trucks/tracking_peer.h"

#include "server/link/udp_frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>

namespace {

const QChar CR(13);

// What the link reads: UTF-16, low byte first (it sends one byte a character).
QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar ch : text) {
        bytes += static_cast<char>(ch.unicode() & 0xFF);
        bytes += static_cast<char>(ch.unicode() >> 8);
    }
    return bytes;
}

template <typename Pred>
bool Pump_Until(Pred pred, int ms = 1000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asks once more after the time limit, so a condition met by the last round of events still
    // counts.
    return pred();
}

} // namespace

TTracking_Peer::TTracking_Peer()
{
    // Port 0 lets the system pick a free port, which Attach then hands to the link.
    socket_.bind(QHostAddress::LocalHost, 0);
}

void TTracking_Peer::Attach(TQV_UDP_Comm_obj& link)
{
    link.host_ip = QStringLiteral("127.0.0.1");
    link.host_port = socket_.localPort();
    link.Start_client();
    // Stopped after the start, so from here the watchdog advances by the ticks Drain makes.
    link.Wdog_Timer->stop();
}

void TTracking_Peer::Send_Frame(TQV_UDP_Comm_obj& link, QChar kind, const QString& body)
{
    socket_.writeDatagram(Utf16(Udp_Xmt_Str(kind, body, CR)), QHostAddress::LocalHost, link.Bound_Port());
}

bool TTracking_Peer::Register(TQV_UDP_Comm_obj& link)
{
    Send_Frame(link, QLatin1Char('C'), QStringLiteral("MSGID=0,CMD=12"));
    return Pump_Until([&] { return link.client_registered; });
}

bool TTracking_Peer::Next_Frame(QString& frame)
{
    if (!Pump_Until([&] { return socket_.hasPendingDatagrams(); }, 100)) return false;
    frame = QString::fromLatin1(socket_.receiveDatagram().data());
    if (frame.endsWith(CR)) frame.chop(1);
    return true;
}

QList<QStringList> TTracking_Peer::Drain(TQV_UDP_Comm_obj& link)
{
    QList<QStringList> received;
    // Ends after two rounds in a row without a frame; a frame of whatever kind sets the count back
    // to 0.
    for (int idle = 0; idle < 2;) {
        for (int i = 0; i < 11; ++i) link.Wdog_Timer_Tick();
        QString frame;
        bool any = false;
        while (Next_Frame(frame)) {
            any = true;
            if (!frame.startsWith(QLatin1String("M:"))) continue;
            const TParsed_Body parsed = Parse_Body(frame.mid(2), false);
            if (parsed.Result != 0) continue;
            QStringList items = parsed.Items;
            items.removeIf([](const QString& item) { return item.startsWith(QLatin1String("MSGID=")); });
            if (items != QStringList{QStringLiteral("CMD=10")}) received << items;
            Send_Frame(link, QLatin1Char('A'), QStringLiteral("MSGID=%1").arg(parsed.Number));
        }
        idle = any ? 0 : idle + 1;
    }
    return received;
}

bool TTracking_Peer::Send_Data(TQV_UDP_Comm_obj& link, const QStringList& items)
{
    const int n = next_number_++;
    const QString body = QStringLiteral("MSGID=%1,").arg(n) + Comma_Text(items);
    Send_Frame(link, QLatin1Char('M'), body);
    const QString ack = QStringLiteral("A:MSGID=%1").arg(n);
    QString frame;
    // Frames read here before the acknowledgement are discarded, so call Drain first if they
    // matter.
    while (Next_Frame(frame))
        if (frame.startsWith(ack)) return true;
    return false;
}
