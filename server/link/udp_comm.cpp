/*
 * Carries numbered messages over UDP with one message in flight at a time. xmt_data_msg only
 * queues; the watchdog timer sends the first message and repeats it after a timeout, and an
 * acknowledgement sends the next one at once. C frames with CMD 11 and 12 open the link and tell
 * the receiver where the numbering stands; M frames carry data, A acknowledges and N asks for a
 * repeat. Methods take lock_ again while a caller holds it, so it has to be recursive.
 * Current_xmted_msg points into XMT_Buffer and has to be cleared before its entry is deleted.
 */
#include "server/link/udp_comm.h"

#include "server/link/udp_frame.h"

#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/log/free_list_safe.h"

#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr int Receive_Limit = 1000;   // bytes the receive buffer may never reach
// Msg_retries is 1 after the first sending and a repeat is allowed up to 50, so a message goes out
// at most 51 times before the link is given up. Repeats asked for by an N frame use up the same
// count.
constexpr int Max_Resends = 50;
// Datagrams read at one turn of the event loop, so that a flood cannot hold up the thread's
// timers.
constexpr int Read_Batch = 64;

// An IPv4 address that arrives wrapped in an IPv6 one is turned back into its dotted form, so that
// it can be compared with host_ip as text.
QString Peer_Text(const QHostAddress& address)
{
    bool is_v4 = false;
    const quint32 v4 = address.toIPv4Address(&is_v4);
    return is_v4 ? QHostAddress(v4).toString() : address.toString();
}

bool Same_Address(const QString& host, const QHostAddress& sender)
{
    // Equal text settles it; otherwise both are compared as addresses, which lets different
    // spellings of one address match. A host that is a name and no numeric address gives a null
    // address and does not match.
    if (Peer_Text(sender) == host) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isEqual(sender, QHostAddress::TolerantConversion);
}

} // namespace

// Takes a frame with or without its "M:" start and its closing carriage return. The members are
// written only after all tests have passed, so a false result leaves the object as it was.
bool Tcommon_msg::check_msg(const QString& text)
{
    QString body = text;
    if (body.endsWith(QChar(13))) body.chop(1);
    if (body.size() >= 2 && body[1] == QLatin1Char(':')) body = body.mid(2);
    const TParsed_Body parsed = Parse_Body(body, false);
    bool has_cmd = false;
    const QString cmd = Item_Value(parsed.Items, QStringLiteral("CMD"), &has_cmd);
    if (parsed.Result != 0 || !has_cmd) return false;
    msg_number = parsed.Number;
    packetType = Str_To_Int_Def(cmd, 0);
    Msg_Fields = parsed.Items;
    return true;
}

TQV_UDP_Comm_obj::TQV_UDP_Comm_obj(QObject* owner)
    : QObject(owner)
{
    Last_Xmt_Time = Now();
    // A day back, so that the link counts as idle from the start and a client queues its first
    // CMD=10 as soon as it is registered and has nothing else to send.
    time_of_last_data_trans = Now() - 1;
    Wdog_Timer = new QTimer(this);
    Wdog_Timer->setInterval(100);
    connect(Wdog_Timer, &QTimer::timeout, this, [this] { Wdog_Timer_Tick(); });
    socket_ = new QUdpSocket(this);
    connect(socket_, &QUdpSocket::readyRead, this, [this] { On_Ready_Read(); });
}

TQV_UDP_Comm_obj::~TQV_UDP_Comm_obj()
{
    try {
        QMutexLocker locker(&lock_);
        Wdog_Timer->stop();
        // Cleared before the queue is freed, since it points to one of the queue's messages.
        Current_xmted_msg = nullptr;
        Free_List_Objects_Safe(XMT_Buffer);
        Free_List_Objects_Safe(RCV_Buffer);
        // Only a client whose socket is bound sends this last message. Its number follows the last
        // acknowledged one, 42 after 41, which is what Handle_Data accepts as next in order.
        if (is_client && socket_->state() == QAbstractSocket::BoundState)
            Send_Frame(host_ip, static_cast<quint16>(host_port), QLatin1Char('M'),
                       QStringLiteral("MSGID=%1,CMD=11").arg(Last_acked_msg + 1));
    } catch (...) {
        Write_Log(QStringLiteral("UDP link: error while closing"), comm_log_name);
    }
}

QString TQV_UDP_Comm_obj::Msg_Key(int msg_number)
{
    // The offset gives every number from 0 up the same ten digits, so text order equals number
    // order: 5 and 12 become 1000000005 and 1000000012, whereas "12" would sort before "5". The
    // sum is made in 64 bits because it can exceed an int.
    return QString::number(static_cast<qint64>(msg_number) + 1000000000);
}

void TQV_UDP_Comm_obj::Start_client()
{
    QMutexLocker locker(&lock_);
    // Below 1 means no fixed port: 0 lets the system choose one.
    const quint16 port = local_port_num >= 1 ? static_cast<quint16>(local_port_num) : 0;
    // A socket that is already bound is kept, so a second call only starts the timer again.
    bool running = socket_->state() == QAbstractSocket::BoundState;
    if (!running) {
        // Binding the local port is protected; a client that cannot have it still starts on
        // any port, and only an error there reaches the caller.
        running = socket_->bind(QHostAddress::AnyIPv4, port);
        // With port 0 any port has been tried already, so the error is raised without a second
        // attempt. An object that is no client raises nothing: server_running stays false and the
        // timer starts all the same.
        if (!running && is_client && (port == 0 || !socket_->bind(QHostAddress::AnyIPv4, 0)))
            throw EDrxError(socket_->errorString());
    }
    server_running = running;
    Wdog_Timer->start();
}

quint16 TQV_UDP_Comm_obj::Bound_Port() const
{
    QMutexLocker locker(&lock_);
    return socket_->localPort();
}

int TQV_UDP_Comm_obj::Xmt_data_string(const QString& items)
{
    return Xmt_data_fields(Split_Comma_Text(items));
}

int TQV_UDP_Comm_obj::Xmt_data_fields(const QStringList& items)
{
    auto msg = std::make_unique<Tcommon_msg>();
    msg->Msg_Fields = items;
    return xmt_data_msg(std::move(msg));
}

// Gives the number the message got, or 0 when it was refused. Nothing is sent here, so a number
// only means that the message is queued.
int TQV_UDP_Comm_obj::xmt_data_msg(std::unique_ptr<Tcommon_msg> msg)
{
    QMutexLocker locker(&lock_);
    // Acknowledged messages (status 20) stay in the queue until the next one is added, and are
    // removed here. The loop runs backwards so that a deletion does not shift the entries still to
    // be visited.
    for (int i = XMT_Buffer.Count() - 1; i >= 0; --i)
        if (XMT_Buffer.Object(i)->Msg_status == 20) {
            if (XMT_Buffer.Object(i) == Current_xmted_msg) Current_xmted_msg = nullptr;
            XMT_Buffer.Delete(i);
        }
    // Refused before it takes a number, so that the numbers stay contiguous.
    if (!client_registered && XMT_Buffer.Count() >= xmt_queue_limit) {
        // The limit applies only while the link is not registered; a registered link takes
        // messages beyond it.
        Write_Log(QStringLiteral("Xmt Msg Refused (queue full) ->") + Comma_Text(msg->Msg_Fields), comm_log_name);
        return 0;
    }
    const int n = ++Last_xmted_msg;
    msg->msg_number = n;
    QString body = QStringLiteral("MSGID=%1,").arg(n) + Comma_Text(msg->Msg_Fields);
    // The checksum covers the characters as they go on the wire, where a character outside
    // 7-bit ASCII is a question mark.
    for (QChar& ch : body)
        if (ch.unicode() >= 128) ch = QLatin1Char('?');
    // The checksum is taken from the body alone, without "M:" and without the CRC item itself. The
    // finished text is stored and every repeat sends it unchanged.
    msg->Xmt_str = QStringLiteral("M:") + body + QStringLiteral(",CRC=") + Crc_Hex(Calc_Msg_CRC(body));
    XMT_Buffer.Add(Msg_Key(n), std::move(msg));
    Xmt_buff_empty = false;
    Start_data_excheange();
    return n;
}

void TQV_UDP_Comm_obj::Start_data_excheange()
{
    QMutexLocker locker(&lock_);
    // A counter of 100 is past the watchdog's threshold of 10, so the next tick, at most about 100
    // ms away, does the work. Without a registered link the normal rhythm stays.
    if (client_registered) oper_counter = 100;
}

void TQV_UDP_Comm_obj::add_Rcvd_msg(std::unique_ptr<Tcommon_msg> msg)
{
    QMutexLocker locker(&lock_);
    // Messages marked with status 1 are removed first. A null message does only this and brings
    // new_rcvd up to date with what is left.
    for (int i = RCV_Buffer.Count() - 1; i >= 0; --i)
        if (RCV_Buffer.Object(i)->Msg_status == 1) RCV_Buffer.Delete(i);
    new_rcvd = !RCV_Buffer.Is_Empty();
    if (!msg) return;
    bool found = false;
    const QString id = Item_Value(msg->Msg_Fields, QStringLiteral("MSGID"), &found);
    // The number comes from the MSGID item and replaces one set by the caller. A message whose
    // MSGID is absent, unreadable or negative is not stored.
    msg->msg_number = found ? Str_To_Int_Def(id, -1) : -1;
    if (msg->msg_number >= 0) {
        const QString key = Msg_Key(msg->msg_number);
        RCV_Buffer.Add(key, std::move(msg));
    }
    new_rcvd = true;
}

void TQV_UDP_Comm_obj::add_Rcvd_record(const QString& items)
{
    auto msg = std::make_unique<Tcommon_msg>();
    msg->Msg_Fields = Split_Comma_Text(items);
    add_Rcvd_msg(std::move(msg));
}

void TQV_UDP_Comm_obj::Refresh_link()
{
    QMutexLocker locker(&lock_);
    Do_refresh_link = true;
}

void TQV_UDP_Comm_obj::add_to_trace(const QString& line)
{
    QMutexLocker locker(&lock_);
    Comm_trace_flag = true;
    if (Comm_Trace.size() > auto_trace_size) Comm_Trace.removeFirst();
    Comm_Trace << line;
    Comm_trace_flag = false;
}

QString TQV_UDP_Comm_obj::Read_from_trace()
{
    QMutexLocker locker(&lock_);
    // Takes the oldest line out of the trace, so each line is read once; empty text means there is
    // none.
    if (Comm_trace_flag || Comm_Trace.isEmpty()) return QString();
    return Comm_Trace.takeFirst();
}

QString TQV_UDP_Comm_obj::Link_Body(const QString& cmd) const
{
    // The receiver sets its Last_rcvd_msg to this number and so expects the one after it: MSGID=41
    // makes 42 the next message.
    QString body = QStringLiteral("MSGID=%1,").arg(Last_acked_msg);
    if (is_client || cmd == QLatin1String("11")) body += QStringLiteral("SYS=") + Client_id + QLatin1Char(',');
    return body + QStringLiteral("CMD=") + cmd;
}

void TQV_UDP_Comm_obj::re_activate_client()
{
    // Only sends the request. The link counts as registered when a C frame from the peer reaches
    // Handle_Link.
    QMutexLocker locker(&lock_);
    const QString body = Link_Body(QStringLiteral("11"));
    Write_Log(QStringLiteral("Xmt Msg ->C:") + body, comm_log_name);
    Send_Frame(host_ip, static_cast<quint16>(host_port), QLatin1Char('C'), body);
}

int TQV_UDP_Comm_obj::was_msg_xmtd_ok(int msg_number)
{
    QMutexLocker locker(&lock_);
    // The result is the number of sendings, not an acknowledgement. 0 means still waiting,
    // unknown, or already removed from the queue.
    const Tcommon_msg* msg = XMT_Buffer.Find(Msg_Key(msg_number));
    return msg ? msg->Msg_retries : 0;
}

void TQV_UDP_Comm_obj::clear_buffers()
{
    QMutexLocker locker(&lock_);
    // The numbering starts again too, so the next message is number 1 and the next C frame says
    // MSGID=0. Received messages and Last_rcvd_msg are left as they are.
    Current_xmted_msg = nullptr;   // it belonged to the queue
    Free_List_Objects(XMT_Buffer);
    Last_xmted_msg = 0;
    Last_acked_msg = 0;
}

// Expects the text without its end character, which is added here. True means that the socket took
// the datagram, not that it arrived; the trace line is written before the attempt and so appears
// for failed ones too.
bool TQV_UDP_Comm_obj::Send_Xmt_Str(const QString& host, quint16 port, const QString& xmt_str)
{
    const QString frame = xmt_str + end_of_msg_char;
    if (auto_trace_size > 0)
        add_to_trace(QStringLiteral("XMT:") + host + QLatin1Char(':') + QString::number(port) + QStringLiteral("->") +
                     xmt_str);
    try {
        return socket_->writeDatagram(Frame_To_Wire(frame), QHostAddress(host), port) >= 0;
    } catch (...) {
        return false;
    }
}

bool TQV_UDP_Comm_obj::Send_Frame(const QString& host, quint16 port, QChar kind, const QString& body)
{
    QString xmt_str = Udp_Xmt_Str(kind, body, end_of_msg_char);
    // Udp_Xmt_Str has already put the end character on and Send_Xmt_Str adds it again, so one is
    // taken off here.
    xmt_str.chop(1);
    return Send_Xmt_Str(host, port, xmt_str);
}

void TQV_UDP_Comm_obj::On_Ready_Read()
{
    // Nothing may be thrown out of a slot into the event loop, so errors end here in the log.
    try {
        QMutexLocker locker(&lock_);
        for (int i = 0; i < Read_Batch && socket_->hasPendingDatagrams(); ++i) {
            // The whole datagram, at its own size.
            const QNetworkDatagram datagram = socket_->receiveDatagram();
            Handle_Datagram(datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
        }
        // What is left makes the socket signal again at the next turn, after the timers that
        // are due. Reading only here keeps it signalling: a read elsewhere could take the
        // datagrams this signal announced and leave it waiting for a read that never comes.
    } catch (const std::exception& e) {
        Write_Log(QStringLiteral("UDP link: receive error ") + Exception_Text(e), comm_log_name);
    } catch (...) {
        Write_Log(QStringLiteral("UDP link: receive error"), comm_log_name);
    }
}

void TQV_UDP_Comm_obj::Handle_Datagram(const QByteArray& datagram, const QHostAddress& sender, quint16 sender_port)
{
    QMutexLocker locker(&lock_);
    in_comm_proc = true;
    // Clears the flag on each way out, early returns and exceptions included. If it stayed set,
    // the watchdog would stop sending and repeating.
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{in_comm_proc};

    const QString peer = Peer_Text(sender);
    // A client listens only to the address and port it is set to. A server takes frames from any
    // sender.
    if (is_client && (!Same_Address(host_ip, sender) || sender_port != host_port)) return;

    // A datagram that would fill the buffer up to the limit is lost, and so is what it held.
    if (static_cast<qint64>(temp_buff_len) + datagram.size() >= Receive_Limit) {
        // With 990 bytes held, 9 more are accepted and 10 more reach the limit of 1000, so both
        // the held bytes and the new ones are dropped.
        temp_buff_len = 0;
        Temp_buffer.clear();
        return;
    }
    Temp_buffer += datagram;
    temp_buff_len += static_cast<int>(datagram.size());

    // The whole buffer is scanned again with each datagram, so a frame that arrives in pieces is
    // put together: an incomplete one keeps its bytes and waits for more.
    const TScanned_Frame frame = Scan_Frame(Wire_To_Text(Temp_buffer), end_of_msg_char);
    if (frame.Status == TFrame_Scan::Incomplete) return;
    if (frame.Status == TFrame_Scan::Malformed) {
        Write_Log(QStringLiteral("Rcv Msg Dropped (no frame) ->") + frame.Text, comm_log_name);
        temp_buff_len = 0;
        Temp_buffer.clear();
        return;
    }

    const QString line = QStringLiteral("RCV:") + peer + QLatin1Char(':') + QString::number(sender_port) +
                         QStringLiteral("->") + frame.Kind + QLatin1Char(':') + frame.Body;
    if (auto_trace_size > 0) add_to_trace(line);
    last_rcvd_data = line;
    Write_Log(QStringLiteral("Rcv Msg ->") + frame.Kind + QLatin1Char(':') + frame.Body, comm_log_name);

    try {
        switch (frame.Kind.unicode()) {
        case 'C': Handle_Link(frame.Body, sender, sender_port); break;
        case 'M': Handle_Data(frame.Body, peer, sender_port); break;
        case 'N': Handle_Nak(frame.Body, peer, sender_port); break;
        case 'A': Handle_Ack(frame.Body, peer, sender_port); break;
        default: break;
        }
    } catch (...) {
        // Emptied before the exception goes on to On_Ready_Read, or the next datagram would be
        // added behind the frame that failed.
        temp_buff_len = 0;
        Temp_buffer.clear();
        throw;
    }
    temp_buff_len = 0;
    Temp_buffer.clear();
}

void TQV_UDP_Comm_obj::Handle_Link(const QString& body, const QHostAddress& sender, quint16 sender_port)
{
    const TParsed_Body parsed = Parse_Body(body, true);
    if (parsed.Result != 0) return;
    bool found = false;
    const QString id = Item_Value(parsed.Items, QStringLiteral("MSGID"), &found);
    const int n = found ? Str_To_Int_Def(id, -1) : -1;
    if (n < 0) return;
    const QString peer = Peer_Text(sender);
    // A server learns its peer here: later sendings from the watchdog go to the sender of the
    // latest C frame with a valid number.
    if (!is_client) {
        host_ip = peer;
        host_port = sender_port;
    }
    const QString cmd = Item_Value(parsed.Items, QStringLiteral("CMD"));
    if (cmd.isEmpty() || !QStringLiteral("11&12").contains(cmd)) return;
    Comm_status = 1;
    // Forgets which message was in flight but leaves it in the queue, so the watchdog starts again
    // with the first unacknowledged one.
    Current_xmted_msg = nullptr;
    client_registered = true;
    Last_rcvd_msg = n;
    // Only 11 is answered, with 12. Answering 12 as well would keep both ends replying to each
    // other. When the reply cannot be sent, the registration is taken back.
    if (cmd == QLatin1String("11")) {
        const QString reply = Link_Body(QStringLiteral("12"));
        Write_Log(QStringLiteral("Xmt Msg ->C:") + reply, comm_log_name);
        if (!Send_Frame(peer, sender_port, QLatin1Char('C'), reply)) {
            client_registered = false;
            Comm_status = 0;
        }
    }
    Refresh_link();
}

void TQV_UDP_Comm_obj::Handle_Data(const QString& body, const QString& peer, quint16 sender_port)
{
    const TParsed_Body parsed = Parse_Body(body, false);
    if (parsed.Result != 0) {
        // The number of a broken frame cannot be relied on, so 0 is sent. Handle_Nak finds no
        // message under 0, as numbering starts at 1, and the repeat comes from the sender's
        // timeout.
        Send_Frame(peer, sender_port, QLatin1Char('N'), QStringLiteral("MSGID=0,ERROR_CODE=3"));
        return;
    }
    const int n = parsed.Number;
    // Only the next number in order is stored: after 41 that is 42. The sum is made in 64 bits so
    // that it cannot overflow at the highest int.
    if (static_cast<qint64>(Last_rcvd_msg) + 1 == n) {
        auto msg = std::make_unique<Tcommon_msg>();
        msg->msg_number = n;
        msg->Msg_Fields = parsed.Items;
        msg->packetType = Str_To_Int_Def(Item_Value(parsed.Items, QStringLiteral("CMD")), 0);
        // Stored before it is acknowledged. If storing throws, no A frame goes out and
        // Last_rcvd_msg stays, so the sender's repeat is accepted.
        add_Rcvd_msg(std::move(msg));
        time_of_last_data_trans = Now();
        ++Last_rcvd_msg;
        Send_Frame(peer, sender_port, QLatin1Char('A'), QStringLiteral("MSGID=%1").arg(n));
        out_of_sync_counter = 0;
    } else if (out_of_sync_counter > 5) {
        // Six frames out of order in a row are answered one by one; the seventh finds the counter
        // at 6 and asks for a new registration, which sets the numbers anew.
        client_registered = false;
        Comm_status = 0;
        const QString request = Link_Body(QStringLiteral("11"));
        Write_Log(QStringLiteral("Xmt Msg ->C:") + request, comm_log_name);
        Send_Frame(peer, sender_port, QLatin1Char('C'), request);
        out_of_sync_counter = 0;
    } else {
        ++out_of_sync_counter;
        // A repeat of the last message means that its acknowledgement did not get through: it is
        // acknowledged again but not stored twice. Any other number is refused with an N frame.
        if (n == Last_rcvd_msg)
            Send_Frame(peer, sender_port, QLatin1Char('A'), QStringLiteral("MSGID=%1").arg(n));
        else
            Send_Frame(peer, sender_port, QLatin1Char('N'), QStringLiteral("MSGID=%1,ERROR_CODE=0").arg(n));
    }
}

void TQV_UDP_Comm_obj::Handle_Nak(const QString& body, const QString& peer, quint16 sender_port)
{
    const TParsed_Body parsed = Parse_Body(body, false);
    // Only the message in flight can be refused; an N frame for another number is ignored.
    if (parsed.Result != 0 || !Current_xmted_msg || Current_xmted_msg->msg_number != parsed.Number) return;
    Send_Xmt_Str(peer, sender_port, Current_xmted_msg->Xmt_str);
    ++Current_xmted_msg->Msg_retries;
    Current_xmted_msg->Msg_last_xmt = Now();
    Last_Xmt_Time = Now();
}

Tcommon_msg* TQV_UDP_Comm_obj::First_Unacked() const
{
    // Takes waiting messages and those sent but not acknowledged (status 10), in the order of the
    // queue, so an interrupted message is sent again before later ones.
    for (const auto& entry : XMT_Buffer)
        if (entry.Object->Msg_status < 20) return entry.Object.get();
    return nullptr;
}

void TQV_UDP_Comm_obj::Handle_Ack(const QString& body, const QString& peer, quint16 sender_port)
{
    const TParsed_Body parsed = Parse_Body(body, false);
    // A late or repeated acknowledgement no longer matches the message in flight and is ignored,
    // so it cannot confirm a later message.
    if (parsed.Result != 0 || !Current_xmted_msg || Current_xmted_msg->msg_number != parsed.Number) return;
    const TDateTime now = Now();
    time_of_last_data_trans = now;
    Last_Xmt_Time = now;
    Current_xmted_msg->Msg_status = 20;
    // Marks the acknowledged message for whoever looks at the queue: "CMD=10" becomes "*CMD=10".
    // Xmt_str is not touched.
    if (!Current_xmted_msg->Msg_Fields.isEmpty())
        Current_xmted_msg->Msg_Fields[0] = QLatin1Char('*') + Current_xmted_msg->Msg_Fields[0];
    Current_xmted_msg = nullptr;
    Last_acked_msg = parsed.Number;

    Tcommon_msg* next = First_Unacked();
    if (!next) {
        Xmt_buff_empty = true;
        return;
    }
    // The next message goes out at once rather than at a later tick, so a full queue moves at the
    // speed of the replies. A failed sending is only logged; the watchdog repeats it after
    // Read_Time_Out.
    next->Msg_status = 10;
    next->Msg_retries = 1;
    next->Msg_last_xmt = now;
    Last_Xmt_Time = now;
    Current_xmted_msg = next;
    Write_Log(QStringLiteral("Xmt Msg -> (2)") + next->Xmt_str, comm_log_name);
    if (!Send_Xmt_Str(peer, sender_port, next->Xmt_str))
        Write_Log(QStringLiteral("Xmt Msg Failed -> (2)") + next->Xmt_str, comm_log_name);
}

void TQV_UDP_Comm_obj::Wdog_Timer_Tick()
{
    try {
        QMutexLocker locker(&lock_);
        // Ten ticks count up and the eleventh does the work, so at 100 ms a tick the normal rhythm
        // is about 1.1 s.
        if (oper_counter < 10) {
            ++oper_counter;
            return;
        }
        if (is_client && !client_registered) {
            re_activate_client();
            // From -100 it takes 110 ticks to reach 10, so an unanswered request is repeated about
            // every 11 s.
            oper_counter = -100;
            return;
        }
        // Returns before the counter is reset, so the work is tried again at the next tick.
        if (in_comm_proc) return;
        oper_counter = 0;
        const TDateTime now = Now();
        const auto port = static_cast<quint16>(host_port);
        if (Tcommon_msg* msg = Current_xmted_msg) {
            // The difference is in days and is turned into milliseconds to compare it with
            // Read_Time_Out.
            if ((now - msg->Msg_last_xmt) * MSecs_Per_Day <= Read_Time_Out) return;
            if (msg->Msg_retries <= Max_Resends) {
                Write_Log(QStringLiteral("Xmt Msg (1) ->") + msg->Xmt_str, comm_log_name);
                if (!Send_Xmt_Str(host_ip, port, msg->Xmt_str))
                    Write_Log(QStringLiteral("Xmt Msg Failed (1) ->") + msg->Xmt_str, comm_log_name);
                ++msg->Msg_retries;
                msg->Msg_last_xmt = now;
                Last_Xmt_Time = now;
            } else {
                // Ends the registration but keeps the message in the queue. The count goes back to
                // 1, which gives it a full round of repeats later.
                client_registered = false;
                Comm_status = 0;
                msg->Msg_retries = 1;
            }
            return;
        }
        if (Tcommon_msg* msg = First_Unacked()) {
            Xmt_buff_empty = false;
            msg->Msg_status = 10;
            msg->Msg_retries = 1;
            msg->Msg_last_xmt = now;
            Last_Xmt_Time = now;
            Current_xmted_msg = msg;
            Write_Log(QStringLiteral("Xmt Msg (0)->") + msg->Xmt_str, comm_log_name);
            if (!Send_Xmt_Str(host_ip, port, msg->Xmt_str))
                Write_Log(QStringLiteral("Xmt Msg Failed (0)->") + msg->Xmt_str, comm_log_name);
            return;
        }
        Xmt_buff_empty = true;
        // 0.001 day is 86.4 s. After that long without acknowledged or received data a client
        // queues a CMD=10 message, which a later tick sends like any other.
        if (is_client && now - time_of_last_data_trans > 0.001) Xmt_data_string(QStringLiteral("CMD=10"));
    } catch (const std::exception& e) {
        Write_Log(QStringLiteral("UDP link: watchdog error ") + Exception_Text(e), comm_log_name);
    } catch (...) {
        Write_Log(QStringLiteral("UDP link: watchdog error"), comm_log_name);
    }
}
