#pragma once

#include <QString>

// The integer code that a typed text which is not a number stands for: no code has it.
inline constexpr int No_Select_Code = -999999999;

// A typed code as an SQL literal for a selection statement's locate condition: a text code
// quoted as it stands; an integer code trimmed and converted (No_Select_Code when it is not a
// number), a negative one in parentheses so that it never follows a minus sign.
QString Select_Code_Literal(const QString& code, bool str_code);
