// Failure reports of the window fuzz test: the seed and the last actions, the watchdog, the
// sanitizer, signal and Qt message handlers.

#include "tests/guifuzz/FuzzReport.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QtGlobal>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Chooses between the sanitizer's death callback and stack printer and this file's own crash
// handlers and backtrace.
#define Z102_GUIFUZZ_ASAN 1
#else
#define Z102_GUIFUZZ_ASAN 0
#endif

namespace z102::guifuzz {
namespace {

// The last 48 trace lines are kept. vsnprintf cuts a line longer than 239 characters.
constexpr std::size_t kTraceLines = 48;
constexpr std::size_t kTraceWidth = 240;

std::atomic<std::uint64_t> g_seed{0};
std::atomic<bool> g_echo{false};
std::array<std::array<char, kTraceWidth>, kTraceLines> g_trace{};
// Counts every Trace call ever made. The slot used is the count modulo 48.
std::atomic<std::uint64_t> g_traceNext{0};
// Set by the first report, so that a second cause, such as a signal raised after Fail, prints
// nothing more.
std::atomic<bool> g_failed{false};

// The steady-clock time, in milliseconds, of the last Beat. The watchdog measures idle time from
// it.
std::atomic<std::int64_t> g_beatMs{0};
std::atomic<bool> g_watching{false};
// Set by the hang signal handler, so that the watchdog stops waiting for the stack.
std::atomic<bool> g_stackPrinted{false};
std::thread g_watchdog;
pthread_t g_mainThread;

std::mutex g_warningsMutex;
// The distinct warning texts, at most 200 of them. g_warningCount counts every warning, repeats
// included.
std::set<std::string> g_warnings;
std::atomic<int> g_warningCount{0};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PrintStack() {
#if Z102_GUIFUZZ_ASAN
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
#endif
}

#if Z102_GUIFUZZ_ASAN
void OnSanitizerDeath() { PrintFailure("sanitizer report above"); }
#endif

// The crash signals the sanitizer does not report itself: the report, then the default action.
void OnCrashSignal(int sig) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "signal %d (%s)", sig, ::strsignal(sig));
    PrintFailure(reason);
    PrintStack();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Sent by the watchdog to the window's thread: where it hangs.
void OnHangSignal(int) {
    std::fprintf(stderr, "gui_fuzz: the window's thread at the hang:\n");
    PrintStack();
    g_stackPrinted = true;
}

// A fatal message is reported and then left for Qt to abort on. Debug and info messages are
// ignored. Every other message is counted, and each new text among the first 200 distinct ones is
// printed once.
void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const std::string text = message.toStdString();
    if (type == QtFatalMsg) {
        const std::string reason = "Qt fatal message: " + text;
        PrintFailure(reason.c_str());
        return;  // Qt aborts
    }
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    ++g_warningCount;
    const std::lock_guard<std::mutex> lock(g_warningsMutex);
    if (g_warnings.size() < 200 && g_warnings.insert(text).second)
        std::fprintf(stderr, "gui_fuzz: Qt warning (first of its kind): %s\n", text.c_str());
}

// Checks every 250 ms. g_watching is tested again after the sleep, so that StopWatchdog never
// triggers a report. With hangSeconds = 30, an idle time of 30000 ms reports, asks the window's
// thread for its stack via SIGUSR2, waits up to 40 × 100 ms for it, and exits with 2.
void WatchdogLoop(int hangSeconds) {
    while (g_watching) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (!g_watching) return;
        const std::int64_t idle = NowMs() - g_beatMs;
        if (idle < static_cast<std::int64_t>(hangSeconds) * 1000) continue;
        char reason[96];
        std::snprintf(reason, sizeof reason, "hang: no event processed for %lld s", static_cast<long long>(idle / 1000));
        PrintFailure(reason);
        ::pthread_kill(g_mainThread, SIGUSR2);
        for (int i = 0; i < 40 && !g_stackPrinted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::fflush(stderr);
        ::_exit(2);
    }
}

}  // namespace

void SetCurrentSeed(std::uint64_t seed) { g_seed = seed; }

void SetTraceEcho(bool echo) { g_echo = echo; }

void Trace(const char* format, ...) {
    // The post-increment gives each call its own slot. After 48 calls the oldest line is
    // overwritten.
    const std::uint64_t n = g_traceNext++;
    auto& line = g_trace[n % kTraceLines];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    if (g_echo) std::fprintf(stderr, "gui_fuzz: %s\n", line.data());
}

void PrintFailure(const char* reason) {
    // exchange lets only the first caller print.
    if (g_failed.exchange(true)) return;
    const unsigned long long seed = g_seed;
    std::fprintf(stderr, "\ngui_fuzz: FAILED with seed %llu: %s\n", seed, reason);
    std::fprintf(stderr, "gui_fuzz: the last actions, oldest first:\n");
    const std::uint64_t end = g_traceNext;
    // Prints the last 48 lines at most, oldest first. With end = 50, i runs from 2 to 49, that is
    // slots 2 to 47 and then 0 and 1.
    const std::uint64_t begin = end > kTraceLines ? end - kTraceLines : 0;
    for (std::uint64_t i = begin; i < end; ++i) std::fprintf(stderr, "  %s\n", g_trace[i % kTraceLines].data());
    std::fprintf(stderr, "gui_fuzz: FAILED with seed %llu (again: gui_fuzz --seed %llu)\n", seed, seed);
    std::fflush(stderr);
}

void Fail(const char* format, ...) {
    char reason[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    PrintFailure(reason);
    std::fflush(stdout);
    ::_exit(1);
}

void InstallFailureHandlers() {
    // Must be called on the window's thread, since the watchdog sends SIGUSR2 to the thread
    // recorded here.
    g_mainThread = ::pthread_self();
#if Z102_GUIFUZZ_ASAN
    __sanitizer_set_death_callback(OnSanitizerDeath);
#else
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, OnCrashSignal);
#endif
    ::signal(SIGABRT, OnCrashSignal);
    ::signal(SIGUSR2, OnHangSignal);
    qInstallMessageHandler(OnQtMessage);
}

int QtWarningCount() { return g_warningCount; }

void Beat() { g_beatMs = NowMs(); }

void StartWatchdog(int hangSeconds) {
    // g_beatMs starts at 0. Without this Beat, the first check would see the whole clock time as
    // idle and report a hang.
    Beat();
    g_watching = true;
    g_watchdog = std::thread(WatchdogLoop, hangSeconds);
}

void StopWatchdog() {
    // The loop sees the cleared flag within 250 ms, and join waits for it.
    g_watching = false;
    if (g_watchdog.joinable()) g_watchdog.join();
}

}  // namespace z102::guifuzz
