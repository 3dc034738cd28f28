#pragma once

// Report projects: UTF-8 XML files of this system's own format (REPORT_FORMAT.md), one file
// "Prj_" + type + "_" + object + ".RAV" holding any number of named reports.

#include "reports/engine/barcode.h"
#include "reports/engine/report_pages.h"
#include "foundation/util/drx_error.h"

#include <QList>
#include <QPair>
#include <QString>

#include <variant>
#include <vector>

enum class TBand_Kind { Title, PageHeader, Detail, GroupHeader, GroupFooter, Summary, PageFooter };
enum class TText_Dir { Auto, Ltr, Rtl };

// Lengths in mm, relative to the band's top-left corner. Line: the project file's line.
struct TReport_Text {
    QRectF Box;
    QString Text;                // with its placeholders
    TPage_Font Font;
    TText_Align Align = TText_Align::Left;
    TText_Dir Dir = TText_Dir::Auto;
    bool Wrap = false;
    int Line = 0;
};
struct TReport_Line {
    QPointF From, To;
    double Width = 0.3;
    int Line = 0;
};
struct TReport_Rect {
    QRectF Box;
    double Width = 0.3;
    int Line = 0;
};
struct TReport_Image {
    QRectF Box;
    QString File;                // relative to the report folder
    int Line = 0;
};
struct TReport_Barcode {
    QRectF Box;
    TBarcode_Type Type = TBarcode_Type::Code128;
    QString Value;               // with its placeholders
    bool Human_Text = true;
    int Line = 0;
};
using TReport_Element =
    std::variant<TReport_Text, TReport_Line, TReport_Rect, TReport_Image, TReport_Barcode>;

struct TReport_Band {
    TBand_Kind Kind = TBand_Kind::Detail;
    QString View;                // Detail, GroupHeader, GroupFooter: the view they follow
    QString Group;               // GroupHeader, GroupFooter: the field whose change they mark
    double Height = 0;
    bool Page_Break_Before = false;
    std::vector<TReport_Element> Elements;
    int Line = 0;
};

struct TReport_View {
    QString Name;                // "H"
    QString Connection;          // "RPQueryConnection1"
    QString Master;              // empty: not linked
    QList<QPair<QString, QString>> Link;  // (this view's field, the master's field)
    int Line = 0;
};

struct TReport_Def {
    QString Name;
    TPage_Format Page;
    std::vector<TReport_View> Views;
    std::vector<TReport_Band> Bands;   // in stored order
    int Line = 0;

    const TReport_View* Find_View(const QString& name) const;  // without regard to case
};

struct TReport_Project {
    QString Path;
    std::vector<TReport_Def> Reports;

    // Report names compare without regard to case; nullptr when missing.
    const TReport_Def* Find_Report(const QString& name) const;
};

// A project file that cannot be read, is not such XML or holds a fault. The message names the
// file, the line and the fault ("Prj_T_57.RAV line 12: unknown band kind "Detial"").
class EReport_Project_Error : public EDrxError {
public:
    using EDrxError::EDrxError;
};

// The limits of REPORT_FORMAT.md: a larger file is refused before it is read, a longer text or
// attribute value is a fault of its element.
constexpr qint64 Max_Project_Bytes = 1024 * 1024;
constexpr int Max_Text_Chars = 10000;

// With a folder: a file that lies outside it once its links are followed is refused.
TReport_Project Load_Report_Project(const QString& path, const QString& folder = QString());
// Whole or not at all (QSaveFile); raises EReport_Project_Error.
void Save_Report_Project(const TReport_Project& project, const QString& path);
