#pragma once

#include "dictionary/engine/calc_fields.h"
#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/shared_lists.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/runtime/tbl_object.h"
#include "foundation/db/vars_array.h"
#include "pricing/price/item_price.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class TDRXQVQuery;

// The hidden screen engine: the state the table machinery shares (its lists and handlers)
// and the handlers themselves. It is never shown.
//
// Created while the main database's connections are open, it creates the shared lists and
// publishes them through their globals (Calc_Fld_Trn_List, Font_List, Tbl_Obj_List,
// Tbl_Sql_Info_List) and fills the Ev_ handlers that work without widgets
// (Ev_MyRealCalcFields). The control, grid and designer handlers are attached by the desktop
// program, with the engine as their object. The engine owns all of it: when it is destroyed
// every global that points at its lists or carries it is cleared.
class TFrmManagScreen : public QObject {
    Q_OBJECT
public:
    explicit TFrmManagScreen(QObject* owner = nullptr);  // FormCreate
    ~TFrmManagScreen() override;

    // Size of an average truck load: the default truck's TRU_NET_QNT, else INI
    // CONCRETE/AVARAGE_TRUCK_SIZE (default 9).
    double avg_truck_size = 0;
    bool FSortDesc = false;
    // The customer-contract and transport-contract pools (slots 1 to 10) lent to the price
    // routines; made with the lists, so null when the connections were not open.
    std::unique_ptr<Contract_array> Gen_contracts;
    std::unique_ptr<Trn_Contract_array> gen_trans_contracts;

    // Computes the calculated fields of a table query's current row. The names are read once
    // per opened query.
    void MyRealCalcFields(TDRXQVQuery& data_set);

    // The value of Result_Field in the first row of definition Tableid's SQL for the current
    // row of Sending_Qry (table Sending_tbl); true when a row came back (result_prm 0 otherwise).
    // A query that cannot open raises after "Error on Qry:".
    bool Calc_Result(int Sending_tbl, TDRXQVQuery& Sending_Qry, int Tableid, const QString& Result_Field,
                     TOpen_Qrys& OpenQrys, const QString& Var_Str, QVariant& result_prm);
    // The description of the code in field FIELDNAME of Qry's current row; "Error on SQL" when
    // its statement fails.
    QString Calc_Dbselect(TDRXQVQuery& Qry, const QString& FIELDNAME);
    // LOOKUP_SQL_1 of field FIELDNAME of kind -Tableid.
    QString Get_Var_Str(int Tableid, const QString& FIELDNAME);

    // Price commands (price_commands.cpp)
    // The value of price command 401..499 for the data set's current row, its arguments built
    // from the list by Build_Vars_Array_Raw; 0 for a command without an adapter.
    double Price_Command(int command, const QString& var_list, int table_number, TDRXQVQuery& data_set);
    double C_401(const QString& item_code_prm, int plant_prm, int batch_book_prm, TDateTime calc_date_prm);
    double C_402_3(const QString& item_code_prm, int plant_prm, int contract_prm, int cust_code_prm, int walkin_prm,
                   int site_prm, TDateTime calc_date_prm, bool Do_index);
    double C_404(const QString& item_code_prm, int plant_prm, int contract_prm, int cust_code_prm, int walkin_prm,
                 int site_prm, int Dest_prm, int Mirror_site_prm, TDateTime calc_date_prm);
    double C_405(const QString& item_code_prm, int plant_prm, int Trans_contract_prm, int cust_code_prm,
                 int walkin_prm, int site_prm, int Dest_prm, int Mirror_site_prm, TDateTime calc_date_prm);
    double C_414(const QString& item_code_prm, int plant_prm, int Trans_contract_prm, int cust_code_prm,
                 int walkin_prm, int site_prm, int Dest_prm, int Mirror_site_prm, int local_dist,
                 TDateTime calc_date_prm);

    // The lists exist (the connections were open at creation).
    bool Has_Lists() const { return tbl_obj_list_ != nullptr; }

private:
    void FormCreate();
    void Release();  // clears the globals that point at this engine or its lists
    void Read_Avg_Truck_Size();
    std::shared_ptr<const TCalc_Plan> Calc_Plan_Of(TDRXQVQuery& data_set);
    void Calc_Field(TDRXQVQuery& data_set, const TCalc_Plan& plan, const TCalc_Step& step, TOpen_Qrys& open_qrys);

    TCalc_Plans calc_plans_;

    std::unique_ptr<TFont_List> font_list_;
    std::unique_ptr<TTbl_Obj_List> tbl_obj_list_;
    std::unique_ptr<TTbl_Sql_Info_List> tbl_sql_info_list_;
    const TOwned_String_List<TMyTrn_Calc_Fld_Obj>* calc_fld_trn_list_ = nullptr;  // owned by its global
};

// The process-wide engine (owned by the server data module); null without one.
extern TFrmManagScreen* FrmManagScreen;

// The engine's lists; null while there is no engine.
extern TFont_List* Font_List;
extern TTbl_Obj_List* Tbl_Obj_List;
// The last query tag handed out by the table runtime; 0 at every engine creation.
extern int Tbl_Tag_Counter;
// Row-colour code table, row-colour field and panel height of the grid built or designed last.
extern int Grd_Color_Tbl;
extern QString Grd_Color_Fld;
extern int Grd_Panel_Height;
