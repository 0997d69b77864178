// Received units carry the time their last octet was read from the port, however late the chunk
// is taken in: the time travels from the read through the framing into the log record, also when
// the unit is completed later, by the next start character, the character time-out or a line
// error, and for modem text lines. The log stays a time line when units are closed late: records
// come in the order of their times.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/TimeBase.h"
#include "link/Frames.h"
#include "link/Ft12.h"
#include "link/LogRecords.h"
#include "link/Transmit.h"
#include "platform/Lamp.h"
#include "platform/SerialPort.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

// A chunk as the port hands it on: read from the device at readAt, taken in by the receiver at
// takenAt (ms after the test's start).
struct Chunk {
    std::uint64_t readAt;
    std::uint64_t takenAt;
    const char* hex;
    std::uint16_t lineError = platform::kLineOk;
};

struct ArrivalCase {
    const char* name;
    bool modemText;                  // the channel is in a modem state: the receiver takes text lines
    std::vector<Chunk> chunks;
    bool timeOut;                    // afterwards the character time-out closes the open unit
    std::vector<std::pair<std::string, std::int64_t>> units;  // logged octets, and the read time they carry
};

// Both clocks moved together from a known start.
class TimedFixture : public LinkFixture {
protected:
    static constexpr std::uint64_t kStart = 100000;        // the monotonic clock at the test's start
    static constexpr std::int64_t kStartOfDayMs = 34200000;  // 09:30:00.000, the wall clock then

    // Both clocks at ms after the start: the wall clock runs with the monotonic one.
    void At(std::uint64_t ms) {
        services.clock.ms = kStart + ms;
        const std::int64_t t = kStartOfDayMs + static_cast<std::int64_t>(ms);
        auto& now = services.clock.now;
        now.hour = static_cast<int>(t / 3600000);
        now.minute = static_cast<int>(t / 60000 % 60);
        now.second = static_cast<int>(t / 1000 % 60);
        now.ms = static_cast<int>(t % 1000);
    }
    // The time a record's stamp names, in ms after the start.
    static std::int64_t StampMs(const LoggedRecord& r) {
        const core::SysTime t = core::DecodeDateTime(r.dt);
        return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.ms - kStartOfDayMs;
    }
};

class ArrivalTimeTest : public TimedFixture, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalTimeTest, EachUnitCarriesTheTimeItsLastOctetWasRead) {
    const ArrivalCase& c = GetParam();
    At(0);
    if (c.modemText) core::SetLks(ch(), link::kLksFirstModemState);
    std::uint64_t last = 0;
    for (const Chunk& k : c.chunks) {
        At(k.takenAt);
        link::EmBytes(ch(), FromHex(k.hex), k.lineError, kStart + k.readAt);
        last = k.takenAt;
    }
    if (c.timeOut) {
        At(last + ch().em.TOut + 1);
        link::PortTick(ch());
    }
    std::vector<std::pair<std::string, std::int64_t>> got;
    for (const LoggedRecord& r : Logged()) {
        if (r.ek == ch().em.enr) got.emplace_back(r.Hex(), StampMs(r));
    }
    EXPECT_EQ(got, c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Units, ArrivalTimeTest,
    ::testing::Values(
        ArrivalCase{"TakenInLate", false, {{100, 130, "10 49 01 4A 16"}}, false, {{"10 49 01 4A 16", 100}}},
        ArrivalCase{"TwoFramesOfOneRead",
                    false,
                    {{200, 260, "10 49 01 4A 16 10 0B 01 0C 16"}},
                    false,
                    {{"10 49 01 4A 16", 200}, {"10 0B 01 0C 16", 200}}},
        ArrivalCase{"SplitFrameByItsLastPart", false, {{100, 100, "10 49"}, {120, 150, "01 4A 16"}}, false,
                    {{"10 49 01 4A 16", 120}}},
        ArrivalCase{"BadStartClosedByTheNextFrame",
                    false,
                    {{100, 100, "01 02 03"}, {150, 170, "10 49 01 4A 16"}},
                    false,
                    {{"01 02 03", 100}, {"10 49 01 4A 16", 150}}},
        ArrivalCase{"CutFrameClosedByTheTimeOut", false, {{100, 110, "10 49 01"}}, true, {{"10 49 01", 100}}},
        ArrivalCase{"SingleCharacterAfterAFrame", false, {{100, 110, "10 49 01 4A 16"}, {180, 190, "E5"}}, true,
                    {{"10 49 01 4A 16", 100}, {"E5", 180}}},
        ArrivalCase{"FaultyLastOctet", false, {{100, 140, "10 49 01 4A 16", platform::kLineParity}}, false,
                    {{"10 49 01 4A 16 02", 100}}},
        ArrivalCase{"BreakAlone", false, {{300, 320, "", platform::kLineBreak}}, false, {{"05", 300}}},
        ArrivalCase{"ModemTextLine", true, {{100, 125, "4F 4B 0D 0A"}}, false, {{"4F 4B 0D 0A", 100}}}),
    [](const ::testing::TestParamInfo<ArrivalCase>& i) { return std::string(i.param.name); });

// Damaged and late units among other records: what happens on the channel (channel 1, and for
// Other channel 2), at ms after the start.
struct OrderStep {
    enum Kind : std::uint8_t {
        Chunk,       // hex read from channel 1's port at `at` and taken in at once
        OtherChunk,  // the same on channel 2
        Event,       // channel 1 logs an event (link established, station 1)
        Send,        // channel 1 sends a request for the status of link
        SendSlowly,  // the same, with 5 ms passing between the write and the record (a slow lamp)
        Tick,        // a timer tick on both channels: the character time-outs
    } kind;
    std::uint64_t at;
    const char* hex = "";
    std::uint64_t readAt = 0;  // a chunk read before it was taken in at `at`; 0: read at `at`
};

struct OrderCase {
    const char* name;
    std::int32_t fkt;   // channel function of channel 1: 0 no link role, 1 polling master
    bool jitter;        // the wall clock reads a millisecond ahead at every second reading
    std::vector<OrderStep> steps;
    std::vector<std::pair<std::string, std::int64_t>> records;  // "channel code|octets" or "|event n", time
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// The wall clock as separate reads of it and of the monotonic clock can find it: by turns on time
// and one millisecond ahead.
class JitterClock final : public platform::Clock {
public:
    explicit JitterClock(fakes::FakeClock& base) : base_(base) {}
    std::uint64_t SteadyMs() override { return base_.SteadyMs(); }
    platform::LocalTime Now() override {
        platform::LocalTime t = base_.Now();
        if ((reads_++ & 1) != 0) ++t.ms;  // the cases keep the milliseconds below 999
        return t;
    }
    void ProcessEvents() override { base_.ProcessEvents(); }
    void SleepMs(unsigned ms) override { base_.SleepMs(ms); }

private:
    fakes::FakeClock& base_;
    unsigned reads_ = 0;
};

// The transmit lamp, which runs `lit` when it is switched on.
class TestLamp final : public platform::Lamp {
public:
    std::function<void()> lit;
    int ImageIndex() const override { return index_; }
    void SetImageIndex(int index) override {
        index_ = index;
        if (lit) lit();
    }

private:
    int index_ = 0;
};

class LogOrderTest : public TimedFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(LogOrderTest, LateUnitsAreLoggedInTheOrderOfTheirTimes) {
    const OrderCase& c = GetParam();
    ch().bp.fkt = c.fkt;
    Init();
    fakes::FakeSerialPort port(&services.clock);
    std::string error;
    port.Open(1, platform::PortSettings{}, error);
    ch().pCp = &port;
    TestLamp lamp;
    ch().LedT.tbtn = &lamp;
    JitterClock jitter(services.clock);
    const platform::Services before =
        platform::Install({&services.prompt, c.jitter ? static_cast<platform::Clock*>(&jitter) : &services.clock,
                           &services.cursor, &services.post});
    At(0);
    for (const OrderStep& s : c.steps) {
        At(s.at);
        switch (s.kind) {
            case OrderStep::Chunk:
                link::EmBytes(ch(), FromHex(s.hex), platform::kLineOk, kStart + (s.readAt != 0 ? s.readAt : s.at));
                break;
            case OrderStep::OtherChunk:
                link::EmBytes(core::ComVar2, FromHex(s.hex), platform::kLineOk, kStart + s.at);
                break;
            case OrderStep::Event:
                link::LogEreignis(ch(), 45, 1);
                break;
            case OrderStep::Send:
            case OrderStep::SendSlowly:
                // Only the frame going out: no transmit wait is left running, no link cycle runs.
                ch().LedT.uhrLed = 0;
                lamp.lit = s.kind == OrderStep::SendSlowly ? std::function<void()>([this, &s] { At(s.at + 5); }) : nullptr;
                ch().se.open = true;
                core::SetSendStat(ch(), link::SendStat::Idle);
                link::KurzTelBilden(ch(), link::kFixedRequestLinkStatus);
                ch().se.open = false;
                break;
            case OrderStep::Tick:
                link::PortTick(ch());
                link::PortTick(core::ComVar2);
                break;
        }
    }
    platform::Install(before);
    ch().pCp = nullptr;
    ch().LedT.tbtn = nullptr;
    std::vector<std::pair<std::string, std::int64_t>> got;
    core::TDateTime previous = 0;
    for (const LoggedRecord& r : Logged()) {
        got.emplace_back(std::to_string(r.ek) + (r.lg == 0 ? "|event " + std::to_string(r.stat) : "|" + r.Hex()), StampMs(r));
        EXPECT_GE(r.dt, previous) << "the log goes back in time at record " << r.nr;
        previous = r.dt;
    }
    EXPECT_EQ(got, c.records);
    // The log's first and last times are those of its first and last record.
    const auto& st = log::LogVar.st;
    EXPECT_LE(st.dta, st.dte);
    if (!got.empty()) {
        EXPECT_EQ(st.dte, previous);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DamagedAndLate, LogOrderTest,
    ::testing::Values(
        // The cut frame's time-out (373 ms) passed at 473; the event comes before the next tick.
        OrderCase{"CutFrameTimedOutBeforeAnEvent",
                  0,
                  false,
                  {{OrderStep::Chunk, 100, "10 49 01"}, {OrderStep::Event, 600}, {OrderStep::Tick, 650}},
                  {{"1|10 49 01", 100}, {"2|event 45", 600}}},
        OrderCase{"CutFrameTimedOutBeforeAFrameSent",
                  0,
                  false,
                  {{OrderStep::Chunk, 100, "10 49 01"}, {OrderStep::Send, 600}, {OrderStep::Tick, 650}},
                  {{"1|10 49 01", 100}, {"2|10 49 01 4A 16", 600}}},
        OrderCase{"OtherChannelTimedOutBeforeAFrame",
                  0,
                  false,
                  {{OrderStep::OtherChunk, 100, "10 49 01"}, {OrderStep::Chunk, 600, "10 0B 01 0C 16"}, {OrderStep::Tick, 650}},
                  {{"3|10 49 01", 100}, {"1|10 0B 01 0C 16", 600}}},
        // The answer, read while the steps after the write of the request still ran, comes after it.
        OrderCase{"AnswerReadWhileTheRequestIsRecorded",
                  0,
                  false,
                  {{OrderStep::SendSlowly, 600}, {OrderStep::Chunk, 606, "10 0B 01 0C 16", 602}},
                  {{"2|10 49 01 4A 16", 600}, {"1|10 0B 01 0C 16", 602}}},
        // The master repeats its request before the cut answer's time-out: what came in before the
        // repetition is logged before it.
        OrderCase{"MasterRepeatsWhileACutAnswerIsOpen",
                  1,
                  false,
                  {{OrderStep::Send, 0}, {OrderStep::Chunk, 20, "10 0B"}, {OrderStep::Send, 300}, {OrderStep::Tick, 800}},
                  {{"2|10 49 01 4A 16", 0}, {"1|10 0B", 20}, {"2|10 49 01 4A 16", 300}}},
        // Two units of one read, with the wall clock read on time, ahead, on time.
        OrderCase{"TwoUnitsOfOneChunkWithJitteringClocks",
                  0,
                  true,
                  {{OrderStep::Event, 50}, {OrderStep::Chunk, 100, "10 49 01 4A 16 10 0B 01 0C 16"}},
                  {{"2|event 45", 50}, {"1|10 49 01 4A 16", 100}, {"1|10 0B 01 0C 16", 100}}}),
    [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing
