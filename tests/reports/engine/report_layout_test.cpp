/*
 * Runs report definitions through the layout and checks the pages that come out. A test fills
 * database tables, opens queries under connection names in a TReport_Data, writes a small XML
 * project that is loaded back as a TReport_Def, and hands both to Layout_Report. The result is a
 * list of pages whose items are a variant of text, line, rectangle, image and bar code in page
 * coordinates; small helpers pull the texts out of it. A table must exist before the query on it
 * is opened, and the bindings must stand before the layout call. What the layout reports is read
 * back from the general log, filtered by the report's name.
 */
#include "reports/engine/report_layout.h"

#include "foundation/db/query.h"
#include "foundation/util/date_time.h"

#include "tests/support/c_locale.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A Hebrew word: a text that begins with it has a right-to-left letter as its first strong
// character.
const QString Shalom = u"\u05E9\u05DC\u05D5\u05DD"_s;

// The texts of a page in their order.
QStringList Texts(const TReport_Page& page)
{
    QStringList out;
    // Lines, rectangles, images and bar codes are passed over, so an index into the result is not
    // an index into page.Items.
    for (const TPage_Item& item : page.Items)
        if (const auto* t = std::get_if<TPage_Text>(&item)) out << t->Text;
    return out;
}

const TPage_Text* Find_Text(const TReport_Page& page, const QString& text)
{
    // The whole text must be equal and the first match wins. The pointer leads into page.Items and
    // is valid no longer than the page; nullptr means that no such text was printed.
    for (const TPage_Item& item : page.Items)
        if (const auto* t = std::get_if<TPage_Text>(&item); t && t->Text == text) return t;
    return nullptr;
}

// Texts that start with the prefix, the prefix removed.
QStringList With_Prefix(const TReport_Page& page, const QString& prefix)
{
    // With the prefix "Row " the text "Row 47" gives "47". A text equal to the prefix gives an
    // empty entry, so the size of the list still counts it, as the check for "Title" needs.
    QStringList out;
    for (const QString& t : Texts(page))
        if (t.startsWith(prefix)) out << t.mid(prefix.size());
    return out;
}

QStringList Numbers(int from, int to)
{
    // Both ends are included: 47 to 95 gives 49 entries. A from above to gives an empty list.
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString::number(i);
    return out;
}

// A database with the test's tables, projects written as the user writes them, and the
// queries bound to their connections.
class ReportLayout : public ::testing::Test {
protected:
    // Puts the bands into a project with the one report ZU_T_1_0 and loads it with the real
    // loader, so a fault in a test's XML raises here and not in the layout. The name is the one
    // the tests filter the log by. The result is a copy; a later call overwrites both the file and
    // the project.
    TReport_Def Report(const QByteArray& body)
    {
        env.Write_File(u"Prj_T_1.RAV"_s, "<ReportProject><Report name='ZU_T_1_0'>" + body + "</Report></ReportProject>");
        project = Load_Report_Project(env.Path(u"Prj_T_1.RAV"_s));
        return project.Reports.at(0);
    }
    // The query is opened before it is bound, so its table has to be there already. data gets a
    // bare pointer while queries keeps the ownership; the unique_ptr holds the address steady when
    // the vector grows.
    TDRXQVQuery* Bind(const QString& connection, const QString& sql)
    {
        auto& q = queries.emplace_back(std::make_unique<TDRXQVQuery>());
        q->SQL.SetText(sql);
        q->Open();
        data.Connections.insert(connection, q.get());
        return q.get();
    }
    // Table H with QTY = row number.
    void Rows(int count)
    {
        // The recursive table yields 1 even for a count of 0, so the insert filters once more with
        // i <= count. Without that Rows(0) would leave one row in H.
        env.Exec_Raw(u"create table H (ROW_NO INTEGER, QTY INTEGER);"
                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                     " insert into H select i, i from n where i <= %1"_s.arg(count));
        // The connection name is the one the DataView H of Paged_Bands asks for.
        Bind(u"RPQueryConnection1"_s, u"select * from H order by ROW_NO"_s);
    }
    QStringList Log() const { return Log_Messages(env.General_Log()); }

    // Members are destroyed in reverse order, so the queries go before the environment that holds
    // their database. Keep env ahead of them.
    TDb_Env env;
    TReport_Project project;
    TReport_Data data;
    std::vector<std::unique_ptr<TDRXQVQuery>> queries;
};

// Header and footer take 30 mm of the 277 mm between the margins, which leaves the other bands the
// range from 20 to 267. The expected row counts and positions below follow from these heights.
const QByteArray Paged_Bands = R"(
  <DataView name="H" connection="RPQueryConnection1"/>
  <Band kind="PageHeader" height="20"><Text w="50" h="5">Header {Page}</Text></Band>
  <Band kind="PageFooter" height="10"><Text w="50" h="5">Page {Page} of {Pages}</Text></Band>
  <Band kind="Title" height="15"><Text w="50" h="5">Title</Text></Band>
  <Band kind="Detail" view="H" height="5"><Text w="50" h="5">Row {H.QTY}</Text></Band>
  <Band kind="Summary" height="10">
   <Text w="50" h="5">Sum {Sum(H.QTY):0}</Text><Text y="5" w="50" h="5">Count {Count(H)}</Text>
  </Band>)";

TEST_F(ReportLayout, BandsFillA4PagesWithHeadersFootersTitleAndSummary)
{
    Rows(120);
    const TReport_Pages pages = Layout_Report(Report(Paged_Bands), data);
    ASSERT_EQ(pages.Pages.size(), 3u);
    // The title ends at 20 + 15 = 35, so page 1 has 232 mm left for 46 rows of 5 mm. Page 2 has
    // the full 247 mm and takes 49 rows, 47 to 95. The remaining 25 go to page 3.
    const QStringList rows[] = {Numbers(1, 46), Numbers(47, 95), Numbers(96, 120)};
    for (int p = 0; p < 3; ++p) {
        const TReport_Page& page = pages.Pages[p];
        const QString n = QString::number(p + 1);
        EXPECT_EQ(With_Prefix(page, u"Row "_s), rows[p]) << "page " << p + 1;
        EXPECT_EQ(Texts(page).first(), u"Header "_s + n);
        // Even the first footer shows the total, which is not known until the last band has its
        // page.
        const TPage_Text* footer = Find_Text(page, u"Page "_s + n + u" of 3"_s);
        ASSERT_NE(footer, nullptr) << "page " << p + 1;
        EXPECT_EQ(footer->Box.top(), 267) << "at the bottom of the 277 mm printable area";
        EXPECT_EQ(With_Prefix(page, u"Title"_s).size(), p == 0 ? 1 : 0);
        // The summary follows the last row, so it stands on page 3 alone. Its values run over the
        // whole view and not over the page: 1 + 2 + ... + 120 = 120 * 121 / 2 = 7260.
        EXPECT_EQ(With_Prefix(page, u"Sum "_s), p == 2 ? QStringList{u"7260"_s} : QStringList());
        EXPECT_EQ(With_Prefix(page, u"Count "_s), p == 2 ? QStringList{u"120"_s} : QStringList());
    }
    EXPECT_EQ(Find_Text(pages.Pages[0], u"Title"_s)->Box.top(), 20) << "below the page header";
    EXPECT_EQ(Find_Text(pages.Pages[0], u"Row 1"_s)->Box.top(), 35);
    // The title is not repeated, so the rows of page 2 start right below the 20 mm header.
    EXPECT_EQ(Find_Text(pages.Pages[1], u"Row 47"_s)->Box.top(), 20);
    // The 25 rows of page 3 take 125 mm below the header: 20 + 125 = 145.
    EXPECT_EQ(Find_Text(pages.Pages[2], u"Sum 7260"_s)->Box.top(), 145);
    EXPECT_EQ(pages.Format.Paper, u"A4"_s);
}

TEST_F(ReportLayout, WithoutRowsTitleHeadersFootersAndSummaryStillPrint)
{
    Rows(0);
    const TReport_Pages pages = Layout_Report(Report(Paged_Bands), data);
    ASSERT_EQ(pages.Pages.size(), 1u);
    // Sum and Count over no rows print 0 and not an empty text. The footer comes last in the item
    // order.
    EXPECT_EQ(Texts(pages.Pages[0]),
              (QStringList{u"Header 1"_s, u"Title"_s, u"Sum 0"_s, u"Count 0"_s, u"Page 1 of 1"_s}));
    // An empty view is a normal case, so nothing about this report may reach the log.
    EXPECT_TRUE(Log().filter(u"ZU_T_1_0"_s).isEmpty()) << Log().join(u'\n').toStdString();
}

TEST_F(ReportLayout, AViewWhoseConnectionIsNotBoundHasNoRows)
{
    Rows(3);
    // The query stays open in queries and just its binding goes. H does hold 3 rows, so a Count of
    // 0 shows that the layout took the view as empty instead of finding the data some other way.
    data.Connections.clear();
    const TReport_Pages pages = Layout_Report(Report(Paged_Bands), data);
    ASSERT_EQ(pages.Pages.size(), 1u);
    EXPECT_TRUE(With_Prefix(pages.Pages[0], u"Row"_s).isEmpty());
    EXPECT_EQ(With_Prefix(pages.Pages[0], u"Count "_s), QStringList{u"0"_s});
    EXPECT_TRUE(Log().filter(u"ZU_T_1_0"_s).isEmpty()) << Log().join(u'\n').toStdString();
}

TEST_F(ReportLayout, DetailsFollowTheirMasterRowGroupedByBothLinkFields)
{
    // The rows of D are stored out of master order and two kinds match no master: (2, 11) shares
    // its plant with 2/10 and its number with 1/11, and (3, 10) shares just a number. A link that
    // compared one field alone would print the 50 or the 70.
    env.Exec_Raw(u"create table M (PLANT INTEGER, NUM INTEGER);"
                 "insert into M values (1, 10); insert into M values (1, 11); insert into M values (2, 10);"
                 "create table D (D_PLANT INTEGER, D_NUM INTEGER, QTY REAL);"
                 "insert into D values (2, 10, 1); insert into D values (1, 10, 1.5); insert into D values (2, 11, 50);"
                 "insert into D values (2, 10, 2); insert into D values (1, 10, 2.5); insert into D values (2, 10, 3);"
                 "insert into D values (3, 10, 70);"_s);
    Bind(u"RPQueryConnection1"_s, u"select * from M order by rowid"_s);
    Bind(u"RPQueryConnection2"_s, u"select * from D order by rowid"_s);
    // A link is a list of pairs split by semicolons, the view's own field on the left and the
    // master's on the right.
    const TReport_Def report = Report(R"(
      <DataView name="M" connection="RPQueryConnection1"/>
      <DataView name="D" connection="RPQueryConnection2" master="M" link="D_PLANT=PLANT;D_NUM=NUM"/>
      <Band kind="Detail" view="M" height="5"><Text w="50" h="5">M {M.PLANT}/{M.NUM}</Text></Band>
      <Band kind="Detail" view="D" height="5"><Text w="50" h="5">D {D.QTY}</Text></Band>
      <Band kind="GroupFooter" view="D" group="D_PLANT" height="5">
       <Text w="50" h="5">Sum {Sum(D.QTY):0.00} of {Count(D)}</Text>
      </Band>)");
    const TReport_Pages pages = Layout_Report(report, data);
    ASSERT_EQ(pages.Pages.size(), 1u);
    // Master 1/11 has no details, so neither a detail nor a group footer follows it. Sum and Count
    // start anew with each master row: 1.5 + 2.5 = 4.00 of 2, then 1 + 2 + 3 = 6.00 of 3.
    EXPECT_EQ(Texts(pages.Pages[0]),
              (QStringList{u"M 1/10"_s, u"D 1.5"_s, u"D 2.5"_s, u"Sum 4.00 of 2"_s, u"M 1/11"_s, u"M 2/10"_s,
                           u"D 1"_s, u"D 2"_s, u"D 3"_s, u"Sum 6.00 of 3"_s}));
}

TEST_F(ReportLayout, ADetailWithoutLinkPrintsAllItsRowsAfterEachMasterRow)
{
    env.Exec_Raw(u"create table M (N INTEGER); insert into M values (1); insert into M values (2);"
                 "create table D (X TEXT); insert into D values ('a'); insert into D values ('b');"_s);
    Bind(u"C1"_s, u"select * from M"_s);
    Bind(u"C2"_s, u"select * from D"_s);
    // D names a master but no link, so it is nested without being filtered. Its rows have to be
    // run through again for the second row of M.
    const TReport_Def report = Report(R"(
      <DataView name="M" connection="C1"/><DataView name="D" connection="C2" master="M"/>
      <Band kind="Detail" view="M" height="5"><Text w="50" h="5">{M.N}</Text></Band>
      <Band kind="Detail" view="D" height="5"><Text w="50" h="5">{D.X}</Text></Band>)");
    EXPECT_EQ(Texts(Layout_Report(report, data).Pages.at(0)),
              (QStringList{u"1"_s, u"a"_s, u"b"_s, u"2"_s, u"a"_s, u"b"_s}));
}

TEST_F(ReportLayout, GroupsOpenAndCloseWhereTheirFieldChanges)
{
    // From the third row to the fourth A changes from x to y while B stays 2. The inner group has
    // to close and open again there although its own field did not change.
    env.Exec_Raw(u"create table G (A TEXT, B INTEGER, Q INTEGER);"
                 "insert into G values ('x', 1, 1); insert into G values ('x', 1, 2); insert into G values ('x', 2, 3);"
                 "insert into G values ('y', 2, 4);"_s);
    Bind(u"C1"_s, u"select * from G order by rowid"_s);
    const TReport_Def report = Report(R"(
      <DataView name="G" connection="C1"/>
      <Band kind="GroupHeader" view="G" group="A" height="5"><Text w="50" h="5">[A {G.A}</Text></Band>
      <Band kind="GroupHeader" view="G" group="B" height="5"><Text w="50" h="5">[B {G.B}</Text></Band>
      <Band kind="Detail" view="G" height="5"><Text w="50" h="5">{G.Q}</Text></Band>
      <Band kind="GroupFooter" view="G" group="B" height="5"><Text w="50" h="5">B] {Sum(G.Q)} at {G.Q}</Text></Band>
      <Band kind="GroupFooter" view="G" group="A" height="5"><Text w="50" h="5">A] {Sum(G.Q)}</Text></Band>
      <Band kind="Summary" height="5"><Text w="50" h="5">all {Sum(G.Q)} last {G.Q}</Text></Band>)");
    // Headers open from the outer group to the inner one and footers close the other way round. A
    // footer reads the last row of the group it closes: "B] 3 at 2" is 1 + 2 with Q still 2, not
    // the 3 of the row that caused the change. The outer sums are 6 and 4, and the summary gets
    // 10.
    EXPECT_EQ(Texts(Layout_Report(report, data).Pages.at(0)),
              (QStringList{u"[A x"_s, u"[B 1"_s, u"1"_s, u"2"_s, u"B] 3 at 2"_s, u"[B 2"_s, u"3"_s, u"B] 3 at 3"_s,
                           u"A] 6"_s, u"[A y"_s, u"[B 2"_s, u"4"_s, u"B] 4 at 4"_s, u"A] 4"_s, u"all 10 last 4"_s}));
}

TEST_F(ReportLayout, PageBreakBeforeStartsANewPageUnlessNothingIsOnIt)
{
    env.Exec_Raw(u"create table G (A TEXT); insert into G values ('x'); insert into G values ('y');"_s);
    Bind(u"C1"_s, u"select * from G order by rowid"_s);
    // There is no Detail band here; the group header prints from the rows of its view all the
    // same.
    const TReport_Def report = Report(R"(
      <DataView name="G" connection="C1"/>
      <Band kind="PageHeader" height="5"><Text w="50" h="5">head</Text></Band>
      <Band kind="GroupHeader" view="G" group="A" height="5" pageBreakBefore="1"><Text w="50" h="5">{G.A}</Text></Band>)");
    const TReport_Pages pages = Layout_Report(report, data);
    // The break before x is skipped because the page holds nothing but its page header, which does
    // not count as content. Otherwise there would be three pages, the first with "head" alone.
    ASSERT_EQ(pages.Pages.size(), 2u);
    EXPECT_EQ(Texts(pages.Pages[0]), (QStringList{u"head"_s, u"x"_s}));
    EXPECT_EQ(Texts(pages.Pages[1]), (QStringList{u"head"_s, u"y"_s}));
}

TEST_F(ReportLayout, ABandTallerThanTheBandAreaGoesAloneOnAPageCutAtItsBottom)
{
    Rows(3);
    // With just a footer the band area is 267 mm high. "last" ends at 260 + 7 = 267 and still
    // fits, while "cut" would end at 270 and the line at 300. Elements past the edge are left out
    // whole, not shortened.
    const TReport_Def report = Report(R"(
      <DataView name="H" connection="RPQueryConnection1"/>
      <Band kind="PageFooter" height="10"><Text w="50" h="5">foot</Text></Band>
      <Band kind="Title" height="5"><Text w="50" h="5">title</Text></Band>
      <Band kind="Detail" view="H" height="400">
       <Text w="50" h="5">top {H.QTY}</Text><Text y="260" w="50" h="7">last {H.QTY}</Text>
       <Text y="265" w="50" h="5">cut {H.QTY}</Text><Line y1="100" x2="10" y2="300"/>
      </Band>)");
    const TReport_Pages pages = Layout_Report(report, data);
    // After the title 262 mm are left, too few for a band of 400, so the first row starts a new
    // page. That makes one page for the title and one for each of the 3 rows.
    ASSERT_EQ(pages.Pages.size(), 4u);
    EXPECT_EQ(Texts(pages.Pages[0]), (QStringList{u"title"_s, u"foot"_s}));
    for (int p = 1; p <= 3; ++p) {
        const QString n = QString::number(p);
        EXPECT_EQ(Texts(pages.Pages[p]), (QStringList{u"top "_s + n, u"last "_s + n, u"foot"_s}));
        EXPECT_EQ(pages.Pages[p].Items.size(), 3u) << "the line that runs past the cut is left out";
    }
}

TEST_F(ReportLayout, AnUnknownFieldOrViewPrintsEmptyWithOneLogLinePerName)
{
    Rows(120);
    const TReport_Def report = Report(R"(
      <DataView name="H" connection="RPQueryConnection1"/>
      <Band kind="Detail" view="H" height="1">
       <Text w="50" h="1">{H.XYZ}</Text><Text w="50" h="1">{H.XYZ}{Q.A}{Sum(H.XYZ)}</Text>
      </Band>)");
    const TReport_Pages pages = Layout_Report(report, data);
    int texts = 0;
    for (const TReport_Page& page : pages.Pages)
        for (const QString& t : Texts(page)) {
            EXPECT_EQ(t, QString());
            ++texts;
        }
    // An unknown name still leaves a text item, just an empty one: 120 rows with 2 texts each.
    EXPECT_EQ(texts, 240);
    // H.XYZ is met three times in each row, once of these inside Sum, and yet it is logged once
    // for the whole report. For Q.A the message names the view, since without the view no field
    // can be looked up.
    EXPECT_EQ(Log().filter(u"ZU_T_1_0"_s),
              (QStringList{u"Report ZU_T_1_0: unknown field H.XYZ"_s, u"Report ZU_T_1_0: unknown view Q"_s}));
}

TEST_F(ReportLayout, FieldsOutsideTheirDetailReadTheFirstRowBeforeAndTheLastAfter)
{
    Rows(3);
    // No Detail band runs through H. The title still reads its first row and the summary its last,
    // so a field outside the rows has a defined value.
    const TReport_Def report = Report(R"(
      <DataView name="H" connection="RPQueryConnection1"/>
      <Band kind="Title" height="5"><Text w="50" h="5">first {H.QTY}</Text></Band>
      <Band kind="Summary" height="5"><Text w="50" h="5">last {H.QTY}</Text></Band>)");
    EXPECT_EQ(Texts(Layout_Report(report, data).Pages.at(0)), (QStringList{u"first 1"_s, u"last 3"_s}));
}

TEST_F(ReportLayout, CalculatedFieldsAreReadLikeStoredOnes)
{
    env.Exec_Raw(u"create table T (COPY INTEGER); insert into T values (0); insert into T values (1);"_s);
    // Bind opens its query at once, which leaves no moment to add the calculated field and its
    // handler. This query is therefore built by hand, and q has to stay alive until the layout is
    // done, as data holds just the pointer.
    auto q = std::make_unique<TDRXQVQuery>();
    q->SQL.SetText(u"select * from T order by rowid"_s);
    q->Add_Calculated_Field(u"Source_Or_Copy"_s, TField_Class::Text, 10);
    q->OnCalcFields = [](TDRXQVQuery& d) {
        d.FieldByName(u"Source_Or_Copy"_s).SetAsString(d.FieldByName(u"COPY"_s).AsInteger() ? u"Copy"_s : u"Source"_s);
    };
    q->Open();
    data.Connections.insert(u"C1"_s, q.get());
    const TReport_Def report = Report(R"(<DataView name="H" connection="C1"/>
      <Band kind="Detail" view="H" height="5"><Text w="50" h="5">{H.Source_Or_Copy}</Text></Band>)");
    EXPECT_EQ(Texts(Layout_Report(report, data).Pages.at(0)), (QStringList{u"Source"_s, u"Copy"_s}));
}

TEST_F(ReportLayout, DirectionComesFromTheTextWhenAuto)
{
    data.Params.insert(u"ZU_DESCRIPTION"_s, Shalom);
    const TReport_Def report = Report(R"(<Band kind="Title" height="5">
      <Text w="50" h="5" align="right">{Param.ZU_DESCRIPTION}</Text><Text w="50" h="5">abc {Param.ZU_DESCRIPTION}</Text>
      <Text w="50" h="5" dir="rtl">abc</Text><Text w="50" h="5" dir="ltr">{Param.ZU_DESCRIPTION}</Text></Band>)");
    // A copy, because the pages are a temporary that ends with this statement; a reference taken
    // from at(0) would dangle.
    const TReport_Page page = Layout_Report(report, data).Pages.at(0);
    std::vector<bool> rtl;
    for (const TPage_Item& item : page.Items) rtl.push_back(std::get<TPage_Text>(item).Rtl);
    // Without dir the first strong letter decides, so "abc " in front makes the second text
    // left-to-right although Hebrew follows. In the last two the given dir wins over the letters.
    EXPECT_EQ(rtl, (std::vector<bool>{true, false, true, false}));
    // Right means the right side of the box in a right-to-left text too; the alignment is not
    // mirrored.
    EXPECT_EQ(std::get<TPage_Text>(page.Items[0]).Align, TText_Align::Right);
}

TEST_F(ReportLayout, ParamsTodayAndBraces)
{
    data.Params.insert(u"ZU_DESCRIPTION1"_s, u"A"_s);
    // The date comes from data and not from the clock, which keeps the expected text fixed.
    data.Today = Encode_Date(2024, 3, 5);
    const TReport_Def report = Report(R"(<Band kind="Title" height="5">
      <Text w="50" h="5">{Param.ZU_DESCRIPTION1}|{param.zu_description1}|{Param.ZU_DESCRIPTION}|{{Page}}|{Today:yyyy-mm-dd}|a}}b</Text>
      </Band>)");
    // Param and its names match without regard to case, and a parameter that is not set prints
    // nothing, hence the empty place between two bars. Doubled braces print one brace, so {{Page}}
    // gives {Page} and not the page number.
    EXPECT_EQ(Texts(Layout_Report(report, data).Pages.at(0)), QStringList{u"A|A||{Page}|2024-03-05|a}b"_s});
}

TEST_F(ReportLayout, ElementsArePlacedInPageCoordinatesInTheirStoredOrder)
{
    // The page header has no elements but still takes its 12 mm, so the title begins at y = 12.
    // The element positions shift by that much: the rectangle from 2 to 14, the line from 7 and 8
    // to 19 and 20, the text from 6 to 18.
    const TReport_Def report = Report(R"(
      <Band kind="PageHeader" height="12"/>
      <Band kind="Title" height="30">
       <Rect x="1" y="2" w="3" h="4" width="0.5"/><Line x1="0" y1="7" x2="190" y2="8"/>
       <Text x="5" y="6" w="7" h="8" font="DejaVu Serif" size="14" bold="1" wrap="1">t</Text>
      </Band>)");
    const TReport_Page page = Layout_Report(report, data).Pages.at(0);
    ASSERT_EQ(page.Items.size(), 3u);
    EXPECT_EQ(std::get<TPage_Rect>(page.Items[0]).Box, QRectF(1, 14, 3, 4));
    EXPECT_EQ(std::get<TPage_Rect>(page.Items[0]).Width, 0.5);
    EXPECT_EQ(std::get<TPage_Line>(page.Items[1]).From, QPointF(0, 19));
    EXPECT_EQ(std::get<TPage_Line>(page.Items[1]).To, QPointF(190, 20));
    const TPage_Text& t = std::get<TPage_Text>(page.Items[2]);
    EXPECT_EQ(t.Box, QRectF(5, 18, 7, 8));
    EXPECT_EQ(t.Font.Family, u"DejaVu Serif"_s);
    EXPECT_EQ(t.Font.Size_Pt, 14);
    EXPECT_TRUE(t.Font.Bold);
    EXPECT_TRUE(t.Wrap);
}

TEST_F(ReportLayout, ImagesAreReadFromTheImageFolderAndAMissingOneDrawsNothing)
{
    QImage logo(4, 2, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(env.Path(u"Logo.PNG"_s)));
    data.Image_Dir = env.Dir();
    Rows(2);
    const TReport_Def report = Report(R"(<DataView name="H" connection="RPQueryConnection1"/>
      <Band kind="Detail" view="H" height="5">
       <Image w="4" h="2" file="logo.png"/><Image x="5" w="4" h="2" file="missing.png"/>
      </Band>)");
    const TReport_Page page = Layout_Report(report, data).Pages.at(0);
    // Two images in each of two rows. The missing one keeps its item and its box and has a null
    // image, so the indexes stay regular.
    ASSERT_EQ(page.Items.size(), 4u);
    // This is the size of the file in pixels, not the box in millimetres.
    EXPECT_EQ(std::get<TPage_Image>(page.Items[0]).Image.size(), QSize(4, 2)) << "found without regard to case";
    EXPECT_TRUE(std::get<TPage_Image>(page.Items[1]).Image.isNull());
    // Item 3 is the missing image of the second row, whose band starts at 5 mm.
    EXPECT_EQ(std::get<TPage_Image>(page.Items[3]).Box, QRectF(5, 5, 4, 2));
    // The file is missing in both rows but logged once, with its full path.
    EXPECT_EQ(Log().filter(u"ZU_T_1_0"_s),
              QStringList{u"Report ZU_T_1_0: image not read "_s + env.Path(u"missing.png"_s)});
}

TEST_F(ReportLayout, AnImageOutsideTheImageFolderIsNotRead)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // This file lies beside the folder rep, which becomes the image folder below.
    ASSERT_TRUE(picture.save(env.Path(u"outside.png"_s)));
    ASSERT_TRUE(QDir().mkpath(env.Path(u"rep/sub"_s)));
    ASSERT_TRUE(picture.save(env.Path(u"rep/sub/inside.png"_s)));
    // links in the folder: one leads out of it, one stays inside
    ASSERT_TRUE(QFile::link(env.Path(u"outside.png"_s), env.Path(u"rep/away.png"_s)));
    ASSERT_TRUE(QFile::link(env.Path(u"rep/sub/inside.png"_s), env.Path(u"rep/near.png"_s)));
    data.Image_Dir = env.Path(u"rep"_s);
    // What counts is where a path leads, not how it is written: the first two and the link
    // away.png end outside rep, while the path with ".." in its middle and the link near.png end
    // inside.
    const TReport_Def report = Report(R"(<Band kind="Title" height="5">
       <Image w="4" h="2" file="../outside.png"/><Image w="4" h="2" file=")" + env.Path(u"outside.png"_s).toUtf8()
                                      + R"("/><Image w="4" h="2" file="sub/../sub/inside.png"/>
       <Image w="4" h="2" file="away.png"/><Image w="4" h="2" file="near.png"/></Band>)");
    const TReport_Page page = Layout_Report(report, data).Pages.at(0);
    ASSERT_EQ(page.Items.size(), 5u);
    EXPECT_TRUE(std::get<TPage_Image>(page.Items[0]).Image.isNull());
    EXPECT_TRUE(std::get<TPage_Image>(page.Items[1]).Image.isNull());
    EXPECT_EQ(std::get<TPage_Image>(page.Items[2]).Image.size(), QSize(4, 2));
    EXPECT_TRUE(std::get<TPage_Image>(page.Items[3]).Image.isNull());
    EXPECT_EQ(std::get<TPage_Image>(page.Items[4]).Image.size(), QSize(4, 2));
    // The first two elements resolve to the same path and so share one log line. The link is
    // logged under its own path in the folder, not under its target.
    EXPECT_EQ(Log().filter(u"ZU_T_1_0"_s),
              QStringList({u"Report ZU_T_1_0: image not read "_s + env.Path(u"outside.png"_s),
                           u"Report ZU_T_1_0: image not read "_s + env.Path(u"rep/away.png"_s)}));
}

TEST_F(ReportLayout, ABarcodeTheSymbologyRefusesLeavesItsBoxEmptyWithOneLogLine)
{
    Rows(3);
    const TReport_Def report = Report(R"(<DataView name="H" connection="RPQueryConnection1"/>
      <Band kind="Detail" view="H" height="20">
       <Barcode x="10" y="2" w="40" h="15" type="EAN13" value="12AB"/><Text w="5" h="5">{H.QTY}</Text>
      </Band>)");
    const TReport_Pages pages = Layout_Report(report, data);
    const TReport_Page& page = pages.Pages.at(0);
    ASSERT_EQ(page.Items.size(), 6u);
    // Each row adds a bar code and a text, so item 2 is the bar code of the second row, at 20 + 2
    // = 22 mm.
    EXPECT_EQ(std::get<TPage_Barcode>(page.Items[2]).Box, QRectF(10, 22, 40, 15));
    EXPECT_TRUE(std::get<TPage_Barcode>(page.Items[2]).Symbol.Empty());
    const QStringList log = Log().filter(u"ZU_T_1_0"_s);
    // Three rows refuse the same value and give one line. The reason after the colon is left open.
    ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].startsWith(u"Report ZU_T_1_0: bar code \"12AB\" not printed: "_s)) << log[0].toStdString();
}

TEST_F(ReportLayout, ABarcodeOfTheRowsValueIsFittedIntoItsBoxOnThePage)
{
    Rows(2);
    const TReport_Def report = Report(R"(<DataView name="H" connection="RPQueryConnection1"/>
      <Band kind="Detail" view="H" height="20"><Barcode x="10" y="2" w="40" h="15" value="1500{H.QTY}"/></Band>)");
    const TReport_Page page = Layout_Report(report, data).Pages.at(0);
    ASSERT_EQ(page.Items.size(), 2u);
    for (int row = 0; row < 2; ++row) {
        const TPage_Barcode& b = std::get<TPage_Barcode>(page.Items[row]);
        const QRectF box(10, 2 + 20 * row, 40, 15);
        ASSERT_FALSE(b.Symbol.Empty());
        // Uniting with a null rectangle gives the other one, so this starts from the first bar and
        // does not pull in the point (0, 0).
        QRectF bars;
        for (const QRectF& bar : b.Symbol.Bars) bars |= bar;
        // The margin of 0.01 mm allows for rounding in the scaled bar positions.
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(bars)) << "row " << row;
        ASSERT_FALSE(b.Symbol.Texts.empty());
        // The row's value is filled in before the code is built: 1500{H.QTY} becomes 15001 and
        // then 15002.
        EXPECT_EQ(b.Symbol.Texts[0].Text, u"1500"_s + QString::number(row + 1));
    }
    EXPECT_TRUE(Log().filter(u"ZU_T_1_0"_s).isEmpty());
}

// Values by mask never follow the C library's locale.
class ReportLayoutValues : public TIn_C_Locale {
protected:
    TDb_Env env;
};

TEST_P(ReportLayoutValues, MasksFormatNumbersAndDatesAndPlainFieldsShowTheirDisplayText)
{
    env.Exec_Raw(u"create table V (QTY REAL, D DATETIME, N INTEGER, S TEXT);"_s);
    TDRXQVQuery fill;
    // The number and the date go in as typed parameters, so neither has to be written as text in
    // the SQL.
    fill.SQL.SetText(u"insert into V values (:Q, :D, 7, 'x')"_s);
    fill.ParamByName(u"Q"_s).SetAsFloat(1234.5);
    fill.ParamByName(u"D"_s).SetAsDateTime(Encode_Date_Time(2024, 12, 31, 13, 5, 0));
    fill.ExecSQL();
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from V"_s);
    q.Open();
    TReport_Data data;
    // data keeps a plain pointer, so q has to live until the layout has returned.
    data.Connections.insert(u"C1"_s, &q);
    env.Write_File(u"Prj_T_1.RAV"_s, R"(<ReportProject><Report name="R"><DataView name="H" connection="C1"/>
      <Band kind="Detail" view="H" height="5">
       <Text w="9" h="5">{H.QTY:#,##0.00}|{H.QTY}|{H.D:dd/mm/yyyy hh:nn}|{H.N:000}|{H.S:0.0}|{Sum(H.QTY):0.0}</Text>
      </Band></Report></ReportProject>)");
    const TReport_Project p = Load_Report_Project(env.Path(u"Prj_T_1.RAV"_s));
    // 1234.5 gets a thousands comma and two decimals from its mask and stays 1234.5 without one.
    // In the date mask nn stands for the minutes, 000 pads 7 to 007, and a text field ignores a
    // number mask, so x stays x.
    EXPECT_EQ(Texts(Layout_Report(p.Reports.at(0), data).Pages.at(0)),
              QStringList{u"1,234.50|1234.5|31/12/2024 13:05|007|x|1234.5"_s});
}

// The same expected text has to come out under both locales. C_Locale_Name supplies the names of
// the two instances.
INSTANTIATE_TEST_SUITE_P(Locale, ReportLayoutValues, ::testing::Values("C", Comma_Locale), C_Locale_Name);

} // namespace
