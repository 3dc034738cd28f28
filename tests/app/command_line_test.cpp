// The executables' answers on the terminal to a command line they cannot run: no INI, no
// display. Each runs as a copy in a fresh folder, where its own INI and its logs would be.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each case starts the program as a child process and expects a normal exit with code 2, the
// wanted text in the standard error and no new file in the folder. A failed ASSERT ends the whole
// test; a failed EXPECT lets the remaining cases run.
TEST(CommandLine, WhatCannotRunIsToldOnTheTerminalAndWritesNoLog)
{
    // The common tail of the message in the three cases where no INI is found.
    const QString none = " nor /vorn/ini/vorn.ini exists";
    const struct {
        const char* what;
        const char* exe;
        QStringList args;  // "@" stands for the folder
        bool ini = false;  // a QV_WOLK.INI in the folder
        QString want;      // in the standard error, "@" for the folder
    } cases[] = {
        {.what = "the list without a display", .exe = QV_WINDOW_TOUR_EXE, .args = {},
         .want = "usage: qv_window_tour NAME [INI]; NAME one of: "},
        {.what = "a window without an INI", .exe = QV_WINDOW_TOUR_EXE, .args = {"batch_params:902"},
         .want = "qv_window_tour: No INI file: neither @/qv_window_tour.INI" + none},
        {.what = "a window without a display", .exe = QV_WINDOW_TOUR_EXE, .args = {"view:1301", "@/QV_WOLK.INI"},
         .ini = true, .want = "or as QT_QPA_PLATFORM=offscreen qv_window_tour view:1301 INI"},
        {.what = "a window name not known", .exe = QV_WINDOW_TOUR_EXE, .args = {"view:9999", "@/QV_WOLK.INI"},
         .ini = true, .want = "qv_window_tour: no window is named view:9999"},
        {.what = "the desktop without a display", .exe = QV_WOLK_EXE, .args = {"/W", "@/QV_WOLK.INI"}, .ini = true,
         .want = "QV_WOLK: no display for the desktop window"},
        {.what = "uninstall without an INI", .exe = QV_WOLK_EXE, .args = {"UNINSTALL"},
         .want = "QV_WOLK: No INI file: neither @/QV_WOLK.INI" + none},
        {.what = "a mistyped INI", .exe = QV_WOLK_EXE, .args = {"@/QV_WOLK.IN"}, .ini = true,
         .want = "QV_WOLK: No INI file: neither @/QV_WOLK.IN" + none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString exe = dir.filePath(QFileInfo(QString::fromLatin1(c.exe)).fileName());
        ASSERT_TRUE(QFile::copy(QString::fromLatin1(c.exe), exe));
        if (c.ini) {
            // The file object ends with this block, which closes and writes the file before the
            // child starts. A lone section header is enough, as these cases stop before real
            // settings matter.
            QFile ini(dir.filePath("QV_WOLK.INI"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[GENERAL]\n");
        }
        QStringList args;
        for (const QString& a : c.args) args << QString(a).replace('@', dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed so that the child finds no display even when the test itself runs on a desktop.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        // Keeps UNINSTALL away from the machine's real unit folder; were the folder created, the
        // file check at the end would show it.
        env.insert("QV_SYSTEMD_UNIT_DIR", dir.filePath("units"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        child.start(exe, args);
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        // The exit code means something only after a normal exit, so a crash is reported
        // separately.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(child.exitCode(), 2) << err.toStdString();
        EXPECT_TRUE(err.contains(QString(c.want).replace('@', dir.path()))) << err.toStdString();
        QStringList want_files{QFileInfo(exe).fileName()};
        if (c.ini) want_files << "QV_WOLK.INI";
        QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Both lists are sorted by the same rule, since entryList has an order of its own.
        files.sort();
        want_files.sort();
        EXPECT_EQ(files, want_files);
    }
}

}  // namespace
