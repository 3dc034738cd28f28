/*
 * Finds the price line of a contract that fits an item, plant and date, and computes the index
 * factor for that line. Find calls OpenDm, which settles the contract number from the request, the
 * site or the account; Open_cont then loads the contract, the price version in force at Value_Date
 * and the automatic additions, unless the loaded data still holds. The search leaves Price_List
 * standing on the line found, and calc_auto_index reads that line, so it belongs after a
 * successful Find. Value_Date and the requested numbers must be set beforehand.
 */
#include "dm_contracts.h"

#include "foundation/config/ini_config.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QSet>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A version is taken up to this much of a day before its date.
constexpr double Version_Tolerance = 0.0001;

QString Num(int v)
{
    return QString::number(v);
}

// The first row's field as a date; 0 on an empty result or a null.
TDateTime First_Date(TDRXQVQuery& q, const QString& field)
{
    if (q.IsEmpty()) return 0;
    q.First();
    return q.FieldByName(field).AsDateTime();
}

}  // namespace

// Just names the queries and sets the starting numbers; nothing is read from the database until
// OpenDm.
TDm_Contracts::TDm_Contracts(QObject* owner) : QObject(owner)
{
    contract.Name = u"contract"_s;
    Price_List.Name = u"Price_List"_s;
    Next_Ver_PL.Name = u"Next_Ver_PL"_s;
    Account.Name = u"Account"_s;
    Site.Name = u"Site"_s;
    cont_additions.Name = u"cont_additions"_s;
    Later_Versions.Name = u"Later_Versions"_s;
    Dm_ContractsCreate();
}

TDm_Contracts::~TDm_Contracts()
{
    // Nothing may leave a destructor, so an error while closing is dropped.
    try {
        Dm_ContractsDestroy();
    } catch (...) {
    }
}

// A Contract_No of 0 means nothing is loaded and makes In_Cache_Window refuse; a Contract_No_Req
// of 0 makes OpenDm look the number up.
void TDm_Contracts::Dm_ContractsCreate()
{
    Contract_No_Req = 0;
    Contract_No = 0;
    Hit_Counter = 999999998;
}

void TDm_Contracts::Dm_ContractsDestroy()
{
    for (TDRXQVQuery* q : {&contract, &Price_List, &Next_Ver_PL, &cont_additions, &Account, &Site, &Later_Versions})
        if (q->Active()) q->Close();
}

void TDm_Contracts::Forget()
{
    Dm_ContractsDestroy();
    // Resets just the base part holding the plain values; the query objects are kept.
    // Dm_ContractsCreate runs last so that its starting numbers stand.
    static_cast<TDm_Contracts_Values&>(*this) = TDm_Contracts_Values();
    Drop_Loaded();
    Dm_ContractsCreate();
}

// Lines_Usable needs no reset here: with Lines_Read false, the next search in Price_List calls
// Read_Line_Keys, which sets it afresh.
void TDm_Contracts::Drop_Loaded()
{
    Later_Version = false;
    Later_Version_Date = 0;
    Version_Dated = false;
    Version_Date = 0;
    Lines_Read = false;
    Line_Keys.clear();
    Line_Searches = 0;
    Line_Rows.clear();
}

// A number already in Contract_No_Req wins, then the site's contract, then the account's. The
// number found stays in Contract_No_Req, so a caller who switches account or site must set it back
// to 0 or the earlier contract is used again.
bool TDm_Contracts::OpenDm()
{
    if (Contract_No_Req == 0) {
        Walkin_Branch = Walkin_Branch_req;
        Account_no = Account_no_req;
        Site_no = Site_no_req;
        Site.SQL.Clear();
        Site.SQL.Add(u"select * from ZU_SITES where "_s);
        Site.SQL.Add(u"SITE_ACC_BRANCH = "_s + Num(Walkin_Branch) + u" and "_s);
        Site.SQL.Add(u"SITE_ACCOUNT_NO = "_s + Num(Account_no) + u" and "_s);
        Site.SQL.Add(u"SITE_NUMBER = "_s + Num(Site_no));
        Site.Open();
        Contract_No_Req = Site.IsEmpty() ? 0 : Site.FieldByName(u"SITE_CONTRACT"_s).AsInteger();
        // The account's own contract is a fallback for branch 0; with another branch, a site
        // without a contract ends in false.
        if (Contract_No_Req == 0 && Walkin_Branch_req == 0) {
            Account.SQL.SetText(u"select * from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = "_s + Num(Account_no));
            Account.Open();
            Contract_No_Req = Account.IsEmpty() ? 0 : Account.FieldByName(u"BA_CONTRACT_NUMBER"_s).AsInteger();
        }
    }
    if (Contract_No_Req == 0) return false;
    Walkin_Branch = Walkin_Branch_req;
    Account_no = Account_no_req;
    Site_no = Site_no_req;
    return Open_cont(contract, Price_List, Next_Ver_PL, Contract_No_Req, Contract_No, Active_Ver);
}

// The load takes the highest version dated up to Value_Date + tolerance; the cache answers
// only where that comparison gives the loaded version again.
bool TDm_Contracts::In_Cache_Window(int requested_number, int loaded_number) const
{
    if (loaded_number == 0 || requested_number != loaded_number) return false;
    // The same sum as in the load, about 8.6 seconds past Value_Date. With a later version dated
    // 110, a Value_Date of 109.5 reaches 109.5001 and keeps the loaded version, while 109.99995
    // reaches 110.00005 and forces a reload.
    const double reach = Value_Date + Version_Tolerance;
    if (Version_Dated && Version_Date > reach) return false;
    if (Later_Version) return reach < Later_Version_Date;
    // Without a later version To_Date is normally the moment of loading, so a Value_Date after it
    // reloads and can pick up versions entered since.
    return Value_Date <= To_Date;
}

// Returns false when the contract does not exist. A contract without price lines still loads and
// returns true, and the line search then finds nothing.
bool TDm_Contracts::Open_cont(TDRXQVQuery& contract_qry, TDRXQVQuery& price_list_qry, TDRXQVQuery& next_ver_qry,
                              int& requested_number, int& loaded_number, int& version)
{
    if (In_Cache_Window(requested_number, loaded_number)) return true;

    // Nothing of the contract held before stays usable while this one loads.
    loaded_number = 0;
    Drop_Loaded();
    num_of_auto_add = 0;
    if (cont_additions.Active()) cont_additions.Close();

    const QString number = Num(requested_number);
    contract_qry.SQL.SetText(u"select * from ZU_CONTRACTS where CTR_NUMBER="_s + number);
    Trans_contract_no = 0;
    contract_qry.Open();
    if (contract_qry.IsEmpty()) {
        version = 0;
        return false;
    }

    const QString index_mode = contract_qry.FieldSTRByName(u"CTR_AUTO_INDEX"_s).GetAsString();
    // The position in the text becomes the type: F is 0, T is 1, U is 2 and D is 3. An empty or
    // unlisted mode gives -1, and calc_auto_index treats 0 and -1 alike as no indexing.
    auto_index_type = index_mode.isEmpty() ? -1 : static_cast<int>(u"FTUD"_s.indexOf(index_mode));

    Trans_contract_no = contract_qry.FieldByName(u"CTR_TRANS_CONT"_s).AsInteger();
    if (Trans_contract_no == 0) {
        int base = contract_qry.FieldByName(u"CTR_BASE_CONT"_s).AsInteger();
        // Remembers the contracts visited, since a base chain that loops would otherwise run
        // forever. If 5 is based on 3 and 3 on 2, and 2 names transport contract 40, the result is
        // 40; if 3 led back to 5, an error is reported and the result is 0.
        QSet<int> met{requested_number};
        std::unique_ptr<TDRXQVQuery> made;  // only for a contract with a base
        while (base > 0 && Trans_contract_no <= 0) {
            if (!made) {
                made = std::make_unique<TDRXQVQuery>();
                made->Name = u"Base_Contracts"_s;
            }
            TDRXQVQuery& chain = *made;
            if (met.contains(base)) {
                Tables_Error(u"Contract "_s + number + u": base contract chain returns to contract "_s + Num(base));
                Trans_contract_no = 0;
                break;
            }
            met.insert(base);
            chain.SQL.SetText(u" select CTR_BASE_CONT,CTR_TRANS_CONT from ZU_CONTRACTS where CTR_NUMBER = "_s + Num(base));
            chain.Open();
            if (chain.IsEmpty()) {
                base = 0;
            } else {
                Trans_contract_no = chain.FieldByName(u"CTR_TRANS_CONT"_s).AsInteger();
                base = chain.FieldByName(u"CTR_BASE_CONT"_s).AsInteger();
            }
        }
    }

    // The highest version number wins among lines dated within reach, not the latest date. The
    // same query object is reused below for the lines, so the number is read out first.
    price_list_qry.SQL.SetText(u"Select max(PRC_VER) PRC_LAST_VER from ZU_PRICE_LIST where PRC_NUMBER="_s + number +
                               u"\nand PRC_DATE <= :PRC_REACH"_s);
    price_list_qry.ParamByName(u"PRC_REACH"_s).SetAsDateTime(Value_Date + Version_Tolerance);
    price_list_qry.Open();
    version = price_list_qry.FieldByName(u"PRC_LAST_VER"_s).AsInteger();

    // The mask scan walks the lines in this order, so ties do not depend on the database.
    auto load_version = [&](TDRXQVQuery& q, int ver) {
        q.SQL.SetText(u"Select * from ZU_PRICE_LIST where PRC_NUMBER="_s + number + u"\nand PRC_VER= "_s + Num(ver) +
                      u"\norder by PRC_BRANCH, PRC_ITEM"_s);
        q.Open();
    };
    load_version(price_list_qry, version);
    From_Date = First_Date(price_list_qry, u"PRC_DATE"_s);
    // Looks at the directly following number alone; Later_Versions below covers gaps. With
    // versions 3 and 5 and 3 loaded, this result is empty and To_Date becomes the current time,
    // but the date of 5 still limits the cache.
    load_version(next_ver_qry, version + 1);
    To_Date = next_ver_qry.IsEmpty() ? Now() : First_Date(next_ver_qry, u"PRC_DATE"_s);
    price_list_qry.First();

    {
        TDRXQVQuery& later = Later_Versions;
        // Aggregates, so the dates read alike on every path (a line's own date column may not).
        const QString ver = Num(version);
        later.SQL.SetText(u"select min(case when PRC_VER > "_s + ver + u" then PRC_DATE end) PRC_NEXT_DATE, "
                          "min(case when PRC_VER = "_s + ver + u" then PRC_DATE end) PRC_VER_DATE "
                          "from ZU_PRICE_LIST where PRC_NUMBER = "_s + number + u" and PRC_VER >= "_s + ver);
        later.Open();
        TField& next = later.FieldByName(u"PRC_NEXT_DATE"_s);
        // An aggregate without grouping returns a row even when nothing matches, so the null test
        // is what tells that no later version is dated.
        Later_Version = !later.IsEmpty() && !next.IsNull();
        Later_Version_Date = Later_Version ? next.AsDateTime() : 0;
        TField& own = later.FieldByName(u"PRC_VER_DATE"_s);
        Version_Dated = version > 0 && !later.IsEmpty() && !own.IsNull();
        Version_Date = Version_Dated ? own.AsDateTime() : 0;
    }

    // Set after the contract and its versions are in. An exception before this point leaves 0, and
    // the next call loads again instead of trusting half a contract.
    loaded_number = requested_number;

    cont_additions.SQL.SetText(u"select * from ZU_CONTRACT_ADDITIONS,ZU_AUTO_ADDITIONS where CAD_ADDITION_CODE = "
                               "AAD_ADDITION_CODE  and CAD_CONTRACT_ID = "_s + number);
    // The prices are usable without the additions, so a failure here is reported and counted as
    // none, and the load still succeeds.
    try {
        cont_additions.Open();
        num_of_auto_add = cont_additions.RecordCount();
    } catch (...) {
        num_of_auto_add = 0;
        Tables_Error(u"Contract "_s + number + u": automatic additions not read: "_s + Current_Exception_Log_Text());
    }
    return true;
}

// Moves the query to the first line of the plant and item. For Price_List it searches the key copy
// and then jumps to the record; another query, a null item or an unusable copy goes through
// Locate.
bool TDm_Contracts::Locate_Line(TDRXQVQuery& price_list_qry, int plant, const QString& item)
{
    if (&price_list_qry == &Price_List && !Lines_Read) Read_Line_Keys();
    if (&price_list_qry != &Price_List || !Lines_Usable || item.isNull())
        return price_list_qry.Locate(u"PRC_BRANCH;PRC_ITEM"_s, {plant, item});
    const int rec_no = Line_Row(plant, Trim_Right(item));
    if (rec_no == 0) return false;
    price_list_qry.SetRecNo(rec_no);
    return true;
}

// The first line of the plant and item; 0 without one.
int TDm_Contracts::Line_Row(qint64 plant, const QString& item)
{
    // Early searches scan the list; the one that reaches the limit builds the hash table, which
    // pays off for repeated searches. With a limit of 3, searches 1 and 2 scan, and the third and
    // later ones use the table. The counter stops at the limit, so the table is built once per
    // load.
    if (Line_Searches < Searches_Before_Index && ++Line_Searches == Searches_Before_Index) {
        Line_Rows.reserve(static_cast<qsizetype>(Line_Keys.size()));
        // From the last line back: of lines with one key the first stays.
        for (auto k = Line_Keys.crbegin(); k != Line_Keys.crend(); ++k) Line_Rows.insert({k->Plant, k->Item}, k->Rec_No);
    }
    if (Line_Searches == Searches_Before_Index) return Line_Rows.value({plant, item}, 0);
    for (const TLine_Key& k : Line_Keys)
        if (k.Plant == plant && k.Item == item) return k.Rec_No;
    return 0;
}

void TDm_Contracts::Read_Line_Keys()
{
    // Set before the checks, so a list that cannot be copied is not examined again at the next
    // search. Lines_Usable turns true at the very end; an early return therefore leaves the
    // searches to Locate.
    Lines_Read = true;
    Lines_Usable = false;
    Line_Keys.clear();
    const TField& branch = Price_List.FieldByName(u"PRC_BRANCH"_s);
    const TField& code = Price_List.FieldByName(u"PRC_ITEM"_s);
    if (branch.Class() != TField_Class::Integer || code.Class() != TField_Class::Text) return;
    const int count = Price_List.RecordCount();
    Line_Keys.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const QVariant b = Price_List.Row_Value(row, branch.Index());
        const QVariant c = Price_List.Row_Value(row, code.Index());
        if (!b.isValid() || !c.isValid()) continue;  // a null equals nothing
        if (c.typeId() != QMetaType::QString) {
            Line_Keys.clear();
            return;
        }
        qint64 number = 0;
        if (b.typeId() == QMetaType::LongLong) {
            // Reading the raw value is valid because the type was checked just before.
            number = *static_cast<const qlonglong*>(b.constData());
        } else if (b.typeId() == QMetaType::Double) {
            const double f = *static_cast<const double*>(b.constData());
            // Whole doubles below this limit convert to qint64 exactly; a fraction such as 12.5
            // cannot match an integer plant, so its line is skipped.
            if (f != std::trunc(f) || std::fabs(f) >= 9.0e15) continue;  // equals no plant number
            number = static_cast<qint64>(f);
        } else {
            Line_Keys.clear();
            return;
        }
        // Rows count from 0 but record numbers from 1, which leaves 0 free to mean not found.
        // Trimming matches the trimmed item in Locate_Line.
        Line_Keys.push_back({number, Trim_Right(*static_cast<const QString*>(c.constData())), row + 1});
    }
    Lines_Usable = true;
}

// Tries from the most specific line to the least: 0 is the plant itself, 1 its plant group, 2
// plant 0, 10 a mask, 99 no line and 100 no contract. For results up to 10 the price list stands
// on the line found.
int TDm_Contracts::Find(TDRXQVQuery& contract_qry, TDRXQVQuery& price_list_qry, QString& item, int& plant)
{
    (void)contract_qry;
    if (!OpenDm()) return 100;

    int result = -1;
    if (Locate_Line(price_list_qry, plant, item)) result = 0;
    const int break_down = Plant_Break_Down();
    // Rounds the plant down to its group: with a break-down of 100, plant 123 searches as 100. A
    // setting of 0 skips the step and avoids a division by zero.
    if (result < 0 && break_down > 0 && Locate_Line(price_list_qry, plant - plant % break_down, item)) result = 1;
    if (result < 0 && Locate_Line(price_list_qry, 0, item)) result = 2;
    if (result < 0) {
        int best_score = 0;
        int best_row = 0;
        TField& branch = price_list_qry.FieldByName(u"PRC_BRANCH"_s);
        TField& mask = price_list_qry.FieldByName(u"PRC_ITEM"_s);
        for (price_list_qry.First(); !price_list_qry.Eof(); price_list_qry.Next()) {
            const int score = Match_Item_Mask(item, Trim_Right(mask.AsString()));
            const int line_plant = branch.AsInteger();
            // Strictly greater, so the first line in load order wins a tie, and a mask without a
            // matching fixed character scores 0 and is not taken.
            if (score > best_score && (line_plant == plant || line_plant == 0)) {
                best_score = score;
                best_row = price_list_qry.RecNo();
            }
        }
        if (best_score > 0) {
            // The loop ran to the end of the list, so the cursor must be brought back to the best
            // line.
            price_list_qry.SetRecNo(best_row);
            result = 10;
        } else {
            result = 99;
        }
    }
    if (result <= 10) Hit_Counter = 0;
    return result;
}

double TDm_Contracts::calc_auto_index(TDateTime date)
{
    if (auto_index_type <= 0) return 1;
    int code = Price_List.FieldByName(u"PRC_INDEX"_s).AsInteger();
    int share = Price_List.FieldByName(u"PRC_INDEX_PERCENT"_s).AsInteger();
    // The line's own index goes before the contract's; code and share are replaced together so
    // they stay a pair.
    if (code == 0) {
        code = contract.FieldByName(u"CTR_INDEX_TYPE"_s).AsInteger();
        share = contract.FieldByName(u"CTR_INDEX_PERCENT"_s).AsInteger();
    }
    if (code <= 0) return 1;

    TDRXQVQuery q;
    q.Name = u"Index_Values"_s;
    // Takes the value of the latest index date not after the given day, or 0 without one. The
    // second query allows about 0.9 seconds either way, as a date read back may not compare
    // exactly equal.
    auto value_on = [&](TDateTime at) {
        const TDateTime day = std::trunc(at);
        q.SQL.SetText(u"select max(INXV_DATE) ACTIVE_INDEX_DATE from ZU_INDEX_VALUES where INXV_CODE = "_s + Num(code) +
                      u" and INXV_DATE <= :INXV_DAY"_s);
        q.ParamByName(u"INXV_DAY"_s).SetAsDateTime(day);
        q.Open();
        const TDateTime latest = q.IsEmpty() ? 0 : q.FieldByName(u"ACTIVE_INDEX_DATE"_s).AsDateTime();
        q.SQL.SetText(u"select INXV_VALUE from ZU_INDEX_VALUES where INXV_CODE = "_s + Num(code) +
                      u" and INXV_DATE <= :INXV_HIGH and INXV_DATE >= :INXV_LOW"_s);
        q.ParamByName(u"INXV_HIGH"_s).SetAsDateTime(latest + 0.00001);
        q.ParamByName(u"INXV_LOW"_s).SetAsDateTime(latest - 0.00001);
        q.Open();
        if (q.IsEmpty()) return 0.0;
        q.First();
        return q.FieldByName(u"INXV_VALUE"_s).AsFloat();
    };
    const double base = value_on(From_Date);
    const double current = value_on(date);
    // Also keeps the division below from meeting a zero base.
    if (base <= 0) return 1;

    // The share counts in hundredths of a percent. For a base of 200, a current value of 210 and a
    // share of 5000, the factor is 1 + 10 * 5000 / 2000000 = 1.025.
    const double factor = 1 + (current - base) * share / (10000.0 * base);
    // Type 1 follows the index both ways, 2 lets prices only rise and 3 lets them only fall: a
    // factor of 0.98 gives 0.98, 1 and 0.98.
    switch (auto_index_type) {
    case 1:
        return factor;
    case 2:
        return factor > 1 ? factor : 1;
    case 3:
        return factor < 1 ? factor : 1;
    default:
        return 1;
    }
}

int Plant_Break_Down()
{
    // Asked by every contract line search: read again only when the INI may have changed.
    thread_local int generation = -1;
    // Kept per thread, so no lock is needed around the pair.
    thread_local int value = 0;
    if (generation != Ini_Generation()) {
        generation = Ini_Generation();
        value = Get_Ini_Int(u"Concrete"_s, u"Plant_Break_Down"_s, 0, true);
    }
    return value;
}

// Returns the number of fixed characters that agree, -1 on a mismatch and 0 for text without a
// question mark. Item ABX1 scores 3 against AB?1 and -1 against AC?1. The comparison stops at the
// shorter text, so a longer rest on either side is ignored.
int Match_Item_Mask(const QString& item, const QString& mask)
{
    if (!mask.contains(u'?')) return 0;
    const qsizetype n = std::min(item.size(), mask.size());
    int score = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (mask[i] == u'?') continue;
        if (mask[i] != item[i]) return -1;
        ++score;
    }
    return score;
}
