/*
 * Implements an edit whose code is looked up through a configurable SQL statement, and the modal
 * list from which a code can be chosen. Both start from the same statement lines: Locate_Statement
 * appends the condition on the typed code to fetch a description for the label, while
 * Select_Statement appends an ORDER BY to fill the list. Db_Do_Select copies the settings into the
 * dialog before exec, because the first show builds the query from them, and reads the choice back
 * from DbSel_Result_Code and DbSel_Result_DESCRIPTION. The dialog pointer and the list's query are
 * process-wide; the query lives from FormShow to FormClose.
 */
#include "foundation/widgets/db_select.h"

#include "foundation/widgets/select_edit.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/select_code_literal.h"
#include "foundation/forms/select_form_rules.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QPointer>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

QPointer<TFrmDbSelectForm> FrmDbSelectForm;
std::unique_ptr<TDRXQVQuery> QryDbSelect;

namespace {

// "F1" to "F12" for the function keys, empty for any other key.
// A copy runs, so that a handler may replace itself.
void Call(const TNotify_Event& handler, QObject* sender)
{
    if (!handler) return;
    const TNotify_Event h = handler;
    Run_Guarded([&] { h(sender); });
}

// The screen the dialog has to stay on.
QSize Screen_Size()
{
    // The two globals count only as a pair: 1280 by 0 falls through to the primary screen, and
    // without a screen to 1024 by 768.
    if (Screen_Width > 0 && Screen_Height > 0) return QSize(Screen_Width, Screen_Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
    return QSize(1024, 768);
}

// Reduces the field class to the three kinds Ed_Locate_Search distinguishes; EdLocateChange also
// takes from it whether case matters.
TLocate_Kind Locate_Kind_Of(const TField& field)
{
    switch (field.Class()) {
    case TField_Class::Text: return TLocate_Kind::Text;
    case TField_Class::Integer: return TLocate_Kind::Integer;
    default: return TLocate_Kind::Other;
    }
}

// Deleter for the dialog's unique_ptr: deletion waits for the event loop, so events still being
// delivered to the form find it alive.
void Destroy_Later(TFrmDbSelectForm* form)
{
    if (form) form->deleteLater();
}

}  // namespace

// ---- the edit ----

TDbSelect::TDbSelect(QWidget* owner) : TDBEdit(owner)
{
    setCursor(Qt::PointingHandCursor);
    Empty_Select = Get_Ini(u"General"_s, u"Empty_Select"_s);
    NotFound_Select = Get_Ini(u"General"_s, u"NotFound_Select"_s);
    // A screen that assigns its own OnKeyUp replaces this handler, and the select key then works
    // only if the new one calls SELECT_ON_KEY.
    OnKeyUp = [this](QObject* sender, int key, Qt::KeyboardModifiers modifiers) {
        SELECT_ON_KEY(sender, key, modifiers);
    };
}

void TDbSelect::Set_DbSel_Sql(const QStringList& lines)
{
    // The joined texts are compared, not the lists: a single line holding "a", a line break and
    // "b" equals the two lines "a" and "b", and the old list stays.
    if (lines.join(u'\n') != sql_.join(u'\n')) sql_ = lines;
}

void TDbSelect::Set_DbSel_Sql_source(const QStringList& lines)
{
    if (lines.join(u'\n') != sql_source_.join(u'\n')) sql_source_ = lines;
}

bool TDbSelect::Check_DbSelect_Props()
{
    QString missing;
    // Either a name or a number identifies the database, and 0 is a valid number because only
    // negative ones count as unset. The chain stops at the first gap, so one message appears per
    // call.
    if (DbSel_DATAbaseNAME.isEmpty() && Sel_DataBaseNumber < 0)
        missing = u"DbSel_DATAbaseNAME Is Empty"_s;
    else if (DbSel_Code_FNAME.isEmpty())
        missing = u"DbSel_Code_FNAME Is Empty"_s;
    else if (DbSel_Desc_FNAME.isEmpty())
        missing = u"DbSel_Desc_FNAME Is Empty"_s;
    else if (sql_.join(u'\n').trimmed().isEmpty())
        missing = u"DbSel_Sql Is Empty"_s;
    if (missing.isEmpty()) return true;
    Show_Or_Log_Msg(missing);
    return false;
}

bool TDbSelect::Check_DbSelect_Loc()
{
    // Only choosing from the list needs a writable edit. Db_Do_Tran and Db_Do_Change check the
    // settings alone, so a read-only edit still gets its label.
    if (!Check_DbSelect_Props()) return false;
    if (Is_Read_Only()) {
        Show_Or_Log_Msg(Translate(u"Read only field"_s));
        return false;
    }
    if (DbSel_Loc_Sql.isEmpty()) {
        Show_Or_Log_Msg(u"FDbSelLoc_Sql Is Empty"_s);
        return false;
    }
    return true;
}

bool TDbSelect::Is_Read_Only() const
{
    if (isReadOnly()) return true;
    const TDRXQVQuery* q = DataSource() ? DataSource()->DataSet() : nullptr;
    // An edit without an open, live query and a bound field counts as read-only, since there would
    // be no row to write the code into.
    if (!q || !q->Active() || !q->RequestLive || DataField().isEmpty()) return true;
    const TField* f = q->FindField(DataField());
    return !f || f->Calculated();
}

QString TDbSelect::Locate_Statement() const
{
    QString code = text();
    // An integer code that is not a number matches no code (code tables have a line 0).
    int number = 0;
    if (!DbSel_Str_Code && !Try_Str_To_Int(code, number)) code = QString::number(No_Select_Code);
    // The condition goes last, so the statement lines must end where a condition can follow and
    // must not carry their own ORDER BY. With DbSel_Loc_Sql "AND LINEID=" and the text 12, the
    // last line is that condition followed by the literal for 12.
    return sql_.join(u'\n') + u'\n' + DbSel_Loc_Sql + Select_Code_Literal(code, DbSel_Str_Code);
}

bool TDbSelect::Find_Code(const QString& statement, QString& description) const
{
    TDRXQVQuery q;
    q.Name = objectName().isEmpty() ? u"DbSelect"_s : objectName();
    q.SetDatabaseName(DbSel_DATAbaseNAME);
    if (Sel_DataBaseNumber >= 0) q.SetDatabaseNumber(Sel_DataBaseNumber);
    q.SQL.SetText(statement);
    q.Open();
    // With no row the caller's description is left untouched; with several, the first row supplies
    // it.
    if (q.IsEmpty()) return false;
    description = q.FieldByName(DbSel_Desc_FNAME).AsString();
    return true;
}

void TDbSelect::Show_Label(const QString& text) const
{
    if (Dbsel_Label) Dbsel_Label->Set_Caption(text);
}

void TDbSelect::Db_Do_Select(QObject*)
{
    if (!Check_DbSelect_Loc()) return;
    // One list at a time: the dialog and its query are the process's.
    if (FrmDbSelectForm && FrmDbSelectForm->isVisible()) return;

    // The dialog has no parent, so closing the edit's window does not destroy it. The pointer
    // keeps it until this method returns by whichever path, so the results can still be read after
    // exec.
    std::unique_ptr<TFrmDbSelectForm, void (*)(TFrmDbSelectForm*)> form(new TFrmDbSelectForm(), &Destroy_Later);
    FrmDbSelectForm = form.get();
    const QRect placed = Place_Select_Form(Edit_Rect_On_Form(*this), form->size(),
                                           {.Sel_Top = DbSel_Top, .Sel_Left = DbSel_Left,
                                            .Sel_WIDth = DbSel_WIDth, .Sel_Height = DbSel_Height},
                                           Rtl_Mode, Screen_Size());
    form->move(placed.topLeft());
    form->resize(placed.size());

    // All settings must be in place before exec, because FormShow reads them on the first show.
    // The current text goes in as the result code, so the list can open on its row.
    form->DbSel_Code_WIDth = DbSel_Code_WIDth;
    form->DbSel_Desc_WIDth = DbSel_Desc_WIDth;
    form->DbSel_Sql = sql_;
    form->DbSel_Loc_Sql = DbSel_Loc_Sql;
    form->DbSel_Code_FNAME = DbSel_Code_FNAME;
    form->DbSel_Desc_FNAME = DbSel_Desc_FNAME;
    form->DbSel_DATABaseNAME = DbSel_DATAbaseNAME;
    form->DbSel_DATABaseNumber = Sel_DataBaseNumber;
    form->DbSel_Str_Code = DbSel_Str_Code;
    form->DbSel_Result_Code = text();
    form->DbSel_Order_By = DbSel_Order_By;

    // exec runs its own event loop, in which the edit itself can be deleted; the guarded pointer
    // then turns null and no member is touched.
    const QPointer<TDbSelect> self(this);
    // The edit's window may have been closed away while the list was open.
    if (form->exec() != QDialog::Accepted || !self) return;
    // The row goes into Edit before the code is written; the edit shows the field.
    TDRXQVQuery* q = DataSource() ? DataSource()->DataSet() : nullptr;
    TField* f = q ? q->FindField(DataField()) : nullptr;
    if (q && f) {
        // A row already being edited or inserted keeps its state; only a browsing one has to be
        // switched first.
        if (q->State() == TDataSet_State::Browse) q->Edit();
        f->SetAsString(form->DbSel_Result_Code);
    } else {
        // Check_DbSelect_Loc has already refused an edit without a bound field, so this branch
        // serves a binding that went away while the list was open.
        setText(form->DbSel_Result_Code);
    }
    Show_Label(form->DbSel_Result_DESCRIPTION.isEmpty() ? Empty_Select : form->DbSel_Result_DESCRIPTION);
}

bool TDbSelect::Db_Do_Tran(QObject*)
{
    if (!Check_DbSelect_Props()) return false;
    const QString statement = Locate_Statement();
    QString description;
    if (Find_Code(statement, description)) {
        Show_Label(description);
        return true;
    }
    Show_Label(QString());
    const QString code = text();
    // The lookup runs first, so a code table with a row for 0 shows that row's description. Only
    // an unmatched empty text or "0" means nothing is selected, which is not reported.
    if (code.isEmpty() || code == u"0"_s) {
        Show_Label(Empty_Select);
        return false;
    }
    // An unknown code is reported only where the user can correct it; in a hidden, disabled or
    // read-only edit the label is just cleared.
    if (isEnabled() && isVisible() && !Is_Read_Only()) {
        const QString message = u"Not In The Select List : "_s + statement;
        Write_Grnt_Log_By_Title(message, 1);
        Show_Or_Log_Msg(message);
        // The message comes between the two tests, so the edit's state is asked again at the
        // moment it takes the focus.
        if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible()) setFocus();
    }
    return false;
}

bool TDbSelect::Db_Do_Change(QObject*)
{
    if (!Check_DbSelect_Props()) return false;
    QString description;
    const bool found = Find_Code(Locate_Statement(), description);
    // Unlike Db_Do_Tran, an unmatched empty text or "0" also clears the label instead of showing
    // Empty_Select.
    Show_Label(found ? description : QString());
    return found;
}

void TDbSelect::SELECT_ON_KEY(QObject*, int key, Qt::KeyboardModifiers)
{
    // The key is read from the settings at each release, whereas Empty_Select is read once at
    // creation. The list opens only if the handler in OnDblClick opens it.
    if (!Is_Select_Key(key, Get_Ini(u"General"_s, u"Select_Key"_s))) return;
    Call(OnDblClick, this);
}

void TDbSelect::mouseDoubleClickEvent(QMouseEvent* event)
{
    TDBEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) Call(OnDblClick, this);
}

void TDbSelect::focusOutEvent(QFocusEvent* event)
{
    TDBEdit::focusOutEvent(event);
    // The focus going to another window or a popup does not leave the edit.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) Call(OnExit, this);
}

void TDbSelect::keyReleaseEvent(QKeyEvent* event)
{
    TDBEdit::keyReleaseEvent(event);
    // A held key produces repeated releases; only the real one at the end reaches the handler.
    if (!OnKeyUp || event->isAutoRepeat()) return;
    const TKey_Event h = OnKeyUp;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    Run_Guarded([&] { h(this, key, modifiers); });
}

// ---- the dialog ----

TFrmDbSelectForm::TFrmDbSelectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"FrmDbSelectForm"_s);
    setWindowTitle(u"Select..."_s);
    // Db_Do_Select passes this size to Place_Select_Form as the dialog's own size.
    resize(294, 260);

    DsQrySelect = new TDataSource(this);
    DsQrySelect->setObjectName(u"DsQrySelect"_s);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->resize(width(), 40);
    Set_Align(Panel1, TAlign::alBottom);

    EdLocate = new TMaskEdit(Panel1);
    EdLocate->setObjectName(u"EdLocate"_s);
    EdLocate->setGeometry(8, 9, 192, 21);
    // The edit ends at 200 and the button spans 210 to 285 of 294. Anchored on both sides, the
    // edit stretches while the button moves, which keeps the gap of 10.
    Set_Anchors(EdLocate, TAnchors(akLeft | akTop | akRight));
    // textEdited fires for typing but not for setText, so filling the box in FormShow does not
    // start a search.
    connect(EdLocate, &QLineEdit::textEdited, this, [this] { Run_Guarded([this] { EdLocateChange(); }); });
    EdLocate->OnDblClick = [this](QObject*) { Run_Guarded([this] { EdLocateDblClick(); }); };

    BtOk = new TZU_PIC_BTN(Panel1);
    BtOk->setObjectName(u"BtOk"_s);
    BtOk->setText(u"OK"_s);
    BtOk->Btn_Kind = u"OK"_s;
    BtOk->setGeometry(210, 7, 75, 25);
    // Enter in the search box presses this button; Enter in the grid is taken by eventFilter.
    BtOk->setDefault(true);
    Set_Anchors(BtOk, TAnchors(akTop | akRight));
    connect(BtOk, &QPushButton::clicked, this, [this] { Run_Guarded([this] { BtOkClick(); }); });

    DbQrySelect = new TDBGrid(this);
    DbQrySelect->setObjectName(u"DbQrySelect"_s);
    DbQrySelect->Row_Select = true;
    DbQrySelect->Apply_Options();
    DbQrySelect->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Set_Align(DbQrySelect, TAlign::alClient);
    DbQrySelect->Set_DataSource(DsQrySelect);
    DbQrySelect->installEventFilter(this);
    connect(DbQrySelect, &TDBGrid::Dbl_Click, this, [this] { Run_Guarded([this] { DbQrySelectDblClick(); }); });

    // The form's start: its data sets and the common setup.
    Open_Form_Datasets(this);
}

// Covers a dialog destroyed without passing through done. DsQrySelect is a child and still exists
// here, and a second FormClose finds nothing left to free.
TFrmDbSelectForm::~TFrmDbSelectForm()
{
    FormClose();
}

QString TFrmDbSelectForm::Select_Statement() const
{
    // With no order set and the description field NAME, the statement ends in "ORDER BY NAME".
    const QString order = DbSel_Order_By.isEmpty() ? DbSel_Desc_FNAME : DbSel_Order_By;
    return DbSel_Sql.join(u'\n') + u"\nORDER BY "_s + order;
}

void TFrmDbSelectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden; running FormShow again
    // would replace the query and lose the current row.
    if (shown_) return;
    shown_ = true;
    Run_Guarded([this] { FormShow(); });
}

void TFrmDbSelectForm::FormShow()
{
    QryDbSelect = std::make_unique<TDRXQVQuery>();
    TDRXQVQuery& q = *QryDbSelect;
    q.Name = u"QrySelect"_s;
    q.SetDatabaseName(DbSel_DATABaseNAME);
    if (DbSel_DATABaseNumber >= 0) q.SetDatabaseNumber(DbSel_DATABaseNumber);
    q.SQL.SetText(Select_Statement());
    // The link is made before Open, so FormClose recognises the query as its own even when opening
    // fails.
    DsQrySelect->Set_DataSet(&q);
    try {
        q.Open();
    } catch (const std::exception&) {
        Show_Or_Log_Msg(u"InvalID Sql Operations !"_s);
        // The dialog stays open over an inactive query. The handlers that use rows test Active
        // first, so they do nothing with it.
        return;
    }
    Default_Columns();

    // The incoming code's row is current and its description fills the search box.
    QVariant code;
    int number = 0;
    // A text that is no integer leaves the variant invalid for integer codes; no row is then
    // located and the search box stays empty.
    if (DbSel_Str_Code)
        code = DbSel_Result_Code;
    else if (Try_Str_To_Int(DbSel_Result_Code, number))
        code = number;
    const bool found = code.isValid() && q.FindField(DbSel_Code_FNAME) &&
                       q.Locate(DbSel_Code_FNAME, {code}, {.Partial_Key = true});
    const TField* desc = q.FindField(DbSel_Desc_FNAME);
    EdLocate->setText(found && desc ? desc->AsString() : QString());
    EdLocate->setFocus();

    // A width that cannot be set is left as it is.
    const auto set_width = [this](const QString& field, int width) {
        const int column = DbQrySelect->Column_Of_Field(field);
        if (width <= 0 || column < 0) return;
        DbQrySelect->Columns[static_cast<size_t>(column)].Width = width;
        DbQrySelect->setColumnWidth(column, width);
    };
    // These must follow Default_Columns, which rebuilds the columns and would overwrite them.
    // Widths set here are not held to its range of 40 to 300.
    set_width(DbSel_Desc_FNAME, DbSel_Desc_WIDth);
    set_width(DbSel_Code_FNAME, DbSel_Code_WIDth);
}

void TFrmDbSelectForm::Default_Columns()
{
    constexpr int Measured_Rows = 50;
    constexpr int Max_Column_Width = 300;
    std::vector<TGrid_Column> columns;
    const TDRXQVQuery* q = DsQrySelect->DataSet();
    // Without an open query the list stays empty, which clears the grid's columns.
    if (q && q->Active())
        for (int i = 0; i < q->FieldCount(); ++i)
            columns.push_back({.FieldName = q->Fields(i).FieldName(), .Title_Caption = q->Fields(i).DisplayLabel()});
    DbQrySelect->Columns = columns;
    DbQrySelect->Apply_Columns();
    // Wide enough for the title and the first rows' texts.
    const QFontMetrics cells(DbQrySelect->font());
    const QFontMetrics titles(DbQrySelect->horizontalHeader()->font());
    // Measuring stops after 50 rows, so a long list does not delay opening; a wider text further
    // down is not considered.
    const int rows = std::min(DbQrySelect->Model().rowCount(), Measured_Rows);
    for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        // A title of 60 pixels asks for 76 and a widest cell of 120 for 130, so the column gets
        // 130. A cell of 500 asks for 510 and is cut to 300, and a title of 10 over empty cells is
        // raised to 40.
        int width = titles.horizontalAdvance(columns[c].Title_Caption) + 16;
        for (int r = 0; r < rows; ++r)
            width = std::max(width, cells.horizontalAdvance(DbQrySelect->Model().Cell_Text(r, column)) + 10);
        DbQrySelect->Columns[c].Width = std::clamp(width, 40, Max_Column_Width);
        DbQrySelect->setColumnWidth(column, DbQrySelect->Columns[c].Width);
    }
}

void TFrmDbSelectForm::FormClose()
{
    // The query is freed only by the dialog that shows it.
    const bool own = QryDbSelect && DsQrySelect->DataSet() == QryDbSelect.get();
    // Ownership is settled before this line, because detaching erases the link it is judged by.
    // Detaching before the reset keeps the data source from pointing at a freed query.
    DsQrySelect->Set_DataSet(nullptr);
    if (own) QryDbSelect.reset();
}

void TFrmDbSelectForm::done(int result)
{
    // accept, reject and closing the window all arrive here. The query is gone afterwards, so the
    // results must have been copied before, and the guard lets the dialog end even if closing the
    // query throws.
    Run_Guarded([this] { FormClose(); });
    QDialog::done(result);
}

void TFrmDbSelectForm::do_Ok()
{
    TDRXQVQuery* q = DsQrySelect->DataSet();
    // Without a current row the results stay as they came in: the incoming code and an empty
    // description.
    if (!q || !q->Active() || q->IsEmpty()) return;
    DbSel_Result_DESCRIPTION = q->FieldByName(DbSel_Desc_FNAME).AsString();
    DbSel_Result_Code = q->FieldByName(DbSel_Code_FNAME).AsString();
}

void TFrmDbSelectForm::BtOkClick()
{
    // do_Ok has to come first, because accept leads to done, which frees the query. An empty list
    // is accepted too and returns the incoming code.
    do_Ok();
    accept();
}

void TFrmDbSelectForm::DbQrySelectDblClick()
{
    const TDRXQVQuery* q = DsQrySelect->DataSet();
    // A double click on an empty grid leaves the dialog open, unlike OK and Enter.
    if (!q || !q->Active() || q->IsEmpty()) return;
    do_Ok();
    accept();
}

void TFrmDbSelectForm::DbQrySelectKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        do_Ok();
        accept();
    } else if (key == Qt::Key_Escape) {
        reject();
    }
}

void TFrmDbSelectForm::EdLocateChange()
{
    TDRXQVQuery* q = DsQrySelect->DataSet();
    const TField* field = q && q->Active() ? q->FindField(DbSel_Desc_FNAME) : nullptr;
    if (!field) return;
    const TLocate_Kind kind = Locate_Kind_Of(*field);
    const TLocate_Search search = Ed_Locate_Search(kind, EdLocate->text());
    // Text that Ed_Locate_Search finds unsuitable for the field's kind leaves the current row
    // where it is.
    if (!search.Search) return;
    // Descriptions are searched without regard to case, whatever their script.
    const TLocate_Options options{.Case_Insensitive = kind == TLocate_Kind::Text || search.Case_Insensitive,
                                  .Partial_Key = true};
    q->Locate(field->FieldName(), {search.Value}, options);
}

void TFrmDbSelectForm::EdLocateDblClick()
{
    Show_Or_Log_Msg(DbSel_Sql.join(u'\n') + u" - "_s + DbSel_Loc_Sql);
}

bool TFrmDbSelectForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DbQrySelect && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            Run_Guarded([&] { DbQrySelectKeyPress(key); });
            // Consuming the key keeps it from the grid and from QDialog, which would otherwise
            // also press the default button on Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
