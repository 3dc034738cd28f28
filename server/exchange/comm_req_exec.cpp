#include "comm_req_exec.h"

#include "exchange_files.h"
#include "transfer_calls.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/params/comm_requests.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString Log_Category = u"COMMREQ"_s;
constexpr int Err_Exec_Comm_Req = 10002;
constexpr int Max_File_Name_Bytes = 255;  // one name in a folder

// Results of Finish_Comm_Request.
constexpr int Result_Closed = 0;
constexpr int Result_Success = 1;
constexpr int Result_Failure = 2;

struct TCascade_Statement {
    QString Sql;
    bool May_Fail;  // its failure is logged and the cascade goes on
};

using TBindings = std::vector<std::pair<QString, int>>;

// Runs the statements in order in one transaction, each with the same whole-number values. A
// statement that may fail runs in a savepoint of its own, so its failure undoes only itself.
void Run_Cascade(const QString& what, const std::vector<TCascade_Statement>& statements, const TBindings& values)
{
    TDRXCustomConnection& conn = Main_Connection();
    TScoped_Transaction tx(conn);
    for (const TCascade_Statement& s : statements) {
        TSql_Statement statement(s.Sql);
        for (const auto& [name, value] : values) statement.Int(name, value);
        if (!s.May_Fail) {
            statement.Exec();
            continue;
        }
        try {
            TScoped_Transaction step(conn);
            statement.Exec();
            step.Commit();
        } catch (const std::exception& e) {
            Write_Log(what + u" - ignored failure of: "_s + s.Sql + u" : "_s + Exception_Text(e), Log_Category);
        }
    }
    tx.Commit();
}

// One request as read from ZU_COMM_REQ; the parameters without surrounding blanks (a CHAR
// column on SQL Server comes back padded).
struct TComm_Req {
    int Number = 0;
    int Station = 0;
    int Op = 0;
    QString Param1, Param2, Param3;
};

std::optional<int> Whole_Number(const QString& text)
{
    int value = 0;
    if (!Try_Str_To_Int(text, value)) return std::nullopt;
    return value;
}

void Close_As_Failed(const TComm_Req& r, const QString& reason)
{
    Write_Log(u"Exec_Comm_Req - request "_s + QString::number(r.Number) + u" closed as failed: "_s + reason);
    Finish_Comm_Request(r.Number, Result_Failure);
}

// The cascade and the closing of its request go together.
template <typename Fn>
void Delete_And_Close(const TComm_Req& r, Fn&& cascade)
{
    TScoped_Transaction tx(Main_Connection());
    cascade();
    Finish_Comm_Request(r.Number, Result_Closed);
    tx.Commit();
}

// Reads the whole-number parameters of a delete; a request with another text is closed as
// failed, so that no rows of number 0 go on its account.
bool Delete_Params(const TComm_Req& r, const QStringList& texts, std::vector<int>& out)
{
    for (const QString& t : texts) {
        const std::optional<int> v = Whole_Number(t);
        if (!v) {
            Close_As_Failed(r, u"operation "_s + QString::number(r.Op) + u", parameter '"_s + t +
                                   u"' is not a whole number"_s);
            return false;
        }
        out.push_back(*v);
    }
    return true;
}

// Whether a request parameter can stand in a file name: it may be empty, but holds no path
// separator, drive mark or "..".
bool Fits_File_Name(const QString& param)
{
    if (param.contains(u".."_s)) return false;
    for (const QChar c : param)
        if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0)) return false;
    return true;
}

// Receipts (201) and invoices (203) as XML files, straight into the outgoing folder. A
// parameter is name text only: one with a separator, a drive mark or ".." writes no file.
void Write_Document(const TComm_Req& r, int op, int station, const QString& root)
{
    const bool receipt = op == Crq_Receipt_Xml;
    const int definition =
        Get_Ini_Int(u"Concrete"_s, receipt ? u"Rcpt_XML_E"_s : u"INVOICE_XML_E"_s, 0, true);
    if (definition > 0) {
        const QStringList params{r.Param1, r.Param2, r.Param3};
        for (const QString& p : params) {
            if (!Fits_File_Name(p)) {
                Close_As_Failed(r, u"operation "_s + QString::number(r.Op) + u", parameter '"_s + p +
                                       u"' cannot be part of a file name"_s);
                return;
            }
        }
        QString name = (receipt ? u"T"_s : u"I"_s) + params.join(u'_');
        QString folder;
        if (station != 0) {
            name += u'#' + QString::number(station);
            folder = Broadcast_Folder(root);
        } else {
            folder = Plant_Xmt_Folder(root, r.Station);
        }
        name += u".XML"_s;
        if (name.toUtf8().size() > Max_File_Name_Bytes) {
            Close_As_Failed(r, u"operation "_s + QString::number(r.Op) + u", file name '"_s + name +
                                   u"' is too long"_s);
            return;
        }
        // The export reports its own failures. One that wrote no file (a parameter that would
        // change its SQL among them) closes the request as failed, with no further report.
        if (!Export_Xml_By_Def(definition, params, folder, name)) {
            Finish_Comm_Request(r.Number, Result_Failure);
            return;
        }
    }
    Finish_Comm_Request(r.Number, Result_Closed);
}

bool Is_Known_Op(int op)
{
    switch (op) {
    case Crq_Delete_Customer:
    case Crq_Delete_Site:
    case Crq_Delete_Price_List:
    case Crq_Report_Success:
    case Crq_Receipt_Xml:
    case Crq_Nothing:
    case Crq_Invoice_Xml:
        return true;
    default:
        return false;
    }
}

void Exec_One(const TComm_Req& r, int station, const QString& root)
{
    if (r.Op >= Crq_Station_Only) {
        Finish_Comm_Request(r.Number, Result_Closed);
        return;
    }
    Write_Log(u"Comm_req:"_s + QString::number(r.Op) + u",params:"_s + r.Param1 + u',' + r.Param2 + u',' + r.Param3,
              u"COMM_REQ"_s);
    const int op = r.Op > Crq_Sent_To_Station ? r.Op - Crq_Sent_To_Station : r.Op;
    if (!Is_Known_Op(op)) {
        // An unknown code of the station range would be sent as an "R" file at every run.
        if (r.Op >= Crq_Sent_To_Station) Close_As_Failed(r, u"unknown operation "_s + QString::number(r.Op));
        return;
    }
    std::vector<int> v;
    switch (op) {
    case Crq_Delete_Customer:
        if (Delete_Params(r, {r.Param1}, v)) Delete_And_Close(r, [&] { Delete_Customer(v[0]); });
        break;
    case Crq_Delete_Site:
        if (Delete_Params(r, {r.Param1, r.Param2, r.Param3}, v))
            Delete_And_Close(r, [&] { Delete_Site(v[0], v[1], v[2]); });
        break;
    case Crq_Delete_Price_List:
        if (Delete_Params(r, {r.Param1}, v)) Delete_And_Close(r, [&] { Delete_Price_List(v[0]); });
        break;
    case Crq_Report_Success:
        Finish_Comm_Request(r.Number, Result_Success);
        break;
    case Crq_Receipt_Xml:
    case Crq_Invoice_Xml:
        Write_Document(r, op, station, root);
        break;
    case Crq_Nothing:
        Finish_Comm_Request(r.Number, Result_Closed);
        break;
    }
}

}  // namespace

void Delete_Customer(int customer)
{
    Run_Cascade(u"Delete_Customer"_s,
                {
                    {u"delete from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = :C"_s, false},
                    {u"delete from ZU_SITES where SITE_ACC_BRANCH = 0 and SITE_ACCOUNT_NO = :C"_s, false},
                    {u"delete from ZU_SITE_DESTINATIONS where DEST_WALKIN_NUM = 0 and DEST_ACCOUNT_NUM = :C"_s, false},
                    {u"delete from ZU_SITE_DISTANCE where SID_CUST_BRANCH = 0 and SID_CUST = :C"_s, true},
                    {u"delete from ZU_SITE_DIST_TIME where SDT_CUST_BRANCH = 0 and SDT_CUST = :C"_s, true},
                    {u"delete from ZU_GEO_FENCES where GOF_WALKIN_NUM = 0 and GOF_ACCOUNT_NUM = :C"_s, true},
                },
                {{u"C"_s, customer}});
}

void Delete_Site(int walkin_branch, int customer, int site)
{
    Run_Cascade(
        u"Delete_Site"_s,
        {
            {u"delete from ZU_SITES where SITE_ACC_BRANCH = :B and SITE_ACCOUNT_NO = :C and SITE_NUMBER = :S"_s, false},
            {u"delete from ZU_SITE_DISTANCE where SID_CUST_BRANCH = :B and SID_CUST = :C and SID_SITE_NUM = :S"_s, false},
            {u"delete from ZU_SITE_DESTINATIONS where DEST_WALKIN_NUM = :B and DEST_ACCOUNT_NUM = :C "
             "and DEST_SITE_NUM = :S"_s,
             false},
            {u"delete from ZU_SITE_DIST_TIME where SDT_CUST_BRANCH = :B and SDT_CUST = :C and SDT_SITE_NUM = :S"_s, true},
            {u"delete from ZU_GEO_FENCES where GOF_WALKIN_NUM = :B and GOF_ACCOUNT_NUM = :C and GOF_SITE_NUM = :S"_s, true},
            {u"delete from ZU_SITE_TRUCK_FEATURES where STF_SITE_WALKIN_NUM = :B and STF_SITE_ACCOUNT = :C "
             "and STF_SITE_NUM = :S"_s,
             true},
        },
        {{u"B"_s, walkin_branch}, {u"C"_s, customer}, {u"S"_s, site}});
}

void Delete_Price_List(int number)
{
    Run_Cascade(u"Delete_Price_List"_s,
                {
                    {u"delete from ZU_PRICE_LIST where PRC_NUMBER = :N"_s, false},
                    {u"delete from ZU_CONTRACTS where CTR_NUMBER = :N"_s, false},
                },
                {{u"N"_s, number}});
}

void Exec_Comm_Req(int station, const QString& root, const QSet<int>* handed_over, TRead_Scope* look)
{
    Write_Log(u"Exec_Comm_Req - Before execute COMM_REQ"_s, Log_Category);
    try {
        TDRXQVQuery q;
        q.SQL.SetText(u"select CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, CRQ_PARAM2, CRQ_PARAM3 "
                      "from ZU_COMM_REQ"_s);
        q.Open();
        if (look && !q.IsEmpty()) look->End();
        Write_Log(u"Exec_Comm_Req - Afetr open ZU_COMM_REQ:"_s + QString::number(q.RecordCount()), Log_Category);
        for (q.First(); !q.Eof(); q.Next()) {
            TComm_Req r;
            r.Number = q.FieldByName(u"CRQ_NUMBER"_s).AsInteger();
            r.Station = q.FieldByName(u"CRQ_STATION"_s).AsInteger();
            r.Op = q.FieldByName(u"CRQ_OP_CODE"_s).AsInteger();
            if (handed_over && r.Op >= Crq_Sent_To_Station && !handed_over->contains(r.Number)) continue;
            r.Param1 = Trim_Both(Field_Text(q, u"CRQ_PARAM1"_s));
            r.Param2 = Trim_Both(Field_Text(q, u"CRQ_PARAM2"_s));
            r.Param3 = Trim_Both(Field_Text(q, u"CRQ_PARAM3"_s));
            Exec_One(r, station, root);
        }
        Write_Log(u"Exec_Comm_Req - After execute COMM_REQ"_s, Log_Category);
    } catch (const std::exception& e) {
        Write_Err_Log(u"Error on exec COMM REQ:"_s + Exception_Text(e), Err_Exec_Comm_Req);
    } catch (...) {
        Write_Err_Log(u"Error on exec COMM REQ:unknown exception"_s, Err_Exec_Comm_Req);
    }
}
