/*
 * Keeps the addition rows of a ticket in ZU_SHD_ADDITION and works out their amounts. Rows of type
 * 'C' are the price side and rows of type 'P' the cost side; a negative code marks a row computed
 * here, with the addition type as its absolute value. Insert_Computed_Additions replaces the
 * computed rows from the contract and the order, so it has to run before Calc_Price_Additions,
 * which prices them along with the rows that came with the ticket. Both Calc functions take each
 * row through its type's mode, which yields either a quantity to price or a finished amount, write
 * the result back and return the sum. The run object carries the statements, the contracts and the
 * addition types already read from one ticket to the next.
 */
#include "ticket_additions.h"

#include "pricing/contracts/dm_additions.h"
#include "pricing/price/ticket_services.h"

#include "foundation/db/db_error.h"
#include "foundation/db/duplicate_key.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/conversions.h"

#include <QHash>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString Pcalc = u"PCALC"_s;
// Longest explanation Insert_Row stores in SDA_EXPLAIN; the rest is cut off.
constexpr int Explain_Length = 50;

// Types and item codes without blanks on either side, as the run has always read them.
QString Code_Text(const TDRXQVQuery& q, const QString& field)
{
    return Trim_Both(Field_Text(q, field));
}

// The item of an addition type; empty when the line or its field cannot be read (then read
// and reported again at the next use). The run keeps what it has read.
QString Type_Item(TShd_Price_Run& run, int table, int type, bool* read = nullptr)
{
    // The key takes the table as well as the type, because price and cost types are looked up by
    // the same kind of number in two tables.
    const qint64 key = TShd_Price_Run::Addition_Key(table, type);
    if (const auto it = run.Addition_Items.constFind(key); it != run.Addition_Items.constEnd()) {
        if (read) *read = true;
        return *it;
    }
    QString item;
    const bool ok = Get_Str_Fld(table, type, u"ITEM_CODE"_s, item);
    // An item that was read but is blank also comes back as an empty text, so a caller that must
    // tell this from a failed read has to pass read.
    if (read) *read = ok;
    if (!ok) return QString();
    return *run.Addition_Items.insert(key, Trim_Both(item));
}

// The statement must name its parameters PLANT and NUMBER; the insert names its own differently
// and binds them itself.
void Bind_Ticket(TDRXQVQuery& q, const TShd_Ticket& t)
{
    q.ParamByName(u"PLANT"_s).SetAsInteger(t.Plant);
    q.ParamByName(u"NUMBER"_s).SetAsInteger(t.Number);
}

using TAddition_Type = TShd_Addition_Type;

// false when MULTIPLY_BY cannot be read. The run keeps a type whose fields could all be read.
bool Read_Type(TShd_Price_Run& run, int table, int type, TAddition_Type& r)
{
    const qint64 key = TShd_Price_Run::Addition_Key(table, type);
    if (const auto it = run.Addition_Types.constFind(key); it != run.Addition_Types.constEnd()) {
        r = *it;
        return true;
    }
    if (!Get_Int_Fld(table, type, u"MULTIPLY_BY"_s, r.Mode)) return false;
    // A factor or raw material code that cannot be read does not stop this row, but the type is
    // then not kept, so the next use reads it again.
    bool all = true;
    // A factor of 0 counts as 1, which also rules out a division by zero: 3 and 4 give 0.75, 3 and
    // 0 give 3. Mode 0 uses no factor, so none is read for it.
    if (r.Mode > 0) {
        int mult = 0;
        int div = 0;
        if (!Get_Int_Fld(table, type, u"MULT_FACTOR"_s, mult)) all = false;
        if (!Get_Int_Fld(table, type, u"DIV_FACTOR"_s, div)) all = false;
        if (mult == 0) mult = 1;
        if (div == 0) div = 1;
        r.Factor = static_cast<double>(mult) / div;
    }
    if (r.Mode == 31) {
        if (!Get_Int_Fld(table, type, u"RM_CODE_FROM"_s, r.Rm_From)) all = false;
        if (!Get_Int_Fld(table, type, u"RM_CODE_TO"_s, r.Rm_To)) all = false;
    }
    if (all) run.Addition_Types.insert(key, r);
    return true;
}

// What a mode makes of q: the quantity to price, or (amount modes) the amount and base.
struct TMode_Value {
    // False: Qnt still has to be priced and the caller fills A and B. True: A and B are the result
    // in currency units and no price is looked up.
    bool Amount = false;
    double Qnt = 0;
    double A = 0;
    double B = 0;
};

// price_side: the customer's column of the mode table; so_far: the price additions summed
// before this row (mode 15, price side only).
TMode_Value Apply_Mode(const TAddition_Type& type, double q, const TShd_Ticket& t, bool price_side, double so_far)
{
    const double f = type.Factor;
    const double shd_qnt = Field_Float(*t.Row, u"SHD_QNT"_s);
    TMode_Value v;
    // The amount modes leave this as it is, so SDA_CALC_QNT then receives the row's own quantity.
    v.Qnt = q;
    const auto amount = [&v](double a, double b) {
        v.Amount = true;
        v.A = a;
        v.B = b;
    };
    switch (type.Mode) {
    case 0: break;
    // With a row quantity of 2, a ticket quantity of 8 and a factor of 0.5, the quantity to price
    // is 8.
    case 1: v.Qnt = q * shd_qnt * f; break;
    case 2: v.Qnt = q * (price_side ? t.Cust_Charged_Qnt : t.Carrier_Charged_Qnt) * f; break;
    case 11: v.Qnt = q * t.Cust_Wait_Minutes * f; break;
    case 21: v.Qnt = q * t.Carrier_Wait_Minutes * f; break;
    case 31: v.Qnt = q * Get_Shd_Raw_Qnt(t.Plant, t.Number, type.Rm_From, type.Rm_To) * f; break;
    // Item_Price goes in as an amount for the whole ticket, Item_Base as a value per unit, so just
    // the base is multiplied by the ticket quantity. With q 0.1, factor 1, price 800, quantity 8
    // and base 90 the amount is 80 and the base 72. Mode 13 does the same with the waiting
    // minutes.
    case 12: amount(q * t.Item_Price * f, shd_qnt * q * t.Item_Base * f); break;
    case 13: amount(q * t.Wait_Price * f, q * t.Wait_Base * t.Cust_Wait_Minutes * f); break;
    case 14:
        // Trans_Base is taken whole, while Partial_Base is per unit and needs the partial
        // quantity.
        amount((t.Trans_Price + t.Partial_Price) * q * f, (t.Partial_Base * t.Cust_Partial_Qnt + t.Trans_Base) * q * f);
        break;
    case 15:
        // The additions before this row raise the amount but not the base. With 100 of ticket
        // prices, 5 so far, q 0.1 and factor 1 the amount is 10.5.
        amount((t.Item_Price + t.Wait_Price + t.Trans_Price + t.Partial_Price + (price_side ? so_far : 0)) * q * f,
               (shd_qnt * t.Item_Base + t.Cust_Wait_Minutes * t.Wait_Base + t.Trans_Base
                + t.Partial_Base * t.Cust_Partial_Qnt) * q * f);
        break;
    case 22: amount(q * t.Raw_Mat_Cost * f, q * t.Raw_Mat_Cost * f); break;
    case 23: amount(q * t.Wait_Cost * f, q * t.Wait_Cost * f); break;
    case 24: amount(q * t.Trans_Cost * f, q * t.Trans_Cost * f); break;
    case 25: {
        const double a = (t.Trans_Cost + t.Raw_Mat_Cost + t.Wait_Cost) * q * f;
        amount(a, a);
        break;
    }
    // A mode not listed here prices the row's quantity unchanged, as mode 0 does.
    default: break;
    }
    // The cost side computes no base in the amount modes: the amount stands for it.
    if (v.Amount && !price_side) v.B = v.A;
    return v;
}

// One line per ticket, side and code when several rows share a code: the update by code gives
// each of them the last amount while every row is counted in the sum.
void Log_Shared_Codes(TDRXQVQuery& rows, const TShd_Ticket& t, const QString& side)
{
    QHash<int, int> counts;
    // This leaves the query at its end, so whoever reads the rows afterwards must go back to the
    // first.
    for (rows.First(); !rows.Eof(); rows.Next()) ++counts[Field_Int(rows, u"SDA_CODE"_s)];
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > 1)
            Write_Log(u"Ticket %1/%2: %3 additions of type %4 share code %5; each gets the last amount, all are "
                      "summed"_s.arg(t.Plant).arg(t.Number).arg(it.value()).arg(side).arg(it.key()),
                      Pcalc);
}

// The rows of one side ("C" in the order of their codes, "P"), the first one current.
TDRXQVQuery& Open_Rows(TShd_Price_Run& run, const TShd_Ticket& t, const QString& type, bool by_code)
{
    // by_code alone chooses the statement, and type serves just the log line, so the two must
    // agree: "C" with true, "P" with false. The order by code decides what mode 15 finds already
    // summed.
    static const QString texts[2] = {
        u" select * from ZU_SHD_ADDITION where SDA_PLANT = :PLANT and SDA_NUMBER = :NUMBER and SDA_TYPE = 'P'"_s,
        u" select * from ZU_SHD_ADDITION where SDA_PLANT = :PLANT and SDA_NUMBER = :NUMBER and SDA_TYPE = 'C'"
        " order by SDA_CODE"_s};
    TDRXQVQuery& q = run.Statement(texts[by_code ? 1 : 0]);
    Bind_Ticket(q, t);
    q.Open();
    Log_Shared_Codes(q, t, type);
    q.First();
    return q;
}

// The texts of the amount updates: the cost side, the price side with the item.
const QString& Amount_Text(const QString& type, bool with_item)
{
    static const QString texts[4] = {
        u" update ZU_SHD_ADDITION set SDA_AMMOUNT = :SDA_AMMOUNT , SDA_AMMOUNT_BASE = :SDA_AMMOUNT_BASE , "
        "SDA_CALC_QNT = :SDA_CALC_QNT where SDA_PLANT = :PLANT and SDA_NUMBER = :NUMBER and SDA_TYPE = 'P' and "
        "SDA_CODE = :CODE"_s,
        u" update ZU_SHD_ADDITION set SDA_AMMOUNT = :SDA_AMMOUNT , SDA_AMMOUNT_BASE = :SDA_AMMOUNT_BASE , "
        "SDA_CALC_QNT = :SDA_CALC_QNT , SDA_ITEM = :SDA_ITEM_CODE where SDA_PLANT = :PLANT and SDA_NUMBER = :NUMBER "
        "and SDA_TYPE = 'P' and SDA_CODE = :CODE"_s,
        u" update ZU_SHD_ADDITION set SDA_AMMOUNT = :SDA_AMMOUNT , SDA_AMMOUNT_BASE = :SDA_AMMOUNT_BASE , "
        "SDA_CALC_QNT = :SDA_CALC_QNT where SDA_PLANT = :PLANT and SDA_NUMBER = :NUMBER and SDA_TYPE = 'C' and "
        "SDA_CODE = :CODE"_s,
        u" update ZU_SHD_ADDITION set SDA_AMMOUNT = :SDA_AMMOUNT , SDA_AMMOUNT_BASE = :SDA_AMMOUNT_BASE , "
        "SDA_CALC_QNT = :SDA_CALC_QNT , SDA_ITEM = :SDA_ITEM_CODE where SDA_PLANT = :PLANT and SDA_NUMBER = :NUMBER "
        "and SDA_TYPE = 'C' and SDA_CODE = :CODE"_s};
    // "C" adds 2 and an item adds 1, so the price side with its item takes the last text.
    return texts[(type == u"C"_s ? 2 : 0) + (with_item ? 1 : 0)];
}

// Amounts are stored in hundredths, 12.34 as 1234, and the fixed amounts are divided by 100 when
// read back. The code must carry the sign it has in the table, or the update finds no row. A null
// item leaves SDA_ITEM untouched.
void Write_Amount(TShd_Price_Run& run, const TShd_Ticket& t, const QString& type, int code, double a, double b,
                  double q, const QString* item)
{
    TDRXQVQuery& upd = run.Statement(Amount_Text(type, item != nullptr));
    upd.ParamByName(u"SDA_AMMOUNT"_s).SetAsLargeInt(Amount_To_Hundredths(a));
    upd.ParamByName(u"SDA_AMMOUNT_BASE"_s).SetAsLargeInt(Amount_To_Hundredths(b));
    upd.ParamByName(u"SDA_CALC_QNT"_s).SetAsFloat(q);
    if (item) upd.ParamByName(u"SDA_ITEM_CODE"_s).SetAsString(*item);
    Bind_Ticket(upd, t);
    upd.ParamByName(u"CODE"_s).SetAsInteger(code);
    upd.ExecSQL();
}

void Insert_Row(TShd_Price_Run& run, const TShd_Ticket& t, int code, const QString& item, double qnt,
                const QString& explain)
{
    TDRXQVQuery& ins = run.Statement(
        u" Insert Into  ZU_SHD_ADDITION(SDA_PLANT,SDA_NUMBEr,SDA_TYPE,SDA_CODE,SDA_ITEM,SDA_QNT,SDA_AMMOUNT,"
        "SDA_EXPLAIN)VALUES(:SDA_PLANT,:SDA_NUMBER,:SDA_TYPE,:SDA_CODE,:SDA_ITEM,:SDA_QNT,:SDA_AMMOUNT,"
        ":SDA_EXPLAIN)"_s);
    ins.ParamByName(u"SDA_PLANT"_s).SetAsInteger(t.Plant);
    ins.ParamByName(u"SDA_NUMBER"_s).SetAsInteger(t.Number);
    ins.ParamByName(u"SDA_TYPE"_s).SetAsString(u"C"_s);
    ins.ParamByName(u"SDA_CODE"_s).SetAsInteger(code);
    ins.ParamByName(u"SDA_ITEM"_s).SetAsString(item);
    ins.ParamByName(u"SDA_QNT"_s).SetAsFloat(qnt);
    // Stands at 0 until Calc_Price_Additions writes the row's amount.
    ins.ParamByName(u"SDA_AMMOUNT"_s).SetAsInteger(0);
    ins.ParamByName(u"SDA_EXPLAIN"_s).SetAsString(explain.left(Explain_Length));
    try {
        ins.ExecSQL();
        return;
    } catch (const EDb_Error& e) {
        // What a duplicate key error looks like depends on the database product; without a main
        // database object SQLite is assumed. Any other error goes on to the caller.
        const TDb_Product product = Main_Db_Object ? Main_Db_Object->Product() : TDb_Product::Sqlite;
        if (!Is_Duplicate_Key(e, product)) throw;
    }
    // A second computed addition of one type (the contract's and the order's, say) where the
    // table keeps one row per code: the row carries both quantities.
    TDRXQVQuery add;
    // With 3 from the contract and 2 from the order for type 7, the row with code -7 ends at 5. It
    // keeps the item and explanation of the insert that came first.
    add.SQL.SetText(u" update ZU_SHD_ADDITION set SDA_QNT = SDA_QNT + :SDA_QNT where SDA_PLANT = :SDA_PLANT"
                    " and SDA_NUMBER = :SDA_NUMBER and SDA_TYPE = 'C' and SDA_CODE = :SDA_CODE"_s);
    add.ParamByName(u"SDA_QNT"_s).SetAsFloat(qnt);
    add.ParamByName(u"SDA_PLANT"_s).SetAsInteger(t.Plant);
    add.ParamByName(u"SDA_NUMBER"_s).SetAsInteger(t.Number);
    add.ParamByName(u"SDA_CODE"_s).SetAsInteger(code);
    add.ExecSQL();
    Write_Log(u"Addition "_s + QString::number(code) + u" of ticket "_s + QString::number(t.Plant) + u"/"_s +
                  QString::number(t.Number) + u" computed twice: one row with both quantities"_s,
              Pcalc);
}

void Insert_Automatic(TShd_Price_Run& run, const TShd_Ticket& t, TDateTime date)
{
    TDm_Contracts& m = run.Contracts[Find_Contract_Slot(run.Contracts, t.Contract)];
    // A ticket with a quantity of 0 or below gets no automatic additions.
    if (m.num_of_auto_add <= 0 || Field_Float(*t.Row, u"SHD_QNT"_s) <= 0 || !m.cont_additions.Active()) return;
    int plant = t.Calc_Plant;
    // The calculation plant's zone is looked up by the first row and kept for the others.
    int zone = t.Calc_Plant != t.Plant ? -1 : t.Zone;
    TDRXQVQuery& rows = m.cont_additions;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        int code = Field_Int(rows, u"AAD_ADDITION_CODE"_s);
        TDateTime at = date;
        // Without the additions module the quantity is -1, so the row is passed over like one with
        // nothing to add.
        const double qnt = Dm_additions ? Dm_additions->get_addition_qnt(plant, zone, code, at) : -1;
        if (qnt <= 0) continue;
        const int type = Field_Int(rows, u"AAD_ADDITION_TYPE"_s);
        // The addition code asked for the quantity above, but the row is stored under the negated
        // type. An item that cannot be read goes in empty; Calc_Price_Additions looks it up again
        // and writes it with the amount.
        Insert_Row(run, t, -type, Type_Item(run, Tbl_Price_Addition_Types, type), qnt,
                   Trim_Right(rows.FieldByName(u"CAD_ADDITION_DESC"_s).AsString()));
    }
}

// Looks for the positive code, so a row computed from the contract, stored under the negative one,
// does not count as arrived.
bool Arrived_With_Ticket(TShd_Price_Run& run, const TShd_Ticket& t, int code)
{
    TDRXQVQuery& q = run.Statement(u"select * from ZU_SHD_ADDITION where SDA_PLANT = :PLANT and SDA_NUMBER = :NUMBER "
                                   "and SDA_TYPE = 'C' and SDA_CODE = :CODE"_s);
    Bind_Ticket(q, t);
    q.ParamByName(u"CODE"_s).SetAsInteger(code);
    q.Open();
    return !q.IsEmpty();
}

void Insert_Ordered(TShd_Price_Run& run, const TShd_Ticket& t)
{
    const TDRXQVQuery& row = *t.Row;
    const int order = Field_Int(row, u"SHD_ORDER_NO"_s);
    if (order <= 0) return;
    // Codes above 0 guarantee that the negated code is below 0, where the delete of the next
    // computation finds it.
    TDRXQVQuery& q = run.Statement(u"select * from ZU_ORD_ADDITION where CORA_PLANT = :PLANT and CORA_NUMBER = :NUMBER "
                                   "and CORA_CODE >0"_s);
    q.ParamByName(u"PLANT"_s).SetAsInteger(Field_Int(row, u"SHD_ORDER_PLANT"_s));
    q.ParamByName(u"NUMBER"_s).SetAsInteger(order);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        if (Code_Text(q, u"CORA_ADDITION_TYPE"_s).compare(u"D"_s, Qt::CaseInsensitive) == 0) continue;
        // Ordered quantities count in whole units: 2.7 becomes 3, and 0.4 becomes 0 and is left
        // out.
        const double qnt = static_cast<double>(Round(Field_Float(q, u"CORA_QNT"_s)));
        if (qnt <= 0) continue;
        const int code = Field_Int(q, u"CORA_CODE"_s);
        QString item = Code_Text(q, u"CORA_ITEM"_s);
        // The item named in the order goes before the item of the addition type.
        if (item.isEmpty()) item = Type_Item(run, Tbl_Price_Addition_Types, code);
        // What came with the ticket stands, and the ordered addition of the same code is not added
        // to it.
        if (Arrived_With_Ticket(run, t, code)) continue;
        Insert_Row(run, t, -code, item, qnt, Trim_Right(q.FieldByName(u"CORA_EXPLAIN"_s).AsString()));
    }
}

}  // namespace

void Insert_Computed_Additions(TShd_Price_Run& run, const TShd_Ticket& t)
{
    // Clears what an earlier computation left; otherwise costing a ticket again would double its
    // computed additions. Rows with positive codes stay.
    TDRXQVQuery& del = run.Statement(u"DELETE FROM ZU_SHD_ADDITION where SDA_CODE < 0 and SDA_PLANT = :PLANT and "
                                     "SDA_NUMBER = :NUMBER and SDA_TYPE = 'C'"_s);
    Bind_Ticket(del, t);
    del.ExecSQL();
    const TDateTime date = Field_Date(*t.Row, u"SHD_DATE"_s);
    // The contract's additions go in first, so where both name one type and the table holds one
    // row per code, theirs is the item and explanation that stay.
    Insert_Automatic(run, t, date);
    Insert_Ordered(run, t);
}

// The sum is in currency units. contract is handed by reference to each price look-up, so whatever
// one leaves in it applies to the next row and to the caller.
double Calc_Cost_Additions(TShd_Price_Run& run, const TShd_Ticket& t, int& contract)
{
    const TDRXQVQuery& row = *t.Row;
    const bool fixed_cost = Flag_Set(row, u"SHD_FIXED_TRANS_COST"_s);
    const TDateTime date = Field_Date(row, u"SHD_DATE"_s);
    double total = 0;
    TDRXQVQuery& rows = Open_Rows(run, t, u"P"_s, false);
    for (; !rows.Eof(); rows.Next()) {
        QString item = Code_Text(rows, u"SDA_ITEM"_s);
        const int code = Field_Int(rows, u"SDA_CODE"_s);
        const double q = Field_Float(rows, u"SDA_QNT"_s);
        if (item.isEmpty()) {
            bool read = false;
            item = Type_Item(run, Tbl_Cost_Addition_Types, code, &read);
            // A skipped row keeps its stored amount and is missing from the total. A type that was
            // read but has a blank item is not skipped here.
            if (!read) continue;
        }
        TAddition_Type type;
        if (!Read_Type(run, Tbl_Cost_Addition_Types, code, type)) continue;
        TMode_Value v = Apply_Mode(type, q, t, false, 0);
        if (!v.Amount) {
            // A fixed cost keeps the stored amount, 1250 being read as 12.50, and still counts in
            // the total. The amount modes do not come through here and are calculated even then.
            if (fixed_cost) {
                v.A = Field_Float(rows, u"SDA_AMMOUNT"_s) / 100;
                v.B = v.A;
            } else {
                int term = -1;
                // A result above 10 means no price was found, and the row is written with 0.
                // Otherwise v.A is taken as the amount of the whole row, without multiplying by
                // v.Qnt here.
                if (Calc_Item_Price_For_Ticket(0, 0, 0, contract, t.Plant, item, date, run.Contracts, v.Qnt, v.A, v.B,
                                               term, true, true, nullptr) > 10) {
                    v.A = 0;
                    v.B = 0;
                }
            }
        }
        Write_Amount(run, t, u"P"_s, code, v.A, v.B, v.Qnt, nullptr);
        // The sum takes the amount before it is turned into hundredths: two rows of 1.004 are
        // stored as 100 each but add 2.008.
        total += v.A;
    }
    return total;
}

double Calc_Price_Additions(TShd_Price_Run& run, TShd_Ticket& t)
{
    const TDRXQVQuery& row = *t.Row;
    const bool fixed_price = Flag_Set(row, u"SHD_FIXED_PRICE"_s);
    const double shd_qnt = Field_Float(row, u"SHD_QNT"_s);
    const TDateTime date = Field_Date(row, u"SHD_DATE"_s);
    double total = 0;
    TDRXQVQuery& rows = Open_Rows(run, t, u"C"_s, true);
    for (; !rows.Eof(); rows.Next()) {
        const int stored_code = Field_Int(rows, u"SDA_CODE"_s);
        // Computed rows carry the type negated, so the sign is dropped to look up the type, while
        // the update below needs the stored code.
        const int code = std::abs(stored_code);
        bool read = false;
        const QString item = Type_Item(run, Tbl_Price_Addition_Types, code, &read);
        TAddition_Type type;
        if (!read || !Read_Type(run, Tbl_Price_Addition_Types, code, type)) continue;
        // On a ticket with a quantity below 0, modes above 0 turn the sign once: the priced ones
        // on the quantity before the look-up, the amount modes on the amount. In mode 11, a
        // quantity of 1 with 30 waiting minutes and factor 1 is priced as -30. Mode 0 keeps the
        // row's own sign.
        const bool returned = shd_qnt < 0 && type.Mode > 0;
        // total holds the rows handled so far. Rows come by ascending code, so the computed ones
        // with negative codes are already in it when a mode 15 row with a positive code is
        // reached.
        TMode_Value v = Apply_Mode(type, Field_Float(rows, u"SDA_QNT"_s), t, true, total);
        if (!v.Amount) {
            if (fixed_price) {
                v.A = Field_Float(rows, u"SDA_AMMOUNT"_s) / 100;
                v.B = v.A;
            } else {
                if (returned) v.Qnt = -v.Qnt;
                int term = -1;
                // The price is looked up for the calculation plant, which may differ from the
                // ticket's own plant that the addition rows are stored under.
                if (Calc_Item_Price_For_Ticket(Field_Int(row, u"SHD_WALKIN_CUST_BR"_s), Field_Int(row, u"SHD_CUST_CODE"_s),
                                               Field_Int(row, u"SHD_SITE"_s), t.Contract, t.Calc_Plant, item, date,
                                               run.Contracts, v.Qnt, v.A, v.B, term, true, true, nullptr) > 10) {
                    v.A = 0;
                    v.B = 0;
                }
            }
        } else if (returned) {
            v.A = -v.A;
        }
        // The item of the addition type replaces whatever item the row had.
        Write_Amount(run, t, u"C"_s, stored_code, v.A, v.B, v.Qnt, &item);
        total += v.A;
    }
    return total;
}
