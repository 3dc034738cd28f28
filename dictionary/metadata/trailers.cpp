/*
 * Reads, lists and saves the trailer records of an object. An editing window starts with
 * Prepare_Trailer_Data, which opens the records and remembers the first one in two globals; saving
 * later chooses between insert and update from what was remembered. Updates and deletes match the
 * old text as well as the key, so a record that changed in between is left alone and the caller
 * gets false. The record list takes another path: Prepare_Trailer_List loads the grid kind into
 * the shared dm_Kind, declares the plan's fields and only then opens the records, whose calculated
 * fields are unpacked by the definitions loaded there.
 */
#include "dictionary/metadata/trailers.h"

#include "dictionary/metadata/packed_calc_fields.h"

#include "foundation/db/db_error.h"
#include "foundation/db/duplicate_key.h"
#include "foundation/db/main_db_object.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

// One pair for the whole program, replaced by each Prepare_Trailer_Data call. A window that keeps
// its own id and text passes them to the longer Save_Trailer_Record instead.
int Cur_Trlr_Record_Id = 0;
QString Cur_Trlr_Record_Data;

namespace {

// RECORD_ID is left out because the update and the delete name that parameter differently. The
// leading blank matters, since the text is appended directly to a statement.
const QString Trlr_Key_Where = u" where OBJECT_BRANCH = :ObjectBRANCH and OBJECT_CODE = :ObjectCode"
                               " and OBJECT_TYPE_9001 = :OBJECTTYPE and RECORD_TYPE = :DATATYPE"_s;
// The stored text as read: SQLite keeps CHAR padding, SQL Server ignores it; NULL reads as empty.
const QString Trlr_Data_Matches = u" and COALESCE(RTRIM(RECORD_DATA), '') = COALESCE(:OldDATA, '')"_s;

// The four parameter names are shared by Trlr_Key_Where and the insert statement, so a rename has
// to be made in all three places.
void Bind_Key(TDRXQVQuery& q, int branch, int code, int object_type, int record_type)
{
    q.ParamByName(u"ObjectBRANCH"_s).SetAsInteger(branch);
    q.ParamByName(u"ObjectCode"_s).SetAsInteger(code);
    q.ParamByName(u"OBJECTTYPE"_s).SetAsInteger(object_type);
    q.ParamByName(u"DATATYPE"_s).SetAsInteger(record_type);
}

QString Key_Text(int branch, int code, int object_type, int record_type, int id)
{
    return u"OBJECT_BRANCH="_s + QString::number(branch) + u" OBJECT_CODE="_s + QString::number(code)
           + u" OBJECT_TYPE_9001="_s + QString::number(object_type) + u" RECORD_TYPE="_s + QString::number(record_type)
           + u" RECORD_ID="_s + QString::number(id);
}

}  // namespace

// ---- TDm_Trailers ----

TDm_Trailers::TDm_Trailers(QObject* owner) : QObject(owner)
{
    // The table name has to be set before Dm_TrailersCreate, which opens the table.
    TblTrlrDATA.Name = u"TblTrlrDATA"_s;
    TblTrlrDATA.TableName = u"ZU_TRLR_DATA"_s;
    Dm_TrailersCreate();
}

void TDm_Trailers::Dm_TrailersCreate()
{
    // A failed open does not leave the constructor, so the object can exist with its table closed.
    // Insert, update and delete run on queries of their own and do not use this table.
    try {
        TblTrlrDATA.Open();
    } catch (const std::exception& e) {
        Show_Or_Log_Msg(u"Error on Load VORNDB:"_s + QString::fromUtf8(e.what()));
    }
}

void TDm_Trailers::InsertToTrlr(int branch, int code, int object_type, int record_type, int record_id,
                                const QString& data)
{
    // Errors are not caught here: Save_Trailer_Record needs the exception to recognise a duplicate
    // key.
    TDRXQVQuery q;
    q.Name = u"InsertToTrlr"_s;
    q.SQL.SetText(u"insert into ZU_TRLR_DATA (OBJECT_BRANCH, OBJECT_CODE, OBJECT_TYPE_9001, RECORD_TYPE, RECORD_ID,"
                  " RECORD_DATA) values (:ObjectBRANCH, :ObjectCode, :OBJECTTYPE, :DATATYPE, :NewRecordID, :DATA)"_s);
    Bind_Key(q, branch, code, object_type, record_type);
    q.ParamByName(u"NewRecordID"_s).SetAsInteger(record_id);
    q.ParamByName(u"DATA"_s).SetAsString(data);
    q.ExecSQL();
}

bool TDm_Trailers::UpdateTrlr(int branch, int code, int object_type, int record_type, int old_id, int new_id,
                              const QString& old_data, const QString& new_data)
{
    TDRXQVQuery q;
    q.Name = u"UpdateTrlr"_s;
    // Old and new id are separate parameters, so a save can also renumber the record: with old id
    // 3 and new id 5 the condition looks for 3 and the assignment writes 5.
    q.SQL.SetText(u"update ZU_TRLR_DATA set RECORD_DATA = :DATA, RECORD_ID = :NewRecordID"_s + Trlr_Key_Where
                  + u" and RECORD_ID = :OldRecordID"_s + Trlr_Data_Matches);
    q.ParamByName(u"DATA"_s).SetAsString(new_data);
    q.ParamByName(u"NewRecordID"_s).SetAsInteger(new_id);
    Bind_Key(q, branch, code, object_type, record_type);
    q.ParamByName(u"OldRecordID"_s).SetAsInteger(old_id);
    // Both sides of the comparison turn NULL into an empty text, so an empty old text also matches
    // a stored NULL, which a plain "=" would not.
    q.ParamByName(u"OldDATA"_s).SetAsString(old_data);
    // No matching row is an ordinary result, not a database error, so it is told by the row count
    // and returned as false.
    if (q.ExecSQL() > 0) return true;
    Write_Log(u"Trailer record not updated, it was changed by another user: "_s
              + Key_Text(branch, code, object_type, record_type, old_id));
    return false;
}

bool TDm_Trailers::DeleteTrlr(int branch, int code, int object_type, int record_type, int id, const QString& data)
{
    TDRXQVQuery q;
    q.Name = u"DeleteTrlr"_s;
    // The same text condition as in UpdateTrlr: a record that was edited after it was read is not
    // deleted.
    q.SQL.SetText(u"delete from ZU_TRLR_DATA"_s + Trlr_Key_Where + u" and RECORD_ID = :RecordID"_s
                  + Trlr_Data_Matches);
    Bind_Key(q, branch, code, object_type, record_type);
    q.ParamByName(u"RecordID"_s).SetAsInteger(id);
    q.ParamByName(u"OldDATA"_s).SetAsString(data);
    if (q.ExecSQL() > 0) return true;
    Write_Log(u"Trailer record not deleted, it was changed by another user: "_s
              + Key_Text(branch, code, object_type, record_type, id));
    return false;
}

bool TDm_Trailers::FindTheRecord(int branch, int code, int object_type, int record_type, int id,
                                 const QString& data)
{
    // Closing and reopening reads the rows again, so the search also sees records written through
    // the separate queries since the last open.
    TblTrlrDATA.Close();
    TblTrlrDATA.Open();
    TLocate_Options options;
    options.Partial_Key = true;
    if (!TblTrlrDATA.Locate(u"OBJECT_BRANCH;OBJECT_CODE;OBJECT_TYPE_9001;RECORD_TYPE;RECORD_ID"_s,
                            {branch, code, object_type, record_type, id}, options))
        return false;
    // When only the text differs, the result is false but the table stays positioned on the record
    // with that key.
    return TblTrlrDATA.FieldSTRByName(u"RECORD_DATA"_s).GetAsString() == Trim_Right(data);
}

void TDm_Trailers::SetRecordParams(int branch, int code, int object_type, int record_type, int id,
                                   const QString& data)
{
    // Works on the row the table stands on, so the caller positions it first, for example with
    // FindTheRecord. Unlike UpdateTrlr, this does not compare the old text before writing.
    TblTrlrDATA.Edit();
    TblTrlrDATA.FieldByName(u"OBJECT_BRANCH"_s).SetAsInteger(branch);
    TblTrlrDATA.FieldByName(u"OBJECT_CODE"_s).SetAsInteger(code);
    TblTrlrDATA.FieldByName(u"OBJECT_TYPE_9001"_s).SetAsInteger(object_type);
    TblTrlrDATA.FieldByName(u"RECORD_TYPE"_s).SetAsInteger(record_type);
    TblTrlrDATA.FieldByName(u"RECORD_ID"_s).SetAsInteger(id);
    TblTrlrDATA.FieldSTRByName(u"RECORD_DATA"_s).SetAsString(data);
    TblTrlrDATA.Post();
}

// ---- TDm_QryTrlr ----

TDm_QryTrlr::TDm_QryTrlr(QObject* owner) : QObject(owner)
{
    QryTrlr.Name = u"QryTrlr"_s;
    QryTrlr.SQL.Add(u"select * from ZU_TRLR_DATA"_s);
    QryTrlr.OnCalcFields = [this](TDRXQVQuery& q) { QryTrlrCalcFields(q); };
}

TDm_QryTrlr::~TDm_QryTrlr()
{
    // The handler captures this, so it is detached before the query is closed and can't be called
    // on an object being destroyed.
    QryTrlr.OnCalcFields = nullptr;
    QryTrlr.Close();
}

void TDm_QryTrlr::SetParams(int branch, int code, int object_type, int record_type, int detail_kind, int grid_kind,
                            int view_id, const QString& single)
{
    // Replaces the whole parameter object, so a pointer to the earlier one is no longer valid. The
    // open records do not change until FindTrailers is called.
    auto p = std::make_unique<TParams>();
    p->ObjectBRANCH = branch;
    p->ObjectCode = code;
    p->OBJECTTYPE = object_type;
    p->DATATYPE = record_type;
    p->DATAInputTYPED = detail_kind;
    p->DATAInputTYPEG = grid_kind;
    p->Tbl_View_ID = view_id;
    p->Single = single;
    params = std::move(p);
}

void TDm_QryTrlr::FindTrailers()
{
    if (!params) throw EDrxError(u"QryTrlr: the trailer parameters are not set"_s);
    // The query is closed before its text is rebuilt. All four values are ints and are written
    // into the SQL as digits, without parameters.
    QryTrlr.Close();
    QryTrlr.SQL.Clear();
    QryTrlr.SQL.Add(u"select * from ZU_TRLR_DATA"_s);
    QryTrlr.SQL.Add(u"where ZU_TRLR_DATA.OBJECT_BRANCH="_s + QString::number(params->ObjectBRANCH));
    QryTrlr.SQL.Add(u"and ZU_TRLR_DATA.OBJECT_CODE="_s + QString::number(params->ObjectCode));
    QryTrlr.SQL.Add(u"and ZU_TRLR_DATA.OBJECT_TYPE_9001="_s + QString::number(params->OBJECTTYPE));
    QryTrlr.SQL.Add(u"and ZU_TRLR_DATA.RECORD_TYPE="_s + QString::number(params->DATATYPE));
    QryTrlr.Open();
}

void TDm_QryTrlr::QryTrlrCalcFields(TDRXQVQuery& data_set)
{
    // Without the kind module the records can still be read; their calculated fields are just not
    // filled.
    if (!dm_Kind) return;
    Calc_Packed_Fields(data_set, u"RECORD_DATA"_s, dm_Kind->QryKnFld, Trailer_Companion_Name);
}

TGrid_Plan TDm_QryTrlr::Prepare_Trailer_List(int grid_kind)
{
    if (!dm_Kind) throw EDrxError(u"QryTrlr: the kind module does not exist"_s);
    // Has to come first: the plan below and later QryTrlrCalcFields both read the definitions this
    // call loads. Loading another kind into dm_Kind changes how these records are unpacked.
    dm_Kind->ExecQryKind(grid_kind);
    // Without this, a second call with another grid kind would add its fields to those of the
    // first.
    QryTrlr.Clear_Declared_Fields();
    const TGrid_Plan plan = Build_Grid_Plan(Read_Plan_Field_Defs(dm_Kind->QryKnFld), Read_Plan_Kind(dm_Kind->QryKind),
                                            Trailer_List_Plan_Options());
    // The fields have to be declared before FindTrailers opens the query, so that they exist when
    // the rows are calculated.
    Add_Plan_Fields(plan, QryTrlr);
    FindTrailers();
    return plan;
}

// ---- the trailer windows' steps ----

TTrailer_Data_Start Prepare_Trailer_Data(int branch, int code, int object_type, int record_type, int detail_kind,
                                         int grid_kind, int view_id, const QString& single)
{
    TTrailer_Data_Start start;
    start.Qry_Trlr = std::make_unique<TDm_QryTrlr>();
    start.Qry_Trlr->SetParams(branch, code, object_type, record_type, detail_kind, grid_kind, view_id, single);
    start.Qry_Trlr->FindTrailers();
    TDRXQVQuery& q = start.Qry_Trlr->QryTrlr;
    q.First();
    const bool found = !q.IsEmpty();
    // The id is remembered for list types too, but the text only for single-record types; for the
    // others Cur_Trlr_Record_Data keeps its previous value.
    Cur_Trlr_Record_Id = found ? q.FieldByName(u"RECORD_ID"_s).AsInteger() : 0;
    start.Single = single == u"T"_s;
    if (start.Single) Cur_Trlr_Record_Data = found ? q.FieldSTRByName(u"RECORD_DATA"_s).GetAsString() : QString();
    return start;
}

TTrlr_Save_Choice Choose_Trailer_Save(int cur_record_id, const QString& cur_record_data)
{
    // Blanks count as no data, and the default choice is an insert. Id 4 with "AB" gives an update
    // of record 4; id 4 with blanks only gives an insert.
    if (Trim_Right(cur_record_data).isEmpty()) return {};
    return {.Action = TTrlr_Save_Action::Update, .Old_Id = cur_record_id, .Old_Data = cur_record_data};
}

bool Save_Trailer_Record(TDm_Trailers& trailers, const TParams& params, int record_id, const QString& new_data)
{
    return Save_Trailer_Record(trailers, params, Cur_Trlr_Record_Id, Cur_Trlr_Record_Data, record_id, new_data);
}

bool Save_Trailer_Record(TDm_Trailers& trailers, const TParams& params, int cur_record_id,
                         const QString& cur_record_data, int record_id, const QString& new_data)
{
    const TTrlr_Save_Choice choice = Choose_Trailer_Save(cur_record_id, cur_record_data);
    if (choice.Action == TTrlr_Save_Action::Insert) {
        try {
            trailers.InsertToTrlr(params.ObjectBRANCH, params.ObjectCode, params.OBJECTTYPE, params.DATATYPE,
                                  record_id, new_data);
            return true;
        } catch (const EDb_Error& e) {
            // A stored record whose data is blank reads as no data: its save is an update of that
            // record, not a second one under its key.
            const TDb_Product product = Main_Db_Object ? Main_Db_Object->Product() : TDb_Product::Sqlite;
            // Only a duplicate under the unchanged id is taken as the blank record that was read.
            // With current id 3, a typed 3 goes on to the update below, while a typed 5 that
            // already exists raises the error to the caller.
            if (record_id != cur_record_id || !Is_Duplicate_Key(e, product)) throw;
        }
        // Reached only after such a duplicate. The empty old text lets the update match only while
        // the stored text is still blank; if someone has filled the record meanwhile, it is kept
        // and the result is false.
        return trailers.UpdateTrlr(params.ObjectBRANCH, params.ObjectCode, params.OBJECTTYPE, params.DATATYPE,
                                   cur_record_id, record_id, QString(), new_data);
    }
    return trailers.UpdateTrlr(params.ObjectBRANCH, params.ObjectCode, params.OBJECTTYPE, params.DATATYPE,
                               choice.Old_Id, record_id, choice.Old_Data, new_data);
}
