/*
 * Chooses and builds the control that edits one field of a detail panel, from flags the caller has
 * already worked out, and adds a label for most kinds. The tests run in a fixed order and the
 * first match wins. With no flag set, the choice falls to the field type held by dm_Kind.
 */
#include "dictionary/ui/panel_ctrls.h"

#include "foundation/params/dm_kind.h"

#include <QWidget>

using namespace Qt::StringLiterals;

QWidget* Create_Detail_Ctrl(QWidget* container, TDataSource* source, bool is_select, bool is_check, bool is_time,
                            bool is_date, bool is_button, bool is_db_select, bool is_lookup)
{
    QWidget* made = nullptr;
    // Both flags together are tested before either one alone; otherwise a date-and-time field
    // would get the control for a single part.
    if (is_date && is_time) {
        made = Create_Date_And_Time_Ctrl(container, container, source);
        Create_Label_Ctrl(container, container, source);
    } else if (is_date || is_time) {
        made = Create_Date_Or_Time_Ctrl(container, container, source, is_date);
        Create_Label_Ctrl(container, container, source);
    } else if (is_button) {
        made = Create_Button_Ctrl(container, container, source);
    } else if (is_db_select) {
        made = Create_DbSelect_Code_Ctrl(container, container, source);
        Create_Select_Label_Ctrl(container, container, source);
    } else if (is_lookup) {
        made = Create_Lookup_Combo_Ctrl(u"ZULookUp"_s, container, container, source);
        Create_Select_Label_Ctrl(container, container, source);
    } else if (is_select) {
        made = Create_Select_Ctrl(container, container, source);
        Create_Select_Label_Ctrl(container, container, source);
    } else if (is_check) {
        made = Create_Check_Ctrl(container, container, source);
    } else {
        // Without dm_Kind the type counts as 0, and a type of 0 or less builds nothing, so callers
        // must expect nullptr.
        const int type = dm_Kind ? dm_Kind->QryKnFld.FieldByName(u"FIELDTYPEID"_s).AsInteger() : 0;
        if (type == 13) {
            made = Create_Radio_Ctrl(container, container, source);
        } else if (type > 0) {
            made = Create_Calc_Field_Ctrl(container, container, source);
            Create_Label_Ctrl(container, container, source);
        }
    }
    return made;
}
