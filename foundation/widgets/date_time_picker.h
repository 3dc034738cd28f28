#pragma once

#include "foundation/util/date_time.h"

#include <QDateTimeEdit>

enum class TDateTimeKind { dtkDate, dtkTime };

// Blank date-time edits: the edit's lowest moment (14/09/1752 00:00) stands for no value and
// shows blank; a calendar opened on it shows the month of today. Allow_Blank once, then
// Show_Blank for a null value; the moments the edit holds otherwise are unchanged.
void Allow_Blank(QDateTimeEdit* edit);
void Show_Blank(QDateTimeEdit* edit);
bool Shows_Blank(const QDateTimeEdit* edit);

// An edit of one date-time value that shows its date (short date format, with a calendar)
// or its time of day (long time format, up and down keys) by its kind; the part not shown
// keeps its value. Formats and separators are the process's; the kind can change at any time.
// A null value shows blank until the user picks one (a time picked on it is that time of day 0).
class TDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TDateTimePicker(QWidget* parent = nullptr);  // kind date, the value now

    TDateTime Date_Time() const { return value_; }  // 0 while null
    void Set_Date_Time(TDateTime value);
    bool Is_Null() const { return null_; }
    void Set_Null();
    TDateTime Day() const;          // the whole day
    void Set_Day(TDateTime day);    // the time of day stays
    TDateTime Time_Of_Day() const;  // the fraction
    void Set_Time_Of_Day(TDateTime time);  // the day stays
    TDateTimeKind Kind() const { return kind_; }
    void Set_Kind(TDateTimeKind kind);

signals:
    // A change made by the user; values set in code raise none.
    void Changed();

private:
    void Show_Value();
    void Edited(const QDateTime& shown);

    TDateTime value_ = 0;
    TDateTimeKind kind_ = TDateTimeKind::dtkDate;
    bool setting_ = false;
    bool null_ = false;
};

// A date-time pattern of the platform (d m y h n s z, am/pm, quoted text, "/" and ":") as a
// QDateTimeEdit display format, with the given separators.
QString Qt_Date_Time_Format(const QString& pattern, QChar date_separator, QChar time_separator);
