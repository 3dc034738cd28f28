/*
 * Checks Exec_Comm_Req, which reads the requests of ZU_COMM_REQ, runs the operation of each code
 * and then closes the request by deleting its row, or leaves it for the next run. A result may
 * also reach the requesting terminal as a row of ZU_MESSAGES. For deletions the tests seed rows,
 * take a sorted snapshot, run the request and compare the tables with the snapshot less the rows
 * expected to go. For receipts and invoices a replaced export hook records the calls, and the last
 * test uses the real export. INI settings, the hook and the message mode are shared state, so each
 * case sets up its own environment.
 */
#include "server/exchange/comm_req_exec.h"

#include "server/exchange/transfer_calls.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/params/tables_error.h"

#include "tests/support/db_env.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Arguments of one export call, held by value so that they can be examined after the call has
// returned.
struct TExport_Call {
    int definition;
    QStringList params;
    QString folder;
    QString file_name;
};

// A database with the request and cascade logs in one file and a fake XML export that
// records its calls and writes the file.
class TExec_Env {
public:
    // Both log settings name the same file, so the lines of both logs can be read back in one
    // sequence.
    explicit TExec_Env(TDb_Path path = TDb_Path::Native) : env(path)
    {
        Put_INI("GENERAL", "LOG_COMMREQ", env.Path("commreq.log"));
        Put_INI("GENERAL", "LOG_COMM_REQ", env.Path("commreq.log"));
        // The hook captures this, so the object has to stay at one address for as long as the hook
        // is set.
        Set_Export_Xml_By_Def([this](int definition, const QStringList& params, const QString& folder,
                                     const QString& file_name) {
            exports.push_back({definition, params, folder, file_name});
            // Folder and name are joined without a separator, so the folder must end in a slash.
            // The fake creates no folders: if the folder does not exist, opening fails and the
            // export reports false.
            QFile f(folder + file_name);
            return f.open(QIODevice::WriteOnly) && f.write("<DRXDb/>") > 0;
        });
    }
    // The hook outlives the object unless it is removed, and a later export would then write into
    // a destroyed vector.
    ~TExec_Env() { Set_Export_Xml_By_Def({}); }

    // Station comes before terminal in the argument list, the reverse of the column order in the
    // SQL. The values are bound, so quotes in a parameter reach the table unchanged.
    void Add_Request(int number, int op, const QString& p1 = {}, const QString& p2 = {}, const QString& p3 = {},
                     int station = 0, int terminal = 0) const
    {
        TDRXQVQuery q;
        q.SQL.SetText("insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_TERMINAL, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, "
                      "CRQ_PARAM2, CRQ_PARAM3, CRQ_RETRIES) values (:N, :T, :S, :OP, :P1, :P2, :P3, 3)");
        q.ParamByName("N").SetAsInteger(number);
        q.ParamByName("T").SetAsInteger(terminal);
        q.ParamByName("S").SetAsInteger(station);
        q.ParamByName("OP").SetAsInteger(op);
        q.ParamByName("P1").SetAsString(p1);
        q.ParamByName("P2").SetAsString(p2);
        q.ParamByName("P3").SetAsString(p3);
        q.ExecSQL();
    }

    // Each row's fields joined by the separator.
    static QStringList Rows(const QString& sql, const QString& separator = "/")
    {
        // The order of the rows is that of the statement; a caller that compares lists has to
        // order in SQL or sort the result, as All_Rows does.
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList fields;
            for (int i = 0; i < q.FieldCount(); ++i) fields << q.Fields(i).AsString();
            out << fields.join(separator);
        }
        return out;
    }
    static QStringList Requests() { return Rows("select CRQ_NUMBER from ZU_COMM_REQ order by CRQ_NUMBER"); }
    // "terminal|text" of every message left.
    static QStringList Messages()
    {
        return Rows("select MSG_DESTINATION, MSG_DESCRIPTION from ZU_MESSAGES order by MSG_NUMBER", "|");
    }
    QStringList Request_Log() const { return Log_Messages(env.Read_Lines("commreq.log")); }

    TDb_Env env;
    std::vector<TExport_Call> exports;
};

// ---- cascade rows ----

struct TSite {
    // Branch, customer and site, in the order in which Key and the insert texts use them: {3,
    // 4711, 2} is site 2 of customer 4711 at branch 3.
    int b, c, s;
};

// Uses the same slash as the default separator of Rows, so an expected key and one read from a
// table are equal as text.
QString Key(const TSite& k)
{
    return QString("%1/%2/%3").arg(k.b).arg(k.c).arg(k.s);
}

// The site tables with their columns of walk-in branch, customer and site.
struct TSite_Table {
    const char* name;
    const char* insert;  // %1 branch, %2 customer, %3 site
    const char* key;     // the key columns
};
// The key columns stand in the order branch, customer, site, so a row reads as "ZU_SITES
// 3/4711/2". The constants 1 in the inserts fill the further columns of a table.
const TSite_Table Site_Tables[] = {
    {"ZU_SITES", "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER) values (%1, %2, %3)",
     "SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER"},
    {"ZU_SITE_DESTINATIONS",
     "insert into ZU_SITE_DESTINATIONS (DEST_WALKIN_NUM, DEST_ACCOUNT_NUM, DEST_SITE_NUM, DEST_NUMBER) "
     "values (%1, %2, %3, 1)",
     "DEST_WALKIN_NUM, DEST_ACCOUNT_NUM, DEST_SITE_NUM"},
    {"ZU_SITE_DISTANCE",
     "insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM) "
     "values (%1, %2, %3, 1, 1)",
     "SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM"},
    {"ZU_SITE_DIST_TIME",
     "insert into ZU_SITE_DIST_TIME (SDT_CUST_BRANCH, SDT_CUST, SDT_SITE_NUM, SDT_DEST_NUM, SDT_PLANT_NUM, "
     "SDT_TIME_FRAME_ID) values (%1, %2, %3, 1, 1, 1)",
     "SDT_CUST_BRANCH, SDT_CUST, SDT_SITE_NUM"},
    {"ZU_GEO_FENCES",
     "insert into ZU_GEO_FENCES (GOF_WALKIN_NUM, GOF_ACCOUNT_NUM, GOF_SITE_NUM, GOF_DEST_NUM) values (%1, %2, %3, 1)",
     "GOF_WALKIN_NUM, GOF_ACCOUNT_NUM, GOF_SITE_NUM"},
    {"ZU_SITE_TRUCK_FEATURES",
     "insert into ZU_SITE_TRUCK_FEATURES (STF_SITE_WALKIN_NUM, STF_SITE_ACCOUNT, STF_SITE_NUM) values (%1, %2, %3)",
     "STF_SITE_WALKIN_NUM, STF_SITE_ACCOUNT, STF_SITE_NUM"},
};

// Customers 0, 4711 and 4712 with sites, price lists 0, 9 and 10 with their contracts.
const int Customers[] = {0, 4711, 4712};
// Sites 0/4711/2 and 3/4711/2 differ only in the branch, so a deletion that forgets the branch is
// noticed. The number 0 appears among customers, sites and price lists so that a parameter wrongly
// read as 0 would remove something.
const TSite Sites[] = {{0, 0, 0}, {0, 4711, 1}, {0, 4711, 2}, {3, 4711, 2}, {0, 4712, 1}};
const int Price_Lists[] = {0, 9, 10};

void Seed_Rows(const TDb_Env& env)
{
    // All inserts are gathered into one text and run together: 3 customers, 5 sites in each of 6
    // tables, and 3 contracts with 2 price list versions each, 42 rows in total.
    QString sql;
    for (int c : Customers)
        sql += QString("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE) values (%1);").arg(c);
    for (const TSite& k : Sites)
        for (const TSite_Table& t : Site_Tables) sql += QString(t.insert).arg(k.b).arg(k.c).arg(k.s) + ";";
    // One arg() call fills every %1 of the text, so the same number goes into the contract and
    // both versions.
    for (int n : Price_Lists)
        sql += QString("insert into ZU_CONTRACTS (CTR_NUMBER) values (%1);"
                       "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER) values (%1, 1);"
                       "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER) values (%1, 2);")
                   .arg(n);
    env.Exec_Raw(sql);
}

// Every cascade row as "TABLE key", sorted; a table left out counts as empty.
QStringList All_Rows(const QString& left_out = {})
{
    QStringList out;
    auto add = [&out, &left_out](const QString& table, const QString& key_sql) {
        // A table that a test has dropped cannot be queried, so it is passed over here.
        if (table == left_out) return;
        for (const QString& k : TExec_Env::Rows("select " + key_sql + " from " + table)) out << table + " " + k;
    };
    add("ZU_SUP_CUS", "SUPPLIER_CUSTOMER_CODE");
    for (const TSite_Table& t : Site_Tables) add(t.name, t.key);
    add("ZU_PRICE_LIST", "PRC_NUMBER, PRC_VER");
    add("ZU_CONTRACTS", "CTR_NUMBER");
    // The statements give no order, and the tests compare whole lists, so both sides need the same
    // sorting.
    out.sort();
    return out;
}

// The rows of a site in the given site tables.
QStringList Site_Rows(const TSite& k, std::initializer_list<const char*> tables)
{
    QStringList out;
    for (const char* t : tables) out << QString(t) + " " + Key(k);
    return out;
}

// Tables that deleting a customer clears for its sites. ZU_SITE_TRUCK_FEATURES is not among them,
// so its rows remain; deleting a single site does clear it.
const std::initializer_list<const char*> Customer_Site_Tables = {
    "ZU_SITES", "ZU_SITE_DESTINATIONS", "ZU_SITE_DISTANCE", "ZU_SITE_DIST_TIME", "ZU_GEO_FENCES"};
const std::initializer_list<const char*> All_Site_Tables = {"ZU_SITES",          "ZU_SITE_DESTINATIONS",
                                                            "ZU_SITE_DISTANCE",  "ZU_SITE_DIST_TIME",
                                                            "ZU_GEO_FENCES",     "ZU_SITE_TRUCK_FEATURES"};

// Keeps the order of the rows, so the result can be compared with another sorted list. A text in
// gone that does not occur is passed over without notice, so a test that wants to rule this out
// also compares the counts.
QStringList Without(QStringList rows, const QStringList& gone)
{
    for (const QString& g : gone) rows.removeAll(g);
    return rows;
}

// Eleven rows: the customer and its two branch 0 sites in five tables. Site 2 at branch 3 and all
// truck features stay.
QStringList Gone_Customer_4711()
{
    return QStringList{"ZU_SUP_CUS 4711"} + Site_Rows({0, 4711, 1}, Customer_Site_Tables) +
           Site_Rows({0, 4711, 2}, Customer_Site_Tables);
}

// Six rows, one in each site table. The customer itself stays.
QStringList Gone_Site_3_4711_2()
{
    return Site_Rows({3, 4711, 2}, All_Site_Tables);
}

QStringList Gone_Price_List_9()
{
    return {"ZU_PRICE_LIST 9/1", "ZU_PRICE_LIST 9/2", "ZU_CONTRACTS 9"};
}

}  // namespace

// Each code as the request road has it, in one run.
TEST(ExecCommReq, EachCodeIsClosedLeftOrFailedAsItsOperationSays)
{
    TExec_Env e;
    // Station 4 needs a name because the messages end with it.
    e.env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (4, 'North');");
    // Codes 55 and 999 stay in the table, while 1055 and 1000 are closed with a Fail message. The
    // success cases 101 and 1101 put their first parameter into the message after the code.
    const struct {
        int op;
        const char* p1;
        bool stays;
        const char* message;  // for terminal 5; empty: none
    } cases[] = {
        {.op = 2011, .p1 = "4711", .stays = false, .message = ""},
        {.op = 2999, .p1 = "", .stays = false, .message = ""},
        {.op = 202, .p1 = "", .stays = false, .message = ""},
        {.op = 1202, .p1 = "", .stays = false, .message = ""},
        {.op = 101, .p1 = "x", .stays = false, .message = "5|Success :Operation Type 101 x// Station : North"},
        {.op = 1101, .p1 = "y", .stays = false, .message = "5|Success :Operation Type 1101 y// Station : North"},
        {.op = 55, .p1 = "", .stays = true, .message = ""},
        {.op = 999, .p1 = "", .stays = true, .message = ""},
        {.op = 1055, .p1 = "z", .stays = false, .message = "5|Fail :Operation Type 1055 z// Station : North"},
        {.op = 1000, .p1 = "", .stays = false, .message = "5|Fail :Operation Type 1000 // Station : North"},
    };
    int number = 0;
    // The requests are numbered 1 to 10 in the order of the cases and carry station 4 and terminal
    // 5. The second loop counts the same way, so requests 7 and 8 are the ones expected to remain.
    for (const auto& c : cases) e.Add_Request(++number, c.op, c.p1, "", "", 4, 5);
    // Gives code 2011 a customer it could delete; the row has to be there after the run.
    e.env.Exec_Raw("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE) values (4711);");

    Exec_Comm_Req(0, e.env.Dir());

    QStringList want_left, want_messages;
    number = 0;
    for (const auto& c : cases) {
        ++number;
        if (c.stays) want_left << QString::number(number);
        if (*c.message) want_messages << c.message;
    }
    EXPECT_EQ(TExec_Env::Requests(), want_left);
    EXPECT_EQ(TExec_Env::Messages(), want_messages);
    EXPECT_EQ(TExec_Env::Rows("select SUPPLIER_CUSTOMER_CODE from ZU_SUP_CUS"), QStringList{"4711"})
        << "2011 is for the station only";
    EXPECT_TRUE(e.env.Error_Log().isEmpty()) << e.env.Error_Log().join('\n').toStdString();
    EXPECT_TRUE(e.exports.empty());

    // What stays is read again at the next run.
    Exec_Comm_Req(0, e.env.Dir());
    EXPECT_EQ(TExec_Env::Requests(), want_left);
    // Two entries for code 55, one from each run, prove that the request was read again.
    EXPECT_EQ(e.Request_Log().count("Comm_req:55,params:,,"), 2);
}

TEST(ExecCommReq, RunIsLoggedWithTheRequestsItRead)
{
    TExec_Env e;
    e.Add_Request(1, 55, "a", "b", "c");
    e.Add_Request(2, 2013, "9");
    e.Add_Request(3, 1202, "p");

    Exec_Comm_Req(0, e.env.Dir());

    // The count covers all three requests, but 2013 is closed without a line of its own. Absent
    // parameters leave their commas, as in "p,,". The texts are compared exactly, spelling
    // included.
    EXPECT_EQ(e.Request_Log(), (QStringList{"Exec_Comm_Req - Before execute COMM_REQ",
                                            "Exec_Comm_Req - Afetr open ZU_COMM_REQ:3", "Comm_req:55,params:a,b,c",
                                            "Comm_req:1202,params:p,,", "Exec_Comm_Req - After execute COMM_REQ"}));
}

TEST(ExecCommReq, DeleteOperationsRemoveTheirRowsAndNoOthers)
{
    // Codes 11 and 1011 delete a customer, 12 and 1012 a site, 13 and 1013 a price list. Blanks
    // around a number do no harm, and "0" is a valid number that removes only the rows of number
    // 0.
    const struct {
        int op;
        QStringList params;
        QStringList gone;
    } cases[] = {
        {.op = 11, .params = {"4711"}, .gone = Gone_Customer_4711()},
        {.op = 1011, .params = {"4711"}, .gone = Gone_Customer_4711()},
        {.op = 11, .params = {" 4711 "}, .gone = Gone_Customer_4711()},
        {.op = 12, .params = {"3", "4711", "2"}, .gone = Gone_Site_3_4711_2()},
        {.op = 1012, .params = {"0", "4712", "1"}, .gone = Site_Rows({0, 4712, 1}, All_Site_Tables)},
        {.op = 13, .params = {"9"}, .gone = Gone_Price_List_9()},
        {.op = 1013, .params = {"9"}, .gone = Gone_Price_List_9()},
        {.op = 11, .params = {"0"}, .gone = QStringList{"ZU_SUP_CUS 0"} + Site_Rows({0, 0, 0}, Customer_Site_Tables)},
    };
    for (const auto& c : cases) {
        // A new environment for each case, so that every deletion starts from the full set of
        // rows.
        TExec_Env e;
        Seed_Rows(e.env);
        const QStringList before = All_Rows();
        // value() returns an empty text for an index past the end of the list, so cases with one
        // parameter need no padding. Terminal 5 is given so that a message, if there were one,
        // would have a receiver.
        e.Add_Request(7, c.op, c.params.value(0), c.params.value(1), c.params.value(2), 0, 5);

        Exec_Comm_Req(0, e.env.Dir());

        const std::string what = (QString::number(c.op) + " " + c.params.join(',')).toStdString();
        EXPECT_EQ(All_Rows(), Without(before, c.gone)) << what;
        // Without ignores unknown texts, so the count makes sure that each expected row really
        // existed. For customer 4711 that is 42 - 31 = 11.
        EXPECT_EQ(before.size() - All_Rows().size(), c.gone.size()) << what;
        EXPECT_TRUE(TExec_Env::Requests().isEmpty()) << what;
        EXPECT_TRUE(TExec_Env::Messages().isEmpty()) << what << ": closed without a verdict";
        EXPECT_TRUE(e.env.Error_Log().isEmpty()) << what;
    }
}

// A parameter that is no whole number would read as 0: nothing of number 0 goes, and the
// request is closed as failed rather than kept.
TEST(ExecCommReq, DeleteWithAParameterThatIsNoWholeNumberDeletesNothingAndFails)
{
    // The cases cover text, an empty value, trailing letters and a fraction. In {"0", "x", "0"}
    // the valid parts are 0, so reading "x" as 0 would hit the seeded site 0/0/0.
    const struct {
        int op;
        QStringList params;
        const char* bad;
    } cases[] = {
        {.op = 11, .params = {"abc"}, .bad = "abc"},
        {.op = 11, .params = {""}, .bad = ""},
        {.op = 1011, .params = {"12x"}, .bad = "12x"},
        {.op = 11, .params = {"1.5"}, .bad = "1.5"},
        {.op = 12, .params = {"0", "x", "0"}, .bad = "x"},
        {.op = 12, .params = {"0", "0", ""}, .bad = ""},
        {.op = 13, .params = {"zero"}, .bad = "zero"},
    };
    for (const auto& c : cases) {
        TExec_Env e;
        Seed_Rows(e.env);
        const QStringList before = All_Rows();
        e.Add_Request(7, c.op, c.params.value(0), c.params.value(1), c.params.value(2), 0, 5);

        Exec_Comm_Req(0, e.env.Dir());

        const std::string what = (QString::number(c.op) + " " + c.params.join(',')).toStdString();
        EXPECT_EQ(All_Rows(), before) << what;
        EXPECT_TRUE(TExec_Env::Requests().isEmpty()) << what;
        const QStringList messages = TExec_Env::Messages();
        ASSERT_EQ(messages.size(), 1) << what;
        EXPECT_TRUE(messages[0].startsWith("5|Fail :")) << messages[0].toStdString();
        // The reason goes to the general log with the request number, the code and the rejected
        // text in quotes; the terminal only gets the Fail message.
        EXPECT_TRUE(Log_Messages(e.env.General_Log())
                        .contains(QString("Exec_Comm_Req - request 7 closed as failed: operation %1, parameter '%2' "
                                          "is not a whole number")
                                      .arg(c.op)
                                      .arg(c.bad)))
            << e.env.General_Log().join('\n').toStdString();
    }
}

namespace {

// A statement of the cascade that the database refuses.
void Refuse_Deletes_On(const TDb_Env& env, const QString& table)
{
    // SQLite runs the trigger for each row about to be deleted, so it refuses only if the table
    // holds a matching row. ABORT takes back the current statement but leaves the transaction
    // open, so earlier deletions of the cascade vanish only if the cascade rolls back. The fixed
    // trigger name allows one refused table per database.
    env.Exec_Raw("CREATE TRIGGER REFUSE_DELETE BEFORE DELETE ON " + table +
                 " BEGIN SELECT RAISE(ABORT, 'delete refused'); END;");
}

// The parameter is the database path. Each case builds its own environment from it, so the fixture
// holds nothing.
class CascadeFailurePaths : public ::testing::TestWithParam<TDb_Path> {};

}  // namespace

// A statement that must succeed takes the whole cascade back with it and ends the run; one of
// the last three only keeps its own rows.
TEST_P(CascadeFailurePaths, GuardedFailureUndoesTheCascadeAndIgnoredOneKeepsOnlyItsRows)
{
    // A refusal on destinations, sites or contracts must undo everything, so gone is empty and the
    // request stays. A refusal on distances, distance times, geo fences or truck features is
    // ignored: for customer 4711 and ZU_SITE_DISTANCE, 9 of the 11 rows still go.
    const struct {
        int op;
        QStringList params;
        const char* refused;
        bool closed;
        QStringList gone;
    } cases[] = {
        {.op = 11, .params = {"4711"}, .refused = "ZU_SITE_DESTINATIONS", .closed = false, .gone = {}},
        {.op = 11, .params = {"4711"}, .refused = "ZU_SITES", .closed = false, .gone = {}},
        {.op = 12, .params = {"3", "4711", "2"}, .refused = "ZU_SITE_DESTINATIONS", .closed = false, .gone = {}},
        {.op = 13, .params = {"9"}, .refused = "ZU_CONTRACTS", .closed = false, .gone = {}},
        {.op = 11,
         .params = {"4711"},
         .refused = "ZU_SITE_DISTANCE",
         .closed = true,
         .gone = Without(Gone_Customer_4711(), {"ZU_SITE_DISTANCE 0/4711/1", "ZU_SITE_DISTANCE 0/4711/2"})},
        {.op = 11,
         .params = {"4711"},
         .refused = "ZU_GEO_FENCES",
         .closed = true,
         .gone = Without(Gone_Customer_4711(), {"ZU_GEO_FENCES 0/4711/1", "ZU_GEO_FENCES 0/4711/2"})},
        {.op = 12,
         .params = {"3", "4711", "2"},
         .refused = "ZU_SITE_DIST_TIME",
         .closed = true,
         .gone = Without(Gone_Site_3_4711_2(), {"ZU_SITE_DIST_TIME 3/4711/2"})},
        {.op = 12,
         .params = {"3", "4711", "2"},
         .refused = "ZU_GEO_FENCES",
         .closed = true,
         .gone = Without(Gone_Site_3_4711_2(), {"ZU_GEO_FENCES 3/4711/2"})},
        {.op = 12,
         .params = {"3", "4711", "2"},
         .refused = "ZU_SITE_TRUCK_FEATURES",
         .closed = true,
         .gone = Without(Gone_Site_3_4711_2(), {"ZU_SITE_TRUCK_FEATURES 3/4711/2"})},
    };
    for (const auto& c : cases) {
        TExec_Env e(GetParam());
        Seed_Rows(e.env);
        const QStringList before = All_Rows();
        Refuse_Deletes_On(e.env, c.refused);
        e.Add_Request(7, c.op, c.params.value(0), c.params.value(1), c.params.value(2));
        // Code 202 would simply be closed if its turn came. Finding request 8 still in the table
        // therefore shows that the run ended at request 7.
        e.Add_Request(8, 202);

        Exec_Comm_Req(0, e.env.Dir());

        const std::string what = (QString::number(c.op) + ", refused on " + c.refused).toStdString();
        EXPECT_EQ(All_Rows(), Without(before, c.gone)) << what;
        const QStringList errors = Log_Messages(e.env.Error_Log());
        const QStringList log = e.Request_Log();
        if (c.closed) {
            EXPECT_TRUE(TExec_Env::Requests().isEmpty()) << what;
            EXPECT_TRUE(errors.isEmpty()) << what << errors.join('\n').toStdString();
            EXPECT_EQ(log.last(), "Exec_Comm_Req - After execute COMM_REQ") << what;
        } else {
            // The request row is not closed when its cascade fails, so the next run can try it
            // again.
            EXPECT_EQ(TExec_Env::Requests(), (QStringList{"7", "8"})) << what << ": the rest waits for the next run";
            ASSERT_EQ(errors.size(), 1) << what;
            EXPECT_TRUE(errors[0].startsWith("Error on exec COMM REQ:")) << errors[0].toStdString();
            EXPECT_TRUE(errors[0].contains("delete refused")) << errors[0].toStdString();
            EXPECT_TRUE(errors[0].endsWith(" Code : 10002")) << errors[0].toStdString();
            // The closing log line is written only by a run that gets to its end.
            EXPECT_FALSE(log.contains("Exec_Comm_Req - After execute COMM_REQ")) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CascadeFailurePaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return Db_Path_Name(info.param); });

// Called alone (outside a request's run), a cascade is still all or nothing.
TEST(ExecCommReq, CascadeCalledAloneRaisesAndKeepsEveryRowOnAGuardedFailure)
{
    // The cascades are held as functions because they may only run after the environment of their
    // case exists and its trigger is set.
    const struct {
        const char* refused;
        std::function<void()> cascade;
    } cases[] = {
        {.refused = "ZU_SITE_DESTINATIONS", .cascade = [] { Delete_Customer(4711); }},
        {.refused = "ZU_SITE_DESTINATIONS", .cascade = [] { Delete_Site(3, 4711, 2); }},
        {.refused = "ZU_CONTRACTS", .cascade = [] { Delete_Price_List(9); }},
    };
    for (const auto& c : cases) {
        TExec_Env e;
        Seed_Rows(e.env);
        const QStringList before = All_Rows();
        Refuse_Deletes_On(e.env, c.refused);

        // Without a surrounding run the error reaches the caller as an exception instead of a log
        // line.
        EXPECT_THROW(c.cascade(), EDb_Error) << c.refused;
        EXPECT_EQ(All_Rows(), before) << c.refused;
        // Depth 0 means that the cascade has ended its own transaction even though it failed;
        // otherwise the next one on this connection would start inside it.
        EXPECT_EQ(Main_Db_Object->Transaction_Depth, 0) << c.refused;
    }
}

TEST(ExecCommReq, MissingGeoFenceTableStillDeletesTheSiteAndClosesTheRequest)
{
    TExec_Env e;
    Seed_Rows(e.env);
    // Dropped only after seeding, because Seed_Rows writes to this table too.
    e.env.Exec_Raw("DROP TABLE ZU_GEO_FENCES;");
    const QStringList before = All_Rows("ZU_GEO_FENCES");
    e.Add_Request(7, 12, "3", "4711", "2");

    Exec_Comm_Req(0, e.env.Dir());

    // The expected list still names the geo fence row, but the snapshot left that table out, so
    // Without finds nothing to remove for it. The other five rows of the site must go.
    EXPECT_EQ(All_Rows("ZU_GEO_FENCES"), Without(before, Gone_Site_3_4711_2()));
    EXPECT_TRUE(TExec_Env::Requests().isEmpty());
    EXPECT_TRUE(e.env.Error_Log().isEmpty());
}

// ---- receipts and invoices ----

TEST(ExecCommReq, DocumentWithoutExportDefinitionIsClosedWithoutAFile)
{
    // The empty entry leaves the settings unwritten. The star, a text and zero are written, and
    // none of them names an export definition either.
    for (const char* setting : {"", "*", "abc", "0"}) {
        TExec_Env e;
        if (*setting) {
            Put_INI("Concrete", "Rcpt_XML_E", setting);
            Put_INI("Concrete", "INVOICE_XML_E", setting);
        }
        e.Add_Request(1, 201, "1", "20", "300", 4);
        e.Add_Request(2, 1203, "1", "20", "300", 4);

        Exec_Comm_Req(0, e.env.Dir());

        EXPECT_TRUE(TExec_Env::Requests().isEmpty()) << setting;
        EXPECT_TRUE(e.exports.empty()) << setting;
    }
}

TEST(ExecCommReq, DocumentGoesToTheStationsOutgoingFolderOrMarkedToTheBroadcastFolder)
{
    // With exec station 0 the file goes to the folder of the request's station, P4/XMT/ for
    // station 4. With exec station 3 it goes to xmt/ and its name gets "#3" before the extension.
    // Codes 201 and 1201 give names starting with T, 203 and 1203 with I. An empty parameter or a
    // single dot is accepted in a name.
    const struct {
        int op;
        int exec_station;
        const char* folder;  // under the root
        const char* file_name;
        int definition;
        QStringList params = {"1", "20", "300"};
    } cases[] = {
        {.op = 201, .exec_station = 0, .folder = "P4/XMT/", .file_name = "T1_20_300.XML", .definition = 7},
        {.op = 201, .exec_station = 0, .folder = "P4/XMT/", .file_name = "T1_20_.XML", .definition = 7,
         .params = {"1", "20", ""}},
        {.op = 203, .exec_station = 0, .folder = "P4/XMT/", .file_name = "I_._300.XML", .definition = 8,
         .params = {"", ".", "300"}},
        {.op = 1201, .exec_station = 0, .folder = "P4/XMT/", .file_name = "T1_20_300.XML", .definition = 7},
        {.op = 203, .exec_station = 0, .folder = "P4/XMT/", .file_name = "I1_20_300.XML", .definition = 8},
        {.op = 201, .exec_station = 3, .folder = "xmt/", .file_name = "T1_20_300#3.XML", .definition = 7},
        {.op = 1203, .exec_station = 3, .folder = "xmt/", .file_name = "I1_20_300#3.XML", .definition = 8},
    };
    for (const auto& c : cases) {
        TExec_Env e;
        // Two different numbers, so that the recorded definition tells which of the two settings
        // was read.
        Put_INI("Concrete", "Rcpt_XML_E", "7");
        Put_INI("Concrete", "INVOICE_XML_E", "8");
        // Both folders exist in each case, so a file in the wrong one would show up as a wrong
        // path and not as a failed export.
        ASSERT_TRUE(QDir().mkpath(e.env.Path("P4/XMT")));
        ASSERT_TRUE(QDir().mkpath(e.env.Path("xmt")));
        e.Add_Request(1, c.op, c.params[0], c.params[1], c.params[2], 4, 5);

        Exec_Comm_Req(c.exec_station, e.env.Dir());

        const std::string what = c.file_name;
        ASSERT_EQ(e.exports.size(), 1u) << what;
        EXPECT_EQ(e.exports[0].definition, c.definition) << what;
        EXPECT_EQ(e.exports[0].params, c.params) << what;
        EXPECT_EQ(e.exports[0].folder, e.env.Path(c.folder)) << what;
        EXPECT_EQ(e.exports[0].file_name, c.file_name) << what;
        EXPECT_TRUE(QFileInfo::exists(e.env.Path(c.folder) + c.file_name)) << what;
        EXPECT_TRUE(TExec_Env::Requests().isEmpty()) << what;
        EXPECT_EQ(TExec_Env::Messages(), QStringList{}) << what << " closed with result 0: no message";
    }
}

TEST(ExecCommReq, DocumentParameterThatIsNoPlainNameWritesNothingAndFails)
{
    // With "T1_20_" before it and ".XML" after it, this gives a file name of 6 + 250 + 4 = 260
    // characters.
    const QString long_param(250, '9');
    // Path separators, a colon and two dots in a row are refused wherever they stand in the
    // parameter, even in "2..3". The check applies to each of the three parameters.
    const struct {
        QStringList params;
        QString why;  // after "operation 201, " in the log line
    } cases[] = {
        {.params = {"../x", "20", "300"}, .why = "parameter '../x' cannot be part of a file name"},
        {.params = {"1", "..", "300"}, .why = "parameter '..' cannot be part of a file name"},
        {.params = {"1", "2..3", "300"}, .why = "parameter '2..3' cannot be part of a file name"},
        {.params = {"1", "20", "a\\b"}, .why = "parameter 'a\\b' cannot be part of a file name"},
        {.params = {"C:x", "20", "300"}, .why = "parameter 'C:x' cannot be part of a file name"},
        {.params = {"1", "20", "a/b"}, .why = "parameter 'a/b' cannot be part of a file name"},
        {.params = {"1", "20", long_param}, .why = "file name 'T1_20_" + long_param + ".XML' is too long"},
    };
    for (const auto& c : cases) {
        TExec_Env e;
        Put_INI("Concrete", "Rcpt_XML_E", "7");
        // The folder is there, so that its being empty afterwards is due to the refusal and not to
        // a failed write.
        ASSERT_TRUE(QDir().mkpath(e.env.Path("P4/XMT")));
        e.Add_Request(1, 201, c.params[0], c.params[1], c.params[2], 4, 5);

        Exec_Comm_Req(0, e.env.Dir());

        const std::string what = (c.params.join(',')).toStdString();
        EXPECT_TRUE(e.exports.empty()) << what;
        EXPECT_TRUE(QDir(e.env.Path("P4/XMT")).isEmpty()) << what;
        EXPECT_TRUE(TExec_Env::Requests().isEmpty()) << what;
        const QStringList messages = TExec_Env::Messages();
        ASSERT_EQ(messages.size(), 1) << what;
        EXPECT_TRUE(messages[0].startsWith("5|Fail :")) << messages[0].toStdString();
        EXPECT_TRUE(Log_Messages(e.env.General_Log())
                        .contains("Exec_Comm_Req - request 1 closed as failed: operation 201, " + c.why))
            << e.env.General_Log().join('\n').toStdString();
    }
}

TEST(ExecCommReq, FailedExportStillClosesTheRequest)
{
    TExec_Env e;
    Put_INI("Concrete", "Rcpt_XML_E", "7");
    // Replaces the recording hook, so it has to come after the constructor of TExec_Env, which
    // installs that one.
    Set_Export_Xml_By_Def([](int, const QStringList&, const QString&, const QString&) { return false; });
    e.Add_Request(1, 201, "1", "20", "300", 4);

    Exec_Comm_Req(0, e.env.Dir());

    // A false result from the export is no reason to keep the request, and it writes nothing to
    // the error log.
    EXPECT_TRUE(TExec_Env::Requests().isEmpty());
    EXPECT_TRUE(e.env.Error_Log().isEmpty());
}

// ---- receipts and invoices through the real export ----

// The parameters of a request never change the stored SQL of its export: a number and a text in
// quotes go in as values, anything else fails the request with one report and no file, as does
// a stored text that is no query.
TEST(ExecCommReq, DocumentParametersAndStoredTextNeverChangeWhatTheExportRuns)
{
    // The markers count from 0: [&0], [&1] and [&2] stand for the first, second and third
    // parameter of the request.
    const QString by_key =
        "select * from ZU_RECEIPTS where RCT_TYPE = [&0] and RCT_BRANCH_NO = [&1] and RCT_NO = [&2]";
    // Put in as plain text, "0 or 1=1" would select both receipts; it is refused because it is
    // neither a number nor one quoted text. In the third case the question marks stand for quotes,
    // and O'Neil equals the constant beside it, so both receipts of branch 20 are exported. The
    // last case stores a delete, which is refused before it can touch ticket 5001.
    const struct {
        const char* name;
        QString sql;  // the table definition's stored text
        QStringList params;
        QString file = {};  // in P4/XMT; empty: none, the request failed
        int rows = 0;
        const char* report = "";
    } cases[] = {
        {.name = "number", .sql = by_key, .params = {"1", "20", "300"}, .file = "T1_20_300.XML", .rows = 1},
        {.name = "SQL in a parameter", .sql = by_key, .params = {"1", "20", "0 or 1=1"},
         .report = "Parameter [&2] outside quotes is neither a number nor one quoted text"},
        {.name = "text in quotes",
         .sql = "select * from ZU_RECEIPTS where RCT_TYPE = [&0] and RCT_BRANCH_NO = [&1] and ?[&2]? = ?O??Neil?",
         .params = {"1", "20", "O'Neil"}, .file = "T1_20_O'Neil.XML", .rows = 2},
        {.name = "stored delete", .sql = "delete from ZU_SHIP_DOCK where SHD_NUMBER = [&2]",
         .params = {"1", "1", "5001"}, .report = "table 70: not a read-only statement, refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExec_Env e;
        // Takes out the recording hook, so that the request goes through the real export.
        Set_Export_Xml_By_Def({});
        Value_Err_Msg_Mode = 1;  // as in the service
        // The export relies on the screen engine, which therefore has to exist before the run and
        // is released before the environment goes.
        auto engine = std::make_unique<TFrmManagScreen>();
        Put_INI("Concrete", "Rcpt_XML_E", "7");
        ASSERT_TRUE(QDir().mkpath(e.env.Path("P4/XMT")));
        // The setting 7 leads to the ZUASCIIDEF row 7, that row to table 70, and table 70 to the
        // SQL text stored in ZUVALUES. The field list of the table stands under the negated number
        // -70.
        e.env.Exec_Raw("insert into ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, TBL_SQL, TBD_RT_VIEW_GRP) "
                       "values (70, 'ZU_RECEIPTS', 'SQL TABLE', 0, 'RECEIPTS', 0);"
                       "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, IS_KEY) "
                       "values (-70, 1, 'RCT_NO', 1, 'T');"
                       "insert into ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) values (7, 70);"
                       "insert into ZU_RECEIPTS (RCT_TYPE, RCT_BRANCH_NO, RCT_NO) values (1, 20, 300), (1, 20, 301);"
                       "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER) values (1, 5001);");
        TDRXQVQuery line;
        line.SQL.SetText("insert into ZUVALUES (TABLEID, LINEID, DATA) values (70, 1, :DATA)");
        line.ParamByName("DATA").SetAsString(c.sql);
        line.ExecSQL();
        e.Add_Request(1, 201, c.params[0], c.params[1], c.params[2], 4, 5);

        Exec_Comm_Req(0, e.env.Dir());

        EXPECT_TRUE(TExec_Env::Requests().isEmpty());
        const QStringList files = QDir(e.env.Path("P4/XMT")).entryList(QDir::Files);
        const QStringList messages = TExec_Env::Messages();
        const QStringList errors = Log_Messages(e.env.Error_Log());
        if (c.file.isEmpty()) {
            EXPECT_EQ(files, QStringList());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("5|Fail :")) << messages[0].toStdString();
            // Exactly one report: the failure must not be logged again on its way up to the
            // request.
            ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
            EXPECT_TRUE(errors[0].contains(c.report)) << errors[0].toStdString();
        } else {
            EXPECT_EQ(files, QStringList{c.file});
            // Each exported record opens one NEW_ROW element, so counting the openings gives the
            // number of rows.
            EXPECT_EQ(QString::fromUtf8(e.env.Read_File("P4/XMT/" + c.file)).count("<NEW_ROW"), c.rows);
            EXPECT_EQ(messages, QStringList());
            EXPECT_EQ(errors, QStringList());
        }
        // Both tables keep their rows in every case, whether the export succeeded or was refused.
        EXPECT_EQ(TExec_Env::Rows("select count(*) from ZU_SHIP_DOCK"), QStringList{"1"});
        EXPECT_EQ(TExec_Env::Rows("select count(*) from ZU_RECEIPTS"), QStringList{"2"});
        engine.reset();
        // The mode is a global that would otherwise stay set for later tests.
        Value_Err_Msg_Mode = 0;
    }
}
