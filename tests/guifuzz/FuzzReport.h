#pragma once
// How the window fuzz test reports: the seed and the last actions on any failure (a sanitizer
// report, a fatal Qt message, a crash signal, a hang found by the watchdog), Qt's warnings once
// each, and the trace of actions.

#include <cstdint>

namespace z102::guifuzz {

// The run in progress, named in every failure report.
void SetCurrentSeed(std::uint64_t seed);
// Every action is kept in a ring of the last ones; with echo it is also written to stderr.
void SetTraceEcho(bool echo);
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The seed, the reason and the last actions, on stderr.
void PrintFailure(const char* reason);
// A failure found by the test itself: reported, then the process ends with exit code 1.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sanitizer death callback, crash signals and the Qt message handler.
void InstallFailureHandlers();
// Qt warnings seen so far (each distinct text is printed once).
int QtWarningCount();

// The driver's heartbeat; the watchdog fails the run when it stops for longer than the limit.
void Beat();
void StartWatchdog(int hangSeconds);
void StopWatchdog();

}  // namespace z102::guifuzz
