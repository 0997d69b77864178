// Frames the engine builds: fixed frames and E5h by role, FCB memory and link-test flags;
// variable frames of send telegrams and lists; length limits; building for display on a copy.

#include <gtest/gtest.h>

#include <cstring>

#include "core/TimeBase.h"
#include "tests/link/TxTestSupport.h"

namespace z102::testing {
namespace {

// Gives the hex of the first lg octets of the telegram; a zero or negative lg passes length 0, so
// a telegram that was never filled gives the hex of no octets.
std::string TeHex(const core::T_Telegramm& te) {
    return ToHex(te.b, te.lg > 0 ? static_cast<std::size_t>(te.lg) : 0);
}

// ---------------------------------------------------------------- fixed frames

struct FixedCase {
    const char* name;
    std::int32_t fkt;
    // Address length in octets: 1 gives one address octet, 2 gives two octets low first (258
    // becomes 02 01), and 0 leaves the address out, so the checksum covers the control field
    // alone.
    int lalg;
    std::uint16_t la;
    // Single-character E5 policy as the cases show: 0 always sends full frames, 1 replaces only
    // the confirm with E5, and 3 replaces both confirm and no-data, unless ACD has to be reported.
    std::int32_t vwe5;
    // Passed straight to KurzTelBilden; an unknown kind such as 11 builds a plain ACK.
    int kind;
    const char* hex;
    // Optional hook that sets pending flags on the channel.
    void (*prepare)(core::T_ComVar&) = nullptr;
};

class FixedFrameTest : public TxFixture, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedFrameTest, BuildsFrameOfKind) {
    const FixedCase c = GetParam();
    // Set before the role and the build, because the address octets are written while the frame is
    // built.
    core::ParAlg.lalg = c.lalg;
    ch().bp.la.a[0] = c.la;
    ch().bp.vwe5 = c.vwe5;
    SetRole(c.fkt);
    // The hook runs after SetRole, so the flags it sets are in place when the frame is built.
    if (c.prepare != nullptr) c.prepare(ch());
    link::KurzTelBilden(ch(), c.kind);
    EXPECT_EQ(port.PopWriteHex(), c.hex);
    // Every fixed frame here, E5 included, must leave the telegram marked good.
    EXPECT_EQ(ch().se.te.stat, core::kStatGood);
}

// A pending class 1 sets ACD (20h) in secondary responses, for example ACK 00h becomes 20h and the
// checksum 01h becomes 21h.
void Class1(core::T_ComVar& c) { c.se.class1 = true; }
// Marks station index 0 as wanting class 1, so the master asks with function 10 (7Ah) in place of
// class 2 (7Bh).
void Abf1(core::T_ComVar& c) { c.se.abf1[0] = true; }
// With the NACK link-test flag a confirm goes out as NACK 01h even where vwe5 3 would have given
// E5.
void Lt0(core::T_ComVar& c) { c.se.lt[link::kLtNack] = true; }

// The checksum is the low octet of the sum of control and address octets: 49h + 01h = 4Ah, and for
// two address octets 49h + 02h + 01h = 4Ch.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FixedFrameTest,
    ::testing::Values(
        FixedCase{"RequestStatus", link::kFktPollingMaster, 1, 1, 0, link::kFixedRequestLinkStatus, "10 49 01 4A 16"},
        FixedCase{"Reset", link::kFktPollingMaster, 1, 1, 0, link::kFixedResetRemoteLink, "10 40 01 41 16"},
        FixedCase{"Class2FirstPoll", link::kFktPollingMaster, 1, 1, 0, link::kFixedRequestClassData, "10 7B 01 7C 16"},
        FixedCase{"Class1AfterAcd", link::kFktPollingMaster, 1, 1, 0, link::kFixedRequestClassData, "10 7A 01 7B 16", Abf1},
        FixedCase{"TestFunction", link::kFktPollingMaster, 1, 1, 0, link::kFixedTestLink, "10 72 01 73 16"},
        FixedCase{"StatusOfLink", link::kFktSecondary, 1, 1, 0, link::kFixedLinkStatus, "10 0B 01 0C 16"},
        FixedCase{"StatusOfLinkAcd", link::kFktSecondary, 1, 1, 0, link::kFixedLinkStatus, "10 2B 01 2C 16", Class1},
        FixedCase{"Ack", link::kFktSecondary, 1, 1, 0, link::kFixedConfirm, "10 00 01 01 16"},
        FixedCase{"AckAcd", link::kFktSecondary, 1, 1, 0, link::kFixedConfirm, "10 20 01 21 16", Class1},
        FixedCase{"AckKind0", link::kFktSecondary, 1, 1, 3, link::kFixedAck, "10 00 01 01 16"},
        FixedCase{"Nack", link::kFktSecondary, 1, 1, 0, link::kFixedNack, "10 01 01 02 16"},
        FixedCase{"AckAsNackByLinkTest", link::kFktSecondary, 1, 1, 3, link::kFixedConfirm, "10 01 01 02 16", Lt0},
        FixedCase{"NoData", link::kFktSecondary, 1, 1, 0, link::kFixedNoData, "10 09 01 0A 16"},
        FixedCase{"NotImplemented", link::kFktSecondary, 1, 1, 0, link::kFixedNotImplemented, "10 0F 01 10 16"},
        FixedCase{"TwoOctetAddress", link::kFktPollingMaster, 2, 258, 0, link::kFixedRequestLinkStatus, "10 49 02 01 4C 16"},
        FixedCase{"NoAddress", link::kFktPollingMaster, 0, 1, 0, link::kFixedRequestLinkStatus, "10 49 49 16"},
        FixedCase{"E5AckVwe5Is1", link::kFktSecondary, 1, 1, 1, link::kFixedConfirm, "E5"},
        FixedCase{"NoDataVwe5Is1", link::kFktSecondary, 1, 1, 1, link::kFixedNoData, "10 09 01 0A 16"},
        FixedCase{"E5AckVwe5Is3", link::kFktSecondary, 1, 1, 3, link::kFixedConfirm, "E5"},
        FixedCase{"E5NoDataVwe5Is3", link::kFktSecondary, 1, 1, 3, link::kFixedNoData, "E5"},
        FixedCase{"NoE5WithClass1Pending", link::kFktSecondary, 1, 1, 3, link::kFixedNoData, "10 29 01 2A 16",
                  Class1},
        FixedCase{"UnknownKindIsAck", link::kFktSecondary, 1, 1, 0, 11, "10 00 01 01 16"}),
    [](const ::testing::TestParamInfo<FixedCase>& i) { return std::string(i.param.name); });

class ControlFieldTest : public TxFixture {};

// Every named control field against its octet as IEC 60870-5-2 defines it: bit 6 PRM, bit 5
// FCB/ACD, bit 4 FCV/DFC, bits 0..3 the function code.
TEST(ControlFieldConstants, AreTheOctetsOfTheStandard) {
    const struct {
        const char* name;
        std::uint8_t value;
        std::uint8_t octet;
    } cases[] = {
        // Responses, PRM = 0.
        {"ACK, function 0", link::kCtrlAck, 0x00},
        {"NACK, function 1", link::kCtrlNack, 0x01},
        {"user data, function 8", link::kCtrlRespondUserData, 0x08},
        {"no data, function 9", link::kCtrlNoData, 0x09},
        {"status of link, function 11", link::kCtrlLinkStatus, 0x0B},
        {"not implemented, function 15", link::kCtrlLinkNotImplemented, 0x0F},
        // Requests, PRM = 1; FCV = 1 where the function counts frames.
        {"reset of remote link, function 0", link::kCtrlResetRemoteLink, 0x40},
        {"test function for link, FCV, function 2", link::kCtrlTestLink, 0x52},
        {"send/confirm, FCV, function 3", link::kCtrlUserDataConfirmed, 0x53},
        {"send/no reply, function 4", link::kCtrlUserDataNoReply, 0x44},
        {"request status of link, function 9", link::kCtrlRequestLinkStatus, 0x49},
        {"request class 1, FCV, function 10", link::kCtrlRequestClass1, 0x5A},
        {"request class 2, FCV, function 11", link::kCtrlRequestClass2, 0x5B},
    };
    // The unary plus promotes the octets to int, so a failure prints numbers and not characters.
    for (const auto& c : cases) EXPECT_EQ(+c.value, +c.octet) << c.name;
    // The control fields of send items by their steuer index.
    EXPECT_EQ(+core::SteuerTab[0], +link::kCtrlUserDataConfirmed);
    EXPECT_EQ(+core::SteuerTab[1], +link::kCtrlUserDataNoReply);
    EXPECT_EQ(+core::SteuerTab[2], +link::kCtrlRespondUserData);
}

// Each station on the list keeps its own FCB, so polling another station does not disturb the
// alternation of the first.
TEST_F(ControlFieldTest, MasterKeepsFcbPerStation) {
    // Three stations with addresses 1, 2 and 3; se.usi picks the list index, so usi 2 addresses
    // station 3.
    ch().bp.la.anz = 3;
    ch().bp.la.a[0] = 1;
    ch().bp.la.a[1] = 2;
    ch().bp.la.a[2] = 3;
    SetRole(link::kFktPollingMaster);
    ch().bp.vwe5 = 0;
    const struct {
        int usi;
        bool abf1;
        const char* hex;
    } steps[] = {
        {0, false, "10 7B 01 7C 16"},  // station 1: FCB 1
        {2, true, "10 7A 03 7D 16"},   // station 3 asks class 1 with its own FCB 1
        {0, false, "10 5B 01 5C 16"},  // station 1: FCB 0
        {2, false, "10 5B 03 5E 16"},  // station 3: FCB 0, class 2 again
        {0, false, "10 7B 01 7C 16"},
    };
    // abf1 is written on every step, so only the second step asks class 1 and station 3 falls back
    // to class 2 on the fourth.
    for (const auto& s : steps) {
        ch().se.usi = s.usi;
        ch().se.abf1[s.usi] = s.abf1;
        link::KurzTelBilden(ch(), link::kFixedRequestClassData);
        // Each exchange is finished before the next frame is built, as the FCB sequence expects.
        FinishTransmission();
        // Trace for station 1: 7Bh carries FCB 20h, then 5Bh without it, then 7Bh again; station 3
        // alternates on its own, 7Ah then 5Bh.
        EXPECT_EQ(port.PopWriteHex(), s.hex);
    }
}

TEST_F(ControlFieldTest, LinkTestFlagsChangeTheControlField) {
    struct Case {
        const char* name;
        std::int32_t fkt;
        link::LinkTestFlag flag;
        int kind;
        const char* first;
        const char* second;
    };
    // Each flag flips one bit: FCV 10h (7Bh to 6Bh, 5Bh to 4Bh), DIR 80h (49h to C9h), PRM 40h
    // (49h to 09h), ACD 20h and DFC 10h forced on responses (0Bh to 1Bh).
    const Case cases[] = {
        // The FCB memory stays, so both polls carry FCB 0.
        {"NoToggle", link::kFktPollingMaster, link::kLtKeepFcb, link::kFixedRequestClassData, "10 5B 01 5C 16", "10 5B 01 5C 16"},
        {"FcvInverted", link::kFktPollingMaster, link::kLtInvertFcv, link::kFixedRequestClassData, "10 6B 01 6C 16", "10 4B 01 4C 16"},
        {"DirInverted", link::kFktPollingMaster, link::kLtInvertDir, link::kFixedRequestLinkStatus, "10 C9 01 CA 16", "10 C9 01 CA 16"},
        // PRM inverted: ACD is decided before the inversion, so the request carries none.
        {"PrmInverted", link::kFktPollingMaster, link::kLtInvertPrm, link::kFixedRequestLinkStatus, "10 09 01 0A 16", "10 09 01 0A 16"},
        {"AcdForced", link::kFktSecondary, link::kLtSetAcd, link::kFixedConfirm, "10 20 01 21 16", "10 20 01 21 16"},
        {"DfcForced", link::kFktSecondary, link::kLtSetDfc, link::kFixedLinkStatus, "10 1B 01 1C 16", "10 1B 01 1C 16"},
        {"DirNoE5", link::kFktSecondary, link::kLtInvertDir, link::kFixedNoData, "10 89 01 8A 16", "10 89 01 8A 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRole(c.fkt);
        // Called first and its result dropped, so the check at the end sees only the two frames of
        // this case.
        Writes();
        // Each case builds the same kind twice to show whether the FCB alternates under the flag.
        ch().se.lt[c.flag] = true;
        link::KurzTelBilden(ch(), c.kind);
        FinishTransmission();
        link::KurzTelBilden(ch(), c.kind);
        FinishTransmission();
        EXPECT_EQ(Writes(), (std::vector<std::string>{c.first, c.second}));
        // Cleared again so the flag does not leak into the next case.
        ch().se.lt[c.flag] = false;
    }
}

// A reset of the remote link clears the FCB memory even on a channel that was given no role.
TEST_F(ControlFieldTest, ResetClearsFcbOfAChannelWithoutRole) {
    ch().se.fcb = core::kBitFcb;
    link::SetFixedFrame(ch(), link::kFixedResetRemoteLink);
    EXPECT_EQ(TeHex(ch().se.te), "10 40 01 41 16");
    EXPECT_EQ(ch().se.fcb, 0);
    // The next request with FCV carries FCB = 1.
    EXPECT_EQ(link::SteuerBilden(ch(), 0x53, false), 0x73);
    EXPECT_EQ(link::SteuerBilden(ch(), 0x53, false), 0x53);
}

// fktorg keeps the control field of the last full fixed frame; an E5 sent in its place does not
// overwrite it.
TEST_F(ControlFieldTest, SingleCharacterLeavesFktorg) {
    SetRole(link::kFktSecondary);
    ch().bp.vwe5 = 3;
    link::SetFixedFrame(ch(), link::kFixedLinkStatus);
    EXPECT_EQ(ch().se.fktorg, 0x0B);
    link::SetFixedFrame(ch(), link::kFixedConfirm);
    EXPECT_EQ(TeHex(ch().se.te), "E5");
    EXPECT_EQ(ch().se.fktorg, 0x0B);
}

// The last argument marks a respond item: a master turns it into send/confirm with FCB (73h), a
// secondary into respond user data 08h, plus ACD 20h when class 1 is pending (28h).
TEST_F(ControlFieldTest, RespondItemsBecomeSendConfirmOnAMaster) {
    SetRole(link::kFktPollingMaster);
    EXPECT_EQ(link::SteuerBilden(ch(), 0x08, true), 0x73);
    SetRole(link::kFktSecondary);
    EXPECT_EQ(link::SteuerBilden(ch(), 0x53, true), 0x08);
    ch().se.class1 = true;
    EXPECT_EQ(link::SteuerBilden(ch(), 0x53, true), 0x28);
}

// Taking ACD back from a finished frame: the checksum moves with the control field, so a frame made
// wrong on purpose stays wrong by as much; anything but a whole variable frame with ACD is kept.
TEST(ClearAcdTest, TakesTheBitOutOfTheControlFieldAndTheChecksum) {
    // Trace for the good case: 28h + 01h + 05h = 2Eh, and with ACD taken out 08h + 01h + 05h =
    // 0Eh; the wrong checksum 30h drops by the same 20h to 10h.
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    // The fixed frame 10 2B keeps its ACD bit, yet HasAcd still reports false for it, so HasAcd
    // looks only at variable frames.
    for (const Case& c : {
             Case{"GoodChecksum", "68 03 03 68 28 01 05 2E 16", "68 03 03 68 08 01 05 0E 16"},
             Case{"WrongChecksumStaysAsWrong", "68 03 03 68 28 01 05 30 16", "68 03 03 68 08 01 05 10 16"},
             Case{"NoAcd", "68 03 03 68 08 01 05 0E 16", "68 03 03 68 08 01 05 0E 16"},
             Case{"FixedFrame", "10 2B 01 2C 16", "10 2B 01 2C 16"},
             Case{"Cut", "68 03 03 68 28", "68 03 03 68 28"},
         }) {
        SCOPED_TRACE(c.name);
        // The bytes are copied into a zeroed telegram and lg set to their count, so the five-octet
        // cut frame is seen as exactly five octets.
        const Bytes b = FromHex(c.before);
        core::T_Telegramm te{};
        std::memcpy(te.b, b.data(), b.size());
        te.lg = static_cast<std::int16_t>(b.size());
        link::ClearAcd(te);
        EXPECT_EQ(TeHex(te), c.after);
        EXPECT_FALSE(link::HasAcd(te));
    }
}

// ---------------------------------------------------------------- variable frames

class VariableFrameTest : public TxFixture {
protected:
    // Send telegrams are numbered from 1, so Tel(1) is the first entry of the global table.
    core::T_SeTe& Tel(int n = 1) { return core::SeTeTab.t[n - 1]; }
    // 1 December 2026 (a Tuesday) 14:09:00.000.
    static core::T_SeZeit Zeit() {
        core::T_SeZeit z{};
        z.datum = core::EncodeDateTime(2026, 12, 1, 0, 0, 0, 0);
        // zeit is built on the zero day of TDateTime, so it carries only the time of day, while
        // datum carries only the date.
        z.zeit = core::EncodeDateTime(1899, 12, 30, 14, 9, 0, 0);
        return z;
    }
};

TEST_F(VariableFrameTest, IntegratedTotalWithSignatureAndTimeTag) {
    // Option 0 sends the stored value and sequence number unchanged, in contrast to the totals
    // test below.
    core::Setup.options[core::kOptTotalsReload] = 0;
    auto& t = Tel(2);
    // Fields in order: object address, value, active, type identification, cause, qualifier; the
    // value goes out low octet first (01 02 03 04) and the qualifier A0h is combined with qwert 7
    // into A7h.
    t.k.el = {0x21, 0x04030201, 1, 2, 3, 0xA0};
    t.k.ca = 0x0605;
    t.k.radr = 0x0B;
    t.k.la = 1;
    t.k.struk = 1;
    t.k.qwert = 7;
    t.k.zeit1 = Zeit();
    ASSERT_TRUE(link::TelBildenSe(ch(), t));
    const auto& te = ch().se.te;
    // 26 octets = 4 header octets + 20 user octets (14h, from C through time tag a) + checksum +
    // end character.
    ASSERT_EQ(te.lg, 26);
    // C = 53h with FCB 1 on a channel without role; time a: minute 9, hour 14, day 1 + Tuesday (2 shl 5),
    // month 12, year 26. The signature octet (position 18) sums TI, CA, RADR, the object before its
    // signature and time tag a: (02 + 05 + 06 + 0B) + (21 + 01 + 02 + 03 + 04 + A7)
    // + (09 + 0E + 41 + 0C + 1A) = 24 + 210 + 126 = 360 = 256 + 104 -> 68.
    const std::string hex = TeHex(te);
    // Each octet takes three characters in the hex string, so 3 * 18 covers exactly the first 18
    // octets.
    EXPECT_EQ(hex.substr(0, 3 * 18), "68 14 14 68 73 01 02 01 03 05 06 0B 21 01 02 03 04 A7 ");
    EXPECT_EQ(hex.substr(3 * 18, 3), "68 ");
    EXPECT_EQ(hex.substr(3 * 19, 3 * 5), "09 0E 41 0C 1A ");
    std::uint8_t cs = 0;
    // The checksum is the sum of octets 4 to 23, C field through the last user octet, kept to 8
    // bits by the uint8_t wrap.
    for (int i = 4; i < 24; ++i) cs = static_cast<std::uint8_t>(cs + te.b[i]);
    EXPECT_EQ(te.b[24], cs);
    EXPECT_EQ(te.b[25], 0x16);
}

TEST_F(VariableFrameTest, TimeTagFlagsAndTimeB) {
    auto& t = Tel(1);
    // Object address 5, value 1, type 1, cause 3, qualifier 2; with the 1 of the value, SIQ
    // becomes 02h or 01h = 03h.
    t.k.el = {5, 1, 1, 1, 3, 0x02};
    t.k.zeit1 = Zeit();
    t.k.zeit1.iv = 1;
    t.k.zeit1.su = 1;
    t.k.zeit1.tis = 1;
    t.k.zeit1.eti = 2;
    t.k.zeit1.pti = 1;
    ASSERT_TRUE(link::TelBildenSe(ch(), t));
    const auto& te = ch().se.te;
    // TI 1: IOA, SIQ = quali and FEh or wert and 1, 7 octets of time b.
    EXPECT_EQ(TeHex(te).substr(3 * 12, 3 * 9), "05 03 00 00 C9 8E 41 6C 1A ");
}

TEST_F(VariableFrameTest, ZeroDateOrTimeTakeTodayOrNow) {
    // The fake clock says Monday 14 December 2026, 09:30:00.000.
    const core::TDateTime tenFive = core::EncodeDateTime(1899, 12, 30, 10, 5, 0, 0);
    const core::TDateTime thirdOfMay = core::EncodeDateTime(2025, 5, 3, 0, 0, 0, 0);  // a Saturday
    const struct {
        const char* name;
        core::TDateTime datum;
        core::TDateTime zeit;
        int typ;
        const char* hex;
    } cases[] = {
        {"Now", 0, 0, 2, "1E 09 2E 0C 1A"},  // day 14 + Monday (1 shl 5)
        {"NowTimeB", 0, 0, 1, "00 00 1E 09 2E 0C 1A"},
        {"TodayAtTime", 0, tenFive, 2, "05 0A 2E 0C 1A"},
        {"DateAtTimeNow", thirdOfMay, 0, 2, "1E 09 C3 05 19"},  // day 3 + Saturday (6 shl 5)
        {"Both", thirdOfMay, tenFive, 2, "05 0A C3 05 19"},
    };
    for (const auto& c : cases) {
        core::T_SeZeit z{};
        z.datum = c.datum;
        z.zeit = c.zeit;
        std::uint8_t b[7] = {};
        // n is the number of octets written, 5 for time a and 7 for time b, so the 7-octet buffer
        // takes either.
        const int n = link::ZeitKod(z, b, c.typ);
        EXPECT_EQ(ToHex(b, static_cast<std::size_t>(n)), c.hex) << c.name;
    }
}

TEST_F(VariableFrameTest, TotalsOptionAdvancesValueAndSequence) {
    // With this option the build advances the stored record itself.
    core::Setup.options[core::kOptTotalsReload] = 1;
    auto& t = Tel(2);
    t.k.el = {1, 100, 1, 2, 3, 0};
    t.k.qwert = 31;
    ASSERT_TRUE(link::TelBildenSe(ch(), t));
    EXPECT_EQ(t.k.el.wert, 115U);
    EXPECT_EQ(t.k.qwert, 0U) << "31 wraps to 0";
    // Octet 13 is the first value octet, right after the object address at 12, so the advanced
    // value 115 is what is sent.
    EXPECT_EQ(ch().se.te.b[13], 115);
}

TEST_F(VariableFrameTest, RawKinds) {
    auto& t = Tel(3);
    const struct {
        std::uint8_t typ;
        std::vector<std::uint8_t> roh;
        const char* hex;
        std::uint8_t stat;
    } cases[] = {
        {131, {0x10, 0x49, 0x01, 0x4A, 0x16}, "10 49 01 4A 16", core::kStatRaw},
        {132, {0xAA, 0xBB}, "AA BB", core::kStatRaw},
        {129, {0x5B, 0x07}, "10 5B 07 62 16", core::kStatGood},
        {130, {0x53, 0x01, 0x64}, "68 03 03 68 53 01 64 B8 16", core::kStatGood},
    };
    for (const auto& c : cases) {
        t.k.el.typ = c.typ;
        // rohanz is the number of roh octets the build takes.
        t.rohanz = static_cast<std::int32_t>(c.roh.size());
        std::memcpy(t.roh, c.roh.data(), c.roh.size());
        ASSERT_TRUE(link::TelBildenSe(ch(), t)) << int(c.typ);
        EXPECT_EQ(TeHex(ch().se.te), c.hex) << int(c.typ);
        if (c.typ != 130) {
            EXPECT_EQ(ch().se.te.stat, c.stat) << int(c.typ);
        }
    }
}

TEST_F(VariableFrameTest, FramesNeverPassTheRecord) {
    auto& t = Tel(4);
    const struct {
        const char* name;
        int lalg;
        std::uint8_t typ;
        int rohanz;
        bool built;
        int lg;
    } cases[] = {
        {"Raw131Full", 2, 131, 264, true, 264},
        {"Raw131Oversized", 1, 131, 400, true, 264},
        {"Raw129Full", 1, 129, 264, true, 267},
        {"Raw130L255", 1, 130, 255, true, 261},
        {"Raw130L256", 1, 130, 256, false, 0},
        {"Raw128Fits", 1, 128, 249, true, 257},
        {"Raw128L255", 2, 128, 252, true, 261},
        {"Raw128L256", 2, 128, 253, false, 0},
        {"Raw128TwoOctetAddress", 2, 128, 264, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::ParAlg.lalg = c.lalg;
        // Called after each change of lalg, before the frame is built.
        Reinit();
        t.k.el.typ = c.typ;
        t.k.kanal = 2;
        t.rohanz = c.rohanz;
        // Every roh octet is set to 11h, so the whole buffer holds known data whatever count is
        // taken.
        std::memset(t.roh, 0x11, sizeof t.roh);
        EXPECT_EQ(link::TelBildenSe(ch(), t), c.built);
        EXPECT_EQ(ch().se.te.lg, c.lg);
        // For a variable frame the length octet is always lg minus the six framing octets, so lg
        // 261 means L = 255.
        if (c.built && ch().se.te.b[0] == 0x68) {
            EXPECT_LE(ch().se.te.lg, 261);
            EXPECT_EQ(ch().se.te.b[1], c.lg - 6);
        }
    }
}

TEST_F(VariableFrameTest, RefusedTelegramIsNotSentAndStops) {
    auto& t = Tel(5);
    t.k.el.typ = 130;
    // 260 user octets would need L above 255, so the build refuses the telegram.
    t.rohanz = 260;
    t.k.kanal = 2;
    t.k.zustand = core::kZustDue;
    link::LinkZyklus(ch());
    EXPECT_TRUE(port.writes.empty());
    // The refused telegram leaves the due state for idle, so the cycle does not try it again.
    EXPECT_EQ(t.k.zustand, core::kZustIdle);
}

TEST_F(VariableFrameTest, DisplayBuildChangesNoLiveState) {
    SetRole(link::kFktPollingMaster);
    auto& t = Tel(9);
    t.k.el = {1, 0, 1, 104, 6, 0};
    core::Setup.options[core::kOptTotalsReload] = 1;
    const auto fcb = ch().se.usfcb;
    const auto fktorg = ch().se.fktorg;
    // TelegramPreview builds a copy for display: two previews match, carry FCB 1 in 73h, leave
    // usfcb and fktorg alone and write nothing to the port.
    const core::T_Telegramm a = link::TelegramPreview(ch(), t);
    const core::T_Telegramm b = link::TelegramPreview(ch(), t);
    EXPECT_EQ(TeHex(a), TeHex(b)) << "the same FCB every time";
    EXPECT_EQ(a.b[4], 0x73);
    EXPECT_EQ(ch().se.usfcb, fcb);
    EXPECT_EQ(ch().se.fktorg, fktorg);
    EXPECT_TRUE(port.writes.empty());
    // The live build toggles the FCB memory.
    ASSERT_TRUE(link::TelBildenSe(ch(), t));
    // Only TelBildenSe advances the FCB memory, which shows that the preview did not.
    EXPECT_NE(ch().se.usfcb, fcb);
}

TEST_F(VariableFrameTest, FrameListSendsLinesCyclically) {
    auto& t = Tel(6);
    t.k.el.typ = 133;
    // Tel(6) takes its lines from index 5, and the first field of each line shows up as the TI
    // octet of the frame.
    core::SeTeFrameLines[5] = {{100, 1, 5, 1, 0, 0}, {101, 1, 5, 1, 0, 0}, {102, 1, 5, 1, 0, 0}};
    std::vector<int> tis;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(link::TelBildenSe(ch(), t));
        tis.push_back(ch().se.te.b[core::AllgVar.TypI]);
    }
    // Each build takes the next line, and after the last it wraps to the first.
    EXPECT_EQ(tis, (std::vector<int>{100, 101, 102, 100}));
    core::SeTeFrameLines[5].clear();
    ASSERT_TRUE(link::TelBildenSe(ch(), t));
    EXPECT_EQ(ch().se.te.b[core::AllgVar.TypI], 0x20) << "no lines: the single octet 20h";
    // With no lines the frame carries the single octet 20h, and the item counts one object.
    EXPECT_EQ(t.k.anzahl, 1);
}

// ---------------------------------------------------------------- lists

class ListFrameTest : public TxFixture {
protected:
    core::T_SeLi& List(int n = 1) { return core::SeLiTab.l[n - 1]; }
    // Rows 1..count active, TI typ, cause 3, object address = row.
    void Fill(core::T_SeLi& l, int count, std::uint8_t typ) {
        // Fields as in send telegrams: address = row, value 0, active 1, given type, cause 3,
        // qualifier 0.
        for (int i = 0; i < count; ++i) l.el[i] = {static_cast<std::uint32_t>(i + 1), 0, 1, typ, 3, 0};
        // Counts the rows after they are filled, so the list state matches the rows.
        core::ListeZaehlen(l);
        l.k.kanal = 2;
    }
    // The octet after the TI is the VSQ, which holds the number of objects packed.
    static int Vsq(const core::T_Telegramm& te) { return te.b[core::AllgVar.TypI + 1]; }
    static int FirstIoa(const core::T_Telegramm& te) { return te.b[core::AllgVar.OaI]; }
};

TEST_F(ListFrameTest, PacksActiveRowsOfOneTypeAndCause) {
    auto& l = List();
    Fill(l, 10, 2);
    // ZeileHolen finds the next active row to send and returns false when there is none.
    ASSERT_TRUE(link::ZeileHolen(l));
    EXPECT_EQ(link::ObjAnzahl(ch(), l), 10);
    l.el[4].urs = 5;
    // Rows are packed only while the type and cause stay the same, so changing row 5 ends the
    // object at 4 rows.
    EXPECT_EQ(link::ObjAnzahl(ch(), l), 4) << "stops before the row of another cause";
    l.el[4].urs = 3;
    // bp.tlg limits: OaI + 2 + n * (6 + signature) <= tlg.
    ch().bp.tlg = core::AllgVar.OaI + 2 + 3 * 7;
    // With this tlg exactly three objects of 7 octets fit; a fourth would need 7 more.
    EXPECT_EQ(link::ObjAnzahl(ch(), l), 3);
}

TEST_F(ListFrameTest, LongListsAreCutToLength255) {
    auto& l = List();
    Fill(l, 200, 2);
    // tlg is set too large to matter, so only the limit of L = 255 cuts the frame.
    ch().bp.tlg = 100000;
    ASSERT_TRUE(link::ZeileHolen(l));
    const int n = link::ObjAnzahl(ch(), l);
    link::LiTelBilden(ch(), l);
    const auto& te = ch().se.te;
    EXPECT_LE(te.lg, 261);
    EXPECT_EQ(te.b[1], te.lg - 6);
    EXPECT_EQ(Vsq(te), n);
    // Each object of type 2 takes 7 octets, the frame ends with one shared 5-octet time tag and 2
    // framing octets.
    EXPECT_EQ(te.lg, core::AllgVar.OaI + n * 7 + 5 + 2) << "objects with signatures, one time tag";
}

TEST_F(ListFrameTest, SinglePointRowsCarryTheirOwnTimeTags) {
    auto& l = List();
    Fill(l, 3, 1);
    l.el[1].quali = 1;  // SPQ above the SPI bit
    l.el[1].wert = 1;
    ASSERT_TRUE(link::ZeileHolen(l));
    link::LiTelBilden(ch(), l);
    const auto& te = ch().se.te;
    EXPECT_EQ(Vsq(te), 3);
    // Type 1 rows take 9 octets each, address, SIQ and 7 octets of time b, with no shared time tag
    // after them.
    EXPECT_EQ(te.lg, core::AllgVar.OaI + 3 * 9 + 2);
    // The SIQ of the second row: value 1 in bit 0 and qualifier 1 one bit above give 03h.
    EXPECT_EQ(te.b[core::AllgVar.OaI + 9 + 1], 0x03);
}

TEST_F(ListFrameTest, TimeRangeRowsEndPastMidnight) {
    auto& l = List();
    Fill(l, 1, 120);
    l.el[0].wert = 60;  // range length in minutes
    l.el[0].quali = 7;  // last address of the range
    l.k.zeit1.datum = core::EncodeDateTime(2026, 12, 1, 0, 0, 0, 0);
    l.k.zeit1.zeit = core::EncodeDateTime(1899, 12, 30, 23, 30, 0, 0);
    ASSERT_TRUE(link::ZeileHolen(l));
    link::LiTelBilden(ch(), l);
    const auto& te = ch().se.te;
    // Two address octets, a 5-octet start time, a 5-octet end time and the 2 framing octets.
    ASSERT_EQ(te.lg, core::AllgVar.OaI + 2 + 5 + 5 + 2);
    // first address 1, last address 7; from Tuesday 1 Dec 23:30 to Wednesday 2 Dec 00:30.
    EXPECT_EQ(ToHex(te.b + core::AllgVar.OaI, 12), "01 07 1E 17 41 0C 1A 1E 00 62 0C 1A");
}

TEST_F(ListFrameTest, RowWalkIsBoundedByLetzte) {
    auto& l = List();
    Fill(l, 5, 2);
    for (auto& e : l.el) e.aktiv = 0;  // rows switched off after counting
    l.letzte = 5;
    l.aktanz = 3;
    l.sendidx = 4;
    // No row is active, so the walk finds nothing even though aktanz still counts 3.
    EXPECT_FALSE(link::ZeileHolen(l));
    l.letzte = 99999;  // damaged count
    l.sendidx = -7;
    // The walk must end even with a count beyond the table and a negative index, and it leaves
    // sendidx within 1..kSeLiRows.
    EXPECT_FALSE(link::ZeileHolen(l));
    EXPECT_GE(l.sendidx, 1);
    EXPECT_LE(l.sendidx, core::kSeLiRows);
    l.letzte = 0;
    // With letzte 0 there is no row to walk at all.
    EXPECT_FALSE(link::ZeileHolen(l));
}

}  // namespace
}  // namespace z102::testing
