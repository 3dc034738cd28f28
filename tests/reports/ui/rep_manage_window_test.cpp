/*
 * Runs the report manager window over the demo customers, from adding a definition to exporting,
 * printing and pivoting. Open hands a list of steps to a modal helper and calls Report_Manage; the
 * steps click in the live windows and copy what they see into locals, which are checked after Open
 * returns. Printing goes to a runner that only collects the requested runs, while the export
 * writes a real workbook that is unzipped and read back. HOME points into the test's own
 * directory, so the proposed folder and the written file stay there.
 */
#include "reports/ui/rep_manage_window.h"

#include "reports/manage/rep_manage.h"
#include "reports/ui/frm_decision.h"
#include "app/tour/report_windows.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/util/date_time.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A modal window still open after a while is closed, so a fault cannot hang the test.
class TModal_Guard {
public:
    // The guard must be created before the blocking call, because its timer fires from the modal
    // window's own event loop. Leaving the scope in time destroys the timer, and nothing is
    // reported. After 20 seconds the loop closes nested modal windows from the innermost outwards.
    TModal_Guard()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            ADD_FAILURE() << "a window did not close";
            while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        timer_.start(20000);
    }

private:
    QTimer timer_;
};

// Gets one member of the zip archive by running the unzip program, whose -p option writes the
// content to standard output. A missing program, a timeout or a nonzero exit code gives an empty
// array, so the readers below find no elements and the cell checks fail on missing values.
QByteArray Unzip(const QString& file, const QString& member)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, file, member});
    if (!unzip.waitForFinished() || unzip.exitCode() != 0) return QByteArray();
    return unzip.readAllStandardOutput();
}

// The texts of the first sheet of a workbook by cell reference ("A1"), shared texts resolved.
QMap<QString, QString> Sheet_Texts(const QString& file)
{
    QStringList shared;
    QXmlStreamReader sst(Unzip(file, u"xl/sharedStrings.xml"_s));
    while (!sst.atEnd()) {
        sst.readNext();
        if (sst.isStartElement() && sst.name() == u"si") shared << QString();
        // One shared string may be split into several t elements, as with mixed formatting, so the
        // pieces are appended to the entry its si element opened.
        if (sst.isStartElement() && sst.name() == u"t") shared.last() += sst.readElementText();
    }
    QMap<QString, QString> cells;
    QXmlStreamReader xml(Unzip(file, u"xl/worksheets/sheet1.xml"_s));
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            ref = xml.attributes().value(u"r"_s).toString();
            type = xml.attributes().value(u"t"_s).toString();
            // The cell is entered before its value is read, so a cell without a v element is still
            // in the map, with an empty text.
            cells[ref] = QString();
        } else if (xml.isStartElement() && xml.name() == u"v") {
            const QString v = xml.readElementText();
            // For type "s" the value is an index into the shared texts: 0 gives the first one. An
            // index out of range gives an empty text instead of a failure; other types keep the
            // value as written.
            cells[ref] = type == u"s" ? shared.value(v.toInt()) : v;
        }
    }
    return cells;
}

// Throws on a wrong window type because a reference cannot be null, and the fatal gtest assertions
// work only in functions returning void.
TRep_Manage_Window& Manager_Window(QWidget& w)
{
    auto* window = qobject_cast<TRep_Manage_Window*>(&w);
    if (!window) throw std::runtime_error("not the report manager");
    return *window;
}

void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

void Click_Row(TDBGrid* grid, int row)
{
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // grid itself. Rows count from 0.
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList Column_Texts(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r) texts << model.index(r, column).data().toString();
    return texts;
}

class RepManageWindow : public ::testing::Test {
protected:
    // home_ takes the old HOME in the initializer list, before the body replaces it. HOME must be
    // changed before the window is opened, as the export test expects the Documents folder made
    // here to be proposed.
    RepManageWindow() : home_(qgetenv("HOME"))
    {
        env.Exec_Raw(Demo_Sql());
        qputenv("HOME", env.Dir().toUtf8());
        QDir(env.Dir()).mkpath(u"Documents"_s);
        Put_INI(u"CONCRETE"_s, u"GENERAL_PRINTER"_s, u"DEF"_s);
        Put_INI(u"GENERAL"_s, u"DEFAULT_PRINTER"_s, u"HP_Office"_s);
        Install_Rep_Manage_Window();
        // Print requests land in runs instead of being carried out; the runner captures this, so
        // the destructor has to take it out again.
        Set_Rep_Manage_Runner([this](const TRep_Manage_Run& run) { runs.push_back(run); });
        customers.SQL.SetText(u"select SUPPLIER_CUSTOMER_CODE, NAME from ZU_SUP_CUS"_s);
        customers.Open();
        customers.FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).Tag = 1;
        customers.FieldByName(u"NAME"_s).Tag = 2;
        manager = std::make_unique<Tfrm_rep_Manage>();
    }
    // The manager goes first, while the customers query it was given still exists. The runner,
    // window hook, Rep_New_Mode and HOME outlive the fixture and are put back for the next test.
    ~RepManageWindow() override
    {
        manager.reset();
        Set_Rep_Manage_Runner(nullptr);
        Set_Rep_Manage_Window(nullptr);
        Rep_New_Mode = false;
        qputenv("HOME", home_);
    }

    // Report_Manage("T", 1101) over the customers, the window answered by the steps.
    void Open(std::vector<TModal_Answer::TStep> steps)
    {
        TModal_Guard guard;
        // Guard and steps are set up before Report_Manage, which does not return until the window
        // has been dealt with. Done then tells whether the steps were used up, so a window that
        // never appeared fails the test.
        TModal_Answer answer(std::move(steps));
        manager->Report_Manage(u"T"_s, 1101, &customers, nullptr);
        EXPECT_TRUE(answer.Done());
    }

    TDb_Env env;
    TDRXQVQuery customers;
    std::unique_ptr<Tfrm_rep_Manage> manager;
    std::vector<TRep_Manage_Run> runs;

private:
    QByteArray home_;
};

TEST_F(RepManageWindow, DefinitionsAreAddedExportedPrintedAndPivotedOnTheDemoCustomers)
{
    const TDateTime today = Date();
    // The description typed below, "Sales: North/South", loses its colon and slash in the file
    // name and gains the day: on 5 March 2024 it would be "Sales NorthSouth_2024-03-05.xlsx".
    const QString book_name = u"Sales NorthSouth_"_s + Four_Digit_Year(today) + u'-' + Two_Digit_Month(today) + u'-' +
                              Two_Digit_Day(today) + u".xlsx"_s;
    QStringList listed, after_add;
    int shown_row = 0;
    QString proposed, folder, title;
    bool visible_after_export = true;
    Open({[&](QWidget& w) {
              TRep_Manage_Window& window = Manager_Window(w);
              EXPECT_EQ(window.windowTitle(), u"Report Management for :Customer export"_s);
              listed = Column_Texts(window.DG_SELECT_REP->Model(), 0);
              Click(window.bt_new);
              QTest::keyClicks(window.Edt_Description, u"Sales: North/South"_s);
              Click(window.Bt_add);
              after_add = Column_Texts(window.DG_SELECT_REP->Model(), 0);
              // Adding definition 4 leaves the query on its first record, so the new one has to be
              // selected by a click on row 2, the third row.
              shown_row = window.Manager().QRY_SELECT_REP.RecNo();
              Click_Row(window.DG_SELECT_REP, 2);
              EXPECT_EQ(window.Edt_Description->text(), u"Sales: North/South"_s);
              // This click brings up the file dialog, which the second step answers. The manager
              // window is expected to be hidden once the click returns.
              Click(window.btn_export_excel);
              visible_after_export = window.isVisible();
          },
          [&](QWidget& w) {
              auto* dialog = qobject_cast<QFileDialog*>(&w);
              ASSERT_NE(dialog, nullptr);
              title = dialog->windowTitle();
              folder = dialog->directory().absolutePath();
              proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
              // QFileDialog declares accept as protected, while QDialog has it public. The call is
              // virtual, so the file dialog's own version still runs.
              static_cast<QDialog*>(dialog)->accept();  // the file dialog's own checks
          }});
    EXPECT_EQ(listed, (QStringList{u"1"_s, u"3"_s}));
    EXPECT_EQ(after_add, (QStringList{u"1"_s, u"3"_s, u"4"_s}));
    EXPECT_EQ(shown_row, 1);
    EXPECT_EQ(Sql_Value(u"select REP_DESC from ZU_REP_DEF where REP_TYPE = 'T' and REP_OBJ_NO = 1101 and REP_NO = 4"_s)
                  .toString(),
              u"Sales: North/South"_s);
    EXPECT_EQ(title, u"Save Excel File"_s);
    EXPECT_EQ(folder, QDir(env.Path(u"Documents"_s)).absolutePath());
    EXPECT_EQ(proposed, book_name);
    EXPECT_FALSE(visible_after_export);

    // The loop picks out row 1 by the last two characters of the reference: "A1" has a letter
    // before the 1 and is checked, "A11" has a digit there and is skipped.
    const QMap<QString, QString> cells = Sheet_Texts(env.Path(u"Documents/"_s + book_name));
    // Row 1 holds the range description, empty without a range marker: no text in the row.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.key().endsWith(u'1') && !it.key().at(it.key().size() - 2).isDigit())
            EXPECT_EQ(it.value(), QString()) << it.key().toStdString();
    EXPECT_EQ(cells.value(u"A2"_s), u"SUPPLIER_CUSTOMER_CODE"_s);
    EXPECT_EQ(cells.value(u"B2"_s), u"NAME"_s);
    EXPECT_EQ(cells.value(u"A3"_s), u"100"_s);
    EXPECT_EQ(cells.value(u"B3"_s), u"Demo Builders"_s);

    // Opened again: "Print" runs the first definition on the printer of the output name.
    QString dest;
    Open({[&](QWidget& w) {
        TRep_Manage_Window& window = Manager_Window(w);
        dest = window.Edt_dest->text();
        Click(window.bt_print);
        Click(window.Bt_Exit);
    }});
    // The name comes from the DEFAULT_PRINTER setting that the fixture wrote.
    EXPECT_EQ(dest, u"HP_Office"_s);
    // Fatal on purpose, as the lines below index runs[0].
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Mode, 2);
    EXPECT_EQ(runs[0].Copies, 1);
    // The name is made up of the type, object number and definition number: T, 1101 and 1.
    EXPECT_EQ(runs[0].Rep_Name, u"ZU_T_1101_1"_s);
    EXPECT_EQ(runs[0].Rep_No, 1);
    EXPECT_EQ(runs[0].Output_Name, u"HP_Office"_s);
    EXPECT_EQ(runs[0].Qry, &customers);
    EXPECT_FALSE(runs[0].By_Sql_Text);

    // "Decision", "Activate": the customers counted by code, and the total.
    QStringList counts, keys;
    Open({[&](QWidget& w) {
              TRep_Manage_Window& window = Manager_Window(w);
              Click(window.Bt_Descicion);
              Click(window.Bt_Exit);
          },
          [&](QWidget& w) {
              auto* decision = qobject_cast<TFrm_Decision*>(&w);
              ASSERT_NE(decision, nullptr);
              Click(decision->Btn_Activate);
              keys = Column_Texts(*decision->DecisionGrid1->model(), 0);
              counts = Column_Texts(*decision->DecisionGrid1->model(), 1);
              decision->close();
          }});
    const int customers_count = Sql_Value(u"select count(*) from ZU_SUP_CUS"_s).toInt();
    // There is one row for each customer code plus the total row. Every code occurs once, so the
    // first count is 1 and the last equals the number of customers.
    ASSERT_EQ(counts.size(), customers_count + 1);
    EXPECT_EQ(keys.last(), u"Total"_s);
    EXPECT_EQ(keys.first(), u"100"_s);
    EXPECT_EQ(counts.first(), u"1"_s);
    EXPECT_EQ(counts.last(), QString::number(customers_count));
}

TEST_F(RepManageWindow, TheWindowShowsTheButtonsStatesTheStatusPictureAndTheGroup)
{
    QString group_label, picture_empty, picture_file;
    // print_enabled and excel_hidden start opposite to what is expected, so they fail if the step
    // never runs.
    bool design_enabled = true, print_enabled = false, excel_hidden = false;
    QString add_caption;
    Open({[&](QWidget& w) {
        TRep_Manage_Window& window = Manager_Window(w);
        // Definition 3 of group 7, which needs no group with no user logged in.
        Click_Row(window.DG_SELECT_REP, 1);
        group_label = window.Lb_Select_GRoup->text();
        design_enabled = window.bt_design->isEnabled();
        print_enabled = window.bt_print->isEnabled();
        excel_hidden = !window.Pb_Excel->isVisible();
        picture_empty = window.Img_Excel_Status->property("Picture").toString();
        // Typing a path is enough to switch the status picture; no button is pressed between the
        // two readings.
        QTest::keyClicks(window.Edt_Excel_File_Path, u"C:\\out\\sales.xlsx"_s);
        picture_file = window.Img_Excel_Status->property("Picture").toString();
        Click(window.bt_new);
        add_caption = window.Bt_add->text();
        Click(window.Bt_Exit);
    }});
    EXPECT_EQ(group_label, u"Credit managers"_s);
    EXPECT_TRUE(design_enabled);
    EXPECT_TRUE(print_enabled);
    EXPECT_TRUE(excel_hidden);
    EXPECT_EQ(picture_empty, u"Img_Enabled_False"_s);
    EXPECT_EQ(picture_file, u"Img_Green_Light"_s);
    EXPECT_EQ(add_caption, u"Add"_s);
}

TEST_F(RepManageWindow, ARebuiltDataModuleClosesTheOpenWindow)
{
    bool visible = true;
    Open({[&](QWidget& w) {
        // The manager is destroyed from inside its own Report_Manage call, which is still on the
        // stack and must not use its members afterwards. The window has to be closed but not yet
        // deleted, because w is read on the next line. The destructor's later reset then finds
        // nothing to free.
        manager.reset();
        visible = w.isVisible();
    }});
    EXPECT_FALSE(visible);
}

TEST_F(RepManageWindow, TheTourWindowShowsTheCustomersDefinitions)
{
    // This window is shown without a modal loop and belongs to the test, so it needs neither steps
    // nor a guard; pending events are processed by hand.
    const std::unique_ptr<QWidget> window = Make_Rep_Manage_Demo_Window();
    window->show();
    QCoreApplication::processEvents();
    auto& manage = Manager_Window(*window);
    EXPECT_EQ(Column_Texts(manage.DG_SELECT_REP->Model(), 1),
              (QStringList{u"Customer list"_s, u"Customer credit review"_s}));
    ASSERT_NE(manage.Manager().Rep_Qry, nullptr);
    EXPECT_EQ(manage.Manager().Rep_Qry->FieldByName(u"NAME"_s).Tag, 2);
}

}  // namespace
