// A settings change made in the real program's window survives a kill -9: the program runs on a
// virtual X display (Xvfb), keys are pressed in its window with xdotool as a user would press
// them, the process is killed without any chance to save, and the settings file it leaves is
// decoded here from its byte layout.

#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;
using xdisplay::RunTool;

class SettingsKept : public DisplayProgram {};

TEST_F(SettingsKept, AKeyPressedJustBeforeKillNineIsInTheSettingsFile) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path& xdotool = xdotool_;
    InstallTexts();
    const std::vector<std::string> env = DisplayEnv(display_->name());
    // Started offline by its command-line word, so that no port is opened and no message waits.
    auto p = std::make_unique<Instance>(root_ / "prog" / "zedra102", env, StderrFile("a"),
                                        std::vector<std::string>{EnglishText(673)});
    ASSERT_TRUE(p->started());

    // The main window, once it is shown.
    const std::string window = WaitWindow(env, {"search", "--onlyvisible", "--classname", "zedra102"}, *p);
    ASSERT_FALSE(window.empty()) << ReadAll(StderrFile("a"));
    const fs::path settings = SettingsFile("");
    // Nothing has set the byte display format yet.
    if (fs::exists(settings)) {
        ASSERT_NE(Dword(ReadAll(settings), 0x10), 5u);
    }

    // The digit 5 chooses the byte display format, 2 turns the link-layer lines off.
    ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", window}, env), 0);
    ASSERT_EQ(RunTool(xdotool, {"key", "5"}, env), 0);
    ASSERT_EQ(RunTool(xdotool, {"key", "2"}, env), 0);
    // The settings file is written as soon as a setting changes: waited for, then the kill.
    const auto bothKept = [&] {
        const std::string s = ReadAll(settings);
        return s.size() == 4360u && Dword(s, 0x10) == 5u && s[0xCF] == 0;
    };
    WaitUntil([&] { return bothKept() || !p->running(); });
    ASSERT_TRUE(p->running()) << ReadAll(StderrFile("a"));
    p.reset();  // SIGKILL: the program has no chance to save anything

    const std::string s = ReadAll(settings);
    ASSERT_EQ(s.size(), 4360u) << "no settings file after the kill";
    EXPECT_EQ(Dword(s, 0), 0x5A000201u);
    EXPECT_EQ(Dword(s, 4), 4360u);
    EXPECT_EQ(Dword(s, 8), 16u);
    EXPECT_EQ(Dword(s, 0x10), 5u) << "display format";
    EXPECT_EQ(static_cast<unsigned char>(s[0xCF]), 0u) << "link-layer lines";
    for (const auto& e : fs::directory_iterator(settings.parent_path())) {
        EXPECT_FALSE(e.path().filename().string().starts_with(settings.filename().string() + ".tmp~")) << e.path();
    }

    // The next start takes the file as it is (nothing kept aside as damaged) and ends with it.
    auto again = Start("b");
    ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 1) || !again->running(); }));
    again->term();
    ASSERT_EQ(again->wait(), 0) << ReadAll(StderrFile("b"));
    const std::string after = ReadAll(settings);
    ASSERT_EQ(after.size(), 4360u);
    EXPECT_EQ(Dword(after, 0x10), 5u);
    EXPECT_FALSE(fs::exists(settings.string() + ".damaged"));
}

TEST_F(SettingsKept, AnUnwritableDataFolderIsToldOnceAndTheProgramWorksInItsOwnFolder) {
    // A folder that exists and that not even root can write into.
    const std::string bad = "/sys/";
    if (!fs::is_directory(bad)) GTEST_SKIP() << "no " << bad << " here";
    const fs::path probe = fs::path(bad) / "z102-probe";
    if (const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        GTEST_SKIP() << bad << " can be written here";
    }
    InstallTexts();
    fs::create_directories(root_ / "config" / "Morvel");
    std::ofstream(root_ / "config" / "Morvel" / "DemoZedra102.conf") << "[General]\nDataDirectory=" << bad << "\n";
    auto p = Start("a", {EnglishText(673)});
    // The folder search is over, and its message told, once the log file is open.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(LogFile()) || !p->running(); }));
    ASSERT_TRUE(p->running()) << ReadAll(StderrFile("a"));
    p->term();
    ASSERT_EQ(p->wait(), 0);
    // One message names the folder, and the folder used instead; nothing else tells of it.
    std::istringstream err(ReadAll(StderrFile("a")));
    std::vector<std::string> told;
    for (std::string line; std::getline(err, line);)
        if (line.find(bad) != std::string::npos || line.find(DataFolder().string()) != std::string::npos) told.push_back(line);
    ASSERT_EQ(told.size(), 1u) << ReadAll(StderrFile("a"));
    EXPECT_NE(told[0].find(DataFolder().string()), std::string::npos) << told[0];
    // Log and settings live in the program's own folder; the user's choice stays remembered.
    EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u);
    EXPECT_NE(ReadAll(root_ / "config" / "Morvel" / "DemoZedra102.conf").find("DataDirectory=" + bad), std::string::npos);
}

}  // namespace
