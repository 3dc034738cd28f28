/*
 * Builds a small dictionary and two data tables for each test, points the global dictionary
 * pointers at the fixture's own objects, and opens the table view on a chosen definition. The
 * constructor works in a fixed order: data and branch, engine and font, dictionary modules, then
 * definitions. A test may add or alter definitions with Sql_Def and Set_Def, then calls Shown and
 * inspects the window. The destructor takes the window down first, because it may still use the
 * modules and globals released after it.
 */
#pragma once

// The table view tests' start: orders of two customers (T_ORD), customers with a counter key
// (T_CUS, counter 4 of branch 3), the engine with one font and the dictionary modules; an SQL
// definition over the orders (Ord_Sql, object type Obj) and a DB definition over the customers
// (Cus_Db, object type Cus_Obj). Each test file adds its code table and what else it needs.

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/runtime/user_rights.h"
#include "dictionary/views/frm_view_tbl.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace View_Tbl_Fixture {

// The numbers tie definitions, field kinds and object types together across the fixture and the
// tests, so each must stay unique within its own sort.
inline constexpr int Obj = 61;
inline constexpr int Ord_Kind = 6101;   // CODE, NAME, CUST of T_ORD
inline constexpr int Cus_Kind = 6301;   // a counter key and a name
inline constexpr int Cus_Obj = 63;
inline constexpr int Code_Kind = 6401;  // a code table's fields
inline constexpr int Ord_Sql = 5101;
inline constexpr int Cus_Db = 5301;
inline constexpr int Code_Table = 5401;
inline const QString Ord_Select = QStringLiteral("select CODE, NAME, CUST from T_ORD");

}  // namespace View_Tbl_Fixture

class TView_Tbl_Fixture : public ::testing::Test {
protected:
    TView_Tbl_Fixture()
    {
        using namespace View_Tbl_Fixture;
        // The counter row holds branch 3, counter 4 and the value 10. The branch set in the INI
        // and the COUNTER_TYPE set further down have to match it.
        env.Exec_Raw(QStringLiteral("create table T_ORD (CODE INTEGER PRIMARY KEY, NAME TEXT, CUST INTEGER);"
                                    "insert into T_ORD values (1, 'A', 100), (2, 'B', 100), (3, 'C', 200);"
                                    "create table T_CUS (CODE INTEGER PRIMARY KEY, NAME TEXT);"
                                    "insert into T_CUS values (100, 'Old');"
                                    "insert into ZU_COUNTERS values (3, 4, 10);"));
        Put_INI(QStringLiteral("General"), QStringLiteral("BRANCH"), QStringLiteral("3"));
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        // Font_List is dereferenced here, so it must exist by now; the line is loaded after the
        // engine is built.
        Load_Font_Line(QStringLiteral("K,Plain,DejaVu Sans,0,1,96,0,13,9,0000,"), *Font_List);
        // Both globals are borrowed pointers to members of this fixture. The kind module is in
        // place before TDm_Values is created.
        dm_Kind = &dm;
        values = std::make_unique<TDm_Values>();
        Dm_Values = values.get();
        // Grid and detail share one kind, so this single field list serves both. Sql_Def relies on
        // it as well.
        dict.Table({.id = Ord_Sql, .type = QStringLiteral("SQL TABLE"), .object_type = Obj, .grid_kind = Ord_Kind,
                    .detail_kind = Ord_Kind})
            .Line(1, QString(), Ord_Select)
            .Fields({{.id = 1, .name = QStringLiteral("CODE"), .type = 1},
                     {.id = 2, .name = QStringLiteral("NAME"), .type = 4},
                     {.id = 3, .name = QStringLiteral("CUST"), .type = 1}})
            .Object_Input({.object_type = Obj, .main_code = 1, .grid_kind = Ord_Kind, .detail_kind = Ord_Kind});
        dict.Table({.id = Cus_Db, .type = QStringLiteral("DB TABLE"), .object_type = Cus_Obj, .grid_kind = Cus_Kind,
                    .detail_kind = Cus_Kind})
            .Line(1, QString(), QStringLiteral("select CODE, NAME from T_CUS"))
            .Fields({{.id = 1, .name = QStringLiteral("CODE"), .type = 23, .is_key = QStringLiteral("T")},
                     {.id = 2, .name = QStringLiteral("NAME")}})
            .Object_Input({.object_type = Cus_Obj, .main_code = 1, .grid_kind = Cus_Kind, .detail_kind = Cus_Kind});
        // The literal 6301 is Cus_Kind and must change with it. This ties CODE to counter 4, whose
        // row for branch 3 holds 10.
        env.Exec_Raw(QStringLiteral("update ZUKNFLDDEF set COUNTER_TYPE = 4 where KINDID = 6301 and FIELDID = 1"));
    }
    ~TView_Tbl_Fixture() override
    {
        // The window goes while the engine, the modules and the database are still there. Each
        // global pointer is then cleared before the object behind it is destroyed, so none is left
        // dangling.
        window.reset();
        Current_User = 0;
        User_Groups_List.reset();
        Dm_Values = nullptr;
        values.reset();
        dm_Kind = nullptr;
        Clear_Ev_Handlers(nullptr);
        Reset_Code_Table_Caches();
    }

    // An SQL-type definition over T_ORD with the orders' kinds.
    void Sql_Def(int id, const QString& type, const QString& sql, int kind_id = 0)
    {
        using namespace View_Tbl_Fixture;
        // No fields are given, because the constructor has already filled Ord_Kind; a select here
        // should therefore return the columns of that kind.
        dict.Table({.id = id, .type = type, .object_type = Obj, .kind_id = kind_id, .grid_kind = Ord_Kind,
                    .detail_kind = Ord_Kind})
            .Line(1, QString(), sql);
    }
    void Set_Def(int id, const QString& assignments)
    {
        // The text is pasted in as the SET part, so text values need their own quotes.
        env.Exec_Raw(QStringLiteral("update ZUTBLDEF set %1 where TABLEID = %2").arg(assignments).arg(id));
    }
    TFrm_View_Tbl& Shown(int table, const std::function<void(TFrm_View_Tbl&)>& set = {})
    {
        // The new window is created before the old one is deleted, and a reference from an earlier
        // call is dead afterwards.
        window = std::make_unique<TFrm_View_Tbl>();
        window->Question.Tbl_Def_No = table;
        // Runs after the table number is set and before the window is shown, so it can override
        // the number or other start values.
        if (set) set(*window);
        window->show();
        // Lets events queued by show() run before the test looks at the window.
        QApplication::processEvents();
        return *window;
    }
    // Asks whether the widget itself was hidden, not whether it is on screen, so a hidden parent
    // does not matter. Null counts as not shown.
    static bool Shown_Row(const QWidget* w) { return w && !w->isHidden(); }
    // -1 means no open query, which keeps it apart from an open query with 0 rows.
    static int Rows(const TFrm_View_Tbl& w) { return w.MyQry && w.MyQry->Active() ? w.MyQry->RecordCount() : -1; }

    // First member, so the database outlives the engine, modules and window declared after it.
    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind dm;
    std::unique_ptr<TDm_Values> values;
    TDictionary_Builder dict;
    std::unique_ptr<TFrm_View_Tbl> window;
};
