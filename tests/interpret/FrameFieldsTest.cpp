// Frame fields to text: control field, type, cause and common-address lines, the object lines
// with their iteration, the rest of undecodable frames, and the compact one-line form.
// Expected lines are built from the line layouts and the English program texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/FilterDef.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {

using namespace testing_support;

// Three integrated totals of type 2 (signatures on): addresses 1, 2, 3, then the common time tag.
constexpr const char* kThreeTotals =
    "68 22 22 68 08 01 02 03 05 01 00 0B "
    "01 10 27 00 00 05 00  02 20 4E 00 00 06 00  03 30 75 00 00 07 00 "
    "00 0C 0F 0C 17 00 16";

class TeleFelderTest : public EnglishOutputTest {
protected:
    void SetUp() override {
        EnglishOutputTest::SetUp();
        core::NameTab[2] = "M_IT_TA_2 ";
    }

    // The display filter with one object row: object address octet equal to v.
    static void ObjectFilter(int v) {
        core::T_FltDef& f = core::ParAlg.fltAnz;
        f.ein = 1;
        f.z[f.anz - 1].mode = 1;
        f.z[f.anz - 1].art = 0;
        f.z[f.anz - 1].w1 = v;
        core::FltInit(f);
        ASSERT_NE(f.oaRow, 0);
    }
};

// ---------------------------------------------------------------- control field

TEST_F(TeleFelderTest, ControlFieldLines) {
    const std::string label = Label(406);
    struct Case {
        int lalg;
        int pro;
        bool channel;
        std::uint8_t lc;
        std::string expected;
    };
    const std::string iec = T(384) + "0" + T(385);
    const Case cases[] = {
        {1, 1, true, 0xE5, label + T(62) + "$E5  "},
        {1, 1, true, 0x73, label + T(33) + T(65) + "1$73  " + iec + "1" + T(386) + "1" + T(387) + "1"},
        {1, 1, true, 0x3B, label + T(57) + T(65) + "1$3B  " + iec + "0" + T(388) + "1" + T(389) + "1"},
        {0, 1, true, 0x49, label + T(39) + "$49  " + iec + "1" + T(386) + "0" + T(387) + "0"},
        // Bit 7 is the direction bit unless the channel runs the standard's protocol.
        {1, 0, true, 0xC0, label + T(30) + T(65) + "1$C0  " + T(378) + "1" + T(379) + "1" + T(380) + "0" + T(381) + "0"},
        {1, 1, false, 0x08, label + T(54) + T(65) + "1$08  " + T(378) + "0" + T(379) + "0" + T(382) + "0" + T(383) + "0"},
    };
    for (const Case& c : cases) {
        core::ParAlg.lalg = c.lalg;
        core::ComVar1.bp.pro = c.pro;
        T_TeleAusgabe ta;
        ta.pcv = c.channel ? &core::ComVar1 : nullptr;
        ta.te.lc = c.lc;
        ta.te.la = 1;
        EXPECT_EQ(TeleSteuerZeile(ta), c.expected) << std::hex << int{c.lc};
    }
}

// ---------------------------------------------------------------- type, cause, common address

TEST_F(TeleFelderTest, TypeLineNamesTheTypeAndCountsTheObjects) {
    T_TeleAusgabe ta;
    ta.te = Record(kThreeTotals);
    ta.te.lg = 8;
    EXPECT_EQ(TeleTypZeile(ta), "");  // too short for an application header: the record ends
    ta.te.lg = 40;
    ta.objanz = 1;
    EXPECT_EQ(TeleTypZeile(ta), Label(403) + "2=" + Long(72));
    ta.objanz = 3;
    EXPECT_EQ(TeleTypZeile(ta), Label(403) + "2=" + Long(72) + ", 3" + T(431));
    ta.te.struk = 0x83;
    EXPECT_EQ(TeleTypZeile(ta), Label(403) + "2=" + Long(72) + ", 3" + T(430));
}

TEST_F(TeleFelderTest, CauseTexts) {
    struct Case {
        int fmt;
        std::uint8_t urs;
        std::string line;       // TeleUrsZeile
        std::string shortText;  // UrsKurzText
    };
    const Case cases[] = {
        {3, 0x05, Label(402) + "5=" + Long(205), "req  "},
        {3, 0xC5, Label(402) + T(199) + T(267) + "5=" + Long(205), T(1374) + T(1375) + "req "},
        {4, 0x45, T(267) + "5=req", T(1375) + "req "},
        {5, 0x03, "3=spont", "spont "},
        // A cause without a name of its own is shown by its number.
        {5, 0x80, T(199) + "0=?", T(1374) + T(1373) + "0 "},
        {5, 0x01, "1=?", T(1373) + "1 "},
    };
    for (const Case& c : cases) {
        core::Setup.displayFormat = c.fmt;
        T_TeleAusgabe ta;
        ta.te.urs = c.urs;
        EXPECT_EQ(TeleUrsZeile(ta), c.line) << std::hex << int{c.urs};
        EXPECT_EQ(UrsKurzText(ta), c.shortText) << std::hex << int{c.urs};
    }
}

TEST_F(TeleFelderTest, ShortTypeNameFromTheTypeNameFileOrTheProgramTexts) {
    T_TeleAusgabe ta;
    ta.te.typ = 2;
    EXPECT_EQ(TypNameKurz(ta), "M_IT_TA_2 ");
    ta.te.typ = 14;
    EXPECT_EQ(TypNameKurz(ta), T(84) + "  ");
    // Every type from 128 on shares one name text.
    for (const int typ : {128, 200, 255}) {
        ta.te.typ = static_cast<std::uint8_t>(typ);
        EXPECT_EQ(TypNameKurz(ta), T(198) + "  ") << typ;
    }
}

TEST_F(TeleFelderTest, CommonAddressLineShowsOnlyWhatTheFrameHolds) {
    const std::string ca = "  0-  1    ";  // structure 8-8, no name
    T_TeleAusgabe ta;
    ta.te = Record("68 08 08 68 73 01 64 01 06 01 00 00 E0 16");
    EXPECT_EQ(TeleCaZeile(ta), Label(404) + ca + T(292) + "0  ");
    EXPECT_EQ(ta.pb, 12);
    // A frame that ends before its record address shows none.
    ta.te.lg = 11;
    EXPECT_EQ(TeleCaZeile(ta), Label(404) + ca);
    // Totals whose frame has no room for the common time tag show no time.
    ta.te = Record("68 0B 0B 68 08 01 02 01 05 01 00 0B 01 10 27 55 16", 26);
    EXPECT_EQ(TeleCaZeile(ta), Label(404) + ca + T(292) + "11  ");
    EXPECT_EQ(ta.pb, 12);
}

// ---------------------------------------------------------------- objects

TEST_F(TeleFelderTest, ObjectIterationWithTheDisplayFilter) {
    struct Case {
        const char* name;
        int filter;       // object address the filter lets through, -1 no filter
        int obja;
        std::uint8_t struk;
        std::vector<int> steps;  // objnr after each call, 0 for a false result
    };
    const Case cases[] = {
        {"no filter", -1, 0, 3, {1, 2, 3, 4}},
        {"no filter, start at object 5", -1, 5, 3, {5, 6}},
        {"object 2 only", 2, 0, 3, {2, 0}},
        {"no object passes", 9, 0, 3, {0}},
        {"start beyond the last object", 2, 7, 3, {0, 0}},
        {"no objects", 2, 0, 0, {0}},
    };
    for (const Case& c : cases) {
        core::ParAlg.fltAnz = core::DefaultParAlg().fltAnz;
        core::FltInit(core::ParAlg.fltAnz);
        if (c.filter >= 0) ObjectFilter(c.filter);
        T_TeleAusgabe ta;
        T_Telegramm te = Record(kThreeTotals);
        te.struk = c.struk;
        ta.obja = c.obja;
        TeleAusgabeStart(ta, te, 1);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const bool more = ObjWeiter(ta);
            EXPECT_EQ(more, c.steps[i] != 0) << c.name << " step " << i;
            if (more) {
                EXPECT_EQ(ta.objnr, c.steps[i]) << c.name << " step " << i;
            }
        }
    }
}

TEST_F(TeleFelderTest, FilteredObjectIsLabelledWithItsNumber) {
    ObjectFilter(2);
    const auto lines = Lines(Record(kThreeTotals));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], Label(403) + "2=" + Long(72) + ", 3" + T(431));
    EXPECT_EQ(lines[5].substr(0, 17), Left(T(405) + "  2", 9) + ":  " + "  2  ");
}

TEST_F(TeleFelderTest, ObjectAddressMovesTheCursorToTheObjectsInformation) {
    T_TeleAusgabe ta;
    TeleAusgabeStart(ta, Record(kThreeTotals), 1);
    ta.objnr = 2;
    EXPECT_EQ(ObjAdrText(ta), "  2  ");
    EXPECT_EQ(ta.oa, 2);
    EXPECT_EQ(ta.objzl, 1);
    EXPECT_EQ(ta.pb, 12 + 1 + 7);  // element of 6 octets and a signature
    core::ParAlg.sign = 0;
    ObjAdrText(ta);
    EXPECT_EQ(ta.pb, 12 + 1 + 6);
    EXPECT_EQ(ta.objzl, 2);
    ta.objnr = 9;
    ObjAdrText(ta);
    EXPECT_EQ(ta.pb, 40);  // past the frame the cursor stands at its end
}

TEST_F(TeleFelderTest, ObjectsCutShortOrBeyondTheFrame) {
    core::ParAlg.sign = 0;
    // The element is cut off by the frame end: the octets that are left, in hex.
    auto lines = Lines(Record("68 0B 0B 68 08 01 02 01 05 01 00 0B 01 10 27 55 16", 26));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5], Label(405) + "  1  " + DumpLine("10 27", ".'"));

    // A first object beyond the frame ends the record after its header lines.
    T_TeleAusgabe ta;
    ta.obja = 3;
    lines = Lines(ta, Record("68 13 13 68 08 01 02 03 05 01 00 0B 01 10 27 00 00 05 00 0C 0F 0C 17 00 16", 26));
    EXPECT_EQ(lines.size(), 5u);

    // A type without information element in a frame that goes on: one object line, then the
    // octets that follow in hex, and the record ends.
    lines = Lines(Record("68 0B 0B 68 73 01 64 01 06 01 00 00 41 42 43 A6 16", 26));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5], Label(405));
    EXPECT_EQ(lines[6], "    13-15:  " + DumpLine("41 42 43", "ABC"));
}

TEST_F(TeleFelderTest, UnsupportedTypeShowsTheRestOfTheFrameInHex) {
    const auto lines = Lines(Record("68 1C 1C 68 08 01 32 01 05 01 00 0B "
                                 "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 00 16",
                                 42));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], Label(403) + "50=" + Long(120));
    EXPECT_EQ(lines[5], Label(405) + " 65  ");
    EXPECT_EQ(lines[6], "     1-16:  " + DumpLine("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50", "ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(lines[7], "    17-20:  " + DumpLine("51 52 53 54", "QRST"));
}

// ---------------------------------------------------------------- compact format

class TeleKompaktTest : public TeleFelderTest {
protected:
    void SetUp() override {
        TeleFelderTest::SetUp();
        core::Setup.displayFormat = 5;
    }
    // Direction, number in 5 columns and time.
    static std::string Prefix(int ek = 1) { return T(1175 + ek) + "  " + "    1  12:00:05,123  "; }
};

TEST_F(TeleKompaktTest, FurtherObjectsStandUnderTheFirst) {
    const std::string prefix = Prefix() + "  1 $08  " + "  0-  1  " + "M_IT_TA_2 " + "req  " + "11  ";
    const auto lines = Lines(Record(kThreeTotals));
    ASSERT_EQ(lines.size(), 3u);
    const std::size_t ein = prefix.size() - 12;  // the object label is 12 columns wide
    EXPECT_EQ(lines[0].substr(0, prefix.size() + 5), prefix + "  1  ");
    EXPECT_EQ(lines[1].substr(0, prefix.size() + 5), std::string(ein, ' ') + Left(T(405) + "  2", 9) + ":  " + "  2  ");
    EXPECT_EQ(lines[2].substr(0, prefix.size() + 5), std::string(ein, ' ') + Left(T(405) + "  3", 9) + ":  " + "  3  ");
}

TEST_F(TeleKompaktTest, RecordsWithoutObjects) {
    // Every object rejected by the display filter: no line at all.
    ObjectFilter(9);
    EXPECT_TRUE(Lines(Record(kThreeTotals)).empty());
    core::ParAlg.fltAnz.ein = 0;

    // A frame that ends before its record address: link fields and status.
    auto lines = Lines(Record("68 05 05 68 08 01 64 01 06 01 00", 26));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Prefix() + "  1 $08  " + T(458));

    // A good fixed frame, shown only with the link-layer option.
    EXPECT_EQ(Lines(Record("10 49 01 4A 16")), std::vector<std::string>{Prefix() + "  1 $49  " + T(472)});
    core::Setup.showLinkLayer = 0;
    EXPECT_TRUE(Lines(Record("10 49 01 4A 16")).empty());

    // Events: the link address of link events, no link fields.
    T_Telegramm ev{};
    ev.ta = core::kTaText;
    ev.stat = 44;
    ev.la = 3;
    ev.ek = 1;
    ev.nr = 1;
    ev.dt = Record("E5").dt;
    EXPECT_EQ(Lines(ev), std::vector<std::string>{Prefix() + "3  " + T(476)});
    ev.stat = 50;
    EXPECT_EQ(Lines(ev), std::vector<std::string>{Prefix() + T(482) + "3"});
}

TEST_F(TeleKompaktTest, ModemTextFollowedByItsOctets) {
    T_Telegramm te = Record("41 54 5A 0D 0A", 51, 2);
    te.ta = core::kTaModem;
    const auto lines = Lines(te);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Prefix(2) + T(2008));
    EXPECT_EQ(lines[1], "      1-3:  " + DumpLine("41 54 5A", "ATZ"));
}

}  // namespace
}  // namespace z102::interpret
