#pragma once

#include <QString>

class QWidget;
class TDBGrid;

// The font that modernized grids get (GENERAL/FONT_NAME and GENERAL/FONT_SIZE).
extern QString Modern_Font_Name;
extern int Modern_Font_Size;

// The font name from the INI text: trimmed; shorter than 2 characters (also "*", not set)
// gives "Segoe UI Semibold".
QString Modern_Font_Name_Of(const QString& ini_text);
// Sets Modern_Font_Name and Modern_Font_Size from the INI (a size that is no integer: 10).
void Read_Modern_Font();

// Reads the font, then gives every data grid among the control's children (depth first) that
// font and fits its columns to the first 10 rows. A failure part-way ends the walk unreported.
void Modernize_Form_Controls(QWidget* control);

// The grid's own font and its title font get the name and size (in points).
void Set_Grid_Font(TDBGrid* grid, const QString& font_name, int size);

// Fits each visible column with a field and at least 10 wide to its title and the display
// texts of the first `rows` rows (blanks trimmed): the widest + 12, at least 30. The dataset's
// cursor does not move. Nothing for a grid without an open dataset with rows, or no columns.
void Fit_Grid_Columns(TDBGrid* grid, int rows);
