// The main window's remembered placement (top, left, height, width, state of the settings file)
// is brought onto the available screen and into sizes the window can take before it is used, and
// what is stored afterwards is that sane placement, not the damaged one.

#include <QGuiApplication>
#include <QScreen>
#include <climits>
#include <cstdint>
#include <fstream>

#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

struct Placement {
    const char* what;
    std::int32_t top, left, height, width, state;
};

// The stored placement as a rectangle, in 64 bits so that damaged values cannot overflow.
struct StoredRect {
    std::int64_t left, top, width, height;
};

StoredRect Stored() {
    return {core::Setup.winLeft, core::Setup.winTop, core::Setup.winWidth, core::Setup.winHeight};
}

// The placement the settings file holds.
StoredRect StoredInFile() {
    std::ifstream in(core::DateiName(core::kTxtSetupFile), std::ios::binary);
    std::int32_t v[4] = {};  // top, left, height, width
    in.seekg(0x3C);
    in.read(reinterpret_cast<char*>(v), sizeof v);
    return {v[1], v[0], v[3], v[2]};
}

bool Within(const StoredRect& r, const QRect& screen) {
    return r.width > 0 && r.height > 0 && r.left >= screen.left() && r.top >= screen.top() &&
           r.left + r.width <= static_cast<std::int64_t>(screen.left()) + screen.width() &&
           r.top + r.height <= static_cast<std::int64_t>(screen.top()) + screen.height();
}

class MainPlacementTest : public MainWindowTest {};

TEST_F(MainPlacementTest, DamagedPlacementsAreBroughtOntoTheScreenAndStoredSane) {
    const Placement table[] = {
        {"a width of one flipped byte", 100, 100, 500, 10945350, 1},
        {"a height of 100,000", 100, 100, 100000, 600, 1},
        {"far above and left of the screen", -5000, -3000, 400, 600, 1},
        {"far below and right of the screen", 9000, 5000, 400, 600, 1},
        {"partly off the right edge", 100, 700, 400, 600, 1},
        {"the largest and smallest numbers", INT_MIN, INT_MAX, INT_MAX, INT_MAX, 1},
        {"negative sizes", 10, 10, -400, -600, 1},
        {"zero sizes", 10, 10, 0, 0, 1},
        {"maximised, its normal placement damaged", INT_MAX, INT_MIN, 100000, 10945350, 3},
        {"a state of damaged bytes counts as normal", 100, 100, 100000, 10945350, 0x01000001},
    };
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect avail = screen->availableGeometry();
    ASSERT_GE(avail.width(), 500);
    ASSERT_GE(avail.height(), 304);
    for (const Placement& p : table) {
        SCOPED_TRACE(p.what);
        core::Setup.winTop = p.top;
        core::Setup.winLeft = p.left;
        core::Setup.winHeight = p.height;
        core::Setup.winWidth = p.width;
        core::Setup.winState = p.state;
        Start();
        const QRect g = main->geometry();
        EXPECT_TRUE(avail.contains(g)) << "placed at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        EXPECT_GE(g.width(), main->minimumWidth());
        EXPECT_GE(g.height(), main->minimumHeight());
        // What the settings now hold is the sane placement, even before the window closes, and the
        // settings file holds it at once.
        EXPECT_TRUE(Within(Stored(), avail)) << core::Setup.winLeft << "," << core::Setup.winTop << " " << core::Setup.winWidth
                                             << "x" << core::Setup.winHeight;
        EXPECT_EQ(core::Setup.winState, p.state == 3 ? 3 : 1);
        const StoredRect inFile = StoredInFile();
        EXPECT_TRUE(Within(inFile, avail)) << "the settings file holds " << inFile.left << "," << inFile.top << " " << inFile.width
                                           << "x" << inFile.height;
        if (!avail.contains(g)) {
            // Shown, a window of that size would take the whole test program down.
            main.reset();
            ports.clear();
            continue;
        }
        main->show();
        EXPECT_EQ(main->isMaximized(), p.state == 3);
        if (!main->isMaximized()) {
            EXPECT_TRUE(avail.contains(main->geometry()));
        }
        ASSERT_TRUE(main->FormCloseQuery(false));
        EXPECT_TRUE(Within(Stored(), avail)) << core::Setup.winLeft << "," << core::Setup.winTop << " " << core::Setup.winWidth
                                             << "x" << core::Setup.winHeight;
        EXPECT_EQ(core::Setup.winState, p.state == 3 ? 3 : 1);
        main.reset();
        ports.clear();
    }
}

TEST_F(MainPlacementTest, ASanePlacementIsKeptAsItIs) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect avail = screen->availableGeometry();
    const QRect want(avail.left() + 40, avail.top() + 30, 560, 340);
    core::Setup.winTop = want.top();
    core::Setup.winLeft = want.left();
    core::Setup.winHeight = want.height();
    core::Setup.winWidth = want.width();
    core::Setup.winState = 1;
    Start();
    EXPECT_EQ(main->geometry(), want);
    ASSERT_TRUE(main->FormCloseQuery(false));
    EXPECT_EQ(core::Setup.winTop, want.top());
    EXPECT_EQ(core::Setup.winLeft, want.left());
    EXPECT_EQ(core::Setup.winHeight, want.height());
    EXPECT_EQ(core::Setup.winWidth, want.width());
}

}  // namespace
}  // namespace z102::testing
