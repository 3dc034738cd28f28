/*
 * Splits a text into literal runs and brace placeholders, in their order. The scanner resolves
 * doubled braces, cuts each placeholder at its first colon into body and mask, and has the body
 * recognised by name, ignoring case. An unclosed or unknown placeholder stops the parse with a
 * message.
 */
#include "reports/engine/report_placeholders.h"

using namespace Qt::StringLiterals;

namespace {

// "View.FIELD" into its two names; false without a dot or with an empty name.
bool Split_Field(const QString& text, QString& view, QString& field)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot <= 0 || dot == text.size() - 1) return false;
    view = text.left(dot).trimmed();
    field = text.mid(dot + 1).trimmed();
    // A second dot is refused: "H.NAME" gives H and NAME, "H.A.B" fails.
    return !view.isEmpty() && !field.isEmpty() && !field.contains(u'.');
}

// The text between the braces, mask already split off.
bool Parse_Body(const QString& body, TPlaceholder_Part& part)
{
    const QString name = body.trimmed();
    auto call_arg = [&name](const QString& fn, QString& arg) {
        if (!name.startsWith(fn, Qt::CaseInsensitive) || !name.endsWith(u')')) return false;
        // fn includes the opening bracket. For "Sum(L.QTY)" this takes 10 - 4 - 1 = 5 characters
        // from position 4, "L.QTY".
        arg = name.mid(fn.size(), name.size() - fn.size() - 1).trimmed();
        return true;
    };
    QString arg;
    if (name.compare(u"Page"_s, Qt::CaseInsensitive) == 0) {
        part.Kind = TPart_Kind::Page;
    } else if (name.compare(u"Pages"_s, Qt::CaseInsensitive) == 0) {
        part.Kind = TPart_Kind::Pages;
    } else if (name.compare(u"Today"_s, Qt::CaseInsensitive) == 0) {
        part.Kind = TPart_Kind::Today;
    } else if (call_arg(u"Sum("_s, arg)) {
        // Tested before the plain field form, which would split the same text at its dot into
        // "Sum(L" and "QTY)".
        part.Kind = TPart_Kind::Sum;
        return Split_Field(arg, part.View, part.Field);
    } else if (call_arg(u"Count("_s, arg)) {
        part.Kind = TPart_Kind::Count;
        part.View = arg;
        return !arg.isEmpty() && !arg.contains(u'.');
    } else if (Split_Field(name, part.View, part.Field)) {
        // Param is reserved here, so a view of that name cannot be reached by a field placeholder.
        if (part.View.compare(u"Param"_s, Qt::CaseInsensitive) != 0) {
            part.Kind = TPart_Kind::Field;
            return true;
        }
        part.Kind = TPart_Kind::Param;
        part.Text = part.Field;
        part.View.clear();
        part.Field.clear();
        return !part.Has_Mask;
    } else {
        return false;
    }
    // Page and Pages take no mask.
    return part.Kind == TPart_Kind::Today || !part.Has_Mask;
}

} // namespace

bool Parse_Placeholders(const QString& text, std::vector<TPlaceholder_Part>& parts, QString* error)
{
    // After a failure the list holds the parts found before the bad placeholder.
    parts.clear();
    QString literal;
    // Runs before each placeholder and at the end, so literals keep their place; an empty run adds
    // no part.
    auto flush = [&] {
        if (literal.isEmpty()) return;
        TPlaceholder_Part part;
        part.Text = std::move(literal);
        parts.push_back(std::move(part));
        literal.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'}') {
            // Both "}}" and a single "}" give one brace.
            if (i + 1 < n && text[i + 1] == u'}') ++i;
            literal += c;
            continue;
        }
        if (c != u'{') {
            literal += c;
            continue;
        }
        if (i + 1 < n && text[i + 1] == u'{') {
            literal += c;
            ++i;
            continue;
        }
        // The first closing brace ends the placeholder, so a mask cannot contain one.
        const qsizetype end = text.indexOf(u'}', i + 1);
        if (end < 0) {
            if (error) *error = u"unclosed placeholder \""_s + text.mid(i) + u'"';
            return false;
        }
        const QString inner = text.mid(i + 1, end - i - 1);
        TPlaceholder_Part part;
        // Later colons belong to the mask: "Today:hh:nn" has the mask "hh:nn".
        const qsizetype colon = inner.indexOf(u':');
        QString body = inner;
        if (colon >= 0) {
            body = inner.left(colon);
            part.Mask = inner.mid(colon + 1);
            part.Has_Mask = true;
        }
        if (!Parse_Body(body, part)) {
            if (error) *error = u"unknown placeholder \"{"_s + inner + u"}\""_s;
            return false;
        }
        flush();
        parts.push_back(std::move(part));
        // The loop's own step then moves past the closing brace.
        i = end;
    }
    flush();
    return true;
}
