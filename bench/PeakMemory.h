#pragma once
// Peak resident memory of the benchmark process, reported beside the times.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace z102::bench {

inline double PeakRssMiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

inline void ReportPeakMemory(benchmark::State& state) { state.counters["peak_rss_MiB"] = PeakRssMiB(); }

}  // namespace z102::bench
