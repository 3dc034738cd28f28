#pragma once

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

#include <QChar>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class TBatch_card;
class TDRXQVQuery;

// Code tables the batch card reads.
constexpr int Tbl_Units_Of_Measure = 301;         // ABBR, DISPLAY_WEIGH_UNIT, DENSITY_*_UNIT, IS_VOLUME_UNIT
constexpr int Tbl_Raw_Mat_Groups = 3401;          // TYPE: "A" aggregate, "C" cement, "W" water
constexpr int Tbl_Related_Raw_Mat_Groups = 3411;  // RM_1 .. RM_9
constexpr int Tbl_Grade_Types = 3100;             // SCREENS_TBL, DESIGN

// Grade positions of a card (sieves 0 .. 12).
constexpr int Batch_Card_Grades = 13;
using TGrade_Reals = std::array<double, Batch_Card_Grades>;
using TGrade_Ints = std::array<int, Batch_Card_Grades>;
using TGrade_Texts = std::array<QString, Batch_Card_Grades>;

// One raw material of a batch card.
class TBatch_card_item : public TList_Object {
public:
    explicit TBatch_card_item(TBatch_card* owner = nullptr) : Owner(owner) {}

    int Raw_mat_code = 0;
    QString Raw_Mat_desc;
    int Raw_Mat_Batched_RM_code = 0;
    int Raw_mat_mix_unit_code = 0;
    QString raw_mat_mix_unit_desc;
    int Raw_mat_usage_unit_code = 0;
    QString raw_mat_usage_unit_desc;
    bool Raw_Mat_added_Manualy = false;
    bool RM_Is_Volumetric = false;
    int Phis_Silo_num = 0;
    int Bu_Silo_num = 0;
    int Bu_Silo_percent = 0;
    double bus_adjustment_factor = 0;
    QChar bus_adjustment_method;
    int Batch_Book_item = 0;
    int Mdo_No = 0;
    int Mdo_Ver = 0;
    QString Mdo_modif_Mask;
    double Base_Qnt = 0;
    double Base_qnt_total = 0;
    double Modif = 0;
    double Modif_Percent = 0;
    bool Modif_Type = false;
    double Real_qnt = 0;
    int Rm_Relativity_Group = 0;
    int Rm_Modif_grp = 0;
    int Phis_Silo_modif_grp = 0;
    int Active_modif_grp = 0;
    int Rm_Replace = 0;
    int Related_Rm_Grp = 0;
    QString Related_rm_codes_list;
    int factor_mult = 0;
    int factor_div = 0;
    int W_Order = 0;
    int D_Method = 0;
    double returned_qnt_base = 0;
    double returned_qnt = 0;
    double returned_qnt_real = 0;
    double Total_qnt = 0;
    double Accumulated_qnt = 0;
    int Max_diff_up = 0;
    int Max_diff_down = 0;
    double Hum_per = 0;
    double Density = 0;
    double Rm_Volume_Factor = 0;
    int RM_Density_volume_unit = 0;
    int RM_Density_weigh_unit = 0;
    double RM_weigh_factor = 0;
    int Count_Of_Grades = 0;
    TGrade_Reals Impact_on_screen_Up{};
    TGrade_Reals Impact_on_Screen_Down{};
    TGrade_Reals GRD_PASS{};
    TGrade_Reals GRD_REMAIN{};
    int itm_Screens_tbl = 0;
    int itm_gradation_type = 0;
    int SUPP = 0;
    int SUPP_PLANT = 0;
    double Def_unit_price = 0;
    double Unit_price = 0;
    double COST = 0;
    double Itm_Total_Pass = 0;
    double Itm_Fineness_modulus = 0;
    double Aggregate_Contibution_to_Diff = 0;
    double Aggregate_Diff_Percent = 0;
    int Active_Screen = 0;
    int Grd_Pos = 0;
    QChar RM_TYPE;
    int Screen_Size = 0;
    TBatch_card* Owner = nullptr;  // the card that owns the item
    bool Total_calculated = false;
    double Relative_qnt = 0;

    // Grading and cost.
    // The material's tests up to the date (No_of_days back, 0 = the latest alone): gradation,
    // density, unit conversion factors.
    void Get_GRD(TDateTime The_date, int No_of_days);
    // The unit price at the plant and date, and COST of Total_qnt; nothing for plant_no <= 0.
    void Get_Cost(int plant_no, int batch_book_no, TDateTime the_date);

    // Copying and sources.
    // Copies this item into Dest; Including_Modif folds the modification into the base.
    void Assign_To_Item(TBatch_card_item& Dest, bool Including_Modif) const;
    // SUPP, SUPP_PLANT and Def_unit_price from the book's first ZU_BBK_RAW_SRC row of the
    // material; all 0 without one.
    void Calc_Supp_And_Supp_Plant(int Batch_Book);
};

// Items of a card listed under other keys (grading order, weighing order); Card_List owns them.
class TBatch_card_item_refs {
public:
    struct TEntry {
        QString Text;
        TBatch_card_item* Object = nullptr;
    };

    int Count() const { return static_cast<int>(entries_.size()); }
    void Add(const QString& text, TBatch_card_item* item) { entries_.push_back(TEntry{text, item}); }
    const QString& Text(int i) const { return entries_.at(static_cast<size_t>(i)).Text; }
    TBatch_card_item* Object(int i) const { return entries_.at(static_cast<size_t>(i)).Object; }
    void Clear() { entries_.clear(); }
    // Orders the entries by key as text; equal keys keep their order.
    void Sort();

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<TEntry> entries_;
};

using TBatch_card_list = TOwned_String_List<TBatch_card_item>;

// The recipe of one load or one production unit of an item. Lives for one calculation on the
// thread that created it: create, set the inputs, compute, read, close.
class TBatch_card {
public:
    // create: Keep_Zero_qty true, everything else 0, empty or false; no item list yet.
    TBatch_card();
    ~TBatch_card();
    TBatch_card(const TBatch_card&) = delete;
    TBatch_card& operator=(const TBatch_card&) = delete;

    QString Item_Code;
    double Trim_water_per_unit = 0;
    QString item_desc;
    int Item_Unit_Code = 0;
    QString Item_unit_code_desc;
    int Item_def_weigh_unit = 0;
    QString Item_def_weigh_Unit_desc;
    bool ITM_WEIGH_ON_EXIT = false;
    bool Keep_Zero_qty = true;
    QString Truck_No;
    int Truck_id = 0;
    QString Truck_badge;
    int Transporter = 0;
    double Truck_max_qnt = 0;
    int Driver_id = 0;
    QString Driver_name;
    int Order_plant = 0;
    int Order_num = 0;
    int Plant_no = 0;
    int Prod_Batch_unit = 0;
    int Cust_code = 0;
    int Job_site_code = 0;
    int Batch_book = 0;
    int W_order_code = 0;
    int D_Method_code = 0;
    int Mix_Plant = 0;
    int Mix_Batch_Unit = 0;
    int Screens_tbl = 0;
    int gradation_type = 0;
    QChar Design_type;
    int Date_time = 0;  // the card's stamp among the saved cards (MCT_DATETIME)
    int C_Ver = 0;
    double Prod_qnt = 0;
    double Returned_Shd_Qnt = 0;
    double Returned_shd_total_qnt = 0;
    int Returned_From_shd_No = 0;
    int Returned_From_shd_Plant = 0;
    TDateTime Calc_datetime = 0;  // 0 = now
    int Grd_Calc_Back = 0;
    // The items keyed by raw-material code in decimal, in insertion order; null until the first
    // recipe calculation and after close.
    std::unique_ptr<TBatch_card_list> Card_List;
    // The same items ordered for grading or weighing; null until first built and after close.
    std::unique_ptr<TBatch_card_item_refs> Card_List_By_Grading;
    int Count_Of_Grades = 0;
    int No_Of_Aggregates = 0;
    TGrade_Reals GRD_PASS_card{};
    TGrade_Texts Grd_Desc;
    TGrade_Reals OPT_diff{};
    TGrade_Reals OPT_diff_Accept{};
    TGrade_Reals Max_Grd{};
    TGrade_Reals Min_Grd{};
    TGrade_Reals Opt_Grd{};
    TGrade_Reals Grd_Value{};
    TGrade_Ints Grd_Raw_Mat_Below{};
    TGrade_Ints Grd_Raw_Mat_Above{};
    double Total_Diff_From_Opt = 0;
    double Total_Cost = 0;
    double Total_Pass = 0;
    double Fineness_modulus = 0;
    double water_cement_ratio = 0;
    double Total_Agregate_qnt = 0;
    double Total_Volume = 0;
    int Itm_unit_code = 0;
    double Total_Kg = 0;
    int Weigh_unit_code = 0;
    bool SilentMode = false;  // true: the quantity calculation does not save the card

    // Lifecycle and look-ups.
    // Frees the items and both lists; Clear_mix also deletes every saved row of the card's
    // stamp. Freeing never fails; the delete raises EDb_Error.
    void close(bool Clear_mix);
    // Position of the item keyed by the code; -1 when none.
    int get_index_of_RM_code(int rm_code_prm) const;
    // Position of the first item (list order) batched as the code; -1 when none.
    int get_index_of_batched_RM(int rm_code_prm) const;
    // Writes the card to the "CALC_MIX" log: a header line, then one line per item.
    void log_mix(const QString& msg_prm) const;

    // Recipe and quantities.
    // 0 computed, 99 no active mix version of the item, 98 a base item's mix failed.
    int Calc_qnt();
    void calc_total_qnt(bool remove_zero_qnt, bool add_modif_to_base);
    // Loads one item's mix (and its base item's) into the card; 0, 98 or 99 as Calc_qnt.
    int Load_Mix_From_Book(const QString& item_code);
    // Computes the item at the position, after the items it is dosed against.
    void calc_related_rm(int item_position);

    // Modification books.
    // 0 when the book exists, 99 when it does not.
    int Modify_book(int modif_book_No, double oper_factor, bool Add_non_exist_Rm, bool save_modif);
    double Do_Modif_oper(bool Modif_oper_type, bool Modif_type_p, bool Add_non_exist_Rm, bool Save_modif,
                         int Modif_book_no, int Ver_no, int Modif_RM_grp, double Modif_qnt, double Oper_factor,
                         const QString& item_mask);

    // Grading and cost.
    int Calc_Cost(bool Get_Cost);
    int Get_Count_Of_Grades();
    void Get_Max_Min_Opt_Grd();
    int calc_grading(bool Get_Grd);

    // Saving and loading (ZU_TEMP_MIX_COMP).
    // Replaces the card's rows in one transaction; With_RM0 adds the header row, Per_Cube
    // stores MCT_REAL_QNT and MCT_COST per production unit. Returns 0.
    int Save_batch_card(bool With_RM0, bool Per_Cube);
    int Load_batch_card(bool With_RM0);
    void Save_batch_card_for_mat_use(int mat_use_id);
    int Get_modif();
    void show_ticket();

    // Returned concrete.
    void Calc_Returned_Qnt();
    void save_Returned_qnt(int Plant, int Shd_Number);
    void calc_total_qnt_on_ret(bool remove_zero_qnt);
    int Modify_book_on_ret(int modif_book_No, double oper_factor, bool Add_non_exist_Rm);
    double Do_Modif_oper_on_ret(bool Modif_oper_type, bool Modif_type_p, bool Add_non_exist_Rm, int Modif_book_no,
                                int Ver_no, int Modif_RM_grp, double Modif_qnt, double Oper_factor,
                                const QString& item_mask);

    // Plant mix rebuild from hot bins.
    void Rebuild_Plant_mix(int R_Plant_No, int R_Batch_Unit_NO, int Next_ver);

    // Copying, adding raw materials, saving modifications.
    void Assign_to_Card(TBatch_card& Another_Card, bool Including_Modif, bool Rebuild) const;
    // True when the raw material was not yet in the mix.
    bool Add_RM_2_mix(int Rm_code_prm, double Rm_Qty_prm, const QString& Item_code_param);
    void Save_Modif_Oper(int Card_Item_Indx);

    // Batching to the batch unit.
    int build_for_bu(int plant, int batch_unit, QString& reply_msg);
    void calc_W_Order();
    int send_to_bu(int plant, int batch_unit);

private:
    // Working state of one recipe calculation.
    TDRXQVQuery* Raw_Mat_Query = nullptr;          // Calc_qnt's query of ZU_RAW_MAT while it runs
    std::vector<QString> Items_Loading;             // the base-item chain being loaded
    std::vector<const TBatch_card_item*> Items_In_Calc;  // items whose calc_related_rm is running
    bool Relation_Cycle_Reported = false;           // a relative-dosing cycle reported in this calculation
    // The batch unit build_for_bu split the items over, with its answer: a card is split once.
    struct TBu_Fit {
        int Plant = 0;
        int Batch_unit = 0;
        int Errors = 0;
        QString Reply;
    };
    std::optional<TBu_Fit> Bu_Fit;
};
