#include "debug_services.h"

#include "foundation/util/native_path.h"
#include "foundation/util/process_lock.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

namespace {
TOpen_Path_Fn open_path;

const QString No_Program = QStringLiteral("no program opens it here");

// Why xdg-open did not open the path, empty when it did (its exit code 0).
QString Opener_Failure(int code, QProcess::ExitStatus status)
{
    if (status == QProcess::CrashExit) return No_Program + QStringLiteral(" (xdg-open ended by a signal)");
    if (code == 0) return QString();
    // xdg-open's codes: 3 no tool for it, 4 the program it started failed.
    const QString why = code == 4 ? QStringLiteral("the program that opens it failed") : No_Program;
    return why + QStringLiteral(" (xdg-open exit code %1)").arg(code);
}

// Starts xdg-open on the target without waiting; done gets empty when it opened it, else why
// not, once, on context's thread and only while context lives (without one, always).
void Start_Opener(const QString& program, const QString& target, QObject* context,
                  std::function<void(const QString&)> done)
{
    // Nobody owns the process: xdg-open may wait for the program it started, which outlives the
    // window; the object goes when xdg-open ends. Its output goes where ours goes.
    auto* opener = new QProcess;
    opener->setProgram(program);
    opener->setArguments({target});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject* receiver = context ? context : opener;
    QObject::connect(opener, &QProcess::finished, receiver,
                     [done](int code, QProcess::ExitStatus status) { done(Opener_Failure(code, status)); });
    QObject::connect(opener, &QProcess::errorOccurred, receiver, [done, opener](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(No_Program + QStringLiteral(" (xdg-open did not start: ") + opener->errorString() + ')');
    });
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) opener->deleteLater();
    });
    opener->start();
}

}  // namespace

void Set_Open_Path_Hook(TOpen_Path_Fn hook)
{
    TProcess_Guard guard(Process_Lock());
    open_path = std::move(hook);
}

QString Open_In_Explorer(const QString& path, QObject* context, TOpen_Ended_Fn ended)
{
    const QString resolved = Resolve_Path(path.trimmed());
    if (resolved.isEmpty() || !QFileInfo::exists(resolved)) return QStringLiteral("no such file or folder");
    // Absolute, so that a name beginning with "-" is never read as an option by the handler.
    const QString p = QFileInfo(resolved).absoluteFilePath();
    TOpen_Path_Fn hook;
    {
        TProcess_Guard guard(Process_Lock());
        hook = open_path;
    }
    if (hook) return hook(p) ? QString() : No_Program;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) return No_Program + QStringLiteral(" (xdg-open is missing, package xdg-utils)");

    const auto answer = [p, ended = std::make_shared<TOpen_Ended_Fn>(std::move(ended))](const QString& failure) {
        try {
            if (*ended) (*ended)(failure);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Could not open: %s: %s (answer failed: %s)\n", qPrintable(p), qPrintable(failure),
                         e.what());
        } catch (...) {
            std::fprintf(stderr, "Could not open: %s: %s (answer failed)\n", qPrintable(p), qPrintable(failure));
        }
    };
    // A file no program opens: its folder instead, as the file manager shows it.
    const bool is_file = QFileInfo(p).isFile();
    const QString folder = QFileInfo(p).absolutePath();
    Start_Opener(program, p, context, [=](const QString& failure) {
        if (failure.isEmpty() || !is_file) return answer(failure);
        Start_Opener(program, folder, context, [=](const QString& folder_failure) {
            answer(folder_failure.isEmpty() ? QString() : failure + QStringLiteral("; nor its folder"));
        });
    });
    return QString();
}

bool Open_In_Explorer(const QString& path)
{
    const QString stored = path.trimmed();
    return Open_In_Explorer(path, nullptr, [stored](const QString& failure) {
               if (!failure.isEmpty())
                   std::fprintf(stderr, "Could not open: %s: %s\n", qPrintable(stored), qPrintable(failure));
           })
        .isEmpty();
}

QString Get_Keyboard_Layout_Name()
{
    return QString();
}

void Set_Keyboard_Layout(const QString&)
{
}
