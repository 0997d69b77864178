// The main window's telegram area end to end, read from the lines it draws: the log view paging a
// long telegram by its objects (a telegram of 30 integrated totals received on a port and recorded
// in the log file, the program offline in a window of 838 x 420, Ctrl+Home and Down pressed on the
// area: the last page ends with object 30 and shows no further object), and the online view of a
// program started with /T2 (each timing line stands below the record it timed).

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/IntegratedTotals.h"
#include "log/LogView.h"
#include "log/OnlineView.h"
#include "tests/fakes/FakeCanvas.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

// Draws on the telegram area's own surface and keeps, in a recording canvas of the same line
// height, what a viewer sees.
class SeenCanvas final : public platform::Canvas {
public:
    explicit SeenCanvas(platform::Canvas& real) : real_(real) { seen.lineHeight = real.TextHeight("ABCQgj01234567890"); }
    void SetFontColor(std::uint32_t c) override { real_.SetFontColor(c); }
    void SetBrushColor(std::uint32_t c) override { real_.SetBrushColor(c); }
    int FontSize() const override { return real_.FontSize(); }
    void SetFont(int size, bool bold) override { real_.SetFont(size, bold); }
    int TextHeight(std::string_view t) override { return real_.TextHeight(t); }
    int TextWidth(std::string_view t) override { return real_.TextWidth(t); }
    void TextOut(int x, int y, std::string_view t) override {
        real_.TextOut(x, y, t);
        seen.TextOut(x, y, t);
    }
    void FillRect(const platform::Rect& r) override {
        real_.FillRect(r);
        seen.FillRect(r);
    }
    void CopyRect(const platform::Rect& dest, const platform::Rect& src) override {
        real_.CopyRect(dest, src);
        seen.CopyRect(dest, src);
    }

    fakes::FakeCanvas seen;

private:
    platform::Canvas& real_;
};

// Type 2 with 30 objects (address, four value octets, quality, signature) and the common time
// tag a behind them, whose five octets would make one more object's room.
Bytes ThirtyTotals() {
    Bytes data{0x08, 0x01, 0x02, 30, 0x05, 0x01, 0x00, 0x0B};
    for (int k = 1; k <= 30; ++k) {
        const Bytes object{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k), 0, 0, 0, 0, 0};
        data.insert(data.end(), object.begin(), object.end());
    }
    const Bytes tag{0x1E, 0x0A, 0x0F, 0x06, 0x18};
    data.insert(data.end(), tag.begin(), tag.end());
    core::T_Telegramm te{};
    const Bytes frame = Variable(data);
    std::copy(frame.begin(), frame.end(), te.b);
    te.lg = static_cast<std::int16_t>(frame.size());
    te.typ = 2;
    te.struk = 30;
    core::TeleSigSet(te);
    return Variable(Bytes(te.b + 4, te.b + frame.size() - 2));
}

class MainWindowDrawnLines : public MainWindowTest {
protected:
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&main->Area(), &press);
        DrawnAll();
    }
    void DrawnAll() {
        for (int turns = 0; turns < 100000 && !main->Area().Idle(); ++turns)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(main->Area().Idle());
    }
    // Shows the window at 838 x 420 with all drawn, then has its area draw on a canvas that keeps
    // what it is shown as well (each test sets the area's own canvas back at its end).
    SeenCanvas& ShowOnSeenCanvas() {
        main->resize(838, 420);
        main->show();
        DrawnAll();
        seen_ = std::make_unique<SeenCanvas>(main->Area().Canvas());
        log::ScrSetSurface(seen_.get());
        main->Area().MetricsInit();
        return *seen_;
    }

    std::unique_ptr<SeenCanvas> seen_;
};

TEST_F(MainWindowDrawnLines, TheLastPageOfALongTelegramEndsWithItsLastObject) {
    Start();
    Ticks(7);
    ASSERT_TRUE(Port(2).IsOpen());
    ASSERT_TRUE(Port(2).Receive(ThirtyTotals()));
    Ticks(1);
    const auto records = LogRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().typ, 2);
    main->aGoOnlClick();  // offline: the log view
    ASSERT_EQ(core::Setup.startOnlineView, 0);
    SeenCanvas& canvas = ShowOnSeenCanvas();

    Key(Qt::Key_Home, Qt::ControlModifier);
    std::vector<std::vector<int>> pages{canvas.seen.ShownObjects(core::TxtHolen(405))};
    ASSERT_FALSE(pages.back().empty()) << "the telegram is at the top";
    ASSERT_EQ(pages.back().front(), 1);
    ASSERT_LT(pages.back().back(), 30) << "the telegram fills more than a screen";
    for (int press = 0; press < 30 && pages.back().back() < 30; ++press) {
        Key(Qt::Key_Down);
        pages.push_back(canvas.seen.ShownObjects(core::TxtHolen(405)));
        ASSERT_FALSE(pages.back().empty()) << "page " << pages.size();
    }
    for (const auto& page : pages) EXPECT_LE(page.back(), 30);
    EXPECT_EQ(pages.back().back(), 30) << "the last page ends with the last object";
    const std::string label = core::TxtHolen(405);
    for (const std::string& line : canvas.seen.Screen()) EXPECT_EQ(line.find(label + " 31"), std::string::npos) << line;

    log::ScrSetSurface(&main->Area().Canvas());
}

TEST_F(MainWindowDrawnLines, WithT2EachTimingLineStandsBelowTheRecordItTimed) {
    Start({"/T2"});
    ASSERT_TRUE(core::AllgVar.t2);
    SeenCanvas& canvas = ShowOnSeenCanvas();
    Ticks(7);
    ASSERT_TRUE(Port(2).IsOpen());
    ASSERT_EQ(core::Setup.startOnlineView, 1);
    // More records than a screen holds, one per tick, so that the area scrolls.
    for (int k = 0; k < 25; ++k) {
        ASSERT_TRUE(Port(2).Receive(Fixed(0x49, 1)));
        Ticks(1);
        std::vector<std::string> drawn;
        for (const auto& t : canvas.seen.texts)
            if (t.y >= log::ScrLayout.top) drawn.push_back(t.s);
        std::vector<std::string> seen;
        for (const auto& t : canvas.seen.ScreenTexts())
            if (t.y >= log::ScrLayout.top) seen.push_back(t.s);
        ASSERT_FALSE(seen.empty()) << "record " << k;
        EXPECT_EQ(seen.back().rfind("d max: ", 0), 0u) << "record " << k << ": " << seen.back();
        ASSERT_LE(seen.size(), drawn.size());
        EXPECT_EQ(seen, std::vector<std::string>(drawn.end() - static_cast<std::ptrdiff_t>(seen.size()), drawn.end()))
            << "the lines seen are the newest drawn, in their order (record " << k << ")";
    }
    log::ScrSetSurface(&main->Area().Canvas());
}

}  // namespace
}  // namespace z102::testing
