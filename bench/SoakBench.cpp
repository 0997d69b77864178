// A simulated day of the whole program at full load, for its memory: the main window (offscreen)
// online with both channels at 115200 baud on a simulated null-modem wire, each sending an
// endless send telegram back to back, every frame recorded twice (sent and received) into a
// maximum-size log (62501 blocks, 2 GB) that wraps round. Time is simulated: a fake clock moved
// from event to event (the 55 ms tick, the expiries of the channels' one-shot timers, the arrival
// of each frame's last octet on the far side), so the day runs in minutes. Reports the resident
// memory once the program runs and at the end of the day (and the peak), and what went through:
// records, ring wraps, ticks. The argument is the simulated time in seconds.
//
// The program starts as the window benchmark starts it: isolated home, data, config and runtime
// folders, the fake platform services, fake serial ports, fake one-shot timers, the tick by hand.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchLog.h"
#include "bench/BenchWindow.h"
#include "bench/PeakMemory.h"
#include "core/ProgStart.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "link/Ft12.h"
#include "log/LogStore.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/fakes/Fakes.h"
#include "ui/main/MainWindow.h"

namespace {

using namespace z102;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "soak_bench: %s\n", what);
    std::abort();
}

// Resident memory now, from /proc/self/statm (pages).
double RssMiB() {
    std::ifstream in("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    in >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Isolated home, data, config and runtime folders for the run, set before the application starts.
using Folders = bench::WindowFolders;

constexpr std::int32_t kBaudIndex115200 = 13;
constexpr std::uint64_t kTickMs = 55;

// The running program with its two ports joined: what one port writes reaches the other once its
// octets have been on the line (11 bits each at the channel's baud rate).
class Program {
public:
    explicit Program(const Folders& folders) {
        if (const char* failed = bench::StartProgram(std::string(Z102_TEXTS_DIR) + "/")) Fail(failed);
        // Both channels without a link procedure at 115200 baud on COM1 and COM2; the log's header
        // carries these parameters, and opening the log applies them.
        core::ComVar1.bp.cnr = 1;
        core::ComVar2.bp.cnr = 2;
        for (core::T_ComVar* ch : {&core::ComVar1, &core::ComVar2}) {
            ch->bp.fkt = link::kFktNone;
            ch->bp.BaudI = kBaudIndex115200;
            ch->bp.baud = 115200;
            ch->bp.la.a[0] = 1;
            ch->bp.la.anz = 1;
        }
        core::Setup.startOnlineView = 1;
        log_ = (folders.Root() / "logs" / "soak.lg1").string();
        bench::WriteFullLog(log_, log::kMaxBlanz);

        const auto makePort = [this] {
            auto p = std::make_unique<fakes::FakeSerialPort>();
            sides_.push_back({p.get(), {}, 0});
            return p;
        };
        main_ = std::make_unique<ui::TfmMain>(bench::FakeWindowOptions(log_, makePort, timers_));
        main_->show();
        nextTick_ = Now();
        while (core::AllgVar.Tick < 7) RunUntil(nextTick_);
        if (log::LogVar.name != log_ || log::LogVar.st.blanz != log::kMaxBlanz) Fail("the maximum log is not the current log");
        if (!sides_.at(0).port->IsOpen() || !sides_.at(1).port->IsOpen()) Fail("the ports did not open at the seventh tick");
        if (core::ComVar1.bp.baud != 115200 || core::ComVar2.bp.baud != 115200) Fail("the channels do not run at 115200 baud");

        // Send telegram 1 on channel 1 and 2 on channel 2: endless, no interval.
        for (int k = 0; k < 2; ++k) {
            core::T_SeTeKopf& h = core::SeTeTab.t[k].k;
            h.kanal = k == 0 ? 2 : 4;
            h.anzahl = 0;
            h.intervall = 0;
            h.zustand = core::kZustDue;
        }
    }

    ~Program() {
        main_.reset();
        bench::StopProgram();
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::uint64_t Now() const { return services_.clock.ms; }
    std::uint64_t Ticks() const { return ticks_; }

    // Runs the simulation until the clock reaches `end`: each event at its time, in order.
    void RunUntil(std::uint64_t end) {
        for (;;) {
            std::uint64_t next = nextTick_;
            for (const bench::TimerDue& t : timers_)
                if (t.timer->Active()) next = std::min(next, t.due);
            for (const Side& s : sides_)
                if (!s.wire.empty()) next = std::min(next, s.wire.front().at);
            if (next > end) break;
            services_.clock.ms = std::max(services_.clock.ms, next);
            Step();
        }
        services_.clock.ms = std::max(services_.clock.ms, end);
    }

private:
    struct Delivery {
        std::uint64_t at;
        std::vector<std::uint8_t> bytes;
    };
    struct Side {
        fakes::FakeSerialPort* port;
        std::deque<Delivery> wire;       // towards this side, in order of arrival
        std::uint64_t lineFreeAt = 0;    // this side's transmitter is busy until then
    };

    // One event due now: a frame's arrival first, then a timer's expiry, then the tick.
    void Step() {
        const std::uint64_t now = Now();
        for (Side& s : sides_) {
            if (!s.wire.empty() && s.wire.front().at <= now) {
                Delivery d = std::move(s.wire.front());
                s.wire.pop_front();
                s.port->Receive(d.bytes);
                Settle(false);
                return;
            }
        }
        for (bench::TimerDue& t : timers_) {
            if (t.timer->Active() && t.due <= now) {
                t.timer->Fire();
                Settle(false);
                return;
            }
        }
        nextTick_ += kTickMs;
        ++ticks_;
        main_->oOnTimer();
        Settle(true);
    }

    // After anything ran: the window's queued work (and with `paint`, everything else the event
    // loop has, paints included: once a tick, as a busy window paints), then new timer starts and
    // new frames onto the wire, with the clock unchanged.
    void Settle(bool paint) {
        if (paint) {
            QCoreApplication::processEvents();
        } else {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
        bench::TakeTimerStarts(timers_, Now());
        for (std::size_t i = 0; i < sides_.size(); ++i) {
            Side& from = sides_[i];
            Side& to = sides_[1 - i];
            const core::T_ComVar& ch = i == 0 ? core::ComVar1 : core::ComVar2;
            const auto baud = static_cast<std::uint64_t>(std::max(1, ch.bp.baud));
            for (auto& w : from.port->writes) {
                const std::uint64_t start = std::max(w.ms, from.lineFreeAt);
                from.lineFreeAt = start + (w.bytes.size() * 11000 + baud - 1) / baud;
                to.wire.push_back({from.lineFreeAt, std::move(w.bytes)});
            }
            from.port->writes.clear();
        }
    }

    fakes::FakeServices services_;  // before the window, which takes them over, and after it
    std::string log_;
    std::vector<Side> sides_;
    std::vector<bench::TimerDue> timers_;
    std::unique_ptr<ui::TfmMain> main_;
    std::uint64_t nextTick_ = 0;
    std::uint64_t ticks_ = 0;
};

Program* g_program = nullptr;

// The simulated day (state.range(0) seconds) in one iteration.
void BM_SoakBothChannels115200(benchmark::State& state) {
    Program& p = *g_program;
    const std::uint64_t seconds = static_cast<std::uint64_t>(state.range(0));
    const double rssStart = RssMiB();
    const std::uint32_t nre0 = static_cast<std::uint32_t>(log::LogVar.st.nre);
    const std::uint64_t ticks0 = p.Ticks();
    std::uint64_t blocksMoved = 0;
    for (auto _ : state) {
        const std::uint64_t end = p.Now() + seconds * 1000;
        std::int32_t blakt = log::LogVar.st.blakt;
        // In slices, so that the blocks the ring moves on by are counted on the way.
        while (p.Now() < end) {
            p.RunUntil(std::min(end, p.Now() + 60000));
            const std::int32_t now = log::LogVar.st.blakt;
            blocksMoved += static_cast<std::uint64_t>((now - blakt + log::kMaxBlanz) % log::kMaxBlanz);
            blakt = now;
        }
    }
    const double rssEnd = RssMiB();
    const std::uint32_t records = static_cast<std::uint32_t>(log::LogVar.st.nre) - nre0;
    if (!core::SetupOnline() || core::AllgVar.logerr) state.SkipWithError("the program went offline or the log failed");
    if (records == 0) state.SkipWithError("nothing was recorded");
    state.counters["simulated_s"] = static_cast<double>(seconds);
    state.counters["ticks"] = static_cast<double>(p.Ticks() - ticks0);
    state.counters["records"] = static_cast<double>(records);
    state.counters["records_per_s"] = static_cast<double>(records) / static_cast<double>(seconds);
    state.counters["ring_wraps"] = static_cast<double>(blocksMoved) / static_cast<double>(log::kMaxBlanz);
    state.counters["rss_start_MiB"] = rssStart;
    state.counters["rss_end_MiB"] = rssEnd;
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_SoakBothChannels115200)->ArgName("simulated_s")->Arg(3600)->Arg(86400)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunWindowBenchmarks(argc, argv, "z102-soak", g_program); }
