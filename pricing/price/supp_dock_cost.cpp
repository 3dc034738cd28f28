#include "supp_dock_cost.h"

#include "pricing/price/item_price.h"
#include "pricing/price/price_run_rows.h"
#include "pricing/price/ticket_services.h"
#include "pricing/price/trans_price.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/tables_error.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/progress/progress_port.h"

#include <QHash>
#include <QPointer>

#include <array>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Above this many dockets the trucks are read whole once.
constexpr int In_Memory_Above = 10;

// The columns a table's rows are read with (the key first) by a text key (without regard to
// case and trailing blanks): one row by its key per look-up, or, once read whole, in memory.
class TKeyed_Table {
public:
    TKeyed_Table(const QString& table, const QString& key_field, const QString& other_fields)
        : columns_(u"select "_s + key_field + u", "_s + other_fields + u" from "_s + table), key_field_(key_field)
    {
    }
    void Read_Whole()
    {
        Open_All(all_, columns_);
        rows_ = Index_Rows(all_, key_field_);
        in_memory_ = true;
    }
    // The key's row made current; null without one.
    const TDRXQVQuery* Find(const QString& key)
    {
        if (in_memory_) {
            const auto it = rows_.constFind(Text_Key(key));
            if (it == rows_.constEnd()) return nullptr;
            all_.SetRecNo(it.value());
            return &all_;
        }
        return Open_By_Text_Key(one_, columns_, key_field_, key) ? &one_ : nullptr;
    }
    // Each key read by key again; no row read stays.
    void Forget()
    {
        one_.Close();
        all_.Close();
        rows_.clear();
        in_memory_ = false;
    }

private:
    QString columns_;
    QString key_field_;
    TDRXQVQuery one_;
    TDRXQVQuery all_;
    QHash<QString, int> rows_;
    bool in_memory_ = false;
};

// The docket statement: the markers and the transport cost of a docket not invoiced, then the
// contract and the cost when costs are recalculated.
QString Docket_Update_Text(bool invoiced, bool recalc_costs)
{
    QString text = u" update ZU_SUPP_DOCK "_s;
    if (!invoiced) {
        text += u" set SPD_INV_BRANCH = :SPD_INV_BRANCH , SPD_TRAN_COST = :SPD_TRAN_COST , "
                "SPD_INV_NUMBER = :SPD_INV_NUMBER "_s;
        if (recalc_costs) text += u" , "_s;
    } else {
        text += u" set "_s;
    }
    if (recalc_costs) text += u" SPD_CONTRACT_NO = :SPD_CONTRACT_NO , SPD_COST = :SPD_COST "_s;
    return text + u" where SPD_DOCKET_TYPE= 1 and SPD_BRANCH_NO = :SPD_BRANCH_NO and SPD_DOCKET_NO = :SPD_DOCKET_NO"_s;
}

// The objects of one run. Forget makes it a new run again, with its objects made already.
struct TSupp_Run {
    TSupp_Run(bool costs, bool transport) : Recalc_Costs(costs), Recalc_Transport(transport)
    {
        Lines.SQL.SetText(u"select SPDL_LINE_NO, SPDL_ITEM_CODE, SPDL_QNT, SPDL_COST, SPDL_INV_BRANCH from ZU_SUPP_DOCK_LINES "
                          "where SPDL_BRANCH = :BRANCH and SPDL_DOCKET_NO = :DOCKET"_s);
        Line_Update.SQL.SetText(u"update ZU_SUPP_DOCK_LINES set  SPDL_COST = :SPDL_COST , SPDL_INV_BRANCH = "
                                ":SPDL_INV_BRANCH , SPDL_INV_NUMBER = :SPDL_INV_NUMBER where SPDL_BRANCH = :SPDL_BRANCH "
                                "and SPDL_DOCKET_NO = :SPDL_DOCKET_NO and SPDL_LINE_NO = :SPDL_LINE_NO"_s);
        Contract.SQL.SetText(u"select CTR_TRANS_CONT from ZU_CONTRACTS where CTR_NUMBER = :CTR_NUMBER"_s);
        Docket_Update[0].SQL.SetText(Docket_Update_Text(false, costs));
        if (costs) Docket_Update[1].SQL.SetText(Docket_Update_Text(true, costs));
        Plants.SQL.SetText(u" select B_P_NUM, B_P_COMPANY_CODE from ZU_BR_PL "_s);
        // The run writes only dockets and their lines: what its prices look up stays.
        Contracts.Keep_Lookups();
    }
    // Nothing looked up or read before stays.
    void Forget()
    {
        Lines.Close();
        Contract.Close();
        Plants.Close();
        Contracts.Forget();
        Trn_Contracts.Forget();
        Companies.clear();
        Transport_Contracts.clear();
        Distances.clear();
        Trucks.Forget();
        Items.Forget();
        Trans_Groups.clear();
        Accounts.Forget();
    }

    const bool Recalc_Costs;
    const bool Recalc_Transport;
    Contract_array Contracts;
    Trn_Contract_array Trn_Contracts;
    QHash<int, int> Companies;            // B_P_NUM -> B_P_COMPANY_CODE
    QHash<int, int> Transport_Contracts;  // CTR_NUMBER -> CTR_TRANS_CONT, as looked up in this run
    // The site distances looked up in this run, by plant, supplier and site.
    struct TDistance {
        int Result = 0;
        int Carrier = 0;
    };
    std::map<std::array<int, 3>, TDistance> Distances;
    TKeyed_Table Trucks{u"ZU_TRUCKS"_s, u"TRU_NO"_s, u"TRU_OWNER, TRU_TYPE, TRU_TRANS_CONT"_s};
    TKeyed_Table Items{u"ZU_ITEMS"_s, u"ITEM_CODE"_s, u"ITM_TRNS_GRP_T"_s};
    // The transport group of each item looked up in this run (which writes no item), by its
    // code as asked for: a run's dockets name few items of the many the table holds.
    QHash<QString, int> Trans_Groups;

    int Trans_Group(const QString& item)
    {
        auto known = Trans_Groups.constFind(item);
        if (known == Trans_Groups.constEnd()) {
            const TDRXQVQuery* i = Items.Find(item);
            known = Trans_Groups.insert(item, i ? Field_Int(*i, u"ITM_TRNS_GRP_T"_s) : 0);
        }
        return known.value();
    }
    TSup_Cus_Rows Accounts;
    TDRXQVQuery Lines;
    TDRXQVQuery Line_Update;
    TDRXQVQuery Contract;
    TDRXQVQuery Docket_Update[2];  // not invoiced, invoiced (with recalculated costs only)
    TDRXQVQuery Plants;
};

// One docket's values while it is costed; amounts in currency units.
struct TSupp_Docket {
    int Branch = 0;
    int Number = 0;
    int Plant = 0;
    int Account = 0;
    int Transporter = 0;
    int Site = 0;
    TDateTime Date = 0;
    int Company = 0;
    int Supplier_Main = 0;
    int Transporter_Main = 0;
    int Truck_Trans_Cont = 0;
    int Truck_Type = 0;
    int Trans_Group = 0;
    int Contract = 0;
    double Cost = 0;
    double Tran_Cost = 0;
};

void Read_All_Plants(TSupp_Run& run)
{
    TDRXQVQuery& plants = run.Plants;
    plants.Open();
    const TField& number = plants.FieldByName(u"B_P_NUM"_s);
    const TField& company = plants.FieldByName(u"B_P_COMPANY_CODE"_s);
    for (plants.First(); !plants.Eof(); plants.Next()) {
        const int plant = number.AsInteger();
        if (!run.Companies.contains(plant)) run.Companies.insert(plant, company.AsInteger());
    }
}

// The docket's parties, its truck and the starting values of what is costed.
TSupp_Docket Read_Docket(TSupp_Run& run, const TDRXQVQuery& row)
{
    TSupp_Docket d;
    d.Branch = Field_Int(row, u"SPD_BRANCH_NO"_s);
    d.Number = Field_Int(row, u"SPD_DOCKET_NO"_s);
    d.Plant = Field_Int(row, u"SPD_PLANT"_s);
    d.Account = Field_Int(row, u"SPD_ACCOUNT"_s);
    d.Transporter = Field_Int(row, u"SPD_TRANSPORTER"_s);
    d.Site = Field_Int(row, u"SPD_SITE"_s);
    d.Date = Field_Date(row, u"SPD_DATETIME"_s);
    if (const TDRXQVQuery* truck = run.Trucks.Find(Trim_Right(row.FieldByName(u"SPD_TRUCK_NO"_s).AsString()))) {
        if (Field_Int(*truck, u"TRU_OWNER"_s) == d.Transporter) d.Truck_Trans_Cont = Field_Int(*truck, u"TRU_TRANS_CONT"_s);
        d.Truck_Type = Field_Int(*truck, u"TRU_TYPE"_s);
    }
    d.Supplier_Main = run.Accounts.Main_Account(d.Account);
    d.Transporter_Main = d.Transporter > 0 ? run.Accounts.Main_Account(d.Transporter) : 0;
    d.Company = run.Companies.value(d.Plant, 0);
    if (!run.Recalc_Costs) {
        d.Contract = Field_Int(row, u"SPD_CONTRACT_NO"_s);
        d.Cost = Field_Float(row, u"SPD_COST"_s);
    }
    if (!run.Recalc_Transport || d.Transporter <= 0) d.Tran_Cost = Field_Float(row, u"SPD_TRAN_COST"_s);
    return d;
}

// A line left at 0 for want of a contract or price is said, as an unpriced ticket is, so that
// it does not pass for a free delivery.
void Report_Unpriced_Line(const TSupp_Docket& d, int line_no, const QString& item)
{
    const QString why = d.Contract == 0
                            ? u"no contract for site "_s + QString::number(d.Site) + u" of supplier "_s +
                                  QString::number(d.Account)
                            : u"no price for item "_s + item + u" under contract "_s + QString::number(d.Contract) +
                                  u" on "_s + Date_To_Str(d.Date);
    Tables_Error(u"supplier docket 1/"_s + QString::number(d.Branch) + u'/' + QString::number(d.Number) + u" line "_s +
                 QString::number(line_no) + u" not priced: "_s + why);
}

// Each line's amount, written with the markers; the docket's cost grows by it.
void Cost_Lines(TSupp_Run& run, TSupp_Docket& d)
{
    TDRXQVQuery& lines = run.Lines;
    lines.ParamByName(u"BRANCH"_s).SetAsInteger(d.Branch);
    lines.ParamByName(u"DOCKET"_s).SetAsInteger(d.Number);
    lines.Open();
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const QVariant stored_cents = lines.FieldByName(u"SPDL_COST"_s).Value();
        const double stored = Field_Float(lines, u"SPDL_COST"_s) / 100;
        if (Field_Int(lines, u"SPDL_INV_BRANCH"_s) > 0) {
            d.Cost += stored;
            continue;
        }
        const QString item = Trim_Both(lines.FieldByName(u"SPDL_ITEM_CODE"_s).AsString());
        if (item.isEmpty()) continue;
        const int line_no = Field_Int(lines, u"SPDL_LINE_NO"_s);
        if (line_no == 1) d.Trans_Group = run.Trans_Group(item);
        // Unpriced, the line keeps its stored cents (also beyond the 15 digits of the amount).
        double amount = stored;
        qint64 cents = stored_cents.typeId() == QMetaType::LongLong ? stored_cents.toLongLong()
                                                                    : Amount_To_Hundredths(stored);
        if (run.Recalc_Costs) {
            double price = 0;
            double base = 0;
            int term = -1;
            const double qnt = Field_Float(lines, u"SPDL_QNT"_s);
            if (Calc_Item_Price_For_Ticket(0, d.Account, d.Site, d.Contract, d.Plant, item, d.Date, run.Contracts, qnt,
                                           price, base, term, true, true, nullptr) <= 10) {
                amount = price;
                cents = Amount_To_Hundredths(price);
            } else if (cents == 0 && qnt != 0) {
                Report_Unpriced_Line(d, line_no, item);
            }
        }
        TDRXQVQuery& upd = run.Line_Update;
        upd.ParamByName(u"SPDL_COST"_s).SetAsLargeInt(cents);
        upd.ParamByName(u"SPDL_INV_BRANCH"_s).SetAsLargeInt(-static_cast<qint64>(d.Company));
        upd.ParamByName(u"SPDL_INV_NUMBER"_s).SetAsLargeInt(-static_cast<qint64>(d.Supplier_Main));
        upd.ParamByName(u"SPDL_BRANCH"_s).SetAsInteger(d.Branch);
        upd.ParamByName(u"SPDL_DOCKET_NO"_s).SetAsInteger(d.Number);
        upd.ParamByName(u"SPDL_LINE_NO"_s).SetAsInteger(line_no);
        upd.ExecSQL();
        // The amount as priced, not as stored in cents.
        d.Cost += amount;
    }
}

// The transport cost by the transporter's transport contract; the stored one without a
// contract or for a site that does not exist, 0 when the calculation fails.
double Transport_Cost(TSupp_Run& run, const TSupp_Docket& d, const TDRXQVQuery& row)
{
    const double stored = Field_Float(row, u"SPD_TRAN_COST"_s);
    const TSup_Cus_Row transporter = run.Accounts.Row(d.Transporter);
    int contract = 0;
    int trans_contract = 0;
    if (transporter.Found) {
        contract = transporter.Ba_Contract;
        trans_contract = d.Truck_Trans_Cont;
        if (trans_contract == 0) {
            auto known = run.Transport_Contracts.constFind(contract);
            if (known == run.Transport_Contracts.constEnd()) {
                run.Contract.ParamByName(u"CTR_NUMBER"_s).SetAsInteger(contract);
                run.Contract.Open();
                known = run.Transport_Contracts.insert(
                    contract, run.Contract.IsEmpty() ? 0 : Field_Int(run.Contract, u"CTR_TRANS_CONT"_s));
            }
            trans_contract = known.value();
        }
    }
    if (trans_contract <= 0) return stored;
    const std::array<int, 3> site{d.Plant, d.Account, d.Site};
    auto known = run.Distances.find(site);
    if (known == run.Distances.end()) {
        int cust_dist = 0, carrier_dist = 0, actual_dist = 0, trip_minutes = 0;
        const int found =
            Shd_Site_Distance(d.Plant, 0, d.Account, d.Site, 0, cust_dist, carrier_dist, actual_dist, trip_minutes);
        known = run.Distances.emplace(site, TSupp_Run::TDistance{found, carrier_dist}).first;
    }
    if (known->second.Result > 0) return stored;
    const int carrier_dist = known->second.Carrier;
    // Working copies: what the calculation changes is not stored.
    double qnt = Field_Float(row, u"SPD_RM_QNT"_s);
    int group = d.Trans_Group;
    int truck_type = d.Truck_Type;
    double partial_qnt = 0, trans_amount = 0, partial_amount = 0, wait_amount = 0;
    double trans_base = 0, partial_base = 0, wait_base = 0;
    int wait_minutes = 0, min_qnt = 0;
    bool partial_flag = false;
    const bool ok = Calc_Trans_Price(carrier_dist, trans_contract, d.Plant, group, truck_type, contract, qnt, d.Date, 0, 0,
                                     run.Trn_Contracts, run.Contracts, partial_qnt, trans_amount, partial_amount,
                                     wait_amount, trans_base, partial_base, wait_base, wait_minutes, min_qnt,
                                     partial_flag, false);
    return ok ? trans_amount : 0;
}

// The docket's row; an invoiced docket without recalculated costs has nothing to write.
void Write_Docket(TSupp_Run& run, const TSupp_Docket& d, bool invoiced)
{
    if (invoiced && !run.Recalc_Costs) return;
    TDRXQVQuery& upd = run.Docket_Update[invoiced ? 1 : 0];
    if (!invoiced) {
        upd.ParamByName(u"SPD_INV_BRANCH"_s).SetAsLargeInt(-static_cast<qint64>(d.Company));
        // As the SQL float literal of the amount would store it.
        upd.ParamByName(u"SPD_TRAN_COST"_s).SetAsFloat(Decimal_Value(d.Tran_Cost));
        upd.ParamByName(u"SPD_INV_NUMBER"_s).SetAsLargeInt(-static_cast<qint64>(d.Transporter_Main));
    }
    if (run.Recalc_Costs) {
        upd.ParamByName(u"SPD_CONTRACT_NO"_s).SetAsInteger(d.Contract);
        upd.ParamByName(u"SPD_COST"_s).SetAsFloat(Decimal_Value(d.Cost));
    }
    upd.ParamByName(u"SPD_BRANCH_NO"_s).SetAsInteger(d.Branch);
    upd.ParamByName(u"SPD_DOCKET_NO"_s).SetAsInteger(d.Number);
    if (Debug_Mode >= 0) Debug_Msg(Shown_Sql(upd));
    upd.ExecSQL();
}

// One selected docket, the selection standing on it. Its writes (its lines, then its row) are
// one savepoint: an error leaves the docket as it was.
void Cost_Docket(TSupp_Run& run, const TDRXQVQuery& row)
{
    TSupp_Docket d = Read_Docket(run, row);
    TScoped_Transaction tx(Main_Connection());
    Cost_Lines(run, d);
    if (run.Recalc_Transport && d.Transporter > 0) d.Tran_Cost = Transport_Cost(run, d, row);
    Write_Docket(run, d, Field_Int(row, u"SPD_INV_NUMBER"_s) > 0);
    tx.Commit();
}

// The selection without its condition lines.
void Select_Dockets(TDRXQVQuery& sel, bool with_lines)
{
    if (with_lines) {
        sel.SQL.Add(u"Select * from ZU_SUPP_DOCK,ZU_SUPP_DOCK_LINES where SPDL_BRANCH = SPD_BRANCH_NO and "
                    "SPDL_DOCKET_NO = SPD_DOCKET_NO "_s);
        sel.SQL.Add(u" and SPD_PLANT > 0 and SPD_DOCKET_TYPE = 1 and SPDL_LINE_NO = 1 "_s);
    } else {
        sel.SQL.Add(u"Select * from ZU_SUPP_DOCK where SPD_PLANT > 0 and SPD_DOCKET_TYPE = 1 "_s);
    }
}

// Costs every docket of the selection, which is not open yet, with a new run.
int Cost_Selected(TDRXQVQuery& sel, TSupp_Run& run)
{
    Init_Round_Item_Price();
    Read_All_Plants(run);

    sel.Open();
    const int n = sel.RecordCount();

    // A run of one docket (as the import makes them) reads its truck by key; a long run reads
    // the trucks once.
    std::unique_ptr<TProgress_Window> progress;
    if (n > In_Memory_Above) {
        run.Trucks.Read_Whole();
        if (!Run_As_Service) progress = Open_Progress_Window();
        if (progress) progress->Prg_Start(n, Translate(u"Calc. In Bound Tickets"_s));
    }

    // Dockets commit in batches; each docket is a savepoint of its batch, and the dockets
    // costed before an error stay costed.
    TBatch_Transaction batch(Main_Connection());
    try {
        for (sel.First(); !sel.Eof(); sel.Next()) {
            batch.Next_Row();
            Cost_Docket(run, sel);
            if (progress) progress->Prg_Add(1);
        }
    } catch (...) {
        batch.Commit_Before_Error();
        throw;
    }
    batch.Commit();
    return n;
}

}  // namespace

int Calc_In_Bound_Tickets(const QStringList& conditions, bool recalc_costs, bool recalc_transport, bool with_lines)
{
    TDRXQVQuery sel;
    Select_Dockets(sel, with_lines);
    for (const QString& line : conditions) sel.SQL.Add(line);
    TSupp_Run run(recalc_costs, recalc_transport);
    return Cost_Selected(sel, run);
}

void Calc_Supp_Dock_Cost(int docket_type, int branch, int docket_number)
{
    // The import costs its dockets one at a time: the objects of a run of one docket, with its
    // selection, serve the next one on the same database while the INI stays as it was. Each
    // costing ends forgetting what it read: nothing one of them looked up answers for another,
    // and no rows stay held between costings.
    struct TKept {
        TSupp_Run Run{true, true};
        TDRXQVQuery Selection;
        QPointer<TQV_DATABASE_OBJECT> Db = Main_Db_Object;
        int Ini_Generation = ::Ini_Generation();
        bool Busy = false;
    };
    thread_local std::unique_ptr<TKept> kept;
    if (kept && !kept->Busy &&
        (kept->Db.isNull() || kept->Db != Main_Db_Object || kept->Ini_Generation != Ini_Generation()))
        kept.reset();
    std::unique_ptr<TKept> own;  // a costing within a costing has objects of its own
    if (!kept || kept->Busy) own = std::make_unique<TKept>();
    TKept& k = own ? *own : *kept;
    if (k.Selection.SQL.Text().isEmpty()) {
        // The three condition lines with their numbers bound: one prepared statement serves
        // every docket the import costs.
        Select_Dockets(k.Selection, false);
        k.Selection.SQL.Add(u"and SPD_DOCKET_TYPE = :SPD_DOCKET_TYPE"_s);
        k.Selection.SQL.Add(u"and SPD_BRANCH_NO= :SPD_BRANCH_NO"_s);
        k.Selection.SQL.Add(u"and SPD_DOCKET_NO = :SPD_DOCKET_NO"_s);
    }
    TDRXQVQuery& sel = k.Selection;
    sel.ParamByName(u"SPD_DOCKET_TYPE"_s).SetAsInteger(docket_type);
    sel.ParamByName(u"SPD_BRANCH_NO"_s).SetAsInteger(branch);
    sel.ParamByName(u"SPD_DOCKET_NO"_s).SetAsInteger(docket_number);
    k.Busy = true;
    try {
        Cost_Selected(sel, k.Run);
    } catch (...) {
        // A costing that failed may have left its objects half way: the next one makes new ones.
        if (!own) kept.reset();
        throw;
    }
    k.Busy = false;
    k.Run.Forget();
    sel.Close();
    if (!kept) kept = std::move(own);
}
