#pragma once
// What the benchmarks of the whole program (the main window, offscreen) share: isolated home,
// data, config and runtime folders for the run, set before the application starts, the program's
// start and end, the window's options on fake ports and timers, and a main that starts the
// application, makes the benchmark's program once and runs the benchmarks on it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QtGlobal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/BenchLog.h"
#include "core/ProgStart.h"
#include "core/Texts.h"
#include "tests/fakes/Fakes.h"
#include "ui/main/MainWindow.h"

namespace z102::bench {

// Isolated home, data, config and runtime folders (and a folder for logs) under a temporary
// folder of the run named prefix-XXXXXX, removed at the end.
class WindowFolders {
public:
    explicit WindowFolders(const std::string& prefix) : root_(prefix) {
        for (const char* sub : {"home", "data", "config", "run", "logs"}) std::filesystem::create_directories(root_.dir / sub);
        ::setenv("HOME", (root_.dir / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_.dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_.dir / "config").c_str(), 1);
        std::filesystem::permissions(root_.dir / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root_.dir / "run").c_str(), 1);
    }
    const std::filesystem::path& Root() const { return root_.dir; }

private:
    TempFolder root_;
};

// The program started from the texts folder textsDir with English texts: nullptr, or what failed.
inline const char* StartProgram(const std::string& textsDir) {
    core::Z2DatInit();
    if (core::ProgStartInit(textsDir) != 0) return "the program did not start";
    core::Setup.language = 1;
    if (!core::TxtLaden(1, true)) return "the program texts did not load";
    return nullptr;
}

// The program's end, after its window is gone.
inline void StopProgram() {
    core::ProgStartFinal();
    core::ReleaseInstanceSlots();
}

// One of the window's fake one-shot timers and the fake clock time it expires at.
struct TimerDue {
    fakes::FakeOneShotTimer* timer;
    int seen;           // starts taken into due
    std::uint64_t due;  // fake clock time of the expiry
};

// The starts of the timers since the last call, taken into their expiries from now.
inline void TakeTimerStarts(std::vector<TimerDue>& timers, std::uint64_t now) {
    for (TimerDue& t : timers) {
        if (t.timer->starts != t.seen) {
            t.seen = t.timer->starts;
            t.due = now + t.timer->lastMs;
        }
    }
}

// The window's options: the log opened from the command line, the tick by hand, ports COM1 and
// COM2 made by makePort, fake one-shot timers noted in timers.
inline ui::MainOptions FakeWindowOptions(const std::string& log,
                                         std::function<std::unique_ptr<platform::SerialPort>()> makePort,
                                         std::vector<TimerDue>& timers) {
    ui::MainOptions o;
    o.args = {log, core::TxtHolen(674)};
    o.runTimer = false;
    o.makePort = std::move(makePort);
    o.makeTimer = [&timers] {
        auto t = std::make_unique<fakes::FakeOneShotTimer>();
        timers.push_back({t.get(), 0, 0});
        return t;
    };
    o.scanPorts = [] { return std::vector<int>{1, 2}; };
    return o;
}

// The main of a whole-program benchmark: the folders (named by prefix), the application
// offscreen, then Program made once (from the folders when it takes them) and published in
// `current` while the benchmarks run.
template <class Program>
int RunWindowBenchmarks(int argc, char** argv, const std::string& prefix, Program*& current) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const WindowFolders folders(prefix);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        auto run = [&](Program& program) {
            current = &program;
            benchmark::RunSpecifiedBenchmarks();
            current = nullptr;
        };
        if constexpr (std::is_constructible_v<Program, const WindowFolders&>) {
            Program program(folders);
            run(program);
        } else {
            Program program;
            run(program);
        }
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace z102::bench
