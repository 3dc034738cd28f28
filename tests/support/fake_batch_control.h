#pragma once

// The plant's batching control as the batch unit sees it: a second program on the same
// database file, which polls the unit's stamp in ZU_BATCH_UNITS and reads the unit's silo
// rows once the stamp has changed.

#include "foundation/db/sql_connection.h"

#include <QString>

#include <optional>
#include <vector>

// One silo row of the unit as the control reads it.
struct TFake_Bu_Silo {
    int num = 0;
    double req_qnt = 0;
    double req_qnt_total = 0;
    double base_req_qnt = 0;
    double ret_qty = 0;
    double ret_qty_real = 0;
    double perm_modif_qty = 0;
    int wgh_order = 0;
    double actual_qnt = 0;
    double actual_qnt_total = 0;
};

// The unit's stamp and its silo rows (BUS_NUM order), read together.
struct TFake_Bu_Request {
    int dispatcher = 0;  // BTU_TMP_DISPATCHER
    int datetime = 0;    // BTU_TMP_DATETIME
    std::vector<TFake_Bu_Silo> silos;
};

class TFake_Batch_Control {
public:
    // Opens its own connection to the file and takes the unit's present stamp as seen.
    TFake_Batch_Control(const QString& db_file, int plant, int batch_unit);
    ~TFake_Batch_Control();
    TFake_Batch_Control(const TFake_Batch_Control&) = delete;
    TFake_Batch_Control& operator=(const TFake_Batch_Control&) = delete;

    // The unit's request when its stamp differs from the last one seen; nothing otherwise.
    std::optional<TFake_Bu_Request> Poll();
    // The stamp and rows as committed now, in one read transaction.
    TFake_Bu_Request Read();

private:
    TDRXCustomConnection conn_;
    int plant_;
    int batch_unit_;
    int seen_dispatcher_ = 0;
    int seen_datetime_ = 0;
};
