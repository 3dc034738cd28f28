#pragma once

#include "foundation/util/date_time.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QFrame>

#include "foundation/widgets/date_time_picker.h"

// One edit of a date-time value made of a date picker and a time picker on a panel. A change the
// user makes in either picker sets Date_And_Time (the day of the date picker plus the time of day
// of the time picker) and calls OnClick with the panel. The pickers keep their layout in
// proportion to the panel's width; a panel narrower than 135 or lower than 30 is refused. A null
// value shows both pickers blank; a part the user then picks comes with today or with the time
// 00:00 in the part still blank.
class TZU_DATETIMEPICKER : public QFrame {
    Q_OBJECT
public:
    explicit TZU_DATETIMEPICKER(QWidget* parent = nullptr);

    // The panel's size at the last layout.
    int Old_Width = 260;
    int Old_Height = 30;
    // Children of the panel.
    TBlank_Date_Time_Edit* Date_Part = nullptr;
    TBlank_Date_Time_Edit* Time_Part = nullptr;
    TDateTime Date_And_Time = 0;
    // Kept for the screens; the control never calls it.
    TNotify_Event Another_Operations_On_Change;
    // The change notification (and a click on the panel); Empty_OnClick at creation.
    TNotify_Event OnClick;

    // Sets both pickers and the value without a change notification.
    void setdateandtime(TDateTime value);
    // Both pickers blank and the value 0, without a change notification.
    void Set_Null();
    bool Is_Null() const;
    // Set one part without a change notification; the value follows.
    void Set_Date_Part(TDateTime value);
    void Set_Time_Part(TDateTime value);

    static bool CanResize(int new_width, int new_height);
    static void Empty_OnClick(QObject* sender);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void On_Change();
    void ZU_DATETIMEPICKERResize();
    TDateTime Parts_Value() const;

    bool setting_ = false;
};
