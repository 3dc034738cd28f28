/*
 * Keeps the dispatch settings in globals and answers lookups on trucks and dispatchers from the
 * database. The globals hold their initial values until Init_Dispatch_Settings overwrites them
 * from the CONCRETE section of the ini configuration, so it has to run before code that relies on
 * configured values. The lookups share no state with it: they query on every call, and the
 * dispatcher hierarchy comes from the MASTER_DISPATCHER field of table 3208.
 */
#include "dispatch_settings.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "pricing/price/price_run_rows.h"
#include "server/trucks/status_schedule.h"

#include <memory>

int Order_Popup_Ahead_Time = 30;
double Avarage_Truck_Size = 9;
int Truck_Status_On_New_Ticket = 0;

namespace {

constexpr int Tbl_Dispatcher_Destinations = 3208;
constexpr double Default_Truck_Size = 9;

const QString Concrete = QStringLiteral("CONCRETE");

}  // namespace

void Init_Dispatch_Settings()
{
    // A caller that wants one of these flags on must set it after this call, which clears them
    // all.
    In_Service_Mode = false;
    Run_As_Service = false;
    Global_Progress_On = false;
    Show_Batch_Progress = false;
    Edit_Read_Only_Params = false;

    Order_Popup_Ahead_Time = Get_Ini_Int(Concrete, QStringLiteral("ORDER_POPUP_AHEAD_TIME"), 30, true);
    // The size may hold decimals; unset, unreadable or 0 means the default.
    Avarage_Truck_Size = Str_To_Float_Platform_Def(Get_Ini(Concrete, QStringLiteral("AVARAGE_TRUCK_SIZE")), 0);
    if (Avarage_Truck_Size == 0) Avarage_Truck_Size = Default_Truck_Size;
    Truck_Status_On_New_Ticket = Get_Ini_Int(Concrete, QStringLiteral("TRUCK_STATUS_ON_NEW_TICKET"), 0, true);
    Print_Shd_By_Company = Get_Ini_Bool(Concrete, QStringLiteral("PRINT_SHD_BY_COMPANY"), false, true);

    // The date is the day of this call, not a build date.
    Version_Text = Get_File_Version_Text() + QStringLiteral(", ") + Format_Date_Time(QStringLiteral("dd-mm-yyyy"), Now());

    Status_Schedule.reset();
}

QString Get_File_Version_Text()
{
#if defined(QV_VERSION_MAJOR) && defined(QV_VERSION_MINOR) && defined(QV_VERSION_PATCH) && defined(QV_VERSION_TWEAK)
    // The version is fixed at compile time and needs all four macros.
    return QString::asprintf("V %d.%d.%d.%d", QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_PATCH, QV_VERSION_TWEAK);
#else
    return QString();
#endif
}

bool Truck_Id_Of_Number(const QString& truck_number, int& truck_id)
{
    // Cleared first, so a failed lookup cannot leave an earlier id with the caller.
    truck_id = 0;
    TDRXQVQuery q;
    if (!Open_By_Text_Key(q, QStringLiteral("select TRU_ID, TRU_NO from ZU_TRUCKS"), QStringLiteral("TRU_NO"),
                          truck_number))
        return false;
    truck_id = q.FieldByName(QStringLiteral("TRU_ID")).AsInteger();
    return true;
}

bool Is_Master_Dispatcher(int dispatcher)
{
    int master = 0;
    Get_Int_Fld(Tbl_Dispatcher_Destinations, dispatcher, QStringLiteral("MASTER_DISPATCHER"), master);
    // Row 5 naming 5 gives true; row 5 naming 2 gives false.
    return master == dispatcher;
}

void Load_Destinations(int dispatcher, int excluded_destination, bool include_itself,
                       TOwned_String_List<TDestination_obj>& list)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("Select * from ZUVALUES WHERE TABLEID=3208 order by DESCRIPTION"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int line = q.FieldByName(QStringLiteral("LINEID")).AsInteger();
        // Starts at 0 for each row, so no master carries over from the row before.
        int master = 0;
        Get_Int_Fld(Tbl_Dispatcher_Destinations, line, QStringLiteral("MASTER_DISPATCHER"), master);
        const bool belongs = master == dispatcher || (include_itself && line == dispatcher);
        if (!belongs || line == excluded_destination) continue;

        auto dest = std::make_unique<TDestination_obj>();
        dest->Dispatcher = line;
        dest->Btt_Plant = -line;
        dest->Btt_terminal = -1;
        dest->Dest_description = q.FieldByName(QStringLiteral("DESCRIPTION")).AsString();
        Get_Int_Fld(Tbl_Dispatcher_Destinations, line, QStringLiteral("ZONE"), dest->Zone);
        // The list takes ownership, so dest must be complete by now.
        list.Add(QString::number(line), std::move(dest));
    }
}
