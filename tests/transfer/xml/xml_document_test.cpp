/*
 * Writes small XML documents to temporary folders, reads them back and compares both the bytes on
 * disk and the trees. Fill builds one fixed tree below the root that Xml_Start_Document returns,
 * Xml_Save_Document writes it, Xml_Load_Document reads it into a second document, and Dump turns
 * both trees into text for the comparison. Other cases start from handwritten bytes to pin how a
 * reader picks the encoding, or drive TXml_File_Writer beside the document save. The ANSI code
 * page is state shared by the whole process, so tests that depend on it set it before they load.
 */
#include "transfer/xml/xml_document.h"

#include "foundation/util/code_page.h"
#include "foundation/util/drx_error.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// One letter whose bytes tell the encodings apart: D7 90 in UTF-8, the single byte E0 in
// windows-1255.
const QString Alef = QString(QChar(0x05D0));

// Names, attributes and texts of a tree, one line per node, to compare two readings.
QString Dump(const pugi::xml_node& node, int depth = 0)
{
    // Builds the text depth first: an element's own line comes before the lines of its children,
    // which are indented one blank deeper. Two trees give equal strings when their elements,
    // attributes, attribute order and texts agree.
    QString out;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        // Declarations and text nodes get no line of their own, so equal dumps say nothing about
        // the declaration. Tests that care about it check the type of the first child separately.
        if (n.type() != pugi::node_element) continue;
        out += QString(depth, u' ') + Xml_Text(n.name());
        // Attributes are listed in document order and not sorted, so a reading that swaps TypeId
        // and IsKey gives a different dump.
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            out += u' ' + Xml_Text(a.name()) + u'=' + Xml_Text(a.value());
        // The text is printed for containers such as NEW_ROW too, so indentation that a reader
        // took for content would show up between the brackets.
        out += u" ["_s + Xml_Node_Text(n) + u"]\n"_s + Dump(n, depth + 1);
    }
    return out;
}

// <DRXDb><T TblName="A"><NEW_ROW><X TypeId="4" IsKey="T">text</X></NEW_ROW></T></DRXDb>
void Fill(pugi::xml_node root, const QString& text)
{
    pugi::xml_node t = root.append_child("T");
    t.append_attribute("TblName").set_value("A");
    pugi::xml_node x = t.append_child("NEW_ROW").append_child("X");
    x.append_attribute("TypeId").set_value("4");
    x.append_attribute("IsKey").set_value("T");
    // pugixml holds UTF-8 here, so the QString is converted first. The temporary byte array lives
    // until the end of the statement, and set_value copies out of it.
    x.append_child(pugi::node_pcdata).set_value(Xml_Utf8(text).constData());
}

// Runs the whole way from the ini setting to the bytes and back. A value of only three characters,
// "UTF", gives the same file as no setting at all: no encoding in the declaration and UTF-8 bytes.
TEST(XmlDocument, SettingDecidesTheDeclarationAndTheBytesOfTheFile)
{
    struct {
        const char* name;
        QByteArray ini;
        QByteArray declaration;
        QByteArray alef;
    } cases[] = {
        {.name = "unset", .ini = "[GENERAL]\n",
         .declaration = "<?xml version='1.0'?>", .alef = "\xD7\x90"},
        {.name = "three characters", .ini = "[GENERAL]\nXML_ENCODING=UTF\n",
         .declaration = "<?xml version='1.0'?>", .alef = "\xD7\x90"},
        {.name = "UTF-8 declared", .ini = "[GENERAL]\nXML_ENCODING=UTF-8\n",
         .declaration = "<?xml version='1.0' encoding='UTF-8'?>", .alef = "\xD7\x90"},
        {.name = "Hebrew code page", .ini = "[GENERAL]\nXML_ENCODING=windows-1255\n",
         .declaration = "<?xml version='1.0' encoding='windows-1255'?>", .alef = "\xE0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTemp_Env env;
        // The ini must be written before Xml_Configured_Encoding is called below, because that
        // call is what picks up the case's setting.
        env.Write_Ini(c.ini);
        pugi::xml_document doc;
        // The ampersand and the angle brackets make the save escape something, so the round trip
        // also covers unescaping. The encoding is given only here; the save below takes no
        // encoding argument.
        Fill(Xml_Start_Document(doc, Xml_Configured_Encoding()), Alef + u"b & <c>"_s);
        QString error;
        ASSERT_TRUE(Xml_Save_Document(doc, env.Path(u"a.xml"_s), error)) << error.toStdString();

        // The whole file is compared, so a line break after the declaration, indentation or a
        // byte-order mark would fail the test as well as a wrong letter.
        EXPECT_EQ(env.Read_File(u"a.xml"_s),
                  c.declaration + "<DRXDb><T TblName=\"A\"><NEW_ROW><X TypeId=\"4\" IsKey=\"T\">" + c.alef +
                      "b &amp; &lt;c&gt;</X></NEW_ROW></T></DRXDb>");

        pugi::xml_document back;
        ASSERT_TRUE(Xml_Load_Document(back, env.Path(u"a.xml"_s), error)) << error.toStdString();
        EXPECT_EQ(Dump(back), Dump(doc));
        // Dump skips the declaration, so its survival in the loaded tree needs a check of its own.
        EXPECT_EQ(back.first_child().type(), pugi::node_declaration);
        EXPECT_EQ(Xml_Node_Text(back.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X")), Alef + u"b & <c>"_s);
    }
}

TEST(XmlDocument, CharacterTheCodePageLacksIsWrittenAsAReference)
{
    TTemp_Env env;
    pugi::xml_document doc;
    // The three characters cover three situations: the code page holds alef, lacks alpha, and
    // lacks the emoji, which a QString stores as two surrogate units.
    const QString text = Alef + QChar(0x03B1) + u"\U0001F600"_s;  // alef, Greek alpha, an emoji
    Fill(Xml_Start_Document(doc, u"windows-1255"_s), text);
    QString error;
    ASSERT_TRUE(Xml_Save_Document(doc, env.Path(u"a.xml"_s), error)) << error.toStdString();
    // Alef stays the single byte E0. U+03B1 becomes 945 and U+1F600 becomes 128512, so the
    // surrogate pair must be joined into one number before the reference is written; two
    // references to halves would not be XML.
    EXPECT_TRUE(env.Read_File(u"a.xml"_s).contains("IsKey=\"T\">\xE0&#945;&#128512;</X>"));

    pugi::xml_document back;
    ASSERT_TRUE(Xml_Load_Document(back, env.Path(u"a.xml"_s), error)) << error.toStdString();
    EXPECT_EQ(Xml_Node_Text(back.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X")), text);

    // In a name there is no reference to write: the save fails and says so.
    pugi::xml_document named;
    // The same alpha that was fine as text is now an element name, where XML allows no character
    // references.
    Xml_Start_Document(named, u"windows-1255"_s).append_child(Xml_Utf8(QString(QChar(0x03B1))).constData());
    EXPECT_FALSE(Xml_Save_Document(named, env.Path(u"b.xml"_s), error));
    // The message gives the code point in hexadecimal without leading zeros, U+3B1 and not U+03B1.
    EXPECT_TRUE(error.contains(u"U+3B1"_s)) << error.toStdString();
}

TEST(XmlDocument, LineBreaksAndIndentationReadTheSame)
{
    TTemp_Env env;
    // The inner blank in the text must survive, while the breaks and blanks around the text in the
    // indented twin below must not. Both files hold alef as the byte E0 under the same
    // declaration.
    const QByteArray raw = "<?xml version='1.0' encoding='windows-1255'?><DRXDb><T TblName=\"A\"><NEW_ROW>"
                           "<X TypeId=\"4\" IsKey=\"T\">\xE0 b</X></NEW_ROW></T></DRXDb>";
    const QByteArray indented = "<?xml version='1.0' encoding='windows-1255'?>\r\n<DRXDb>\r\n  <T TblName=\"A\">\r\n"
                                "    <NEW_ROW>\r\n      <X TypeId=\"4\" IsKey=\"T\">\r\n        \xE0 b\r\n      </X>\r\n"
                                "    </NEW_ROW>\r\n  </T>\r\n</DRXDb>\r\n";
    env.Write_File(u"raw.xml"_s, raw);
    env.Write_File(u"indented.xml"_s, indented);
    pugi::xml_document a, b;
    QString error;
    ASSERT_TRUE(Xml_Load_Document(a, env.Path(u"raw.xml"_s), error)) << error.toStdString();
    ASSERT_TRUE(Xml_Load_Document(b, env.Path(u"indented.xml"_s), error)) << error.toStdString();
    // Dump prints the text of containers too, so this also proves that the whitespace between
    // elements does not become text of T or NEW_ROW.
    EXPECT_EQ(Dump(b), Dump(a));
    EXPECT_EQ(Xml_Node_Text(b.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X")), Alef + u" b"_s);
    // The declaration is kept, and the attributes stay in their order.
    EXPECT_EQ(b.first_child().type(), pugi::node_declaration);
    const pugi::xml_node x = b.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X");
    EXPECT_STREQ(Xml_Attribute_At(x, 0).name(), "TypeId");
    EXPECT_STREQ(Xml_Attribute_At(x, 1).name(), "IsKey");
    // An index past the last attribute gives an empty handle, which tests as false, so callers can
    // probe without counting first.
    EXPECT_FALSE(Xml_Attribute_At(x, 2));
}

// A plant program may write UTF-16 with its byte-order mark; the mark decides, also over a
// declaration that names another encoding.
TEST(XmlDocument, Utf16FileWithItsByteOrderMarkReadsTheSame)
{
    TTemp_Env env;
    const QString body = u"<DRXDb><T TblName=\"A\"><NEW_ROW><X TypeId=\"4\" IsKey=\"T\">"_s + Alef +
                         u" b</X></NEW_ROW></T></DRXDb>"_s;
    // The reference reading comes from a UTF-8 file with the same body through the same loader, so
    // the cases below differ from it only in encoding and declaration.
    env.Write_File(u"utf8.xml"_s, (u"<?xml version='1.0'?>"_s + body).toUtf8());
    pugi::xml_document want;
    QString error;
    ASSERT_TRUE(Xml_Load_Document(want, env.Path(u"utf8.xml"_s), error)) << error.toStdString();
    struct {
        const char* name;
        // The default lets the case without a declaration leave this member out; the file then
        // starts with the mark followed directly by the root element.
        QString declaration = {};
        QStringConverter::Encoding encoding;
    } cases[] = {
        {.name = "little endian", .declaration = u"<?xml version='1.0' encoding='UTF-16'?>"_s,
         .encoding = QStringConverter::Utf16LE},
        {.name = "big endian", .declaration = u"<?xml version='1.0' encoding='UTF-16'?>"_s,
         .encoding = QStringConverter::Utf16BE},
        {.name = "no declaration", .encoding = QStringConverter::Utf16LE},
        {.name = "declaration naming a code page", .declaration = u"<?xml version='1.0' encoding='windows-1255'?>"_s,
         .encoding = QStringConverter::Utf16LE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // WriteBom makes the encoder put the mark in front of its first output: FF FE for little
        // endian, FE FF for big endian. A fresh encoder per case is needed because the mark is
        // written only at the start of a stream.
        QStringEncoder enc(c.encoding, QStringConverter::Flag::WriteBom);
        env.Write_File(u"utf16.xml"_s, enc.encode(c.declaration + body));
        pugi::xml_document doc;
        ASSERT_TRUE(Xml_Load_Document(doc, env.Path(u"utf16.xml"_s), error)) << error.toStdString();
        EXPECT_EQ(Dump(doc), Dump(want));
        EXPECT_EQ(Xml_Node_Text(doc.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X")), Alef + u" b"_s);
    }
}

TEST(XmlDocument, FileThatCannotBeReadGivesFalseWithTheReason)
{
    // Each reason is a fragment the error text must contain. The UTF-16 contents are built with
    // explicit lengths because they hold NUL bytes, at which a plain literal would end. The first
    // has 9 bytes, a mark and three and a half units; the second has 12, so its length is fine and
    // only the unit D800, with no low surrogate after it, is wrong.
    struct {
        const char* name;
        QByteArray content;  // empty: no file
        QString reason;
    } cases[] = {
        {.name = "unknown encoding", .content = "<?xml version='1.0' encoding='x-no-such-page'?><DRXDb/>",
         .reason = u"x-no-such-page"_s},
        {.name = "not well-formed", .content = "<?xml version='1.0'?><DRXDb><T></DRXDb>", .reason = u"offset"_s},
        {.name = "missing file", .content = {}, .reason = u"cannot read"_s},
        {.name = "declared UTF-8, 8-bit bytes", .content = "<?xml version='1.0' encoding='UTF-8'?><DRXDb>\xE0</DRXDb>",
         .reason = u"not valid UTF-8"_s},
        {.name = "byte the declared code page lacks",
         .content = "<?xml version='1.0' encoding='windows-1255'?><DRXDb>\xFF</DRXDb>",
         .reason = u"bytes that windows-1255 does not define"_s},
        {.name = "undeclared, neither UTF-8 nor the code page", .content = "<DRXDb>\xE0\xFF</DRXDb>",
         .reason = u"neither UTF-8 nor windows-1255"_s},
        {.name = "UTF-8 byte-order mark, 8-bit bytes",
         .content = "\xEF\xBB\xBF<?xml version='1.0' encoding='windows-1255'?><DRXDb>\xE0</DRXDb>",
         .reason = u"not valid UTF-8"_s},
        {.name = "UTF-16 cut in a character", .content = QByteArray("\xFF\xFE<\0D\0/\0>", 9),
         .reason = u"not valid UTF-16"_s},
        {.name = "UTF-16 with a lone surrogate", .content = QByteArray("\xFF\xFE<\0D\0\x00\xD8/\0>\0", 12),
         .reason = u"not valid UTF-16"_s},
    };
    const QString saved = Ansi_Code_Page();
    // The undeclared case falls back to the ANSI code page and expects its name in the message, so
    // the page is pinned here instead of being left to the machine's setting.
    Set_Ansi_Code_Page(u"windows-1255"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTemp_Env env;
        // With empty content nothing is written, and the load meets a path that does not exist.
        if (!c.content.isEmpty()) env.Write_File(u"a.xml"_s, c.content);
        pugi::xml_document doc;
        QString error;
        EXPECT_FALSE(Xml_Load_Document(doc, env.Path(u"a.xml"_s), error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
    // The checks in the loop are EXPECTs, which carry on after a failure, so a failed case still
    // gets here and later tests see the old page.
    Set_Ansi_Code_Page(saved);
}

// A file without a declaration is UTF-8 when its bytes are, else it is in the ANSI code page.
TEST(XmlDocument, UndeclaredFileIsUtf8WhenItIsValidElseInTheAnsiCodePage)
{
    // The bytes E0 E1 are not valid UTF-8, since E0 must be followed by a continuation byte and E1
    // is none. They therefore go to the code page and give Hebrew under 1255 but accented Latin
    // letters under 1252. D7 90 D7 91 is valid UTF-8 and is read as such although the page is
    // 1255.
    struct {
        const char* name;
        QString code_page;
        QByteArray text;
        QString want;
    } cases[] = {
        {.name = "8-bit Hebrew", .code_page = u"windows-1255"_s, .text = "\xE0\xE1", .want = u"\u05D0\u05D1"_s},
        {.name = "8-bit under another page", .code_page = u"windows-1252"_s, .text = "\xE0\xE1",
         .want = u"\u00E0\u00E1"_s},
        {.name = "UTF-8 Hebrew", .code_page = u"windows-1255"_s, .text = "\xD7\x90\xD7\x91",
         .want = u"\u05D0\u05D1"_s},
        {.name = "ASCII", .code_page = u"windows-1255"_s, .text = "ab", .want = u"ab"_s},
    };
    const QString saved = Ansi_Code_Page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTemp_Env env;
        // The page has to be set before the load, because the file itself carries nothing that
        // names an encoding.
        Set_Ansi_Code_Page(c.code_page);
        env.Write_File(u"a.xml"_s, "<DRXDb><T TblName=\"A\"><NEW_ROW><X TypeId=\"4\" IsKey=\"T\">" + c.text +
                                       "</X></NEW_ROW></T></DRXDb>");
        pugi::xml_document doc;
        QString error;
        ASSERT_TRUE(Xml_Load_Document(doc, env.Path(u"a.xml"_s), error)) << error.toStdString();
        EXPECT_EQ(Xml_Node_Text(doc.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X")), c.want);
    }
    Set_Ansi_Code_Page(saved);
}

// A byte-order mark decides over the declaration: a file saved as UTF-8 by an editor keeps the
// declaration it had.
TEST(XmlDocument, ByteOrderMarkDecidesOverTheDeclaration)
{
    // Both cases keep this declaration although neither file is in windows-1255. A reader that
    // followed it would turn the UTF-8 bytes D7 90 into something other than alef.
    const QByteArray declaration = "<?xml version='1.0' encoding='windows-1255'?>";
    const QString xml = u"<DRXDb><T TblName=\"A\"><NEW_ROW><X TypeId=\"4\" IsKey=\"T\">\u05D0\u05D1</X></NEW_ROW></T></DRXDb>"_s;
    struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {.name = "UTF-8", .content = "\xEF\xBB\xBF" + declaration + xml.toUtf8()},
        {.name = "UTF-16", .content = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                                          .encode(QString::fromLatin1(declaration) + xml)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTemp_Env env;
        env.Write_File(u"a.xml"_s, c.content);
        pugi::xml_document doc;
        QString error;
        ASSERT_TRUE(Xml_Load_Document(doc, env.Path(u"a.xml"_s), error)) << error.toStdString();
        EXPECT_EQ(Xml_Node_Text(doc.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X")), u"\u05D0\u05D1"_s);
    }
}

// A CR is written as a reference, which a reader keeps (a raw one it turns into LF); the other
// characters below 32 but TAB and LF are no XML 1.0 and are left out, in texts and attributes.
TEST(XmlDocument, CarriageReturnIsAReferenceAndOtherControlCharactersAreDropped)
{
    TTemp_Env env;
    // Holds a CR LF pair, a TAB and two characters that XML 1.0 forbids, U+0001 and U+001F. The
    // universal character names have a fixed length, so the letters after them stay separate
    // characters.
    const QString value = u"a\r\nb\u0001c\td\u001Fe"_s;
    pugi::xml_document doc;
    pugi::xml_node root = Xml_Start_Document(doc, QString());
    Fill(root, value);
    pugi::xml_node x = root.child("T").child("NEW_ROW").child("X");
    // The same value goes into an attribute as well as into the text, because the two places are
    // escaped differently.
    x.append_attribute("V").set_value(Xml_Utf8(value).constData());
    QString error;
    // Starts at a value no count can have, so a save that left it untouched would not pass for one
    // that dropped nothing.
    int dropped = -1;
    ASSERT_TRUE(Xml_Save_Document(doc, env.Path(u"a.xml"_s), error, &dropped)) << error.toStdString();

    // In the attribute LF and TAB become references too, since an XML reader turns raw ones there
    // into blanks. In the text they stay raw, and only the CR needs a reference.
    EXPECT_EQ(env.Read_File(u"a.xml"_s),
              "<?xml version='1.0'?><DRXDb><T TblName=\"A\"><NEW_ROW><X TypeId=\"4\" IsKey=\"T\" "
              "V=\"a&#13;&#10;bc&#09;de\">a&#13;\nbc\tde</X></NEW_ROW></T></DRXDb>");
    // Two forbidden characters, once in the attribute and once in the text, make four.
    EXPECT_EQ(dropped, 4);

    pugi::xml_document back;
    ASSERT_TRUE(Xml_Load_Document(back, env.Path(u"a.xml"_s), error)) << error.toStdString();
    const pugi::xml_node y = back.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X");
    // The CR LF pair comes back whole, and only the two dropped characters are missing from the
    // original value.
    EXPECT_EQ(Xml_Node_Text(y), u"a\r\nbc\tde"_s);
    EXPECT_EQ(Xml_Text(y.attribute("V").value()), u"a\r\nbc\tde"_s);
}

// Every encoding the setting may name writes a file that reads back the same; UTF-16 carries
// its byte-order mark.
TEST(XmlDocument, EveryAcceptedEncodingReadsBackWhatItWrote)
{
    // UTF-16 named without a byte order, as well as UTF16 and UCS-2, comes out little endian with
    // FF FE in front. Those starts need explicit lengths because of their NUL bytes; six bytes
    // cover the mark and the first two characters of the declaration.
    struct {
        QString encoding;
        QByteArray start;  // the first bytes of the file
    } cases[] = {
        {.encoding = QString(), .start = "<?xml version='1.0'?>"},
        {.encoding = u"UTF-8"_s, .start = "<?xml version='1.0' encoding='UTF-8'?>"},
        {.encoding = u"windows-1255"_s, .start = "<?xml version='1.0' encoding='windows-1255'?>"},
        {.encoding = u"ISO-8859-8"_s, .start = "<?xml version='1.0' encoding='ISO-8859-8'?>"},
        {.encoding = u"UTF-16"_s, .start = QByteArray("\xFF\xFE<\0?\0", 6)},
        {.encoding = u"utf-16le"_s, .start = QByteArray("\xFF\xFE<\0?\0", 6)},
        {.encoding = u"UTF-16BE"_s, .start = QByteArray("\xFE\xFF\0<\0?", 6)},
        {.encoding = u"UTF16"_s, .start = QByteArray("\xFF\xFE<\0?\0", 6)},
        {.encoding = u"UCS-2"_s, .start = QByteArray("\xFF\xFE<\0?\0", 6)},
    };
    // Alpha and the emoji are missing from both Hebrew code pages, so for those the round trip
    // relies on references. The CR is in the text so that its reference is tested in every
    // encoding, UTF-16 included.
    const QString text = Alef + u"\u05D1 & <c>\r\n\t\u03B1\U0001F600"_s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding.toStdString());
        TTemp_Env env;
        pugi::xml_document doc;
        Fill(Xml_Start_Document(doc, c.encoding), text);
        QString error;
        ASSERT_TRUE(Xml_Save_Document(doc, env.Path(u"a.xml"_s), error)) << error.toStdString();
        const QByteArray bytes = env.Read_File(u"a.xml"_s);
        EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(12).toHex().constData();

        pugi::xml_document back;
        ASSERT_TRUE(Xml_Load_Document(back, env.Path(u"a.xml"_s), error)) << error.toStdString();
        EXPECT_EQ(Dump(back), Dump(doc));
        // The text starts and ends with a visible character, so trimmed changes nothing here; the
        // break and the TAB inside must come back as they were.
        EXPECT_EQ(Xml_Node_Text(back.child(Xml_Root_Name).child("T").child("NEW_ROW").child("X")), text.trimmed());
    }
}

// UTF-32 and encodings that do not write ASCII as ASCII give files no reader here or at a
// plant takes: the save fails and says why, and no file is left.
TEST(XmlDocument, EncodingTheReadersCannotTakeIsRefused)
{
    struct {
        QString encoding;
        QString reason;
    } cases[] = {
        {.encoding = u"UTF-32"_s, .reason = u"readers of the exchange files take UTF-8, UTF-16"_s},
        {.encoding = u"utf-32le"_s, .reason = u"readers of the exchange files take UTF-8, UTF-16"_s},
        {.encoding = u"UTF32BE"_s, .reason = u"readers of the exchange files take UTF-8, UTF-16"_s},
        {.encoding = u"UCS-4"_s, .reason = u"readers of the exchange files take UTF-8, UTF-16"_s},
        {.encoding = u"IBM037"_s, .reason = u"does not write ASCII as ASCII"_s},
        {.encoding = u"x-no-such-page"_s, .reason = u"unknown encoding x-no-such-page"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding.toStdString());
        TTemp_Env env;
        pugi::xml_document doc;
        // Starting a document with a refused encoding raises no error; the refusal comes from the
        // save.
        Fill(Xml_Start_Document(doc, c.encoding), u"abc"_s);
        QString error;
        EXPECT_FALSE(Xml_Save_Document(doc, env.Path(u"a.xml"_s), error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        // The message repeats the name as the setting spelled it, for example utf-32le in small
        // letters, so that the user can find it in the ini.
        EXPECT_TRUE(error.contains(c.encoding)) << error.toStdString();
        // Hidden files are listed too, so a leftover with a leading dot that ends in .xml would
        // also be found.
        EXPECT_EQ(QDir(env.Dir()).entryList({u"*.xml"_s}, QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST(XmlDocument, ElementNamesFollowTheXmlNameRule)
{
    // Digits, hyphen, dot and colon are accepted inside a name, but a digit or a hyphen may not
    // start one. Letters are not limited to ASCII, as the Hebrew name shows, and the empty name is
    // refused.
    struct {
        QString name;
        bool valid;
    } cases[] = {
        {.name = u"ORD_NO"_s, .valid = true},     {.name = u"_a-b.c:d9"_s, .valid = true},
        {.name = u"\u05E9\u05DD"_s, .valid = true}, {.name = u"Cust No"_s, .valid = false},
        {.name = u"1A"_s, .valid = false},        {.name = u"-a"_s, .valid = false},
        {.name = QString(), .valid = false},      {.name = u"a<b"_s, .valid = false},
        {.name = u"a\tb"_s, .valid = false},
    };
    for (const auto& c : cases) EXPECT_EQ(Is_Xml_Name(c.name), c.valid) << c.name.toStdString();
}

// Stricter in purpose than the XML rule above: a semicolon, which could end a statement, is
// refused, and so is a leading digit.
TEST(XmlDocument, PlainIdentifiers)
{
    EXPECT_TRUE(Is_Plain_Identifier("ZU_ORDERS"));
    EXPECT_FALSE(Is_Plain_Identifier("X;DROP"));
    EXPECT_FALSE(Is_Plain_Identifier("1A"));
}



// The export writes its file as a stream: for the same tree it gives the bytes of the document
// save, in every encoding, with the escapes, the dropped control characters, a NUL that ends a
// text, references for what the code page lacks and empty elements.
TEST(XmlDocument, StreamWriterGivesTheBytesOfTheDocumentSave)
{
    // The literal with control characters is split before "d", since \x1F would otherwise swallow
    // it as a further hex digit. The value with D800 is a lone surrogate, and the one with a NUL
    // is built with its length of 9 so that the part after the NUL reaches the writer.
    const QString values[] = {
        u"a&b<c>d\"e'f"_s,
        u"\tx\ny\rz "_s,
        QString::fromLatin1("c\x01\x1F" "d"),
        Alef + u"\U0001F600\u03B1"_s,
        QString(QChar(0xD800)) + u"x"_s,
        QString::fromUtf16(u"nul\0after", 9),
        QString(),
    };
    for (const QString& encoding : {QString(), u"UTF-8"_s, u"windows-1255"_s, u"ISO-8859-1"_s, u"UTF-16"_s,
                                    u"UTF-16BE"_s}) {
        SCOPED_TRACE(encoding.toStdString());
        TTemp_Env env;
        pugi::xml_document doc;
        pugi::xml_node root = Xml_Start_Document(doc, encoding);
        // Every step below is made twice, once on the tree and once on this writer, in the same
        // order. Whoever adds a node to one side must add it to the other, or the files differ.
        TXml_File_Writer out;
        QString error;
        ASSERT_TRUE(out.Open(env.Path(u"stream.xml"_s), encoding, error)) << error.toStdString();

        pugi::xml_node op = root.append_child("Exec_oper_5");
        op.append_attribute("Exec_oper").set_value("5");
        op.append_child("PARAM0").append_child(pugi::node_pcdata).set_value("p&1");
        out.Start_Element(u"Exec_oper_5"_s);
        out.Attribute("Exec_oper", u"5"_s);
        out.Start_Element(u"PARAM0"_s);
        out.Text(u"p&1"_s);
        out.End_Element();
        out.End_Element();

        pugi::xml_node table = root.append_child("T");
        table.append_attribute("TblName").set_value("T");
        out.Start_Element(u"T"_s);
        out.Attribute("TblName", u"T"_s);
        for (const QString& v : values) {
            pugi::xml_node x = table.append_child("NEW_ROW").append_child("X");
            x.append_attribute("IsKey").set_value(Xml_Utf8(v).constData());
            // Here the tree gets the value through a C string, which ends at the NUL. The writer
            // is handed the whole QString below and has to stop at the NUL itself to give the same
            // bytes.
            x.append_child(pugi::node_pcdata).set_value(Xml_Utf8(v).constData());
            out.Start_Element(u"NEW_ROW"_s);
            out.Start_Element(u"X"_s);
            out.Attribute("IsKey", v);
            out.Text(v);
            out.End_Element();
            out.End_Element();
        }
        // Elements with neither attributes nor content: the writer learns only at End_Element that
        // nothing followed and must still match the document save's form for them.
        table.append_child("NEW_ROW");
        table.append_child("ZU_Tbl_2");
        out.Start_Element(u"NEW_ROW"_s);
        out.End_Element();
        out.Start_Element(u"ZU_Tbl_2"_s);
        out.End_Element();
        int dom_dropped = 0, stream_dropped = 0;
        ASSERT_TRUE(Xml_Save_Document(doc, env.Path(u"dom.xml"_s), error, &dom_dropped)) << error.toStdString();
        ASSERT_TRUE(out.Finish(error, &stream_dropped)) << error.toStdString();

        // Compared as hex, so that a difference in UTF-16 output or in single code page bytes can
        // be read in the failure message.
        EXPECT_EQ(env.Read_File(u"stream.xml"_s).toHex().toStdString(), env.Read_File(u"dom.xml"_s).toHex().toStdString());
        EXPECT_EQ(stream_dropped, dom_dropped);
        // Only the value with U+0001 and U+001F loses characters: two in the attribute and two in
        // the text. TAB, LF, CR and the text cut at the NUL do not count.
        EXPECT_EQ(stream_dropped, 4);
    }
}

// A writer given up before Finish leaves nothing, and an element name the code page cannot
// hold fails as the document save fails.
TEST(XmlDocument, StreamWriterLeavesNothingUnfinished)
{
    TTemp_Env env;
    QString error;
    {
        // The inner scope destroys the writer with an element still open and Finish not called;
        // the clean-up has to come from its destructor.
        TXml_File_Writer out;
        ASSERT_TRUE(out.Open(env.Path(u"a.xml"_s), QString(), error)) << error.toStdString();
        out.Start_Element(u"T"_s);
        out.Text(QString(100000, u'x'));
    }
    {
        TXml_File_Writer out;
        ASSERT_TRUE(out.Open(env.Path(u"b.xml"_s), u"windows-1255"_s, error)) << error.toStdString();
        // Unlike the document save, which returns false, the writer raises here, because
        // Start_Element has no error argument. Callers need to be ready for EDrxError between Open
        // and Finish.
        EXPECT_THROW(out.Start_Element(u"\u03B1"_s), EDrxError);
    }
    // The filter looks for ".xml" anywhere in the name, so a temporary file such as a.xml with a
    // further suffix is caught too.
    EXPECT_EQ(QDir(env.Path(QString())).entryList(QDir::Files | QDir::Hidden).filter(u".xml"_s), QStringList());
}

}  // namespace
