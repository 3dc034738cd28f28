/*
 * Checks how grid columns are fitted to their texts and how a form's controls take their font from
 * the ini. The Modernize fixture puts twelve rows behind a six-column grid, and the tests compare
 * the column widths before and after Fit_Grid_Columns. A derived fixture adds font settings and
 * runs Modernize_Form_Controls over the form, which must set the font and fit the grid. The font
 * name and size are globals, so the last test resets them before each reading.
 */
#include "foundation/widgets/modernize.h"

#include "foundation/widgets/data_controls.h"
#include "tests/support/db_env.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

const QString Wide_Text = u"a description wide enough to need room"_s;
const QString Wider_Text = u"a description on row eleven that is wider still than the other"_s;

// Lines 1..12 of code table 7: short descriptions, a wide one on line 3 and a wider one on
// line 11, past the ten rows that are measured.
class Modernize : public ::testing::Test {
protected:
    explicit Modernize(const QByteArray& ini = {}) : env(TDb_Path::Native, ini) {}

    void SetUp() override
    {
        QString sql;
        for (int i = 1; i <= 12; ++i) {
            const QString text = i == 3 ? Wide_Text : i == 11 ? Wider_Text : u"x"_s;
            sql += u"insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, %1, '%2');"_s.arg(i).arg(text);
        }
        env.Exec_Raw(sql);
        q.Name = u"Lines"_s;
        // Ordered by LINEID so that row n holds line n: the wide text falls within the first ten
        // rows, the wider one outside them.
        q.SQL.SetText(u"select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID"_s);
        q.Open();
        source.Set_DataSet(&q);
        grid = new TDBGrid(&form);
        // Two columns to fit, then four that must keep their width: a very narrow one, a hidden
        // one, one whose field the query lacks and one without a field name.
        grid->Columns = {{.FieldName = u"LINEID"_s, .Title_Caption = u"I"_s, .Width = 64},
                         {.FieldName = u"DESCRIPTION"_s, .Title_Caption = u"Text"_s, .Width = 64},
                         {.FieldName = u"TABLEID"_s, .Title_Caption = {}, .Width = 8},
                         {.FieldName = u"TABLEID"_s, .Title_Caption = {}, .Width = 64, .Visible = false},
                         {.FieldName = u"NO_SUCH_FIELD"_s, .Title_Caption = {}, .Width = 64},
                         {.FieldName = {}, .Title_Caption = u"no field"_s, .Width = 64}};
        grid->Apply_Columns();
        grid->Set_DataSource(&source);
    }

    std::vector<int> Widths() const
    {
        std::vector<int> w;
        for (const TGrid_Column& c : grid->Columns) w.push_back(c.Width);
        return w;
    }

    // Members are destroyed in reverse order, so the form deletes its grid before the source, the
    // query and the database environment go.
    TDb_Env env;
    TDRXQVQuery q;
    TDataSource source;
    QWidget form;
    TDBGrid* grid = nullptr;
};

TEST_F(Modernize, FitGridColumnsTakesTheWidestOfTheFirstRowsAndLeavesTheOthers)
{
    q.SetRecNo(5);
    const QFontMetrics fm(grid->font());
    // The narrow column's title and texts ("1" to "10") all measure under 18 pixels.
    ASSERT_LT(QFontMetrics(grid->horizontalHeader()->font()).horizontalAdvance(u"I"_s), 18);
    ASSERT_LT(fm.horizontalAdvance(u"10"_s), 18);

    Fit_Grid_Columns(grid, 10);

    // A fitted column gets its widest text plus 12, but at least 30: the first column measures
    // under 18, and as 18 + 12 = 30 it ends on that minimum.
    EXPECT_EQ(Widths(), (std::vector<int>{30, fm.horizontalAdvance(Wide_Text) + 12, 8, 64, 64, 64}));
    EXPECT_EQ(grid->columnWidth(1), fm.horizontalAdvance(Wide_Text) + 12);
    EXPECT_EQ(q.RecNo(), 5);  // the cursor never moved

    Fit_Grid_Columns(grid, 12);
    EXPECT_EQ(grid->Columns[1].Width, fm.horizontalAdvance(Wider_Text) + 12);
}

TEST_F(Modernize, FitGridColumnsDoesNothingWithoutRowsToMeasure)
{
    const std::vector<int> before = Widths();
    // No line number is above 12, so the query stays open with no rows.
    q.SetFilter(u"LINEID > 100"_s);
    q.SetFiltered(true);
    Fit_Grid_Columns(grid, 10);
    EXPECT_EQ(Widths(), before);

    q.Close();
    Fit_Grid_Columns(grid, 10);
    EXPECT_EQ(Widths(), before);

    // Same columns but no data source; the null grid after it just has to return.
    TDBGrid unbound;
    unbound.Columns = grid->Columns;
    Fit_Grid_Columns(&unbound, 10);
    Fit_Grid_Columns(nullptr, 10);
    EXPECT_EQ(unbound.Columns[1].Width, 64);
}

class Modernize_With_Font : public Modernize {
protected:
    Modernize_With_Font() : Modernize("FONT_NAME= DejaVu Serif \nFONT_SIZE=12\n") {}
};

TEST_F(Modernize_With_Font, ModernizingAFormGivesItsNestedGridsTheFontAndFitsThem)
{
    auto* panel = new QFrame(&form);
    // Under the panel the grid is no longer a direct child of the form, so it is reached only by
    // descending through the frame.
    grid->setParent(panel);
    Modernize_Form_Controls(&form);

    EXPECT_EQ(Modern_Font_Name, u"DejaVu Serif"_s);
    EXPECT_EQ(Modern_Font_Size, 12);
    EXPECT_EQ(grid->font().family(), u"DejaVu Serif"_s);
    EXPECT_EQ(grid->font().pointSize(), 12);
    EXPECT_EQ(grid->horizontalHeader()->font(), grid->font());
    // Measured in the new font: a fit made before the font was set would give the old font's
    // width.
    EXPECT_EQ(grid->Columns[1].Width, QFontMetrics(grid->font()).horizontalAdvance(Wide_Text) + 12);
    Modernize_Form_Controls(nullptr);
}

TEST(ModernFont, FollowsTheIniWithItsDefaults)
{
    struct TCase {
        QByteArray ini;
        QString want_name;
        int want_size;
    };
    // A one-letter name gives way to the default, spaces around a name are dropped, and a size
    // that is not a number becomes 10.
    const TCase cases[] = {
        {.ini = "FONT_NAME=X\nFONT_SIZE=12\n", .want_name = u"Segoe UI Semibold"_s, .want_size = 12},
        {.ini = "FONT_NAME=  Arial  \nFONT_SIZE=x\n", .want_name = u"Arial"_s, .want_size = 10},
        {.ini = "", .want_name = u"Segoe UI Semibold"_s, .want_size = 10},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        env.Write_Ini("[GENERAL]\n" + c.ini);
        // Set to values that no case expects, so a result cannot be left over from the case
        // before.
        Modern_Font_Name.clear();
        Modern_Font_Size = 0;
        Read_Modern_Font();
        EXPECT_EQ(Modern_Font_Name, c.want_name) << c.ini.constData();
        EXPECT_EQ(Modern_Font_Size, c.want_size) << c.ini.constData();
    }
}

}  // namespace
