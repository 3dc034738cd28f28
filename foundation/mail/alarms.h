#pragma once

#include <QString>
#include <QVariant>

class TMail_Object;

// AL_MAIL_STATUS: -1 handed to the mail component (the mail events set 1 or 2), 0 not sent
// because mail is disabled, 1 sent, 2 error (AL_MAIL_ERROR holds the text).
enum AL_MAIL_STATUS { AL_Mail_Pending = -1, AL_Mail_Disabled = 0, AL_Mail_Sent = 1, AL_Mail_Error = 2 };

// The mail account (written by LoadSettings; the password is never logged or shown).
extern QString Mail_Server_Addr;
extern int Mail_Server_Port;
extern QString Mail_From_Addr;
extern QString Mail_User;
extern QString Mail_Password;

// Records an alarm in ZU_ALARMS and mails it when mail is on; the row is recorded in every case.
void TriggerAlarm(TMail_Object* mail, int alarm_type, const QString& title, const QString& message,
                  const QString& recipients, double p1, double p2, double p3, double p4, double p5);
// The outcome of a send (empty description: sent) into the alarm row its TMail_Object::Tag
// names; for sends whose events were not delivered.
void Set_Alarm_Mail_Outcome(const QVariant& tag, const QString& description);
// Loads the mail account of code table 1050 and sends the test mail when configured.
void LoadSettings();
// Whether code table table_id has any line.
bool Values_Table_Has_Lines(int table_id);

// Text from the database inside an HTML body.
QString Html_Escape(const QString& text);
