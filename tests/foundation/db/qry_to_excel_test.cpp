/*
 * Checks the export of a query to an .xlsx workbook by reading the written file back. Read_Sheet
 * unpacks the workbook with the external unzip program and resolves it into cells keyed by
 * reference, which Texts flattens for comparison. The QryToExcel fixture supplies the table, the
 * open query and the output path. The failure tests look at three more things: the log lines with
 * code 200329, the messages caught by TMessage_Capture, and what is left on disk. They clear the
 * log before each case, so that lines of an earlier case are not counted.
 */
#include "foundation/db/qry_to_excel.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"

#include "tests/support/c_locale.h"
#include "tests/support/db_env.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One cell read back from a workbook.
struct TCell {
    QString type;    // "s" shared text, "n" number
    QString value;   // the text, or the number as written in the sheet
    QString format;  // the number format of a custom-formatted cell, else empty
};
using TSheet = QMap<QString, TCell>;  // by reference ("A1")

TExcel_Column Column(const QString& field, int tag, const QString& label = QString(), bool time_only = false)
{
    return TExcel_Column{.Field_Name = field, .Tag = tag, .Label = label, .Time_Only = time_only};
}

QByteArray Unzip(const QString& file, const QString& member)
{
    QProcess unzip;
    // With -p the member goes to standard output and nothing is unpacked to disk. The file name is
    // an argument of its own and passes through no shell, so quotes and blanks in it do no harm.
    unzip.start(u"unzip"_s, {u"-p"_s, file, member});
    // A member that is absent gives an empty array, which ends the XML loops at once: a workbook
    // without shared texts simply has none.
    if (!unzip.waitForFinished() || unzip.exitCode() != 0) return QByteArray();
    return unzip.readAllStandardOutput();
}

// The first sheet of an .xlsx file with its shared texts and custom number formats resolved.
TSheet Read_Sheet(const QString& file)
{
    QStringList texts;
    QXmlStreamReader sst(Unzip(file, u"xl/sharedStrings.xml"_s));
    QString text;
    while (!sst.atEnd()) {
        sst.readNext();
        // A shared text may be split into several runs, each with its own t element, so the pieces
        // are joined until the si element ends. The order in texts must be kept, because cells
        // refer to it by index.
        if (sst.isStartElement() && sst.name() == u"si") text.clear();
        if (sst.isStartElement() && sst.name() == u"t") text += sst.readElementText();
        if (sst.isEndElement() && sst.name() == u"si") texts << text;
    }

    QMap<QString, QString> codes;  // numFmtId -> formatCode
    QStringList xf_codes;           // cell style index -> its format code
    QXmlStreamReader styles(Unzip(file, u"xl/styles.xml"_s));
    // The styles part has xf elements under cellStyleXfs too. Only those under cellXfs may be
    // collected, since a cell's s attribute is an index into that list.
    bool in_cell_xfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        // Only custom formats are declared here, and they come before cellXfs in the file, so
        // codes is complete when the xf elements look it up. A built-in format has no entry and
        // resolves to an empty text.
        if (styles.isStartElement() && styles.name() == u"numFmt")
            codes[styles.attributes().value(u"numFmtId"_s).toString()] = styles.attributes().value(u"formatCode"_s).toString();
        if (styles.name() == u"cellXfs") in_cell_xfs = styles.isStartElement();
        if (in_cell_xfs && styles.isStartElement() && styles.name() == u"xf")
            xf_codes << codes.value(styles.attributes().value(u"numFmtId"_s).toString());
    }

    TSheet sheet;
    QXmlStreamReader xml(Unzip(file, u"xl/worksheets/sheet1.xml"_s));
    QString ref;
    TCell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            ref = xml.attributes().value(u"r"_s).toString();
            cell = TCell{.type = xml.attributes().value(u"t"_s).toString(), .value = {}, .format = {}};
            // The t attribute may be left out, and its default is a number.
            if (cell.type.isEmpty()) cell.type = u"n"_s;
            // A cell without an s attribute has style 0, which is also what toInt gives for the
            // absent text.
            const int style = xml.attributes().value(u"s"_s).toInt();
            cell.format = style < xf_codes.size() ? xf_codes[style] : QString();
        } else if (xml.isStartElement() && xml.name() == u"v") {
            cell.value = xml.readElementText();
            // For a shared text the v element holds the index, not the text: 0 stands for the
            // first si.
            if (cell.type == u"s") cell.value = texts.value(cell.value.toInt());
        } else if (xml.isEndElement() && xml.name() == u"c") {
            // Stored when the c element ends, so a cell written without any value is in the map as
            // well. A reference missing from the map means that no cell was written at all.
            sheet[ref] = cell;
        }
    }
    return sheet;
}

QStringList Texts(const TSheet& sheet)  // "A1=text" for every cell, in reference order
{
    QStringList out;
    // The map orders references as text, so A10 would come before A2. Expected lists that reach
    // row ten must be written in that order.
    for (auto it = sheet.begin(); it != sheet.end(); ++it) out << it.key() + u"="_s + it.value().value;
    return out;
}

QStringList Lines_With_Code(const QStringList& log, int code)
{
    QStringList out;
    // The blank and the word before the number are part of the match, so a longer code that merely
    // ends in the same digits is not taken.
    for (const QString& line : Log_Messages(log))
        if (line.endsWith(u" Code : "_s + QString::number(code))) out << line;
    return out;
}

class QryToExcel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first record fills each column, with 45000.75 being 15/03/2023 18:00; the second is
        // null from AMOUNT on, to show which cells stay away.
        env.Exec_Raw(
            "create table XL (ID INTEGER, NAME TEXT, AMOUNT REAL, AT DATETIME, SHIFT TIME);"
            "insert into XL values (1, 'first', 1.5, 45000.75, 0.75);"
            "insert into XL values (2, 'second', null, null, null);");
        q.SQL.SetText(u"select ID, NAME, AMOUNT, AT, SHIFT from XL order by ID"_s);
        q.Open();
    }

    QString File() const { return env.Path(u"out.xlsx"_s); }

    // Declared before the query, so that it is destroyed after it and the query never outlives its
    // environment.
    TDb_Env env;
    TDRXQVQuery q;
};

}  // namespace

TEST_F(QryToExcel, TitleLinesComeFirstThenTheHeaderThenTheRows)
{
    struct Case {
        QString titles;
        int start_row;
        int start_column;
        QStringList want;
    };
    // Tag, not the place in the list, decides the column: name with 1 comes before ID with 2,
    // while 0 and -1 leave a field out. Field names match in either case, and a column without a
    // label takes the field's own, here NAME.
    const QList<TExcel_Column> columns{Column(u"ID"_s, 2, u"No."_s),
                                       Column(u"name"_s, 1),
                                       Column(u"AMOUNT"_s, 0),
                                       Column(u"AT"_s, -1)};
    // The titles are split at commas into one row each. The sheet column is the start column plus
    // Tag minus one: starting at column 2, Tag 1 is B and Tag 2 is C.
    const Case cases[] = {
        {.titles = u"A,B,C"_s,
         .start_row = 1,
         .start_column = 1,
         .want = {u"A1=A"_s, u"A2=B"_s, u"A3=C"_s, u"A4=NAME"_s, u"A5=first"_s, u"A6=second"_s, u"B4=No."_s,
                  u"B5=1"_s, u"B6=2"_s}},
        // an empty title text is one empty cell: the header follows in the next row
        {.titles = u""_s,
         .start_row = 1,
         .start_column = 1,
         .want = {u"A2=NAME"_s, u"A3=first"_s, u"A4=second"_s, u"B2=No."_s, u"B3=1"_s, u"B4=2"_s}},
        {.titles = u"Report"_s,
         .start_row = 3,
         .start_column = 2,
         .want = {u"B3=Report"_s, u"B4=NAME"_s, u"B5=first"_s, u"B6=second"_s, u"C4=No."_s, u"C5=1"_s,
                  u"C6=2"_s}},
    };
    for (const Case& c : cases) {
        // The same open query serves each case, so the export has to begin at the first record by
        // itself; otherwise the later cases would find no rows.
        ASSERT_TRUE(QRY_TO_EXCEL(q, File(), c.titles, c.start_row, c.start_column, columns)) << c.titles.toStdString();
        EXPECT_EQ(Texts(Read_Sheet(File())), c.want) << c.titles.toStdString();
    }
    EXPECT_TRUE(env.Error_Log().isEmpty());
}

TEST_F(QryToExcel, FieldsNotInTheColumnListAreNotExported)
{
    ASSERT_TRUE(QRY_TO_EXCEL(q, File(), u"T"_s, 1, 1, {Column(u"NAME"_s, 1)}));
    EXPECT_EQ(Texts(Read_Sheet(File())), (QStringList{u"A1=T"_s, u"A2=NAME"_s, u"A3=first"_s, u"A4=second"_s}));
}

TEST_F(QryToExcel, TheFieldsOwnTagsAndLabelsChooseTheColumns)
{
    // Tag 2 goes to column B, Tag 1 to column A, Tag 0 is skipped; a time field is its text.
    q.FieldByName(u"NAME"_s).Tag = 2;
    q.FieldByName(u"NAME"_s).SetDisplayLabel(u"Name"_s);
    q.FieldByName(u"SHIFT"_s).Tag = 1;
    // No column list is passed, so the fields' own Tag and label decide. The second record has a
    // null SHIFT, which is why A4 is not expected.
    ASSERT_TRUE(QRY_TO_EXCEL(q, File(), u"T"_s, 1, 1));
    EXPECT_EQ(Texts(Read_Sheet(File())), (QStringList{u"A1=T"_s, u"A2=SHIFT"_s, u"A3=18:00:00"_s, u"B2=Name"_s,
                                                      u"B3=first"_s, u"B4=second"_s}));
}

namespace {

class QryToExcelCells : public TIn_C_Locale {
protected:
    TDb_Env env;
};

}  // namespace

TEST_P(QryToExcelCells, EachFieldClassBecomesItsKindOfCell)
{
    env.Exec_Raw(
        "create table XL (ID INTEGER, NAME TEXT, AMOUNT REAL, AT DATETIME, SHIFT TIME);"
        "insert into XL values (7, 'first', 1.5, 45000.75, 0.75);"
        "insert into XL values (8, '', null, null, null);");
    TDRXQVQuery q;
    q.SQL.SetText(u"select ID, NAME, AMOUNT, AT, SHIFT from XL order by ID"_s);
    q.Open();
    const QString file = env.Path(u"cells.xlsx"_s);
    ASSERT_TRUE(QRY_TO_EXCEL(q, file, u"T"_s, 1, 1,
                             {Column(u"ID"_s, 1),
                              Column(u"NAME"_s, 2),
                              Column(u"AMOUNT"_s, 3),
                              Column(u"AT"_s, 4),
                              Column(u"SHIFT"_s, 5, u"Shift"_s, true)}));
    const TSheet sheet = Read_Sheet(file);

    struct Want {
        QString ref;
        QString type;
        QString value;
        QString format;
    };
    // Row 1 holds the title and row 2 the header, so the first record is in row 3. The date-time
    // stays a day number and only its format makes it a date, whereas the time is written as text.
    const Want wants[] = {
        {.ref = u"E2"_s, .type = u"s"_s, .value = u"Shift"_s, .format = u""_s},
        {.ref = u"A3"_s, .type = u"n"_s, .value = u"7"_s, .format = u""_s},
        {.ref = u"B3"_s, .type = u"s"_s, .value = u"first"_s, .format = u""_s},
        {.ref = u"C3"_s, .type = u"n"_s, .value = u"1.5"_s, .format = u""_s},
        {.ref = u"D3"_s, .type = u"n"_s, .value = u"45000.75"_s, .format = u"mm/dd/yyyy hh:mm"_s},
        {.ref = u"E3"_s, .type = u"s"_s, .value = u"18:00:00"_s, .format = u""_s},
        {.ref = u"A4"_s, .type = u"n"_s, .value = u"8"_s, .format = u""_s},
    };
    for (const Want& w : wants) {
        // Checked first, because looking up a missing reference gives an empty cell, and the
        // comparisons below would then hide the real cause.
        ASSERT_TRUE(sheet.contains(w.ref)) << w.ref.toStdString();
        const TCell& cell = sheet[w.ref];
        EXPECT_EQ(cell.type, w.type) << w.ref.toStdString();
        EXPECT_EQ(cell.value, w.value) << w.ref.toStdString();
        EXPECT_EQ(cell.format, w.format) << w.ref.toStdString();
    }
    // nulls and an empty text leave their cells empty
    for (const QString& ref : {u"B4"_s, u"C4"_s, u"D4"_s, u"E4"_s}) EXPECT_FALSE(sheet.contains(ref)) << ref.toStdString();
}

// The expected values are the same under both locales: 1.5 and 45000.75 need a dot in the sheet's
// XML whatever decimal sign the C library uses.
INSTANTIATE_TEST_SUITE_P(Locale, QryToExcelCells, ::testing::Values("C", Comma_Locale), C_Locale_Name);

TEST_F(QryToExcel, ACellThatCannotBeWrittenIsLoggedAndTheExportGoesOn)
{
    // A cell holds at most 32767 characters, so 40000 is refused. The query is reopened afterwards
    // to pick up the changed row.
    env.Exec_Raw(u"update XL set NAME = '"_s + QString(40000, u'x') + u"' where ID = 1"_s);
    q.Close();
    q.Open();
    struct Case {
        const char* what;
        QList<TExcel_Column> columns;
        QStringList want_lines;  // the starts of the error lines
        QStringList want_cells;
    };
    // Rows and columns in the log are those of the sheet, counted from one: the record with ID 1
    // is in row 3, below the title and the header.
    const QString head = u"QRY_TO_EXCEL:"_s + File() + u", error in row= "_s;
    // A sheet has 16384 columns, so 16385 is the first one outside. Both the header AMOUNT and the
    // value 1.5 fail there, giving two lines; the null of the second record is never written and
    // logs nothing. The other columns must still be complete.
    const Case cases[] = {
        {.what = "a text over the cell's limit",
         .columns = {Column(u"ID"_s, 1), Column(u"NAME"_s, 2), Column(u"AMOUNT"_s, 3)},
         .want_lines = {head + u"3, column= 2, value= xxxxxxxxxx"_s},
         .want_cells = {u"A1=T"_s, u"A2=ID"_s, u"A3=1"_s, u"A4=2"_s, u"B2=NAME"_s, u"B4=second"_s, u"C2=AMOUNT"_s,
                        u"C3=1.5"_s}},
        {.what = "a column beyond the sheet",
         .columns = {Column(u"ID"_s, 1), Column(u"AMOUNT"_s, 16385)},
         .want_lines = {head + u"2, column= 16385, value= AMOUNT : "_s, head + u"3, column= 16385, value= 1.5 : "_s},
         .want_cells = {u"A1=T"_s, u"A2=ID"_s, u"A3=1"_s, u"A4=2"_s}},
    };
    for (const Case& c : cases) {
        Reset_Log_State();
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        ASSERT_TRUE(QRY_TO_EXCEL(q, File(), u"T"_s, 1, 1, c.columns)) << c.what;
        const QStringList lines = Lines_With_Code(env.Error_Log(), 200329);
        ASSERT_EQ(lines.size(), c.want_lines.size()) << c.what << "\n" << lines.join(u'\n').left(2000).toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.want_lines[i])) << c.what << "\n" << lines[i].left(200).toStdString();
        EXPECT_EQ(Texts(Read_Sheet(File())), c.want_cells) << c.what;
    }
}

namespace {

// A folder that takes no new file: read-only for a plain user, a small mount for root that
// is made read-only or filled to the last byte once the files that belong there are written.
class TBlocked_Folder {
public:
    explicit TBlocked_Folder(const QString& folder) : path_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        // Permission bits do not stop root, so root gets a file system of its own to block. If the
        // mount fails, mounted_ stays false, and Seal and Fill then return false.
        root_ = ::geteuid() == 0;
        if (root_) mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
    }
    ~TBlocked_Folder()
    {
        // MNT_DETACH takes the mount away even while something in it is still in use. For a plain
        // user the write permission is given back, without which the files inside could not be
        // deleted.
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
        if (!root_) ::chmod(path_.constData(), 0755);
    }
    // A copy would undo the block when it is destroyed, while the first object still relies on it.
    TBlocked_Folder(const TBlocked_Folder&) = delete;
    TBlocked_Folder& operator=(const TBlocked_Folder&) = delete;

    bool Seal()
    {
        if (!root_) return ::chmod(path_.constData(), 0555) == 0;
        // Remounting changes the flags and keeps the contents, so the earlier file is still there
        // to be read.
        return mounted_ && ::mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool Fill()
    {
        // Only the small mount is ever filled, never the disk the folder lies on; without the
        // mount this reports failure.
        if (!mounted_) return false;
        const int fd = ::open((path_ + "/.filler").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray block(4096, 'x');
        // Whole blocks fill the space quickly; single bytes then use up what is left, until a
        // write of even one byte fails.
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
        return true;
    }

private:
    QByteArray path_;
    bool root_ = false;
    bool mounted_ = false;
};

}  // namespace

TEST_F(QryToExcel, AWorkbookThatCannotBeSavedIsAnErrorAndLeavesTheEarlierFile)
{
    // The read-only case comes first because a plain user can run it. The skip below leaves the
    // whole test, so with the order reversed that user would check nothing.
    for (const bool full : {false, true}) {
        const char* what = full ? "full disk" : "read-only folder";
        const QString folder = env.Path(full ? u"full"_s : u"locked"_s);
        TBlocked_Folder blocked(folder);
        const QString file = folder + u"/old.xlsx"_s;
        env.Write_File(QDir(env.Dir()).relativeFilePath(file), "earlier");
        // The earlier file has to be written before this point, since the folder takes no new file
        // afterwards.
        if (!(full ? blocked.Fill() : blocked.Seal())) GTEST_SKIP() << what << ": cannot be made here";
        Reset_Log_State();
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));

        TMessage_Capture msgs;
        EXPECT_FALSE(QRY_TO_EXCEL(q, file, u"T"_s, 1, 1, {Column(u"ID"_s, 1)})) << what;

        EXPECT_EQ(env.Read_File(QDir(env.Dir()).relativeFilePath(file)), "earlier") << what;
        // Hidden is asked for because entryList otherwise passes over names that start with a dot,
        // and a leftover could have one.
        EXPECT_EQ(QDir(folder).entryList({u"*.part"_s}, QDir::Files | QDir::Hidden), QStringList()) << what;
        const QStringList lines = Lines_With_Code(env.Error_Log(), 200329);
        // One failure gives two log lines, in this order and with different beginnings, but only
        // one message.
        ASSERT_EQ(lines.size(), 2) << what << "\n" << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(file + u" QRY_TO_EXCEL error: "_s)) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(u"QRY_TO_EXCEL:"_s + file + u", error : "_s)) << lines[1].toStdString();
        ASSERT_EQ(msgs.lines.size(), 1) << what;
        EXPECT_TRUE(msgs.lines[0].startsWith(u"Error when opening OLE with MsExcel\n"_s)) << msgs.lines[0].toStdString();
    }
}

TEST_F(QryToExcel, AMissingFolderOrAClosedDatasetIsAnError)
{
    struct Case {
        const char* what;
        QString file;
        bool close;
        QString want_error;  // the error text shown after the line break
    };
    // The closed dataset has to come last, as q is not opened again after it.
    const Case cases[] = {
        {.what = "missing folder",
         .file = env.Path(u"nowhere/out.xlsx"_s),
         .close = false,
         .want_error = u"Error creating output xlsx file"_s},
        {.what = "closed dataset", .file = File(), .close = true, .want_error = u""_s},
    };
    for (const Case& c : cases) {
        Reset_Log_State();
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        if (c.close) q.Close();
        TMessage_Capture msgs;
        EXPECT_FALSE(QRY_TO_EXCEL(q, c.file, u"T"_s, 1, 1, {Column(u"ID"_s, 1)})) << c.what;
        EXPECT_EQ(Lines_With_Code(env.Error_Log(), 200329).size(), 2) << c.what;
        ASSERT_EQ(msgs.lines.size(), 1) << c.what;
        EXPECT_TRUE(msgs.lines[0].startsWith(u"Error when opening OLE with MsExcel\n"_s + c.want_error))
            << msgs.lines[0].toStdString();
        // With the closed dataset the folder is writable, so this shows that the failed export
        // leaves no file behind even where it could have made one.
        EXPECT_FALSE(QFile::exists(c.file)) << c.what;
    }
}

TEST_F(QryToExcel, ANewFileReplacesTheEarlierOneWhole)
{
    // The earlier file is given mode 0640, which differs from the 0644 that a new file gets under
    // the common umask. Finding 0640 at the end therefore shows that the replacement took over the
    // old file's permissions.
    env.Write_File(u"out.xlsx"_s, "earlier");
    ::chmod(QFile::encodeName(File()).constData(), 0640);
    ASSERT_TRUE(QRY_TO_EXCEL(q, File(), u"T"_s, 1, 1, {Column(u"ID"_s, 1)}));
    EXPECT_EQ(Texts(Read_Sheet(File())), (QStringList{u"A1=T"_s, u"A2=ID"_s, u"A3=1"_s, u"A4=2"_s}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(File()).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(env.Dir()).entryList({u"*.part"_s}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(QryToExcel, OddNamesAndValuesStillGiveAReadableWorkbook)
{
    // The name gets the characters XML must escape, both kinds of quote, and control character 1,
    // which XML 1.0 does not allow. That is why the text is compared only up to that character.
    // 9e999 is beyond the range of a double, which ends near 1.8e308.
    env.Exec_Raw(u"update XL set NAME = 'a<&>\"'' b' || char(1) || 'c', AMOUNT = 9e999 where ID = 1"_s);
    q.Close();
    q.Open();
    const QString file = env.Path(u"it's \"q\" \u05E9\u05DD.xlsx"_s);
    ASSERT_TRUE(QRY_TO_EXCEL(q, file, u"T"_s, 1, 1, {Column(u"NAME"_s, 1), Column(u"AMOUNT"_s, 2)}));
    const TSheet sheet = Read_Sheet(file);
    ASSERT_TRUE(sheet.contains(u"A3"_s));
    EXPECT_TRUE(sheet[u"A3"_s].value.startsWith(u"a<&>\"' b"_s)) << sheet[u"A3"_s].value.toStdString();
    // A number the sheet cannot hold is no number cell (the workbook would not open).
    const TCell amount = sheet.value(u"B3"_s);
    // A missing B3 gives a default cell with an empty type, so leaving the cell out passes as well
    // as writing a text.
    EXPECT_NE(amount.type, u"n"_s) << amount.value.toStdString();
    EXPECT_FALSE(amount.value.contains(u"inf"_s, Qt::CaseInsensitive) && amount.type.isEmpty());
}
