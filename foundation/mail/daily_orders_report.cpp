/*
 * Builds and mails a report of the day's concrete orders. RunCalculationForOrder opens two
 * selections that share one from/where text: one gives a row per order for the HTML table, the
 * other a row of sums for the totals under it. The finished text goes to TriggerAlarm. The helpers
 * before it make the list of accepted item prefixes, the escaped table cells and the formatted
 * totals. A std::exception raised on the way ends in the log, not at the caller.
 */
#include "daily_orders_report.h"

#include "alarms.h"
#include "mail_object.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include <cmath>
#include <exception>

QString Mat_Usage_Mail_To;

namespace {

constexpr int Alarm_Type_Daily_Orders = 3;
constexpr int Error_Code_Mail = 1050;

// The first two characters of an item code that read as the integer of a concrete item (1 to
// 9 or 13), blanks and a plus sign allowed as in a conversion to integer: "05", "5", "5 ".
// Compared as texts, so that other codes are left out without a conversion error.
QString Concrete_Item_Prefixes()
{
    QStringList texts{QStringLiteral("'13'")};
    // Each digit gives three texts, for 5 these are '5', '05' and '+5', so the list holds 28 with
    // '13'. "5 " needs none of its own, because the SQL trims the two characters before it
    // compares them.
    for (char d = '1'; d <= '9'; ++d)
        texts << QStringLiteral("'%1'").arg(d) << QStringLiteral("'0%1'").arg(d) << QStringLiteral("'+%1'").arg(d);
    return texts.join(QLatin1Char(','));
}

// Today's concrete orders with their customer, site, plant and item; both date bounds are
// bound parameters and included. Shared by both selections.
const QString Orders_From_Where = QStringLiteral(
    " from ZU_ORDERS, ZU_SUP_CUS, ZU_SITES, ZU_BR_PL, ZU_ITEMS"
    " where COR_REQ_DATE >= :FROM_DATE and COR_REQ_DATE <= :TO_DATE"
    " and LTRIM(RTRIM(SUBSTRING(COR_ITEM, 1, 2))) IN (") + Concrete_Item_Prefixes() + QStringLiteral(")"
    " and SUPPLIER_CUSTOMER_CODE = COR_CUST_CODE"
    " and SITE_ACC_BRANCH = COR_WALKIN_BRANCH"
    " and SITE_ACCOUNT_NO = COR_CUST_CODE"
    " and SITE_NUMBER = COR_SITE"
    " and B_P_NUM = COR_PLANT"
    " and ITEM_CODE = COR_ITEM");

// The caller passes the time in, so that two selections opened one after the other cover the same
// day even when midnight falls between them. select_list and order_by enter the SQL as they are;
// only the dates are bound.
void Open_For_Today(TDRXQVQuery& q, const QString& select_list, const QString& order_by, TDateTime now)
{
    q.SQL.SetText(QStringLiteral("select ") + select_list + Orders_From_Where + order_by);
    const TDateTime today = Begin_Of_Day(now);
    q.ParamByName(QStringLiteral("FROM_DATE")).SetAsDateTime(today);
    q.ParamByName(QStringLiteral("TO_DATE")).SetAsDateTime(today + 1);
    q.Open();
}

// Adds one to a text of decimal digits.
void Increment_Digits(QByteArray& digits)
{
    // Carries from the right: "199" becomes "200". When all digits are nines, or there are none, i
    // ends at -1 and a leading 1 is added, so "99" becomes "100" and an empty text "1".
    int i = digits.size() - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) digits.prepend('1');
    else ++digits[i];
}

// The format "0.##": at most two decimals, none when they are zero, halves away from zero on
// the decimal value (15 significant digits) the number stands for.
QString Format_Two_Decimals(double value)
{
    // From 1e15 on a number has more than 15 integer digits, so such values, like infinities and
    // NaN, take the general conversion.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return Float_To_Str(value);
    if (value == 0) return QStringLiteral("0");
    const TDecimal_Digits d = Decimal_Digits(value);
    const QByteArray& mantissa = d.Digits;  // value = 0.ddd x 10^Exponent

    // Hundredths: the digits down to the second decimal, rounded on the next one.
    const int keep = d.Exponent + 2;
    QByteArray hundredths;
    // 12.345 has the digits 12345 and Exponent 2, so keep is 4: 1234 is rounded up on the 5 to
    // 1235 and ends as 12.35. Missing digits are filled with zeros: 15 with Exponent 4 becomes
    // 150000, that is 1500.
    if (keep >= mantissa.size()) {
        hundredths = mantissa + QByteArray(keep - mantissa.size(), '0');
    } else if (keep >= 0) {
        hundredths = mantissa.left(keep);
        // keep can be 0 here: 0.005 has the digit 5 and Exponent -2, so the empty text is
        // incremented to "1", one hundredth. A negative keep means less than half a hundredth and
        // leaves the text empty.
        if (mantissa[keep] >= '5') Increment_Digits(hundredths);
    }
    while (hundredths.size() > 1 && hundredths[0] == '0') hundredths.remove(0, 1);
    // Comes before the sign is set, so that -0.001 gives "0" and not "-0".
    if (hundredths.isEmpty() || hundredths == "0") return QStringLiteral("0");
    // Three digits leave one for the integer part: "5" becomes "005" and then 0.05.
    if (hundredths.size() < 3) hundredths.prepend(QByteArray(3 - hundredths.size(), '0'));

    QString out = value < 0 ? QStringLiteral("-") : QString();
    out += QString::fromLatin1(hundredths.left(hundredths.size() - 2));
    QByteArray decimals = hundredths.right(2);
    while (decimals.endsWith('0')) decimals.chop(1);
    if (!decimals.isEmpty()) out += Format_Settings().DecimalSeparator + QString::fromLatin1(decimals);
    return out;
}

// The text is escaped because names and descriptions may hold characters that HTML reads as
// markup.
QString Cell(const TField& field)
{
    return QStringLiteral("<td>") + Html_Escape(field.AsString()) + QStringLiteral("</td>");
}

QString Orders_Found(int count)
{
    return QStringLiteral("RunCalculationForOrder: ") + QString::number(count) + QStringLiteral(" orders found");
}

}  // namespace

void RunCalculationForOrder()
{
    try {
        // Taken once, so that both selections and the date and time in the heading agree.
        const TDateTime now = Now();

        TDRXQVQuery orders;
        Open_For_Today(orders,
                       QStringLiteral("COR_PLANT, COR_NUMBER, COR_CREATE_DATE, COR_REQ_DATE, COR_WALKIN_BRANCH,"
                                      " COR_CUST_CODE, COR_CONTRACT, COR_SITE, COR_ITEM, COR_QNT, COR_QNT_SUPP,"
                                      " COR_ACTIVE, COR_STATUS, COR_REMARK, COR_CREATED_BY, NAME,"
                                      " SITE_DESCRIPTION, B_P_NAME, DESCRIPTION"),
                       QStringLiteral(" order by COR_PLANT, COR_STATUS, COR_CREATE_DATE"), now);
        Write_Log(Orders_Found(orders.RecordCount()), QStringLiteral("GRNT"));

        TDRXQVQuery totals;
        // Without a group by, the aggregates fold all matching orders into one row. Each MAX is
        // taken on its own, so the values in that row need not come from the same order.
        Open_For_Today(totals,
                       QStringLiteral("SUM(COR_QNT) as SUMQNT, SUM(COR_QNT_SUPP) as SUMSUPPQNT,"
                                      " MAX(COR_PLANT) as COR_PLANT, MAX(COR_REQ_DATE) as COR_REQ_DATE,"
                                      " MAX(COR_WALKIN_BRANCH) as COR_WALKIN_BRANCH, MAX(COR_CUST_CODE) as COR_CUST_CODE,"
                                      " MAX(COR_SITE) as COR_SITE, MAX(COR_ITEM) as COR_ITEM,"
                                      " MAX(SITE_DESCRIPTION) as SITE_DESCRIPTION, MAX(B_P_NAME) as B_P_NAME,"
                                      " MAX(DESCRIPTION) as DESCRIPTION"),
                       QString(), now);
        Write_Log(Orders_Found(totals.RecordCount()));

        const QString title = QStringLiteral("דוח הזמנות למפעלים");
        QString message = QStringLiteral(
            "<head><style>table {font-family: arial, sans-serif;border-collapse: collapse;width: 100%;}"
            "td, th {  border: 1px solid #dddddd;text-align: right;  padding: 8px;}</style></head><body>");
        message += QStringLiteral("<span style='font-weight: bold'>") + title + QStringLiteral(" לתאריך ") +
                   Date_To_Str(now) + QStringLiteral(" שעה ") + Time_To_Str(now) +
                   QStringLiteral("</span><br><br>");
        // The headings read plant, customer name, site, item, quantity ordered and quantity
        // supplied; the cells below must be added in the same order.
        message += QStringLiteral("<table><tr><th>מפעל</th><th>שם לקוח</th><th>אתר</th><th>פריט</th>"
                                  "<th>כמות שהוזמנה</th><th>כמות שסופקה</th></tr>");
        for (orders.First(); !orders.Eof(); orders.Next()) {
            message += QStringLiteral("<tr>") + Cell(orders.FieldByName(QStringLiteral("B_P_NAME"))) +
                       Cell(orders.FieldByName(QStringLiteral("NAME"))) +
                       Cell(orders.FieldByName(QStringLiteral("SITE_DESCRIPTION"))) +
                       Cell(orders.FieldByName(QStringLiteral("DESCRIPTION"))) +
                       Cell(orders.FieldByName(QStringLiteral("COR_QNT"))) +
                       Cell(orders.FieldByName(QStringLiteral("COR_QNT_SUPP")));
        }
        message += QStringLiteral("</tr></table><br><br>");
        if (!totals.IsEmpty()) {
            totals.First();
            message += QStringLiteral("<span style='font-weight: bold'>כמות שהוזמנה : ") +
                       Format_Two_Decimals(totals.FieldByName(QStringLiteral("SUMQNT")).AsFloat()) +
                       QStringLiteral("<br>כמות שסופקה :") +
                       Format_Two_Decimals(totals.FieldByName(QStringLiteral("SUMSUPPQNT")).AsFloat()) +
                       QStringLiteral("</span><br><br>");
        }
        message += QStringLiteral("זו התראה ממערכת קורב</body>");

        TriggerAlarm(Mail_Object, Alarm_Type_Daily_Orders, title, message, Mat_Usage_Mail_To, 0, 0, 0, 0, 0);
        Write_Log(QStringLiteral("Mail : Mat Usage sent to ") + Mat_Usage_Mail_To, QStringLiteral("GRNT"));
    } catch (const std::exception& e) {
        Write_Grnt_Log(QStringLiteral("RunCalculationForOrder ERROR : Global error, Message :") + Exception_Text(e),
                       Error_Code_Mail);
    }
}
