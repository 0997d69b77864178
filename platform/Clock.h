#pragma once
// Clock and event pump.

#include <cstdint>

namespace z102::platform {

// Local date and time from one reading of the clock.
struct LocalTime {
    int year = 0;       // four digits
    int month = 0;      // 1..12
    int dayOfWeek = 0;  // 0 Sunday
    int day = 0;        // 1..31
    int hour = 0;       // 0..23
    int minute = 0;
    int second = 0;
    int ms = 0;  // milliseconds 0..999
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic 64-bit counter.
    virtual std::uint64_t SteadyMs() = 0;
    // The local date and time now.
    virtual LocalTime Now() = 0;
    // Lets pending window events run (timer ticks, port events, user input).
    virtual void ProcessEvents() = 0;
    // Blocks for ms milliseconds.
    virtual void SleepMs(unsigned ms) = 0;

    // Readings finer than the millisecond, for a clock that has them (the system's clocks): the
    // time base pairs the two clocks with them to the microsecond. A clock of whole milliseconds
    // keeps these defaults, which say it has none.
    virtual bool HasFineReadings() const { return false; }
    // The monotonic counter in nanoseconds; SteadyMs counts its whole milliseconds.
    virtual std::uint64_t SteadyNs() { return SteadyMs() * 1000000; }
    // The local date and time now, and in nsPastMs the nanoseconds past its millisecond.
    virtual LocalTime NowFine(std::uint32_t& nsPastMs) {
        nsPastMs = 0;
        return Now();
    }
};

// The system's monotonic milliseconds and local time, shared by every clock implementation.
std::uint64_t SystemSteadyMs();
LocalTime SystemLocalTime();
// The same finer: the monotonic counter in nanoseconds (SystemSteadyMs is its whole
// milliseconds), the local time with the nanoseconds past its millisecond.
std::uint64_t SystemSteadyNs();
LocalTime SystemLocalTimeFine(std::uint32_t& nsPastMs);

}  // namespace z102::platform
