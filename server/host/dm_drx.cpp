/*
 * Opens the main database, brings its schema up to date and builds the screen engine and report
 * manager on top of it. DataModuleCreate publishes these objects through process-wide pointers,
 * and DataModuleDestroy takes them back in reverse order. Upgrade_Db_Schema works on
 * Main_Db_Object, so that pointer must be set first. The upgrade is one transaction: tables, then
 * the columns of the static step lists, then a key rebuild, then the remaining schema statements
 * and the version. check_db tests the connection later on and records the result in
 * Connections_are_open.
 */
#include "dm_drx.h"

#include "module_factories.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/db/sql_literal.h"
#include "foundation/log/log_files.h"
#include "foundation/params/tables_error.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/progress/progress_globals.h"
#include "server/host/wolk_main.h"

#include <QFile>
#include <QRegularExpression>

TDM_DRX* DM_DRX = nullptr;

TDM_DRX::TDM_DRX(QObject* owner) : QObject(owner)
{
    try {
        DataModuleCreate();
    } catch (...) {
        // No destructor runs for a module that failed: the globals must not keep its objects.
        DataModuleDestroy();
        throw;
    }
}

TDM_DRX::~TDM_DRX()
{
    DataModuleDestroy();
}

// Builds the parts in the order they depend on each other. A database that did not connect is no
// error here: the upgrade is skipped and the engine and report manager stay null, so their users
// must expect that. An exception from a later step leaves cleaning up to the constructor.
void TDM_DRX::DataModuleCreate()
{
    Value_Err_Msg_Mode = Get_Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("VALUE_ERR_MSG_MODE"), 0, true);
    Error_Msg_Prefix.clear();
    Debug_Mode = Get_Ini_Int(QStringLiteral("general"), QStringLiteral("Debug_Mode"), -1, true);
    Design_Key_Mode = Get_Ini(QStringLiteral("general"), QStringLiteral("Design_Key_Mode")).toUpper() == QLatin1String("TRUE");

    Db = std::make_unique<TQV_DATABASE_OBJECT>();
    Main_Db_Object = Db.get();
    if (Db->Connections_are_open) {
        Upgrade_Db_Schema();
        Screen_Engine = Make_Screen_Engine(this);
        FrmManagScreen = qobject_cast<TFrmManagScreen*>(Screen_Engine.get());
        Report_Manager = Make_Report_Manager(this);
        frm_rep_Manage = Report_Manager.get();
    }
}

// Tests the connection with a small query and returns false for whatever the probe throws.
// Connections_are_open follows the result both ways, so a call that succeeds after a failure turns
// it back on.
bool TDM_DRX::check_db()
{
    QString failure;
    try {
        // A query still succeeds on a file removed or replaced under the connection.
        Db->Check_Open_File();
        const void* handle = Db->Sqlite_Native_Handle();
        // The query belongs to the connection it was prepared on. A different native handle means
        // the database was opened again, so the old query is replaced; with an unchanged handle
        // the same query serves check after check.
        if (!probe_ || probe_handle_ != handle) {
            probe_ = std::make_unique<TDRXQVQuery>();
            probe_->SetConnection(Db.get());
            // The result is never read, so an answer without rows still counts as a working
            // connection; only an error fails the check.
            probe_->SQL.SetText(QStringLiteral("select B_P_NUM from ZU_BR_PL where B_P_NUM = 0 "));
            probe_handle_ = handle;
        }
        probe_->Close();
        probe_->Open();
        probe_->Close();
        Db->Connections_are_open = true;
        return true;
    } catch (const std::exception& e) {
        failure = Exception_Text(e);
    } catch (...) {
        failure = QStringLiteral("Unknown exception");
    }
    probe_.reset();
    if (Db) Db->Connections_are_open = false;
    Write_Err_Log(QStringLiteral("Failed on DataBase check routine:") + failure, 8003);
    return false;
}

// Goes from the last object made to the first, so that the database outlives what was built on it.
// After a failed constructor some members are still null, and resetting an empty pointer does
// nothing.
void TDM_DRX::DataModuleDestroy()
{
    probe_.reset();
    // A global is cleared only while it points at this module's object, so one set to another
    // object since then is left alone. The comparison has to come before the reset, which loses
    // the address.
    if (frm_rep_Manage == Report_Manager.get()) frm_rep_Manage = nullptr;
    Report_Manager.reset();
    if (FrmManagScreen == Screen_Engine.get()) FrmManagScreen = nullptr;
    Screen_Engine.reset();
    if (Main_Db_Object == Db.get()) Main_Db_Object = nullptr;
    Db.reset();
}

using namespace Qt::StringLiterals;

namespace {

struct TColumn {
    const char* name;
    const char* type;
};

// One upgrade step. When the probe column exists the step counts as done and its other columns are
// not looked at. A column added later to an old step therefore never reaches a database that
// already has the probe; it needs a step of its own. The probe must itself be among the columns,
// or the step would be tried again at each start.
struct TUpgrade {
    const char* table;
    const char* probe;
    std::vector<TColumn> columns;
};

// The first columns: tickets, supplier tickets, customers, menus, stock, order remarks and
// plant alarms.
std::vector<TUpgrade> Start_Columns()
{
    // ZU_SUP_CUS has two steps here with different probes: a database that already has
    // CST_REMARK_2 skips the first and can still gain CST_ADD_SITE and CST_MODIFY_CONTRACT from
    // the second.
    return {
        {"ZU_SHDT_ADDITION", "SDAT_MANUAL", {{"SDAT_MANUAL", "INT"}}},
        {"ZU_SUPP_DOCK", "SPD_TRANSPORT_INCLUDED", {{"SPD_TRANSPORT_INCLUDED", "INT"}}},
        {"ZU_SUPP_DOCK", "SPD_ERP_LINK", {{"SPD_ERP_LINK", "INT"}}},
        {"ZU_SHD_TEMP", "SDT_FICTIVE", {{"SDT_FICTIVE", "INT"}}},
        {"ZU_SHIP_DOCK", "SHD_FICTIVE", {{"SHD_FICTIVE", "INT"}}},
        {"ZU_SUP_CUS", "CST_REMARK_2", {{"CST_REMARK_2", "CHAR(80)"}, {"CST_EMAIL", "CHAR(20)"}}},
        {"ZU_MENU_LINES", "MNL_SHORTCUT",
         {{"MNL_SHORTCUT", "INT"}, {"MNL_SHORTCUT_FAMILY", "INT"}, {"MNL_SHORTCUT_ICON", "INT"}}},
        {"ZU_STOCK_TRAN", "STTR_SENT", {{"STTR_SENT", "INT"}}},
        {"ZU_CUS_ORDER_REMARKS", "SenderDirection",
         {{"SenderDirection", "integer null"}, {"RecieverDirection", "integer null"},
          {"SendStatus", "integer null"}, {"SenderName", "nvarchar(100) null"}}},
        {"ZU_SUP_CUS", "CST_ADD_SITE", {{"CST_ADD_SITE", "INT"}, {"CST_MODIFY_CONTRACT", "INT"}}},
        {"ZU_BR_PL", "B_P_ALARM_EMAILS",
         {{"B_P_ALARM_EMAILS", "CHAR(250)"}, {"B_P_ALARM_SILO_MIN", "INT"}, {"B_P_ALARM_SILO_MAX", "INT"}}},
        {"ZU_BR_PL", "B_P_ALARM_USAGE_EMAILS",
         {{"B_P_ALARM_USAGE_EMAILS", "CHAR(250)"}, {"B_P_ALARM_USAGE_FROM_TIME", "INT"},
          {"B_P_ALARM_USAGE_TO_TIME", "FLOAT"}, {"B_P_ALARM_DOWN_EMAILS", "CHAR(250)"},
          {"B_P_ALARM_DOWN_TONS", "INT"}}},
    };
}

// Sites, tickets, temporary tickets, trucks and orders as dispatch plans and builds them.
std::vector<TUpgrade> Dispatch_Columns()
{
    // The probe need not be the first column of its step. In the step probed by SHD_ITEM_PRICE, a
    // table that has SHD_ITEM but not the probe keeps its SHD_ITEM and gains those of the other
    // nine that it lacks.
    return {
        {"ZU_SITES", "SITE_DEFAULT_DIST_CUST",
         {{"SITE_DEFAULT_DIST_CUST", "INT"}, {"SITE_DEFAULT_DIST_CARR", "INT"}, {"SITE_DEFAULT_TRIP_TIME", "INT"},
          {"SITE_MIRROR", "INT"}, {"SITE_SPLIT_TRIP_TIME_CALC", "CHAR(1)"}}},
        {"ZU_SHIP_DOCK", "SHD_ITEM_PRICE",
         {{"SHD_ITEM", "CHAR(20)"}, {"SHD_ITEM_PRICE", "INT"}, {"SHD_EXTRA_PRICE", "INT"}, {"SHD_TRANS_PRICE", "INT"},
          {"SHD_WAIT_PRICE", "INT"}, {"SHD_ADDITIONALS_PRICE", "INT"}, {"SHD_EXTRA_FACTOR", "INT"},
          {"SHD_WALKIN_CUST_BR", "INT"}, {"SHD_INVOICE_BRANCH", "INT"}, {"SHD_INVOICE_NO", "INT"}}},
        {"ZU_SHD_TEMP", "SDT_SCHDLD_RETURN",
         {{"SDT_PHYSICAL_NUM", "INT DEFAULT 0"}, {"SDT_TRUCK_NO", "CHAR(15)"}, {"SDT_SCHDLD_LEAVE_PLANT", "DATETIME"},
          {"SDT_SCHDLD_RETURN", "DATETIME"}}},
        {"ZU_TRUCKS", "TRU_TARA_FREQ", {{"TRU_TARA_FREQ", "INT"}, {"TRU_MAX_WEIGHT_TRLR", "FLOAT"}}},
        {"ZU_SUP_CUS", "INTERNAL_EXTERNAL", {{"CUSTOMER", "CHAR(1)"}, {"INTERNAL_EXTERNAL", "CHAR(1)"}}},
        {"ZU_SUP_CUS", "LAST_MODIFICATION_DATE", {{"LAST_MODIFICATION_DATE", "DATETIME"}}},
        {"ZU_SHIP_DOCK", "SHD_PROD_UNIT", {{"SHD_PROD_UNIT", "INT"}}},
        {"ZU_SHD_TEMP", "SDT_PROD_UNIT", {{"SDT_PROD_UNIT", "INT"}}},
        {"ZU_SHD_TEMP", "SDT_TRUCK_ID", {{"SDT_TRUCK_ID", "INT"}}},
        {"ZU_TRUCKS", "TRU_CLEAN_TIME", {{"TRU_CLEAN_TIME", "INT"}}},
        {"ZU_TRUCKS", "TRU_WASH_TIME", {{"TRU_WASH_TIME", "INT"}}},
        {"ZU_ORDERS", "COR_POURING_METHOD", {{"COR_POURING_METHOD", "INT"}}},
        {"ZU_SITE_DESTINATIONS", "DEST_WASHOUT_TIME", {{"DEST_WASHOUT_TIME", "INT"}}},
        {"ZU_SHIP_DOCK", "SHD_PHIS_PLANT", {{"SHD_PHIS_PLANT", "INT"}}},
        {"ZU_SHIP_DOCK", "SHD_DEST_NUM", {{"SHD_DEST_NUM", "INT"}}},
        {"ZU_SHIP_DOCK", "SHD_LEAVE_PLANT", {{"SHD_LEAVE_PLANT", "DATETIME"}}},
        {"ZU_SHIP_DOCK", "SHD_ARRIVE", {{"SHD_ARRIVE", "DATETIME"}}},
        {"ZU_SHIP_DOCK", "SHD_LEAVE_SITE", {{"SHD_LEAVE_SITE", "DATETIME"}}},
        {"ZU_SHIP_DOCK", "SHD_RET_TO_PLANT", {{"SHD_RET_TO_PLANT", "DATETIME"}}},
        {"ZU_SHIP_DOCK", "SHD_RET_PLANT_NUM", {{"SHD_RET_PLANT_NUM", "INT"}}},
        {"ZU_SHD_TEMP", "SDT_SCHDLD_LEAVE_SITE",
         {{"SDT_REQ_BATCH_TERMINAL", "INT"}, {"SDT_SHD_PLANT", "INT"}, {"SDT_SHD_NUM", "INT"},
          {"SDT_SHD_CREATED", "CHAR(1)"}, {"SDT_WALKIN_CUST_BR", "INT"}, {"SDT_CUST_CODE", "INT"},
          {"SDT_SITE", "INT"}, {"SDT_DEST_NUM", "INT"}, {"SDT_CONTRACT", "INT"}, {"SDT_ORDER_PLANT", "INT"},
          {"SDT_ORDER_SUPP_QNT", "FLOAT"}, {"SDT_ITEM", "CHAR(20)"}, {"SDT_ITEM_PROD", "CHAR(20)"},
          {"SDT_QNT", "FLOAT"}, {"SDT_QNT_PROD", "FLOAT"}, {"SDT_EXTRA_FACTOR", "INT"},
          {"SDT_START_PROD", "DATETIME"}, {"SDT_END_PROD", "DATETIME"}, {"SDT_DRIVER_CODE", "INT"},
          {"SDT_DRIVER_NAME", "CHAR(30)"}, {"SDT_TRANSPORTER", "INT"}, {"SDT_ELEMENT", "INT"},
          {"SDT_TARA_WGT", "FLOAT"}, {"SDT_TOTAL_WGT", "FLOAT"}, {"SDT_DISP_EMP_CODE", "INT"},
          {"SDT_BATCHER", "INT"}, {"SDT_STATUS", "INT"}, {"SDT_TRANSPORT", "CHAR(1)"}, {"SDT_BATCH_BOOK", "INT"},
          {"SDT_EXTERNAL_SUPP", "INT"}, {"SDT_RET_SHD_PLANT", "INT"}, {"SDT_RET_SHD_NO", "INT"},
          {"SDT_RET_QNT", "FLOAT"}, {"SDT_ADD_WATER_ON_SITE", "FLOAT"}, {"SDT_TRIM_WATER", "FLOAT"},
          {"SDT_PROD_TRIM_WATER_RATIO", "FLOAT"}, {"SDT_RET_PLANT_NUM", "INT"}, {"SDT_REMARK", "CHAR(250)"},
          {"SDT_SCHDLD_ON_SITE", "DATETIME"}, {"SDT_SCHDLD_START_POUR", "DATETIME"},
          {"SDT_SCHDLD_END_POUR", "DATETIME"}, {"SDT_SCHDLD_LEAVE_SITE", "DATETIME"}}},
        {"ZU_ORDERS", "COR_AUTO_DISPATCH_MODE",
         {{"COR_AUTO_DISPATCH_MODE", "CHAR(1)"}, {"COR_EXTRA_FACTOR", "INT"}, {"COR_ELEMENT", "INT"},
          {"COR_ADD_WATER_ON_SITE", "FLOAT"}, {"COR_TRIM_WATER", "FLOAT"}, {"COR_PROD_TRIM_WATER_RATIO", "FLOAT"}}},
    };
}

// The ticket built from a temporary ticket, and what weighing and the work plan add.
std::vector<TUpgrade> Ticket_Columns()
{
    // ZU_SHD_PRINT_PENDING must exist before its step runs, or the upgrade throws: the embedded
    // schema creates it in a SQLite file, and Own_Tables names it for SQL Server.
    return {
        // Columns of the ticket rows built from a temporary ticket.
        {"ZU_SHIP_DOCK", "SHD_EXPCTD_RETURN",
         {{"SHD_PHYSICAL_NUM", "INT"}, {"SHD_CONTRACT", "INT"}, {"SHD_ORDER_PLANT", "INT"},
          {"SHD_ORDER_NO", "INT"}, {"SHD_ORDER_SUPP_QNT", "FLOAT"}, {"SHD_ITEM_PROD", "CHAR(20)"},
          {"SHD_QNT_PROD", "FLOAT"}, {"SHD_TRIM_WATER", "FLOAT"}, {"SHD_PROD_TRIM_WATER", "FLOAT"},
          {"SHD_WATER_ADDED_ON_SITE", "FLOAT"}, {"SHD_REQ_TIME", "DATETIME"}, {"SHD_START_PROD", "DATETIME"},
          {"SHD_END_PROD", "DATETIME"}, {"SHD_START_PLACING", "DATETIME"}, {"SHD_TRAILER_NO", "CHAR(15)"},
          {"SHD_DRIVER_CODE", "INT"}, {"SHD_TRANSPORTER", "INT"}, {"SHD_TRANSPORT", "CHAR(1)"},
          {"SHD_TARA_WGT", "INT"}, {"SHD_TOTAL_WGT", "INT"}, {"SHD_DISPATCHER", "INT"},
          {"SHD_DISP_EMP_CODE", "INT"}, {"SHD_BATCHER", "INT"}, {"SHD_CUST_DIST", "INT"},
          {"SHD_PARTIAL_TRAN_CUST", "FLOAT"}, {"SHD_PARTIAL_TRAN_TRNS", "FLOAT"}, {"SHD_TRAN_DIST", "INT"},
          {"SHD_CUST_WAIT_TIME", "INT"}, {"SHD_TRAN_WAIT_TIME", "INT"}, {"SHD_BATCH_BOOK", "INT"},
          {"SHD_EXTERNAL_SUPP", "INT"}, {"SHD_RET_SHD_PLANT", "INT"}, {"SHD_RET_SHD_NO", "INT"},
          {"SHD_RET_QNT", "FLOAT"}, {"SHD_ADD_WATER_ON_SITE", "FLOAT"}, {"SHD_CHANGED_DEST", "CHAR(1)"},
          {"SHD_CANCEL_REF", "INT"}, {"SHD_FIXED_PRICE", "CHAR(1)"}, {"SHD_FIXED_TRANS_PRICE", "CHAR(1)"},
          {"SHD_FIXED_TRANS_COST", "CHAR(1)"}, {"SHD_RAW_MAT_COST", "INT"}, {"SHD_TRANS_COST", "INT"},
          {"SHD_WAIT_COST", "INT"}, {"SHD_ADDITIONALS_COST", "INT"}, {"SHD_ELEMENT", "INT"},
          {"SHD_LOAD_NUM", "INT"}, {"SHD_TOTAL_QTY_SUPP", "FLOAT"}, {"SHD_SCHDLD_LEAVE_PLANT", "DATETIME"},
          {"SHD_SCHDLD_ON_SITE", "DATETIME"}, {"SHD_SCHDLD_START_POUR", "DATETIME"},
          {"SHD_SCHDLD_END_POUR", "DATETIME"}, {"SHD_SCHDLD_LEAVE_SITE", "DATETIME"},
          {"SHD_SCHDLD_RETURN", "DATETIME"}, {"SHD_EXPCTD_RETURN", "DATETIME"}, {"SHD_PAID", "CHAR(1)"},
          {"SHD_AMOUNT_PAID", "FLOAT"}}},
        {"ZU_SHD_TEMP", "SDT_FIXED_PRICE",
         {{"SDT_TRAILER_NO", "CHAR(15)"}, {"SDT_FIXED_PRICE", "CHAR(1)"}, {"SDT_FIXED_TRANS_PRICE", "CHAR(1)"}}},
        {"ZU_ITEMS", "ITM_WEIGH_ON_ENTRY", {{"ITM_WEIGH_ON_ENTRY", "CHAR(1)"}, {"ITM_WEIGH_ON_EXIT", "CHAR(1)"}}},
        {"ZU_TRC_WORK_PLAN", "TWP_TRIPS", {{"TWP_TRIPS", "INT"}, {"TWP_DISTANCE", "INT"}}},
        // The job a ticket's print sent last, looked for by its name after a crash.
        {"ZU_SHD_PRINT_PENDING", "SPP_JOB_NAME", {{"SPP_JOB_NAME", "CHAR(80)"}}},
    };
}

// What the exchange job and the truck-tracking client send.
std::vector<TUpgrade> Exchange_Columns()
{
    return {
        // The export marks that the exchange job reads.
        {"ZU_SUP_CUS", "SUPPLIER", {{"SUPPLIER", "CHAR(1)"}}},
        {"ZU_SITES", "SITE_XMT_STATUS", {{"SITE_XMT_STATUS", "INT"}}},
        {"ZU_TRC_WORK_PLAN", "TWP_XMT_STATUS", {{"TWP_XMT_STATUS", "INT"}}},
        // What the truck-tracking client tells the tracking server of trucks and destinations.
        {"ZU_TRC_WORK_PLAN", "TWP_GSM_CODE", {{"TWP_GSM_CODE", "INT"}}},
        {"ZU_SITES", "SITE_ZIP", {{"SITE_ZIP", "CHAR(10)"}, {"SITE_CSTATE_CODE", "INT"}}},
        {"ZU_SITE_DESTINATIONS", "DEST_DESCRIPTION",
         {{"DEST_DESCRIPTION", "CHAR(50)"}, {"DEST_ADDRESS", "CHAR(50)"}, {"DEST_CITY_NAME", "CHAR(30)"}}},
    };
}

// What pricing reads: contracts, price modes, transport groups and additions.
std::vector<TUpgrade> Price_Columns()
{
    // SHD_ITEM_PRICE_BASE is a separate probe from the earlier SHD_ITEM_PRICE, since whole names
    // are compared. SDQ_SILO_CODE is added without a default, so old rows hold null in it until
    // Rebuild_Key, on the embedded database, turns that into 0.
    return {
        // Where prices come from: the contract of a site and of a customer, how an item is priced.
        {"ZU_SITES", "SITE_CONTRACT", {{"SITE_CONTRACT", "INT"}}},
        {"ZU_SUP_CUS", "BA_CONTRACT_NUMBER", {{"BA_CONTRACT_NUMBER", "INT"}}},
        {"ZU_ITEMS", "ITM_PRC_CALC",
         {{"ITM_PRC_CALC", "INT"}, {"ITM_BASE_ITEM_PRC", "CHAR(20)"}, {"ITM_BASE_ITEM_QNT_PRC", "FLOAT"}}},
        // What the price run reads and writes back.
        {"ZU_SHIP_DOCK", "SHD_ITEM_PRICE_BASE",
         {{"SHD_ITEM_PRICE_BASE", "INT"}, {"SHD_TRANS_PRICE_BASE", "INT"}, {"SHD_WAIT_PRICE_BASE", "INT"},
          {"SHD_EXTRA_PRICE_BASE", "INT"}, {"SHD_ACTUAL_DIST", "INT"}}},
        {"ZU_SITES", "SITE_VAT_CODE", {{"SITE_VAT_CODE", "INT"}, {"SITE_ZONE", "INT"}}},
        // The site type that chooses a delivery ticket's print format.
        {"ZU_SITES", "SITE_TYPE", {{"SITE_TYPE", "INT"}}},
        {"ZU_SUP_CUS", "VAT_TYPE_CODE", {{"VAT_TYPE_CODE", "INT"}, {"MAIN_CUSTOMER_CODE", "INT"}}},
        {"ZU_ITEMS", "ITM_TRNS_GRP_T", {{"ITM_TRNS_GRP_T", "INT"}, {"ITM_TRNS_GRP_C", "INT"}}},
        {"ZU_TRUCKS", "TRU_TYPE_WITH_TRAILER", {{"TRU_TYPE_WITH_TRAILER", "INT"}, {"TRU_TRANS_CONT", "INT"}}},
        {"ZU_ORDERS", "COR_CALC_PLANT", {{"COR_CALC_PLANT", "INT"}, {"COR_ITEM_PRICE", "FLOAT"}}},
        {"ZU_AUTO_ADDITIONS", "AAD_ADDITION_TYPE", {{"AAD_ADDITION_TYPE", "INT"}}},
        {"ZU_CONTRACT_ADDITIONS", "CAD_ADDITION_DESC", {{"CAD_ADDITION_DESC", "CHAR(80)"}}},
        {"ZU_SHD_PQNT", "SDQ_SILO_CODE", {{"SDQ_SILO_CODE", "INT"}}},
    };
}

// What a batch card reads and writes, with the work-plan archive and the received-ticket mark.
std::vector<TUpgrade> Batch_Card_Columns()
{
    // The ZU_SHD_PQNT columns are in place before Rebuild_Key runs, so they are carried into the
    // rebuilt table. ZU_TEMP_MIX_COMP is probed by MCT_COST, the last column of its list.
    return {
        // What a batch card writes of returned concrete and reads of its age bands.
        {"ZU_SHD_PQNT", "SDQ_BASE_QNT",
         {{"SDQ_BASE_QNT", "FLOAT"}, {"SDQ_HUM_PER", "FLOAT"}, {"SDQ_SUPP", "INT"}, {"SDQ_SUPP_PLANT", "INT"}}},
        {"ZU_BATCH_BOOKS", "BBK_RET_MODIF_0",
         {{"BBK_RET_MODIF_0", "INT"}, {"BBK_RET_MODIF_10", "INT"}, {"BBK_RET_MODIF_20", "INT"},
          {"BBK_RET_MODIF_30", "INT"}, {"BBK_RET_MODIF_45", "INT"}, {"BBK_RET_MODIF_60", "INT"}}},
        // The day, plants, times and quantity that the work-plan archive copies.
        {"ZU_TRC_WORK_PLAN", "TWP_DATE",
         {{"TWP_DATE", "DATETIME"}, {"TWP_CHECKIN_PLANT", "INT"}, {"TWP_SCHDLD_START_DATETIME", "DATETIME"},
          {"TWP_SCHDLD_END_DATETIME", "DATETIME"}, {"TWP_START_DATETIME", "DATETIME"},
          {"TWP_END_DATETIME", "DATETIME"}, {"TWP_TOTAL_QTY", "FLOAT"}}},
        // The mark that a received ticket clears.
        {"ZU_SHIP_DOCK", "SHD_ERP_LINK", {{"SHD_ERP_LINK", "INT"}}},
        // What the batch card reads of a raw material, and the columns of a saved card.
        {"ZU_RAW_MAT", "RM_LINKED_RM_CODE",
         {{"RM_LINKED_RM_CODE", "INT"}, {"RM_MIX_UNIT", "INT"}, {"RM_GROUP", "INT"}, {"RM_RELATIVE_GRP", "INT"},
          {"RM_REPLACE", "INT"}, {"RM_MODIF_GRP", "INT"}, {"RM_RELATIVE_MAT_GRP", "INT"}, {"RM_RELATIVE_M", "INT"},
          {"RM_RELATIVE_D", "INT"}}},
        {"ZU_TEMP_MIX_COMP", "MCT_COST",
         {{"MCT_BOOK_NO", "INT"}, {"MCT_CUST_CODE", "INT"}, {"MCT_SITE_NUMBER", "INT"}, {"MCT_MIX_PLANT", "INT"},
          {"MCT_MIX_BATCH_UNIT", "INT"}, {"MCT_ITEM_CODE", "CHAR(20)"}, {"MCT_VER_NO", "INT"}, {"MCT_RM_CODE", "INT"},
          {"MCT_MODIF_MASK", "CHAR(20)"}, {"MCT_BASE_QNT", "FLOAT"}, {"MCT_MODIF_TYPE", "CHAR(1)"},
          {"MCT_MODIF_QNT", "FLOAT"}, {"MCT_MODIF_PERCENT", "FLOAT"}, {"MCT_QNT", "FLOAT"}, {"MCT_RET_QNT", "FLOAT"},
          {"MCT_RET_QNT_REAL", "FLOAT"}, {"MCT_W_ORDER", "INT"}, {"MCT_ACCUMULATED_QNT", "FLOAT"},
          {"MCT_MAX_DIFF_UP", "INT"}, {"MCT_MAX_DIFF_DOWN", "INT"}, {"MCT_REAL_QNT", "FLOAT"},
          {"MCT_RELATED_RM", "INT"}, {"MCT_FACTOR_MULT", "INT"}, {"MCT_FACTOR_DIV", "INT"}, {"MCT_HUM_PER", "FLOAT"},
          {"MCT_DENSITY", "FLOAT"}, {"MCT_PASS_0", "FLOAT"}, {"MCT_PASS_1", "FLOAT"}, {"MCT_PASS_2", "FLOAT"},
          {"MCT_PASS_3", "FLOAT"}, {"MCT_PASS_4", "FLOAT"}, {"MCT_PASS_5", "FLOAT"}, {"MCT_PASS_6", "FLOAT"},
          {"MCT_PASS_7", "FLOAT"}, {"MCT_PASS_8", "FLOAT"}, {"MCT_PASS_9", "FLOAT"}, {"MCT_PASS_10", "FLOAT"},
          {"MCT_PASS_11", "FLOAT"}, {"MCT_PASS_12", "FLOAT"}, {"MCT_SUPP", "INT"}, {"MCT_SUPP_PLANT", "INT"},
          {"MCT_UNIT_PRICE", "FLOAT"}, {"MCT_COST", "FLOAT"}}},
        // The stamp a batch card leaves on the batch unit it has written.
        {"ZU_BATCH_UNITS", "BTU_TMP_DISPATCHER", {{"BTU_TMP_DISPATCHER", "INT"}, {"BTU_TMP_DATETIME", "INT"}}},
    };
}

// The columns added at start, each set only when its probe column is missing, in this order.
const std::vector<TUpgrade>& Upgrades()
{
    // Joined once, at the first call, and kept for the life of the process. The order of the parts
    // is the order in which the steps run.
    static const std::vector<TUpgrade> list = [] {
        std::vector<TUpgrade> all;
        for (const auto part : {Start_Columns, Dispatch_Columns, Ticket_Columns, Exchange_Columns, Price_Columns,
                                Batch_Card_Columns}) {
            // Kept in a local because each call of part makes a new vector: begin and end taken
            // from two calls would not belong together.
            const std::vector<TUpgrade> columns = part();
            all.insert(all.end(), columns.begin(), columns.end());
        }
        return all;
    }();
    return list;
}

// The statements of the embedded schema, comments left out, in file order.
QStringList Schema_Statements()
{
    QFile f(QStringLiteral(":/db/sqlite/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw EDrxError(QStringLiteral("Upgrade_Db_Schema: embedded schema missing"));
    const QString text = QString::fromUtf8(f.readAll());
    QStringList out;
    QString current;
    for (int i = 0; i < text.size();) {
        // Comments are tested before quotes, so an apostrophe in a comment cannot open a quoted
        // text and swallow the statements after it. The line break itself is kept, which holds the
        // words on either side apart.
        if (text.mid(i, 2) == QLatin1String("--")) {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        // Quoted text is copied whole, so a semicolon or two dashes inside it neither end the
        // statement nor start a comment. With 'a;b' starting at 10 the end is 15, five characters
        // are copied and the scan goes on at 15.
        const int end = Quoted_Text_End(text, i);
        if (end > i) {
            current += text.mid(i, end - i);
            i = end;
            continue;
        }
        if (text[i] == ';') {
            // The semicolon is left out and blank pieces are dropped, so two semicolons in a row
            // yield no empty statement.
            if (!current.trimmed().isEmpty()) out << current.trimmed();
            current.clear();
        } else {
            current += text[i];
        }
        ++i;
    }
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

// An embedded table whose stored key lacks a column of the schema's key is rebuilt under the
// schema's statement, its rows kept; a missing value of a new key column takes its default.
void Rebuild_Key(const QString& table, const QString& key_column, const QString& create)
{
    // SQLite cannot change the primary key of an existing table, so the rows move to a new table
    // that then takes the old name. The caller must hold a transaction, since the old table is
    // dropped on the way.
    TDRXQVQuery info;
    info.SQL.SetText(u"PRAGMA table_info("_s + table + u")"_s);
    info.Open();
    QStringList old_columns, old_types;
    for (info.First(); !info.Eof(); info.Next()) {
        const QString name = info.FieldByName(u"name"_s).AsString().toUpper();
        // In SQLite pk is the column's place in the primary key counted from 1, and 0 outside the
        // key. A key column that already has a place ends the work, so later starts leave a
        // rebuilt table alone.
        if (name == key_column && info.FieldByName(u"pk"_s).AsInteger() > 0) return;
        old_columns << name;
        old_types << info.FieldByName(u"type"_s).AsString();
    }
    const QString rebuilt = table + u"_REKEYED"_s;
    static const QRegularExpression name_re(u"^CREATE\\s+TABLE\\s+IF\\s+NOT\\s+EXISTS\\s+\\w+"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    TSql_Statement(u"DROP TABLE IF EXISTS "_s + rebuilt).Exec();
    // Only the opening words change; the columns and the key are the schema's own. CREATE TABLE IF
    // NOT EXISTS ZU_SHD_PQNT becomes CREATE TABLE ZU_SHD_PQNT_REKEYED. The copy is needed because
    // replace edits the string it is called on.
    TSql_Statement(QString(create).replace(name_re, u"CREATE TABLE "_s + rebuilt)).Exec();
    // Columns the file added of its own come along with their declared types.
    const QStringList new_columns = Main_Db_Object->Dialect().Column_Names(*Main_Db_Object, rebuilt);
    // The lookup below is case-sensitive and old_columns is in upper case, so it counts on
    // Column_Names giving upper-case names, as Upgrade_Db_Schema does too.
    QStringList columns, values;
    for (qsizetype i = 0; i < old_columns.size(); ++i) {
        // Names come from the database file and may not be plain words, hence the quotes; a quote
        // inside a name is doubled, so A"B is written "A""B".
        const QString quoted = u"\""_s + QString(old_columns[i]).replace(u'"', u"\"\""_s) + u"\""_s;
        if (!new_columns.contains(old_columns[i]))
            TSql_Statement(u"ALTER TABLE "_s + rebuilt + u" ADD COLUMN "_s + quoted + u" "_s + old_types[i])
                .Exec();
        columns << quoted;
        // Null in the new key column becomes 0, while a row with silo 3 keeps 3.
        values << (old_columns[i] == key_column ? u"COALESCE("_s + quoted + u", 0)"_s : quoted);
    }
    // Both column lists are written out, so values are matched by name even where the old and new
    // tables order their columns differently.
    TSql_Statement(u"INSERT INTO "_s + rebuilt + u" ("_s + columns.join(u", "_s) + u") SELECT "_s +
                   values.join(u", "_s) + u" FROM "_s + table)
        .Exec();
    TSql_Statement(u"DROP TABLE "_s + table).Exec();
    TSql_Statement(u"ALTER TABLE "_s + rebuilt + u" RENAME TO "_s + table).Exec();
}

// Tables of the server's own, which a customer's SQL Server database gains at start.
const QStringList& Own_Tables()
{
    // Each name here must have a CREATE TABLE in the embedded schema, since
    // Server_Create_Table_Sql looks for it there and throws when it finds none.
    static const QStringList tables{u"ZU_SHD_PRINT_PENDING"_s};
    return tables;
}

// Works on SQLite alone, which gives 0 for a file where the number was never set.
int User_Version()
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("PRAGMA user_version"));
    q.Open();
    return q.Fields(0).AsInteger();
}

}  // namespace

// Both products share one definition of the table this way. Only the opening words and the
// collation are changed; column types and constraints pass through as they are and have to be ones
// that SQL Server accepts.
QString Server_Create_Table_Sql(const QString& table)
{
    static const QRegularExpression create_re(u"^CREATE\\s+TABLE\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)\\s*\\("_s,
                                              QRegularExpression::CaseInsensitiveOption);
    // NOCASE is a collation of SQLite that SQL Server does not know; without the clause the
    // database's own collation applies there.
    static const QRegularExpression collate_re(u"\\s+COLLATE\\s+NOCASE\\b"_s, QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : Schema_Statements()) {
        const QRegularExpressionMatch m = create_re.match(statement);
        if (!m.hasMatch() || m.captured(1).compare(table, Qt::CaseInsensitive) != 0) continue;
        QString sql = statement;
        sql.replace(0, m.capturedLength(0), u"CREATE TABLE "_s + m.captured(1) + u" ("_s);
        return sql.remove(collate_re);
    }
    throw EDrxError(u"Upgrade_Db_Schema: the schema creates no table "_s + table);
}

// The order matters: tables come first because a step on a missing table throws, and columns come
// before the key rebuild that copies them.
void Upgrade_Db_Schema()
{
    if (!Main_Db_Object) throw EDrxError(QStringLiteral("Upgrade_Db_Schema: no database"));
    TQV_DATABASE_OBJECT& db = *Main_Db_Object;
    const TSql_Dialect& dialect = db.Dialect();
    // All or nothing: a start that ends half way must not leave a step's probe column without
    // the columns added after it.
    TScoped_Transaction tx(db);

    // The embedded database gains the tables an older file lacks (the schema applies again
    // without harm); its indexes and version follow the columns below.
    const bool embedded = db.Product() == TDb_Product::Sqlite;
    QStringList later;
    QString pqnt_create;
    // Stays -1 on SQL Server, or when the schema sets no version, and then the version is not
    // written at the end. Otherwise it replaces only a lower one: with 7 in the schema a file at 5
    // becomes 7, and a file at 9 stays at 9.
    int schema_version = -1;
    if (embedded) {
        static const QRegularExpression version_re(QStringLiteral("^PRAGMA\\s+user_version\\s*=\\s*(\\d+)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (const QString& statement : Schema_Statements()) {
            if (const QRegularExpressionMatch m = version_re.match(statement); m.hasMatch())
                schema_version = m.captured(1).toInt();
            else if (statement.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive)) {
                TSql_Statement(statement).Exec();
                // The test expects one space on each side of the name and then the bracket. If the
                // schema text were laid out otherwise, pqnt_create would stay empty and the key
                // rebuild would be skipped without an error.
                if (statement.contains(QLatin1String(" ZU_SHD_PQNT ("))) pqnt_create = statement;
            } else
                later << statement;
        }
    }

    // An empty column list is how a missing table shows. The creating statement has no IF NOT
    // EXISTS, so this check is what keeps a second start from creating the table again.
    if (!embedded)
        for (const QString& table : Own_Tables())
            if (dialect.Column_Names(db, table).isEmpty()) TSql_Statement(Server_Create_Table_Sql(table)).Exec();

    // A step whose probe exists is skipped, apart from SPD_TRANSPORT_INCLUDED, whose type is also
    // checked where the product can alter it.
    for (const TUpgrade& u : Upgrades()) {
        const QString table = QString::fromLatin1(u.table);
        QStringList existing = dialect.Column_Names(db, table);
        if (existing.isEmpty())
            throw EDrxError(QStringLiteral("Upgrade_Db_Schema: table ") + table + QStringLiteral(" not found"));
        const QString probe = QString::fromLatin1(u.probe).toUpper();
        if (!existing.contains(probe)) {
            for (const TColumn& c : u.columns) {
                const QString name = QString::fromLatin1(c.name);
                // The probe can be missing while other columns of the step are there, and adding
                // one of those again would fail.
                if (existing.contains(name.toUpper())) continue;
                TSql_Statement(dialect.Add_Column_Sql(table, name, QString::fromLatin1(c.type))).Exec();
                existing << name.toUpper();
            }
        } else if (table == QLatin1String("ZU_SUPP_DOCK") && probe == QLatin1String("SPD_TRANSPORT_INCLUDED") &&
                   dialect.Can_Alter_Column_Type()) {
            // An existing column of another type becomes INT.
            if (dialect.Column_Type(db, table, probe) != QLatin1String("int"))
                TSql_Statement(u"ALTER TABLE ZU_SUPP_DOCK ALTER COLUMN SPD_TRANSPORT_INCLUDED INT"_s).Exec();
        }
    }

    // Ticket material rows were keyed without the silo: a material from two silos lost a row.
    if (!pqnt_create.isEmpty()) Rebuild_Key(u"ZU_SHD_PQNT"_s, u"SDQ_SILO_CODE"_s, pqnt_create);

    // Index statements run here so that they can name columns added above, and because SQLite
    // drops a table's indexes with the table: the one that Rebuild_Key replaced gets them back.
    for (const QString& statement : later) TSql_Statement(statement).Exec();
    // A file of a newer schema keeps its version.
    if (schema_version >= 0 && User_Version() < schema_version)
        TSql_Statement(QStringLiteral("PRAGMA user_version = ") + QString::number(schema_version)).Exec();
    tx.Commit();
}
