#pragma once

#include "foundation/util/date_time.h"

#include <QDateTimeEdit>

enum class TDateTimeKind { dtkDate, dtkTime };

// A date-time edit that can show no value: the moment 14/09/1752 00:00 stands for none and shows
// blank (a time edit's own days never reach it). Stepping a blank edit starts from today (a
// date) or midnight (a time), and a calendar opened on it shows today's month; Allow_Blank
// again after the calendar popup is turned on. Tab and Shift+Tab leave the edit for the next or
// previous control, blank or not; Ctrl+Left and Ctrl+Right move between its sections.
class TBlank_Date_Time_Edit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TBlank_Date_Time_Edit(QWidget* parent = nullptr);

    void Allow_Blank();
    void Show_Blank();  // no change notification
    bool Shows_Blank() const;
    void stepBy(int steps) override;

protected:
    QString textFromDateTime(const QDateTime& date_time) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

// An edit of one date-time value that shows its date (short date format, with a calendar)
// or its time of day (long time format, up and down keys) by its kind; the part not shown
// keeps its value. Formats and separators are the process's; the kind can change at any time.
// A null value shows blank until the user picks one (a time picked on it is that time of day 0).
class TDateTimePicker : public TBlank_Date_Time_Edit {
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
