#include "screen_engine.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/vars_array.h"

#include <QPointer>

using namespace Qt::StringLiterals;

TFrmManagScreen* FrmManagScreen = nullptr;
TFont_List* Font_List = nullptr;
TTbl_Obj_List* Tbl_Obj_List = nullptr;
int Tbl_Tag_Counter = 0;
int Grd_Color_Tbl = 0;
QString Grd_Color_Fld;
int Grd_Panel_Height = 0;

TFrmManagScreen::TFrmManagScreen(QObject* owner) : QObject(owner)
{
    try {
        FormCreate();
    } catch (...) {
        // No destructor runs for an engine that failed: the globals must not keep its lists.
        Release();
        throw;
    }
}

TFrmManagScreen::~TFrmManagScreen()
{
    Release();
}

void TFrmManagScreen::Release()
{
    // Nothing may keep pointing at this engine or its lists; an engine made since keeps its own.
    Clear_Ev_Handlers(this);
    if (FrmManagScreen == this) FrmManagScreen = nullptr;
    if (calc_fld_trn_list_ && Calc_Fld_Trn_List.get() == calc_fld_trn_list_) Calc_Fld_Trn_List.reset();
    if (font_list_ && Font_List == font_list_.get()) Font_List = nullptr;
    if (tbl_obj_list_ && Tbl_Obj_List == tbl_obj_list_.get()) Tbl_Obj_List = nullptr;
    if (tbl_sql_info_list_ && Tbl_Sql_Info_List == tbl_sql_info_list_.get()) Tbl_Sql_Info_List = nullptr;
}

void TFrmManagScreen::FormCreate()
{
    if (!Main_Db_Object || !Main_Db_Object->Connections_are_open) return;

    Calc_Fld_Trn_List = std::make_unique<TOwned_String_List<TMyTrn_Calc_Fld_Obj>>();
    calc_fld_trn_list_ = Calc_Fld_Trn_List.get();

    // The widget handlers come from the desktop program; the headless engine has the fonts and
    // the calculated fields.
    font_list_ = std::make_unique<TFont_List>();
    Font_List = font_list_.get();
    Load_Font_File(Get_Ini(u"General"_s, u"Font_File"_s), *font_list_);
    // Queries keep a copy of the handler: one that outlives the engine must not call into it.
    Ev_MyRealCalcFields.Set(this, [engine = QPointer<TFrmManagScreen>(this)](TDRXQVQuery& data_set) {
        if (engine) engine->MyRealCalcFields(data_set);
    });

    Gen_contracts = std::make_unique<Contract_array>();
    gen_trans_contracts = std::make_unique<Trn_Contract_array>();
    Read_Avg_Truck_Size();

    Tbl_Tag_Counter = 0;
    tbl_obj_list_ = std::make_unique<TTbl_Obj_List>();
    Tbl_Obj_List = tbl_obj_list_.get();
    tbl_sql_info_list_ = std::make_unique<TTbl_Sql_Info_List>();
    Tbl_Sql_Info_List = tbl_sql_info_list_.get();
}

void TFrmManagScreen::Read_Avg_Truck_Size()
{
    avg_truck_size = 0;
    try {
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from ZU_TRUCKS where TRU_ID = 0 "_s);
        q.Open();
        // The fraction stays: a 7.5 m3 truck is not a 7 m3 one.
        if (!q.Eof()) avg_truck_size = q.FieldByName(u"TRU_NET_QNT"_s).AsFloat();
        if (avg_truck_size == 0)
            avg_truck_size = Get_Ini_Int(u"CONCRETE"_s, u"AVARAGE_TRUCK_SIZE"_s, 9, true);
    } catch (...) {
        // A size that cannot be read stays 0.
    }
}
