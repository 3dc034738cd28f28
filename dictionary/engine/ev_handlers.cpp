/*
 * Holds the shared event slots that controls and datasets built at run time take their handlers
 * from, and clears them by owner. The event list serves as the single walk over the TEv_Event
 * slots, so clearing visits each of them in one loop. The calculated-field slot has a different
 * type and is handled on its own.
 */
#include "ev_handlers.h"

TEv_Event Ev_MyDBGridDrawColumnCell;
TEv_Event Ev_MyDbSelectChange;
TEv_Event Ev_MyDbSelectExit;
TEv_Event Ev_MyDbSelectDblClick;
TEv_Event Ev_MyDbSelectEnter;
TEv_Event Ev_DBGrid1CellClick;
TEv_Event Ev_MyOnExit;
TEv_Event Ev_MyMouseUp;
TEv_Event Ev_MyMouseUp2;
TEv_Event Ev_XXX;
TEv_Event Ev_MyCheck_onexit;
TEv_Event Ev_MyOnChange;
TEv_Event Ev_MyOnDblClick;
TEv_Event Ev_YYY;
TEv_Event Ev_DBGrid1KeyUp;
TEv_Calc_Fields Ev_MyRealCalcFields;
TEv_Event Ev_MyDate_Or_Time_Change;
TEv_Event Ev_MyDate_and_Time_Click;
TEv_Event Ev_MyDBEdit_dtp_Change;
TEv_Event Ev_My_MaskEditonchange;
TEv_Event Ev_MyDbedit_maskEdit_change;
TEv_Event Ev_MouseForDbLookup;
TEv_Event Ev_DesignScrollBoxDockOver_Grid;
TEv_Event Ev_DesignScrollBoxDockOver_Detailes;
TEv_Event Ev_SelectDblClick;
TEv_Event Ev_SelectExit;
TEv_Event Ev_Tbl_Grid_TitleClick;

const std::vector<TEv_Event*>& Ev_Event_Handlers()
{
    static const std::vector<TEv_Event*> list = {
        &Ev_MyDBGridDrawColumnCell, &Ev_MyDbSelectChange, &Ev_MyDbSelectExit, &Ev_MyDbSelectDblClick,
        &Ev_MyDbSelectEnter, &Ev_DBGrid1CellClick, &Ev_DBGrid1TitleClick, &Ev_MyOnExit, &Ev_MyMouseUp,
        &Ev_MyMouseUp2, &Ev_XXX, &Ev_MyCheck_onexit, &Ev_MyOnChange, &Ev_MyOnDblClick, &Ev_YYY,
        &Ev_DBGrid1KeyUp, &Ev_MyDate_Or_Time_Change, &Ev_MyDate_and_Time_Click, &Ev_MyDBEdit_dtp_Change,
        &Ev_My_MaskEditonchange, &Ev_MyDbedit_maskEdit_change, &Ev_MouseForDbLookup,
        &Ev_DesignScrollBoxDockOver_Grid, &Ev_DesignScrollBoxDockOver_Detailes, &Ev_SelectDblClick,
        &Ev_SelectExit, &Ev_Tbl_Grid_TitleClick,
    };
    return list;
}

void Clear_Ev_Handlers(const QObject* object)
{
    // A handler whose object is already gone counts as the engine's too.
    const auto mine = [object](const QPointer<QObject>& o) { return !object || o.isNull() || o.data() == object; };
    for (TEv_Event* ev : Ev_Event_Handlers())
        if (mine(ev->Object)) ev->Clear();
    // This slot is not in the list because it is a TEv_Calc_Fields, so it needs the same ownership
    // test separately.
    if (mine(Ev_MyRealCalcFields.Object)) Ev_MyRealCalcFields.Clear();
}
