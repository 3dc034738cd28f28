#pragma once

#include <QChar>
#include <QList>
#include <QString>

// An edit mask of the platform ("mask;save literals;blank") as a QLineEdit input mask.
struct TInput_Mask {
    QString Input_Mask;         // for QLineEdit::setInputMask; ";" + blank when the mask names one
    bool Save_Literals = true;  // the text read back keeps the literal characters
    QChar Blank = u' ';         // the character shown in an empty position
    QList<bool> Literal_At;     // per position of the shown text: true for a literal character
};

// Mask characters: 0->9, 9->0, L->A, l->a, A->N, a->n, C->X, c->x; "#", ">", "<" and "\" + a
// character kept; "<>" switches case conversion off; "!" dropped; "_" a blank literal; "/" and
// ":" become the given separators. Any other character is a literal, escaped where the input
// mask would read it as a mask character.
TInput_Mask Translate_Edit_Mask(const QString& edit_mask, QChar date_separator, QChar time_separator);

// The same with the process's date and time separators.
TInput_Mask Translate_Edit_Mask(const QString& edit_mask);

// The shown text of a masked edit without its literal characters and its blanks.
QString Strip_Mask_Literals(const TInput_Mask& mask, const QString& display_text);
