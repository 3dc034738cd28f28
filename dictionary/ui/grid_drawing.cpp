/*
 * Gives table grids and panel grids their colours, sorts a grid when a title is clicked, and leads
 * from a key press or a title to the design functions. Colours come from the table object found by
 * the grid's Tag and are looked up through a row cache tied to the query. Publish_Grid_Handlers
 * wraps the table grid functions in the Ev_ handlers, which unpack the arguments and report
 * exceptions. Hook_Cell_Drawing then connects a grid to the published drawing handler, so
 * publishing has to come first.
 */
#include "dictionary/ui/grid_drawing.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/grid_colours.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/runtime/user_rights.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/grid_sort.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/tables_error.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A static inside the function is constructed on first use, so the factory can be installed from
// other start-up code whatever the order of initialisation. Returning a reference lets the setter
// replace it in place.
TDesigner_Factory& Designer_Factory()
{
    static TDesigner_Factory factory;
    return factory;
}

// Colour lookups report in error-log mode while a grid paints, whatever the configured mode.
auto Error_Log_Mode()
{
    // The old mode travels inside the guard, so nested uses unwind correctly. Callers must keep
    // the result in a named variable: a discarded guard would restore the mode at once, before any
    // lookup ran.
    const int saved = Value_Err_Msg_Mode;
    Value_Err_Msg_Mode = 1;
    return qScopeGuard([saved] { Value_Err_Msg_Mode = saved; });
}

TTblObject* Tbl_Object_Of(int tag)
{
    return Tbl_Obj_List ? Tbl_Obj_List->Find(QString::number(tag)) : nullptr;
}

TDRXQVQuery* Data_Set_Of(const TDBGrid& grid)
{
    return grid.DataSource() ? grid.DataSource()->DataSet() : nullptr;
}

QColor Color_Of(int number)
{
    // The lowest byte is red, then green, then blue. For example 255 gives pure red, and 16711680
    // (0xFF0000) gives pure blue.
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

QString Title_Of(const TGrid_Column& column)
{
    return column.Title_Caption.isEmpty() ? column.FieldName : column.Title_Caption;
}

// The titles given back to the grid's columns, the widths as the user left them.
void Put_Titles(TDBGrid& grid, const QStringList& titles)
{
    for (size_t i = 0; i < grid.Columns.size() && i < static_cast<size_t>(titles.size()); ++i) {
        const int c = static_cast<int>(i);
        // The width on screen is stored before Apply_Columns runs, so a width the user dragged is
        // not replaced by the older one. Hidden columns are skipped because Qt reports their width
        // as 0, which would be kept as their real width.
        if (!grid.isColumnHidden(c)) grid.Columns[i].Width = grid.columnWidth(c);
        grid.Columns[i].Title_Caption = titles.at(c);
    }
    grid.Apply_Columns();
}

QStringList Titles_Of(const TDBGrid& grid)
{
    QStringList titles;
    for (const TGrid_Column& c : grid.Columns) titles << Title_Of(c);
    return titles;
}

QString Unsortable_Message(const QString& field, const QString& mapped)
{
    const QString br = u"\r\n"_s;
    return Translate(u"Can not sort by the required field"_s) + br + br + u"Possible reasons:"_s + br
        + u"\u2022 This column is calculated or display-only."_s + br + u"\u2022 The underlying field is not sortable."_s
        + br + u"\u2022 Sorting is not supported for this view."_s + br + br + u"Details:"_s + br + u"Field: "_s + field
        + br + u"Mapped field: "_s + mapped;
}

// The field a panel control shows: its own, or its partner's for a check box or radio group.
QString Panel_Field_Of(QWidget& control)
{
    if (auto* edit = qobject_cast<TDBEdit*>(&control)) return edit->DataField();
    QWidget* partner = nullptr;
    if (auto* check = qobject_cast<TMyCheck*>(&control)) partner = check->Brother.data();
    else if (auto* radio = qobject_cast<TMyRadio*>(&control)) partner = radio->Brother.data();
    // qobject_cast accepts null, so a check box or radio group without a partner, or any other
    // kind of control, ends with an empty name. The panel painter takes that as nothing to frame.
    if (auto* edit = qobject_cast<TDBEdit*>(partner)) return edit->DataField();
    return QString();
}

bool Fallback_Sort_Desc = false;

// Returns a reference so that a flip made by the title click lasts until the next click. The flag
// given tells an engine that was never passed from one that has since been destroyed: only the
// former borrows the direction of FrmManagScreen, while the latter uses the fallback.
bool& Sort_Desc_Of(const QPointer<TFrmManagScreen>& engine, bool given)
{
    if (engine) return engine->FSortDesc;
    if (!given && FrmManagScreen) return FrmManagScreen->FSortDesc;
    return Fallback_Sort_Desc;
}

template <typename Fn>
void Reported(Fn&& fn)
{
    // Handlers are called from Qt event code, which exceptions must not pass through, so each one
    // ends here as a message.
    try {
        fn();
    } catch (const std::exception& e) {
        Show_Or_Log_Msg(Exception_Text(e));
    } catch (...) {
        Show_Or_Log_Msg(u"Grid handler: unknown error"_s);
    }
}

}  // namespace

QVariant Cell_Colors_Arg(TCell_Colors& colors)
{
    // Only the address is packed, so the handler writes straight into the caller's colours. The
    // argument is valid just for the duration of that call and must not be stored or queued.
    return QVariant::fromValue(reinterpret_cast<quintptr>(&colors));
}

TCell_Colors* Cell_Colors_From(const QVariant& arg)
{
    return reinterpret_cast<TCell_Colors*>(arg.value<quintptr>());
}

// ---- drawing ----

void MyDBGridDrawColumnCell(TDBGrid& grid, int row, int column, TCell_Colors& colors)
{
    const auto restore = Error_Log_Mode();
    TTblObject* object = Tbl_Object_Of(std::abs(grid.Tag));
    // Leaving here, or at the later returns for a missing rule or closed query, does not touch
    // colors, so the cell keeps what the grid had set.
    if (!object || object->Color_Lst.Count() == 0) return;
    const auto& columns = grid.Model().Columns();
    if (column < 0 || column >= static_cast<int>(columns.size())) return;
    const QString field = columns[static_cast<size_t>(column)].FieldName.trimmed();
    const TMyColor_Obj* rule = object->Color_Lst.Find(field);
    TDRXQVQuery* q = Data_Set_Of(grid);
    if (!rule || !q || !q->Active()) return;
    // A rule that finds no colour differs from no rule at all: the cell is then set to black on
    // white explicitly.
    const std::optional<int> color = TRow_Color_Cache::Of(*q).Rule_Color(field, *rule, row);
    if (!color) {
        colors.Background = Qt::white;
        colors.Text = Qt::black;
        return;
    }
    colors.Background = Color_Of(*color);
    colors.Text = White_Text_On(*color) ? Qt::white : Qt::black;
}

void Hook_Cell_Drawing(TDBGrid& grid)
{
    if (!Ev_MyDBGridDrawColumnCell) {
        grid.Model().Cell_Colors = nullptr;
        return;
    }
    QPointer<TDBGrid> target(&grid);
    // The handler is copied at this moment, so a grid hooked before publishing needs hooking
    // again. The QPointer turns the callback into a no-op once the grid is gone.
    grid.Model().Cell_Colors = [target, handler = Ev_MyDBGridDrawColumnCell](int row, int column, TCell_Colors& colors) {
        if (target) handler(target.data(), {row, column, Cell_Colors_Arg(colors)});
    };
}

void MyDBCtrlGridPaintPanel(TDBCtrlGrid& grid, int index, QPainter& painter)
{
    Q_UNUSED(index);
    const auto restore = Error_Log_Mode();
    TTblObject* object = Tbl_Object_Of(grid.Tag);
    TDRXQVQuery* q = grid.DataSource() ? grid.DataSource()->DataSet() : nullptr;
    // The row comes from the grid's paint state, not from the screen index. It is -1 outside a
    // paint, and then there is no row to look up.
    const int row = grid.Painting_Row();
    if (!object || !q || !q->Active() || row < 0) return;
    TRow_Color_Cache& cache = TRow_Color_Cache::Of(*q);
    if (!object->Color_Fld.isEmpty() && object->Color_Tbl != 0) {
        // The row colour needs both a colour field and a colour table. It is filled first because
        // it covers the whole panel and would wipe out the field frames drawn below.
        const std::optional<int> color = cache.Row_Color(*object, row);
        painter.fillRect(QRect(0, 0, grid.width(), grid.PanelHeight()),
                         color ? Color_Of(*color) : grid.palette().color(QPalette::Button));
    }
    if (object->Color_Lst.Count() == 0 || !grid.Panel()) return;
    // The template panel's controls serve for every row: the painter's origin is already at the
    // painted panel's corner, so their geometry fits unchanged.
    for (QObject* child : grid.Panel()->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isHidden()) continue;
        const QString field = Panel_Field_Of(*control).trimmed();
        if (field.isEmpty()) continue;
        const TMyColor_Obj* rule = object->Color_Lst.Find(field);
        if (!rule) continue;
        const std::optional<int> color = cache.Rule_Color(field, *rule, row);
        // The whole enlarged rectangle is filled, and the control painted on top later leaves only
        // the border visible. A control at (10, 10) sized 100 by 20 gets a fill at (6, 6) sized
        // 108 by 28.
        painter.fillRect(control->geometry().adjusted(-4, -4, 4, 4), color ? Color_Of(*color) : QColor(Qt::white));
    }
}

// ---- sorting ----

void DBGrid1TitleClick(TDBGrid& grid, int column, bool& sort_desc)
{
    TDRXQVQuery* q = Data_Set_Of(grid);
    if (!q || column < 0 || column >= static_cast<int>(grid.Columns.size())) return;
    // Kept so that the query can go back to this text if the sorted one does not open.
    const QString saved_sql = q->SQL.Text();
    const TGrid_Column& clicked = grid.Columns[static_cast<size_t>(column)];
    QList<TSort_Column> others;
    for (size_t i = 0; i < grid.Columns.size(); ++i)
        if (static_cast<int>(i) != column) others.append({grid.Columns[i].FieldName, Title_Of(grid.Columns[i])});
    const TGrid_Sort sort = Sort_Grid_By_Column(saved_sql, {clicked.FieldName, Title_Of(clicked)}, others);
    // Nothing has been closed or changed yet, so a column that yields no sorted statement leaves
    // the grid as it was.
    if (!sort.Sorted) return;

    const QStringList saved_titles = Titles_Of(grid);
    QStringList titles = sort.Other_Titles;
    // Other_Titles lacks the clicked column, so inserting at its index lines the list up with the
    // columns again. With three columns and a click on column 1, the titles of 0 and 2 become 0,
    // 1, 2.
    titles.insert(column, sort.Title);
    q->Close();
    q->SQL.SetText(sort.Sql);
    try {
        q->Open();
        Put_Titles(grid, titles);
        return;
    } catch (const std::exception& e) {
        // Only user 0 sees the failed statement; for other users the code goes on to the in-memory
        // sort without a message.
        if (Current_User == 0) Show_Or_Log_Msg(Exception_Text(e) + u"SQL:"_s + sort.Sql);
    }
    // The grid stays on its former text; its rows are sorted in memory where the field allows.
    q->SQL.SetText(saved_sql);
    q->Open();
    // The direction is flipped only on this path and before sorting, so a stored false sorts
    // descending first and the next fallback click ascending.
    sort_desc = !sort_desc;
    const QString field = grid.Columns[static_cast<size_t>(column)].FieldName;
    QString mapped = field;
    Strip_Field_Prefix(mapped);
    QStringList kept = saved_titles;
    if (Sort_Dataset_By_Field(q, mapped, sort_desc)) {
        // The old marker is cut before the new one is added, otherwise markers would pile up with
        // repeated clicks.
        kept[column] = Cut_Sort_Marker(kept.at(column)) + (sort_desc ? Desc_Marker : Asc_Marker);
        Put_Titles(grid, kept);
        return;
    }
    Put_Titles(grid, kept);
    Show_Or_Log_Msg(Unsortable_Message(field, mapped));
}

// ---- the designer key ----

TDesigner_Factory Set_Designer_Factory(TDesigner_Factory factory)
{
    // Handing back the previous factory lets a caller put it back later.
    return std::exchange(Designer_Factory(), std::move(factory));
}

void DBGrid1KeyUp(TDBGrid& grid, int key, Qt::KeyboardModifiers modifiers)
{
    // The modifiers are compared for equality, so Ctrl+Shift+D does not count.
    if (key != Qt::Key_D || modifiers != Qt::ControlModifier) return;
    TDRXQVQuery* q = Data_Set_Of(grid);
    // The table object is found by the query's Tag here, whereas the colour functions use the
    // grid's own Tag.
    const TTblObject* object = q ? Tbl_Object_Of(q->Tag) : nullptr;
    const int table = object ? object->Tbl_Id : 0;
    // Stays -1 when the table has no definition row, and that value is then what the group check
    // receives.
    int design_group = -1;
    int db_id = 0;
    if (object) {
        TDRXQVQuery def;
        def.SQL.SetText(u"select TBD_DESIGN_GRP,KINDID from ZUTBLDEF where TABLEID = "_s + QString::number(table));
        def.Open();
        if (!def.IsEmpty()) {
            design_group = def.FieldByName(u"TBD_DESIGN_GRP"_s).AsInteger();
            db_id = def.FieldByName(u"KINDID"_s).AsInteger();
        }
    }
    const QString sql = q ? q->SQL.Text() : QString();
    QString question;
    if (Current_User == 0)
        question = Translate(u"Start Design for Table:"_s) + QString::number(table) + u" Sql Text:"_s + sql;
    else if (Check_User_Group(design_group))
        question = Translate(u"Continue to Table Designer?"_s);
    // An empty question means the user is neither user 0 nor in the design group, so the key
    // passes silently.
    if (question.isEmpty()) return;
    if (Current_Ui_Port().Confirm(question, TUi_Buttons::Yes_No) != TUi_Answer::Yes) return;
    if (!object) return;
    // The designer works on the kinds as stored now.
    if (Dm_Values) Dm_Values->tbl_user = false;
    if (dm_Kind) dm_Kind->RefreshQryKind();
    // Table number, database and SQL text were copied into locals before the question and the
    // refresh, so the request does not read the table object again.
    if (Designer_Factory()) Designer_Factory()({table, db_id, sql});
}

// ---- titles in design ----

Tfrm_get_col_title::Tfrm_get_col_title(QWidget* owner) : QDialog(owner)
{
    setObjectName(u"frm_get_col_title"_s);
    setWindowTitle(u"Colomn Title"_s);
    edt_new_title = new QLineEdit(this);
    edt_new_title->setObjectName(u"edt_new_title"_s);
    btn_ok = new TZU_PIC_BTN(this);
    btn_ok->setObjectName(u"btn_ok"_s);
    btn_ok->setText(u"OK"_s);
    btn_ok->setDefault(true);
    btn_cancel = new TZU_PIC_BTN(this);
    btn_cancel->setObjectName(u"btn_cancel"_s);
    btn_cancel->setText(u"Cancel"_s);
    btn_ok->OnClick = [this](QObject*) { btn_okClick(); };
    btn_cancel->OnClick = [this](QObject*) { btn_cancelClick(); };

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edt_new_title);
    layout->addLayout(buttons);
}

void Tfrm_get_col_title::FormShow()
{
    Setup_Form_Safe(this);
    edt_new_title->setText(New_Title);
}

void Tfrm_get_col_title::btn_okClick()
{
    // New_Title is written only here, which is how a caller tells the accepted text from the old
    // one without looking at the dialog's result.
    New_Title = edt_new_title->text();
    accept();
}

void Tfrm_get_col_title::btn_cancelClick()
{
    reject();
}

void Tfrm_get_col_title::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing refills the edit from New_Title, so a caller must set New_Title before exec().
    FormShow();
}

void DBGrid1TitleClickfordesign(TDBGrid& grid, int column)
{
    if (column < 0 || column >= static_cast<int>(grid.Columns.size())) return;
    Tfrm_get_col_title form(grid.window());
    form.New_Title = Title_Of(grid.Columns[static_cast<size_t>(column)]);
    // The result of exec() needs no check: after Cancel, New_Title still holds the title set
    // above, and the same text is written back. A column without a caption receives its field name
    // as caption this way.
    form.exec();
    QStringList titles = Titles_Of(grid);
    titles[column] = form.New_Title;
    Put_Titles(grid, titles);
}

// ---- publishing ----

void Publish_Grid_Handlers(QObject* carrier, TFrmManagScreen* engine)
{
    // Weak pointers are captured because the handlers may be called after the carrier or the
    // engine has been destroyed. Without the carrier they do nothing.
    const QPointer<QObject> alive(carrier);
    const QPointer<TFrmManagScreen> owner(engine);
    const bool given = engine != nullptr;
    Ev_MyDBGridDrawColumnCell.Set(carrier, [alive](QObject* sender, const QVariantList& args) {
        auto* grid = qobject_cast<TDBGrid*>(sender);
        // Requiring three arguments here also covers the reads of positions 0 and 1 below, since a
        // shorter list leaves colors null and returns first.
        TCell_Colors* colors = args.size() > 2 ? Cell_Colors_From(args.at(2)) : nullptr;
        if (!alive || !grid || !colors) return;
        Reported([&] { MyDBGridDrawColumnCell(*grid, args.at(0).toInt(), args.at(1).toInt(), *colors); });
    });
    Ev_DBGrid1TitleClick.Set(carrier, [alive, owner, given](QObject* sender, const QVariantList& args) {
        auto* grid = qobject_cast<TDBGrid*>(sender);
        if (!alive || !grid || args.isEmpty()) return;
        // The direction is resolved at each click, not when publishing, so it follows whichever
        // engine exists at that time.
        Reported([&] { DBGrid1TitleClick(*grid, args.at(0).toInt(), Sort_Desc_Of(owner, given)); });
    });
    Ev_DBGrid1KeyUp.Set(carrier, [alive](QObject* sender, const QVariantList& args) {
        auto* grid = qobject_cast<TDBGrid*>(sender);
        if (!alive || !grid || args.size() < 2) return;
        Reported([&] {
            // The modifiers travel through the variant list as a plain integer and are turned back
            // into Qt flags before the exact comparison with Ctrl.
            DBGrid1KeyUp(*grid, args.at(0).toInt(), Qt::KeyboardModifiers::fromInt(args.at(1).toInt()));
        });
    });
}
