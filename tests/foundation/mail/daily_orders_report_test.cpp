/*
 * Runs RunCalculationForOrder against a seeded database, once per database path, and checks the
 * alarm row it leaves in ZU_ALARMS and the lines it logs. The fixture stops the clock at a known
 * moment and fills plants, customers and items; a test then adds its orders, runs the report and
 * reads the alarm back. The expected message is assembled from Head, the table rows, Totals_Line
 * and Tail. Recipient, mail object and format settings are shared by the whole process, so
 * TearDown clears them before the next test.
 */
#include "foundation/mail/daily_orders_report.h"

#include "foundation/db/query.h"
#include "foundation/mail/alarms.h"
#include "foundation/mail/mail_object.h"
#include "foundation/util/clock.h"
#include "foundation/util/format_settings.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The heading inside Head spells out this very moment, 05/03/2025 14:07:09, so the two must change
// together. Today is midnight of the same day and is the base for the orders' required dates.
const TDateTime Fixed_Now = Encode_Date_Time(2025, 3, 5, 14, 7, 9);
const TDateTime Today = Encode_Date(2025, 3, 5);

const QString Head = QStringLiteral(
    "<head><style>table {font-family: arial, sans-serif;border-collapse: collapse;width: 100%;}"
    "td, th {  border: 1px solid #dddddd;text-align: right;  padding: 8px;}</style></head><body>"
    "<span style='font-weight: bold'>דוח הזמנות למפעלים לתאריך 05/03/2025 שעה 14:07:09</span><br><br>"
    "<table><tr><th>מפעל</th><th>שם לקוח</th><th>אתר</th><th>פריט</th>"
    "<th>כמות שהוזמנה</th><th>כמות שסופקה</th></tr>");
const QString Tail = QStringLiteral("זו התראה ממערכת קורב</body>");

// Takes text that is already formatted, so the rounding and the decimal separator a test expects
// stand in its own literals and are not computed here.
QString Totals_Line(const QString& ordered, const QString& supplied)
{
    return QStringLiteral("<span style='font-weight: bold'>כמות שהוזמנה : ") + ordered +
           QStringLiteral("<br>כמות שסופקה :") + supplied + QStringLiteral("</span><br><br>");
}

std::string Text(const QStringList& lines)
{
    return lines.join('\n').toStdString();
}

// The order of the members matters: Alarms fills the struct by position, with the error before the
// status, although its select names the status column first.
struct TAlarm_Row {
    int type = 0;
    QString title, message, recipients, error;
    int status = 0;
};

class DailyOrdersReport : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TDb_Env>(GetParam());
        // Keeps the existing settings and adds one key, which sends the run's log to grnt.log in
        // the environment's folder, where Grnt_Log reads it.
        env->Write_Ini(env->Read_File("QV_WOLK.INI") + "LOG_GRNT=" + env->Path("grnt.log").toUtf8() + "\n");
        clock = std::make_unique<TManual_Clock>(Fixed_Now);  // after the environment, which resets the clock
        Mat_Usage_Mail_To = "office@example.com";
        // The customer names hold an ampersand and a less-than sign to test escaping. The item
        // codes include near misses such as '5' and '5 ', which the selection test needs as
        // separate rows.
        env->Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (1, 'North'), (2, 'South');"
                      "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME) values (100, 'Levi & Sons'),"
                      " (200, 'A<B Ltd');"
                      "insert into ZU_ITEMS (ITEM_CODE, DESCRIPTION) values ('010030', 'B30'), ('130040', 'B40'),"
                      " ('100001', 'Pump'), ('1A0001', 'Odd'), ('090020', 'B20'), ('5', 'B5'), ('5 ', 'B5 blank'),"
                      " ('7X', 'B7X'), ('0', 'Zero'), ('A', 'Letter');");
    }
    void TearDown() override
    {
        // One test points this global at a mail object on its own stack, which is gone by the time
        // TearDown runs, so the pointer must not survive into the next test.
        Mail_Object = nullptr;
        Mat_Usage_Mail_To.clear();
        Reset_Format_Settings();
    }

    // An order with a site of its own, named site_name.
    void Add_Order(int plant, int number, int cust, const QString& item, TDateTime req_date, double qnt,
                   double qnt_supp, const QString& site_name, int status = 1, TDateTime created = 45000)
    {
        // Customer and number go into both inserts, so an order finds its site by branch 7,
        // customer and number; give each order of a test its own number. The arg calls fill the
        // lowest placeholder left, so they must stay in numeric order. Seventeen significant
        // digits carry a double through the SQL text without loss, which matters for required
        // dates one minute from a limit.
        env->Exec_Raw(QStringLiteral("insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER,"
                                     " SITE_DESCRIPTION) values (7, %1, %2, '%3');"
                                     "insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CREATE_DATE, COR_REQ_DATE,"
                                     " COR_WALKIN_BRANCH, COR_CUST_CODE, COR_SITE, COR_ITEM, COR_QNT, COR_QNT_SUPP,"
                                     " COR_STATUS) values (%4, %2, %5, %6, 7, %1, %2, '%7', %8, %9, %10);")
                          .arg(cust)
                          .arg(number)
                          .arg(site_name)
                          .arg(plant)
                          .arg(created, 0, 'g', 17)
                          .arg(req_date, 0, 'g', 17)
                          .arg(item)
                          .arg(qnt, 0, 'g', 17)
                          .arg(qnt_supp, 0, 'g', 17)
                          .arg(status));
    }

    static std::vector<TAlarm_Row> Alarms()
    {
        TDRXQVQuery q;
        q.SQL.SetText("select AL_TYPE, AL_TITLE, AL_MESSAGE, AL_MAIL_RECIPIENTS, AL_MAIL_STATUS, AL_MAIL_ERROR "
                      "from ZU_ALARMS order by AL_ID");
        q.Open();
        std::vector<TAlarm_Row> rows;
        for (q.First(); !q.Eof(); q.Next())
            rows.push_back({q.FieldByName("AL_TYPE").AsInteger(), q.FieldByName("AL_TITLE").AsString(),
                            q.FieldByName("AL_MESSAGE").AsString(), q.FieldByName("AL_MAIL_RECIPIENTS").AsString(),
                            q.FieldByName("AL_MAIL_ERROR").AsString(), q.FieldByName("AL_MAIL_STATUS").AsInteger()});
        return rows;
    }

    // The report's message of the one alarm recorded (without the right-to-left block the
    // alarm may wrap it in).
    static QString Report_Message()
    {
        const auto rows = Alarms();
        // A count other than one yields a text such as "<0 alarms>", so a comparison in the test
        // fails and shows how many there were.
        if (rows.size() != 1) return QStringLiteral("<%1 alarms>").arg(rows.size());
        const QString& m = rows[0].message;
        const QString open = QStringLiteral("<div style='direction:rtl'>");
        const QString close = QStringLiteral("</div>");
        // The block is removed only if both ends match. The opening part has 27 characters and the
        // closing part 6, so a message of 133 characters yields the 100 in between.
        if (m.startsWith(open) && m.endsWith(close)) return m.mid(open.size(), m.size() - open.size() - close.size());
        return m;
    }

    QStringList Grnt_Log() const { return Log_Messages(env->Read_Lines("grnt.log")); }

    // Declared before the clock, so it is destroyed after it.
    std::unique_ptr<TDb_Env> env;
    std::unique_ptr<TManual_Clock> clock;
};

}  // namespace

TEST_P(DailyOrdersReport, TableOfTodaysOrdersWithEscapedNamesAndTotals)
{
    // Selection order is plant, status, creation date, not the order number.
    Add_Order(1, 11, 100, "010030", Today + 0.75, 10, 1, "Tower", 1, 45002);
    // Created at 45001, a day before order 11 at 45002, so Bridge is expected above Tower although
    // it is inserted second and has the higher number.
    Add_Order(1, 12, 200, "130040", Today + 0.25, 2.5, 2, "Bridge", 1, 45001);

    RunCalculationForOrder();

    const auto rows = Alarms();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, 3);
    EXPECT_EQ(rows[0].title, "דוח הזמנות למפעלים");
    EXPECT_EQ(rows[0].recipients, "office@example.com");
    EXPECT_EQ(rows[0].status, 2);  // no mail component here
    EXPECT_EQ(rows[0].error, "EASendMail is not installed");
    // The totals are the sums of the two rows: 10 + 2.5 = 12.5 ordered and 1 + 2 = 3 supplied.
    EXPECT_EQ(Report_Message(),
              Head +
                  "<tr><td>North</td><td>A&lt;B Ltd</td><td>Bridge</td><td>B40</td><td>2.5</td><td>2</td>"
                  "<tr><td>North</td><td>Levi &amp; Sons</td><td>Tower</td><td>B30</td><td>10</td><td>1</td>"
                  "</tr></table><br><br>" +
                  Totals_Line("12.5", "3") + Tail);

    const QStringList grnt = Grnt_Log();
    EXPECT_TRUE(grnt.contains("RunCalculationForOrder: 2 orders found")) << Text(grnt);
    EXPECT_TRUE(grnt.contains("Mail : Mat Usage sent to office@example.com")) << Text(grnt);
    EXPECT_TRUE(Log_Messages(env->General_Log()).contains("RunCalculationForOrder: 1 orders found"))
        << Text(env->General_Log());
}

TEST_P(DailyOrdersReport, NoOrdersTodayStillRecordsTheReport)
{
    // Three days back lies outside the report's day, so the table stays empty and both totals read
    // "0" instead of being blank.
    Add_Order(1, 11, 100, "010030", Today - 3, 10, 1, "Tower");

    RunCalculationForOrder();

    EXPECT_EQ(Report_Message(), Head + "</tr></table><br><br>" + Totals_Line("0", "0") + Tail);
    EXPECT_TRUE(Grnt_Log().contains("RunCalculationForOrder: 0 orders found")) << Text(Grnt_Log());
}

TEST_P(DailyOrdersReport, OrdersOfTheDayAndConcreteItemsOnly)
{
    // Both midnights belong to the day: Today and Today + 1 are listed, while one minute (1/1440
    // of a day) outside either is not. Of the item codes, those starting with 01, 09 or 13 and a
    // lone 5, with or without a trailing blank, are listed; 100001, 1A0001, 7X, 0 and A are left
    // out.
    struct TCase {
        const char* site;
        const char* item;
        TDateTime req_date;
        bool listed;
    } const cases[] = {
        {"AtMidnight", "010030", Today, true},
        {"TomorrowMidnight", "010030", Today + 1, true},
        {"YesterdayLate", "010030", Today - 1.0 / 1440, false},
        {"TomorrowLate", "010030", Today + 1 + 1.0 / 1440, false},
        {"Item13", "130040", Today + 0.5, true},
        {"Item09", "090020", Today + 0.5, true},
        {"Item10", "100001", Today + 0.5, false},
        {"Item1A", "1A0001", Today + 0.5, false},
        {"Item5", "5", Today + 0.5, true},
        {"Item5Blank", "5 ", Today + 0.5, true},
        {"Item7X", "7X", Today + 0.5, false},
        {"Item0", "0", Today + 0.5, false},
        {"ItemA", "A", Today + 0.5, false},
    };
    int number = 0;
    for (const TCase& c : cases) Add_Order(1, ++number, 100, c.item, c.req_date, 1, 0, c.site);

    RunCalculationForOrder();

    const QString message = Report_Message();
    // The cell tags around the name make the match exact; without them Item5 would also be found
    // inside Item5Blank.
    for (const TCase& c : cases)
        EXPECT_EQ(message.contains(QStringLiteral("<td>%1</td>").arg(c.site)), c.listed) << c.site;
    EXPECT_TRUE(Grnt_Log().contains("RunCalculationForOrder: 6 orders found")) << Text(Grnt_Log());
    // Codes that are not numbers, such as 7X and A, must be left out without causing an error
    // line.
    EXPECT_TRUE(env->Error_Log().filter("RunCalculationForOrder").isEmpty()) << Text(env->Error_Log());
}

TEST_P(DailyOrdersReport, TotalsShowAtMostTwoDecimals)
{
    // The third case is the delicate one: 2.675 is stored in binary as slightly less than 2.675,
    // so rounding the raw double would give 2.67, while 2.68 is expected. Trailing zeros are
    // dropped, so 99.999 shows as 100 and 1.995 as 2.
    struct TCase {
        double ordered, supplied;
        QChar separator;
        const char* ordered_text;
        const char* supplied_text;
    } const cases[] = {
        {12.5, 3, '.', "12.5", "3"},
        {7.456, 0.004, '.', "7.46", "0"},
        {2.675, 0.005, '.', "2.68", "0.01"},   // halves away from zero on the decimal value
        {1.995, 99.999, '.', "2", "100"},
        {-1.255, 1e-9, '.', "-1.26", "0"},
        {12.5, 0.25, ',', "12,5", "0,25"},
    };
    for (const TCase& c : cases) {
        // Report_Message accepts exactly one alarm, and each round adds order 1 with site 1 again,
        // so the rows of the round before have to go first.
        env->Exec_Raw("delete from ZU_ALARMS; delete from ZU_ORDERS; delete from ZU_SITES;");
        Format_Settings().DecimalSeparator = c.separator;
        Add_Order(1, 1, 100, "010030", Today + 0.5, c.ordered, c.supplied, "Tower");

        RunCalculationForOrder();

        EXPECT_TRUE(Report_Message().contains(Totals_Line(c.ordered_text, c.supplied_text)))
            << c.ordered << " " << c.supplied << ": " << Report_Message().toStdString();
    }
}

TEST_P(DailyOrdersReport, NoRecipientsStillRecordsTheAlarm)
{
    TMail_Object mail;
    // With a mail object present the recorded error is about the empty recipient list, not about a
    // component that is not installed. The alarm keeps type 3 and status 2 in both situations.
    Mail_Object = &mail;
    Mat_Usage_Mail_To.clear();
    Add_Order(1, 11, 100, "010030", Today + 0.5, 10, 1, "Tower");

    RunCalculationForOrder();

    const auto rows = Alarms();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, 3);
    EXPECT_EQ(rows[0].status, 2);
    EXPECT_EQ(rows[0].error, "There is no recipients");
    EXPECT_TRUE(Report_Message().contains("<td>Tower</td>"));
}

TEST_P(DailyOrdersReport, SelectionThatFailsSendsNothing)
{
    // The report's selection needs this table. Without it the call still returns normally, but
    // leaves one error line and no alarm.
    env->Exec_Raw("drop table ZU_ITEMS;");

    RunCalculationForOrder();

    EXPECT_TRUE(Alarms().empty());
    const QStringList errors = Log_Messages(env->Error_Log());
    ASSERT_EQ(errors.size(), 1) << Text(errors);
    EXPECT_TRUE(errors[0].startsWith("RunCalculationForOrder ERROR : Global error, Message :")) << Text(errors);
    EXPECT_TRUE(errors[0].endsWith(" Code : 1050")) << Text(errors);
    EXPECT_TRUE(Grnt_Log().filter("Mat Usage sent").isEmpty()) << Text(Grnt_Log());
}

// The name generator puts the database path into the test's name, so a failure shows which of the
// two runs it came from.
INSTANTIATE_TEST_SUITE_P(Both, DailyOrdersReport, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
