/*
 * Loads a transport contract for a value date and picks the line that best fits a plant, item
 * group and truck type. A caller sets Contract_No_Req and Value_Date, then calls Find, which goes
 * through OpenDm to Open_cont; that reads the database unless In_Cache_Window accepts what is
 * already loaded. The queries, the version dates and the remembered lines are shared state that a
 * reload replaces or makes stale. calc_auto_index works from the contract row and From_Date of the
 * last load, so it belongs after a successful open.
 */
#include "dm_trn_contracts.h"
#include "dm_contracts.h"

#include "foundation/config/ini_config.h"

using namespace Qt::StringLiterals;

namespace {

QString Num(int v)
{
    return QString::number(v);
}

bool Range_Mode(int calc_mode)
{
    // The last decimal digit decides: 2 and 12 are range modes, 20 and 21 are not.
    return calc_mode % 10 == 2;
}

}  // namespace

TDm_trn_Contracts::TDm_trn_Contracts(QObject* owner) : QObject(owner)
{
    contract.Name = u"contract"_s;
    Price_List.Name = u"Price_List"_s;
    Next_Ver_PL.Name = u"Next_Ver_PL"_s;
    Trn_Rngs.Name = u"Trn_Rngs"_s;
    Later_Lines.Name = u"Later_Lines"_s;
    Dm_trn_ContractsCreate();
}

TDm_trn_Contracts::~TDm_trn_Contracts()
{
    // Closing a query may throw, and an exception leaving a destructor would end the program.
    try {
        Dm_trn_ContractsDestroy();
    } catch (...) {
    }
}

void TDm_trn_Contracts::Dm_trn_ContractsCreate()
{
    Dm_Trn_Contracts = this;
    Contract_No_Req = 0;
    Contract_No = 0;
    Hit_Counter = 999999998;
}

void TDm_trn_Contracts::Dm_trn_ContractsDestroy()
{
    for (TDRXQVQuery* q : {&contract, &Price_List, &Next_Ver_PL, &Trn_Rngs, &Later_Lines})
        if (q->Active()) q->Close();
}

void TDm_trn_Contracts::Forget()
{
    Dm_trn_ContractsDestroy();
    // Assigning through the base struct resets the public values alone; the cache members below
    // lie outside it and need their own reset.
    static_cast<TDm_trn_Contracts_Values&>(*this) = TDm_trn_Contracts_Values();
    Version_Dated = false;
    Version_Date = 0;
    Later_Version = false;
    Later_Version_Date = 0;
    Found_Lines.clear();
    // No remembered line may outlive the closed view, so the version goes back to its starting
    // mark, which makes the next Find compare afresh.
    Found_Version = ~quint64(0);
    Dm_trn_ContractsCreate();
}

bool TDm_trn_Contracts::OpenDm()
{
    if (Contract_No_Req == 0) return false;
    if (!Open_cont(contract, Price_List, Next_Ver_PL, Contract_No_Req, Contract_No, Active_Ver)) return false;
    // From here on a contract in range mode also needs range rows: without them the open fails and
    // Find answers 100, even though the contract itself was loaded.
    if (!Range_Mode(contract.FieldByName(u"TRC_CALC_MODE"_s).AsInteger())) return true;
    TDRXQVQuery& ranges = Dm_Trn_Contracts->Trn_Rngs;
    if (ranges.Active()) ranges.Close();
    ranges.SQL.SetText(u"select * from ZU_TRANS_CONT_RNG where TRCR_NUMBER = "_s + Num(Contract_No) +
                       u"\n and TRCR_VER = "_s + Num(Active_Ver));
    ranges.Open();
    return !ranges.IsEmpty();
}

// The load takes the version of the latest line dated up to Value_Date; the cache answers
// only where that gives the loaded version again.
bool TDm_trn_Contracts::In_Cache_Window(int requested_number, int loaded_number) const
{
    if (loaded_number == 0 || requested_number != loaded_number) return false;
    // An earlier value date may belong to an older version. With lines dated 1 January and 1
    // March, a load for 10 February serves 1 January up to, but not including, 1 March.
    if (Version_Dated && Version_Date > Value_Date) return false;
    if (Later_Version) return Value_Date < Later_Version_Date;
    // With no later line known, To_Date is the limit; it is often the moment of the load, so a
    // value date beyond that moment reads again.
    return Value_Date <= To_Date;
}

bool TDm_trn_Contracts::Open_cont(TDRXQVQuery& contract_qry, TDRXQVQuery& lines_qry, TDRXQVQuery& next_ver_qry,
                                  int& requested_number, int& loaded_number, int& version)
{
    if (In_Cache_Window(requested_number, loaded_number)) return true;

    const QString number = Num(requested_number);
    contract_qry.SQL.SetText(u"select * from ZU_TRANS_CONT where TRC_NUMBER="_s + number);
    // Cleared before the first read, so a missing contract or a failing query leaves nothing that
    // In_Cache_Window would take as loaded.
    loaded_number = 0;
    contract_qry.Open();
    if (contract_qry.IsEmpty()) return false;

    // Of two versions from one day, the later.
    lines_qry.SQL.SetText(u"Select * from ZU_TRANS_CONT_LNS where TRCL_NUMBER ="_s + number +
                          u"\nand TRCL_DATE <= :TRCL_VALUE_DATE\nOrder by TRCL_DATE Desc, TRCL_VER Desc"_s);
    lines_qry.ParamByName(u"TRCL_VALUE_DATE"_s).SetAsDateTime(Value_Date);
    lines_qry.Open();
    // A contract without a line up to the value date still counts as opened, with version 0; Find
    // then answers 99 rather than 100.
    if (lines_qry.IsEmpty()) {
        From_Date = 0;
        To_Date = Now();
        version = 0;
    } else {
        lines_qry.First();
        version = lines_qry.FieldByName(u"TRCL_VER"_s).AsInteger();
        // The first select mixes all versions up to the date and serves only to choose one; the
        // second holds the whole chosen version, including lines dated after the value date.
        lines_qry.SQL.SetText(u"Select * from ZU_TRANS_CONT_LNS where TRCL_NUMBER ="_s + number + u"\nand TRCL_VER= "_s +
                              Num(version));
        lines_qry.Open();
        lines_qry.First();
        From_Date = lines_qry.IsEmpty() ? 0 : lines_qry.FieldByName(u"TRCL_DATE"_s).AsDateTime();
        next_ver_qry.SQL.SetText(u"Select * from ZU_TRANS_CONT_LNS where TRCL_NUMBER="_s + number +
                                 u"\nand TRCL_VER= "_s + Num(version + 1));
        next_ver_qry.Open();
        next_ver_qry.First();
        // Only the number directly above is looked up, so a gap in the numbering gives Now() as
        // well.
        To_Date = next_ver_qry.IsEmpty() ? Now() : next_ver_qry.FieldByName(u"TRCL_DATE"_s).AsDateTime();
    }

    {
        // The line dates around the value date that chose the version, as aggregates so they
        // read alike on every path (a line's own date column may not).
        TDRXQVQuery& later = Later_Lines;
        later.SQL.SetText(u"select max(case when TRCL_DATE <= :TRCL_UPTO then TRCL_DATE end) TRCL_LAST_DATE, "
                          "min(case when TRCL_DATE > :TRCL_AFTER then TRCL_DATE end) TRCL_NEXT_DATE "
                          "from ZU_TRANS_CONT_LNS where TRCL_NUMBER = "_s + number);
        later.ParamByName(u"TRCL_UPTO"_s).SetAsDateTime(Value_Date);
        later.ParamByName(u"TRCL_AFTER"_s).SetAsDateTime(Value_Date);
        later.Open();
        TField& last = later.FieldByName(u"TRCL_LAST_DATE"_s);
        // An aggregate select returns a row even when nothing matches, so a null value is what
        // tells that no such date exists.
        Version_Dated = !later.IsEmpty() && !last.IsNull();
        Version_Date = Version_Dated ? last.AsDateTime() : 0;
        TField& next = later.FieldByName(u"TRCL_NEXT_DATE"_s);
        Later_Version = !later.IsEmpty() && !next.IsNull();
        Later_Version_Date = Later_Version ? next.AsDateTime() : 0;
    }

    // Set last: if one of the reads above throws, the number stays 0 and the next call loads
    // again.
    loaded_number = requested_number;
    return true;
}

int TDm_trn_Contracts::Find(TDRXQVQuery& contract_qry, TDRXQVQuery& lines_qry, int& plant, int& item_group,
                            int& truck_type, int& range, int& calc_mode)
{
    if (!OpenDm()) return 100;

    const QString keys = u"TRCL_PLANT;TRCL_ITEM_GRP;TRCL_TRUCK_TYPE"_s;
    const int break_down = Plant_Break_Down();
    struct TStep {
        int plant, group, truck;
        bool used;
    };
    // From the most specific to the most general, first hit wins. The truck type outweighs the
    // plant, since step 1 drops the plant before step 2 drops the truck. With a break-down of 10,
    // plant 23 looks for group plant 20 in step 3; without a break-down that step is skipped.
    const TStep steps[] = {
        {plant, item_group, truck_type, true},
        {0, item_group, truck_type, true},
        {plant, item_group, 0, true},
        {break_down > 0 ? plant - plant % break_down : 0, item_group, 0, break_down > 0},
        {0, item_group, 0, true},
        {0, 0, 0, true},
    };
    // The module's own lines, not being edited, answer a request found before from the same view.
    const bool keep = &lines_qry == &Price_List && lines_qry.State() == TDataSet_State::Browse;
    // Row numbers mean nothing in another view, so a changed version empties the map before it is
    // searched.
    if (keep && Found_Version != lines_qry.View_Version()) {
        Found_Lines.clear();
        Found_Version = lines_qry.View_Version();
    }
    // The break-down is part of the key because it changes what step 3 looks for.
    const std::array<int, 4> request{plant, item_group, truck_type, break_down};
    const auto known = keep ? Found_Lines.find(request) : Found_Lines.end();
    int result = 99;
    if (known != Found_Lines.end()) {
        result = known->second.Step;
        // The fields are read from the current row below, so a remembered answer must move the
        // cursor just as Locate would.
        if (result != 99) lines_qry.SetRecNo(known->second.Rec_No);
    } else {
        for (int i = 0; i < 6; ++i) {
            if (steps[i].used && lines_qry.Locate(keys, {steps[i].plant, steps[i].group, steps[i].truck})) {
                result = i;
                break;
            }
        }
        // Misses are kept too, which saves repeating all the steps for a request that has no line.
        if (keep) Found_Lines.emplace(request, TFound_Line{result, result == 99 ? 0 : lines_qry.RecNo()});
    }
    if (result == 99) return 99;

    // The caller's variables now hold the line's keys: a request for 23, 5, 2 that hits step 4
    // comes back as 0, 5, 0. A caller that needs the request again must keep its own copy.
    plant = lines_qry.FieldByName(u"TRCL_PLANT"_s).AsInteger();
    item_group = lines_qry.FieldByName(u"TRCL_ITEM_GRP"_s).AsInteger();
    truck_type = lines_qry.FieldByName(u"TRCL_TRUCK_TYPE"_s).AsInteger();
    calc_mode = contract_qry.FieldByName(u"TRC_CALC_MODE"_s).AsInteger();
    // The range is sought under the line's keys, not the requested ones. A miss returns 99
    // although the keys and calc_mode have already been overwritten.
    if (Range_Mode(calc_mode) &&
        !Dm_Trn_Contracts->Trn_Rngs.Locate(u"TRCR_PLANT;TRCR_ITEM_GRP;TRCR_TRUCK_TYPE;TRCR_RANGE"_s,
                                           {plant, item_group, truck_type, range}))
        return 99;
    return result;
}

double TDm_trn_Contracts::calc_auto_index(TDateTime date)
{
    const int code = contract.FieldByName(u"TRC_INDEX_TYPE"_s).AsInteger();
    const int share = contract.FieldByName(u"TRC_INDEX_PERCENT"_s).AsInteger();
    if (code <= 0) return 1;

    TDRXQVQuery q;
    q.Name = u"Index_Values"_s;
    // The latest index value dated up to the given day, or 0 when there is none.
    auto value_at = [&](TDateTime at) {
        q.SQL.SetText(u"select * from ZU_INDEX_VALUES where INXV_CODE = "_s + Num(code) +
                      u" and INXV_DATE <= :INXV_AT order by INXV_DATE desc"_s);
        q.ParamByName(u"INXV_AT"_s).SetAsDateTime(at);
        q.Open();
        if (q.IsEmpty()) return 0.0;
        q.First();
        return q.FieldByName(u"INXV_VALUE"_s).AsFloat();
    };
    const double base = value_at(From_Date);
    const double current = value_at(date);
    // Guards the division and leaves the price unindexed when the contract's start has no index
    // value.
    if (base <= 0) return 1;
    // The share is in hundredths of a percent. With base 100, current 110 and share 5000 the
    // factor is 1 + 10 * 5000 / 1000000 = 1.05, half of the 10 percent rise.
    return 1 + (current - base) * share / (10000.0 * base);
}
