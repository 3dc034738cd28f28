#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// A grid column as the sort sees it.
struct TSort_Column {
    QString Field_Name;
    QString Title;
};

// What a click on a column title makes of the grid's query and titles.
struct TGrid_Sort {
    bool Sorted = false;       // false: a column without a field; nothing changes
    QString Sql;               // the text to assign to the query and reopen
    QString Title;             // the clicked column's new title
    QStringList Other_Titles;  // the other columns' titles, in the order given
};

// Title markers: a title ending in Asc_Marker is sorted ascending, in Desc_Marker descending.
inline const QString Asc_Marker = QStringLiteral("/\\");
inline const QString Desc_Marker = QStringLiteral("\\/");

// The sort by the clicked column: the query text up to its last ORDER BY outside brackets and
// quotes (or all of it) + "Order By " + the column's expression, ascending on the first click
// and after a descending one, descending after an ascending one. A field that is an alias in
// the select list ("SUM(Q) AS TOTAL") sorts by its expression. The other columns lose their
// marker, but those of the clicked column's field.
TGrid_Sort Sort_Grid_By_Column(const QString& sql, const TSort_Column& clicked, const QList<TSort_Column>& others);

// The title cut at its marker: at the first Asc_Marker, or when there is none at the first
// Desc_Marker.
QString Cut_Sort_Marker(const QString& title);

// Scanning text backwards from position (0-based, included): blanks met before any other
// character are collected, the first other character starts the word, and the scan stops at a
// blank after the word, at the delimiter (unless it is a blank or the zero character) or at
// the start. The collected characters in text order (trailing blanks included) when a word was
// found, else empty.
QString Get_Prev_Word(const QString& text, QChar delimiter, int position);
