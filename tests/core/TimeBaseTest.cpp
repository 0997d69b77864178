// Tests of the millisecond time base: ticks, time of day across midnight, clock syncing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/TimeBase.h"
#include "core/Records.h"
#include "tests/fakes/Fakes.h"

namespace z102::core {
namespace {

class TimeBaseTest : public ::testing::Test {
protected:
    fakes::FakeServices services;
    fakes::FakeClock& clock = services.clock;

    void SetUp() override {
        Z2DatInit();
        ZeitOffs = 0;
    }
    void TearDown() override { Z2DatInit(); }

    void SetTimeOfDay(int h, int m, int s, int ms) {
        clock.now.hour = h;
        clock.now.minute = m;
        clock.now.second = s;
        clock.now.ms = ms;
    }
    static std::int64_t Ms(TDateTime dayFraction) {
        return static_cast<std::int64_t>(std::llround(dayFraction * 86400000.0));
    }
};

TEST_F(TimeBaseTest, SecondsToTicks) {
    AllgVar.msjetick = 55;
    EXPECT_EQ(SekTicks(1.0f), 19u);  // 997 / 55 = 18.13, truncated, + 1
    EXPECT_EQ(SekTicks(0.0f), 1u);
    EXPECT_EQ(SekTicks(10.0f), 182u);  // 181.27
    AllgVar.msjetick = 60;
    EXPECT_EQ(SekTicks(0.5f), 9u);  // 8.31
}

TEST_F(TimeBaseTest, TimeOfDayFollowsTheCounterFromTheSync) {
    clock.ms = 5'000'000;
    SetTimeOfDay(10, 20, 30, 400);
    TimeBaseSync();
    EXPECT_EQ(Ms(TimeOfDayMs()), ((10 * 60 + 20) * 60 + 30) * 1000 + 400);
    clock.ms += 1234;  // the clock reading is not consulted again
    EXPECT_EQ(Ms(TimeOfDayMs()), ((10 * 60 + 20) * 60 + 31) * 1000 + 634);
}

TEST_F(TimeBaseTest, TimeOfDayPassesMidnightWithoutAJump) {
    clock.ms = 777;
    SetTimeOfDay(23, 59, 59, 998);
    TimeBaseSync();
    clock.ms += 1;
    EXPECT_EQ(Ms(TimeOfDayMs()), 86'399'999);
    EXPECT_LT(TimeOfDayMs(), 1.0);
    clock.ms += 1;
    EXPECT_EQ(TimeOfDayMs(), 0.0);
    clock.ms += 5;
    EXPECT_EQ(Ms(TimeOfDayMs()), 5);
}

// A 32-bit millisecond counter wraps after 49.7 days, and 2^32 ms is no whole number of days, so
// the time of day would jump there by 2^32 mod 86400000 ms. The counter here is 64 bits wide.
TEST_F(TimeBaseTest, NoJumpWhereA32BitCounterWouldWrap) {
    clock.ms = 0xFFFFFFFFull - 500;
    SetTimeOfDay(12, 0, 0, 0);
    TimeBaseSync();
    const std::int64_t before = Ms(TimeOfDayMs());
    clock.ms += 1000;  // crosses 2^32
    EXPECT_EQ(Ms(TimeOfDayMs()) - before, 1000);
}

TEST_F(TimeBaseTest, SyncTickWaitsForTheClockToStep) {
    // A clock whose reading steps after a few reads; the offset is taken after the step.
    class SteppingClock final : public platform::Clock {
    public:
        int reads = 0;
        std::uint64_t ms = 100;
        std::uint64_t SteadyMs() override { return ms; }
        platform::LocalTime Now() override {
            ++reads;
            ms += 1;
            platform::LocalTime t{2026, 1, 4, 15, 8, 0, 0, 0};
            if (reads > 3) t.second = 1;
            return t;
        }
        void ProcessEvents() override {}
        void SleepMs(unsigned) override {}
    } stepping;
    const platform::Services old = platform::Install({nullptr, &stepping, nullptr, nullptr});
    TimeBaseSyncTick();
    platform::Install(old);
    EXPECT_GE(stepping.reads, 5);  // read until the clock stepped, then once more by the sync
    // The sync read 08:00:01 at counter 105 (each read advances the counter by 1).
    EXPECT_EQ(ZeitOffs, (8u * 3600 + 1) * 1000 - 105);
}

// A clock that never steps does not hold the start: the wait gives up within a few seconds of the
// counter, and the offset still aligns the counter with the clock's reading.
TEST_F(TimeBaseTest, SyncTickEndsOnAStoppedClock) {
    clock.ms = 5'000'000;
    SetTimeOfDay(9, 30, 0, 0);  // the wall clock reading never changes
    clock.autoAdvance = 1;      // each counter read moves the counter on by 1 ms
    const std::uint64_t t0 = clock.ms;
    TimeBaseSyncTick();
    const std::uint64_t waited = clock.ms - t0;
    EXPECT_GE(waited, 1000u);
    EXPECT_LE(waited, 5000u);
    clock.autoAdvance = 0;
    // Aligned at its last counter read; one read of the counter at most has passed since.
    const std::int64_t late = Ms(TimeOfDayMs()) - (9 * 3600 + 30 * 60) * 1000;
    EXPECT_GE(late, 0);
    EXPECT_LE(late, 1);
}

TEST_F(TimeBaseTest, WaitZeroReturnsAtOnce) {
    WaitMs(0);
    EXPECT_EQ(clock.processEventsCalls, 0);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(TimeBaseTest, ShortWaitProcessesEventsWithoutSleeping) {
    clock.autoAdvance = 1;
    const std::uint64_t t0 = clock.ms;
    WaitMs(5);
    EXPECT_TRUE(clock.sleeps.empty());  // sleeping starts only while more than 17 ms remain
    EXPECT_GT(clock.processEventsCalls, 0);
    EXPECT_GE(clock.ms - t0, 5u);
}

TEST_F(TimeBaseTest, LongWaitSleepsTenMsAtATimeAndKeepsEventsRunning) {
    clock.autoAdvance = 1;
    const std::uint64_t t0 = clock.ms;
    WaitMs(100);
    EXPECT_GE(clock.ms - t0, 100u);
    ASSERT_FALSE(clock.sleeps.empty());
    for (unsigned s : clock.sleeps) EXPECT_EQ(s, 10u);
    EXPECT_LE(clock.sleeps.size(), 9u);  // none in the last 17 ms
    EXPECT_GE(clock.processEventsCalls, static_cast<int>(clock.sleeps.size()));
}

TEST_F(TimeBaseTest, DateTimeRoundTrip) {
    struct Case {
        int y, mo, d, h, mi, s, ms;
        double serial;  // whole days since 1899-12-30
    } const cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0},
        {1900, 1, 1, 0, 0, 0, 0, 2},
        {2000, 2, 29, 12, 0, 0, 0, 36585},
        {2026, 12, 1, 14, 9, 30, 123, 46357},
        {2099, 12, 31, 23, 59, 58, 765, 73050},
    };
    for (const auto& c : cases) {
        const TDateTime t = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        EXPECT_EQ(std::floor(t), c.serial) << c.y << '-' << c.mo << '-' << c.d;
        const SysTime r = DecodeDateTime(t);
        EXPECT_EQ(r.year, c.y);
        EXPECT_EQ(r.month, c.mo);
        EXPECT_EQ(r.day, c.d);
        EXPECT_EQ(r.hour, c.h);
        EXPECT_EQ(r.minute, c.mi);
        EXPECT_EQ(r.second, c.s);
        EXPECT_EQ(r.ms, c.ms) << c.y << '-' << c.mo << '-' << c.d;
    }
    EXPECT_EQ(DecodeDateTime(0).dayOfWeek, 6);      // 30 Dec 1899 was a Saturday
    EXPECT_EQ(DecodeDateTime(46357).dayOfWeek, 2);  // 1 Dec 2026 is a Tuesday
}

TEST_F(TimeBaseTest, DecodeRoundsToWholeMillisecondsFirst) {
    // Just below midnight by less than half a millisecond: the next day at 00:00:00.000,
    // never 23:59:59 with 1000 ms.
    const SysTime r = DecodeDateTime(46357.0 + (86400000.0 - 0.3) / 86400000.0);
    EXPECT_EQ(r.day, 2);
    EXPECT_EQ(r.hour, 0);
    EXPECT_EQ(r.second, 0);
    EXPECT_EQ(r.ms, 0);
}

TEST_F(TimeBaseTest, DaysBeforeTheEpochCountTheirTimeForward) {
    const SysTime r = DecodeDateTime(-1.25);
    EXPECT_EQ(r.year, 1899);
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.day, 29);
    EXPECT_EQ(r.hour, 6);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
}

TEST_F(TimeBaseTest, TimeWithMilliseconds) {
    EXPECT_EQ(ZeitMsStr(EncodeDateTime(2026, 12, 1, 9, 5, 7, 42)), "09:05:07,042");
    EXPECT_EQ(ZeitMsStr(0.5), "12:00:00,000");
}

// Times are told from one kept reading of both clocks: the wall clock read a millisecond ahead or
// behind changes no time, a later monotonic reading never gives an earlier time, and a step of the
// wall clock is followed once the pairing is renewed, a second of the counter later.
TEST_F(TimeBaseTest, TimesAreToldFromOneReadingOfBothClocks) {
    const auto msOfDay = [](TDateTime t) {
        const SysTime d = DecodeDateTime(t);
        return ((d.hour * 60LL + d.minute) * 60 + d.second) * 1000 + d.ms;
    };
    constexpr std::int64_t k0930 = 9 * 3600000LL + 30 * 60000LL;
    clock.ms = 200000;
    SetTimeOfDay(9, 30, 0, 500);
    const TDateTime first = DateTimeAtMs(199990);
    EXPECT_NEAR(static_cast<double>(msOfDay(first)), static_cast<double>(k0930 + 490), 2.0);
    for (const int wallMs : {501, 500, 499, 501}) {
        SetTimeOfDay(9, 30, 0, wallMs);
        EXPECT_EQ(DateTimeAtMs(199990), first) << "wall clock read at ," << wallMs;
    }
    // One millisecond on, with the wall clock read behind: one millisecond later.
    clock.ms += 1;
    SetTimeOfDay(9, 30, 0, 499);
    EXPECT_EQ(Ms(DateTimeAtMs(199991) - first), 1);
    EXPECT_EQ(DateTimeAtMs(199990), first);
    // A reading not yet taken is now.
    EXPECT_EQ(DateTimeAtMs(clock.ms + 50), DateTimeAtMs(clock.ms));
    // The wall clock set an hour on, seen at the renewal a second later.
    clock.ms += 1000;
    SetTimeOfDay(10, 30, 1, 501);
    EXPECT_EQ(msOfDay(DateTimeAtMs(clock.ms)), k0930 + 3600000 + 1000 + 501);
    EXPECT_EQ(msOfDay(DateTimeAtMs(clock.ms - 1)), k0930 + 3600000 + 1000 + 500);
}

TEST_F(TimeBaseTest, NowFromOneReading) {
    clock.now = {2026, 3, 0, 15, 23, 59, 59, 999};
    const TDateTime t = NowDateTime();
    EXPECT_EQ(t, EncodeDateTime(2026, 3, 15, 23, 59, 59, 999));
    EXPECT_EQ(NowLocal().day, 15);
}

// A moment of the counter becomes the wall-clock time of that moment, even when the thread is
// paused between its readings of the two clocks (here 22 ms, once or every time).
TEST_F(TimeBaseTest, DateTimeAtMsIsNotMovedByAPauseBetweenTheClockReadings) {
    class PausingClock final : public platform::Clock {
    public:
        std::uint64_t ms = 5'000'000;
        int pauses = 0;  // readings of the wall clock that the thread is paused before
        std::uint64_t SteadyMs() override { return ms; }
        platform::LocalTime Now() override {
            if (pauses > 0) {
                --pauses;
                ms += 22;
            }
            // 10:00:00,000 at counter 5,000,000; both clocks run alike.
            const std::uint64_t tod = 10ULL * 3600 * 1000 + (ms - 5'000'000);
            return {2026, 12, 2, 15, static_cast<int>(tod / 3600000), static_cast<int>(tod / 60000 % 60),
                    static_cast<int>(tod / 1000 % 60), static_cast<int>(tod % 1000)};
        }
        void ProcessEvents() override {}
        void SleepMs(unsigned) override {}
    } pausing;
    const platform::Services old = platform::Install({nullptr, &pausing, nullptr, nullptr});
    const TDateTime at = EncodeDateTime(2026, 12, 15, 10, 0, 0, 500);
    for (const int pauses : {0, 1, 3}) {
        SCOPED_TRACE(pauses);
        pausing.ms = 5'000'700;
        pausing.pauses = pauses;
        const TDateTime t = DateTimeAtMs(5'000'500);
        EXPECT_EQ(Ms(t - EncodeDateTime(2026, 12, 15, 0, 0, 0, 0)), Ms(at - EncodeDateTime(2026, 12, 15, 0, 0, 0, 0)));
    }
    platform::Install(old);
}

// Both clocks count whole milliseconds, half a millisecond apart: wall minus counter reads one
// of two values depending on the moment. One moment of the counter still always gives the same
// time, so stamps keep the order of their moments.
TEST_F(TimeBaseTest, DateTimeAtMsGivesOneMomentOneTime) {
    class HalfApartClock final : public platform::Clock {
    public:
        std::uint64_t us = 7'000'000'000;  // each reading of either clock takes 300 us
        std::uint64_t SteadyMs() override {
            us += 300;
            return us / 1000;
        }
        platform::LocalTime Now() override {
            us += 300;
            const std::uint64_t tod = (us + 500) / 1000 - 7'000'000 + 8ULL * 3600 * 1000;
            return {2026, 12, 2, 15, static_cast<int>(tod / 3600000), static_cast<int>(tod / 60000 % 60),
                    static_cast<int>(tod / 1000 % 60), static_cast<int>(tod % 1000)};
        }
        void ProcessEvents() override {}
        void SleepMs(unsigned) override {}
    } halfApart;
    const platform::Services old = platform::Install({nullptr, &halfApart, nullptr, nullptr});
    const TDateTime first = DateTimeAtMs(7'000'000);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(DateTimeAtMs(7'000'000), first) << "reading " << i;
    // A later moment never gets an earlier time, and a moment told again gets its time, across
    // the renewals of the pairing (one a second).
    TDateTime previous = first;
    for (std::uint64_t ms = 7'000'001; ms < 7'003'030; ++ms) {
        halfApart.us = std::max(halfApart.us, ms * 1000);
        const TDateTime t = DateTimeAtMs(ms);
        ASSERT_GT(t, previous) << ms;
        ASSERT_EQ(DateTimeAtMs(ms - 1), previous) << ms - 1 << " told again";
        previous = t;
    }
    platform::Install(old);
}

// A clock with readings finer than the millisecond, as the system's are: the counter and the wall
// clock in microseconds, the wall clock (local time from 2026-12-15 00:00) ahead of the counter by
// wallMinusCounterUs. Each reading of either clock takes readUs; each wall-clock reading is off by
// the next value of noiseUs in turn, as separate reads of two clocks find them.
class FineClock final : public platform::Clock {
public:
    std::int64_t us = 5'000'000'000;
    std::int64_t wallMinusCounterUs = 36'000'000'000;  // 10:00 at counter 0
    std::int64_t readUs = 2;
    std::vector<std::int64_t> noiseUs{0};
    int wallReads = 0;

    std::uint64_t SteadyMs() override { return SteadyNs() / 1000000; }
    std::uint64_t SteadyNs() override {
        us += readUs;
        return static_cast<std::uint64_t>(us) * 1000;
    }
    bool HasFineReadings() const override { return true; }
    platform::LocalTime NowFine(std::uint32_t& nsPastMs) override {
        us += readUs;
        const std::int64_t wall = us + wallMinusCounterUs + noiseUs[static_cast<std::size_t>(wallReads++) % noiseUs.size()];
        nsPastMs = static_cast<std::uint32_t>(wall % 1000 * 1000);
        const std::int64_t ms = wall / 1000;
        return {2026, 12, 2, 15, static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms % 1000)};
    }
    platform::LocalTime Now() override {
        std::uint32_t ns = 0;
        return NowFine(ns);
    }
    void ProcessEvents() override {}
    void SleepMs(unsigned) override {}

    // The counter's reading in whole milliseconds, without taking time.
    std::uint64_t Ms() const { return static_cast<std::uint64_t>(us) / 1000; }
};

// A time as microseconds since 2026-12-15 00:00.
std::int64_t UsOfDay(TDateTime t) {
    return static_cast<std::int64_t>(std::llround((t - EncodeDateTime(2026, 12, 15, 0, 0, 0, 0)) * 86400000000.0));
}

class FineTimeBaseTest : public TimeBaseTest {
protected:
    FineClock fine;
    platform::Services old = platform::Install({nullptr, &fine, nullptr, nullptr});
    void TearDown() override {
        platform::Install(old);
        TimeBaseTest::TearDown();
    }
};

// A counter reading of whole milliseconds stands for the middle of its millisecond, and wall
// minus counter is kept to the microsecond, not rounded to a whole millisecond.
TEST_F(FineTimeBaseTest, TheSubMillisecondOffsetIsKept) {
    for (const std::int64_t pastMs : {0, 300, 500, 701, 999}) {
        SCOPED_TRACE(pastMs);
        fine.wallMinusCounterUs = 36'000'000'000 + pastMs;
        platform::Install({nullptr, &fine, nullptr, nullptr});  // a clock installed anew is paired anew
        const std::uint64_t at = fine.Ms() - 3;
        const std::int64_t expected = static_cast<std::int64_t>(at) * 1000 + 500 + fine.wallMinusCounterUs;
        EXPECT_NEAR(static_cast<double>(UsOfDay(DateTimeAtMs(at))), static_cast<double>(expected), 5.0);
        EXPECT_NEAR(static_cast<double>(UsOfDay(DateTimeAtMs(at + 1))), static_cast<double>(expected + 1000), 5.0);
    }
}

// Recording takes the time of every record: the wall clock is read to renew the pairing (about
// once a second), not for each time told.
TEST_F(FineTimeBaseTest, TheWallClockIsReadOnlyToRenewThePairing) {
    const std::uint64_t start = fine.Ms();
    int told = 0;
    while (fine.Ms() - start < 3000) {
        (void)DateTimeAtMs(fine.Ms());
        fine.us += 97;
        ++told;
    }
    EXPECT_GT(told, 20000);
    EXPECT_LE(fine.wallReads, 4) << "wall-clock readings for " << told << " times told over 3 s";
}

// The wall clock read with noise of up to 0.15 ms and a pairing renewed many times: a moment told
// again after renewals gets the time it got first, and later moments never get earlier times.
TEST_F(FineTimeBaseTest, RenewalsKeepOneMomentOneTimeAndNeverGoBack) {
    fine.noiseUs = {0, 80, -90, 150, -40, 120, -150};
    const std::uint64_t first = fine.Ms();
    const TDateTime firstTime = DateTimeAtMs(first);
    TDateTime previous = firstTime;
    std::uint64_t previousMs = first;
    for (int k = 0; k < 6000; ++k) {
        fine.us += 1000;
        const std::uint64_t at = fine.Ms();
        const TDateTime t = DateTimeAtMs(at);
        ASSERT_GT(t, previous) << "moment " << at << " after " << previousMs << " (" << k << " ms on)";
        ASSERT_EQ(DateTimeAtMs(previousMs), previous) << "moment " << previousMs << " told again";
        previous = t;
        previousMs = at;
    }
    EXPECT_EQ(DateTimeAtMs(first), firstTime) << "the first moment told again after 6 s";
    EXPECT_GE(fine.wallReads, 6) << "the pairing was renewed";
}

// The wall clock set on by an hour, then back by ten seconds: each step is taken over, to the
// microsecond, at the latest a second of the counter later.
TEST_F(FineTimeBaseTest, AStepOfTheWallClockIsPickedUp) {
    // The time told for counter reading `at`, less the counter.
    const auto told = [](std::uint64_t at) { return UsOfDay(DateTimeAtMs(at)) - static_cast<std::int64_t>(at) * 1000; };
    for (const std::int64_t stepUs : {3'600'000'000LL, -10'000'000LL}) {
        SCOPED_TRACE(stepUs);
        const std::int64_t before = told(fine.Ms());
        fine.wallMinusCounterUs += stepUs;
        std::uint64_t waited = 0;
        std::int64_t error = 0;
        for (; waited <= 1001; ++waited) {
            fine.us += 1000;
            error = told(fine.Ms()) - (before + stepUs);
            if (std::llabs(error) <= 5) break;
        }
        EXPECT_LE(waited, 1001u) << "still " << error << " us off after a second";
    }
}

}  // namespace
}  // namespace z102::core
