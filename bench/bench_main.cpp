// The benchmark programs' main: the allocator runs with the application's
// settings, so figures show what a layout run in the application costs.
#include <benchmark/benchmark.h>

#include "support/allocator.h"

int main(int argc, char** argv) {
  support::keep_freed_memory_for_reuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
