// The telegram log at its largest: opening a full log of the maximum size (62501 blocks of fixed
// frames, 53.75 million records, 2 GB), Home, End, a jump to scroll position 500 and filtered
// steps in it right after opening, opening with the file's pages dropped from the page cache,
// completing the index of its block headers after opening, and the export of a full default-size
// log (3126 blocks, 2.69 million records) to a text file.
//
// The logs are written once per run into a temporary folder (bench/BenchLog.h) and removed at
// the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchLog.h"
#include "bench/PeakMemory.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "log/LogFormat.h"
#include "log/LogOutput.h"
#include "log/LogStore.h"
#include "log/LogView.h"
#include "log/OnlineView.h"

namespace {

using namespace z102;

using bench::kRareEvery;

// The run's folder, made with the program's setup at first use.
const std::filesystem::path& Dir() {
    static const bench::OfflineRun run("z102-logbench", Z102_TEXTS_DIR "/", false);
    return run.folder.dir;
}

// A full log of `blocks` blocks in the temporary folder.
std::string BuildLog(const char* file, std::int32_t blocks) {
    const std::string name = (Dir() / file).string();
    bench::WriteFullLog(name, blocks);
    return name;
}

const std::string& MaxLog() {
    static const std::string name = BuildLog("max.lg1", log::kMaxBlanz);
    return name;
}

const std::string& DefaultLog() {
    static const std::string name = BuildLog("default.lg1", log::LogBlanz(100));
    return name;
}

void OpenForViewing(const std::string& name) {
    if (log::LogVar.name == name && log::LogVar.file) return;
    log::LogCloseExit();
    const log::LogStatus s = log::LogOpen(name, false);
    if (s.Problem() || log::LogVar.st.blanz < 1) std::abort();
    core::ParAlg.fltAnz.ein = 0;
    log::LogViewOpenEnd();
}

void BM_OpenMaxLog(benchmark::State& state) {
    const std::string& name = MaxLog();
    log::LogCloseExit();
    for (auto _ : state) {
        const log::LogStatus s = log::LogOpen(name, false);
        if (s.Problem()) state.SkipWithError("the log did not open");
        benchmark::DoNotOptimize(log::LogVar.st.nre);
        state.PauseTiming();
        log::LogCloseExit();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(log::LogRecordCount(log::LogVar.st));
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_OpenMaxLog)->Unit(benchmark::kMillisecond);

// The view's handle opened afresh, its decoded blocks gone; the cursor stays.
void DropViewCache() {
    log::LogViewClose();
    log::LogViewOpen();
}

// Home from the newest record and End from the oldest, each a paint of one screen, reading the
// blocks it shows (from the page cache).
void PaintAfter(benchmark::State& state, int from, int key) {
    OpenForViewing(MaxLog());
    for (auto _ : state) {
        state.PauseTiming();
        log::LogViewPaint(from, -1);
        DropViewCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(log::LogViewPaint(key, -1));
    }
    z102::bench::ReportPeakMemory(state);
}
void BM_HomeMaxLog(benchmark::State& state) { PaintAfter(state, log::kKeyEnd, log::kKeyHome); }
void BM_EndMaxLog(benchmark::State& state) { PaintAfter(state, log::kKeyHome, log::kKeyEnd); }
BENCHMARK(BM_HomeMaxLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndMaxLog)->Unit(benchmark::kMillisecond);

// The scroll bar dragged to its middle, from the end of the log.
void BM_JumpTo500MaxLog(benchmark::State& state) {
    OpenForViewing(MaxLog());
    for (auto _ : state) {
        state.PauseTiming();
        log::LogViewPaint(log::kKeyEnd, -1);
        DropViewCache();
        state.ResumeTiming();
        const int pos = log::LogViewPaint(log::kKeyRepaint, 500);
        if (pos != 500) state.SkipWithError("the jump did not land at 500");
    }
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_JumpTo500MaxLog)->Unit(benchmark::kMillisecond);

// A filtered step of one record over 999 blocks that hold no passing record: the first time each
// block is read and counted ("cold"), afterwards they are passed over by their counts ("warm").
void FilteredStep(benchmark::State& state, bool cold) {
    OpenForViewing(MaxLog());
    core::ParAlg.fltAnz.ein = 1;
    core::ParAlg.fltAnz.kanal = 4;  // channel code 3: the first record of every 1000th block
    const log::RecordPos start{kRareEvery, 0};
    const log::RecordPos target{2 * kRareEvery, 0};
    log::LogViewSetCursor(start);
    log::LogViewStep(1);  // counts the blocks once
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) core::ParAlg.fltAnz.ilo ^= 1;  // a changed filter drops every count
        log::LogViewSetCursor(start);
        state.ResumeTiming();
        log::LogViewStep(1);
        if (!(log::LogViewCursor() == target)) state.SkipWithError("the step did not land on the next passing record");
    }
    core::ParAlg.fltAnz.ein = 0;
    z102::bench::ReportPeakMemory(state);
}
void BM_FilteredStepColdMaxLog(benchmark::State& state) { FilteredStep(state, true); }
void BM_FilteredStepWarmMaxLog(benchmark::State& state) { FilteredStep(state, false); }
BENCHMARK(BM_FilteredStepColdMaxLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredStepWarmMaxLog)->Unit(benchmark::kMicrosecond);

// The worst case of a filter: no record passes, so Home searches the whole log for a passing
// record. Cold, every block is read and counted once.
void BM_FilteredHomeNothingPassesColdMaxLog(benchmark::State& state) {
    OpenForViewing(MaxLog());
    core::ParAlg.fltAnz.ein = 1;
    core::ParAlg.fltAnz.kanal = 8;  // channel code 4: none
    for (auto _ : state) {
        state.PauseTiming();
        core::ParAlg.fltAnz.ilo ^= 1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(log::LogViewPaint(log::kKeyHome, -1));
    }
    core::ParAlg.fltAnz.ein = 0;
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_FilteredHomeNothingPassesColdMaxLog)->Unit(benchmark::kMillisecond)->Iterations(3);

// Drops the pages of the file from the page cache, as after a reboot: what opening reads comes
// from the disk. Its pages are written back first, so that none stays behind as dirty.
void DropPages(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    static bool synced = false;
    if (!synced && ::fsync(fd) != 0) std::abort();
    synced = true;
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) std::abort();
    ::close(fd);
}

// Opening with the page cache cold; with firstPaint, the view also opens at the newest record and
// draws its first screen, as the window does after opening a log.
void OpenCold(benchmark::State& state, bool firstPaint) {
    const std::string& name = MaxLog();
    log::LogCloseExit();
    for (auto _ : state) {
        state.PauseTiming();
        DropPages(name);
        state.ResumeTiming();
        const log::LogStatus s = log::LogOpen(name, false);
        if (s.Problem()) state.SkipWithError("the log did not open");
        if (firstPaint) {
            log::LogViewOpenEnd();
            benchmark::DoNotOptimize(log::LogViewPaint(log::kKeyEnd, -1));
        }
        benchmark::DoNotOptimize(log::LogVar.st.nre);
        state.PauseTiming();
        log::LogCloseExit();
        state.ResumeTiming();
    }
    z102::bench::ReportPeakMemory(state);
}
void BM_OpenMaxLogCold(benchmark::State& state) { OpenCold(state, false); }
void BM_OpenAndFirstPaintMaxLogCold(benchmark::State& state) { OpenCold(state, true); }

// The index of every block header completed after opening, as the window's tick does it: steps of
// at most 2048 headers and about 3 ms each, with the page cache warm and cold. Reports the longest
// step.
void CompleteIndex(benchmark::State& state, bool cold) {
    const std::string& name = MaxLog();
    log::LogCloseExit();
    double longestMs = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) DropPages(name);
        if (log::LogOpen(name, false).Problem()) state.SkipWithError("the log did not open");
        state.ResumeTiming();
        while (true) {
            const auto t0 = std::chrono::steady_clock::now();
            const std::int64_t left = log::LogIndexStep(log::LogVar, 2048);
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            ++steps;
            if (left == 0) break;
        }
        if (!log::LogIndexComplete(log::LogVar)) state.SkipWithError("the index is not complete");
        state.PauseTiming();
        log::LogCloseExit();
        state.ResumeTiming();
    }
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["longest_step_ms"] = longestMs;
    z102::bench::ReportPeakMemory(state);
}
void BM_CompleteIndexMaxLog(benchmark::State& state) { CompleteIndex(state, false); }
void BM_CompleteIndexMaxLogCold(benchmark::State& state) { CompleteIndex(state, true); }
BENCHMARK(BM_CompleteIndexMaxLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenMaxLogCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAndFirstPaintMaxLogCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompleteIndexMaxLogCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole default-size log to a text file in the multi-line format with long names.
void BM_ExportDefaultLogToText(benchmark::State& state) {
    OpenForViewing(DefaultLog());
    core::Setup.displayFormat = 3;
    const std::string out = (Dir() / "export.txt").string();
    std::int64_t records = 0;
    for (auto _ : state) {
        auto job = log::DrukLog(out, 0);
        log::LogOutputRun(*job);
        if (job->Result().failed) state.SkipWithError("the export failed");
        records = job->Result().records;
    }
    std::error_code ec;
    state.counters["records"] = static_cast<double>(records);
    state.counters["text_MiB"] = static_cast<double>(std::filesystem::file_size(out, ec)) / (1024.0 * 1024.0);
    std::filesystem::remove(out, ec);
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_ExportDefaultLogToText)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    log::LogCloseExit();
    benchmark::Shutdown();
    return 0;
}
