#pragma once

// Texts read as numbers and as lists of values, reporting through the logs.

#include <QString>
#include <QVariantList>

// The number of the text's digits, "-" and decimal separators; the default for an empty text
// or one that does not convert. Never raises.
double Str_To_Float_Def(const QString& text, double def);

// Pieces each followed by the separator, one text element per piece (two separators in a row
// give an empty element). A non-empty rest after the last separator is one more element.
void Str_To_Var_Array(const QString& text, const QString& separator, QVariantList& values);
