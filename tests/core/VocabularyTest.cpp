#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "core/Records.h"

namespace z102::core {
namespace {

std::string Hex(const std::uint8_t* b, int n) {
    std::string s;
    char buf[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", b[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

// The texts the vocabulary reads, with the supported types as the text loader lists them.
class VocabularyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        auto& t = AllgVar.TxtList;
        t.assign(1400, "");
        t[25] = "$";
        t[27] = "01";
        t[28] = "0B%1";     // binary entry: '0', 'B', '%' are 0 bits, '1' is a 1 bit
        t[29] = "D#$XB%";   // value prefixes: pair 1 decimal, pair 2 hexadecimal, pair 3 binary
        t[70 + 1] = "M_IT_TA_2  Integrated totals with time tag";
        t[70 + 104] = "C_CI_NA_2  Request integrated totals  of a period";  // long name holds two blanks
        t[70 + 5] = "NoPairHere";
        t[198] = "RAW  Raw telegram";
        t[1203 + 130] = "Raw frame, variable";
        t[200 + 5] = "req  Request or requested";
        t[200 + 7] = "actcon  Activation confirmation";
        t[1009] = std::string("\x05\x06\x07", 3);                 // general table
        t[1009 + 21] = std::string("\x06\x0A", 2) + "\xC3\x88";  // type 104: causes 6, 10 and 200
        // Value formats by type index.
        t[936 + 1] = "5";
        t[936 + 2] = "1 0 30000";
        t[936 + 3] = "1 1..100";
        t[936 + 4] = "1 1 65535";
        t[936 + 5] = "2";
        t[936 + 6] = "3 0 255";
        t[936 + 7] = "1 -100 100";
        t[936 + 9] = "1 abc";
        for (int ty = 0; ty < static_cast<int>(TypInfoTab.size()); ++ty) {
            if (TypInfoTab[static_cast<std::size_t>(ty)] & kTypSupported) AllgVar.TypStr += static_cast<char>(ty);
        }
        AllgVar.maxpicktyp = static_cast<int>(AllgVar.TypStr.size());
        AllgVar.khex = U'$';
    }
    void TearDown() override { Z2DatInit(); }
};

TEST(TypInfoTabTest, PropertyWordsOfEveryType) {
    std::map<int, std::uint16_t> expected;
    auto set = [&](std::initializer_list<int> types, std::uint16_t w) {
        for (int t : types) expected[t] = w;
    };
    set({1}, 0xC009);
    set({2, 5, 8, 11}, 0xC006);
    set({3, 6, 9, 12}, 0xC005);
    set({4, 7, 10, 13}, 0xC004);
    set({70}, 0x8002);
    set({71}, 0x8006);
    set({72}, 0x8007);
    set({100, 103}, 0x8000);
    set({101, 104, 108, 112, 116}, 0x8400);
    set({102}, 0x840A);
    set({105, 109, 113, 117}, 0x8402);
    set({106, 110, 114, 118}, 0x8405);
    set({107, 111, 115, 119}, 0x8407);
    set({120, 121, 122, 123}, 0x840C);
    set({128, 129, 130, 131}, 0x8000);
    ASSERT_EQ(expected.size(), 44u);
    for (int t = 0; t < 132; ++t) {
        const auto it = expected.find(t);
        EXPECT_EQ(TypInfoTab[static_cast<std::size_t>(t)], it == expected.end() ? 0 : it->second) << "type " << t;
    }
}

TEST(TypePredicatesTest, AgainstTheirTypeLists) {
    const std::set<int> withTime = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  72,
                                    102, 106, 107, 110, 111, 114, 115, 118, 119, 120, 121, 122, 123};
    for (int t = 0; t <= 255; ++t) {
        EXPECT_EQ(TypMitZeit(t), withTime.count(t) == 1) << t;
        EXPECT_EQ(IstZaehlTyp(t), t >= 2 && t <= 13) << t;
        EXPECT_EQ(TypZeitB(t), t == 1 || t == 72) << t;
    }
    EXPECT_TRUE(TypBekannt(1));
    EXPECT_TRUE(TypBekannt(123));
    EXPECT_FALSE(TypBekannt(14));
    EXPECT_FALSE(TypBekannt(128));  // supported, but one of the program's own raw kinds
    EXPECT_FALSE(TypBekannt(-1));
    EXPECT_FALSE(TypBekannt(200));
}

TEST_F(VocabularyTest, TypeIndex) {
    EXPECT_EQ(TypIndex(104), 21);
    EXPECT_EQ(TypIndex(1), 1);
    EXPECT_EQ(TypIndex(70), 14);
    EXPECT_EQ(TypIndex(100), 17);
    EXPECT_EQ(TypIndex(128), 41);
    EXPECT_EQ(TypIndex(131), 44);
    EXPECT_EQ(TypIndex(14), 0);
    EXPECT_EQ(TypIndex(0), 0);
    EXPECT_EQ(TypAusIndex(0), 0);
    EXPECT_EQ(TypAusIndex(45), 0);
    EXPECT_EQ(TypAusIndex(21), 104);
    EXPECT_EQ(TypAusIndex(44), 131);
}

TEST_F(VocabularyTest, NamesSplitAtTheFirstPairOfBlanks) {
    EXPECT_EQ(TxtTeil(71, 3), "Integrated totals with time tag");
    EXPECT_EQ(TxtTeil(71, 0), "M_IT_TA_2");
    EXPECT_EQ(TxtTeil(174, 3), "Request integrated totals  of a period");  // kept whole
    EXPECT_EQ(TxtTeil(75, 3), "NoPairHere");
    EXPECT_EQ(TxtTeil(75, 1), "NoPairHere");
    EXPECT_EQ(TxtTeil(5000, 3), "");

    EXPECT_EQ(TypText(1, 1), "M_IT_TA_2");
    EXPECT_EQ(TypText(130, 3), "Raw telegram");  // every type from 128 on shares text 198
    EXPECT_EQ(TypText(255, 3), "Raw telegram");
    EXPECT_EQ(NrGleichText(104, "x"), " 104=x");
    EXPECT_EQ(TypNameIdx(21), " 104=Request integrated totals  of a period");
    EXPECT_EQ(TypNameIdx(43), "Raw frame, variable");  // type 130: its own pick-list entry
    EXPECT_EQ(UrsText(5, 0), "req");
    EXPECT_EQ(UrsName(7), " 7=Activation confirmation");
}

TEST_F(VocabularyTest, LongNameIsCutAt255Characters) {
    AllgVar.TxtList[200 + 9] = "x  " + std::string(300, 'y');
    EXPECT_EQ(UrsText(9, 3), std::string(255, 'y'));
}

TEST_F(VocabularyTest, AllowedCausesByCodePoint) {
    EXPECT_TRUE(UrsErlaubt(21, 6));
    EXPECT_TRUE(UrsErlaubt(21, 10));
    EXPECT_TRUE(UrsErlaubt(21, 200));  // a code above 127 is one character
    EXPECT_FALSE(UrsErlaubt(21, 5));
    EXPECT_FALSE(UrsErlaubt(21, 0));
    EXPECT_TRUE(UrsErlaubt(0, 7));
    EXPECT_EQ(TypTabPos(21, 200), 3);
    EXPECT_EQ(TypTabPos(21, 5), 0);
    EXPECT_EQ(TypTabWert(21, 1), 6);
    EXPECT_EQ(TypTabWert(21, 3), 200);
    EXPECT_EQ(TypTabWert(21, 4), 0);
    EXPECT_EQ(TypTabWert(21, 0), 0);
}

TEST_F(VocabularyTest, ValueFormatAndRange) {
    struct Case {
        int i;
        int f;
        std::int32_t min, max;
    } const cases[] = {
        {1, 5, 0, 0}, {2, 1, 0, 30000}, {3, 1, 1, 100}, {5, 2, 0, 0},
        {6, 3, 0, 255}, {7, 1, -100, 100}, {8, 0, 0, 0}, {9, 1, 0, 0},
    };
    for (const auto& c : cases) {
        std::int32_t min = 99;
        std::int32_t max = 99;
        EXPECT_EQ(WertFormat(c.i, min, max), c.f) << c.i;
        EXPECT_EQ(min, c.min) << c.i;
        EXPECT_EQ(max, c.max) << c.i;
    }
}

TEST_F(VocabularyTest, ValueEntry) {
    struct Case {
        int type;
        const char* text;
        bool ok;
        std::uint32_t value;
    } const cases[] = {
        {2, "123", true, 123},
        {2, " 30000 ", true, 30000},
        {2, "30001", false, 0},        // above the range
        {2, "-1", false, 0},
        {2, "$10", true, 16},          // hexadecimal prefix, read by the integer syntax
        {2, "x10", true, 16},
        {2, "d12", true, 12},          // decimal prefix: replaced by a blank
        {2, "12a", false, 0},
        {2, "", false, 0},
        {2, "   ", false, 0},
        {7, "-100", true, 0xFFFFFF9Cu},  // the range is compared signed
        {7, "$FFFFFFFF", true, 0xFFFFFFFFu},
        {7, "101", false, 0},
        {6, "B101", true, 5},          // binary prefix: the prefix itself reads as a 0 bit
        {6, "%11111111", true, 255},
        {6, "B111111111", false, 0},   // 511 is above the range
        {6, "B12", false, 0},
        {6, "101", true, 101},         // without a binary prefix: an integer
        {1, "1,5", true, 0x3FC00000u}, // floating point, comma or point
        {1, "-2.5E3", true, 0xC51C4000u},
        {1, "1.5x", false, 0},
        {1, "abc", false, 0},
        {1, "1e39", false, 0},         // beyond single precision
        {5, "$FFFFFFFF", true, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        std::uint32_t v = 77;
        EXPECT_EQ(WertAusStr(c.type, c.text, v), c.ok) << c.type << " \"" << c.text << '"';
        EXPECT_EQ(v, c.value) << c.type << " \"" << c.text << '"';
    }
}

TEST_F(VocabularyTest, ValueCorrection) {
    constexpr std::uint32_t k10000f = 0x461C4000;  // 10000.0f
    struct Case {
        int type;
        std::uint32_t in;
        std::uint32_t out;
    } const cases[] = {
        {1, 0x00000000, k10000f},       // 0.0
        {1, 0x3FC00000, 0x3FC00000},    // 1.5 stays
        {1, 0xC0A00000, 0xC0A00000},    // -5.0 stays
        {1, 0x1E3CE508, k10000f},       // 9.9999997e-21: below 1E-20
        {1, 0x1E3CE509, 0x1E3CE509},    // 1.0000000e-20 stays
        {1, 0x60AD78EB, 0x60AD78EB},    // 9.9999993e19 stays
        {1, 0x60AD78EC, k10000f},       // 1.0000000e20, just above 1E20
        {1, 0x62D3C21C, k10000f},       // about 1.95e21
        {1, 0x7FC00000, k10000f},       // NaN
        {2, 25000, 25000},              // within 0..30000
        {2, 30001, 10000},              // outside, and the maximum is above 20000
        {3, 25000, 1},                  // outside 1..100
        {3, 0, 1},
        {3, 50, 50},
        {4, 70000, 10000},              // outside 1..65535
        {7, 0xFFFFFF9Cu, 0xFFFFFF9Cu},  // -100 lies inside -100..100
        {7, 101, 1},
        {5, 0xDEADBEEF, 0xDEADBEEF},    // no range
    };
    for (const auto& c : cases) {
        std::uint32_t v = c.in;
        WertKorr(c.type, v);
        EXPECT_EQ(v, c.out) << "type " << c.type << " value " << std::hex << c.in;
    }
}

TEST_F(VocabularyTest, ValueText) {
    EXPECT_EQ(WertZuStr(0xFFFFFFFF, 2), "-1");
    EXPECT_EQ(WertZuStr(0xAB, 5), "$AB");
    EXPECT_EQ(WertZuStr(0, 5), "$0");
    EXPECT_EQ(WertZuStr(5, 6), "101");
    EXPECT_EQ(WertZuStr(0x3FC00000, 1), "1.5");
    EXPECT_EQ(WertZuStr(0x7FC00000, 1), "0");  // NaN cannot be formatted
    EXPECT_EQ(WertZuStr(5, 8), "");            // empty format text
    AllgVar.khex = U'\u00A4';
    EXPECT_EQ(WertZuStr(0x1F, 5), "\xC2\xA4" "1F");
}

TEST(Ft12SummeTest, FixedAndVariableFrames) {
    const std::uint8_t fixed[] = {0x10, 0x49, 0x01, 0x4A, 0x16};
    EXPECT_EQ(Ft12Summe(fixed, 5), 0x4A);
    // Variable frame: the sum runs from the control field to the octet before the checksum.
    const std::uint8_t variable[] = {0x68, 0x04, 0x04, 0x68, 0x53, 0x01, 0xAA, 0xBB, 0xB9, 0x16};
    EXPECT_EQ(Ft12Summe(variable, 10), 0xB9);
    const std::uint8_t single[] = {0xE5};
    EXPECT_EQ(Ft12Summe(single, 1), 0);
    EXPECT_EQ(Ft12Summe(variable, 6), 0);  // nothing between start and checksum
    EXPECT_EQ(Ft12Summe(nullptr, 5), 0);
}

TEST(ZeitBKodTest, SevenOctetsOfTimeInformationB) {
    std::uint8_t b[7] = {};
    ZeitBKod(b, EncodeDateTime(2099, 12, 31, 23, 59, 58, 765));
    EXPECT_EQ(Hex(b, 7), "FD EA 3B 17 1F 0C 63");  // 58 * 1024 + 765 = 60157, low octet first
    ZeitBKod(b, EncodeDateTime(2026, 1, 2, 0, 0, 0, 0));
    EXPECT_EQ(Hex(b, 7), "00 00 00 00 02 01 1A");
}

}  // namespace
}  // namespace z102::core
