// The log view: Home, End and scroll positions, paging long telegrams by objects, indexed and
// filtered stepping against the record-by-record walk (also in a large log opened from its
// header), counting ahead and filling a screen in portions, following recording, and read
// problems.
//
// Geometry of the fixture (log view): the header line at 6, the telegram area from 32 to 372; a
// screen starts with the date line (26 pixels), and a fixed frame takes 50 pixels (two lines and
// the gap), so a screen from Home shows seven records.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "log/LogView.h"
#include "log/OnlineView.h"
#include "log/PassCounts.h"
#include "log/ScrRing.h"
#include "tests/log/ViewTestSupport.h"

namespace z102::testing {
namespace {

std::vector<long> Range(long a, long b) {
    std::vector<long> v;
    for (long n = a; n <= b; ++n) v.push_back(n);
    return v;
}

class LogViewTest : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        OnlineView(false);
        core::Setup.startOnline = 0;
    }
    int Paint(int key, int pos = -1) {
        canvas.Reset();
        return log::LogViewPaint(key, pos);
    }
    bool Shows(const std::string& s) const {
        const auto screen = canvas.Screen();
        return std::find(screen.begin(), screen.end(), s) != screen.end();
    }
    std::int32_t CursorNr() {
        core::T_Telegramm te;
        EXPECT_TRUE(log::LogViewRecord(te));
        return te.nr;
    }
};

TEST_F(LogViewTest, EmptyLogShowsTheHeaderAndTheEndOfTheLog) {
    log::LogOpen(kDefaultLog, false);
    log::LogViewOpenEnd();
    EXPECT_EQ(Paint(log::kKeyEnd), 0);
    const auto screen = canvas.Screen();
    ASSERT_EQ(screen.size(), 2u);
    EXPECT_EQ(screen[0].rfind(Txt(421), 0), 0u);
    EXPECT_EQ(screen[1], Txt(1191));
    // The area is cleared up to the scroll bar.
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].r, (platform::Rect{0, 0, 624, 380}));
}

struct EndsCase {
    const char* name;
    int records;
    bool evenOnly;  // the display filter passes channel code 2 only; odd records are code 1
    int key;
    std::vector<long> shown;
    int pos;
};

class LogViewEnds : public LogViewTest, public ::testing::WithParamInterface<EndsCase> {};

TEST_P(LogViewEnds, ShowsTheRightRecordsAtTheTop) {
    const EndsCase& c = GetParam();
    log::LogOpen(kDefaultLog, false);
    AddN(c.records, [](int k) { return Fixed(static_cast<std::uint8_t>(k % 2 == 0 ? 1 : 2)); });
    if (c.evenOnly) {
        core::ParAlg.fltAnz.ein = 1;
        core::ParAlg.fltAnz.kanal = 2;
    }
    log::LogViewOpenEnd();
    EXPECT_EQ(Paint(c.key), c.pos);
    EXPECT_EQ(ShownNumbers(), c.shown);
    // The screen of a Home starts with the date line.
    if (c.key == log::kKeyHome) {
        EXPECT_NE(canvas.Screen().at(1).find(Txt(425) + std::to_string(c.shown[0]) + Txt(427)), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LogViewEnds,
    ::testing::Values(EndsCase{"HomeShowsTheFirstRecord", 100, false, log::kKeyHome, Range(1, 7), 0},
                      EndsCase{"HomeShowsTheFirstPassingRecord", 100, true, log::kKeyHome, {2, 4, 6, 8, 10, 12, 14}, 10},
                      EndsCase{"EndFillsTheScreenWithTheNewestRecords", 100, false, log::kKeyEnd, Range(96, 100), 959},
                      EndsCase{"EndInALogOfOneScreenStartsAtItsOldestRecord", 3, false, log::kKeyEnd, {1, 2, 3}, 0},
                      EndsCase{"EndWithTheFilterOnStartsOnePassingRecordBeforeTheNewest", 100, true, log::kKeyEnd, {98, 100}, 979}),
    [](const ::testing::TestParamInfo<EndsCase>& p) { return std::string(p.param.name); });

TEST_F(LogViewTest, ScrollPositionFiveHundredOfThreeThousandAndOneRecords) {
    log::LogOpen(kDefaultLog, false);
    AddFixed(3001);
    log::LogViewOpenEnd();
    EXPECT_EQ(Paint(log::kKeyRepaint, 500), 500);
    ASSERT_FALSE(ShownNumbers().empty());
    EXPECT_EQ(ShownNumbers()[0], 1501);
    EXPECT_EQ(CursorNr(), 1501);
}

// A full default-size log of fixed frames holds 2,688,360 records: the count times a position
// passes 2^31, and the numbers run over 2^31 - 1 into the negative int32 range.
TEST_F(LogViewTest, FullDefaultLogPositionsWithSixtyFourBitArithmetic) {
    const std::uint32_t first = 0x7FFFFFFFu - 1000000u;
    files.Put(kDefaultLog, FixedFrameLog(3126, 3126, first));
    log::LogOpen(kDefaultLog, false);
    const std::int64_t vanz = log::LogRecordCount(log::LogVar.st);
    ASSERT_EQ(vanz, 2688360);
    log::LogViewOpenEnd();
    // Backwards by filtered and by raw steps, then forwards.
    for (const int pos : {999, 500, 1, 998}) {
        const std::int64_t top = vanz * pos / 1000;  // relative number of the top record, from 0
        const int r = Paint(log::kKeyRepaint, pos);
        ASSERT_FALSE(ShownNumbers().empty()) << pos;
        EXPECT_EQ(ShownNumbers()[0], top + 1) << pos;
        EXPECT_EQ(CursorNr(), static_cast<std::int32_t>(first + static_cast<std::uint32_t>(top))) << pos;
        EXPECT_EQ(r, 1000 * top / (vanz - 1)) << pos;
    }
    EXPECT_EQ(Paint(log::kKeyHome), 0);
    EXPECT_EQ(ShownNumbers()[0], 1);
}

TEST_F(LogViewTest, LineDownPagesALongTelegramByItsObjectsFirst) {
    log::LogOpen(kDefaultLog, false);
    AddN(1, [](int) { return Totals(30); });
    AddFixed(1);
    log::LogViewOpenEnd();
    Paint(log::kKeyHome);
    // 13 lines a screen: n = 13 - 4 - 1 (link layer) - 1 (time column) = 7 object lines.
    std::vector<int> down;
    for (int k = 0; k < 4; ++k) {
        Paint(log::kKeyLineDown);
        down.push_back(interpret::TeleAusgabe.obja);
    }
    EXPECT_EQ(down, (std::vector<int>{6, 12, 18, 23}));
    EXPECT_EQ(CursorNr(), 1);
    Paint(log::kKeyLineDown);
    EXPECT_EQ(CursorNr(), 2);

    Paint(log::kKeyHome);
    for (int k = 0; k < 3; ++k) Paint(log::kKeyLineDown);
    std::vector<int> up;
    for (int k = 0; k < 3; ++k) {
        Paint(log::kKeyLineUp);
        up.push_back(interpret::TeleAusgabe.obja);
    }
    EXPECT_EQ(up, (std::vector<int>{12, 6, 0}));
}

TEST_F(LogViewTest, ObjectPagingInASmallWindowAlwaysMovesOnToTheLastObject) {
    Window(200);  // 3 lines a screen: the object count per screen would come out below 2
    log::LogOpen(kDefaultLog, false);
    AddN(1, [](int) { return Totals(30); });
    AddFixed(1);
    log::LogViewOpenEnd();
    Paint(log::kKeyHome);
    int last = interpret::TeleAusgabe.obja;
    int presses = 0;
    for (; presses < 60 && CursorNr() == 1; ++presses) {
        Paint(log::kKeyLineDown);
        if (CursorNr() != 1) break;
        EXPECT_GT(interpret::TeleAusgabe.obja, last);
        last = interpret::TeleAusgabe.obja;
    }
    EXPECT_EQ(last, 30) << "the last object was shown";
    EXPECT_EQ(CursorNr(), 2);
    EXPECT_LT(presses, 60);
}

// Paging a telegram of 30 integrated totals by its objects, in windows of several heights and in
// the formats that page: every page draws only objects the telegram holds (the common time tag
// behind them would make a 31st), the last page ends with object 30, and the next step moves on.
struct ObjectPagesCase {
    const char* name;
    int height;
    std::uint8_t fmt;
};

class LogViewObjectPages : public LogViewTest, public ::testing::WithParamInterface<ObjectPagesCase> {};

TEST_P(LogViewObjectPages, DrawOnlyTheTelegramsObjectsAndEndWithTheLast) {
    const ObjectPagesCase& c = GetParam();
    Window(c.height);
    core::Setup.displayFormat = c.fmt;
    log::LogOpen(kDefaultLog, false);
    AddN(1, [](int) { return Totals(30); });
    AddFixed(1);
    log::LogViewOpenEnd();
    Paint(log::kKeyHome);
    std::vector<std::vector<int>> pages;
    for (int presses = 0; presses < 60 && CursorNr() == 1; ++presses) {
        pages.push_back(canvas.ShownObjects(Txt(405)));
        Paint(log::kKeyLineDown);
    }
    ASSERT_GE(pages.size(), 2u) << "the telegram fills more than one screen";
    EXPECT_EQ(CursorNr(), 2) << "the last page is followed by the next record";
    for (std::size_t k = 0; k < pages.size(); ++k) {
        ASSERT_FALSE(pages[k].empty()) << "page " << k;
        EXPECT_LE(*std::max_element(pages[k].begin(), pages[k].end()), 30) << "page " << k;
    }
    EXPECT_EQ(pages.back().back(), 30) << "the last page ends with the last object";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LogViewObjectPages,
    ::testing::Values(ObjectPagesCase{"Long", 400, 3}, ObjectPagesCase{"Short", 400, 4},
                      ObjectPagesCase{"Compact", 400, 5}, ObjectPagesCase{"SmallWindow", 200, 3},
                      ObjectPagesCase{"TallWindow", 600, 3}),
    [](const ::testing::TestParamInfo<ObjectPagesCase>& p) { return std::string(p.param.name); });

TEST_F(LogViewTest, DateLineBeforeTheFirstRecordOfANewDay) {
    log::LogOpen(kDefaultLog, false);
    AddFixed(2);
    services.clock.now.day = 15;
    services.clock.ms += 1000;  // a second on: the time base reads the wall clock again
    AddFixed(2);
    log::LogViewOpenEnd();
    Paint(log::kKeyHome);
    const auto screen = canvas.Screen();
    const auto next = std::find(screen.begin(), screen.end(), core::ShortDateStr(2026, 12, 15));
    ASSERT_NE(next, screen.end());
    EXPECT_EQ(std::stol(*(next + 1)), 3) << "the date line stands right before the third record";
    EXPECT_EQ(std::count(screen.begin(), screen.end(), core::ShortDateStr(2026, 12, 14)), 0) << "the first date is in the date line";
}

TEST_F(LogViewTest, RecordingOverTheShownBlockSendsTheViewToTheEnd) {
    core::ParAlg.maxlog = 1;  // 32 blocks of 860 fixed frames
    log::LogOpen(kDefaultLog, false);
    AddFixed(32 * 860 + 5);
    log::LogViewOpenEnd();
    Paint(log::kKeyHome);
    ASSERT_EQ(ShownNumbers()[0], 1);
    AddFixed(2 * 860);  // the ring moves over the block shown
    Paint(log::kKeyRepaint);
    ASSERT_FALSE(ShownNumbers().empty());
    EXPECT_EQ(ShownNumbers().back(), log::LogRecordCount(log::LogVar.st));
    EXPECT_EQ(log::LogVar.st.uebanz, 0);
}

TEST_F(LogViewTest, AViewThatCannotOpenItsHandleShowsTheBlockBeingFilledAndSaysSoOnce) {
    log::LogOpen(kDefaultLog, false);
    files.files.erase(kDefaultLog);  // the recorder keeps its handle; a second open fails
    AddFixed(3);
    log::LogViewOpenEnd();
    Paint(log::kKeyEnd);
    EXPECT_EQ(ShownNumbers(), (std::vector<long>{1, 2, 3}));
    Paint(log::kKeyHome);
    ASSERT_EQ(services.prompt.shown.size(), 1u);
    EXPECT_NE(services.prompt.shown[0].message.find(Txt(1203)), std::string::npos);
}

TEST_F(LogViewTest, UnreadableBlockIsShownEmptyAndReportedOncePerOpening) {
    log::LogOpen(kDefaultLog, false);
    AddFixed(2 * 860 + 10);
    log::LogFlush();
    files.readErrorAt = static_cast<std::int64_t>(lay::Blk(0)) + 100;
    log::LogViewOpenEnd();
    Paint(log::kKeyHome);
    EXPECT_EQ(ShownNumbers()[0], 861);
    Paint(log::kKeyLineDown);
    Paint(log::kKeyHome);
    EXPECT_EQ(services.prompt.shown.size(), 1u);
    log::LogViewClose();
    log::LogViewOpenEnd();
    Paint(log::kKeyHome);
    EXPECT_EQ(services.prompt.shown.size(), 2u);
}

// ---------------------------------------------------------------- stepping

struct FilterCase {
    const char* name;
    void (*apply)();
};

void AllShown() {}
void FixedFramesHidden() { core::Setup.showLinkLayer = 0; }
void RareChannel() {
    core::ParAlg.fltAnz.ein = 1;
    core::ParAlg.fltAnz.kanal = 4;  // channel code 3
}
void ErrorsOnly() {
    core::ParAlg.fltAnz.ein = 1;
    core::ParAlg.fltAnz.fehl = 1;
}

class StepEquivalence : public LogViewTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(StepEquivalence, IndexedAndFilteredStepsEndWhereTheRecordWalkEnds) {
    core::ParAlg.maxlog = 1;  // 32 blocks, wrapped several times
    log::LogOpen(kDefaultLog, false);
    std::mt19937 rng(20261201);
    AddN(30000, [&](int) { return RandomRecord(rng); });
    GetParam().apply();
    log::LogViewOpenEnd();
    const std::int64_t steps[] = {1, -1, 2, -2, 5, -5, 50, -50, 500, -500, 4999, -4999, 5000, -5000, 12345, -12345, 1000000, -1000000};
    for (int round = 0; round < 3; ++round) {
        const Walk w = Walk::Of();
        ASSERT_GT(w.Size(), 5000);
        std::map<std::pair<int, int>, int> index;
        for (int i = 0; i < w.Size(); ++i) index[{w.pos[static_cast<std::size_t>(i)].block, w.pos[static_cast<std::size_t>(i)].rec}] = i;
        std::uniform_int_distribution<int> at(0, w.Size() - 1);
        for (int q = 0; q < 120; ++q) {
            const int i = q < 4 ? (q % 2 == 0 ? 0 : w.Size() - 1) : at(rng);
            const std::int64_t n = steps[static_cast<std::size_t>(q) % std::size(steps)];
            log::LogViewSetCursor(w.pos[static_cast<std::size_t>(i)]);
            log::LogViewStep(n);
            const log::RecordPos p = log::LogViewCursor();
            ASSERT_TRUE(p.Valid());
            EXPECT_EQ((index[{p.block, p.rec}]), w.Step(i, n)) << "round " << round << " from " << i << " by " << n;
        }
        for (int q = 0; q < 40; ++q) {
            const int i = at(rng);
            log::LogViewSetCursor(w.pos[static_cast<std::size_t>(i)]);
            const bool next = q % 2 == 0;
            const bool found = next ? log::LogViewNextPass() : log::LogViewPrevPass();
            const int want = w.Step(i, next ? 1 : -1);
            const log::RecordPos p = log::LogViewCursor();
            EXPECT_EQ((index[{p.block, p.rec}]), want) << (next ? "next" : "prev") << " from " << i;
            const bool exists = next ? std::any_of(w.pass.begin() + i + 1, w.pass.end(), [](bool b) { return b; })
                                     : std::any_of(w.pass.begin(), w.pass.begin() + i, [](bool b) { return b; });
            EXPECT_EQ(found, exists);
        }
        // Recording goes on: the block being filled grows and the ring moves on.
        AddN(2500, [&](int) { return RandomRecord(rng); });
    }
}

// Records left out of damaged blocks (whose headers still count them) and a damaged block that
// recording stopped in: steps, Home, End and positions go by what is shown.
TEST_F(LogViewTest, StepsOverDamagedBlocksEndWhereTheRecordWalkEnds) {
    auto image = FixedFrameLog(8, 6, 1);
    for (const std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{5}}) PutU16(image, lay::Rec(n, 100 * 38) + lay::kLga, 39);
    PutU16(image, lay::Rec(3, 500 * 38) + lay::kLg, 1);
    const std::string name = "/home/user/damaged.lg1";
    files.Put(name, image);
    log::LogOpen(name, false);
    ASSERT_TRUE(log::LogVar.frozen);
    log::LogViewOpenEnd();
    const Walk w = Walk::Of();
    ASSERT_EQ(w.Size(), 6 * 860 - 4);
    std::map<std::pair<int, int>, int> index;
    for (int i = 0; i < w.Size(); ++i) index[{w.pos[static_cast<std::size_t>(i)].block, w.pos[static_cast<std::size_t>(i)].rec}] = i;

    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> at(0, w.Size() - 1);
    const std::int64_t steps[] = {1, -1, 5, -5, 500, -500, 5000, -5000, 1000000, -1000000};
    for (int q = 0; q < 100; ++q) {
        const int i = at(rng);
        const std::int64_t n = steps[static_cast<std::size_t>(q) % std::size(steps)];
        log::LogViewSetCursor(w.pos[static_cast<std::size_t>(i)]);
        log::LogViewStep(n);
        const log::RecordPos p = log::LogViewCursor();
        ASSERT_TRUE(p.Valid());
        EXPECT_EQ((index[{p.block, p.rec}]), w.Step(i, n)) << "from " << i << " by " << n;
    }
    EXPECT_EQ(Paint(log::kKeyHome), 0);
    EXPECT_EQ(ShownNumbers()[0], 1);
    EXPECT_GE(Paint(log::kKeyEnd), 998);
    EXPECT_EQ(CursorNr() + static_cast<std::int32_t>(ShownNumbers().size()) - 1, 6 * 860);
    const int r = Paint(log::kKeyRepaint, 500);
    EXPECT_GE(r, 498);
    EXPECT_LE(r, 502);
    // Records recorded now go to the block after the damaged one and are shown after it.
    AddFixed(3);
    EXPECT_GE(Paint(log::kKeyEnd), 998);
    EXPECT_EQ(CursorNr() + static_cast<std::int32_t>(ShownNumbers().size()) - 1, 6 * 860 + 3);
    // The damaged blocks the view met, told once; the one stopped in was the open's to tell.
    EXPECT_EQ(services.prompt.shown.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Filters, StepEquivalence,
                         ::testing::Values(FilterCase{"AllShown", AllShown}, FilterCase{"FixedFramesHidden", FixedFramesHidden},
                                           FilterCase{"RareChannel", RareChannel}, FilterCase{"ErrorsOnly", ErrorsOnly}),
                         [](const ::testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- a large log opened from its header

// A closed log of 400 full blocks of fixed frames (344,000 records numbered from 1, in a ring of
// 500), whose records at (block, record) in `rare` are of channel code 3.
constexpr int kLargeBlocks = 400;
constexpr int kPerBlock = 860;
const std::vector<std::pair<int, int>> kRare = {{3, 7}, {150, 5}, {151, 800}, {260, 0}, {260, 1}, {260, 859}, {399, 10}};
std::vector<std::uint8_t> LargeLog() {
    auto img = FixedFrameLog(500, kLargeBlocks, 1);
    for (const auto& [b, r] : kRare) img[lay::Rec(static_cast<std::size_t>(b), static_cast<std::size_t>(r) * 38) + lay::kEk] = 3;
    return img;
}
constexpr const char* kLargeLog = "/home/user/large.lg1";
// Records are numbered from 1, oldest in block 0: the walk's index of a position.
int IndexOf(const log::RecordPos& p) { return p.block * kPerBlock + p.rec; }
log::RecordPos PosOf(int i) { return {i / kPerBlock, i % kPerBlock}; }

class LargeLogTest : public LogViewTest {
protected:
    void SetUp() override {
        LogViewTest::SetUp();
        files.Put(kLargeLog, LargeLog());
    }
    // The log opened afresh, as the window opens it: from its header, the view at its end.
    void OpenAfresh(void (*filter)()) {
        log::LogViewClose();
        log::LogOpen(kLargeLog, false);
        ASSERT_FALSE(log::LogIndexComplete(log::LogVar));
        filter();  // opening switches the filters off
        log::LogViewOpenEnd();
    }
    // The log opened afresh with a filter and the view put at the record from.
    void OpenAfreshAt(void (*filter)(), const log::RecordPos& from) {
        OpenAfresh(filter);
        log::LogViewSetCursor(from);
    }
    // The record walk with a filter, each block read once.
    Walk Reference(void (*filter)()) {
        OpenAfresh(filter);
        Walk w = Walk::Of();
        EXPECT_EQ(w.Size(), kLargeBlocks * kPerBlock);
        return w;
    }
};

// Steps and scroll positions from the middle of the log, with and without a filter, each from a
// log just opened from its header (the index knows only what the view reads), end where the walk
// over every record ends; a jump to the middle of the log reads few block headers.
TEST_F(LargeLogTest, StepsFromTheMiddleEndWhereTheRecordWalkEnds) {
    const FilterCase filters[] = {{"AllShown", AllShown}, {"RareChannel", RareChannel}};
    const std::int64_t steps[] = {1,     -1,     5,      -5,      50,     -50,     500,     -500,    4999,
                                  -4999, 5000,   -5000,  12345,   -12345, 100000,  -100000, 1000000, -1000000};
    std::mt19937 rng(20261214);
    for (const FilterCase& f : filters) {
        SCOPED_TRACE(f.name);
        const Walk w = Reference(f.apply);
        const int size = w.Size();
        std::uniform_int_distribution<int> middle(size / 4, 3 * size / 4);

        OpenAfresh(f.apply);
        if (f.apply == AllShown) {
            const int reads = files.reads;
            EXPECT_EQ(Paint(log::kKeyRepaint, 500), 500);
            EXPECT_EQ(IndexOf(log::LogViewCursor()), size / 2);
            EXPECT_LE(files.reads - reads, 100) << "header reads before the rest goes by numbers";
        }
        for (int q = 0; q < 2 * static_cast<int>(std::size(steps)); ++q) {
            if (q % 6 == 0) OpenAfresh(f.apply);
            const auto rare = kRare[static_cast<std::size_t>(q) % kRare.size()];
            const int i = q < 4 ? IndexOf({rare.first, rare.second}) : middle(rng);
            const std::int64_t n = steps[static_cast<std::size_t>(q) % std::size(steps)];
            log::LogViewSetCursor(PosOf(i));
            log::LogViewStep(n);
            EXPECT_EQ(IndexOf(log::LogViewCursor()), w.Step(i, n)) << "from " << i << " by " << n;
        }
        // Jumps to scroll positions: the step to that share of the log, then the first record
        // that passes from there (the end of the log when none does).
        for (const int pos : {1, 250, 500, 750, 999}) {
            OpenAfresh(f.apply);
            const int i = middle(rng);
            log::LogViewSetCursor(PosOf(i));
            Paint(log::kKeyRepaint, pos);
            int want = w.Step(i, std::int64_t{size} * pos / 1000 - i);
            while (want < size && !w.Passes(want)) ++want;
            if (want == size) want = size - 1;
            EXPECT_EQ(IndexOf(log::LogViewCursor()), want) << "position " << pos << " from " << i;
        }
    }
}

// After a change of the filter a search counts the blocks only as far as the passing record it
// finds; the counts it did not need stay to be completed.
TEST_F(LargeLogTest, FilteredSearchCountsOnlyAsFarAsTheRecordItFinds) {
    OpenAfresh(RareChannel);
    const std::int64_t all = log::LogViewCountPass(0);
    ASSERT_GE(all, kLargeBlocks);
    log::LogViewSetCursor({150, 5});
    ASSERT_TRUE(log::LogViewNextPass());
    EXPECT_EQ(log::LogViewCursor(), (log::RecordPos{151, 800}));
    ASSERT_TRUE(log::LogViewNextPass());
    EXPECT_EQ(log::LogViewCursor(), (log::RecordPos{260, 0}));
    EXPECT_LE(all - log::LogViewCountPass(0), 260 - 150 + 1);
    ASSERT_TRUE(log::LogViewPrevPass());
    EXPECT_EQ(log::LogViewCursor(), (log::RecordPos{151, 800}));
    EXPECT_LE(all - log::LogViewCountPass(0), 260 - 150 + 1) << "the way back is counted";
}

// What a paint needs before its first record is counted ahead in portions, moving and drawing
// nothing; the paint then shows its first record and fills its screen in portions; the screen it
// ends with is the one a paint counting at once draws.
TEST_F(LargeLogTest, PaintCountedAheadAndFilledInPortionsDrawsWhatAPaintAtOnceDraws) {
    struct KeyCase {
        const char* name;
        int key;
        log::RecordPos from;
    } cases[] = {{"lineDown", log::kKeyLineDown, {3, 7}},
                 {"pageUp", log::kKeyPageUp, {399, 10}},
                 {"home", log::kKeyHome, {399, 10}},
                 {"end", log::kKeyEnd, {3, 7}},
                 {"repaintOnARecordThatDoesNotPass", log::kKeyRepaint, {3, 8}}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAfreshAt(RareChannel, c.from);
        Paint(c.key);
        const auto direct = canvas.Screen();
        const log::RecordPos top = log::LogViewCursor();
        EXPECT_FALSE(log::LogViewPaintIncomplete());

        OpenAfreshAt(RareChannel, c.from);
        canvas.Reset();
        int portions = 0;
        while (log::LogViewPrepare(c.key, -1, 16) > 0) {
            ASSERT_LT(++portions, 100);
            EXPECT_EQ(log::LogViewCursor(), c.from);
        }
        EXPECT_TRUE(canvas.fills.empty()) << "nothing drawn ahead of the paint";
        const std::int64_t counted = log::LogViewCountPass(0);
        canvas.Reset();
        log::LogViewPaint(c.key, -1, 16);
        EXPECT_EQ(log::LogViewCursor(), top);
        EXPECT_LE(counted - log::LogViewCountPass(0), 16) << "the first record needed no further count";
        for (int more = 0; log::LogViewPaintIncomplete(); ++more) {
            ASSERT_LT(more, 100);
            canvas.Reset();
            log::LogViewPaint(log::kKeyRepaint, -1, 16);
            EXPECT_EQ(log::LogViewCursor(), top);
        }
        EXPECT_EQ(canvas.Screen(), direct);
    }
}

// A filtered step back whose new top record lies far from the passing record before it: the blocks
// counted before the top record is drawn are those the move itself passes over and at most two
// budgets (the last portion counted ahead and the paint's own), not those back to the record before
// it; the screen is completed afterwards into the one a paint counting at once draws.
TEST_F(LargeLogTest, StepBackCountsOutwardFromTheViewBeforeItDrawsTheTopRecord) {
    constexpr std::int64_t kBudget = 16;
    struct KeyCase {
        const char* name;
        int key;
        log::RecordPos from;
        log::RecordPos top;
        int spanned;  // blocks the move itself passes over
    } cases[] = {{"lineUp", log::kKeyLineUp, {151, 800}, {150, 5}, 2},             // the record before: {3, 7}
                 {"endWithTheFilterOn", log::kKeyEnd, {3, 7}, {399, 10}, 1},       // before: {260, 859}
                 {"pageUp", log::kKeyPageUp, {399, 10}, {150, 5}, 399 - 150 + 1}};  // before: {3, 7}
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAfreshAt(RareChannel, c.from);
        Paint(c.key);
        const auto direct = canvas.Screen();
        ASSERT_EQ(log::LogViewCursor(), c.top);

        OpenAfreshAt(RareChannel, c.from);
        const int reads = files.reads;
        for (int portions = 0; log::LogViewPrepare(c.key, -1, kBudget) > 0;) ASSERT_LT(++portions, 100);
        canvas.Reset();
        log::LogViewPaint(c.key, -1, kBudget);
        EXPECT_EQ(log::LogViewCursor(), c.top);
        EXPECT_LE(files.reads - reads, c.spanned + 2 * kBudget + 4) << "blocks read before the top record was drawn";
        EXPECT_TRUE(log::LogViewPaintIncomplete()) << "the record before the top one is still to be found";
        // Completed as the window completes it: counted ahead in portions, then drawn again.
        for (int more = 0; log::LogViewPaintIncomplete(); ++more) {
            ASSERT_LT(more, 100);
            for (int portions = 0; log::LogViewPrepare(log::kKeyRepaint, -1, kBudget) > 0;) ASSERT_LT(++portions, 100);
            canvas.Reset();
            log::LogViewPaint(log::kKeyRepaint, -1, kBudget);
            EXPECT_EQ(log::LogViewCursor(), c.top);
        }
        EXPECT_EQ(canvas.Screen(), direct);
    }
}

// The filter's verdict on a record tested as it lies in its block is the one on the record read
// alone, also for a filter that reads a frame octet beyond short frames.
TEST_F(LogViewTest, RecordTestedInItsBlockPassesAsTheRecordReadAlone) {
    core::ParAlg.maxlog = 1;
    log::LogOpen(kDefaultLog, false);
    std::mt19937 rng(20261216);
    AddN(6000, [&](int) { return RandomRecord(rng); });
    log::LogFlush();
    const auto recordAddressZero = [] {
        core::T_FltDef& f = core::ParAlg.fltAnz;
        f.ein = 1;
        f.anz = 2;
        f.z[1] = core::T_FltZeile{11, 1, 0, 0, 0};  // record address 0
        f.ab9 = 1;
    };
    const std::function<void()> filters[] = {[] {}, RareChannel, ErrorsOnly, FixedFramesHidden, recordAddressZero};
    log::LogReader reader(log::LogVar, 2);
    log::LogStatus s = reader.Open();
    for (const auto& apply : filters) {
        core::ParAlg.fltAnz = core::T_FltDef{};
        core::Setup.showLinkLayer = 1;
        apply();
        int passing = 0;
        for (std::int32_t n = 0; n < log::LogVar.st.blanz; ++n) {
            const auto b = reader.Block(n, s);
            for (int k = 0; k < b->Count(); ++k) {
                core::T_Telegramm te;
                b->Record(k, te);
                const bool alone = interpret::FltPass(core::ParAlg.fltAnz, te);
                ASSERT_EQ(log::LogRecPass(*b, k), alone) << "block " << n << " record " << k;
                passing += alone ? 1 : 0;
            }
        }
        EXPECT_GT(passing, 0);
    }
}

TEST_F(LogViewTest, BlocksWithoutPassingRecordsArePassedOverUnreadOnceCounted) {
    core::ParAlg.maxlog = 1;
    log::LogOpen(kDefaultLog, false);
    // Fixed frames of channel code 1, four of code 3 in blocks 0, 10, 20 and 30.
    const std::vector<int> rare = {5, 10 * 860 + 5, 20 * 860 + 5, 30 * 860 + 5};
    AddN(31 * 860, [&](int k) { return Fixed(std::find(rare.begin(), rare.end(), k) != rare.end() ? 3 : 1); });
    log::LogFlush();
    RareChannel();
    log::LogViewOpenEnd();
    const Walk w = Walk::Of();
    const auto firstPassing = w.pos[static_cast<std::size_t>(rare[0])];
    log::LogViewSetCursor(firstPassing);
    while (log::LogViewNextPass()) {
    }
    // Counted now: from the first passing record to the second, ten blocks on.
    log::LogViewSetCursor(firstPassing);
    const int reads = files.reads;
    ASSERT_TRUE(log::LogViewNextPass());
    EXPECT_EQ(log::LogViewCursor(), w.pos[static_cast<std::size_t>(rare[1])]);
    EXPECT_LE(files.reads - reads, 2) << "the nine blocks between were not read";
    // Another filter: the counts of the old one are not used.
    core::ParAlg.fltAnz.kanal = 1;
    log::LogViewSetCursor(w.pos[859]);  // the last record of block 0
    ASSERT_TRUE(log::LogViewNextPass());
    EXPECT_EQ(log::LogViewCursor(), w.pos[860]);
}

TEST_F(LogViewTest, CountingInStepsLeavesNothingForTheNextStepToCount) {
    core::ParAlg.maxlog = 1;
    log::LogOpen(kDefaultLog, false);
    AddN(12 * 860, [](int) { return Fixed(1); });
    log::LogFlush();
    EXPECT_EQ(log::LogViewCountPass(5), 0) << "the handle is closed";
    RareChannel();  // passes nothing here
    log::LogViewOpenEnd();
    const log::T_LogSt& st = log::LogVar.st;
    const std::int64_t blocks = (st.blakt - st.blalt + st.blanz) % st.blanz + 1;
    ASSERT_GE(blocks, 12);
    EXPECT_EQ(log::LogViewCountPass(0), blocks);
    std::int64_t left = blocks;
    while (left > 0) {
        const std::int64_t next = log::LogViewCountPass(5);
        EXPECT_EQ(next, std::max<std::int64_t>(left - 5, 0));
        left = next;
    }
    EXPECT_EQ(log::LogViewCountPass(0), 0);
    // Every count known: a walk over the whole log without a passing record reads no block to count.
    log::LogViewSetBlk(st.blalt, false);
    const int reads = files.reads;
    EXPECT_FALSE(log::LogViewStep(1) && log::LogViewPass());
    EXPECT_LE(files.reads - reads, 2);
    // Another filter: everything is to be counted again.
    core::ParAlg.fltAnz.kanal = 1;
    EXPECT_EQ(log::LogViewCountPass(0), blocks);
}

}  // namespace
}  // namespace z102::testing
