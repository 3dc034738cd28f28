/*
 * Plays the reader on the other side of the database file, over a connection of its own. Read()
 * fetches the unit's stamp and silo rows inside one transaction; the constructor keeps the first
 * stamp as the baseline, and Poll() reads again and hands the result on only when the stamp has
 * moved.
 */
#include "fake_batch_control.h"

#include "foundation/db/query.h"
#include "foundation/db/db_error.h"
#include "foundation/util/drx_error.h"

#include <QSqlDatabase>

using namespace Qt::StringLiterals;

namespace {

// A read transaction (deferred: it takes no write lock), ended when left.
class TRead_Transaction {
public:
    // The QSqlDatabase kept here is a handle to the same connection, so the rollback in the
    // destructor ends the transaction begun here, also when a query throws. Only reads happen in
    // between, so rolling back loses nothing.
    explicit TRead_Transaction(TDRXCustomConnection& conn) : db_(conn.Database())
    {
        if (!db_.transaction()) throw Db_Error_Of(db_, u"BEGIN"_s);
    }
    ~TRead_Transaction() { db_.rollback(); }
    TRead_Transaction(const TRead_Transaction&) = delete;
    TRead_Transaction& operator=(const TRead_Transaction&) = delete;

private:
    QSqlDatabase db_;
};

}  // namespace

TFake_Batch_Control::TFake_Batch_Control(const QString& db_file, int plant, int batch_unit)
    : plant_(plant), batch_unit_(batch_unit)
{
    conn_.DRX_connectionString = u"Provider=SQLite;Data Source="_s + db_file;
    QString error;
    if (!conn_.Open_Connection(&error)) throw EDrxError(u"Fake batch control: "_s + error);
    conn_.Apply_Command_Timeout(30);
    const TFake_Bu_Request now = Read();
    seen_dispatcher_ = now.dispatcher;
    seen_datetime_ = now.datetime;
}

TFake_Batch_Control::~TFake_Batch_Control()
{
    conn_.Close();
}

std::optional<TFake_Bu_Request> TFake_Batch_Control::Poll()
{
    TFake_Bu_Request now = Read();
    // A change in either half of the stamp is enough. Silo rows changed under an unchanged stamp
    // are not reported, and of several stamps written between two polls only the latest is seen.
    if (now.dispatcher == seen_dispatcher_ && now.datetime == seen_datetime_) return std::nullopt;
    seen_dispatcher_ = now.dispatcher;
    seen_datetime_ = now.datetime;
    return now;
}

TFake_Bu_Request TFake_Batch_Control::Read()
{
    TFake_Bu_Request r;
    // Both selects must run inside this transaction, or a commit between them could pair an old
    // stamp with new silo rows. It is declared before the queries, so they are destroyed before it
    // rolls back.
    TRead_Transaction tx(conn_);
    TDRXQVQuery stamp;
    stamp.SetConnection(&conn_);
    stamp.Name = u"Fake_Batch_Control"_s;
    stamp.SQL.SetText(u"select BTU_TMP_DISPATCHER, BTU_TMP_DATETIME from ZU_BATCH_UNITS "
                      "where BTU_PLANT = :PLANT and BTU_NUMBER = :BU"_s);
    stamp.ParamByName(u"PLANT"_s).SetAsInteger(plant_);
    stamp.ParamByName(u"BU"_s).SetAsInteger(batch_unit_);
    stamp.Open();
    // A unit without a row keeps the stamp 0 and 0, so a row added later with another stamp counts
    // as a change.
    if (!stamp.IsEmpty()) {
        stamp.First();
        r.dispatcher = stamp.Fields(0).AsInteger();
        r.datetime = stamp.Fields(1).AsInteger();
    }
    TDRXQVQuery silos;
    silos.SetConnection(&conn_);
    silos.Name = u"Fake_Batch_Control"_s;
    silos.SQL.SetText(u"select * from ZU_BU_SILOS where BUS_PLANT = :PLANT and BUS_BU_NUMBER = :BU order by BUS_NUM"_s);
    silos.ParamByName(u"PLANT"_s).SetAsInteger(plant_);
    silos.ParamByName(u"BU"_s).SetAsInteger(batch_unit_);
    silos.Open();
    for (silos.First(); !silos.Eof(); silos.Next()) {
        const auto f = [&silos](const char* name) { return silos.FieldByName(QString::fromLatin1(name)).AsFloat(); };
        r.silos.push_back(TFake_Bu_Silo{.num = silos.FieldByName(u"BUS_NUM"_s).AsInteger(),
                                        .req_qnt = f("BUS_REQ_QNT"),
                                        .req_qnt_total = f("BUS_REQ_QNT_TOTAL"),
                                        .base_req_qnt = f("BUS_BASE_REQ_QNT"),
                                        .ret_qty = f("BUS_RET_QTY"),
                                        .ret_qty_real = f("BUS_RET_QTY_REAL"),
                                        .perm_modif_qty = f("BUS_PERM_MODIF_QTY"),
                                        .wgh_order = silos.FieldByName(u"BUS_WGH_ORDER"_s).AsInteger(),
                                        .actual_qnt = f("BUS_ACTUAL_QNT"),
                                        .actual_qnt_total = f("BUS_ACTUAL_QNT_TOTAL")});
    }
    return r;
}
