// The platform objects the core reaches, with headless defaults for unset entries.
#include "platform/Services.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

namespace z102::platform {
namespace {

class HeadlessPrompt final : public Prompt {
public:
    // Writes the message to standard error and answers without waiting: Ok when the buttons are
    // Buttons::Ok, No for any other set.
    Answer Show(const std::string& message, DialogType, Buttons buttons) override {
        std::cerr << message << '\n';
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    void ShowCentred(const std::string& message, DialogType) override { std::cerr << message << '\n'; }
};

class SystemClock final : public Clock {
public:
    std::uint64_t SteadyMs() override { return SystemSteadyMs(); }
    LocalTime Now() override { return SystemLocalTime(); }
    bool HasFineReadings() const override { return true; }
    std::uint64_t SteadyNs() override { return SystemSteadyNs(); }
    LocalTime NowFine(std::uint32_t& nsPastMs) override { return SystemLocalTimeFine(nsPastMs); }
    // Nothing to pump without an event loop.
    void ProcessEvents() override {}
    void SleepMs(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

class NoCursor final : public Cursor {
public:
    void Wait() override {}
    void Normal() override {}
};

class NoPost final : public MainWindowPost {
public:
    // Delivers nothing and reports that with false.
    bool Post(int, std::intptr_t, std::intptr_t) override { return false; }
};

HeadlessPrompt gPrompt;
SystemClock gClock;
NoCursor gCursor;
NoPost gPost;
Services gDefaults{&gPrompt, &gClock, &gCursor, &gPost};
// Starts as the defaults, so Get has non-null members even before any Install.
Services gCurrent = gDefaults;
std::uint64_t gInstallations = 0;

}  // namespace

std::uint64_t SystemSteadyNs() {
    using namespace std::chrono;
    // Only differences between readings mean anything, since steady_clock's epoch is unspecified.
    return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Truncates: 1999999 ns gives 1 ms.
std::uint64_t SystemSteadyMs() { return SystemSteadyNs() / 1000000; }

LocalTime SystemLocalTimeFine(std::uint32_t& nsPastMs) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    auto ns = duration_cast<nanoseconds>(now.time_since_epoch()).count() % 1000000000;
    // A count before the system epoch leaves a negative remainder; adding one second brings it
    // into 0..999999999.
    if (ns < 0) ns += 1000000000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    // Example: ns 123456789 gives 123 in the LocalTime's millisecond field and nsPastMs 456789.
    nsPastMs = static_cast<std::uint32_t>(ns % 1000000);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_wday, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ns / 1000000)};
}

LocalTime SystemLocalTime() {
    std::uint32_t nsPastMs = 0;
    return SystemLocalTimeFine(nsPastMs);
}

Services& Get() { return gCurrent; }

Services Install(const Services& s) {
    Services old = gCurrent;
    // Each member falls back on its own, so Install(Services{}) restores every default.
    gCurrent.prompt = s.prompt ? s.prompt : gDefaults.prompt;
    gCurrent.clock = s.clock ? s.clock : gDefaults.clock;
    gCurrent.cursor = s.cursor ? s.cursor : gDefaults.cursor;
    gCurrent.post = s.post ? s.post : gDefaults.post;
    // Counted even when the same pointers are installed again.
    ++gInstallations;
    // The returned set has no null members, so installing it again restores the state before this
    // call.
    return old;
}

std::uint64_t Installations() { return gInstallations; }

}  // namespace z102::platform
