/*
 * Ties the process's one mail component to the main window, records how each send ended in
 * ZU_ALARMS and starts the daily report. Mail_Start creates the component through InitializeMail,
 * sends a test mail if one is configured, and starts the report timer when there are recipients.
 * From then on events drive the code: a closed send reaches Mail_OnClosed, while sends left over
 * at release get their outcome from Release_Mail_Object. The unique_ptr here owns the component
 * and the global Mail_Object is a plain pointer to it, so both have to change together.
 */
#include "mail_events.h"

#include "module_factories.h"
#include "wolk_main.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/mail/alarms.h"
#include "foundation/mail/daily_orders_report.h"
#include "foundation/mail/mail_object.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"

#include <memory>

bool Daily_Prod_Mail_Sent = false;

namespace {
std::unique_ptr<TMail_Object> mail_object;
const int Mail_Code = 1050;
}  // namespace

void Release_Mail_Object()
{
    // Cleared before Stop() runs, so code that looks at Mail_Object meanwhile finds null and not a
    // component on its way out. The comparison leaves a pointer alone that something else has put
    // there.
    if (Mail_Object == mail_object.get()) Mail_Object = nullptr;
    if (!mail_object) return;
    // The sends whose end the main window will not see: their alarm rows get the outcome here.
    for (const TMail_Object::TUndelivered& u : mail_object->Stop()) {
        // One try per entry: an alarm row that cannot be updated is logged, and the remaining
        // sends still get theirs.
        try {
            if (u.description.isEmpty()) Write_Log(QStringLiteral("Send Mail : email was sent successfully"));
            else Write_Err_Log(QStringLiteral("Send Mail Error : ") + u.description, Mail_Code);
            Set_Alarm_Mail_Outcome(u.tag, u.description);
        } catch (const std::exception& e) {
            Write_Err_Log(QStringLiteral("TFormProduce.OnClosed error : ") + Exception_Text(e), Mail_Code);
        }
    }
    mail_object.reset();
}

void InitializeMail(TFrm_Wolk_Main& main)
{
    try {
        // Makes a repeated call possible: the sends of the earlier component are ended and their
        // rows settled before the new one takes its place.
        Release_Mail_Object();
        mail_object = std::make_unique<TMail_Object>();
        Mail_Object = mail_object.get();
        TMail_Object* m = mail_object.get();
        // Unset ("*") keeps the system's CA store.
        const QString ca_file = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("MAIL_CA_FILE")).trimmed();
        if (ca_file != QLatin1String("*")) m->CA_File = Native_Path(ca_file);
        // OnConnected, OnSending and OnAuthenticated do nothing.
        QObject::connect(m, &TMail_Object::OnClosed, &main, [&main] { Mail_OnClosed(main); });
        // The handler above holds the window by reference, so the component must not outlive the
        // window. With m as the context, the connection disappears together with the component,
        // and a later InitializeMail leaves no old one behind.
        QObject::connect(&main, &QObject::destroyed, m, [] { Release_Mail_Object(); });
        main.Log_srv(QStringLiteral("EASendMail TMail.Create"));
    } catch (const std::exception& e) {
        Write_Err_Log(QStringLiteral("EASendMail TMail.Create error : ") + Exception_Text(e), Mail_Code);
    }
}

void Mail_OnClosed(TFrm_Wolk_Main& main)
{
    try {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral(
            "Update ZU_ALARMS set AL_MAIL_STATUS=:AL_MAIL_STATUS,AL_MAIL_ERROR=:AL_MAIL_ERROR where "
            "AL_PLANT=:AL_PLANT and AL_BU_NUMBER=:AL_BU_NUMBER and AL_DATE = (select MAX(AL_DATE) from ZU_ALARMS)"));
        q.ParamByName(QStringLiteral("AL_PLANT"))
            .SetAsInteger(Get_Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("PLANT"), 0, true));
        q.ParamByName(QStringLiteral("AL_BU_NUMBER")).SetAsInteger(0);
        const QString description = Mail_Object ? Mail_Object->GetLastErrDescription() : QString();
        // An empty description is the mark of success in the branch below. The row takes at most
        // 250 characters, so of a 300-character error the last 50 are found in the logs alone.
        q.ParamByName(QStringLiteral("AL_MAIL_ERROR")).SetAsString(description.left(250));
        if (description.isEmpty()) {
            main.Log_srv(QStringLiteral("Send Mail : email was sent successfully"));
            q.ParamByName(QStringLiteral("AL_MAIL_STATUS")).SetAsInteger(AL_Mail_Sent);
        } else {
            main.Log_srv(QStringLiteral("Send Mail Error : ") + description);
            Write_Err_Log(QStringLiteral("Send Mail Error : ") + description, Mail_Code);
            q.ParamByName(QStringLiteral("AL_MAIL_STATUS")).SetAsInteger(AL_Mail_Error);
        }
        q.ExecSQL();
    } catch (const std::exception& e) {
        main.Log_srv(QStringLiteral("TFormProduce.OnClosed error : ") + Exception_Text(e));
        Write_Err_Log(QStringLiteral("TFormProduce.OnClosed error : ") + Exception_Text(e), Mail_Code);
    }
}

// Uses a flag in place of an exact time, so the tick interval need not hit the full hour. With the
// hour set to 16, the first tick from 16:00 to 16:59 starts the report, later ticks in that hour
// find the flag set, and the first tick from 17:00 on clears it for the next day. The flag lives
// in memory, so a process restarted within the hour starts the report again.
void Daily_Report_Timer_Tick(TFrm_Wolk_Main& main)
{
    try {
        int h, n, s, z;
        Decode_Time(Now(), h, n, s, z);
        if (h != Daily_Prod_Mail_Hour) Daily_Prod_Mail_Sent = false;
        if (h == Daily_Prod_Mail_Hour && !Daily_Prod_Mail_Sent) {
            // Set before the calculation, so one that throws is logged once and not started again
            // by each further tick of the hour.
            Daily_Prod_Mail_Sent = true;
            main.Log_srv(QStringLiteral("RunCalcForReportOrder"));
            RunCalculationForOrder();
        }
    } catch (const std::exception& e) {
        Write_Grnt_Log(QStringLiteral("TimerLaunchCalcTimer error : ") + Exception_Text(e), Mail_Code);
    }
}

void Mail_Start(TFrm_Wolk_Main& main)
{
    if (!Values_Table_Has_Lines(1050)) return;
    InitializeMail(main);
    LoadSettings();
    const QString test = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("TestMail"));
    // An unset key reads as "*", which is one character long; the length test thus skips both
    // unset and empty values. The recipients below are tested the same way.
    if (test.size() > 1) {
        const QString title = QStringLiteral("בדיקת שליחת מייל במרכז");
        TriggerAlarm(Mail_Object, 2, title, title + QStringLiteral("<br>זו התראה ממערכת קורב"), test, 0, 0, 0, 0, 0);
        main.Log_srv(QStringLiteral("Mail : Test sent to ") + test);
    }
    Mat_Usage_Mail_To = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("DAILYPROD_MAILRECIPIENTS"));
    if (Mat_Usage_Mail_To.size() > 1) {
        Daily_Prod_Mail_Hour = Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("DAILYPROD_MAILTIME"), 16, true);
        main.Log_srv(QStringLiteral("Prod mail will be sent at ") + QString::number(Daily_Prod_Mail_Hour) +
                     QStringLiteral(" to ") + Mat_Usage_Mail_To);
        main.TimerLaunchCalc.start();
    }
}
