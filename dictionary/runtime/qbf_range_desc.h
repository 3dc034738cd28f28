#pragma once

// What the table grids ask of the stored ranges: whether a table definition has one, and the
// readable text of one range line.

#include <QString>

// True when ZU_QBF holds a range of type "T" for the table definition.
bool Has_Qbf_Range(int Obj_No);

// The description of one range line: the label (Translate_No_Add), two blanks, "From" and the
// from text, "To" and the to text (translated words, single blanks), and a final ","; only
// label + " = " + from + "," when the to text is empty; empty when the from text is. The two
// operators and the second label are the caller's and do not enter the text.
QString Build_Range_Desc(const QString& Label, const QString& Op1, const QString& From, const QString& Label2,
                         const QString& Op2, const QString& To);
