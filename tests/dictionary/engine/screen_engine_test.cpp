/*
 * Exercises the lifetime of TFrmManagScreen: which global lists and calculated-field handler its
 * construction sets up, how it settles the average truck size, and what its destruction takes down
 * again. The tests steer it through the font file, the INI setting, the ZU_TRUCKS rows and the
 * open-connections flag. All of these must be in place before the engine is constructed, because
 * the results are checked right afterwards. The fixture collects the shared pointers in one
 * vector, so a whole set of globals can be compared before and after an engine goes away.
 */
#include "dictionary/engine/screen_engine.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"
#include "foundation/db/vars_array.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>

#include <optional>

namespace {

class ScreenEngine : public ::testing::Test {
protected:
    // Call this before constructing the engine: Font_List is expected to be filled as soon as
    // construction ends.
    void Use_Font_File(const QByteArray& content)
    {
        env.Write_File("fonts.txt", content);
        Put_INI("General", "Font_File", env.Path("fonts.txt"));
    }
    // Only addresses are returned, so a comparison proves which objects the globals name, not what
    // they contain. FrmManagScreen is assigned by the tests themselves.
    static std::vector<const void*> Globals()
    {
        return {FrmManagScreen, Calc_Fld_Trn_List.get(), Font_List, Tbl_Obj_List, Tbl_Sql_Info_List};
    }
    // Ev_MyRealCalcFields is not among these handlers: after a normal construction it is set while
    // this count is still 0.
    static int Filled_Event_Handlers()
    {
        int n = 0;
        for (const TEv_Event* ev : Ev_Event_Handlers()) n += ev->Code ? 1 : 0;
        return n;
    }

    // Engines are locals of the test bodies, so they are destroyed before these members and still
    // have their database while shutting down.
    TDb_Env env;
    TMessage_Capture messages;
};

TEST_F(ScreenEngine, WithoutOpenConnectionsThereAreNoListsNoHandlerAndCalculatedFieldsStayEmpty)
{
    Exec_Sql("insert into ZU_TRUCKS (TRU_ID, TRU_NET_QNT) values (0, 8)");
    // The flag drops only after the insert, and the trace starts later still, so an empty trace
    // speaks for the constructor alone. The default truck carries 8, so a size of 0 shows that its
    // row was not used.
    env.Db().Connections_are_open = false;
    TStatement_Trace trace;
    TFrmManagScreen engine;

    EXPECT_EQ(trace.Statements(), QStringList{});
    EXPECT_FALSE(engine.Has_Lists());
    EXPECT_EQ(Globals(), (std::vector<const void*>{nullptr, nullptr, nullptr, nullptr, nullptr}));
    EXPECT_FALSE(Ev_MyRealCalcFields);
    EXPECT_EQ(Filled_Event_Handlers(), 0);
    EXPECT_EQ(engine.Gen_contracts, nullptr);
    EXPECT_EQ(engine.gen_trans_contracts, nullptr);
    EXPECT_EQ(engine.avg_truck_size, 0);
    EXPECT_TRUE(messages.lines.isEmpty());  // no font file read

    TDRXQVQuery q;
    q.SQL.SetText("select TRU_ID from ZU_TRUCKS");
    q.Add_Calculated_Field("CALC_SIZE", TField_Class::Text, 10);
    // The handler is unset here, so the query gets an empty callback and must still open, leaving
    // the calculated field blank.
    q.OnCalcFields = Ev_MyRealCalcFields.Code;
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_TRUE(q.FieldByName("CALC_SIZE").AsString().isEmpty());
}

TEST_F(ScreenEngine, CreationBuildsTheListsAndTheCalculatedFieldHandler)
{
    Use_Font_File("a,First,Arial,0,1,96,1,-13,10,,\nb,Second,Arial,0,1,96,1,-13,12,,\n");
    // A non-zero start value lets the later check for 0 prove that construction resets the
    // counter.
    Tbl_Tag_Counter = 7;
    TFrmManagScreen engine;

    ASSERT_TRUE(engine.Has_Lists());
    ASSERT_NE(Calc_Fld_Trn_List, nullptr);
    ASSERT_NE(Font_List, nullptr);
    EXPECT_EQ(Font_List->Count(), 2);
    ASSERT_NE(Tbl_Obj_List, nullptr);
    EXPECT_TRUE(Tbl_Obj_List->Is_Empty());
    ASSERT_NE(Tbl_Sql_Info_List, nullptr);
    EXPECT_TRUE(Tbl_Sql_Info_List->empty());
    EXPECT_EQ(Tbl_Tag_Counter, 0);
    ASSERT_NE(engine.Gen_contracts, nullptr);
    ASSERT_NE(engine.gen_trans_contracts, nullptr);
    EXPECT_EQ(engine.Gen_contracts->Count(), 10);
    EXPECT_EQ(engine.gen_trans_contracts->Count(), 10);
    // The widget handlers are the desktop's; the calculated fields are the engine's.
    EXPECT_EQ(Filled_Event_Handlers(), 0);
    ASSERT_TRUE(Ev_MyRealCalcFields);
    EXPECT_EQ(Ev_MyRealCalcFields.Object, &engine);
    // A query the table runtime did not register has no table number to compute with.
    TDRXQVQuery q;
    EXPECT_THROW(Ev_MyRealCalcFields(q), EDrxError);
}

// The load of truck 0 wins unless the row is missing or its load is zero. Then the setting
// applies, and 9 is the last resort when the setting is absent or not a number.
struct TTruck_Case {
    const char* name;
    std::optional<double> net_qnt;  // no default truck row when unset
    const char* ini = nullptr;      // CONCRETE/AVARAGE_TRUCK_SIZE; unset when null
    double want;
};

TEST_F(ScreenEngine, AverageTruckSizeIsTheDefaultTrucksLoadElseTheSetting)
{
    // Only an exact zero falls through to the setting: a load of -3 with a setting of 11 stays -3.
    const TTruck_Case cases[] = {
        {.name = "no row", .ini = "12", .want = 12},
        {.name = "no row, no setting", .want = 9},
        {.name = "zero", .net_qnt = 0, .ini = "11", .want = 11},
        {.name = "zero, no setting", .net_qnt = 0, .want = 9},
        {.name = "negative kept", .net_qnt = -3, .ini = "11", .want = -3},
        {.name = "fraction kept", .net_qnt = 7.5, .ini = "11", .want = 7.5},
        {.name = "setting not a number", .net_qnt = 0, .ini = "abc", .want = 9},
    };
    for (const TTruck_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql("delete from ZU_TRUCKS");
        // Truck 5 is a decoy. No case wants its load of 4, so reading any row but TRU_ID 0 would
        // fail.
        Exec_Sql("insert into ZU_TRUCKS (TRU_ID, TRU_NET_QNT) values (5, 4)");
        if (c.net_qnt) {
            TDRXQVQuery q;
            q.SQL.SetText("insert into ZU_TRUCKS (TRU_ID, TRU_NET_QNT) values (0, :Q)");
            q.ParamByName("Q").SetAsFloat(*c.net_qnt);
            q.ExecSQL();
        }
        // Written on every pass, so that no case inherits the setting of the one before.
        Put_INI("CONCRETE", "AVARAGE_TRUCK_SIZE", c.ini ? c.ini : "*");
        TFrmManagScreen engine;
        EXPECT_DOUBLE_EQ(engine.avg_truck_size, c.want);
    }
}

TEST_F(ScreenEngine, AnUnreadableTruckTableIsSwallowed)
{
    Exec_Sql("drop table ZU_TRUCKS");
    Put_INI("CONCRETE", "AVARAGE_TRUCK_SIZE", "12");
    // The optional lets construction happen inside ASSERT_NO_THROW while the engine outlives that
    // statement.
    std::optional<TFrmManagScreen> engine;
    ASSERT_NO_THROW(engine.emplace());
    EXPECT_TRUE(engine->Has_Lists());
    // A failed read gives 0, not the configured 12: the setting replaces a missing or zero load,
    // not an error.
    EXPECT_EQ(engine->avg_truck_size, 0);
}

TEST_F(ScreenEngine, DestructionClearsEveryGlobalThatPointsAtTheEngine)
{
    Use_Font_File("a,First,Arial,0,1,96,1,-13,10,,\n");
    auto engine = std::make_unique<TFrmManagScreen>();
    FrmManagScreen = engine.get();
    // What the desktop and the table runtime hang on the engine.
    Ev_DBGrid1TitleClick.Set(engine.get(), [](QObject*, const QVariantList&) {});
    Ev_Tbl_Grid_TitleClick.Set(engine.get(), [](QObject*, const QVariantList&) {});
    // One entry per list gives the destructor real objects to release, not just empty containers.
    Calc_Fld_Trn_List->Add("12NAME", std::make_unique<TMyTrn_Calc_Fld_Obj>());
    Tbl_Obj_List->Add("1", std::make_unique<TTblObject>());
    (*Tbl_Sql_Info_List)[{.table_id = 12, .user = 0}] = std::make_unique<TTbl_Sql_Info_Obj>();

    engine.reset();
    EXPECT_EQ(Globals(), (std::vector<const void*>{nullptr, nullptr, nullptr, nullptr, nullptr}));
    EXPECT_FALSE(Ev_MyRealCalcFields);
    EXPECT_EQ(Filled_Event_Handlers(), 0);
}

TEST_F(ScreenEngine, AQueryStillHookedToADestroyedEngineOpensWithItsCalculatedFieldsEmpty)
{
    Exec_Sql("insert into ZU_TRUCKS (TRU_ID, TRU_NET_QNT) values (0, 8)");
    auto engine = std::make_unique<TFrmManagScreen>();
    TDRXQVQuery q;
    q.SQL.SetText("select TRU_ID from ZU_TRUCKS");
    q.Add_Calculated_Field("CALC_SIZE", TField_Class::Text, 10);
    // The query receives the callback itself, so clearing the global event later does not unhook
    // it. The callback has to cope with an engine that is gone.
    q.OnCalcFields = Ev_MyRealCalcFields.Code;
    engine.reset();  // the heartbeat rebuilds the data modules while the query lives
    ASSERT_NO_THROW(q.Open());
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_TRUE(q.FieldByName("CALC_SIZE").AsString().isEmpty());
}

TEST_F(ScreenEngine, EveryRebuildMakesNewPoolsThatTheEngineFrees)
{
    auto old_engine = std::make_unique<TFrmManagScreen>();
    // QPointer turns null when its QObject is deleted, so the modules can be checked after the
    // engine's end without touching freed memory.
    QPointer<TDm_Contracts> old_module = &(*old_engine->Gen_contracts)[1];
    QPointer<TDm_trn_Contracts> old_trn_module = &(*old_engine->gen_trans_contracts)[10];
    // Both engines must be alive here. Had the old one been freed first, the allocator could reuse
    // its addresses and the inequality checks would mean nothing.
    TFrmManagScreen engine;
    EXPECT_NE(&(*engine.Gen_contracts)[1], old_module.data());
    EXPECT_NE(&(*engine.gen_trans_contracts)[10], old_trn_module.data());
    old_engine.reset();
    EXPECT_TRUE(old_module.isNull());
    EXPECT_TRUE(old_trn_module.isNull());
    EXPECT_EQ(engine.Gen_contracts->Count(), 10);
}

TEST_F(ScreenEngine, AnOldEngineDestroyedLaterLeavesTheNewOnesGlobals)
{
    auto old_engine = std::make_unique<TFrmManagScreen>();
    TFrmManagScreen engine;
    FrmManagScreen = &engine;
    // Taken once the second engine has replaced the lists. The old engine's destructor may clear
    // only globals that are still its own; clearing them regardless would strip the live engine.
    const std::vector<const void*> mine = Globals();
    old_engine.reset();
    EXPECT_EQ(Globals(), mine);
    EXPECT_EQ(Ev_MyRealCalcFields.Object, &engine);
}

// Resident memory of the process in kB.
long Resident_Kb()
{
    // A line such as "VmRSS:   5120 kB" loses its six-character label, is trimmed and yields 5120.
    // If the file or the line is absent the result is -1, which the caller's check for a positive
    // start catches.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

TEST_F(ScreenEngine, CreatingAndDestroyingTheEngineManyTimesDoesNotGrowMemory)
{
    Use_Font_File("a,First,Arial,0,1,96,1,-13,10,,\nb,Second,Arial,0,1,96,1,-13,12,,\n"
                  "c,Third,Arial,0,1,96,1,-13,14,1000,\n");
    const auto cycle = [] {
        TFrmManagScreen engine;
        for (int i = 1; i <= 3; ++i) {
            auto obj = std::make_unique<TTblObject>();
            obj->Color_Fld = QString(200, u'x');
            Tbl_Obj_List->Add(QString::number(i), std::move(obj));
            auto info = std::make_unique<TTbl_Sql_Info_Obj>();
            // 2000 UTF-16 characters take about 4000 bytes. Leaking these three texts per cycle
            // would add about 7000 kB over 600 cycles, well above the 3072 kB allowed.
            info->SqlText = QString(2000, u's');
            (*Tbl_Sql_Info_List)[{.table_id = i, .user = 0}] = std::move(info);
            Calc_Fld_Trn_List->Add(QString::number(i) + "F", std::make_unique<TMyTrn_Calc_Fld_Obj>());
        }
    };
    for (int i = 0; i < 20; ++i) cycle();  // caches of the driver and the allocator settle
    const long start = Resident_Kb();
    for (int i = 0; i < 600; ++i) cycle();
    const long end = Resident_Kb();
    std::printf("engine x600: VmRSS %ld kB at start, %ld kB at end\n", start, end);
    ASSERT_GT(start, 0);
    EXPECT_LT(end - start, 3 * 1024);
}

}  // namespace
