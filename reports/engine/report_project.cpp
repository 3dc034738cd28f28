/*
 * Loads a report project from XML into a TReport_Project and saves one back. Load_Report_Project
 * resolves the path, applies the folder and size limits and hands the bytes to TProject_Reader,
 * which parses them twice: once with references kept as written, to refuse what the second parse
 * would hide, and once to build the project. The first fault met ends a load with an
 * EReport_Project_Error, so a caller gets a whole project or none. Save_Report_Project has
 * TProject_Writer build the whole text in memory before the target file is touched. Values equal
 * to a default are mostly left out on writing, so the defaults of the reader and the writer have
 * to agree.
 */
#include "reports/engine/report_project.h"

#include "reports/engine/report_placeholders.h"
#include "foundation/util/native_path.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

// Sizes are in mm and upright, width before height; Read_Page swaps them for landscape. The name
// is matched without regard to case, but stored and written as spelled in the table.
struct TPaper {
    const char* Name;
    double Width, Height;
};
// Read_Page holds each of the two to this limit, so a page's grid has at most 1000 x 1000 =
// 1,000,000 cells.
constexpr int Max_Text_Cells = 1000;  // columns or rows of the text grid

constexpr TPaper Papers[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}};

// The names of an attribute's values; the first name of a value is the one written.
template <typename T>
struct TNamed {
    T Value;
    const char* Name;
};
// Choice reads these names in any letter case and Name_Of writes them as spelled here. Renaming an
// entry makes files with the old name unreadable; to keep them loading, add the old name as a
// further entry after the new one.
constexpr TNamed<TBand_Kind> Band_Kinds[] = {
    {TBand_Kind::Title, "Title"},           {TBand_Kind::PageHeader, "PageHeader"},
    {TBand_Kind::Detail, "Detail"},         {TBand_Kind::GroupHeader, "GroupHeader"},
    {TBand_Kind::GroupFooter, "GroupFooter"}, {TBand_Kind::Summary, "Summary"},
    {TBand_Kind::PageFooter, "PageFooter"}};
// Written names only: names are read by Barcode_Type_Of.
constexpr TNamed<TBarcode_Type> Barcode_Types[] = {
    {TBarcode_Type::Code128, "Code128"}, {TBarcode_Type::Code39, "Code39"}, {TBarcode_Type::EAN, "EAN13"},
    {TBarcode_Type::UPCA, "UPCA"},       {TBarcode_Type::I2of5, "I2of5"},   {TBarcode_Type::PostNet, "PostNet"}};
constexpr TNamed<TText_Align> Aligns[] = {
    {TText_Align::Left, "left"}, {TText_Align::Center, "center"}, {TText_Align::Right, "right"}};
constexpr TNamed<TText_Dir> Dirs[] = {{TText_Dir::Auto, "auto"}, {TText_Dir::Ltr, "ltr"}, {TText_Dir::Rtl, "rtl"}};
// The value goes straight into TPage_Format::Landscape, hence a table of bool.
constexpr TNamed<bool> Orientations[] = {{false, "portrait"}, {true, "landscape"}};

// A linear search for the first entry with the value. A value without an entry gets the first name
// of the table, so a band kind added to the enum but not to Band_Kinds would be saved as "Title"
// without an error.
template <typename T, size_t N>
const char* Name_Of(const TNamed<T> (&table)[N], T value)
{
    for (const TNamed<T>& e : table)
        if (e.Value == value) return e.Name;
    return table[0].Name;
}

QString Str(const char* s) { return QString::fromUtf8(s); }

// Decides for Read_Band whether the view attribute is required or refused; a new band kind that
// prints rows of a view has to be added here.
bool Has_Band_View(TBand_Kind k)
{
    return k == TBand_Kind::Detail || k == TBand_Kind::GroupHeader || k == TBand_Kind::GroupFooter;
}
// The group kinds are a subset of those in Has_Band_View, so a band with a group has a view as
// well.
bool Is_Group_Band(TBand_Kind k) { return k == TBand_Kind::GroupHeader || k == TBand_Kind::GroupFooter; }

// Counts code points, not UTF-16 units: a character outside the basic plane takes two units, of
// which the low surrogate is subtracted. A letter followed by one emoji of that kind has size 3
// and counts as 2.
qsizetype Characters(const QString& s)
{
    return s.size() - std::count_if(s.begin(), s.end(), [](QChar c) { return c.isLowSurrogate(); });
}

// The characters XML 1.0 allows. Zero, most control characters, the surrogates D800 to DFFF, FFFE
// and FFFF fall outside, so "&#0;" is refused although it is well formed.
bool Xml_Char(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// The first reference of a value as written that XML does not define: a named one other than
// its five, or a character reference that is malformed or names no character. A "&" that
// begins no reference ("AT&T") stays a character. Empty when there is none.
QString Bad_Reference(std::string_view v)
{
    // Bytes from 0x80 up count as name characters, so a name in UTF-8 is taken whole. The cast is
    // needed because std::isalnum is undefined for negative char values.
    const auto name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.'
               || static_cast<unsigned char>(c) >= 0x80;
    };
    // The search goes on one byte after the last "&", not after its reference, so in "&&foo;" the
    // second "&" is still examined.
    for (size_t at = v.find('&'); at != std::string_view::npos; at = v.find('&', at + 1)) {
        const std::string_view rest = v.substr(at + 1);
        if (rest.starts_with('#')) {
            const size_t end = rest.find(';');
            // Only a lower-case "x" marks a hexadecimal reference, as in XML; "&#X41;" is read as
            // decimal and fails at the "X".
            const bool hex = rest.size() > 1 && rest[1] == 'x';
            const size_t from = hex ? 2 : 1;
            const bool closed = end != std::string_view::npos;
            const std::string_view number = closed ? rest.substr(from, end - from) : std::string_view();
            const char* stop = number.data() + number.size();
            uint code = 0;
            // from_chars accepts no sign, blank or prefix, and reports a number too large for uint
            // as an error. It stops quietly at the first wrong digit, which is why last is
            // compared with stop: "&#12a;" yields 12 but stops before the "a". "&#x41;" yields 65
            // and passes.
            const auto [last, error] = std::from_chars(number.data(), stop, code, hex ? 16 : 10);
            // The message quotes the reference, cut to 24 bytes. end counts from after the "&", so
            // end + 2 spans from the "&" to the ";": for "&#0;" end is 2 and 4 bytes are quoted.
            // An unclosed one is quoted as "&#" only.
            if (number.empty() || error != std::errc() || last != stop || !Xml_Char(code))
                return u"bad character reference \""_s
                       + QString::fromUtf8(v.substr(at, closed ? std::min<size_t>(end + 2, 24) : 2)) + u'"';
            continue;
        }
        size_t end = 0;
        while (end < rest.size() && name_char(rest[end])) ++end;
        // No name, or no ";" right after it, means a plain "&": in "a & b" end is 0, and in "AT&T"
        // the name runs to the end of the value.
        if (end == 0 || end == rest.size() || rest[end] != ';') continue;
        const std::string_view name = rest.substr(0, end);
        // Names are case-sensitive, so "&AMP;" is reported as unknown.
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
        return u"unknown entity \"&"_s + QString::fromUtf8(name) + u";\""_s;
    }
    return QString();
}

// The first fault of a document read as written: a DOCTYPE (which would declare entities) or a
// reference XML does not define, at the line of its element.
class TAs_Written_Check : public pugi::xml_tree_walker {
public:
    // Called by pugixml for each node in document order until it returns false, so the fault kept
    // is the first one. CDATA sections are not looked at, because "&" has no special meaning in
    // them.
    bool for_each(pugi::xml_node& n) override
    {
        if (n.type() == pugi::node_doctype) return Found(n, u"a DOCTYPE is not allowed"_s);
        if (n.type() == pugi::node_pcdata) {
            if (QString bad = Bad_Reference(n.value()); !bad.isEmpty()) return Found(n.parent(), bad);
        } else if (n.type() == pugi::node_element) {
            for (pugi::xml_attribute a : n.attributes())
                if (QString bad = Bad_Reference(a.value()); !bad.isEmpty()) return Found(n, bad);
        }
        return true;
    }

    // Set only when the walk was stopped. Node is a handle into the walked document, so it must be
    // used while that document is alive.
    pugi::xml_node Node;
    QString Fault;

private:
    // Returns false so that for_each can pass the result on and end the walk with the same
    // statement.
    bool Found(pugi::xml_node n, const QString& fault)
    {
        Node = n;
        Fault = fault;
        return false;
    }
};

// Reads one project file; every fault raises with the file's name and the element's line.
class TProject_Reader {
public:
    // Collects the offsets of the line ends in ascending order, which the binary search in Line_At
    // depends on.
    TProject_Reader(const QString& path, const QByteArray& bytes) : path_(path), bytes_(bytes)
    {
        file_ = Extract_File_Name(path);
        for (qsizetype i = 0; i < bytes_.size(); ++i)
            if (bytes_[i] == '\n') newlines_.push_back(static_cast<ptrdiff_t>(i));
    }

    TReport_Project Read()
    {
        Check_As_Written();
        pugi::xml_document doc;
        // The result is not tested here, because Check_As_Written has already refused bytes that
        // do not parse. This pass decodes the references, so it must not run before that check,
        // which needs to see them undecoded.
        Parse(doc, Parse_Options);
        const pugi::xml_node root = doc.document_element();

        Check_Attributes(root, {"version"});
        // A missing version is accepted; one that is given must be exactly "1", without blanks
        // around it.
        if (const auto v = root.attribute("version"); v && std::string_view(v.value()) != "1")
            Fail(root, u"unsupported version \""_s + Str(v.value()) + u'"');

        TReport_Project project;
        project.Path = path_;
        for (pugi::xml_node n : root.children()) {
            // The blanks between elements are nodes of their own under these parse options and
            // have to be skipped.
            if (n.type() != pugi::node_element) continue;
            Expect_Name(n, "Report");
            TReport_Def def = Read_Report(n);
            // Find_Report ignores case, so "Sales" and "SALES" count as duplicates.
            if (project.Find_Report(def.Name))
                Fail(n, u"duplicate report name \""_s + def.Name + u'"');
            project.Reports.push_back(std::move(def));
        }
        return project;
    }

private:
    // Blanks are text wherever they stand: a text with a comment inside keeps its blanks.
    static constexpr unsigned Parse_Options = pugi::parse_default | pugi::parse_ws_pcdata;

    // load_buffer parses a copy, so bytes_ stays unchanged for the second pass. The encoding is
    // fixed rather than detected, and node offsets therefore count the same bytes as newlines_.
    pugi::xml_parse_result Parse(pugi::xml_document& doc, unsigned options) const
    {
        return doc.load_buffer(bytes_.constData(), static_cast<size_t>(bytes_.size()), options, pugi::encoding_utf8);
    }

    // The file as written (references kept, the DOCTYPE as a node): what no XML reader can
    // take, a file of another kind, a DOCTYPE, a reference XML does not define.
    void Check_As_Written() const
    {
        pugi::xml_document doc;
        // Clearing parse_escapes keeps "&lt;" and the like undecoded for Bad_Reference;
        // parse_doctype turns a DOCTYPE, otherwise skipped, into a node the walker can find.
        const pugi::xml_parse_result parsed = Parse(doc, (Parse_Options | pugi::parse_doctype) & ~pugi::parse_escapes);
        // Tested before the parse result: pugixml keeps the tree built up to an error, so a
        // damaged project file is still recognised by its root and gets a line number, while an
        // empty or foreign file gets the plain message.
        const bool ours = std::string_view(doc.document_element().name()) == "ReportProject";
        if (!ours) throw EReport_Project_Error(u"not a report project of this system: "_s + path_);
        if (!parsed) Fail(Line_At(parsed.offset), Str(parsed.description()));
        TAs_Written_Check check;
        if (!doc.traverse(check)) Fail(check.Node, check.Fault);
    }

    // Since this never returns, functions such as Choice and Read_Element may end in it without a
    // return value, and code after a failed test can count on good input.
    [[noreturn]] void Fail(int line, const QString& fault) const
    {
        throw EReport_Project_Error(file_ + u" line "_s + QString::number(line) + u": "_s + fault);
    }
    [[noreturn]] void Fail(pugi::xml_node n, const QString& fault) const { Fail(Line_Of(n), fault); }

    int Line_At(ptrdiff_t offset) const
    {
        return static_cast<int>(std::lower_bound(newlines_.begin(), newlines_.end(), offset)
                                - newlines_.begin()) + 1;
    }
    int Line_Of(pugi::xml_node n) const { return Line_At(n.offset_debug()); }

    void Expect_Name(pugi::xml_node n, const char* name) const
    {
        if (std::string_view(n.name()) != name)
            Fail(n, u"unknown element <"_s + Str(n.name()) + u'>');
    }

    // Names are compared exactly, case included. A misspelt attribute thus stops the load instead
    // of quietly leaving its default in force.
    void Check_Attributes(pugi::xml_node n, std::initializer_list<const char*> known) const
    {
        for (pugi::xml_attribute a : n.attributes()) {
            const std::string_view name = a.name();
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return name == k; }))
                Fail(n, u"unknown attribute \""_s + Str(a.name()) + u"\" of <"_s + Str(n.name()) + u'>');
        }
    }

    // The default stands only for a missing attribute; one that is present but empty gives an
    // empty text. Blanks are kept, so callers that do not want them trim the result.
    QString Text_Attr(pugi::xml_node n, const char* name, const QString& def = QString()) const
    {
        const pugi::xml_attribute a = n.attribute(name);
        if (!a) return def;
        const QString value = Str(a.value());
        if (Characters(value) > Max_Text_Chars)
            Fail(n, u"\""_s + Str(name) + u"\" of <"_s + Str(n.name()) + u"> longer than "_s
                        + QString::number(Max_Text_Chars) + u" characters"_s);
        return value;
    }

    // A text's content: its text and CDATA parts in order, comments left out.
    QString Content(pugi::xml_node n) const
    {
        QString text;
        for (pugi::xml_node c : n.children())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += Str(c.value());
        if (Characters(text) > Max_Text_Chars)
            Fail(n, u"the text of <"_s + Str(n.name()) + u"> longer than "_s + QString::number(Max_Text_Chars)
                        + u" characters"_s);
        return text;
    }

    // An element that holds no others: one inside it is a fault, never left out unseen.
    void Check_No_Elements(pugi::xml_node n) const
    {
        for (pugi::xml_node c : n.children())
            if (c.type() == pugi::node_element)
                Fail(c, u"<"_s + Str(c.name()) + u"> inside <"_s + Str(n.name()) + u'>');
    }

    // Treats a blank value like a missing one and returns the value trimmed.
    QString Required(pugi::xml_node n, const char* name) const
    {
        const QString v = Text_Attr(n, name).trimmed();
        if (v.isEmpty()) Fail(n, u"<"_s + Str(n.name()) + u"> needs "_s + Str(name));
        return v;
    }

    // Reads the attribute again to quote it untrimmed, as in: bad number "abc" in x.
    [[noreturn]] void Bad_Value(pugi::xml_node n, const char* name, const QString& what) const
    {
        Fail(n, u"bad "_s + what + u" \""_s + Text_Attr(n, name) + u"\" in "_s + Str(name));
    }

    static std::optional<double> Parse_Number(const QString& text)
    {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);  // always "." whatever the locale
        if (!ok || !std::isfinite(v)) return std::nullopt;
        return v;
    }

    // A number in mm or pt; min_zero refuses negative values.
    double Number(pugi::xml_node n, const char* name, double def, bool min_zero = true) const
    {
        // The default is returned unchecked. An attribute that is present but empty is a fault,
        // since an empty text is no number.
        if (!n.attribute(name)) return def;
        const auto v = Parse_Number(Text_Attr(n, name));
        if (!v || (min_zero && *v < 0)) Bad_Value(n, name, u"number"_s);
        return *v;
    }

    // Required has already refused a missing or blank attribute, so the 0 passed on as default is
    // never returned. Zero itself is allowed, negative values are not.
    double Required_Number(pugi::xml_node n, const char* name) const
    {
        Required(n, name);
        return Number(n, name, 0);
    }

    // Accepts whole numbers from 1 to max: with a max of 1000, "1000" passes while "0", "1001" and
    // "12.5" are faults.
    int Positive_Int(pugi::xml_node n, const char* name, int def, int max) const
    {
        if (!n.attribute(name)) return def;
        bool ok = false;
        const int v = Text_Attr(n, name).trimmed().toInt(&ok);
        if (!ok || v <= 0 || v > max) Bad_Value(n, name, u"number"_s);
        return v;
    }

    // Takes 1, true, yes and 0, false, no in any letter case; anything else, an empty value
    // included, is a fault and not false.
    bool Flag(pugi::xml_node n, const char* name, bool def) const
    {
        if (!n.attribute(name)) return def;
        const QString v = Text_Attr(n, name).trimmed().toLower();
        if (v == u"1" || v == u"true" || v == u"yes") return true;
        if (v == u"0" || v == u"false" || v == u"no") return false;
        Bad_Value(n, name, u"flag"_s);
    }

    // Looks the trimmed value up in the table without regard to case. The default covers only a
    // missing attribute; an empty or unknown value is a fault.
    template <typename T, size_t N>
    T Choice(pugi::xml_node n, const char* name, const TNamed<T> (&table)[N], T def,
             const QString& what) const
    {
        if (!n.attribute(name)) return def;
        const QString v = Text_Attr(n, name).trimmed();
        for (const TNamed<T>& e : table)
            if (v.compare(Str(e.Name), Qt::CaseInsensitive) == 0) return e.Value;
        Fail(n, u"unknown "_s + what + u" \""_s + v + u'"');
    }

    // Parses only to find faults at load time, with the element's line at hand. The parts are
    // dropped and the text is kept as written, so saving gives back the same placeholders.
    QString With_Placeholders(pugi::xml_node n, const QString& text) const
    {
        std::vector<TPlaceholder_Part> parts;
        QString error;
        if (!Parse_Placeholders(text, parts, &error)) Fail(n, error);
        return text;
    }

    // Size and orientation are set in any case, to A4 portrait if not given; margins and the text
    // grid keep the values the page came with when their attributes are missing.
    void Read_Page(pugi::xml_node n, TPage_Format& page) const
    {
        Check_Attributes(n, {"size", "orientation", "margins", "textColumns", "textRows"});
        Check_No_Elements(n);
        const QString size = Text_Attr(n, "size", u"A4"_s).trimmed();
        // Stays empty for a size given in numbers, which is how Write_Page knows to write the
        // numbers instead of a name.
        page.Paper.clear();
        bool found = false;
        for (const TPaper& p : Papers)
            if (size.compare(Str(p.Name), Qt::CaseInsensitive) == 0) {
                page.Paper = Str(p.Name);
                page.Size = {p.Width, p.Height};
                found = true;
            }
        if (!found) {
            // "100 x 150.5" gives 100 and 150.5, as Parse_Number trims both. A part that is no
            // number becomes 0 and so fails the same test as a size that is not positive; "100"
            // alone leaves both at 0.
            const QStringList wh = size.split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
            double w = 0, h = 0;
            if (wh.size() == 2) {
                w = Parse_Number(wh[0]).value_or(0);
                h = Parse_Number(wh[1]).value_or(0);
            }
            if (w <= 0 || h <= 0) Fail(n, u"unknown page size \""_s + size + u'"');
            page.Size = {w, h};
        }
        page.Landscape = Choice(n, "orientation", Orientations, false, u"orientation"_s);
        // From here on Size is the page as it lies: A4 landscape is 297 x 210. This holds for a
        // size in numbers too, so "100x150" in landscape becomes 150 x 100.
        if (page.Landscape) page.Size.transpose();

        if (n.attribute("margins")) {
            // simplified() folds runs of blanks, so split yields no empty parts between numbers.
            // An empty attribute yields one empty part, which is refused as a bad number.
            const QStringList parts = Text_Attr(n, "margins").simplified().split(u' ');
            std::vector<double> m;
            for (const QString& p : parts) {
                const auto v = Parse_Number(p);
                if (!v || *v < 0) Bad_Value(n, "margins", u"margins"_s);
                m.push_back(*v);
            }
            // One number serves all four sides. Otherwise exactly four are needed, in the order
            // left, top, right, bottom; two or three are a fault.
            if (m.size() == 1) m.assign(4, m[0]);
            if (m.size() != 4) Bad_Value(n, "margins", u"margins"_s);
            page.Margins = QMarginsF(m[0], m[1], m[2], m[3]);
        }
        // Comes after the page is turned and the margins are read, and also runs without a margins
        // attribute, so default margins are tested against a small page as well.
        if (page.Printable().width() <= 0 || page.Printable().height() <= 0)
            Fail(n, u"the margins leave no printable area"_s);
        // the text outputs hold a page's grid in memory
        page.Text_Columns = Positive_Int(n, "textColumns", page.Text_Columns, Max_Text_Cells);
        page.Text_Rows = Positive_Int(n, "textRows", page.Text_Rows, Max_Text_Cells);
    }

    // The master is taken as a bare name here, because it may be declared further down;
    // Check_Masters looks it up once all views are known.
    TReport_View Read_View(pugi::xml_node n) const
    {
        Check_Attributes(n, {"name", "connection", "master", "link"});
        Check_No_Elements(n);
        TReport_View view;
        view.Line = Line_Of(n);
        view.Name = Required(n, "name");
        view.Connection = Required(n, "connection");
        view.Master = Text_Attr(n, "master").trimmed();
        // "order=id; pos=line" becomes the pairs (order, id) and (pos, line), the view's own field
        // first. Empty pieces, as after a final ";", are passed over.
        for (const QString& piece : Text_Attr(n, "link").split(u';', Qt::SkipEmptyParts)) {
            if (piece.trimmed().isEmpty()) continue;
            // Only the first "=" divides, so "a=b=c" pairs "a" with "b=c". Without one, eq is -1
            // and both left() and mid() return the whole piece, so the test of eq below is what
            // catches it.
            const qsizetype eq = piece.indexOf(u'=');
            const QString own = piece.left(eq).trimmed();
            const QString master = piece.mid(eq + 1).trimmed();
            if (eq < 0 || own.isEmpty() || master.isEmpty())
                Fail(n, u"bad link \""_s + piece.trimmed() + u"\" (field=master field)"_s);
            view.Link.append({own, master});
        }
        if (!view.Link.isEmpty() && view.Master.isEmpty()) Fail(n, u"a link needs a master"_s);
        return view;
    }

    // The position is optional and may be negative; width and height must be given and may be
    // zero.
    QRectF Box(pugi::xml_node n) const
    {
        return {Number(n, "x", 0, false), Number(n, "y", 0, false), Required_Number(n, "w"),
                Required_Number(n, "h")};
    }

    // Each branch checks the attributes of its own element before reading them and returns its own
    // type, which converts to the TReport_Element variant that Write_Element takes apart again. A
    // new element needs a branch in both.
    TReport_Element Read_Element(pugi::xml_node n) const
    {
        const std::string_view name = n.name();
        const int line = Line_Of(n);
        Check_No_Elements(n);
        if (name == "Text") {
            Check_Attributes(n, {"x", "y", "w", "h", "font", "size", "bold", "align", "dir", "wrap"});
            TReport_Text t;
            t.Line = line;
            t.Box = Box(n);
            // The content is not trimmed: blanks and line breaks inside <Text> are part of the
            // text.
            t.Text = With_Placeholders(n, Content(n));
            t.Font.Family = Text_Attr(n, "font", t.Font.Family);
            t.Font.Size_Pt = Number(n, "size", t.Font.Size_Pt);
            // Number lets 0 pass, which is no usable font size.
            if (t.Font.Size_Pt <= 0) Bad_Value(n, "size", u"number"_s);
            t.Font.Bold = Flag(n, "bold", false);
            t.Align = Choice(n, "align", Aligns, TText_Align::Left, u"align"_s);
            t.Dir = Choice(n, "dir", Dirs, TText_Dir::Auto, u"dir"_s);
            t.Wrap = Flag(n, "wrap", false);
            return t;
        }
        if (name == "Line") {
            Check_Attributes(n, {"x1", "y1", "x2", "y2", "width"});
            TReport_Line l;
            l.Line = line;
            l.From = {Number(n, "x1", 0, false), Number(n, "y1", 0, false)};
            l.To = {Number(n, "x2", 0, false), Number(n, "y2", 0, false)};
            l.Width = Number(n, "width", l.Width);
            return l;
        }
        if (name == "Rect") {
            Check_Attributes(n, {"x", "y", "w", "h", "width"});
            TReport_Rect r;
            r.Line = line;
            r.Box = Box(n);
            r.Width = Number(n, "width", r.Width);
            return r;
        }
        if (name == "Image") {
            Check_Attributes(n, {"x", "y", "w", "h", "file"});
            TReport_Image i;
            i.Line = line;
            i.Box = Box(n);
            i.File = Required(n, "file");
            return i;
        }
        if (name == "Barcode") {
            Check_Attributes(n, {"x", "y", "w", "h", "type", "value", "text"});
            TReport_Barcode b;
            b.Line = line;
            b.Box = Box(n);
            // Without the attribute the type keeps the default of TReport_Barcode.
            if (n.attribute("type")) {
                const QString type = Text_Attr(n, "type").trimmed();
                const std::optional<TBarcode_Type> known = Barcode_Type_Of(type);
                if (!known) Fail(n, u"unknown barcode type \""_s + type + u'"');
                b.Type = *known;
            }
            // Required trims, so blanks at the ends of a bar-code value are dropped, unlike those
            // of a <Text>.
            b.Value = With_Placeholders(n, Required(n, "value"));
            b.Human_Text = Flag(n, "text", true);
            return b;
        }
        Fail(n, u"unknown element <"_s + Str(n.name()) + u'>');
    }

    // Needs a def whose views are all read, since the band's view is looked up in it.
    TReport_Band Read_Band(pugi::xml_node n, const TReport_Def& def) const
    {
        Check_Attributes(n, {"kind", "view", "group", "height", "pageBreakBefore"});
        TReport_Band band;
        band.Line = Line_Of(n);
        // Choice alone would let a missing kind pass as the default of TReport_Band.
        Required(n, "kind");
        band.Kind = Choice(n, "kind", Band_Kinds, band.Kind, u"band kind"_s);
        const QString kind = Str(Name_Of(Band_Kinds, band.Kind));
        band.Height = Required_Number(n, "height");
        band.Page_Break_Before = Flag(n, "pageBreakBefore", false);
        if (Has_Band_View(band.Kind)) {
            band.View = Required(n, "view");
            const TReport_View* view = def.Find_View(band.View);
            if (!view) Fail(n, u"unknown view \""_s + band.View + u'"');
            // Takes over the spelling of the declaration, so a band naming "ORDERS" for the view
            // "Orders" holds "Orders" from here on.
            band.View = view->Name;
        } else if (n.attribute("view")) {
            Fail(n, u"a "_s + kind + u" band has no view"_s);
        }
        if (Is_Group_Band(band.Kind)) band.Group = Required(n, "group");
        else if (n.attribute("group")) Fail(n, u"a "_s + kind + u" band has no group"_s);
        for (pugi::xml_node e : n.children())
            if (e.type() == pugi::node_element) band.Elements.push_back(Read_Element(e));
        return band;
    }

    // Every master exists, and no view is its own master through others.
    void Check_Masters(const TReport_Def& def) const
    {
        for (const TReport_View& v : def.Views) {
            if (v.Master.isEmpty()) continue;
            const TReport_View* m = def.Find_View(v.Master);
            if (!m) Fail(v.Line, u"unknown master view \""_s + v.Master + u'"');
            // Follows the masters upwards from v. Reaching v again is a cycle; the step count ends
            // a walk caught in a cycle that v is not part of. With A under B, B under C and C
            // under B, the walk from A never meets A, but its fourth step exceeds the three views.
            // Comparing addresses works because Find_View points into def.Views, which does not
            // change here.
            for (size_t steps = 0; m; m = def.Find_View(m->Master)) {
                if (m == &v || ++steps > def.Views.size())
                    Fail(v.Line, u"view \""_s + v.Name + u"\" is its own master"_s);
                if (m->Master.isEmpty()) break;
            }
        }
    }

    // Goes over the children twice: first the page and the views, with band elements only let
    // through by name, then the bands.
    TReport_Def Read_Report(pugi::xml_node n) const
    {
        Check_Attributes(n, {"name"});
        TReport_Def def;
        def.Line = Line_Of(n);
        def.Name = Required(n, "name");
        // Gives a report without <Page> a paper name, so it is written back as A4 and not as a
        // size in numbers.
        def.Page.Paper = u"A4"_s;
        bool page_read = false;
        for (pugi::xml_node c : n.children()) {
            if (c.type() != pugi::node_element) continue;
            const std::string_view name = c.name();
            if (name == "Page") {
                if (page_read) Fail(c, u"a second <Page>"_s);
                Read_Page(c, def.Page);
                page_read = true;
            } else if (name == "DataView") {
                TReport_View view = Read_View(c);
                // Ignores case like every lookup of a view, so two names that differ only in case
                // cannot both stand.
                if (def.Find_View(view.Name)) Fail(c, u"duplicate view name \""_s + view.Name + u'"');
                def.Views.push_back(std::move(view));
            } else if (name != "Band") {
                Fail(c, u"unknown element <"_s + Str(c.name()) + u'>');
            }
        }
        // Waits for all views, so a view may stand before its master.
        Check_Masters(def);
        // Bands after the views, so a band may stand before the view it names.
        for (pugi::xml_node c : n.children("Band")) def.Bands.push_back(Read_Band(c, def));
        // it would print a blank page
        if (def.Bands.empty()) Fail(n, u"report \""_s + def.Name + u"\" has no band"_s);
        return def;
    }

    // Kept as given: it goes into the project and the message for a foreign file, while file_, the
    // bare name, heads the messages with a line.
    QString path_;
    QString file_;
    QByteArray bytes_;
    // Byte offsets of the line ends in bytes_, ascending.
    std::vector<ptrdiff_t> newlines_;
};

// The shortest text that reads back as the same double, with "." in any locale: 215.9 is written
// as "215.9", so loading and saving again does not shift a measure.
QString Number_Text(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// Builds a pugixml document from the project and turns it into text. It does not check the project
// against the reader's rules, so the caller has to pass one that keeps them, for instance with at
// least one band in each report.
class TProject_Writer {
public:
    std::string Write(const TReport_Project& project)
    {
        pugi::xml_document doc;
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        pugi::xml_node root = doc.append_child("ReportProject");
        root.append_attribute("version") = "1";
        for (const TReport_Def& def : project.Reports) Write_Report(root.append_child("Report"), def);
        std::ostringstream out;
        // Indentation is put between elements but not into those holding text, where the reader
        // would take it as part of the text.
        doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
        return out.str();
    }

private:
    // The UTF-8 bytes are a temporary that lives to the end of the statement, long enough for
    // pugixml to copy them and escape special characters.
    static void Set(pugi::xml_node n, const char* name, const QString& value)
    {
        n.append_attribute(name) = value.toUtf8().constData();
    }
    static void Set(pugi::xml_node n, const char* name, double value) { Set(n, name, Number_Text(value)); }
    static void Set_Box(pugi::xml_node n, const QRectF& box)
    {
        Set(n, "x", box.x());
        Set(n, "y", box.y());
        Set(n, "w", box.width());
        Set(n, "h", box.height());
    }
    // Serves lines and rectangles alike but compares with the default of TReport_Line.
    // TReport_Rect must have the same default width, or a left-out width would come back as
    // another value.
    static void Set_Width(pugi::xml_node n, double width)
    {
        if (width != TReport_Line().Width) Set(n, "width", width);
    }

    static void Write_Page(pugi::xml_node n, const TPage_Format& page)
    {
        // Undoes the turn made by Read_Page, which will turn the size again on loading: 297 x 210
        // in landscape is written from 210 x 297.
        QSizeF size = page.Size;
        if (page.Landscape) size.transpose();
        Set(n, "size", !page.Paper.isEmpty() ? page.Paper
                                             : Number_Text(size.width()) + u'x' + Number_Text(size.height()));
        Set(n, "orientation", Str(Name_Of(Orientations, page.Landscape)));
        const QMarginsF& m = page.Margins;
        // Four numbers in any case, in the order Read_Page expects.
        Set(n, "margins", QStringList{Number_Text(m.left()), Number_Text(m.top()), Number_Text(m.right()),
                                      Number_Text(m.bottom())}.join(u' '));
        Set(n, "textColumns", QString::number(page.Text_Columns));
        Set(n, "textRows", QString::number(page.Text_Rows));
    }

    static void Write_Element(pugi::xml_node band, const TReport_Element& element)
    {
        if (const auto* t = std::get_if<TReport_Text>(&element)) {
            pugi::xml_node n = band.append_child("Text");
            // A fresh object supplies the defaults to compare with. The reader names Left and Auto
            // itself for align and dir, so a change of those defaults in TReport_Text has to be
            // made there too.
            const TReport_Text def;
            Set_Box(n, t->Box);
            if (t->Font.Family != def.Font.Family) Set(n, "font", t->Font.Family);
            if (t->Font.Size_Pt != def.Font.Size_Pt) Set(n, "size", t->Font.Size_Pt);
            if (t->Font.Bold) Set(n, "bold", u"1"_s);
            if (t->Align != def.Align) Set(n, "align", Str(Name_Of(Aligns, t->Align)));
            if (t->Dir != def.Dir) Set(n, "dir", Str(Name_Of(Dirs, t->Dir)));
            if (t->Wrap) Set(n, "wrap", u"1"_s);
            // An empty text leaves an empty element, which Content reads back as an empty text.
            if (!t->Text.isEmpty()) n.text().set(t->Text.toUtf8().constData());
        } else if (const auto* l = std::get_if<TReport_Line>(&element)) {
            pugi::xml_node n = band.append_child("Line");
            Set(n, "x1", l->From.x());
            Set(n, "y1", l->From.y());
            Set(n, "x2", l->To.x());
            Set(n, "y2", l->To.y());
            Set_Width(n, l->Width);
        } else if (const auto* r = std::get_if<TReport_Rect>(&element)) {
            pugi::xml_node n = band.append_child("Rect");
            Set_Box(n, r->Box);
            Set_Width(n, r->Width);
        } else if (const auto* i = std::get_if<TReport_Image>(&element)) {
            pugi::xml_node n = band.append_child("Image");
            Set_Box(n, i->Box);
            Set(n, "file", i->File);
        } else if (const auto* b = std::get_if<TReport_Barcode>(&element)) {
            pugi::xml_node n = band.append_child("Barcode");
            Set_Box(n, b->Box);
            Set(n, "type", Str(Name_Of(Barcode_Types, b->Type)));
            Set(n, "value", b->Value);
            if (!b->Human_Text) Set(n, "text", u"0"_s);
        }
    }

    // Page, views, bands is a fixed order for the output; the reader does not depend on it. The
    // order within the views and within the bands is kept.
    static void Write_Report(pugi::xml_node n, const TReport_Def& def)
    {
        Set(n, "name", def.Name);
        Write_Page(n.append_child("Page"), def.Page);
        for (const TReport_View& v : def.Views) {
            pugi::xml_node vn = n.append_child("DataView");
            Set(vn, "name", v.Name);
            Set(vn, "connection", v.Connection);
            if (!v.Master.isEmpty()) Set(vn, "master", v.Master);
            // Gives the form Read_View splits, such as "order=id;pos=line", so a field name
            // containing ";" or an own field containing "=" would not survive the round trip.
            QStringList link;
            for (const auto& [own, master] : v.Link) link << own + u'=' + master;
            if (!link.isEmpty()) Set(vn, "link", link.join(u';'));
        }
        for (const TReport_Band& b : def.Bands) {
            pugi::xml_node bn = n.append_child("Band");
            Set(bn, "kind", Str(Name_Of(Band_Kinds, b.Kind)));
            // Left out when empty, not written as an empty attribute: Read_Band refuses the mere
            // presence of view or group on a band kind that has none.
            if (!b.View.isEmpty()) Set(bn, "view", b.View);
            if (!b.Group.isEmpty()) Set(bn, "group", b.Group);
            Set(bn, "height", b.Height);
            if (b.Page_Break_Before) Set(bn, "pageBreakBefore", u"1"_s);
            for (const TReport_Element& e : b.Elements) Write_Element(bn, e);
        }
    }
};

} // namespace

// The first match without regard to case, or null. The pointer leads into Views and is void once a
// view is added or removed.
const TReport_View* TReport_Def::Find_View(const QString& name) const
{
    for (const TReport_View& v : Views)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

// Same rules as Find_View: case is ignored, null means not found, and the pointer holds only while
// Reports is unchanged.
const TReport_Def* TReport_Project::Find_Report(const QString& name) const
{
    for (const TReport_Def& r : Reports)
        if (r.Name.compare(name, Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

// An empty folder means no restriction. The project remembers the path as passed in, not the
// resolved one that is opened.
TReport_Project Load_Report_Project(const QString& path, const QString& folder)
{
    const QString file = Resolve_Path(Native_Path(path));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EReport_Project_Error(u"cannot read report project "_s + path + u": "_s + f.errorString());
    // Tests the resolved file, not the path as given, and comes before any of its content is read.
    if (!folder.isEmpty() && !Is_Inside_Folder(file, folder))
        throw EReport_Project_Error(Extract_File_Name(path) + u": leads outside the report folder, to "_s
                                    + QFileInfo(file).canonicalFilePath());
    // The size before the text: a file too large is refused unread, and a device or a growing
    // file is read no further than the limit.
    const QString too_large =
        Extract_File_Name(path) + u": larger than "_s + QString::number(Max_Project_Bytes) + u" bytes"_s;
    if (f.size() > Max_Project_Bytes) throw EReport_Project_Error(too_large);
    // One byte more than allowed is asked for: a file of exactly the limit passes, while a longer
    // one shows itself by that extra byte, even if size() reported less.
    const QByteArray bytes = f.read(Max_Project_Bytes + 1);
    // read() returns what it got, without telling an error from the end of the file, so a failed
    // read would otherwise be parsed as a shortened file.
    if (f.error() != QFileDevice::NoError)
        throw EReport_Project_Error(u"cannot read report project "_s + path + u": "_s + f.errorString());
    if (bytes.size() > Max_Project_Bytes) throw EReport_Project_Error(too_large);
    TReport_Project project = TProject_Reader(path, bytes).Read();
    return project;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a save that
// fails on the way leaves the previous project file as it was.
void Save_Report_Project(const TReport_Project& project, const QString& path)
{
    const QString file = Resolve_Path(Native_Path(path));
    const std::string text = TProject_Writer().Write(project);
    QSaveFile f(file);
    // Each step runs only if the one before it succeeded, and a short write counts as failure.
    // When commit() is not reached, the temporary file is discarded with f.
    const bool ok = Force_Directories(Extract_File_Path(file)) && f.open(QIODevice::WriteOnly)
                    && f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size())
                    && f.flush() && f.commit();  // commit() alone misses a failed buffered write
    if (!ok) throw EReport_Project_Error(u"cannot write report project "_s + path + u": "_s + f.errorString());
}
