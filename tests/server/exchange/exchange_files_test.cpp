/*
 * Checks how exchange file names are read and how files travel from the staging folder to the
 * plants' XMT folders. The fixture builds a dispatcher table, a list of communicating plants and a
 * folder tree in a temporary environment, and puts a recording stub in place of the XML export. A
 * routing test stages a file or lets the stub write one, calls a send function, then looks at
 * which plants hold the file and what is left in staging. Code table caches, the export hook and
 * the remembered folder looks outlive a single test, so they are reset around their use.
 */
#include "server/exchange/exchange_files.h"

#include "server/exchange/transfer_calls.h"
#include "server/host/wolk_main.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// ---- names ----

struct TName_Case {
    const char* name;
    char kind;
    // The keys fill from the right: one number lands in k3, two in k2 and k3, and the keys in
    // front that are not given read 0. S123 gives 0, 0, 123 and O12_345 gives 0, 12, 345.
    int k1, k2, k3, station;
};

TEST(ExchangeFileName, ParsesKindKeysAndStation)
{
    // In the last case the kind is S, "q1" is no number and reads 0, 2 keeps its place as k2, "y"
    // reads 0, and the part after "#" gives station 4.
    const TName_Case cases[] = {
        {.name = "S123.XML", .kind = 'S', .k1 = 0, .k2 = 0, .k3 = 123, .station = 0},
        {.name = "O12_345.XML", .kind = 'O', .k1 = 0, .k2 = 12, .k3 = 345, .station = 0},
        {.name = "D1_2_3.XML", .kind = 'D', .k1 = 1, .k2 = 2, .k3 = 3, .station = 0},
        {.name = "R77_45000_12345#3.XML", .kind = 'R', .k1 = 77, .k2 = 45000, .k3 = 12345, .station = 3},
        {.name = "A.XML", .kind = 'A', .k1 = 0, .k2 = 0, .k3 = 0, .station = 0},
        // "#" first: no station, the whole base is kind and keys
        {.name = "#12.XML", .kind = '#', .k1 = 0, .k2 = 0, .k3 = 12, .station = 0},
        // keys and station that are not numbers read 0, the others keep their value
        {.name = "OAB_7.XML", .kind = 'O', .k1 = 0, .k2 = 0, .k3 = 7, .station = 0},
        {.name = "S12#X.XML", .kind = 'S', .k1 = 0, .k2 = 0, .k3 = 12, .station = 0},
        {.name = "Sq1_2_y#4.XML", .kind = 'S', .k1 = 0, .k2 = 2, .k3 = 0, .station = 4},
    };
    for (const TName_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Started at -1 so that a value the parser does not set cannot pass for a 0 it was meant
        // to write.
        int k1 = -1, k2 = -1, k3 = -1, station = -1;
        EXPECT_EQ(Parse_Exchange_File_Name(c.name, k1, k2, k3, station), QChar(c.kind));
        EXPECT_EQ(k1, c.k1);
        EXPECT_EQ(k2, c.k2);
        EXPECT_EQ(k3, c.k3);
        EXPECT_EQ(station, c.station);
    }
}

// The shortest name that parses is a kind letter with its extension, such as A.XML with five
// characters. ".XML" has four and no kind left, so it is turned down like the others.
TEST(ExchangeFileName, ShortNamesGiveQuestionMarkAndLeaveTheKeys)
{
    for (const char* name : {"AB", "ABC", ".XML", ""}) {
        SCOPED_TRACE(name);
        // Four different start values show that none of them is written or swapped when the name
        // is turned down.
        int k1 = -1, k2 = -2, k3 = -3, station = -4;
        EXPECT_EQ(Parse_Exchange_File_Name(name, k1, k2, k3, station), QChar('?'));
        EXPECT_EQ(std::vector<int>({k1, k2, k3, station}), std::vector<int>({-1, -2, -3, -4}));
    }
}

// Only the ASCII letters fold: a letter that upper-cases to one of them is another kind.
TEST(ExchangeFileName, KindLetterFoldsAsciiOnly)
{
    // Unicode upper-casing turns the long s into S and the dotless i into I. A kind lookup built
    // on it would take a long s for a ticket, where Table_Data is expected.
    const struct {
        char16_t letter;
        Exchange_File_Kind kind;
    } cases[] = {
        {.letter = u's', .kind = Exchange_File_Kind::Ticket},
        {.letter = u'\u0131', .kind = Exchange_File_Kind::Table_Data},  // dotless i
        {.letter = u'\u017F', .kind = Exchange_File_Kind::Table_Data},  // long s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.letter));
        EXPECT_EQ(Exchange_Kind_Of(QChar(c.letter)), c.kind);
    }
}

// A plant is listed as "@3#", with both marks. They keep 3 from being found inside 13 or 31, and
// an entry without its closing "#" does not count. "*" takes in every plant, an empty list none.
TEST(ExchangeFileName, SitePlantsListMembership)
{
    struct TCase {
        const char* list;
        int plant;
        bool member;
    };
    const TCase cases[] = {
        {.list = "*", .plant = 3, .member = true},
        {.list = "@1#@3#", .plant = 3, .member = true},
        {.list = "@13#@31#", .plant = 3, .member = false},
        {.list = "@3", .plant = 3, .member = false},
        {.list = "", .plant = 3, .member = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(Plants_List_Has_Plant(c.list, c.plant), c.member);
    }
}

// ---- folders and sending ----

void Insert_Destination(int line, const QString& description, int plant, int master, int zone)
{
    TDRXQVQuery q;
    q.SQL.SetText("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3208, :L, :D, :X)");
    q.ParamByName("L").SetAsInteger(line);
    q.ParamByName("D").SetAsString(description);
    // The start positions 1, 5 and 9 are those of PLANT, MASTER_DISPATCHER and ZONE in the field
    // definitions that SetUp inserts. The two have to be changed together, or the fields are read
    // from the wrong place.
    q.ParamByName("X").SetAsStringAscii(
        Pack({{1, QString::number(plant)}, {5, QString::number(master)}, {9, QString::number(zone)}}));
    q.ExecSQL();
}

// The arguments of one call to the export stub, kept so that a test can check what was asked for
// and how often.
struct TExport_Call {
    int definition;
    QStringList params;
    QString folder;
    QString file_name;
};

class ExchangeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Code tables cached by an earlier test would hide the rows inserted below.
        Reset_Code_Table_Caches();
        env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3208, 'TRAN TABLE', 70);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (70, 1, 'PLANT', 1, 1, 4), (70, 2, 'MASTER_DISPATCHER', 1, 5, 4), (70, 3, 'ZONE', 1, 9, 4);
)");
        Insert_Destination(10, "A master", 1, 10, 0);  // a master: its own line is a son
        Insert_Destination(11, "B son", 2, 10, 0);
        Insert_Destination(12, "C son off line", 3, 10, 0);  // plant 3 does not communicate
        Insert_Destination(13, "D son no plant", 0, 10, 0);
        Insert_Destination(20, "E other master", 4, 20, 0);

        // Comm_Dir as the INI gives it: a Windows path.
        comm = Mk("comm");
        main.Comm_Dir = "C:" + QString(comm).replace('/', '\\');
        // Plants 1 and 4 are in zone 5, plant 2 in zone 6. The table lines all carry zone 0, so
        // the zone test can only find its plants through this list.
        for (const auto& [plant, zone] : std::vector<std::pair<int, int>>{{1, 5}, {2, 6}, {4, 5}}) {
            Mk("comm/P" + QString::number(plant) + "/XMT");
            auto p = std::make_unique<TObj_Plant>();
            p->plant = plant;
            p->Zone = zone;
            // The list is keyed by the plant number as text and takes over ownership of the
            // object.
            main.Lst_Comm_Plants.Add(QString::number(plant), std::move(p));
        }
        Mk("comm/P3/XMT");  // on disk, but not in the list
        Mk("comm/Temp");

        // The stub writes a real file, because the send functions copy it afterwards, and reports
        // success only if something was written. It joins folder and name as they are, so the
        // folder has to end in a slash.
        Set_Export_Xml_By_Def([this](int def, const QStringList& params, const QString& folder, const QString& name) {
            exports.push_back({def, params, folder, name});
            QFile f(folder + name);
            return f.open(QIODevice::WriteOnly) && f.write("<ORDER/>") > 0;
        });
    }
    void TearDown() override
    {
        // The stub holds a pointer to this fixture and must not stay installed after the fixture
        // is gone.
        Set_Export_Xml_By_Def(nullptr);
        Reset_Code_Table_Caches();
    }

    QString Mk(const QString& rel) const
    {
        QDir().mkpath(env.Path(rel));
        return env.Path(rel);
    }
    // Puts a file where the send functions look for it, for those that send a ready file and do
    // not export one.
    void Stage(const QString& name, const QByteArray& content = "<X/>") const
    {
        env.Write_File("comm/Temp/" + name, content);
    }
    // Plants (of 1..4) whose XMT folder holds the file.
    std::vector<int> Receivers(const QString& name) const
    {
        std::vector<int> out;
        // The name is looked up in exactly this spelling: on a file system that tells case apart,
        // s123.xml does not count as S123.XML. Plant 3 is looked at too, so a file sent there by
        // mistake is seen.
        for (int p = 1; p <= 4; ++p)
            if (QFile::exists(env.Path("comm/P" + QString::number(p) + "/XMT/" + name))) out.push_back(p);
        return out;
    }
    QStringList Staged() const { return QDir(env.Path("comm/Temp")).entryList(QDir::Files); }

    // Declared first, so it is set up before the objects below and destroyed after them.
    TDb_Env env;
    TMessage_Capture messages;
    TFrm_Wolk_Main main;
    QString comm;
    std::vector<TExport_Call> exports;
};

TEST_F(ExchangeFiles, FoldersMatchTheDiskWithoutRegardToCase)
{
    // Made in lower case on purpose: the functions ask for P5, XMT and RCV, and a lookup by exact
    // spelling would miss these folders.
    Mk("comm/p5/xmt");
    Mk("comm/Xmt");
    Mk("comm/rcv");
    // The results have lost the drive mark, use forward slashes and end in one, so a file name can
    // be added directly.
    EXPECT_EQ(Staging_Folder(main.Comm_Dir), comm + "/Temp/");
    EXPECT_EQ(Plant_Folder(main.Comm_Dir, 5), comm + "/p5/");
    EXPECT_EQ(Plant_Xmt_Folder(main.Comm_Dir, 5), comm + "/p5/xmt/");
    EXPECT_EQ(Broadcast_Folder(main.Comm_Dir), comm + "/Xmt/");
    EXPECT_EQ(Head_Office_Rcv_Folder(main.Comm_Dir), comm + "/rcv/");
    // missing parts keep the spelling given
    EXPECT_EQ(Plant_Rcv_Folder(main.Comm_Dir, 5), comm + "/p5/RCV/");
    EXPECT_EQ(Plant_Trc_Folder(main.Comm_Dir, 7), comm + "/P7/TRC/");
}

// "\temp\" and "\Temp\" are the one "Temp" folder on disk; a target already there under
// another spelling is replaced, not doubled, and no temporary file is left behind.
TEST_F(ExchangeFiles, SendUsesTheOnDiskNamesAndReplacesTheTargetWhole)
{
    // The target exists in lower case with other content. A plain copy would leave two files side
    // by side.
    env.Write_File("comm/P1/XMT/s123.xml", "old");
    Stage("S123.XML", "<NEW/>");

    ASSERT_TRUE(Send_File_To_Plant(main, "S123.XML", "Ticket", 1));

    // The one file keeps the spelling it had on disk and takes the new content.
    EXPECT_EQ(QDir(env.Path("comm/P1/XMT")).entryList(QDir::Files), QStringList{"s123.xml"});
    EXPECT_EQ(env.Read_File("comm/P1/XMT/s123.xml"), "<NEW/>");
    EXPECT_EQ(Staged(), QStringList{"S123.XML"});  // the caller deletes it
    ASSERT_FALSE(main.lbx_console.Items().isEmpty());
    EXPECT_TRUE(main.lbx_console.Items().last().endsWith(":Ticket S123.XMLsent to plant:1"))
        << main.lbx_console.Items().last().toStdString();

    // Master 20 has one son, plant 4. Plant 1 does not show among the receivers because its copy
    // is still spelled s123.xml.
    EXPECT_TRUE(Send_data_To_Sons(main, 20, "S123.XML"));  // deletes from "\Temp\"
    EXPECT_EQ(Receivers("S123.XML"), std::vector<int>({4}));
    EXPECT_EQ(Staged(), QStringList());
}

struct TRoute_Case {
    const char* name;
    const char* staged;  // file put into the staging folder first, if any
    std::function<bool(TFrm_Wolk_Main&)> run;
    const char* file;
    std::vector<int> plants;  // plants that receive the file
    // 1 where the function creates the order file itself, 0 where it sends a file that was staged
    // before or has nobody to send to.
    int exports;
    // The zone function leaves its staged file in place, the other functions delete theirs after a
    // full delivery.
    bool staged_left;
};

TEST_F(ExchangeFiles, RoutesOverTheDispatcherTable)
{
    const std::vector<TRoute_Case> cases = {
        {.name = "master's order to every son's plant, its own line too",
         .staged = nullptr,
         .run = [](TFrm_Wolk_Main& m) { return Send_Orders_To_Sons(m, 10, 7, 345, 99); },
         .file = "O7_345.XML", .plants = {1, 2}, .exports = 1, .staged_left = false},
        {.name = "dispatcher without sons creates no file",
         .staged = nullptr,
         .run = [](TFrm_Wolk_Main& m) { return Send_Orders_To_Sons(m, 11, 7, 345, 99); },
         .file = "O7_345.XML", .plants = {}, .exports = 0, .staged_left = false},
        {.name = "brothers without the dispatcher",
         .staged = nullptr,
         .run = [](TFrm_Wolk_Main& m) { return Send_orders_To_Brothers(m, 11, 7, 345, 99, false); },
         .file = "O7_345.XML", .plants = {1}, .exports = 1, .staged_left = false},
        {.name = "brothers with the dispatcher",
         .staged = nullptr,
         .run = [](TFrm_Wolk_Main& m) { return Send_orders_To_Brothers(m, 11, 7, 345, 99, true); },
         .file = "O7_345.XML", .plants = {1, 2}, .exports = 1, .staged_left = false},
        {.name = "sons but the excluded one",
         .staged = "W5_1.XML",
         .run = [](TFrm_Wolk_Main& m) { return Send_Xml_To_Sons(m, 10, 11, "W5_1.XML"); },
         .file = "W5_1.XML", .plants = {1}, .exports = 0, .staged_left = false},
        {.name = "data to the brothers without the dispatcher",
         .staged = "X1.XML",
         .run = [](TFrm_Wolk_Main& m) { return Send_data_To_Brothers(m, 11, false, "X1.XML"); },
         .file = "X1.XML", .plants = {1}, .exports = 0, .staged_left = false},
        {.name = "zone 5, the staged file stays",
         .staged = "Z1.XML",
         .run = [](TFrm_Wolk_Main& m) { return Send_Xml_To_Zone(m, 5, "Z1.XML"); },
         .file = "Z1.XML", .plants = {1, 4}, .exports = 0, .staged_left = true},
    };
    for (const TRoute_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases use the same file name, so a copy left by one would count as delivered in
        // the next.
        for (int p = 1; p <= 4; ++p) Delete_From(env.Path("comm/P" + QString::number(p) + "/XMT"));
        Delete_From(env.Path("comm/Temp"));
        exports.clear();
        if (c.staged) Stage(c.staged);

        EXPECT_TRUE(c.run(main));

        EXPECT_EQ(Receivers(c.file), c.plants);
        // An assertion that stops the test, since the lines below read the first export.
        ASSERT_EQ(static_cast<int>(exports.size()), c.exports);
        if (c.exports) {
            EXPECT_EQ(exports[0].definition, 99);
            EXPECT_EQ(exports[0].params, QStringList({"7", "345"}));
            EXPECT_EQ(exports[0].folder, comm + "/Temp/");
        }
        EXPECT_EQ(Staged(), c.staged_left ? QStringList{c.file} : QStringList());
        // Passing over plant 3, which does not communicate, and the line without a plant is normal
        // and must not be reported.
        EXPECT_EQ(env.Error_Log(), QStringList());
    }
}

// A plant whose outgoing folder cannot take the file is reported, and the staged file stays for
// a later look; the other plants still get theirs.
TEST_F(ExchangeFiles, FailedCopyKeepsTheStagedFileAndIsReported)
{
    // Plant 2 stays in the plant list, so the copy is tried and fails. The send functions must not
    // create the missing folder, or the file would arrive.
    QDir(env.Path("comm/P2/XMT")).removeRecursively();
    struct TCase {
        const char* name;
        std::function<bool(TFrm_Wolk_Main&)> run;
        const char* file;
    };
    const std::vector<TCase> cases = {
        {.name = "order", .run = [](TFrm_Wolk_Main& m) { return Send_Orders_To_Sons(m, 10, 7, 345, 99); },
         .file = "O7_345.XML"},
        {.name = "sons", .run = [this](TFrm_Wolk_Main& m) {
             Stage("W5_1.XML");
             return Send_Xml_To_Sons(m, 10, 0, "W5_1.XML");
         }, .file = "W5_1.XML"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int errors_before = env.Error_Log().size();

        EXPECT_FALSE(c.run(main));

        EXPECT_EQ(Receivers(c.file), std::vector<int>({1}));
        // The file kept by the first case is still there in the second, so this asks for the one
        // name and not for the whole list.
        EXPECT_TRUE(Staged().contains(c.file));
        const QString errors = env.Error_Log().mid(errors_before).join('\n');
        // The error has to name the full target, so that the plant that missed the file can be
        // told from the log.
        EXPECT_TRUE(errors.contains("P2/XMT/" + QString(c.file))) << errors.toStdString();
        EXPECT_TRUE(errors.contains("Staged file kept")) << errors.toStdString();
    }
}

// Without its exchange folder an order export makes no folders of its own (an unset
// COMM_DIR would put "temp" at the file-system root): nothing is written, and it is reported.
TEST_F(ExchangeFiles, OrderExportNeedsAnExistingCommDir)
{
    // Once a folder that does not exist, once no folder at all.
    for (const QString& comm_dir : {"C:" + QString(env.Path("gone")).replace('/', '\\'), QString()}) {
        SCOPED_TRACE(comm_dir.toStdString());
        main.Comm_Dir = comm_dir;
        exports.clear();
        const int errors_before = env.Error_Log().size();

        EXPECT_FALSE(Send_Orders_To_Sons(main, 10, 7, 345, 99));
        EXPECT_FALSE(Send_orders_To_Brothers(main, 11, 7, 345, 99, true));

        EXPECT_TRUE(exports.empty());
        EXPECT_FALSE(QFileInfo::exists(env.Path("gone")));
        // One error line for each of the two calls.
        EXPECT_EQ(env.Error_Log().size(), errors_before + 2);
    }
}

TEST_F(ExchangeFiles, NamesThatAreNotPlainAreRefused)
{
    // Seen from the staging folder, "../keep.XML" is an existing file. The refusal must therefore
    // come from the name and not from a source that is missing.
    env.Write_File("comm/keep.XML", "<KEEP/>");
    env.Write_File("comm/Temp/x.XML", "<X/>");
    for (const char* name : {"../keep.XML", "..\\keep.XML", "C:keep.XML", "..", ""}) {
        SCOPED_TRACE(name);
        const int errors_before = env.Error_Log().size();
        EXPECT_FALSE(Send_File_To_Plant(main, name, "File", 1));
        // This function deletes its staged file after sending, so accepting such a name could also
        // remove a file outside the staging folder.
        EXPECT_FALSE(Send_Xml_To_Sons(main, 10, 0, name));
        EXPECT_GT(env.Error_Log().size(), errors_before);
    }
    EXPECT_TRUE(QFile::exists(env.Path("comm/keep.XML")));
    EXPECT_EQ(QDir(env.Path("comm/P1/XMT")).entryList(QDir::Files), QStringList());
    // From XMT, "../keep.XML" would land one folder up, in P1 itself, so both folders have to be
    // empty.
    EXPECT_EQ(QDir(env.Path("comm/P1")).entryList(QDir::Files), QStringList());
}

// Both folders are given in another spelling than on disk. Copying replaces A.XML under its old
// name and adds B.TXT; the subfolder is neither copied nor deleted.
TEST_F(ExchangeFiles, CopyFromToAndDeleteFromWorkOnEveryFile)
{
    env.Write_File("src/a.xml", "new a");
    env.Write_File("src/B.TXT", "b");
    Mk("src/sub");
    env.Write_File("dst/A.XML", "old a");

    EXPECT_TRUE(Copy_From_To(env.Path("SRC"), env.Path("Dst")));
    EXPECT_EQ(QDir(env.Path("dst")).entryList(QDir::Files, QDir::Name), QStringList({"A.XML", "B.TXT"}));
    EXPECT_EQ(env.Read_File("dst/A.XML"), "new a");

    EXPECT_TRUE(Delete_From(env.Path("Src")));
    // Lists folders along with files, to show that only the files were removed.
    EXPECT_EQ(QDir(env.Path("src")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"sub"});
}

// An empty folder text (or a bare drive mark) names no folder, not the file-system root.
TEST_F(ExchangeFiles, CopyFromToRefusesAFolderThatIsNotNamed)
{
    // An unusual name, because the check below looks for it at the file-system root, where a
    // common name might exist already.
    env.Write_File("src/qv_copy_probe.xml", "a");
    Mk("dst");
    for (const auto& [from, to] : std::vector<std::pair<QString, QString>>{
             {env.Path("src"), ""}, {env.Path("src"), "C:"}, {"", env.Path("dst")}}) {
        SCOPED_TRACE((from + " -> " + to).toStdString());
        const int errors_before = env.Error_Log().size();
        // Stops at the first pair that is accepted, before another copy with an unnamed folder is
        // tried.
        ASSERT_FALSE(Copy_From_To(from, to));
        EXPECT_EQ(env.Error_Log().size(), errors_before + 1);
    }
    EXPECT_FALSE(QFileInfo::exists("/qv_copy_probe.xml"));
    EXPECT_TRUE(QDir(env.Path("dst")).isEmpty());
}


// ---- received folders listed empty ----

// An empty folder is listed again whenever a stat could show a change since its empty listing;
// it is left unlisted only when its times, inode and age say nothing can have come in.
TEST(EmptyFolderLooks, ListedAgainWheneverTheFolderMayHaveChanged)
{
    struct TCase {
        const char* name;
        bool old_times;  // the folder's times lie a minute back before the listing
        // What the caller reports about its listing. It need not match the disk: the case with
        // false uses a folder that is in fact empty.
        bool listed_empty = true;
        // What happens to the folder after its listing was noted and before the second look, whose
        // result is compared with want.
        std::function<void(const QString& folder)> between;
        TFolder_Look want;
    };
    // Sets the access and modification times. The change time cannot be set this way: the system
    // moves it to the moment of the call. The folder unchanged since long therefore has a fresh
    // change time and still counts as old, so its age is taken from the modification time.
    const auto set_back = [](const QString& path, const timespec& t) {
        const timespec times[2] = {t, t};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    // Creates an empty file, closed again on return. The folder text has to end in a slash.
    const auto drop = [](const QString& folder, const char* name) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const TCase cases[] = {
        {.name = "unchanged since long", .old_times = true, .between = [](const QString&) {},
         .want = TFolder_Look::Still_Empty},
        // The folder changed in the second of its listing: a file of the same tick is not seen.
        {.name = "changed just before the listing", .old_times = false, .between = [](const QString&) {},
         .want = TFolder_Look::To_List},
        {.name = "file dropped", .old_times = true, .between = [&](const QString& f) { drop(f, "S1.XML"); },
         .want = TFolder_Look::To_List},
        // The modification time put back as it was: the change time still tells.
        {.name = "file dropped, folder time put back",
         .old_times = true,
         .between =
             [&](const QString& f) {
                 // Read before the drop, because creating the file moves the folder's modification
                 // time.
                 struct stat before {};
                 ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &before), 0);
                 drop(f, "S2.XML");
                 set_back(f, before.st_mtim);
             },
         .want = TFolder_Look::To_List},
        {.name = "file renamed in from beside",
         .old_times = true,
         .between =
             [&](const QString& f) {
                 // Made in the parent first, so that the folder changes only through the rename.
                 drop(f + "../", "S3.XML");
                 ASSERT_TRUE(QFile::rename(f + "../S3.XML", f + "S3.XML"));
             },
         .want = TFolder_Look::To_List},
        {.name = "folder replaced",
         .old_times = true,
         .between =
             [&](const QString& f) {
                 // The path is the same afterwards, but it names a new folder with new times.
                 ASSERT_TRUE(QDir(f).removeRecursively());
                 ASSERT_TRUE(QDir().mkpath(f));
             },
         .want = TFolder_Look::To_List},
        // A folder that held a file is listed at every look, also once the file is gone.
        {.name = "listed with a file", .old_times = true, .listed_empty = false, .between = [](const QString&) {},
         .want = TFolder_Look::To_List},
        {.name = "folder removed", .old_times = true,
         .between = [&](const QString& f) { ASSERT_TRUE(QDir(f).removeRecursively()); },
         .want = TFolder_Look::Missing},
    };
    // By a look of its own, and by the one a plant's received folder comes with.
    for (const bool plant_folder : {false, true})
        for (const TCase& c : cases) {
            // New folders and no remembered looks for each case, so no note from an earlier case
            // can decide this one.
            TTemp_Env env;
            Forget_Folder_Looks();
            const QString comm_dir = "C:" + QString(env.Path("comm")).replace('/', '\\');
            const QString folder = env.Path(plant_folder ? "comm/P4/RCV" : "RCV") + '/';
            // Both ways of looking must give the same answer. For the plant's folder the path is
            // checked too: the note below is made under this text, and a look under another
            // spelling would not find it.
            const auto look = [&] {
                if (!plant_folder) return Look_At_Folder(folder);
                TFolder_Look l = TFolder_Look::Missing;
                EXPECT_EQ(Plant_Rcv_Folder(comm_dir, 4, l), folder) << c.name;
                return l;
            };
            ASSERT_TRUE(QDir().mkpath(folder));
            // The wall clock, as the folder's times are kept in it.
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            if (c.old_times) set_back(folder, timespec{now.tv_sec - 60, 0});
            // With no listing noted yet, even an empty folder has to be listed.
            ASSERT_EQ(look(), TFolder_Look::To_List) << c.name;
            Note_Folder_Listed(folder, c.listed_empty);
            c.between(folder);
            EXPECT_EQ(look(), c.want) << c.name << (plant_folder ? " (plant folder)" : "");
        }
    // Leaves no notes behind for tests that run later in the same process.
    Forget_Folder_Looks();
}

}  // namespace
