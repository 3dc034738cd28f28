// Start-up reads of an INI whose keys refer to each other in one long chain
// (K0=[%INI/GENERAL/K1], K1=[%INI/GENERAL/K2], ...): the first read of the chain's head parses
// the file once, whatever the length of the chain. main prints the time; the target is below
// 100 ms for 5000 links.

#include "foundation/config/ini_config.h"
#include "foundation/util/app_info.h"

#include "bench_database.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void Ignore_Report(const QString&) {}

void First_Read_Of_A_Chain(benchmark::State& state, int links)
{
    QTemporaryDir dir;
    Set_Application_Exe_Name(dir.filePath("QV_WOLK"));
    QByteArray text = "[GENERAL]\n";
    for (int i = 0; i < links; ++i)
        text += "K" + QByteArray::number(i) + "=[%INI/GENERAL/K" + QByteArray::number(i + 1) + "]\n";
    text += "K" + QByteArray::number(links) + "=end\n";
    QFile ini(dir.filePath("QV_WOLK.INI"));
    ini.open(QIODevice::WriteOnly);
    ini.write(text);
    ini.close();
    Set_Command_Line_Params({dir.filePath("QV_WOLK.INI")});

    for (auto _ : state) {
        state.PauseTiming();
        Reset_Ini_Cache();
        Init_Ini_File_Name();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Get_Ini("GENERAL", "K0"));
    }
    if (Ini_File_Reads() != 1) state.SkipWithError("the file was parsed more than once");
}
void BM_FirstRead_5000(benchmark::State& state)
{
    First_Read_Of_A_Chain(state, 5000);
}
BENCHMARK(BM_FirstRead_5000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstRead_10000(benchmark::State& state)
{
    First_Read_Of_A_Chain(state, 10000);
}
BENCHMARK(BM_FirstRead_10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Set_Ini_Message_Hook(&Ignore_Report);  // the chain's head reads as not set, with a line
    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ms = reporter.times["BM_FirstRead_5000"], ms_10000 = reporter.times["BM_FirstRead_10000"];
    if (ms > 0 && ms_10000 > 0)
        std::printf("first read through 5000 links: %.1f ms (target < 100 ms), ratio 10000 / 5000 links: %.2f\n",
                    ms, ms_10000 / ms);
    return 0;
}
