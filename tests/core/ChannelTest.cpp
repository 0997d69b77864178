// Tests of channel records: timing from the baud rate, baud indexes and the start state.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/Records.h"

namespace z102::core {
namespace {

// Grows the text list when needed so a text can be placed at index n; entries passed over stay
// empty. n must not be negative.
void SetText(int n, std::string s) {
    auto& list = AllgVar.TxtList;
    if (list.size() <= static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n) + 1);
    list[static_cast<std::size_t>(n)] = std::move(s);
}

// Baud rates as program texts 657 + index; index 8 is the default.
const std::vector<std::string> kBaudTexts = {"50", "110", "300", "600", "1200", "2400", "4800", "7200", "9600",
                                             "19200", "38400", "57600", "115200"};

class ChannelTest : public ::testing::Test {
protected:
    // Each test starts from the records Z2DatInit sets, with 1300 empty texts and the thirteen
    // baud rates at texts 657 to 669, and with channel one at 9600 baud. TearDown calls Z2DatInit
    // again, so global records a test changed do not reach the next test.
    void SetUp() override {
        Z2DatInit();
        AllgVar.TxtList.assign(1300, std::string{});
        for (std::size_t i = 0; i < kBaudTexts.size(); ++i) SetText(657 + static_cast<int>(i), kBaudTexts[i]);
        ch().bp.baud = 9600;
    }
    void TearDown() override { Z2DatInit(); }
    // Every test works on channel one's global record through this reference, so ComInit and the
    // expectations see the same object.
    static T_ComVar& ch() { return ComVar1; }
};

// ---------------------------------------------------------------- timing from the baud rate

struct TimingCase {
    // The name labels the instance through PrintTo and the name generator. baud and fkt go into
    // the channel's parameters; the last three are what ComInit must derive from them.
    const char* name;
    std::int32_t baud;
    std::int32_t fkt;
    std::uint32_t tout;     // em.TOut
    std::uint16_t emTlg;
    std::int32_t pzt;       // se.pzt
};

// Lets gtest print just the case name for a failing instance instead of the struct's bytes.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class ChannelTimingTest : public ChannelTest, public ::testing::WithParamInterface<TimingCase> {};

// qzt 400 and tlg 250 are fixed so that only the text-line role (fkt 4) shows them, as TOut 400
// and em.tlg 250. Every other role keeps em.tlg at 16 and takes TOut from the baud rate.
TEST_P(ChannelTimingTest, CharacterTimeoutAndSendPause) {
    const auto& c = GetParam();
    ch().bp.baud = c.baud;
    ch().bp.fkt = c.fkt;
    ch().bp.qzt = 400;
    ch().bp.tlg = 250;
    ComInit(ch());
    EXPECT_EQ(ch().em.TOut, c.tout);
    EXPECT_EQ(ch().em.tlg, c.emTlg);
    EXPECT_EQ(ch().se.pzt, c.pzt);
}

INSTANTIATE_TEST_SUITE_P(
    Bauds, ChannelTimingTest,
    ::testing::Values(
        // 704000 / 9600 = 73.33 -> 73 + 300; 44000 / 9600 = 4.58 -> 4 + 1.
        TimingCase{"b9600", 9600, 0, 373, 16, 5},
        TimingCase{"b1200", 1200, 1, 887, 16, 37},
        // Halves round to the even neighbour: 2.5 -> 2, 5.5 -> 6.
        TimingCase{"tieDown", 281600, 0, 302, 16, 1},
        TimingCase{"tieUp", 128000, 2, 306, 16, 1},
        // A text-line channel takes the reply time-out and accepts lines up to its frame length.
        TimingCase{"textLines", 9600, 4, 400, 250, 5},
        // Baud 0 or below (a damaged file) falls back to the default index, 9600 here.
        TimingCase{"baudZero", 0, 0, 373, 16, 5},
        TimingCase{"baudNegative", -1200, 0, 373, 16, 5}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// BaudI is 3 when stored, yet a baud of 0 makes ComInit set BaudI to the default index and the
// rate to that index's text, 9600.
TEST_F(ChannelTest, BaudZeroTakesTheDefaultBaudIndex) {
    ch().bp.baud = 0;
    ch().bp.BaudI = 3;
    ComInit(ch());
    EXPECT_EQ(ch().bp.BaudI, kDefaultBaudIndex);
    EXPECT_EQ(ch().bp.baud, 9600);
}

// For a text-line channel, em.tlg is bp.tlg held within 1..261: 5000 becomes 261, and 0 or -7
// become 1.
TEST_F(ChannelTest, TextLineLimitStaysWithinAReceiveUnit) {
    ch().bp.fkt = 4;
    for (const auto& [tlg, expected] : std::vector<std::pair<std::int32_t, int>>{{261, 261}, {5000, 261}, {0, 1}, {-7, 1}}) {
        ch().bp.tlg = tlg;
        ComInit(ch());
        EXPECT_EQ(ch().em.tlg, expected) << "bp.tlg " << tlg;
    }
}

// ---------------------------------------------------------------- baud texts

TEST_F(ChannelTest, BaudAusIndexReadsTheBaudText) {
    // Indexes 3 to 6 get a text that is not a number, zero, a negative rate and a rate padded with
    // spaces. Index 6 still reads 4800, so spaces around the digits are accepted. Indexes 13 and
    // 500 land on empty texts of the 1300, and negative indexes lie before the baud texts.
    SetText(657 + 3, "abc");
    SetText(657 + 4, "0");
    SetText(657 + 5, "-300");
    SetText(657 + 6, " 4800 ");
    struct {
        int index;
        int baud;
    } const cases[] = {
        {8, 9600}, {0, 50}, {12, 115200}, {6, 4800},
        // Not a positive number, or no text at all: the default index's rate.
        {3, 9600}, {4, 9600}, {5, 9600}, {13, 9600}, {500, 9600}, {-1, 9600}, {-1000, 9600},
    };
    for (const auto& c : cases) EXPECT_EQ(BaudAusIndex(c.index), c.baud) << "index " << c.index;
}

// There are two steps of fallback. A bad text takes the default index's text (19200 while it is
// set so), and when that text is empty too, the fixed 9600.
TEST_F(ChannelTest, BaudAusIndexFallsBackToTheDefaultIndexThenToAFixedRate) {
    SetText(657 + 3, "fast");
    SetText(657 + kDefaultBaudIndex, "19200");
    EXPECT_EQ(BaudAusIndex(3), 19200);
    SetText(657 + kDefaultBaudIndex, "");
    EXPECT_EQ(BaudAusIndex(3), 9600);
    // A failed text load leaves no texts at all; a channel must still get a usable rate.
    AllgVar.TxtList.clear();
    // With no texts at all, ComBaud and then ComInit with baud 0 still end at 9600, with the same
    // timing as the b9600 case: 373 and 5.
    ch().bp.BaudI = 5;
    ComBaud(ch());
    EXPECT_EQ(ch().bp.baud, 9600);
    ch().bp.baud = 0;
    ComInit(ch());
    EXPECT_EQ(ch().em.TOut, 373U);
    EXPECT_EQ(ch().se.pzt, 5);
}

// Index 4 is the fifth baud text, 1200, and ComBaud writes that rate into bp.baud.
TEST_F(ChannelTest, ComBaudSetsTheRateOfTheIndex) {
    ch().bp.BaudI = 4;
    ComBaud(ch());
    EXPECT_EQ(ch().bp.baud, 1200);
}

// ---------------------------------------------------------------- addresses and frame positions

struct PositionCase {
    // caParts is how many 8-bit parts the common address has. The fields after it are the expected
    // calg, the global maxima and the four frame indexes.
    const char* name;
    std::int32_t lalg;
    std::int32_t caParts;   // parts of 8 bits
    std::int32_t calg;
    std::uint16_t globla;
    std::uint16_t globca;
    int typI, caI, oaI, infI;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class ChannelPositionTest : public ChannelTest, public ::testing::WithParamInterface<PositionCase> {};

// Parts up to caParts are 8 bits wide and the rest 0, over the five fd entries. In every case oalg
// comes out 1 and AllgVar.ca is reset to 0x10000.
TEST_P(ChannelPositionTest, FramePositionsFollowTheAddressLengths) {
    const auto& c = GetParam();
    ParAlg.lalg = c.lalg;
    ParAlg.castr.anz = c.caParts;
    for (int i = 0; i < 5; ++i) ParAlg.castr.fd[i] = i < c.caParts ? 8 : 0;
    ComInit(ch());
    EXPECT_EQ(ParAlg.calg, c.calg);
    EXPECT_EQ(ParAlg.oalg, 1);
    EXPECT_EQ(AllgVar.globla, c.globla);
    EXPECT_EQ(AllgVar.globca, c.globca);
    EXPECT_EQ(AllgVar.TypI, c.typI);
    EXPECT_EQ(AllgVar.CaI, c.caI);
    EXPECT_EQ(AllgVar.OaI, c.oaI);
    EXPECT_EQ(AllgVar.InfI, c.infI);
    EXPECT_EQ(AllgVar.ca, 0x10000);
}

// Traced from the defaults (lalg 1, calg 2): TypI 6, CaI = TypI + 3 = 9, OaI = CaI + calg + 1 =
// 12, InfI = OaI + oalg = 13. Each link octet more or less shifts all four indexes by one, and one
// common-address octet less takes one off OaI and InfI. globla is 255 up to one link octet and
// 65535 for two.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ChannelPositionTest,
    ::testing::Values(PositionCase{"defaults", 1, 2, 2, 255, 65535, 6, 9, 12, 13},
                      PositionCase{"noLinkAddress", 0, 2, 2, 255, 65535, 5, 8, 11, 12},
                      PositionCase{"twoOctetLinkAddress", 2, 2, 2, 65535, 65535, 7, 10, 13, 14},
                      PositionCase{"oneOctetCommonAddress", 1, 1, 1, 255, 255, 6, 9, 11, 12}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// With the default structures, the common address is shown as two parts of width 3 in the format
// "%*d-%*d" and the object address as one part of width 3. lgcastr is 8 and lgoastr is 4.
TEST_F(ChannelTest, AddressTextFormsOfTheDefaultStructures) {
    ComInit(ch());
    EXPECT_EQ(AllgVar.lgcastr, 8);
    EXPECT_EQ(AllgVar.cafmt, "%*d-%*d");
    EXPECT_EQ(AllgVar.cabrt.fd[0], 3);
    EXPECT_EQ(AllgVar.cabrt.fd[1], 3);
    EXPECT_EQ(AllgVar.lgoastr, 4);
    EXPECT_EQ(AllgVar.oafmt, "%*d");
    EXPECT_EQ(AllgVar.oabrt.fd[0], 3);
}

// All five fd entries are 8, so calg 5 shows the count 1000 held to five parts, and -3 held to
// none.
TEST_F(ChannelTest, CommonAddressPartCountFromAFileIsLimited) {
    // A part count beyond the five the record holds must not read past fd.
    ParAlg.castr.anz = 1000;
    for (auto& w : ParAlg.castr.fd) w = 8;
    ComInit(ch());
    EXPECT_EQ(ParAlg.calg, 5);
    ParAlg.castr.anz = -3;
    ComInit(ch());
    EXPECT_EQ(ParAlg.calg, 0);
}

// With a link address, la.anz is held within 1..15: 0 and -2 become 1, and 16 and above become 15.
// With lalg 0 it is 1 whatever the file said.
TEST_F(ChannelTest, LinkAddressCountIsKeptWithinTheAddressArray) {
    struct {
        std::int32_t lalg;
        std::int32_t anz;
        std::int32_t expected;
    } const cases[] = {
        {1, 0, 1}, {1, 1, 1}, {1, 3, 3}, {1, 15, 15},
        {1, 16, 15}, {1, 100000, 15}, {1, -2, 1},   // damaged files
        {0, 3, 1},                                  // no link address: one station
    };
    for (const auto& c : cases) {
        ParAlg.lalg = c.lalg;
        ch().bp.la.anz = c.anz;
        ComInit(ch());
        EXPECT_EQ(ch().bp.la.anz, c.expected) << "lalg " << c.lalg << " anz " << c.anz;
    }
}

// ---------------------------------------------------------------- parameters and link state

TEST_F(ChannelTest, PollIntervalBelowOneSecondBecomesOneAndAHalf) {
    // Intervals below 1000, negatives included, become 1500; values of 1000 and more are kept.
    for (const auto& [in, out] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {500, 1500}, {999, 1500}, {-1, 1500}, {1000, 1000}, {2000, 2000}}) {
        ch().bp.zztpoll = in;
        ComInit(ch());
        EXPECT_EQ(ch().bp.zztpoll, out) << "poll " << in;
    }
}

// Bit 0x40 moves to 0x20, bit 0x20 moves to 0x10, bit 0x80 stays, and the low five bits are
// dropped. So 0xE0 = 0x80 + 0x40 + 0x20 becomes 0x80 + 0x20 + 0x10 = 0xB0.
TEST_F(ChannelTest, ModemLineMaskMovesDsrAndCts) {
    for (const auto& [in, out] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
             {0xE0, 0xB0}, {0x80, 0x80}, {0x40, 0x20}, {0x20, 0x10}, {0x1F, 0x00}}) {
        ch().bp.paend = in;
        ComInit(ch());
        EXPECT_EQ(ch().se.paend, out) << "paend " << int{in};
    }
}

// Setting ResetSent first shows that ComInit replaces the link state. sim follows fkt: 1 gives 2,
// 2 gives 3, and the others give 0. lks is Idle only for sim 2 without a modem, and a modem gives
// ModemWaiting whatever the role.
TEST_F(ChannelTest, RoleGivesLinkCycleRoleAndLinkState) {
    struct {
        std::int32_t fkt;
        std::uint8_t modem;
        std::uint8_t sim;
        Lks lks;
    } const cases[] = {
        {0, 0, 0, Lks::None}, {1, 0, 2, Lks::Idle}, {2, 0, 3, Lks::None}, {3, 0, 0, Lks::None},
        {4, 0, 0, Lks::None}, {1, 1, 2, Lks::ModemWaiting}, {0, 1, 0, Lks::ModemWaiting},
    };
    for (const auto& c : cases) {
        ch().bp.fkt = c.fkt;
        ch().wm.vorh = c.modem;
        SetLks(ch(), Lks::ResetSent);
        ComInit(ch());
        EXPECT_EQ(ch().se.sim, c.sim) << "fkt " << c.fkt;
        EXPECT_EQ(ch().se.lks, c.lks) << "fkt " << c.fkt << " modem " << int{c.modem};
    }
}

// ComLks alone derives lks from se.sim and wm.vorh. Once a modem is present, it wins over sim 3.
TEST_F(ChannelTest, ComLksAlone) {
    ch().se.sim = 2;
    SetLks(ch(), Lks::StatusRequested);
    ComLks(ch());
    EXPECT_EQ(ch().se.lks, Lks::Idle);
    ch().se.sim = 3;
    ComLks(ch());
    EXPECT_EQ(ch().se.lks, Lks::None);
    ch().wm.vorh = 1;
    ComLks(ch());
    EXPECT_EQ(ch().se.lks, Lks::ModemWaiting);
}

// Every field starts at a value other than its start value, so each expectation below proves that
// ComInit writes it. ela and uslstat become 0xFFFF, empfq 0xFF, bp.pro 1 and AllgVar.ca 0x10000;
// the rest become zero, false or Idle.
TEST_F(ChannelTest, StartStateOfReceiveAndLinkFields) {
    auto& c = ch();
    for (auto& a : c.em.ela) a = 7;
    c.em.anzspik = 3;
    c.em.fcb = 1;
    c.em.efcb = 0x55;
    c.bp.abf = 9;
    c.bp.pro = 4;
    c.se.fcb = 1;
    c.se.usfcb = 0x1234;
    c.se.uslstat = 0;
    c.se.usi = 4;
    c.se.usia = 5;
    SetSendStat(c, SendStat::RtsHold);
    for (auto& a : c.se.abf1) a = true;
    c.se.lke = 2;
    c.se.whzl = 2;
    c.se.u3 = 99;
    c.se.sendq = Sendq::Class1;
    c.se.wquit = true;
    c.se.empfq = 0x53;
    c.se.akt = 1;
    AllgVar.ca = 17;

    ComInit(c);

    for (auto a : c.em.ela) EXPECT_EQ(a, 0xFFFF);
    EXPECT_EQ(c.em.anzspik, 0);
    EXPECT_EQ(c.em.fcb, 0);
    EXPECT_EQ(c.em.efcb, 0);
    EXPECT_EQ(c.bp.abf, 0);
    EXPECT_EQ(c.bp.pro, 1);
    EXPECT_EQ(c.se.fcb, 0);
    EXPECT_EQ(c.se.usfcb, 0);
    EXPECT_EQ(c.se.uslstat, 0xFFFF);
    EXPECT_EQ(c.se.usi, 0);
    EXPECT_EQ(c.se.usia, 0);
    EXPECT_EQ(c.se.Stat, SendStat::Idle);
    for (auto a : c.se.abf1) EXPECT_FALSE(a);
    EXPECT_EQ(c.se.lke, 0);
    EXPECT_EQ(c.se.whzl, 0);
    EXPECT_EQ(c.se.u3, 0U);
    EXPECT_EQ(static_cast<int>(c.se.sendq), 0);
    EXPECT_FALSE(c.se.wquit);
    EXPECT_EQ(c.se.empfq, 0xFF);
    EXPECT_EQ(c.se.akt, 0);
    EXPECT_EQ(AllgVar.ca, 0x10000);
}

// The reserved fields, zztv, pzt and the pad and res bytes get distinct patterns (pad 0xA0 + i,
// res i), so the memcmp checks catch any single byte ComInit rewrites.
TEST_F(ChannelTest, ReservedBytesOfTheOperatingParametersStay) {
    auto& bp = ch().bp;
    bp.f1 = 0x11111111;
    bp.f3 = 0x33333333;
    bp.f4 = 0x44444444;
    bp.f5 = 0x55;
    bp.f6 = 0x66;
    bp.zztv = 12;
    bp.pzt = 77;
    for (std::size_t i = 0; i < sizeof bp.pad; ++i) bp.pad[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (std::size_t i = 0; i < sizeof bp.res; ++i) bp.res[i] = static_cast<std::uint8_t>(i);
    const T_BetriebsPar before = bp;
    ComInit(ch());
    EXPECT_EQ(bp.f1, before.f1);
    EXPECT_EQ(bp.f3, before.f3);
    EXPECT_EQ(bp.f4, before.f4);
    EXPECT_EQ(bp.f5, before.f5);
    EXPECT_EQ(bp.f6, before.f6);
    EXPECT_EQ(bp.zztv, 12);
    EXPECT_EQ(bp.pzt, 77);
    EXPECT_EQ(0, std::memcmp(bp.pad, before.pad, sizeof bp.pad));
    EXPECT_EQ(0, std::memcmp(bp.res, before.res, sizeof bp.res));
}

// ---------------------------------------------------------------- both channels and the send items

TEST_F(ChannelTest, ComInitOfChannelTwoResetsTheSendItemsOfChannelOne) {
    // Copying channel one gives channel two usable parameters. Both send items are marked for
    // kanal 2 in a running state with counts. ComInit of channel two returns them to kZustIdle
    // with counts 0 and sendidx 1, and clears anstzeit.
    ComVar2 = ComVar1;
    auto& t = SeTeTab.t[0].k;
    t.kanal = 2;
    t.zustand = kZustDue;
    t.gesendet = 5;
    t.zeilen = 3;
    auto& l = SeLiTab.l[0];
    l.k.kanal = 2;
    l.k.zustand = kZustIntervalRunning;
    l.sendidx = 7;
    l.zyklanz = 4;
    AllgVar.anstzeit = true;

    ComInit(ComVar2);

    EXPECT_EQ(t.zustand, kZustIdle);
    EXPECT_EQ(t.gesendet, 0);
    EXPECT_EQ(t.zeilen, 0);
    EXPECT_EQ(l.k.zustand, kZustIdle);
    EXPECT_EQ(l.sendidx, 1);
    EXPECT_EQ(l.zyklanz, 0);
    EXPECT_FALSE(AllgVar.anstzeit);
}

// ComAlleInit runs the channel start on both channels, as ComVar2's anzspik and poll interval
// show, and it fills both filters. Text 836 is the range hint built from the default two-part
// common address.
TEST_F(ChannelTest, ComAlleInitPreparesBothChannelsAndBothFilters) {
    ComVar2 = ComVar1;
    ComVar2.em.anzspik = 9;
    ComVar2.bp.zztpoll = 10;
    ComAlleInit();
    EXPECT_EQ(ComVar1.em.TOut, 373U);
    EXPECT_EQ(ComVar2.em.anzspik, 0);
    EXPECT_EQ(ComVar2.bp.zztpoll, 1500);
    // Both filters get their rows for the default structures and pass all channels.
    for (const T_FltDef* f : {&ParAlg.fltAnz, &ParAlg.fltLog}) {
        EXPECT_EQ(f->anz, 10);
        EXPECT_EQ(f->kanal, 15);
        EXPECT_EQ(f->z[9].code, 17);
    }
    // The range hint of the common address follows the structure.
    EXPECT_EQ(TxtHolen(836), " 0..255 - 0..255");
}

}  // namespace
}  // namespace z102::core
