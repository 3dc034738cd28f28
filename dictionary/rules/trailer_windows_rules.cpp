/*
 * Does the database side of listing, editing and deleting trailer records, with no widgets of its
 * own. A row of the record types becomes an open request, Start_Trailer_Data turns that into a
 * query module and a first record, and the editor or the list then works on the module, whose
 * params say which object and kinds are meant. The id and text of a record as read travel with it
 * and go back on update and delete, so that a record changed meanwhile is reported. Save needs
 * both entry lists filled first, by Load_Entries or by a panel builder.
 */
#include "dictionary/rules/trailer_windows_rules.h"

#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/packed_calc_fields.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

namespace {

void Report_Changed_Meanwhile()
{
    Show_Or_Log_Msg(Translate(u"Record Not Found"_s));
}

// The editor and the list both fetch their params here, so a null module or one without params
// raises EDrxError instead of being dereferenced.
const TParams& Params_Of(const TDm_QryTrlr* qry)
{
    if (!qry || !qry->params) throw EDrxError(u"The trailer parameters are not set"_s);
    return *qry->params;
}

// Used by the editor alone; the list computes its fields from its own grid_kind_.
Tdm_Kind& Kind_Module()
{
    if (!dm_Kind) throw EDrxError(u"The kind module does not exist"_s);
    return *dm_Kind;
}

}  // namespace

// ---- record types ----

TTrailer_Types_Presenter::TTrailer_Types_Presenter()
{
    Qry_DATA.Name = u"Qry_DATA"_s;
}

// Type 3, branch 1 and number 250 read "3-1-250".
QString TTrailer_Types_Presenter::Object_Text() const
{
    return QString::number(Obj_TYPE) + u"-"_s + QString::number(Obj_BRANCH) + u"-"_s + QString::number(Obj_number);
}

bool TTrailer_Types_Presenter::Load_Record_Types()
{
    Qry_DATA.Close();
    // The type is an int, so its digits go into the statement without quoting.
    Qry_DATA.SQL.SetText(u" select * from ZU_OBJ_INPUT_DEF where OBJECT_TYPE_9001="_s + QString::number(Obj_TYPE)
                         + u" and MAIN_CODE=0"_s);
    Qry_DATA.Open();
    if (!Qry_DATA.IsEmpty()) return true;
    Show_Or_Log_Msg(Translate(u"Data Trailers Are Not Defined For This Object"_s));
    no_records_found = true;
    return false;
}

// The type and the kinds come from the current row, while branch, number and view id come from the
// presenter's own fields, which must be set before this is called.
std::optional<TTrailer_Open_Request> TTrailer_Types_Presenter::Current_Request() const
{
    if (!Qry_DATA.Active() || Qry_DATA.IsEmpty()) return std::nullopt;
    const auto i = [this](const QString& name) { return Qry_DATA.FieldByName(name).AsInteger(); };
    if (i(u"OBJECT_TYPE_9001"_s) <= 0) return std::nullopt;
    return TTrailer_Open_Request{
        .Branch = Obj_BRANCH,
        .Code = Obj_number,
        .Object_Type = i(u"OBJECT_TYPE_9001"_s),
        .Record_Type = i(u"DATA_TYPE"_s),
        .Detail_Kind = i(u"DATA_INPUT_DEF_CODE_D"_s),
        .Grid_Kind = i(u"DATA_INPUT_DEF_CODE_G"_s),
        .View_Id = Tbl_View_ID,
        .Single = Trim_Right(Qry_DATA.FieldByName(u"SINGLE_MULTIPLE"_s).AsString()),
    };
}

TTrailer_Start Start_Trailer_Data(const TTrailer_Open_Request& r)
{
    TTrailer_Data_Start data = Prepare_Trailer_Data(r.Branch, r.Code, r.Object_Type, r.Record_Type, r.Detail_Kind,
                                                    r.Grid_Kind, r.View_Id, r.Single);
    TTrailer_Start start;
    start.Single = data.Single;
    // Cur_Trlr_Record_Id and Cur_Trlr_Record_Data are shared state, so they are copied right after
    // Prepare_Trailer_Data and before another window can be prepared.
    start.Record.Id = Cur_Trlr_Record_Id;
    if (data.Single) {
        start.Record.Data = Cur_Trlr_Record_Data;
        // Tells an existing record with blank data from a new one; Save chooses its write by this
        // flag.
        start.Record.Stored = data.Qry_Trlr && !data.Qry_Trlr->QryTrlr.IsEmpty();
    }
    // Moved last, because the test for Stored above still reads through data.Qry_Trlr.
    start.Qry_Trlr = std::move(data.Qry_Trlr);
    return start;
}

// ---- one record ----

TTrailer_Editor::TTrailer_Editor(TDm_QryTrlr* qry_trlr, bool destroy_dm_trlr, const TTrailer_Record& record)
    : Dm_trailers(std::make_unique<TDm_Trailers>()),
      Dm_QryTrlr(qry_trlr),
      Destroy_Dm_Trlr(destroy_dm_trlr),
      Record(record)
{
    // Without ownership the caller must keep the module alive as long as the editor, since Params
    // reads through the raw pointer.
    if (destroy_dm_trlr) owned_qry_.reset(qry_trlr);
}

TTrailer_Editor::~TTrailer_Editor()
{
    Free_Lists();
}

const TParams& TTrailer_Editor::Params() const
{
    return Params_Of(Dm_QryTrlr);
}

QString TTrailer_Editor::Lang_Direction() const
{
    return Trim_Both(Get_Tbl_Lang_Direction(Params().Tbl_View_ID));
}

// Loads the detail kind into the shared dm_Kind, replacing whatever kind it held. Values typed
// into earlier entries are lost, because both lists are rebuilt from Record.
void TTrailer_Editor::Load_Entries()
{
    Free_Lists();
    const int kind = Params().DATAInputTYPED;
    Tdm_Kind& k = Kind_Module();
    k.ExecQryKind(kind);
    Trlr_Record_No_List = std::make_unique<TInfo_List>();
    std::unique_ptr<TInfo> no = Record_No_Info(k.QryKind, kind, Record.Id);
    // Copied before the call: reading no->FIELDNAME among the arguments could come after the
    // pointer has been moved from.
    const QString name = no->FIELDNAME;
    Trlr_Record_No_List->Add(name, std::move(no));
    Trlr_Field_Info_List = std::make_unique<TInfo_List>();
    Add_Kind_Infos(k.QryKnFld, Record.Data, true, *Trlr_Field_Info_List);
}

// Every check and the packing come before the first write, so a Refused outcome leaves the table
// as it was. Record itself is not updated after a successful save and still holds the old id and
// data.
TTrailer_Editor::TSave_Outcome TTrailer_Editor::Save()
{
    // The number list has its one entry at index 0; an editor whose lists were not loaded or were
    // already freed ends in the message below.
    const TInfo* no = Trlr_Record_No_List && Trlr_Record_No_List->Count() > 0 ? Trlr_Record_No_List->Object(0) : nullptr;
    if (!no || !Trlr_Field_Info_List) {
        Show_Or_Log_Msg(u"Info List Not Assigned"_s);
        return TSave_Outcome::Refused;
    }
    const QString number_text = Info_Value_Text(*no);
    if (!Validate_Info_Value(1, number_text)) return TSave_Outcome::Refused;
    // The check passes an empty number and trailing blanks; the number converts as typed.
    int record_id = 0;
    if (!Try_Str_To_Int(number_text, record_id)) {
        Show_Or_Log_Msg(u"'"_s + number_text + u"' is not a valid integer value"_s);
        return TSave_Outcome::Refused;
    }
    QString new_data;
    if (!Pack_Info_Values(new_data, *Trlr_Field_Info_List)) return TSave_Outcome::Refused;
    // Example: stored record 7 with blank data, retyped as 9, goes to UpdateTrlr with 7 as the old
    // number and 9 as the new. Save_Trailer_Record would go by the blank data and insert a second
    // record.
    const TParams& p = Params();
    // A stored record whose data is blank is updated under its number like any other.
    const bool saved = Record.Stored && Trim_Right(Record.Data).isEmpty()
                           ? Dm_trailers->UpdateTrlr(p.ObjectBRANCH, p.ObjectCode, p.OBJECTTYPE, p.DATATYPE, Record.Id,
                                                     record_id, Record.Data, new_data)
                           : Save_Trailer_Record(*Dm_trailers, p, Record.Id, Record.Data, record_id, new_data);
    if (!saved) {
        Report_Changed_Meanwhile();
        return TSave_Outcome::Changed_Meanwhile;
    }
    return TSave_Outcome::Saved;
}

// Free_Info_List needs the lists alive, so it runs before the resets. Afterwards both pointers are
// null, which Save takes as not assigned.
void TTrailer_Editor::Free_Lists()
{
    Free_Info_List(Trlr_Field_Info_List.get());
    Free_Info_List(Trlr_Record_No_List.get());
    Trlr_Field_Info_List.reset();
    Trlr_Record_No_List.reset();
}

// ---- the record list ----

TTrailer_List_Presenter::TTrailer_List_Presenter(std::unique_ptr<TDm_QryTrlr> qry_trlr) : qry_(std::move(qry_trlr))
{
    if (!qry_) throw EDrxError(u"No trailer query module"_s);
    grid_kind_.QryKnFld.Name = u"QryTrlrKnFld"_s;
    // The handler captures this, so it must not outlive the presenter; the destructor removes it,
    // and the class cannot be copied.
    qry_->QryTrlr.OnCalcFields = [this](TDRXQVQuery& q) {
        Calc_Packed_Fields(q, u"RECORD_DATA"_s, grid_kind_.QryKnFld, Trailer_Companion_Name);
    };
}

TTrailer_List_Presenter::~TTrailer_List_Presenter()
{
    // Removed before the close, so that no field is computed through a presenter that is being
    // destroyed.
    qry_->QryTrlr.OnCalcFields = nullptr;
    qry_->QryTrlr.Close();
}

const TParams& TTrailer_List_Presenter::Params() const
{
    return Params_Of(qry_.get());
}

TGrid_Plan TTrailer_List_Presenter::View_Trailers()
{
    const int kind = Params().DATAInputTYPEG;
    // The definitions must be loaded before the records are read, because the OnCalcFields handler
    // works from them.
    grid_kind_.ExecQryKind(kind);
    return qry_->Prepare_Trailer_List(kind);
}

void TTrailer_List_Presenter::Find_Trailers()
{
    qry_->FindTrailers();
}

std::optional<TTrailer_Record> TTrailer_List_Presenter::Current_Record() const
{
    TDRXQVQuery& q = qry_->QryTrlr;
    if (!q.Active() || q.IsEmpty()) return std::nullopt;
    return TTrailer_Record{.Id = q.FieldByName(u"RECORD_ID"_s).AsInteger(),
                           .Data = q.FieldSTRByName(u"RECORD_DATA"_s).GetAsString(),
                           .Stored = true};
}

// The record is taken before the question, so what is deleted is the row the operator was asked
// about. An answer other than Yes changes nothing.
bool TTrailer_List_Presenter::Delete_Current()
{
    const std::optional<TTrailer_Record> record = Current_Record();
    if (!record) return false;
    if (Current_Ui_Port().Confirm(u"Delete The Record?!"_s, TUi_Buttons::Yes_Cancel) != TUi_Answer::Yes) return false;
    const TParams& p = Params();
    TDm_Trailers trailers;
    const bool deleted = trailers.DeleteTrlr(p.ObjectBRANCH, p.ObjectCode, p.OBJECTTYPE, p.DATATYPE, record->Id,
                                             record->Data);
    // Read again after a failed delete too, so the list is up to date by the time the message
    // appears.
    Find_Trailers();
    if (!deleted) Report_Changed_Meanwhile();
    return deleted;
}
