// The main of the benchmarks that link the library's objects directly:
// attaches the process as the loader would, so that the processor features
// are known, then runs the benchmarks asked for.
#include <benchmark/benchmark.h>

#include "frame/process.h"

int main(int argc, char **argv)
{
    if (zu::LibraryEntry(nullptr, zu::kProcessAttach, nullptr) != 1)
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zu::LibraryEntry(nullptr, zu::kProcessDetach, nullptr);
    return 0;
}
