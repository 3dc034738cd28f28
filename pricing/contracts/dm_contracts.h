#pragma once

#include "foundation/db/query.h"
#include "foundation/util/date_time.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>

#include <vector>

// The values of a customer contract module, as a new one holds them.
struct TDm_Contracts_Values {
    int B_Contract_No = 0;
    int B_Actual_Ver = 0;
    TDateTime B_From_Date = 0;
    TDateTime B_To_Date = 0;
    int auto_index_type = -1;   // 0 none, 1 always, 2 only upward, 3 only downward, -1 none
    int Walkin_Branch_req = 0;
    int Account_no_req = 0;
    int Site_no_req = 0;
    int Contract_No_Req = 0;
    int Base_Contract_no_req = 0;
    TDateTime Value_Date = 0;
    int Walkin_Branch = 0;
    int Account_no = 0;
    int Site_no = 0;
    int Contract_No = 0;
    int Trans_contract_no = 0;
    int Base_Contract_no = 0;
    int Active_Ver = 0;
    int Base_Active_Ver = 0;
    TDateTime From_Date = 0;
    TDateTime To_Date = 0;
    int num_of_auto_add = 0;
    int Hit_Counter = 999999998;
};

// One customer contract loaded for a value date: the contract row, the lines of the version
// valid then, the lines of the next version and the contract's automatic additions. Reloads
// only when the contract changes or the value date leaves the loaded version's window.
class TDm_Contracts : public QObject, public TDm_Contracts_Values {
public:
    explicit TDm_Contracts(QObject* owner = nullptr);  // runs Dm_ContractsCreate
    ~TDm_Contracts() override;                         // runs Dm_ContractsDestroy

    TDRXQVQuery contract;
    TDRXQVQuery Price_List;
    TDRXQVQuery Next_Ver_PL;
    TDRXQVQuery Account;
    TDRXQVQuery Site;
    TDRXQVQuery cont_additions;

    void Dm_ContractsCreate();
    void Dm_ContractsDestroy();
    // Back to the state of a new module: the queries closed, nothing loaded or requested.
    void Forget();

    bool OpenDm();
    bool Open_cont(TDRXQVQuery& contract_qry, TDRXQVQuery& price_list_qry, TDRXQVQuery& next_ver_qry,
                   int& requested_number, int& loaded_number, int& version);
    // 0 plant line, 1 plant group, 2 all plants, 10 mask line, 99 none, 100 no contract; on
    // 0..10 price_list_qry stands on the line.
    int Find(TDRXQVQuery& contract_qry, TDRXQVQuery& price_list_qry, QString& item, int& plant);
    double calc_auto_index(TDateTime date);

private:
    TDRXQVQuery Later_Versions;  // the dates of the loaded version and the next one
    // The earliest date of a version above the loaded one: a value date whose tolerance
    // reaches it would load another version, so the cache ends before it.
    bool Later_Version = false;
    TDateTime Later_Version_Date = 0;
    // The earliest date of the loaded version's lines: before it the version is not taken.
    bool Version_Dated = false;
    TDateTime Version_Date = 0;
    bool In_Cache_Window(int requested_number, int loaded_number) const;
    // The plant and item of each loaded line (Locate's comparison), read on the first search
    // after a load; not usable when a line's values are not a number and a text. A few searches
    // walk them; after Searches_Before_Index the row of each key is found through Line_Rows.
    struct TLine_Key {
        qint64 Plant = 0;
        QString Item;  // without trailing blanks
        int Rec_No = 0;
    };
    static constexpr int Searches_Before_Index = 16;
    bool Lines_Read = false;
    bool Lines_Usable = false;
    std::vector<TLine_Key> Line_Keys;  // in the order of the rows
    int Line_Searches = 0;
    QHash<QPair<qint64, QString>, int> Line_Rows;
    void Drop_Loaded();  // of the version dates and the lines
    bool Locate_Line(TDRXQVQuery& price_list_qry, int plant, const QString& item);
    void Read_Line_Keys();
    int Line_Row(qint64 plant, const QString& item);
};

// The score of a price-line mask against an item code: -1 on a mismatch, else the number of
// equal positions; a mask without "?" scores 0.
int Match_Item_Mask(const QString& item, const QString& mask);

// INI Concrete/Plant_Break_Down (default 0, read silently): plants of one group share the
// group's lines (plant - plant mod n). Kept while the INI cache holds.
int Plant_Break_Down();
