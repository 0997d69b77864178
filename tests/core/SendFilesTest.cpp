// Telegram files: the field syntax and splitting, the two header lines and the raw-byte line
// written and read against lines spelled out from the format, loading a whole file into a working
// copy (what it takes, what it leaves, what it refuses), and saving and loading through the disk
// with the messages the editors show.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/Encoding.h"
#include "core/SendFiles.h"
#include "core/Texts.h"
#include "core/Records.h"
#include "tests/core/RecordImage.h"
#include "tests/core/SendFileTestSupport.h"

namespace z102::core {
namespace {

namespace fs = std::filesystem;
using testing::ByteImage;
using testing::HexDiff;

// Every byte of a telegram, so that an untouched field shows up as a difference.
T_SeTe Pattern(std::uint8_t fill) {
    T_SeTe t;
    std::memset(static_cast<void*>(&t), fill, sizeof t);
    return t;
}

std::string Diff(const T_SeTe& expected, const T_SeTe& actual) {
    return HexDiff(ByteImage::Of(expected), ByteImage::Of(actual));
}

class SendFilesTest : public SendFileFixture {
protected:
    // A telegram whose every field the file holds differs from its default, over a pattern of 0x5A
    // in all bytes the file does not hold.
    static T_SeTe Sample() {
        T_SeTe t = Pattern(0x5A);
        T_SeTeKopf& k = t.k;
        k.name.set("Zähler 7");
        k.ausl = 8;
        k.auslpar = 272;
        k.anzahl = 100000;
        k.kanal = 4;
        k.zeilen = 7;
        k.intervall = 1000000;
        k.steuer = 2;
        k.la = 65535;
        k.el.typ = 36;
        k.el.urs = 3;
        k.radr = 255;
        k.ca = 1234;
        k.el.oa = 0x123456;
        k.el.wert = FloatBits(-1.0F);
        k.el.quali = 128;
        k.tpn = 0xC0;
        k.qwert = 0xFFFFFFFF;
        k.zeit1 = T_SeZeit{36526.0, 0.5, 1, 0, 1, 3, 2, {0x5A, 0x5A, 0x5A}};
        k.zeit2 = T_SeZeit{45292.0, 1.0, 0, 1, 0, 0, 1, {0x5A, 0x5A, 0x5A}};
        t.rohanz = 5;
        const std::uint8_t raw[5] = {0x68, 0x01, 0x03, 0x00, 0xFF};
        std::memcpy(t.roh, raw, sizeof raw);
        return t;
    }
};

// The lines of Sample() as the format defines them: every field followed by the separator,
// the float -1.0 as the signed integer of its bits (0xBF800000), 0xFFFFFFFF as -1, the date
// 1 January 2000 as day 36526, noon as 43200 s, the end of the day as 86400 s.
const char kLine1[] = "Zähler 7;8;272;100000;4;7;1000000;2;65535;36;3;255;1234;1193046;-1082130432;128;";
const char kLine2[] = "192;-1;1;0;1;3;2;36526;43200;0;1;0;0;1;45292;86400;";
const char kLine3[] = "5;104;1;3;0;255;";

// ---------------------------------------------------------------- fields

TEST_F(SendFilesTest, FieldsAreWholeNumbersOfTheFilesSyntaxAndSplitAtEverySeparator) {
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } kNumbers[] = {
        {"12", 12},          {"  12", 12},       {"+12", 12},        {"-12", -12},
        {"$1F", 31},         {"-$10", -16},      {"0x1F", 31},       {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},              {"-2147483648", -2147483648LL},
        {"", std::nullopt},  {" ", std::nullopt}, {"12 ", std::nullopt}, {"1a", std::nullopt},
        {"$", std::nullopt}, {"-", std::nullopt}, {"1.0", std::nullopt}, {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
    };
    for (const auto& c : kNumbers) EXPECT_EQ(FileFieldNumber(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(FileFieldInRange("272", 0, 272), 272);
    EXPECT_EQ(FileFieldInRange("273", 0, 272), std::nullopt);
    EXPECT_EQ(FileFieldInRange("-1", 0, 272), std::nullopt);

    using V = std::vector<std::string_view>;
    const struct {
        const char* line;
        char32_t sep;
        V fields;
        std::size_t separators;
    } kSplits[] = {
        {"a;b;", U';', {"a", "b", ""}, 2},
        {"a;b", U';', {"a", "b"}, 1},
        {"", U';', {""}, 0},
        {";;", U';', {"", "", ""}, 2},
        // A separator of three UTF-8 bytes; a ';' is then text.
        {"1\u2022a;b\u20222\u2022", U'\u2022', {"1", "a;b", "2", ""}, 3},
    };
    for (const auto& c : kSplits) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitFields(c.line, c.sep), c.fields);
        EXPECT_EQ(CountSeparators(c.line, c.sep), c.separators);
    }
    const V f = {"x"};
    EXPECT_EQ(FieldAt(f, 0), "x");
    EXPECT_EQ(FieldAt(f, 1), "");
}

// ---------------------------------------------------------------- writing

TEST_F(SendFilesTest, WritesTheThreeLinesFieldByFieldAndTheFileInTheEightBitCodePage) {
    const T_SeTe t = Sample();
    EXPECT_EQ(SeTeKopf1Text(t.k), kLine1);
    EXPECT_EQ(SeTeKopf2Text(t.k), kLine2);
    EXPECT_EQ(RawText(t), kLine3);
    EXPECT_EQ(SeTeFileText(t), std::string(kLine1) + "\r\n" + kLine2 + "\r\n" + kLine3 + "\r\n");
    // On disk the name's ä is the single byte E4 of Windows-1252.
    const std::string bytes = SeTeFileBytes(t);
    EXPECT_EQ(bytes.substr(0, 10), "Z\xE4hler 7;8");
    EXPECT_EQ(bytes.size(), SeTeFileText(t).size() - 1);

    // A separator other than ';': every field is followed by it, in the file as its 8-bit code.
    AllgVar.tz = U'\u2022';
    T_SeTe s = Pattern(0);
    s.k.name.set("a;b");
    s.rohanz = 2;
    s.roh[0] = 1;
    s.roh[1] = 2;
    EXPECT_EQ(RawText(s), "2\u20221\u20222\u2022");
    EXPECT_EQ(Utf8ToCp1252(RawText(s)), "2\x95" "1\x95" "2\x95");
    EXPECT_EQ(SeTeKopf1Text(s.k).substr(0, 10), "a;b\u20220\u2022");

    // Where the 8-bit bytes would read back as other text, the file is UTF-8 behind a mark.
    const struct {
        const char* what;
        const char* name;
        char32_t sep;
    } kMarked[] = {
        {"a name that begins like a UTF-16 mark", "\u00FF\u00FE1", U';'},
        {"a name that begins like a UTF-8 mark", "\u00EF\u00BB\u00BFx", U';'},
        {"8-bit characters that form UTF-8", "\u00C3\u00A4", U';'},
        {"a separator without an 8-bit code", "n", U'\u4E00'},
    };
    for (const auto& c : kMarked) {
        SCOPED_TRACE(c.what);
        AllgVar.tz = c.sep;
        T_SeTe m = Sample();
        std::memset(m.k.name.s, 0x5A, sizeof m.k.name.s);
        m.k.name.set(c.name);
        const std::string file = SeTeFileBytes(m);
        EXPECT_EQ(file, "\xEF\xBB\xBF" + SeTeFileText(m));
        T_SeTe back = Pattern(0x5A);
        EXPECT_EQ(SeTeFromBytes(file, back), SeTeLoad::Loaded);
        EXPECT_EQ(Diff(m, back), "");
    }
}

TEST_F(SendFilesTest, WritesDatesAsRoundedDaysAndTimesAsRoundedSecondsThatReadBack) {
    const struct {
        TDateTime datum, zeit;
        const char* days;
        const char* seconds;
    } kCases[] = {
        {0.0, 0.0, "0", "0"},
        {45292.4, 45292.4, "45292", "34560"},              // 0.4 day
        {45292.6, 0.6 + 1.0 / 86400 * 0.4, "45293", "51840"},
        {-1.25, -1.25, "-1", "21600"},                     // a quarter day before the epoch
        {0.0, 1.0 - 1.0 / 86400 * 0.4, "0", "86400"},     // rounds up to the end of the day
        {1e300, std::numeric_limits<double>::quiet_NaN(), "2147483647", "0"},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), "0", "0"},
    };
    for (const auto& c : kCases) {
        T_SeTeKopf k{};
        k.zeit1.datum = c.datum;
        k.zeit1.zeit = c.zeit;
        const std::string line = SeTeKopf2Text(k);
        const auto f = SplitFields(line, U';');
        SCOPED_TRACE(std::to_string(c.datum) + " " + std::to_string(c.zeit));
        EXPECT_EQ(FieldAt(f, 7), c.days);
        EXPECT_EQ(FieldAt(f, 8), c.seconds);
        // Whatever the stored value, what is written reads back.
        T_SeTeKopf back{};
        SeTeKopf2Parse(SeTeKopf2Text(k), back);
        EXPECT_EQ(+back.zeit1.datum, static_cast<double>(std::stoll(c.days)));
        EXPECT_EQ(+back.zeit1.zeit, static_cast<double>(std::stoll(c.seconds)) / 86400);
    }
}

// ---------------------------------------------------------------- header line 1

TEST_F(SendFilesTest, HeaderLine1IsTakenWholeOrNotAtAll) {
    // Each case replaces one field of kLine1 (0-based) with a text.
    struct Case {
        std::size_t field;
        const char* text;
        bool taken;
        std::function<std::int64_t(const T_SeTeKopf&)> get;
        std::int64_t value;
    };
    const auto ausl = [](const T_SeTeKopf& k) -> std::int64_t { return k.ausl; };
    const auto auslpar = [](const T_SeTeKopf& k) -> std::int64_t { return k.auslpar; };
    const auto anzahl = [](const T_SeTeKopf& k) -> std::int64_t { return k.anzahl; };
    const auto kanal = [](const T_SeTeKopf& k) -> std::int64_t { return k.kanal; };
    const auto zeilen = [](const T_SeTeKopf& k) -> std::int64_t { return k.zeilen; };
    const auto intervall = [](const T_SeTeKopf& k) -> std::int64_t { return k.intervall; };
    const auto steuer = [](const T_SeTeKopf& k) -> std::int64_t { return k.steuer; };
    const auto la = [](const T_SeTeKopf& k) -> std::int64_t { return k.la; };
    const auto typ = [](const T_SeTeKopf& k) -> std::int64_t { return k.el.typ; };
    const auto urs = [](const T_SeTeKopf& k) -> std::int64_t { return k.el.urs; };
    const auto radr = [](const T_SeTeKopf& k) -> std::int64_t { return k.radr; };
    const auto ca = [](const T_SeTeKopf& k) -> std::int64_t { return k.ca; };
    const auto oa = [](const T_SeTeKopf& k) -> std::int64_t { return k.el.oa; };
    const auto wert = [](const T_SeTeKopf& k) -> std::int64_t { return k.el.wert; };
    const auto quali = [](const T_SeTeKopf& k) -> std::int64_t { return k.el.quali; };
    const Case kCases[] = {
        {1, "12", true, ausl, 12},             {1, "13", false, ausl, 0},      {1, "-1", false, ausl, 0},
        {1, " $C", true, ausl, 12},            {1, "", false, ausl, 0},        {1, "8 ", false, ausl, 0},
        {2, "0", true, auslpar, 0},            {2, "273", false, auslpar, 0},
        {3, "0", true, anzahl, 0},             {3, "100001", false, anzahl, 0},
        {4, "1", true, kanal, 1},              {4, "0", false, kanal, 0},      {4, "5", false, kanal, 0},
        {5, "100000", true, zeilen, 100000},   {5, "100001", false, zeilen, 0},
        {6, "0", true, intervall, 0},          {6, "1000001", false, intervall, 0},
        {7, "0", true, steuer, 0},             {7, "3", false, steuer, 0},
        {8, "0", true, la, 0},                 {8, "65536", false, la, 0},
        {9, "255", true, typ, 255},            {9, "256", false, typ, 0},
        {10, "$FF", true, urs, 255},           {10, "256", false, urs, 0},
        {11, "0", true, radr, 0},              {11, "256", false, radr, 0},
        {12, "65535", true, ca, 65535},        {12, "4.210", true, ca, 1234},  {12, "zz", false, ca, 0},
        {12, "70000", false, ca, 0},           {12, "", false, ca, 0},
        {13, "16777215", true, oa, 0xFFFFFF},  {13, "16777216", false, oa, 0},
        {14, "$FFFFFFFF", true, wert, 0xFFFFFFFF}, {14, "2147483647", true, wert, 0x7FFFFFFF},
        {14, "4294967295", false, wert, 0},    {14, "x", false, wert, 0},
        {15, "0", true, quali, 0},             {15, "256", false, quali, 0},
    };
    const T_SeTe before = Pattern(0x33);
    for (const Case& c : kCases) {
        auto f = SplitFields(kLine1, U';');
        std::string line;
        for (std::size_t i = 0; i + 1 < f.size(); ++i) line += std::string(i == c.field ? c.text : f[i]) + ";";
        SCOPED_TRACE(line);
        T_SeTe t = before;
        EXPECT_EQ(SeTeKopf1Parse(line, t.k), c.taken);
        if (c.taken) {
            EXPECT_EQ(c.get(t.k), c.value);
            EXPECT_EQ(t.k.name.str(), "Zähler 7");
        } else {
            EXPECT_EQ(Diff(before, t), "");
        }
    }

    // Too few separators: ignored even where the fields it has are valid.
    T_SeTe t = before;
    EXPECT_FALSE(SeTeKopf1Parse("n;0;0;1;2;0;0;0;1;1;3;0;", t.k));
    EXPECT_EQ(Diff(before, t), "");
    // The text after the last separator is a field: no closing separator is needed.
    EXPECT_TRUE(SeTeKopf1Parse("n;0;0;1;2;0;0;0;1;1;3;0;1;5;7;9", t.k));
    EXPECT_EQ(t.k.el.quali, 9);
    // The name is cut to 79 characters.
    t = before;
    EXPECT_TRUE(SeTeKopf1Parse(std::string(100, 'N') + ";0;0;1;2;0;0;0;1;1;3;0;1;5;7;9;", t.k));
    EXPECT_EQ(t.k.name.str(), std::string(79, 'N'));
}

TEST_F(SendFilesTest, ANameHoldingTheSeparatorIsWrittenAsItIsAndShiftsTheFieldsOnReading) {
    T_SeTe t = Pattern(0);
    t.k.name.set("a;b");
    t.k.ausl = 1;
    t.k.kanal = 2;
    const std::string line = SeTeKopf1Text(t.k);
    EXPECT_EQ(line.substr(0, 8), "a;b;1;0;");
    // "b" now stands where the trigger is read: the line is refused whole.
    T_SeTe before = Pattern(0x33);
    T_SeTe r = before;
    EXPECT_FALSE(SeTeKopf1Parse(line, r.k));
    EXPECT_EQ(Diff(before, r), "");

    // Where every shifted field still happens to be valid, the line is taken shifted.
    T_SeTe s = Pattern(0);
    s.k.name.set("T;1");
    s.k.ausl = 1;
    s.k.auslpar = 1;
    s.k.anzahl = 1;
    s.k.kanal = 2;
    s.k.la = 1;
    s.k.el.typ = 1;
    s.k.el.urs = 3;
    s.k.ca = 1;
    s.k.el.oa = 5;
    s.k.el.wert = 7;
    s.k.el.quali = 9;
    r = before;
    EXPECT_TRUE(SeTeKopf1Parse(SeTeKopf1Text(s.k), r.k));
    EXPECT_EQ(r.k.name.str(), "T");
    EXPECT_EQ(r.k.ausl, 1);
    EXPECT_EQ(r.k.kanal, 1);     // the repeat count's 1
    EXPECT_EQ(r.k.el.typ, 1);    // the link address
    EXPECT_EQ(r.k.radr, 3);      // the cause
    EXPECT_EQ(r.k.el.oa, 1U);    // the common address
    EXPECT_EQ(r.k.el.quali, 7);  // the data value
}

// ---------------------------------------------------------------- header line 2

TEST_F(SendFilesTest, HeaderLine2TakesItsFieldsUpToTheFirstBadOne) {
    const T_SeTe before = Pattern(0x33);
    const struct {
        const char* what;
        const char* line;
        int taken;  // number of leading fields taken
    } kCases[] = {
        {"all sixteen", kLine2, 16},
        {"the fifth field (TIS) is 2", "192;-1;1;0;2;3;2;36526;43200;0;1;0;0;1;45292;86400;", 4},
        {"the first field is bad", "256;-1;1;0;1;3;2;36526;43200;0;1;0;0;1;45292;86400;", 0},
        {"the ETI of tag 1 is 4", "192;-1;1;0;1;4;2;36526;43200;0;1;0;0;1;45292;86400;", 5},
        {"the time of tag 1 is 86401", "192;-1;1;0;1;3;2;36526;86401;0;1;0;0;1;45292;86400;", 8},
        {"the date of tag 2 is empty", "192;-1;1;0;1;3;2;36526;43200;0;1;0;0;1;;86400;", 14},
        {"five separators, the sixth field missing", "192;-1;1;0;1;", 5},
        {"four separators: ignored", "192;-1;1;0;1", 0},
    };
    // Sample()'s values, field by field, over the pattern.
    const T_SeTe full = Sample();
    const std::function<void(T_SeTeKopf&)> kSet[] = {
        [&](T_SeTeKopf& k) { k.tpn = full.k.tpn; },
        [&](T_SeTeKopf& k) { k.qwert = full.k.qwert; },
        [&](T_SeTeKopf& k) { k.zeit1.iv = full.k.zeit1.iv; },
        [&](T_SeTeKopf& k) { k.zeit1.su = full.k.zeit1.su; },
        [&](T_SeTeKopf& k) { k.zeit1.tis = full.k.zeit1.tis; },
        [&](T_SeTeKopf& k) { k.zeit1.eti = full.k.zeit1.eti; },
        [&](T_SeTeKopf& k) { k.zeit1.pti = full.k.zeit1.pti; },
        [&](T_SeTeKopf& k) { k.zeit1.datum = full.k.zeit1.datum; },
        [&](T_SeTeKopf& k) { k.zeit1.zeit = full.k.zeit1.zeit; },
        [&](T_SeTeKopf& k) { k.zeit2.iv = full.k.zeit2.iv; },
        [&](T_SeTeKopf& k) { k.zeit2.su = full.k.zeit2.su; },
        [&](T_SeTeKopf& k) { k.zeit2.tis = full.k.zeit2.tis; },
        [&](T_SeTeKopf& k) { k.zeit2.eti = full.k.zeit2.eti; },
        [&](T_SeTeKopf& k) { k.zeit2.pti = full.k.zeit2.pti; },
        [&](T_SeTeKopf& k) { k.zeit2.datum = full.k.zeit2.datum; },
        [&](T_SeTeKopf& k) { k.zeit2.zeit = full.k.zeit2.zeit; },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        T_SeTe expected = before;
        for (int i = 0; i < c.taken; ++i) kSet[i](expected.k);
        T_SeTe t = before;
        SeTeKopf2Parse(c.line, t.k);
        EXPECT_EQ(Diff(expected, t), "");
    }
}

// ---------------------------------------------------------------- line 3

TEST_F(SendFilesTest, RawLineSetsTheCountAndTheBytesUpToTheFirstBadOne) {
    const struct {
        const char* what;
        const char* line;
        std::int32_t count;                 // -1: unchanged
        std::vector<std::uint8_t> bytes;    // the leading bytes that change
    } kCases[] = {
        {"ten declared, four held", "10;1;2;3;4;", 10, {1, 2, 3, 4}},
        {"a bad third byte", "3;1;2;256;", 3, {1, 2}},
        {"more bytes than declared", "2;7;8;9;", 2, {7, 8}},
        {"none", "0;", 0, {}},
        {"264", "264;", 264, {}},
        {"265 declared", "265;1;", -1, {}},
        {"a negative count", "-1;1;", -1, {}},
        {"an empty line", "", -1, {}},
        {"a bad count", "x;1;", -1, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const T_SeTe before = Pattern(0xAA);
        T_SeTe expected = before;
        if (c.count >= 0) expected.rohanz = c.count;
        std::copy(c.bytes.begin(), c.bytes.end(), expected.roh);
        T_SeTe t = before;
        RawFromText(c.line, t);
        EXPECT_EQ(Diff(expected, t), "");
    }
    // A damaged count is written as the bytes the record holds, so the line reads back.
    T_SeTe d = Pattern(0);
    d.rohanz = 9999;
    EXPECT_EQ(RawText(d).substr(0, 4), "264;");
    d.rohanz = -3;
    EXPECT_EQ(RawText(d), "0;");
}

// ---------------------------------------------------------------- the whole file

TEST_F(SendFilesTest, LoadingTakesWhatTheFileHoldsAndKeepsEverythingElse) {
    // The golden lines into a copy whose every other byte is 0x5A: the result is Sample().
    const std::string file = std::string("\xEF\xBB\xBF") + kLine1 + "\n" + kLine2 + "\n" + kLine3 + "\n";
    T_SeTe t = Pattern(0x5A);
    EXPECT_EQ(SeTeFromBytes(file, t), SeTeLoad::Loaded);
    EXPECT_EQ(Diff(Sample(), t), "");
    // The same file in Windows-1252 with CR LF.
    T_SeTe u = Pattern(0x5A);
    EXPECT_EQ(SeTeFromBytes(SeTeFileBytes(Sample()), u), SeTeLoad::Loaded);
    EXPECT_EQ(Diff(Sample(), u), "");

    // The limits of the format and a full raw telegram round-trip; the fields the file does not
    // hold (timed-trigger minute, link-address index, frame file, run-time fields) are those of
    // the copy loaded into, not of the telegram saved.
    T_SeTe big = Sample();
    big.k.auslpar = 272;
    big.k.intervall = 1000000;
    big.rohanz = 264;
    for (int i = 0; i < 264; ++i) big.roh[i] = static_cast<std::uint8_t>(255 - i);
    big.k.auslmin = 59;
    big.k.laidx = 3;
    big.datei.set("frames.txt");
    big.k.gesendet = 11;
    big.k.faellig = 12;
    big.k.zustand = kZustDue;
    for (const char32_t sep : {U';', U'\u2022', U'§'}) {
        AllgVar.tz = sep;
        T_SeTe back = Pattern(0x5A);
        EXPECT_EQ(SeTeFromBytes(SeTeFileBytes(big), back), SeTeLoad::Loaded);
        T_SeTe expected = big;
        expected.k.auslmin = back.k.auslmin;
        expected.k.laidx = back.k.laidx;
        expected.datei = back.datei;
        expected.k.gesendet = back.k.gesendet;
        expected.k.faellig = back.k.faellig;
        expected.k.zustand = back.k.zustand;
        EXPECT_EQ(Diff(expected, back), "") << "separator U+" << static_cast<std::uint32_t>(sep);
        EXPECT_EQ(back.k.auslmin, 0x5A5A);
        EXPECT_EQ(back.datei.len, 0x5A);
    }
}

TEST_F(SendFilesTest, AFileThatDoesNotReadChangesNothing) {
    const std::string l1 = kLine1, l2 = kLine2, l3 = kLine3;
    const struct {
        const char* what;
        std::vector<std::string> lines;
        SeTeLoad result;
        bool rawTaken;
    } kCases[] = {
        {"no line", {}, SeTeLoad::TooShort, false},
        {"only header line 1", {l1}, SeTeLoad::TooShort, false},
        {"header line 1 with trigger 13",
         {"n;13;0;1;2;0;0;0;1;1;3;0;1;5;7;9;", l2, l3}, SeTeLoad::Header1Refused, false},
        {"header line 1 with an unreadable common address",
         {"n;0;0;1;2;0;0;0;1;1;3;0;zz;5;7;9;", l2, l3}, SeTeLoad::Header1Refused, false},
        {"header line 1 missing, the file starts with line 2", {l2, l3}, SeTeLoad::Header1Refused, false},
        {"two lines: the raw bytes stay", {l1, l2}, SeTeLoad::Loaded, false},
        {"three lines", {l1, l2, l3}, SeTeLoad::Loaded, true},
    };
    const T_SeTe before = Pattern(0x33);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        T_SeTe t = before;
        EXPECT_EQ(SeTeFromLines(c.lines, t), c.result);
        if (c.result != SeTeLoad::Loaded) {
            EXPECT_EQ(Diff(before, t), "");
            continue;
        }
        EXPECT_EQ(t.k.name.str(), "Zähler 7");
        EXPECT_EQ(t.k.tpn, 0xC0);
        EXPECT_EQ(t.rohanz, c.rawTaken ? 5 : before.rohanz);
        EXPECT_EQ(t.roh[0], c.rawTaken ? 0x68 : before.roh[0]);
    }
}

// ---------------------------------------------------------------- disk and messages

class SendFilesDiskTest : public SendFilesTest {
protected:
    void SetUp() override {
        SendFilesTest::SetUp();
        dir_ = FreshTempDir("z102-sendfiles");
    }
    void TearDown() override {
        fs::remove_all(dir_);
        SendFilesTest::TearDown();
    }
    static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    fs::path dir_;
};

TEST_F(SendFilesDiskTest, SavesAtomicallyAndLoadsBack) {
    const fs::path file = dir_ / "Telegram1.txt";
    Write(file, "an older and much longer content that the save replaces whole\r\n\r\n\r\n\r\n");
    const SendFileResult saved = SeTeSaveFile(file, Sample());
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.message, "");
    EXPECT_EQ(ReadAll(file), Utf8ToCp1252(std::string(kLine1) + "\r\n" + kLine2 + "\r\n" + kLine3 + "\r\n"));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    T_SeTe t = Pattern(0x5A);
    const SendFileResult loaded = SeTeLoadFile(file, t);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.message, "");
    EXPECT_EQ(Diff(Sample(), t), "");

    // Through a link the linked file is replaced and the link stays.
    fs::create_symlink("Telegram1.txt", dir_ / "link.txt");
    T_SeTe other = Sample();
    other.k.ausl = 3;
    EXPECT_TRUE(SeTeSaveFile(dir_ / "link.txt", other).ok);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(ReadAll(file), SeTeFileBytes(other));
}

TEST_F(SendFilesDiskTest, AFailedSaveOrLoadNamesTheFileAndTheReasonAndChangesNothing) {
    // Saving into a folder that is not there.
    const fs::path nowhere = dir_ / "missing" / "T\n1.txt";
    const SendFileResult s = SeTeSaveFile(nowhere, Sample());
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "Cannot write " + (dir_ / "missing").string() + "/T\\x0A1.txt: " + std::strerror(ENOENT) + ".");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_EQ(SendFileWriteMessage("/x/y", EACCES), std::string("Cannot write /x/y: ") + std::strerror(EACCES) + ".");
    // A write-protected file is not replaced (the check means nothing to the superuser).
    if (::geteuid() != 0) {
        const fs::path ro = dir_ / "readonly.txt";
        Write(ro, "kept");
        fs::permissions(ro, fs::perms::owner_read);
        const SendFileResult r = SeTeSaveFile(ro, Sample());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Cannot write " + ro.string() + ": " + std::strerror(EACCES) + ".");
        EXPECT_EQ(ReadAll(ro), "kept");
    }

    Write(dir_ / "short.txt", std::string(kLine1) + "\r\n");
    Write(dir_ / "refused.txt", "n;13;0;1;2;0;0;0;1;1;3;0;1;5;7;9;\r\n" + std::string(kLine2) + "\r\n" + kLine3 + "\r\n");
    Write(dir_ / "huge.txt", std::string(kSendFileMax + 1, '1'));
    fs::create_directories(dir_ / "folder.txt");
    const struct {
        const char* name;
        std::string message;
    } kCases[] = {
        {"none.txt", std::string("Cannot read %s: ") + std::strerror(ENOENT) + "."},
        {"folder.txt", "Cannot read %s: it is not a regular file."},
        {"huge.txt", "Cannot read %s: it is larger than 4194304 bytes."},
        {"short.txt", "%s holds fewer than 2 lines: nothing was loaded."},
        {"refused.txt", "Header line 1 of %s cannot be read: nothing was loaded."},
    };
    const T_SeTe before = Pattern(0x33);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir_ / c.name).string();
        T_SeTe t = before;
        const SendFileResult r = SeTeLoadFile(path, t);
        EXPECT_FALSE(r.ok);
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(r.message, expected);
        EXPECT_EQ(Diff(before, t), "");
    }
}

}  // namespace
}  // namespace z102::core
