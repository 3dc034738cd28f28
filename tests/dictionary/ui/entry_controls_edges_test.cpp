#include "dictionary/ui/control_factory.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Kind = 9701;
constexpr int F_Missing = 1;  // a column the query does not have
constexpr int F_Flag = 2;     // FLAG, a check box

// A small table of its own with one row, a kind over it, and a live query behind a data source.
class EntryControlsEdges : public ::testing::Test {
protected:
    EntryControlsEdges()
    {
        env.Exec_Raw(u"create table EDGE_ROWS (ROW_ID INTEGER PRIMARY KEY, FLAG TEXT, STAMP REAL, "
                     "NOTE TEXT, STATUS INTEGER);"
                     "insert into EDGE_ROWS values (1, 'T', 45000.75, 'Mixer', 2)"_s);
        Reset_Code_Table_Caches();
        TDictionary_Builder()
            .Kind(Kind)
            .Fields({{.id = F_Missing, .name = u"NO_SUCH_COLUMN"_s, .type = 9, .label = u"Missing"_s},
                     {.id = F_Flag, .name = u"FLAG"_s, .type = 9, .label = u"Flag"_s}});
        dm_Kind = &dm;
        Font_List = &fonts;
        Tbl_Obj_List = &tbl_objs;
        q.SQL.SetText(u"select * from EDGE_ROWS"_s);
        q.RequestLive = true;
        q.Open();
        source.Set_DataSet(&q);
        panel.resize(600, 400);
    }
    ~EntryControlsEdges() override
    {
        Clear_Ev_Handlers(nullptr);
        Tbl_Obj_List = nullptr;
        Font_List = nullptr;
        dm_Kind = nullptr;
        Reset_Code_Table_Caches();
    }

    void Select(int field_id)
    {
        dm.ExecQryKind(Kind);
        ASSERT_TRUE(dm.QryKnFld.Locate(u"FIELDID"_s, {field_id}));
    }
    void Set_Column(int field_id, const QString& column, int value)
    {
        TDRXQVQuery u;
        u.SQL.SetText(u"update ZUKNFLDDEF set "_s + column + u" = :V where KINDID = :K and FIELDID = :F"_s);
        u.ParamByName(u"V"_s).SetAsInteger(value);
        u.ParamByName(u"K"_s).SetAsInteger(Kind);
        u.ParamByName(u"F"_s).SetAsInteger(field_id);
        u.ExecSQL();
    }

    TDb_Env env;
    TMessage_Capture messages;
    Tdm_Kind dm;
    TFont_List fonts;
    TTbl_Obj_List tbl_objs;
    TDRXQVQuery q;
    TDataSource source;
    TPanel panel;
};

using TMake = std::function<QWidget*(QWidget* host, TDataSource* source)>;

}  // namespace

// A definition naming a field the open query lacks is an error of the definition: the factory
// raises so the panel builder reports the field, instead of building a control bound to nothing
// that complains at every exit.
TEST_F(EntryControlsEdges, AFactoryOverAFieldTheQueryLacksRaises)
{
    const struct {
        const char* name;
        TMake make;
    } cases[] = {
        {.name = "check box", .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Check_Ctrl(h, h, s); }},
        {.name = "date picker",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Date_Or_Time_Ctrl(h, h, s, true); }},
        {.name = "date and time",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Date_And_Time_Ctrl(h, h, s); }},
        {.name = "masked edit",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Mask_Edit_Ctrl(h, h, s); }},
        {.name = "colour panel",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Color_Panel_Ctrl(h, h, s); }},
        {.name = "general edit",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Calc_Field_Ctrl(h, h, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select(F_Missing);
        EXPECT_THROW(c.make(&panel, &source), EDrxError);
    }
}

// The panel builder reports a font beyond the list for the field and goes on: nothing of that
// field may stay on the panel (a bare check box that still writes the field on exit).
TEST_F(EntryControlsEdges, AFontBeyondTheListLeavesNoControlOfTheFieldOnThePanel)
{
    Set_Column(F_Flag, u"DATACFONT"_s, 3);
    Select(F_Flag);
    EXPECT_THROW(Create_Check_Ctrl(&panel, &panel, &source), EDrxError);
    EXPECT_TRUE(panel.findChildren<TMyCheck*>().isEmpty());
    EXPECT_TRUE(panel.findChildren<TMyDbEdit*>().isEmpty());
}

namespace {

// A row with a status code, and a lookup of the status description over its own dataset.
class LookupComboEdges : public ::testing::Test {
protected:
    LookupComboEdges()
    {
        env.Exec_Raw(u"create table EDGE_ROWS (ROW_ID INTEGER PRIMARY KEY, STATUS INTEGER);"
                     "insert into EDGE_ROWS values (1, 2);"
                     "create table EDGE_STATUS (CODE INTEGER, DESCRIPTION TEXT);"
                     "insert into EDGE_STATUS values (1, 'Active'), (2, 'Blocked'), (3, 'Closed')"_s);
        statuses.SQL.SetText(u"select CODE, DESCRIPTION from EDGE_STATUS order by CODE"_s);
        q.SQL.SetText(u"select * from EDGE_ROWS"_s);
        q.RequestLive = true;
        q.Add_Lookup_Field(u"SELECT_STATUS"_s, TField_Class::Text, 30, u"STATUS"_s, &statuses, u"CODE"_s,
                           u"DESCRIPTION"_s);
        source.Set_DataSet(&q);
    }
    void Bind()
    {
        combo.Set_DataSource(&source);
        combo.Set_DataField(u"SELECT_STATUS"_s);
    }

    TDb_Env env;
    TMessage_Capture messages;
    TDRXQVQuery statuses;
    TDRXQVQuery q;
    TDataSource source;
    TDBLookupComboBox combo;
};

}  // namespace

// The codes are opened after the screen's query (a refresh of the code list, a late open):
// the box must list them once they are open.
TEST_F(LookupComboEdges, ABoxListsTheCodesOnceTheirDatasetOpensAfterTheRows)
{
    q.Open();
    Bind();
    ASSERT_EQ(combo.count(), 0);
    statuses.Open();
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), u"Blocked"_s);
}

// The codes are read again in another order: what the user picks must be the code written,
// not the code of the row that now sits at the picked position.
TEST_F(LookupComboEdges, PickingADescriptionAfterTheCodesAreReadAgainWritesItsOwnCode)
{
    statuses.Open();
    q.Open();
    Bind();
    ASSERT_EQ(combo.count(), 3);
    statuses.Close();
    statuses.SQL.SetText(u"select CODE, DESCRIPTION from EDGE_STATUS order by CODE desc"_s);
    statuses.Open();

    const int active = combo.findText(u"Active"_s);
    ASSERT_GE(active, 0);
    emit combo.activated(active);
    EXPECT_EQ(q.FieldByName(u"STATUS"_s).AsInteger(), 1);
    EXPECT_EQ(combo.currentText(), u"Active"_s);
}
