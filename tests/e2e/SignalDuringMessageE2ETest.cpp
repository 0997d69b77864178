// The real program on a virtual display with a message box waiting for an answer: the start's
// warning before the main window shows (a parameter file taken only in part), the message of a
// disk too full for the log:
// SIGTERM, SIGINT or SIGHUP sent while the box is up ends the program in order (status 0, the
// settings written where there is room) without anybody pressing a key.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

class SignalDuringMessage : public DisplayProgram {
protected:
    void SetUp() override {
        DisplayProgram::SetUp();
        StartDisplay();
        if (HasFatalFailure()) return;
        InstallTexts();
    }
    void TearDown() override {
        if (mounted_) UnmountSmallFs(DataFolder());
        DisplayProgram::TearDown();
    }

    // Starts the program with args on the display, waits for a message box (it bears the
    // program's name as its title, the main window the parameter file's name), sends sig and
    // returns the exit status, nullopt when the program did not end.
    std::optional<int> SignalWhileTheBoxIsShown(int sig, const std::vector<std::string>& args) {
        const std::vector<std::string> env = DisplayEnv(display_->name());
        Instance p(root_ / "prog" / "zedra102", env, StderrFile("a"), args);
        EXPECT_TRUE(p.started());
        const std::string box = WaitWindow(env, {"search", "--onlyvisible", "--name", "^Zedra102$"}, p);
        if (box.empty()) {
            ADD_FAILURE() << "no message box\n" << ReadAll(StderrFile("a"));
            return -1;
        }
        EXPECT_TRUE(p.running()) << "the box did not wait for an answer";
        p.signal(sig);
        return p.wait();
    }

    bool mounted_ = false;
};

TEST_F(SignalDuringMessage, ASignalWhileTheStartsWarningIsShownEndsTheProgramInOrder) {
    // The size field of the colours by type is wrong: the file is taken only in part.
    const fs::path partial = WriteParameterFile(root_ / "partial.pa1", [](z102::core::T_BetriebsPar&) {});
    {
        std::fstream f(partial, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offsetof(z102::log::T_ParDatei, pft) + offsetof(z102::core::T_TypUrsFarben, lg));
        const char wrong[4] = {7, 0, 0, 0};
        f.write(wrong, sizeof wrong);
        ASSERT_TRUE(f.good());
    }
    struct Way {
        const char* what;
        int sig;
    };
    for (const Way way : {Way{"SIGTERM", SIGTERM}, Way{"SIGINT", SIGINT}, Way{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(way.what);
        fs::remove(SettingsFile(""));
        const auto code = SignalWhileTheBoxIsShown(way.sig, {partial.string()});
        ASSERT_TRUE(code.has_value()) << "the program still waits behind its message box";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("a"));
        EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u) << "the settings were not written";
    }
}

// A data folder on a file system too small for the log: the program shows that writing the log
// failed, and SIGTERM ends the program while that box is up. What it has to say after the signal
// (closing the log and writing the settings fail too) goes to stderr instead of waiting in a box.
TEST_F(SignalDuringMessage, SigtermWhileTheFullDiskBoxIsShownEndsTheProgram) {
    fs::create_directories(DataFolder());
    const int rc = MountSmallFs(DataFolder(), "20k");
    if (rc != 0) GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(rc);
    mounted_ = true;
    const auto code = SignalWhileTheBoxIsShown(SIGTERM, {});
    ASSERT_TRUE(code.has_value()) << "the program still waits behind its message box";
    EXPECT_EQ(*code, 0) << ReadAll(StderrFile("a"));
    EXPECT_NE(ReadAll(StderrFile("a")).find(SettingsFile("").string()), std::string::npos) << ReadAll(StderrFile("a"));
}

}  // namespace
