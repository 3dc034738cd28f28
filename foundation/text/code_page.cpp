/*
 * Converts between QString and bytes in a configurable ANSI code page, and tells UTF-8 file
 * content from ANSI content. The page name is shared by the process and guarded by its lock.
 */
#include "code_page.h"

#include "../util/process_lock.h"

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
    // The name is tried out first, so an unknown one leaves the current page in force.
    QStringEncoder probe(n.toLatin1().constData());
    if (!probe.isValid()) return;
    TProcess_Guard guard(Process_Lock());
    code_page = n;
}

QByteArray Encode_Ansi(const QString& text)
{
    QStringEncoder enc(Ansi_Code_Page().toLatin1().constData());
    if (!enc.isValid()) return text.toLatin1();
    return enc.encode(text);
}

QString Decode_Ansi(const QByteArray& bytes)
{
    QStringDecoder dec(Ansi_Code_Page().toLatin1().constData());
    if (!dec.isValid()) return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

QString Decode_Text_File(const QByteArray& bytes, bool* was_utf8)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (was_utf8) *was_utf8 = true;
        return QString::fromUtf8(bytes.mid(3));
    }
    // Stateless makes a sequence cut off at the end count as an error, not as input to be
    // continued.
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
    // ASCII is valid UTF-8 and would decode without error, so it is ruled out first; empty input
    // ends here too.
    if (ascii) return false;
    bool utf8 = false;
    Decode_Text_File(bytes, &utf8);
    return utf8;
}
