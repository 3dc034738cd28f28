#pragma once

#include "foundation/forms/form_handlers.h"

#include <vector>

class TDRXQVQuery;

// The calculated-field handler of table queries (a query's OnCalcFields).
using TEv_Calc_Fields = TEv_Method<TDRXQVQuery&>;

// The screen engine's handlers that every control and dataset built at run time receives.
// The headless engine fills Ev_MyRealCalcFields; the control, grid and designer handlers are
// filled by the desktop program when it attaches its widget handlers to the engine. All are
// empty while there is no engine.
extern TEv_Event Ev_MyDBGridDrawColumnCell;
extern TEv_Event Ev_MyDbSelectChange;
extern TEv_Event Ev_MyDbSelectExit;
extern TEv_Event Ev_MyDbSelectDblClick;
extern TEv_Event Ev_MyDbSelectEnter;
extern TEv_Event Ev_DBGrid1CellClick;
// Ev_DBGrid1TitleClick: foundation/forms/form_handlers.h.
extern TEv_Event Ev_MyOnExit;
extern TEv_Event Ev_MyMouseUp;
extern TEv_Event Ev_MyMouseUp2;
extern TEv_Event Ev_XXX;
extern TEv_Event Ev_MyCheck_onexit;
extern TEv_Event Ev_MyOnChange;
extern TEv_Event Ev_MyOnDblClick;
extern TEv_Event Ev_YYY;
extern TEv_Event Ev_DBGrid1KeyUp;
extern TEv_Calc_Fields Ev_MyRealCalcFields;
extern TEv_Event Ev_MyDate_Or_Time_Change;
extern TEv_Event Ev_MyDate_and_Time_Click;
extern TEv_Event Ev_MyDBEdit_dtp_Change;
extern TEv_Event Ev_My_MaskEditonchange;
extern TEv_Event Ev_MyDbedit_maskEdit_change;
extern TEv_Event Ev_MouseForDbLookup;
extern TEv_Event Ev_DesignScrollBoxDockOver_Grid;
extern TEv_Event Ev_DesignScrollBoxDockOver_Detailes;
extern TEv_Event Ev_SelectDblClick;
extern TEv_Event Ev_SelectExit;
// Set by the grid builders each time they build a grid, not by the engine.
extern TEv_Event Ev_Tbl_Grid_TitleClick;

// The event handlers in the order the engine fills them (Ev_MyRealCalcFields apart).
const std::vector<TEv_Event*>& Ev_Event_Handlers();
// Clears every handler whose object is the given one (every handler for nullptr).
void Clear_Ev_Handlers(const QObject* object);
