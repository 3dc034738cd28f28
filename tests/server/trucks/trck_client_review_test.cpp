/*
 * Runs the main window's erTimer against a registered tracking client and checks that a failure in
 * one step neither escapes the timer nor stops the others. Errors are provoked in the database
 * with a trigger or a dropped table, and the effects are read from the fence table, the received
 * list and the error log. The last test calls the client directly to check its outgoing text.
 */
#include "server/trucks/trck_client.h"

#include "server/host/wolk_main.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"

#include "tests/server/trucks/tracking_peer.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

using TMsgs = QList<QStringList>;

// The tracking timer of a main window with central dispatcher 7, on a registered client.
class TrckClientTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        auto d = std::make_unique<TObj_Dispatcher>();
        d->Dispatcher = 7;
        d->on_central_db = true;
        main.lst_controlled_dispatchers.Add("7", std::move(d));
        auto owned = std::make_unique<TTrck_Client>();
        // The window takes over ownership on the next line; this plain pointer merely lets the
        // tests reach the client.
        client = owned.get();
        main.truck_trk_client = std::move(owned);
        peer.Attach(*client);
        ASSERT_TRUE(peer.Register(*client));
        // Cancels the pending refresh, whose messages would otherwise mix with those under test;
        // Drain then empties what registration queued.
        client->Do_refresh_link = false;
        peer.Drain(*client);
    }
    void TearDown() override { Reset_Code_Table_Caches(); }

    static int Fences() { return Sql_Value("select count(*) from ZU_GEO_FENCES").toInt(); }

    TDb_Env env;
    TManual_Clock clock{Encode_Date(2026, 6, 15) + 10.0 / 24};
    TTracking_Peer peer;
    TFrm_Wolk_Main main;
    TTrck_Client* client = nullptr;
};

const QStringList Fence_P7{"CMD=31", "LAT=1", "LON=2", "HSTYP=1", "GOFID=2", "REF=P7", "REF_TYPE=P"};

} // namespace

TEST_F(TrckClientTimer, AFailingReceivedMessageStaysForTheNextTickWithoutLeavingTheTimer)
{
    env.Exec_Raw("create trigger NO_FENCE before insert on ZU_GEO_FENCES begin select raise(abort, 'no fences'); end;");
    ASSERT_TRUE(peer.Send_Data(*client, Fence_P7));
    EXPECT_NO_THROW(main.erTimer());
    // The message is still in the list with status 0, so the next tick can try it again.
    ASSERT_EQ(client->RCV_Buffer.Count(), 1);
    EXPECT_EQ(client->RCV_Buffer.Object(0)->Msg_status, 0);
    EXPECT_TRUE(env.Error_Log().join('\n').contains("TR_CLI: received messages: no fences"))
        << env.Error_Log().join('\n').toStdString();

    // With the trigger gone the next tick stores the fence from the kept message; the peer doesn't
    // send it again.
    env.Exec_Raw("drop trigger NO_FENCE");
    EXPECT_NO_THROW(main.erTimer());
    EXPECT_EQ(Fences(), 1);
    EXPECT_EQ(client->RCV_Buffer.Count(), 0);
}

TEST_F(TrckClientTimer, AFailingDispatcherStepStillLetsTheReceivedMessagesBeHandled)
{
    // The client reads texts for trucks from this table, so the tick hits an SQL error before it
    // gets to the received fence.
    env.Exec_Raw("drop table ZU_MESSAGES");
    ASSERT_TRUE(peer.Send_Data(*client, Fence_P7));
    EXPECT_NO_THROW(main.erTimer());
    EXPECT_EQ(Fences(), 1);
}

TEST_F(TrckClientTimer, TextsOutsideAsciiReachThePeerWithARightChecksum)
{
    env.Exec_Raw("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME) values (1203, 'Müller');"
                 "insert into ZU_SITE_DESTINATIONS (DEST_WALKIN_NUM, DEST_ACCOUNT_NUM, DEST_SITE_NUM, DEST_NUMBER,"
                 " DEST_DESCRIPTION, DEST_ADDRESS, DEST_CITY_NAME) values (0, 1203, 4, 1, 'Tor', 'Weg 1', 'Köln')");
    client->send_job_destination_2_truck_server(1203, 0, 4, 1);
    // Umlauts arrive as question marks, one character each. Drain skips bodies that Parse_Body
    // rejects, so seeing the message at all shows that it parsed.
    EXPECT_EQ(peer.Drain(*client), (TMsgs{{"REF=A1203aW0wS4sD1d", "DESC=Tor@M?ller", "REF_TYPE=D", "ADDR=Weg 1",
                                           "CITY=K?ln", "STATE=", "CMD=31"}}));
}
