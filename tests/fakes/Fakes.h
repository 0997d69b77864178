#pragma once
// Fakes of the platform services for tests: a clock moved by hand, a scripted prompt,
// a cursor and a post sink that record what they were asked.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/OneShotTimer.h"
#include "platform/Services.h"

namespace z102::fakes {

class FakeClock final : public platform::Clock {
public:
    std::uint64_t ms = 1000;
    platform::LocalTime now{2026, 12, 1, 14, 9, 30, 0, 0};
    int processEventsCalls = 0;
    std::vector<unsigned> sleeps;
    // Each call of SteadyMs advances the clock by this much (lets busy waits progress).
    std::uint64_t autoAdvance = 0;

    std::uint64_t SteadyMs() override {
        const std::uint64_t v = ms;
        ms += autoAdvance;
        return v;
    }
    platform::LocalTime Now() override { return now; }
    void ProcessEvents() override { ++processEventsCalls; }
    void SleepMs(unsigned n) override {
        sleeps.push_back(n);
        ms += n;
    }
};

class FakePrompt final : public platform::Prompt {
public:
    struct Shown {
        std::string message;
        platform::DialogType type;
        platform::Buttons buttons;
        bool centred;
    };
    std::vector<Shown> shown;
    std::deque<platform::Answer> answers;  // scripted answers; Ok/No when empty
    // Called with each message while it is shown (what the windows show beside it then).
    std::function<void(const Shown&)> onShow;

    platform::Answer Show(const std::string& message, platform::DialogType type, platform::Buttons buttons) override {
        shown.push_back({message, type, buttons, false});
        if (onShow) onShow(shown.back());
        if (!answers.empty()) {
            const auto a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == platform::Buttons::Ok ? platform::Answer::Ok : platform::Answer::No;
    }
    void ShowCentred(const std::string& message, platform::DialogType type) override {
        shown.push_back({message, type, platform::Buttons::Ok, true});
        if (onShow) onShow(shown.back());
    }
};

class FakeCursor final : public platform::Cursor {
public:
    std::vector<std::string> calls;
    void Wait() override { calls.emplace_back("wait"); }
    void Normal() override { calls.emplace_back("normal"); }
};

class FakePost final : public platform::MainWindowPost {
public:
    struct Msg {
        int message;
        std::intptr_t wparam;
        std::intptr_t lparam;
    };
    std::vector<Msg> posted;
    bool accept = true;
    bool Post(int message, std::intptr_t wparam, std::intptr_t lparam) override {
        posted.push_back({message, wparam, lparam});
        return accept;
    }
};

// A one-shot timer moved by hand: Fire() runs the pending expiry as the platform timer would.
// Given a clock, it also knows when its expiry is due on that clock (dueMs). A test that marks it
// lost has it never fire by itself, only by Fire().
class FakeOneShotTimer final : public platform::OneShotTimer {
public:
    FakeOneShotTimer() = default;
    explicit FakeOneShotTimer(FakeClock& clock) : clock_(&clock) {}
    std::uint32_t lastMs = 0;
    int starts = 0;
    std::uint64_t dueMs = 0;
    bool lost = false;
    void Start(std::uint32_t ms, std::function<void()> expired) override {
        lastMs = ms;
        ++starts;
        if (clock_ != nullptr) dueMs = clock_->ms + ms;
        expired_ = std::move(expired);
    }
    void Cancel() override { expired_ = nullptr; }
    bool Active() const override { return static_cast<bool>(expired_); }
    void Fire() {
        auto f = std::move(expired_);
        expired_ = nullptr;
        if (f) f();
    }

private:
    FakeClock* clock_ = nullptr;
    std::function<void()> expired_;
};

// Installs a full set of fakes for the lifetime of the object and restores the previous set.
class FakeServices {
public:
    FakeClock clock;
    FakePrompt prompt;
    FakeCursor cursor;
    FakePost post;
    FakeServices() : old_(platform::Install({&prompt, &clock, &cursor, &post})) {}
    ~FakeServices() { platform::Install(old_); }
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

private:
    platform::Services old_;
};

}  // namespace z102::fakes
