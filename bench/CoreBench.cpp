// Start-up work of the core: reading and post-processing the program texts.

#include <benchmark/benchmark.h>

#include "bench/PeakMemory.h"
#include "core/Texts.h"
#include "core/Records.h"

namespace {

void BM_LoadProgramTexts(benchmark::State& state) {
    z102::core::Z2DatInit();
    z102::core::AllgVar.ProgDir = Z102_TEXTS_DIR "/";
    for (auto _ : state) {
        const bool ok = z102::core::TxtLaden(1);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("program texts did not load");
    }
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_LoadProgramTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
