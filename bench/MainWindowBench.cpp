// The whole program at its largest: the main window (offscreen) with a maximum-size log (62501
// blocks, 2 GB) named on the command line, online with both ports busy, then offline paging in
// that log, the first filtered Home, line step and repaint after a change of the display filter
// with the next passing record 1000 blocks away, the first filtered line step up and End with the
// passing record 1000 blocks from the end, and a filtered Home that finds nothing. Each
// benchmark reports its time per iteration and the process's peak resident memory; the goal is to
// stay under 150 MiB with ticks far below their 55 ms period, and never to block the window on
// long work (the filtered Home reports how many event-loop turns ran while it counted, and the
// longest turn).
//
// The program starts as the window tests start it: isolated home, data, config and runtime
// folders, the fake platform services, fake serial ports fed frames by hand, the tick driven by
// hand. The log is written once per run and removed at the end.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchLog.h"
#include "bench/BenchWindow.h"
#include "bench/PeakMemory.h"
#include "core/ProgStart.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "link/Ft12.h"
#include "log/LogFormat.h"
#include "log/LogStore.h"
#include "log/LogView.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/fakes/Fakes.h"
#include "tests/link/LinkTestSupport.h"
#include "ui/display/TelegramArea.h"
#include "ui/main/MainWindow.h"

namespace {

using namespace z102;
using z102::testing::Bytes;
using z102::testing::Fixed;
using z102::testing::Variable;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "main_bench: %s\n", what);
    std::abort();
}

// Isolated home, data, config and runtime folders for the run, set before the application starts.
using Folders = bench::WindowFolders;

// The running program, for the whole run.
class Program {
public:
    explicit Program(const Folders& folders) {
        if (const char* failed = bench::StartProgram(std::string(Z102_TEXTS_DIR) + "/")) Fail(failed);
        // Channel 1 polls station 1 as master on COM1 every 2 s, channel 2 answers as secondary
        // at link address 1 on COM2; the log's header carries these parameters, and opening the
        // log applies them.
        core::ComVar1.bp.cnr = 1;
        core::ComVar2.bp.cnr = 2;
        for (core::T_ComVar* ch : {&core::ComVar1, &core::ComVar2}) {
            ch->bp.vwe5 = 0;
            ch->bp.la.a[0] = 1;
            ch->bp.la.anz = 1;
        }
        core::ComVar1.bp.fkt = link::kFktPollingMaster;
        core::ComVar2.bp.fkt = link::kFktSecondary;
        core::ComVar1.bp.zztpoll = 2000;
        core::Setup.startOnlineView = 1;
        log_ = (folders.Root() / "logs" / "max.lg1").string();
        bench::WriteFullLog(log_, log::kMaxBlanz);

        const auto makePort = [this] {
            auto p = std::make_unique<fakes::FakeSerialPort>();
            ports_.push_back(p.get());
            return p;
        };
        main_ = std::make_unique<ui::TfmMain>(bench::FakeWindowOptions(log_, makePort, timers_));
        main_->show();
        for (int i = 0; i < 7; ++i) Tick();
        if (log::LogVar.name != log_ || log::LogVar.st.blanz != log::kMaxBlanz) Fail("the maximum log is not the current log");
        if (!Port(1).IsOpen() || !Port(2).IsOpen()) Fail("the ports did not open at the seventh tick");
        WaitIdle();
    }

    ~Program() {
        main_.reset();
        bench::StopProgram();
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ui::TfmMain& Main() { return *main_; }
    ui::TelegramArea& Area() { return main_->Area(); }
    fakes::FakeSerialPort& Port(int channel) { return *ports_.at(static_cast<std::size_t>(channel - 1)); }

    // One tick of the window and the 55 ms after it on the fake clock: the events it queued run,
    // and the ports' one-shot timers that expire meanwhile fire.
    void Tick() {
        main_->oOnTimer();
        QCoreApplication::processEvents();
        bench::TakeTimerStarts(timers_, services_.clock.ms);
        services_.clock.ms += kTickMs;
        bool fired = false;
        for (bench::TimerDue& t : timers_) {
            if (t.timer->Active() && t.due <= services_.clock.ms) {
                t.timer->Fire();
                fired = true;
            }
        }
        if (fired) QCoreApplication::processEvents();
    }

    bool Online() const { return core::Setup.startOnline != 0; }
    void GoOnline() {
        if (!Online()) main_->aGoOnlClick();
        WaitIdle();
    }
    void GoOffline() {
        main_->aGoOfflClick();
        WaitIdle();
    }

    // Runs the event loop until no redraw request waits or runs.
    void WaitIdle() {
        QCoreApplication::processEvents();
        while (!Area().Idle()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // One redraw request of the log view, drawn.
    void Request(int key) {
        Area().WMLogUpdate(key);
        WaitIdle();
    }

private:
    static constexpr std::uint64_t kTickMs = 55;

    fakes::FakeServices services_;  // before the window, which takes them over, and after it
    std::string log_;
    std::vector<fakes::FakeSerialPort*> ports_;
    std::vector<bench::TimerDue> timers_;
    std::unique_ptr<ui::TfmMain> main_;
};

Program* g_program = nullptr;
Program& P() { return *g_program; }

// What the master hears from the secondary, and the secondary from the master, every tick.
const std::vector<Bytes>& ToMaster() {
    static const std::vector<Bytes> frames = {
        Fixed(0x0B, 1),                                             // status of link
        Fixed(0x09, 1),                                             // no data
        Variable({0x08, 0x01, 100, 1, 5, 0x01, 0x00, 0x00}),        // user data
    };
    return frames;
}
const std::vector<Bytes>& ToSecondary() {
    static const std::vector<Bytes> frames = {
        Fixed(0x49, 1),                                             // request status of link
        Fixed(0x7B, 1),                                             // class 2 poll
        Variable({0x73, 0x01, 100, 1, 5, 0x01, 0x00, 0x00}),        // send user data
    };
    return frames;
}

// One tick online with frames arriving on both ports: reception, the link engine, recording into
// the maximum log, the counters, the online view and the window's paint.
void BM_TickBothPortsBusy(benchmark::State& state) {
    P().GoOnline();
    fakes::FakeSerialPort& master = P().Port(1);
    fakes::FakeSerialPort& secondary = P().Port(2);
    const std::uint32_t nre0 = static_cast<std::uint32_t>(log::LogVar.st.nre);
    std::size_t sent = 0;
    for (auto _ : state) {
        for (const Bytes& f : ToMaster()) master.Receive(f);
        for (const Bytes& f : ToSecondary()) secondary.Receive(f);
        P().Tick();
        sent += master.writes.size() + secondary.writes.size();
        master.writes.clear();
        secondary.writes.clear();
    }
    const double ticks = static_cast<double>(state.iterations());
    const std::uint32_t recorded = static_cast<std::uint32_t>(log::LogVar.st.nre) - nre0;
    if (!P().Online() || !master.IsOpen() || !secondary.IsOpen()) state.SkipWithError("the program went offline");
    else if (static_cast<double>(recorded) < ticks * static_cast<double>(ToMaster().size() + ToSecondary().size()))
        state.SkipWithError("the log did not take every frame");
    state.counters["frames_in_per_tick"] = static_cast<double>(ToMaster().size() + ToSecondary().size());
    state.counters["records_per_tick"] = static_cast<double>(recorded) / ticks;
    state.counters["frames_out_per_tick"] = static_cast<double>(sent) / ticks;
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_TickBothPortsBusy)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One redraw request of the log view through the telegram area, offline, for one key: Page Down
// and Ctrl+Page Down go on from where the previous one stopped (from Home), End is measured from
// Home and Home from End. A request waits 12 ms for pending events before it draws.
void BM_LogViewPagingMaxLog(benchmark::State& state) {
    P().GoOffline();
    core::ParAlg.fltAnz.ein = 0;
    const int key = static_cast<int>(state.range(0));
    const int from = key == log::kKeyHome ? log::kKeyEnd : log::kKeyHome;
    P().Request(from);
    const log::RecordPos start = log::LogViewCursor();
    for (auto _ : state) {
        if (key == log::kKeyHome || key == log::kKeyEnd) {
            state.PauseTiming();
            P().Request(from);
            state.ResumeTiming();
        }
        P().Request(key);
    }
    if (log::LogViewCursor() == start) state.SkipWithError("the view did not move");
    state.counters["scroll_pos"] = P().Area().ScrollBar().value();
    state.counters["cursor_block"] = log::LogViewCursor().block;
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_LogViewPagingMaxLog)
    ->ArgName("key")
    ->Arg(log::kKeyPageDown)
    ->Arg(log::kKeyPageDownCtrl)
    ->Arg(log::kKeyEnd)
    ->Arg(log::kKeyHome)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Notes when the telegram area is first painted on the screen with the log view's cursor on a
// given record, and when with its screen complete.
class ShownWatch final : public QObject {
public:
    ShownWatch(QWidget* area, const log::RecordPos& target) : target_(target) { area->installEventFilter(this); }
    bool Shown() const { return shown_; }
    bool Complete() const { return complete_; }
    std::chrono::steady_clock::time_point At() const { return at_; }
    std::chrono::steady_clock::time_point CompleteAt() const { return completeAt_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && log::LogViewCursor() == target_) {
            const auto now = std::chrono::steady_clock::now();
            if (!shown_) at_ = now;
            shown_ = true;
            if (!complete_ && !log::LogViewPaintIncomplete()) {
                complete_ = true;
                completeAt_ = now;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    log::RecordPos target_;
    bool shown_ = false;
    bool complete_ = false;
    std::chrono::steady_clock::time_point at_;
    std::chrono::steady_clock::time_point completeAt_;
};

// Runs the window's events from t0 until watch has seen the screen complete (at most two minutes,
// which marks the run stuck): the iteration's time is the one until the window showed the top
// record, screenMs gains the one until the screen was complete. The counts the paints did not need
// are completed before the next filter change.
void TimeTheScreen(benchmark::State& state, ShownWatch& watch, std::chrono::steady_clock::time_point t0, bool& stuck,
                   double& screenMs) {
    const auto limit = t0 + std::chrono::minutes(2);
    while (!watch.Complete() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto t1 = std::chrono::steady_clock::now();
    if (!watch.Complete()) stuck = true;
    state.SetIterationTime(std::chrono::duration<double>((watch.Shown() ? watch.At() : t1) - t0).count());
    screenMs += std::chrono::duration<double, std::milli>((watch.Complete() ? watch.CompleteAt() : t1) - t0).count();
    P().WaitIdle();
}

// The first Home, line step and repaint after the display filter changed, the next passing record
// 1000 blocks from where the view stands: the filter passes channel code 3, the first record of
// every 1000th block. Home: records before block 1 are excluded by a start time, so the first
// passing record is that of block 1000. Line step: from that record to the one of block 2000.
// Repaint: the view stands on the record after that of block 1000, which does not pass, and a
// redraw request (which waits 12 ms for pending events) shows the one of block 2000. The time is
// the one until the window shows the record at the top of the view; screen_ms is the one until
// it shows the screen complete (its further passing records, each 1000 blocks on, found).
void BM_FilteredFirstMatchMaxLog(benchmark::State& state) {
    P().GoOffline();
    P().Request(log::kKeyEnd);
    const int what = static_cast<int>(state.range(0));
    core::T_FltDef& flt = core::ParAlg.fltAnz;
    flt.ein = 1;
    flt.kanal = 4;  // channel code 3
    flt.vonEin = what == 0 ? 1 : 0;
    flt.von = 46000.0 + static_cast<double>(bench::kPerBlock) / 864000.0;  // the first record of block 1
    const log::RecordPos from = what == 0 ? log::LogViewCursor() : log::RecordPos{bench::kRareEvery, what == 1 ? 0 : 1};
    const log::RecordPos target{what == 0 ? bench::kRareEvery : 2 * bench::kRareEvery, 0};
    double screenMs = 0;
    bool stuck = false;
    for (auto _ : state) {
        flt.ilo ^= 1;  // a changed filter drops every count
        log::LogViewSetCursor(from);
        QCoreApplication::processEvents();
        ShownWatch watch(&P().Area(), target);
        const auto t0 = std::chrono::steady_clock::now();
        QScrollBar& bar = P().Area().ScrollBar();
        switch (what) {
            case 0: P().Area().ScrollAction(QAbstractSlider::SliderToMinimum, {}, bar.value()); break;
            case 1: P().Area().ScrollAction(QAbstractSlider::SliderSingleStepAdd, {}, bar.value()); break;
            default: P().Area().WMLogUpdate(log::kKeyRepaint); break;
        }
        TimeTheScreen(state, watch, t0, stuck, screenMs);
    }
    flt.ein = 0;
    flt.vonEin = 0;
    if (stuck) state.SkipWithError("the passing record was not shown");
    P().Request(log::kKeyEnd);
    state.counters["screen_ms"] = screenMs / static_cast<double>(state.iterations());
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_FilteredFirstMatchMaxLog)
    ->ArgName("home_step_repaint")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The first filtered step back from the end after the display filter changed: a filter on record
// numbers passes only the first records of blocks 1000 and 61500, 1000 blocks from either end.
// Up: the view stands at the end (filled backwards with the filter off), the filter is switched
// on, and a line step up shows the record of block 61500. End: the same record, shown by End with
// the filter on. The time is the one until the window shows that record at the top of the view;
// screen_ms the one until it shows the screen complete (the record before it, 60500 blocks back,
// found for the time difference of the top record).
void BM_FilteredEndMatchMaxLog(benchmark::State& state) {
    P().GoOffline();
    const int what = static_cast<int>(state.range(0));
    constexpr std::int32_t kFromEitherEnd = 1000;
    const log::RecordPos target{log::kMaxBlanz - 1 - kFromEitherEnd, 0};
    core::T_FltDef& flt = core::ParAlg.fltAnz;
    const core::T_FltDef kept = flt;
    flt.kanal = 0;  // all channels
    flt.vonEin = 0;
    flt.bisEin = 0;
    flt.anz = 1;
    // The number condition counts from the oldest record, which recording at the start has moved
    // on past the overwritten oldest block.
    const auto relative = [](std::int32_t block) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(block * bench::kPerBlock + 1) -
                                         static_cast<std::uint32_t>(log::LogVar.st.nra) + 1U);
    };
    flt.z[0] = core::T_FltZeile{5, 1, relative(kFromEitherEnd), 1, relative(target.block)};
    double screenMs = 0;
    bool stuck = false;
    for (auto _ : state) {
        flt.ein = 0;
        P().Request(log::kKeyEnd);
        flt.ein = 1;
        flt.ilo ^= 1;  // a changed filter drops every count
        QCoreApplication::processEvents();
        ShownWatch watch(&P().Area(), target);
        const auto t0 = std::chrono::steady_clock::now();
        QScrollBar& bar = P().Area().ScrollBar();
        const auto action = what == 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderToMaximum;
        P().Area().ScrollAction(action, {}, bar.value());
        TimeTheScreen(state, watch, t0, stuck, screenMs);
    }
    flt = kept;
    flt.ein = 0;
    if (stuck) state.SkipWithError("the passing record was not shown");
    P().Request(log::kKeyEnd);
    state.counters["screen_ms"] = screenMs / static_cast<double>(state.iterations());
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_FilteredEndMatchMaxLog)->ArgName("up_end")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The first Home after the display filter changed, with a filter that no record passes (a start
// time after every record): every block of the log is read and counted, in steps from the event
// loop. A repeating 0 ms timer counts the loop's turns meanwhile and the longest gap between two.
void BM_FilteredHomeMaxLog(benchmark::State& state) {
    P().GoOffline();
    P().Request(log::kKeyEnd);
    core::T_FltDef& flt = core::ParAlg.fltAnz;
    flt.ein = 1;
    flt.vonEin = 1;
    flt.von = 1.0e6;  // the year 4637
    std::int64_t turns = 0;
    double longestMs = 0;
    bool stuck = false;
    for (auto _ : state) {
        state.PauseTiming();
        flt.ilo ^= 1;  // a changed filter drops every count
        QEventLoop loop;
        QTimer turn;
        turn.setInterval(0);
        auto last = std::chrono::steady_clock::now();
        QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
            const auto now = std::chrono::steady_clock::now();
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            ++turns;
            if (P().Area().Idle()) loop.quit();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
            stuck = true;
            loop.quit();
        });
        state.ResumeTiming();
        last = std::chrono::steady_clock::now();
        turn.start();
        guard.start(120000);
        P().Area().WMLogUpdate(log::kKeyHome);
        loop.exec();
        turn.stop();
    }
    flt.ein = 0;
    flt.vonEin = 0;
    if (stuck) state.SkipWithError("the filtered Home did not end within 2 minutes");
    P().Request(log::kKeyEnd);
    state.counters["event_loop_turns"] = static_cast<double>(turns) / static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = longestMs;
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_FilteredHomeMaxLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench::RunWindowBenchmarks(argc, argv, "z102-mainbench", g_program); }
