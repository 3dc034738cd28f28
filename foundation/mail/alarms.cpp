/*
 * Records alarms as rows of ZU_ALARMS, mails them and writes the outcome back to the row.
 * LoadSettings fills the account variables that TriggerAlarm copies to the mail object, so it has
 * to run before alarms are mailed. TriggerAlarm inserts the row, gives the row's key to the mail
 * object as its Tag and starts the send; Set_Alarm_Mail_Outcome turns such a tag back into the key
 * and updates the status. Standard exceptions in TriggerAlarm and LoadSettings are logged and not
 * passed on.
 */
#include "alarms.h"

#include "mail_object.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"

QString Mail_Server_Addr;
int Mail_Server_Port = 587;
QString Mail_From_Addr;
QString Mail_User;
QString Mail_Password;

namespace {

const int Mail_Code = 1050;

// An installation setting of the INI; empty when not set.
QString Setting(const char* key)
{
    // Trimmed before the comparison, so " * " also counts as not set.
    const QString v = Get_Ini(QStringLiteral("GENERAL"), QLatin1String(key)).trimmed();
    return v == QLatin1String("*") ? QString() : v;
}

struct TAlarm_Row {
    int type = 0;
    QString title, message, recipients;
    double params[5] = {0, 0, 0, 0, 0};
    // Kept as it is when a send follows; the paths that send nothing replace it before the insert.
    int status = AL_Mail_Pending;
    QString error;
};

// An alarm row is known by its plant, business unit 0, date and type: the tables of an
// installed system have no key column of their own.
struct TAlarm_Key {
    int plant = 0;
    TDateTime date = 0;
    int type = 0;
};

QVariant To_Tag(const TAlarm_Key& k)
{
    // Set_Alarm_Mail_Outcome reads these by position, so the order and the count of three must
    // stay the same in both.
    return QVariantList{k.plant, k.date, k.type};
}

// Inserts the row and gives its key.
TAlarm_Key Insert_Alarm(const TAlarm_Row& r)
{
    // The time is taken once, for the row and for the returned key alike; a second Now() would
    // give a key that may miss its row.
    const TAlarm_Key key{Get_Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("PLANT"), 0, true), Now(), r.type};
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral(
        "insert into ZU_ALARMS (AL_PLANT, AL_BU_NUMBER, AL_DATE, AL_TYPE, AL_TITLE, AL_MESSAGE, AL_PARAM_1, "
        "AL_PARAM_2, AL_PARAM_3, AL_PARAM_4, AL_PARAM_5, AL_MAIL_STATUS, AL_MAIL_RECIPIENTS, AL_MAIL_ERROR) "
        "values (:AL_PLANT, 0, :AL_DATE, :AL_TYPE, :AL_TITLE, :AL_MESSAGE, :P1, :P2, :P3, :P4, :P5, "
        ":AL_MAIL_STATUS, :AL_MAIL_RECIPIENTS, :AL_MAIL_ERROR)"));
    q.ParamByName(QStringLiteral("AL_PLANT")).SetAsInteger(key.plant);
    q.ParamByName(QStringLiteral("AL_DATE")).SetAsDateTime(key.date);
    q.ParamByName(QStringLiteral("AL_TYPE")).SetAsInteger(r.type);
    q.ParamByName(QStringLiteral("AL_TITLE")).SetAsString(r.title);
    q.ParamByName(QStringLiteral("AL_MESSAGE")).SetAsString(r.message);
    const char* names[5] = {"P1", "P2", "P3", "P4", "P5"};
    for (int i = 0; i < 5; ++i) q.ParamByName(QLatin1String(names[i])).SetAsFloat(r.params[i]);
    q.ParamByName(QStringLiteral("AL_MAIL_STATUS")).SetAsInteger(r.status);
    q.ParamByName(QStringLiteral("AL_MAIL_RECIPIENTS")).SetAsString(r.recipients);
    q.ParamByName(QStringLiteral("AL_MAIL_ERROR")).SetAsString(r.error);
    q.ExecSQL();
    return key;
}

void Set_Alarm_Outcome(const TAlarm_Key& key, int status, const QString& error)
{
    // A few milliseconds either side: SQL Server keeps a datetime to 1/300 s.
    const TDateTime slack = 5.0 / (24 * 3600 * 1000);
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral(
        "update ZU_ALARMS set AL_MAIL_STATUS = :AL_MAIL_STATUS, AL_MAIL_ERROR = :AL_MAIL_ERROR where "
        "AL_PLANT = :AL_PLANT and AL_BU_NUMBER = 0 and AL_DATE >= :FROM_DATE and AL_DATE <= :TO_DATE and "
        "AL_TYPE = :AL_TYPE"));
    q.ParamByName(QStringLiteral("AL_MAIL_STATUS")).SetAsInteger(status);
    // Longer texts are cut to their first 250 characters. Insert_Alarm stores its error uncut, as
    // it gets only the short fixed texts of TriggerAlarm.
    q.ParamByName(QStringLiteral("AL_MAIL_ERROR")).SetAsString(error.left(250));
    q.ParamByName(QStringLiteral("AL_PLANT")).SetAsInteger(key.plant);
    // The slack is 5 / 86,400,000 of a day, that is 5 ms each way. Rounding to 1/300 s moves a
    // stored time by about 2 ms at most, so an exact comparison could miss the row while this
    // range finds it.
    q.ParamByName(QStringLiteral("FROM_DATE")).SetAsDateTime(key.date - slack);
    q.ParamByName(QStringLiteral("TO_DATE")).SetAsDateTime(key.date + slack);
    q.ParamByName(QStringLiteral("AL_TYPE")).SetAsInteger(key.type);
    q.ExecSQL();
}

}  // namespace

QString Html_Escape(const QString& text)
{
    return text.toHtmlEscaped();
}

// The message goes into the mail as HTML, so plain text has to pass through Html_Escape before the
// call. Each outcome that sends nothing is final at the insert; only a row that goes on to a send
// is updated later.
void TriggerAlarm(TMail_Object* mail, int alarm_type, const QString& title, const QString& message,
                  const QString& recipients, double p1, double p2, double p3, double p4, double p5)
{
    TAlarm_Row row;
    row.type = alarm_type;
    row.title = title;
    row.message = message;
    row.recipients = recipients;
    const double params[5] = {p1, p2, p3, p4, p5};
    std::copy(params, params + 5, row.params);
    try {
        // Three conditions must hold: a mail object, a Mail setting other than 0, and some
        // recipients.
        const bool send = mail && Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("Mail"), 1, true) != 0 &&
                          !recipients.isEmpty();
        if (!send) {
            row.status = AL_Mail_Disabled;
            // The order of the cases decides the status: a missing mail object or empty recipients
            // give AL_Mail_Error even when the Mail setting is 0. AL_Mail_Disabled remains only
            // when both are present.
            if (!mail) {
                Write_Err_Log(QStringLiteral("Send Mail Error : EASendMail is not installed"), Mail_Code);
                row.status = AL_Mail_Error;
                row.error = QStringLiteral("EASendMail is not installed");
            } else if (recipients.isEmpty()) {
                Write_Err_Log(QStringLiteral("Send Mail Error : There is no recipients"), Mail_Code);
                row.status = AL_Mail_Error;
                row.error = QStringLiteral("There is no recipients");
            } else {
                Write_Err_Log(QStringLiteral("Send Mail : Mail was not sent because it is disabled"), Mail_Code);
            }
            Insert_Alarm(row);
            return;
        }
        // The row is recorded before the send, so that neither the mail events nor a failing
        // send can miss it.
        const TAlarm_Key key = Insert_Alarm(row);
        // An inner block of its own, because from here on a row exists: a failure must reach that
        // row and not only the log. A failed insert skips this block and is logged by the outer
        // handler.
        try {
            mail->FromAddr = Mail_From_Addr;
            mail->AddRecipientEx(recipients, 0);
            mail->Subject = title;
            mail->BodyFormat = 1;
            mail->BodyText = QStringLiteral("<div style='direction:rtl'>") + message + QStringLiteral("</div>");
            mail->ServerAddr = Mail_Server_Addr;
            // Both a user and a password are needed to log on. Otherwise the fields are cleared,
            // since the caller's mail object may still hold the values of an earlier send.
            if (!Mail_User.isEmpty() && !Mail_Password.isEmpty()) {
                mail->UserName = Mail_User;
                mail->Password = Mail_Password;
                mail->ConnectType = 4;
            } else {
                mail->UserName.clear();
                mail->Password.clear();
                mail->ConnectType = 0;
            }
            mail->ServerPort = Mail_Server_Port;
            mail->Asynchronous = 1;
            // Set before SendMail, because the outcome of the send finds its alarm row through
            // this tag.
            mail->Tag = To_Tag(key);
            mail->SendMail();
            Write_Log(QStringLiteral("Mail sent: ") + mail->BodyText, QStringLiteral("GRNT"));
        } catch (const std::exception& e) {
            Write_Grnt_Log(QStringLiteral("TriggerAlarm error : ") + Exception_Text(e), Mail_Code);
            // Replaces the pending status, which would otherwise stay at -1. If this update raises
            // as well, the outer handler logs it.
            Set_Alarm_Outcome(key, AL_Mail_Error, Exception_Text(e));
        }
    } catch (const std::exception& e) {
        Write_Grnt_Log(QStringLiteral("TriggerAlarm error : ") + Exception_Text(e), Mail_Code);
    }
}

// Takes each value from code table 1050 first and from the INI settings second, then sends the
// test mail with the account just loaded.
void LoadSettings()
{
    try {
        QString value;
        int port = 0;
        const bool server_read = Get_Str_Fld(1050, 0, QStringLiteral("ServerAddr"), value);
        Mail_Server_Addr = value.trimmed();
        // A server field that was read but is blank takes only the server from the INI; the other
        // table values stay in use.
        if (!server_read || Mail_Server_Addr.isEmpty()) Mail_Server_Addr = Setting("MAIL_DEFAULT_SERVER");

        // A port of 0 counts as not set, just like a field that could not be read; both give 587.
        if (!Get_Int_Fld(1050, 0, QStringLiteral("ServerPort"), port) || port == 0) port = 587;
        Mail_Server_Port = port;

        Mail_From_Addr = Get_Str_Fld(1050, 0, QStringLiteral("FromAddr"), value) ? value.trimmed()
                                                                                  : Setting("MAIL_DEFAULT_FROM");
        Mail_User = Get_Str_Fld(1050, 0, QStringLiteral("User"), value) ? value.trimmed() : Setting("MAIL_DEFAULT_FROM");
        Mail_Password = Get_Str_Fld(1050, 0, QStringLiteral("Password"), value) ? value.trimmed()
                                                                                 : Setting("MAIL_DEFAULT_PASSWORD");
        // Without the server field the rest of the table's account is dropped too, so that a user
        // and password from the table are not combined with the INI server. MAIL_DEFAULT_FROM
        // serves as both the sender and the user name.
        if (!server_read) {
            Mail_From_Addr = Setting("MAIL_DEFAULT_FROM");
            Mail_User = Setting("MAIL_DEFAULT_FROM");
            Mail_Password = Setting("MAIL_DEFAULT_PASSWORD");
        }

        const QString test = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("TestMail"));
        // A single character, such as the "*" that Setting takes as not set, sends no test. The
        // value itself is the recipient text.
        if (test.size() > 1) {
            const QString title = QStringLiteral("בדיקת שליחת מייל במפעל ") +
                                  QString::number(Get_Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("PLANT"), 0, true));
            // Runs after the account is complete, as TriggerAlarm reads those variables. The test
            // is an ordinary alarm of type 2 and leaves a row in ZU_ALARMS.
            TriggerAlarm(Mail_Object, 2, title, title + QStringLiteral("<br>") + QStringLiteral("זו התראה ממערכת קורב"),
                         test, 0, 0, 0, 0, 0);
            Write_Log(QStringLiteral("Mail : Test sent to ") + test, QStringLiteral("GRNT"));
        }
    } catch (const std::exception& e) {
        Write_Err_Log(QStringLiteral("LoadSettings error : ") + Exception_Text(e), Mail_Code);
    }
}

void Set_Alarm_Mail_Outcome(const QVariant& tag, const QString& description)
{
    const QVariantList k = tag.toList();
    // A tag that is not a list of three values names no alarm row, and the call then changes
    // nothing.
    if (k.size() != 3) return;
    // An empty description stores status 1 with an empty error text; "timeout" would store status
    // 2 and that text. Exceptions of the update go to the caller.
    Set_Alarm_Outcome({k[0].toInt(), k[1].toDouble(), k[2].toInt()},
                      description.isEmpty() ? AL_Mail_Sent : AL_Mail_Error, description);
}

bool Values_Table_Has_Lines(int table_id)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select count(*) as N from ZUVALUES where TABLEID = :T"));
    q.ParamByName(QStringLiteral("T")).SetAsInteger(table_id);
    q.Open();
    // count(*) returns one row even for a table id without lines, so the field can be read without
    // testing for an empty result.
    return q.FieldByName(QStringLiteral("N")).AsInteger() > 0;
}
