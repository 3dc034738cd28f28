#pragma once

#include "foundation/db/query.h"
#include "foundation/util/date_time.h"

#include <QObject>

// Automatic additions, period definitions and their time frames, read whole when the module
// opens its queries (rows added later are seen after a reopen).
class TDm_additions : public QObject {
    Q_OBJECT
public:
    explicit TDm_additions(QObject* owner = nullptr);  // runs Dm_additionsCreate
    ~TDm_additions() override;                         // runs Dm_additionsDestroy

    TDRXQVQuery Qry_auto_add;     // ZU_AUTO_ADDITIONS
    TDRXQVQuery Qry_periods;      // ZU_PERIOD_DEF
    TDRXQVQuery Qry_time_frames;  // ZU_TIME_FRAMES
    TDRXQVQuery qry_plants;       // ZU_BR_PL

    // The persistent fields, bound while their query is open.
    TField* qry_plantsB_P_NUM = nullptr;
    TField* qry_plantsB_P_PERIOD_DEF_ID = nullptr;
    TField* qry_plantsB_P_ZONE = nullptr;

    TField* Qry_auto_addAAD_ADDITION_CODE = nullptr;
    TField* Qry_auto_addAAD_FROM_PLANT = nullptr;
    TField* Qry_auto_addAAD_TO_PLANT = nullptr;
    TField* Qry_auto_addAAD_FROM_ZONE = nullptr;
    TField* Qry_auto_addAAD_TO_ZONE = nullptr;
    TField* Qry_auto_addAAD_PERIOD_ID = nullptr;
    TField* Qry_auto_addAAD_ADDITION_QNT = nullptr;
    TField* Qry_auto_addAAD_ADDITION_DESC = nullptr;

    TField* Qry_periodsPRD_ID = nullptr;
    TField* Qry_periodsPRD_DESCRIPTION = nullptr;

    TField* Qry_time_framesTFD_PRD_ID = nullptr;
    TField* Qry_time_framesTFD_ID = nullptr;
    TField* Qry_time_framesTFD_DESCRIPTION = nullptr;
    TField* Qry_time_framesTFD_STRAT_MONTH = nullptr;
    TField* Qry_time_framesTFD_END_MONTH = nullptr;
    TField* Qry_time_framesTFD_START_DAY = nullptr;
    TField* Qry_time_framesTFD_END_DAY = nullptr;
    TField* Qry_time_framesTFD_START_TIME = nullptr;
    TField* Qry_time_framesTFD_END_TIME = nullptr;
    TField* Qry_time_framesTFD_START_PERIOD = nullptr;
    TField* Qry_time_framesTFD_END_PERIOD = nullptr;
    TField* Qry_time_framesTFD_SUN_ACTIVE = nullptr;
    TField* Qry_time_framesTFD_MON_ACTIVE = nullptr;
    TField* Qry_time_framesTFD_TUE_ACTIVE = nullptr;
    TField* Qry_time_framesTFD_WED_ACTIVE = nullptr;
    TField* Qry_time_framesTFD_THU_ACTIVE = nullptr;
    TField* Qry_time_framesTFD_FRI_ACTIVE = nullptr;
    TField* Qry_time_framesTFD_SAT_ACTIVE = nullptr;
    TField* Qry_time_framesTFD_PERIOD_CODE = nullptr;

    bool created_OK = false;        // the queries were opened; false: every answer is -1
    bool db_connection_ok = false;  // the last probe succeeded

    void Dm_additionsCreate();
    void Dm_additionsDestroy();

    // Probes the connection and reopens the queries after a failed probe.
    void fix_connection();

    // -1 not available; 0 no frame of the definition contains the moment; else the first
    // frame's TFD_PERIOD_CODE + 1.
    int get_time_frame(int period_def, TDateTime at);
    // The same for the plant's period definition; -1 also when the plant has none.
    int get_time_frame_for_plant(int& plant, TDateTime& at);
    // -1 not available; 0 the addition does not apply; else its quantity. A zone below 0 is
    // looked up from the plant and written back.
    double get_addition_qnt(int& plant, int& zone, int& addition_code, TDateTime& at);

private:
    void Open_Query(TDRXQVQuery& q);
    void Close_Query(TDRXQVQuery& q);
    void Bind_Fields(TDRXQVQuery& q, bool open);
};

// The process-wide module; nullptr until first use.
extern TDm_additions* Dm_additions;

// The module, created when the global is empty (owned by the application, or for the process
// when there is none).
TDm_additions& Create_Dm_additions();
// Frees the module (tests; the next use creates it anew).
void Free_Dm_additions();
