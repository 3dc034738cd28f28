/*
 * Starts a data module by loading the interface settings and then opening the queries and tables
 * it owns. Errors are reported here and not passed on, so one broken data set does not stop the
 * rest.
 */
#include "foundation/params/open_datasets.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/shortcut_file.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"

#include <exception>

using namespace Qt::StringLiterals;

bool Load_Ui_Settings_Once()
{
    if (Ui_Settings_Loaded) return true;
    try {
        Load_Ui_Settings(u"tranfile"_s);
        Load_Shortcut_File();
    } catch (const std::exception& e) {
        Write_Err_Log(u"Error on Load VORNDB:"_s + Exception_Text(e), 8001);
        return false;
    }
    return true;
}

void Open_Datasets_Of(QObject& owner)
{
    const auto data_sets = owner.findChildren<TDRXQVQuery*>(Qt::FindDirectChildrenOnly);
    for (TDRXQVQuery* q : data_sets) {
        // Tables are found by the search for queries too; the cast separates them, since a table
        // is opened without looking at its SQL.
        auto* table = qobject_cast<TDRXQVTable*>(q);
        try {
            if (table) {
                if (!table->Active()) table->Open();
            } else if (q->SQL.Text().trimmed().size() > 1) {
                // An open query is closed first so that it runs again and shows current rows.
                q->Close();
                q->Open();
            }
        } catch (const std::exception& e) {
            Show_Or_Log_Msg((table ? u"can not open table :"_s + table->TableName : u"can not open Query :"_s + q->SQL.Text())
                            + u"("_s + q->Name + u")"_s);
            Show_Or_Log_Msg(u"Message :"_s + Exception_Text(e));
        }
    }
}

bool Open_Dm_Datasets(QObject& module)
{
    // The result is kept until the end, so failed settings do not prevent the opening below.
    const bool loaded = Load_Ui_Settings_Once();
    Open_Datasets_Of(module);
    return loaded;
}
