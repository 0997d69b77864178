// Runs the real program with isolated folders and checks what it leaves behind, decoding the
// files here without the program's own readers.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

class ProgramStart : public IsolatedProgram {
protected:
    bool WaitForSlot(int n) {
        return WaitUntil([&] { return SlotHeld(root_ / "run", n); });
    }
};

TEST_F(ProgramStart, MissingTextFileEndsWithCode99AndTheLoaderMessage) {
    auto p = Start("a");
    ASSERT_TRUE(p->started());
    EXPECT_EQ(p->wait(), 99);
    const std::string err = ReadAll(root_ / "stderr-a");
    EXPECT_NE(err.find("Program text file missing/wrong"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(root_ / "data"));
}

TEST_F(ProgramStart, DamagedTextFileNamesItsLine) {
    InstallTexts();
    std::string t = ReadAll(root_ / "prog" / "Z102Text.ger");
    // Renumber text 500 as 502: the numbers jump there.
    const auto pos = t.find("\n 500  ");
    ASSERT_NE(pos, std::string::npos);
    t.replace(pos + 1, 4, " 502");
    std::ofstream(root_ / "prog" / "Z102Text.ger", std::ios::binary) << t;
    auto p = Start("a");
    EXPECT_EQ(p->wait(), 99);
    const std::string err = ReadAll(root_ / "stderr-a");
    EXPECT_NE(err.find("Line number jumps, line:"), std::string::npos) << err;
    EXPECT_NE(err.find(" 502  "), std::string::npos) << err;
}

TEST_F(ProgramStart, NormalRunWritesTheSettingsFileAndRemembersTheDataFolder) {
    InstallTexts();
    auto p = Start("a");
    // Terminated as soon as it holds its slot, possibly before its window exists: the end
    // still runs in order.
    ASSERT_TRUE(WaitForSlot(1));
    p->term();
    ASSERT_EQ(p->wait(), 0) << ReadAll(root_ / "stderr-a");
    const std::string s = ReadAll(SettingsFile(""));
    ASSERT_EQ(s.size(), 4360u);
    EXPECT_EQ(Dword(s, 0), 0x5A000201u);
    EXPECT_EQ(Dword(s, 4), 4360u);
    EXPECT_EQ(Dword(s, 8), 16u);
    EXPECT_EQ(Dword(s, 0x18), 1u) << "English system, no settings before";
    EXPECT_EQ(Dword(s, 0x50), 9u);
    EXPECT_EQ(Dword(s, 0x54), 1u);
    EXPECT_EQ(Dword(s, 0x5C), 50u);
    const unsigned char pairs[] = {2, 15, 1, 15, 4, 15, 7, 15, 16, 15, 3, 15};
    EXPECT_EQ(std::memcmp(s.data() + 0x60, pairs, sizeof pairs), 0);
    EXPECT_EQ(s[0xD0], '\0');
    const std::string conf = ReadAll(root_ / "config" / "Morvel" / "DemoZedra102.conf");
    EXPECT_NE(conf.find("DataDirectory=" + DataFolder().string() + "/"), std::string::npos) << conf;
}

TEST_F(ProgramStart, SecondInstanceUsesItsSuffixAndAThirdEndsAtOnce) {
    InstallTexts();
    auto a = Start("a");
    ASSERT_TRUE(WaitForSlot(1));
    auto b = Start("b");
    ASSERT_TRUE(WaitForSlot(2));
    auto c = Start("c");
    EXPECT_EQ(c->wait(), 0);
    EXPECT_FALSE(fs::exists(SettingsFile(""))) << "the third instance wrote settings";
    // It says why, in the user's language.
    ASSERT_FALSE(EnglishText(1530).empty());
    EXPECT_NE(ReadAll(StderrFile("c")).find(EnglishText(1530)), std::string::npos) << ReadAll(StderrFile("c"));
    b->term();
    ASSERT_EQ(b->wait(), 0);
    EXPECT_EQ(fs::file_size(SettingsFile("2")), 4360u);
    EXPECT_FALSE(fs::exists(SettingsFile("")));
    a->term();
    ASSERT_EQ(a->wait(), 0);
    EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u);
}

// SIGTERM at several moments of the start, from the first instant on: each time the program ends
// in order (status 0, the settings written), never killed by the signal.
TEST_F(ProgramStart, SigtermAtAnyMomentOfTheStartEndsInOrder) {
    InstallTexts();
    struct Moment {
        const char* what;
        std::function<bool(const fs::path& log)> reached;
    };
    const auto after = [](std::chrono::milliseconds d) {
        const auto at = std::make_shared<std::chrono::steady_clock::time_point>();
        return [d, at](const fs::path&) {
            if (*at == std::chrono::steady_clock::time_point{}) *at = std::chrono::steady_clock::now() + d;
            return std::chrono::steady_clock::now() >= *at;
        };
    };
    const Moment moments[] = {
        {"at once", [](const fs::path&) { return true; }},
        {"after 5 ms", after(5ms)},
        {"after 30 ms", after(30ms)},
        {"after 100 ms", after(100ms)},
        {"after 300 ms", after(300ms)},
        {"with the slot taken", [this](const fs::path&) { return SlotHeld(root_ / "run", 1); }},
        {"with the log file open", [](const fs::path& log) { return fs::exists(log); }},
    };
    const fs::path log = LogFile();
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        fs::remove(SettingsFile(""));
        fs::remove(log);
        auto p = Start("a");
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return m.reached(log) || !p->running(); })) << ReadAll(StderrFile("a"));
        p->term();
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("a"));
        EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u) << "the settings were not written";
    }
}

// With a screen, the third instance tells why in a message box as well, and ends once the box is
// answered, or at once on a signal.
class ProgramStartOnScreen : public DisplayProgram {};

TEST_F(ProgramStartOnScreen, AThirdInstanceSaysWhyInAMessageBox) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path& xdotool = xdotool_;
    InstallTexts();
    // The first two run offscreen, so the only window on the display is the third one's box.
    auto a = Start("a");
    ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 1); }));
    auto b = Start("b");
    ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 2); }));
    const std::vector<std::string> env = DisplayEnv(display_->name());
    const auto boxOf = [&](Instance& p) { return WaitWindow(env, {"search", "--onlyvisible", "--classname", "zedra102"}, p); };
    struct Way {
        const char* what;
        bool byKey;
    };
    for (const Way way : {Way{"answered with Return", true}, Way{"closed by SIGTERM", false}}) {
        SCOPED_TRACE(way.what);
        Instance c(root_ / "prog" / "zedra102", env, StderrFile("c"));
        ASSERT_TRUE(c.started());
        const std::string box = boxOf(c);
        ASSERT_FALSE(box.empty()) << "no message box\n" << ReadAll(StderrFile("c"));
        EXPECT_TRUE(c.running()) << "the box did not wait for an answer";
        EXPECT_NE(ReadAll(StderrFile("c")).find(EnglishText(1530)), std::string::npos) << ReadAll(StderrFile("c"));
        if (way.byKey) {
            ASSERT_EQ(xdisplay::RunTool(xdotool, {"windowfocus", "--sync", box}, env), 0);
            ASSERT_EQ(xdisplay::RunTool(xdotool, {"key", "Return"}, env), 0);
        } else {
            c.term();
        }
        EXPECT_EQ(c.wait(), 0) << ReadAll(StderrFile("c"));
        // Gone from the display before the next one looks.
        WaitUntil([&] {
            std::string out;
            return xdisplay::RunTool(xdotool, {"search", "--onlyvisible", "--classname", "zedra102"}, env, &out) != 0 || out.empty();
        });
    }
    EXPECT_FALSE(fs::exists(SettingsFile(""))) << "a third instance wrote settings";
    b->term();
    EXPECT_EQ(b->wait(), 0);
    a->term();
    EXPECT_EQ(a->wait(), 0);
}

}  // namespace
