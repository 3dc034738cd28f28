/*
 * Ties a drop-down list to a lookup field of a dataset, keeps drag settings on widgets and finds
 * the partner of a paired control. The drop-down follows two datasets: the data source's, whose
 * current row decides the selected item, and the lookup dataset, whose rows fill the list. Signals
 * from either lead to a refill or only a new selection, while a user's choice runs the other way
 * and writes the item's stored key into the current row. A flag shared by these paths marks
 * changes the box makes to itself, so that they are not taken for a choice.
 */
#include "dictionary/ui/my_controls.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/conversions.h"

#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Splits a semicolon list and drops blanks and empty parts, so "A; B;" gives "A" and "B". The
// order is kept, because callers pair key fields with lookup key fields by position.
QStringList Key_Names(const QString& fields)
{
    QStringList names;
    for (const QString& part : fields.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

// Bool counts as a number here, so true matches a stored 1 in Same_Key.
bool Is_Number(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Key values compare as the dataset's Locate does: numbers as numbers, texts without their
// trailing blanks, null only with null.
bool Same_Key(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid()) return !a.isValid() && !b.isValid();
    // Only two numbers compare by value, so 5 equals 5.0. A number against a text falls through to
    // the text comparison, where 5 matches "5 " but not "5.0".
    if (Is_Number(a) && Is_Number(b)) return a.toDouble() == b.toDouble();
    return Trim_Right(a.toString()) == Trim_Right(b.toString());
}

}  // namespace

// ---- lookup combo box ----

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so showing a
    // row does not write to it.
    connect(this, &QComboBox::activated, this, [this](int index) { Chosen(index); });
}

void TDBLookupComboBox::Set_DataSource(TDataSource* source)
{
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) connect(source_, &TDataSource::DataSet_Changed, this, [this] { Attach(); });
    Attach();
}

void TDBLookupComboBox::Set_DataField(const QString& field_name)
{
    field_name_ = field_name;
    Attach();
}

void TDBLookupComboBox::Attach()
{
    // The old dataset must be let go first, or its row moves would still change this box.
    if (attached_) disconnect(attached_, nullptr, this, nullptr);
    attached_ = source_ ? source_->DataSet() : nullptr;
    if (TDRXQVQuery* q = attached_.data()) {
        const auto show = [this] { Show_Current(); };
        // Opening the dataset rebuilds the list; the other signals only select again among the
        // items already there.
        connect(q, &TDRXQVQuery::Data_Opened, this, [this] { Refresh_List(); });
        connect(q, &TDRXQVQuery::Data_Closed, this, show);
        connect(q, &TDRXQVQuery::Row_Moved, this, show);
        connect(q, &TDRXQVQuery::State_Changed, this, show);
        connect(q, &TDRXQVQuery::Field_Written, this, show);
    }
    Refresh_List();
}

void TDBLookupComboBox::Follow_Lookup(TDRXQVQuery* lookup)
{
    if (lookup == lookup_attached_.data()) return;
    if (lookup_attached_) disconnect(lookup_attached_, nullptr, this, nullptr);
    lookup_attached_ = lookup;
    if (!lookup) return;
    const auto refill = [this] { Refresh_List(); };
    connect(lookup, &TDRXQVQuery::Data_Opened, this, refill);
    connect(lookup, &TDRXQVQuery::Data_Closed, this, refill);
    connect(lookup, &TDRXQVQuery::Rows_Changed, this, refill);
}

void TDBLookupComboBox::Refresh_List()
{
    showing_ = true;
    Run_Guarded([this] {
        clear();
        TDRXQVQuery* q = attached_.data();
        const auto def = q ? q->Lookup_Def(field_name_) : std::nullopt;
        TDRXQVQuery* lookup = def ? def->Lookup_Dataset : nullptr;
        // Followed before the Active test, so that a lookup dataset still closed now fills the
        // list when it opens.
        Follow_Lookup(lookup);
        if (!lookup || !lookup->Active()) return;
        const TField* result = lookup->FindField(def->Result_Field);
        if (!result) return;
        QList<int> columns;
        for (const QString& k : Key_Names(def->Lookup_Key_Fields)) columns << lookup->FieldByName(k).Index();
        const int rows = lookup->RecordCount();
        for (int row = 0; row < rows; ++row) {
            const QVariant v = lookup->Row_Value(row, result->Index());
            // Each item keeps its row's key: a choice writes that key whatever the rows do later.
            QVariantList key;
            for (const int c : columns) key << lookup->Row_Value(row, c);
            // A null result still gets an item, with empty text, so its key can be shown and
            // chosen.
            addItem(v.isValid() ? Trim_Right(v.toString()) : QString(), key);
        }
    });
    showing_ = false;
    Show_Current();
}

void TDBLookupComboBox::Show_Current()
{
    // Stays -1, meaning no selection, when there is no row, no lookup definition or no item with
    // the row's key.
    int index = -1;
    Run_Guarded([&] {
        TDRXQVQuery* q = attached_.data();
        if (!q || !q->Active() || q->IsEmpty()) return;
        const auto def = q->Lookup_Def(field_name_);
        if (!def) return;
        const QStringList keys = Key_Names(def->Key_Fields);
        // Keys are compared pairwise, so both lists need the same length: "A;B" fits "X;Y" but not
        // "X".
        if (keys.isEmpty() || keys.size() != Key_Names(def->Lookup_Key_Fields).size()) return;
        QVariantList values;
        for (const QString& k : keys) values << q->FieldByName(k).Value();
        // The first matching item wins when several lookup rows carry the same key.
        for (int item = 0; item < count() && index < 0; ++item) {
            const QVariantList key = itemData(item).toList();
            bool same = key.size() == values.size();
            for (int i = 0; i < key.size() && same; ++i) same = Same_Key(values[i], key[i]);
            if (same) index = item;
        }
    });
    showing_ = true;
    setCurrentIndex(index);
    showing_ = false;
}

void TDBLookupComboBox::Chosen(int index)
{
    if (showing_) return;
    // The box has already moved to the clicked item by now, so the row's own value is selected
    // again.
    if (ReadOnly) {
        Show_Current();
        return;
    }
    Run_Guarded([&] {
        TDRXQVQuery* q = attached_.data();
        if (!q || !q->Active() || q->IsEmpty() || index < 0 || index >= count()) return;
        const auto def = q->Lookup_Def(field_name_);
        if (!def) return;
        const QStringList keys = Key_Names(def->Key_Fields);
        const QVariantList values = itemData(index).toList();
        if (keys.isEmpty() || keys.size() != values.size()) return;
        // Only Browse is switched to Edit; a row already being inserted or edited stays in its
        // state.
        if (q->State() == TDataSet_State::Browse) q->Edit();
        // The values were copied from the item beforehand, so a refill set off by one of these
        // writes cannot change the rest of the key.
        for (int i = 0; i < keys.size(); ++i) q->FieldByName(keys[i]).SetValue(values[i]);
    });
    // A dataset that took no edit keeps its value: the box shows it again.
    Show_Current();
}

// ---- drag kind and mode ----

namespace {
// Setter and getter share these names; the settings live as dynamic properties, so any widget can
// carry them without a class of its own.
constexpr char Drag_Kind_Property[] = "DragKind";
constexpr char Drag_Mode_Property[] = "DragMode";
}  // namespace

void Set_Drag_Kind(QWidget* w, TDrag_Kind kind)
{
    if (w) w->setProperty(Drag_Kind_Property, static_cast<int>(kind));
}

TDrag_Kind Drag_Kind_Of(const QWidget* w)
{
    const QVariant v = w ? w->property(Drag_Kind_Property) : QVariant();
    // A widget never given a kind, or a null one, reads as dkDrag.
    return v.isValid() ? static_cast<TDrag_Kind>(v.toInt()) : TDrag_Kind::dkDrag;
}

void Set_Drag_Mode(QWidget* w, TDrag_Mode mode)
{
    if (w) w->setProperty(Drag_Mode_Property, static_cast<int>(mode));
}

TDrag_Mode Drag_Mode_Of(const QWidget* w)
{
    const QVariant v = w ? w->property(Drag_Mode_Property) : QVariant();
    // Without a stored mode the answer is dmManual, so automatic dragging has to be set
    // explicitly.
    return v.isValid() ? static_cast<TDrag_Mode>(v.toInt()) : TDrag_Mode::dmManual;
}

// ---- pairs ----

QWidget* Brother_Of(const QWidget* w)
{
    if (!w) return nullptr;
    // The cast only lets qobject_cast yield the non-const classes below; the widget itself is not
    // changed.
    auto* o = const_cast<QWidget*>(w);
    // Brother is a QPointer, so a partner already destroyed comes back as null rather than as a
    // dangling pointer.
    if (auto* c = qobject_cast<TMyDbEdit*>(o)) return c->Brother.data();
    if (auto* c = qobject_cast<TMyCheck*>(o)) return c->Brother.data();
    if (auto* c = qobject_cast<TMyRadio*>(o)) return c->Brother.data();
    if (auto* c = qobject_cast<TMyMaskEdit*>(o)) return c->Brother.data();
    if (auto* c = qobject_cast<TMyDate_Or_Time*>(o)) return c->Brother.data();
    if (auto* c = qobject_cast<TMyDate_And_Time*>(o)) return c->Brother.data();
    if (auto* c = qobject_cast<TMyColorPanel*>(o)) return c->Brother.data();
    return nullptr;
}
