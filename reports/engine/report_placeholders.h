#pragma once

// The "{..}" placeholders of report texts and bar-code values (REPORT_FORMAT.md), split once
// into literal and placeholder parts.

#include <QString>

#include <vector>

enum class TPart_Kind { Literal, Field, Param, Sum, Count, Page, Pages, Today };

struct TPlaceholder_Part {
    TPart_Kind Kind = TPart_Kind::Literal;
    QString Text;                // Literal: the text; Param: the parameter's name
    QString View;                // Field, Sum, Count
    QString Field;               // Field, Sum
    QString Mask;                // after the first ":"; Has_Mask tells an empty mask from none
    bool Has_Mask = false;
};

// The parts of a text, neighbouring literals joined; "{{" is "{" and "}}" is "}". False with
// the fault in *error for an unclosed or unknown placeholder.
bool Parse_Placeholders(const QString& text, std::vector<TPlaceholder_Part>& parts,
                        QString* error = nullptr);
