/*
 * Checks which messages the client sends to the tracking server for trucks, plants, destinations,
 * texts and trips, and in what order. A test fills the tables through the fixture's helpers, calls
 * the client and compares the item lists the peer drained. What was already sent is remembered in
 * the client's Xmted lists, so many tests call twice or set these lists beforehand. The last two
 * tests go through the main window's timer and the factory instead of calling the sending methods.
 */
#include "server/trucks/trck_client.h"

#include "server/host/module_factories.h"
#include "server/host/wolk_main.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"

#include "tests/server/trucks/tracking_peer.h"
#include "tests/support/c_locale.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

const TDateTime Today = Encode_Date(2026, 6, 15);

using TMsgs = QList<QStringList>;

// Makes a QStringList from plain literals, which keeps the expected messages short.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* i : items) list << QString::fromLatin1(i);
    return list;
}

// Describes one work plan row; a test names the fields it cares about. The defaults give a truck
// that can be tracked: current row, status 0, a GPS code and dispatcher 7.
struct TPlan {
    int truck = 3;
    int serial = 0;
    int status = 0;
    int gps = 500;
    int dispatcher = 7;
    int gsm = 0;
    int sd_plant = 0;
    int sd_number = 0;
    TDateTime date = 0;  // 0: today for a planned row, an older day for a current one
};

// The defaults describe the delivery that Trip_5_100 expects, so changing one here means changing
// that list too.
struct TTicket {
    int plant = 5;
    int number = 100;
    const char* truck_no = "T-3";
    double qnt = 7.5;
    int dispatcher = 7;
    int cust = 1203;
    int walkin = 0;
    int site = 4;
    int dest = 1;
    int ret_plant = 5;
};

// A registered client on a real peer at today 10:00; truck 3 is "T-3".
class TrckClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        env.Exec_Raw("insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (3, 'T-3');"
                     "insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (4, 'T-4')");
        peer.Attach(client);
        ASSERT_TRUE(peer.Register(client));
        // Without this the refresh due after registration would add its own messages to the first
        // result of each test.
        client.Do_refresh_link = false;
        peer.Drain(client);
    }
    void TearDown() override { Reset_Code_Table_Caches(); }

    // The driver code is fixed at 11, which is why DRIVER=11 stands in the expected truck
    // messages.
    void Plan(const TPlan& p)
    {
        TDRXQVQuery q;
        q.SQL.SetText("insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_GPS_CODE,"
                      " TWP_DISPATCHER, TWP_DRIVER_CODE, TWP_GSM_CODE, TWP_SD_PLANT, TWP_SD_NUMBER, TWP_DATE)"
                      " values (:T, :S, :ST, :G, :D, 11, :GSM, :SP, :SN, :DT)");
        q.ParamByName("T").SetAsInteger(p.truck);
        q.ParamByName("S").SetAsInteger(p.serial);
        q.ParamByName("ST").SetAsInteger(p.status);
        q.ParamByName("G").SetAsInteger(p.gps);
        q.ParamByName("D").SetAsInteger(p.dispatcher);
        q.ParamByName("GSM").SetAsInteger(p.gsm);
        q.ParamByName("SP").SetAsInteger(p.sd_plant);
        q.ParamByName("SN").SetAsInteger(p.sd_number);
        // With no date given, serial 0 gets 12 June and another serial gets 15 June, today. A
        // current row that began days ago must still count, so its default is not today.
        q.ParamByName("DT").SetAsDateTime(p.date != 0 ? p.date : p.serial == 0 ? Today - 3 : Today);
        q.ExecSQL();
    }
    void Ticket(const TTicket& t)
    {
        TDRXQVQuery q;
        q.SQL.SetText("insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_TRUCK_NO, SHD_QNT, SHD_ITEM, SHD_DISPATCHER,"
                      " SHD_CUST_CODE, SHD_WALKIN_CUST_BR, SHD_SITE, SHD_DEST_NUM, SHD_RET_PLANT_NUM)"
                      " values (:P, :N, :TR, :Q, 'B30', :D, :C, :W, :S, :DN, :R)");
        q.ParamByName("P").SetAsInteger(t.plant);
        q.ParamByName("N").SetAsInteger(t.number);
        q.ParamByName("TR").SetAsString(t.truck_no);
        q.ParamByName("Q").SetAsFloat(t.qnt);
        q.ParamByName("D").SetAsInteger(t.dispatcher);
        q.ParamByName("C").SetAsInteger(t.cust);
        q.ParamByName("W").SetAsInteger(t.walkin);
        q.ParamByName("S").SetAsInteger(t.site);
        q.ParamByName("DN").SetAsInteger(t.dest);
        q.ParamByName("R").SetAsInteger(t.ret_plant);
        q.ExecSQL();
    }
    // The insert names no columns and so depends on the table's column order. The fixed values
    // come back in messages as LAT=31000, LON=34000, LATO=20, LONGO=30 and FIX=T.
    void Fence(int acc, int site, int dest, int hstyp, int gofid)
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_GEO_FENCES values (%1, 0, %2, %3, %4, %5, 31000, 34000, 20, 30, 'T')")
                         .arg(acc).arg(site).arg(dest).arg(hstyp).arg(gofid));
    }
    // Adds the customer and the destination but no site row, so messages have an empty STATE and
    // no ZIP unless a test adds one.
    void Destination()
    {
        env.Exec_Raw("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME) values (1203, 'Acme');"
                     "insert into ZU_SITE_DESTINATIONS (DEST_WALKIN_NUM, DEST_ACCOUNT_NUM, DEST_SITE_NUM, DEST_NUMBER,"
                     " DEST_DESCRIPTION, DEST_ADDRESS, DEST_CITY_NAME) values (0, 1203, 4, 1, 'Gate', 'Main 1', 'Ely')");
    }
    // A negative destination addresses a truck: -3 is truck 3. The message is due once the clock
    // has reached to_do.
    void Message(int number, int destination, TDateTime to_do, int type, const QString& text)
    {
        TDRXQVQuery q;
        q.SQL.SetText("insert into ZU_MESSAGES (MSG_NUMBER, MSG_DESTINATION, MSG_TO_DO_DATE, MSG_TYPE, MSG_DESCRIPTION)"
                      " values (:N, :D, :T, :TY, :X)");
        q.ParamByName("N").SetAsInteger(number);
        q.ParamByName("D").SetAsInteger(destination);
        q.ParamByName("T").SetAsDateTime(to_do);
        q.ParamByName("TY").SetAsInteger(type);
        q.ParamByName("X").SetAsString(text);
        q.ExecSQL();
    }
    // Hands over what was sent since the last call, so a second call without new work returns an
    // empty list.
    TMsgs Sent() { return peer.Drain(client); }

    TDb_Env env;
    TManual_Clock clock{Today + 10.0 / 24};
    TTracking_Peer peer;
    TTrck_Client client;
};

// CMD stands first in the list because the refresh test replaces item 0. REF_S and REF_R name
// plant 5, the loading and the return plant of the default ticket.
const QStringList Trip_5_100 = L({"CMD=23", "TR=3", "REF_S=P5", "TQTY=7.5", "TITEM=B30", "REF_D=A1203aW0wS4sD1d",
                                   "REF_R=P5", "TNUM=100"});

}  // namespace

TEST_F(TrckClient, PlantWithoutFencesIsSentOnceWithRefAndTypeOnly)
{
    // Both tickets load at plant 5, so the second trip finds the plant already announced and sends
    // the trip message alone.
    Ticket({.number = 100});
    Ticket({.number = 101});
    client.start_trip(5, 100, true);
    EXPECT_EQ(Sent(), (TMsgs{L({"CMD=31", "REF=P5", "REF_TYPE=P"}), Trip_5_100}));
    client.start_trip(5, 101, true);
    const TMsgs second = Sent();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0][0], "CMD=23");
}

TEST_F(TrckClient, PlantFencesGiveOneMessageEachWithTheFenceItems)
{
    // A plant's fences are stored under account 0 with the plant number as site. The fence with
    // code 8 is inserted last but expected first, so the order doesn't follow insertion.
    Fence(0, 5, 2, 1, 9);
    Fence(0, 5, 0, 2, 8);
    EXPECT_EQ(client.send_plant_location_2_truck_server(5), "P5");
    EXPECT_EQ(Sent(), (TMsgs{L({"CMD=31", "LAT=31000", "LON=34000", "HSTYP=2", "LATO=20", "LONGO=30", "GOFID=8",
                               "REF=P5", "REF_TYPE=P", "FIX=T"}),
                             L({"CMD=31", "LAT=31000", "LON=34000", "HSTYP=1", "LATO=20", "LONGO=30", "GOFID=9",
                               "REF=P5", "REF_TYPE=P", "FIX=T"})}));
}

TEST_F(TrckClient, DestinationWithFencesGivesOneMessageEachCustomerFirst)
{
    Destination();
    env.Exec_Raw("insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_ZIP, SITE_CSTATE_CODE)"
                 " values (0, 1203, 4, '84101', 5)");
    Insert_Code_Line(3, 5, "Utah", "");
    for (int id : {1, 2, 3}) Fence(1203, 4, 1, 1, id);
    // Shares the customer and site but not the destination number, so it must not add a fourth
    // message.
    Fence(1203, 4, 2, 1, 7);  // another destination of the site
    EXPECT_EQ(client.send_job_destination_2_truck_server(1203, 0, 4, 1), "A1203aW0wS4sD1d");
    const TMsgs sent = Sent();
    ASSERT_EQ(sent.size(), 3);
    // With fences the customer stands before the destination, Acme@Gate; without fences it is the
    // other way round, as the next test shows.
    EXPECT_EQ(sent[0], L({"CMD=31", "REF=A1203aW0wS4sD1d", "DESC=Acme@Gate", "REF_TYPE=D", "LAT=31000", "LON=34000",
                          "HSTYP=1", "LATO=20", "LONGO=30", "GOFID=1", "ADDR=Main 1", "CITY=Ely", "STATE=Utah",
                          "ZIP=84101", "FIX=T"}));
    // Item 9 is the fence code. The last message carries 3, so the fences went out as 1, 2, 3.
    EXPECT_EQ(sent[2][9], "GOFID=3");
}

TEST_F(TrckClient, DestinationWithoutFencesEndsWithCmdAndLeavesOutEmptyZip)
{
    Destination();
    client.send_job_destination_2_truck_server(1203, 0, 4, 1);
    // CMD comes last in this form, and ZIP is left out entirely while the empty STATE stays. The
    // comparison covers order, so both matter.
    EXPECT_EQ(Sent(), (TMsgs{L({"REF=A1203aW0wS4sD1d", "DESC=Gate@Acme", "REF_TYPE=D", "ADDR=Main 1", "CITY=Ely",
                               "STATE=", "CMD=31"})}));
    client.send_job_destination_2_truck_server(1203, 0, 4, 1);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(TrckClient, MissingDestinationRowSendsNothingButIsRecordedUntilTheNextDay)
{
    client.send_job_destination_2_truck_server(1203, 0, 4, 1);
    EXPECT_TRUE(Sent().isEmpty());
    // The reference is recorded although no row was found and nothing was sent. That is why adding
    // the row afterwards doesn't help on the same day.
    EXPECT_TRUE(client.Xmted_Job_sites.contains("A1203aW0wS4sD1d"));
    Destination();
    client.send_job_destination_2_truck_server(1203, 0, 4, 1);
    EXPECT_TRUE(Sent().isEmpty());
    // Moves the clock to 01:00 on 16 June. The day change makes the record lapse, and the
    // destination is looked up again and sent.
    clock.Set(Today + 1 + 1.0 / 24);
    client.send_job_destination_2_truck_server(1203, 0, 4, 1);
    EXPECT_EQ(Sent().size(), 1);
}

TEST_F(TrckClient, TextForATruckNotAnnouncedAnnouncesSendsAndWithdrawsIt)
{
    // Status 0 on a current row is reported as ST=98, and the GSM code 4 becomes TR_PROVIDER.
    Plan({.truck = 3, .status = 0, .gsm = 4});
    // Due at 09:00 while the clock stands at 10:00, so the text is sent now.
    Message(1, -3, Today + 9.0 / 24, 0, "Go to gate 2");
    client.xmt_truck_msgs();
    EXPECT_EQ(Sent(), (TMsgs{L({"CMD=21", "TR=3", "GPSID=500", "DRIVER=11", "ST=98", "TR_PROVIDER=4"}),
                             L({"CMD=22", "TR=3", "TR_MSG=Go to gate 2"}), L({"CMD=26", "TR=3"})}));
    // The announcement was made for this text alone. The truck is forgotten again, so a later
    // regular announcement isn't suppressed.
    EXPECT_FALSE(client.Xmted_trucks.contains("3"));
    EXPECT_EQ(Sql_Value("select count(*) from ZU_MESSAGES").toInt(), 0);
}

TEST_F(TrckClient, TextsOfAnnouncedTrucksByTypeAndNotYetDueStays)
{
    // A message type other than 0 takes its text from table 35: type 7 sends this line instead of
    // the stored description, and type 9, which has no line, sends an empty text.
    Insert_Code_Line(35, 7, "Call the office", "");
    // The truck counts as announced, so the texts go without the CMD=21 before and the CMD=26
    // after them.
    client.Xmted_trucks << "3";
    Message(1, -3, Today + 9.0 / 24, 7, "ignored");
    Message(2, -3, Today + 9.0 / 24, 9, "no such line");
    Message(3, -3, Today + 11.0 / 24, 0, "later");
    Message(4, 5, Today, 0, "not for a truck");
    client.xmt_truck_msgs();
    EXPECT_EQ(Sent(), (TMsgs{L({"CMD=22", "TR=3", "TR_MSG=Call the office"}), L({"CMD=22", "TR=3", "TR_MSG="})}));
    // Message 3 is due at 11:00 and message 4 has a positive destination, so both stay. The total
    // of 2 on the next line proves that the two sent ones were deleted.
    EXPECT_EQ(Sql_Value("select count(*) from ZU_MESSAGES where MSG_NUMBER in (3, 4)").toInt(), 2);
    EXPECT_EQ(Sql_Value("select count(*) from ZU_MESSAGES").toInt(), 2);
}

TEST_F(TrckClient, RemoveWithdrawsOneTruckOrAll)
{
    client.Xmted_trucks << "3" << "4";
    client.remove_truck_2_truck_server(4);
    // Truck number 0 stands for all trucks and goes out as TR=*.
    client.remove_truck_2_truck_server(0);
    EXPECT_EQ(Sent(), (TMsgs{L({"CMD=26", "TR=4"}), L({"CMD=26", "TR=*"})}));
    EXPECT_TRUE(client.Xmted_trucks.isEmpty());
    // Withdrawn at the server, the trucks are announced again.
    Plan({.truck = 3});
    // The return value 1 and the new message show that withdrawing also cleared the client's own
    // record of truck 3.
    EXPECT_EQ(client.send_truck_2_truck_server(3, 0), 1);
    EXPECT_EQ(Sent().size(), 1);
}

TEST_F(TrckClient, DispatcherTrucksGoWithTheirOwnStatusOnce)
{
    // Three of the seven rows qualify: trucks 3 and 4 by their current rows and truck 6 by today's
    // plan. The others fail on yesterday's date, a missing GPS code, status 100 and a foreign
    // dispatcher.
    Plan({.truck = 3, .status = 0});
    Plan({.truck = 4, .status = 5, .gsm = 2});
    Plan({.truck = 6, .serial = Day_Number(Today), .status = 0});
    Plan({.truck = 8, .serial = Day_Number(Today) - 1, .status = 0, .date = Today - 1});  // yesterday's plan
    Plan({.truck = 9, .status = 5, .gps = 0});
    Plan({.truck = 10, .status = 100});
    Plan({.truck = 11, .status = 5, .dispatcher = 8});
    EXPECT_EQ(client.send_truck_2_truck_server(0, 7), 3);
    // The status sent depends on the row: a current row with status 0 gives 98, one with status 5
    // gives 5, and today's planned row gives 99. A GSM code of 0 is sent as provider 1.
    EXPECT_EQ(Sent(), (TMsgs{L({"CMD=21", "TR=3", "GPSID=500", "DRIVER=11", "ST=98", "TR_PROVIDER=1"}),
                             L({"CMD=21", "TR=4", "GPSID=500", "DRIVER=11", "ST=5", "TR_PROVIDER=2"}),
                             L({"CMD=21", "TR=6", "GPSID=500", "DRIVER=11", "ST=99", "TR_PROVIDER=1"})}));
    // The result counts the trucks that qualify, not the messages sent, so it is 3 again although
    // nothing goes out.
    EXPECT_EQ(client.send_truck_2_truck_server(0, 7), 3);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(TrckClient, TripGoesOnlyWhenTheTruckOfAListedDispatcherIsTracked)
{
    // The middle case is the one that holds a trip back: the ticket's dispatcher 7 is listed, but
    // truck 3 has no work plan row. With a row the truck is announced first, then the plant, then
    // the trip.
    struct {
        const char* name;
        bool listed;
        bool tracked;
        TMsgs want;
    } cases[] = {
        {.name = "other dispatcher, untracked", .listed = false, .tracked = false,
         .want = {L({"CMD=31", "REF=P5", "REF_TYPE=P"}), Trip_5_100}},
        {.name = "listed, untracked", .listed = true, .tracked = false, .want = {}},
        {.name = "listed, tracked", .listed = true, .tracked = true,
         .want = {L({"CMD=21", "TR=3", "GPSID=500", "DRIVER=11", "ST=98", "TR_PROVIDER=1"}),
                  L({"CMD=31", "REF=P5", "REF_TYPE=P"}), Trip_5_100}},
    };
    Ticket({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_TRC_WORK_PLAN");
        if (c.tracked) Plan({});
        client.dispatchers_list = c.listed ? QStringList{"7"} : QStringList{};
        // The client is shared by the cases; without clearing both lists the later ones would miss
        // the truck and plant messages they expect.
        client.Xmted_trucks.clear();
        client.Xmted_plants.clear();
        client.start_trip(5, 100, true);
        EXPECT_EQ(Sent(), c.want);
    }
}

TEST_F(TrckClient, TripQuantityIgnoresTheCommaLocale)
{
    // Under such a locale 7.5 could be printed as 7,5, and a comma also separates the items of a
    // message. The test is skipped where the locale isn't installed.
    TScoped_C_Locale locale(Comma_Locale);
    if (!locale.Active()) GTEST_SKIP() << Comma_Locale << " is not installed";
    Ticket({});
    // Marks plant 5 as already sent, so the trip message is the sole one expected.
    client.Xmted_plants << "P5";
    client.start_trip(5, 100, true);
    EXPECT_EQ(Sent(), (TMsgs{Trip_5_100}));
}

TEST_F(TrckClient, RefreshAnnouncesEverythingAnewWithOpenTripsAs33)
{
    Ticket({});
    // Truck 3 is on its way with ticket 5/100, truck 4 has no trip, and truck 6 belongs to
    // dispatcher 7, which isn't in the list and so must not appear.
    Plan({.truck = 3, .status = 3, .dispatcher = 1, .sd_plant = 5, .sd_number = 100});
    Plan({.truck = 4, .status = 0, .dispatcher = 1});
    Plan({.truck = 6, .status = 0, .dispatcher = 7});
    // Truck 3 and plant 5 are marked as sent beforehand; both are expected again below, so the
    // refresh has to forget these marks.
    client.Xmted_trucks << "3";
    client.Xmted_plants << "P5";
    client.dispatchers_list << "1";
    client.Do_refresh_link = true;
    client.perform_Refresh_link(1);
    QStringList trip = Trip_5_100;
    // A refresh reports a trip already under way with CMD=33 in place of CMD=23; the other items
    // are the same.
    trip[0] = "CMD=33";
    // The withdrawal of all trucks comes before the new announcements, as it would otherwise undo
    // them. Truck 3's plant and trip follow it directly, ahead of truck 4.
    EXPECT_EQ(Sent(), (TMsgs{L({"CMD=12"}), L({"CMD=26", "TR=*"}),
                             L({"CMD=21", "TR=3", "GPSID=500", "DRIVER=11", "ST=3", "TR_PROVIDER=1"}),
                             L({"CMD=31", "REF=P5", "REF_TYPE=P"}), trip,
                             L({"CMD=21", "TR=4", "GPSID=500", "DRIVER=11", "ST=98", "TR_PROVIDER=1"})}));
    EXPECT_FALSE(client.Do_refresh_link);
    // The first call cleared Do_refresh_link, so this one does nothing.
    client.perform_Refresh_link(1);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(TrckClient, TimerSendsTheTrucksOfCentralDispatchersOnceRegistered)
{
    Plan({.truck = 3, .dispatcher = 7});
    Plan({.truck = 4, .dispatcher = 8});
    TFrm_Wolk_Main main;
    auto disp = [](int number, bool central) {
        auto d = std::make_unique<TObj_Dispatcher>();
        d->Dispatcher = number;
        d->on_central_db = central;
        return d;
    };
    // Dispatcher 7 is on the central database and 8 is not, so truck 4 must stay out of the
    // result.
    main.lst_controlled_dispatchers.Add("7", disp(7, true));
    main.lst_controlled_dispatchers.Add("8", disp(8, false));
    auto owned = std::make_unique<TTrck_Client>();
    TTrck_Client& timer_client = *owned;
    main.truck_trk_client = std::move(owned);
    TTracking_Peer timer_peer;
    timer_peer.Attach(timer_client);
    main.erTimer();
    // Before registration a tick sends no truck message; the same tick repeated after registration
    // announces truck 3.
    EXPECT_TRUE(timer_peer.Drain(timer_client).isEmpty());
    ASSERT_TRUE(timer_peer.Register(timer_client));
    timer_client.Do_refresh_link = false;
    main.erTimer();
    EXPECT_EQ(timer_peer.Drain(timer_client),
              (TMsgs{L({"CMD=21", "TR=3", "GPSID=500", "DRIVER=11", "ST=98", "TR_PROVIDER=1"})}));
}

TEST_F(TrckClient, InstalledFactoryListsCentralDispatchersAndStartsTheLink)
{
    TFrm_Wolk_Main main;
    for (auto [number, central] : {std::pair{4, true}, {6, false}, {9, true}}) {
        auto d = std::make_unique<TObj_Dispatcher>();
        d->Dispatcher = number;
        d->on_central_db = central;
        main.lst_controlled_dispatchers.Add(QString::number(number), std::move(d));
    }
    // The object is owned here and declared after main, so it is destroyed before the window it
    // was made for.
    const std::unique_ptr<QObject> made = Make_Truck_Client(&main);
    Reset_Module_Factories();
    auto* made_client = dynamic_cast<TTrck_Client*>(made.get());
    // The cast gives null if the factory made another type; stopping here keeps the checks below
    // from using a null pointer.
    ASSERT_NE(made_client, nullptr);
    // Of dispatchers 4, 6 and 9, number 6 is not on the central database and is left out.
    EXPECT_EQ(made_client->dispatchers_list, (QStringList{"4", "9"}));
    EXPECT_TRUE(made_client->server_running);
}
