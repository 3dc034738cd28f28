#pragma once

// The rules of the trailer windows without widgets: the record types of an object and the
// window's close when it has none, the editing of one record (its number check, the packing
// of its fields and the insert or update) and the record list with its New, Update and Delete.
// Each editing window keeps its own record and field lists.

#include "dictionary/metadata/grid_plan.h"
#include "dictionary/metadata/trailers.h"
#include "dictionary/runtime/info_values.h"
#include "foundation/db/query.h"
#include "foundation/params/dm_kind.h"

#include <QString>

#include <memory>
#include <optional>

// What the trailer windows of one record type are opened for (Open_Trailer_Data's arguments).
struct TTrailer_Open_Request {
    int Branch = 0;
    int Code = 0;
    int Object_Type = 0;
    int Record_Type = 0;  // DATA_TYPE
    int Detail_Kind = 0;  // DATA_INPUT_DEF_CODE_D
    int Grid_Kind = 0;    // DATA_INPUT_DEF_CODE_G
    int View_Id = 0;      // Tbl_View_ID
    QString Single;       // SINGLE_MULTIPLE; "T": one record per object
};

// A trailer record as read: its id and its packed text without trailing blanks (0 and empty
// for a new record).
struct TTrailer_Record {
    int Id = 0;
    QString Data;
    bool Stored = false;  // read from the table (a blank Data is then that record's, not a new one)
};

// The record types of one object: the ZU_OBJ_INPUT_DEF rows of its type with MAIN_CODE 0.
class TTrailer_Types_Presenter {
public:
    TTrailer_Types_Presenter();

    int Obj_TYPE = 0;
    int Obj_BRANCH = 0;
    int Obj_number = 0;
    int Tbl_View_ID = 0;  // passed on to the trailer windows
    bool no_records_found = false;

    TDRXQVQuery Qry_DATA;  // ZU_OBJ_INPUT_DEF, all its columns

    // Type-branch-number, as the window shows the object.
    QString Object_Text() const;
    // Reopens Qry_DATA on the object's record types. Without one: the translated "Data
    // Trailers Are Not Defined For This Object" (Show_Or_Log_Msg) and no_records_found set.
    // Whether there are record types.
    bool Load_Record_Types();
    // The window's timer: 10 ms once no_records_found is set (the window closes at the next
    // tick), else 6000 ms.
    int Timer_Interval() const { return no_records_found ? 10 : 6000; }
    bool Close_On_Tick() const { return no_records_found; }
    // The trailer windows of the current record type; none without a row or for an
    // OBJECT_TYPE_9001 not above 0.
    std::optional<TTrailer_Open_Request> Current_Request() const;
};

// Creates the query module of the request with its params and finds the records; the record
// an editing window starts with is the first one (its data only for a single-record type).
struct TTrailer_Start {
    std::unique_ptr<TDm_QryTrlr> Qry_Trlr;
    bool Single = false;
    TTrailer_Record Record;
};
TTrailer_Start Start_Trailer_Data(const TTrailer_Open_Request& request);

// One trailer record being edited. The record number and the fields are entries of their own
// lists (filled by the panel builders, or by Load_Entries without controls).
class TTrailer_Editor {
public:
    TTrailer_Editor(TDm_QryTrlr* qry_trlr, bool destroy_dm_trlr, const TTrailer_Record& record);
    ~TTrailer_Editor();
    TTrailer_Editor(const TTrailer_Editor&) = delete;
    TTrailer_Editor& operator=(const TTrailer_Editor&) = delete;

    std::unique_ptr<TDm_Trailers> Dm_trailers;
    TDm_QryTrlr* Dm_QryTrlr = nullptr;  // its params say what is edited
    bool Destroy_Dm_Trlr = false;       // the editor owns Dm_QryTrlr
    TTrailer_Record Record;             // the record as read
    std::unique_ptr<TInfo_List> Trlr_Field_Info_List;
    std::unique_ptr<TInfo_List> Trlr_Record_No_List;

    const TParams& Params() const;
    // LANG_DIRECTION of the table definition Tbl_View_ID (empty when there is none).
    QString Lang_Direction() const;
    // Both lists from the detail kind, without controls: the record number and every field
    // with its value unpacked from the record's data. Raises EDrxError without dm_Kind.
    void Load_Entries();

    enum class TSave_Outcome { Saved, Refused, Changed_Meanwhile };
    // The typed record number must pass the integer check and convert as typed (an empty
    // text or blanks after the digits are reported as a conversion error); the fields are
    // packed into a new record, each checked. Then an insert without data read, else an update
    // of the record as read. Refused: a message was shown, nothing written. Changed_Meanwhile:
    // the record no longer held what was read; nothing written, the translated "Record Not
    // Found" shown. Database errors raise.
    TSave_Outcome Save();
    // Frees both lists and their own controls.
    void Free_Lists();

private:
    std::unique_ptr<TDm_QryTrlr> owned_qry_;
};

// The records of one record type.
class TTrailer_List_Presenter {
public:
    explicit TTrailer_List_Presenter(std::unique_ptr<TDm_QryTrlr> qry_trlr);
    ~TTrailer_List_Presenter();
    TTrailer_List_Presenter(const TTrailer_List_Presenter&) = delete;
    TTrailer_List_Presenter& operator=(const TTrailer_List_Presenter&) = delete;

    TDm_QryTrlr& Dm_QryTrlr() const { return *qry_; }
    const TParams& Params() const;

    // The grid kind loaded into dm_Kind, QryTrlr's fields declared by the list plan and the
    // records read; the plan for the grid. The records' fields are computed from the grid
    // kind's definitions whatever kind dm_Kind holds later (an editing window loads its own).
    TGrid_Plan View_Trailers();
    // Reads the records again.
    void Find_Trailers();
    // A new record: number 0, no data.
    static TTrailer_Record New_Record() { return {}; }
    // The current row's record; none without a row.
    std::optional<TTrailer_Record> Current_Record() const;
    // After "Delete The Record?!" answered Yes (the UI port): deletes the current record as
    // read and reads the records again; a record changed meanwhile stays and the translated
    // "Record Not Found" is shown. Whether a record was deleted; nothing without a row.
    bool Delete_Current();

private:
    Tdm_Kind grid_kind_;  // the grid kind's definitions the fields are computed by
    std::unique_ptr<TDm_QryTrlr> qry_;
};
