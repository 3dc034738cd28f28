/*
 * Checks how a report project file becomes structs and how the structs become a file again. Tests
 * write XML into a temporary folder, load it with Load_Report_Project and compare the reports,
 * views, bands and elements, or the message of the EReport_Project_Error that a refused file
 * raises. Saving is checked by a round trip: what Save_Report_Project writes is loaded and
 * compared value by value. A fault inside the XML is named by file name and line, while a file
 * that cannot be read or is of another kind is named by its path.
 */
#include "reports/engine/report_project.h"

#include "tests/support/full_disk.h"
#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// A report with every element, written over several lines as a user would.
const QByteArray Full_Project = R"(<?xml version="1.0" encoding="UTF-8"?>
<ReportProject version="1">
 <Report name="ZU_T_1201_0">
  <Page size="A5" orientation="landscape" margins="5 6 7 8" textColumns="100" textRows="40"/>
  <DataView name="H" connection="RPQueryConnection1"/>
  <DataView name="L" connection="RPQueryConnection2" master="H" link="SDL_PLANT=SHD_PLANT;SDL_NUMBER=SHD_NUMBER"/>
  <Band kind="PageHeader" height="20">
   <Text x="1" y="2" w="80" h="6" font="DejaVu Serif" size="12" bold="1" align="center"
         dir="rtl" wrap="1">Ticket {H.SHD_NUMBER} {{x}}</Text>
   <Line x1="0" y1="7" x2="190" y2="7.5" width="0.5"/>
  </Band>
  <Band kind="Detail" view="l" height="5" pageBreakBefore="1">
   <Rect x="0" y="0" w="10" h="4"/>
   <Image x="20" y="0" w="10" h="4" file="logo.png"/>
   <Barcode x="40" y="0" w="30" h="4" type="ean8" value="{H.SHD_PLANT}{H.SHD_NUMBER}" text="0"/>
  </Band>
  <Band kind="GroupFooter" view="L" group="SDL_PLANT" height="6">
   <Text x="0" y="0" w="30" h="5">{Sum(L.QTY):0.00}</Text>
  </Band>
 </Report>
 <Report name="Second"><Band kind="Title" height="5"/></Report>
</ReportProject>
)";

class ReportProject : public ::testing::Test {
protected:
    // The default name is the one the expected messages begin with. A later load in the same test
    // overwrites the file, so a table of cases can share it.
    TReport_Project Load(const QByteArray& xml, const QString& name = u"Prj_T_57.RAV"_s)
    {
        env.Write_File(name, xml);
        return Load_Report_Project(env.Path(name));
    }
    // The load's error message, empty when it loads.
    QString Load_Error(const QByteArray& xml, const QString& name = u"Prj_T_57.RAV"_s)
    {
        // Just the loader's own error is turned into a message. An exception of another type
        // leaves this method and fails the test.
        try {
            Load(xml, name);
        } catch (const EReport_Project_Error& e) {
            return e.Message();
        }
        return QString();
    }
    TTemp_Env env;
};

TEST_F(ReportProject, ReadsEveryElementAndAttribute)
{
    const TReport_Project p = Load(Full_Project);
    ASSERT_EQ(p.Reports.size(), 2u);
    const TReport_Def& r = p.Reports[0];
    EXPECT_EQ(r.Name, u"ZU_T_1201_0"_s);
    EXPECT_EQ(r.Line, 3);
    EXPECT_EQ(r.Page.Paper, u"A5"_s);
    EXPECT_TRUE(r.Page.Landscape);
    // A5 is 148 by 210 mm upright. Size already has the orientation applied, so code that uses it
    // must not swap the sides again.
    EXPECT_EQ(r.Page.Size, QSizeF(210, 148));
    // The four numbers go in the order left, top, right, bottom, as QMarginsF takes them.
    EXPECT_EQ(r.Page.Margins, QMarginsF(5, 6, 7, 8));
    EXPECT_EQ(r.Page.Text_Columns, 100);
    EXPECT_EQ(r.Page.Text_Rows, 40);

    ASSERT_EQ(r.Views.size(), 2u);
    EXPECT_EQ(r.Views[1].Master, u"H"_s);
    // The pairs keep the order of the attribute, with the view's own field first and the master's
    // second.
    const QList<QPair<QString, QString>> link{{u"SDL_PLANT"_s, u"SHD_PLANT"_s}, {u"SDL_NUMBER"_s, u"SHD_NUMBER"_s}};
    EXPECT_EQ(r.Views[1].Link, link);

    ASSERT_EQ(r.Bands.size(), 3u);
    const TReport_Text& t = std::get<TReport_Text>(r.Bands[0].Elements.at(0));
    EXPECT_EQ(t.Box, QRectF(1, 2, 80, 6));
    // Loading checks the placeholders but keeps them and the doubled braces as written; their
    // values depend on data that is not there yet.
    EXPECT_EQ(t.Text, u"Ticket {H.SHD_NUMBER} {{x}}"_s);
    EXPECT_EQ(t.Font.Family, u"DejaVu Serif"_s);
    EXPECT_EQ(t.Font.Size_Pt, 12);
    EXPECT_TRUE(t.Font.Bold);
    EXPECT_EQ(t.Align, TText_Align::Center);
    EXPECT_EQ(t.Dir, TText_Dir::Rtl);
    EXPECT_TRUE(t.Wrap);
    EXPECT_EQ(t.Line, 8);
    const TReport_Line& l = std::get<TReport_Line>(r.Bands[0].Elements.at(1));
    EXPECT_EQ(l.To, QPointF(190, 7.5));
    EXPECT_EQ(l.Width, 0.5);

    const TReport_Band& detail = r.Bands[1];
    EXPECT_EQ(detail.Kind, TBand_Kind::Detail);
    EXPECT_EQ(detail.View, u"L"_s) << "the view's own spelling";
    EXPECT_TRUE(detail.Page_Break_Before);
    EXPECT_EQ(std::get<TReport_Rect>(detail.Elements.at(0)).Width, 0.3) << "default line width";
    EXPECT_EQ(std::get<TReport_Image>(detail.Elements.at(1)).File, u"logo.png"_s);
    const TReport_Barcode& b = std::get<TReport_Barcode>(detail.Elements.at(2));
    // The type is matched without regard to case, and ean8 becomes the general EAN type.
    EXPECT_EQ(b.Type, TBarcode_Type::EAN);
    EXPECT_FALSE(b.Human_Text);
    EXPECT_EQ(r.Bands[2].Group, u"SDL_PLANT"_s);

    // The second report has no <Page> of its own and takes nothing over from the first one, which
    // is A5.
    EXPECT_EQ(p.Reports[1].Page.Paper, u"A4"_s) << "no <Page>: the defaults";
    EXPECT_EQ(p.Reports[1].Page.Margins, QMarginsF(10, 10, 10, 10));
}

TEST_F(ReportProject, DefaultsOfATextAndABarcode)
{
    const TReport_Project p = Load(R"(<ReportProject><Report name="R"><Band kind="Title" height="5">
        <Text w="10" h="5">a</Text><Barcode w="10" h="5" value="1"/></Band></Report></ReportProject>)");
    const TReport_Text& t = std::get<TReport_Text>(p.Reports[0].Bands[0].Elements[0]);
    // An element without x and y sits at the top left corner of its band.
    EXPECT_EQ(t.Box, QRectF(0, 0, 10, 5));
    EXPECT_EQ(t.Font.Family, u"DejaVu Sans"_s);
    EXPECT_EQ(t.Font.Size_Pt, 10);
    EXPECT_FALSE(t.Font.Bold);
    EXPECT_EQ(t.Align, TText_Align::Left);
    EXPECT_EQ(t.Dir, TText_Dir::Auto);
    EXPECT_FALSE(t.Wrap);
    const TReport_Barcode& b = std::get<TReport_Barcode>(p.Reports[0].Bands[0].Elements[1]);
    EXPECT_EQ(b.Type, TBarcode_Type::Code128);
    EXPECT_TRUE(b.Human_Text);
}

TEST_F(ReportProject, PageSizesByNameOrMillimetres)
{
    // One number in margins counts for the four sides. Landscape swaps the given sides whatever
    // their shape, so 210x99 becomes 99 by 210, which stands upright. A size in millimetres has no
    // paper name, and a known name is stored in its own spelling, so letter becomes Letter.
    struct {
        const char* page;
        QSizeF size;
        QString paper;
        QMarginsF margins;
    } cases[] = {
        {.page = R"(size="A4")", .size = {210, 297}, .paper = u"A4"_s, .margins = {10, 10, 10, 10}},
        {.page = R"(size="letter" margins="4")", .size = {215.9, 279.4}, .paper = u"Letter"_s, .margins = {4, 4, 4, 4}},
        {.page = R"(size="210x99")", .size = {210, 99}, .paper = {}, .margins = {10, 10, 10, 10}},
        {.page = R"(size="210x99" orientation="landscape")", .size = {99, 210}, .paper = {}, .margins = {10, 10, 10, 10}},
        {.page = R"(size="A4" orientation="Landscape")", .size = {297, 210}, .paper = u"A4"_s, .margins = {10, 10, 10, 10}},
    };
    for (const auto& c : cases) {
        const TReport_Project p =
            Load("<ReportProject><Report name='R'><Page " + QByteArray(c.page)
                 + "/><Band kind='Title' height='5'/></Report></ReportProject>");
        const TPage_Format& f = p.Reports.at(0).Page;
        EXPECT_EQ(f.Size, c.size) << c.page;
        EXPECT_EQ(f.Paper, c.paper) << c.page;
        EXPECT_EQ(f.Margins, c.margins) << c.page;
    }
}

TEST_F(ReportProject, FaultsNameTheFileTheLineAndTheFault)
{
    // Line 3 holds the element at fault.
    auto in_report = [](const char* xml) {
        return "<ReportProject>\n<Report name='R'>\n<DataView name='H' connection='C'/>" + QByteArray(xml)
               + "\n</Report></ReportProject>";
    };
    auto in_band = [](const char* xml) {
        return "<ReportProject>\n<Report name='R'>\n<Band kind='Title' height='5'>" + QByteArray(xml)
               + "</Band>\n</Report></ReportProject>";
    };
    // Names are compared without regard to case, so h repeats H and r repeats R. Numbers take a
    // point and no comma. Unknown attributes are faults and not skipped: the band with heigth has
    // no height either, but the misspelt name is what gets reported.
    struct {
        QByteArray xml;
        // The message from the line number on; the loop puts the file name in front.
        QString fault;
    } cases[] = {
        {.xml = in_report("<Band kind='Detial' height='5'/>"), .fault = u"line 3: unknown band kind \"Detial\""_s},
        {.xml = in_report("<Band kind='Detail' view='X' height='5'/>"), .fault = u"line 3: unknown view \"X\""_s},
        {.xml = in_report("<Band kind='Detail' height='5'/>"), .fault = u"line 3: <Band> needs view"_s},
        {.xml = in_report("<Band kind='Title'/>"), .fault = u"line 3: <Band> needs height"_s},
        {.xml = in_report("<Band kind='Title' height='5' view='H'/>"), .fault = u"line 3: a Title band has no view"_s},
        {.xml = in_report("<Band kind='GroupFooter' view='H' height='5'/>"), .fault = u"line 3: <Band> needs group"_s},
        {.xml = in_report("<Band kind='Title' heigth='5'/>"), .fault = u"line 3: unknown attribute \"heigth\" of <Band>"_s},
        {.xml = in_report("<DataView name='L' connection='C' master='Y'/>"), .fault = u"line 3: unknown master view \"Y\""_s},
        {.xml = in_report("<DataView name='L' connection='C' master='H' link='A'/>"),
         .fault = u"line 3: bad link \"A\" (field=master field)"_s},
        {.xml = in_report("<DataView name='L' connection='C' link='A=B'/>"), .fault = u"line 3: a link needs a master"_s},
        {.xml = in_report("<DataView name='h' connection='C'/>"), .fault = u"line 3: duplicate view name \"h\""_s},
        {.xml = in_report("<Page size='B5'/>"), .fault = u"line 3: unknown page size \"B5\""_s},
        {.xml = in_report("<Page margins='1 2 3'/>"), .fault = u"line 3: bad margins \"1 2 3\" in margins"_s},
        {.xml = in_report("<Page textRows='0'/>"), .fault = u"line 3: bad number \"0\" in textRows"_s},
        {.xml = in_report("<Page textColumns='1000000000'/>"),
         .fault = u"line 3: bad number \"1000000000\" in textColumns"_s},
        {.xml = in_report("<Page textRows='1001'/>"), .fault = u"line 3: bad number \"1001\" in textRows"_s},
        {.xml = in_report("<Table/>"), .fault = u"line 3: unknown element <Table>"_s},
        {.xml = in_band("<Text w='1,5' h='5'/>"), .fault = u"line 3: bad number \"1,5\" in w"_s},
        {.xml = in_band("<Text w='10'/>"), .fault = u"line 3: <Text> needs h"_s},
        {.xml = in_band("<Text w='10' h='5' align='middle'/>"), .fault = u"line 3: unknown align \"middle\""_s},
        {.xml = in_band("<Text w='10' h='5' dir='up'/>"), .fault = u"line 3: unknown dir \"up\""_s},
        {.xml = in_band("<Text w='10' h='5' bold='maybe'/>"), .fault = u"line 3: bad flag \"maybe\" in bold"_s},
        {.xml = in_band("<Text w='10' h='5'>{H.X</Text>"), .fault = u"line 3: unclosed placeholder \"{H.X\""_s},
        {.xml = in_band("<Text w='10' h='5'>{Foo}</Text>"), .fault = u"line 3: unknown placeholder \"{Foo}\""_s},
        {.xml = in_band("<Barcode w='10' h='5' type='QR' value='1'/>"), .fault = u"line 3: unknown barcode type \"QR\""_s},
        {.xml = in_band("<Barcode w='10' h='5'/>"), .fault = u"line 3: <Barcode> needs value"_s},
        {.xml = "<ReportProject>\n<Report name='R'><Band kind='Title' height='5'/></Report>\n"
                "<Report name='r'><Band kind='Title' height='5'/></Report></ReportProject>",
         .fault = u"line 3: duplicate report name \"r\""_s},
        {.xml = in_band("<Text w='10' h='5' font='&x;'/>"), .fault = u"line 3: unknown entity \"&x;\""_s},
        {.xml = in_band("<Text w='10' h='5'>a&#0;b</Text>"), .fault = u"line 3: bad character reference \"&#0;\""_s},
        {.xml = in_band("<Text w='10' h='5'>&#xD800;</Text>"), .fault = u"line 3: bad character reference \"&#xD800;\""_s},
        {.xml = in_band("<Text w='10' h='5'>&#xZZ;</Text>"), .fault = u"line 3: bad character reference \"&#xZZ;\""_s},
        {.xml = in_band("<Text w='10' h='5'>&#65 and no end</Text>"), .fault = u"line 3: bad character reference \"&#\""_s},
        {.xml = in_band("<Line x2='5'><Text w='1' h='1'/></Line>"), .fault = u"line 3: <Text> inside <Line>"_s},
        {.xml = in_report("<Page><Band kind='Title' height='5'/></Page>"), .fault = u"line 3: <Band> inside <Page>"_s},
        {.xml = in_band(("<Barcode w='10' h='5' value='" + QByteArray(Max_Text_Chars + 1, '1') + "'/>").constData()),
         .fault = u"line 3: \"value\" of <Barcode> longer than 10000 characters"_s},
        {.xml = "<ReportProject>\n<Report name='R'>\n<Band kind='Title' height='5'></Report></ReportProject>",
         .fault = u"line 3: Start-end tags mismatch"_s},
    };
    // The message has the file name without its folder. A failing case prints its XML, since the
    // cases have no names.
    for (const auto& c : cases) EXPECT_EQ(Load_Error(c.xml), u"Prj_T_57.RAV "_s + c.fault) << c.xml.constData();
}

// XML's own references, a comment and CDATA inside a text; a text at the limit, counted in
// characters (each of these takes two UTF-16 units).
TEST_F(ReportProject, ATextReadsAsWrittenUpToItsLimit)
{
    const QString clef = u"\U0001D11E"_s;
    // An & that begins no reference stays as it is, as in AT&T. The comment goes but the blanks on
    // both sides stay, which gives two in a row. CDATA is taken literally, so its &x; is not
    // looked up as an entity. &#1488; and &#x5D0; are the same letter, as 0x5D0 is 1488.
    const struct {
        QByteArray content;
        QString text;
    } cases[] = {
        {.content = "a &amp; &lt;b&gt; &quot;&apos; &#1488;&#x5D0; AT&T", .text = u"a & <b> \"' \u05D0\u05D0 AT&T"_s},
        {.content = "one <!-- a note --> two<![CDATA[ <&x;>]]>", .text = u"one  two <&x;>"_s},
        {.content = clef.repeated(Max_Text_Chars).toUtf8(), .text = clef.repeated(Max_Text_Chars)},
    };
    for (const auto& c : cases) {
        const TReport_Project p = Load("<ReportProject><Report name='R'><Band kind='Title' height='5'><Text w='1' h='1'>"
                                       + c.content + "</Text></Band></Report></ReportProject>");
        // The longest case has 10000 characters of 4 bytes each; the cut at 60 bytes keeps a
        // failure readable and falls between characters.
        EXPECT_EQ(std::get<TReport_Text>(p.Reports[0].Bands[0].Elements[0]).Text, c.text) << c.content.left(60).constData();
    }
}

// The size is known before the text is read: a sparse file of 100 MB is refused unread, and
// a device without end is read no further than the limit.
TEST_F(ReportProject, AFileOverTheSizeLimitIsRefusedUnread)
{
    const QByteArray valid = "<ReportProject><Report name='R'><Band kind='Title' height='5'/></Report></ReportProject>";
    // The 7 are the bytes of "<!--" and "-->", so the file is exactly Max_Project_Bytes long. One
    // byte less or more here would no longer test the limit itself.
    env.Write_File(u"Prj_T_1.RAV"_s, valid + "<!--" + QByteArray(Max_Project_Bytes - valid.size() - 7, 'x') + "-->");
    // The file begins with a valid project, so its length is what sets it apart from one that
    // loads.
    env.Write_File(u"Prj_T_2.RAV"_s, valid);
    QFile sparse(env.Path(u"Prj_T_2.RAV"_s));
    // Growing the file this way adds zero bytes without writing them.
    ASSERT_TRUE(sparse.resize(100 * Max_Project_Bytes));
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, env.Path(u"Prj_T_3.RAV"_s)));

    EXPECT_EQ(Load_Report_Project(env.Path(u"Prj_T_1.RAV"_s)).Reports.size(), 1u) << "a file at the limit";
    // Both files have to give the same message, whether or not their size can be asked for
    // beforehand.
    for (const QString name : {u"Prj_T_2.RAV"_s, u"Prj_T_3.RAV"_s}) {
        try {
            Load_Report_Project(env.Path(name));
            // Unlike FAIL, this does not leave the test, so the second file is still tried.
            ADD_FAILURE() << "loaded " << name.toStdString();
        } catch (const EReport_Project_Error& e) {
            // The limit in the text is 1024 * 1024 bytes.
            EXPECT_EQ(e.Message(), name + u": larger than 1048576 bytes"_s);
        }
    }
}

TEST_F(ReportProject, TheLineOfTheIssueExample)
{
    QByteArray xml = "<ReportProject version=\"1\">\n <Report name=\"ZU_T_57_1\">\n";
    for (int line = 3; line < 12; ++line) xml += "  <!-- line -->\n";
    xml += "<Band kind=\"Detial\" height=\"5\"/>\n </Report>\n</ReportProject>\n";
    EXPECT_EQ(Load_Error(xml), u"Prj_T_57.RAV line 12: unknown band kind \"Detial\""_s);
    // The three bytes of the mark come before the first line and must neither shift the count nor
    // make the file look like another kind.
    EXPECT_EQ(Load_Error("\xEF\xBB\xBF" + xml), u"Prj_T_57.RAV line 12: unknown band kind \"Detial\""_s)
        << "after a byte order mark";
}

TEST_F(ReportProject, AFileOfAnotherKindIsNotAProjectOfThisSystem)
{
    // The first case gives its length because it holds a zero byte, where a plain C string would
    // end. The second is well-formed XML with another root element, and the last is an empty file.
    const QByteArray cases[] = {
        QByteArray("TPF0\x0bTRvProject\x00\x01\x02", 17),   // a vendor project (binary)
        "<?xml version=\"1.0\"?><RaveProject><Report/></RaveProject>",
        "plain text",
        "",
    };
    // These get no line number: the file as a whole is refused, so the message has its full path.
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(Load_Error(bytes, u"Prj_T_9.RAV"_s),
                  u"not a report project of this system: "_s + env.Path(u"Prj_T_9.RAV"_s))
            << bytes.constData();
}

TEST_F(ReportProject, AMissingFileIsNamed)
{
    const QString path = env.Path(u"Prj_T_404.RAV"_s);
    try {
        Load_Report_Project(path);
        FAIL() << "loaded";
    } catch (const EReport_Project_Error& e) {
        // What follows the path is the reason, which is left open here.
        EXPECT_TRUE(e.Message().startsWith(u"cannot read report project "_s + path + u": "_s)) << e.Message().toStdString();
    }
}

TEST_F(ReportProject, FilesAndReportsAreFoundWithoutRegardToCase)
{
    env.Write_File(u"Prj_T_5.RAV"_s, Full_Project);
    // The file is stored as Prj_T_5.RAV and asked for in small letters. The loader has to find it
    // even where the file system tells the two apart.
    const TReport_Project p = Load_Report_Project(env.Path(u"prj_t_5.rav"_s));
    ASSERT_NE(p.Find_Report(u"zu_t_1201_0"_s), nullptr);
    EXPECT_EQ(p.Find_Report(u"zu_t_1201_0"_s)->Name, u"ZU_T_1201_0"_s);
    // No match gives nullptr and raises nothing. The lookup takes the whole name, as this one
    // differs just in its last digit.
    EXPECT_EQ(p.Find_Report(u"ZU_T_1201_1"_s), nullptr);
    EXPECT_NE(p.Find_Report(u"ZU_T_1201_0"_s)->Find_View(u"l"_s), nullptr);
}

// Every value of the structs, lines left out (they are the file's).
void Expect_Same(const TReport_Project& a, const TReport_Project& b)
{
    // The ASSERT checks on sizes leave this function before a loop could index past the end of b.
    // They work here because it returns void, and they do not end the calling test.
    ASSERT_EQ(a.Reports.size(), b.Reports.size());
    for (size_t i = 0; i < a.Reports.size(); ++i) {
        const TReport_Def &x = a.Reports[i], &y = b.Reports[i];
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.Page.Size, y.Page.Size);
        EXPECT_EQ(x.Page.Margins, y.Page.Margins);
        EXPECT_EQ(x.Page.Landscape, y.Page.Landscape);
        EXPECT_EQ(x.Page.Paper, y.Page.Paper);
        EXPECT_EQ(x.Page.Text_Columns, y.Page.Text_Columns);
        EXPECT_EQ(x.Page.Text_Rows, y.Page.Text_Rows);
        ASSERT_EQ(x.Views.size(), y.Views.size());
        for (size_t k = 0; k < x.Views.size(); ++k) {
            EXPECT_EQ(x.Views[k].Name, y.Views[k].Name);
            EXPECT_EQ(x.Views[k].Connection, y.Views[k].Connection);
            EXPECT_EQ(x.Views[k].Master, y.Views[k].Master);
            EXPECT_EQ(x.Views[k].Link, y.Views[k].Link);
        }
        ASSERT_EQ(x.Bands.size(), y.Bands.size());
        for (size_t k = 0; k < x.Bands.size(); ++k) {
            const TReport_Band &p = x.Bands[k], &q = y.Bands[k];
            EXPECT_EQ(p.Kind, q.Kind);
            EXPECT_EQ(p.View, q.View);
            EXPECT_EQ(p.Group, q.Group);
            EXPECT_EQ(p.Height, q.Height);
            EXPECT_EQ(p.Page_Break_Before, q.Page_Break_Before);
            ASSERT_EQ(p.Elements.size(), q.Elements.size());
            for (size_t e = 0; e < p.Elements.size(); ++e) {
                // std::get below throws when the two elements are of different kinds, so the kinds
                // are compared first.
                ASSERT_EQ(p.Elements[e].index(), q.Elements[e].index());
                // The visitor gets the element of a with its real type and fetches the one at the
                // same place in b as that type. The comparison is thus written once for each kind,
                // with no switch on the index.
                std::visit([&](const auto& u) {
                    using T = std::decay_t<decltype(u)>;
                    // decltype(u) is a const reference; decayed, it is the plain type that
                    // std::get and the comparisons below need.
                    const T& v = std::get<T>(q.Elements[e]);
                    if constexpr (std::is_same_v<T, TReport_Text>) {
                        EXPECT_EQ(u.Box, v.Box);
                        EXPECT_EQ(u.Text, v.Text);
                        EXPECT_EQ(u.Font.Family, v.Font.Family);
                        EXPECT_EQ(u.Font.Size_Pt, v.Font.Size_Pt);
                        EXPECT_EQ(u.Font.Bold, v.Font.Bold);
                        EXPECT_EQ(u.Align, v.Align);
                        EXPECT_EQ(u.Dir, v.Dir);
                        EXPECT_EQ(u.Wrap, v.Wrap);
                    } else if constexpr (std::is_same_v<T, TReport_Line>) {
                        EXPECT_EQ(u.From, v.From);
                        EXPECT_EQ(u.To, v.To);
                        EXPECT_EQ(u.Width, v.Width);
                    } else if constexpr (std::is_same_v<T, TReport_Rect>) {
                        EXPECT_EQ(u.Box, v.Box);
                        EXPECT_EQ(u.Width, v.Width);
                    } else if constexpr (std::is_same_v<T, TReport_Image>) {
                        EXPECT_EQ(u.Box, v.Box);
                        EXPECT_EQ(u.File, v.File);
                    } else {
                        // Bar codes land here as the one kind without a branch of its own. A kind
                        // added to the variant would land here too and needs its own branch if its
                        // fields differ.
                        EXPECT_EQ(u.Box, v.Box);
                        EXPECT_EQ(u.Type, v.Type);
                        EXPECT_EQ(u.Value, v.Value);
                        EXPECT_EQ(u.Human_Text, v.Human_Text);
                    }
                }, p.Elements[e]);
            }
        }
    }
}

TEST_F(ReportProject, SaveWritesWhatLoadReadsBack)
{
    TReport_Project p = Load(Full_Project);
    // Values the file above leaves at their defaults or cannot hold as written.
    TReport_Def& r = p.Reports[1];
    // A size without a paper name has to be written in millimetres, as 210x99, to be read back.
    r.Page.Size = {210, 99};
    r.Page.Paper.clear();
    // Four different margins, so a swapped order or a lost fraction shows in the comparison.
    r.Page.Margins = QMarginsF(0.5, 1, 2.25, 0);
    TReport_Band summary;
    summary.Kind = TBand_Kind::Summary;
    summary.Height = 12.5;
    TReport_Text text;
    text.Box = {1.1, 2, 3, 4};
    // Leading blanks, a line break, quotes and markup characters are lost or break the XML unless
    // they are escaped or kept on purpose when written.
    text.Text = u"  \u05D0 <&> \"'\n{Today:dd/mm/yyyy}"_s;
    text.Align = TText_Align::Right;
    text.Dir = TText_Dir::Ltr;
    summary.Elements.push_back(text);
    // push_back stored a copy, so the variable can be used again. The reset takes the alignment
    // and the direction back to their defaults.
    text = TReport_Text();
    text.Box = {0, 0, 5, 5};
    // A text of nothing but blanks, which an XML reader can easily drop as layout between tags.
    text.Text = u"   "_s;
    summary.Elements.push_back(text);
    TReport_Barcode code;
    code.Box = {0, 0, 5, 5};
    code.Type = TBarcode_Type::PostNet;
    code.Value = u"{Param.ZU_DESCRIPTION}"_s;
    summary.Elements.push_back(code);
    // The name written for a type has to be one the loader knows, so the other types follow
    // PostNet, one element for each.
    for (TBarcode_Type type : {TBarcode_Type::Code128, TBarcode_Type::Code39, TBarcode_Type::EAN, TBarcode_Type::UPCA,
                               TBarcode_Type::I2of5}) {
        code.Type = type;
        summary.Elements.push_back(code);
    }
    r.Bands.push_back(summary);

    // Neither new nor new/folder exists yet; saving has to make both.
    const QString path = env.Path(u"new/folder/Prj_T_1.RAV"_s);
    Save_Report_Project(p, path);
    const TReport_Project again = Load_Report_Project(path);
    // Path is not part of the comparison in Expect_Same, so it is checked here.
    EXPECT_EQ(again.Path, path);
    Expect_Same(p, again);

    const QString copy = env.Path(u"Prj_T_2.RAV"_s);
    Save_Report_Project(again, copy);
    // Saving what was just loaded gives the same bytes. The output thus depends on the values
    // alone, and repeated loading and saving does not make a file drift.
    EXPECT_EQ(env.Read_File(u"Prj_T_2.RAV"_s), env.Read_File(u"new/folder/Prj_T_1.RAV"_s));
}

TEST_F(ReportProject, ASaveWhoseFolderCannotBeMadeRaisesNamingTheFile)
{
    // A plain file holds the name that the path below needs for a folder, so making the folder
    // must fail.
    env.Write_File(u"blocked"_s, "a file where a folder should be");
    const QString path = env.Path(u"blocked/Prj_T_3.RAV"_s);
    try {
        Save_Report_Project(Load(Full_Project), path);
        FAIL() << "saved";
    } catch (const EReport_Project_Error& e) {
        // The message names the target and not Prj_T_57.RAV, which the project was loaded from.
        EXPECT_TRUE(e.Message().startsWith(u"cannot write report project "_s + path)) << e.Message().toStdString();
    }
}

TEST_F(ReportProject, ASaveOntoAFullDiskRaisesAndLeavesNoFile)
{
    // Loaded first, so the file it comes from lies outside the full folder and the save is the one
    // step that meets the lack of space.
    const TReport_Project project = Load(Full_Project);
    ASSERT_TRUE(QDir().mkpath(env.Path(u"full"_s)));
    const TFull_Disk disk(env.Path(u"full"_s));
    // Mounting needs rights that a build machine may not give, so the test is skipped there
    // instead of failing.
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    const QString path = env.Path(u"full/Prj_T_4.RAV"_s);
    EXPECT_THROW(Save_Report_Project(project, path), EReport_Project_Error);
    // Hidden files are listed as well, so a temporary file left by a broken save would be found.
    // The one name expected is the file that fills the disk.
    EXPECT_EQ(QDir(env.Path(u"full"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{QString::fromLatin1(TFull_Disk::Filler_Name)});
}

} // namespace
