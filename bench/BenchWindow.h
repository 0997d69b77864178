#pragma once
// What the benchmarks of the whole program (the main window, offscreen) share: isolated home,
// data, config and runtime folders for the run, set before the application starts, and a main
// that starts the application, makes the benchmark's program once and runs the benchmarks on it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QtGlobal>
#include <filesystem>
#include <string>
#include <type_traits>

#include "bench/BenchLog.h"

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
