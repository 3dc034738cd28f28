#pragma once

// Pages built by hand for the output tests.

#include "reports/engine/report_pages.h"

#include <QStringList>

// A text of a 10 pt font in a box of the printable area (mm).
inline TPage_Text Page_Text(const QString& text, QRectF box, TText_Align align = TText_Align::Left,
                            bool rtl = false)
{
    return {.Box = box, .Text = text, .Font = {}, .Align = align, .Rtl = rtl};
}

// One page per text, each at the top of an A4 page with margins 10.
inline TReport_Pages Report_Of_Texts(const QStringList& texts)
{
    TReport_Pages pages;
    for (const QString& text : texts)
        pages.Pages.push_back({.Items = {Page_Text(text, QRectF(0, 0, 100, 8))}});
    return pages;
}
