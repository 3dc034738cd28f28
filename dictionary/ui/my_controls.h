#pragma once

// The entry controls the screens build from field definitions. Most come in pairs: a visible
// control of the field's kind and a hidden data edit (TMyDbEdit) bound to the field; each holds
// the other in Brother. Their handlers hang on them through foundation/widgets/widget_events.h
// (the masked edit and the date-and-time control use their own members).

#include "foundation/db/query.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_datetimepicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QString>

#include <memory>

// The hidden, data-aware partner of a visible control; it carries the binding.
class TMyDbEdit : public TDBEdit {
    Q_OBJECT
public:
    explicit TMyDbEdit(QWidget* parent = nullptr) : TDBEdit(parent) {}
    QPointer<QWidget> Brother;
};

class TMyCheck : public QCheckBox {
    Q_OBJECT
public:
    explicit TMyCheck(QWidget* parent = nullptr) : QCheckBox(parent) {}
    QPointer<QWidget> Brother;
};

// Items FALSEVALUE then TRUEVALUE: item 1 means 'T'.
class TMyRadio : public TRadioGroup {
    Q_OBJECT
public:
    explicit TMyRadio(QWidget* parent = nullptr) : TRadioGroup(parent) {}
    QPointer<QWidget> Brother;
};

class TMyMaskEdit : public TMaskEdit {
    Q_OBJECT
public:
    explicit TMyMaskEdit(QWidget* parent = nullptr) : TMaskEdit(parent) {}
    QPointer<QWidget> Brother;
};

// A date (type 3) or a time (type 11) picker.
class TMyDate_Or_Time : public TDateTimePicker {
    Q_OBJECT
public:
    explicit TMyDate_Or_Time(QWidget* parent = nullptr) : TDateTimePicker(parent) {}
    QPointer<QWidget> Brother;
};

class TMyDate_And_Time : public TZU_DATETIMEPICKER {
    Q_OBJECT
public:
    explicit TMyDate_And_Time(QWidget* parent = nullptr) : TZU_DATETIMEPICKER(parent) {}
    QPointer<QWidget> Brother;
};

class TMyColorPanel : public TPanel {
    Q_OBJECT
public:
    explicit TMyColorPanel(QWidget* parent = nullptr) : TPanel(parent) {}
    QPointer<QWidget> Brother;
};

// What an embedded table shows: the definition, the field that owns the panel, the refresh
// period with its counter, and the parameter list.
struct TPn_Information {
    int Tableid = 0;
    int KindId = 0;
    int FieldId = 0;
    int Refresh_Rate = 0;
    int Refresh_Counter = 0;
    QString Vars;
};

class TPn_Tbl : public TPanel {
    Q_OBJECT
public:
    explicit TPn_Tbl(QWidget* parent = nullptr) : TPanel(parent) {}
    std::unique_ptr<TPn_Information> Information;
    QPointer<TDRXQVQuery> Pnl_Qry;  // filled by the panel's user
};

// A drop-down over a lookup field of the data source's dataset: it lists the lookup dataset's
// result field and writes the key field of the current row (after putting it into Edit).
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);

    void Set_DataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_.data(); }
    // A lookup field of the dataset (Add_Lookup_Field).
    void Set_DataField(const QString& field_name);
    const QString& DataField() const { return field_name_; }
    bool ReadOnly = false;
    int Tag = 0;

    // Lists the lookup dataset's rows again and shows the current row's value.
    void Refresh_List();

private:
    void Attach();
    void Show_Current();
    void Chosen(int index);
    QPointer<TDataSource> source_;
    void Follow_Lookup(TDRXQVQuery* lookup);
    QPointer<TDRXQVQuery> attached_;
    QPointer<TDRXQVQuery> lookup_attached_;  // the list follows its rows
    QString field_name_;
    bool showing_ = false;
};

// Where the designer may drag a control: its drag kind and drag mode, read by the design surface.
enum class TDrag_Kind { dkDrag, dkDock };
enum class TDrag_Mode { dmManual, dmAutomatic };
void Set_Drag_Kind(QWidget* w, TDrag_Kind kind);
TDrag_Kind Drag_Kind_Of(const QWidget* w);
void Set_Drag_Mode(QWidget* w, TDrag_Mode mode);
TDrag_Mode Drag_Mode_Of(const QWidget* w);

// The visible partner of a hidden edit, or the hidden edit of a visible control; null when the
// widget is not one of these classes or has none.
QWidget* Brother_Of(const QWidget* w);
