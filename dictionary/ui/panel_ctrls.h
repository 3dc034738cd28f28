#pragma once

// What the grid builders and the entry-panel builders share: the entry control of one field
// definition, the clean-up of a panel's built controls, and the default-value and must lists
// that belong to the panel they were built for.

#include "dictionary/ui/control_factory.h"

class QWidget;

// One entry control for the current row of dm_Kind.QryKnFld on the container (the factories of
// the control factory, chosen by the flags and FIELDTYPEID); the visible control it made.
QWidget* Create_Detail_Ctrl(QWidget* container, TDataSource* source, bool is_select, bool is_check, bool is_time,
                            bool is_date, bool is_button, bool is_db_select, bool is_lookup);

// Frees the controls the builders put on a container (its children; a scroll box's content).
void Free_Child_Ctrls(QWidget* container);

// The default-value and must lists of a container, made with it and freed with it.
struct TPanel_Lists {
    TCtrl_List Default_Values;
    TCtrl_List Must_Fields;
};
TPanel_Lists& Panel_Lists_Of(QWidget* container);
// While it lives, Default_Value_List and Must_Field_List are the container's (emptied first);
// the previous lists come back after it.
class TPanel_Lists_Scope {
public:
    explicit TPanel_Lists_Scope(QWidget* container);
    ~TPanel_Lists_Scope();
    TPanel_Lists_Scope(const TPanel_Lists_Scope&) = delete;
    TPanel_Lists_Scope& operator=(const TPanel_Lists_Scope&) = delete;

private:
    TCtrl_List* old_default_;
    TCtrl_List* old_must_;
};
