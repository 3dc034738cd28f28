#pragma once

#include <QDateTime>
#include <QString>

// Days since 1899-12-30, the time of day as fraction.
using TDateTime = double;

constexpr double MSecs_Per_Day = 86400000.0;
constexpr double Secs_Per_Day = 86400.0;
constexpr double Mins_Per_Day = 1440.0;

TDateTime Now();   // through the injectable clock
TDateTime Date();  // today 00:00

bool Is_Leap_Year(int year);
int Days_In_Month(int year, int month);

bool Try_Encode_Date(int year, int month, int day, TDateTime& result);
bool Try_Encode_Time(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime Encode_Date(int year, int month, int day);  // raises EDrxError on an invalid date
TDateTime Encode_Time(int hour, int min, int sec, int msec = 0);
TDateTime Encode_Date_Time(int year, int month, int day, int hour, int min, int sec, int msec = 0);

void Decode_Date(TDateTime dt, int& year, int& month, int& day);
void Decode_Time(TDateTime dt, int& hour, int& min, int& sec, int& msec);

int Day_Number(TDateTime dt);    // whole days (truncated)
int Day_Of_Week(TDateTime dt);   // 1 = Sunday ... 7 = Saturday
int Year_Of(TDateTime dt);
int Month_Of(TDateTime dt);
int Day_Of(TDateTime dt);
TDateTime Time_Of(TDateTime dt); // the fraction only
TDateTime Inc_Month(TDateTime dt, int months = 1);  // day clipped to the month's length

// Periods; an end is the next boundary minus 0.00001 day.
TDateTime Begin_Of_Day(TDateTime d);
TDateTime End_Of_Day(TDateTime d);
TDateTime Begin_Of_Week(TDateTime d);  // Sunday 00:00
TDateTime End_Of_Week(TDateTime d);    // Saturday 00:00 - 0.00001
TDateTime Begin_Of_Month(TDateTime d);
TDateTime End_Of_Month(TDateTime d);   // last day + 0.99999
TDateTime Begin_Of_Year(TDateTime d);
TDateTime End_Of_Year(TDateTime d);

// Two-digit texts (leading zero below 10) and the four-digit year.
QString Two_Digit_Day(TDateTime d);
QString Two_Digit_Month(TDateTime d);
QString Two_Digit_Year(TDateTime d);
QString Two_Digit_Hour(TDateTime d);
QString Two_Digit_Minute(TDateTime d);
QString Two_Digit_Second(TDateTime d);
QString Four_Digit_Year(TDateTime d);

// The date and time fields as they stand. To_QDateTime gives a UTC QDateTime, so that no
// local-time gap (the hour skipped in spring) makes it invalid; From_QDateTime reads the
// fields of any QDateTime, also of a local one that falls in such a gap.
QDateTime To_QDateTime(TDateTime dt);
TDateTime From_QDateTime(const QDateTime& dt);

// Formatting with the platform's pattern letters (d m y h n s z, am/pm, quoted text,
// "/" and ":" for the separators of the format settings).
QString Format_Date_Time(const QString& pattern, TDateTime dt);
QString Date_To_Str(TDateTime dt);       // short date format
// Whether Format_Date_Time of the pattern is the same for all moments of one day (as
// Decode_Date splits them), given the same format settings; false also for some that are.
bool Is_Day_Only_Format(const QString& pattern);
QString Time_To_Str(TDateTime dt);       // long time format
QString Date_Time_To_Str(TDateTime dt);  // short date, and the long time when not midnight

// A moment as a whole number: ((whole days mod 100) + fraction of the day) x scale, halves to even.
int Time_Stamp_Number(int scale, TDateTime moment);

// Parsing by the short date format (day/month/year order, two-digit years by the century
// window) with an optional time part.
bool Try_Str_To_Date(const QString& text, TDateTime& result);
bool Try_Str_To_Time(const QString& text, TDateTime& result);
bool Try_Str_To_Date_Time(const QString& text, TDateTime& result);
