// Recording at the speed of the receive path: records stored through LogTelAdd into a log file on
// disk, with durable recording (the window's tick every 55 ms writing the block being filled in
// place and starting a data sync every 5 s on the background syncer) and without it; and the cost
// of durable recording on a tick that has nothing to do.
//
// The log lives in a temporary folder and is removed at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchLog.h"
#include "bench/PeakMemory.h"
#include "core/Records.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "log/ScrRing.h"

namespace {

using namespace z102;
using Clock = std::chrono::steady_clock;

// The run's folder, made at first use.
bench::TempFolder& Temp() {
    static bench::TempFolder t("z102-recbench");
    return t;
}

// A good variable frame of 16 octets, as a station answers a poll with one integrated total.
core::T_Telegramm Frame() {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.stat = 40;
    te.ta = core::kTaVariable;
    te.ek = 1;
    const std::uint8_t f[16] = {0x68, 0x0A, 0x0A, 0x68, 0x08, 0x01, 0x64, 0x01, 0x05, 0x01, 0x2A, 0x00, 0x00, 0x00, 0x9E, 0x16};
    std::memcpy(te.b, f, sizeof f);
    te.lg = sizeof f;
    return te;
}

// A new default-size log (3126 blocks) in the temporary folder.
void OpenNewLog() {
    static bool init = false;
    if (!init) {
        init = true;
        core::Z2DatInit();
        core::AllgVar.DataDir = Temp().dir.string() + "/";
        core::AllgVar.msjetick = 55;
    }
    log::LogCloseExit();
    const std::string name = (Temp().dir / "rec.lg1").string();
    std::error_code ec;
    std::filesystem::remove(name, ec);
    log::LogAssign(log::LogVar, name);
    if (log::LogCreate(log::LogVar).Problem()) std::abort();
    log::ScrRingClear();
}

std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// Records stored as fast as they come. Every 64 records the time is read, as the window's event
// loop would run its tick between two frames: every 55 ms the tick runs, and with durable recording
// it writes the block being filled and starts syncs.
void BM_LogTelAdd(benchmark::State& state) {
    const bool durable = state.range(0) != 0;
    OpenNewLog();
    core::T_Telegramm te = Frame();
    std::uint64_t nextTick = NowMs() + 55;
    std::int64_t records = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            core::T_Telegramm t = te;
            log::LogTelAdd(t);
        }
        records += 64;
        const std::uint64_t now = NowMs();
        if (now >= nextTick) {
            nextTick = now + 55;
            ++ticks;
            if (durable) log::LogDurableTick(now);
        }
    }
    state.SetItemsProcessed(records);
    state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["ticks"] = static_cast<double>(ticks);
    log::LogSyncDrain();
    if (core::AllgVar.logerr) state.SkipWithError("a write failed");
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_LogTelAdd)->ArgName("durable")->Arg(0)->Arg(1)->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The tick with nothing due: the log written and synced, no new record.
void BM_TickNothingDue(benchmark::State& state) {
    OpenNewLog();
    core::T_Telegramm te = Frame();
    log::LogTelAdd(te);
    std::uint64_t now = NowMs();
    for (int i = 0; i < 400 && log::LogVar.durableDue != log::kDurableNever; ++i) {
        now += 55;
        log::LogDurableTick(now);
        log::LogSyncDrain();
        log::LogDurableStep(now);
    }
    if (log::LogVar.durableDue != log::kDurableNever) state.SkipWithError("work left on the tick");
    for (auto _ : state) {
        benchmark::DoNotOptimize(now);
        log::LogDurableTick(now);
    }
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_TickNothingDue)->Unit(benchmark::kNanosecond);

// The tick that has work: the block being filled written in place (once a second while records
// arrive), after one new record.
void BM_TickWriteInPlace(benchmark::State& state) {
    OpenNewLog();
    std::uint64_t now = NowMs();
    for (auto _ : state) {
        state.PauseTiming();
        core::T_Telegramm te = Frame();
        log::LogTelAdd(te);
        log::LogDurableTick(now);  // sees the change
        now += log::kDurableDelayMs;
        state.ResumeTiming();
        log::LogDurableTick(now);  // writes the block
        state.PauseTiming();
        log::LogSyncDrain();
        log::LogDurableStep(now);
        state.ResumeTiming();
    }
    if (core::AllgVar.logerr) state.SkipWithError("a write failed");
    z102::bench::ReportPeakMemory(state);
}
BENCHMARK(BM_TickWriteInPlace)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    log::LogCloseExit();
    benchmark::Shutdown();
    return 0;
}
