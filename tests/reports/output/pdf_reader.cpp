/*
 * Loads a PDF with poppler and copies the media box size, the text and the text boxes of each page
 * into plain Qt values, so callers need no poppler types.
 */
#include "tests/reports/output/pdf_reader.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>

namespace {

QString To_QString(const poppler::ustring& text)
{
    // The byte array has no closing zero, so its length is passed along.
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

std::vector<TPdf_Page> Read_Pdf(const QString& path)
{
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(path.toStdString()));
    if (!document) return {};
    std::vector<TPdf_Page> pages;
    for (int i = 0; i < document->pages(); ++i) {
        // The caller owns the page that create_page returns; it is freed at the end of each round,
        // while the document still exists.
        std::unique_ptr<poppler::page> page(document->create_page(i));
        TPdf_Page read;
        const poppler::rectf rect = page->page_rect(poppler::media_box);
        read.Size = QSizeF(rect.width(), rect.height());
        read.Text = To_QString(page->text());
        for (const poppler::text_box& box : page->text_list()) {
            const poppler::rectf b = box.bbox();
            read.Boxes.push_back({To_QString(box.text()), QRectF(b.x(), b.y(), b.width(), b.height())});
        }
        pages.push_back(std::move(read));
    }
    return pages;
}
