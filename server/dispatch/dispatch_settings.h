#pragma once

#include "foundation/util/owned_list.h"

#include <QString>

// Settings shared by the dispatch engine and the truck-cycle routines.
extern int Order_Popup_Ahead_Time;       // minutes
extern double Avarage_Truck_Size;        // quantity units
extern int Truck_Status_On_New_Ticket;

// Clears the mode and progress flags, reads the settings, builds Version_Text (foundation/log)
// and drops the cached truck status schedule.
void Init_Dispatch_Settings();
// "V a.b.c.d" of the running executable (the build's project version); empty without one.
QString Get_File_Version_Text();

// The TRU_ID of the ZU_TRUCKS row with this TRU_NO, the numbers compared without regard to
// case and trailing blanks (Open_By_Text_Key); false and 0 when there is none.
bool Truck_Id_Of_Number(const QString& truck_number, int& truck_id);
// True when the dispatcher's own row of table 3208 names it as MASTER_DISPATCHER.
bool Is_Master_Dispatcher(int dispatcher);

// One destination of code table 3208.
class TDestination_obj : public TList_Object {
public:
    int Dispatcher = 0;
    int Zone = 0;
    int Btt_Plant = 0;
    int Btt_terminal = -1;
    QString Dest_description;
};

// Appends, in DESCRIPTION order, the rows of table 3208 whose MASTER_DISPATCHER is the
// dispatcher (or that are its own row when include_itself), except the excluded line; each
// under the text of its LINEID.
void Load_Destinations(int dispatcher, int excluded_destination, bool include_itself,
                       TOwned_String_List<TDestination_obj>& list);
