/*
 * Exercises the UDP link on two levels: the free frame functions as plain value tests, and the
 * link object against a real socket on the loopback address. The fixture sends datagrams in as
 * UTF-16 bytes, runs the event loop until the link has reacted, and then compares the reply text
 * or the link's public fields. Because the watchdog timer is stopped and its ticks are called by
 * hand under a manual clock, time-outs and retries need no real waiting. Register brings the link
 * into the registered state in which data frames are exchanged.
 */
#include "server/link/udp_comm.h"
#include "server/link/udp_frame.h"

#include "foundation/util/clock.h"

#include "tests/support/temp_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Terminator of a frame. The scanner reports a text without it as incomplete, and Next_Reply
// strips it from what the link sends.
const QChar CR(13);

// Gives the wire form for datagrams sent to the link: two bytes per character, low byte first on
// whatever host runs the test. 'M' (0x4D) becomes 4D 00, so a frame of 499 characters takes 998
// bytes.
QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar ch : text) {
        bytes += static_cast<char>(ch.unicode() & 0xFF);
        bytes += static_cast<char>(ch.unicode() >> 8);
    }
    return bytes;
}

// The result ends with the terminator, so an expected reply needs chopped(1) before it can equal
// what Reply returns. The CRC item is calculated here, which means a frame with a wrong checksum
// has to be written out as literal text instead.
QString Frame(char kind, const QString& body) { return Udp_Xmt_Str(QLatin1Char(kind), body, CR); }

// Runs the event loop until the condition holds or a second has passed.
template <typename Pred>
bool Pump_Until(Pred pred)
{
    // Measures real time, not the manual clock; the fixture's clock stands still while events run,
    // so a limit based on it would not end the loop.
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more, so a condition that came true in the last round still counts after the time
    // is up. The condition is evaluated at least twice and must therefore have no side effects.
    return pred();
}

// The link on 127.0.0.1 with a real peer socket; the watchdog is driven by hand with a set
// clock.
class UdpLink : public ::testing::Test {
protected:
    // The order matters: the log path must be in the INI file and the peer's port must be known
    // before the client starts.
    void SetUp() override
    {
        env.Write_Ini("[GENERAL]\nLOG_QV_UDP=" + env.Path("udp.log").toUtf8() + "\n");
        // Port 0 lets the system choose a free port, so the test does not depend on a fixed one
        // being available.
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
        link.host_ip = QStringLiteral("127.0.0.1");
        link.host_port = peer.localPort();
        link.Start_client();
        // From here on the watchdog works only when a test calls its tick, which makes the number
        // of ticks exact.
        link.Wdog_Timer->stop();
        ASSERT_TRUE(link.server_running);
    }

    // Without a socket the datagram comes from the peer the link was configured for. Passing
    // another socket gives it a different source port, as the tests on foreign datagrams need.
    void Send(const QByteArray& bytes, QUdpSocket* from = nullptr)
    {
        (from ? from : &peer)->writeDatagram(bytes, QHostAddress::LocalHost, link.Bound_Port());
    }
    void Send_Frame(char kind, const QString& body) { Send(Utf16(Frame(kind, body))); }

    // The next frame the link sent to the peer, without its terminator; none within a second.
    std::optional<QString> Next_Reply()
    {
        if (!Pump_Until([&] { return peer.hasPendingDatagrams(); })) return std::nullopt;
        // The link's datagrams are read as one byte per character, unlike the two-byte form that
        // Utf16 builds for the other direction.
        QString text = QString::fromLatin1(peer.receiveDatagram().data());
        if (text.endsWith(CR)) text.chop(1);
        return text;
    }
    // Turns a missing reply into a placeholder text, so that the comparison fails with a readable
    // message instead of reading an empty optional.
    QString Reply() { return Next_Reply().value_or(QStringLiteral("<none>")); }

    // Uses message number 0 because a link frame's number becomes Last_rcvd_msg; the first data
    // frame in sequence is then number 1. The frame draws no reply, so the flag itself is awaited.
    void Register()
    {
        Send_Frame('C', QStringLiteral("MSGID=0,CMD=12"));
        ASSERT_TRUE(Pump_Until([&] { return link.client_registered; }));
    }
    // One pass of the watchdog's work (ten counting ticks and the working one).
    void Watchdog_Pass()
    {
        for (int i = 0; i < 11; ++i) link.Wdog_Timer_Tick();
    }

    // Members are destroyed in reverse order: the link goes first, while the socket, the clock and
    // the folder with its log still exist.
    TTemp_Env env;
    TManual_Clock clock{Encode_Date_Time(2026, 3, 2, 8, 0, 0)};
    QUdpSocket peer;
    TQV_UDP_Comm_obj link;
};

} // namespace

// These fixed values are needed because the other tests calculate both sides with Calc_Msg_CRC; a
// changed algorithm would agree with itself there and go unnoticed.
TEST(UdpFrame, ChecksumVectors)
{
    struct TCase {
        const char* text;
        quint16 crc;
    };
    for (const TCase c : {TCase{.text = "123456789", .crc = 0xBCDD}, TCase{.text = "abc", .crc = 0x1CE9},
                          TCase{.text = "", .crc = 0}}) {
        EXPECT_EQ(Calc_Msg_CRC(QString::fromLatin1(c.text)), c.crc) << c.text;
    }
    EXPECT_EQ(Crc_Hex(0x1CE9), QStringLiteral("1CE9"));
    // The value is padded to four digits. The length calculation in OversizeDatagramIsDropped
    // counts on that.
    EXPECT_EQ(Crc_Hex(0x00AB), QStringLiteral("00AB"));
}

TEST(UdpFrame, FrameRoundTrip)
{
    // Two items need quoting: one holds a blank, the other quotes that are doubled inside the
    // outer pair. On the wire the last item reads "Q=say ""hi""".
    const QString body = QStringLiteral("MSGID=7,CMD=21,\"NAME=a b\",\"Q=say \"\"hi\"\"\"");
    const QString frame = Frame('M', body);
    EXPECT_EQ(frame, QStringLiteral("M:") + body + QStringLiteral(",CRC=") + Crc_Hex(Calc_Msg_CRC(body)) + CR);

    // Takes the whole receiving path, from bytes to text to frame to items, so each step gets the
    // real output of the one before.
    const TScanned_Frame scanned = Scan_Frame(Wire_To_Text(Utf16(frame)), CR);
    ASSERT_EQ(scanned.Status, TFrame_Scan::Frame);
    EXPECT_EQ(scanned.Kind, QLatin1Char('M'));
    const TParsed_Body parsed = Parse_Body(scanned.Body, false);
    EXPECT_EQ(parsed.Result, 0);
    EXPECT_EQ(parsed.Number, 7);
    // The quotes are resolved and the CRC item is gone, while MSGID stays in the list besides
    // being returned as Number.
    EXPECT_EQ(parsed.Items, (QStringList{"MSGID=7", "CMD=21", "NAME=a b", "Q=say \"hi\""}));
    // Quotes come back just around the items that need them, so the text equals the body the
    // checksum was calculated from.
    EXPECT_EQ(Comma_Text(parsed.Items), body);
}

// Result 0 is a good body, 2 a readable one whose checksum does not match, and 1 a body that lacks
// a usable part.
TEST(UdpFrame, BodyResults)
{
    struct TCase {
        const char* body;
        bool link_form;
        int result;
    };
    const QString good = QStringLiteral("MSGID=3,CMD=10");
    const QString good_crc = QStringLiteral(",CRC=") + Crc_Hex(Calc_Msg_CRC(good));
    // A wrong checksum gives 2 only when the number and the CRC item can be read. Number 0 in the
    // data form, a missing CRC item, one that is not hexadecimal, a body with nothing but the CRC
    // item, and an empty body give 1.
    const TCase cases[] = {
        {.body = "MSGID=3,CMD=10,CRC=0000", .link_form = false, .result = 2},
        {.body = "MSGID=0,CMD=10,CRC=0000", .link_form = false, .result = 1},
        {.body = "MSGID=3,CMD=10", .link_form = false, .result = 1},
        {.body = "MSGID=3,CMD=10,CRC=XYZ", .link_form = false, .result = 1},
        {.body = "CRC=0000", .link_form = true, .result = 1},
        {.body = "", .link_form = false, .result = 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Parse_Body(QString::fromLatin1(c.body), c.link_form).Result, c.result) << c.body;
    EXPECT_EQ(Parse_Body(good + good_crc, false).Result, 0);
    // The CRC item is read as a hexadecimal number, so leading zeros do not count as digits.
    EXPECT_EQ(Parse_Body(good + ",CRC=000000" + Crc_Hex(Calc_Msg_CRC(good)), false).Result, 0);
    // The link form needs no MSGID.
    EXPECT_EQ(Parse_Body(QStringLiteral("CMD=12") + ",CRC=" + Crc_Hex(Calc_Msg_CRC("CMD=12")), true).Result, 0);
}

// Without a terminator more text may follow, so the result is Incomplete. Once the terminator is
// there, a missing colon after the kind or a text too short to have one is final and gives
// Malformed.
TEST(UdpFrame, ScanFindsFrameOrReportsMalformed)
{
    EXPECT_EQ(Scan_Frame(QStringLiteral("M:MSGID=1"), CR).Status, TFrame_Scan::Incomplete);
    EXPECT_EQ(Scan_Frame(QStringLiteral("MXMSGID=1\r"), CR).Status, TFrame_Scan::Malformed);
    EXPECT_EQ(Scan_Frame(QStringLiteral("M\r"), CR).Status, TFrame_Scan::Malformed);
    // Text behind the terminator stays out of the body. The body has no CRC item and still scans
    // as a frame: checksums are left to Parse_Body.
    const TScanned_Frame f = Scan_Frame(QStringLiteral("A:MSGID=1\rrest"), CR);
    EXPECT_EQ(f.Status, TFrame_Scan::Frame);
    EXPECT_EQ(f.Body, QStringLiteral("MSGID=1"));
}

TEST_F(UdpLink, QueuedMessageIsSentAsFrameWithChecksum)
{
    Register();
    // The return value is the number given to the message, which appears as MSGID in the frame.
    EXPECT_EQ(link.Xmt_data_string(QStringLiteral("CMD=10")), 1);
    link.Wdog_Timer_Tick();   // queueing on a registered link makes the next tick work
    const QString body = QStringLiteral("MSGID=1,CMD=10");
    EXPECT_EQ(Reply(), QStringLiteral("M:MSGID=1,CMD=10,CRC=") + Crc_Hex(Calc_Msg_CRC(body)));
    // The message stays in flight after sending, so that it can be repeated until its
    // acknowledgement arrives.
    ASSERT_NE(link.Current_xmted_msg, nullptr);
    EXPECT_EQ(link.Current_xmted_msg->Msg_status, 10);

    Send_Frame('A', QStringLiteral("MSGID=1"));
    // An acknowledgement draws no answer from the link, so the test waits for the state change
    // instead of a datagram.
    ASSERT_TRUE(Pump_Until([&] { return link.Last_acked_msg == 1; }));
    EXPECT_EQ(link.Current_xmted_msg, nullptr);
    EXPECT_TRUE(link.Xmt_buff_empty);
    // The acknowledged message is still stored, marked by an asterisk before its first field.
    // Xmt_buff_empty therefore says that nothing is waiting to be sent, not that the buffer has no
    // entries.
    EXPECT_EQ(link.XMT_Buffer.Object(0)->Msg_Fields.first(), QStringLiteral("*CMD=10"));
}

TEST_F(UdpLink, DataInSequenceIsAcknowledgedAndQueuedOnce)
{
    Register();
    Send_Frame('M', QStringLiteral("MSGID=1,CMD=21,TRUCK=5"));
    EXPECT_EQ(Reply(), Frame('A', QStringLiteral("MSGID=1")).chopped(1));
    ASSERT_EQ(link.RCV_Buffer.Count(), 1);
    EXPECT_EQ(link.RCV_Buffer.Object(0)->packetType, 21);
    EXPECT_EQ(link.RCV_Buffer.Object(0)->msg_number, 1);
    EXPECT_EQ(link.RCV_Buffer.Text(0), QStringLiteral("1000000001"));

    // The repetition is acknowledged again, not queued again, and counts as out of sequence.
    Send_Frame('M', QStringLiteral("MSGID=1,CMD=21,TRUCK=5"));
    EXPECT_EQ(Reply(), Frame('A', QStringLiteral("MSGID=1")).chopped(1));
    EXPECT_EQ(link.RCV_Buffer.Count(), 1);
    EXPECT_EQ(link.out_of_sync_counter, 1);
    EXPECT_EQ(link.Last_rcvd_msg, 1);
}

// Number 2 arrives while 1 is expected. Six attempts are refused with the number that came in; the
// seventh makes the link drop its registration and ask for a new one.
TEST_F(UdpLink, GapIsAnsweredWithNakThenLinkRequest)
{
    Register();
    for (int i = 0; i < 6; ++i) {
        Send_Frame('M', QStringLiteral("MSGID=2,CMD=21"));
        EXPECT_EQ(Reply(), Frame('N', QStringLiteral("MSGID=2,ERROR_CODE=0")).chopped(1)) << i;
    }
    EXPECT_TRUE(link.client_registered);
    Send_Frame('M', QStringLiteral("MSGID=2,CMD=21"));
    EXPECT_EQ(Reply(), Frame('C', QStringLiteral("MSGID=0,SYS=01,CMD=11")).chopped(1));
    EXPECT_FALSE(link.client_registered);
    EXPECT_EQ(link.Comm_status, 0);
    EXPECT_EQ(link.RCV_Buffer.Count(), 0);
}

TEST_F(UdpLink, BadChecksumIsAnsweredWithErrorCode3)
{
    Register();
    // Written out by hand because Frame would add the correct checksum.
    Send(Utf16(QStringLiteral("M:MSGID=1,CMD=21,CRC=0000\r")));
    // The refusal carries number 0 and not the 1 from the damaged frame, whose contents cannot be
    // relied on.
    EXPECT_EQ(Reply(), Frame('N', QStringLiteral("MSGID=0,ERROR_CODE=3")).chopped(1));
    EXPECT_EQ(link.RCV_Buffer.Count(), 0);
}

TEST_F(UdpLink, LinkCommands)
{
    struct TCase {
        const char* cmd;
        bool registers;
        bool replies;
    };
    // 12 and 2 register without an answer, 11 registers and is answered with 12, and 13 leaves the
    // link unregistered.
    const TCase cases[] = {
        {.cmd = "12", .registers = true, .replies = false},
        {.cmd = "2", .registers = true, .replies = false},
        {.cmd = "11", .registers = true, .replies = true},
        {.cmd = "13", .registers = false, .replies = false},
    };
    for (const TCase& c : cases) {
        // The cases share one link, so both flags are cleared; otherwise a case could pass on the
        // state left by the one before.
        link.client_registered = false;
        link.Do_refresh_link = false;
        Send_Frame('C', QStringLiteral("MSGID=4,CMD=") + c.cmd);
        // A data frame behind it shows that the link frame was handled.
        Send_Frame('M', QStringLiteral("MSGID=900,CMD=10"));
        // Number 900 is out of sequence, yet it draws an answer in either state. For command 11
        // that answer is the second datagram, behind the link reply.
        std::optional<QString> reply = Next_Reply();
        if (c.replies) {
            EXPECT_EQ(reply.value_or(""), Frame('C', QStringLiteral("MSGID=0,SYS=01,CMD=12")).chopped(1));
            reply = Next_Reply();
        }
        EXPECT_TRUE(reply.has_value()) << c.cmd;
        EXPECT_EQ(link.client_registered, c.registers) << c.cmd;
        EXPECT_EQ(link.Do_refresh_link, c.registers) << c.cmd;
        if (c.registers) {
            // The next data frame in sequence would be number 5.
            EXPECT_EQ(link.Last_rcvd_msg, 4) << c.cmd;
        }
    }
}

// While unregistered, the watchdog sends a link request instead of the queued message.
TEST_F(UdpLink, UnregisteredLinkRequestsTheLink)
{
    link.Xmt_data_string(QStringLiteral("CMD=21"));
    Watchdog_Pass();
    EXPECT_EQ(Reply(), Frame('C', QStringLiteral("MSGID=0,SYS=01,CMD=11")).chopped(1));
    EXPECT_EQ(link.oper_counter, -100);
}

// The first send plus 50 resends make 51 tries; the pass after them gives the link up. The waiting
// time lies between the 2.9 seconds that cause no resend and the 3.1 seconds that do.
TEST_F(UdpLink, ResendAfterTimeOutAndGiveUpAfterRetries)
{
    Register();
    link.Xmt_data_string(QStringLiteral("CMD=21"));
    link.Wdog_Timer_Tick();
    const QString first = Reply();
    ASSERT_TRUE(first.startsWith(QStringLiteral("M:MSGID=1,CMD=21,CRC=")));

    clock.Advance_Ms(2900);
    Watchdog_Pass();
    EXPECT_FALSE(peer.hasPendingDatagrams());

    for (int resend = 1; resend <= 50; ++resend) {
        clock.Advance_Ms(3100);
        Watchdog_Pass();
        // ASSERT ends the loop at the first miss, since each further missing reply would cost a
        // full second. The equal text shows that a resend keeps its number.
        ASSERT_EQ(Reply(), first) << resend;
    }
    EXPECT_EQ(link.Current_xmted_msg->Msg_retries, 51);
    EXPECT_TRUE(link.client_registered);

    clock.Advance_Ms(3100);
    Watchdog_Pass();
    EXPECT_FALSE(link.client_registered);
    EXPECT_EQ(link.Comm_status, 0);
    // The count is back at 1 although the message was not delivered, so it gets its full set of
    // tries on the next registration.
    EXPECT_EQ(link.XMT_Buffer.Object(0)->Msg_retries, 1);

    // After the next link reply the message goes out again as a first send.
    Register();
    EXPECT_EQ(link.Current_xmted_msg, nullptr);
    Watchdog_Pass();
    EXPECT_EQ(Reply(), first);
    EXPECT_EQ(link.XMT_Buffer.Object(0)->Msg_retries, 1);
}

// The resend comes directly from the refusal: neither the clock nor the watchdog moves in between.
// Two tries are the first send and this one.
TEST_F(UdpLink, NakResendsTheMessageInFlight)
{
    Register();
    link.Xmt_data_string(QStringLiteral("CMD=21"));
    link.Wdog_Timer_Tick();
    const QString first = Reply();
    Send_Frame('N', QStringLiteral("MSGID=1,ERROR_CODE=0"));
    EXPECT_EQ(Reply(), first);
    EXPECT_EQ(link.Current_xmted_msg->Msg_retries, 2);
}

TEST_F(UdpLink, KeepAliveAfterQuietTime)
{
    Register();
    // Starts the quiet time at a known moment. 80 seconds later nothing is queued; at 90 seconds a
    // CMD=10 message is.
    link.time_of_last_data_trans = clock.Get();
    clock.Advance_Secs(80);
    Watchdog_Pass();
    EXPECT_TRUE(link.XMT_Buffer.Is_Empty());
    clock.Advance_Secs(10);
    Watchdog_Pass();
    ASSERT_EQ(link.XMT_Buffer.Count(), 1);
    link.Wdog_Timer_Tick();
    EXPECT_TRUE(Reply().startsWith(QStringLiteral("M:MSGID=1,CMD=10,CRC=")));
    Watchdog_Pass();
    // The second pass adds no further keep-alive message behind the one just sent.
    EXPECT_EQ(link.XMT_Buffer.Count(), 1);
}

TEST_F(UdpLink, MalformedFrameIsDroppedAndNextFrameReceived)
{
    Register();
    Send(Utf16(QStringLiteral("MXMSGID=1,CMD=21\r")));
    Send_Frame('M', QStringLiteral("MSGID=1,CMD=21"));
    // The first answer already belongs to the good frame, so the malformed one was dropped without
    // a refusal and did not use up number 1.
    EXPECT_EQ(Reply(), Frame('A', QStringLiteral("MSGID=1")).chopped(1));
    EXPECT_EQ(link.RCV_Buffer.Count(), 1);
    bool logged = false;
    for (const QString& line : env.Read_Lines(QStringLiteral("udp.log")))
        logged = logged || line.contains(QStringLiteral("Rcv Msg Dropped (no frame) ->MXMSGID=1,CMD=21"));
    EXPECT_TRUE(logged);
}

TEST_F(UdpLink, DatagramFromAnotherPortIsIgnored)
{
    Register();
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    // Both datagrams carry number 1. Had the foreign one been accepted, the peer's would count as
    // a repetition and FROM=PEER would be missing from the buffer.
    Send(Utf16(Frame('M', QStringLiteral("MSGID=1,CMD=21,FROM=OTHER"))), &other);
    Send_Frame('M', QStringLiteral("MSGID=1,CMD=21,FROM=PEER"));
    EXPECT_EQ(Reply(), Frame('A', QStringLiteral("MSGID=1")).chopped(1));
    ASSERT_EQ(link.RCV_Buffer.Count(), 1);
    EXPECT_TRUE(link.RCV_Buffer.Object(0)->Msg_Fields.contains(QStringLiteral("FROM=PEER")));
    EXPECT_FALSE(other.hasPendingDatagrams());
}

// A hundred foreign datagrams lie between two good frames. The link has to return to the event
// loop before it has read them all, or timers of the same thread would wait for the whole flood.
TEST_F(UdpLink, AFloodOfDatagramsLeavesTheThreadsTimersTheirTurn)
{
    Register();
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    Send_Frame('M', QStringLiteral("MSGID=1,CMD=21"));
    for (int i = 0; i < 100; ++i) Send(Utf16(Frame('M', QStringLiteral("MSGID=9,CMD=21"))), &other);
    Send_Frame('M', QStringLiteral("MSGID=2,CMD=21"));

    bool between = false;  // a timer ran after the first frame was taken and before the last
    QTimer tick;
    // With interval 0 the timer fires whenever the event loop gets a turn, so it notices any pause
    // between the two frames.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { between = between || link.RCV_Buffer.Count() == 1; });
    tick.start();
    ASSERT_TRUE(Pump_Until([&] { return link.RCV_Buffer.Count() == 2; }));
    EXPECT_TRUE(between);

    Send_Frame('M', QStringLiteral("MSGID=3,CMD=21"));  // and the socket still signals
    EXPECT_TRUE(Pump_Until([&] { return link.RCV_Buffer.Count() == 3; }));
}

TEST_F(UdpLink, FullQueueRefusesWithoutTakingANumber)
{
    link.xmt_queue_limit = 3;
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(link.Xmt_data_string(QStringLiteral("CMD=21")), n);
    EXPECT_EQ(link.Xmt_data_string(QStringLiteral("CMD=21,X=4")), 0);
    // The refused message leaves the counter alone. A number given to it would be a gap for the
    // receiver, so the next accepted message gets 4.
    EXPECT_EQ(link.Last_xmted_msg, 3);
    EXPECT_EQ(link.XMT_Buffer.Count(), 3);
    bool logged = false;
    for (const QString& line : env.Read_Lines(QStringLiteral("udp.log")))
        logged = logged || line.contains(QStringLiteral("Xmt Msg Refused (queue full) ->CMD=21,X=4"));
    EXPECT_TRUE(logged);

    Register();
    EXPECT_EQ(link.Xmt_data_string(QStringLiteral("CMD=21")), 4);
}

TEST_F(UdpLink, OversizeDatagramIsDropped)
{
    Register();
    struct TCase {
        int chars;   // the whole frame with its terminator
        bool handled;
    };
    // Number of the last frame stored. Each round stores exactly one, whether the long frame or
    // the short one behind it.
    int n = 0;
    // The limit lies between 998 bytes, which are handled, and 1000 bytes, which are not.
    for (const TCase c : {TCase{.chars = 499, .handled = true}, TCase{.chars = 500, .handled = false},
                          TCase{.chars = 3000, .handled = false}}) {
        const int number = n + 1;
        const QString head = QStringLiteral("MSGID=%1,CMD=21,PAD=").arg(number);
        // For the first case the head has 19 characters, so the padding is 499 - 3 - 19 - 9 = 468.
        const int pad = c.chars - 3 - head.size() - 9;   // "M:" + body + ",CRC=XXXX" + CR
        const QString frame = Frame('M', head + QString(pad, QLatin1Char('x')));
        ASSERT_EQ(frame.size(), c.chars);
        Send(Utf16(frame));
        Send_Frame('M', QStringLiteral("MSGID=%1,CMD=22").arg(number));
        // The oversize frame is lost; the short frame behind it then takes its number.
        EXPECT_EQ(Reply(), Frame('A', QStringLiteral("MSGID=%1").arg(number)).chopped(1)) << c.chars;
        // When the long frame was taken, the short one repeats its number and is acknowledged a
        // second time without being stored.
        if (c.handled) {
            EXPECT_EQ(Reply(), Frame('A', QStringLiteral("MSGID=%1").arg(number)).chopped(1));
        }
        ASSERT_EQ(link.RCV_Buffer.Count(), number);
        EXPECT_EQ(link.RCV_Buffer.Object(number - 1)->packetType, c.handled ? 21 : 22) << c.chars;
        n = number;
    }
}

TEST_F(UdpLink, TraceKeepsTheLatestLines)
{
    link.auto_trace_size = 1;
    Register();
    Send_Frame('M', QStringLiteral("MSGID=1,CMD=21"));
    // Waiting for the reply ensures that both the received and the sent line are in the trace.
    ASSERT_TRUE(Next_Reply().has_value());
    const QString peer_text = QStringLiteral("127.0.0.1:") + QString::number(peer.localPort());
    // At most one line more than the size: the link frame's line has gone.
    EXPECT_EQ(link.Comm_Trace,
              (QStringList{QStringLiteral("RCV:") + peer_text + "->M:MSGID=1,CMD=21,CRC=" +
                               Crc_Hex(Calc_Msg_CRC("MSGID=1,CMD=21")),
                           QStringLiteral("XMT:") + peer_text + "->" + Frame('A', "MSGID=1").chopped(1)}));
    EXPECT_EQ(link.last_rcvd_data, link.Comm_Trace.first());
    // Reading takes the oldest line out of the trace, which leaves one.
    EXPECT_EQ(link.Read_from_trace(), link.last_rcvd_data);
    EXPECT_EQ(link.Comm_Trace.size(), 1);
}

// Does without the UdpLink fixture, whose SetUp requires server_running to be true.
TEST(UdpLinkStart, BusyLocalPortLeavesClientStartedOnAnyPort)
{
    TTemp_Env env;
    QUdpSocket busy;
    // DontShareAddress makes a second binding of this port fail, which the test depends on.
    ASSERT_TRUE(busy.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    TQV_UDP_Comm_obj link;
    link.local_port_num = busy.localPort();
    // Only the binding of the local port is protected: the client still starts, on any port.
    EXPECT_NO_THROW(link.Start_client());
    // The flag tells whether the wanted local port was obtained, not whether the client works: the
    // watchdog is active and a port is bound all the same.
    EXPECT_FALSE(link.server_running);
    EXPECT_TRUE(link.Wdog_Timer->isActive());
    EXPECT_NE(link.Bound_Port(), 0);
    EXPECT_NE(link.Bound_Port(), busy.localPort());
}
