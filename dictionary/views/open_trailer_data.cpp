/*
 * Turns a request into a shown window: the start step delivers the query module and tells whether
 * a single record or a list is wanted, and the matching window takes the module over. The overload
 * with separate arguments packs them into a request and takes the same path.
 */
#include "dictionary/views/open_trailer_data.h"

#include "dictionary/views/frm_modify_obj.h"
#include "dictionary/views/frm_show_multiple.h"

QWidget* Open_Trailer_Data(const TTrailer_Open_Request& request)
{
    TTrailer_Start start = Start_Trailer_Data(request);
    QWidget* window = nullptr;
    // Either branch gives the query module away, so start.Qry_Trlr is empty from here on.
    if (start.Single)
        window = new TFrmModifyObj(start.Qry_Trlr.release(), true, start.Record);
    else
        window = new TFrmShowMultiple(std::move(start.Qry_Trlr));
    window->show();
    return window;
}

QWidget* Open_Trailer_Data(int branch, int code, int object_type, int record_type, int detail_kind, int grid_kind,
                           int view_id, const QString& single)
{
    return Open_Trailer_Data({.Branch = branch,
                              .Code = code,
                              .Object_Type = object_type,
                              .Record_Type = record_type,
                              .Detail_Kind = detail_kind,
                              .Grid_Kind = grid_kind,
                              .View_Id = view_id,
                              .Single = single});
}
