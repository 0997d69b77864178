// Tests of the colour pair an output line takes from name table, type, cause and channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/Records.h"
#include "interpret/Colours.h"
#include "interpret/NameTables.h"
#include "tests/fakes/FakeCanvas.h"
#include "tests/fakes/Fakes.h"
#include "tests/interpret/OutputTestSupport.h"

namespace z102::interpret {
namespace {

using core::AllgVar;
using fakes::FakeCanvas;
using What = FakeCanvas::What;

constexpr int kOaI = 12;

// The palette by its own definition.
constexpr std::uint32_t kBlue = 0x00FF0000;        // 2
constexpr std::uint32_t kRed = 0x000000FF;         // 3
constexpr std::uint32_t kGreen = 0x0000C000;       // 4
constexpr std::uint32_t kYellow = 0x0000FFFF;      // 5
constexpr std::uint32_t kLightRed = 0x00D3D3FF;    // 12
constexpr std::uint32_t kWindow = 0xFF000005;      // 0 and 15
constexpr std::uint32_t kWindowText = 0xFF000008;  // 16

T_FarbIndex Pair(std::uint8_t fg, std::uint8_t hg) { return T_FarbIndex{fg, hg}; }

class ColoursTest : public testing_support::NameTableFileTest {
protected:
    void SetUp() override {
        NameTableFileTest::SetUp();
        AllgVar.cli = Pair(16, 15);   // what the main window sets up with its surface
        ScrSetCanvas(&canvas);
    }
    void TearDown() override {
        ScrSetCanvas(nullptr);
        NameTableFileTest::TearDown();
    }

    void Names(const std::vector<std::string>& lines) {
        ASSERT_TRUE(TxtTbLoad(File("names.txt", lines)));
        ASSERT_TRUE(fake.prompt.shown.empty());
    }
    // Output state of a variable frame as the views prepare it, with its first object address.
    static T_TeleAusgabe Prepared(std::uint8_t stat, std::uint8_t ek, std::uint8_t ioa) {
        T_TeleAusgabe ta;
        std::memset(static_cast<void*>(&ta.te), 0, sizeof ta.te);
        ta.te.ta = core::kTaVariable;
        ta.te.stat = stat;
        ta.te.ek = ek;
        ta.te.lg = 30;
        ta.te.typ = 2;
        ta.te.struk = 1;
        ta.te.urs = 5;
        ta.te.ca = 1;
        ta.te.b[kOaI] = ioa;
        ta.oa = ioa;
        ta.oatxt = -1;
        const int code = stat >= 40 ? ek : 6;   // channel pair, or the error pair
        ta.tcl = core::Setup.telFarb.fi[code - 1];
        return ta;
    }

    FakeCanvas canvas;
};

// ---------------------------------------------------------------- choosing the pair

TEST_F(ColoursTest, GoodTelegramTakesTheColourOfItsObjectFromTheNameTable) {
    Names({"17;2-15;Feeder"});
    core::Setup.pft.frb[2] = Pair(7, 8);    // the object's colour comes first
    T_TeleAusgabe ta = Prepared(50, 1, 17);
    AllgVar.cli = ta.tcl;
    AusgabeFarbe(ta);
    EXPECT_EQ(ta.oatxt, 17);
    EXPECT_EQ(OaTxtText(ta.obji), "Feeder");
    EXPECT_EQ(ta.tcl.wd(), Pair(2, 15).wd());
    EXPECT_EQ(AllgVar.cli.wd(), Pair(2, 15).wd());
    // Channel 1 receive is (2, 15) already: nothing to change on the surface.
    EXPECT_TRUE(canvas.calls.empty());

    T_TeleAusgabe ch2 = Prepared(50, 3, 17);   // channel 2 receive is (4, 15)
    AllgVar.cli = ch2.tcl;
    AusgabeFarbe(ch2);
    EXPECT_EQ(ch2.tcl.wd(), Pair(2, 15).wd());
    EXPECT_EQ(canvas.calls, (std::vector<FakeCanvas::Call>{{What::Font, kBlue}}));
}

TEST_F(ColoursTest, WithoutObjectColourTheTypeThenTheCauseThenTheChannelDecides) {
    Names({"17;0;No colour"});
    auto run = [](T_TeleAusgabe ta) {
        AusgabeFarbe(ta);
        return ta.tcl.wd();
    };
    core::Setup.pft.frb[2] = Pair(3, 12);
    core::Setup.pfu.frb[5] = Pair(5, 13);
    EXPECT_EQ(run(Prepared(50, 1, 17)), Pair(3, 12).wd());
    core::Setup.pft.frb[2] = Pair(0, 0);
    EXPECT_EQ(run(Prepared(50, 1, 17)), Pair(5, 13).wd());
    // The cause table goes by the whole octet: a negative confirmation has its own entry.
    T_TeleAusgabe negative = Prepared(50, 1, 17);
    negative.te.urs = 5 | 0x40;
    EXPECT_EQ(run(negative), core::Setup.telFarb.fi[0].wd());
    core::Setup.pfu.frb[5] = Pair(0, 0);
    // No colour anywhere: the pair of the record's channel code, whatever the line had before.
    T_TeleAusgabe ta = Prepared(50, 4, 17);
    ta.tcl = Pair(9, 9);
    EXPECT_EQ(run(ta), Pair(7, 15).wd());
    // An object without a name-table entry goes the same way.
    EXPECT_EQ(run(Prepared(50, 2, 99)), Pair(1, 15).wd());
}

TEST_F(ColoursTest, AColourOfOneOctetKeepsTheOtherOctetOfThePreviousPair) {
    Names({"17;5;Foreground only", "18;0-12;Background only"});
    T_TeleAusgabe ta = Prepared(50, 1, 17);
    ta.tcl = Pair(1, 12);
    AusgabeFarbe(ta);
    EXPECT_EQ(ta.tcl.wd(), Pair(5, 12).wd());
    ta.tcl = Pair(3, 15);
    ta.oa = 18;
    AusgabeFarbe(ta);
    EXPECT_EQ(ta.tcl.wd(), Pair(3, 12).wd());
    // From the type table too.
    core::Setup.pft.frb[2] = Pair(4, 0);
    T_TeleAusgabe byType = Prepared(50, 1, 99);
    byType.tcl = Pair(1, 14);
    AusgabeFarbe(byType);
    EXPECT_EQ(byType.tcl.wd(), Pair(4, 14).wd());
}

TEST_F(ColoursTest, FaultyTelegramKeepsTheErrorPairAndLeavesTheSurfaceAlone) {
    Names({"17;2-15;Feeder"});
    core::Setup.pft.frb[2] = Pair(7, 8);
    core::Setup.pfu.frb[5] = Pair(5, 13);
    T_TeleAusgabe ta = Prepared(39, 1, 17);
    ASSERT_EQ(ta.tcl.wd(), Pair(3, 15).wd());
    AusgabeFarbe(ta);
    EXPECT_EQ(ta.tcl.wd(), Pair(3, 15).wd());
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_EQ(AllgVar.cli.wd(), Pair(16, 15).wd());
    // Name and key are still found for the object line.
    EXPECT_EQ(OaTxtText(ta.obji), "Feeder");
}

TEST_F(ColoursTest, CaModeObjectColourFollowsTheCommonAddressOfTheTelegram) {
    Names({"CAMODE;", "7;17;4;Seven", "8;17;5;Eight"});
    T_TeleAusgabe ta = Prepared(50, 1, 17);
    ta.te.ca = 8;
    AusgabeFarbe(ta);
    EXPECT_EQ(ta.tcl.fg, 5);
    ta.te.ca = 9;   // not in the name table: no key, the channel pair
    AusgabeFarbe(ta);
    EXPECT_EQ(ta.oatxt, -1);
    EXPECT_EQ(ta.obji, -1);
    EXPECT_EQ(ta.tcl.wd(), core::Setup.telFarb.fi[0].wd());
}

// ---------------------------------------------------------------- the drawing surface

TEST_F(ColoursTest, SettingTheSamePairTwiceChangesTheSurfaceOnce) {
    ScrColorPair(Pair(2, 12));
    ScrColorPair(Pair(2, 12));
    EXPECT_EQ(canvas.calls, (std::vector<FakeCanvas::Call>{{What::Font, kBlue}, {What::Brush, kLightRed}}));
    canvas.calls.clear();
    ScrColorPair(Pair(2, 0));   // only the background differs
    ScrColorPair(Pair(3, 0));   // only the foreground differs
    EXPECT_EQ(canvas.calls, (std::vector<FakeCanvas::Call>{{What::Brush, kWindow}, {What::Font, kRed}}));
    EXPECT_EQ(AllgVar.cli.wd(), Pair(3, 0).wd());
}

TEST_F(ColoursTest, IndexesBeyondThePaletteDrawInTheWindowColours) {
    ScrColorPair(Pair(20, 255));
    EXPECT_EQ(canvas.calls, (std::vector<FakeCanvas::Call>{{What::Font, kWindowText}, {What::Brush, kWindow}}));
    canvas.calls.clear();
    ScrFontColor(4);
    ScrBrushColor(5);
    ScrFontColor(-1);
    EXPECT_EQ(canvas.calls,
              (std::vector<FakeCanvas::Call>{{What::Font, kGreen}, {What::Brush, kYellow}, {What::Font, kWindowText}}));
    // A pair from a parameter file's type table with such indexes.
    canvas.calls.clear();
    core::Setup.pft.frb[2] = Pair(200, 21);
    T_TeleAusgabe ta = Prepared(50, 1, 99);
    AusgabeFarbe(ta);
    EXPECT_EQ(ta.tcl.wd(), Pair(200, 21).wd());
    EXPECT_EQ(canvas.calls, (std::vector<FakeCanvas::Call>{{What::Font, kWindowText}, {What::Brush, kWindow}}));
}

TEST_F(ColoursTest, WithoutASurfaceThePairIsOnlyRemembered) {
    ScrSetCanvas(nullptr);
    ScrColorPair(Pair(2, 8));
    EXPECT_EQ(AllgVar.cli.wd(), Pair(2, 8).wd());
    EXPECT_TRUE(canvas.calls.empty());
}

}  // namespace
}  // namespace z102::interpret
