// The window fuzz test: runs the program's main window offscreen under a seeded random stream of
// input, one run per seed, each in a folder of its own (home, data, config and runtime folders),
// and fails on a crash, a sanitizer report, a fatal Qt message, a window that does not close or a
// hang. Prints the seed at the start of each run and with any failure.
//
//   gui_fuzz [--seed N]... [--seeds N,N,...] [--seconds S] [--hang S] [--trace] [--keep]
//
// Without a seed, one is drawn at random. --seconds: the length of each run (default 20);
// --hang: seconds without an event processed that count as a hang (default 60); --trace: every
// action on stderr; --keep: the run folders stay.

#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/guifuzz/FuzzReport.h"
#include "tests/guifuzz/GuiFuzzDriver.h"

namespace {

using namespace z102::guifuzz;
namespace fs = std::filesystem;

struct Args {
    std::vector<std::uint64_t> seeds;
    int seconds = 20;
    int hang = 60;
    bool trace = false;
    bool keep = false;
};

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "gui_fuzz: %s\nusage: gui_fuzz [--seed N]... [--seeds N,N,...] [--seconds S] [--hang S] [--trace] [--keep]\n",
                 why);
    std::exit(64);
}

std::uint64_t Number(const char* s) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0') Usage("not a number");
    return v;
}

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage("a value is missing");
            return argv[++i];
        };
        if (arg == "--seed") {
            a.seeds.push_back(Number(value()));
        } else if (arg == "--seeds") {
            std::string list = value();
            std::size_t start = 0;
            while (start <= list.size()) {
                const std::size_t comma = list.find(',', start);
                const std::string one = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!one.empty()) a.seeds.push_back(Number(one.c_str()));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (arg == "--seconds") {
            a.seconds = static_cast<int>(Number(value()));
        } else if (arg == "--hang") {
            a.hang = static_cast<int>(Number(value()));
        } else if (arg == "--trace") {
            a.trace = true;
        } else if (arg == "--keep") {
            a.keep = true;
        } else {
            Usage("unknown argument");
        }
    }
    if (a.seeds.empty()) a.seeds.push_back(std::random_device{}() * 65536ull + std::random_device{}());
    return a;
}

// The folders of one run; the environment points the program (and Qt) at them.
fs::path MakeRunFolders(const fs::path& base, std::uint64_t seed) {
    const fs::path root = base / ("seed-" + std::to_string(seed));
    fs::remove_all(root);
    for (const char* sub : {"home", "data", "config", "cache", "run", "files"}) fs::create_directories(root / sub);
    fs::permissions(root / "run", fs::perms::owner_all);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    // Typed file names are relative to the current folder: the run's own.
    if (::chdir((root / "files").c_str()) != 0) Fail("cannot enter %s: %s", (root / "files").c_str(), std::strerror(errno));
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    const Args args = Parse(argc, argv);
    InstallFailureHandlers();
    SetTraceEcho(args.trace);
    // Nothing of a run reaches a printer or a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("CUPS_SERVER", "/nonexistent/z102-guifuzz-cups.sock", 1);

    std::string tmpl = (fs::temp_directory_path() / "z102-guifuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) Fail("cannot make a folder for the runs: %s", std::strerror(errno));
    const fs::path base = tmpl;

    std::unique_ptr<FuzzApplication> app;
    StartWatchdog(args.hang);
    const auto begin = std::chrono::steady_clock::now();
    for (const std::uint64_t seed : args.seeds) {
        SetCurrentSeed(seed);
        std::fprintf(stderr, "gui_fuzz: seed %llu, %d s\n", static_cast<unsigned long long>(seed), args.seconds);
        const fs::path root = MakeRunFolders(base, seed);
        if (!app) {
            app = std::make_unique<FuzzApplication>(argc, argv);
            QApplication::setApplicationName(QStringLiteral("Zedra102"));
            QApplication::setQuitOnLastWindowClosed(false);
        }
        RunSettings s;
        s.seed = seed;
        s.seconds = args.seconds;
        s.root = root.string();
        s.programFolder = QCoreApplication::applicationDirPath().toStdString();
        RunStats st;
        {
            Driver d(s);
            d.Run();
            st = d.Stats();
        }
        std::string windows;
        for (const auto& [name, count] : st.windows) windows += " " + name + "x" + std::to_string(count);
        std::fprintf(stderr,
                     "gui_fuzz: seed %llu passed: %llu steps, %llu keys, %llu clicks, %llu drags, %llu wheel turns, "
                     "%llu resizes, %llu commands, %llu ticks, %llu reads (%llu feeds with COM1 open), %llu port failures, %llu messages "
                     "(%llu in boxes), %llu restarts (%llu on a signal), files %llu chosen / %llu cancelled, %llu paths set back\n"
                     "gui_fuzz: windows seen:%s\n",
                     static_cast<unsigned long long>(seed), static_cast<unsigned long long>(st.steps),
                     static_cast<unsigned long long>(st.keys), static_cast<unsigned long long>(st.clicks),
                     static_cast<unsigned long long>(st.drags), static_cast<unsigned long long>(st.wheels),
                     static_cast<unsigned long long>(st.resizes), static_cast<unsigned long long>(st.actions),
                     static_cast<unsigned long long>(st.ticks), static_cast<unsigned long long>(st.chunks),
                     static_cast<unsigned long long>(st.ticksReceiving),
                     static_cast<unsigned long long>(st.portFailures), static_cast<unsigned long long>(st.messages),
                     static_cast<unsigned long long>(st.messageBoxes), static_cast<unsigned long long>(st.restarts),
                     static_cast<unsigned long long>(st.quietCloses),
                     static_cast<unsigned long long>(st.filesAccepted), static_cast<unsigned long long>(st.filesCancelled),
                     static_cast<unsigned long long>(st.pathsReset), windows.c_str());
        if (::chdir(base.c_str()) != 0) Fail("cannot leave %s", root.c_str());
        if (!args.keep) {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }
    StopWatchdog();
    app.reset();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::fprintf(stderr, "gui_fuzz: %zu seed(s) passed in %.0f s, %d Qt warnings\n", args.seeds.size(), secs,
                 QtWarningCount());
    if (!args.keep) {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    return 0;
}
