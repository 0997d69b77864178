// Tests of the small text helpers: bits, fixed-width and grouped numbers, fields in text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/TextHelpers.h"
#include "core/Records.h"

namespace z102::core {
namespace {

// Program texts the helpers read: 25 hexadecimal marker, 27 bit characters, 28 binary entry
// characters (positions 1-3 mean 0, later ones 1).
class TextHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        AllgVar.TxtList.assign(40, "");
        AllgVar.TxtList[25] = "$";
        AllgVar.TxtList[27] = "01";
        AllgVar.TxtList[28] = "0oO1lI";
        AllgVar.khex = U'$';
        AllgVar.bitz[0] = U'0';
        AllgVar.bitz[1] = U'1';
        AllgVar.tz = U';';
        AllgVar.globla = 255;
    }
    void TearDown() override { Z2DatInit(); }
};

// ---------------------------------------------------------------- numbers and bits

TEST_F(TextHelpersTest, BitHelpers) {
    EXPECT_EQ(ErstesBit(8), 3);
    EXPECT_EQ(ErstesBit(0), 32);
    EXPECT_EQ(ErstesBit(0x80000000u), 31);
    EXPECT_EQ(BitAnz16(0xFFFF), 16);
    EXPECT_EQ(BitAnz16(0xFFFF0000u), 0);  // only the low 16 bits count
    EXPECT_EQ(BitAnz16(0x8421), 4);
    EXPECT_TRUE(BitGesetzt(0x2, 1));
    EXPECT_TRUE(BitGesetzt(0x2, 33));  // bit n modulo 32
    EXPECT_FALSE(BitGesetzt(0x2, 2));
    EXPECT_EQ(HexByteStr(171), "AB");
    EXPECT_EQ(HexByteStr(0x0F), "0F");
}

TEST_F(TextHelpersTest, FixedWidthFormatting) {
    EXPECT_EQ(IntStrBr(42, 5), "   42");
    EXPECT_EQ(IntStrBr(-42, 2), "-42");  // a width that is too small does not cut
    EXPECT_EQ(StrLinksBr("ab", 4), "ab  ");
    EXPECT_EQ(StrRechtsBr("ab", 4), "  ab");
    // Widths count characters, not bytes.
    EXPECT_EQ(StrLinksBr("\xC3\xA4", 3), "\xC3\xA4  ");
    EXPECT_EQ(StrRechtsBr("\xC3\xA4\xC3\xB6", 3), " \xC3\xA4\xC3\xB6");
    EXPECT_EQ(ZeichenStr(U'-', 3), "---");
    EXPECT_EQ(ZeichenStr(U'\u00E4', 2), "\xC3\xA4\xC3\xA4");
    EXPECT_EQ(ZeichenStr(U'x', 0), "");
}

TEST_F(TextHelpersTest, ThousandsGroupingBySeparatorAndGrouping) {
    EXPECT_EQ(ThousandsGrouped("1234567", ".", "\3"), "1.234.567");
    EXPECT_EQ(ThousandsGrouped("123", ".", "\3"), "123");
    EXPECT_EQ(ThousandsGrouped("1234567", ",", "\3\2"), "12,34,567");  // the last size repeats
    EXPECT_EQ(ThousandsGrouped("1234567", "\xE2\x80\xAF", "\3"), "1\xE2\x80\xAF" "234\xE2\x80\xAF" "567");
    const std::string noMore{'\3', static_cast<char>(CHAR_MAX)};
    EXPECT_EQ(ThousandsGrouped("1234567", ".", noMore), "1234.567");
    EXPECT_EQ(ThousandsGrouped("1234567", "", "\3"), "1234567");
}

TEST_F(TextHelpersTest, ThousandsFromTheLocaleInEffect) {
    // The tests run in the C locale, which has no thousands separator.
    ASSERT_STREQ(std::localeconv()->thousands_sep, "");
    EXPECT_EQ(IntStrTsd(-1234567, 10), "  -1234567");
    EXPECT_EQ(IntStrTsd(INT32_MIN, 0), "-2147483648");
    EXPECT_EQ(CardStrTsd(4294967295u, 12), "  4294967295");
}

// The appending forms pad and number only what they append: the text already in the buffer keeps
// its place and never counts towards a width.
TEST_F(TextHelpersTest, AppendedTextLeavesWhatStandsBefore) {
    const std::string prefix = "\xC3\xA4x:";  // a character of two octets, then ASCII
    struct Case {
        const char* name;
        void (*append)(std::string&);
        std::string expected;
    } const cases[] = {
        {"right-aligned", [](std::string& s) { s += "ab"; PadTail(s, 4, 4); }, "  ab"},
        {"left-aligned", [](std::string& s) { s += "ab"; PadTail(s, 4, 4, true); }, "ab  "},
        {"negative width aligns left", [](std::string& s) { s += "ab"; PadTail(s, 4, -4); }, "ab  "},
        {"widths count characters", [](std::string& s) { s += "\xC3\xB6" "b"; PadTail(s, 4, 4); }, "  \xC3\xB6" "b"},
        {"too wide is kept", [](std::string& s) { s += "abcdef"; PadTail(s, 4, 3); }, "abcdef"},
        {"number right-aligned", [](std::string& s) { AppendIntRight(s, -42, 5); }, "  -42"},
        {"number left-aligned", [](std::string& s) { AppendIntRight(s, 7, -3); }, "7  "},
        {"wider than 64 columns", [](std::string& s) { AppendIntRight(s, -5, 70); s += '|'; AppendIntRight(s, 5, -66); },
         std::string(68, ' ') + "-5|5" + std::string(65, ' ')},
        {"long blank padding", [](std::string& s) { s += "ab"; PadTail(s, 4, 70, true); s += '|'; },
         "ab" + std::string(68, ' ') + "|"},
        {"small numbers", [](std::string& s) {
             for (int v : {0, 9, 10, 99, 100, -1}) {
                 AppendInt(s, v);
                 s += ',';
             }
         },
         "0,9,10,99,100,-1,"},
        {"extreme number", [](std::string& s) { AppendInt(s, INT64_MIN); }, "-9223372036854775808"},
        {"grouped without separator", [](std::string& s) { AppendIntGrouped(s, INT32_MIN, 13); }, "  -2147483648"},
        {"unsigned grouped", [](std::string& s) { AppendCardGrouped(s, 4294967295u, -12); }, "4294967295  "},
        {"grouping a separator of three octets",
         [](std::string& s) { AppendGrouped(s, "1234567", "\xE2\x80\xAF", "\3"); PadTail(s, 4, 11); },
         "  1\xE2\x80\xAF" "234\xE2\x80\xAF" "567"},
        {"hex octet", [](std::string& s) { AppendHexByte(s, 0xA5); AppendHexByte(s, 0x0F); }, "A50F"},
        {"repeated character", [](std::string& s) { AppendChars(s, U'-', 3); AppendChars(s, U'\u00A7', 2); AppendChars(s, U'x', 0); },
         "---\xC2\xA7\xC2\xA7"},
    };
    for (const auto& c : cases) {
        std::string s = prefix;
        c.append(s);
        EXPECT_EQ(s, prefix + c.expected) << c.name;
    }
}

// The test for plain ASCII looks at eight octets at a time: a high octet is found in every place,
// in the words and in the rest after them.
TEST_F(TextHelpersTest, AsciiTestFindsAHighOctetAnywhere) {
    for (std::size_t len = 0; len <= 19; ++len) {
        const std::string plain(len, 'a');
        EXPECT_TRUE(IsAscii(plain)) << len;
        for (std::size_t at = 0; at < len; ++at) {
            std::string s = plain;
            s[at] = '\x80';
            EXPECT_FALSE(IsAscii(s)) << len << " at " << at;
        }
    }
}

TEST_F(TextHelpersTest, SingleStrSevenDigitsAndUnformattable) {
    struct Case {
        std::uint32_t bits;
        const char* text;
    } const cases[] = {
        {0x3FC00000, "1.5"},         // 1.5
        {0x00000000, "0"},           // 0.0
        {0x3DCCCCCD, "0.1"},         // 0.1f: 7 significant digits hide the binary rest
        {0x4B3C614E, "1.234568e+07"},  // 12345678.0
        {0x7F800000, "0"},           // +infinity
        {0xFF800000, "0"},           // -infinity
        {0x7FC00000, "0"},           // NaN
    };
    for (const auto& c : cases) EXPECT_EQ(SingleStr(c.bits), c.text) << std::hex << c.bits;
}

// ---------------------------------------------------------------- integer syntax

TEST_F(TextHelpersTest, IntegerSyntax) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t v;
    } const cases[] = {
        {"0", true, 0},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"$1F", true, 31},
        {"x1f", true, 31},
        {"X10", true, 16},
        {"0x10", true, 16},
        {"0XfF", true, 255},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},     // eight hex digits give the 32-bit pattern
        {"$80000000", true, INT32_MIN},
        {"$100000000", false, 0},    // more than 32 bits
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12 ", false, 0},           // the text must end after the digits
        {"1A", false, 0},
        {"- 5", false, 0},
        {"$G", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t v = 12345;
        EXPECT_EQ(StrToInt(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.v) << '"' << c.text << '"';  // 0 when invalid
    }
}

TEST_F(TextHelpersTest, IntegerInRange) {
    std::int32_t v = 0;
    EXPECT_TRUE(StrZuIntBer("-99999", 0, 0, v));  // min = max accepts any valid integer
    EXPECT_EQ(v, -99999);
    EXPECT_TRUE(StrZuIntBer("10", 1, 10, v));
    EXPECT_FALSE(StrZuIntBer("11", 1, 10, v));
    EXPECT_FALSE(StrZuIntBer("0", 1, 10, v));
    EXPECT_FALSE(StrZuIntBer("abc", 0, 0, v));
}

TEST_F(TextHelpersTest, HexCharacters) {
    for (char32_t c : std::u32string(U"09afAF$")) EXPECT_TRUE(IstHexZeichen(c)) << static_cast<int>(c);
    for (char32_t c : std::u32string(U"gG x-;")) EXPECT_FALSE(IstHexZeichen(c)) << static_cast<int>(c);
    AllgVar.khex = U'#';
    EXPECT_TRUE(IstHexZeichen(U'#'));
    EXPECT_FALSE(IstHexZeichen(U'$'));
    AllgVar.khex = U'\u20AC';  // a marker above code 255 is never a hexadecimal character
    EXPECT_FALSE(IstHexZeichen(U'\u20AC'));
}

// ---------------------------------------------------------------- number lists

TEST_F(TextHelpersTest, NumberLists) {
    struct Case {
        const char* text;
        int max;
        std::vector<std::int32_t> numbers;
    } const cases[] = {
        {"1, 2 -3", 10, {1, 2, 3}},          // '-' separates like any non-hex character
        {"10 1A 20", 10, {10}},              // an invalid run ends the list
        {"$1F", 10, {31}},
        {"  7;8;9  ", 10, {7, 8, 9}},
        {"1 2 3 4", 2, {1, 2}},              // at most max numbers
        {"", 5, {}},
        {"-,;", 5, {}},
        {"1$2", 5, {}},                      // the marker inside a run makes it invalid
        {"\xC3\xA4" "5\xE2\x82\xAC" "6", 5, {5, 6}},  // non-ASCII characters separate
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> list{99, 99};
        ZahlenListe(c.text, list, c.max);
        ASSERT_GE(list.size(), c.numbers.size() + 1) << c.text;
        EXPECT_EQ(list[0], static_cast<std::int32_t>(c.numbers.size())) << c.text;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(list[i + 1], c.numbers[i]) << c.text;
    }
}

TEST_F(TextHelpersTest, NumberListReadsOnlyTheFirst255CharactersAfterARun) {
    std::string text = "1" + std::string(254, ' ') + "2" + std::string(10, ' ') + "3";
    std::vector<std::int32_t> list;
    ZahlenListe(text, list, 5);
    ASSERT_EQ(list[0], 2);  // the 3 lies beyond the 255 characters that follow the first run
    EXPECT_EQ(list[2], 2);
}

// ---------------------------------------------------------------- fields

TEST_F(TextHelpersTest, FieldSplitting) {
    std::string s = "ab;cd;";
    std::string field;
    FeldAbtrennenTz(s, field);
    EXPECT_EQ(field, "ab");
    EXPECT_EQ(s, "cd;");
    FeldAbtrennen(s, U'x', field);  // no separator: the whole text, s becomes empty
    EXPECT_EQ(field, "cd;");
    EXPECT_EQ(s, "");

    AllgVar.tz = U'\u00A7';  // a separator that takes two bytes in UTF-8
    s = "\xC3\xA4\xC2\xA7z";
    FeldAbtrennenTz(s, field);
    EXPECT_EQ(field, "\xC3\xA4");
    EXPECT_EQ(s, "z");
    EXPECT_EQ(AnzTz("a\xC2\xA7" "b\xC2\xA7"), 2);
}

TEST_F(TextHelpersTest, FieldByNumber) {
    const std::string s = "a;bb;c";  // two separators: fields 1 to 3 exist
    EXPECT_EQ(FeldNr(s, 1), "a");
    EXPECT_EQ(FeldNr(s, 2), "bb");
    EXPECT_EQ(FeldNr(s, 3), "c");
    EXPECT_EQ(FeldNr(s, 4), "");
    EXPECT_EQ(FeldNr(s, 0), "");
    EXPECT_EQ(FeldNr(";;x;", 3), "x");
    EXPECT_EQ(AnzTz(s), 2);
}

TEST_F(TextHelpersTest, ListAndQuotes) {
    EXPECT_EQ(IntListeStr({1, -2, 300}), "1;-2;300;");
    EXPECT_EQ(IntListeStr({}), "");
    EXPECT_EQ(OhneAnf("\"abc\""), "abc");
    EXPECT_EQ(OhneAnf("\"abc"), "abc");
    EXPECT_EQ(OhneAnf("abc\""), "abc\"");
    EXPECT_EQ(OhneAnf("\""), "");
}

// ---------------------------------------------------------------- bits as text

TEST_F(TextHelpersTest, BitStrings) {
    EXPECT_EQ(IntZuBinStr(5, 0), "101");
    EXPECT_EQ(IntZuBinStr(5, 8), "00000101");
    EXPECT_EQ(IntZuBinStr(0, 0), "0");
    EXPECT_EQ(IntZuBinStr(0x1F, 3), "111");  // higher bits dropped
    EXPECT_EQ(IntZuBinStr(0x80000000u, 0), "1" + std::string(31, '0'));
    EXPECT_EQ(IntZuBinStrFmt(5, 8), "   0000 0101");
    EXPECT_EQ(IntZuBinStrFmt(5, 4), "        0101");
    AllgVar.bitz[0] = U'.';
    AllgVar.bitz[1] = U'\u25CF';
    EXPECT_EQ(IntZuBinStr(2, 2), "\xE2\x97\x8F.");
}

TEST_F(TextHelpersTest, BinaryEntry) {
    std::uint32_t v = 0;
    EXPECT_TRUE(BinStrZuInt("101", v));
    EXPECT_EQ(v, 5u);
    EXPECT_TRUE(BinStrZuInt("lOoI", v));  // text 28: '0','o','O' are 0, '1','l','I' are 1
    EXPECT_EQ(v, 0b1001u);
    EXPECT_FALSE(BinStrZuInt("1021", v));
    EXPECT_EQ(v, 3u);  // the position of the first character not accepted
    EXPECT_TRUE(BinStrZuInt("", v));
    EXPECT_EQ(v, 0u);
}

// ---------------------------------------------------------------- link addresses

TEST_F(TextHelpersTest, LinkAddressListRoundTrip) {
    T_LinkAdr la = ComVar1.bp.la;
    ASSERT_TRUE(LaListeAusStr("3, 7 12", la));
    EXPECT_EQ(la.anz, 3);
    EXPECT_EQ(la.a[0], 3);
    EXPECT_EQ(la.a[1], 7);
    EXPECT_EQ(la.a[2], 12);
    EXPECT_EQ(la.a[3], 255);  // the broadcast address ends the list
    ComVar1.bp.la = la;
    EXPECT_EQ(LaListeStr(ComVar1), " 3 7 12");

    ASSERT_TRUE(LaListeAusStr("", la));
    EXPECT_EQ(la.anz, 0);
    EXPECT_EQ(la.a[0], 255);
}

TEST_F(TextHelpersTest, LinkAddressListRefusesBroadcastAndNegative) {
    const T_LinkAdr before = ComVar1.bp.la;
    struct Case {
        const char* text;
        std::uint16_t globla;
    } const refused[] = {
        {"3 255", 255},
        {"3 $FFFFFFFF", 65535},  // reads as -1
        {"65535", 65535},
    };
    for (const auto& c : refused) {
        AllgVar.globla = c.globla;
        T_LinkAdr la = before;
        EXPECT_FALSE(LaListeAusStr(c.text, la)) << c.text;
        EXPECT_EQ(std::memcmp(&la, &before, sizeof la), 0) << c.text;  // a refused text changes nothing
    }
    AllgVar.globla = 65535;
    T_LinkAdr la{};
    EXPECT_TRUE(LaListeAusStr("255 65534", la));
    EXPECT_EQ(la.a[1], 65534);
    EXPECT_EQ(la.a[2], 65535);
}

TEST_F(TextHelpersTest, LinkAddressListAtMost15) {
    T_LinkAdr la{};
    ASSERT_TRUE(LaListeAusStr("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", la));
    EXPECT_EQ(la.anz, 15);
    EXPECT_EQ(la.a[14], 15);
    EXPECT_EQ(la.a[15], 255);
    la.anz = 200;  // a damaged count never reads past the list
    ComVar1.bp.la = la;
    EXPECT_EQ(LaListeStr(ComVar1).size(), std::string(" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15").size());
}

// ---------------------------------------------------------------- block files

class DatFileTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("z102_up1_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Name(const char* n) const { return (dir / n).string(); }
};

TEST_F(DatFileTest, WriteAndReadRecordsByNumber) {
    DatFile f;
    ASSERT_EQ(DatRewrite(f, Name("log"), 4), 0);
    int done = -1;
    const char rec[] = "AAAABBBB";
    EXPECT_EQ(DatSchreiben(f, 2, 2, rec, done), 0);  // records 2 and 3: the file grows to 16 bytes
    EXPECT_EQ(done, 2);
    char buf[16] = {};
    EXPECT_EQ(DatLesen(f, 3, 1, buf, done), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(std::string(buf, 4), "BBBB");
    // Reading past the end is no error: done tells how many records came.
    EXPECT_EQ(DatLesen(f, 2, 4, buf, done), 0);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(DatClose(f), 0);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(std::filesystem::file_size(Name("log")), 16u);

    // Opened again for reading and writing, the contents stay.
    ASSERT_EQ(DatReset(f, Name("log"), 8), 0);
    EXPECT_EQ(DatLesen(f, 1, 1, buf, done), 0);
    EXPECT_EQ(std::string(buf, 8), "AAAABBBB");
    EXPECT_EQ(DatClose(f), 0);
}

TEST_F(DatFileTest, WritesAreVisibleToASecondHandleAtOnce) {
    DatFile w;
    DatFile r;
    ASSERT_EQ(DatRewrite(w, Name("shared"), 4), 0);
    ASSERT_EQ(DatReset(r, Name("shared"), 4), 0);
    int done = 0;
    EXPECT_EQ(DatSchreiben(w, 0, 1, "WXYZ", done), 0);
    char buf[4] = {};
    EXPECT_EQ(DatLesen(r, 0, 1, buf, done), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(std::string(buf, 4), "WXYZ");
    DatClose(w);
    DatClose(r);
}

TEST_F(DatFileTest, ErrorsAreResultCodes) {
    DatFile f;
    EXPECT_EQ(DatReset(f, Name("missing"), 4), ENOENT);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(DatRewrite(f, (dir / "no" / "such").string(), 4), ENOENT);
    int done = 7;
    char buf[4];
    EXPECT_EQ(DatLesen(f, 0, 1, buf, done), EBADF);  // not open
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DatClose(f), EBADF);

    ASSERT_EQ(DatRewrite(f, Name("x"), 4), 0);
    EXPECT_EQ(DatLesen(f, -1, 1, buf, done), EINVAL);  // a seek that fails returns its code
    EXPECT_EQ(DatClose(f), 0);
}

TEST_F(DatFileTest, FullDeviceIsReportedByTheWrite) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    DatFile f;
    ASSERT_EQ(DatReset(f, "/dev/full", 4), 0);
    int done = -1;
    EXPECT_EQ(DatSchreiben(f, 0, 1, "ABCD", done), ENOSPC);
    EXPECT_EQ(done, 0);
    DatClose(f);
}

}  // namespace
}  // namespace z102::core
