// Tests of information objects as text and of the signatures of integrated totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/IntegratedTotals.h"
#include "core/TimeBase.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {

using namespace testing_support;
using core::AllgVar;
using core::ParAlg;
using core::TeleSigCalc;
using core::TeleSigCheck;
using core::TeleSigSet;

std::string Hex(const std::uint8_t* b, int n) {
    std::string s;
    char buf[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", b[i]);
        s += buf;
    }
    return s;
}

class TeleObjekteTest : public WrittenTextsTest {
protected:
    void SetUp() override {
        WrittenTextsTest::SetUp();  // TypI 6, CaI 9, OaI 12
        auto& t = AllgVar.TxtList;
        t[269] = "SU ";
        t[270] = " SPQ=";
        t[271] = "IV ";
        t[273] = " RES1=1";
        t[274] = " RES1=2";
        t[275] = " RES1=3";
        t[282] = "DoW";
        t[284] = "OFF";
        t[285] = "ON";
        t[290] = "  ETI=%d PTI=%d";
        t[293] = "Std $";
        t[294] = " Manuf ";
        t[295] = " Prod $";
        t[296] = "Time ";
        t[297] = " to ";
        t[298] = "IOA ";
        t[299] = "..";
        t[312] = "COI=";
        t[321] = "after change";
        t[323] = "COI=0 power on";
        t[324] = "COI=1 manual reset";
        t[325] = "COI=2 remote reset";
        t[343] = "invalid ";
        t[344] = "adjusted ";
        t[345] = "carry ";
        t[346] = "SQ=";
        t[354] = "IV ";
        t[355] = "CA ";
        t[356] = "CY ";
        t[357] = "sq=";
        t[366] = "*range*";
        t[368] = "*sig wrong*";
        t[369] = "Sig=";
        core::Setup.displayFormat = 3;
    }

    // A variable frame with one link-address octet: 68 L L 68 C A, the ASDU, checksum, 16.
    static T_Telegramm VariableRecord(const Bytes& asdu, std::uint8_t stat = 40) { return RecordOf(VariableFrame(asdu), stat); }
    // A record of these octets, header fields taken from their places as the link engine does.
    static T_Telegramm RecordOf(const Bytes& f, std::uint8_t stat = 40) {
        T_Telegramm te{};
        te.stat = stat;
        te.ta = core::kTaVariable;
        te.lg = static_cast<std::int16_t>(f.size());
        for (std::size_t i = 0; i < f.size() && i < sizeof te.b; ++i) te.b[i] = f[i];
        const auto at = [&](int i) -> std::uint8_t { return i < static_cast<int>(f.size()) ? f[i] : 0; };
        te.lc = at(4);
        te.la = at(5);
        te.typ = at(AllgVar.TypI);
        te.struk = at(AllgVar.TypI + 1);
        te.urs = at(AllgVar.TypI + 2);
        te.ca = static_cast<std::uint16_t>(at(AllgVar.CaI) | (at(AllgVar.CaI + 1) << 8));
        return te;
    }
    static T_TeleAusgabe Cursor(const T_Telegramm& te, int pb, int objnr = 1) {
        T_TeleAusgabe ta;
        ta.te = te;
        ta.pb = pb;
        ta.objnr = objnr;
        ta.objanz = te.struk & 0x7F;
        return ta;
    }
    // Text of the element of object 1 (behind its address octet) and where the cursor ends.
    static std::string Element(const T_Telegramm& te, int* pbEnd = nullptr) {
        T_TeleAusgabe ta = Cursor(te, te.typ < 71 ? AllgVar.OaI + 1 : AllgVar.OaI);
        std::string s = InfoObjText(ta);
        if (pbEnd) *pbEnd = ta.pb;
        return s;
    }
};

// The frame of an integrated total with signature, as a station sends it.
const Bytes kSigFrame{0x68, 0x14, 0x14, 0x68, 0x08, 0x01, 0x02, 0x01, 0x05, 0x01, 0x00, 0x0B, 0x01,
                      0x10, 0x27, 0x00, 0x00, 0x05, 0x89, 0x00, 0x0C, 0x0F, 0x0C, 0x17, 0x21, 0x16};

TEST_F(TeleObjekteTest, SignatureOfAReceivedTotalIsCheckedAndSet) {
    T_Telegramm te = RecordOf(kSigFrame);
    // type 02 + CA 01 00 + RADR 0B + object 01 10 27 00 00 05 + time tag 00 0C 0F 0C 17 = $189
    EXPECT_EQ(TeleSigCalc(te, 1), 0x89);
    EXPECT_TRUE(TeleSigCheck(te));
    te.b[18] = 0x88;
    EXPECT_FALSE(TeleSigCheck(te));
    TeleSigSet(te);
    EXPECT_EQ(Hex(te.b, te.lg), Hex(kSigFrame.data(), 26));

    // The value as shown: 10000, sequence number 5, the signature in decimal.
    int pb = 0;
    EXPECT_EQ(Element(RecordOf(kSigFrame), &pb), Right("10000", 12) + "  SQ=5  Sig=137  ");
    EXPECT_EQ(pb, 19);
}

TEST_F(TeleObjekteTest, EveryObjectsSignatureIsCompared) {
    // Two objects: VSQ and cause are not part of the sum, and a wrong second signature is found.
    T_Telegramm te = VariableRecord({0x02, 0x02, 0x05, 0x01, 0x00, 0x0B,             //
                             0x01, 0x10, 0x27, 0x00, 0x00, 0x05, 0x00,       //
                             0x02, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00,       //
                             0x00, 0x0C, 0x0F, 0x0C, 0x17});
    TeleSigSet(te);
    EXPECT_EQ(te.b[18], 0x89);
    EXPECT_EQ(te.b[25], (0x02 + 0x01 + 0x0B + 0x02 + 0x01 + 0x06 + 62) & 0xFF);
    EXPECT_TRUE(TeleSigCheck(te));
    te.b[8] ^= 0x40;  // cause
    te.b[7] = 0x82;   // VSQ with SQ bit
    te.struk = 0x02;
    EXPECT_TRUE(TeleSigCheck(te));
    te.b[25] ^= 1;
    EXPECT_FALSE(TeleSigCheck(te));

    te.struk = 0;
    EXPECT_TRUE(TeleSigCheck(te));  // no objects, nothing to compare
}

TEST_F(TeleObjekteTest, SignaturesNeverReachOutsideTheFrame) {
    // More objects counted than the frame holds: those objects do not match and are not written.
    T_Telegramm te = RecordOf(kSigFrame);
    te.struk = 3;
    te.b[7] = 3;
    const std::string before = Hex(te.b, sizeof te.b);
    EXPECT_FALSE(TeleSigCheck(te));
    TeleSigSet(te);
    EXPECT_EQ(Hex(te.b, sizeof te.b), before);  // object 1 was right, 2 and 3 are not in the frame

    // A frame shorter than its own fixed fields: only its octets count. For lg 5 the common time
    // tag would start at -2; of all octets named only b[0..2] lie in the frame.
    T_Telegramm shortFrame{};
    shortFrame.ta = core::kTaVariable;
    shortFrame.typ = 2;
    shortFrame.struk = 1;
    shortFrame.lg = 5;
    for (int i = 0; i < 270; ++i) shortFrame.b[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(TeleSigCalc(shortFrame, 1), 1 + 2 + 3);
    EXPECT_FALSE(TeleSigCheck(shortFrame));
    TeleSigSet(shortFrame);
    for (int i = 0; i < 270; ++i) ASSERT_EQ(shortFrame.b[i], static_cast<std::uint8_t>(i + 1)) << i;

    // Lengths outside the record: negative reads nothing, too long is held to the octet array.
    shortFrame.lg = -3;
    EXPECT_EQ(TeleSigCalc(shortFrame, 1), 0);
    shortFrame.lg = 30000;
    shortFrame.struk = 127;
    (void)TeleSigCalc(shortFrame, 127);
    (void)TeleSigCalc(shortFrame, 1'000'000'000);
    (void)TeleSigCalc(shortFrame, -5);
    TeleSigSet(shortFrame);
    EXPECT_FALSE(TeleSigCheck(shortFrame));
}

struct TotalCase {
    std::uint8_t typ;
    Bytes wert;       // value octets, low first
    const char* text; // the value in decimal
    bool outOfRange;  // out-of-range note
};

TEST_F(TeleObjekteTest, TotalsAreSignedAndCheckedAgainstTheirRange) {
    const TotalCase cases[] = {
        {4, {0xFF, 0xFF}, "-1", false},
        {4, {0x00, 0x80}, "-32768", true},
        {4, {0x0F, 0x27}, "9999", false},
        {7, {0x10, 0x27}, "10000", true},
        {4, {0xF1, 0xD8}, "-9999", false},
        {3, {0xFF, 0xFF, 0xFF}, "-1", false},
        {3, {0x3F, 0x42, 0x0F}, "999999", false},
        {6, {0x40, 0x42, 0x0F}, "1000000", true},
        {3, {0x00, 0x00, 0x80}, "-8388608", true},
        {2, {0xFF, 0xE0, 0xF5, 0x05}, "99999999", false},
        {2, {0x00, 0xE1, 0xF5, 0x05}, "100000000", true},
        {5, {0x01, 0x1F, 0x0A, 0xFA}, "-99999999", false},
        {11, {0x00, 0x00, 0x00, 0x80}, "-2147483648", true},
        {12, {0xFF, 0xFF, 0xFF}, "-1", false},
    };
    for (const bool sig : {false, true}) {
        ParAlg.sign = sig ? 1 : 0;
        for (const auto& f : cases) {
            SCOPED_TRACE(std::string(f.text) + " type " + std::to_string(f.typ) + (sig ? " sig" : ""));
            const bool withSig = sig && f.typ <= 7;
            Bytes asdu{f.typ, 0x01, 0x05, 0x01, 0x00, 0x0B, 0x07};
            asdu.insert(asdu.end(), f.wert.begin(), f.wert.end());
            asdu.push_back(0x03);
            if (withSig) asdu.push_back(0xC8);
            asdu.insert(asdu.end(), {0x00, 0x0C, 0x0F, 0x0C, 0x17});
            int pb = 0;
            const std::string s = Element(VariableRecord(asdu), &pb);
            std::string notes = f.outOfRange ? "*range*" : "";
            if (withSig) notes = "Sig=200  " + notes;
            EXPECT_EQ(s, Right(f.text, 12) + "  SQ=3  " + notes);
            EXPECT_EQ(pb, 13 + static_cast<int>(f.wert.size()) + 1 + (withSig ? 1 : 0));
        }
    }
}

TEST_F(TeleObjekteTest, WrongSignatureIsNotedOnRecordsWithThatResult) {
    Bytes f = kSigFrame;
    f[18] = 0x8A;
    f[16] = 0x10;  // value 268445456: beyond the four-octet range too
    EXPECT_EQ(Element(RecordOf(f, 28)), Right("268445456", 12) + "  SQ=5  Sig=138  *sig wrong**range*");
    EXPECT_EQ(Element(RecordOf(f, 40)), Right("268445456", 12) + "  SQ=5  Sig=138  *range*");
    EXPECT_EQ(Element(RecordOf(kSigFrame, 28)), Right("10000", 12) + "  SQ=5  Sig=137  ");
    // Without signatures there is no signature octet to compare.
    ParAlg.sign = 0;
    EXPECT_EQ(Element(RecordOf(kSigFrame, 28)), Right("10000", 12) + "  SQ=5  ");
}

TEST_F(TeleObjekteTest, QualifierAndCauseOfInitialisation) {
    struct Case {
        int format;
        std::uint8_t q;
        const char* text;
    };
    const Case cases[] = {
        {3, 0x05, "SQ=5  "},
        {3, 0x9F, "SQ=31  invalid  "},
        {3, 0x40, "SQ=0  adjusted  "},
        {3, 0xA0, "sq=0  IV CY  "},
        {3, 0xE1, "sq=1  IV CA CY  "},
        {4, 0x20, "sq=0  CY  "},
        {5, 0x00, "sq=0  "},
    };
    for (const auto& f : cases) {
        core::Setup.displayFormat = f.format;
        EXPECT_EQ(QualText(f.q), f.text) << int{f.q} << " format " << f.format;
    }
    EXPECT_EQ(CoiText(0x00), "COI=0 power on  ");
    EXPECT_EQ(CoiText(0x02), "COI=2 remote reset  ");
    EXPECT_EQ(CoiText(0x03), "COI=3  ");
    EXPECT_EQ(CoiText(0x81), "COI=1 manual reset  after change");
    EXPECT_EQ(CoiText(0xFF), "COI=127  after change");
}

TEST_F(TeleObjekteTest, TimeTagsAsDateAndTime) {
    struct Case {
        Bytes tag;  // minute, hour, day, month, year
        const char* text;
    };
    const Case cases[] = {
        {{0x00, 0x0C, 0x0F, 0x0C, 0x17}, "12/15/23  12:00"},
        // IV, TIS, minute 5; SU, RES1 2, hour 7; day of week 3, day 9; PTI 2, ETI 1, April; 2024
        {{0xC5, 0xC7, 0x69, 0x94, 0x18}, "DoW3  04/09/24  IV SU 07:05 RES1=2  ETI=1 PTI=2"},
        {{0x3B, 0x37, 0x01, 0x01, 0x00}, "01/01/00  23:59 RES1=1"},
        // month 0 and 13 count as January, day 0 as the first; the reserved year bit is dropped
        {{0x00, 0x00, 0x05, 0x00, 0x17}, "01/05/23  00:00"},
        {{0x00, 0x00, 0x05, 0x0D, 0x17}, "01/05/23  00:00"},
        {{0x00, 0x00, 0x00, 0x03, 0x97}, "03/01/23  00:00"},
        // a day beyond its month's end is shown as it stands
        {{0x00, 0x00, 0x1E, 0x02, 0x17}, "02/30/23  00:00"},
        {{0x00, 0x00, 0x1F, 0x0F, 0x7F}, "01/31/27  00:00"},
    };
    for (const auto& f : cases) {
        T_Telegramm te{};
        te.lg = 9;  // the tag at 1..5, then two octets
        for (std::size_t i = 0; i < f.tag.size(); ++i) te.b[1 + i] = f.tag[i];
        T_TeleAusgabe ta = Cursor(te, 1);
        EXPECT_EQ(ZeitAText(ta), f.text) << Hex(f.tag.data(), 5);
        EXPECT_EQ(ta.pb, 6);
    }

    // Time tag b: seconds x 1024 + milliseconds in front of tag a.
    T_Telegramm te{};
    te.lg = 9;
    const Bytes b{0x07, 0x14, 0x1E, 0x0D, 0x0F, 0x0C, 0x17};  // 5 s 7 ms, 13:30
    for (std::size_t i = 0; i < b.size(); ++i) te.b[i] = b[i];
    T_TeleAusgabe ta = Cursor(te, 0);
    EXPECT_EQ(ZeitBText(ta), "12/15/23  13:30:05,007");
    EXPECT_EQ(ta.pb, 7);
    te.b[0] = 0xFF;
    te.b[1] = 0xFF;
    te.b[2] = 0x40;  // TIS
    ta = Cursor(te, 0);
    EXPECT_EQ(ZeitBText(ta), "12/15/23  13:00:63,1023  ETI=0 PTI=0");
}

TEST_F(TeleObjekteTest, ShortDateAndTimeFollowTheLocale) {
    EXPECT_EQ(core::ShortDateStr(2023, 2, 30), "02/30/23");
    EXPECT_EQ(core::ShortDateStr(2127, 12, 31), "12/31/27");
    EXPECT_FALSE(core::ShortDateStr(2023, 0, 0).empty());
    EXPECT_FALSE(core::ShortDateStr(2023, 99, -4).empty());
    EXPECT_EQ(core::TimeStr(core::EncodeDateTime(2024, 1, 2, 13, 4, 5, 678)), "13:04:05");
}

struct ElementCase {
    std::uint8_t typ;
    Bytes element;
    const char* text;
};

TEST_F(TeleObjekteTest, ElementTextByType) {
    const Bytes a1{0x00, 0x0C, 0x0F, 0x0C, 0x17};  // 15 Dec 2023 12:00
    const Bytes a2{0x1E, 0x0D, 0x10, 0x0C, 0x17};  // 16 Dec 2023 13:30
    const ElementCase cases[] = {
        {1, Concat({0x03, 0x07, 0x14}, a1), "ON SPQ=1  12/15/23  12:00:05,007"},
        {1, Concat({0x04, 0x00, 0x00}, a1), "OFF SPQ=2  12/15/23  12:00:00,000"},
        {70, {0x82}, "COI=2 remote reset  after change"},
        {71, {0xAB, 0x07, 0x78, 0x56, 0x34, 0x12}, "Std $AB Manuf 7 Prod $12345678"},
        {72, Concat({0x07, 0x14}, a1), "12/15/23  12:00:05,007"},
        {100, {}, ""},
        {103, {}, ""},
        {102, Concat(a1, a2), "Time 12/15/23  12:00 to 12/16/23  13:30"},
        {105, {0x03, 0x09}, "IOA 3..9  "},
        {118, a2, "Time 12/16/23  13:30"},
        {107, Concat({0x01, 0xFF}, a1), "IOA 1..255  Time 12/15/23  12:00"},
        {123, Concat(Concat({0x01, 0x02}, a1), a2), "IOA 1..2  Time 12/15/23  12:00 to 12/16/23  13:30"},
    };
    for (const auto& f : cases) {
        SCOPED_TRACE("type " + std::to_string(f.typ));
        Bytes asdu{f.typ, 0x01, 0x05, 0x01, 0x00, 0x0B};
        if (f.typ < 71) asdu.push_back(0x2A);
        asdu.insert(asdu.end(), f.element.begin(), f.element.end());
        int pb = 0;
        EXPECT_EQ(Element(VariableRecord(asdu), &pb), f.text);
        EXPECT_EQ(pb, 12 + (f.typ < 71 ? 1 : 0) + static_cast<int>(f.element.size()));
    }
    // A type without an element of its own gives the octet taken as object address back.
    int pb = 0;
    EXPECT_EQ(Element(VariableRecord({50, 0x01, 0x05, 0x01, 0x00, 0x0B, 0x01, 0x02}), &pb), "");
    EXPECT_EQ(pb, 12);
}

TEST_F(TeleObjekteTest, ElementCutShortByTheFrameEndShowsWhatIsLeftInHex) {
    // Type 102 needs ten octets; the frame holds three before its checksum.
    const T_Telegramm te = VariableRecord({102, 0x01, 0x05, 0x01, 0x00, 0x0B, 0x00, 0x0C, 0x3B});
    int pb = 0;
    EXPECT_EQ(Element(te, &pb), DumpLine({0x00, 0x0C, 0x3B}));
    EXPECT_EQ(pb, te.lg - 2);
    // A total whose signature octet is missing.
    const T_Telegramm tot = VariableRecord({0x02, 0x01, 0x05, 0x01, 0x00, 0x0B, 0x01, 0x10, 0x27, 0x00, 0x00, 0x05});
    EXPECT_EQ(Element(tot, &pb), DumpLine({0x10, 0x27, 0x00, 0x00, 0x05}));
    // Nothing left at all.
    T_TeleAusgabe ta = Cursor(te, te.lg - 2);
    EXPECT_EQ(InfoObjText(ta), "");
    EXPECT_EQ(ta.pb, te.lg - 2);
}

TEST_F(TeleObjekteTest, BuildersCalledOnTheirOwnStayInTheFrame) {
    T_Telegramm te{};
    te.lg = 6;  // four octets of data before checksum and end octet
    for (int i = 0; i < 270; ++i) te.b[i] = 0x55;
    struct Case {
        const char* name;
        std::string (*builder)(T_TeleAusgabe&);
        int pb;
    };
    const Case cases[] = {
        {"ZeitAText at lg-7", ZeitAText, -1},    {"ZeitAText", ZeitAText, 0},
        {"ZeitBText", ZeitBText, 0},             {"ZeitPunktText", ZeitPunktText, 0},
        {"ZeitBereichText", ZeitBereichText, 0}, {"ObjBereichText", ObjBereichText, 3},
        {"ZaehlwertText", ZaehlwertText, 1},     {"InfoObjText", InfoObjText, 300},
    };
    te.typ = 2;
    for (const auto& f : cases) {
        T_TeleAusgabe ta = Cursor(te, f.pb);
        EXPECT_EQ(f.builder(ta), "") << f.name;
        EXPECT_EQ(ta.pb, f.pb) << f.name;
    }
}

// Damaged records are decoded too (result codes 13..39); under the address sanitizer any read
// outside the record's octets fails the test.
TEST_F(TeleObjekteTest, DamagedRecordsDecodeWithinTheirOctets) {
    std::mt19937 rng(102);
    const auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 4000; ++round) {
        ParAlg.lalg = number(0, 2);
        ParAlg.sign = number(0, 1);
        ParAlg.castr.anz = 1;
        ParAlg.castr.fd[0] = number(1, 2) * 8;
        core::ComAlleInit();
        core::Setup.displayFormat = number(3, 6);
        core::Setup.showTime = static_cast<std::uint8_t>(number(0, 1));
        core::Setup.showLinkLayer = static_cast<std::uint8_t>(number(0, 1));
        // Variable frames of supported types are the interesting ones; the rest is noise.
        T_Telegramm te{};
        auto* raw = reinterpret_cast<std::uint8_t*>(&te);
        for (std::size_t i = 0; i < sizeof te; ++i) raw[i] = static_cast<std::uint8_t>(number(0, 255));
        te.lg = static_cast<std::int16_t>(number(0, 270));
        te.stat = static_cast<std::uint8_t>(round % 3 == 0 ? number(40, 52) : number(13, 39));
        te.ta = static_cast<std::uint8_t>(round % 4 == 0 ? number(0, 4) : 3);
        te.ek = static_cast<std::uint8_t>(number(1, 4));
        static constexpr std::uint8_t kTypes[] = {1, 2, 3, 4, 5, 7, 8, 13, 70, 71, 72, 100, 102, 105, 106, 107, 120, 50, 130};
        if (round % 5 != 0) te.typ = kTypes[number(0, sizeof kTypes - 1)];
        te.struk = static_cast<std::uint8_t>(number(0, 4) == 0 ? number(0, 255) : number(0, 4));
        te.dt = 45000.5;

        T_TeleAusgabe ta;
        TeleAusgabeStart(ta, te, 1);
        {
            const PoisonPastRecord guarded(ta.te);
            int lines = 0;
            while (!TeleAusgabeZeile(ta).empty()) ASSERT_LT(++lines, 600) << "record never ends, round " << round;
        }

        // The element builders at any cursor, and the signatures of any frame.
        T_TeleAusgabe tb = Cursor(te, number(-10, 280), number(0, 130));
        const PoisonPastRecord guarded(tb.te);
        (void)InfoObjText(tb);
        tb.pb = number(-10, 280);
        (void)ZeitBereichText(tb);
        (void)TeleSigCalc(tb.te, number(-2, 130));
        (void)TeleSigCheck(tb.te);
        TeleSigSet(tb.te);
    }
}

}  // namespace
}  // namespace z102::interpret
