#include "batch_card.h"
#include "batch_card_mix_key.h"
#include "batch_card_raw_mat.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/money/round_amount.h"
#include "foundation/params/code_tables.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using batch_card_detail::Bind_Mix_Key;
using batch_card_detail::Mix_Key;

namespace {

// The upper bound of the grains above the coarsest screen.
constexpr double Top_Screen_Size = 1000;

int Grades_Of(const TBatch_card& card)
{
    return std::clamp(card.Count_Of_Grades, 0, Batch_Card_Grades);
}

// SIZE of each screen of the card's screens table, finest first; 0 when a line has none.
std::vector<double> Screen_Sizes(const TBatch_card& card)
{
    std::vector<double> sizes(static_cast<size_t>(Grades_Of(card)));
    for (size_t i = 0; i < sizes.size(); ++i)
        if (!Get_Float_Fld(card.Screens_tbl, static_cast<int>(i), u"SIZE"_s, sizes[i])) sizes[i] = 0;
    return sizes;
}

// The aggregate between each screen and the next coarser one (the coarsest: up to the top
// bound); what passes the finest screen is not distributed.
std::vector<double> Size_Fractions(const TBatch_card& card)
{
    const size_t n = static_cast<size_t>(Grades_Of(card));
    std::vector<double> share(n);
    for (size_t i = 0; i < n; ++i) {
        const double upper = i + 1 < n ? card.GRD_PASS_card[i + 1] : 100;
        share[i] = (upper - card.GRD_PASS_card[i]) / 100 * card.Total_Agregate_qnt;
    }
    return share;
}

// What a bin of screen size s takes: every fraction above s whole, and of the fraction s lies
// in the part above s; the fractions keep what is left.
double Take_Fractions(double s, const std::vector<double>& sizes, std::vector<double>& share)
{
    double taken = 0;
    double upper = Top_Screen_Size;
    int j = static_cast<int>(sizes.size()) - 1;
    for (; j >= 0 && sizes[static_cast<size_t>(j)] > s; --j) {
        taken += share[static_cast<size_t>(j)];
        share[static_cast<size_t>(j)] = 0;
        upper = sizes[static_cast<size_t>(j)];
    }
    // A bin at or above the top bound takes nothing of it.
    if (j >= 0 && upper > s) {
        double& rest = share[static_cast<size_t>(j)];
        const double part = (upper - s) / (upper - sizes[static_cast<size_t>(j)]) * rest;
        taken += part;
        rest -= part;
    }
    return taken;
}

// The quantity a component row stores: a relatively dosed material its factor, as the recipe
// reads it back, any other its quantity to the whole unit.
double Component_Qnt(const TBatch_card_item& it)
{
    return it.Related_Rm_Grp > 0 ? Round_By_Magnitude(it.Base_Qnt + it.Modif) : Round_Amount(u"R"_s, it.Real_qnt, 1);
}

QString Mix_Text(const TBatch_card& card, int plant, int batch_unit, int version)
{
    return u"book %1, item %2, plant %3, batch unit %4, version %5"_s.arg(card.Batch_book)
        .arg(card.Item_Code)
        .arg(plant)
        .arg(batch_unit)
        .arg(version);
}

// Registers a bin as a source of the book: supplier minus the plant, plant code the batch unit.
// A material the book already has a source for keeps it; the returned report says so.
QString Register_Bin(int book, int rm, int plant, int batch_unit)
{
    TDRXQVQuery q;
    q.Name = u"Rebuild_Plant_mix"_s;
    q.SQL.SetText(u"select BBS_SUPP_CODE, BBS_PLANT_CODE from ZU_BBK_RAW_SRC where BBS_BOOK_NO = :BOOK "
                  "and BBS_RAW_MAT_CODE = :RM"_s);
    q.ParamByName(u"BOOK"_s).SetAsInteger(book);
    q.ParamByName(u"RM"_s).SetAsInteger(rm);
    q.Open();
    if (!q.IsEmpty()) {
        q.First();
        const int supp = Field_Int(q, u"BBS_SUPP_CODE"_s);
        // A second bin of the material in this unit.
        if (supp == -plant && Field_Int(q, u"BBS_PLANT_CODE"_s) == batch_unit) return {};
        return Translate(u"The raw material already has a source in the batch book, the hot bin is not registered: "_s) +
               u"book %1, raw material %2, supplier %3"_s.arg(book).arg(rm).arg(supp);
    }
    q.SQL.SetText(u" Insert Into ZU_BBK_RAW_SRC  (BBS_BOOK_NO,BBS_RAW_MAT_CODE,BBS_SUPP_CODE,BBS_PLANT_CODE,"
                  "BBS_DEFAULT_PRICE) VALUES(:BBS_BOOK_NO,:BBS_RAW_MAT_CODE,:BBS_SUPP_CODE,:BBS_PLANT_CODE,"
                  ":BBS_DEFAULT_PRICE)"_s);
    q.ParamByName(u"BBS_BOOK_NO"_s).SetAsInteger(book);
    q.ParamByName(u"BBS_RAW_MAT_CODE"_s).SetAsInteger(rm);
    q.ParamByName(u"BBS_SUPP_CODE"_s).SetAsInteger(-plant);
    q.ParamByName(u"BBS_PLANT_CODE"_s).SetAsInteger(batch_unit);
    q.ParamByName(u"BBS_DEFAULT_PRICE"_s).SetAsFloat(0);
    q.ExecSQL();
    return {};
}

// Replaces the versions from the work card's C_Ver up of its mix key by its items.
void Store_Version(const TBatch_card& work)
{
    TDRXQVQuery q;
    q.Name = u"Rebuild_Plant_mix"_s;
    for (const QString& table : {u"ZU_BBK_MIX_TICKETS"_s, u"ZU_BBK_MIX_COMP"_s}) {
        const QString prefix = table == u"ZU_BBK_MIX_TICKETS"_s ? u"BBM_"_s : u"BBC_"_s;
        q.SQL.SetText(u"delete from "_s + table + u" where "_s + Mix_Key(prefix) + u" and "_s + prefix +
                      u"VER_NO >= :VER"_s);
        Bind_Mix_Key(q, work, work.Item_Code);
        q.ParamByName(u"VER"_s).SetAsInteger(work.C_Ver);
        q.ExecSQL();
    }

    const TDateTime now = Now();
    q.SQL.SetText(u"Insert Into ZU_BBK_MIX_TICKETS (BBM_BOOK_NO,BBM_CUST_CODE,BBM_SITE_NUMBER,BBM_ITEM_CODE,BBM_PLANT,"
                  "BBM_BATCH_UNIT,BBM_VER_NO,BBM_BASE_ITEM,BBM_WEIGH_ORDER,BBM_GRD_SPEC,BBM_DISCHARGE_TYPE,"
                  "BBM_ACTIVE_DATE,BBM_MODIF_DATE,BBM_EMPLOYEE,BBM_EXPLAIN)VALUES(:BOOK,:CUST,:SITE,:ITEM,:PLANT,"
                  ":BATCH_UNIT,:VER,:BBM_BASE_ITEM,:BBM_WEIGH_ORDER,:BBM_GRD_SPEC,:BBM_DISCHARGE_TYPE,"
                  ":BBM_ACTIVE_DATE,:BBM_MODIF_DATE,:BBM_EMPLOYEE,:BBM_EXPLAIN)"_s);
    Bind_Mix_Key(q, work, work.Item_Code);
    q.ParamByName(u"VER"_s).SetAsInteger(work.C_Ver);
    q.ParamByName(u"BBM_BASE_ITEM"_s).SetAsString(u""_s);
    q.ParamByName(u"BBM_WEIGH_ORDER"_s).SetAsInteger(0);
    q.ParamByName(u"BBM_GRD_SPEC"_s).SetAsInteger(0);
    q.ParamByName(u"BBM_DISCHARGE_TYPE"_s).SetAsInteger(0);
    q.ParamByName(u"BBM_ACTIVE_DATE"_s).SetAsDateTime(now);
    q.ParamByName(u"BBM_MODIF_DATE"_s).SetAsDateTime(now);
    q.ParamByName(u"BBM_EMPLOYEE"_s).SetAsInteger(Current_User);
    q.ParamByName(u"BBM_EXPLAIN"_s).SetAsString(u""_s);
    q.ExecSQL();

    q.SQL.SetText(u" Insert Into ZU_BBK_MIX_COMP (BBC_BOOK_NO,BBC_CUST_CODE,BBC_SITE_NUMBER,BBC_ITEM_CODE,BBC_PLANT,"
                  "BBC_BATCH_UNIT,BBC_VER_NO,BBC_RM_CODE,BBC_MOD_BOOK,BBC_QNT,BBC_MAX_DIFF_UP,BBC_MAX_DIFF_DOWN)"
                  "VALUES(:BOOK,:CUST,:SITE,:ITEM,:PLANT,:BATCH_UNIT,:VER,:BBC_RM_CODE,:BBC_MOD_BOOK,:BBC_QNT,"
                  ":BBC_MAX_DIFF_UP,:BBC_MAX_DIFF_DOWN)"_s);
    for (const auto& e : *work.Card_List) {
        const TBatch_card_item& it = *e.Object;
        const int tolerance = static_cast<int>(Trunc(it.Real_qnt / 10));
        Bind_Mix_Key(q, work, work.Item_Code);
        q.ParamByName(u"VER"_s).SetAsInteger(work.C_Ver);
        q.ParamByName(u"BBC_RM_CODE"_s).SetAsInteger(it.Raw_mat_code);
        q.ParamByName(u"BBC_MOD_BOOK"_s).SetAsInteger(0);
        q.ParamByName(u"BBC_QNT"_s).SetAsFloat(Component_Qnt(it));
        q.ParamByName(u"BBC_MAX_DIFF_UP"_s).SetAsInteger(tolerance);
        q.ParamByName(u"BBC_MAX_DIFF_DOWN"_s).SetAsInteger(tolerance);
        q.ExecSQL();
    }
}

}  // namespace

void TBatch_card::Rebuild_Plant_mix(int R_Plant_No, int R_Batch_Unit_NO, int Next_ver)
{
    Prod_qnt = 1.0;
    Returned_Shd_Qnt = 0;
    if (Calc_qnt() != 0) return;
    Count_Of_Grades = 0;
    calc_grading(true);
    if (Grades_Of(*this) == 0) {
        Show_Or_Log_Msg(Translate(u"The grading has no screens, the plant mix is not rebuilt: "_s) +
                        Mix_Text(*this, R_Plant_No, R_Batch_Unit_NO, Next_ver) + u", screens table "_s +
                        QString::number(Screens_tbl));
        return;
    }
    const std::vector<double> sizes = Screen_Sizes(*this);
    std::vector<double> share = Size_Fractions(*this);

    // The work card is the plant's mix: the card without its aggregates, then the bins.
    TBatch_card work;
    Assign_to_Card(work, false, true);
    work.Card_List_By_Grading.reset();
    for (int i = work.Card_List->Count() - 1; i >= 0; --i)
        if (work.Card_List->Object(i)->RM_TYPE == QChar(u'A')) work.Card_List->Delete(i);
    work.Mix_Plant = R_Plant_No;
    work.Mix_Batch_Unit = R_Batch_Unit_NO;
    work.C_Ver = Next_ver;

    // Shown once the rows are committed: a message box must not hold the database.
    QStringList reports;
    {
        TScoped_Transaction tx(Main_Connection());
        TDRXQVQuery q;
        q.Name = u"Rebuild_Plant_mix"_s;
        q.SQL.SetText(u"delete from ZU_BBK_RAW_SRC where BBS_BOOK_NO = :BOOK and BBS_SUPP_CODE = :SUPP "
                      "and BBS_PLANT_CODE = :BATCH_UNIT"_s);
        q.ParamByName(u"BOOK"_s).SetAsInteger(Batch_book);
        q.ParamByName(u"SUPP"_s).SetAsInteger(-R_Plant_No);
        q.ParamByName(u"BATCH_UNIT"_s).SetAsInteger(R_Batch_Unit_NO);
        q.ExecSQL();

        // Finest first, so the work card ends with its coarsest bin.
        q.SQL.SetText(u"select BUS_RAW_MAT, BUS_SCREEN_SIZE, RM_GROUP from ZU_BU_SILOS, ZU_RAW_MAT "
                      "where BUS_RAW_MAT = RM_CODE and BUS_PLANT = :PLANT and BUS_BU_NUMBER = :BATCH_UNIT "
                      "order by BUS_SCREEN_SIZE, BUS_NUM"_s);
        q.ParamByName(u"PLANT"_s).SetAsInteger(R_Plant_No);
        q.ParamByName(u"BATCH_UNIT"_s).SetAsInteger(R_Batch_Unit_NO);
        q.Open();
        int bins = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            if (Raw_Mat_Type(Field_Int(q, u"RM_GROUP"_s)) != QChar(u'A')) continue;
            ++bins;
            const int rm = Field_Int(q, u"BUS_RAW_MAT"_s);
            const QString report = Register_Bin(Batch_book, rm, R_Plant_No, R_Batch_Unit_NO);
            if (!report.isEmpty()) reports << report;
            // Looked up in the work card: a bin of one of the mix's own aggregates gets its item too.
            if (work.get_index_of_RM_code(rm) >= 0) continue;
            auto bin = New_Mix_Item(work, rm, 0, QString(), nullptr);
            bin->RM_TYPE = QChar(u'A');
            bin->Screen_Size = Field_Int(q, u"BUS_SCREEN_SIZE"_s);
            work.Card_List->Add(QString::number(rm), std::move(bin));
        }
        if (bins == 0) reports << Translate(u"No Hot Materials Found"_s);

        if (work.Card_List->Count() >= 2) {
            // From the coarsest bin down to the first material that is not one.
            for (int i = work.Card_List->Count() - 1; i >= 0; --i) {
                TBatch_card_item& it = *work.Card_List->Object(i);
                if (it.RM_TYPE != QChar(u'A')) break;
                it.Real_qnt += Take_Fractions(it.Screen_Size, sizes, share);
            }
            Store_Version(work);
        } else {
            reports << Translate(u"The plant mix has fewer than two raw materials, no version is stored: "_s) +
                           Mix_Text(*this, R_Plant_No, R_Batch_Unit_NO, Next_ver);
        }
        tx.Commit();
    }
    work.close(false);
    for (const QString& report : reports) Show_Or_Log_Msg(report);
}
