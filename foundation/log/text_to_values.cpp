/*
 * Reads a number out of mixed text and cuts a text into a list of values, tracing the pieces
 * through Debug_Msg.
 */
#include "text_to_values.h"

#include "debug_messages.h"
#include "log_files.h"

#include "../util/conversions.h"
#include "../util/format_settings.h"

namespace {

bool Is_Digit(QChar c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

double Str_To_Float_Def(const QString& text, double def)
{
    if (text.isEmpty()) return def;
    try {
        const QChar sep = Format_Settings().DecimalSeparator;
        QString kept;
        // With "." as the decimal separator "1,234.5 kg" is reduced to "1234.5"; a minus is kept
        // wherever it stands.
        for (const QChar c : text)
            if (Is_Digit(c) || c == '-' || c == sep) kept += c;
        double value = 0;
        return Try_Str_To_Float(kept, value) ? value : def;
    } catch (...) {
        Write_Log(QStringLiteral("Str_To_Float_Def: conversion failed, default used: ") + text);
        return def;
    }
}

void Str_To_Var_Array(const QString& text, const QString& separator, QVariantList& values)
{
    values.clear();
    QList<int> starts;  // where each piece begins
    QList<int> ends;
    int from = 0;
    // An empty separator would be found at 0 again and again; with the loop skipped, the whole
    // text becomes one element.
    if (!separator.isEmpty()) {
        for (int at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
            starts << from;
            ends << at;
            from = at + separator.size();
        }
    }
    // "a;;b" cut at ";" gives starts 0, 2, 3 and ends 1, 2, 4, so "a", "" and "b"; "a;" leaves no
    // rest and gives one element.
    if (from < text.size()) {
        starts << from;
        ends << text.size();
    }
    Debug_Msg(QString::number(starts.size()));
    for (int i = 0; i < starts.size(); ++i) {
        Debug_Msg(text.mid(starts[i]));
        values << text.mid(starts[i], ends[i] - starts[i]);
    }
    Debug_Msg(QStringLiteral("End Of Vars"));
}
