/*
 * Translates date-time patterns into Qt display formats and implements two edits: one that can
 * show blank, and a picker built on it that edits the date or the time of a single value. Blank is
 * one reserved moment held by the Qt edit itself, so painting, stepping, the calendar and focus
 * handling each test for it. The picker keeps its own value and null flag, and pushes them into
 * the edit through Show_Value. User changes come back through dateTimeChanged into Edited, which
 * ignores those raised while setting_ is on.
 */
#include "foundation/widgets/date_time_picker.h"

#include "foundation/util/format_settings.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Text shown as it stands in a display format.
QString Quoted(const QString& text)
{
    QString quoted = text;
    // A quote inside quoted text is written twice, so o'clock becomes 'o''clock'.
    quoted.replace(u"'"_s, u"''"_s);
    return u"'"_s + quoted + u"'"_s;
}

// Counts the same letter from at onwards, ignoring case. The position must lie inside the string;
// the result is then at least 1, which keeps the pattern loop advancing.
int Run_Length(const QString& s, qsizetype at)
{
    const QChar c = s[at].toLower();
    qsizetype end = at;
    while (end < s.size() && s[end].toLower() == c) ++end;
    return int(end - at);
}

}  // namespace

// Walks the pattern run by run, gathering plain text in literal and writing it out quoted just
// before the next field. With "." as date separator, "dd/mm/yyyy" gives dd'.'MM'.'yyyy.
QString Qt_Date_Time_Format(const QString& pattern, QChar date_separator, QChar time_separator)
{
    QString out;
    QString literal;  // quoted as one piece: two quoted pieces in a row would read as a quote
    const auto field = [&](const QString& f) {
        if (!literal.isEmpty()) out += Quoted(literal);
        literal.clear();
        out += f;
    };
    bool after_hour = false;  // "m" right after an hour is minutes
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const QChar lower = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            // Without a closing quote, the rest of the pattern is taken as text.
            const qsizetype stop = end < 0 ? pattern.size() : end;
            literal += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // The am/pm markers are matched before single letters, as their "m" would otherwise be
        // read as a month or minutes. With ":" as time separator, "h:nn am/pm" gives h':'mm' 'AP.
        if (pattern.mid(i, 5).compare(u"am/pm"_s, Qt::CaseInsensitive) == 0) {
            field(u"AP"_s);
            i += 5;
            continue;
        }
        if (pattern.mid(i, 3).compare(u"a/p"_s, Qt::CaseInsensitive) == 0) {
            field(u"AP"_s);
            i += 3;
            continue;
        }
        if (pattern.mid(i, 4).compare(u"ampm"_s, Qt::CaseInsensitive) == 0) {
            field(u"AP"_s);
            i += 4;
            continue;
        }
        const int n = Run_Length(pattern, i);
        if (lower == u'd') {
            field(QString(std::min(n, 4), u'd'));
            after_hour = false;
        } else if (lower == u'm') {
            // Separators and other text leave after_hour alone, so in "hh:mm dd/mm" the first "mm"
            // is minutes and the second, after a day, is the month.
            field(after_hour ? QString(std::min(n, 2), u'm') : QString(std::min(n, 4), u'M'));
            after_hour = false;
        } else if (lower == u'y') {
            field(n <= 2 ? u"yy"_s : u"yyyy"_s);
            after_hour = false;
        } else if (lower == u'h') {
            field(QString(std::min(n, 2), u'h'));
            after_hour = true;
        } else if (lower == u'n') {
            field(QString(std::min(n, 2), u'm'));
            after_hour = false;
        } else if (lower == u's') {
            field(QString(std::min(n, 2), u's'));
            after_hour = false;
        } else if (lower == u'z') {
            field(n >= 3 ? u"zzz"_s : u"z"_s);
            after_hour = false;
        } else if (c == u'/') {
            literal += date_separator;
        } else if (c == u':') {
            literal += time_separator;
        } else {
            literal += pattern.mid(i, n);
        }
        i += n;
    }
    // An empty field flushes text left at the end of the pattern.
    field(QString());
    return out;
}

namespace {

// This is also the default minimum date of QDateTimeEdit.
const QDateTime Blank_Moment(QDate(1752, 9, 14), QTime(0, 0), Qt::UTC);

}  // namespace

TBlank_Date_Time_Edit::TBlank_Date_Time_Edit(QWidget* parent) : QDateTimeEdit(parent)
{
    setTimeSpec(Qt::UTC);  // the fields as they stand, no local-time gaps
    Allow_Blank();
}

void TBlank_Date_Time_Edit::Allow_Blank()
{
    // There is a calendar to watch only while the popup is on. Calling this again is harmless,
    // since Qt does not run a filter twice for the same object.
    if (!calendarPopup()) return;
    if (QCalendarWidget* calendar = calendarWidget()) calendar->installEventFilter(this);
}

void TBlank_Date_Time_Edit::Show_Blank()
{
    const QSignalBlocker quiet(this);
    setDateTime(Blank_Moment);
}

bool TBlank_Date_Time_Edit::Shows_Blank() const
{
    return dateTime() == Blank_Moment;
}

QString TBlank_Date_Time_Edit::textFromDateTime(const QDateTime& date_time) const
{
    if (date_time == Blank_Moment) return QString();
    return QDateTimeEdit::textFromDateTime(date_time);
}

void TBlank_Date_Time_Edit::stepBy(int steps)
{
    if (Shows_Blank()) {
        // The starting point is set silently; the blocker ends with this block, so the step below
        // still notifies and the picker sees one change.
        const QSignalBlocker quiet(this);
        const bool date_shown = displayedSections() & QDateTimeEdit::DateSections_Mask;
        setDateTime(To_QDateTime(date_shown ? Date() : 0));
    }
    QDateTimeEdit::stepBy(steps);
}

bool TBlank_Date_Time_Edit::eventFilter(QObject* watched, QEvent* event)
{
    // Without this the calendar would open on September 1752. Only the page turns; no date is
    // selected.
    if (event->type() == QEvent::Show && Shows_Blank())
        if (auto* calendar = qobject_cast<QCalendarWidget*>(watched)) {
            const QDate today = To_QDateTime(Now()).date();
            calendar->setCurrentPage(today.year(), today.month());
        }
    return QDateTimeEdit::eventFilter(watched, event);
}

bool TBlank_Date_Time_Edit::event(QEvent* event)
{
    // Tab leaves the edit rather than walking its sections: a blank edit's text has no sections,
    // so that walk never got past the last one and the focus stayed.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The QWidget version is called by name to bypass the section walk of QDateTimeEdit.
            // Shift+Tab may arrive as Backtab or as Tab with Shift, and both go backwards.
            QWidget::focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDateTimeEdit::event(event);
}

void TBlank_Date_Time_Edit::focusInEvent(QFocusEvent* event)
{
    // Entered by a key, the edit selects its first or last section; a blank one has no text for it.
    if (Shows_Blank() && event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason) {
        // The base class gets the same event with a mouse reason, for which it selects no section.
        QFocusEvent entered(event->type(), Qt::MouseFocusReason);
        QDateTimeEdit::focusInEvent(&entered);
        return;
    }
    QDateTimeEdit::focusInEvent(event);
}

TDateTimePicker::TDateTimePicker(QWidget* parent) : TBlank_Date_Time_Edit(parent)
{
    // The value must be in place before Set_Kind, which ends by showing it.
    value_ = Now();
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TDateTimePicker::Edited);
    Set_Kind(TDateTimeKind::dtkDate);
}

void TDateTimePicker::Set_Date_Time(TDateTime value)
{
    value_ = value;
    null_ = false;
    Show_Value();
}

void TDateTimePicker::Set_Null()
{
    // Zero leaves no old day or time behind for a later edit of one part to pick up.
    value_ = 0;
    null_ = true;
    Show_Value();
}

TDateTime TDateTimePicker::Day() const
{
    return std::trunc(value_);
}

void TDateTimePicker::Set_Day(TDateTime day)
{
    // Only the whole part of the argument counts: with 45000.75 held, setting day 45010.2 gives
    // 45010.75. A null value becomes non-null.
    Set_Date_Time(std::trunc(day) + Time_Of_Day());
}

TDateTime TDateTimePicker::Time_Of_Day() const
{
    return value_ - std::trunc(value_);
}

void TDateTimePicker::Set_Time_Of_Day(TDateTime time)
{
    Set_Date_Time(Day() + (time - std::trunc(time)));
}

void TDateTimePicker::Set_Kind(TDateTimeKind kind)
{
    kind_ = kind;
    const TFormat_Settings& fs = Format_Settings();
    // Changing the format or popup can alter the edit's own date-time; the flag keeps that out of
    // value_, and Show_Value then restores the display from it.
    setting_ = true;
    if (kind == TDateTimeKind::dtkDate) {
        setDisplayFormat(Qt_Date_Time_Format(fs.ShortDateFormat, fs.DateSeparator, fs.TimeSeparator));
        setCalendarPopup(true);
    } else {
        setCalendarPopup(false);
        setDisplayFormat(Qt_Date_Time_Format(fs.LongTimeFormat, fs.DateSeparator, fs.TimeSeparator));
    }
    // Needed after each switch to the date kind, once the popup is on, so that the calendar is
    // watched.
    Allow_Blank();
    setting_ = false;
    Show_Value();
}

void TDateTimePicker::Show_Value()
{
    // setDateTime emits dateTimeChanged, which would otherwise come back as a user edit, clear
    // null_ and raise Changed.
    setting_ = true;
    if (null_) Show_Blank();
    else setDateTime(To_QDateTime(value_));
    setting_ = false;
}

void TDateTimePicker::Edited(const QDateTime& shown)
{
    if (setting_) return;
    // Only the part on show was edited; the other keeps its exact value (0 after a null).
    if (kind_ == TDateTimeKind::dtkDate)
        value_ = From_QDateTime(QDateTime(shown.date(), QTime(0, 0), Qt::UTC)) + Time_Of_Day();
    else
        value_ = Day() + shown.time().msecsSinceStartOfDay() / MSecs_Per_Day;
    // The value and null flag are both up to date before Changed goes out, so a slot can read
    // them.
    null_ = false;
    emit Changed();
}
