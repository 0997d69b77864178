// Telegram text at the speed of a log's output: a 200,000-frame mix of 102 traffic
// (bench/TrafficMix.h) written from a log file to a text file by the log output job in each
// display format, and the line building of the same records alone, without the job and the file.
//
// The log and the text file live in a temporary folder removed at the end. Figures: frames per
// second of one core and peak memory, as medians of three runs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchLog.h"
#include "bench/PeakMemory.h"
#include "bench/TrafficMix.h"
#include "core/Channel.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "log/LogOutput.h"
#include "log/LogStore.h"
#include "log/LogView.h"
#include "log/OnlineView.h"
#include "log/Recording.h"

namespace {

using namespace z102;

constexpr int kFrames = 200000;
// Enough blocks for the mix (about 400 are filled), so the new log never wraps.
constexpr std::int32_t kBlocks = 1000;

// The run's folder, made with the program's setup at first use.
const std::filesystem::path& Dir() {
    static const bench::OfflineRun run("z102-outputbench", Z102_TEXTS_DIR "/", true);
    return run.folder.dir;
}

// The mix in memory, for the line building alone (made at its first use, after the output
// benchmarks, whose peak memory it would otherwise raise by its 60 MB).
const std::vector<core::T_Telegramm>& Mix() {
    static const std::vector<core::T_Telegramm> records = [] {
        Dir();  // the program set up
        std::vector<core::T_Telegramm> r;
        r.reserve(kFrames);
        bench::TrafficMix mix;
        for (int i = 0; i < kFrames; ++i) r.push_back(mix.Next());
        return r;
    }();
    return records;
}

// The mix as a log file, written record by record and opened as the program's log. Aborts on any
// failure: a benchmark without its log measures nothing.
void OpenMixLog() {
    static const std::string name = [] {
        const std::string file = (Dir() / "mix.lg1").string();
        log::T_LogVar lv;
        log::LogAssign(lv, file);
        if (log::LogCreate(lv, kBlocks).Problem() || !lv.file) std::abort();
        bench::TrafficMix mix;
        for (int i = 0; i < kFrames; ++i) {
            core::T_Telegramm te = mix.Next();
            log::LogTelAppend(lv, te);
        }
        if (log::LogCloseState(lv).Problem()) std::abort();
        return file;
    }();
    if (log::LogVar.name == name && log::LogVar.file) return;
    log::LogCloseExit();
    if (log::LogOpen(name, false).Problem() || log::LogRecordCount(log::LogVar.st) != kFrames) std::abort();
    core::ParAlg.fltAnz.ein = 0;
}

// The whole mix through the log output job into a text file, in display format state.range(0):
// blocks read from the log, the display filter, the lines, and the file written and synced
// (real time, which waits for the disk; the CPU column is the work of the one core).
void BM_OutputMixToText(benchmark::State& state) {
    OpenMixLog();
    core::Setup.displayFormat = static_cast<std::int32_t>(state.range(0));
    const std::string out = (Dir() / "mix.txt").string();
    std::int64_t frames = 0;
    std::error_code ec;
    for (auto _ : state) {
        // Each output makes a new file, as an export under a new name does.
        state.PauseTiming();
        std::filesystem::remove(out, ec);
        state.ResumeTiming();
        auto job = log::DrukLog(out, 0);
        log::LogOutputRun(*job);
        if (job->Result().failed) state.SkipWithError("the output failed");
        frames += job->Result().records;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["text_MiB"] = static_cast<double>(std::filesystem::file_size(out, ec)) / (1024.0 * 1024.0);
    std::filesystem::remove(out, ec);
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_OutputMixToText)->ArgName("format")->Arg(3)->Arg(7)->Arg(4)->Arg(5)->Arg(6)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->DisplayAggregatesOnly(true);

// The lines of every record of the mix into one reused buffer, without job and file.
void BM_LinesOfMix(benchmark::State& state) {
    const std::vector<core::T_Telegramm>& records = Mix();
    core::Setup.displayFormat = static_cast<std::int32_t>(state.range(0));
    interpret::T_TeleAusgabe ta;
    std::string s;
    std::int64_t frames = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const core::T_Telegramm& te : records) {
            interpret::TeleAusgabeStart(ta, te, 1);
            for (;;) {
                interpret::TeleAusgabeZeile(ta, s);
                if (s.empty()) break;
                bytes += static_cast<std::int64_t>(s.size());
            }
        }
        frames += kFrames;
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_LinesOfMix)->ArgName("format")->Arg(3)->Arg(7)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)
    ->Repetitions(3)->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    log::LogCloseExit();
    benchmark::Shutdown();
    return 0;
}
