// The protocol vocabulary: every type identification by the properties its information object or
// parameter block gives it, the names and value ranges the shipped program texts give types and
// causes, name and value helpers, the FT1.2 checksum and time information b.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/TimeBase.h"
#include "core/Texts.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "tests/fakes/Fakes.h"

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

// Octets of the elements that information objects and parameter blocks are made of.
constexpr int kAddr = 1;   // information object address
constexpr int kSeq = 1;    // sequence number and quality of an integrated total
constexpr int kTimeA = 5;  // time information a: minute, hour, day, month, year
constexpr int kTimeB = 7;  // time information b: milliseconds (2 octets) and time information a
constexpr int kRange = 2;  // first and last information object address

enum class Kind {
    SinglePoints,  // several single points with time tag b in one frame
    Totals,        // several integrated totals under one common time tag a
    OneObject,     // monitoring types with one object per frame
    Read,          // a request without parameter block
    ReadBlock,     // a request with a parameter block (which may be empty)
    Raw,           // the program's own raw telegrams, composed octet by octet
};

// One row per supported type identification. `length` is the octets of one information object
// (one-octet address, no signature) for the monitoring types, of the parameter block for the
// requests, 0 otherwise; `index` is the type's position among the supported types in ascending
// order; `time`: the type carries a time tag, `timeB`: its element is time information b.
struct TypeRow {
    int ti;
    const char* id;
    int index;
    Kind kind;
    int length;
    bool time;
    bool timeB;
};

constexpr TypeRow kTypes[] = {
    {1, "M_SP_TA_2", 1, Kind::SinglePoints, kAddr + 1 + kTimeB, true, true},  // single point, time b
    // Integrated totals: value of 4, 3 or 2 octets; accounting, periodically reset accounting,
    // operational, periodically reset operational.
    {2, "M_IT_TA_2", 2, Kind::Totals, kAddr + 4 + kSeq, true, false},
    {3, "M_IT_TB_2", 3, Kind::Totals, kAddr + 3 + kSeq, true, false},
    {4, "M_IT_TC_2", 4, Kind::Totals, kAddr + 2 + kSeq, true, false},
    {5, "M_IT_TD_2", 5, Kind::Totals, kAddr + 4 + kSeq, true, false},
    {6, "M_IT_TE_2", 6, Kind::Totals, kAddr + 3 + kSeq, true, false},
    {7, "M_IT_TF_2", 7, Kind::Totals, kAddr + 2 + kSeq, true, false},
    {8, "M_IT_TG_2", 8, Kind::Totals, kAddr + 4 + kSeq, true, false},
    {9, "M_IT_TH_2", 9, Kind::Totals, kAddr + 3 + kSeq, true, false},
    {10, "M_IT_TI_2", 10, Kind::Totals, kAddr + 2 + kSeq, true, false},
    {11, "M_IT_TK_2", 11, Kind::Totals, kAddr + 4 + kSeq, true, false},
    {12, "M_IT_TL_2", 12, Kind::Totals, kAddr + 3 + kSeq, true, false},
    {13, "M_IT_TM_2", 13, Kind::Totals, kAddr + 2 + kSeq, true, false},
    {70, "M_EI_NA_2", 14, Kind::OneObject, kAddr + 1, false, false},       // cause of initialisation
    {71, "P_MP_NA_2", 15, Kind::OneObject, kAddr + 1 + 4, false, false},   // manufacturer, product code
    {72, "M_TI_TA_2", 16, Kind::OneObject, kTimeB, true, true},            // current system time
    {100, "C_RD_NA_2", 17, Kind::Read, 0, false, false},
    {101, "C_SP_NA_2", 18, Kind::ReadBlock, 0, false, false},
    {102, "C_SP_NB_2", 19, Kind::ReadBlock, kTimeA + kTimeA, true, false},  // a time range
    {103, "C_TI_NA_2", 20, Kind::Read, 0, false, false},
    // Integrated totals of the four kinds above: the oldest period, with a range of addresses, a
    // past period (its time tag a), a past period and a range of addresses.
    {104, "C_CI_NA_2", 21, Kind::ReadBlock, 0, false, false},
    {105, "C_CI_NB_2", 22, Kind::ReadBlock, kRange, false, false},
    {106, "C_CI_NC_2", 23, Kind::ReadBlock, kTimeA, true, false},
    {107, "C_CI_ND_2", 24, Kind::ReadBlock, kRange + kTimeA, true, false},
    {108, "C_CI_NE_2", 25, Kind::ReadBlock, 0, false, false},
    {109, "C_CI_NF_2", 26, Kind::ReadBlock, kRange, false, false},
    {110, "C_CI_NG_2", 27, Kind::ReadBlock, kTimeA, true, false},
    {111, "C_CI_NH_2", 28, Kind::ReadBlock, kRange + kTimeA, true, false},
    {112, "C_CI_NI_2", 29, Kind::ReadBlock, 0, false, false},
    {113, "C_CI_NK_2", 30, Kind::ReadBlock, kRange, false, false},
    {114, "C_CI_NL_2", 31, Kind::ReadBlock, kTimeA, true, false},
    {115, "C_CI_NM_2", 32, Kind::ReadBlock, kRange + kTimeA, true, false},
    {116, "C_CI_NN_2", 33, Kind::ReadBlock, 0, false, false},
    {117, "C_CI_NO_2", 34, Kind::ReadBlock, kRange, false, false},
    {118, "C_CI_NP_2", 35, Kind::ReadBlock, kTimeA, true, false},
    {119, "C_CI_NQ_2", 36, Kind::ReadBlock, kRange + kTimeA, true, false},
    // The four kinds over a range of addresses and a time range.
    {120, "C_CI_NR_2", 37, Kind::ReadBlock, kRange + kTimeA + kTimeA, true, false},
    {121, "C_CI_NS_2", 38, Kind::ReadBlock, kRange + kTimeA + kTimeA, true, false},
    {122, "C_CI_NT_2", 39, Kind::ReadBlock, kRange + kTimeA + kTimeA, true, false},
    {123, "C_CI_NU_2", 40, Kind::ReadBlock, kRange + kTimeA + kTimeA, true, false},
    {128, "PRIV", 41, Kind::Raw, 0, false, false},
    {129, "PRIV", 42, Kind::Raw, 0, false, false},
    {130, "PRIV", 43, Kind::Raw, 0, false, false},
    {131, "PRIV", 44, Kind::Raw, 0, false, false},
};
constexpr int kSupportedTypes = 44;
static_assert(std::size(kTypes) == kSupportedTypes);

const TypeRow* FindType(int t) {
    for (const auto& r : kTypes)
        if (r.ti == t) return &r;
    return nullptr;
}

// The property word a row stands for: bit 15 supported, bit 14 several objects per frame, bit 10
// request with a parameter block, bits 0-7 the length.
std::uint16_t PropertyWord(const TypeRow& r) {
    const bool several = r.kind == Kind::SinglePoints || r.kind == Kind::Totals;
    return static_cast<std::uint16_t>((1u << 15) | (several ? 1u << 14 : 0u) | (r.kind == Kind::ReadBlock ? 1u << 10 : 0u) |
                                      static_cast<unsigned>(r.length));
}

// Causes of transmission with their short names; every other cause is not one of the protocol's.
constexpr struct {
    int cot;
    const char* name;
} kCauses[] = {
    {3, "spont"},    {4, "init"},     {5, "req"},      {6, "act"},     {7, "actcon"},
    {8, "deact"},    {9, "deactcon"}, {10, "actterm"}, {13, "norec"},  {14, "notype"},
    {15, "norecnr"}, {16, "noaddr"},  {17, "noobj"},   {18, "noper"},
};

// The program texts as shipped, in German (0) and English (1), loaded as at program start.
class ShippedVocabulary : public ::testing::TestWithParam<int> {
protected:
    fakes::FakeServices services;
    void SetUp() override {
        Z2DatInit();
        AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
        ASSERT_TRUE(TxtLaden(GetParam()));
    }
    void TearDown() override { Z2DatInit(); }
};

TEST_P(ShippedVocabulary, EveryTypeByItsProperties) {
    ASSERT_EQ(AllgVar.maxpicktyp, kSupportedTypes);
    for (int t = -1; t <= 255; ++t) {
        SCOPED_TRACE("type " + std::to_string(t));
        const TypeRow* r = FindType(t);
        if (t >= 0 && t < static_cast<int>(TypInfoTab.size())) {
            EXPECT_EQ(TypInfoTab[static_cast<std::size_t>(t)], r ? PropertyWord(*r) : 0);
        }
        EXPECT_EQ(TypIndex(t), r ? r->index : 0);
        EXPECT_EQ(TypBekannt(t), r && r->kind != Kind::Raw);  // the raw kinds are no protocol type
        EXPECT_EQ(IstZaehlTyp(t), r && r->kind == Kind::Totals);
        EXPECT_EQ(TypMitZeit(t), r && r->time);
        EXPECT_EQ(TypZeitB(t), r && r->timeB);
    }
    for (const auto& r : kTypes) EXPECT_EQ(TypAusIndex(r.index), r.ti) << r.index;
    EXPECT_EQ(TypAusIndex(0), 0);
    EXPECT_EQ(TypAusIndex(kSupportedTypes + 1), 0);
}

TEST_P(ShippedVocabulary, TypesAreNamedByTheirIdentifiers) {
    for (const auto& r : kTypes) {
        SCOPED_TRACE(r.ti);
        EXPECT_EQ(TypText(r.ti, 0), r.id);
        EXPECT_FALSE(TypText(r.ti, 3).empty());
        if (r.ti < 128) {
            EXPECT_EQ(TypNameIdx(r.index), " " + std::to_string(r.ti) + "=" + TypText(r.ti, 3));
        }
    }
    EXPECT_EQ(TypText(255, 0), "PRIV");  // every type from 128 on
}

// The value of an integrated total is two's complement in the octets its object holds besides the
// address and the sequence octet; the value format of its type allows exactly that range.
TEST_P(ShippedVocabulary, TotalsValueRangeFollowsTheValueWidth) {
    for (const auto& r : kTypes) {
        if (r.kind != Kind::Totals) continue;
        SCOPED_TRACE(r.ti);
        const int bits = 8 * (r.length - kAddr - kSeq);
        std::int32_t min = 0;
        std::int32_t max = 0;
        EXPECT_EQ(WertFormat(r.index, min, max), 1);  // decimal
        EXPECT_EQ(min, static_cast<std::int32_t>(-(std::int64_t{1} << (bits - 1))));
        EXPECT_EQ(max, static_cast<std::int32_t>((std::int64_t{1} << (bits - 1)) - 1));
    }
}

TEST_P(ShippedVocabulary, CausesByNumber) {
    for (int c = 0; c <= 63; ++c) {
        SCOPED_TRACE("cause " + std::to_string(c));
        const char* name = nullptr;
        for (const auto& k : kCauses)
            if (k.cot == c) name = k.name;
        EXPECT_EQ(UrsErlaubt(0, c), name != nullptr);  // the general table holds the protocol's causes
        if (name) {
            EXPECT_EQ(UrsText(c, 0), name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ShippedVocabulary, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 0 ? "German" : "English"; });

// Made-up texts that show what the vocabulary reads from them, with the supported types listed in
// ascending order as the text loader lists them.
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
        for (const auto& r : kTypes) AllgVar.TypStr += static_cast<char>(r.ti);
        AllgVar.maxpicktyp = static_cast<int>(AllgVar.TypStr.size());
        AllgVar.khex = U'$';
    }
    void TearDown() override { Z2DatInit(); }
};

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
