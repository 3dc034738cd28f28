/*
 * Joins a date picker and a time picker on one frame into a single date-time value. A change in
 * either picker reaches On_Change, which fills a part still blank, rebuilds Date_And_Time from
 * both parts and then calls OnClick. The setters write to the same pickers, so they raise setting_
 * around the write to keep that signal from counting as a user's change. Resizing scales the
 * pickers from the size of the last accepted layout.
 */
#include "zu_datetimepicker.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/format_settings.h"
#include "foundation/widgets/date_time_picker.h"

#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

namespace {

// A pattern of the format settings (d m y h n s z, "/" and ":" for the separators) as Qt's.
QString Qt_Pattern(const QString& pattern)
{
    // In the settings "m" is the month and "n" the minute, while Qt wants "M" and "m". Separators
    // go out in quotes so that Qt shows them literally: with "." as the date separator,
    // "dd/mm/yyyy" becomes "dd'.'MM'.'yyyy".
    const TFormat_Settings& fs = Format_Settings();
    QString out;
    for (const QChar c : pattern) {
        switch (c.toLower().unicode()) {
        case 'm': out += QLatin1Char('M'); break;
        case 'n': out += QLatin1Char('m'); break;
        case 'd': case 'y': case 'h': case 's': case 'z': out += c.toLower(); break;
        case '/': out += QLatin1Char('\'') + QString(fs.DateSeparator) + QLatin1Char('\''); break;
        case ':': out += QLatin1Char('\'') + QString(fs.TimeSeparator) + QLatin1Char('\''); break;
        default: out += c;
        }
    }
    return out;
}

TBlank_Date_Time_Edit* New_Picker(QWidget* panel, const QString& name, const QString& format, int left)
{
    auto* picker = new TBlank_Date_Time_Edit(panel);
    picker->setObjectName(name);
    picker->setDisplayFormat(format);
    picker->setGeometry(left, 4, 120, 21);
    return picker;
}

}  // namespace

TZU_DATETIMEPICKER::TZU_DATETIMEPICKER(QWidget* parent) : QFrame(parent)
{
    // Equals the initial Old_Width and Old_Height, the base from which the first layout ratio is
    // taken.
    resize(260, 30);
    setCursor(Qt::PointingHandCursor);
    Date_Part = New_Picker(this, QStringLiteral("Date_Part"), Qt_Pattern(Format_Settings().ShortDateFormat), 8);
    Date_Part->setCalendarPopup(true);
    Date_Part->Allow_Blank();
    Time_Part = New_Picker(this, QStringLiteral("Time_Part"), Qt_Pattern(Format_Settings().LongTimeFormat), 136);
    // A child without a cursor of its own would show the panel's hand.
    Date_Part->setCursor(Qt::ArrowCursor);
    Time_Part->setCursor(Qt::ArrowCursor);
    for (QDateTimeEdit* picker : {Date_Part, Time_Part})
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!setting_) On_Change();
        });
    OnClick = Empty_OnClick;
}

void TZU_DATETIMEPICKER::Empty_OnClick(QObject*) {}

bool TZU_DATETIMEPICKER::CanResize(int new_width, int new_height)
{
    return new_height >= 30 && new_width >= 135;
}

TDateTime TZU_DATETIMEPICKER::Parts_Value() const
{
    // Only the day of one picker and the time of the other count. UTC has no daylight-saving gap
    // that could shift the combined time.
    return From_QDateTime(QDateTime(Date_Part->date(), Time_Part->time(), Qt::UTC));
}

void TZU_DATETIMEPICKER::On_Change()
{
    Run_Guarded([this] {
        // A part picked on a blank value: the other part takes today or midnight.
        setting_ = true;
        // Filling the blank part emits dateTimeChanged again; setting_ stops that from re-entering
        // here.
        if (Date_Part->Shows_Blank()) Date_Part->setDateTime(To_QDateTime(Date()));
        if (Time_Part->Shows_Blank()) Time_Part->setDateTime(To_QDateTime(0));
        setting_ = false;
        // Set before the call, so the handler already reads the new value.
        Date_And_Time = Parts_Value();
        if (OnClick) OnClick(this);
    });
}

void TZU_DATETIMEPICKER::setdateandtime(TDateTime value)
{
    const QDateTime dt = To_QDateTime(value);
    setting_ = true;
    Date_Part->setDateTime(QDateTime(dt.date(), QTime(0, 0), Qt::UTC));
    Time_Part->setDateTime(dt);
    setting_ = false;
    // Takes the value as given instead of reading it back from the pickers.
    Date_And_Time = value;
}

void TZU_DATETIMEPICKER::Set_Null()
{
    Date_Part->Show_Blank();
    Time_Part->Show_Blank();
    Date_And_Time = 0;
}

bool TZU_DATETIMEPICKER::Is_Null() const
{
    // Goes by the pickers, since a Date_And_Time of 0 alone does not tell a null from a real value
    // of 0. One blank part is not enough.
    return Date_Part->Shows_Blank() && Time_Part->Shows_Blank();
}

void TZU_DATETIMEPICKER::Set_Date_Part(TDateTime value)
{
    setting_ = true;
    Date_Part->setDateTime(QDateTime(To_QDateTime(value).date(), QTime(0, 0), Qt::UTC));
    setting_ = false;
    Date_And_Time = Parts_Value();
}

void TZU_DATETIMEPICKER::Set_Time_Part(TDateTime value)
{
    setting_ = true;
    // The day that comes along with the value is ignored, because Parts_Value takes the day from
    // Date_Part.
    Time_Part->setDateTime(To_QDateTime(value));
    setting_ = false;
    Date_And_Time = Parts_Value();
}

void TZU_DATETIMEPICKER::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (!CanResize(width(), height())) {
        // The old size has already passed CanResize, so the resize event this causes is accepted
        // and lays out at ratio 1.
        resize(Old_Width, Old_Height);
        return;
    }
    ZU_DATETIMEPICKERResize();
}

void TZU_DATETIMEPICKER::ZU_DATETIMEPICKERResize()
{
    // Only left and width scale. From 260 to 390 the ratio is 1.5: Date_Part goes from left 8,
    // width 120 to 12 and 180, Time_Part from left 136 to 204. Without the cast the division would
    // drop the fraction.
    const double ratio = static_cast<double>(width()) / Old_Width;
    for (QDateTimeEdit* picker : {Date_Part, Time_Part}) {
        const QRect r = picker->geometry();
        picker->setGeometry(static_cast<int>(std::trunc(r.left() * ratio)), r.top(),
                            static_cast<int>(std::trunc(r.width() * ratio)), r.height());
    }
    Old_Width = width();
    Old_Height = height();
}

void TZU_DATETIMEPICKER::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // A release outside the panel does not count as a click. The value is left as it is.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        Run_Guarded([this] { OnClick(this); });
}
