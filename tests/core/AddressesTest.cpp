// Tests of structured common and object addresses: bit masks, structures and their texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/Addresses.h"
#include "core/Records.h"

namespace z102::core {
namespace {

T_AdrStruktur Structure(std::initializer_list<int> widths) {
    T_AdrStruktur s{};
    for (int w : widths) s.fd[s.anz++] = w;
    return s;
}

// Default general parameters (common address 8-8, object address 8) with the derived format
// globals set as the channel initialisation sets them.
class AddressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        AllgVar.TxtList.assign(1300, "");
        AllgVar.TxtList[25] = "$";
        AllgVar.TxtList[26] = ".";
        AllgVar.TxtList[1227] = " (object address)";
        AllgVar.khex = U'$';
        Derive();
    }
    void TearDown() override { Z2DatInit(); }

    static void Derive() {
        AllgVar.cafmt = AdrFormatStr(ParAlg.castr);
        AdrBreiten(ParAlg.castr, AllgVar.cabrt);
        AllgVar.oafmt = AdrFormatStr(ParAlg.oastr);
        AdrBreiten(ParAlg.oastr, AllgVar.oabrt);
    }
};

TEST(BitMaskeTest, LowBits) {
    EXPECT_EQ(BitMaske(1), 0x1u);
    EXPECT_EQ(BitMaske(8), 0xFFu);
    EXPECT_EQ(BitMaske(31), 0x7FFFFFFFu);
    EXPECT_EQ(BitMaske(32), 0xFFFFFFFFu);
    EXPECT_EQ(BitMaske(0), 0xFFFFFFFFu);
}

TEST_F(AddressesTest, DefaultCommonAddressDescription) {
    const T_AdrStruktur& s = ParAlg.castr;
    EXPECT_EQ(AdrBereichStr(s), " 0..255 - 0..255");
    EXPECT_EQ(AdrFormatStr(s), "%*d-%*d");
    EXPECT_EQ(AllgVar.cabrt.fd[0], 3);
    EXPECT_EQ(AllgVar.cabrt.fd[1], 3);
    EXPECT_EQ(AdrStrLaenge(s), 8);
    EXPECT_EQ(CaZuStr(258), "  1-  2");
    EXPECT_EQ(OaZuStr(7), "  7");
}

TEST_F(AddressesTest, ThreePartStructure) {
    ParAlg.castr = Structure({4, 4, 8});
    Derive();
    EXPECT_EQ(AdrBereichStr(ParAlg.castr), " 0..15 - 0..15 - 0..255");
    EXPECT_EQ(AdrFormatStr(ParAlg.castr), "%*d-%*d-%*d");
    EXPECT_EQ(AdrStrLaenge(ParAlg.castr), 3 + 2 + 2 + 3);
    EXPECT_EQ(AdrTeil(ParAlg.castr, 0x12AB, 1), 1u);
    EXPECT_EQ(AdrTeil(ParAlg.castr, 0x12AB, 2), 2u);
    EXPECT_EQ(AdrTeil(ParAlg.castr, 0x12AB, 3), 0xABu);
    EXPECT_EQ(AdrTeil(ParAlg.castr, 0x12AB, 4), 0u);
    AddressParts parts{};
    AdrZerlegen(ParAlg.castr, parts, 0x12AB);
    EXPECT_EQ(parts[0], 1u);
    EXPECT_EQ(parts[1], 2u);
    EXPECT_EQ(parts[2], 0xABu);
    EXPECT_EQ(CaZuStr(0x12AB), " 1- 2-171");
    EXPECT_EQ(AdrStrukturStr(ParAlg.castr), "4.4.8");
}

TEST_F(AddressesTest, ThirtyTwoBitPartIsUnsigned) {
    ParAlg.oastr = Structure({32});
    Derive();
    EXPECT_EQ(AdrBereichStr(ParAlg.oastr), " 0..4294967295");
    EXPECT_EQ(AllgVar.oabrt.fd[0], 10);
    EXPECT_EQ(OaZuStr(0xFFFFFFFF), "4294967295");
}

TEST_F(AddressesTest, FormattingOtherFormats) {
    const AddressParts parts{1, 2, 0, 0, 0};
    T_AdrStruktur widths{};
    widths.fd[0] = 3;
    widths.fd[1] = 3;
    EXPECT_EQ(AdrFormatieren(parts, widths, "%*d/%*d"), "  1/  2");
    EXPECT_EQ(AdrFormatieren(parts, widths, "%-*d|%*d"), "1  |  2");  // through the checked formatter
}

TEST_F(AddressesTest, DamagedStructureStaysInsideItsFiveParts) {
    T_AdrStruktur s{};
    s.anz = 9;
    for (int& w : s.fd) w = 40;
    AddressParts parts{};
    AdrZerlegen(s, parts, 0xFFFFFFFF);
    EXPECT_EQ(AdrStrLaenge(s), 5 + 5 * 3);  // five parts of BitMaske(40) = 255
    std::uint32_t v = 0;
    EXPECT_FALSE(AdrAusStrVoll(s, "1 2 3 4 5", v));  // the count 9 is never met
    s.anz = -3;
    EXPECT_EQ(AdrBereichStr(s), "");
}

TEST_F(AddressesTest, ParsingTheLastParts) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
    } const cases[] = {
        {"2", true, 2},              // a single number is the last part
        {"1 2", true, 258},
        {"1-2", true, 258},
        {"1-2-3", true, 258},        // only two numbers are read
        {"$FF-$FF", true, 0xFFFF},
        {"1-256", false, 0},         // above its part's mask
        {"", false, 0},
        {"-;", false, 0},
        {"1A-2", false, 0},          // an invalid run ends the list before any number
        {"$FFFFFFFF", false, 0},     // reads as -1: refused, not taken as a bit pattern
        {"1 $FFFFFFFF", false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t v = 4711;
        EXPECT_EQ(CaAusStr(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : 4711u) << '"' << c.text << '"';
    }
}

TEST_F(AddressesTest, ParsingAllParts) {
    std::uint32_t v = 0;
    EXPECT_TRUE(AdrAusStrVoll(ParAlg.castr, "1-2", v));
    EXPECT_EQ(v, 258u);
    EXPECT_FALSE(AdrAusStrVoll(ParAlg.castr, "2", v));      // count must equal the parts
    EXPECT_FALSE(AdrAusStrVoll(ParAlg.castr, "1-2-3", v));
    EXPECT_FALSE(AdrAusStrVoll(ParAlg.castr, "1-256", v));
    EXPECT_FALSE(AdrAusStrVoll(ParAlg.castr, "$FFFFFFFF-1", v));
    EXPECT_TRUE(AdrAusStrVoll(Structure({4, 4, 8}), "15 0 255", v));
    EXPECT_EQ(v, 0xF0FFu);
}

TEST_F(AddressesTest, CommonAddressEntry) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
    } const cases[] = {
        {"258", true, 258},    // a plain integer directly
        {"65535", true, 65535},
        {"$102", true, 258},
        {"1-2", true, 258},    // through the structure
        {"1-2-3", false, 0},
        {"65536", false, 0},   // not a plain address, and one number for two parts
        {"", false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t v = 4711;
        EXPECT_EQ(CaEingabe(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : 4711u) << '"' << c.text << '"';  // unchanged when refused
    }
}

TEST_F(AddressesTest, ObjectAddressEntry) {
    ParAlg.oalg = 1;
    std::uint32_t v = 0;
    EXPECT_TRUE(OaEingabe("255", v));
    EXPECT_EQ(v, 255u);
    EXPECT_FALSE(OaEingabe("256", v));
    EXPECT_FALSE(OaEingabe("$FFFFFFFF", v));  // -1: neither a plain address nor a part
    ParAlg.oalg = 2;
    ParAlg.oastr = Structure({8, 8});
    EXPECT_TRUE(OaEingabe("1-2", v));
    EXPECT_EQ(v, 258u);
    EXPECT_TRUE(OaEingabe("65535", v));
    // With four octets every 32-bit value is an address, including those typed as $80000000 and up.
    ParAlg.oalg = 4;
    ParAlg.oastr = Structure({32});
    EXPECT_TRUE(OaEingabe("$FFFFFFFF", v));
    EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST_F(AddressesTest, StructureEntry) {
    struct Case {
        const char* text;
        bool ok;
        int anz;
        int fd0, fd1, fd2;
    } const cases[] = {
        {"8 8", true, 2, 8, 8, 0},
        {"4 4 8", true, 3, 4, 4, 8},
        {"4-4-8", true, 3, 4, 4, 8},
        {"16", true, 1, 16, 0, 0},
        {"8 4", false, 0, 0, 0, 0},            // 12 bits
        {"8 0 8", false, 0, 0, 0, 0},          // a zero width
        {"16 8", false, 0, 0, 0, 0},           // 24 bits, above the maximum
        {"", false, 0, 0, 0, 0},
        {"$FFFFFFFF 9", false, 0, 0, 0, 0},      // -1 + 9 = 8 bits, but no part may be narrower than 1 bit
        {"$FFFFFFF8 $10", false, 0, 0, 0, 0},    // -8 + 16
    };
    for (const auto& c : cases) {
        T_AdrStruktur s = Structure({1, 2, 3, 4, 6});
        const T_AdrStruktur before = s;
        EXPECT_EQ(AdrStrukturAusStr(c.text, 16, s), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(s.anz, c.anz) << c.text;
            EXPECT_EQ(s.fd[0], c.fd0) << c.text;
            EXPECT_EQ(s.fd[1], c.fd1) << c.text;
            EXPECT_EQ(s.fd[2], c.fd2) << c.text;
        } else {
            EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << "changed by \"" << c.text << '"';
        }
    }
}

TEST_F(AddressesTest, RangeTextsAndPadding) {
    AdrBereichTexte();
    EXPECT_EQ(AllgVar.TxtList[836], " 0..255 - 0..255");
    EXPECT_EQ(AllgVar.TxtList[839], " 0..255 (object address)");
    EXPECT_EQ(LinksBuendig("ab", 5), "ab   ");
    EXPECT_EQ(LinksBuendig("abcdef", 3), "abcdef ");  // always at least one blank
    EXPECT_EQ(LinksBuendig("\xC3\xA4", 2), "\xC3\xA4 ");
}

}  // namespace
}  // namespace z102::core
