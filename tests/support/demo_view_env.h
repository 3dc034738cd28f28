#pragma once

// The demo's rows (demo/demo_data.sql, office branch 0) with what its table views need: the
// screen engine with its control handlers, the kind and dictionary modules, the desktop's UI
// port and the parameter and table-view dialogs. Messages are captured.

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/views/frm_view_tbl.h"
#include "dictionary/views/param_dialogs.h"
#include "foundation/config/ini_config.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/desktop_ui_port.h"

#include "tests/support/db_env.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The edit's text replaced as a user types it.
inline void Retype(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    edit->clear();
    QTest::keyClicks(edit, text);
}

class TDemo_View_Env {
public:
    TDemo_View_Env()
    {
        env.Exec_Raw(Demo_Sql());
        // The demo office's branch, as its INI has it.
        Put_INI(QStringLiteral("General"), QStringLiteral("BRANCH"), QStringLiteral("0"));
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        Attach_Ctrl_Handlers(*engine);
        dm_Kind = &kind;
        values = std::make_unique<TDm_Values>();
        Dm_Values = values.get();
        Install_Desktop_Ui_Port();
        Install_Param_Dialogs();
        Install_Table_View();
    }
    ~TDemo_View_Env()
    {
        Set_Table_View_Window({});
        Set_Tbl_Params_Dialog({});
        Set_Batch_Params_Dialog({});
        Set_Ui_Port(nullptr);
        Dm_Values = nullptr;
        values.reset();
        dm_Kind = nullptr;
        engine.reset();
        Reset_Code_Table_Caches();
    }
    TDemo_View_Env(const TDemo_View_Env&) = delete;
    TDemo_View_Env& operator=(const TDemo_View_Env&) = delete;

    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind kind;
    std::unique_ptr<TDm_Values> values;
};
