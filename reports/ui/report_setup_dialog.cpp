/*
 * Builds the print setup dialog in code and keeps the user's choices in a presenter rather than in
 * the widgets. Widget signals write destination, printer and copies to the presenter. OK hands the
 * presenter a function that asks for a file name, and the dialog closes as accepted only when the
 * presenter agrees. When the presenter confirms itself, the first showing selects the printer and
 * posts a click on OK, so both ways end in the same slot. The file question is one process-wide
 * function that can be exchanged.
 */
#include "reports/ui/report_setup_dialog.h"

#include "foundation/text/translation.h"
#include "foundation/widgets/form_builders.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The function-local static is made at the first call, so a question can be installed at any time,
// even during start-up. It starts empty, which Report_File_Question reads as the wish for the save
// dialog.
TReport_File_Question& Installed_Question()
{
    static TReport_File_Question question;
    return question;
}

// The result is an empty string when the user cancels. The active window is the parent, which puts
// the file dialog over the setup dialog that asked.
QString Save_Dialog(const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), Translate_No_Add(u"Save as"_s), {},
                                        filter);
}

QLabel* Label(const QString& name, const QString& text)
{
    return Named(new QLabel(Translate_No_Add(text)), name);
}

}  // namespace

TReport_File_Question Report_File_Question()
{
    if (Installed_Question()) return Installed_Question();
    return Save_Dialog;
}

// After the swap the parameter holds the previous question, so a caller can keep the result and
// pass it back later to restore it. The result is empty when none was installed.
TReport_File_Question Set_Report_File_Question(TReport_File_Question question)
{
    std::swap(Installed_Question(), question);
    return question;
}

// Each input gets its starting value from the presenter before its signal is connected, so filling
// the dialog does not write back to the presenter. Widgets made here without a parent get one
// through the layouts.
TRPSetupForm::TRPSetupForm(const TReport_Setup& setup, QWidget* parent)
    : QDialog(parent), presenter_(setup)
{
    setObjectName(u"RPSetupForm"_s);
    setWindowTitle(Translate_No_Add(u"Print Setup"_s));

    auto* report = Label(u"Report_Name_Label"_s, u"Report"_s);
    report->setText(report->text() + u": "_s + presenter_.Report_Name());

    auto* destination_box = Named(new QGroupBox(Translate_No_Add(u"Destination"_s)), u"Destination_Group"_s);
    auto* destination_layout = new QVBoxLayout(destination_box);
    destinations_ = new QButtonGroup(this);
    const struct {
        TReport_Destination destination;
        QString name, text;
    } choices[] = {{TReport_Destination::Preview, u"Dest_Preview"_s, u"Preview"_s},
                   {TReport_Destination::Printer, u"Dest_Printer"_s, u"Printer"_s},
                   {TReport_Destination::File, u"Dest_File"_s, u"File"_s}};
    for (const auto& choice : choices) {
        auto* radio = Named(new QRadioButton(Translate_No_Add(choice.text)), choice.name);
        // The enum value serves as button id, so a destination finds its button and a clicked id
        // casts straight back to a destination.
        destinations_->addButton(radio, static_cast<int>(choice.destination));
        destination_layout->addWidget(radio);
    }
    destinations_->button(static_cast<int>(presenter_.Destination()))->setChecked(true);
    // idClicked comes from clicks, not from setChecked, so code that checks a button must also
    // tell the presenter, as showEvent does.
    connect(destinations_, &QButtonGroup::idClicked, this,
            [this](int id) { presenter_.Set_Destination(static_cast<TReport_Destination>(id)); });

    auto* printer_box = Named(new QGroupBox(Translate_No_Add(u"Printer"_s)), u"Printer_Group"_s);
    auto* printer_layout = new QGridLayout(printer_box);
    printers_ = Named(new QComboBox, u"Printer_Combo"_s);
    printers_->addItems(presenter_.Printers());
    // A printer that is not in the list gives index -1, which leaves the combo box without a
    // selection.
    printers_->setCurrentIndex(presenter_.Printers().indexOf(presenter_.Printer()));
    connect(printers_, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { presenter_.Set_Printer(name); });
    auto* copies = Named(new QSpinBox, u"Copies_Edit"_s);
    copies->setRange(1, 999);
    copies->setValue(presenter_.Copies());
    connect(copies, &QSpinBox::valueChanged, this, [this](int n) { presenter_.Set_Copies(n); });
    printer_layout->addWidget(Label(u"Printer_Label"_s, u"Name"_s), 0, 0);
    printer_layout->addWidget(printers_, 0, 1);
    printer_layout->addWidget(Label(u"Copies_Label"_s, u"Copies"_s), 1, 0);
    printer_layout->addWidget(copies, 1, 1, Qt::AlignLeading);
    printer_layout->setColumnStretch(1, 1);

    // The page range is not offered; the selection range and the file name are shown disabled.
    auto* range_box = Named(new QGroupBox(Translate_No_Add(u"Range"_s)), u"Range_Group"_s);
    auto* range_layout = new QGridLayout(range_box);
    auto* from_label = Label(u"Page_From_Label"_s, u"From"_s);
    auto* from = Named(new QLineEdit, u"Page_From_Edit"_s);
    auto* to_label = Label(u"Page_To_Label"_s, u"To"_s);
    auto* to = Named(new QLineEdit, u"Page_To_Edit"_s);
    int column = 0;
    // The widgets are hidden one by one because an explicitly hidden child stays hidden when its
    // parent is shown. They take columns 0 to 3 of row 0, and the selection field below spans
    // columns 1 to 3.
    for (QWidget* w : std::initializer_list<QWidget*>{from_label, from, to_label, to}) {
        range_layout->addWidget(w, 0, column++);
        w->hide();
    }
    auto* selection_label = Label(u"Selection_Label"_s, u"Selection"_s);
    auto* selection = Named(new QLineEdit, u"Selection_Edit"_s);
    selection_label->setEnabled(false);
    selection->setEnabled(false);
    range_layout->addWidget(selection_label, 1, 0);
    range_layout->addWidget(selection, 1, 1, 1, 3);

    auto* file_box = Named(new QGroupBox(Translate_No_Add(u"Output file"_s)), u"File_Group"_s);
    auto* file_layout = new QHBoxLayout(file_box);
    auto* file_name = Named(new QLineEdit, u"File_Name_Edit"_s);
    auto* browse = Named(new QToolButton, u"File_Browse_Button"_s);
    browse->setText(u"..."_s);
    file_name->setEnabled(false);
    browse->setEnabled(false);
    file_layout->addWidget(file_name, 1);
    file_layout->addWidget(browse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = Named(buttons->button(QDialogButtonBox::Ok), u"OK_Button"_s);
    ok_->setText(Translate_No_Add(u"OK"_s));
    auto* cancel = Named(buttons->button(QDialogButtonBox::Cancel), u"Cancel_Button"_s);
    cancel->setText(Translate_No_Add(u"Cancel"_s));
    // OK is wired to Ok_Clicked and not to accept, since the presenter may refuse and the dialog
    // must then stay open.
    connect(ok_, &QPushButton::clicked, this, &TRPSetupForm::Ok_Clicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addWidget(destination_box);
    columns->addWidget(printer_box, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report);
    layout->addLayout(columns);
    layout->addWidget(range_box);
    layout->addWidget(file_box);
    layout->addWidget(buttons);
}

// A dialog can be shown more than once, so confirm_posted_ limits the automatic confirmation to a
// single time.
void TRPSetupForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (confirm_posted_ || !presenter_.Confirms_Itself()) return;
    confirm_posted_ = true;
    destinations_->button(static_cast<int>(TReport_Destination::Printer))->setChecked(true);
    presenter_.Set_Destination(TReport_Destination::Printer);
    // The zero timer delays the click until control is back in the event loop, after the show
    // event has been handled. With ok_ as context the click is dropped if the button is gone by
    // then.
    QTimer::singleShot(0, ok_, &QPushButton::click);
}

// A refusal leaves the dialog open for another try. After an automatic confirmation it is rejected
// instead, so it does not stay on screen waiting for input.
void TRPSetupForm::Ok_Clicked()
{
    if (presenter_.Accept(Report_File_Question()))
        accept();
    else if (confirm_posted_)
        reject();
}
