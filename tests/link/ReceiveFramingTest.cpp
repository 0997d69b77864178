// Receive framing: which octets of which chunks become one unit, closed by length, start
// character, line end, line error or character time-out. Units are compared as they reach the
// log file ("result code|octets").

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/TimeBase.h"
#include "link/Ft12.h"
#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "tests/fakes/FakeSerialPort.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

// Each step of a case is one of three kinds: a chunk of octets, a call to the fixture's TimeOut(),
// or a jump of the clock with no tick.
enum class Kind { Chunk, TimeOut, Gap };
// hex defaults to empty, so TimeOut and Gap steps carry no octets. An err of 0 feeds the chunk
// with no line error. A Chunk step with empty hex and a nonzero err feeds a line error alone; the
// case LineErrorWithNothingOpenIsTheErrorOctetAlone logs it as "1|05".
struct Step {
    Kind kind;
    const char* hex = "";
    std::uint16_t err = 0;
};
// Builds a chunk step; err goes to Feed together with the octets.
Step C(const char* hex, std::uint16_t err = 0) { return {Kind::Chunk, hex, err}; }
const Step kTimeOut{Kind::TimeOut};
const Step kGap{Kind::Gap};  // time beyond the time-out passes, but no timer tick runs

// lalg goes to core::ParAlg.lalg, fkt to bp.fkt and modem to wm.vorh, all before Init. The cases
// show a fixed frame as 4 + lalg octets: with lalg 1, "10 49 01 4A 16" is whole; with lalg 2 it
// needs six; with lalg 0, four. units holds the expected log in "stat|hex" form, in order.
struct FramingCase {
    const char* name;
    int lalg;
    int fkt;
    bool modem;
    std::vector<Step> steps;
    std::vector<std::string> units;
    // Compared with em.bnr after the last step. In ModemUnitsAfterTheFirstHoldUpTo32 the second
    // chunk has 34 octets: 32 close a unit and 2 remain.
    int open;  // octets still collected afterwards
};

// gtest prints only the case name when a case fails, not the struct's bytes.
void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class Framing : public LinkFixture, public ::testing::WithParamInterface<FramingCase> {};

// The parameters are written before Init so that Init works from them. The steps then run in table
// order against the same receiver.
TEST_P(Framing, Units) {
    const FramingCase& c = GetParam();
    core::ParAlg.lalg = c.lalg;
    ch().bp.fkt = c.fkt;
    ch().wm.vorh = c.modem ? 1 : 0;
    Init();
    for (const Step& s : c.steps) {
        switch (s.kind) {
            case Kind::Chunk:
                Feed(s.hex, s.err);
                break;
            case Kind::TimeOut:
                TimeOut();
                break;
            case Kind::Gap:
                // Moves the clock one ms past em.TOut but runs no tick. The open unit can then
                // only be closed by the next chunk seeing the elapsed time. In
                // TextLineClosedByTheNextChunkAfterTheTimeOut, "41 42 43 0D" is logged and "0A 44"
                // stays open as 2 octets.
                services.clock.ms += ch().em.TOut + 1;
                break;
        }
    }
    // The whole sequence of logged units must match. em.anz must be 0 after every case.
    EXPECT_EQ(LoggedShort(), c.units);
    EXPECT_EQ(ch().em.bnr, c.open);
    EXPECT_EQ(ch().em.anz, 0);
}

// In the expected units, 40 marks a good unit, 5 bad start octets, 8 a unit cut by the time-out
// and 1 a line error, as the case names show. For example, in
// BadStartOctetsAreCollectedUpToSixteen, 19 bad octets become a unit of 16, and the time-out
// closes the last 3 as a second unit.
const FramingCase kFramingCases[] = {
    {"FixedFrameWithOneAddressOctet", 1, 0, false, {C("10 49 01 4A 16")}, {"40|10 49 01 4A 16"}, 0},
    {"FixedFrameWithTwoAddressOctetsNeedsSix", 2, 0, false, {C("10 49 01 4A 16")}, {}, 5},
    {"FixedFrameOfSixOctets", 2, 0, false, {C("10 49 01 00 4A 16")}, {"40|10 49 01 00 4A 16"}, 0},
    {"FixedFrameWithoutAddress", 0, 0, false, {C("10 49 49 16")}, {"40|10 49 49 16"}, 0},
    {"E5FirstIsAUnitAtOnce", 1, 0, false, {C("E5 10 49 01 4A 16")}, {"40|E5", "40|10 49 01 4A 16"}, 0},
    {"E5InsideAFixedFrameIsContent", 1, 3, false, {C("10 E5 01 E6 16")}, {"40|10 E5 01 E6 16"}, 0},
    {"StartCharactersInsideAVariableFrameAreContent", 1, 3, false,
     {C("68 06 06 68 53 01 E5 10 68 16 C7 16")}, {"40|68 06 06 68 53 01 E5 10 68 16 C7 16"}, 0},
    {"A2IsASingleCharacterOnAFunction3Channel", 1, 3, false, {C("A2 E5")}, {"40|A2", "40|E5"}, 0},
    {"A2IsBadStartContentElsewhere", 1, 0, false, {C("A2 01 02"), kTimeOut}, {"5|A2 01 02"}, 0},
    {"ShortVariableHeaderEndsAfterFourOctets", 1, 0, false, {C("68 03 03 68 49 01 4A 16"), kTimeOut},
     {"8|68 03 03 68", "5|49 01 4A 16"}, 0},
    {"ShortVariableFrameIsAFrameOnAFunction3Channel", 1, 3, false, {C("68 03 03 68 49 01 00 4A 16")},
     {"40|68 03 03 68 49 01 00 4A 16"}, 0},
    {"LDifferentFromLPrimeEndsTheHeader", 1, 0, false, {C("68 09 08 68"), kTimeOut}, {"7|68 09 08 68"}, 0},
    {"FourthOctetNot68EndsTheHeader", 1, 0, false, {C("68 09 09 67"), kTimeOut}, {"6|68 09 09 67"}, 0},
    {"BadStartOctetsAreCollectedUpToSixteen", 1, 0, false,
     {C("20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32"), kTimeOut},
     {"5|20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F", "5|30 31 32"}, 0},
    {"StartCharacterClosesCollectedOctetsFirst", 1, 0, false, {C("01 02 03 10 49 01 4A 16")},
     {"5|01 02 03", "40|10 49 01 4A 16"}, 0},
    {"FrameSplitOverChunksWithinTheTimeOut", 1, 3, false, {C("68 03 03 68 49"), C("01 00 4A 16")},
     {"40|68 03 03 68 49 01 00 4A 16"}, 0},
    {"FrameCutByTheTimeOut", 1, 3, false, {C("68 03 03 68 49"), kTimeOut, C("01 00 4A 16"), kTimeOut},
     {"8|68 03 03 68 49", "5|01 00 4A 16"}, 0},
    {"FixedFrameCutByTheTimeOut", 1, 0, false, {C("10 49 01 4A"), kTimeOut}, {"8|10 49 01 4A"}, 0},
    {"ModemConnectLineEndingItsChunkIsOneUnit", 1, 0, true, {C("43 4F 4E 4E 45 43 54 20 39 36 30 30 0D 0A")},
     {"51|43 4F 4E 4E 45 43 54 20 39 36 30 30 0D 0A"}, 0},
    {"ModemLineEndInsideAChunkDoesNotEndTheUnit", 1, 0, true, {C("41 54 0D 0A 4F 4B 0D 0A")},
     {"51|41 54 0D 0A 4F 4B 0D 0A"}, 0},
    {"ModemUnitEndsAt16h", 1, 0, true, {C("41 16 42 0D")}, {"51|41 16", "51|42 0D"}, 0},
    {"ModemUnitsAfterTheFirstHoldUpTo32", 1, 0, true,
     {C("41 0D"), C("30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 31 32 33")},
     {"51|41 0D", "51|30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 31"}, 2},
    {"TextLineStartingWithLineEndIsComplete", 1, 4, false, {C("0A 41 42 43 0D 0D 44 45 46 0D")},
     {"40|0A 41 42 43 0D", "40|0D 44 45 46 0D"}, 0},
    {"TextLineWithoutLineEndBeforeItWaitsForTheTimeOut", 1, 4, false, {C("41 42 43 0D"), kTimeOut},
     {"40|41 42 43 0D"}, 0},
    {"TextLineClosedByTheNextChunkAfterTheTimeOut", 1, 4, false, {C("41 42 43 0D"), kGap, C("0A 44")},
     {"40|41 42 43 0D"}, 2},
    {"TextLineIsNotClosedByAChunkWithinTheTimeOut", 1, 4, false, {C("41 42 43 0D"), C("0A 44")}, {}, 6},
    {"LineErrorWithNothingOpenIsTheErrorOctetAlone", 1, 0, false, {C("", 5)}, {"1|05"}, 0},
    {"LineErrorClosesTheOpenUnit", 1, 0, false, {C("10 49 01", 2)}, {"1|10 49 01 02"}, 0},
    {"LineErrorBelongsToTheUnitOfTheLastByte", 1, 0, false, {C("10 49 01 4A 16 01 02", 3)},
     {"40|10 49 01 4A 16", "1|01 02 03"}, 0},
    {"FaultyByteStartsNothing", 1, 0, false, {C("20 21 10", 2), C("10 49 01 4A 16")},
     {"1|20 21 10 02", "40|10 49 01 4A 16"}, 0},
    {"LineErrorAfterTheLastOctetOfAFrame", 1, 0, false, {C("10 49 01 4A 16", 3)}, {"1|10 49 01 4A 16 03"}, 0},
    {"BreakClosesAModemLine", 1, 0, true, {C("41 54"), C("", 5)}, {"1|41 54"}, 0},
};

// Each instance is named after its case, so names in the table must be unique valid test names.
INSTANTIATE_TEST_SUITE_P(Receive, Framing, ::testing::ValuesIn(kFramingCases),
                         [](const ::testing::TestParamInfo<FramingCase>& p) { return std::string(p.param.name); });

class ReceiveTest : public LinkFixture {};

// Kinds and channel code of what the framing hands on.
TEST_F(ReceiveTest, UnitsCarryTheirKindAndTheReceiveChannelCode) {
    // Five units come from this. E5 and the fixed frame are kind 2. The header "68 03 03 68" of a
    // too-short variable frame ends after four octets and is kind 3. The time-out closes "01 02"
    // as kind 0, and the lone line error is kind 0 as well.
    Feed("E5 10 49 01 4A 16 68 03 03 68 01 02");
    TimeOut();
    Feed("", 5);
    const auto r = Logged();
    ASSERT_EQ(r.size(), 5U);
    const std::uint8_t kinds[] = {2, 2, 3, 0, 0};
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].ta, kinds[i]) << i;
        EXPECT_EQ(r[i].ek, 1) << i;
    }
}

// A chunk ending in 0D is a whole modem unit: kind 1, code 51. "4F 4B" with error 2 is closed by
// that error: kind 3, code 1.
TEST_F(ReceiveTest, ModemTextRecordsAreKind1OrKind3WithALineError) {
    ch().wm.vorh = 1;
    Init();
    Feed("41 54 0D");
    Feed("4F 4B", 2);
    const auto r = Logged();
    ASSERT_EQ(r.size(), 2U);
    EXPECT_EQ(r[0].ta, 1);
    EXPECT_EQ(r[0].stat, 51);
    EXPECT_EQ(r[1].ta, 3);
    EXPECT_EQ(r[1].stat, 1);
}

// A text line ends at the channel's maximum frame length or at 210 octets, whichever comes first.
TEST_F(ReceiveTest, TextLineLimit) {
    // The limit is min(tlg, 210), raised to at least 1. Feeding unit + 3 octets gives fed / unit
    // units, with fed % unit left open. For tlg 5, 8 octets give one unit of 5 and 3 open. For tlg
    // 0, 4 octets give four units of 1.
    const struct {
        std::int32_t tlg;
        std::size_t unit;
    } cases[] = {{250, 210}, {261, 210}, {210, 210}, {5, 5}, {0, 1}, {-7, 1}, {100000, 210}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tlg);
        ch().bp.fkt = link::kFktTextLines;
        ch().bp.tlg = c.tlg;
        Init();
        // The log grows across iterations, so each case counts only what it adds.
        const std::size_t before = Logged().size();
        const std::size_t fed = c.unit + 3;
        Feed(Bytes(fed, 0x41));
        const auto r = Logged();
        ASSERT_EQ(r.size(), before + fed / c.unit);
        EXPECT_EQ(r[before].b.size(), c.unit);
        EXPECT_EQ(ch().em.bnr, fed % c.unit);
        // Closes what is left open, so that the next case starts with an empty unit.
        TimeOut();
    }
}

// Parameters from a damaged file or an old version never leave the receiver without bounds: a
// baud rate of 0 falls back to the default rate, a text line's time-out to 1..65535 ms, its limit
// to 1..261 octets (at most 210 taken), the station count to 1..15.
TEST_F(ReceiveTest, ParametersFromAFileAreBoundedBeforeUse) {
    // With fkt 0 the time-out comes from the baud rate: baud 0 or negative gives 373, the
    // 9600-baud value. With fkt 4, em.TOut is qzt bounded to 1..65535 (-5 gives 1). em.tlg is tlg
    // bounded to 1..261 (-1 gives 1, 100000 gives 261), even though a unit takes at most 210.
    const struct {
        std::int32_t fkt, baud, qzt, tlg, anz;
        std::uint32_t tout;
        std::uint16_t tlgIdle;
    } cases[] = {
        {0, 0, 400, 250, 0, 373, 16},
        {0, -9600, 400, 250, 99, 373, 16},
        {4, 9600, -5, -1, 1, 1, 1},
        {4, 9600, 100000, 100000, 1, 65535, 261},
        {4, 9600, 400, 250, 1, 400, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qzt);
        ch().bp.fkt = c.fkt;
        ch().bp.BaudI = 8;
        ch().bp.baud = c.baud;
        ch().bp.qzt = c.qzt;
        ch().bp.tlg = c.tlg;
        ch().bp.la.anz = c.anz;
        Init();
        EXPECT_EQ(ch().em.TOut, c.tout);
        EXPECT_EQ(ch().em.tlg, c.tlgIdle);
        EXPECT_GE(ch().bp.la.anz, 1);
        EXPECT_LE(ch().bp.la.anz, 15);
    }
}

// The character time-out runs on the 64-bit monotonic clock: the open unit closes at the first
// tick later than the end of its last chunk plus em.TOut, also where a 32-bit millisecond counter
// would wrap in between.
TEST_F(ReceiveTest, CharacterTimeOutIsExactAcrossThe32BitWrap) {
    // 64 × 11 bits at 9600 baud is 73.3 ms, truncated to 73, plus 300 gives 373.
    EXPECT_EQ(ch().em.TOut, 373U);  // 9600 baud: 64 characters of 11 bits + 300 ms
    // The second start puts t0 + 374 just past 2^32. The third puts the deadline t0 + 373 exactly
    // at 0xFFFFFFFF, so the closing tick falls at 2^32. The fourth lies wholly above 32 bits.
    const std::uint64_t starts[] = {1000, 0xFFFFFF00ULL, 0xFFFFFFFFULL - 373, 0x1FFFFFF00ULL};
    for (const std::uint64_t t0 : starts) {
        SCOPED_TRACE(t0);
        const std::size_t before = Logged().size();
        services.clock.ms = t0;
        Feed("10 49");
        // At exactly t0 + 373 the unit must still be open; it closes only strictly after.
        services.clock.ms = t0 + 373;
        link::PortTick(ch());
        EXPECT_EQ(ch().em.bnr, 2) << "closed before the time-out";
        services.clock.ms = t0 + 374;
        link::PortTick(ch());
        EXPECT_EQ(ch().em.bnr, 0) << "not closed after the time-out";
        EXPECT_EQ(Logged().size(), before + 1);
    }
}

// Opening the port starts the receiver afresh: nothing from before joins the next unit.
TEST_F(ReceiveTest, ResetReceiverDropsTheOpenUnit) {
    // Six octets of a variable frame are left open and fehl is set nonzero. After the reset, the
    // fixed frame is logged on its own, with none of the old octets in front of it.
    Feed("68 09 09 68 53 01");
    ch().em.fehl = 3;
    link::ResetReceiver(ch());
    EXPECT_EQ(ch().em.bnr, 0);
    EXPECT_FALSE(ch().em.syn);
    EXPECT_EQ(ch().em.fehl, 0);
    Feed("10 49 01 4A 16");
    EXPECT_EQ(LoggedShort(), std::vector<std::string>{"40|10 49 01 4A 16"});
}

// The port hands 600 waiting bytes on as 269 + 269 + 62; frames that straddle the chunk borders
// come out whole.
TEST_F(ReceiveTest, SixHundredBytesThroughThePortArriveInThreeChunks) {
    fakes::FakeSerialPort port;
    std::vector<std::size_t> sizes;
    // Each chunk the port delivers goes straight into EmBytes; its size is recorded to check how
    // the port splits the stream.
    port.onData = [&](std::span<const std::uint8_t> chunk, std::uint16_t err) {
        sizes.push_back(chunk.size());
        link::EmBytes(ch(), chunk, err);
    };
    std::string error;
    ASSERT_TRUE(port.Open(1, {}, error));
    Bytes stream;
    // 120 fixed frames of 5 octets with addresses cycling 1, 2, 3 make 600 octets. The border at
    // 269 = 53 × 5 + 4 splits frame 54 after four octets; the border at 538 = 107 × 5 + 3 splits
    // frame 108 after three.
    for (int i = 0; i < 120; ++i) {
        const Bytes f = Fixed(0x49, static_cast<std::uint8_t>(i % 3 + 1));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    ASSERT_EQ(stream.size(), 600U);
    port.Receive(stream);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{269, 269, 62}));
    const auto r = Logged();
    ASSERT_EQ(r.size(), 120U);
    for (std::size_t i = 0; i < r.size(); ++i) {
        // Unit i must be the frame fed at index i. This holds the order and wholeness of the
        // frames that straddle the chunk borders.
        EXPECT_EQ(r[i].Short(), "40|" + ToHex(Fixed(0x49, static_cast<std::uint8_t>(i % 3 + 1)))) << i;
    }
}

}  // namespace
}  // namespace z102::testing
