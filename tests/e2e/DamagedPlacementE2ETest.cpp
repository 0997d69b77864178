// The real program on a virtual display, started with a settings file whose main-window placement
// is damaged (a width or height far beyond any screen): the window appears within the screen,
// SIGTERM ends the program in order, and the settings file then holds a placement on the screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

// The placement is five 32-bit values stored back to back from this offset: top at 0x3C, left at
// 0x40, height at 0x44, width at 0x48 and state at 0x4C.
constexpr std::size_t kPlacement = 0x3C;  // top, left, height, width, state
// Must match the screen that VirtualDisplay gives Xvfb (1024x768x24), since the bounds checks
// below compare against these two values.
constexpr int kScreenWidth = 1024;          // the virtual display's size
constexpr int kScreenHeight = 768;

// Writes v in the machine's byte order over four octets of b at off; b must already be at least
// off + 4 long, as the 4360-octet settings copy is.
void PutDword(std::string& b, std::size_t off, std::int32_t v) { std::memcpy(b.data() + off, &v, sizeof v); }

// The values of `xdotool getwindowgeometry --shell` (X, Y, WIDTH, HEIGHT ...).
std::map<std::string, long long> ShellValues(const std::string& out) {
    // Each line of the form KEY=value becomes an entry and lines without '=' are skipped; a value
    // atoll cannot read becomes 0. For example, "WIDTH=838" gives v["WIDTH"] == 838.
    std::map<std::string, long long> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) v[line.substr(0, eq)] = std::atoll(line.c_str() + eq + 1);
    }
    return v;
}

class DamagedPlacement : public DisplayProgram {};

TEST_F(DamagedPlacement, TheWindowAppearsOnTheScreenAndASanePlacementIsStored) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path& xdotool = xdotool_;
    InstallTexts();
    // A first run writes a settings file of the program's own.
    {
        // Ended once it holds its slot, so the settings file it leaves was written by the program
        // itself, and the cases below damage only its placement.
        auto first = Start("first");
        ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 1); }));
        first->term();
        ASSERT_EQ(first->wait(), 0) << ReadAll(StderrFile("first"));
    }
    const std::string written = ReadAll(SettingsFile(""));
    ASSERT_EQ(written.size(), 4360u);

    struct Case {
        const char* what;
        std::int32_t top, left, height, width;
    };
    const Case table[] = {
        {"a width of one flipped byte", 100, 100, 500, 10945350},
        {"a height of 100,000", 100, 100, 100000, 838},
        {"far off the screen, negative", -70000, -90000, 500, 838},
    };
    const std::vector<std::string> env = DisplayEnv(display_->name());
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Each case starts from the untouched first-run file, so no damage carries over from an
        // earlier case.
        std::string settings = written;
        PutDword(settings, kPlacement + 0, c.top);
        PutDword(settings, kPlacement + 4, c.left);
        PutDword(settings, kPlacement + 8, c.height);
        PutDword(settings, kPlacement + 12, c.width);
        PutDword(settings, kPlacement + 16, 1);
        std::ofstream(SettingsFile(""), std::ios::binary | std::ios::trunc) << settings;

        // Started with DisplayEnv rather than env_, so it runs on the virtual display with
        // QT_QPA_PLATFORM=xcb instead of the offscreen platform.
        Instance p(root_ / "prog" / "zedra102", env, StderrFile("a"));
        ASSERT_TRUE(p.started());
        const std::string window = WaitWindow(env, {"search", "--onlyvisible", "--classname", "zedra102"}, p);
        ASSERT_FALSE(window.empty()) << "no window appeared; the program " << (p.running() ? "runs" : "ended") << "\n"
                                     << ReadAll(StderrFile("a"));
        std::string geometry;
        ASSERT_EQ(xdisplay::RunTool(xdotool, {"getwindowgeometry", "--shell", window}, env, &geometry), 0);
        // A key missing from the tool's output reads as 0 through operator[], so a missing X or
        // WIDTH is not caught by the lookup itself.
        auto g = ShellValues(geometry);
        // The whole window must lie on the 1024x768 screen: for the case with a width of 10945350,
        // X + WIDTH must still come to 1024 or less.
        EXPECT_GE(g["X"], 0) << geometry;
        EXPECT_GE(g["Y"], 0) << geometry;
        EXPECT_LE(g["X"] + g["WIDTH"], kScreenWidth) << geometry;
        EXPECT_LE(g["Y"] + g["HEIGHT"], kScreenHeight) << geometry;

        p.term();
        const auto code = p.wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("a"));
        const std::string stored = ReadAll(SettingsFile(""));
        ASSERT_EQ(stored.size(), 4360u);
        const auto top = static_cast<std::int32_t>(Dword(stored, kPlacement + 0));
        const auto left = static_cast<std::int32_t>(Dword(stored, kPlacement + 4));
        const auto height = static_cast<std::int32_t>(Dword(stored, kPlacement + 8));
        const auto width = static_cast<std::int32_t>(Dword(stored, kPlacement + 12));
        EXPECT_EQ(Dword(stored, kPlacement + 16), 1u);
        // Checked after SIGTERM, once the program has rewritten the settings: the stored rectangle
        // must have positive size and, through left + width and top + height, stay within the
        // screen too.
        EXPECT_TRUE(top >= 0 && left >= 0 && width > 0 && height > 0 && left + width <= kScreenWidth && top + height <= kScreenHeight)
            << "stored " << left << "," << top << " " << width << "x" << height;
    }
}

}  // namespace
