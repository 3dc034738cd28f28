/*
 * Checks what a result set's fields report about themselves: whether a date-time field holds a
 * date, a time or both, which text it displays, and which label a column gets. The fixture builds
 * a one-row table for each test, and the instantiation at the end runs the tests once per database
 * path, so both paths must give the same texts and labels.
 */
#include "foundation/db/display_format.h"
#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

class FieldDisplay : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TDb_Env>(GetParam());
        // Day number 45000 is 15/03/2023 and the fraction 0.75 is 18:00:00; DT holds both in one
        // value.
        env->Exec_Raw(
            "create table T_KINDS (K INTEGER, D DATE, T TIME, DT DATETIME);"
            "insert into T_KINDS values (1, 45000, 0.75, 45000.75);");
    }
    std::unique_ptr<TDb_Env> env;
};

}  // namespace

TEST_P(FieldDisplay, DateTimeFieldsKnowWhatTheyHoldAndShowIt)
{
    TDRXQVQuery q;
    q.SQL.SetText("select K, D, T, DT from T_KINDS");
    // Declared as a pure date, so the half day in the 45001.5 that the handler assigns must not
    // show: the text is 16/03/2023 without a time.
    q.Add_Calculated_Field("C_DATE", TField_Class::DateTime, 0, TDate_Time_Kind::Date);
    q.OnCalcFields = [](TDRXQVQuery& d) { d.FieldByName("C_DATE").SetAsDateTime(45001.5); };
    q.Open();
    struct Case {
        const char* field;
        TDate_Time_Kind kind;
        QString text;
    };
    const Case cases[] = {
        {.field = "D", .kind = TDate_Time_Kind::Date, .text = "15/03/2023"},
        {.field = "T", .kind = TDate_Time_Kind::Time, .text = "18:00:00"},
        {.field = "DT", .kind = TDate_Time_Kind::Date_Time, .text = "15/03/2023 18:00:00"},
        {.field = "C_DATE", .kind = TDate_Time_Kind::Date, .text = "16/03/2023"},
    };
    for (const Case& c : cases) {
        const TField& f = q.FieldByName(c.field);
        EXPECT_EQ(f.Date_Time_Kind(), c.kind) << c.field;
        EXPECT_EQ(f.DisplayText(), c.text) << c.field;
    }
    EXPECT_EQ(q.FieldByName("K").DisplayText(), "1");
}

TEST_P(FieldDisplay, DisplayLabelIsTheNameUnlessOneIsGiven)
{
    TDRXQVQuery q;
    q.SQL.SetText("select K, D from T_KINDS");
    q.Add_Calculated_Field("C_PRICE", TField_Class::Float);
    q.Add_Calculated_Field("C_OTHER", TField_Class::Float);
    // C_OTHER is given no label on purpose: it shows the fallback to the field's name.
    Set_Calc_Field_Label(q, "C_PRICE", "Unit price");
    q.Open();
    EXPECT_EQ(q.FieldByName("K").DisplayLabel(), "K");
    EXPECT_EQ(q.FieldByName("C_PRICE").DisplayLabel(), "Unit price");
    EXPECT_EQ(q.FieldByName("C_OTHER").DisplayLabel(), "C_OTHER");
    q.FieldByName("K").SetDisplayLabel("Key");
    q.FieldByName("K").Tag = 2;
    EXPECT_EQ(q.FieldByName("K").DisplayLabel(), "Key");
    EXPECT_EQ(q.FieldByName("K").Tag, 2);
}

INSTANTIATE_TEST_SUITE_P(Both, FieldDisplay, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
