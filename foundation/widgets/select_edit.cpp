/*
 * Fills combos with descriptions and their codes, and makes a code edit a lookup with a list
 * dialog and a description label. Selecting copies the edit's settings and text into a modal
 * dialog, which runs its statement just before it appears; accepting copies the current row's code
 * and description into strings before the query closes, and the edit and label take them from
 * there. Translating a typed code and taking a default skip the dialog: they query directly and
 * write the row into edit and label. These paths check the settings first and report a gap by
 * message.
 */
#include "foundation/widgets/select_edit.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/select_code_literal.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/forms/select_form_rules.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QPointer>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Rows measured for a column's width.
constexpr int Measured_Rows = 100;
// In pixels; Fit_Columns applies it last, so an empty or narrow column still has this width before
// the dialog's width is worked out.
constexpr int Min_Column_Width = 64;

// A stored "*" counts as not set and gives an empty text, so a label never shows the asterisk.
QString Ini_Text(const QString& item)
{
    const QString value = Get_Ini(u"GENERAL"_s, item);
    return value == u"*"_s ? QString() : value;
}

// A number of 0 or more is set on top of the name; -1 leaves the query with the name alone.
void Use_Database(TDRXQVQuery& q, const QString& name, int number)
{
    q.SetDatabaseName(name);
    if (number >= 0) q.SetDatabaseNumber(number);
}

// The rectangle is in desktop coordinates, so on a second screen its origin need not be 0,0.
// Without any screen a fixed 1024 x 768 stands in, which keeps the placing arithmetic usable.
QRect Screen_Rect(const QWidget& w)
{
    QScreen* screen = w.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

bool Blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

}  // namespace

// ---- combos ----

void Fill_Values_Combo(int table_id, TMyCB* combo)
{
    // A null combo is skipped before the database is asked.
    if (!combo) return;
    combo->clear();
    combo->Lst.clear();
    TDRXQVQuery q;
    q.Name = u"Fill_Values_Combo"_s;
    q.SQL.SetText(u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID=:TABLEID"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(table_id);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // Item and code are appended in the same step, as the index is the only link between the
        // two lists.
        combo->addItem(q.FieldByName(u"DESCRIPTION"_s).AsString());
        combo->Lst << QString::number(q.FieldByName(u"LINEID"_s).AsInteger());
    }
}

void Fill_Lookup_Combo(int database_number, const QString& sql, const QString& code_field,
                       const QString& desc_field, TMyCB* combo)
{
    if (!combo) return;
    combo->clear();
    combo->Lst.clear();
    TDRXQVQuery q;
    q.Name = u"Fill_Lookup_Combo"_s;
    q.SetDatabaseNumber(database_number);
    q.SQL.SetText(sql);
    q.Open();
    // The references are taken once and read again on each pass; they follow the query's current
    // row.
    const TField& code = q.FieldByName(code_field);
    const TField& desc = q.FieldByName(desc_field);
    if (code.Class() != TField_Class::Integer && code.Class() != TField_Class::Text) {
        // The class is the same on every row: one message, not one box per row.
        if (!q.IsEmpty()) Show_Or_Log_Msg(u"InvalID Lookup By Field Class"_s);
        // Both lists were cleared above, so the combo stays empty here.
        return;
    }
    for (q.First(); !q.Eof(); q.Next()) {
        combo->addItem(desc.AsString());
        combo->Lst << code.AsString();
    }
}

// An edit at (20, 30) inside a window whose frame is at (100, 200) gives (120, 230), with the
// edit's own size.
QRect Edit_Rect_On_Form(const QWidget& edit)
{
    const QWidget* form = edit.window();
    return QRect(edit.mapTo(form, QPoint(0, 0)) + form->pos(), edit.size());
}

// ---- the selection edit ----

TSlctAdo::TSlctAdo(QWidget* parent, TLabel* label) : TMaskEdit(parent), DLabel(label)
{
    setCursor(Qt::PointingHandCursor);
    EMPTY_SELECT = Ini_Text(u"EMPTY_SELECT"_s);
    NotFound_Select = Ini_Text(u"NotFound_SELECT"_s);
    OnKeyUp = [this](QObject* sender, int key, Qt::KeyboardModifiers modifiers) {
        Run_Guarded([&] { SELECT_ON_KEY(sender, key, modifiers); });
    };
    // Comes after the INI texts are read, as the label starts with EMPTY_SELECT while the edit
    // holds no code.
    if (DLabel && text().isEmpty()) DLabel->Set_Caption(EMPTY_SELECT);
}

// A null sender, or one that is no masked edit, stands for this edit. Settings and label are this
// object's even when another edit raised the event.
TMaskEdit* TSlctAdo::Edit_Of(QObject* sender)
{
    auto* edit = qobject_cast<TMaskEdit*>(sender);
    return edit ? edit : this;
}

void TSlctAdo::Set_Label(const QString& text)
{
    if (DLabel) DLabel->Set_Caption(text);
}

bool TSlctAdo::Check_Select_Props()
{
    // The default name is written into the setting itself, so later calls and the dialog see it
    // too. A number of 0 or more is enough without a name.
    if (Sel_DATAbaseNAME.isEmpty()) Sel_DATAbaseNAME = Main_Db_Name;
    QString missing;
    if (Sel_DATAbaseNAME.isEmpty() && sel_DataBaseNumber < 0) missing = u"Sel_DATAbaseNAME Is Empty"_s;
    else if (Blank(Sel_Code_FNAME)) missing = u"Sel_Code_FNAME Is Empty"_s;
    else if (Blank(Sel_Desc_FNAME)) missing = u"Sel_Desc_FNAME Is Empty"_s;
    else if (Blank(Sel_Sql.join(u'\n'))) missing = u"Sel_Sql Is Empty"_s;
    // The chain above stops at the first gap, so the operator gets one message per call even when
    // several settings are missing.
    if (missing.isEmpty()) return true;
    Show_Or_Log_Msg(missing);
    return false;
}

bool TSlctAdo::Check_Select_Loc()
{
    if (!Check_Select_Props()) return false;
    if (!Blank(Loc_Sql)) return true;
    Show_Or_Log_Msg(u"Loc_Sql Is Empty"_s);
    return false;
}

void TSlctAdo::SELECT_ON_KEY(QObject* sender, int key, Qt::KeyboardModifiers)
{
    if (!Is_Select_Key(key, Get_Ini(u"GENERAL"_s, u"Select_Key"_s))) return;
    TMaskEdit* edit = Edit_Of(sender);
    if (edit->OnDblClick) {
        // The copy keeps the function alive while it runs, even if the handler replaces OnDblClick
        // or the edit goes away.
        const TNotify_Event handler = edit->OnDblClick;
        handler(edit);
    }
}

void TSlctAdo::Place_Select_Form(QWidget& form, const QWidget& edit) const
{
    const QRect screen = Screen_Rect(edit);
    // The placing works from a screen that starts at 0,0, so the screen's origin is taken off here
    // and added again at the move. With a screen starting at x 1920, an edit at 2000 is placed as
    // 80.
    const QRect on_form = Edit_Rect_On_Form(edit).translated(-screen.topLeft());
    const TSelect_Placement placement{.Sel_Top = Sel_Top, .Sel_Left = Sel_Left, .Sel_WIDth = Sel_WIDth, .Sel_Height = Sel_Height};
    // The leading :: picks the free function; the member of the same name would hide it.
    const QRect r = ::Place_Select_Form(on_form, form.size(), placement, Rtl_Mode, screen.size());
    form.resize(r.size());
    form.move(r.topLeft() + screen.topLeft());
}

std::unique_ptr<TFrmSelectFormADO> TSlctAdo::Make_Select_Form(const TMaskEdit& edit, const QStringList& sel_sql) const
{
    // The constructor clears Sel_Sql through FormCreate, so the settings can only be handed over
    // after it.
    auto form = std::make_unique<TFrmSelectFormADO>();
    // Placed before it is shown, because Fit_Columns starts from this position and width when it
    // adapts the dialog to its columns.
    Place_Select_Form(*form, edit);
    form->Sel_Code_WIDth = Sel_Code_WIDth;
    form->Sel_Desc_WIDth = Sel_Desc_WIDth;
    form->Sel_Sql = sel_sql;
    form->Loc_Sql = Loc_Sql;
    form->Sel_Code_FNAME = Sel_Code_FNAME;
    form->Sel_Desc_FNAME = Sel_Desc_FNAME;
    form->Sel_DATABaseNAME = Sel_DATAbaseNAME;
    form->sel_databasenumber = sel_DataBaseNumber;
    form->Sel_Str_Code = Sel_Str_Code;
    // The edit's text serves twice: the list looks for it when it opens, and it stays the result
    // when OK is pressed without a row.
    form->Sel_Result_Code = edit.Text();
    form->Sel_Order_By = Sel_Order_By;
    form->Sel_width = Sel_WIDth;
    return form;
}

void TSlctAdo::Run_Select(QObject* sender, const QVariantList* vars)
{
    // Called from the edit's own handlers: nothing may leave it.
    Run_Guarded([&] {
        TMaskEdit* edit = Edit_Of(sender);
        // A read-only edit leaves first, so it never brings up a message about missing settings.
        if (edit->isReadOnly() || !Check_Select_Props()) return;
        // One line with the markers filled; the lines are joined with a blank so that a line
        // break between two words never joins them.
        const QStringList sql = vars ? QStringList{Expand_Sql_Vars(Sel_Sql.join(u' '), *vars)} : Sel_Sql;
        const std::unique_ptr<TFrmSelectFormADO> form = Make_Select_Form(*edit, sql);
        const QPointer<TSlctAdo> self(this);
        const QPointer<TMaskEdit> alive(edit);
        // The edit's window may have been closed away while the list was open.
        if (form->exec() != QDialog::Accepted || !self || !alive) return;
        // After OK on an empty list the code is still the incoming one, so the edit keeps its
        // text, while the empty description turns the label to EMPTY_SELECT.
        edit->setText(form->Sel_Result_Code);
        Set_Label(form->Sel_Result_DESCRIPTION.isEmpty() ? EMPTY_SELECT : form->Sel_Result_DESCRIPTION);
    });
}

void TSlctAdo::Do_Select(QObject* sender)
{
    Run_Select(sender, nullptr);
}

void TSlctAdo::Do_Select_with_vars(QObject* sender, const QVariantList& vars)
{
    Run_Select(sender, &vars);
}

void TSlctAdo::Show_Row(TMaskEdit& edit, const TDRXQVQuery& q)
{
    // Both fields are read before a control changes, so a failing read leaves edit and label as
    // they were.
    const QString code = q.FieldByName(Sel_Code_FNAME).AsString();
    const QString desc = q.FieldByName(Sel_Desc_FNAME).AsString();
    edit.setText(code);
    Set_Label(desc);
}

bool TSlctAdo::Do_Tran(QObject* sender)
{
    // A nested call returns at once and changes neither the edit nor the label.
    if (translating_) return false;
    translating_ = true;
    // The guard resets the flag on every way out, the early returns included; a flag left set
    // would turn all later translations off.
    const auto done = qScopeGuard([this] { translating_ = false; });
    TMaskEdit* edit = Edit_Of(sender);
    if (!Check_Select_Loc()) return false;
    const QString typed = edit->Text();
    // The code literal goes at the very end, so Loc_Sql has to stop where the value belongs and
    // Sel_Sql has to be a statement that Loc_Sql can continue. Sel_Str_Code decides how the typed
    // text is written as a literal.
    const QString statement =
        Sel_Sql.join(u'\n') + u'\n' + Loc_Sql + Select_Code_Literal(typed, Sel_Str_Code);
    try {
        Debug_Msg(u"do_tran-"_s + edit->objectName() + u"-"_s + statement);
        TDRXQVQuery q;
        q.Name = u"Do_Tran"_s;
        Use_Database(q, Sel_DATAbaseNAME, sel_DataBaseNumber);
        q.SQL.SetText(statement);
        q.Open();
        if (!q.IsEmpty()) {
            // The first row counts when several match. The edit takes the code as stored, which
            // may be written differently from what was typed.
            Show_Row(*edit, q);
            return true;
        }
    } catch (...) {
        Show_Or_Log_Msg(u"Sql Error :"_s + statement);
        // After an error the label keeps its old text; it is cleared only when the statement ran
        // and found nothing.
        return false;
    }
    // From here on the code is unknown. The old description goes first, so it does not stand
    // beside a code it does not belong to while the message box is open.
    Set_Label(QString());
    const QString code = Trim_Both(typed);
    // An empty text and "0" both mean that nothing is chosen, so they give the neutral label and
    // no message.
    if (code.isEmpty() || code == u"0"_s) {
        Set_Label(EMPTY_SELECT);
    } else if (Sel_Accept_Not_Found) {
        Set_Label(NotFound_Select);
    } else if (edit->isEnabled() && edit->isVisible() && edit->hasFocus()) {
        // Only an edit that is enabled, visible and focused gets the message. A code set by the
        // program in the background just falls back to EMPTY_SELECT.
        Show_Or_Log_Msg(u"Not In The Select List"_s);
        // The message box took the focus; the edit gets it back so that the code can be corrected.
        edit->setFocus();
    } else {
        Set_Label(EMPTY_SELECT);
    }
    return false;
}

int TSlctAdo::Do_Default(QObject* sender)
{
    TMaskEdit* edit = Edit_Of(sender);
    // Incomplete settings, a blank Loc_Sql among them, give -1 before the database is asked.
    if (!Check_Select_Loc()) return -1;
    const QString statement = Sel_Sql.join(u'\n');
    try {
        Debug_Msg(statement);
        TDRXQVQuery q;
        q.Name = u"Do_Default"_s;
        Use_Database(q, Sel_DATAbaseNAME, sel_DataBaseNumber);
        q.SQL.SetText(statement);
        q.Open();
        const int rows = q.RecordCount();
        // Only a single row is an unambiguous default. With several rows the edit and label stay
        // untouched and the caller learns from the 1 that there is a choice to make.
        if (rows == 1) {
            Show_Row(*edit, q);
            return 0;
        }
        return rows > 1 ? 1 : -1;
    } catch (...) {
        Show_Or_Log_Msg(u"Sql Error :"_s + statement);
        return -1;
    }
}

// ---- the list dialog ----

TFrmSelectFormADO::TFrmSelectFormADO(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"FrmSelectFormADO"_s);
    setWindowTitle(u"Select..."_s);
    resize(420, 320);
    DsQrySelect = new TDataSource(this);
    DsQrySelect->setObjectName(u"DsQrySelect"_s);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(u"Panel1"_s);
    Set_Align(Panel1, TAlign::alBottom);
    Panel1->resize(Panel1->width(), 40);

    DbQrySelect = New_Row_Grid(this, u"DbQrySelect"_s, {}, DsQrySelect);
    // The filter sees Enter and Escape before the grid does; eventFilter turns them into OK and
    // cancel.
    DbQrySelect->installEventFilter(this);
    connect(DbQrySelect, &TDBGrid::Dbl_Click, this, [this] { Run_Guarded([this] { DbQrySelectDblClick(); }); });

    EdLocate = new TMaskEdit(Panel1);
    EdLocate->setObjectName(u"EdLocate"_s);
    // Measured from the panel's present width; the anchors then keep the distances to its edges
    // when the panel is resized. The 100 pixels left free on the right hold the OK button.
    EdLocate->setGeometry(8, 9, Panel1->width() - 100, 22);
    Set_Anchors(EdLocate, akLeft | akTop | akRight);
    connect(EdLocate, &QLineEdit::textChanged, this, [this] { Run_Guarded([this] { EdLocateChange(); }); });
    EdLocate->OnDblClick = [this](QObject*) { Run_Guarded([this] { EdLocateDblClick(); }); };

    BtOk = new TZU_PIC_BTN(Panel1);
    BtOk->setObjectName(u"BtOk"_s);
    // Not a standard button: the design-key mode leaves the dialog's OK button working.
    BtOk->Btn_Kind = u"OK"_s;
    BtOk->BTN_STANDART = false;
    BtOk->setText(u"OK"_s);
    BtOk->move(Panel1->width() - 83, 8);
    Set_Anchors(BtOk, akTop | akRight);
    // As the default button it also answers Enter typed in the search box.
    BtOk->setDefault(true);
    BtOk->OnClick = [this](QObject*) { Run_Guarded([this] { BtOkClick(); }); };

    FormCreate();
}

TFrmSelectFormADO::~TFrmSelectFormADO()
{
    // QrySelect is a member and is destroyed before the child objects, so the data source must let
    // go of it here or it would point to a deleted query.
    DsQrySelect->Set_DataSet(nullptr);
}

void TFrmSelectFormADO::FormCreate()
{
    Open_Form_Datasets(this);
    Sel_Sql.clear();
}

// The check on isVisible keeps a repeated show from running the query again and losing the current
// row.
void TFrmSelectFormADO::setVisible(bool visible)
{
    // Before the window appears, as its size and place are set there.
    if (visible && !isVisible()) Run_Guarded([this] { FormShow(); });
    QDialog::setVisible(visible);
}

void TFrmSelectFormADO::FormShow()
{
    // Drops the query of an earlier showing, so each showing starts with a new one.
    FormClose();
    QrySelect = std::make_unique<TDRXQVQuery>();
    QrySelect->Name = u"QrySelect"_s;
    Use_Database(*QrySelect, Sel_DATABaseNAME, sel_databasenumber);
    DsQrySelect->Set_DataSet(QrySelect.get());
    const QString order = Blank(Sel_Order_By) ? Sel_Desc_FNAME : Sel_Order_By;
    // The order is added as a line of its own, so Sel_Sql must not end in an ORDER BY. Without
    // Sel_Order_By the rows come sorted by description.
    QrySelect->SQL.SetText(Sel_Sql.join(u'\n') + u"\nORDER BY "_s + order);
    try {
        QrySelect->Open();
    } catch (const std::exception& e) {
        Current_Ui_Port().Show_Message(u"Sql Error on >"_s + QrySelect->SQL.Text() + u" error:"_s + Exception_Text(e));
        // The dialog still appears, with a query that is not open. The search and OK handlers
        // check Active for this case.
        return;
    }
    // The labels are translated before Fit_Columns, which uses them as titles and measures their
    // width.
    for (int i = 0; i < QrySelect->FieldCount(); ++i) {
        TField& f = QrySelect->Fields(i);
        f.SetDisplayLabel(Translate(f.DisplayLabel()));
    }
    Fit_Columns();
    Locate_Incoming_Code();
    // Widths from the settings replace the fitted ones, so this runs after Fit_Columns. 0 or less
    // keeps the fitted width, and a field without a column is skipped. The dialog's own width is
    // not worked out again.
    const auto set_width = [this](const QString& field, int width) {
        if (width <= 0) return;
        const int column = DbQrySelect->Column_Of_Field(field);
        if (column < 0) return;
        DbQrySelect->Columns[static_cast<size_t>(column)].Width = width;
        DbQrySelect->setColumnWidth(column, width);
    };
    set_width(Sel_Desc_FNAME, Sel_Desc_WIDth);
    set_width(Sel_Code_FNAME, Sel_Code_WIDth);
}

void TFrmSelectFormADO::Fit_Columns()
{
    std::vector<TGrid_Column> columns;
    for (int i = 0; i < QrySelect->FieldCount(); ++i)
        columns.push_back({.FieldName = QrySelect->Fields(i).FieldName(), .Title_Caption = QrySelect->Fields(i).DisplayLabel()});
    DbQrySelect->Columns = columns;
    DbQrySelect->Apply_Columns();

    // Each column as wide as its title and its first rows' texts.
    const QFontMetrics cells(DbQrySelect->font());
    // Titles are measured in the header's font, which can differ from that of the cells.
    const QFontMetrics titles(DbQrySelect->horizontalHeader()->font());
    const int rows = std::min(DbQrySelect->Model().rowCount(), Measured_Rows);
    QList<int> widths;
    for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        // The extra pixels leave room around the text. A title of 40 gives 56 and a widest cell
        // text of 70 gives 82, so the column gets 82; a result below 64 is raised to 64.
        int width = titles.horizontalAdvance(columns[c].Title_Caption) + 16;
        for (int r = 0; r < rows; ++r)
            width = std::max(width, cells.horizontalAdvance(DbQrySelect->Model().Cell_Text(r, column)) + 12);
        widths << std::max(width, Min_Column_Width);
    }

    const QRect screen = Screen_Rect(*this);
    const QString statement = QrySelect->SQL.Text();
    // Relative to the screen, as the width rule knows only the screen's width. In the
    // right-to-left case a dialog at 500, 420 wide and fitted to 300, is tried again at 620, so
    // its right edge stays at 920.
    const int left = x() - screen.x();
    TSelect_Form_Width fit = Select_Form_Width(Sel_width, widths, statement, left, screen.width());
    // Right to left, the dialog keeps its right edge (on its edit's right edge) as it narrows or
    // widens.
    if (Rtl_Mode && fit.Width != width())
        fit = Select_Form_Width(Sel_width, widths, statement, left + width() - fit.Width, screen.width());
    // The width is stored in the column record and set on the view, so both agree.
    for (size_t c = 0; c < columns.size(); ++c) {
        const int w = fit.Column_Widths.at(static_cast<qsizetype>(c));
        DbQrySelect->Columns[c].Width = w;
        DbQrySelect->setColumnWidth(static_cast<int>(c), w);
    }
    resize(fit.Width, height());
    move(fit.Left + screen.x(), y());
}

// Puts the cursor on the row of the edit's code, when there is one, and its description into the
// search box. Needs the query open.
void TFrmSelectFormADO::Locate_Incoming_Code()
{
    bool found = false;
    const QString code = Sel_Result_Code;
    try {
        if (!Blank(code)) {
            const TLocate_Options partial{.Partial_Key = true};
            // Integer codes are searched as numbers; a text that does not parse as one skips the
            // search and counts as not found.
            int number = 0;
            if (Sel_Str_Code)
                found = QrySelect->Locate(Sel_Code_FNAME, QVariantList{code}, partial);
            else if (Try_Str_To_Int(Trim_Both(code), number))
                found = QrySelect->Locate(Sel_Code_FNAME, QVariantList{number}, partial);
        }
    } catch (const std::exception&) {
        found = false;  // a code field the statement does not have: nothing found
    }
    {
        // The row was found by its code; the search by description would only move it to the
        // first row of the same description.
        const QSignalBlocker quiet(EdLocate);
        EdLocate->setText(found ? QrySelect->FieldByName(Sel_Desc_FNAME).AsString() : QString());
    }
    // Typing searches at once, without a click into the box first.
    EdLocate->setFocus();
}

void TFrmSelectFormADO::EdLocateChange()
{
    // The box can change while no query is open, for example after a statement that failed; there
    // is nothing to search then.
    if (!QrySelect || !QrySelect->Active()) return;
    const TField* field = QrySelect->FindField(Sel_Desc_FNAME);
    if (!field) return;
    // The description field's class decides how the typed text is turned into a search value; the
    // rule can also decline the search, and the cursor then stays.
    TLocate_Kind kind = TLocate_Kind::Other;
    if (field->Class() == TField_Class::Text) kind = TLocate_Kind::Text;
    else if (field->Class() == TField_Class::Integer) kind = TLocate_Kind::Integer;
    const TLocate_Search search = Ed_Locate_Search(kind, EdLocate->text());
    if (!search.Search) return;
    // A beginning is enough: each typed character moves the cursor to a row whose description
    // starts with the text so far.
    QrySelect->Locate(Sel_Desc_FNAME, QVariantList{search.Value},
                      {.Case_Insensitive = search.Case_Insensitive, .Partial_Key = true});
}

void TFrmSelectFormADO::EdLocateDblClick()
{
    // Shows the list's statement and Loc_Sql as they were handed over, without the ORDER BY that
    // FormShow adds.
    Current_Ui_Port().Show_Message(Sel_Sql.join(u'\n') + u" - "_s + Loc_Sql);
}

void TFrmSelectFormADO::do_Ok()
{
    // Without a current row the results stay as they came in: the edit's code and an empty
    // description.
    if (!QrySelect || !QrySelect->Active() || QrySelect->IsEmpty()) return;
    Sel_Result_DESCRIPTION = QrySelect->FieldByName(Sel_Desc_FNAME).AsString();
    Sel_Result_Code = QrySelect->FieldByName(Sel_Code_FNAME).AsString();
}

void TFrmSelectFormADO::BtOkClick()
{
    // The row is read before accept, because done closes the query.
    do_Ok();
    accept();
}

void TFrmSelectFormADO::DbQrySelectDblClick()
{
    // A double click on an empty list leaves the dialog open, while the OK button closes it in any
    // case.
    if (!QrySelect || !QrySelect->Active() || QrySelect->IsEmpty()) return;
    do_Ok();
    accept();
}

void TFrmSelectFormADO::DbQrySelectKeyPress(QChar key)
{
    // Takes the grid's keys as characters: carriage return for OK, 27 for Escape.
    if (key == u'\r') {
        do_Ok();
        accept();
    } else if (key == QChar(27)) {
        reject();
    }
}

bool TFrmSelectFormADO::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DbQrySelect && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            const QChar c = key == Qt::Key_Escape ? QChar(27) : QChar(u'\r');
            Run_Guarded([&] { DbQrySelectKeyPress(c); });
            // The key is used up here. Passed on, it would reach the grid and perhaps the dialog's
            // default button, and act twice.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSelectFormADO::FormClose()
{
    // The data source is detached before the query closes and goes away. Calling this again is
    // harmless, as the query pointer is null by then.
    DsQrySelect->Set_DataSet(nullptr);
    if (QrySelect) QrySelect->Close();
    QrySelect.reset();
}

// Accept and reject both end here, so the query is released either way. The results outlive it, as
// do_Ok has copied them into strings.
void TFrmSelectFormADO::done(int result)
{
    QDialog::done(result);
    Run_Guarded([this] { FormClose(); });
}
