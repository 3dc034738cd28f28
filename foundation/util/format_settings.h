#pragma once

#include <QChar>
#include <QString>

// The process-wide number, date and time formats (set once at start by the UI settings).
struct TFormat_Settings {
    QChar DecimalSeparator = '.';
    QChar ThousandSeparator = ',';
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = "dd/mm/yyyy";
    QString LongDateFormat = "dddd, d mmmm yyyy";
    QString ShortTimeFormat = "hh:nn";
    QString LongTimeFormat = "hh:nn:ss";
    int TwoDigitYearCenturyWindow = 50;
};

TFormat_Settings& Format_Settings();
void Reset_Format_Settings();  // back to the defaults above
