/*
 * Builds the server's host object, brings it into operation and takes it down again. The
 * constructor connects the timers but starts none; on the desktop FormShow starts ShowmeTimer,
 * whose tick runs InitializeForm. That creates the data modules, reads the INI settings, loads
 * plants and dispatchers when the database is open, and at the end starts the loop timers unless
 * Jobs_Off or Loop_Held keeps them back. FormDestroy releases the modules in the order of their
 * dependence. Log lines go to the log files and, on the desktop, also to short on-screen lists.
 */
#include "wolk_main.h"

#include "dm_drx.h"
#include "mail_events.h"
#include "module_factories.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/open_datasets.h"
#include "foundation/params/tables_error.h"
#include "foundation/text/translation.h"
#include "foundation/util/app_info.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/log/text_to_values.h"
#include "foundation/util/native_path.h"
#include "foundation/log/free_list_safe.h"
#include "pricing/price/item_price.h"
#include "server/dispatch/dispatch_settings.h"
#include "server/trucks/trck_client.h"

#include <cstdlib>

TFrm_Wolk_Main* Frm_Wolk_Main = nullptr;
bool Simulation_Mode = false;
int Truck_Tracking_Mode = 0;
int Daily_Prod_Mail_Hour = 16;

namespace {
// The limit holds for each on-screen list separately; the log files are not cut by it.
constexpr int Max_Log_List_Lines = 150;

QString Concrete() { return QStringLiteral("Concrete"); }

int Ini_Int(const QString& section, const QString& item, int def)
{
    return Get_Ini_Int(section, item, def, true);
}

bool First_Letter_Is_T(const QString& value)
{
    // Only the first letter counts, in either case: "T", "true" and "Test" give true, while an
    // empty value and the "*" of an unset key give false.
    return !value.isEmpty() && value[0].toUpper() == 'T';
}

// A desktop whose jobs another instance runs says so in its lines of the logs they share.
QString Jobs_Off_Note(bool jobs_off)
{
    return jobs_off ? QStringLiteral(" (desktop, jobs off: another instance runs them)") : QString();
}
}  // namespace

// Sets intervals and connections only. The 1000 ms of Timer_General is provisional: InitializeForm
// replaces it with H_Timer before the loop starts.
TFrm_Wolk_Main::TFrm_Wolk_Main(QObject* owner_service)
    : QV_WOLK_Service(owner_service)
{
    ShowmeTimer.setInterval(15000);
    ShowmeTimer.setSingleShot(true);
    Timer_General.setInterval(1000);
    Timer1.setInterval(6000);
    Truck_tracking_timer.setInterval(10000);
    TimerLaunchCalc.setInterval(10000);

    // The timers run the server's jobs: their messages are logged, never shown.
    connect(&ShowmeTimer, &QTimer::timeout, this, [this] {
        // The scope object is declared outside Run_Guarded so that it lasts for the whole tick,
        // including whatever Run_Guarded does after a failure. A new timer handler needs the same
        // pair in the same order.
        TServer_Job_Scope job;
        Run_Guarded([this] { ShowmeTimerTimer(); });
    });
    connect(&Timer_General, &QTimer::timeout, this, [this] {
        TServer_Job_Scope job;
        Run_Guarded([this] { Timer_GeneralTimer(); });
    });
    connect(&Timer1, &QTimer::timeout, this, [this] {
        TServer_Job_Scope job;
        Run_Guarded([this] { Timer1Timer(); });
    });
    connect(&Truck_tracking_timer, &QTimer::timeout, this, [this] {
        TServer_Job_Scope job;
        Run_Guarded([this] { erTimer(); });
    });
    connect(&TimerLaunchCalc, &QTimer::timeout, this, [this] {
        TServer_Job_Scope job;
        Run_Guarded([this] { TimerLaunchCalcTimer(); });
    });
    FormCreate();
}

TFrm_Wolk_Main::~TFrm_Wolk_Main()
{
    // FormDestroy may already have run by now; destroyed_ then makes this call return at once. It
    // is guarded because an exception leaving a destructor would end the process.
    Run_Guarded([this] { FormDestroy(); });
    if (Frm_Wolk_Main == this) Frm_Wolk_Main = nullptr;
}

void TFrm_Wolk_Main::Set_Status_Panel(int index, const QString& text)
{
    // Valid panels are 0 to 3, the size of Status_Panels; any other index is ignored and raises no
    // signal.
    if (index < 0 || index > 3) return;
    Status_Panels[index] = text;
    emit View_Changed();
}

void TFrm_Wolk_Main::Set_Edit1(const QString& text)
{
    Edit1 = text;
    emit View_Changed();
}

void TFrm_Wolk_Main::Set_Txt_Comm_Dir(const QString& text)
{
    txt_comm_dir = text;
    emit View_Changed();
}

void TFrm_Wolk_Main::Set_Jobs_Off(const QString& ini_file, const QString& lock_file)
{
    // InitializeForm looks at this flag when it decides which timers to start, so it has to be set
    // before the initialisation. Setting it later does not stop timers that already run.
    Jobs_Off = true;
    Caption = QStringLiteral("QV App Server HO - jobs off: another instance runs them");
    Log_srv(QStringLiteral("Jobs off: another instance runs the jobs of ") + ini_file + QStringLiteral(" (it holds ") +
            lock_file + ')');
    emit View_Changed();
}

void TFrm_Wolk_Main::FormCreate()
{
    // The constructor calls this, so a service has to set run_as_service to true after it has
    // constructed the object.
    run_as_service = false;
}

void TFrm_Wolk_Main::FormShow()
{
    // In service mode this method does nothing, so it does not start the initialisation timer
    // there either.
    if (run_as_service) return;
    Init_Dispatch_Settings();
    ShowmeTimer.start();
    Top = 10;
    Left = 10;
    Set_Status_Panel(0, Company_Title);
    Set_Status_Panel(3, Version_Text);
    emit Shown();
}

void TFrm_Wolk_Main::FormClose()
{
    Log_srv(QStringLiteral("WOLK Stopped") + Jobs_Off_Note(Jobs_Off));
}

void TFrm_Wolk_Main::FormDestroy()
{
    // The flag is set before the work and not after it, so a second call returns even when the
    // first one was broken off by an exception.
    if (destroyed_) return;
    destroyed_ = true;
    Log_srv(QStringLiteral("WOLK Pre Release Operations") + Jobs_Off_Note(Jobs_Off));
    Release_Mail_Object();  // while the database is there for the alarm rows
    Free_List_Objects_Safe(Lst_Comm_Plants);
    Free_List_Objects_Safe(lst_controlled_dispatchers);
    // The kind and values modules go before the server data module, the reverse of their creation.
    // A global pointer is cleared before its object is freed, and only when it points to the
    // object owned here, so a module set by someone else stays in place.
    if (Dm_Drx_Owned) {
        if (dm_Kind == Dm_Kind_Owned.get()) dm_Kind = nullptr;
        Dm_Kind_Owned.reset();
        if (Dm_Values == Dm_Values_Owned.get()) Dm_Values = nullptr;
        Dm_Values_Owned.reset();
        Free_Dm_Drx();
    }
    truck_trk_client.reset();
    Log_srv(QStringLiteral("WOLK Released") + Jobs_Off_Note(Jobs_Off));
}

void TFrm_Wolk_Main::Free_Dm_Drx()
{
    Cycle_Reads.reset();
    if (DM_DRX == Dm_Drx_Owned.get()) DM_DRX = nullptr;
    Dm_Drx_Owned.reset();
}

void TFrm_Wolk_Main::Recreate_Kind_And_Values()
{
    // Only the freeing is inside the try. An exception while the new modules are built goes on to
    // the caller, which during the initialisation is ShowmeTimerTimer.
    try {
        if (dm_Kind == Dm_Kind_Owned.get()) dm_Kind = nullptr;
        Dm_Kind_Owned.reset();
        if (Dm_Values == Dm_Values_Owned.get()) Dm_Values = nullptr;
        Dm_Values_Owned.reset();
    } catch (...) {
        // A failure while freeing does not stop the rebuild.
        Write_Err_Log(QStringLiteral("Recreate_Kind_And_Values: failed to free the old modules"), 9991);
    }
    Dm_Kind_Owned = std::make_unique<Tdm_Kind>(this);
    // Leaves the unique_ptr as the one owner. With a parent, Qt would also count the module among
    // this object's children.
    Dm_Kind_Owned->setParent(nullptr);
    dm_Kind = Dm_Kind_Owned.get();
    Dm_Values_Owned = Make_Dm_Values(this);
    // The cast gives null when the created object is not a TDm_Values; Dm_Values_Owned still holds
    // and frees it.
    Dm_Values = qobject_cast<TDm_Values*>(Dm_Values_Owned.get());
}

void TFrm_Wolk_Main::Create_Data_Modules()
{
    // The old module goes first, which also ends its open read scope. DM_DRX is set to the new one
    // before the kind and values modules are built.
    Free_Dm_Drx();
    Dm_Drx_Owned = std::make_unique<TDM_DRX>();
    DM_DRX = Dm_Drx_Owned.get();
    Recreate_Kind_And_Values();
}

void TFrm_Wolk_Main::ShowmeTimerTimer()
{
    ShowmeTimer.stop();
    // Filled only by the two catch blocks; after a success the method returns before the code that
    // uses it.
    QString failure;
    try {
        InitializeForm();
        return;
    } catch (const std::exception& e) {
        failure = Exception_Text(e);
    } catch (...) {
        failure = QStringLiteral("Unknown exception");
    }
    // Logged before the process may end, because _Exit runs no destructors and no exit handlers.
    Write_Err_Log(QStringLiteral("InitializeForm error : ") + failure, 9991);
    // Before the main loop started a service that went on would only look healthy; once its
    // timers run, the heartbeat deals with the database and the loop goes on.
    if (run_as_service && !Loop_Armed) std::_Exit(1);
    if (!run_as_service) Show_Or_Log_Msg(failure);
}

void TFrm_Wolk_Main::InitializeForm()
{
    // The two names differ only in case: Run_As_Service is the process-wide value, run_as_service
    // this object's member.
    Run_As_Service = run_as_service;
    In_Service_Mode = true;

    // The dictionary, the date formats and the shortcut file, once per process, before the first
    // data module.
    Load_Ui_Settings_Once();
    Create_Data_Modules();

    Log_srv(QStringLiteral("WOLK Started with :") + Ini_File_Name + Jobs_Off_Note(Jobs_Off));
    Company_Title = QStringLiteral("Talvimoran LLC.");
    Global_In_Timer = false;

    // 0 would run the loop without pause and a negative interval never: both give the default.
    const QString h_timer = Get_Ini(Concrete(), QStringLiteral("H_Timer"));
    // Text that is no number becomes 0 and so falls under the same rule as zero and negatives.
    // "abc", "0" and "-5" are logged and give 1000 ms; an unset key gives 1000 ms without a log
    // line; "250" is used as it is.
    H_Timer = Str_To_Int_Def(h_timer, 0);
    if (H_Timer <= 0) {
        if (h_timer != QLatin1String("*"))
            Log_srv(QStringLiteral("Wrong H_Timer: ") + h_timer + QStringLiteral(", interval 1000 ms"));
        H_Timer = 1000;
    }
    Timer_General.setInterval(H_Timer);
    File_Trace = Get_Ini_Bool(QStringLiteral("CONCRETE"), QStringLiteral("TRACE_IMPORT"), false, true);
    Init_Round_Item_Price();

    // False while the settings are read. Until it is true again, btn_open_comm_dirClick reports an
    // empty Comm_Dir as not known yet rather than as not set.
    Allready_After_Create = false;
    Init_Dispatch_Settings();
    Run_As_Service = run_as_service;
    In_Service_Mode = true;

    Simulation_Mode = First_Letter_Is_T(Get_Ini(Concrete(), QStringLiteral("SIMULATION_MODE")));
    Truck_Tracking_Mode = Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("TRUCK_TRACKING_MODE"), 0);
    // Kept twice, in the member and in the global of the same name; the next line copies it, so
    // both have to change together.
    Truck_Status_On_New_Ticket = Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("TRUCK_STATUS_ON_NEW_TICKET"), 0);
    ::Truck_Status_On_New_Ticket = Truck_Status_On_New_Ticket;

    Comm_Dir = Get_Ini(QStringLiteral("CONCRETE"), QStringLiteral("COMM_DIR"));
    Set_Txt_Comm_Dir(QStringLiteral("COMM_DIR: ") + Comm_Dir);
    WOLK_BATCH_OPERATION = Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("WOLK_BATCH_OPERATION"), -1);
    broadcast_Directory = Comm_Dir + QStringLiteral("\\xmt\\");

    Order_XML_E_long = Ini_Int(Concrete(), QStringLiteral("ORDER_XML_E"), 0);
    // The long setting has to be read first, as it is the default of the short one: ORDER_XML_E=2
    // without ORDER_XML_E_S gives 2 for both.
    Order_XML_E_short = Ini_Int(Concrete(), QStringLiteral("ORDER_XML_E_S"), Order_XML_E_long);
    SDT_XML_E = Ini_Int(Concrete(), QStringLiteral("SDT_XML_E"), 0);
    SD_XML_I = Ini_Int(Concrete(), QStringLiteral("SD_XML_I"), 0);
    SD_XML_E = Ini_Int(Concrete(), QStringLiteral("SD_XML_E_HO"), 0);
    Cust_XML_E = Ini_Int(Concrete(), QStringLiteral("Cust_XML_E"), 0);
    comm_req_xnl_e = Ini_Int(Concrete(), QStringLiteral("COMM_REQ_XML"), 0);
    site_xml_e = Ini_Int(Concrete(), QStringLiteral("SITE_XML_E"), 0);
    CONTRACT_XML_E = Ini_Int(Concrete(), QStringLiteral("CONTRACT_XML_E"), 0);
    truck_work_plan_exp_tbl = Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("TWP_XML_E"), 0);

    Freq_Activate_Order = Ini_Int(Concrete(), QStringLiteral("Freq_Activate_Orders"), 10);
    Freq_DO_IMP_EXP = Ini_Int(Concrete(), QStringLiteral("Freq_do_Import_export"), 20);
    Freq_do_shd = Ini_Int(Concrete(), QStringLiteral("Freq_do_Shd"), 10);
    Freq_Do_Check_Comm = Ini_Int(Concrete(), QStringLiteral("Freq_Check_Comm"), 25);
    Freq_General = Ini_Int(Concrete(), QStringLiteral("Freq_General"), 100);
    No_comm_msg_type = Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("NO_COMM_MSG_TYPE"), 0);
    AddAllSitesRelation = First_Letter_Is_T(Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("ADD_ALL_SITES_RELATION")));

    counter_Activate_Order = 0;
    counter_DO_IMP_EXP = 0;
    counter_Do_Check_Comm = 0;
    counter_General = 0;
    Free_List_Objects_Safe(Lst_Comm_Plants);
    Free_List_Objects_Safe(lst_controlled_dispatchers);

    H_Last_Cycle = Str_To_Float_Def(Get_Ini(Concrete(), QStringLiteral("H_Last_Cycle")), 0);

    // A service always gets 1, whatever the INI says; the key counts only on the desktop.
    Value_Err_Msg_Mode =
        run_as_service ? 1 : Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("VALUE_ERR_MSG_MODE"), 0);

    Allready_After_Create = true;
    // Comes after Comm_Dir has been read, because the plant list is chosen by the folders found
    // under it. Without an open connection both lists stay empty here.
    if (Main_Db_Object && Main_Db_Object->Connections_are_open) Get_active_plants_dispatchers();

    w_dog_counter = 0;
    Log_srv(QStringLiteral("InitializeForm ") + Version_Text);

    // A client of an earlier initialisation goes first, so that none is left when tracking is now
    // off or the jobs run elsewhere.
    truck_trk_client.reset();
    // Returns before Loop_Armed is set and before the mail hook, so with the jobs off neither the
    // loop nor the mail jobs are started here.
    if (Jobs_Off) {
        Timer1.start();  // the clock only
        return;
    }
    // Only mode 2 uses the client. While the loop is held the client is created all the same, but
    // its timer is not started.
    if (Truck_Tracking_Mode == 2) {
        truck_trk_client = Make_Truck_Client(this);
        if (truck_trk_client && !Loop_Held) Truck_tracking_timer.start();
    }

    // Set even when the loop is held, and before the mail hook: once it is true, a failure in the
    // hook no longer makes ShowmeTimerTimer end the service process.
    Loop_Armed = true;
    if (!Loop_Held) {
        Timer_General.start();
        Timer1.start();
    }

    Run_Mail_Start_Hook(*this);
}

void TFrm_Wolk_Main::Get_active_plants_dispatchers()
{
    // Both lists are rebuilt from nothing, so pointers taken from them earlier are no longer valid
    // after this call.
    Free_List_Objects_Safe(Lst_Comm_Plants);
    Free_List_Objects_Safe(lst_controlled_dispatchers);

    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral(" Select * from ZU_BR_PL  WHERE B_P_IS_COMPANY='F'"));
    q.Open();
    // Counts the rows of the query, before the folder test below, so the number can be higher than
    // that of the plants listed.
    Log_srv(QStringLiteral("there are ") + QString::number(q.RecordCount()) + QStringLiteral(" plants"),
            QStringLiteral("WOLK"));
    const QString general_list = Get_Ini(QStringLiteral("CONCRETE"), QStringLiteral("WOLK_USER_LIST"));
    for (q.First(); !q.Eof(); q.Next()) {
        const int num = q.FieldByName(QStringLiteral("B_P_NUM")).AsInteger();
        // A plant takes part only when its folder exists: plant 7 needs P7 under Comm_Dir. A
        // folder added later is noticed when this method runs again.
        if (!Directory_Exists(Comm_Dir + QStringLiteral("\\P") + QString::number(num))) continue;
        auto plant = std::make_unique<TObj_Plant>();
        plant->company = q.FieldByName(QStringLiteral("B_P_COMPANY_CODE")).AsInteger();
        plant->plant = num;
        plant->Plant_desc = q.FieldSTRByName(QStringLiteral("B_P_NAME")).GetAsString();
        plant->comm_Status = false;
        plant->Zone = q.FieldByName(QStringLiteral("B_P_ZONE")).AsInteger();
        plant->local_dispatcher = 0;
        // Dates count in days, so this is the same time yesterday.
        plant->Last_message_created = Now() - 1;
        plant->Last_time_no_comm_with_plant = Now();
        // "*" means not set and counts as empty. General "A,B" with plant list "C" gives "A,B,C";
        // when only one is set it is taken alone, without a stray comma.
        QString plant_list = Get_Ini(QStringLiteral("CONCRETE"), QStringLiteral("WOLK_USER_LIST_P") + QString::number(num));
        QString general = general_list;
        if (plant_list == QLatin1String("*")) plant_list.clear();
        if (general == QLatin1String("*")) general.clear();
        if (!general.isEmpty() && !plant_list.isEmpty()) plant->User_list = general + ',' + plant_list;
        else plant->User_list = general.isEmpty() ? plant_list : general;
        // The key is the plant number as text; the dispatcher loop below searches by it, so the
        // plants have to be complete before that loop starts.
        Lst_Comm_Plants.Add(QString::number(num), std::move(plant));
    }

    TDRXQVQuery d;
    d.SQL.SetText(QStringLiteral("select LINEID,DESCRIPTION from ZUVALUES where TABLEID = 3208 and LINEID > 0"));
    d.Open();
    for (d.First(); !d.Eof(); d.Next()) {
        const int line = d.FieldByName(QStringLiteral("LINEID")).AsInteger();
        auto disp = std::make_unique<TObj_Dispatcher>();
        disp->Dispatcher = line;
        disp->Disp_name = d.FieldSTRByName(QStringLiteral("DESCRIPTION")).GetAsString();
        Get_Int_Fld(3208, line, QStringLiteral("PLANT"), disp->plant);
        Get_Int_Fld(3208, line, QStringLiteral("ZONE"), disp->Zone);
        // True for a dispatcher without a plant, and for one whose plant was not listed above.
        // With only plant 7 listed, a dispatcher of plant 7 gets false and one of plant 8 gets
        // true; erTimer handles only those with true.
        disp->on_central_db = disp->plant == 0 || Lst_Comm_Plants.Index_Of(QString::number(disp->plant)) < 0;
        lst_controlled_dispatchers.Add(QString::number(line), std::move(disp));
    }
}

void TFrm_Wolk_Main::Log_To_List(TLog_List& list, const QString& text, const QString& category)
{
    // A service keeps no lines in memory. On the desktop the oldest lines go first: at 150 one is
    // deleted, so the new line makes it 150 again, and it is then selected as the last.
    if (!run_as_service) {
        while (list.Count() >= Max_Log_List_Lines) list.Delete_First();
        list.Add(Log_Time_Text(Now()) + ':' + text);
        list.Set_Item_Index(list.Count() - 1);
    }
    // Outside the condition, so the log file gets the line in both modes, without the time prefix
    // that the list shows.
    Write_Log(text, category);
}

void TFrm_Wolk_Main::Log_System(const QString& text, const QString& category)
{
    Log_To_List(lbx_system_log, text, category);
}

void TFrm_Wolk_Main::Log_srv(const QString& text, const QString& category)
{
    Log_To_List(lbx_console, text, category);
}

void TFrm_Wolk_Main::Log_Srv_Detailed(const QString& text, const QString& category)
{
    Log_To_List(lbx_console_detailed, text, category);
}

void TFrm_Wolk_Main::erTimer()
{
    // The member is held as a plain QObject. The cast gives null both when there is no client and
    // when it is of another type, and the tick then does nothing.
    auto* client = dynamic_cast<TTrck_Client*>(truck_trk_client.get());
    if (!client) return;
    for (int i = 0; i < lst_controlled_dispatchers.Count(); ++i) {
        const TObj_Dispatcher* d = lst_controlled_dispatchers.Object(i);
        if (d && d->on_central_db) Tracking_Dispatcher_Oper(d->Dispatcher, *client);
    }
    // Runs once per tick, after the dispatchers have been handled, and not once for each of them.
    Tracking_Commands_Oper(*client);
}

void TFrm_Wolk_Main::TimerLaunchCalcTimer()
{
    Daily_Report_Timer_Tick(*this);
}
