/*
 * Defines the shared event handlers, which start empty and so do nothing.
 */
#include "foundation/forms/form_handlers.h"

TEv_Event Ev_DBGrid1TitleClick;
TEv_Event Ev_ShrctFormKeyDown;
TEv_Event Ev_Design_Shtct_Click;
TEv_Event Ev_Fix_loc_on_status_bar_Click;
