#include "code_page.h"

#include "process_lock.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {
QString code_page = QStringLiteral("windows-1255");
}

QString Ansi_Code_Page()
{
    TProcess_Guard guard(Process_Lock());
    return code_page;
}

void Set_Ansi_Code_Page(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return;
    QStringEncoder probe(n.toLatin1().constData());
    if (!probe.isValid()) return;
    TProcess_Guard guard(Process_Lock());
    code_page = n;
}

namespace {

// The thread's converters for the current code page, made again when the page changes (making
// one costs more than converting a field); reset, each converts as a new one would.
struct TAnsi_Converters {
    QString Page;
    QStringEncoder Encoder;
    QStringDecoder Decoder;
    bool Ascii_Compatible = false;  // 7-bit text is the same bytes in the page
};

TAnsi_Converters& Ansi_Converters()
{
    thread_local TAnsi_Converters c;
    const QString page = Ansi_Code_Page();
    if (page != c.Page || !c.Encoder.isValid() || !c.Decoder.isValid()) {
        const QByteArray name = page.toLatin1();
        c.Encoder = QStringEncoder(name.constData());
        c.Decoder = QStringDecoder(name.constData());
        c.Page = page;
        QByteArray ascii(128, 0);
        for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
        c.Ascii_Compatible = c.Encoder.isValid() && c.Encoder.encode(QString::fromLatin1(ascii)) == ascii;
    }
    c.Encoder.resetState();
    c.Decoder.resetState();
    return c;
}

bool Is_Ascii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; });
}

bool Is_Ascii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

QByteArray Encode_Ansi(const QString& text)
{
    TAnsi_Converters& c = Ansi_Converters();
    if (!c.Encoder.isValid() || (c.Ascii_Compatible && Is_Ascii(text))) return text.toLatin1();
    return c.Encoder.encode(text);
}

QString Decode_Ansi(const QByteArray& bytes)
{
    TAnsi_Converters& c = Ansi_Converters();
    if (!c.Decoder.isValid() || (c.Ascii_Compatible && Is_Ascii(bytes))) return QString::fromLatin1(bytes);
    return c.Decoder.decode(bytes);
}

namespace {

// A conversion that fails on a code without counterpart; bad_at gets the first such code: the
// last of the shortest prefix that fails. Qt's ICU converters report an error in the first
// conversion they make only, so each try takes a new one.
template <typename Converter, typename Output, typename Input>
bool Convert_Strict(const QString& page, Input input, Output& out, qsizetype* bad_at)
{
    const QByteArray name = page.toLatin1();
    const auto fails = [&name](Input part, Output* result) {
        Converter converter(name.constData());
        Output converted = converter(part);
        if (result) *result = converted;
        return converter.hasError();
    };
    if (!fails(input, &out)) return true;
    if (!bad_at) return false;
    qsizetype lo = 1, hi = input.size();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (fails(input.first(mid), nullptr)) hi = mid;
        else lo = mid + 1;
    }
    *bad_at = lo - 1;
    return false;
}

}  // namespace

bool Try_Encode_Ansi(const QString& text, QByteArray& out, qsizetype* bad_at)
{
    TAnsi_Converters& c = Ansi_Converters();
    if (!c.Encoder.isValid() || (c.Ascii_Compatible && Is_Ascii(text))) {
        out = text.toLatin1();
        return true;
    }
    if (Convert_Strict<QStringEncoder>(c.Page, QStringView(text), out, bad_at)) return true;
    // A character outside the BMP fails at its second half.
    if (bad_at && *bad_at > 0 && text[*bad_at].isLowSurrogate() && text[*bad_at - 1].isHighSurrogate()) --*bad_at;
    return false;
}

bool Try_Decode_Ansi(const QByteArray& bytes, QString& out, qsizetype* bad_at)
{
    TAnsi_Converters& c = Ansi_Converters();
    if (!c.Decoder.isValid() || (c.Ascii_Compatible && Is_Ascii(bytes))) {
        out = QString::fromLatin1(bytes);
        return true;
    }
    return Convert_Strict<QStringDecoder>(c.Page, QByteArrayView(bytes), out, bad_at);
}

QString Decode_Text_File(const QByteArray& bytes, bool* was_utf8)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (was_utf8) *was_utf8 = true;
        return QString::fromUtf8(bytes.mid(3));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (was_utf8) *was_utf8 = true;
        return s;
    }
    if (was_utf8) *was_utf8 = false;
    return Decode_Ansi(bytes);
}

bool Shows_Utf8(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return true;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) return false;
    bool utf8 = false;
    Decode_Text_File(bytes, &utf8);
    return utf8;
}
