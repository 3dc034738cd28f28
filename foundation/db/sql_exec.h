#pragma once

#include <QObject>
#include <QString>

#include <memory>

class TDRXQVQuery;

// True when the trimmed text begins with the six letters SELECT (any case).
bool Is_Select_Sql(const QString& sql);

// Runs one SQL text on the main connection. A select gives its open query (owned by owner,
// freed by the caller); any other statement and a failure give none. Never raises: the outcome
// is in status ("Success"/"Failed") and information.
TDRXQVQuery* Exec_Sql_Text(QObject* owner, const QString& sql, QString& status, QString& information);
