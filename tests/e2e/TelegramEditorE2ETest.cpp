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
#include <fstream>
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
using xdisplay::FindTool;
using xdisplay::RunTool;
using xdisplay::VirtualDisplay;

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (const std::uint8_t o : b) {
        if (!s.empty()) s += ' ';
        s += digits[o >> 4];
        s += digits[o & 15];
    }
    return s;
}

bool Contains(const Bytes& stream, const Bytes& frame) {
    return std::search(stream.begin(), stream.end(), frame.begin(), frame.end()) != stream.end();
}

class TelegramEditorE2E : public DisplayProgram {
protected:
    // The settings the program finds in its data folder: English texts, Shift+Fn opens the
    // telegram editor. Written as the record's bytes.
    void WriteSettings() {
        core::T_Setup s = core::DefaultSetup();
        s.language = 1;
        s.options[core::kOptShiftFnTel] = 1;
        fs::create_directories(DataFolder());
        std::ofstream(SettingsFile(""), std::ios::binary).write(reinterpret_cast<const char*>(&s), sizeof s);
    }

    // Both channels without link procedure at 9600 baud, link address 1 of one octet, a common
    // address of two octets (the defaults); telegram 1 an end of initialization (type 70, cause 4)
    // of object 5 with cause of initialization 2, common address 0102h, record address 0.
    fs::path WriteParameters() {
        return e2e::WriteParameterFile(root_ / "home" / "Editor.pa1", [](core::T_BetriebsPar& bp1) {
            bp1.fkt = 0;
            bp1.la.a[0] = 1;
            bp1.la.anz = 1;
            core::ComVar2.bp = bp1;
            core::ComVar2.bp.cnr = 2;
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
    const fs::path xdotool = FindTool("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is missing (scripts/install-deps installs it)";
    ASSERT_FALSE(FindTool("Xvfb").empty()) << "Xvfb is missing (scripts/install-deps installs it)";
    VirtualDisplay display(root_ / "xvfb-stderr");
    ASSERT_FALSE(display.name().empty()) << ReadAll(root_ / "xvfb-stderr");
    InstallTexts();
    WriteSettings();
    const fs::path par = WriteParameters();
    Pty a, b;
    OpenComPorts(a, b);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> env = DisplayEnv(display.name());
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
        auto find = [&](const std::vector<std::string>& what) {
            std::string window;
            WaitUntil([&] {
                std::string out;
                if (RunTool(xdotool, what, env, &out) == 0) window = out.substr(0, out.find('\n'));
                return !window.empty() || !p->running();
            });
            return window;
        };
        const std::string mainWindow = find({"search", "--onlyvisible", "--classname", "zedra102"});
        ASSERT_FALSE(mainWindow.empty()) << ReadAll(StderrFile("run"));
        // The ports open at the seventh tick.
        ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(DataFolder() / (EnglishText(1199) + EnglishText(1200))) || !p->running(); }))
            << "the ports did not open\n" << ReadAll(StderrFile("run"));
        ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", mainWindow}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", "shift+F1"}, env), 0);
        const std::string editor = find({"search", "--onlyvisible", "--name", EnglishText(1188) + "1"});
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
