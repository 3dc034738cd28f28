/*
 * Exercises the grid event handlers against a real query: cell and panel colours, sorting by title
 * clicks, the Ctrl+D way into the table designer, and renaming a column in design. The fixture
 * links a grid, its query and a table object through one tag, and the object's colour rules lead
 * to lines of code table 3240. Tests call the handlers directly or let the grid model or a grabbed
 * image trigger the drawing, then compare colours, row order, titles and captured messages. The
 * user, the UI port, the designer factory and the message mode are shared by the whole process, so
 * TearDown puts them back.
 */
#include "dictionary/ui/grid_drawing.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/grid_colours.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/runtime/user_rights.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/tables_error.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Object_Tag = 41;
// The low byte is red: 0x00204080 reads as red 0x80, green 0x40, blue 0x20, which is the
// QColor(0x80, 0x40, 0x20) expected further down.
constexpr int Line5_Color = 0x00204080;

// The demo database with rows of their own coloured by status through code table 3240 (a line
// 5 added), an engine with its handlers, and the table object of the rows under tag 41.
class GridDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        // The colour goes into DATA as decimal text, 2113664. The last value of the ZUTBLDEF row,
        // 4, is the design group that the Ctrl+D cases test users against.
        env.Exec_Raw(u"create table PAINT_ROWS (ID INTEGER PRIMARY KEY, NAME TEXT, STATUS INTEGER);"
                     "insert into PAINT_ROWS values (1, 'Beton', 9), (2, 'Alpha', 4), (3, 'Crane', 0);"
                     "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3240, 5, 'Five', '%1');"
                     "insert into ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, TBD_DESIGN_GRP)"
                     " values (7001, 'PAINT_ROWS', 'DB TABLE', 2, 4)"_s.arg(Line5_Color));
        // The lines just inserted must be read from this database, not answered from code tables
        // cached earlier.
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        ASSERT_NE(Attach_Ctrl_Handlers(*engine), nullptr);
        // Messages from building the engine are dropped, so that tests can count their own from
        // zero.
        messages.lines.clear();

        q.Tag = Object_Tag;
        q.SQL.SetText(u"select * from PAINT_ROWS order by ID"_s);
        // Neither calculated field is a column of PAINT_ROWS, so an ORDER BY on them fails in the
        // database. SELECT_NAME can still be sorted through NAME, while CALC_TOTAL has no stored
        // field to fall back on.
        q.Add_Calculated_Field(u"SELECT_NAME"_s, TField_Class::Text, 20);
        q.Add_Calculated_Field(u"CALC_TOTAL"_s, TField_Class::Text, 20);
        q.Open();
        source.Set_DataSet(&q);

        auto object = std::make_unique<TTblObject>();
        object->Tbl_Id = 7001;
        object->DataCtrl_Obj.Qry = &q;
        auto rule = std::make_unique<TMyColor_Obj>();
        rule->Color_Fld = u"STATUS"_s;
        rule->Color_Tbl = 3240;
        object->Color_Lst.Add(u"STATUS"_s, std::move(rule));
        // The raw pointer is taken before the move; from then on the list owns the object, and
        // tests use the pointer to change its colour rules.
        tbl_object = object.get();
        Tbl_Obj_List->Add(QString::number(Object_Tag), std::move(object));

        // The grid carries the tag negated, -41, while the object is listed under "41". The colour
        // tests therefore also show that the sign does not matter to the lookup.
        grid.Tag = -Object_Tag;
        grid.Set_DataSource(&source);
        grid.Columns = {{.FieldName = u"NAME"_s}, {.FieldName = u"STATUS"_s}, {.FieldName = u"SELECT_NAME"_s},
                        {.FieldName = u"CALC_TOTAL"_s}};
        grid.Apply_Columns();
        saved_mode = Value_Err_Msg_Mode;
    }
    void TearDown() override
    {
        Value_Err_Msg_Mode = saved_mode;
        Current_User = 0;
        User_Groups_List.reset();
        // Factories set by the tests capture local variables by reference, so none may stay
        // installed after the test body.
        Set_Designer_Factory(nullptr);
        // The optional tells "never replaced" from "replaced a null port"; a plain null check
        // could not.
        if (original_port) Set_Ui_Port(std::move(*original_port));
        Reset_Code_Table_Caches();
    }

    QStringList Names()
    {
        QStringList names;
        for (int r = 0; r < grid.Model().rowCount(); ++r) names << grid.Model().Cell_Text(r, 0);
        return names;
    }
    QString Title(int column) const { return grid.Model().headerData(column, Qt::Horizontal).toString(); }
    QColor Cell(int row, int column, Qt::ItemDataRole role) const
    {
        // Without a colour from the handler this gives an invalid QColor, which the tests read as
        // "the grid keeps its own".
        return grid.Model().data(grid.Model().index(row, column), role).value<QColor>();
    }
    void Use_Port(std::unique_ptr<TUi_Port> port)
    {
        auto before = Set_Ui_Port(std::move(port));
        // A test may change ports several times; the first one replaced is kept, since later ones
        // are the test's own.
        if (!original_port) original_port = std::move(before);
    }
    void Title_Click(int column) { Ev_DBGrid1TitleClick(&grid, {column}); }

    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    TDRXQVQuery q;
    TDataSource source;
    TDBGrid grid;
    TTblObject* tbl_object = nullptr;
    int saved_mode = 0;
    std::optional<std::unique_ptr<TUi_Port>> original_port;
};

TEST_F(GridDrawing, StatusCellsTakeTheirLinesColourAndOtherCellsKeepTheGrids)
{
    Hook_Cell_Drawing(grid);
    Value_Err_Msg_Mode = 0;

    EXPECT_EQ(Cell(0, 1, Qt::BackgroundRole), QColor(0xFF, 0x80, 0x80));  // line 9
    EXPECT_EQ(Cell(0, 1, Qt::ForegroundRole), QColor(Qt::black));
    // Line 4 has no colour: black on white, reported in the error log, not to the user.
    EXPECT_EQ(Cell(1, 1, Qt::BackgroundRole), QColor(Qt::white));
    EXPECT_EQ(Cell(1, 1, Qt::ForegroundRole), QColor(Qt::black));
    EXPECT_FALSE(Cell(0, 0, Qt::BackgroundRole).isValid());
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
    EXPECT_EQ(Value_Err_Msg_Mode, 0);
}

TEST_F(GridDrawing, DarkColoursGetWhiteText)
{
    tbl_object->Color_Lst.Find(u"STATUS"_s)->Color_num = 5;
    TCell_Colors colors;
    MyDBGridDrawColumnCell(grid, 0, 1, colors);
    EXPECT_EQ(colors.Background, QColor(0x80, 0x40, 0x20));
    EXPECT_EQ(colors.Text, QColor(Qt::white));
}

TEST_F(GridDrawing, AGridWithoutTableObjectIsLeftAsItIs)
{
    // No table object is listed under 999, so the handler must return with both colours still
    // unset.
    grid.Tag = 999;
    TCell_Colors colors;
    MyDBGridDrawColumnCell(grid, 0, 1, colors);
    EXPECT_FALSE(colors.Background.isValid());
    EXPECT_FALSE(colors.Text.isValid());
}

// A panel grid over the rows with one status edit on its panel.
class PanelPainting : public GridDrawing {
protected:
    void SetUp() override
    {
        GridDrawing::SetUp();
        panel_grid.Tag = Object_Tag;
        // The height holds exactly three panels of 40 pixels, one for each row, so the grabbed
        // image shows them all without scrolling.
        panel_grid.resize(300, 3 * 40);
        panel_grid.Set_PanelHeight(40);
        panel_grid.Set_RowCount(3);
        panel_grid.Set_DataSource(&source);
        edit = new TMyDbEdit(panel_grid.Panel());
        edit->Set_DataSource(&source);
        edit->Set_DataField(u"STATUS"_s);
        // The edit covers x 100 to 159 and y 10 to 29 of its panel. The pixel tests rely on this:
        // x 98 lies in a four-pixel frame around it, x 90 lies outside, and the point (20, 30)
        // shows the bare panel.
        edit->setGeometry(100, 10, 60, 20);
        panel_grid.OnPaintPanel = MyDBCtrlGridPaintPanel;
        tbl_object->Color_Tbl = 3240;
    }
    QColor Pixel(int panel, int x, int y)
    {
        // Grabbing renders the widget, so the paint handler runs anew on every call. The y is
        // counted within the panel: panel 1 with y 20 reads image row 60.
        const QImage image = panel_grid.grab().toImage();
        return image.pixelColor(x, panel * panel_grid.PanelHeight() + y);
    }

    TDBCtrlGrid panel_grid;
    TMyDbEdit* edit = nullptr;
};

TEST_F(PanelPainting, AFixedRowColourLinePaintsEveryPanel)
{
    struct Case {
        QString field;
        QColor color;
    };
    for (const Case& c : {Case{.field = u"&5"_s, .color = QColor(0x80, 0x40, 0x20)},
                          Case{.field = u"&x"_s, .color = QColor(Qt::white)}}) {
        tbl_object->Color_Fld = c.field;
        // Row colours are cached per dataset; without clearing, the second case could be painted
        // with the colours of the first.
        TRow_Color_Cache::Of(q).Clear();
        for (int panel = 0; panel < 3; ++panel)
            EXPECT_EQ(Pixel(panel, 20, 30), c.color) << c.field.toStdString() << " panel " << panel;
    }
}

TEST_F(PanelPainting, ColouredFieldsGetAFourPixelFrameInTheirRowsColour)
{
    EXPECT_EQ(Pixel(0, 98, 20), QColor(0xFF, 0x80, 0x80));  // status 9
    EXPECT_EQ(Pixel(1, 98, 20), QColor(Qt::white));          // status 4: no colour
    EXPECT_EQ(Pixel(2, 98, 20), QColor(Qt::white));          // status 0: white
    EXPECT_NE(Pixel(0, 90, 20), QColor(0xFF, 0x80, 0x80));  // 10 pixels off: not framed
}

TEST_F(PanelPainting, AGridWithoutTableObjectPaintsNothing)
{
    tbl_object->Color_Fld = u"&5"_s;
    panel_grid.Tag = 999;
    // The exact background is not known here, so the test rules out the two colours that the row
    // rule and the field frame would have given.
    EXPECT_NE(Pixel(0, 20, 30), QColor(0x80, 0x40, 0x20));
    EXPECT_NE(Pixel(0, 98, 20), QColor(0xFF, 0x80, 0x80));
}

TEST_F(GridDrawing, TitleClicksSortByTheColumnAlternatingTheDirection)
{
    Title_Click(0);
    EXPECT_EQ(Names(), (QStringList{u"Alpha"_s, u"Beton"_s, u"Crane"_s}));
    EXPECT_TRUE(Title(0).endsWith(u"/\\"_s)) << Title(0).toStdString();
    Title_Click(0);
    EXPECT_EQ(Names(), (QStringList{u"Crane"_s, u"Beton"_s, u"Alpha"_s}));
    EXPECT_TRUE(Title(0).endsWith(u"\\/"_s)) << Title(0).toStdString();
    // The original statement does not contain NAME, so finding it shows that the sort was made by
    // changing the query and not in memory.
    EXPECT_TRUE(q.SQL.Text().contains(u"NAME"_s));
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(GridDrawing, ATitleWhoseOrderByFailsSortsTheRowsInMemoryEachClickTheOtherWay)
{
    const QString sql = q.SQL.Text();
    Title_Click(2);  // SELECT_NAME: a description column, sorted by NAME
    // The failed ORDER BY must not stay in the query, or the next opening would fail too; the
    // statement is back to its old text.
    EXPECT_EQ(q.SQL.Text(), sql);
    // The in-memory sort starts descending here, unlike the sort by SQL, which starts ascending.
    // FSortDesc holds the direction just used and flips with the next click.
    EXPECT_EQ(Names(), (QStringList{u"Crane"_s, u"Beton"_s, u"Alpha"_s}));
    EXPECT_TRUE(engine->FSortDesc);
    Title_Click(2);
    EXPECT_EQ(Names(), (QStringList{u"Alpha"_s, u"Beton"_s, u"Crane"_s}));
    EXPECT_FALSE(engine->FSortDesc);
    // Each click tries the ORDER BY again before falling back, so two clicks leave two messages.
    ASSERT_EQ(messages.lines.size(), 2);
    EXPECT_TRUE(messages.lines.at(0).contains(u"SQL:"_s));
}

TEST_F(GridDrawing, AFieldThatCannotBeSortedIsReported)
{
    Title_Click(3);
    // The rows keep their ID order, Beton, Alpha, Crane, when neither way of sorting works.
    EXPECT_EQ(Names(), (QStringList{u"Beton"_s, u"Alpha"_s, u"Crane"_s}));
    ASSERT_FALSE(messages.lines.isEmpty());
    // One message holds several lines parted by CR LF. The last message is taken, since the failed
    // ORDER BY may have been reported before it.
    const QStringList lines = messages.lines.last().split(u"\r\n"_s);
    EXPECT_EQ(lines.first(), u"Can not sort by the required field"_s);
    EXPECT_TRUE(lines.contains(u"Field: CALC_TOTAL"_s)) << messages.lines.last().toStdString();
    EXPECT_TRUE(lines.contains(u"Mapped field: CALC_TOTAL"_s));
}

TEST_F(GridDrawing, CtrlDAsksAndOpensTheDesignerOnlyForTheRightKeysAndUsers)
{
    struct Case {
        const char* name;
        int user;
        std::optional<QStringList> groups;
        int key;
        Qt::KeyboardModifiers modifiers;
        TUi_Answer answer;
        QString question;  // empty: none asked
        bool opened;
    };
    const QString start = u"Start Design for Table:7001 Sql Text:"_s + q.SQL.Text();
    // Fields left out of a case keep their defaults: no group list, no question expected and no
    // designer opened. User 5 is let in by group 4, the design group stored for table 7001, and
    // kept out with group 3; the question put to that user is also a different one.
    const Case cases[] = {
        {.name = "user 0, Yes", .user = 0, .key = Qt::Key_D, .modifiers = Qt::ControlModifier,
         .answer = TUi_Answer::Yes, .question = start, .opened = true},
        {.name = "user 0, No", .user = 0, .key = Qt::Key_D, .modifiers = Qt::ControlModifier,
         .answer = TUi_Answer::No, .question = start, .opened = false},
        {.name = "Ctrl+Shift+D", .user = 0, .key = Qt::Key_D, .modifiers = Qt::ControlModifier | Qt::ShiftModifier,
         .answer = TUi_Answer::Yes},
        {.name = "D", .user = 0, .key = Qt::Key_D, .modifiers = Qt::NoModifier, .answer = TUi_Answer::Yes},
        {.name = "Ctrl+E", .user = 0, .key = Qt::Key_E, .modifiers = Qt::ControlModifier, .answer = TUi_Answer::Yes},
        {.name = "user 5 outside the design group", .user = 5, .groups = QStringList{u"3"_s}, .key = Qt::Key_D,
         .modifiers = Qt::ControlModifier, .answer = TUi_Answer::Yes},
        {.name = "user 5 in the design group", .user = 5, .groups = QStringList{u"4"_s}, .key = Qt::Key_D,
         .modifiers = Qt::ControlModifier, .answer = TUi_Answer::Yes, .question = u"Continue to Table Designer?"_s,
         .opened = true},
    };
    for (const Case& c : cases) {
        QStringList asked;
        std::vector<TDesign_Request> opened;
        Use_Port(std::make_unique<TAsking_Port>(asked, c.answer));
        Set_Designer_Factory([&](const TDesign_Request& r) { opened.push_back(r); });
        Current_User = c.user;
        User_Groups_List = c.groups;

        Ev_DBGrid1KeyUp(&grid, {c.key, c.modifiers.toInt()});

        EXPECT_EQ(asked, c.question.isEmpty() ? QStringList() : QStringList{c.question}) << c.name;
        ASSERT_EQ(opened.size(), c.opened ? 1u : 0u) << c.name;
        if (c.opened) {
            EXPECT_EQ(opened[0].TheTABLEID, 7001) << c.name;
            EXPECT_EQ(opened[0].Db_Id, 2) << c.name;
            EXPECT_EQ(opened[0].Sql_text_for_design, q.SQL.Text()) << c.name;
        }
    }
}

TEST_F(GridDrawing, CtrlDWithoutADesignerAsksAndOpensNothing)
{
    QStringList asked;
    Use_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Yes));
    // No factory has been set, so even a Yes ends quietly: one question and no error message.
    Ev_DBGrid1KeyUp(&grid, {int(Qt::Key_D), Qt::KeyboardModifiers(Qt::ControlModifier).toInt()});
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(GridDrawing, CtrlDAnsweredYesGivesTheDesignerTheKindsAsStoredNow)
{
    TDm_Values values;
    Tdm_Kind kinds;
    // The guard is declared after the two local objects and so runs before they are destroyed; the
    // globals never point at dead objects, even if the test leaves early.
    const auto restore = qScopeGuard([old_values = Dm_Values, old_kinds = dm_Kind] {
        Dm_Values = old_values;
        dm_Kind = old_kinds;
    });
    Dm_Values = &values;
    dm_Kind = &kinds;
    kinds.ExecQryKind(1301);
    // The kind is changed in the database after it was loaded, so the loaded query still holds the
    // old description. The factory sees "Renamed" only if the kinds are read again before it is
    // called.
    env.Exec_Raw(u"update ZUKIND set KINDDESCRIPTION = 'Renamed' where KINDID = 1301"_s);
    QStringList asked;
    QString seen;
    Set_Designer_Factory([&](const TDesign_Request&) {
        seen = kinds.QryKind.FieldByName(u"KINDDESCRIPTION"_s).AsString();
    });
    for (const TUi_Answer answer : {TUi_Answer::No, TUi_Answer::Yes}) {
        values.tbl_user = true;
        Use_Port(std::make_unique<TAsking_Port>(asked, answer));
        Ev_DBGrid1KeyUp(&grid, {int(Qt::Key_D), Qt::KeyboardModifiers(Qt::ControlModifier).toInt()});
        // No leaves tbl_user true, as set above; Yes must have cleared it.
        EXPECT_EQ(values.tbl_user, answer != TUi_Answer::Yes);
    }
    EXPECT_EQ(seen, u"Renamed"_s);
}

TEST_F(GridDrawing, DesignTitleClicksRenameTheColumnUnlessCancelled)
{
    grid.Columns[1].Title_Caption = u"Status"_s;
    grid.Apply_Columns();
    struct Case {
        const char* button;
        QString title;
    };
    // Both cases type the same new title. Cancel comes first, so the column is still called
    // "Status" when the second dialog opens, and one check of the shown text serves both.
    for (const Case& c : {Case{.button = "btn_cancel", .title = u"Status"_s},
                          Case{.button = "btn_ok", .title = u"Customer status"_s}}) {
        QString caption, shown;
        // The answer must be set up before the click handler is called, because the modal dialog
        // keeps that call from returning until a button is pressed.
        TModal_Answer answer([&](QWidget& w) {
            caption = w.windowTitle();
            auto* edit = w.findChild<QLineEdit*>(u"edt_new_title"_s);
            shown = edit->text();
            edit->setText(u"Customer status"_s);
            w.findChild<TZU_PIC_BTN*>(QString::fromLatin1(c.button))->click();
        });
        DBGrid1TitleClickfordesign(grid, 1);
        EXPECT_TRUE(answer.Done()) << c.button;
        EXPECT_EQ(caption, u"Colomn Title"_s);
        EXPECT_EQ(shown, u"Status"_s);
        EXPECT_EQ(Title(1), c.title) << c.button;
    }
}

TEST_F(GridDrawing, TheEnginesHandlersLeaveWithIt)
{
    EXPECT_TRUE(Ev_MyDBGridDrawColumnCell);
    EXPECT_TRUE(Ev_DBGrid1KeyUp);
    EXPECT_TRUE(Ev_DBGrid1TitleClick);
    // Destroying the engine must empty the global handlers, or a later grid event would call into
    // an object that is gone.
    engine.reset();
    EXPECT_FALSE(Ev_MyDBGridDrawColumnCell);
    EXPECT_FALSE(Ev_DBGrid1KeyUp);
    EXPECT_FALSE(Ev_DBGrid1TitleClick);
}

}  // namespace
