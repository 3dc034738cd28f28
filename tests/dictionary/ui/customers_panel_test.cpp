#include "dictionary/engine/screen_engine.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/runtime/table_query.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/date_time.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/db_env.h"

#include <QApplication>
#include <QDate>
#include <QDateTimeEdit>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The demo's customers screen, and customer 100 with its row as the demo writes it.
constexpr int Customers_Table = 1301;
constexpr int Customer = 100;
// Field ids of the customers' kinds.
constexpr int F_Code = 1;
constexpr int F_Name = 2;
constexpr int F_Status = 3;
constexpr int F_Customer = 5;
constexpr int F_Supplier = 6;
constexpr int F_Modified = 7;

// The detail panel of the demo's customers screen: the controls of every field of the detail
// kind that the definition's object type names, made by the factories as the entry panels
// choose them by field type, on a live query of customer 100 prepared from the definition,
// with the desktop's control handlers on the engine.
class CustomersPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        ASSERT_NE(Attach_Ctrl_Handlers(*engine), nullptr);
        // The test folder has no font file; the engine says so once.
        messages.lines.clear();
        dm_Kind = &dm;
        detail_kind =
            Sql_Value(
                u"select DATA_INPUT_DEF_CODE_D from ZU_OBJ_INPUT_DEF where MAIN_CODE = 2 and DATA_TYPE = 0"
                " and OBJECT_TYPE_9001 = (select OBJECTTYPE from ZUTBLDEF where TABLEID = %1)"_s.arg(Customers_Table))
                .toInt();
        ASSERT_NE(detail_kind, 0);

        QVariantList params;
        qry.RequestLive = true;
        ASSERT_TRUE(
            BuildSqlTable(qry, Customers_Table, false, params, u" AND SUPPLIER_CUSTOMER_CODE = %1"_s.arg(Customer)));
        qry.Open();
        ASSERT_EQ(qry.RecordCount(), 1);
        source.Set_DataSet(&qry);

        panel.resize(640, 400);
        Build_Kind_Ctrls();
        panel.show();
        QApplication::setActiveWindow(&panel);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        dm_Kind = nullptr;
        Reset_Code_Table_Caches();
    }

    // The walk of the entry panels over the kind's fields, and their refresh of the pickers and
    // masked edits afterwards.
    void Build_Kind_Ctrls()
    {
        dm.ExecQryKind(detail_kind);
        for (dm.QryKnFld.First(); !dm.QryKnFld.Eof(); dm.QryKnFld.Next()) {
            const int type = dm.QryKnFld.FieldByName(u"FIELDTYPEID"_s).AsInteger();
            switch (type) {
            case 4:
                Create_Mask_Edit_Ctrl(&panel, &panel, &source);
                Create_Label_Ctrl(&panel, &panel, &source);
                break;
            case 9: Create_Check_Ctrl(&panel, &panel, &source); break;
            case 13: Create_Radio_Ctrl(&panel, &panel, &source); break;
            case 10:
                Create_Date_And_Time_Ctrl(&panel, &panel, &source);
                Create_Label_Ctrl(&panel, &panel, &source);
                break;
            case 3:
            case 11:
                Create_Date_Or_Time_Ctrl(&panel, &panel, &source, type == 3);
                Create_Label_Ctrl(&panel, &panel, &source);
                break;
            default: {
                TDBEdit* edit = Create_Calc_Field_Ctrl(&panel, &panel, &source);
                Create_Label_Ctrl(&panel, &panel, &source);
                if (type == 22 || type == 23) edit->setReadOnly(true);
                if (type == 7) {
                    Create_Lookup_Combo_Ctrl(u"SELECT"_s, &panel, &panel, &source);
                    Create_Select_Label_Ctrl(&panel, &panel, &source);
                }
                break;
            }
            }
        }
        Refresh_Date_Or_Time_Ctrls(&panel);
        Refresh_DateTime_Mask_Ctrls(&panel);
    }

    // The control of a field by its name: prefix + kind + "X" + field.
    template <typename T>
    T* Ctrl(const QString& prefix, int field_id) const
    {
        return panel.findChild<T*>(prefix + QString::number(detail_kind) + u'X' + QString::number(field_id));
    }
    QString Field(const QString& name) const { return qry.FieldByName(name).AsString(); }

    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind dm;
    int detail_kind = 0;
    TDRXQVQuery qry;
    TDataSource source;
    TPanel panel;
};

}  // namespace

TEST_F(CustomersPanel, ShowsCustomerOneHundredOnceBound)
{
    auto* check = Ctrl<TMyCheck>(u"Val_"_s, F_Customer);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), u"Customer"_s);
    // The row's 'T' reached the box through its hidden edit's change.
    EXPECT_TRUE(check->isChecked());

    auto* code = Ctrl<TDBEdit>(u"VAL_"_s, F_Code);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), u"100"_s);
    EXPECT_TRUE(code->isReadOnly());
    auto* name = Ctrl<TMyMaskEdit>(u"Val_"_s, F_Name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"Demo Builders"_s);
    auto* status = Ctrl<TDBLookupComboBox>(u"SVAL_"_s, F_Status);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->currentText(), u"Active"_s);
    auto* supplier = Ctrl<TMyRadio>(u"Val_"_s, F_Supplier);
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(supplier->Items(), QStringList({u"Not a supplier"_s, u"Supplier"_s}));

    auto* modified = Ctrl<TMyDate_And_Time>(u"Val_"_s, F_Modified);
    ASSERT_NE(modified, nullptr);
    EXPECT_EQ(modified->Date_Part->date(), QDate::currentDate());
    EXPECT_EQ(modified->Time_Part->time(), QTime(9, 30));
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
}

TEST_F(CustomersPanel, ClickingTheCustomerBoxAndTabbingAwayWritesF)
{
    auto* check = Ctrl<TMyCheck>(u"Val_"_s, F_Customer);
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(Field(u"CUSTOMER"_s), u"T"_s);
    check->setFocus();
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::keyClick(check, Qt::Key_Tab);
    ASSERT_FALSE(check->hasFocus());

    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(Field(u"CUSTOMER"_s), u"F"_s);
    EXPECT_EQ(qry.State(), TDataSet_State::Edit);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
}

TEST_F(CustomersPanel, ANameTypedAndLeftGoesIntoTheFieldWithTheRowInEdit)
{
    auto* name = Ctrl<TMyMaskEdit>(u"Val_"_s, F_Name);
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, u"Demo Builders Ltd"_s);
    // Typing alone leaves the row as it is.
    EXPECT_EQ(Field(u"NAME"_s), u"Demo Builders"_s);
    QTest::keyClick(name, Qt::Key_Tab);
    ASSERT_FALSE(name->hasFocus());

    EXPECT_EQ(Field(u"NAME"_s), u"Demo Builders Ltd"_s);
    EXPECT_EQ(qry.State(), TDataSet_State::Edit);
    // Not posted: the stored row is unchanged.
    EXPECT_EQ(Sql_Value(u"select NAME from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 100"_s).toString(),
              u"Demo Builders"_s);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
}

TEST_F(CustomersPanel, AnotherDayOfTheLastModificationKeepsItsTimeOfDay)
{
    auto* modified = Ctrl<TMyDate_And_Time>(u"Val_"_s, F_Modified);
    ASSERT_NE(modified, nullptr);
    // A day picked in the date part (as its calendar sets it).
    modified->Date_Part->setDate(QDate(2025, 3, 12));

    EXPECT_NEAR(qry.FieldByName(u"LAST_MODIFICATION_DATE"_s).AsFloat(), Encode_Date(2025, 3, 12) + 9.5 / 24, 1e-6);
    EXPECT_EQ(modified->Time_Part->time(), QTime(9, 30));
    EXPECT_EQ(qry.State(), TDataSet_State::Edit);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
}

// The colour rule of the status picks the line of the customer's status in the statuses'
// code table: customer 101 is under credit watch (light yellow), customer 100 active (white).
TEST(CustomersStatusColour, ACustomerTakesTheColourOfItsStatusLine)
{
    const struct {
        int customer;
        int want;
    } cases[] = {
        {.customer = 100, .want = Color_White},
        {.customer = 101, .want = 8454143},
    };
    TDb_Env env;
    TMessage_Capture messages;
    env.Exec_Raw(Demo_Sql());
    Reset_Code_Table_Caches();
    TFrmManagScreen engine;
    TDRXQVQuery qry;
    QVariantList params;
    messages.lines.clear();  // no font file
    ASSERT_TRUE(BuildSqlTable(qry, Customers_Table, false, params, QString()));
    qry.Open();
    TDataSource source;
    source.Set_DataSet(&qry);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customer);
        ASSERT_TRUE(qry.Locate(u"SUPPLIER_CUSTOMER_CODE"_s, {c.customer}));
        EXPECT_EQ(Get_Field_Color(&source, u"CUSTOMERS_STATUS"_s), c.want);
        EXPECT_EQ(Get_Field_Color(&source, u"SELECT_CUSTOMERS_STATUS"_s), c.want);
    }
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
    Reset_Code_Table_Caches();
}
