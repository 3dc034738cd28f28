#pragma once

#include <benchmark/benchmark.h>

namespace benchmark::internal {
// The library's own reading of --benchmark_color and --benchmark_counters_tabular, as its
// default reporter takes them (exported; declared in its private header).
BENCHMARK_EXPORT ConsoleReporter::OutputOptions GetOutputOptions(bool force_no_color);
}  // namespace benchmark::internal

// The console reporter's options the command line asks for. A reporter of our own is built
// with the library's defaults (colour on); it takes these when the run starts.
inline benchmark::ConsoleReporter::OutputOptions Bench_Console_Options()
{
    return benchmark::internal::GetOutputOptions(false);
}
