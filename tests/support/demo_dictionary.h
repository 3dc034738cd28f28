#pragma once

// The demo database with the dictionary's process-wide modules as the desktop sets them up: the
// office's branch 0, the screen engine with its control handlers, dm_Kind and Dm_Values;
// released in reverse order.

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "foundation/config/ini_config.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"

#include "tests/support/db_env.h"

#include <memory>

class TDemo_Dictionary {
public:
    TDemo_Dictionary()
    {
        env.Exec_Raw(Demo_Sql());
        Put_INI(QStringLiteral("General"), QStringLiteral("BRANCH"), QStringLiteral("0"));
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        Attach_Ctrl_Handlers(*engine);
        dm_Kind = &kind;
        values = std::make_unique<TDm_Values>();
        Dm_Values = values.get();
    }
    ~TDemo_Dictionary()
    {
        Dm_Values = nullptr;
        values.reset();
        dm_Kind = nullptr;
        engine.reset();
        Reset_Code_Table_Caches();
    }
    TDemo_Dictionary(const TDemo_Dictionary&) = delete;
    TDemo_Dictionary& operator=(const TDemo_Dictionary&) = delete;

    TDb_Env env;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind kind;
    std::unique_ptr<TDm_Values> values;
};
