// The online view: records drawn from the screen ring one per tick, scrolling by copying, full
// redraws, the header line and the timing line.
//
// Geometry of the fixture: client height 400, status bar 20 (usable 380), status grid to 40, lines
// of 20 pixels, gap 10. The header line stands at 46, so the telegram area runs from 72 to 372.

#include <gtest/gtest.h>

#include "log/OnlineView.h"
#include "log/ScrRing.h"
#include "tests/log/ViewTestSupport.h"

namespace z102::testing {
namespace {

class OnlineViewTest : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        OnlineView(true);
        log::LogOpen(kDefaultLog, false);
        log::ScrRingClear();
    }
    // Draws the empty area once, so that records go below the header.
    void Layout() {
        log::ScrRing.redraw = true;
        log::ScrUpdate();
        canvas.Reset();
    }
    // Pixels one record takes: its lines and the gap.
    int Height(const core::T_Telegramm& te) {
        interpret::T_TeleAusgabe ctx;
        core::T_Telegramm copy = te;
        copy.lga = log::LogRecSize(copy.lg);
        log::ScrTelPrep(ctx, copy);
        log::ScrTelText(ctx);
        return ctx.anztxt * log::ScrLayout.lineh + log::ScrLayout.gap;
    }
    void Ticks(int n) {
        for (int k = 0; k < n; ++k) log::ScrUpdate();
    }
    // Relative numbers of every record header drawn, in drawing order.
    std::vector<long> DrawnNumbers() const {
        std::vector<long> v;
        for (const auto& t : canvas.texts) {
            const std::size_t i = t.s.find_first_not_of(' ');
            if (i != std::string::npos && t.s[i] >= '0' && t.s[i] <= '9' && t.s.find(':') != std::string::npos) v.push_back(std::stol(t.s.substr(i)));
        }
        return v;
    }
};

TEST_F(OnlineViewTest, NothingToDrawMeansNoDrawingEvenWithTheTimingLine) {
    core::AllgVar.t2 = true;
    Ticks(3);
    EXPECT_TRUE(canvas.texts.empty());
    EXPECT_TRUE(canvas.fills.empty());
    // Records waiting while the log view is shown stay in the ring.
    OnlineView(false);
    AddFixed(2);
    Ticks(2);
    EXPECT_TRUE(canvas.texts.empty());
    EXPECT_NE(log::ScrRing.tail, log::ScrRing.head);
}

TEST_F(OnlineViewTest, HeaderIsPaddedToEightyCharactersInTheBiggerBoldFont) {
    log::ScrRing.redraw = true;
    log::ScrUpdate();
    ASSERT_FALSE(canvas.texts.empty());
    const auto& head = canvas.texts.front();
    EXPECT_EQ(head.s.size(), 80u);
    EXPECT_EQ(head.s.rfind(Txt(422) + Txt(1212) + Txt(409) + Txt(408) + Txt(424), 0), 0u) << head.s;
    EXPECT_EQ(head.size, 11);
    EXPECT_TRUE(head.bold);
    EXPECT_EQ(head.y, 46);
    EXPECT_EQ(canvas.size, 10);
    EXPECT_FALSE(canvas.bold);
    EXPECT_EQ(log::ScrLayout.top, 72);
    EXPECT_EQ(log::ScrLayout.bottom, 372);
    // The whole area between the bars in the heading background; no scroll bar in the online view.
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].r, (platform::Rect{0, 0, 640, 380}));
    EXPECT_EQ(canvas.fills[0].brush, core::FarbTab[core::Setup.telFarb.fi[4].hg]);
}

TEST_F(OnlineViewTest, OneRecordPerTickNumberedFromTheOldestRecordOfTheLog) {
    core::ParAlg.maxlog = 1;  // 32 blocks: the ring wraps and the first number moves on
    log::LogNew(kDefaultLog);
    AddFixed(32 * 860 + 10);
    ASSERT_GT(log::LogVar.st.nra, 1);
    log::ScrRingClear();
    Layout();
    AddFixed(3);
    const long first = static_cast<long>(log::LogVar.st.nre - 2 - log::LogVar.st.nra + 1);
    log::ScrUpdate();
    EXPECT_EQ(DrawnNumbers(), (std::vector<long>{first}));
    Ticks(2);
    EXPECT_EQ(DrawnNumbers(), (std::vector<long>{first, first + 1, first + 2}));
}

TEST_F(OnlineViewTest, ScrollsUpByExactlyWhatIsMissing) {
    Layout();
    const int h = Height(Fixed());
    ASSERT_EQ(h, 50) << "a fixed frame shows its header and control field line";
    AddFixed(7);
    Ticks(6);  // 72 + 6 x 50 = 372: the area is full, nothing scrolled yet
    EXPECT_TRUE(canvas.copies.empty());
    EXPECT_EQ(log::ScrLayout.y, 372);
    log::ScrUpdate();
    ASSERT_EQ(canvas.copies.size(), 1u);
    EXPECT_EQ(canvas.copies[0].src, (platform::Rect{0, 122, 640, 372}));
    EXPECT_EQ(canvas.copies[0].dest, (platform::Rect{0, 72, 640, 322}));
    ASSERT_FALSE(canvas.fills.empty());
    EXPECT_EQ(canvas.fills.back().r, (platform::Rect{0, 322, 640, 372}));
    EXPECT_EQ(canvas.fills.back().brush, core::FarbTab[core::Setup.telFarb.fi[4].hg]);
    EXPECT_EQ(ShownNumbers(), (std::vector<long>{2, 3, 4, 5, 6, 7}));
}

TEST_F(OnlineViewTest, RecordTallerThanTheUsedPartScrollsToTopAndIsCutAtTheUsableHeight) {
    Layout();
    AddFixed(1);
    log::ScrUpdate();
    const core::T_Telegramm big = Frame(270, core::kTaNoFrame, 1, 5);  // header and 17 dump lines
    ASSERT_GT(Height(big), 372 - 72);
    AddN(1, [&](int) { return big; });
    canvas.Reset();
    log::ScrUpdate();
    // Scrolled by the used part (50) only: the record starts at the top.
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].r, (platform::Rect{0, 72, 640, 122}));
    ASSERT_FALSE(canvas.texts.empty());
    EXPECT_EQ(canvas.texts.front().y, 82);  // top + gap
    EXPECT_TRUE(log::ScrLayout.full);
    EXPECT_LE(canvas.texts.back().y + 20, 380);
    EXPECT_EQ(canvas.texts.size(), 14u);  // rows 82 .. 342
}

TEST_F(OnlineViewTest, DisplayFilterIsAskedAgainAtDrawingTime) {
    Layout();
    AddN(2, [](int k) { return Fixed(static_cast<std::uint8_t>(k + 1)); });
    // Switched on after both entered the ring: only channel code 2 passes now.
    core::ParAlg.fltAnz.ein = 1;
    core::ParAlg.fltAnz.kanal = 2;
    Ticks(2);
    EXPECT_EQ(DrawnNumbers(), (std::vector<long>{2}));
}

TEST_F(OnlineViewTest, FullRedrawStartsWhereTheNewestRecordsFillOneScreen) {
    AddFixed(15);
    log::ScrRing.redraw = true;
    log::ScrUpdate();
    EXPECT_EQ(ShownNumbers(), (std::vector<long>{10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(canvas.copies.empty());
    EXPECT_EQ(log::ScrRing.tail, log::ScrRing.head);
}

TEST_F(OnlineViewTest, TwentyTwoRecordsWithoutATickLeaveTheNewestTwentyToDraw) {
    Layout();
    AddFixed(22);
    Ticks(25);
    std::vector<long> expected;
    for (long n = 3; n <= 22; ++n) expected.push_back(n);
    EXPECT_EQ(DrawnNumbers(), expected);
}

TEST_F(OnlineViewTest, TimingLineShowsTheDrawingTimeAndItsMaximum) {
    Layout();
    core::AllgVar.t2 = true;
    services.clock.autoAdvance = 7;
    AddFixed(1);
    log::ScrUpdate();
    EXPECT_EQ(canvas.texts.back().s, "d max: 7 7 ");
    core::AllgVar.tmax = 20;
    AddFixed(1);
    log::ScrUpdate();
    EXPECT_EQ(canvas.texts.back().s, "d max: 7 20 ");
}

// With the switch "t2" every tick that draws ends with the timing line, a line of its own: the area
// scrolls for it as for a record, so after every tick the lines seen, top to bottom, are the
// newest lines drawn in the order they were drawn, the timing line last, and no line stands
// outside the telegram area.
struct TimingCase {
    const char* name;
    std::vector<core::T_Telegramm> (*make)();  // the records, made once the frame positions are set
    bool redraw;  // half of the records drawn by a full redraw first
};

class OnlineViewTiming : public OnlineViewTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(OnlineViewTiming, TheTimingLineScrollsInBelowTheRecords) {
    const TimingCase& c = GetParam();
    const std::vector<core::T_Telegramm> records = c.make();
    core::AllgVar.t2 = true;
    services.clock.autoAdvance = 3;
    if (!c.redraw) Layout();
    std::size_t next = 0;
    const auto add = [&](std::size_t n) {
        for (; n > 0 && next < records.size(); --n, ++next) AddN(1, [&](int) { return records[next]; });
    };
    if (c.redraw) {
        add(records.size() / 2);
        log::ScrRing.redraw = true;
    }
    for (int tick = 0; tick < 40 && (next < records.size() || log::ScrRing.tail != log::ScrRing.head || log::ScrRing.redraw); ++tick) {
        add(1);
        log::ScrUpdate();
        std::vector<std::string> drawn;
        for (const auto& t : canvas.texts)
            if (t.y >= log::ScrLayout.top) drawn.push_back(t.s);
        std::vector<std::string> seen;
        for (const auto& t : canvas.ScreenTexts()) {
            if (t.y < log::ScrLayout.top) continue;
            EXPECT_LE(t.y + log::ScrLayout.lineh, log::ScrLayout.usable) << "tick " << tick << ": " << t.s;
            seen.push_back(t.s);
        }
        ASSERT_FALSE(seen.empty()) << "tick " << tick;
        EXPECT_EQ(seen.back().rfind("d max: ", 0), 0u) << "tick " << tick;
        ASSERT_LE(seen.size(), drawn.size());
        EXPECT_EQ(seen, std::vector<std::string>(drawn.end() - static_cast<std::ptrdiff_t>(seen.size()), drawn.end()))
            << "tick " << tick;
    }
    EXPECT_EQ(next, records.size());
}

INSTANTIATE_TEST_SUITE_P(
    Records, OnlineViewTiming,
    ::testing::Values(TimingCase{"FixedFramesBeyondAScreen", [] { return std::vector<core::T_Telegramm>(12, Fixed()); }, false},
                      TimingCase{"ARecordTallerThanTheArea",
                                 [] {
                                     return std::vector<core::T_Telegramm>{Fixed(), Fixed(), Frame(270, core::kTaNoFrame, 1, 5),
                                                                           Fixed(), Fixed()};
                                 },
                                 false},
                      TimingCase{"LongTelegramsOfObjects", [] { return std::vector<core::T_Telegramm>(4, Totals(12)); }, false},
                      TimingCase{"AfterAFullRedraw", [] { return std::vector<core::T_Telegramm>(16, Fixed()); }, true}),
    [](const ::testing::TestParamInfo<TimingCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace z102::testing
