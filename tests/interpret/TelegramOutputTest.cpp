// Telegram output: preparing a record, the line dispatcher, header, status texts and dumps.
// Expected lines are built from the line layouts and the English program texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/FilterDef.h"
#include "core/IntegratedTotals.h"
#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {

using namespace testing_support;

class TeleAusgabeTest : public EnglishOutputTest {
protected:
    static T_Telegramm TextRec(std::uint8_t stat, std::uint16_t la = 0, std::uint8_t ek = 1) {
        T_Telegramm te{};
        te.ta = core::kTaText;
        te.stat = stat;
        te.la = la;
        te.ek = ek;
        te.nr = 1;
        te.dt = RecordTime();
        return te;
    }
};

// ---------------------------------------------------------------- preparing a record

TEST_F(TeleAusgabeTest, StartChoosesChannelRecordAndColourPair) {
    for (int i = 0; i < 6; ++i) {
        core::Setup.telFarb.fi[i] = {static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(10 + i)};
    }
    struct Case {
        int ek;
        std::uint8_t stat;
        std::uint8_t kind;
        core::T_ComVar* pcv;
        int pair;
    };
    const Case cases[] = {
        {1, 40, core::kTaVariable, &core::ComVar1, 0},
        {2, 42, core::kTaFixed, &core::ComVar1, 1},
        {3, 40, core::kTaVariable, &core::ComVar2, 2},
        {4, 52, core::kTaText, &core::ComVar2, 3},
        {4, 44, core::kTaText, &core::ComVar2, 5},   // link events below 50 show in the error pair
        {1, 39, core::kTaVariable, &core::ComVar1, 5},
        {0, 48, core::kTaText, nullptr, 5},          // port records carry no channel code
        {5, 40, core::kTaVariable, nullptr, 4},
        {7, 40, core::kTaVariable, nullptr, 5},
    };
    for (const Case& c : cases) {
        T_Telegramm te{};
        te.ek = static_cast<std::uint8_t>(c.ek);
        te.stat = c.stat;
        te.ta = c.kind;
        T_TeleAusgabe ta;
        TeleAusgabeStart(ta, te, 1);
        SCOPED_TRACE(testing::Message() << "ek " << c.ek << " stat " << int{c.stat});
        EXPECT_EQ(ta.pcv, c.pcv);
        EXPECT_EQ(ta.tcl.wd(), core::Setup.telFarb.fi[c.pair].wd());
    }
}

TEST_F(TeleAusgabeTest, StartResetsCountersAndKeepsFirstObject) {
    core::ParAlg.lalg = 2;
    core::ComAlleInit();
    T_TeleAusgabe ta;
    ta.znr = 9;
    ta.objnr = 4;
    ta.objzl = 3;
    ta.oatxt = 77;
    ta.obja = 5;
    ta.tjs = 2;
    T_Telegramm te = Record("68 03 03 68 08 01 00 09 16");
    te.struk = 0x83;
    te.nr = 1005;
    TeleAusgabeStart(ta, te, 1001);
    EXPECT_EQ(ta.te.nr, 5);
    EXPECT_EQ(ta.znr, 0);
    EXPECT_EQ(ta.objnr, 0);
    EXPECT_EQ(ta.objzl, 0);
    EXPECT_EQ(ta.oatxt, -1);
    EXPECT_EQ(ta.objanz, 3);
    EXPECT_EQ(ta.obja, 5);
    EXPECT_EQ(ta.tjs, 3);
    EXPECT_EQ(ta.pb, 7);  // type octet with two link-address octets
    EXPECT_EQ(ta.te.lg, 9);
    EXPECT_EQ(0, std::memcmp(ta.te.b, te.b, sizeof te.b));
}

TEST_F(TeleAusgabeTest, StartNumbersModulo32BitsAndClampsLength) {
    T_TeleAusgabe ta;
    T_Telegramm te{};
    te.nr = INT32_MIN + 5;
    te.lg = 400;
    TeleAusgabeStart(ta, te, INT32_MAX - 2);
    EXPECT_EQ(ta.te.nr, 9);
    EXPECT_EQ(ta.te.lg, 270);
    te.lg = -3;
    TeleAusgabeStart(ta, te, 1);
    EXPECT_EQ(ta.te.lg, 0);
}

// ---------------------------------------------------------------- cursor

TEST_F(TeleAusgabeTest, CursorNeverReadsPastTheRecord) {
    T_TeleAusgabe ta;
    ta.te = Record("68 01 02");
    ta.te.b[3] = 0x99;  // stale octet beyond the record
    ta.pb = 2;
    EXPECT_EQ(TeleNaechstesByte(ta), 0x02);
    EXPECT_EQ(ta.pb, 3);
    EXPECT_EQ(TeleNaechstesByte(ta), 0);
    EXPECT_EQ(ta.pb, 3);
    ta.pb = 10;
    EXPECT_EQ(TeleNaechstesByte(ta), 0);
    EXPECT_EQ(ta.pb, 10);
    EXPECT_EQ(TeleRestLg(ta), 3 - 10 - 2);
    ta.pb = 0;
    EXPECT_EQ(TeleRestLg(ta), 1);
}

TEST_F(TeleAusgabeTest, ObjectsEndAtTheChecksumOrTheObjectCount) {
    T_TeleAusgabe ta;
    ta.te = Record("68 0C 0C 68 08 01 02 02 05 01 00 0B 01 02 03 04 05 06 00 16");
    ta.pb = 17;
    EXPECT_FALSE(TeleObjEnd(ta));
    ta.pb = 18;
    EXPECT_TRUE(TeleObjEnd(ta));  // checksum and end octet are never objects
    ta.pb = 12;
    ta.objzl = 2;
    EXPECT_TRUE(TeleObjEnd(ta));  // two objects shown, VSQ 2
    ta.te.struk = 0x82;
    EXPECT_FALSE(TeleObjEnd(ta));  // with SQ only the frame end counts
    ta.te.typ = 100;
    ta.te.struk = 0;
    EXPECT_FALSE(TeleObjEnd(ta));
}

// A long telegram paged by its objects (the log view sets the first object shown, obja): the page
// shows the objects from obja up to the last one and nothing after it, though the common time tag
// behind the objects would fill one more object's room.
TEST_F(TeleAusgabeTest, APageOfObjectsEndsAtTheLastObject) {
    struct Case {
        std::uint8_t typ;
        int objects;
        int obja;
        int fmt;
    };
    const Case cases[] = {
        {2, 30, 0, 3},   // the whole telegram
        {2, 30, 1, 3},   // 1 is the first object too
        {2, 30, 24, 3},  // the last page of a paged telegram
        {2, 30, 30, 3},  // a page of the last object alone
        {2, 30, 10, 4},
        {2, 30, 10, 5},  // the compact format's further lines
        {8, 20, 15, 3},  // a type without signature
        {13, 12, 6, 4},
        {1, 8, 5, 3},    // no time tag behind the objects: the frame end ends them
    };
    for (const Case& c : cases) {
        core::Setup.displayFormat = static_cast<std::uint8_t>(c.fmt);
        const int size = core::TypLow(c.typ) + (core::TeleMitSig(c.typ) ? 1 : 0);
        Bytes asdu{c.typ, static_cast<std::uint8_t>(c.objects), 0x05, 0x01, 0x00, 0x0B};
        for (int k = 1; k <= c.objects; ++k) {
            asdu.push_back(static_cast<std::uint8_t>(k));
            for (int i = 1; i < size; ++i) asdu.push_back(static_cast<std::uint8_t>(k + i));
        }
        if (core::IstZaehlTyp(c.typ)) asdu = Concat(asdu, HexBytes("1E 0A 0F 06 18"));  // common time tag a
        std::string hex;
        for (const std::uint8_t o : VariableFrame(asdu)) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            hex += {kHex[o >> 4], kHex[o & 0xF], ' '};
        }
        const T_Telegramm te = Record(hex);
        T_TeleAusgabe ta;
        ta.obja = c.obja;
        std::vector<int> shown;
        for (const std::string& line : Lines(ta, te)) {
            const std::size_t at = line.find_first_not_of(' ');
            if (at == std::string::npos || line.compare(at, T(405).size(), T(405)) != 0) continue;
            shown.push_back(std::stoi(line.substr(at + T(405).size(), 3)));
        }
        // The compact format shows the first object in the record's own line, without a label.
        std::vector<int> expected;
        for (int k = std::max(c.obja, 1) + (c.fmt == 5 ? 1 : 0); k <= c.objects; ++k) expected.push_back(k);
        EXPECT_EQ(shown, expected) << "type " << int{c.typ} << ", first object " << c.obja << ", format " << c.fmt;
    }
}

// ---------------------------------------------------------------- header and status

TEST_F(TeleAusgabeTest, HeaderOfEventRecords) {
    // A link event with a link address: the address comes before the status text.
    T_Telegramm te = TextRec(44, 3, 1);
    te.nr = 1234567;
    auto lines = Lines(te);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Left("1234567", 12) + T(1176) + T(390) + "12:00:05,123  " + std::string(10, ' ') +
                            T(65) + "3  " + T(476));
    // Without link-address octets no address; a record without channel code shows no difference.
    core::ParAlg.lalg = 0;
    te = TextRec(45, 3, 0);
    te.dt = RecordTime(2000);
    lines = Lines(te);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Left(" 1", 12) + T(1175) + T(390) + "12:00:07,123  " + T(477));
    // ... but it still is the reference of the next difference.
    te = TextRec(52, 0, 2);
    te.dt = RecordTime(2500);
    lines = Lines(te);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("d=0.500s  "), std::string::npos) << lines[0];
}

struct StatCase {
    const char* name;
    T_Telegramm te;
    std::string expected;  // built in the test body from the texts
};

TEST_F(TeleAusgabeTest, StatusTexts) {
    auto port = [](std::uint8_t stat, int lg, std::uint32_t fkt = 2) {
        T_Telegramm te{};
        te.ta = core::kTaText;
        te.stat = stat;
        te.la = 3;
        te.lg = static_cast<std::int16_t>(lg);
        const std::uint32_t f[7] = {12, 1, 4000000000u, 0, fkt, 9600, 1};
        std::memcpy(te.b, f, sizeof f);
        return te;
    };
    T_Telegramm text{};
    text.ta = core::kTaText;
    text.stat = 52;
    text.s0.set("Port comment \xC3\xA4");
    text.lg = static_cast<std::int16_t>(text.s0.len + 1);
    T_Telegramm shortText = text;
    shortText.lg = 5;  // the length octet claims more than the record holds
    T_Telegramm modem{};
    modem.ta = core::kTaModem;
    modem.stat = 51;
    modem.ek = 2;
    T_Telegramm modemRx = modem;
    modemRx.ek = 3;
    T_Telegramm lines = TextRec(43, 0x8A);  // DCD and DSR changed, DCD on
    T_Telegramm rts = TextRec(50, 1);
    T_Telegramm bad = TextRec(9);

    const std::string counters = core::FormatChecked(T(521), {T(1176), 12.0, 1.0}) +
                                 core::FormatChecked(T(521), {T(1177), 4000000000.0, 0.0});
    const StatCase cases[] = {
        {"text", text, "Port comment \xC3\xA4"},
        {"text longer than its record", shortText, "Port"},
        {"modem command", modem, T(2008)},
        {"modem answer", modemRx, T(2009)},
        {"modem lines", lines, T(475) + T(920) + "1" + T(918) + "0"},
        {"port opened", port(48, 28), "COM3 opened  " + T(1474) + "  " + T(1182) + "  9600 Bd" + counters},
        {"port of a channel without protocol", port(48, 28, 3), "COM3 opened  " + T(1475) + "    9600 Bd" + counters},
        {"port closed", port(49, 28), "COM3 closed  " + T(1474) + "  " + T(1182) + "  9600 Bd" + counters},
        // Fields are taken only as far as the record's length covers them.
        {"port record without protocol", port(48, 24), "COM3 opened  " + T(1474) + "    9600 Bd" + counters},
        {"port record with function only", port(48, 20), "COM3 opened  " + T(1474) + "    " + counters},
        {"port record with counters only", port(48, 16), "COM3 opened      " + counters},
        {"port record with half the counters", port(48, 8),
         "COM3 opened      " + core::FormatChecked(T(521), {T(1176), 12.0, 1.0})},
        {"empty port record", port(49, 0), "COM3 closed      "},
        {"RTS", rts, T(482) + "1"},
        {"result code", bad, T(441)},
    };
    for (const StatCase& c : cases) {
        T_TeleAusgabe ta;
        ta.te = c.te;
        EXPECT_EQ(TeleStatText(ta), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------- dumps

TEST_F(TeleAusgabeTest, ByteRangeLabelsPutTheDumpInColumn13) {
    EXPECT_EQ(ByteBereichText(0, 15), "Byte 1-16:  ");
    EXPECT_EQ(ByteBereichText(0, 0), "Byte  1-1:  ");
    EXPECT_EQ(ByteBereichText(16, 16), "    17-17:  ");
    EXPECT_EQ(ByteBereichText(99, 114), "  100-115:  ");
}

TEST_F(TeleAusgabeTest, HexAsciiShowsOctetsAndCharacters) {
    T_TeleAusgabe ta;
    ta.te = Record("00 1F 20 41 80 E4 FF");
    ta.pb = 0;
    const std::string hexPart = "00 1F 20 41  80 E4 FF";
    const std::string chars = ".. A\xE2\x82\xAC\xC3\xA4\xC3\xBF";  // below 32 a dot; the rest as Windows-1252
    EXPECT_EQ(HexAsciiText(ta, 7), Left(hexPart, 52) + chars + std::string(70 - 52 - 7, ' '));
    EXPECT_EQ(ta.pb, 7);
    // Asked for more than the record holds: only what it holds.
    ta.pb = 5;
    EXPECT_EQ(HexAsciiText(ta, 16), Left("E4 FF", 52) + "\xC3\xA4\xC3\xBF" + std::string(70 - 52 - 2, ' '));
    EXPECT_EQ(ta.pb, 7);
}

// Channel functions 3 and 4 show their octets in decimal (long format) or as bits (short format).
TEST_F(TeleAusgabeTest, PlainOctetLinesOfMonitorChannels) {
    core::ComVar1.bp.fkt = 3;
    const T_Telegramm te = Record("10 49 01 4A 16");
    auto lines = Lines(te);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], FirstHeader(T(472)));
    EXPECT_EQ(lines[1], "Byte  1-5:     16  73   1  74   22");

    core::Setup.displayFormat = 4;
    lines = Lines(te);
    ASSERT_EQ(lines.size(), 1u + 1u);
    const std::string bits = T(27);
    auto b = [&](const char* s) {
        std::string r;
        for (const char* p = s; *p; ++p) r += *p == ' ' ? std::string(" ") : std::string(1, bits[*p == '1' ? 1 : 0]);
        return Right(r, 12);
    };
    EXPECT_EQ(lines[1], "Byte  1-5:  " + b("0001 0000") + b("0100 1001") + b("0000 0001") + b("0100 1010") +
                            b("0001 0110"));

    // Six octets per line in the short format.
    const T_Telegramm lang = Record("68 03 03 68 08 01 00 09 16");
    lines = Lines(lang);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 12), "      7-9:  ");
}

TEST_F(TeleAusgabeTest, CompactHexOfMonitorChannels) {
    core::Setup.displayFormat = 5;
    core::ComVar1.bp.fkt = 3;
    const std::string pre = T(1176) + "  " + " 1  12:00:05,123  ";
    struct Case {
        const char* hex;
        const char* octets;
    };
    const Case cases[] = {
        {"10 49 01 4A 16", "49 01 "},
        {"E5", "E5 "},
        {"68 03 03 68 08 01 00 09 16", "08 01 00 "},
        {"41 54 0D", "41 54 0D "},
    };
    for (const Case& c : cases) {
        const auto lines = Lines(Record(c.hex));
        ASSERT_EQ(lines.size(), 1u) << c.hex;
        EXPECT_EQ(lines[0], pre + c.octets + T(472)) << c.hex;
    }
    // Text-line channels show every octet, at most 40 of them.
    core::ComVar1.bp.fkt = 4;
    std::string hex;
    std::string shown;
    for (int i = 0; i < 45; ++i) {
        hex += "68 ";
        if (i < 40) shown += "68 ";
    }
    auto lines = Lines(Record(hex));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], pre + shown + T(472));
    // A good fixed frame without the link-layer option shows nothing; without time no number.
    core::Setup.showLinkLayer = 0;
    EXPECT_TRUE(Lines(Record("10 49 01 4A 16")).empty());
    core::Setup.showTime = 0;
    lines = Lines(Record("10 49 01 4A 16", 9));
    ASSERT_EQ(lines.size(), 2u);  // below 13 the record is dumped under its header
}

// ---------------------------------------------------------------- dispatch

TEST_F(TeleAusgabeTest, OptionsDecideHeaderAndControlLine) {
    const T_Telegramm fixedFrame = Record("10 49 01 4A 16");
    const T_Telegramm var = Record("68 08 08 68 73 01 64 01 06 01 00 00 E0 16");
    struct Case {
        std::uint8_t zeit;
        std::uint8_t link;
        const T_Telegramm* te;
        std::vector<int> firstLines;  // 1 header, 2 control, 3 type
    };
    const Case cases[] = {
        {1, 1, &fixedFrame, {1, 2}},
        {1, 0, &fixedFrame, {}},
        {0, 1, &fixedFrame, {2}},
        {1, 1, &var, {1, 2, 3}},
        {1, 0, &var, {1, 3}},
        {0, 1, &var, {2, 3}},
        {0, 0, &var, {3}},
    };
    for (const Case& c : cases) {
        core::Setup.showTime = c.zeit;
        core::Setup.showLinkLayer = c.link;
        TeleAusgabe = T_TeleAusgabe{};
        const auto lines = Lines(*c.te);
        SCOPED_TRACE(testing::Message() << "time " << int{c.zeit} << " link " << int{c.link} << " kind " << int{c.te->ta});
        ASSERT_GE(lines.size(), c.firstLines.size());
        if (c.te == &fixedFrame) {
            ASSERT_EQ(lines.size(), c.firstLines.size());
        }
        for (std::size_t i = 0; i < c.firstLines.size(); ++i) {
            const std::string& l = lines[i];
            switch (c.firstLines[i]) {
                case 1:
                    EXPECT_EQ(l, FirstHeader(T(472)));
                    break;
                case 2:
                    EXPECT_EQ(l.substr(0, 12), Label(406));
                    break;
                default:
                    EXPECT_EQ(l.substr(0, 12), Label(403));
                    break;
            }
        }
    }
}

TEST_F(TeleAusgabeTest, FaultyAndUndecodedRecordsAreDumped) {
    // Up to code 12 everything after the header is a dump, whatever the kind.
    core::Setup.showLinkLayer = 0;
    auto lines = Lines(Record("68 08 08 68 73 01 64 01 06 01 00 00 E0 16", 9));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], FirstHeader(T(441)));
    EXPECT_EQ(lines[1].substr(0, 12), "Byte 1-14:  ");
    // A faulty frame from 13 on is decoded, with its control-field line.
    lines = Lines(Record("68 08 08 68 73 01 64 01 06 01 00 00 E0 16", 27));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].substr(0, 12), Label(406));
    // A modem text is dumped whole.
    T_Telegramm modem = Record("41 54 5A 0D 0A", 51, 2);
    modem.ta = core::kTaModem;
    core::Setup.showLinkLayer = 1;
    lines = Lines(modem);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Byte  1-5:  " + Left("41 54 5A 0D  0A", 52) + "ATZ.." + std::string(13, ' '));
}

TEST_F(TeleAusgabeTest, HexFormatHidesGoodFixedFramesWithoutLinkLayer) {
    core::Setup.displayFormat = 6;
    core::Setup.showLinkLayer = 0;
    core::Setup.showTime = 0;
    EXPECT_TRUE(Lines(Record("10 49 01 4A 16")).empty());
    const auto lines = Lines(Record("68 03 03 68 08 01 00 09 16"));
    ASSERT_EQ(lines.size(), 1u);  // no header without time, a variable frame is dumped
    EXPECT_EQ(lines[0].substr(0, 12), "Byte  1-9:  ");
}

// ---------------------------------------------------------------- one buffer for every line

// A caller that builds every line into the same buffer gets the lines a fresh string gets: what
// a longer line left in the buffer never shows in a shorter one, and every kind of record ends.
TEST_F(TeleAusgabeTest, LinesIntoOneReusedBufferAreTheLinesOfTheirOwn) {
    T_Telegramm port = TextRec(core::kStatPortOpened, 3);
    const std::int32_t fields[7] = {10, 2, 7, 0, 1, 9600, 1};
    std::memcpy(port.b, fields, sizeof fields);
    port.lg = sizeof fields;
    T_Telegramm text = TextRec(core::kStatText);
    text.s0.set("operator note");
    text.lg = static_cast<std::int16_t>(text.s0.size() + 1);
    const std::vector<T_Telegramm> records = {
        Record("68 22 22 68 08 01 02 03 05 01 00 0B 01 10 27 00 00 05 89 02 20 4E 00 00 06 00 03 30 75 00 00 07 00 "
               "00 0C 0F 0C 17 F7 16"),
        Record("10 49 01 4A 16"),
        Record("E5"),
        text,
        Record("10 49 01 4A 16 03", core::kStatLineError),
        port,
        TextRec(core::kStatLinkUp, 1, 0),
        Record("68 08 08 68 73 01 64 01 06 01 00 00 E0 16"),
    };
    for (int fmt = 3; fmt <= 7; ++fmt) {
        core::Setup.displayFormat = fmt;
        T_TeleAusgabe ownState;
        T_TeleAusgabe sharedState;
        std::string buffer = std::string(300, '#');  // what an earlier use left in it
        for (const T_Telegramm& te : records) {
            // Both streams start from the same reference time for the time difference.
            const T_TeleAusgabe global = TeleAusgabe;
            std::vector<std::string> fromSeparate;
            TeleAusgabeStart(ownState, te, 1);
            for (std::string s = TeleAusgabeZeile(ownState); !s.empty(); s = TeleAusgabeZeile(ownState)) {
                fromSeparate.push_back(s);
                ASSERT_LT(fromSeparate.size(), 50u);
            }
            TeleAusgabe = global;
            std::vector<std::string> fromShared;
            TeleAusgabeStart(sharedState, te, 1);
            for (TeleAusgabeZeile(sharedState, buffer); !buffer.empty(); TeleAusgabeZeile(sharedState, buffer)) {
                fromShared.push_back(buffer);
                ASSERT_LT(fromShared.size(), 50u);
            }
            EXPECT_EQ(fromShared, fromSeparate) << "format " << fmt << ", result code " << int{te.stat};
        }
    }
}

// ---------------------------------------------------------------- malformed records

// Records of any length and content, with decoded and undecoded result codes, in every display
// format: the output ends, and never reads an octet past the record's length (the address
// sanitizer watches them).
TEST_F(TeleAusgabeTest, MalformedRecordsEndAndStayInsideTheRecord) {
    std::mt19937 rng(0x102);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::uint8_t types[] = {0, 1, 2, 5, 7, 8, 13, 14, 70, 71, 72, 100, 101, 102, 105, 106, 107, 120, 123, 127, 128, 131, 200, 255};
    for (int iter = 0; iter < 4000; ++iter) {
        core::ParAlg.lalg = pick(0, 2);
        core::ParAlg.sign = pick(0, 1);
        core::ParAlg.fltAnz = core::DefaultParAlg().fltAnz;
        core::ComAlleInit();
        if (pick(0, 3) == 0) {
            // An object-address row (the last row) that lets a range of objects through.
            core::T_FltDef& f = core::ParAlg.fltAnz;
            f.ein = 1;
            f.z[f.anz - 1] = {17, 1, pick(0, 255), 2, pick(0, 255)};
            core::FltInit(f);
        }
        core::ComVar1.bp.fkt = pick(0, 4);
        core::ComVar2.bp.fkt = pick(0, 4);
        core::Setup.showTime = static_cast<std::uint8_t>(pick(0, 1));
        core::Setup.showLinkLayer = static_cast<std::uint8_t>(pick(0, 1));

        T_Telegramm te{};
        const int lg = pick(0, 270);
        for (int i = 0; i < 270; ++i) te.b[i] = static_cast<std::uint8_t>(pick(0, 255));
        if (lg > 0 && pick(0, 1) == 0) te.b[0] = 0x68;
        te.lg = static_cast<std::int16_t>(pick(0, 20) == 0 ? pick(-10, 1000) : lg);
        const int stat = pick(0, 2);
        te.stat = static_cast<std::uint8_t>(stat == 0 ? pick(1, 12) : stat == 1 ? pick(13, 39) : pick(40, 52));
        te.ta = static_cast<std::uint8_t>(pick(0, 4));
        te.ek = static_cast<std::uint8_t>(pick(0, 5));
        te.typ = types[pick(0, static_cast<int>(sizeof types) - 1)];
        te.struk = static_cast<std::uint8_t>(pick(0, 255));
        te.urs = static_cast<std::uint8_t>(pick(0, 255));
        te.lc = static_cast<std::uint8_t>(pick(0, 255));
        te.la = static_cast<std::uint16_t>(pick(0, 65535));
        te.ca = static_cast<std::uint16_t>(pick(0, 65535));
        te.nr = pick(0, 100000);
        te.dt = RecordTime(pick(0, 100000));

        for (int fmt = 3; fmt <= 7; ++fmt) {
            core::Setup.displayFormat = fmt;
            T_TeleAusgabe ta;
            ta.obja = pick(0, 3) == 0 ? pick(0, 300) : 0;
            TeleAusgabeStart(ta, te, 1);
            const PoisonPastRecord guard(ta.te);
            int n = 0;
            while (!TeleAusgabeZeile(ta).empty()) {
                ASSERT_LT(++n, 300) << "no end: format " << fmt << " stat " << int{te.stat} << " kind " << int{te.ta}
                                    << " type " << int{te.typ} << " length " << te.lg;
            }
            ASSERT_LE(ta.te.lg, 270);
        }
    }
}

}  // namespace
}  // namespace z102::interpret
