// The link engine at work: both channels on the simulated null-modem wire of the test rig,
// channel 1 the polling master and channel 2 the secondary at 9600 baud, bring-up and then an
// hour of class 2 polls every 2 s on the fake clock, every frame and event written to a real log
// file in a temporary folder. Reported: simulated seconds per real second and peak memory.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchLog.h"
#include "bench/PeakMemory.h"
#include "core/Channel.h"
#include "core/Records.h"
#include "link/Ft12.h"
#include "link/Receive.h"
#include "link/RecordSink.h"
#include "log/LogSink.h"
#include "log/LogStore.h"
#include "log/ScrRing.h"
#include "tests/link/LinkRig.h"
#include "tests/link/LinkTestSupport.h"

namespace {

using namespace z102;

constexpr std::uint64_t kSimulatedMs = 3600ULL * 1000ULL;

// Both channels with the rig's parameters and a fresh, empty log file.
void PrepareChannels(const bench::TempFolder& temp) {
    core::Z2DatInit();
    z102::testing::SetProtocolTexts();
    core::AllgVar.DataDir = temp.dir.string() + "/";
    core::T_ComVar& m = core::ComVar1;
    core::T_ComVar& s = core::ComVar2;
    m.em.enr = 1;
    m.se.snr = 2;
    m.bp.BaudI = 8;  // 9600 baud
    core::ComBaud(m);
    s.bp = m.bp;
    s.em.enr = 3;
    s.se.snr = 4;
    std::memset(core::TelZaehler, 0, sizeof core::TelZaehler);
    log::ScrRingClear();
    std::error_code ec;
    std::filesystem::remove(temp.dir / "bench.lg1", ec);
    log::LogAssign(log::LogVar, (temp.dir / "bench.lg1").string());
    log::LogCreate(log::LogVar);
    link::SetRecordSink(&log::TheLogSink());
    for (auto* c : {&m, &s}) {
        c->bp.vwe5 = 0;
        c->bp.la.a[0] = 1;
        c->bp.la.anz = 1;
    }
    m.bp.fkt = link::kFktPollingMaster;
    s.bp.fkt = link::kFktSecondary;
    m.bp.zztpoll = 2000;
    core::ComAlleInit();
    link::ResetReceiver(m);
    link::ResetReceiver(s);
}

void BM_RigClass2PollingHour(benchmark::State& state) {
    bench::TempFolder temp("z102-linkbench");
    double realSeconds = 0;
    std::uint64_t simulatedMs = 0;
    std::size_t masterWrites = 0;
    std::int32_t logged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto services = std::make_unique<fakes::FakeServices>();
        PrepareChannels(temp);
        auto rig = std::make_unique<z102::testing::LinkRig>(*services, core::ComVar1, core::ComVar2);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        rig->Open();
        rig->RunMs(kSimulatedMs);
        log::LogFlush();
        realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulatedMs += kSimulatedMs;
        masterWrites = rig->side1().port.writes.size();
        logged = log::LogVar.st.nre;

        state.PauseTiming();
        rig.reset();
        log::LogAssign(log::LogVar, std::string());
        link::SetRecordSink(nullptr);
        services.reset();
        state.ResumeTiming();
    }
    // Bring-up takes two frames, then one poll every 2 s: about 1800 in the hour.
    if (masterWrites < 1700) state.SkipWithError("the master did not keep polling");
    // Four records a poll (sent and received at both ends).
    if (logged < 4 * 1700) state.SkipWithError("the log did not take the frames");
    state.counters["sim_s_per_real_s"] = realSeconds > 0 ? static_cast<double>(simulatedMs) / 1000.0 / realSeconds : 0.0;
    state.counters["master_frames"] = static_cast<double>(masterWrites);
    state.counters["log_records"] = static_cast<double>(logged);
    bench::ReportPeakMemory(state);
    core::Z2DatInit();
}
BENCHMARK(BM_RigClass2PollingHour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
