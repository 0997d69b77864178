// Closing the real program while its log's file is taken away and cannot be written out again, on
// a virtual X display: the program records a monitor channel fed over a pseudo-terminal; the data
// folder is removed and a file put in its place, so the log cannot be written out again; the
// program says so in a box, which is closed. The program is then closed from the File menu: it asks
// before it gives the log up; the obstacle is taken away and the user answers Yes (try again). The
// log is then at its name again, read here from the file format alone: every frame fed, before and
// after, is in it, in order, once.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;
using xdisplay::RunTool;

class CloseWhileLogTakenAwayE2E : public DisplayProgram {
protected:
    // A message box, titled with the program's name alone (the main window's title names the
    // parameter file too); empty when none is shown.
    std::string Box(const std::vector<std::string>& env) const {
        std::string out;
        if (RunTool(xdotool_, {"search", "--onlyvisible", "--name", "^Zedra102$"}, env, &out) != 0) return {};
        return out.substr(0, out.find('\n'));
    }
    // Waits for a box and presses key in it; false when none came.
    bool Answer(const std::vector<std::string>& env, Instance& p, const std::string& key) {
        std::string box;
        WaitUntil([&] { return !(box = Box(env)).empty() || !p.running(); });
        if (box.empty()) return false;
        RunTool(xdotool_, {"windowfocus", "--sync", box}, env);
        RunTool(xdotool_, {"key", key}, env);
        return WaitUntil([&] { return Box(env) != box || !p.running(); });
    }
};

TEST_F(CloseWhileLogTakenAwayE2E, TheCloseAsksAndATryOnceTheFolderIsFreeKeepsEveryFrame) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    InstallTexts();
    Pty pty;
    OpenComPorts(pty);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteMonitorParameters();
    const std::vector<std::string> env = DisplayEnv(display_->name());
    Instance p(root_ / "prog" / "zedra102", env, StderrFile("run"), {par.string(), EnglishText(674)});
    ASSERT_TRUE(p.started());
    const std::string mainWindow = WaitWindow(env, {"search", "--onlyvisible", "--classname", "zedra102"}, p);
    ASSERT_FALSE(mainWindow.empty()) << ReadAll(StderrFile("run"));
    ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(LogFile()) || !p.running(); })) << ReadAll(StderrFile("run"));

    constexpr std::uint32_t kBefore = 500;
    constexpr std::uint32_t kAfter = 500;
    for (std::uint32_t k = 0; k < kBefore; ++k) ASSERT_TRUE(pty.Write(CountedFrame(k)));
    const std::vector<std::uint8_t> lastBefore = CountedFrame(kBefore - 1);
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(LogFile()).find(std::string(lastBefore.begin(), lastBefore.end())) != std::string::npos; }));
    // The folder removed and a file put where it was.
    fs::remove_all(DataFolder());
    std::ofstream(DataFolder()) << "a file\n";
    for (std::uint32_t k = kBefore; k < kBefore + kAfter; ++k) ASSERT_TRUE(pty.Write(CountedFrame(k)));
    // The program tells that it cannot write the log out again; the user closes that box.
    ASSERT_TRUE(Answer(env, p, "Return")) << "no message that the log cannot be written\n" << ReadAll(StderrFile("run"));
    ASSERT_TRUE(p.running()) << ReadAll(StderrFile("run"));

    // File, Exit: the close asks first. The user frees the folder and tries again.
    ASSERT_EQ(RunTool(xdotool_, {"windowfocus", "--sync", mainWindow}, env), 0);
    ASSERT_TRUE(ChooseMenuItem(env, p, "alt+f", "x")) << ReadAll(StderrFile("run"));
    ASSERT_TRUE(WaitUntil([&] { return !Box(env).empty() || !p.running(); }));
    fs::remove(DataFolder());
    // Only a question takes Yes (a message that the log is lost has nothing but OK).
    const bool asked = Answer(env, p, "y");
    // Where everything now is: one message; then the program ends.
    while (p.running() && Answer(env, p, "Return")) {
    }
    const auto code = p.wait();
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));

    const std::string f = fs::is_regular_file(LogFile()) ? ReadAll(LogFile()) : std::string();
    std::vector<LogBlock> blocks;
    std::vector<LogRecord> recs = DecodeLogRecords(f, f.empty() ? LogWalk::kLenient : LogWalk::kStrict, &blocks);
    std::vector<std::int64_t> counters;
    for (const LogRecord& r : recs)
        if (const std::int64_t c = CounterOf(r); c >= 0) counters.push_back(c);
    const std::size_t fed = kBefore + kAfter;
    std::cout << "[ figures  ] asked before closing: " << (asked ? "yes" : "no") << "; frames lost " << fed - std::min(fed, counters.size())
              << " of " << fed << "\n";
    EXPECT_TRUE(asked) << "the close did not ask\n" << ReadAll(StderrFile("run"));
    CheckNumbersAndBlocks(recs, blocks, true);
    if (!f.empty()) {
        EXPECT_EQ(Dword(f, 8), 2000u) << "closed properly";
    }
    ASSERT_EQ(counters.size(), fed) << "stderr:\n" << ReadAll(StderrFile("run"));
    for (std::size_t i = 0; i < counters.size(); ++i) ASSERT_EQ(counters[i], static_cast<std::int64_t>(i)) << "in order and once";
}

}  // namespace
