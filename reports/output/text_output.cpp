/*
 * Turns laid-out pages into plain text by placing each text item on a grid of character cells.
 * Every page gets a fresh grid; box positions in mm become rows and columns, the text is aligned
 * and clipped inside its cells, and the grid's lines are joined with CR LF. The result is encoded
 * to the ANSI code page and written in one call.
 */
#include "reports/output/output_file.h"
#include "reports/output/report_outputs.h"

#include "foundation/util/code_page.h"

#include <algorithm>
#include <cmath>

namespace {

// A character beyond 16 bits is one byte of the code page (which has none of them), so one cell.
QString One_Unit_Per_Character(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) out += c;
        else {
            // A surrogate pair gives one replacement character and the low half is skipped; a lone
            // surrogate also gives one. Four units holding a letter, a pair and a letter thus take
            // three cells.
            out += QChar::ReplacementCharacter;
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        }
    }
    return out;
}

// The character cells of one page: Text_Columns x Text_Rows over the printable area.
class TText_Grid {
public:
    // The lower limits keep the cell sizes above zero, so Column and Row never divide by zero on
    // an empty format.
    explicit TText_Grid(const TPage_Format& format)
        : columns_(std::max(1, format.Text_Columns)), rows_(std::max(1, format.Text_Rows)),
          column_mm_(std::max(format.Printable().width(), 1e-3) / columns_),
          row_mm_(std::max(format.Printable().height(), 1e-3) / rows_),
          lines_(rows_, QString(columns_, QLatin1Char(' ')))
    {
    }

    void Place(const TPage_Text& text)
    {
        // With 2.5 mm columns, a box from 25 to 50 mm starts in column 10 and is 10 cells wide.
        // Width is the difference of two rounded positions, so neighbouring boxes sharing an edge
        // do not overlap.
        const int column = Column(text.Box.left());
        const int width = Column(text.Box.right()) - column;
        const int row = Row(text.Box.top());
        // A box lower than one row still gets one line; text lines beyond the box's height are
        // dropped.
        const int height = std::max(1, Row(text.Box.bottom()) - row);
        const QStringList parts = One_Unit_Per_Character(text.Text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        for (int i = 0; i < std::min(int(parts.size()), height); ++i)
            Put(row + i, column, width, parts[i], text.Align);
    }

    // The page's lines without trailing blanks, up to its last line with text (a form feed or
    // the next page's first line follows).
    QString Text() const
    {
        QStringList lines;
        for (const QString& line : lines_) {
            QString l = line;
            while (!l.isEmpty() && l.back() == QLatin1Char(' ')) l.chop(1);
            lines << l;
        }
        while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        QString out;
        for (const QString& line : lines) out += line + QLatin1String("\r\n");
        return out;
    }

private:
    // Cells by the start of the box; the small allowance keeps 25 / 2.5 in column 10.
    int Column(double x) const { return int(std::floor(x / column_mm_ + 1e-6)); }
    int Row(double y) const { return int(std::floor(y / row_mm_ + 1e-6)); }

    void Put(int row, int column, int width, const QString& text, TText_Align align)
    {
        if (row < 0 || row >= rows_ || width <= 0) return;
        const QString shown = text.left(width);
        const int room = width - int(shown.size());
        // The text was cut to the width, so room is not negative. For "123" in 10 cells from
        // column 10, room is 7: right-aligned it starts in column 17, centred in column 13.
        const int start = column + (align == TText_Align::Right    ? room
                                    : align == TText_Align::Center ? room / 2
                                                                   : 0);
        QString& line = lines_[row];
        for (int i = 0; i < shown.size(); ++i) {
            const int c = start + i;
            // Clipping is per character, so a box partly off the page keeps its visible part. A
            // later item overwrites cells filled earlier.
            if (c >= 0 && c < columns_) line[c] = shown[i];
        }
    }

    // The constructor computes the cell sizes and lines from columns_ and rows_, so these two have
    // to stay declared first.
    int columns_;
    int rows_;
    double column_mm_;
    double row_mm_;
    QStringList lines_;
};

QString Report_Text(const TReport_Pages& pages, bool form_feeds)
{
    QString out;
    for (size_t p = 0; p < pages.Pages.size(); ++p) {
        TText_Grid grid(pages.Format);
        for (const TPage_Item& item : pages.Pages[p].Items) {
            if (const auto* text = std::get_if<TPage_Text>(&item)) grid.Place(*text);
        }
        // The form feed goes before every page but the first, so three pages have two and none
        // trails the last.
        if (form_feeds && p > 0) out += QLatin1Char('\f');
        out += grid.Text();
    }
    return out;
}

}  // namespace

void Write_Report_Text(const TReport_Pages& pages, const QString& file_name, bool form_feeds)
{
    Write_Report_File(file_name, Encode_Ansi(Report_Text(pages, form_feeds)));
}
