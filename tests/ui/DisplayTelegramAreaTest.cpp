// The telegram area: redraw requests (order, pause behind pending events, the scroll bar taking the
// position), scroll bar actions and their key codes, the view keys, the mouse wheel, and counting
// ahead of a filtered paint in steps from the event loop.

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>
#include <QWindow>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

#include "log/LogView.h"
#include "log/OnlineView.h"
#include "log/ScrRing.h"
#include "tests/log/ViewTestSupport.h"
#include "ui/display/TelegramArea.h"

namespace z102::testing {
namespace {

class DisplayArea : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        core::AllgVar.TxtList = EnglishTexts();
        core::Setup.displayFormat = 3;
        core::Setup.showTime = 1;
        core::Setup.showLinkLayer = 1;
        core::Setup.telFarb.gapPercent = 50;
        core::Setup.startOnline = 0;
        core::Setup.startOnlineView = 0;
        log::LogViewInstallHooks();
        log::ScrLayout = log::T_ScrLayout{};
        area = std::make_unique<ui::TelegramArea>();
        area->resize(640, 400);
        area->ShowOnlGrid(false);
        // The recording canvas stands in for the area's image, so that tests read what was drawn.
        log::ScrSetSurface(&canvas);
        area->MetricsInit();
    }
    void TearDown() override {
        log::LogViewClose();
        area.reset();
        log::ScrSetSurface(nullptr);
        LogFixture::TearDown();
    }

    // Runs the event loop until the area has drawn every request.
    void RunUntilIdle() {
        for (int turns = 0; !area->Idle() && turns < 100000; ++turns) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(area->Idle());
    }
    std::vector<long> ShownNumbers() const { return canvas.ShownNumbers(); }
    long Top() const {
        const auto v = ShownNumbers();
        return v.empty() ? -1 : v.front();
    }
    int BarValue() { return area->ScrollBar().value(); }
    void OpenFixed(int n) {
        log::LogOpen(kDefaultLog, false);
        AddFixed(n);
        log::LogViewOpenEnd();
    }

    fakes::FakeCanvas canvas;
    std::unique_ptr<ui::TelegramArea> area;
};

TEST_F(DisplayArea, RedrawRequestsPaintInOrderBehindPendingEventsAndMoveTheScrollBar) {
    OpenFixed(100);
    EXPECT_TRUE(area->Idle());
    area->WMLogUpdate(log::kKeyEnd);
    EXPECT_FALSE(area->Idle());
    std::size_t fillsSeenByPendingEvent = 99;
    QTimer::singleShot(0, [&] { fillsSeenByPendingEvent = canvas.fills.size(); });
    RunUntilIdle();
    EXPECT_EQ(fillsSeenByPendingEvent, 0u) << "pending events run before the drawing";
    ASSERT_EQ(canvas.fills.size(), 1u);
    const auto shown = ShownNumbers();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 100);
    EXPECT_GT(shown.front(), 1);
    EXPECT_EQ(BarValue(), 1000 * (shown.front() - 1) / 99);

    // Two requests: two drawings, the later one last; only the low 16 bits are the code.
    canvas.Reset();
    area->WMLogUpdate(log::kKeyHome);
    area->WMLogUpdate(0x10000 | log::kKeyEnd);
    RunUntilIdle();
    EXPECT_EQ(canvas.fills.size(), 2u);
    EXPECT_EQ(ShownNumbers().back(), 100);
    EXPECT_EQ(BarValue(), 1000 * (shown.front() - 1) / 99);
    canvas.Reset();
    area->WMLogUpdate(log::kKeyEnd);
    area->WMLogUpdate(log::kKeyHome);
    RunUntilIdle();
    EXPECT_EQ(canvas.fills.size(), 2u);
    EXPECT_EQ(Top(), 1);
    EXPECT_EQ(BarValue(), 0);
}

TEST_F(DisplayArea, InTheOnlineViewARequestAsksTheRingForARedrawAndLeavesTheBar) {
    OpenFixed(100);
    core::Setup.startOnlineView = 1;
    area->ShowOnlGrid(true);
    area->ScrollBar().setValue(300);
    area->WMLogUpdate(log::kKeyEnd);
    RunUntilIdle();
    EXPECT_TRUE(log::ScrRing.redraw);
    EXPECT_TRUE(canvas.fills.empty());
    EXPECT_EQ(BarValue(), 300);
    EXPECT_FALSE(area->Grid().isHidden());
    EXPECT_TRUE(area->ScrollBar().isHidden());
}

TEST(DisplayScrollKeys, ActionsAndModifiersToKeyCodes) {
    using A = QAbstractSlider;
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
    struct Case {
        int action;
        Qt::KeyboardModifiers mods;
        int key;
    };
    const Case cases[] = {
        {A::SliderSingleStepSub, none, 38},   {A::SliderSingleStepSub, both, 38},   {A::SliderSingleStepAdd, none, 40},
        {A::SliderSingleStepAdd, ctrl, 40},   {A::SliderPageStepSub, none, 33},     {A::SliderPageStepSub, both, 1057},
        {A::SliderPageStepSub, shift, 1569},  {A::SliderPageStepSub, ctrl, 545},    {A::SliderPageStepAdd, none, 34},
        {A::SliderPageStepAdd, both, 1058},   {A::SliderPageStepAdd, shift, 1570},  {A::SliderPageStepAdd, ctrl, 546},
        {A::SliderMove, none, 0},             {A::SliderMove, ctrl, 0},             {A::SliderToMinimum, none, 36},
        {A::SliderToMaximum, shift, 35},      {A::SliderNoAction, none, -1},
        {A::SliderPageStepAdd, Qt::AltModifier, 34},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::ScrollKeyCode(c.action, c.mods), c.key) << c.action << " " << c.mods.toInt();
}

TEST_F(DisplayArea, ScrollActionsMoveTheLogViewAndReturnItsPosition) {
    OpenFixed(3001);
    using A = QAbstractSlider;
    EXPECT_EQ(area->ScrollAction(A::SliderToMinimum, {}, 0), 0);
    EXPECT_EQ(Top(), 1);
    // Page Down with Ctrl: 500 records on.
    EXPECT_EQ(area->ScrollAction(A::SliderPageStepAdd, Qt::ControlModifier, 0), 1000 * 500 / 3000);
    EXPECT_EQ(Top(), 501);
    EXPECT_EQ(area->ScrollAction(A::SliderPageStepSub, Qt::ShiftModifier, 166), 1000 * 450 / 3000);
    EXPECT_EQ(Top(), 451);
    // Thumb tracking: the position decides.
    EXPECT_EQ(area->ScrollAction(A::SliderMove, {}, 500), 500);
    EXPECT_EQ(Top(), 1501);
    // Thumb position and end of scroll draw nothing.
    canvas.Reset();
    EXPECT_EQ(area->ScrollAction(A::SliderNoAction, {}, 123), 123);
    EXPECT_TRUE(canvas.fills.empty());
    // Through the scroll bar itself: one line down, and the bar holds the view's position.
    area->ScrollBar().setValue(500);
    area->ScrollBar().triggerAction(A::SliderSingleStepAdd);
    EXPECT_EQ(Top(), 1502);
    EXPECT_EQ(BarValue(), 1000 * 1501 / 3000);
    EXPECT_TRUE(area->Idle());
}

TEST_F(DisplayArea, ViewKeysOnlyWithTheOption) {
    struct Case {
        bool option;
        bool onlineView;
        int key;
        bool taken;
        int toLog;
        int toOnline;
    };
    const Case cases[] = {
        {true, true, Qt::Key_Up, true, 1, 0},       {true, true, Qt::Key_Down, true, 1, 0},
        {true, true, Qt::Key_Escape, true, 1, 0},   {true, true, Qt::Key_PageDown, false, 0, 0},
        {true, false, Qt::Key_Escape, true, 0, 1},  {true, false, Qt::Key_Up, false, 0, 0},
        {false, true, Qt::Key_Up, false, 0, 0},     {false, false, Qt::Key_Escape, false, 0, 0},
    };
    for (const Case& c : cases) {
        int toLog = 0;
        int toOnline = 0;
        area->onShowLogView = [&] { ++toLog; };
        area->onShowOnlView = [&] { ++toOnline; };
        core::Setup.options[core::kOptF9View] = c.option ? 1 : 0;
        core::Setup.startOnlineView = c.onlineView ? 1 : 0;
        SCOPED_TRACE(::testing::Message() << c.option << c.onlineView << " key " << c.key);
        EXPECT_EQ(area->TelKeyDown(c.key), c.taken);
        EXPECT_EQ(toLog, c.toLog);
        EXPECT_EQ(toOnline, c.toOnline);
    }
    area->onShowLogView = nullptr;
    area->onShowOnlView = nullptr;
}

TEST_F(DisplayArea, TheWheelMovesTheLogViewByLinesAndDoesNothingInTheOnlineView) {
    OpenFixed(3001);
    EXPECT_EQ(area->ScrollAction(QAbstractSlider::SliderMove, {}, 500), 500);
    area->ScrollBar().setValue(500);
    area->WheelScroll(true);
    EXPECT_EQ(Top(), 1502);
    EXPECT_EQ(BarValue(), 1000 * 1501 / 3000);
    area->WheelScroll(false);
    EXPECT_EQ(Top(), 1501);

    core::Setup.startOnlineView = 1;
    area->ShowOnlGrid(true);
    canvas.Reset();
    log::ScrRing.redraw = false;
    area->WheelScroll(true);
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    e.setAccepted(false);
    QCoreApplication::sendEvent(area.get(), &e);
    EXPECT_TRUE(e.isAccepted());
    EXPECT_TRUE(canvas.texts.empty());
    EXPECT_TRUE(canvas.fills.empty());
    EXPECT_FALSE(log::ScrRing.redraw);
    EXPECT_TRUE(area->Idle());
}

TEST_F(DisplayArea, KeysOfTheScrollBarGoThroughTheViewKeysFirst) {
    OpenFixed(3001);
    core::Setup.options[core::kOptF9View] = 1;
    int toOnline = 0;
    area->onShowOnlView = [&] { ++toOnline; };
    EXPECT_EQ(area->ScrollAction(QAbstractSlider::SliderMove, {}, 500), 500);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&area->ScrollBar(), &down);
    EXPECT_EQ(Top(), 1502) << "an other key is the scroll bar's own: one line down";
    EXPECT_EQ(toOnline, 0);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&area->ScrollBar(), &esc);
    EXPECT_EQ(toOnline, 1);
    // A key that reaches the area itself in the log view goes on to the scroll bar.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(area.get(), &up);
    EXPECT_EQ(Top(), 1501);
    area->onShowOnlView = nullptr;
}

// Keys in the log view as the window system delivers them (the keyboard's modifiers go with them),
// with the focus on the area or on its scroll bar: the scroll bar's keys move the view by the key
// codes of their modifiers; every other key ends there, also when the area hands it on.
TEST_F(DisplayArea, EveryKeyInTheLogViewMovesTheViewOrEndsAtTheScrollBar) {
    OpenFixed(3001);
    area->show();
    area->activateWindow();
    RunUntilIdle();
    QWindow* window = area->windowHandle();
    ASSERT_NE(window, nullptr);
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        long move;  // records the top of the screen moves
    };
    const Case cases[] = {
        {Qt::Key_A, none, 0},           {Qt::Key_A, shift, 0},            {Qt::Key_F5, Qt::AltModifier, 0},
        {Qt::Key_Return, none, 0},      {Qt::Key_Space, ctrl, 0},         {Qt::Key_Escape, none, 0},
        {Qt::Key_Down, none, 1},        {Qt::Key_Up, ctrl, -1},           {Qt::Key_PageDown, none, 5},
        {Qt::Key_PageUp, ctrl, -500},   {Qt::Key_PageDown, shift, 50},    {Qt::Key_PageUp, shift | ctrl, -1500},
        {Qt::Key_PageDown, shift, 50},
    };
    for (const bool toArea : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (toArea ? "area" : "scroll bar") << " key " << c.key << " mods "
                                              << c.mods.toInt());
            EXPECT_EQ(area->ScrollAction(QAbstractSlider::SliderMove, {}, 500), 500);
            ASSERT_EQ(Top(), 1501);
            if (toArea) area->setFocus();
            else area->ScrollBar().setFocus();
            QTest::keyClick(window, static_cast<Qt::Key>(c.key), c.mods);
            RunUntilIdle();
            EXPECT_EQ(Top(), 1501 + c.move);
        }
    }
    area->hide();
}

TEST_F(DisplayArea, TheAreaShowsItsImageAndAPaintEventIsNoRedrawRequest) {
    OpenFixed(20);
    area = std::make_unique<ui::TelegramArea>();  // drawing on its own image
    area->resize(640, 400);
    area->ShowOnlGrid(false);
    area->show();
    RunUntilIdle();  // the resize on showing asks for one redraw
    const QImage& img = area->Canvas().Image();
    ASSERT_EQ(img.size(), area->size());
    const QColor heading = area->Canvas().ToColor(core::FarbTabAt(core::Setup.telFarb.fi[4].hg, 15));
    EXPECT_EQ(img.pixelColor(5, area->height() - 5), heading);
    const QImage before = img.copy();
    for (int i = 0; i < 3; ++i) {
        area->repaint();
        QCoreApplication::processEvents();
        EXPECT_TRUE(area->Idle());
    }
    EXPECT_EQ(area->Canvas().Image(), before);
    EXPECT_EQ(area->grab().toImage().convertToFormat(QImage::Format_RGB32).pixelColor(5, area->height() - 5), heading);
    area->hide();
}

// The online view scrolls up by what the next record needs; the upper edge of the area must then
// never fall inside a line, or the lower half of that line would stand right under the header.
// Records of one, two and more lines and a gap that is no whole line find every offset.
TEST_F(DisplayArea, OnlineViewScrollingNeverCutsALineUnderTheHeader) {
    log::LogOpen(kDefaultLog, false);
    core::Setup.startOnlineView = 1;
    core::Setup.telFarb.gapPercent = 35;
    area->ShowOnlGrid(true);
    area->MetricsInit();
    log::ScrRing.redraw = true;
    log::ScrUpdate();
    const auto& L = log::ScrLayout;
    ASSERT_EQ(L.gap, 7);
    const int lineh = canvas.lineHeight;
    const core::T_Telegramm kinds[] = {Fixed(), Totals(1), Frame(12, core::kTaText, 1, 52), Totals(3), Frame(40, core::kTaNoFrame, 2, 5)};
    int scrolls = 0;
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        const auto before = canvas.ScreenTexts();
        const std::size_t copies = canvas.copies.size();
        AddN(1, [&](int) { return kinds[k % 5]; });
        log::ScrUpdate();
        for (std::size_t c = copies; c < canvas.copies.size(); ++c) {
            ++scrolls;
            const int edge = canvas.copies[c].src.top;
            for (const auto& t : before)
                EXPECT_FALSE(t.y < edge && edge < t.y + lineh) << "the line at " << t.y << " is cut at " << edge << ": " << t.s;
        }
        // Below the header only whole lines, the newest record complete at the bottom.
        for (const auto& t : canvas.ScreenTexts()) {
            if (t.y > L.top - lineh) {
                EXPECT_GE(t.y, L.top) << t.s;
            }
        }
        EXPECT_LE(L.y, L.bottom);
    }
    EXPECT_GT(scrolls, 30);
}

// A log of 300 full blocks of fixed frames of channel 1, with one record of channel code 3 in
// block 150 and one in block 299; the display filter passes channel code 3 only.
class DisplayAreaCounting : public DisplayArea {
protected:
    void OpenBigFilteredLog() {
        std::vector<std::uint8_t> img = FixedFrameLog(300, 300, 1);
        img[lay::Rec(150, 5 * 38) + lay::kEk] = 3;
        img[lay::Rec(299, 10 * 38) + lay::kEk] = 3;
        files.Put(kDefaultLog, std::move(img));
        log::LogOpen(kDefaultLog, false);
        core::ParAlg.fltAnz.ein = 1;
        core::ParAlg.fltAnz.kanal = 4;  // channel code 3
        log::LogViewOpenEnd();
    }
    // Runs the event loop until idle, noting whether other events ran meanwhile with the progress shown.
    void RunWatching() {
        auto* progress = area->findChild<QProgressBar*>();
        ASSERT_NE(progress, nullptr);
        ticksWithProgress = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!progress->isHidden()) ++ticksWithProgress;
        });
        ticker.start(0);
        RunUntilIdle();
        ticker.stop();
        EXPECT_TRUE(progress->isHidden());
    }
    int ticksWithProgress = 0;
};

TEST_F(DisplayAreaCounting, CountsInStepsFromTheEventLoopAndDrawsWhatADirectPaintDraws) {
    OpenBigFilteredLog();
    ASSERT_GT(log::LogViewCountPass(0), 256) << "more blocks than two steps count";
    area->WMLogUpdate(log::kKeyHome);
    RunWatching();
    EXPECT_GE(ticksWithProgress, 2) << "the event loop ran while counting, with the progress shown";
    EXPECT_EQ(log::LogViewCountPass(0), 0);
    const auto stepped = canvas.Screen();
    const int steppedPos = BarValue();
    ASSERT_EQ(ShownNumbers().size(), 2u);
    EXPECT_EQ(ShownNumbers()[0], 150 * 860 + 6);
    canvas.Reset();
    EXPECT_EQ(log::LogViewPaint(log::kKeyHome, -1), steppedPos);
    EXPECT_EQ(canvas.Screen(), stepped);

    // A scroll action after the filter changed: drawn after counting, not inside the event.
    core::ParAlg.fltAnz.kanal = 4 | 8;  // still channel code 3 only in this log
    ASSERT_GT(log::LogViewCountPass(0), 0);
    canvas.Reset();
    EXPECT_EQ(area->ScrollAction(QAbstractSlider::SliderToMaximum, {}, steppedPos), steppedPos);
    EXPECT_FALSE(area->Idle());
    EXPECT_TRUE(canvas.fills.empty());
    RunWatching();
    const auto end = canvas.Screen();
    const int endPos = BarValue();
    EXPECT_EQ(ShownNumbers().back(), 299 * 860 + 11);
    canvas.Reset();
    EXPECT_EQ(log::LogViewPaint(log::kKeyRepaint, -1), endPos);
    EXPECT_EQ(canvas.Screen(), end);
}

// The passing record after the first lies beyond what one step counts: the first is shown at
// once and the screen filled in further steps; a key pressed meanwhile is drawn at once, and the
// counts no paint needed are completed before the area is idle.
TEST_F(DisplayAreaCounting, AScreenWhoseFurtherRecordsAreFarShowsItsFirstAtOnceAndIsFilledInSteps) {
    OpenBigFilteredLog();
    area->WMLogUpdate(log::kKeyHome);
    for (int turns = 0; turns < 100000 && ShownNumbers().empty(); ++turns) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(ShownNumbers(), (std::vector<long>{150 * 860 + 6}));
    EXPECT_TRUE(log::LogViewPaintIncomplete());
    EXPECT_FALSE(area->Idle());
    RunWatching();
    EXPECT_EQ(ShownNumbers(), (std::vector<long>{150 * 860 + 6, 299 * 860 + 11}));
    EXPECT_EQ(log::LogViewCountPass(0), 0);

    core::ParAlg.fltAnz.kanal = 4 | 8;  // another filter: every count is taken again
    area->WMLogUpdate(log::kKeyHome);
    for (int turns = 0; turns < 100000 && !log::LogViewPaintIncomplete(); ++turns) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(ShownNumbers(), (std::vector<long>{150 * 860 + 6}));
    area->ScrollAction(QAbstractSlider::SliderSingleStepAdd, {}, BarValue());
    RunWatching();
    EXPECT_EQ(ShownNumbers(), (std::vector<long>{299 * 860 + 11}));
    EXPECT_EQ(log::LogViewCountPass(0), 0);
}

}  // namespace
}  // namespace z102::testing
