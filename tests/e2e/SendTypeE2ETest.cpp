// The real program with a parameter file whose send telegram 1 has type 0, as a damaged or foreign
// file can give it: on a virtual X display, Alt+F1 asks to send it. The program refuses with a
// message box and nothing reaches COM 1 (a pseudo-terminal joined to COM 2 like a null-modem
// cable) or the log; Alt+F2 then sends telegram 2, a valid one, which shows that the line and the
// shortcut work and marks the point up to which the line has been watched.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;
using xdisplay::RunTool;

using Bytes = std::vector<std::uint8_t>;

// Position of the type identification in a variable frame with one link-address octet.
constexpr std::size_t kTi = 6;
constexpr std::uint8_t kControlType = 70;

bool HasFrameOfType(const Bytes& stream, std::uint8_t ti) {
    const auto frames = VariableFrames(stream);
    return std::any_of(frames.begin(), frames.end(), [ti](const Bytes& f) { return f.size() > kTi && f[kTi] == ti; });
}

class SendTypeE2E : public DisplayProgram {
protected:
    // Both channels without link procedure, link address 1 of one octet. Telegram 1 has type 0;
    // telegram 2 is an end of initialization (type 70, cause 4) of object 5, both on channel 1.
    fs::path WriteParameters() {
        return e2e::WriteParameterFile(root_ / "home" / "Damaged.pa1", [](core::T_BetriebsPar& bp1) {
            TwoChannelsWithoutLinkProcedure(bp1);
            core::T_SeTeKopf& bad = core::SeTeTab.t[0].k;
            bad.el.typ = 0;
            bad.kanal = 2;
            bad.la = 1;
            core::T_SeTeKopf& good = core::SeTeTab.t[1].k;
            good.el.typ = kControlType;
            good.el.urs = 4;
            good.el.oa = 5;
            good.el.wert = 2;
            good.kanal = 2;
            good.la = 1;
        });
    }
};

TEST_F(SendTypeE2E, AltF1OnATelegramOfTypeZeroShowsTheRefusalAndSendsNothing) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path& xdotool = xdotool_;
    InstallTexts();
    // English texts; Alt+Fn sends telegram n.
    WriteEnglishSettings({core::kOptAltFnTel});
    const fs::path par = WriteParameters();
    Pty a, b;
    OpenComPorts(a, b);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> env = DisplayEnv(display_->name());
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());

    Bytes sent1;
    bool boxSeen = false;
    {
        Cable cable(a.master, b.master);
        auto p = std::make_unique<Instance>(root_ / "prog" / "zedra102", env, StderrFile("run"),
                                            std::vector<std::string>{par.string(), online});
        ASSERT_TRUE(p->started());
        const std::string mainWindow = WaitWindow(env, {"search", "--onlyvisible", "--classname", "zedra102"}, *p);
        ASSERT_FALSE(mainWindow.empty()) << ReadAll(StderrFile("run"));
        const fs::path logFile = LogFile();
        ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(logFile) || !p->running(); }))
            << "the ports did not open\n" << ReadAll(StderrFile("run"));

        // Alt+F1: the message box (titled with the program's name alone; the main window's title
        // names the parameter file too), unless a frame goes out instead. Online, on a channel
        // with its port open and without link procedure, the refusal is the only message the
        // request can give; none is open before.
        const std::vector<std::string> boxSearch = {"search", "--onlyvisible", "--name", "^Zedra102$"};
        std::string before;
        ASSERT_TRUE(RunTool(xdotool, boxSearch, env, &before) != 0 || before.empty()) << "a message box before Alt+F1";
        ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", mainWindow}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", "alt+F1"}, env), 0);
        const std::string box = WaitWindow(env, boxSearch, *p, [&] { return !VariableFrames(cable.Sent(0)).empty(); });
        boxSeen = !box.empty() && box != mainWindow;
        if (boxSeen) {
            // The box closes with Enter; then telegram 2 goes.
            ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", box}, env), 0);
            ASSERT_EQ(RunTool(xdotool, {"key", "Return"}, env), 0);
            EXPECT_TRUE(WaitUntil([&] {
                std::string out;
                return RunTool(xdotool, boxSearch, env, &out) != 0 || out.empty() || !p->running();
            })) << "the message box did not close";
        }
        ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", mainWindow}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", "alt+F2"}, env), 0);
        WaitUntil([&] { return HasFrameOfType(cable.Sent(0), kControlType) || !p->running(); });
        sent1 = cable.Sent(0);
        p->term();
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    }
    const std::string why = "channel 1 sent " + Hex(sent1) + "\nstderr:\n" + ReadAll(StderrFile("run"));
    EXPECT_TRUE(boxSeen) << "no message box after Alt+F1\n" << why;
    // On the line: telegram 2 alone.
    const std::vector<Bytes> frames = VariableFrames(sent1);
    ASSERT_EQ(frames.size(), 1u) << why;
    ASSERT_GT(frames[0].size(), kTi) << why;
    EXPECT_EQ(frames[0][kTi], kControlType) << why;

    // In the log: of the frames channel 1 sent, telegram 2 alone.
    const std::string lf = ReadAll(LogFile());
    std::vector<Bytes> logged;
    for (const LogRecord& r : DecodeLogRecords(lf, LogWalk::kStrict))
        if (r.ek == 2 && r.ta == core::kTaVariable) logged.push_back(r.b);
    ASSERT_EQ(logged.size(), 1u) << why;
    EXPECT_EQ(Hex(logged[0]), Hex(frames[0]));
}

}  // namespace
