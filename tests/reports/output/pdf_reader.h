#pragma once

// A PDF read back through poppler: its pages, their size and their text boxes (points,
// from the page's top-left corner).

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

struct TPdf_Text_Box {
    QString Text;
    QRectF Box;
};

struct TPdf_Page {
    QSizeF Size;                 // points
    QString Text;
    std::vector<TPdf_Text_Box> Boxes;
};

// Empty when the file is no PDF poppler can read.
std::vector<TPdf_Page> Read_Pdf(const QString& path);

inline double Points_To_Mm(double points) { return points * 25.4 / 72; }
