#pragma once

#include <QString>

// The one escaping function: a text as an SQL string literal, single quotes doubled.
QString Sql_Quote(const QString& text);
