// Received units carry the time their last octet was read from the port, however late the chunk
// is taken in: the time travels from the read through the framing into the log record, also when
// the unit is completed later, by the next start character, the character time-out or a line
// error, and for modem text lines.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/TimeBase.h"
#include "link/Ft12.h"
#include "platform/SerialPort.h"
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

class ArrivalTimeTest : public LinkFixture, public ::testing::WithParamInterface<ArrivalCase> {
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

}  // namespace
}  // namespace z102::testing
