/*
 * Turns exceptions into log text with password values masked. Text from Log_Text for EDrxError, or
 * from what() for other exceptions, goes through one scanner. The scanner copies characters and,
 * at each "=", looks back for a password name and ahead for the value to replace.
 */
#include "drx_error.h"

namespace {

// Length of a password name ending just before position at ("...PASSWORD", "...PWD"), 0 if none.
qsizetype Password_Name_Before(const QString& text, qsizetype at)
{
    for (QLatin1String name : {QLatin1String("PASSWORD"), QLatin1String("PWD")}) {
        const qsizetype start = at - name.size();
        if (start >= 0 && QStringView(text).mid(start, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return name.size();
    }
    return 0;
}

}  // namespace

QString Mask_Passwords(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        out += c;
        ++i;
        if (c != '=') continue;
        qsizetype name_end = i - 1;
        while (name_end > 0 && text[name_end - 1] == ' ') --name_end;
        if (Password_Name_Before(text, name_end) == 0) continue;

        qsizetype k = i;
        while (k < n && text[k] == ' ') ++k;
        // Spaces before the value are kept in the output. If end stays at k, there is no value and
        // copying just goes on.
        qsizetype end = k;
        // A doubled "}}" belongs to the value: {a}}b} ends at its last brace. Without a closing
        // brace the value runs to the end of the text.
        if (k < n && text[k] == '{') {
            end = k + 1;
            while (end < n && !(text[end] == '}' && (end + 1 >= n || text[end + 1] != '}'))) end += text[end] == '}' ? 2 : 1;
            end = std::min(n, end + 1);
        } else if (k < n && (text[k] == '"' || text[k] == '\'')) {
            // A quoted value ("top;secret", 'it''s'), a doubled quote standing for one.
            const QChar quote = text[k];
            end = k + 1;
            while (end < n && !(text[end] == quote && (end + 1 >= n || text[end + 1] != quote)))
                end += text[end] == quote ? 2 : 1;
            end = std::min(n, end + 1);
            if (end == k + 2) continue;  // an empty quoted value hides nothing
        } else {
            static const QString stops = QStringLiteral(";'\"\r\n");
            while (end < n && !stops.contains(text[end])) ++end;
        }
        if (end == k) continue;  // nothing to hide
        out += text.mid(i, k - i);
        out += QLatin1String("***");
        // The stop character is left for the main loop to copy: PWD=x1;Host=h becomes
        // PWD=***;Host=h.
        i = end;
    }
    return out;
}

QString Exception_Log_Text(const std::exception& e)
{
    if (auto* d = dynamic_cast<const EDrxError*>(&e)) return Mask_Passwords(d->Log_Text());
    return Mask_Passwords(QString::fromUtf8(e.what()));
}

QString Current_Exception_Log_Text() noexcept
{
    try {
        // Rethrowing recovers the type of the exception being handled; with none active, this
        // throw calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return Exception_Log_Text(e);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}
