/*
 * Watches the outgoing folder of each communicating plant for XML files that stay there. Every job
 * run looks at each plant once, and the plant object carries the state between runs: comm_Status,
 * the time a waiting file was first seen and the time of the last message. A report therefore
 * takes at least two runs, one that starts the clock and a later one that finds files still
 * waiting.
 */
#include "comm_status.h"

#include "exchange_files.h"

#include "foundation/log/log_files.h"
#include "foundation/params/messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/general_routines.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int No_Comm_Err_Code = 9989;
constexpr double Waiting_Days = 0.00347222;   // five minutes
constexpr double Report_Every_Days = 1.0 / 24;

const QString No_Comm_Text = u"No Communication With Plant"_s;
const QString Xml_Mask = u"*.XML"_s;

int User_Number(const QString& entry)
{
    int user = 0;
    if (!Try_Str_To_Int(entry, user)) throw EDrxError(u"'"_s + entry + u"' is not a valid integer value"_s);
    return user;
}

void Check_Plant(TFrm_Wolk_Main& main, TObj_Plant& p)
{
    // Whether any file waits: the first one found is enough, however many wait (while the one
    // found last waits, a stat of it tells).
    if (!Has_Ready_File(Plant_Xmt_Text(main.Comm_Dir, p.plant), Xml_Mask)) {
        // An empty folder ends the wait, so the next file found starts a new one.
        // Last_message_created is kept, so the hourly limit also holds across short recoveries.
        p.comm_Status = true;
        return;
    }
    const TDateTime now = Now();
    if (p.comm_Status) {
        p.comm_Status = false;
        p.Last_time_no_comm_with_plant = now;
        return;
    }
    // Times are in days. A file first seen at 10:00 is passed over at 10:04 and reported at 10:06;
    // the next message to the users comes after 11:06.
    if (now - p.Last_time_no_comm_with_plant <= Waiting_Days || now - p.Last_message_created <= Report_Every_Days)
        return;

    const QString plant_text = p.Plant_desc + u"("_s + QString::number(p.plant) + u")"_s;
    main.Log_srv(No_Comm_Text + u":"_s + plant_text, u"WOLK"_s);
    if (p.User_list.isEmpty()) return;
    // Set before the messages are made, so an entry that raises in the loop does not bring the
    // earlier users the same message at the next run.
    p.Last_message_created = now;
    Write_Err_Log(No_Comm_Text + u":"_s + plant_text, No_Comm_Err_Code);
    for (const QString& entry : p.User_list.split(u','))
        Insert_Message(User_Number(entry), main.No_comm_msg_type, Translate(No_Comm_Text) + u":"_s + plant_text,
                       now);
}

}  // namespace

void Timer_Comm_StatusTimer(TFrm_Wolk_Main& main)
{
    if (!main.Allready_After_Create) return;
    for (int i = 0; i < main.Lst_Comm_Plants.Count(); ++i)
        if (TObj_Plant* p = main.Lst_Comm_Plants.Object(i)) Check_Plant(main, *p);
}

void Install_Comm_Status_Job()
{
    Set_Job_Operation(Job_Comm_Status, [](TFrm_Wolk_Main& main) { Timer_Comm_StatusTimer(main); });
}
