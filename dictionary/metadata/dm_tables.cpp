/*
 * Holds the dictionary's editing datasets and saves screen layouts into the kind rows. TBLKIND is
 * the master of TblKnFldDef: each scroll runs Follow_Kind, which filters the fields to the current
 * kind, and both the cascade delete and the grid save depend on that filter. The free functions
 * look up a definition's type and kinds on queries of their own, and the save methods use them to
 * find the row to edit. Apply_Code_Table_Plan stands apart, working on Dm_Values and dm_Kind to
 * prepare and open the code-table grid's query.
 */
#include "dictionary/metadata/dm_tables.h"

#include "dictionary/metadata/dm_values.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/open_datasets.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

TDM_TABLES* DM_TABLES = nullptr;

namespace {

void Set_Int(TDRXQVQuery& q, const QString& field, int value)
{
    q.FieldByName(field).SetAsInteger(value);
}

// The prefix and a suffix make the column name, so "FORM" writes FORMTOP, FORMLEFT, FORMWIDTH and
// FORMHEIGHT. The row must already be in edit; the caller posts it.
void Set_Geometry(TDRXQVQuery& q, const QString& prefix, const TGeometry& g)
{
    Set_Int(q, prefix + u"TOP"_s, g.Top);
    Set_Int(q, prefix + u"LEFT"_s, g.Left);
    Set_Int(q, prefix + u"WIDTH"_s, g.Width);
    Set_Int(q, prefix + u"HEIGHT"_s, g.Height);
}

// Posts at once, unlike Set_Geometry, so a caller saving several widths needs a transaction around
// them.
void Set_Width(TDRXQVQuery& field_def, const QString& field, int width)
{
    field_def.Edit();
    Set_Int(field_def, field, width);
    field_def.Post();
}

// The current row's KINDID is the kind (a row without a KINDID is none).
bool On_Kind(const TDRXQVQuery& kinds, int kind)
{
    if (!kinds.Active() || kinds.IsEmpty()) return false;
    const TField& f = kinds.FieldByName(u"KINDID"_s);
    return !f.IsNull() && f.AsInteger() == kind;
}

// A transaction protects only the connection it runs on, so it has to be opened on the one the
// query writes through; a query without its own uses the main one.
TDRXCustomConnection& Connection_Of(const TDRXQVQuery& q)
{
    if (TDRXCustomConnection* c = q.Connection()) return *c;
    return Main_Connection();
}

// The definition's row on a query of its own.
void Open_Tbl_Def(TDRXQVQuery& q, int table_id, const QString& name)
{
    q.Name = name;
    q.SQL.Add(u"Select * From ZUTBLDEF "_s);
    q.SQL.Add(u"where ZUTBLDEF.TABLEID="_s + QString::number(table_id));
    q.Open();
}

}  // namespace

TDM_TABLES::TDM_TABLES(QObject* owner) : QObject(owner)
{
    table1.Name = u"table1"_s;
    table1.SQL.Add(u"select * from ZUTBLDEF"_s);
    TblTYPEs.Name = u"TblTYPEs"_s;
    TblTYPEs.SQL.Add(u"select * from ZUTYPES"_s);

    TBLKIND.Name = u"TBLKIND"_s;
    TBLKIND.TableName = u"ZUKIND"_s;
    TBLKIND.AfterScroll = [this](TDRXQVQuery&) { Follow_Kind(); };

    TblKnFldDef.Name = u"TblKnFldDef"_s;
    TblKnFldDef.TableName = u"ZUKNFLDDEF"_s;
    TblKnFldDef.Add_Lookup_Field(u"FieldTYPE"_s, TField_Class::Text, 30, u"FIELDTYPEID"_s, &TblTYPEs, u"TYPEID"_s,
                                 u"TYPE"_s);
    TblKnFldDef.Add_Lookup_Field(u"SelectTable"_s, TField_Class::Text, 50, u"SELECTID"_s, &table1, u"TABLEID"_s,
                                 u"TABLEDESCRIPTION"_s);

    TblValues.Name = u"TblValues"_s;
    TblValues.TableName = u"ZUVALUES"_s;
    TblLookupTblDef.Name = u"TblLookupTblDef"_s;
    TblLookupTblDef.TableName = u"ZUTBLDEF"_s;
    TblOBJECTTYPEs.Name = u"TblOBJECTTYPEs"_s;
    TblOBJECTTYPEs.TableName = u"ZU_OBJECT_TYPES"_s;

    qry_Object_type.Name = u"qry_Object_type"_s;
    qry_Object_type.SQL.Add(u"select * from ZU_OBJECT_TYPES "_s);
    qry_Object_type.SQL.Add(u"order by OBJECT_NAME"_s);
    QryTbldef.Name = u"QryTbldef"_s;
    QryTbldef.SQL.Add(u"Select * from ZUTBLDEF"_s);
    QryTbldef.SQL.Add(u"ORDER BY TABLEID"_s);

    // Comes last because opening the datasets needs their texts, lookup fields and the scroll
    // handler in place.
    DM_TABLESCreate();
}

TDM_TABLES::~TDM_TABLES()
{
    if (DM_TABLES == this) DM_TABLES = nullptr;
    // Cleared so that tearing down TBLKIND cannot call Follow_Kind on a module being destroyed.
    TBLKIND.AfterScroll = nullptr;
}

bool TDM_TABLES::DM_TABLESCreate()
{
    return Open_Dm_Datasets(*this);
}

void TDM_TABLES::Follow_Kind()
{
    // A master without a kind has no details: KINDID is never NULL in a stored row.
    QString filter = u"KINDID IS NULL"_s;
    if (TBLKIND.Active() && !TBLKIND.IsEmpty()) {
        const TField& kind = TBLKIND.FieldByName(u"KINDID"_s);
        if (!kind.IsNull()) filter = u"KINDID="_s + QString::number(kind.AsInteger());
    }
    // The filter is set only when it differs, so scrolls that stay on the same kind do not filter
    // the fields again.
    if (TblKnFldDef.Filter() != filter) TblKnFldDef.SetFilter(filter);
    if (!TblKnFldDef.Filtered()) TblKnFldDef.SetFiltered(true);
}

void TDM_TABLES::TblKindBeforeDelete(TDRXQVQuery& data_set)
{
    Show_Or_Log_Msg(Translate(u"Going To delete The fields !"_s));
    const int kind = data_set.FieldByName(u"KINDID"_s).AsInteger();
    // With the fields filtered to this kind by Follow_Kind, the first row tells whether there are
    // any; if not, no transaction is started.
    TblKnFldDef.First();
    if (!On_Kind(TblKnFldDef, kind)) return;
    // The fields go together; after a failure the buffer is read again to match what is stored.
    try {
        TScoped_Transaction transaction(Connection_Of(TblKnFldDef));
        while (!TblKnFldDef.Eof()) {
            // Delete brings the next row under the cursor, so only a row that is kept needs Next;
            // calling it after a delete would skip one.
            if (On_Kind(TblKnFldDef, kind)) TblKnFldDef.Delete();
            else TblKnFldDef.Next();
        }
        transaction.Commit();
    } catch (...) {
        try {
            TblKnFldDef.Open();
        } catch (...) {
            // The delete's own error is the one raised; this one only goes to the log.
            Write_Err_Log(u"TblKindBeforeDelete reread: "_s + Current_Exception_Log_Text(), 0);
        }
        throw;
    }
}

void TDM_TABLES::QryTblDefBeforeDelete(TDRXQVQuery& data_set)
{
    const int table_id = data_set.FieldByName(u"TABLEID"_s).AsInteger();
    Show_Or_Log_Msg(Translate(u"Going To Delete Values Of Table No "_s) + QString::number(table_id));
    TDRXQVQuery q;
    q.Name = u"QryTblDefBeforeDelete"_s;
    q.SQL.Add(u"Delete From ZUValues Where TABLEID=:TABLEID"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(table_id);
    // Runs as a statement of its own, before the definition row goes, and an error here propagates
    // to the caller.
    q.ExecSQL();
}

void TDM_TABLES::Save_Grid_Kind_Layout(int table_id, const TGrid_Layout_Values& values)
{
    // Gives 0 when the definition does not exist; unless a kind 0 is stored, that ends in the
    // "does not exist" error below.
    const int kind = Get_Tbl_Grid_Kind(table_id);
    // Called on both the normal and the error path, since a filter left behind would keep TBLKIND
    // showing a single kind.
    const auto remove_filter = [this] {
        TBLKIND.SetFiltered(false);
        TBLKIND.SetFilter(QString());
    };
    TBLKIND.SetFilter(u"KINDID="_s + QString::number(kind));
    TBLKIND.SetFiltered(true);
    try {
        if (!On_Kind(TBLKIND, kind))
            throw EDrxError(u"Saving the grid of table definition "_s + QString::number(table_id) + u": kind "_s
                            + QString::number(kind) + u" does not exist"_s);
        // Column widths are posted one by one while the kind row is posted last, so one
        // transaction holds them together: a failure at the third column also undoes the first
        // two.
        TScoped_Transaction transaction(Connection_Of(TBLKIND));
        try {
            TBLKIND.Edit();
            Set_Geometry(TBLKIND, u"ADDDATAPANEL"_s, values.Panel);
            Set_Int(TBLKIND, u"ADDDATAPANELCOLOR"_s, values.Panel_Color);
            Set_Geometry(TBLKIND, u"FORM"_s, values.Window);
            Set_Geometry(TBLKIND, u"GRID"_s, values.Grid);

            TFont_List fonts;
            Load_Font_File(Get_Ini(u"General"_s, u"Font_File"_s), fonts);
            Set_Int(TBLKIND, u"CODECFONT"_s, Find_Font_Index(values.Grid_Font, fonts));
            // Without a window colour of its own, the form is stored with the grid's colour.
            Set_Int(TBLKIND, u"FORMCOLOR"_s, values.Window_Color.value_or(values.Grid_Color));

            for (size_t i = 0; i < values.Columns.size(); ++i) {
                const TGrid_Column_Width& c = values.Columns[i];
                // Positions count from 1 and include the two fixed columns. With LINEID,
                // DESCRIPTION and PRICE, PRICE has i = 2 and n = 3, so the field with GRIDP 3 gets
                // DATAWIDTH; failing that, the one with SELECTGRIDP 3 gets SELECTWIDTH. A column
                // that matches neither is passed over.
                const int n = static_cast<int>(i) + 1;
                const QString field = c.Field_Name.toUpper();
                if (field == u"LINEID"_s) Set_Int(TBLKIND, u"CODEWIDTH"_s, c.Width);
                else if (field == u"DESCRIPTION"_s) Set_Int(TBLKIND, u"DESCRIPTIONWIDTH"_s, c.Width);
                else if (TblKnFldDef.Locate(u"GRIDP"_s, {n})) Set_Width(TblKnFldDef, u"DATAWIDTH"_s, c.Width);
                else if (TblKnFldDef.Locate(u"SELECTGRIDP"_s, {n})) Set_Width(TblKnFldDef, u"SELECTWIDTH"_s, c.Width);
            }
            TBLKIND.Post();
            transaction.Commit();
        } catch (...) {
            // Nothing was kept: the buffers are put back to what is stored.
            TblKnFldDef.Cancel();
            // Pending edits are dropped before the rollback, so no half-edited row remains when
            // the datasets are opened again.
            TBLKIND.Cancel();
            transaction.Rollback();
            try {
                TblKnFldDef.Open();
                TBLKIND.Open();
            } catch (...) {
                // The save's own error is the one raised; this one only goes to the log.
                Write_Err_Log(u"Save_Grid_Kind_Layout reread: "_s + Current_Exception_Log_Text(), 0);
            }
            throw;
        }
    } catch (...) {
        remove_filter();
        throw;
    }
    remove_filter();
}

void TDM_TABLES::Save_Detail_Kind_Form(int table_id, const TGeometry& window, std::optional<int> window_color)
{
    const int kind = Get_Tbl_Detail_Kind(table_id);
    // Locate runs only when the cursor is not already on the kind, so a matching current row is
    // left in place. A definition without a detail kind has already raised in the line above.
    if (!On_Kind(TBLKIND, kind) && !TBLKIND.Locate(u"KINDID"_s, {kind}))
        throw EDrxError(u"Saving the form of table definition "_s + QString::number(table_id) + u": kind "_s
                        + QString::number(kind) + u" does not exist"_s);
    TBLKIND.Edit();
    try {
        Set_Geometry(TBLKIND, u"FORM"_s, window);
        // Without a colour, the stored FORMCOLOR stays as it is.
        if (window_color) Set_Int(TBLKIND, u"FORMCOLOR"_s, *window_color);
        TBLKIND.Post();
    } catch (...) {
        TBLKIND.Cancel();
        throw;
    }
}

QString Get_Tbl_Type(int table_id)
{
    TDRXQVQuery q;
    Open_Tbl_Def(q, table_id, u"Get_Tbl_Type"_s);
    return q.IsEmpty() ? QString() : Trim_Right(q.FieldByName(u"TABLETYPE"_s).AsString());
}

int Get_Tbl_Grid_Kind(int table_id)
{
    TDRXQVQuery q;
    Open_Tbl_Def(q, table_id, u"Get_Tbl_Grid_Kind"_s);
    return q.IsEmpty() ? 0 : q.FieldByName(u"INPUT_TYPE_ID_G"_s).AsInteger();
}

// Stricter than Get_Tbl_Grid_Kind, which answers 0 for a missing definition: here a missing row or
// a NULL kind raises, so a caller never goes on with a made-up kind.
int Get_Tbl_Detail_Kind(int table_id)
{
    TDRXQVQuery q;
    Open_Tbl_Def(q, table_id, u"Get_Tbl_Detail_Kind"_s);
    const QString id = QString::number(table_id);
    if (q.IsEmpty()) throw EDrxError(u"Table definition "_s + id + u" does not exist"_s);
    const TField& kind = q.FieldByName(u"INPUT_TYPE_ID_D"_s);
    if (kind.IsNull()) throw EDrxError(u"Table definition "_s + id + u" has no detail kind (INPUT_TYPE_ID_D)"_s);
    return kind.AsInteger();
}

TGrid_Plan Apply_Code_Table_Plan(int table_id)
{
    if (!Dm_Values) throw EDrxError(u"Code table grid: the dictionary module Dm_Values does not exist"_s);
    if (!dm_Kind) throw EDrxError(u"Code table grid: the kind module dm_Kind does not exist"_s);
    TDm_Values* const values = Dm_Values;
    TDRXQVQuery& lines = values->QryValues;
    lines.Close();
    // Fields declared for the table shown before would otherwise remain beside the new plan's.
    lines.Clear_Declared_Fields();
    values->ExecQryValues(table_id);
    // Closed again because the plan's fields have to be declared before the query opens; the last
    // Open then brings in the rows with them.
    lines.Close();
    // Must precede the plan, which is built from the two dm_Kind queries this call loads for the
    // grid kind.
    dm_Kind->ExecQryKind(Get_Tbl_Grid_Kind(table_id));

    TGrid_Plan plan = Build_Grid_Plan(Read_Plan_Field_Defs(dm_Kind->QryKnFld), Read_Plan_Kind(dm_Kind->QryKind),
                                      Code_Table_Plan_Options());
    Add_Plan_Fields(plan, lines);
    // LINEID needs no unlocking: the query's fields carry no read-only flag.
    lines.OnCalcFields = [values](TDRXQVQuery& data_set) { values->QryValuesCalcFields(data_set); };
    lines.Open();
    return plan;
}
