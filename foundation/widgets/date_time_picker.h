#pragma once

#include "foundation/util/date_time.h"

#include <QDateTimeEdit>

enum class TDateTimeKind { dtkDate, dtkTime };

// An edit of one date-time value that shows its date (short date format, with a calendar)
// or its time of day (long time format, up and down keys) by its kind; the part not shown
// keeps its value. Formats and separators are the process's; the kind can change at any time.
class TDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TDateTimePicker(QWidget* parent = nullptr);  // kind date, the value now

    TDateTime Date_Time() const { return value_; }
    void Set_Date_Time(TDateTime value);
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
};

// A date-time pattern of the platform (d m y h n s z, am/pm, quoted text, "/" and ":") as a
// QDateTimeEdit display format, with the given separators.
QString Qt_Date_Time_Format(const QString& pattern, QChar date_separator, QChar time_separator);
