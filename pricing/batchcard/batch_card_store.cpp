/*
 * Stores a batch card as rows of ZU_TEMP_MIX_COMP, one per material plus an optional header row
 * with material code 0, loads such a card again, and writes material needs to
 * ZU_TEMP_MAT_USE_DETAIL. One column list feeds both the insert and the select, and parameters are
 * named after columns, so list, row values and binding must change together. A save deletes the
 * card's rows and inserts new ones in one transaction; a material that fails is logged and skipped
 * while that transaction is still open. A load selects by the card's own key fields, so these must
 * be set first.
 */
#include "batch_card.h"
#include "batch_card_raw_mat.h"

#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/drx_error.h"

#include <QStringList>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Whether the save's transaction is still open. The engine ends it on some errors (a full disk,
// a trigger's rollback): the rows that followed would be stored one by one beside the card's
// earlier rows.
bool Transaction_Open(TDRXCustomConnection& conn)
{
    // SQLite's autocommit flag is 0 while a transaction is open. Without a native handle the state
    // has to be found out by a statement.
    if (sqlite3* h = conn.Sqlite_Native_Handle()) return sqlite3_get_autocommit(h) == 0;
    TDRXQVQuery q;
    q.Name = u"Save_batch_card"_s;
    if (conn.Product() == TDb_Product::Sql_Server) {
        // The number of open transactions on the connection; 0 means that the error ended the
        // save's.
        q.SQL.SetText(u"select @@TRANCOUNT"_s);
        q.Open();
        return q.Fields(0).AsInteger() > 0;
    }
    // SQLite through ODBC: BEGIN is refused inside a transaction. When it is taken, the save's
    // rollback ends it, as the driver expects a transaction to end.
    q.SQL.SetText(u"BEGIN"_s);
    // An error from BEGIN is taken to mean that the transaction is still there. Success means that
    // it was gone, and the callers then rethrow the error they caught.
    try {
        q.ExecSQL();
    } catch (const EDb_Error&) {
        return true;
    }
    return false;
}

QString Pass_Column(int p)
{
    return u"MCT_PASS_"_s + QString::number(p);
}

// Every column of a saved card's row, in table order.
const QStringList& Row_Columns()
{
    // Built on the first call and shared by reference afterwards, so code that needs more columns
    // extends a copy.
    static const QStringList columns = [] {
        QStringList c = {u"MCT_PLANT_NO"_s,      u"MCT_DATETIME"_s,      u"MCT_BOOK_NO"_s,     u"MCT_CUST_CODE"_s,
                         u"MCT_SITE_NUMBER"_s,   u"MCT_MIX_PLANT"_s,     u"MCT_MIX_BATCH_UNIT"_s,
                         u"MCT_ITEM_CODE"_s,     u"MCT_VER_NO"_s,        u"MCT_RM_CODE"_s,     u"MCT_MODIF_MASK"_s,
                         u"MCT_BASE_QNT"_s,      u"MCT_MODIF_TYPE"_s,    u"MCT_MODIF_QNT"_s,   u"MCT_MODIF_PERCENT"_s,
                         u"MCT_QNT"_s,           u"MCT_RET_QNT"_s,       u"MCT_RET_QNT_REAL"_s, u"MCT_W_ORDER"_s,
                         u"MCT_ACCUMULATED_QNT"_s, u"MCT_MAX_DIFF_UP"_s, u"MCT_MAX_DIFF_DOWN"_s, u"MCT_REAL_QNT"_s,
                         u"MCT_RELATED_RM"_s,    u"MCT_FACTOR_MULT"_s,   u"MCT_FACTOR_DIV"_s,  u"MCT_HUM_PER"_s,
                         u"MCT_DENSITY"_s};
        // The table needs one such column for each p below Batch_Card_Grades, starting with
        // MCT_PASS_0.
        for (int p = 0; p < Batch_Card_Grades; ++p) c << Pass_Column(p);
        c << u"MCT_SUPP"_s << u"MCT_SUPP_PLANT"_s << u"MCT_UNIT_PRICE"_s << u"MCT_COST"_s;
        return c;
    }();
    return columns;
}

QString Insert_Sql()
{
    const QStringList& c = Row_Columns();
    // Gives "(MCT_PLANT_NO,MCT_DATETIME,...) values (:MCT_PLANT_NO,:MCT_DATETIME,...)". The first
    // colon is in the literal because join puts its separator only between names.
    return u"insert into ZU_TEMP_MIX_COMP ("_s + c.join(u',') + u") values (:"_s + c.join(u",:"_s) + u")"_s;
}

// The values of one row, bound by column name.
struct TCard_Row {
    // 0 marks the header row, and the load tells it from the materials by this value alone.
    int rm_code = 0;
    QString modif_mask;
    double base_qnt = 0;
    bool modif_type = false;
    double modif_qnt = 0;
    double modif_percent = 0;
    // Takes the item's Real_qnt, the dose per unit, while real_qnt below takes Total_qnt. The
    // names cross here, and Read_Item_Row crosses them back.
    double qnt = 0;
    double ret_qnt = 0;
    double ret_qnt_real = 0;
    int w_order = 0;
    double accumulated_qnt = 0;
    int max_diff_up = 0;
    int max_diff_down = 0;
    double real_qnt = 0;
    int related_rm = 0;
    int factor_mult = 0;
    int factor_div = 0;
    double hum_per = 0;
    double density = 0;
    TGrade_Reals pass{};
    int supp = 0;
    int supp_plant = 0;
    double unit_price = 0;
    double cost = 0;
};

// Binds every parameter of Insert_Sql, for material and header rows alike: the key from the card,
// the rest from the row. One query object serves all rows of a save, so each value is set anew
// every time.
void Bind_Row(TDRXQVQuery& q, const TBatch_card& card, const TCard_Row& r)
{
    auto i = [&q](const QString& name, int v) { q.ParamByName(name).SetAsInteger(v); };
    auto f = [&q](const QString& name, double v) { q.ParamByName(name).SetAsFloat(v); };
    i(u"MCT_PLANT_NO"_s, card.Plant_no);
    i(u"MCT_DATETIME"_s, card.Date_time);
    i(u"MCT_BOOK_NO"_s, card.Batch_book);
    i(u"MCT_CUST_CODE"_s, card.Cust_code);
    i(u"MCT_SITE_NUMBER"_s, card.Job_site_code);
    i(u"MCT_MIX_PLANT"_s, card.Mix_Plant);
    i(u"MCT_MIX_BATCH_UNIT"_s, card.Mix_Batch_Unit);
    q.ParamByName(u"MCT_ITEM_CODE"_s).SetAsString(card.Item_Code);
    i(u"MCT_VER_NO"_s, card.C_Ver);
    i(u"MCT_RM_CODE"_s, r.rm_code);
    q.ParamByName(u"MCT_MODIF_MASK"_s).SetAsString(r.modif_mask);
    f(u"MCT_BASE_QNT"_s, r.base_qnt);
    // Read_Item_Row takes only an exact T for true.
    q.ParamByName(u"MCT_MODIF_TYPE"_s).SetAsString(r.modif_type ? u"T"_s : u"F"_s);
    f(u"MCT_MODIF_QNT"_s, r.modif_qnt);
    f(u"MCT_MODIF_PERCENT"_s, r.modif_percent);
    f(u"MCT_QNT"_s, r.qnt);
    f(u"MCT_RET_QNT"_s, r.ret_qnt);
    f(u"MCT_RET_QNT_REAL"_s, r.ret_qnt_real);
    i(u"MCT_W_ORDER"_s, r.w_order);
    f(u"MCT_ACCUMULATED_QNT"_s, r.accumulated_qnt);
    i(u"MCT_MAX_DIFF_UP"_s, r.max_diff_up);
    i(u"MCT_MAX_DIFF_DOWN"_s, r.max_diff_down);
    f(u"MCT_REAL_QNT"_s, r.real_qnt);
    i(u"MCT_RELATED_RM"_s, r.related_rm);
    i(u"MCT_FACTOR_MULT"_s, r.factor_mult);
    i(u"MCT_FACTOR_DIV"_s, r.factor_div);
    f(u"MCT_HUM_PER"_s, r.hum_per);
    f(u"MCT_DENSITY"_s, r.density);
    for (int p = 0; p < Batch_Card_Grades; ++p) f(Pass_Column(p), r.pass[static_cast<size_t>(p)]);
    i(u"MCT_SUPP"_s, r.supp);
    i(u"MCT_SUPP_PLANT"_s, r.supp_plant);
    f(u"MCT_UNIT_PRICE"_s, r.unit_price);
    f(u"MCT_COST"_s, r.cost);
}

// Maps an item to its row. With per_cube the total and the cost are divided by the production
// quantity, so a total of 1500 for 5 units is stored as 300; the other quantities go in unchanged.
TCard_Row Item_Row(const TBatch_card_item& it, bool per_cube, double prod_qnt)
{
    // Per unit of a production of 0 is stored as 0.
    const auto unit = [&](double v) { return !per_cube ? v : prod_qnt == 0 ? 0.0 : v / prod_qnt; };
    // Designated initializers must follow the order in which TCard_Row declares its fields.
    return TCard_Row{.rm_code = it.Raw_mat_code,
                     .modif_mask = it.Mdo_modif_Mask,
                     .base_qnt = it.Base_Qnt,
                     .modif_type = it.Modif_Type,
                     .modif_qnt = it.Modif,
                     .modif_percent = it.Modif_Percent,
                     .qnt = it.Real_qnt,
                     .ret_qnt = it.returned_qnt,
                     .ret_qnt_real = it.returned_qnt_real,
                     .w_order = it.W_Order,
                     .accumulated_qnt = it.Accumulated_qnt,
                     .max_diff_up = it.Max_diff_up,
                     .max_diff_down = it.Max_diff_down,
                     .real_qnt = unit(it.Total_qnt),
                     .related_rm = it.Related_Rm_Grp,
                     .factor_mult = it.factor_mult,
                     .factor_div = it.factor_div,
                     .hum_per = it.Hum_per,
                     .density = it.Density,
                     .pass = it.GRD_PASS,
                     .supp = it.SUPP,
                     .supp_plant = it.SUPP_PLANT,
                     .unit_price = it.Unit_price,
                     .cost = unit(it.COST)};
}

// The card's rows: plant, mix plant and batch unit, and stamp; narrowed by book, customer,
// site, item and version when the plant or the stamp is below 1.
struct TCard_Selection {
    // Starts with " and ", so it has to follow a condition in the statement.
    QString where;
    // Tells Bind_Selection whether the text holds the five extra parameters.
    bool narrowed = false;
};

TCard_Selection Card_Selection(const TBatch_card& card)
{
    TCard_Selection s;
    s.where = u" and MCT_PLANT_NO = :PLANT and MCT_MIX_PLANT = :MIX_PLANT and MCT_MIX_BATCH_UNIT = :MIX_BATCH_UNIT"
              " and MCT_DATETIME = :STAMP"_s;
    // Without a positive plant and stamp, rows of different customers or items could share the
    // same values, so the other key fields have to separate them.
    s.narrowed = card.Plant_no < 1 || card.Date_time < 1;
    if (s.narrowed)
        s.where += u" and MCT_BOOK_NO = :BOOK and MCT_CUST_CODE = :CUST and MCT_SITE_NUMBER = :SITE"
                   " and MCT_ITEM_CODE = :ITEM and MCT_VER_NO = :VER"_s;
    return s;
}

void Bind_Selection(TDRXQVQuery& q, const TBatch_card& card, const TCard_Selection& s)
{
    q.ParamByName(u"PLANT"_s).SetAsInteger(card.Plant_no);
    q.ParamByName(u"MIX_PLANT"_s).SetAsInteger(card.Mix_Plant);
    q.ParamByName(u"MIX_BATCH_UNIT"_s).SetAsInteger(card.Mix_Batch_Unit);
    q.ParamByName(u"STAMP"_s).SetAsInteger(card.Date_time);
    if (!s.narrowed) return;
    q.ParamByName(u"BOOK"_s).SetAsInteger(card.Batch_book);
    q.ParamByName(u"CUST"_s).SetAsInteger(card.Cust_code);
    q.ParamByName(u"SITE"_s).SetAsInteger(card.Job_site_code);
    q.ParamByName(u"ITEM"_s).SetAsString(card.Item_Code);
    q.ParamByName(u"VER"_s).SetAsInteger(card.C_Ver);
}

// The stored row's columns with what the card reads of its raw material, book and item.
QString Load_Columns()
{
    // A copy, so the columns added here do not reach the insert.
    QStringList c = Row_Columns();
    c << u"RM_DESCRIPTION"_s << u"RM_LINKED_RM_CODE"_s << u"RM_MIX_UNIT"_s << u"RM_USAGE_UNIT"_s << u"RM_GROUP"_s
      << u"RM_RELATIVE_GRP"_s << u"RM_REPLACE"_s << u"RM_MODIF_GRP"_s << u"RM_RELATIVE_MAT_GRP"_s
      << u"RM_RELATIVE_M"_s << u"RM_RELATIVE_D"_s << u"BBK_GRADE_TYPE"_s << u"ITM_UNIT_CODE"_s << u"DESCRIPTION"_s;
    return c.join(u',');
}

// The stored values of an item row into the item; supplier and prices are left to the book.
void Read_Item_Row(TBatch_card_item& it, TDRXQVQuery& q)
{
    it.Mdo_modif_Mask = q.FieldSTRByName(u"MCT_MODIF_MASK"_s).GetAsString();
    it.Base_Qnt = Field_Float(q, u"MCT_BASE_QNT"_s);
    it.Modif_Type = q.FieldSTRByName(u"MCT_MODIF_TYPE"_s).GetAsString() == u"T"_s;
    it.Modif = Field_Float(q, u"MCT_MODIF_QNT"_s);
    it.Modif_Percent = Field_Float(q, u"MCT_MODIF_PERCENT"_s);
    it.Real_qnt = Field_Float(q, u"MCT_QNT"_s);
    it.returned_qnt = Field_Float(q, u"MCT_RET_QNT"_s);
    it.returned_qnt_real = Field_Float(q, u"MCT_RET_QNT_REAL"_s);
    it.W_Order = Field_Int(q, u"MCT_W_ORDER"_s);
    it.Max_diff_up = Field_Int(q, u"MCT_MAX_DIFF_UP"_s);
    it.Max_diff_down = Field_Int(q, u"MCT_MAX_DIFF_DOWN"_s);
    // Taken as stored. A card saved with Per_Cube comes back with the total and cost of one unit,
    // since nothing multiplies them by the production again.
    it.Total_qnt = Field_Float(q, u"MCT_REAL_QNT"_s);
    it.Related_Rm_Grp = Field_Int(q, u"MCT_RELATED_RM"_s);
    it.factor_mult = Field_Int(q, u"MCT_FACTOR_MULT"_s);
    it.factor_div = Field_Int(q, u"MCT_FACTOR_DIV"_s);
    it.Hum_per = Field_Float(q, u"MCT_HUM_PER"_s);
    it.Density = Field_Float(q, u"MCT_DENSITY"_s);
    for (int p = 0; p < Batch_Card_Grades; ++p) it.GRD_PASS[static_cast<size_t>(p)] = Field_Float(q, Pass_Column(p));
    it.SUPP = Field_Int(q, u"MCT_SUPP"_s);
    it.SUPP_PLANT = Field_Int(q, u"MCT_SUPP_PLANT"_s);
    it.COST = Field_Float(q, u"MCT_COST"_s);
}

}  // namespace

// Replaces the card's stored rows; With_RM0 adds the header row and Per_Cube stores totals and
// costs per unit. The result is always 0: a failed delete, a failed header or a lost transaction
// shows as an exception, and the commit is not reached.
int TBatch_card::Save_batch_card(bool With_RM0, bool Per_Cube)
{
    TDRXCustomConnection& conn = Main_Connection();
    TScoped_Transaction tx(conn);
    TDRXQVQuery del;
    del.Name = u"Save_batch_card"_s;
    // The version is not among the conditions, so a save also removes the rows of other versions
    // with the same key.
    del.SQL.SetText(u"delete from ZU_TEMP_MIX_COMP where MCT_PLANT_NO = :MCT_PLANT_NO and MCT_DATETIME = :MCT_DATETIME "
                    "and MCT_BOOK_NO = :MCT_BOOK_NO and MCT_CUST_CODE = :MCT_CUST_CODE "
                    "and MCT_SITE_NUMBER = :MCT_SITE_NUMBER and MCT_ITEM_CODE = :MCT_ITEM_CODE "
                    "and MCT_MIX_PLANT = :MCT_MIX_PLANT and MCT_MIX_BATCH_UNIT = :MCT_MIX_BATCH_UNIT"_s);
    del.ParamByName(u"MCT_PLANT_NO"_s).SetAsInteger(Plant_no);
    del.ParamByName(u"MCT_DATETIME"_s).SetAsInteger(Date_time);
    del.ParamByName(u"MCT_BOOK_NO"_s).SetAsInteger(Batch_book);
    del.ParamByName(u"MCT_CUST_CODE"_s).SetAsInteger(Cust_code);
    del.ParamByName(u"MCT_SITE_NUMBER"_s).SetAsInteger(Job_site_code);
    del.ParamByName(u"MCT_ITEM_CODE"_s).SetAsString(Item_Code);
    del.ParamByName(u"MCT_MIX_PLANT"_s).SetAsInteger(Mix_Plant);
    del.ParamByName(u"MCT_MIX_BATCH_UNIT"_s).SetAsInteger(Mix_Batch_Unit);
    del.ExecSQL();

    TDRXQVQuery ins;
    ins.Name = u"Save_batch_card"_s;
    ins.SQL.SetText(Insert_Sql());
    double cost_sum = 0;
    if (Card_List) {
        for (int i = 0; i < Card_List->Count(); ++i) {
            const TBatch_card_item& it = *Card_List->Object(i);
            // Added before the insert, so a material that is then skipped still counts in the
            // header's cost.
            cost_sum += it.COST;
            Bind_Row(ins, *this, Item_Row(it, Per_Cube, Prod_qnt));
            // A material that cannot be stored is reported; the others are still stored, unless
            // the error ended the transaction.
            try {
                ins.ExecSQL();
            } catch (const std::exception& e) {
                if (!Transaction_Open(conn)) throw;
                Write_Grnt_Log(u"Save_batch_card: card of plant %1, load# %2, book %3, customer %4, site %5, item %6, "
                               "mix plant %7, batch unit %8: raw material %9 not stored: "_s.arg(Plant_no)
                                       .arg(Date_time)
                                       .arg(Batch_book)
                                       .arg(Cust_code)
                                       .arg(Job_site_code)
                                       .arg(Item_Code)
                                       .arg(Mix_Plant)
                                       .arg(Mix_Batch_Unit)
                                       .arg(it.Raw_mat_code)
                                   + Exception_Text(e),
                               Batch_Card_Err_Code);
            }
        }
    }
    // Comes last because it needs the finished cost sum. An error here is not caught, so the
    // materials are not committed without their header.
    if (With_RM0) {
        TCard_Row header;
        // In the header this column holds the returned concrete of the whole card, not an amount
        // of one material.
        header.ret_qnt = Returned_Shd_Qnt;
        header.w_order = W_order_code;
        header.pass = GRD_PASS_card;
        // The cost of the whole production even with Per_Cube, because cost_sum adds the items'
        // undivided COST.
        header.cost = cost_sum;
        Bind_Row(ins, *this, header);
        ins.ExecSQL();
    }
    tx.Commit();
    return 0;
}

// Fills the card from its stored rows. The caller sets plant, mix plant, batch unit and stamp, and
// also book, customer, site, item and version when plant or stamp is below 1. The result is 0 with
// or without rows.
int TBatch_card::Load_batch_card(bool With_RM0)
{
    // Made before the row loop, which overwrites key fields that the selection depends on.
    const TCard_Selection selection = Card_Selection(*this);
    if (With_RM0) {
        TDRXQVQuery header;
        header.Name = u"Load_batch_card"_s;
        header.SQL.SetText(u"select MCT_W_ORDER from ZU_TEMP_MIX_COMP where MCT_RM_CODE = 0"_s + selection.where);
        Bind_Selection(header, *this, selection);
        header.Open();
        // Without a header row the card keeps the W_order_code it had.
        if (!header.IsEmpty()) {
            header.First();
            W_order_code = Field_Int(header, u"MCT_W_ORDER"_s);
        }
    }

    TDRXQVQuery rows;
    rows.Name = u"Load_batch_card"_s;
    // The joins leave out a material whose book, raw-material or item row does not exist, and
    // MCT_RM_CODE > 0 leaves out the header.
    rows.SQL.SetText(u"select "_s + Load_Columns() +
                     u" from ZU_TEMP_MIX_COMP, ZU_RAW_MAT, ZU_BATCH_BOOKS, ZU_ITEMS where MCT_BOOK_NO = BBK_NO"
                     " and MCT_RM_CODE = RM_CODE and MCT_ITEM_CODE = ITEM_CODE and MCT_RM_CODE > 0"_s +
                     selection.where + u" order by MCT_RM_CODE"_s);
    Bind_Selection(rows, *this, selection);
    rows.Open();

    // Unit and grade fields from the first row; from an empty result 0 and empty texts.
    Screens_tbl = 0;
    Item_Unit_Code = 0;
    item_desc.clear();
    Item_unit_code_desc.clear();
    Item_def_weigh_unit = 0;
    Item_def_weigh_Unit_desc.clear();
    gradation_type = 0;
    QString design;
    if (!rows.IsEmpty()) {
        rows.First();
        // The grade type belongs to the row's book and leads through Tbl_Grade_Types to the
        // screens table and the design.
        gradation_type = Field_Int(rows, u"BBK_GRADE_TYPE"_s);
        Get_Int_Fld(Tbl_Grade_Types, gradation_type, u"SCREENS_TBL"_s, Screens_tbl);
        Get_Str_Fld(Tbl_Grade_Types, gradation_type, u"DESIGN"_s, design);
        Item_Unit_Code = Field_Int(rows, u"ITM_UNIT_CODE"_s);
        item_desc = rows.FieldSTRByName(u"DESCRIPTION"_s).GetAsString();
        Item_unit_code_desc = Unit_Abbr(Item_Unit_Code);
        Item_def_weigh_unit = Unit_Int(Item_Unit_Code, u"DISPLAY_WEIGH_UNIT"_s);
        Item_def_weigh_Unit_desc = Unit_Abbr(Item_def_weigh_unit);
    }
    // Every design but A counts as C, including the empty text left by a result without rows.
    Design_type = design.trimmed() == u"A"_s ? QChar(u'A') : QChar(u'C');
    Count_Of_Grades = Get_Count_Of_Grades();

    // The earlier items go, and with them the grading list that points at them.
    close(false);
    // Created even when no rows were found, so the card then has an empty list, not a null one.
    Card_List = std::make_unique<TBatch_card_list>();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Each row repeats the card's key, so the fields end with the last row's values; without
        // rows they keep what the caller set.
        Plant_no = Field_Int(rows, u"MCT_PLANT_NO"_s);
        Date_time = Field_Int(rows, u"MCT_DATETIME"_s);
        Batch_book = Field_Int(rows, u"MCT_BOOK_NO"_s);
        Cust_code = Field_Int(rows, u"MCT_CUST_CODE"_s);
        Job_site_code = Field_Int(rows, u"MCT_SITE_NUMBER"_s);
        Item_Code = rows.FieldSTRByName(u"MCT_ITEM_CODE"_s).GetAsString();
        C_Ver = Field_Int(rows, u"MCT_VER_NO"_s);

        auto item = std::make_unique<TBatch_card_item>(this);
        item->Batch_Book_item = Batch_book;
        item->itm_Screens_tbl = Screens_tbl;
        item->RM_TYPE = Raw_Mat_Type(Field_Int(rows, u"RM_GROUP"_s));
        item->Raw_mat_code = Field_Int(rows, u"MCT_RM_CODE"_s);
        Fill_Raw_Mat(*item, rows);
        // Runs after Fill_Raw_Mat, so where both set a field the saved value stands, not the one
        // from the raw material's row.
        Read_Item_Row(*item, rows);
        item->Count_Of_Grades = Count_Of_Grades;
        // The book's source, not the stored one.
        item->Calc_Supp_And_Supp_Plant(Batch_book);
        // The rows hold no silo, so a loaded item starts without one.
        item->Phis_Silo_num = 0;
        item->Bu_Silo_num = 0;
        item->Bu_Silo_percent = 100;
        // Taken before the call that moves item, because the order in which a call's arguments are
        // evaluated is not fixed.
        const QString key = QString::number(item->Raw_mat_code);
        Card_List->Add(key, std::move(item));
    }
    return 0;
}

// Writes the card's need of each material under the given id, in one transaction. Earlier rows
// with that id are not deleted first, and a card without a list adds none.
void TBatch_card::Save_batch_card_for_mat_use(int mat_use_id)
{
    TDRXCustomConnection& conn = Main_Connection();
    TScoped_Transaction tx(conn);
    TDRXQVQuery ins;
    ins.Name = u"Save_batch_card_for_mat_use"_s;
    ins.SQL.SetText(u"insert into ZU_TEMP_MAT_USE_DETAIL"
                    " (TMD_ID,TMD_RAW_MAT,TMD_ORDER_PLANT,TMD_ORDER_NUMBER,TMD_REQ_CUBES,TMD_REQ_QNT,TMD_REQ_REAL_QNT) "
                    "values (:TMD_ID,:TMD_RAW_MAT,:TMD_ORDER_PLANT,:TMD_ORDER_NUMBER,:TMD_REQ_CUBES,:TMD_REQ_QNT,"
                    ":TMD_REQ_REAL_QNT)"_s);
    if (Card_List) {
        for (const auto& e : *Card_List) {
            const TBatch_card_item& it = *e.Object;
            ins.ParamByName(u"TMD_ID"_s).SetAsInteger(mat_use_id);
            ins.ParamByName(u"TMD_RAW_MAT"_s).SetAsInteger(it.Raw_mat_code);
            ins.ParamByName(u"TMD_ORDER_PLANT"_s).SetAsInteger(Order_plant);
            ins.ParamByName(u"TMD_ORDER_NUMBER"_s).SetAsInteger(Order_num);
            // The production of the whole card, repeated on each material's row.
            ins.ParamByName(u"TMD_REQ_CUBES"_s).SetAsFloat(Prod_qnt);
            // The dose per unit goes here and the total for the production into the next column:
            // 300 and 1500 for 5 units.
            ins.ParamByName(u"TMD_REQ_QNT"_s).SetAsFloat(it.Real_qnt);
            ins.ParamByName(u"TMD_REQ_REAL_QNT"_s).SetAsFloat(it.Total_qnt);
            try {
                ins.ExecSQL();
            } catch (const std::exception& ex) {
                // An error that ended the transaction took the earlier rows with it.
                if (!Transaction_Open(conn)) throw;
                Write_Grnt_Log(u"Error on GRNT Save_batch_card_for_mat_use ExecSQL : "_s + Exception_Text(ex), Batch_Card_Err_Code);
            }
        }
    }
    // Also reached after rows were skipped, so a commit does not mean that every material was
    // stored.
    tx.Commit();
}

int TBatch_card::Get_modif()
{
    return 0;
}

void TBatch_card::show_ticket() {}
