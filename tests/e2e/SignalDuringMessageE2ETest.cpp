// The real program on a virtual display, started with a parameter file that is taken only in part:
// its warning box comes up before the main window, and SIGTERM, SIGINT or SIGHUP sent while the
// box waits for an answer ends the program in order (status 0, the settings written) without
// anybody pressing a key.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

class SignalDuringMessage : public DisplayProgram {};

TEST_F(SignalDuringMessage, ASignalWhileTheStartsWarningIsShownEndsTheProgramInOrder) {
    const fs::path xdotool = xdisplay::FindTool("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is missing (scripts/install-deps installs it)";
    ASSERT_FALSE(xdisplay::FindTool("Xvfb").empty()) << "Xvfb is missing (scripts/install-deps installs it)";
    xdisplay::VirtualDisplay display(root_ / "xvfb-stderr");
    ASSERT_FALSE(display.name().empty()) << ReadAll(root_ / "xvfb-stderr");
    InstallTexts();
    // The size field of the colours by type is wrong: the file is taken only in part.
    const fs::path partial = WriteParameterFile(root_ / "partial.pa1", [](z102::core::T_BetriebsPar&) {});
    {
        std::fstream f(partial, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offsetof(z102::log::T_ParDatei, pft) + offsetof(z102::core::T_TypUrsFarben, lg));
        const char wrong[4] = {7, 0, 0, 0};
        f.write(wrong, sizeof wrong);
        ASSERT_TRUE(f.good());
    }
    const std::vector<std::string> env = DisplayEnv(display.name());
    struct Way {
        const char* what;
        int sig;
    };
    for (const Way way : {Way{"SIGTERM", SIGTERM}, Way{"SIGINT", SIGINT}, Way{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(way.what);
        fs::remove(SettingsFile(""));
        Instance p(root_ / "prog" / "zedra102", env, StderrFile("a"), {partial.string()});
        ASSERT_TRUE(p.started());
        // The box is the only window while the start waits for its answer; it bears the program's
        // name as its title, the main window the parameter file's name.
        std::string box;
        WaitUntil([&] {
            std::string out;
            if (xdisplay::RunTool(xdotool, {"search", "--onlyvisible", "--classname", "zedra102"}, env, &out) == 0)
                box = out.substr(0, out.find('\n'));
            return !box.empty() || !p.running();
        });
        ASSERT_FALSE(box.empty()) << "no message box\n" << ReadAll(StderrFile("a"));
        std::string title;
        ASSERT_EQ(xdisplay::RunTool(xdotool, {"getwindowname", box}, env, &title), 0);
        EXPECT_EQ(title, "Zedra102\n") << "not the warning box";
        EXPECT_TRUE(p.running()) << "the box did not wait for an answer";
        p.signal(way.sig);
        const auto code = p.wait();
        ASSERT_TRUE(code.has_value()) << "the program still waits behind its message box";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("a"));
        EXPECT_EQ(fs::file_size(SettingsFile("")), 4360u) << "the settings were not written";
    }
}

}  // namespace
