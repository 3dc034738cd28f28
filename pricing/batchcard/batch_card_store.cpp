#include "batch_card.h"

#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/util/drx_error.h"

#include <QStringList>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

TDRXCustomConnection& Main_Connection()
{
    if (!Main_Db_Object) throw EDrxError(u"Missing Connection or ConnectionString"_s);
    return *Main_Db_Object;
}

// Whether the save's transaction is still open. The engine ends it on some errors (a full disk,
// a trigger's rollback): the rows that followed would be stored one by one beside the card's
// earlier rows.
bool Transaction_Open(TDRXCustomConnection& conn)
{
    if (sqlite3* h = conn.Sqlite_Native_Handle()) return sqlite3_get_autocommit(h) == 0;
    TDRXQVQuery q;
    q.Name = u"Save_batch_card"_s;
    if (conn.Product() == TDb_Product::Sql_Server) {
        q.SQL.SetText(u"select @@TRANCOUNT"_s);
        q.Open();
        return q.Fields(0).AsInteger() > 0;
    }
    // SQLite through ODBC: BEGIN is refused inside a transaction. When it is taken, the save's
    // rollback ends it, as the driver expects a transaction to end.
    q.SQL.SetText(u"BEGIN"_s);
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
    static const QStringList columns = [] {
        QStringList c = {u"MCT_PLANT_NO"_s,      u"MCT_DATETIME"_s,      u"MCT_BOOK_NO"_s,     u"MCT_CUST_CODE"_s,
                         u"MCT_SITE_NUMBER"_s,   u"MCT_MIX_PLANT"_s,     u"MCT_MIX_BATCH_UNIT"_s,
                         u"MCT_ITEM_CODE"_s,     u"MCT_VER_NO"_s,        u"MCT_RM_CODE"_s,     u"MCT_MODIF_MASK"_s,
                         u"MCT_BASE_QNT"_s,      u"MCT_MODIF_TYPE"_s,    u"MCT_MODIF_QNT"_s,   u"MCT_MODIF_PERCENT"_s,
                         u"MCT_QNT"_s,           u"MCT_RET_QNT"_s,       u"MCT_RET_QNT_REAL"_s, u"MCT_W_ORDER"_s,
                         u"MCT_ACCUMULATED_QNT"_s, u"MCT_MAX_DIFF_UP"_s, u"MCT_MAX_DIFF_DOWN"_s, u"MCT_REAL_QNT"_s,
                         u"MCT_RELATED_RM"_s,    u"MCT_FACTOR_MULT"_s,   u"MCT_FACTOR_DIV"_s,  u"MCT_HUM_PER"_s,
                         u"MCT_DENSITY"_s};
        for (int p = 0; p < Batch_Card_Grades; ++p) c << Pass_Column(p);
        c << u"MCT_SUPP"_s << u"MCT_SUPP_PLANT"_s << u"MCT_UNIT_PRICE"_s << u"MCT_COST"_s;
        return c;
    }();
    return columns;
}

QString Insert_Sql()
{
    const QStringList& c = Row_Columns();
    return u"insert into ZU_TEMP_MIX_COMP ("_s + c.join(u',') + u") values (:"_s + c.join(u",:"_s) + u")"_s;
}

// The values of one row, bound by column name.
struct TCard_Row {
    int rm_code = 0;
    QString modif_mask;
    double base_qnt = 0;
    bool modif_type = false;
    double modif_qnt = 0;
    double modif_percent = 0;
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

TCard_Row Item_Row(const TBatch_card_item& it, bool per_cube, double prod_qnt)
{
    // Per unit of a production of 0 is stored as 0.
    const auto unit = [&](double v) { return !per_cube ? v : prod_qnt == 0 ? 0.0 : v / prod_qnt; };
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

}  // namespace

int TBatch_card::Save_batch_card(bool With_RM0, bool Per_Cube)
{
    TDRXCustomConnection& conn = Main_Connection();
    TScoped_Transaction tx(conn);
    TDRXQVQuery del;
    del.Name = u"Save_batch_card"_s;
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
                               2011);
            }
        }
    }
    if (With_RM0) {
        TCard_Row header;
        header.ret_qnt = Returned_Shd_Qnt;
        header.w_order = W_order_code;
        header.pass = GRD_PASS_card;
        header.cost = cost_sum;
        Bind_Row(ins, *this, header);
        ins.ExecSQL();
    }
    tx.Commit();
    return 0;
}
