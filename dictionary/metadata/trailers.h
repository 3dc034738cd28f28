#pragma once

// Object trailer records (ZU_TRLR_DATA): extra data of an object whose fields are packed into
// RECORD_DATA by the detail kind of the record type. The data side of the trailer windows:
// reading and writing records, the record list query and the save decision.

#include "dictionary/metadata/grid_plan.h"
#include "foundation/db/query.h"

#include <QObject>
#include <QString>

#include <memory>

// What the trailer windows are opened for.
class TParams {
public:
    int ObjectBRANCH = 0;
    int ObjectCode = 0;
    int OBJECTTYPE = 0;
    int DATATYPE = 0;        // record type
    int DATAInputTYPED = 0;  // detail kind of the record type
    int DATAInputTYPEG = 0;  // grid kind of the record type
    int Tbl_View_ID = 0;     // table definition whose language direction the editing window applies
    QString Single;          // "T": one record per object
};

// Writes trailer records. A record is addressed by its five key columns; updates and deletes
// also require RECORD_DATA to still hold the text that was read. Every value is bound; texts
// are written without trailing blanks. Database errors raise EDb_Error.
class TDm_Trailers : public QObject {
    Q_OBJECT
public:
    // Opens TblTrlrDATA (Dm_TrailersCreate).
    explicit TDm_Trailers(QObject* owner = nullptr);

    TDRXQVTable TblTrlrDATA;  // ZU_TRLR_DATA

    // Opens TblTrlrDATA; a failure is shown as "Error on Load VORNDB:" + its text.
    void Dm_TrailersCreate();

    void InsertToTrlr(int branch, int code, int object_type, int record_type, int record_id, const QString& data);
    // Sets RECORD_DATA and RECORD_ID of the record with the old id and old data. False when no
    // record matched (changed or deleted meanwhile): nothing is written and one general-log
    // line names the key.
    bool UpdateTrlr(int branch, int code, int object_type, int record_type, int old_id, int new_id,
                    const QString& old_data, const QString& new_data);
    // Deletes the record with that id and data; false and the log line as UpdateTrlr.
    bool DeleteTrlr(int branch, int code, int object_type, int record_type, int id, const QString& data);
    // TblTrlrDATA refreshed and positioned on the key; true when found and its RECORD_DATA
    // (without trailing blanks) equals the data.
    bool FindTheRecord(int branch, int code, int object_type, int record_type, int id, const QString& data);
    // Writes all six columns into the current TblTrlrDATA row (a new row when it is empty) and
    // posts it.
    void SetRecordParams(int branch, int code, int object_type, int record_type, int id, const QString& data);
};

// The records of one object and record type, with the trailer fields unpacked.
class TDm_QryTrlr : public QObject {
    Q_OBJECT
public:
    explicit TDm_QryTrlr(QObject* owner = nullptr);
    ~TDm_QryTrlr() override;

    TDRXQVQuery QryTrlr;              // OnCalcFields = QryTrlrCalcFields
    std::unique_ptr<TParams> params;  // set by SetParams

    void SetParams(int branch, int code, int object_type, int record_type, int detail_kind, int grid_kind,
                   int view_id, const QString& single);
    // Reopens QryTrlr on the records of params (raises EDrxError without params).
    void FindTrailers();
    // Fills the calculated fields of the current record from RECORD_DATA by the field
    // definitions loaded in dm_Kind->QryKnFld (moves its cursor); the description of a type-7
    // or type-24 code goes to the field named by SELECTFIELDNAME.
    void QryTrlrCalcFields(TDRXQVQuery& data_set);
    // The record list: the grid kind loaded into dm_Kind, QryTrlr's declared fields replaced
    // by the plan's, QryTrlr reopened on the records; the plan for the grid.
    TGrid_Plan Prepare_Trailer_List(int grid_kind);
};

// The record being edited: its id and its packed text as read, without trailing blanks (0 and
// empty for a new record).
extern int Cur_Trlr_Record_Id;
extern QString Cur_Trlr_Record_Data;

// The start of the trailer windows of one record type.
struct TTrailer_Data_Start {
    std::unique_ptr<TDm_QryTrlr> Qry_Trlr;  // params set, QryTrlr open on the records
    bool Single = false;                    // one record per object: edit it; else list them
};

// Creates the query module with its params and finds the records; Cur_Trlr_Record_Id becomes
// the first record's RECORD_ID (0 without one) and, for a single-record type ("T"),
// Cur_Trlr_Record_Data its RECORD_DATA without trailing blanks (empty without one).
TTrailer_Data_Start Prepare_Trailer_Data(int branch, int code, int object_type, int record_type, int detail_kind,
                                         int grid_kind, int view_id, const QString& single);

// How the editing window saves: a new record when no data was read, else an update of the
// record as read.
enum class TTrlr_Save_Action { Insert, Update };
struct TTrlr_Save_Choice {
    TTrlr_Save_Action Action = TTrlr_Save_Action::Insert;
    int Old_Id = 0;    // update: the record as read
    QString Old_Data;
};
TTrlr_Save_Choice Choose_Trailer_Save(int cur_record_id, const QString& cur_record_data);

// Saves the new data under the typed record id for the params' key, from Cur_Trlr_Record_Id
// and Cur_Trlr_Record_Data; whether a row was written (false: the record was changed
// meanwhile). Database errors raise.
bool Save_Trailer_Record(TDm_Trailers& trailers, const TParams& params, int record_id, const QString& new_data);
// The same from the record a window holds (its id and its data as read).
bool Save_Trailer_Record(TDm_Trailers& trailers, const TParams& params, int cur_record_id,
                         const QString& cur_record_data, int record_id, const QString& new_data);
