// The telegram editor in the real program: on a virtual X display, keys pressed with xdotool open
// the editor for telegram 1, switch it to the raw kind "whole frame" (which converts it into the
// frame its channel would send) and send it with the editor's Send button. The bytes that leave
// COM 1, a pseudo-terminal joined to COM 2 like a null-modem cable, are the frame the telegram
// stands for, worked out here from the frame format itself.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;
using xdisplay::RunTool;

using Bytes = std::vector<std::uint8_t>;

bool Contains(const Bytes& stream, const Bytes& frame) {
    return std::search(stream.begin(), stream.end(), frame.begin(), frame.end()) != stream.end();
}

class TelegramEditorE2E : public DisplayProgram {
protected:
    // Both channels without link procedure at 9600 baud, link address 1 of one octet, a common
    // address of two octets (the defaults); telegram 1 an end of initialization (type 70, cause 4)
    // of object 5 with cause of initialization 2, common address 0102h, record address 0.
    fs::path WriteParameters() {
        return e2e::WriteParameterFile(root_ / "home" / "Editor.pa1", [](core::T_BetriebsPar& bp1) {
            TwoChannelsWithoutLinkProcedure(bp1);
            core::T_SeTeKopf& k = core::SeTeTab.t[0].k;
            k.el.typ = 70;
            k.el.urs = 4;
            k.el.oa = 5;
            k.el.wert = 2;
            k.ca = 0x0102;
            k.radr = 0;
            k.kanal = 2;
            k.la = 1;
        });
    }
};

TEST_F(TelegramEditorE2E, ATelegramConvertedAndSentFromTheEditorLeavesThePortAsItsFrame) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path& xdotool = xdotool_;
    InstallTexts();
    // English texts; Shift+Fn opens the telegram editor.
    WriteEnglishSettings({core::kOptShiftFnTel});
    const fs::path par = WriteParameters();
    Pty a, b;
    OpenComPorts(a, b);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> env = DisplayEnv(display_->name());
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());

    // The frame from its format: 68 L L 68, control field 53h with FCB 1 (the first request with
    // FCV on a channel without link role), link address 1, type 70, VSQ 1, cause 4, common address
    // 02 01, record address 0, object 5, cause of initialization 2, checksum, 16.
    Bytes frame = {0x68, 0x0A, 0x0A, 0x68, 0x73, 0x01, 0x46, 0x01, 0x04, 0x02, 0x01, 0x00, 0x05, 0x02};
    std::uint8_t cs = 0;
    for (std::size_t i = 4; i < frame.size(); ++i) cs = static_cast<std::uint8_t>(cs + frame[i]);
    frame.push_back(cs);
    frame.push_back(0x16);

    Bytes sent1;
    {
        Cable cable(a.master, b.master);
        auto p = std::make_unique<Instance>(root_ / "prog" / "zedra102", env, StderrFile("run"),
                                            std::vector<std::string>{par.string(), online});
        ASSERT_TRUE(p->started());
        const std::string mainWindow = WaitWindow(env, {"search", "--onlyvisible", "--classname", "zedra102"}, *p);
        ASSERT_FALSE(mainWindow.empty()) << ReadAll(StderrFile("run"));
        // The ports open at the seventh tick.
        ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(LogFile()) || !p->running(); }))
            << "the ports did not open\n" << ReadAll(StderrFile("run"));
        ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", mainWindow}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", "shift+F1"}, env), 0);
        const std::string editor = WaitWindow(env, {"search", "--onlyvisible", "--name", EnglishText(1188) + "1"}, *p);
        ASSERT_FALSE(editor.empty()) << "no editor window\n" << ReadAll(StderrFile("run"));
        ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", editor}, env), 0);
        // From the name field to the type list (trigger, parameter, sender, sends, interval, link
        // address), its last entry (131, the whole frame), then the Send button's access key.
        for (int i = 0; i < 7; ++i) ASSERT_EQ(RunTool(xdotool, {"key", "Tab"}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", "End"}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", "alt+s"}, env), 0);
        WaitUntil([&] { return Contains(cable.Sent(0), frame) || !p->running(); });
        sent1 = cable.Sent(0);
        p->term();
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    }
    EXPECT_EQ(Hex(sent1), Hex(frame)) << "stderr:\n" << ReadAll(StderrFile("run"));
}

}  // namespace
