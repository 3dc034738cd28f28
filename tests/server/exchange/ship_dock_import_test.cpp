/*
 * Drives Import_Ship_Dock_File with ticket documents written to a scratch folder and checks what a
 * received ticket sets off in the database. The fixture lays down one order with one earlier
 * ticket, and hooks take the place of pricing and of the export to other plants, recording their
 * calls. A test changes some fields of a default ticket, imports it and reads the tables back. New
 * tickets move order totals, the truck's work plan and forwarding; re-sent ones are repriced
 * without these. The last tests make the import fail part-way and check that the database is as
 * before, that nothing was forwarded and that the same ticket can be imported afterwards.
 */
#include "server/exchange/ship_dock_import.h"

#include "server/dispatch/ship_dock_services.h"
#include "server/exchange/exchange_files.h"
#include "server/exchange/transfer_calls.h"
#include "server/host/wolk_main.h"
#include "transfer/xml/xml_import.h"

#include "foundation/config/ini_config.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// 31 must agree with the ASCII_DEF_ID that the setup SQL inserts for tickets.xml. 32 is the number
// that forwarded tickets are expected to be exported with.
constexpr int Ticket_Def = 31, Forward_Def = 32;
constexpr int Truck_Id = 77;

// Pieces of an exchange document.
QString Field(const QString& name, int type, const QString& text, bool key = false)
{
    // The key flag and the text are filled in by one call, so a percent sign in the text is not
    // taken for another placeholder.
    return u"<%1 TypeId=\"%2\" IsKey=\"%3\">%4</%1>"_s.arg(name).arg(type).arg(key ? u"T"_s : u"F"_s, text);
}
QString Num(double v)
{
    return QString::number(v, 'f', 6);
}

// The ticket a plant sends (the columns the follow-up reads). Dates are days from the clock.
struct TTicket {
    // The defaults describe a new second load of order 3/500: its 8 and the 8 of ticket 3/14 reach
    // the 16 ordered. It returns to its own plant and its dispatcher sits at plant 5, so by
    // default plant 5 is the one to receive a copy.
    int plant = 3;
    int number = 15;
    // Less than a day, so the default ticket is recent enough for the truck's work plan.
    double age_days = 0.1;
    double qnt = 8;
    double qnt_prod = 8;
    QString item_prod = u"B30"_s;
    int cust = 100;
    int walkin = 0;
    QString truck = u"T-12"_s;
    int dispatcher = 40;  // line of table 3208 at plant 5
    int ret = 3;
    int order_plant = 3;
    int order_no = 500;
    int load_num = 2;
    int transporter = 6;
    int batch_book = 1;
    int invoice_branch = 0;
    int invoice_no = 0;
    bool erp_link = true;  // the file carries SHD_ERP_LINK 5
};

// One recorded call of the export hook, kept so that a test can check the calls once the import
// has returned.
struct TExport_Call {
    int definition = 0;
    QStringList params;
    QString folder;
    QString file_name;
    int depth = 0;  // open transactions on the main connection when it ran
};

// Plants 3, 5, 7 and 9 communicate; dispatchers of table 3208: 40 at plant 5, 41 at plant 3,
// 42 at plant 12 (not communicating). Order 3/500 (16 ordered, "<") holds ticket 3/14 of 8,
// customer 100 owes 120.00 for it, truck T-12 is truck 77. The price run stands in for the
// pricing: it prices an uninvoiced ticket at 120.00 on the customer's account, then raises
// when told.
class ShipDockImport : public ::testing::Test {
protected:
    explicit ShipDockImport(TDb_Path path = TDb_Path::Native) : env(path)
    {
        // Code table lines are cached across tests, so the caches are emptied before this
        // fixture's lines of table 3208 are put in.
        Reset_Code_Table_Caches();
        Put_INI(u"GENERAL"_s, u"IMPORT_XML_TABLES"_s, u"*"_s);
        Put_INI(u"GENERAL"_s, u"LOG_IMPORT_XML"_s, env.Path(u"import.log"_s));
        // These modes are globals. The destructor sets both back to 0 so that a test changing one
        // does not affect the next.
        Value_Err_Msg_Mode = 1;
        Truck_Tracking_Mode = 0;
        // The order starts with 8 of its 16 supplied and one load, which matches ticket 3/14
        // inserted below. The letter 'X' is none that the import writes in these tests, so finding
        // it later means the order was left alone.
        env.Exec_Raw(uR"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3208, 'TRAN TABLE', 70);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values (70, 1, 'PLANT', 1, 1, 4);
insert into ZUASCIIDEF (ASCII_DEF_ID, FILE_NAME) values (31, 'tickets.xml');
insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE) values (1, 'T', 1);
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CUSTOMER, CUSTOMERS_STATUS, INTERNAL_EXTERNAL,
  FACTORY_BRANCH_RELATION, DEBIT_SHIPING_DOCUMENTS, CST_XMT_STATUS) values (100, 'T', 1, 'T', 0, 120, -1);
insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (77, 'T-12');
insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_QNT, COR_CURR_QNT, COR_QNT_SUPP, COR_PROD_QTY_SUPP, COR_LOAD_NUM,
  COR_TERMINATION, COR_ACTIVE, COR_STATUS, COR_UPDATE_CENTER, COR_FREQ, COR_MAX_LOAD_SIZE, COR_REQ_PLANT,
  COR_CUST_CODE, COR_PRIORITY) values (3, 500, 16, 8, 8, 8, 1, '<', 'T', 1, 'X', 20, 0, 3, 100, 1);
insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_ACTIVE, ACO_LAST_SUPP) values (3, 500, 'T', 0);
)"_s);
        // Field 1 is PLANT as defined for kind 70 above, so the packed value says at which plant
        // the dispatcher works.
        Insert_Code_Line(3208, 40, u"A"_s, Pack({{1, u"5"_s}}));
        Insert_Code_Line(3208, 41, u"B"_s, Pack({{1, u"3"_s}}));
        Insert_Code_Line(3208, 42, u"C"_s, Pack({{1, u"12"_s}}));
        // Older than the default ticket (0.3 days against 0.1) and with load number 1, so ticket
        // 3/15 counts as the later load.
        Insert_Old_Ticket({.number = 14, .age_days = 0.3, .load_num = 1});

        // The folder is given in Windows form: /tmp/x/comm becomes C:\tmp\x\comm.
        main.Comm_Dir = u"C:"_s + QString(env.Path(u"comm"_s)).replace('/', '\\');
        // Plant 12 is left out on purpose; dispatcher 42 belongs to it and stands for a plant that
        // cannot be sent anything.
        for (int plant : {3, 5, 7, 9}) {
            auto p = std::make_unique<TObj_Plant>();
            p->plant = plant;
            main.Lst_Comm_Plants.Add(QString::number(plant), std::move(p));
            QDir().mkpath(env.Path(u"comm/P%1/XMT"_s.arg(plant)));
        }
        main.SD_XML_I = Ticket_Def;
        main.SD_XML_E = Forward_Def;
        // The long and the short order export are equal here. One case sets the short one to 18,
        // and that alone changes the update letter from E to D.
        main.Order_XML_E_long = 17;
        main.Order_XML_E_short = 17;

        // The update touches a ticket only while its invoice branch is 0, so one invoiced under
        // branch 7 keeps its branch and number. The marks -1 and -100 are those Insert_Old_Ticket
        // gives to a ticket on the customer's account.
        Set_Calc_Ship_Dock_Hook([this](int plant, int number, bool raise_zero_status) {
            priced.push_back({plant, number});
            EXPECT_TRUE(raise_zero_status);
            Exec_Sql(u"update ZU_SHIP_DOCK set SHD_ITEM_PRICE = 12000, SHD_INVOICE_BRANCH = -1, "
                     "SHD_INVOICE_NO = -100 where SHD_PLANT = %1 and SHD_NUMBER = %2 and SHD_INVOICE_BRANCH = 0"_s
                         .arg(plant)
                         .arg(number));
            // Raised after the update has run, so a failing price run leaves a changed ticket that
            // the rollback has to undo.
            if (pricing_fails) throw EDrxError(u"no price list"_s);
        });
        Set_Export_Xml_By_Def([this](int def, const QStringList& params, const QString& folder, const QString& name) {
            // The depth has to be noted during the call; once the import has returned, it no
            // longer tells whether the export ran inside the transaction.
            exports.push_back({def, params, folder, name, Main_Db_Object->Transaction_Depth});
            return true;
        });
    }
    ~ShipDockImport() override
    {
        // Both hooks hold a pointer to this fixture, so they must be taken out before it is
        // destroyed.
        Set_Calc_Ship_Dock_Hook(nullptr);
        Set_Export_Xml_By_Def(nullptr);
        Value_Err_Msg_Mode = 0;
        Truck_Tracking_Mode = 0;
        Reset_Code_Table_Caches();
    }

    // The clock is manual and stands still during an import, so a test can work out the very date
    // that went into the file.
    TDateTime Date_Of(const TTicket& t) const { return clock.Get() - t.age_days; }

    QString Ticket_Row(const TTicket& t) const
    {
        // Plant and number are the flagged keys, and they decide which stored ticket the row
        // meets. The leaving time is 0.01 day before the ticket's date and the expected return 0.1
        // day after it; the work plan test looks for both offsets.
        QString fields = Field(u"SHD_PLANT"_s, 1, QString::number(t.plant), true) +
                         Field(u"SHD_NUMBER"_s, 1, QString::number(t.number), true) +
                         Field(u"SHD_DATE"_s, 10, Num(Date_Of(t))) + Field(u"SHD_QNT"_s, 2, Num(t.qnt)) +
                         Field(u"SHD_QNT_PROD"_s, 2, Num(t.qnt_prod)) + Field(u"SHD_ITEM"_s, 4, u"B30"_s) +
                         Field(u"SHD_ITEM_PROD"_s, 4, t.item_prod) +
                         Field(u"SHD_CUST_CODE"_s, 1, QString::number(t.cust)) +
                         Field(u"SHD_WALKIN_CUST_BR"_s, 1, QString::number(t.walkin)) +
                         Field(u"SHD_TRUCK_NO"_s, 4, t.truck) +
                         Field(u"SHD_DISPATCHER"_s, 1, QString::number(t.dispatcher)) +
                         Field(u"SHD_RET_PLANT_NUM"_s, 1, QString::number(t.ret)) +
                         Field(u"SHD_ORDER_PLANT"_s, 1, QString::number(t.order_plant)) +
                         Field(u"SHD_ORDER_NO"_s, 1, QString::number(t.order_no)) +
                         Field(u"SHD_LOAD_NUM"_s, 1, QString::number(t.load_num)) +
                         Field(u"SHD_TRANSPORTER"_s, 1, QString::number(t.transporter)) +
                         Field(u"SHD_BATCH_BOOK"_s, 1, QString::number(t.batch_book)) +
                         Field(u"SHD_INVOICE_BRANCH"_s, 1, QString::number(t.invoice_branch)) +
                         Field(u"SHD_INVOICE_NO"_s, 1, QString::number(t.invoice_no)) +
                         Field(u"SHD_PHIS_PLANT"_s, 1, QString::number(t.plant)) +
                         Field(u"SHD_DRIVER_CODE"_s, 1, u"11"_s) +
                         Field(u"SHD_SCHDLD_LEAVE_PLANT"_s, 10, Num(Date_Of(t) - 0.01)) +
                         Field(u"SHD_EXPCTD_RETURN"_s, 10, Num(Date_Of(t) + 0.1));
        // The value 5 makes the reset visible, since the tests expect 0 after the import.
        if (t.erp_link) fields += Field(u"SHD_ERP_LINK"_s, 1, u"5"_s);
        return u"<NEW_ROW>"_s + fields + u"</NEW_ROW>"_s;
    }
    // The ticket as an exchange document; its path.
    QString Write_Ticket_File(const TTicket& t) const
    {
        // The name is S15.XML whatever the ticket, so a second call overwrites the first file. The
        // material table, when a test sets one, follows the ticket in the same document.
        env.Write_File(u"S15.XML"_s, (u"<?xml version='1.0'?><DRXDb><ZU_Tbl_1 TblName=\"ZU_SHIP_DOCK\">"_s +
                                      Ticket_Row(t) + u"</ZU_Tbl_1>"_s + material_table + u"</DRXDb>"_s)
                                         .toUtf8());
        return env.Path(u"S15.XML"_s);
    }
    // A ticket already in the database, priced on the customer's account.
    void Insert_Old_Ticket(const TTicket& t) const
    {
        // The quantity fills both SHD_QNT and SHD_QNT_PROD. Without an invoice number the ticket
        // gets -1 and -100, the marks of the customer's account; customer, truck and order are
        // fixed and do not follow the argument.
        Exec_Sql(u"insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_DATE, SHD_QNT, SHD_QNT_PROD, SHD_ITEM, "
                 "SHD_ITEM_PROD, SHD_CUST_CODE, SHD_TRUCK_NO, SHD_ORDER_PLANT, SHD_ORDER_NO, SHD_LOAD_NUM, "
                 "SHD_INVOICE_BRANCH, SHD_INVOICE_NO, SHD_ITEM_PRICE, SHD_WALKIN_CUST_BR) values "
                 "(%1, %2, %3, %4, %4, 'B30', 'B30', 100, 'T-12', 3, 500, %5, %6, %7, 12000, 0)"_s.arg(t.plant)
                     .arg(t.number)
                     .arg(Num(Date_Of(t)))
                     .arg(Num(t.qnt))
                     .arg(t.load_num)
                     .arg(t.invoice_no > 0 ? t.invoice_branch : -1)
                     .arg(t.invoice_no > 0 ? t.invoice_no : -100));
    }
    // The temporary ticket that became ticket 3/15, with an addition and a mix row.
    static void Insert_Temp_Ticket()
    {
        // Only this row names ticket 3/15. The other two are tied to it by 40 and 123456, which
        // the mix row keeps in MCT_PLANT_NO and MCT_DATETIME, so clearing them means going through
        // this row first.
        Exec_Sql(u"insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_SHD_PLANT, SDT_SHD_NUM) "
                 "values (40, 123456, 3, 15)"_s);
        Exec_Sql(u"insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_CODE) values (40, 123456, 1)"_s);
        Exec_Sql(u"insert into ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME) values (40, 123456)"_s);
    }

    // Passes the plant and number of the ticket itself, so the call and the file agree.
    bool Import(const TTicket& t) { return Import_Ship_Dock_File(main, t.plant, t.number, Write_Ticket_File(t)); }

    static QVariant Value(const QString& sql) { return Sql_Value(sql); }
    static int Count(const QString& table) { return Value(u"select count(*) from "_s + table).toInt(); }
    static QString Order_Text(const QString& column)
    {
        return Value(u"select "_s + column + u" from ZU_ORDERS where COR_PLANT = 3 and COR_NUMBER = 500"_s).toString();
    }
    // A ticket that is not there gives an empty text, which the failure tests use to check that
    // nothing was stored.
    static QString Ticket_Text(const QString& column, int plant = 3, int number = 15)
    {
        return Value(u"select %1 from ZU_SHIP_DOCK where SHD_PLANT = %2 and SHD_NUMBER = %3"_s.arg(column).arg(plant).arg(
                         number))
            .toString();
    }
    // Turns export folders back into plant numbers in the order of the calls, so a test can check
    // the order as well. Plant 12 is among the candidates so that a copy sent there by mistake
    // would show.
    std::vector<int> Forwarded_To() const
    {
        std::vector<int> out;
        for (const TExport_Call& c : exports)
            for (int plant : {3, 5, 7, 9, 12})
                if (c.folder == Plant_Xmt_Folder(main.Comm_Dir, plant)) out.push_back(plant);
        return out;
    }
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }
    // The report that a failed import raises; empty, with a test failure, when it raises none.
    static QString Failure_Of(const std::function<void()>& import)
    {
        // Only the import's own failure type is caught; another exception leaves this function and
        // fails the test.
        try {
            import();
        } catch (const EXml_Import_Failure& e) {
            return e.Message();
        }
        // This records a failure without ending the function, which still has to return a text.
        ADD_FAILURE() << "no import failure raised";
        return QString();
    }

    // The environment is declared first, so it is set up before the other members and destroyed
    // after them.
    TDb_Env env;
    TMessage_Capture messages;
    // Midday two days ahead. Ages of 0.1 and 0.3 days then stay within one calendar day: 0.5 - 0.3
    // leaves 0.2.
    TManual_Clock clock{Day_Number(System_Now()) + 2.5};
    TFrm_Wolk_Main main;
    std::vector<std::pair<int, int>> priced;
    // The hook reads this when it runs, so a test can change it between two imports.
    bool pricing_fails = false;
    std::vector<TExport_Call> exports;
    QString material_table;  // a further table of the file, after the ticket
};

TEST_F(ShipDockImport, CheckShdExistTellsTheInvoicingBranch)
{
    struct TCase {
        const char* name = "";
        int branch = 0;
        int invoice = 0;  // 0: not invoiced
        bool exists = true;
        int want = 0;
    };
    // Three kinds of answer have to stay apart: -1 for no ticket, the branch for an invoiced one,
    // and 0 for one that is not tied to a branch. Branch 999999999 marks an internal ticket and
    // gives 0 even with an invoice number; branch 7 without a number gives 0 too.
    const TCase cases[] = {
        {.name = "no ticket", .exists = false, .want = -1},
        {.name = "invoiced under branch 7", .branch = 7, .invoice = 900, .want = 7},
        {.name = "internal", .branch = 999999999, .invoice = 900, .want = 0},
        {.name = "not invoiced", .branch = 7, .invoice = 0, .want = 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        if (c.exists)
            Exec_Sql(u"insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_INVOICE_BRANCH, SHD_INVOICE_NO) "
                     "values (3, 15, %1, %2)"_s.arg(c.branch)
                         .arg(c.invoice));
        EXPECT_EQ(Check_Shd_Exist(3, 15), c.want);
    }
}

// A ticket invoiced under branch 7 is that branch's: a copy from another plant is refused.
TEST_F(ShipDockImport, TicketInvoicedUnderAnotherBranchIsNotImported)
{
    struct TCase {
        const char* name = "";
        int plant = 0;
        int definition = 0;
        bool want_imported = false;
    };
    // Branch 7 refuses the copy from plant 3 but takes the one from plant 7, its own. The last
    // case shows that a definition number of 0 does not stop the import.
    const TCase cases[] = {
        {.name = "from plant 3", .plant = 3, .definition = Ticket_Def, .want_imported = false},
        {.name = "from plant 7", .plant = 7, .definition = Ticket_Def, .want_imported = true},
        {.name = "from plant 7, no definition", .plant = 7, .definition = 0, .want_imported = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        // The stored ticket has 6 and the file 8, so the quantity read back tells whether the file
        // was taken.
        Insert_Old_Ticket({.plant = c.plant, .qnt = 6, .invoice_branch = 7, .invoice_no = 900});
        priced.clear();
        main.SD_XML_I = c.definition;

        EXPECT_EQ(Import({.plant = c.plant, .ret = c.plant, .invoice_branch = 7, .invoice_no = 900}), c.want_imported);

        EXPECT_EQ(Ticket_Text(u"SHD_QNT"_s, c.plant), c.want_imported ? u"8"_s : u"6"_s);
        EXPECT_EQ(priced.size(), c.want_imported ? 1u : 0u);
        // Nothing is forwarded in these cases: the ticket is either refused or already stored, and
        // a stored one counts as re-sent.
        EXPECT_TRUE(exports.empty());
    }
}

TEST_F(ShipDockImport, ResentTicketIsRepricedWithoutWorkPlanTotalsOrForwarding)
{
    // Stored beforehand, so the file meets an existing row and the import treats it as sent again.
    Insert_Old_Ticket({.number = 15, .qnt = 6, .load_num = 2});
    // Starting from a debit of 0, the 240 expected below can only come from a fresh calculation
    // over the tickets.
    Exec_Sql(u"update ZU_SUP_CUS set DEBIT_SHIPING_DOCUMENTS = 0, CST_XMT_STATUS = 7"_s);
    Insert_Temp_Ticket();

    EXPECT_TRUE(Import({}));

    EXPECT_EQ(priced, (std::vector<std::pair<int, int>>{{3, 15}}));
    EXPECT_EQ(Ticket_Text(u"SHD_QNT"_s), u"8"_s);
    // The file brought 5; the import sets the link back to 0 after storing the row.
    EXPECT_EQ(Ticket_Text(u"SHD_ERP_LINK"_s), u"0"_s);
    EXPECT_EQ(Count(u"ZU_SHD_TEMP"_s), 0);
    EXPECT_EQ(Count(u"ZU_SHDT_ADDITION"_s), 0);
    EXPECT_EQ(Count(u"ZU_TEMP_MIX_COMP"_s), 0);
    // Tickets 3/14 and 3/15 at 120.00 each.
    EXPECT_EQ(Value(u"select DEBIT_SHIPING_DOCUMENTS from ZU_SUP_CUS"_s).toDouble(), 240);
    EXPECT_EQ(Count(u"ZU_TRC_WORK_PLAN"_s), 0);
    // The order still shows the 8 it started with, although 3/14 and 3/15 now hold 8 each: a
    // re-sent ticket does not touch the totals.
    EXPECT_EQ(Order_Text(u"COR_QNT_SUPP"_s), u"8"_s);
    EXPECT_EQ(Order_Text(u"COR_CURR_QNT"_s), u"8"_s);
    EXPECT_EQ(Order_Text(u"COR_UPDATE_CENTER"_s), u"X"_s);
    EXPECT_TRUE(exports.empty());
    EXPECT_EQ(Errors(), QStringList());
}

TEST_F(ShipDockImport, NewTicketReachingTheOrderedQuantityCompletesTheOrderOnlyWhenTerminatedByIt)
{
    struct TCase {
        const char* termination = "";
        QString want_status = {};
        QString want_active = {};
        QString want_update_center = {};
        QString want_active_order = {};
    };
    // With 16 of 16 supplied, "=" and ">" close the order: status 100, inactive, and 'C' on the
    // active order. With "<" the same quantity leaves it open, and only the update letter changes.
    const TCase cases[] = {
        {.termination = "=", .want_status = u"100"_s, .want_active = u"F"_s, .want_update_center = u"F"_s,
         .want_active_order = u"C"_s},
        {.termination = ">", .want_status = u"100"_s, .want_active = u"F"_s, .want_update_center = u"F"_s,
         .want_active_order = u"C"_s},
        {.termination = "<", .want_status = u"1"_s, .want_active = u"T"_s, .want_update_center = u"D"_s,
         .want_active_order = u"T"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.termination);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        // Puts back what the previous case changed, since a closed order would otherwise carry
        // over into the next one.
        Exec_Sql(u"update ZU_ORDERS set COR_TERMINATION = '%1', COR_STATUS = 1, COR_ACTIVE = 'T', COR_CURR_QNT = 8, "
                 "COR_UPDATE_CENTER = 'X', COR_QNT_SUPP = 8, COR_LOAD_NUM = 1"_s.arg(QString::fromLatin1(c.termination)));
        Exec_Sql(u"update ZU_ACTIVE_ORDER set ACO_ACTIVE = 'T', ACO_LAST_SUPP = 0"_s);

        EXPECT_TRUE(Import({}));

        EXPECT_EQ(Order_Text(u"COR_STATUS"_s), c.want_status);
        EXPECT_EQ(Order_Text(u"COR_ACTIVE"_s), c.want_active);
        EXPECT_EQ(Order_Text(u"COR_UPDATE_CENTER"_s), c.want_update_center);
        // 8 from ticket 3/14 and 8 from the new one. The quantity still open, read below, is then
        // 16 - 16 = 0.
        EXPECT_EQ(Order_Text(u"COR_QNT_SUPP"_s), u"16"_s);
        EXPECT_EQ(Order_Text(u"COR_PROD_QTY_SUPP"_s), u"16"_s);
        EXPECT_EQ(Order_Text(u"COR_LOAD_NUM"_s), u"2"_s);
        EXPECT_EQ(Order_Text(u"COR_CURR_QNT"_s), u"0"_s);
        EXPECT_EQ(Value(u"select ACO_ACTIVE from ZU_ACTIVE_ORDER"_s).toString(), c.want_active_order);
        // The debit recalculation has set the mark to 0 before: 0 + 100000001 + plant 3.
        EXPECT_EQ(Value(u"select CST_XMT_STATUS from ZU_SUP_CUS"_s).toInt(), 100000004);
    }
}

// The order's load count takes every ticket but the internal ones, also one without an
// invoicing branch.
TEST_F(ShipDockImport, LoadCountLeavesOutOnlyInternalTickets)
{
    struct TCase {
        const char* branch = "";  // SHD_INVOICE_BRANCH of the order's earlier ticket 3/14
        QString want_loads = {};
    };
    // Ticket 3/14 counts with the new one (2) unless it is internal (1). The NULL case is there
    // because a plain "not equal to 999999999" in SQL is not true for NULL and would drop that
    // ticket.
    const TCase cases[] = {
        {.branch = "NULL", .want_loads = u"2"_s},
        {.branch = "-1", .want_loads = u"2"_s},
        {.branch = "999999999", .want_loads = u"1"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.branch);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        // The branch is written into the statement as it stands, so NULL arrives as a real null
        // and not as a text.
        Exec_Sql(u"update ZU_SHIP_DOCK set SHD_INVOICE_BRANCH = %1 where SHD_NUMBER = 14"_s.arg(
            QString::fromLatin1(c.branch)));

        EXPECT_TRUE(Import({}));

        EXPECT_EQ(Order_Text(u"COR_LOAD_NUM"_s), c.want_loads);
    }
}

// The latest load of an open order moves the order's next supply on.
TEST_F(ShipDockImport, LatestLoadOfAnOpenOrderUpdatesItsActiveOrder)
{
    struct TCase {
        const char* name = "";
        int load_num = 0;
        bool want_moved = false;
    };
    // Ticket 3/14 already has load 1, so load 2 is the order's latest while a second load 1 is
    // not. The order stays open because its termination is "<".
    const TCase cases[] = {
        {.name = "latest load", .load_num = 2, .want_moved = true},
        {.name = "an earlier load", .load_num = 1, .want_moved = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        // Back to 0, so a date left by the first case cannot be mistaken for one written by the
        // second.
        Exec_Sql(u"update ZU_ACTIVE_ORDER set ACO_LAST_SUPP = 0"_s);
        const TTicket t{.load_num = c.load_num};

        EXPECT_TRUE(Import(t));

        const double last = Value(u"select ACO_LAST_SUPP from ZU_ACTIVE_ORDER"_s).toDouble();
        if (c.want_moved) {
            // The date reached the database through a text with six decimals, hence the tolerance.
            EXPECT_NEAR(last, Date_Of(t), 1e-6);
        } else {
            EXPECT_EQ(last, 0);
        }
    }
}

TEST_F(ShipDockImport, UpdateLetterAndForwardingFollowTheDispatcherAndReturnPlant)
{
    struct TCase {
        const char* name = "";
        TTicket ticket = {};
        int short_def = 17;  // Order_XML_E_long is 17
        QString want_letter = {};
        std::vector<int> want_forwarded = {};
    };
    // The copy goes to the return plant first and then to the dispatcher's, as in {7, 5}. A ticket
    // whose dispatcher is at its own plant is not forwarded. A negative dispatcher stops
    // forwarding even with a return to plant 7, and a negative book also leaves the order's letter
    // as it was.
    const TCase cases[] = {
        {.name = "dispatcher at another plant", .ticket = {.dispatcher = 40}, .want_letter = u"D"_s,
         .want_forwarded = {5}},
        {.name = "dispatcher at the ticket's plant", .ticket = {.dispatcher = 41}, .want_letter = u"E"_s},
        {.name = "long and short order exports differ", .ticket = {.dispatcher = 41}, .short_def = 18,
         .want_letter = u"D"_s},
        {.name = "negative dispatcher", .ticket = {.dispatcher = -2, .ret = 7}, .want_letter = u"D"_s},
        {.name = "returns to another plant", .ticket = {.dispatcher = 40, .ret = 7}, .want_letter = u"D"_s,
         .want_forwarded = {7, 5}},
        {.name = "dispatcher's plant not communicating", .ticket = {.dispatcher = 42, .ret = 12},
         .want_letter = u"D"_s},
        {.name = "negative book", .ticket = {.dispatcher = 40, .ret = 7, .batch_book = -1}, .want_letter = u"X"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        // The letter is reset so that a case expecting 'X' shows that this import wrote none.
        Exec_Sql(u"update ZU_ORDERS set COR_UPDATE_CENTER = 'X'"_s);
        exports.clear();
        main.Order_XML_E_short = c.short_def;

        EXPECT_TRUE(Import(c.ticket));

        EXPECT_EQ(Order_Text(u"COR_UPDATE_CENTER"_s), c.want_letter);
        // The total is not reset between the cases, yet it stays at 16 after each: it is worked
        // out from the tickets (8 + 8) and not added to the stored figure, which would give 24 in
        // the second case.
        EXPECT_EQ(Order_Text(u"COR_QNT_SUPP"_s), u"16"_s);
        EXPECT_EQ(Forwarded_To(), c.want_forwarded);
        for (const TExport_Call& e : exports) {
            EXPECT_EQ(e.definition, Forward_Def);
            // The export is asked for by the ticket's plant and number, under definition 32 and
            // the same file name as the one received.
            EXPECT_EQ(e.params, (QStringList{u"3"_s, u"15"_s}));
            EXPECT_EQ(e.file_name, u"S15.XML"_s);
            EXPECT_EQ(e.depth, 0) << "forwarded before the commit";
        }
    }
}

TEST_F(ShipDockImport, NewTicketTakesTheTrucksWorkPlan)
{
    struct TCase {
        const char* name = "";
        TTicket ticket = {};
        bool current_row = false;  // the truck has a current row, started 0.5 days ago
        bool insert_fails = false;
        int want_rows = 1;
        QString want_trips = {};
        QString want_distance = {};
        QString want_plant = {};
    };
    // The new row starts at one trip. The current row is stored with 0 trips and must end at 2,
    // which matches the truck's two tickets since it started 0.5 days ago, 3/14 and 3/15. The
    // remaining cases must leave no row.
    const TCase cases[] = {
        {.name = "inserted", .ticket = {.ret = 5}, .want_trips = u"1"_s, .want_distance = u"0"_s, .want_plant = u"5"_s},
        {.name = "updated", .ticket = {.ret = 5}, .current_row = true, .want_trips = u"2"_s,
         .want_distance = u"1000000"_s, .want_plant = u"5"_s},
        {.name = "insert fails", .insert_fails = true, .want_rows = 0},
        {.name = "no transporter", .ticket = {.transporter = 0}, .want_rows = 0},
        {.name = "older than a day", .ticket = {.age_days = 1.5}, .want_rows = 0},
        {.name = "unknown truck", .ticket = {.truck = u"T-99"_s}, .want_rows = 0},
        {.name = "internal", .ticket = {.invoice_branch = 999999999}, .want_rows = 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        Exec_Sql(u"delete from ZU_TRC_WORK_PLAN"_s);
        // The trigger of the failing case would otherwise refuse the inserts of the cases after
        // it.
        env.Exec_Raw(u"drop trigger if exists NO_WORK_PLAN"_s);
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        // Status 3 and 0 trips differ from the values expected afterwards, so the checks cannot
        // pass on an untouched row.
        if (c.current_row)
            Exec_Sql(u"insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_TRIPS, "
                     "TWP_START_DATETIME) values (77, 0, 3, 0, %1)"_s.arg(Num(clock.Get() - 0.5)));
        // The trigger refuses only inserts into this table, so the failure strikes the work plan
        // and nothing else.
        if (c.insert_fails)
            env.Exec_Raw(u"create trigger NO_WORK_PLAN before insert on ZU_TRC_WORK_PLAN "
                         "begin select raise(abort, 'refused'); end"_s);

        EXPECT_TRUE(Import(c.ticket));

        ASSERT_EQ(Count(u"ZU_TRC_WORK_PLAN"_s), c.want_rows);
        EXPECT_EQ(Order_Text(u"COR_QNT_SUPP"_s), u"16"_s) << "the handling goes on";
        const QStringList errors = Errors();
        if (c.insert_fails) {
            // One line naming truck, ticket and serial is the whole effect of the failure; the
            // import still returns true and the order is still counted.
            EXPECT_EQ(errors, QStringList{u"truck:77 Date : ,Doc #3/15,serial:0 Code : 123"_s});
        } else {
            EXPECT_EQ(errors, QStringList());
        }
        // Nothing to read back in the cases without a row.
        if (c.want_rows == 0) continue;

        const auto twp = [](const QString& column) {
            return Value(u"select "_s + column + u" from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = 77 and TWP_SERIAL = 0"_s);
        };
        // The import took its date from the same ticket and the clock has not moved since, so this
        // is the date in the file.
        const TDateTime date = Date_Of(c.ticket);
        EXPECT_EQ(twp(u"TWP_TRIPS"_s).toString(), c.want_trips);
        EXPECT_EQ(twp(u"TWP_DISTANCE"_s).toString(), c.want_distance);
        EXPECT_EQ(twp(u"TWP_PLANT"_s).toString(), c.want_plant);
        EXPECT_EQ(twp(u"TWP_SD_PLANT"_s).toInt(), 3);
        EXPECT_EQ(twp(u"TWP_SD_NUMBER"_s).toInt(), 15);
        EXPECT_EQ(twp(u"TWP_SD_ORDER_PLANT"_s).toInt(), 3);
        EXPECT_EQ(twp(u"TWP_SD_ORDER_NUMBER"_s).toInt(), 500);
        EXPECT_EQ(twp(u"TWP_STATUS"_s).toInt(), 0);
        EXPECT_EQ(twp(u"TWP_OUT_OF_PLANT"_s).toString(), u"T"_s);
        // The expected return in the file is the ticket's date plus 0.1 day.
        EXPECT_NEAR(twp(u"TWP_LAST_RETURN"_s).toDouble(), date + 0.1, 1e-6);
        // An update and an insert are checked on different columns: the first on the next status
        // time and quantity, the second on the values a new row starts with.
        if (c.current_row) {
            EXPECT_NEAR(twp(u"TWP_NEXT_STATUS_TIME"_s).toDouble(), date - 0.01, 1e-6);
            EXPECT_EQ(twp(u"TWP_SD_QTY"_s).toDouble(), 8);
        } else {
            // The plan's date is the whole day, while the start times below keep the time of day.
            EXPECT_EQ(twp(u"TWP_DATE"_s).toDouble(), Day_Number(date));
            EXPECT_NEAR(twp(u"TWP_START_DATETIME"_s).toDouble(), date, 1e-6);
            EXPECT_NEAR(twp(u"TWP_SCHDLD_START_DATETIME"_s).toDouble(), date, 1e-6);
            EXPECT_EQ(twp(u"TWP_END_DATETIME"_s).toDouble(), 0);
            EXPECT_EQ(twp(u"TWP_DISPATCHER"_s).toInt(), 40);
            // The ticket's own plant 3, unlike TWP_PLANT above, which takes the return plant 5.
            EXPECT_EQ(twp(u"TWP_CHECKIN_PLANT"_s).toInt(), 3);
            EXPECT_EQ(twp(u"TWP_TRANSPORTER"_s).toInt(), 6);
            EXPECT_EQ(twp(u"TWP_DRIVER_CODE"_s).toInt(), 11);
            EXPECT_EQ(twp(u"TWP_TOTAL_QTY"_s).toDouble(), 8);
            EXPECT_EQ(twp(u"TWP_ORDER_NUMBER"_s).toInt(), 0);
            EXPECT_EQ(twp(u"TWP_XMT_STATUS"_s).toInt(), -1);
        }
    }
}

TEST_F(ShipDockImport, ProducedQuantitiesOfATicketWithoutProductionAreRemoved)
{
    for (double qnt_prod : {0.0, 8.0}) {
        SCOPED_TRACE(qnt_prod);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        Exec_Sql(u"delete from ZU_SHD_PQNT"_s);
        // The row of ticket 3/14 is there to show that the removal keeps to the imported ticket.
        // With nothing produced 1 row remains, with 8 produced both do.
        Exec_Sql(u"insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT) values (3, 15, 1), (3, 14, 1)"_s);

        EXPECT_TRUE(Import({.qnt_prod = qnt_prod}));

        EXPECT_EQ(Count(u"ZU_SHD_PQNT"_s), qnt_prod == 0 ? 1 : 2);
    }
}

// Cement batched from silos 1 and 2: both rows are stored, on the first sending and when the
// file comes again, whether the plant flags the silo as a key or not.
TEST_F(ShipDockImport, AMaterialBatchedFromTwoSilosKeepsARowForEach)
{
    // With the flag off, the two rows have the same flagged keys (3, 15 and material 1) and differ
    // only in the silo.
    for (bool silo_key : {false, true}) {
        SCOPED_TRACE(silo_key);
        Exec_Sql(u"delete from ZU_SHD_PQNT"_s);
        const auto row = [&](int silo, double req, double real) {
            return u"<NEW_ROW>"_s + Field(u"SDQ_PLANT"_s, 1, u"3"_s, true) + Field(u"SDQ_NUMBER"_s, 1, u"15"_s, true) +
                   Field(u"SDQ_RAW_MAT"_s, 1, u"1"_s, true) +
                   Field(u"SDQ_SILO_CODE"_s, 1, QString::number(silo), silo_key) +
                   Field(u"SDQ_REQ_QNT"_s, 2, Num(req)) + Field(u"SDQ_REAL_QNT"_s, 2, Num(real)) + u"</NEW_ROW>"_s;
        };
        material_table = u"<ZU_Tbl_2 TblName=\"ZU_SHD_PQNT\">"_s + row(1, 1800, 1790) + row(2, 1200, 1210) +
                         u"</ZU_Tbl_2>"_s;
        // The second round meets the rows stored by the first. Were they matched without the silo,
        // one row would overwrite the other.
        for (int sending = 1; sending <= 2; ++sending) {
            SCOPED_TRACE(sending);
            EXPECT_TRUE(Import({}));
            // The inner select fixes the order of the rows before they are joined, so the whole
            // table content can be compared as one text.
            EXPECT_EQ(Value(u"select group_concat(SDQ_SILO_CODE || ':' || SDQ_REQ_QNT || ':' || SDQ_REAL_QNT, ' ') "
                            "from (select * from ZU_SHD_PQNT where SDQ_PLANT = 3 and SDQ_NUMBER = 15 "
                            "order by SDQ_SILO_CODE)"_s)
                          .toString(),
                      u"1:1800.0:1790.0 2:1200.0:1210.0"_s);
        }
    }
}

TEST_F(ShipDockImport, FailedResetOfTheErpLinkIsReportedAndTheImportGoesOn)
{
    // Without the column the statement that resets the link fails, while the rest of the import
    // can work.
    env.Exec_Raw(u"alter table ZU_SHIP_DOCK drop column SHD_ERP_LINK"_s);

    // The file must leave the field out here, or storing the ticket itself would need the dropped
    // column.
    EXPECT_TRUE(Import({.erp_link = false}));

    EXPECT_EQ(Ticket_Text(u"SHD_QNT"_s), u"8"_s);
    EXPECT_EQ(Order_Text(u"COR_QNT_SUPP"_s), u"16"_s);
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1);
    // The text after the ticket number comes from the database, so only the start and the end of
    // the line are compared.
    EXPECT_TRUE(errors[0].startsWith(u"Exception at Reset_SHD_ERP_LINK : 3/15 : "_s)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(u" Code : 2012"_s));
}

// The road reports nothing itself (its caller reports the file once, after the rollback): the
// error it raises carries the report, naming the file in upper case as the import's log lines do.
TEST_F(ShipDockImport, FailureRaisesItsReportAndReportsNothing)
{
    Value_Err_Msg_Mode = 2;
    const QString upper = Write_Ticket_File({});
    const QString lower = env.Path(u"s15.xml"_s);
    // The file is really on disk under its lower-case name, so the upper case in the report can
    // only come from the import.
    ASSERT_TRUE(QFile::rename(upper, lower));
    pricing_fails = true;

    const QString message = Failure_Of([&] { Import_Ship_Dock_File(main, 3, 15, lower); });

    // The expected path is the one from before the renaming: only the file's name is in upper
    // case, the folder is left as it is.
    EXPECT_TRUE(message.startsWith(u"Error on Ship Doc. Import :"_s + upper + u",no price list"_s))
        << message.toStdString();
    EXPECT_EQ(Ticket_Text(u"SHD_QNT"_s), QString());
    // Neither the message table nor the log gets an entry, so the caller can report the file
    // without doubling it.
    EXPECT_EQ(Count(u"ZU_MESSAGES"_s), 0);
    EXPECT_EQ(Errors(), QStringList());
}

// Runs the same fixture on both database paths; the tests on the base class use the native one.
class ShipDockImportPaths : public ShipDockImport, public ::testing::WithParamInterface<TDb_Path> {
protected:
    // GetParam is static in GoogleTest, so it can be read here, before the parameter base has been
    // constructed.
    ShipDockImportPaths() : ShipDockImport(GetParam()) {}
};

// A failure part-way leaves nothing of the file: dropped again, the file is imported once.
TEST_P(ShipDockImportPaths, FailurePartWayLeavesNothingOfTheFile)
{
    struct TCase {
        const char* name = "";
        bool resent = false;  // ticket 3/15 is in the database already (6, not priced)
        bool pricing_fails = false;
        bool totals_fail = false;
        bool broken_file = false;
        QString want_report = {};  // the start of the raised report
    };
    // The faults strike at different points: reading the document, pricing, and writing the order
    // totals. The re-sent case checks that the old ticket comes back and not merely that the new
    // one is gone.
    const TCase cases[] = {
        {.name = "pricing raises", .pricing_fails = true, .want_report = u"Error on Ship Doc. Import :"_s},
        {.name = "order totals fail", .totals_fail = true, .want_report = u"Error on Ship Doc. Import :"_s},
        {.name = "re-sent, pricing raises", .resent = true, .pricing_fails = true,
         .want_report = u"Error on Ship Doc. Import :"_s},
        {.name = "the XML import fails", .broken_file = true, .want_report = u"Global error on XML Import"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_SHIP_DOCK where SHD_NUMBER = 15"_s);
        Exec_Sql(u"delete from ZU_SHD_TEMP"_s);
        // The previous case ended with a successful import, so the order, customer and work plan
        // are put back to the figures the checks below compare with.
        Exec_Sql(u"update ZU_ORDERS set COR_CURR_QNT = 8, COR_QNT_SUPP = 8, COR_LOAD_NUM = 1, COR_UPDATE_CENTER = 'X'"_s);
        Exec_Sql(u"update ZU_SUP_CUS set DEBIT_SHIPING_DOCUMENTS = 120, CST_XMT_STATUS = -1"_s);
        Exec_Sql(u"delete from ZU_TRC_WORK_PLAN"_s);
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        exports.clear();
        // A bare row with quantity 6 and no price, so the rollback must bring back exactly this 6.
        if (c.resent) Exec_Sql(u"insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_QNT) values (3, 15, 6)"_s);
        Insert_Temp_Ticket();
        pricing_fails = c.pricing_fails;
        // Refuses the update of the supplied quantity only, and the reset above has already run by
        // then.
        if (c.totals_fail)
            env.Exec_Raw(u"create trigger NO_TOTALS before update of COR_QNT_SUPP on ZU_ORDERS "
                         "begin select raise(abort, 'refused'); end"_s);
        const QString path = Write_Ticket_File({.ret = 7});
        // Overwrites the good ticket under the same name with a document that ends before its
        // elements are closed.
        if (c.broken_file) env.Write_File(u"S15.XML"_s, "<DRXDb><ZU_Tbl_1 TblName=\"ZU_SHIP_DOCK\">");

        const QString message = Failure_Of([&] { Import_Ship_Dock_File(main, 3, 15, path); });

        // A transaction left open would swallow the statements that follow, so the depth is
        // checked first.
        EXPECT_EQ(Main_Db_Object->Transaction_Depth, 0);
        EXPECT_EQ(Ticket_Text(u"SHD_QNT"_s), c.resent ? u"6"_s : QString());
        // The temporary ticket must still be there after the failure; it is removed only with a
        // ticket that was really taken.
        EXPECT_EQ(Count(u"ZU_SHD_TEMP"_s), 1);
        EXPECT_EQ(Count(u"ZU_SHDT_ADDITION"_s), 1);
        EXPECT_EQ(Value(u"select DEBIT_SHIPING_DOCUMENTS from ZU_SUP_CUS"_s).toDouble(), 120);
        EXPECT_EQ(Value(u"select CST_XMT_STATUS from ZU_SUP_CUS"_s).toInt(), -1);
        EXPECT_EQ(Count(u"ZU_TRC_WORK_PLAN"_s), 0);
        EXPECT_EQ(Order_Text(u"COR_CURR_QNT"_s), u"8"_s);
        EXPECT_EQ(Order_Text(u"COR_QNT_SUPP"_s), u"8"_s);
        EXPECT_EQ(Order_Text(u"COR_UPDATE_CENTER"_s), u"X"_s);
        EXPECT_TRUE(exports.empty());
        EXPECT_EQ(Errors(), QStringList());
        EXPECT_TRUE(message.startsWith(c.want_report)) << message.toStdString();
        if (c.want_report.startsWith(u"Error on Ship"_s)) {
            // The report goes on with the full path and a comma before the cause. The XML failure
            // has its own wording and is not checked for this.
            EXPECT_TRUE(message.startsWith(c.want_report + path + ',')) << message.toStdString();
        }

        // The file dropped again once the fault is gone.
        pricing_fails = false;
        env.Exec_Raw(u"drop trigger if exists NO_TOTALS"_s);
        // The import writes the document anew, so the broken file is replaced by a whole one as
        // well.
        EXPECT_TRUE(Import({.ret = 7}));
        EXPECT_EQ(Ticket_Text(u"SHD_QNT"_s), u"8"_s);
        EXPECT_EQ(Count(u"ZU_SHD_TEMP"_s), 0);
        // Two tickets at 120.00 make 240. Had the failed attempt left a ticket behind, the re-sent
        // handling would have been chosen and the order checks below would fail.
        EXPECT_EQ(Value(u"select DEBIT_SHIPING_DOCUMENTS from ZU_SUP_CUS"_s).toDouble(), 240);
        // A ticket that was stored before counts as re-sent, so order totals, work plan and
        // forwarding are checked only for the new one.
        if (!c.resent) {
            EXPECT_EQ(Order_Text(u"COR_CURR_QNT"_s), u"0"_s);
            EXPECT_EQ(Order_Text(u"COR_LOAD_NUM"_s), u"2"_s);
            // The SQLite ODBC driver reads a REAL date-time column as no date: the ticket looks
            // older than a day there and takes no work plan.
            if (GetParam() == TDb_Path::Native) {
                EXPECT_EQ(Count(u"ZU_TRC_WORK_PLAN"_s), 1);
            }
            // The exports were cleared before the failed attempt, so exactly one copy for each
            // plant shows that it sent nothing and the second attempt sent once.
            EXPECT_EQ(Forwarded_To(), (std::vector<int>{7, 5}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ShipDockImportPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
