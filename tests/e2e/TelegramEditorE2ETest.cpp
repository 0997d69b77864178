// The telegram editor in the real program: on a virtual X display, keys pressed with xdotool open
// the editor for telegram 1, choose a type in its type list and send it with the editor's Send
// button. Switched to the raw kind "whole frame" (which converts it into the frame its channel
// would send), the bytes that leave COM 1, a pseudo-terminal joined to COM 2 like a null-modem
// cable, are the frame the telegram stands for, worked out here from the frame format itself; a
// text line switched to type 1 goes out as a single point.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <functional>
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
    // address of two octets (the defaults); telegram 1 on channel 1 as `set` makes it.
    fs::path WriteParameters(const std::function<void(core::T_SeTe&)>& set) {
        return e2e::WriteParameterFile(root_ / "home" / "Editor.pa1", [&set](core::T_BetriebsPar& bp1) {
            TwoChannelsWithoutLinkProcedure(bp1);
            core::T_SeTe& t = core::SeTeTab.t[0];
            t.k.kanal = 2;
            t.k.la = 1;
            set(t);
        });
    }

    // Runs the program online with the parameter file par: Shift+F1 opens the editor for telegram
    // 1, Tab goes from the name field to the type list (trigger, parameter, sender, sends,
    // interval, link address), typeKey chooses an entry there, and the Send button's access key
    // sends. sent gets what COM 1 sent once `seen` holds for it (or the program ended).
    void SendFromTheEditor(const fs::path& par, const std::string& typeKey,
                           const std::function<bool(const Bytes&)>& seen, Bytes& sent) {
        StartDisplay();
        ASSERT_FALSE(HasFatalFailure());
        const fs::path& xdotool = xdotool_;
        InstallTexts();
        // English texts; Shift+Fn opens the telegram editor.
        WriteEnglishSettings({core::kOptShiftFnTel});
        Pty a, b;
        OpenComPorts(a, b);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string> env = DisplayEnv(display_->name());
        const std::string online = EnglishText(674);
        ASSERT_FALSE(online.empty());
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
        for (int i = 0; i < 7; ++i) ASSERT_EQ(RunTool(xdotool, {"key", "Tab"}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", typeKey}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", "alt+s"}, env), 0);
        WaitUntil([&] { return seen(cable.Sent(0)) || !p->running(); });
        sent = cable.Sent(0);
        p->term();
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    }
};

TEST_F(TelegramEditorE2E, ATelegramConvertedAndSentFromTheEditorLeavesThePortAsItsFrame) {
    // Telegram 1 an end of initialization (type 70, cause 4) of object 5 with cause of
    // initialization 2, common address 0102h, record address 0.
    const fs::path par = WriteParameters([](core::T_SeTe& t) {
        t.k.el.typ = 70;
        t.k.el.urs = 4;
        t.k.el.oa = 5;
        t.k.el.wert = 2;
        t.k.ca = 0x0102;
        t.k.radr = 0;
    });
    // The frame from its format: 68 L L 68, control field 53h with FCB 1 (the first request with
    // FCV on a channel without link role), link address 1, type 70, VSQ 1, cause 4, common address
    // 02 01, record address 0, object 5, cause of initialization 2, checksum, 16.
    Bytes frame = {0x68, 0x0A, 0x0A, 0x68, 0x73, 0x01, 0x46, 0x01, 0x04, 0x02, 0x01, 0x00, 0x05, 0x02};
    std::uint8_t cs = 0;
    for (std::size_t i = 4; i < frame.size(); ++i) cs = static_cast<std::uint8_t>(cs + frame[i]);
    frame.push_back(cs);
    frame.push_back(0x16);
    // The type list's last entry: 131, the whole frame.
    Bytes sent1;
    SendFromTheEditor(par, "End", [&](const Bytes& sent) { return Contains(sent, frame); }, sent1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Hex(sent1), Hex(frame)) << "stderr:\n" << ReadAll(StderrFile("run"));
}

// A text line, which the type list does not offer, chosen as type 1 (the list's first entry) and
// sent goes out as a single point of its object 5, not as its line.
TEST_F(TelegramEditorE2E, ATextLineTurnedIntoTypeOneGoesOutAsASinglePoint) {
    const Bytes line = {'H', 'E', 'L', 'L', 'O', '\r', '\n'};
    const fs::path par = WriteParameters([&line](core::T_SeTe& t) {
        t.k.el.typ = 132;
        t.k.el.urs = 6;
        t.k.el.oa = 5;
        t.rohanz = static_cast<std::int32_t>(line.size());
        std::copy(line.begin(), line.end(), t.roh);
    });
    // Position of the type identification and of the object address in a variable frame with one
    // link-address octet and two common-address octets.
    constexpr std::size_t kTi = 6;
    constexpr std::size_t kOa = 12;
    const auto singlePoint = [](const Bytes& sent) {
        const auto frames = VariableFrames(sent);
        return std::any_of(frames.begin(), frames.end(),
                           [](const Bytes& f) { return f.size() > kOa && f[kTi] == 1 && f[kOa] == 5; });
    };
    Bytes sent1;
    SendFromTheEditor(par, "Home", [&](const Bytes& sent) { return singlePoint(sent) || Contains(sent, line); }, sent1);
    ASSERT_FALSE(HasFatalFailure());
    const std::string why = "channel 1 sent " + Hex(sent1) + "\nstderr:\n" + ReadAll(StderrFile("run"));
    EXPECT_TRUE(singlePoint(sent1)) << why;
    EXPECT_FALSE(Contains(sent1, line)) << why;
}

}  // namespace
