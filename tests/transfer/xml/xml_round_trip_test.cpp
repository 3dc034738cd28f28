#include "transfer/xml/xml_export.h"
#include "transfer/xml/xml_import.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/code_page.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <iterator>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every row as one text, each value in a form that tells types apart.
QStringList All_Rows()
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from TT order by K"_s);
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList values;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const QVariant v = q.Fields(i).Value();
            values << (v.isValid() ? QString::fromLatin1(v.typeName()) + u':' + v.toString() : u"NULL"_s);
        }
        rows << values.join(u'|');
    }
    return rows;
}

// The screen engine, and a table definition over a table of the test written by a transfer
// definition.
class XmlRoundTrip : public ::testing::Test {
protected:
    XmlRoundTrip()
    {
        Value_Err_Msg_Mode = 1;
        engine = std::make_unique<TFrmManagScreen>();
    }
    ~XmlRoundTrip() override
    {
        engine.reset();
        Value_Err_Msg_Mode = 0;
    }

    void Define(int transfer_id, int table_id, const QString& table, const std::vector<TField_Def>& fields)
    {
        dict.Table({.id = table_id, .type = u"SQL TABLE"_s, .name = table, .tbl_sql = table + u"_ROWS"_s});
        dict.Line(1, QString(), u"select * from "_s + table + u" order by K"_s);
        dict.Kind(-table_id).Fields(fields);
        Exec_Sql(u"insert into ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) values (%1, %2)"_s.arg(transfer_id)
                     .arg(table_id));
    }

    TDb_Env env;
    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;
};

// A table exported to a file and imported into the emptied table gives its rows again, with
// the types, the leading blank of a text, the time of day of a date-time and a time.
TEST_F(XmlRoundTrip, ExportedRowsComeBackByImport)
{
    Exec_Sql(u"create table TT (K INTEGER PRIMARY KEY, I INTEGER, F REAL, S CHAR(20) COLLATE NOCASE, "
             "D DATETIME, TM DATETIME)"_s);
    Exec_Sql(u"insert into TT values (1, -5, 2.25, ' lead', 45291.75, 0.25)"_s);
    Exec_Sql(u"insert into TT values (2, 0, -0.125, 'שלום', 45292, 0.5)"_s);
    Exec_Sql(u"insert into TT values (3, 2147483647, 1e-7, 'a & <b>', 0.5, NULL)"_s);
    Define(5, 50, u"TT"_s,
           {
               {.id = 1, .name = u"K"_s, .type = 1, .is_key = u"T"_s},
               {.id = 2, .name = u"I"_s, .type = 1},
               {.id = 3, .name = u"F"_s, .type = 2},
               {.id = 4, .name = u"S"_s, .type = 4},
               {.id = 5, .name = u"D"_s, .type = 10},
               {.id = 6, .name = u"TM"_s, .type = 11},
           });
    const QStringList before = All_Rows();
    ASSERT_EQ(before.size(), 3);

    const QString folder = env.Path(u"out"_s) + u'/';
    QDir().mkpath(folder);
    ASSERT_TRUE(Export_Xml_By_Def(5, QVariantList{}, folder, u"T.XML"_s));
    Exec_Sql(u"delete from TT"_s);
    ASSERT_TRUE(Import_Xml_By_Def(0, folder + u"T.XML"_s, true));
    EXPECT_EQ(All_Rows(), before);
    // Imported again over the rows: each is updated by its key, none added.
    ASSERT_TRUE(Import_Xml_By_Def(0, folder + u"T.XML"_s, true));
    EXPECT_EQ(All_Rows(), before);
}

// The texts of table TN by key.
QStringList Texts()
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select S from TN order by K"_s);
    q.Open();
    QStringList texts;
    for (q.First(); !q.Eof(); q.Next()) texts << q.Fields(0).AsString();
    return texts;
}

// The file's text, decoded by its byte-order mark or the encoding it declares.
QString File_Text(const QByteArray& bytes, const QString& encoding)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) return QStringDecoder(*bom).decode(bytes);
    QStringDecoder dec(encoding.isEmpty() ? "UTF-8" : encoding.toLatin1().constData());
    return dec.decode(bytes);
}

// Texts with line breaks, a TAB and characters below 32, exported and imported again in each
// encoding the setting accepts.
TEST_F(XmlRoundTrip, TextsWithLineBreaksAndControlCharactersComeBackInEveryEncoding)
{
    Put_INI(u"GENERAL"_s, u"LOG_EXPORT_XML"_s, env.Path(u"export.log"_s));
    Exec_Sql(u"create table TN (K INTEGER PRIMARY KEY, S TEXT)"_s);
    Define(6, 60, u"TN"_s,
           {{.id = 1, .name = u"K"_s, .type = 1, .is_key = u"T"_s}, {.id = 2, .name = u"S"_s, .type = 4}});
    struct {
        QString stored;
        QString imported;
    } rows[] = {
        // "\x01c" is one character, 0x1C: dropped at the end with the trailing blanks.
        {.stored = QString::fromLatin1("a\r\nb\x01c"), .imported = u"a\r\nb"_s},
        {.stored = u"a\r\nb\u0001c"_s, .imported = u"a\r\nbc"_s},
        {.stored = u"x\ty\nz\u001Fw"_s, .imported = u"x\ty\nzw"_s},
        {.stored = u"\u05E9\u05DC\u05D5\u05DD \u03B1\r"_s, .imported = u"\u05E9\u05DC\u05D5\u05DD \u03B1"_s},
        // No-break spaces are no XML white space: kept at both ends.
        {.stored = u"\u00A0abc\u00A0"_s, .imported = u"\u00A0abc\u00A0"_s},
    };
    QStringList imported;
    for (const auto& r : rows) imported << r.imported;
    const QString folder = env.Path(u"out"_s) + u'/';
    QDir().mkpath(folder);

    for (const QString& encoding : {u""_s, u"UTF-8"_s, u"windows-1255"_s, u"UTF-16"_s, u"UTF-16BE"_s}) {
        SCOPED_TRACE(encoding.toStdString());
        Put_INI(u"GENERAL"_s, u"XML_ENCODING"_s, encoding);
        Exec_Sql(u"delete from TN"_s);
        for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
            TDRXQVQuery q;
            q.SQL.SetText(u"insert into TN values (:K, :S)"_s);
            q.ParamByName(u"K"_s).SetAsInteger(i + 1);
            q.ParamByName(u"S"_s).SetAsStringAscii(rows[i].stored);
            q.ExecSQL();
        }
        QFile::remove(env.Path(u"export.log"_s));

        ASSERT_TRUE(Export_Xml_By_Def(6, QVariantList{}, folder, u"N.XML"_s));

        const QString xml = File_Text(env.Read_File(u"out/N.XML"_s), encoding);
        EXPECT_TRUE(xml.contains(u"<S TypeId=\"4\" IsKey=\"F\">a&#13;\nb</S>"_s)) << xml.toStdString();
        EXPECT_FALSE(xml.contains(u"&#1;"_s) || xml.contains(u"&#01;"_s) || xml.contains(u"&#28;"_s) ||
                     xml.contains(u"&#31;"_s))
            << xml.toStdString();
        const QStringList log = Log_Messages(env.Read_Lines(u"export.log"_s)).filter(u"control characters"_s);
        ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
        EXPECT_EQ(log[0], u"EXPORT Xml : "_s + folder + u"N.XML : 2 control characters dropped"_s);

        Exec_Sql(u"delete from TN"_s);
        ASSERT_TRUE(Import_Xml_By_Def(0, folder + u"N.XML"_s, true));
        EXPECT_EQ(Texts(), imported);
    }
}

// A plant program that writes its file in the 8-bit code page without a declaration: the
// Hebrew letters are stored, not replacement characters.
TEST_F(XmlRoundTrip, UndeclaredEightBitFileStoresItsHebrew)
{
    const QString saved = Ansi_Code_Page();
    Set_Ansi_Code_Page(u"windows-1255"_s);
    Exec_Sql(u"create table TN (K INTEGER PRIMARY KEY, S TEXT)"_s);
    env.Write_File(u"in.xml"_s, "<DRXDb><TN_ROWS TblName=\"TN\"><NEW_ROW><K TypeId=\"1\" IsKey=\"T\">1</K>"
                                "<S TypeId=\"4\" IsKey=\"F\">\xE0\xE1</S></NEW_ROW></TN_ROWS></DRXDb>");

    EXPECT_TRUE(Import_Xml_By_Def(0, env.Path(u"in.xml"_s), true));

    EXPECT_EQ(Texts(), QStringList{u"\u05D0\u05D1"_s});
    Set_Ansi_Code_Page(saved);
}

// A file of many reading pieces: characters of two, three and four bytes (or two UTF-16 units)
// fall on the ends of pieces, in each encoding, and every row comes back.
TEST_F(XmlRoundTrip, FileOfManyPiecesComesBackInEveryEncoding)
{
    Exec_Sql(u"create table TN (K INTEGER PRIMARY KEY, S TEXT)"_s);
    Define(6, 60, u"TN"_s,
           {{.id = 1, .name = u"K"_s, .type = 1, .is_key = u"T"_s}, {.id = 2, .name = u"S"_s, .type = 4}});
    const QString pieces[] = {u"\u05D0"_s, u"\u20AC"_s, u"\U0001F600"_s, u"a"_s, u"&<>"_s};
    QStringList want;
    for (int k = 1; k <= 8000; ++k) {
        QString text;
        for (int i = 0; i < k % 17 + 1; ++i) text += pieces[(k + i) % std::size(pieces)];
        want << text;
    }
    const QString folder = env.Path(u"out"_s) + u'/';
    QDir().mkpath(folder);
    for (const QString& encoding : {u""_s, u"windows-1255"_s, u"UTF-16"_s, u"UTF-16BE"_s}) {
        SCOPED_TRACE(encoding.toStdString());
        Put_INI(u"GENERAL"_s, u"XML_ENCODING"_s, encoding);
        Exec_Sql(u"delete from TN"_s);
        Exec_Sql(u"begin"_s);
        for (int k = 1; k <= static_cast<int>(want.size()); ++k) {
            TDRXQVQuery q;
            q.SQL.SetText(u"insert into TN values (:K, :S)"_s);
            q.ParamByName(u"K"_s).SetAsInteger(k);
            q.ParamByName(u"S"_s).SetAsString(want[k - 1]);
            q.ExecSQL();
        }
        Exec_Sql(u"commit"_s);
        ASSERT_TRUE(Export_Xml_By_Def(6, QVariantList{}, folder, u"N.XML"_s));
        ASSERT_GT(QFileInfo(folder + u"N.XML"_s).size(), 3 * 256 * 1024);

        Exec_Sql(u"delete from TN"_s);
        ASSERT_TRUE(Import_Xml_By_Def(0, folder + u"N.XML"_s, true));
        EXPECT_EQ(Texts(), want);
    }
}

}  // namespace
