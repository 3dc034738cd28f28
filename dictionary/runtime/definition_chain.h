#pragma once

// The table definitions a run has entered, outermost first: a definition that reaches itself
// through its sub-definitions would recurse without end.

#include "foundation/util/drx_error.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

using TDefinition_Chain = std::vector<int>;

// Enters a definition into the chain for the scope of its run. One already in it raises
// "definition 12 is its own sub-definition (12 > 14 > 12)", the chain from its first entry.
class TDefinition_Chain_Entry {
public:
    TDefinition_Chain_Entry(TDefinition_Chain& chain, int table_id) : chain_(chain)
    {
        const auto first = std::find(chain.begin(), chain.end(), table_id);
        if (first != chain.end()) {
            QStringList ids;
            for (auto it = first; it != chain.end(); ++it) ids << QString::number(*it);
            ids << QString::number(table_id);
            throw EDrxError(QStringLiteral("definition ") + QString::number(table_id)
                            + QStringLiteral(" is its own sub-definition (") + ids.join(QStringLiteral(" > "))
                            + QLatin1Char(')'));
        }
        chain.push_back(table_id);
    }
    ~TDefinition_Chain_Entry() { chain_.pop_back(); }
    TDefinition_Chain_Entry(const TDefinition_Chain_Entry&) = delete;
    TDefinition_Chain_Entry& operator=(const TDefinition_Chain_Entry&) = delete;

private:
    TDefinition_Chain& chain_;
};
