#pragma once

#include <QString>

// The one escaping function: a text as an SQL string literal, single quotes doubled.
QString Sql_Quote(const QString& text);

// When a quoted text ('...', "..." or [...]) starts at pos: the position after its closing
// character (the end of the text when it is not closed); otherwise pos.
int Quoted_Text_End(const QString& sql, int pos);

// When a comment ("--" to the end of the line, or "/*" to "*/") starts at pos: the position
// after it (the end of the text when it is not closed); otherwise pos.
int Sql_Comment_End(const QString& sql, int pos);
