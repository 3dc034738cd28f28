#pragma once

#include "log_list.h"

#include "foundation/util/date_time.h"
#include "foundation/mail/daily_orders_report.h"
#include "foundation/util/owned_list.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class TDM_DRX;
class TRead_Scope;
class Tdm_Kind;

// One communicating plant.
class TObj_Plant : public TList_Object {
public:
    int company = 0;
    int plant = 0;
    QString Plant_desc;
    bool comm_Status = false;
    int Zone = 0;
    int local_dispatcher = 0;
    TDateTime Last_message_created = 0;
    TDateTime Last_time_no_comm_with_plant = 0;
    QString User_list;
};

// One dispatcher of code table 3208.
class TObj_Dispatcher : public TList_Object {
public:
    int Dispatcher = 0;
    QString Disp_name;
    int plant = 0;
    int Zone = 0;
    bool on_central_db = false;
};

// The server's host object in both modes: timers, settings, plant and dispatcher lists and the
// on-screen log lists. Widgets live in the desktop view, which observes this object.
class TFrm_Wolk_Main : public QObject {
    Q_OBJECT
public:
    explicit TFrm_Wolk_Main(QObject* owner_service = nullptr);
    ~TFrm_Wolk_Main() override;

    // Timers, all disabled when the object is created.
    QTimer ShowmeTimer;           // 15 s, one shot: the initialisation
    QTimer Timer_General;         // main loop
    QTimer Timer1;                // clock and watchdog
    QTimer Truck_tracking_timer;  // truck-tracking client
    QTimer TimerLaunchCalc;       // daily production mail

    // Log lists.
    TLog_List lbx_system_log;        // heartbeat lines
    TLog_List lbx_console;           // server lines
    TLog_List lbx_console_detailed;  // job timing lines
    TLog_List lbx_files_to_import;
    TLog_List lbx_broadcast;

    // What the desktop view shows besides the lists.
    QString Caption = QStringLiteral("QV App Server HO");
    int Width = 1170;
    int Height = 635;
    int Top = 0;
    int Left = 0;
    QString txt_comm_dir;
    QString lbl_file_name;
    QString Status_Panels[4];   // company text, date, time, version text
    QString Edit1;
    void Set_Status_Panel(int index, const QString& text);
    void Set_Edit1(const QString& text);
    void Set_Txt_Comm_Dir(const QString& text);

    // Settings and state.
    bool Db_Is_OK = false;
    TDateTime H_Last_Cycle = 0;
    TDateTime Run_Every_3sec_LastRun = 0;
    int WOLK_BATCH_OPERATION = -1;
    TOwned_String_List<TObj_Plant> Lst_Comm_Plants;
    TOwned_String_List<TObj_Dispatcher> lst_controlled_dispatchers;
    QString Comm_Dir;
    QString broadcast_Directory;
    bool Allready_After_Create = false;
    int Order_XML_E_long = 0;
    int Order_XML_E_short = 0;
    int SDT_XML_E = 0;
    int SD_XML_E = 0;
    int SD_XML_I = 0;
    int truck_work_plan_exp_tbl = 0;
    int Cust_XML_E = 0;
    int site_xml_e = 0;
    int CONTRACT_XML_E = 0;
    int comm_req_xnl_e = 0;
    bool Global_In_Timer = false;
    bool Cycle_Running = false;  // the cycle's own running mark
    int Freq_do_shd = 10;
    int Freq_Activate_Order = 10;
    int Freq_DO_IMP_EXP = 20;
    int Freq_Do_Check_Comm = 25;
    int Freq_General = 100;
    int Counter_Do_shd = 0;
    int counter_Activate_Order = 0;
    int counter_DO_IMP_EXP = 0;
    int counter_Do_Check_Comm = 0;
    int counter_General = 0;
    int w_dog_counter = 0;
    bool File_Trace = false;
    bool AddAllSitesRelation = false;
    std::unique_ptr<QObject> truck_trk_client;  // the truck-tracking client, when running
    int No_comm_msg_type = 0;
    int H_Timer = 1000;
    int Truck_Status_On_New_Ticket = 0;

    bool run_as_service = false;
    // Another instance holds the INI's lock and runs the jobs: here the main loop, the watchdog,
    // truck tracking, the mail jobs and the manual job buttons stay off.
    bool Jobs_Off = false;
    void Set_Jobs_Off(const QString& ini_file, const QString& lock_file);
    // Set by the service's pause: the initialisation then leaves the main loop off.
    bool Loop_Held = false;
    // The initialisation has come to the start of the main loop (a continue before it waits).
    bool Loop_Armed = false;
    QObject* QV_WOLK_Service = nullptr;  // the owning service (not owned here)

    // The modules the window owns: the server data module and the kind module.
    std::unique_ptr<TDM_DRX> Dm_Drx_Owned;
    std::unique_ptr<Tdm_Kind> Dm_Kind_Owned;
    std::unique_ptr<QObject> Dm_Values_Owned;
    // The reads of one healthy cycle, from the probe on, in one read transaction that the
    // cycle's first write ends; it goes before the data module that holds its connection.
    std::unique_ptr<TRead_Scope> Cycle_Reads;
    void Create_Data_Modules();       // DM_DRX, dm_Kind, Dm_Values
    void Recreate_Kind_And_Values();  // dm_Kind and Dm_Values anew
    void Free_Dm_Drx();

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();

    void ShowmeTimerTimer();
    void InitializeForm();
    void Get_active_plants_dispatchers();

    void Log_System(const QString& text, const QString& category = QString());
    void Log_srv(const QString& text, const QString& category = QString());
    void Log_Srv_Detailed(const QString& text, const QString& category = QString());

    // Runs one job: logs its start, end and duration; a failure is logged with the job code and
    // gives false.
    bool TryRunProcessSafely(const QString& log_name, const std::function<void()>& operation, int job_code);

    // The blocking jobs 99980 and 99981 once, through the job runner.
    void Run_Blocking_Jobs();

    // The desktop window's manual controls (the view asks the confirmation and shows messages).
    void btn_optimization_processClick(int passes = 100);  // the blocking jobs, passes times
    void SpeedButton2DblClick();  // every counted job in the next healthy cycle
    void SpeedButton3DblClick();  // the work-plan job in the next healthy cycle
    void Button3Click();          // the debug switch
    static QString Debug_Button_Caption();
    void ZU_PIC_BTN1Click();      // Exit: asks the view to close
    // The open buttons: empty when asked for, else the message to show; a failure known only
    // later comes as Open_Failed.
    QString btn_open_comm_dirClick();
    QString btn_open_main_ini_fileClick();
    QString open_qv_logClick();
    QString open_error_logClick();
    QString open_export_logClick();
    QString open_import_logClick();
    QString open_send_file_logClick();

    // Timer handlers.
    void Timer_GeneralTimer();
    void Timer1Timer();
    void erTimer();
    void TimerLaunchCalcTimer();

signals:
    void Shown();
    void View_Changed();  // panels, Edit1, txt_comm_dir, debug caption
    void Close_Requested();
    // An open button's request that failed after it was made (xdg-open's answer): the message.
    void Open_Failed(const QString& message);

private:
    void Log_To_List(TLog_List& list, const QString& text, const QString& category);
    // The two steps of one main-loop cycle: the database check, then the jobs that are due.
    void Heartbeat();
    void Run_Due_Jobs();
    void End_Cycle_Reads();
    bool destroyed_ = false;
};

// The one main window object (owned by the service, or by the desktop entry).
extern TFrm_Wolk_Main* Frm_Wolk_Main;

// Process-wide values of the server.
extern bool Simulation_Mode;
extern int Truck_Tracking_Mode;
extern int Daily_Prod_Mail_Hour;
