/*
 * Edits the assignments of an object to sort groups and their values in a grid. The window is the
 * view over TSort_Group_Presenter, which holds the query and the rules: buttons, navigator and
 * combo delegates call the presenter, and the query's signals bring the navigator up to date.
 * FormShow fills in the object's text and opens the data, while a timer and each activation
 * refresh the clock. Grid, delegates and data source all refer to the presenter, so the destructor
 * detaches them before it goes.
 */
#include "dictionary/views/frm_sort_group_entry_obj.h"

#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The combo editor of a description column: the object type's groups or the current group's
// values; the choice writes the group or the value of the current assignment.
class TSort_Combo_Delegate : public QStyledItemDelegate {
public:
    // Tells which of the two description columns the delegate serves. It decides the choices, the
    // key field and the presenter call.
    enum class TKind { Group, Value };
    TSort_Combo_Delegate(TSort_Group_Presenter& presenter, TKind kind, QObject* parent)
        : QStyledItemDelegate(parent), presenter_(presenter), kind_(kind)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(kind_ == TKind::Group ? u"Cmb_Group"_s : u"Cmb_Value"_s);
        Run_Guarded([&] {
            const std::vector<TSort_Choice> choices =
                kind_ == TKind::Group ? presenter_.Group_Choices() : presenter_.Value_Choices();
            // The code travels as the item's data: setEditorData finds the current item by it and
            // setModelData hands it to the presenter.
            for (const TSort_Choice& c : choices) combo->addItem(c.Description, c.Code);
        });
        // A choice is written at once, as a lookup list writes it.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // createEditor is const, but the two signals are not. The commit has to come first, as
            // setModelData still needs the combo that closeEditor ends.
            auto* self = const_cast<TSort_Combo_Delegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }

    // Preselects the item whose code the query's current record holds. The model index is not
    // used, because the cell shows a description and the code stands in another field.
    void setEditorData(QWidget* editor, const QModelIndex&) const override
    {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo) return;
        QVariant key;
        Run_Guarded([&] {
            const TDRXQVQuery& q = presenter_.Qry_Sort();
            if (q.Active()) key = q.FieldByName(Key_Field()).Value();
        });
        // -1 stays if the query is closed or no item has the code, and the combo then opens with
        // nothing selected.
        int found = -1;
        for (int i = 0; key.isValid() && i < combo->count(); ++i)
            if (combo->itemData(i).toLongLong() == key.toLongLong()) found = i;
        // Filling in the present value is not a choice by the user, so the combo sends no signals
        // for it.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(found);
    }

    // Writes through the presenter and leaves the model argument alone, so the rules for a group
    // or value are applied there and not in the grid. With no item selected the record stays as it
    // was.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo || combo->currentIndex() < 0) return;
        const QVariant code = combo->currentData();
        Run_Guarded([&] {
            if (kind_ == TKind::Group) presenter_.Choose_Group(code);
            else presenter_.Choose_Value(code);
        });
    }

    // The row being edited shows the descriptions of what was chosen in it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base fills in the text from the model first. It is replaced just for the query's
        // current row, and there only while the presenter is editing; other rows keep the model's
        // text.
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const TDataSet_Model*>(index.model());
        if (!model || index.row() != model->Current_Row()) return;
        Run_Guarded([&] {
            if (!presenter_.Editing()) return;
            option->text = kind_ == TKind::Group ? presenter_.Current_Group_Description()
                                                 : presenter_.Current_Value_Description();
        });
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    // The delegates sit on the description columns, but the choice is stored in these code fields.
    QString Key_Field() const { return kind_ == TKind::Group ? u"SORT_GROUP_CODE"_s : u"RELATION_VALUE"_s; }

    // Not owned. The delegate is a child of the grid, which the form's destructor deletes while
    // the presenter still exists.
    TSort_Group_Presenter& presenter_;
    TKind kind_;
};

}  // namespace

TFRM_SORT_GROUP_ENTRY_OBJ::TFRM_SORT_GROUP_ENTRY_OBJ(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"FRM_SORT_GROUP_ENTRY_OBJ"_s);
    setWindowTitle(u"SORT GROUP ENTRY OBJ"_s);
    resize(600, 380);
    setAttribute(Qt::WA_DeleteOnClose);

    // Bottom-aligned in child order: the status bar at the very bottom, the buttons above it.
    StatusBar1 = New_Base_Status_Bar(this);
    Pn_Buttons = New_Aligned_Panel(this, u"Pn_Buttons"_s, TAlign::alBottom);
    Pn_Buttons->resize(Pn_Buttons->width(), 41);

    DBNavigator1 = new QWidget(Pn_Buttons);
    DBNavigator1->setObjectName(u"DBNavigator1"_s);
    DBNavigator1->setGeometry(8, 8, 150, 25);
    auto* nav_layout = new QHBoxLayout(DBNavigator1);
    nav_layout->setContentsMargins(0, 0, 0, 0);
    nav_layout->setSpacing(0);
    // Makes one navigator button. The inner handler copies nav, since it runs long after this
    // helper's own parameters are gone.
    const auto nav_button = [&](const QString& name, QStyle::StandardPixmap icon, const QString& hint, TSort_Nav nav) {
        auto* b = new QToolButton(DBNavigator1);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setFixedSize(30, 25);
        nav_layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, nav] {
            // Two guards instead of one, so that a failed move does not keep the buttons from
            // being brought up to date.
            Run_Guarded([&] { Navigate(nav); });
            Run_Guarded([this] { Update_Navigator(); });
        });
        return b;
    };
    Nav_First = nav_button(u"Nav_First"_s, QStyle::SP_MediaSkipBackward, u"First record"_s, TSort_Nav::First);
    Nav_Prior = nav_button(u"Nav_Prior"_s, QStyle::SP_ArrowLeft, u"Prior record"_s, TSort_Nav::Prior);
    Nav_Next = nav_button(u"Nav_Next"_s, QStyle::SP_ArrowRight, u"Next record"_s, TSort_Nav::Next);
    Nav_Last = nav_button(u"Nav_Last"_s, QStyle::SP_MediaSkipForward, u"Last record"_s, TSort_Nav::Last);
    Nav_Delete = nav_button(u"Nav_Delete"_s, QStyle::SP_DialogDiscardButton, u"Delete record"_s, TSort_Nav::Delete);

    btn_new = New_Pic_Button(Pn_Buttons, u"btn_new"_s, u"New"_s, u"New"_s, 180, 75);
    btn_update = New_Pic_Button(Pn_Buttons, u"btn_update"_s, u"Update"_s, u"Update"_s, 265, 75);
    // 600 - 85 puts the left edge at 515, and with a width of 75 the button ends 10 pixels before
    // the right edge. The anchors keep that distance when the window is resized.
    ZU_PIC_BTN1 = New_Pic_Button(Pn_Buttons, u"ZU_PIC_BTN1"_s, u"Exit"_s, u"Exit"_s, width() - 85, 75);
    Set_Anchors(ZU_PIC_BTN1, TAnchors(akRight | akTop));
    btn_new->OnClick = [this](QObject*) { Run_Guarded([this] { Btn_NewClick(); }); };
    btn_update->OnClick = [this](QObject*) { Run_Guarded([this] { Btn_UpdateClick(); }); };
    ZU_PIC_BTN1->OnClick = [this](QObject*) { Run_Guarded([this] { ZU_PIC_BTN1Click(); }); };

    Pn_Top = New_Aligned_Panel(this, u"Pn_Top"_s, TAlign::alTop);
    Pn_Top->resize(Pn_Top->width(), 37);
    Label1 = new TLabel(u"Object :"_s, Pn_Top);
    Label1->setObjectName(u"Label1"_s);
    Label1->move(10, 12);
    Edit1 = new TEdit(Pn_Top);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setGeometry(70, 8, 160, 21);

    // FormCreate
    FRM_SORT_GROUP_ENTRY_OBJ = this;
    Dtc_Sort = new TDataSource(this, &Qry_Sort());
    Dtc_Sort->setObjectName(u"Dtc_Sort"_s);

    DBGrID1 = new TDBGrid(this);
    DBGrID1->setObjectName(u"DBGrID1"_s);
    Set_Align(DBGrID1, TAlign::alClient);
    DBGrID1->Read_Only = false;
    DBGrID1->Apply_Options();
    DBGrID1->Columns = {{.FieldName = u"SORT_GROUP_CODE"_s, .Title_Caption = u"Code"_s, .Width = 60},
                        {.FieldName = u"SORT_GROUP_CODE_LOOKUP"_s, .Title_Caption = u"Description"_s, .Width = 180},
                        {.FieldName = u"RELATION_VALUE"_s, .Title_Caption = u"Relation Value"_s, .Width = 90},
                        {.FieldName = u"VALUE_DESC"_s, .Title_Caption = u"Relation Description"_s, .Width = 180}};
    DBGrID1->Apply_Columns();
    // The numbers 1 and 3 are positions in the Columns list above: the two description columns.
    // Reordering the list means changing them too.
    DBGrID1->setItemDelegateForColumn(
        1, new TSort_Combo_Delegate(*this, TSort_Combo_Delegate::TKind::Group, DBGrID1));
    DBGrID1->setItemDelegateForColumn(
        3, new TSort_Combo_Delegate(*this, TSort_Combo_Delegate::TKind::Value, DBGrID1));
    DBGrID1->Set_DataSource(Dtc_Sort);
    DBGrID1->installEventFilter(this);

    TDRXQVQuery* q = &Qry_Sort();
    const auto follow = [this] { Run_Guarded([this] { Update_Navigator(); }); };
    // These cover opening, closing, changed rows, a moved cursor and a changed edit state, so
    // Update_Navigator also runs when the change did not come from the navigator.
    for (auto signal : {&TDRXQVQuery::Data_Opened, &TDRXQVQuery::Data_Closed, &TDRXQVQuery::Rows_Changed,
                        &TDRXQVQuery::Row_Moved, &TDRXQVQuery::State_Changed})
        connect(q, signal, this, follow);
    // No signal has been sent yet, so the buttons get their first state here.
    Update_Navigator();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    // In milliseconds: the clock is renewed every 6 seconds and can lag by about that much.
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    Timer1->start();

    Setup_Form_Safe(this);
    Form_Events(this)->OnResize = [this](QObject*) { FormResize(); };
}

TFRM_SORT_GROUP_ENTRY_OBJ::~TFRM_SORT_GROUP_ENTRY_OBJ()
{
    // The controls let go of the module before it is freed with the presenter.
    disconnect(&Qry_Sort(), nullptr, this, nullptr);
    // Deleted by hand because, as a child widget, it would otherwise live until QWidget's
    // destructor. Its delegates go with it.
    delete DBGrID1;
    DBGrID1 = nullptr;
    // Dtc_Sort is also a child and is deleted later, so it must drop the query here.
    Dtc_Sort->Set_DataSet(nullptr);
}

void TFRM_SORT_GROUP_ENTRY_OBJ::FormShow()
{
    Edit1->setText(Object_Text());
    Open();
}

void TFRM_SORT_GROUP_ENTRY_OBJ::FormActivate()
{
    Timer1Timer();
}

void TFRM_SORT_GROUP_ENTRY_OBJ::Timer1Timer()
{
    // Date and time come from one reading of the clock, so they agree even around midnight.
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
}

void TFRM_SORT_GROUP_ENTRY_OBJ::FormResize()
{
    Align_Child_Controls(this);
}

void TFRM_SORT_GROUP_ENTRY_OBJ::Btn_NewClick()
{
    New_Row();
    // Clicking the button can take the focus from the grid. Putting it back lets the user type
    // into the new row at once.
    DBGrID1->setFocus();
}

void TFRM_SORT_GROUP_ENTRY_OBJ::Btn_UpdateClick()
{
    Update_Row();
}

void TFRM_SORT_GROUP_ENTRY_OBJ::ZU_PIC_BTN1Click()
{
    close();
}

// Asks the presenter about each button in turn, so the rules for what is possible stay there. It
// runs after navigator clicks and on the query's signals.
void TFRM_SORT_GROUP_ENTRY_OBJ::Update_Navigator()
{
    const std::pair<QToolButton*, TSort_Nav> buttons[] = {{Nav_First, TSort_Nav::First},
                                                           {Nav_Prior, TSort_Nav::Prior},
                                                           {Nav_Next, TSort_Nav::Next},
                                                           {Nav_Last, TSort_Nav::Last},
                                                           {Nav_Delete, TSort_Nav::Delete}};
    for (const auto& [button, nav] : buttons) button->setEnabled(Nav_Enabled(nav));
}

bool TFRM_SORT_GROUP_ENTRY_OBJ::event(QEvent* event)
{
    // Shown is not always activated (no window manager): the clock is there from the start. A
    // restore from minimised (spontaneous) keeps what is being edited.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        Run_Guarded([this] { FormShow(); });
        Run_Guarded([this] { FormActivate(); });
    } else if (event->type() == QEvent::WindowActivate) {
        // Returning to the window renews the clock without waiting for the timer. The data is not
        // opened again.
        Run_Guarded([this] { FormActivate(); });
    }
    return QWidget::event(event);
}

bool TFRM_SORT_GROUP_ENTRY_OBJ::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Delete in the grid (no cell being edited) deletes as the navigator does.
    if (watched == DBGrID1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QWidget* focus = QApplication::focusWidget();
        // A cell editor is a child of the grid's viewport, so the focus inside the viewport means
        // a cell is being edited. Ctrl+Delete then keeps its meaning within the text.
        const bool editing = focus && DBGrID1->viewport()->isAncestorOf(focus);
        if (!editing && key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            Run_Guarded([this] { Delete_Row(); });
            // The key press ends here and does not reach the grid's own handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
