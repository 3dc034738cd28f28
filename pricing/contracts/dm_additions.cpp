/*
 * Answers which time frame of a period definition contains a given moment, and what quantity an
 * automatic addition gives for a plant, zone and moment. The constructor opens four table queries
 * and binds their columns to field pointers, which the lookups then read from the buffered rows.
 * Before reading, a lookup calls fix_connection, which may close and reopen queries and so replace
 * those pointers. Two flags steer this: db_connection_ok asks for a reopen, while created_OK
 * turned false makes the lookups answer -1. Create_Dm_additions and Free_Dm_additions manage the
 * shared instance behind the global pointer.
 */
#include "dm_additions.h"

#include "foundation/db/db_error.h"
#include "foundation/log/log_files.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

// Does not own the module: the application object or Process_Owned does. The destructor clears it,
// so it does not dangle when the application deletes the module.
TDm_additions* Dm_additions = nullptr;

namespace {

constexpr int Log_Code = 9995;

// Holds the module when no application exists to own it.
std::unique_ptr<TDm_additions> Process_Owned;

// Pairs a pointer-to-member with its column name, so Bind_Fields can set or clear a whole group of
// fields in one loop.
struct TField_Binding {
    TField* TDm_additions::*member;
    const char* column;
};

// A field added to the class also needs a row in its query's list; without one its pointer stays
// null even while the query is open.
const TField_Binding Plant_Fields[] = {
    {&TDm_additions::qry_plantsB_P_NUM, "B_P_NUM"},
    {&TDm_additions::qry_plantsB_P_PERIOD_DEF_ID, "B_P_PERIOD_DEF_ID"},
    {&TDm_additions::qry_plantsB_P_ZONE, "B_P_ZONE"},
};

const TField_Binding Auto_Add_Fields[] = {
    {&TDm_additions::Qry_auto_addAAD_ADDITION_CODE, "AAD_ADDITION_CODE"},
    {&TDm_additions::Qry_auto_addAAD_FROM_PLANT, "AAD_FROM_PLANT"},
    {&TDm_additions::Qry_auto_addAAD_TO_PLANT, "AAD_TO_PLANT"},
    {&TDm_additions::Qry_auto_addAAD_FROM_ZONE, "AAD_FROM_ZONE"},
    {&TDm_additions::Qry_auto_addAAD_TO_ZONE, "AAD_TO_ZONE"},
    {&TDm_additions::Qry_auto_addAAD_PERIOD_ID, "AAD_PERIOD_ID"},
    {&TDm_additions::Qry_auto_addAAD_ADDITION_QNT, "AAD_ADDITION_QNT"},
    {&TDm_additions::Qry_auto_addAAD_ADDITION_DESC, "AAD_ADDITION_DESC"},
};

const TField_Binding Period_Fields[] = {
    {&TDm_additions::Qry_periodsPRD_ID, "PRD_ID"},
    {&TDm_additions::Qry_periodsPRD_DESCRIPTION, "PRD_DESCRIPTION"},
};

const TField_Binding Time_Frame_Fields[] = {
    {&TDm_additions::Qry_time_framesTFD_PRD_ID, "TFD_PRD_ID"},
    {&TDm_additions::Qry_time_framesTFD_ID, "TFD_ID"},
    {&TDm_additions::Qry_time_framesTFD_DESCRIPTION, "TFD_DESCRIPTION"},
    {&TDm_additions::Qry_time_framesTFD_STRAT_MONTH, "TFD_STRAT_MONTH"},
    {&TDm_additions::Qry_time_framesTFD_END_MONTH, "TFD_END_MONTH"},
    {&TDm_additions::Qry_time_framesTFD_START_DAY, "TFD_START_DAY"},
    {&TDm_additions::Qry_time_framesTFD_END_DAY, "TFD_END_DAY"},
    {&TDm_additions::Qry_time_framesTFD_START_TIME, "TFD_START_TIME"},
    {&TDm_additions::Qry_time_framesTFD_END_TIME, "TFD_END_TIME"},
    {&TDm_additions::Qry_time_framesTFD_START_PERIOD, "TFD_START_PERIOD"},
    {&TDm_additions::Qry_time_framesTFD_END_PERIOD, "TFD_END_PERIOD"},
    {&TDm_additions::Qry_time_framesTFD_SUN_ACTIVE, "TFD_SUN_ACTIVE"},
    {&TDm_additions::Qry_time_framesTFD_MON_ACTIVE, "TFD_MON_ACTIVE"},
    {&TDm_additions::Qry_time_framesTFD_TUE_ACTIVE, "TFD_TUE_ACTIVE"},
    {&TDm_additions::Qry_time_framesTFD_WED_ACTIVE, "TFD_WED_ACTIVE"},
    {&TDm_additions::Qry_time_framesTFD_THU_ACTIVE, "TFD_THU_ACTIVE"},
    {&TDm_additions::Qry_time_framesTFD_FRI_ACTIVE, "TFD_FRI_ACTIVE"},
    {&TDm_additions::Qry_time_framesTFD_SAT_ACTIVE, "TFD_SAT_ACTIVE"},
    {&TDm_additions::Qry_time_framesTFD_PERIOD_CODE, "TFD_PERIOD_CODE"},
};

// Trailing blanks are cut first, so a padded "T  " counts as set; a lower-case "t" or an empty
// value does not. The field must be bound, as it is dereferenced unchecked.
bool Flag_Is_T(const TField* f)
{
    return Trim_Right(f->AsString()) == "T"_L1;
}

// Turns a day count into whole milliseconds, so 0.5 becomes 43200000. Rounding lets two doubles
// that differ by a tiny fraction for the same instant compare equal.
qint64 Msecs(TDateTime t)
{
    return std::llround(t * MSecs_Per_Day);
}

}  // namespace

// The SQL texts must be set before Dm_additionsCreate, which opens the queries at once. A failed
// open is logged and does not throw; it shows in created_OK.
TDm_additions::TDm_additions(QObject* owner) : QObject(owner)
{
    Qry_auto_add.Name = u"Qry_auto_add"_s;
    Qry_auto_add.SQL.SetText(u"select * from ZU_AUTO_ADDITIONS"_s);
    Qry_periods.Name = u"Qry_periods"_s;
    Qry_periods.SQL.SetText(u"select * from ZU_PERIOD_DEF"_s);
    Qry_time_frames.Name = u"Qry_time_frames"_s;
    Qry_time_frames.SQL.SetText(u"select * from ZU_TIME_FRAMES"_s);
    qry_plants.Name = u"qry_plants"_s;
    qry_plants.SQL.SetText(u"select * from ZU_BR_PL"_s);
    Dm_additionsCreate();
}

TDm_additions::~TDm_additions()
{
    if (Dm_additions == this) Dm_additions = nullptr;
    // Gives up ownership without deleting, because the object is already being destroyed here and
    // a second delete would follow otherwise.
    if (Process_Owned.get() == this) (void)Process_Owned.release();
    // An exception that leaves a destructor ends the program, so a failing close is just logged.
    try {
        Dm_additionsDestroy();
    } catch (...) {
        Write_Err_Log(u"Failed to close QRY DM additions:"_s + Current_Exception_Log_Text(), Log_Code);
    }
}

// Chooses the list by the address of the query. The last branch takes whatever is not one of the
// first three, so a further query needs a branch of its own before it.
void TDm_additions::Bind_Fields(TDRXQVQuery& q, bool open)
{
    auto bind = [&](const auto& list) {
        for (const TField_Binding& b : list)
            this->*b.member = open ? &q.FieldByName(QString::fromLatin1(b.column)) : nullptr;
    };
    if (&q == &qry_plants) bind(Plant_Fields);
    else if (&q == &Qry_auto_add) bind(Auto_Add_Fields);
    else if (&q == &Qry_periods) bind(Period_Fields);
    else bind(Time_Frame_Fields);
}

// Opens a query that is closed; a missing column fails the open, as a persistent field does.
void TDm_additions::Open_Query(TDRXQVQuery& q)
{
    // An open query keeps its rows and bindings, which lets fix_connection call this for all four
    // and reload just the closed ones.
    if (q.Active()) return;
    q.Open();
    try {
        Bind_Fields(q, true);
    } catch (...) {
        // Clears the pointers bound before the missing column was met and closes the query, then
        // lets the caller record the failure.
        Close_Query(q);
        throw;
    }
}

void TDm_additions::Close_Query(TDRXQVQuery& q)
{
    // The pointers go first, so none is left set if Close throws.
    Bind_Fields(q, false);
    if (q.Active()) q.Close();
}

void TDm_additions::Dm_additionsCreate()
{
    try {
        Open_Query(qry_plants);
        Open_Query(Qry_auto_add);
        Open_Query(Qry_periods);
        Open_Query(Qry_time_frames);
        created_OK = true;
        db_connection_ok = true;
    } catch (...) {
        created_OK = false;
        db_connection_ok = false;
        Write_Err_Log(u"Failed to create DM additions:"_s + Current_Exception_Log_Text(), Log_Code);
    }
}

void TDm_additions::Dm_additionsDestroy()
{
    Close_Query(qry_plants);
    if (created_OK) {
        Close_Query(Qry_auto_add);
        Close_Query(Qry_periods);
        Close_Query(Qry_time_frames);
    }
}

// Works in two stages joined by db_connection_ok: a failed probe clears the flag, and the second
// stage of the same call then reopens. The probe moves qry_plants to its first row, so a plant
// position does not survive a call.
void TDm_additions::fix_connection()
{
    if (!created_OK) return;
    if (db_connection_ok) {
        try {
            qry_plants.First();
            // The rows are buffered, so moving on them alone never meets a lost connection.
            const TDRXCustomConnection* conn = qry_plants.Connection();
            if (!conn || !conn->Connected())
                throw EDb_Error(qry_plants.Name + u": Connection is not open"_s, qry_plants.Name, qry_plants.SQL.Text());
        } catch (...) {
            db_connection_ok = false;
            // Taken here because a failing close below would replace the current exception; the
            // inner handler logs this first cause.
            const QString message = Current_Exception_Log_Text();
            Write_Err_Log(u"Failed to checking DM additions:"_s + message, Log_Code);
            try {
                Close_Query(qry_plants);
                Close_Query(Qry_auto_add);
                Close_Query(Qry_time_frames);
            } catch (...) {
                Write_Err_Log(u"Failed to close QRY DM additions:"_s + message, Log_Code);
            }
        }
    }
    if (!db_connection_ok) {
        try {
            Open_Query(qry_plants);
            Open_Query(Qry_auto_add);
            Open_Query(Qry_periods);
            Open_Query(Qry_time_frames);
            db_connection_ok = true;
        } catch (...) {
            // Stops further attempts: with created_OK false this method returns at once, until
            // Dm_additionsCreate succeeds again.
            created_OK = false;
            Write_Err_Log(u"Failed to fixing DM additions:"_s + Current_Exception_Log_Text(), Log_Code);
        }
    }
}

int TDm_additions::get_time_frame(int period_def, TDateTime at)
{
    if (!created_OK) return -1;
    // Must run before a field pointer is used, since a reopen rebinds them. created_OK is tested
    // again because a failed reopen clears it.
    fix_connection();
    if (!created_OK) return -1;

    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    Decode_Date(at, year, month, day);
    // The minute from the time decoded to whole milliseconds: 22:00:00 kept as a day number
    // is 0.91666.. of a day, whose x 1440 can fall just below 1320 when truncated raw.
    Decode_Time(at, hour, min, sec, msec);
    const int minute = hour * 60 + min;
    const qint64 at_ms = Msecs(at);

    // Built after fix_connection so it holds the current pointers. Sunday comes first, matching a
    // Day_Of_Week of 1, which the subtraction turns into index 0.
    TField* const day_flags[] = {Qry_time_framesTFD_SUN_ACTIVE, Qry_time_framesTFD_MON_ACTIVE,
                                 Qry_time_framesTFD_TUE_ACTIVE, Qry_time_framesTFD_WED_ACTIVE,
                                 Qry_time_framesTFD_THU_ACTIVE, Qry_time_framesTFD_FRI_ACTIVE,
                                 Qry_time_framesTFD_SAT_ACTIVE};
    TField* const day_flag = day_flags[Day_Of_Week(at) - 1];

    Qry_time_frames.SetFiltered(false);
    // Limits the walk to one definition. The filter is still on after the return, so other readers
    // of Qry_time_frames must clear it to see the remaining rows.
    Qry_time_frames.SetFilter(u"TFD_PRD_ID = "_s + QString::number(period_def));
    Qry_time_frames.SetFiltered(true);
    for (Qry_time_frames.First(); !Qry_time_frames.Eof(); Qry_time_frames.Next()) {
        // Month, day and minute are tested separately with both ends included: months 3 to 5 with
        // days 1 to 15 mean the first 15 days in each of those months, not one span.
        if (Qry_time_framesTFD_STRAT_MONTH->AsInteger() > month || month > Qry_time_framesTFD_END_MONTH->AsInteger())
            continue;
        if (Qry_time_framesTFD_START_DAY->AsInteger() > day || day > Qry_time_framesTFD_END_DAY->AsInteger())
            continue;
        if (Qry_time_framesTFD_START_TIME->AsInteger() > minute || minute > Qry_time_framesTFD_END_TIME->AsInteger())
            continue;
        // Full date-times, to the millisecond; an empty end of period is day 0.
        if (Msecs(Qry_time_framesTFD_START_PERIOD->AsDateTime()) > at_ms ||
            at_ms > Msecs(Qry_time_framesTFD_END_PERIOD->AsDateTime()))
            continue;
        if (!Flag_Is_T(day_flag)) continue;
        // The added 1 keeps a stored code of 0 apart from the 0 that means no frame: code 0 gives
        // 1, code 2 gives 3.
        return Qry_time_framesTFD_PERIOD_CODE->AsInteger() + 1;
    }
    return 0;
}

int TDm_additions::get_time_frame_for_plant(int& plant, TDateTime& at)
{
    if (!created_OK) return -1;
    fix_connection();
    if (!created_OK) return -1;

    int period_def = 0;
    // Saves the search when the cursor already stands on the plant; Locate moves it otherwise.
    if (!qry_plants.IsEmpty() && !qry_plants.Eof() && qry_plantsB_P_NUM->AsInteger() == plant)
        period_def = qry_plantsB_P_PERIOD_DEF_ID->AsInteger();
    else if (qry_plants.Locate(u"B_P_NUM"_s, {plant}))
        period_def = qry_plantsB_P_PERIOD_DEF_ID->AsInteger();
    if (period_def > 0) return get_time_frame(period_def, at);
    return -1;
}

double TDm_additions::get_addition_qnt(int& plant, int& zone, int& addition_code, TDateTime& at)
{
    if (!created_OK) return -1;
    fix_connection();
    if (!created_OK) return -1;

    // The caller's variable is overwritten, so a later call with it skips this lookup. An unknown
    // plant gives zone 0, which is then tested like a given zone.
    if (zone < 0) {
        TDRXQVQuery q;
        q.SQL.SetText(u"select B_P_ZONE from ZU_BR_PL where B_P_NUM = :PLANT"_s);
        q.ParamByName(u"PLANT"_s).SetAsInteger(plant);
        q.Open();
        zone = q.IsEmpty() ? 0 : q.FieldByName(u"B_P_ZONE"_s).AsInteger();
    }

    Debug_Show_Query(Qry_auto_add);
    // The row Locate lands on decides alone. Its ranges include both ends: for plants 10 to 20,
    // plant 20 passes and 21 gives 0.
    if (!Qry_auto_add.Locate(u"AAD_ADDITION_CODE"_s, {QString::number(addition_code)})) return 0;
    if (Qry_auto_addAAD_FROM_PLANT->AsInteger() > plant || plant > Qry_auto_addAAD_TO_PLANT->AsInteger()) return 0;
    if (Qry_auto_addAAD_FROM_ZONE->AsInteger() > zone || zone > Qry_auto_addAAD_TO_ZONE->AsInteger()) return 0;
    const int period_id = Qry_auto_addAAD_PERIOD_ID->AsInteger();
    // A period id of 0 or less means no time limit. With one, a -1 from get_time_frame also fails
    // the test and yields 0.
    if (period_id > 0)
        return get_time_frame(period_id, at) > 0 ? Qry_auto_addAAD_ADDITION_QNT->AsFloat() : 0;
    return Qry_auto_addAAD_ADDITION_QNT->AsFloat();
}

// The module is kept even when its queries could not be opened; callers then get -1 until it is
// freed and created anew.
TDm_additions& Create_Dm_additions()
{
    if (!Dm_additions) {
        QCoreApplication* app = QCoreApplication::instance();
        auto* module = new TDm_additions();
        if (app) {
            // The callers run on the job thread; Qt parents an object only in the parent's thread.
            module->moveToThread(app->thread());
            module->setParent(app);
        } else {
            Process_Owned.reset(module);
        }
        Dm_additions = module;
    }
    return *Dm_additions;
}

void Free_Dm_additions()
{
    // Deleting a QObject also removes it from its parent, so the application does not delete it
    // again. Deleting a null pointer does nothing.
    if (Process_Owned) Process_Owned.reset();
    else delete Dm_additions;
    Dm_additions = nullptr;
}
