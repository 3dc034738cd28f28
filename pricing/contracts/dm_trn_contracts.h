#pragma once

#include "foundation/db/query.h"
#include "foundation/util/date_time.h"

#include <QObject>

#include <array>
#include <map>

// The values of a transport contract module, as a new one holds them.
struct TDm_trn_Contracts_Values {
    int B_Contract_No = 0;
    int B_Actual_Ver = 0;
    TDateTime B_From_Date = 0;
    TDateTime B_To_Date = 0;
    int Account_no_req = 0;
    int Site_no_req = 0;
    int Contract_No_Req = 0;
    TDateTime Value_Date = 0;
    int Contract_No = 0;
    int Active_Ver = 0;
    TDateTime From_Date = 0;
    TDateTime To_Date = 0;
    int Hit_Counter = 999999998;
};

// One transport contract loaded for a value date: the contract row, the lines of the version
// valid then, the lines of the next version and, for range-priced contracts, the ranges of the
// version (read again on every open).
class TDm_trn_Contracts : public QObject, public TDm_trn_Contracts_Values {
public:
    explicit TDm_trn_Contracts(QObject* owner = nullptr);  // runs Dm_trn_ContractsCreate
    ~TDm_trn_Contracts() override;                         // runs Dm_trn_ContractsDestroy

    TDRXQVQuery contract;
    TDRXQVQuery Price_List;
    TDRXQVQuery Next_Ver_PL;
    TDRXQVQuery Trn_Rngs;

    TDm_trn_Contracts* Dm_Trn_Contracts = nullptr;   // the module itself

    void Dm_trn_ContractsCreate();
    void Dm_trn_ContractsDestroy();
    // Back to the state of a new module: the queries closed, nothing loaded or requested.
    void Forget();

    bool OpenDm();
    bool Open_cont(TDRXQVQuery& contract_qry, TDRXQVQuery& lines_qry, TDRXQVQuery& next_ver_qry,
                   int& requested_number, int& loaded_number, int& version);
    // 0..5 by the fall-back step that hit, 99 none (or no range row in range mode), 100 no
    // contract. On a hit plant, item_group and truck_type hold the line's keys.
    int Find(TDRXQVQuery& contract_qry, TDRXQVQuery& lines_qry, int& plant, int& item_group, int& truck_type,
             int& range, int& calc_mode);
    double calc_auto_index(TDateTime date);

private:
    TDRXQVQuery Later_Lines;  // the line dates around the value date
    // The latest line date up to the value date of the load (the line that chose the version)
    // and the earliest after it: between them a fresh load takes the same version.
    bool Version_Dated = false;
    TDateTime Version_Date = 0;
    bool Later_Version = false;
    TDateTime Later_Version_Date = 0;
    bool In_Cache_Window(int requested_number, int loaded_number) const;
    // The line each request of Find made current (its step, its row; 99 none) while the view
    // of Price_List stays the version it was found in: a run asks for few keys many times.
    struct TFound_Line {
        int Step = 99;
        int Rec_No = 0;
    };
    std::map<std::array<int, 4>, TFound_Line> Found_Lines;
    quint64 Found_Version = ~quint64(0);
};
