#pragma once

#include <QString>

// Recipients of the daily orders report (GENERAL/DAILYPROD_MAILRECIPIENTS, read at start-up).
extern QString Mat_Usage_Mail_To;

// Mails the report of today's concrete orders as an alarm of type 3.
void RunCalculationForOrder();
