// Raw telegrams of the editor: a structured telegram converted into a raw kind holds the bytes
// the link engine sends for it (compared with frames the engine really sent on a wired channel),
// the conversion leaves the channel's frame count bit alone, memo lines, and memo text read back.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "link/RawTelegram.h"
#include "tests/link/TxTestSupport.h"

namespace z102::testing {
namespace {

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l;
    return s;
}

std::string RawHex(const core::T_SeTe& t) { return ToHex(t.roh, static_cast<std::size_t>(std::max(t.rohanz, 0))); }

// Position of a type in the editor's type list (0-based).
int Pos(int typ) { return core::TypIndex(typ) - 1; }

class RawConversionTest : public TxFixture {
protected:
    core::T_SeTe& Tel(int n) { return core::SeTeTab.t[n - 1]; }

    // Telegram 1 as a structured telegram on channel 1: type typ, fixed time tags (a date and time
    // of their own, so that building twice gives the same bytes).
    void Structured(int typ) {
        auto& t = Tel(1);
        t.k.kanal = 2;
        t.k.el = {7, 100, 1, static_cast<std::uint8_t>(typ), 3, 0x40};
        t.k.ca = 0x0102;
        t.k.radr = 9;
        t.k.qwert = 5;
        t.k.anzahl = 1;
        t.k.zeit1.datum = core::EncodeDateTime(2026, 12, 1, 0, 0, 0, 0);
        t.k.zeit1.zeit = core::EncodeDateTime(1899, 12, 30, 14, 9, 0, 0);
        t.k.zeit2 = t.k.zeit1;
        core::TelLaWahl(t.k);
    }

    // The frame the engine puts on the line for telegram 1 (made due, one link cycle).
    std::string SentByEngine() {
        Tel(1).k.zustand = core::kZustDue;
        Tick();
        return port.PopWriteHex();
    }
};

// For each raw kind: the memo of the converted telegram is the frame, or the part of it that the
// kind holds, that the engine then sends for the unconverted telegram.
TEST_F(RawConversionTest, MemoHoldsTheBytesTheEngineSends) {
    struct Case {
        int typ;      // structured type converted
        int lalg;     // link-address octets
        int kind;     // raw kind
    };
    const Case cases[] = {
        {1, 1, 131}, {1, 2, 131}, {1, 0, 131}, {2, 1, 130}, {70, 1, 128},  {72, 2, 128},
        {120, 1, 131}, {102, 0, 130}, {1, 0, 129}, {1, 1, 129}, {1, 2, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.typ) + " to " + std::to_string(c.kind) + ", link address octets " +
                     std::to_string(c.lalg));
        core::ParAlg.lalg = c.lalg;
        ch().bp.la.a[0] = 258;  // two octets: 02 01, one octet: 02
        ch().bp.la.anz = 1;
        Reinit();
        Structured(c.typ);
        core::T_SeTe work = Tel(1);
        const std::string memo = Join(link::RawToMemo(work, Pos(c.kind), Pos(c.typ)));
        EXPECT_EQ(work.k.el.typ, c.typ) << "the caller sets the new type";
        const std::string frame = SentByEngine();
        ASSERT_FALSE(frame.empty());
        // Hex pairs of the frame from octet `from`, leaving `cut` octets off the end.
        auto part = [&frame](std::size_t from, std::size_t cut) {
            const std::size_t n = (frame.size() + 1) / 3;
            return n < from + cut ? std::string() : frame.substr(3 * from, 3 * (n - from - cut));
        };
        switch (c.kind) {
            case 131: EXPECT_EQ(memo, frame + " "); break;
            case 130: EXPECT_EQ(memo, part(4, 2)); break;
            case 128: EXPECT_EQ(memo, part(static_cast<std::size_t>(core::AllgVar.TypI), 2)); break;
            case 129: EXPECT_EQ(memo, "00 " + frame.substr(3 * 5, 3 * static_cast<std::size_t>(c.lalg))); break;
            default: FAIL();
        }
        // The memo shows the raw bytes ten to a line.
        for (const std::string& line : link::RawToMemo(work, Pos(c.kind), Pos(c.kind))) EXPECT_LE(line.size(), 30U);
    }
}

TEST_F(RawConversionTest, ConvertingLeavesTheChannelAndTheTelegramAsTheyWere) {
    core::Setup.options[core::kOptTotalsReload] = 1;  // every send steps value and sequence number
    Structured(2);
    const std::uint8_t fcb = ch().se.fcb;
    const std::uint8_t fktorg = ch().se.fktorg;
    core::T_SeTe work = Tel(1);
    const std::string memo = Join(link::RawToMemo(work, Pos(131), Pos(2)));
    EXPECT_EQ(ch().se.fcb, fcb);
    EXPECT_EQ(ch().se.fktorg, fktorg);
    EXPECT_EQ(work.k.el.wert, 100U) << "the working copy's value is not stepped by showing a frame";
    EXPECT_EQ(work.k.qwert, 5U);
    // The next real frame carries the FCB, value and sequence number the conversion showed.
    EXPECT_EQ(SentByEngine() + " ", memo);
    EXPECT_EQ(memo.substr(3 * 4, 3), "73 ") << "FCB 1: the first request with FCV on a channel without role";
}

TEST_F(RawConversionTest, OnlyAStructuredTelegramIsConverted) {
    auto& t = Tel(1);
    t.k.kanal = 2;
    t.k.el.typ = 128;
    t.rohanz = 3;
    t.roh[0] = 0x64;
    t.roh[1] = 0x01;
    t.roh[2] = 0x06;
    // From 128 to 130: the bytes stay; showing the same kind again converts nothing either.
    EXPECT_EQ(Join(link::RawToMemo(t, Pos(130), Pos(128))), "64 01 06 ");
    Structured(1);
    EXPECT_EQ(Join(link::RawToMemo(t, Pos(131), Pos(131))), "64 01 06 ") << "no switch: the bytes as they are";
    // A channel code that names no channel gives no bytes.
    t.k.kanal = 0;
    EXPECT_EQ(Join(link::RawToMemo(t, Pos(131), Pos(1))), "");
    EXPECT_EQ(t.rohanz, 0);
}

TEST_F(RawConversionTest, ATimeTagFromADamagedFileConvertsLikeDayZero) {
    Structured(1);
    core::T_SeTe work = Tel(1);
    work.k.zeit1.datum = std::numeric_limits<double>::quiet_NaN();
    work.k.zeit1.zeit = 1e300;
    link::RawToMemo(work, Pos(131), Pos(1));
    // 68 L L 68, C, A, TI, VSQ, COT, CA (2 octets), RADR, IOA, SIQ, 7 octets of time, CS, 16.
    EXPECT_EQ(work.rohanz, 23);
}

// ---------------------------------------------------------------- memo lines and memo text

TEST(RawMemoTest, LinesOfTenBytes) {
    core::T_SeTe t{};
    t.rohanz = 12;
    for (int i = 0; i < 12; ++i) t.roh[i] = static_cast<std::uint8_t>(0xA0 + i);
    EXPECT_EQ(link::RawLines(t), (std::vector<std::string>{"A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 ", "AA AB "}));
    t.rohanz = 0;
    EXPECT_TRUE(link::RawLines(t).empty());
    t.rohanz = 100000;  // a count from a damaged file is held to the field
    EXPECT_EQ(link::RawLines(t).size(), 27U);
}

TEST(RawMemoTest, MemoTextToBytes) {
    const struct {
        const char* name;
        std::u32string memo;
        int typ;
        const char* hex;
    } cases[] = {
        {"PairsCaseQuotesAndALoneDigit", U"68 0a \"AB\" 1", 128, "68 0A 41 42 01"},
        {"OtherCharactersSeparate", U"6-8,1F\r\nG2", 131, "06 08 1F 02"},
        {"ThreeDigitsRun", U"123", 131, "12 03"},
        {"QuoteEndsAPendingDigit", U"1\"A\"", 131, "01 41"},
        {"QuoteInTextEndsText", U"\"x\"\"y\"", 130, "78 79"},
        {"UnclosedTextTakesLineEnds", U"\"a\r\n", 130, "61 0D 0A"},
        {"LowEightBitsOfACharacter", U"\"\u20AC\"", 130, "AC"},
        {"TextLineTakesEverything", U"A \"1\"\r\n", 132, "41 20 22 31 22 0D 0A"},
        {"Empty", U"", 128, ""},
    };
    for (const auto& c : cases) {
        core::T_SeTe t{};
        t.k.el.typ = static_cast<std::uint8_t>(c.typ);
        t.rohanz = 99;
        link::MemoToRaw(std::u32string_view(c.memo), t);
        EXPECT_EQ(RawHex(t), c.hex) << c.name;
    }
}

TEST(RawMemoTest, At264BytesTheRestIsIgnored) {
    std::u32string memo;
    for (int i = 0; i < 300; ++i) memo += U"5A ";
    core::T_SeTe t{};
    t.k.el.typ = 131;
    link::MemoToRaw(std::u32string_view(memo), t);
    EXPECT_EQ(t.rohanz, 264);
    // 263 pairs, then a lone digit that fills the last byte and one more that has no room.
    memo.clear();
    for (int i = 0; i < 263; ++i) memo += U"11 ";
    memo += U"7 8";
    link::MemoToRaw(std::u32string_view(memo), t);
    ASSERT_EQ(t.rohanz, 264);
    EXPECT_EQ(t.roh[263], 0x07);
    // Lines written and read back give the same bytes.
    core::T_SeTe back{};
    back.k.el.typ = 131;
    std::string text;
    for (const auto& l : link::RawLines(t)) text += l + "\r\n";
    link::MemoToRaw(std::string_view(text), back);
    EXPECT_EQ(RawHex(back), RawHex(t));
}

}  // namespace
}  // namespace z102::testing
