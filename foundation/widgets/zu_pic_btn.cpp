/*
 * Gives the forms' push button its click handler, its glyph and its focus look. A click goes from
 * Qt's clicked signal to whatever OnClick holds at that moment. Load_Glyph finds the bitmap of a
 * kind through Glyph_File and cuts it into icon states, while New_Pic_Button only records the kind
 * and leaves the loading to its caller.
 */
#include "zu_pic_btn.h"

#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/native_path.h"

#include <QBitmap>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

void Set_Focus_Style(QWidget& w, bool focused)
{
    QFont f = w.font();
    f.setBold(focused);
    f.setUnderline(focused);
    // Losing the focus also clears italic and strike-out, which gaining it leaves alone.
    if (!focused) {
        f.setItalic(false);
        f.setStrikeOut(false);
    }
    w.setFont(f);
}

// The platform's glyph bitmaps take the colour of their bottom-left pixel as transparent.
QPixmap Transparent_Pixmap(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // An image with its own alpha channel keeps it, and a null image has no corner pixel to read.
    if (!image.isNull() && !image.hasAlphaChannel())
        pixmap.setMask(pixmap.createMaskFromColor(QColor::fromRgb(image.pixel(0, image.height() - 1)), Qt::MaskInColor));
    return pixmap;
}

}  // namespace

TZU_PIC_BTN::TZU_PIC_BTN(QWidget* parent) : QPushButton(parent)
{
    resize(75, 25);
    setCursor(Qt::PointingHandCursor);
    setText(QString());
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick) {
            const TNotify_Event handler = OnClick;  // the handler may replace itself
            Run_Guarded([&] { handler(this); });
        }
    });
}

QString TZU_PIC_BTN::Glyph_File(const QString& kind)
{
    if (kind.isEmpty()) return QString();
    const QString file = Resolve_Path(Native_Path(Pic_Dir + u"\\"_s + kind + u".Bmp"_s));
    return File_Exists(file) ? file : QString();
}

bool TZU_PIC_BTN::Load_Glyph(const QString& kind)
{
    const QString file = Glyph_File(kind);
    // Every failure returns before setIcon, so the button keeps the icon it had.
    if (file.isEmpty()) return false;
    const QImage image(file);
    if (image.isNull()) return false;
    const int h = image.height();
    // A 64x16 bitmap counts as 4 glyphs; 40x16 does not divide evenly and counts as 1. The test of
    // h comes first to avoid a division by zero.
    const int glyphs = h > 0 && image.width() % h == 0 ? image.width() / h : 1;
    QIcon icon;
    if (glyphs >= 2 && glyphs <= 4) {
        icon.addPixmap(Transparent_Pixmap(image.copy(0, 0, h, h)), QIcon::Normal);
        // The second square is the disabled image; a third or fourth is not used.
        icon.addPixmap(Transparent_Pixmap(image.copy(h, 0, h, h)), QIcon::Disabled);
        setIconSize(QSize(h, h));
    } else {
        // A single picture, or a strip of more than 4 squares, is shown whole at its own size.
        icon.addPixmap(Transparent_Pixmap(image), QIcon::Normal);
        setIconSize(image.size());
    }
    setIcon(icon);
    return true;
}

void TZU_PIC_BTN::focusInEvent(QFocusEvent* event)
{
    Set_Focus_Style(*this, true);
    QPushButton::focusInEvent(event);
}

void TZU_PIC_BTN::focusOutEvent(QFocusEvent* event)
{
    Set_Focus_Style(*this, false);
    QPushButton::focusOutEvent(event);
}

TZU_PIC_BTN* New_Pic_Button(QWidget* parent, const QString& name, const QString& caption, const QString& kind,
                            int left, int width)
{
    auto* button = new TZU_PIC_BTN(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->Btn_Kind = kind;
    button->setGeometry(left, 8, width, 25);
    return button;
}
