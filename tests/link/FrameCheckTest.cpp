// The check of a received unit: FT1.2 format, control field against the channel's role, ASDU and
// signatures; each case one unit fed to channel 1 and the result code it is logged with.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Records.h"
#include "link/FrameCheck.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

// ASDU header with one link-address octet and the default two-octet common address:
// C A TI VSQ COT CA-low CA-high RADR.
Bytes Asdu(std::uint8_t c, std::uint8_t ti, std::uint8_t vsq, std::uint8_t cot) { return {c, 0x01, ti, vsq, cot, 0x01, 0x00, 0x00}; }

// A request for integrated totals of a period (TI 100, no parameter block): send/confirm, FCV set.
Bytes Request100(std::uint8_t cot = 5, std::uint8_t vsq = 1) { return Variable(Asdu(0x53, 100, vsq, cot)); }

// Integrated totals (TI 2) as a user-data response without signature octets: n objects of
// address, 4 value octets and sequence octet, then time tag a.
Bytes Totals(int n, std::uint8_t c = 0x08) {
    Bytes d = Asdu(c, 2, static_cast<std::uint8_t>(n), 3);
    for (int k = 0; k < n; ++k) {
        const Bytes obj = {static_cast<std::uint8_t>(k + 1), 0x10, 0x27, 0x00, 0x00, static_cast<std::uint8_t>(k)};
        d.insert(d.end(), obj.begin(), obj.end());
    }
    const Bytes time = {0x1E, 0x0E, 0x0F, 0x0C, 0x1A};
    d.insert(d.end(), time.begin(), time.end());
    return Variable(d);
}

// Three integrated totals (TI 2, cause 3) with signatures on, octet by octet: C 08, A 01, TI 02,
// VSQ 03, COT 03, CA 01 00, RADR 00; object k = 1..3: IOA k, value 10 27 00 00, sequence k - 1,
// signature; time tag a 1E 0E 0F 0C 1A; checksum; 16.
// The signature of object k is the sum modulo 256 of TI, both CA octets, RADR, the octets of the
// object before its signature and the five octets of time tag a (VSQ and COT are left out):
//   TI + CA + RADR = 02 + 01 + 00 + 00 = 3
//   time tag a     = 1E + 0E + 0F + 0C + 1A = 30 + 14 + 15 + 12 + 26 = 97
//   object k       = k + 10 + 27 + 00 + 00 + (k - 1) = 2k + 54
//   k = 1: 3 + 56 + 97 = 156 = 9C;  k = 2: 3 + 58 + 97 = 158 = 9E;  k = 3: 3 + 60 + 97 = 160 = A0
// L = 8 header octets + 3 x 7 + 5 = 34 = 22h. Checksum, C to the last time octet:
//   08 + 01 + 02 + 03 + 03 + 01 + 00 + 00 = 18; objects (56 + 156) + (58 + 158) + (60 + 160) = 648;
//   time tag 97; 18 + 648 + 97 = 763 = 2 x 256 + 251 -> FB
constexpr const char* kTotalsSigned =
    "68 22 22 68 08 01 02 03 03 01 00 00 "
    "01 10 27 00 00 00 9C 02 10 27 00 00 01 9E 03 10 27 00 00 02 A0 "
    "1E 0E 0F 0C 1A FB 16";
// The same with the first signature one too high (9D) and the checksum one higher with it (FC).
constexpr const char* kTotalsFirstSignatureWrong =
    "68 22 22 68 08 01 02 03 03 01 00 00 "
    "01 10 27 00 00 00 9D 02 10 27 00 00 01 9E 03 10 27 00 00 02 A0 "
    "1E 0E 0F 0C 1A FC 16";

Bytes With(Bytes f, std::size_t i, std::uint8_t v) {
    f.at(i) = v;
    return f;
}

// Each case's frame, made when its test runs.
using Make = std::function<Bytes()>;
Make H(const char* hex) {
    return [hex] { return FromHex(hex); };
}

struct CheckCase {
    const char* name;
    std::int32_t fkt;
    std::int32_t vwe5;
    Make frame;
    bool timeOut;  // the unit is closed by the character time-out
    std::uint8_t stat;
};

std::vector<CheckCase> CheckCases() {
    const auto good100 = [] { return Request100(); };
    return {
        // frame format
        {"FixedFrameGood", 0, 3, H("10 49 01 4A 16"), false, 40},
        {"FixedFrameChecksumWrong", 0, 3, H("10 49 01 4B 16"), false, 9},
        {"FixedFrameEndCharacterWrong", 0, 3, H("10 49 01 4A 17"), false, 10},
        {"FixedFrameCutShort", 0, 3, H("10 49 01 4A"), true, 8},
        {"NoStartCharacter", 0, 3, H("01 02 03"), true, 5},
        {"E5NotAllowed", 0, 0, H("E5"), false, 12},
        {"E5AllowedAsAcknowledgement", 0, 1, H("E5"), false, 40},
        {"E5OnAFunction3Channel", 3, 0, H("E5"), false, 40},
        {"A2OnAFunction3Channel", 3, 0, H("A2"), false, 40},
        {"VariableLDiffersFromLPrime", 0, 3, H("68 09 08 68"), false, 7},
        {"VariableFourthOctetNot68", 0, 3, H("68 09 09 67"), false, 6},
        {"VariableLTooSmall", 0, 3, H("68 05 05 68"), false, 8},
        {"VariableFrameCutShort", 0, 3, [=] { const Bytes f = good100(); return Bytes(f.begin(), f.end() - 3); }, true, 8},
        {"VariableEndCharacterWrong", 0, 3, [=] { const Bytes f = good100(); return With(f, f.size() - 1, 0x17); }, false, 10},
        {"VariableChecksumWrong", 0, 3, [=] { const Bytes f = good100(); return With(f, f.size() - 2, 0x00); }, false, 9},
        // control field
        {"Function3SkipsTheControlFieldCheck", 3, 3, H("10 45 01 46 16"), false, 40},
        {"FunctionCodeNotAllowed", 0, 3, H("10 45 01 46 16"), false, 17},
        {"FcvSetWhereTheFunctionForbidsIt", 0, 3, H("10 59 01 5A 16"), false, 16},
        {"FcvClearWhereTheFunctionNeedsIt", 0, 3, H("10 4B 01 4C 16"), false, 16},
        {"BroadcastRequestStatusOfLink", 0, 3, H("10 49 FF 48 16"), false, 16},
        {"AccessDemandNotToTheBroadcastAddress", 0, 3, H("10 48 01 49 16"), false, 29},
        {"AccessDemandToTheBroadcastAddress", 0, 3, H("10 48 FF 47 16"), false, 40},
        {"UserDataInAFixedFrameAtASecondary", 2, 3, H("10 53 01 54 16"), false, 22},
        {"RequestStatusInAVariableFrame", 0, 3, [] { return Variable(Asdu(0x49, 100, 1, 5)); }, false, 22},
        {"RequestAtAPollingMaster", 1, 3, H("10 49 01 4A 16"), false, 20},
        {"ResponseAtASecondary", 2, 3, H("10 0B 01 0C 16"), false, 21},
        {"ResponseFromTheBroadcastAddress", 0, 3, H("10 0B FF 0A 16"), false, 29},
        {"UserDataResponseInAFixedFrame", 0, 3, H("10 08 01 09 16"), false, 22},
        {"ResponseWithDfc", 0, 3, H("10 19 01 1A 16"), false, 19},
        {"ResponseWithDfcAndWrongKindIsReportedAsDfc", 0, 3, H("10 18 01 19 16"), false, 19},
        // ASDU
        {"RequestGood", 0, 3, good100, false, 40},
        {"AsduTooShort", 0, 3, [] { return Variable({0x53, 0x01, 100, 1, 5, 0x01}); }, false, 26},
        {"TypeNotSupported", 0, 3, [] { return Variable(Asdu(0x53, 99, 1, 5)); }, false, 42},
        {"SequenceBitSet", 0, 3, [] { return Request100(5, 0x81); }, false, 25},
        {"SeveralObjectsForATypeWithOne", 0, 3, [] { return Request100(5, 2); }, false, 25},
        {"AsduLongerThanItsObjects", 0, 3, [] {
             Bytes d = Asdu(0x53, 100, 1, 5);
             d.push_back(0);
             return Variable(d);
         }, false, 26},
        {"CauseNotAllowedForTheType", 0, 3, [] { return Request100(3); }, false, 27},
        {"ThreeTotalsWithSignatures", 0, 3, H(kTotalsSigned), false, 40},
        {"TotalsWithoutObjects", 0, 3, [] { return Variable(Asdu(0x08, 2, 0, 3)); }, false, 25},
        {"SignatureWrong", 0, 3, H(kTotalsFirstSignatureWrong), false, 28},
        {"TotalsWithoutTheirSignatureOctets", 0, 3, [] { return Totals(3); }, false, 26},
        {"TotalsAreNotCheckedOnAFunction3Channel", 3, 3, [] { return Totals(3); }, false, 40},
    };
}

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class FrameCheck : public LinkFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(FrameCheck, ResultCode) {
    const CheckCase& c = GetParam();
    ch().bp.fkt = c.fkt;
    ch().bp.vwe5 = c.vwe5;
    Init();
    const Bytes frame = c.frame();
    Feed(frame);
    if (c.timeOut) TimeOut();
    const auto r = Logged();
    ASSERT_EQ(r.size(), 1U);
    EXPECT_EQ(+r[0].stat, +c.stat);
    EXPECT_EQ(r[0].Hex(), ToHex(frame));
    // The log counts every code below 40 as an error, except 19 (data flow control).
    EXPECT_EQ(core::TelZaehler[1][0], 1U);
    EXPECT_EQ(core::TelZaehler[1][1], c.stat < 40 && c.stat != 19 ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Link, FrameCheck, ::testing::ValuesIn(CheckCases()),
                         [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

class FrameCheckTest : public LinkFixture {};

// A cause the type does not allow is accepted (47) when the cause octet has colours of its own and
// the cause is not a standard one; a standard cause stays an error (27) whatever its colours.
TEST_F(FrameCheckTest, CauseWithOwnColours) {
    const struct {
        std::uint8_t cot;
        bool colours;
        std::uint8_t stat;
    } cases[] = {
        {0x2C, false, 27}, {0x2C, true, 47}, {0x03, true, 27},
        {0x6C, false, 27},  // the colours belong to the whole octet: 2Ch has them, 6Ch (P/N set) not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(+c.cot);
        core::Setup.pfu.frb[c.cot] = c.colours ? core::T_FarbIndex{3, 14} : core::T_FarbIndex{0, 0};
        Feed(Variable(Asdu(0x44, 100, 1, c.cot)));  // send/no reply: no FCB to toggle
        EXPECT_EQ(+Logged().back().stat, +c.stat);
    }
}

// The header is decoded into the record: control field, link address, TI, VSQ, COT, CA.
TEST_F(FrameCheckTest, HeaderFieldsOfALoggedFrame) {
    Feed(Variable(Asdu(0x44, 100, 1, 6)));
    Feed("10 7B 01 7C 16");
    const auto r = Logged();
    ASSERT_EQ(r.size(), 2U);
    EXPECT_EQ(r[0].lc, 0x44);
    EXPECT_EQ(r[0].la, 1);
    EXPECT_EQ(r[0].typ, 100);
    EXPECT_EQ(r[0].ca, 1);
    EXPECT_EQ(r[1].lc, 0x7B);
    EXPECT_EQ(r[1].la, 1);
    EXPECT_EQ(r[1].typ, 0) << "a fixed frame has no ASDU";
}

// With two link-address octets the address is read low octet first and the ASDU moves by one.
TEST_F(FrameCheckTest, TwoLinkAddressOctets) {
    core::ParAlg.lalg = 2;
    Init();
    Feed("10 49 34 12 8F 16");
    Feed(Variable({0x53, 0x01, 0x02, 100, 1, 5, 0x01, 0x00, 0x00}));
    const auto r = Logged();
    ASSERT_EQ(r.size(), 2U);
    EXPECT_EQ(r[0].Short(), "40|10 49 34 12 8F 16");
    EXPECT_EQ(r[0].la, 0x1234);
    EXPECT_EQ(+r[1].stat, 40);
    EXPECT_EQ(r[1].la, 0x0201);
    EXPECT_EQ(r[1].typ, 100);
}

// A channel without link role keeps the FCB per link address: the first frame from an address is
// taken whatever its FCB, then the FCB must toggle; a reset makes the next FCB 1; with 15
// addresses known a 16th is not checked at all.
TEST_F(FrameCheckTest, FcbMemoryPerAddressWithoutLinkRole) {
    const auto cls2 = [](std::uint8_t a, bool fcb) { return Fixed(fcb ? 0x7B : 0x5B, a); };
    const struct {
        Bytes frame;
        std::uint8_t stat;
    } steps[] = {
        {cls2(5, false), 40}, {cls2(5, true), 40}, {cls2(5, true), 14}, {cls2(5, false), 40},
        {cls2(6, false), 40},  // another address has its own memory
        {Fixed(0x40, 5), 40},  {cls2(5, false), 14}, {cls2(5, true), 40},
    };
    for (const auto& s : steps) Feed(s.frame);
    auto r = Logged();
    ASSERT_EQ(r.size(), std::size(steps));
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(+r[i].stat, +steps[i].stat) << i;

    for (std::uint8_t a = 10; a < 23; ++a) Feed(cls2(a, true));  // fills the other 13 slots
    Feed(cls2(30, true));
    Feed(cls2(30, true));  // no slot left: not checked, so no repetition is seen
    r = Logged();
    EXPECT_EQ(+r[r.size() - 2].stat, 40);
    EXPECT_EQ(+r.back().stat, 40);
}

TEST_F(FrameCheckTest, FcbMemoryWithoutLinkAddress) {
    core::ParAlg.lalg = 0;
    Init();
    const char* frames[] = {"10 7B 7B 16", "10 7B 7B 16", "10 40 40 16", "10 5B 5B 16", "10 7B 7B 16", "10 5B 5B 16"};
    for (const char* f : frames) Feed(f);
    std::vector<int> stats;
    for (const auto& r : Logged()) stats.push_back(r.stat);
    EXPECT_EQ(stats, (std::vector<int>{40, 14, 40, 14, 40, 40}));
}

// A missing or shorter text of allowed function codes leaves the higher codes not allowed.
TEST_F(FrameCheckTest, ShortFunctionCodeTextAllowsNothingBeyondIt) {
    SetText(67, "2201200022");
    Feed("10 49 01 4A 16");
    Feed("10 5B 01 5C 16");
    SetText(67, "");
    Feed("10 49 01 4A 16");
    std::vector<int> stats;
    for (const auto& r : Logged()) stats.push_back(r.stat);
    EXPECT_EQ(stats, (std::vector<int>{40, 17, 17}));
}

}  // namespace
}  // namespace z102::testing
