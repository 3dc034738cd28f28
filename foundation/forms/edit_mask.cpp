/*
 * Translates a platform edit mask into a QLineEdit input mask and strips the literals from the
 * text shown under it. The translation cuts the mask into its fields, then walks the first one,
 * adding one Literal_At entry for each shown position. Strip_Mask_Literals depends on that match
 * between entries and positions. With "." as date separator, "!99/99/00;1;_" becomes "00.00.99;_",
 * with positions 2 and 5 literal.
 */
#include "foundation/forms/edit_mask.h"

#include "foundation/util/format_settings.h"

using namespace Qt::StringLiterals;

namespace {

// Characters the input mask reads as input positions.
bool Is_Input_Char(QChar c)
{
    return u"AaNnXx90Dd#HhBb"_s.contains(c);
}

// Characters the input mask gives a meaning of their own.
bool Is_Mask_Meta(QChar c)
{
    return Is_Input_Char(c) || u"<>!\\[]{};"_s.contains(c);
}

// Appends to the mask and to Literal_At together. Characters that take no shown position, such as
// the escaping backslash, must get no entry, or all later positions would shift.
struct TMask_Writer {
    TInput_Mask& out;

    void Input(QChar c)
    {
        out.Input_Mask += c;
        out.Literal_At.append(false);
    }
    void Literal(QChar c)
    {
        if (Is_Mask_Meta(c)) out.Input_Mask += u'\\';
        out.Input_Mask += c;
        out.Literal_At.append(true);
    }
};

// Null means that the character is no input position. "0" and "9" change places because a required
// digit is "9" in the input mask and an optional one is "0".
QChar Translated_Input(QChar c)
{
    switch (c.unicode()) {
    case u'0': return u'9';
    case u'9': return u'0';
    case u'L': return u'A';
    case u'l': return u'a';
    case u'A': return u'N';
    case u'a': return u'n';
    case u'C': return u'X';
    case u'c': return u'x';
    case u'#': return u'#';
    default: return QChar();
    }
}

}  // namespace

TInput_Mask Translate_Edit_Mask(const QString& edit_mask, QChar date_separator, QChar time_separator)
{
    // The fields end at the unescaped ";" characters.
    QList<qsizetype> separators;
    // Skipping the character after a backslash keeps an escaped ";" inside its field.
    for (qsizetype i = 0; i < edit_mask.size(); ++i) {
        if (edit_mask[i] == u'\\') {
            ++i;
        } else if (edit_mask[i] == u';') {
            separators.append(i);
        }
    }
    const QString mask = separators.isEmpty() ? edit_mask : edit_mask.left(separators[0]);
    TInput_Mask result;
    if (separators.size() >= 1) {
        const qsizetype end = separators.size() >= 2 ? separators[1] : edit_mask.size();
        // Only exactly "0" turns this off; an empty field leaves it on.
        result.Save_Literals = edit_mask.mid(separators[0] + 1, end - separators[0] - 1) != u"0"_s;
    }
    bool blank_given = false;
    if (separators.size() >= 2 && separators[1] + 1 < edit_mask.size()) {
        result.Blank = edit_mask[separators[1] + 1];
        blank_given = true;
    }

    TMask_Writer w{result};
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'\\') {
            // An escaped pair is copied whole but fills one position. A lone backslash at the end
            // is dropped.
            if (i + 1 < mask.size()) {
                result.Input_Mask += u'\\';
                result.Input_Mask += mask[++i];
                result.Literal_At.append(true);
            }
        } else if (c == u'!') {
            // optional positions as leading blanks: the input mask has no such mode
        } else if (c == u'<' && i + 1 < mask.size() && mask[i + 1] == u'>') {
            // Tested before the single "<" below, which would otherwise take the pair apart. The
            // input mask's "!" ends case conversion.
            result.Input_Mask += u'!';
            ++i;
        } else if (c == u'>' || c == u'<') {
            // Case markers take no position, hence no Literal_At entry.
            result.Input_Mask += c;
        } else if (const QChar input = Translated_Input(c); !input.isNull()) {
            w.Input(input);
        } else if (c == u'/') {
            w.Literal(date_separator);
        } else if (c == u':') {
            w.Literal(time_separator);
        } else if (c == u'_') {
            w.Literal(u' ');
        } else {
            w.Literal(c);
        }
    }
    // An empty mask stays empty, which QLineEdit takes as no mask.
    if (blank_given && !result.Input_Mask.isEmpty()) result.Input_Mask += u';' + QString(result.Blank);
    return result;
}

TInput_Mask Translate_Edit_Mask(const QString& edit_mask)
{
    const TFormat_Settings& fs = Format_Settings();
    return Translate_Edit_Mask(edit_mask, fs.DateSeparator, fs.TimeSeparator);
}

QString Strip_Mask_Literals(const TInput_Mask& mask, const QString& display_text)
{
    // Without mask positions the text is returned whole, blanks included.
    if (mask.Literal_At.isEmpty()) return display_text;
    QString result;
    for (qsizetype i = 0; i < display_text.size(); ++i) {
        if (i < mask.Literal_At.size() && mask.Literal_At[i]) continue;
        // A typed character equal to the blank is dropped too. With "_" as blank, "12.0_.24" under
        // the mask above gives "12024".
        if (display_text[i] == mask.Blank) continue;
        result += display_text[i];
    }
    return result;
}
