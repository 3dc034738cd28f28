// The manual controls of the desktop window, without widgets: the view calls these.

#include "wolk_main.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/debug_services.h"
#include "foundation/util/native_path.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The folder or file as stored, trimmed; empty when opened, else the message. A path that is
// there but finds no program to open it says what is missing.
QString Open_Or_Message(const QString& stored)
{
    const QString path = stored.trimmed();
    if (Open_In_Explorer(path)) return QString();
    const QString message = QStringLiteral("Could not open: ") + path;
    const QString resolved = Resolve_Path(path);
    if (resolved.isEmpty() || !QFileInfo::exists(resolved)) return message;
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return message;
    return message + QStringLiteral(" (no program here opens files or folders: xdg-open is missing,"
                                    " package xdg-utils)");
}

QString Open_General_Item(const QString& item)
{
    return Open_Or_Message(Get_Ini(QStringLiteral("GENERAL"), item));
}

}  // namespace

void TFrm_Wolk_Main::btn_optimization_processClick(int passes)
{
    if (Jobs_Off) return;
    for (int i = 0; i < passes; ++i) Run_Blocking_Jobs();
}

void TFrm_Wolk_Main::SpeedButton2DblClick()
{
    if (Jobs_Off) return;
    Counter_Do_shd = Freq_do_shd + 1;
    counter_Activate_Order = Freq_Activate_Order + 1;
    counter_DO_IMP_EXP = Freq_DO_IMP_EXP + 1;
    counter_General = Freq_General + 1;
}

void TFrm_Wolk_Main::SpeedButton3DblClick()
{
    if (Jobs_Off) return;
    counter_DO_IMP_EXP = Freq_DO_IMP_EXP + 1;
}

void TFrm_Wolk_Main::Button3Click()
{
    if (Debug_Mode == 0)
        Debug_Mode = -1;
    else if (Debug_Mode == -1)
        Debug_Mode = 0;
    else
        Debug_Mode = -Debug_Mode;
    emit View_Changed();
}

QString TFrm_Wolk_Main::Debug_Button_Caption()
{
    return Debug_Mode >= 0 ? QStringLiteral("D") : QStringLiteral(" ");
}

void TFrm_Wolk_Main::ZU_PIC_BTN1Click()
{
    emit Close_Requested();
}

QString TFrm_Wolk_Main::btn_open_comm_dirClick()
{
    return Open_Or_Message(Comm_Dir);
}

QString TFrm_Wolk_Main::btn_open_main_ini_fileClick()
{
    return Open_Or_Message(Ini_File_Name);
}

QString TFrm_Wolk_Main::open_qv_logClick()
{
    return Open_General_Item(QStringLiteral("LOG_DRX_QV"));
}

QString TFrm_Wolk_Main::open_error_logClick()
{
    return Open_General_Item(QStringLiteral("LOG_DRX_ERR"));
}

QString TFrm_Wolk_Main::open_export_logClick()
{
    return Open_General_Item(QStringLiteral("LOG_WOLK_EXPORT"));
}

QString TFrm_Wolk_Main::open_import_logClick()
{
    return Open_General_Item(QStringLiteral("LOG_WOLK_IMPORT"));
}

QString TFrm_Wolk_Main::open_send_file_logClick()
{
    return Open_General_Item(QStringLiteral("LOG_SEND_FILES"));
}
