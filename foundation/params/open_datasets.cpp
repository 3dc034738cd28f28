#include "foundation/params/open_datasets.h"

#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/drx_error.h"

#include <exception>

using namespace Qt::StringLiterals;

bool Open_Dm_Datasets(QObject& module)
{
    const auto data_sets = module.findChildren<TDRXQVQuery*>(Qt::FindDirectChildrenOnly);
    try {
        for (TDRXQVQuery* q : data_sets) {
            if (qobject_cast<TDRXQVTable*>(q)) q->Open();
            else if (!q->SQL.Text().trimmed().isEmpty() && !q->Active()) q->Open();
        }
    } catch (const std::exception& e) {
        Show_Or_Log_Msg(u"Error on Load VORNDB:"_s + Exception_Text(e));
        return false;
    }
    return true;
}
