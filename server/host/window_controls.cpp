// The manual controls of the desktop window, without widgets: the view calls these.

#include "wolk_main.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/debug_messages.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/debug_services.h"

namespace {

QString Could_Not_Open(const QString& what)
{
    return QStringLiteral("Could not open: ") + what;
}

// A path taken from the INI key, "*" when the key is not set.
struct TStored_Path {
    QString path;
    QString key;  // "SECTION/ITEM", empty for a path that is no setting
};

// The path as stored, trimmed; empty when asked for, else the message. xdg-open answers later:
// its failure comes as Open_Failed.
QString Open_Or_Message(TFrm_Wolk_Main& main, const TStored_Path& stored)
{
    // A stored "*" or blank gives the "is not set" message instead of being opened. With an empty
    // key this test is skipped, so such a path goes to Open_In_Explorer as it is.
    const QString path = stored.path.trimmed();
    if (!stored.key.isEmpty() && (path.isEmpty() || path == QLatin1String("*")))
        return Could_Not_Open(stored.key + QStringLiteral(" is not set in ") + Ini_File_Name);
    // A failure can show at once, as the returned text, or later through the callback. The
    // callback captures path by value because it may run after this function has returned; an
    // empty text there means success.
    const QString failure = Open_In_Explorer(path, &main, [&main, path](const QString& failure) {
        if (failure.isEmpty()) return;
        Run_Guarded([&] { emit main.Open_Failed(Could_Not_Open(path + QStringLiteral(": ") + failure)); });
    });
    return failure.isEmpty() ? QString() : Could_Not_Open(path + QStringLiteral(": ") + failure);
}

QString Open_General_Item(TFrm_Wolk_Main& main, const QString& item)
{
    // The item serves twice: to read the path and to name the key in the message, for example
    // GENERAL/LOG_DRX_QV.
    return Open_Or_Message(main, {Get_Ini(QStringLiteral("GENERAL"), item), QStringLiteral("GENERAL/") + item});
}

}  // namespace

void TFrm_Wolk_Main::btn_optimization_processClick(int passes)
{
    if (Jobs_Off) return;
    // The passes run one after another in the caller, which waits for the last; zero or less runs
    // none.
    for (int i = 0; i < passes; ++i) Run_Blocking_Jobs();
}

void TFrm_Wolk_Main::SpeedButton2DblClick()
{
    if (Jobs_Off) return;
    // Each counter is put one above its own limit, so the job counts as due: with Freq_do_shd at
    // 10 the counter becomes 11.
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
    // The sign is the switch and the size is kept: 2 becomes -2 and then 2 again. Zero has no sign
    // to turn, so it is paired with -1.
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
    // Read at the initialisation, 15 s after the start.
    if (!Allready_After_Create && Comm_Dir.trimmed().isEmpty())
        return Could_Not_Open(QStringLiteral("the COMM folder is not known yet: CONCRETE/COMM_DIR is read when the "
                                             "server initialises, 15 s after its start"));
    return Open_Or_Message(*this, {Comm_Dir, QStringLiteral("CONCRETE/COMM_DIR")});
}

QString TFrm_Wolk_Main::btn_open_main_ini_fileClick()
{
    // No key is passed, as this path comes from the program and not from a setting.
    return Open_Or_Message(*this, {Ini_File_Name, QString()});
}

QString TFrm_Wolk_Main::open_qv_logClick()
{
    return Open_General_Item(*this, QStringLiteral("LOG_DRX_QV"));
}

QString TFrm_Wolk_Main::open_error_logClick()
{
    return Open_General_Item(*this, QStringLiteral("LOG_DRX_ERR"));
}

QString TFrm_Wolk_Main::open_export_logClick()
{
    return Open_General_Item(*this, QStringLiteral("LOG_WOLK_EXPORT"));
}

QString TFrm_Wolk_Main::open_import_logClick()
{
    return Open_General_Item(*this, QStringLiteral("LOG_WOLK_IMPORT"));
}

QString TFrm_Wolk_Main::open_send_file_logClick()
{
    return Open_General_Item(*this, QStringLiteral("LOG_SEND_FILES"));
}
