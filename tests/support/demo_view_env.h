#pragma once

// The demo's rows (demo/demo_data.sql, office branch 0) with what its table views need: the
// screen engine with its control handlers, the kind and dictionary modules, the desktop's UI
// port and the parameter and table-view dialogs. Messages are captured.

#include "dictionary/views/frm_view_tbl.h"
#include "dictionary/views/param_dialogs.h"
#include "foundation/log/ui_port.h"
#include "foundation/widgets/desktop_ui_port.h"

#include "tests/support/demo_dictionary.h"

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

class TDemo_View_Env : public TDemo_Dictionary {
public:
    TDemo_View_Env()
    {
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
    }

    TMessage_Capture messages;
};
