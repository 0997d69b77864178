// LogTelAdd and LogTelAppend: stamping, the recording filter, counters, stored sizes, the screen ring.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/TimeBase.h"
#include "log/LogBlock.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "log/ScrRing.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

using namespace lay;

// Each test starts from the fixture with the default log open and TelZaehler zeroed. It feeds
// frames through LogTelAdd and checks the stamps on the frame, the state in LogVar, the counters
// and the updCounter hook, and the screen ring ScrRing. The filter in ParAlg.fltLog and
// Setup.showLinkLayer decide separately whether a frame goes into the log and into the ring.
// SteppingClock is installed through platform::Install to show that date and time come from a
// single reading. The last test writes into its own T_LogVar with LogTelAppend and reads the
// file's bytes back at the offsets from lay.
class RecordingTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        log::LogOpen(kDefaultLog, false);
        // TelZaehler is global and would otherwise carry counts over from earlier tests.
        std::memset(core::TelZaehler, 0, sizeof core::TelZaehler);
    }
    // The recording filter lets channel code 1 through only.
    static void RecordChannelOneOnly() {
        auto& f = core::ParAlg.fltLog;
        f.ein = 1;
        f.kanal = 1;
        f.gut = 1;
        f.fehl = 1;
    }
};

TEST_F(RecordingTest, RejectedRecordIsStampedButLeavesTheLogAsItWas) {
    AddFixed(3);
    RecordChannelOneOnly();
    const auto before = log::LogVar.bl;
    const auto ring = log::ScrRing.head;

    core::T_Telegramm te = Fixed(2);
    log::LogTelAdd(te);
    // The rejected frame still takes the next number (3 + 1) and a time, but nre, the counters,
    // the block buffer and the ring stay unchanged.
    EXPECT_EQ(+te.nr, 4);
    EXPECT_GT(+te.dt, 0.0);
    EXPECT_EQ(+log::LogVar.st.nre, 3);
    EXPECT_EQ(core::TelZaehler[2][0], 0U);
    // A byte-wise compare of the whole block buffer, so any write into it fails.
    EXPECT_EQ(std::memcmp(&before, &log::LogVar.bl, sizeof before), 0);
    EXPECT_EQ(log::ScrRing.head, ring);

    core::T_Telegramm next = Fixed(1);
    log::LogTelAdd(next);
    // nre did not advance, so number 4 is handed out again.
    EXPECT_EQ(+next.nr, 4);  // the number the rejected one was given
}

TEST_F(RecordingTest, StoredLengthIsFrameLengthPlus32RoundedUpToEven) {
    const struct {
        std::int16_t lg;
        std::uint16_t lga;
    } cases[] = {{270, 302}, {5, 38}, {0, 32}, {11, 44}, {20, 52}, {1, 34}, {300, 302}, {-4, 32}};
    std::uint16_t prev = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lg);
        core::T_Telegramm te = Frame(c.lg);
        log::LogTelAdd(te);
        EXPECT_EQ(+te.lga, c.lga);
        // The first record in the fresh block gets 0.
        EXPECT_EQ(+te.lgv, prev);  // the length of the record before it in the block
        prev = te.lga;
    }
}

TEST_F(RecordingTest, CountersByKindAndResultCode) {
    const struct {
        const char* name;
        std::uint8_t ta, stat, ek;
        std::uint32_t tel, err;
    } cases[] = {
        {"goodFrame", core::kTaFixed, 40, 3, 1, 0},
        {"faultyFrame", core::kTaVariable, 12, 3, 1, 1},
        {"flowControlIsNoError", core::kTaFixed, 19, 3, 1, 0},
        {"rtsStateIsNoTelegram", core::kTaFixed, 50, 3, 0, 0},
        {"faultyEventIsAnErrorOnly", core::kTaText, 30, 3, 0, 1},
        {"goodEventCountsNothing", core::kTaText, 55, 3, 0, 0},
        {"channelCodeOutsideTheTable", core::kTaFixed, 12, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(core::TelZaehler, 0, sizeof core::TelZaehler);
        std::vector<int> shown;
        log::Hooks().updCounter = [&](int i) { shown.push_back(i); };
        core::T_Telegramm te = Frame(5, c.ta, c.ek, c.stat);
        log::LogTelAdd(te);
        // Rows 0 to 4 of TelZaehler hold one row per channel code. Channel code 0 counts nothing,
        // even for a faulty result code.
        const std::size_t ek = c.ek <= 4 ? c.ek : 0;
        EXPECT_EQ(core::TelZaehler[ek][0], c.tel);
        EXPECT_EQ(core::TelZaehler[ek][1], c.err);
        std::vector<int> expected;
        // The hook receives 2 × code for a telegram count and 2 × code + 1 for an error, so code 3
        // gives 6 and 7.
        if (c.tel) expected.push_back(2 * c.ek);
        if (c.err) expected.push_back(2 * c.ek + 1);
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(RecordingTest, FirstRecordSetsTheFirstNumberAndTimeOfBlockAndLog) {
    core::T_Telegramm te = Fixed();
    log::LogTelAdd(te);
    // The first record sets the start number and start time of both the log and its block, and the
    // end values match them.
    EXPECT_EQ(+log::LogVar.st.nra, 1);
    EXPECT_EQ(+log::LogVar.st.nre, 1);
    EXPECT_EQ(+log::LogVar.bl.k.nra, 1);
    EXPECT_EQ(+log::LogVar.st.dta, +te.dt);
    EXPECT_EQ(+log::LogVar.st.dte, +te.dt);
}

// A clock that moves on by a millisecond at every reading, starting just before midnight.
class SteppingClock final : public platform::Clock {
public:
    // The first reading is the last millisecond of a year; every later reading is the first
    // instant of the next year. Taking date and time from separate readings would mix the two.
    platform::LocalTime t{2026, 12, 4, 31, 23, 59, 59, 999};
    int reads = 0;
    // This moves with the number of Now calls, not with its own calls.
    std::uint64_t SteadyMs() override { return 5000 + static_cast<std::uint64_t>(reads); }
    platform::LocalTime Now() override {
        ++reads;
        const platform::LocalTime r = t;
        t = {2027, 1, 5, 1, 0, 0, 0, 0};
        return r;
    }
    void ProcessEvents() override {}
    void SleepMs(unsigned) override {}
};

TEST_F(RecordingTest, DateAndTimeComeFromOneClockReading) {
    SteppingClock clock;
    // Install returns the previous services, and they are put back before the local clock goes out
    // of scope.
    const platform::Services old = platform::Install({nullptr, &clock, nullptr, nullptr});
    core::T_Telegramm te = Fixed();
    log::LogTelAdd(te);
    platform::Install(old);
    EXPECT_EQ(clock.reads, 1);
    // dt must encode the first reading in full.
    EXPECT_DOUBLE_EQ(+te.dt, core::EncodeDateTime(2026, 12, 31, 23, 59, 59, 999));
}

TEST_F(RecordingTest, ScreenRingKeepsTheNewestTwentyWhenNotDrained) {
    AddN(22, [](int k) {
        core::T_Telegramm te = Frame(static_cast<std::int16_t>(k + 1));
        // Bytes past lg are filled with 0xEE, which shows how much of b the ring copies.
        std::memset(te.b + te.lg, 0xEE, sizeof te.b - static_cast<std::size_t>(te.lg));  // not part of the record
        return te;
    });
    // After 22 records, slots 2 to 21 hold records 3 to 22, and the first two are dropped.
    EXPECT_EQ(log::ScrRing.head, 0U);
    EXPECT_EQ(log::ScrRing.tail, 2U);
    // The slot at tail is the third record; each slot holds the record's stored bytes only.
    EXPECT_EQ(+log::ScrRing.tel[2].nr, 3);
    // Record 3 has lg 3, so lga is 36; its stored bytes reach b[5] and keep the 0xEE there, while
    // b[6] beyond them is zero.
    EXPECT_EQ(+log::ScrRing.tel[2].lga, 36);
    EXPECT_EQ(+log::ScrRing.tel[2].b[5], 0xEE);
    EXPECT_EQ(+log::ScrRing.tel[2].b[6], 0);
    EXPECT_EQ(+log::ScrRing.tel[21].nr, 22);
}

TEST_F(RecordingTest, DisplayFilterDecidesTheScreenRingOnly) {
    core::Setup.showLinkLayer = 0;  // good fixed frames are not shown
    core::T_Telegramm te = Fixed(1, 40);
    log::LogTelAdd(te);
    // The good fixed frame is logged but not shown; the faulty one (result code 12) is shown.
    EXPECT_EQ(log::ScrRing.head, 0U);
    EXPECT_EQ(+log::LogVar.st.nre, 1);
    core::T_Telegramm bad = Fixed(1, 12);
    log::LogTelAdd(bad);
    EXPECT_EQ(log::ScrRing.head, 1U);
}

TEST_F(RecordingTest, OverwritingTheViewedBlockIsCounted) {
    core::ParAlg.maxlog = 0;
    log::LogClear();
    // vbl marks block 0 as the viewed block.
    log::LogVar.vbl = 0;
    AddFixed(860);
    // 860 records still leave block 0 alone; the 861st is the first to reuse it.
    EXPECT_EQ(+log::LogVar.st.uebanz, 0);
    AddFixed(1);
    EXPECT_EQ(+log::LogVar.st.uebanz, 1);
}

TEST_F(RecordingTest, AppendedLogIsNumberedFromOneAndKeepsTheTimes) {
    log::T_LogVar out;
    log::LogAssign(out, "/data/out.lg1");
    ASSERT_FALSE(log::LogCreate(out, 4).Problem());
    for (int k = 0; k < 900; ++k) {
        core::T_Telegramm te = Fixed();
        te.nr = 5000 + 3 * k;
        te.dt = 46000.0 + k;
        log::LogTelAppend(out, te);
        // te.nr is replaced by the running count from 1, whatever the frame carried.
        ASSERT_EQ(+te.nr, k + 1);
    }
    EXPECT_FALSE(log::LogCloseState(out).Problem());
    // nre is still 0 from the open in SetUp.
    EXPECT_EQ(+log::LogVar.st.nre, 0);  // the program's log is untouched

    const auto& b = files.Bytes("/data/out.lg1");
    EXPECT_EQ(I32(b, kStBlanz), 4);
    EXPECT_EQ(I32(b, kStBlalt), 0);
    EXPECT_EQ(I32(b, kStBlakt), 1);
    EXPECT_EQ(I32(b, kStNra), 1);
    EXPECT_EQ(I32(b, kStNre), 900);
    EXPECT_EQ(I32(b, 8), 2000);
    // Block 0 holds records 1 to 860, so record 861 opens block 1 with time 46000 + 860.
    EXPECT_EQ(I32(b, Rec(1, 0) + kNr), 861);
    EXPECT_DOUBLE_EQ(F64(b, Rec(1, 0) + kDt), 46860.0);
    // dte is the last record's time, 46000 + 899.
    EXPECT_DOUBLE_EQ(F64(b, kStDte), 46899.0);
}

}  // namespace
}  // namespace z102::testing
