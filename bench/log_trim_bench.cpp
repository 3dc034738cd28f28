// Appending to an undated general log near its line limit: the cost of a write must not grow
// with the size of the file (the line count is kept, the file is re-read only when trimmed).

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/util/app_info.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_AppendNearLimit(benchmark::State& state)
{
    const int max_lines = static_cast<int>(state.range(0));
    constexpr int Appends = 20000;
    QTemporaryDir dir;
    Set_Application_Exe_Name(dir.filePath("QV_WOLK"));
    QFile ini(dir.filePath("QV_WOLK.INI"));
    ini.open(QIODevice::WriteOnly);
    ini.write(QByteArray("[GENERAL]\nLOG_MAX_LINES=") + QByteArray::number(max_lines) + "\n");
    ini.close();
    Set_Command_Line_Params({dir.filePath("QV_WOLK.INI")});

    for (auto _ : state) {
        state.PauseTiming();
        Reset_Ini_Cache();
        Reset_Log_State();
        Init_Ini_File_Name();
        QFile log(dir.filePath("DRX_log.LOG"));
        log.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const QByteArray line("WOLK$05/03/2025 9:5:3.7:->an earlier line of the general log\n");
        QByteArray all;
        all.reserve(line.size() * (max_lines - 10));
        for (int i = 0; i < max_lines - 10; ++i) all += line;
        log.write(all);
        log.close();
        state.ResumeTiming();

        for (int i = 0; i < Appends; ++i) Write_Log(QStringLiteral("heartbeat line"));
    }
    state.SetItemsProcessed(state.iterations() * Appends);  // items = written lines
}
BENCHMARK(BM_AppendNearLimit)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
