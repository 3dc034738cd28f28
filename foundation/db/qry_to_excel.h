#pragma once

#include <QList>
#include <QString>

class TDRXQVQuery;
struct lxw_worksheet;

// How one field of the dataset goes into the sheet.
struct TExcel_Column {
    QString Field_Name;
    int Tag = 0;             // sheet column = start column + Tag - 1; 0 or below: not exported
    QString Label;           // the header text; empty: the field name
    bool Time_Only = false;  // a time of day: written as its text, not as a date cell
};

// Writes the rows of an open dataset into the first sheet of a new workbook at file_name:
// the title lines (separated by ",") at (start_row, start_column), 1-based, then a header row
// of the exported fields' labels and one row per record, in field order. A date-time field
// becomes a date cell ("mm/dd/yyyy hh:mm"), a number field a number cell, a null an empty
// cell, anything else its text. A cell that cannot be written is one error-log line and the
// export goes on. The workbook is written under a temporary name in the target's folder and
// renamed over the file, so a failed save leaves an earlier file as it was. False (with the
// error logged and shown) when the workbook could not be made or saved.
// Moves the dataset's current row (to the end).
bool QRY_TO_EXCEL(TDRXQVQuery& dataset, const QString& file_name, const QString& title_lines, int start_row,
                  int start_column, const QList<TExcel_Column>& columns);

// The same with the dataset's own fields: those whose Tag is above 0, headed by their display
// labels; a time field is written as its display text.
bool QRY_TO_EXCEL(TDRXQVQuery& dataset, const QString& file_name, const QString& title_lines, int start_row,
                  int start_column);

// Each comma-separated line of text goes into the cell at (start_row + i, start_column), 1-based;
// a text without a comma is one line, an empty text one empty cell. The number of lines.
// A cell that cannot be written is an error-log line naming file_name.
int Put_Title_Lines(lxw_worksheet* sheet, const QString& text, int start_row, int start_column,
                    const QString& file_name = QString());
