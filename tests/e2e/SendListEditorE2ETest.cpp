// The send-list editor of the real program on a virtual X display: rows copied as text into the
// X clipboard (as from a text editor) are pasted into list 1 with Ctrl+V and sent with the
// editor's Send button. Channel 1 sends on one pseudo-terminal, the test joins it to channel 2's
// like a null-modem cable; the frame on the line is checked against its format's definition, and
// the log file, decoded here from its byte layout, holds it as sent and as received.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/TimeBase.h"
#include "core/Records.h"
#include "tests/e2e/ClipboardOwner.h"
#include "tests/e2e/DisplaySupport.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;
using xdisplay::RunTool;

using Bytes = std::vector<std::uint8_t>;

// The frame records of a log file (channel code, frame bytes), read from its byte layout: a
// 2128-byte header whose control block names the blocks, 32768-byte blocks of a 64-byte header
// and records of 32 + length bytes (rounded up to even) whose frame starts at offset 30.
std::vector<std::pair<int, Bytes>> LogFrames(const std::string& f) {
    constexpr std::size_t kHdr = 2128, kBlk = 32768, kBlkHead = 64;
    std::vector<std::pair<int, Bytes>> out;
    const LogRing ring = ReadLogRing(f);
    const std::int32_t blanz = ring.blocks, blalt = ring.oldest, blakt = ring.newest;
    if (!ring.Valid()) return out;
    for (std::int32_t n = blalt;; n = (n + 1) % blanz) {
        const std::size_t base = kHdr + static_cast<std::size_t>(n) * kBlk;
        if (base + kBlk > f.size()) break;
        const auto ofs = static_cast<std::int32_t>(Dword(f, base + 4));
        std::size_t off = 0;
        while (ofs >= 0 && off <= static_cast<std::size_t>(ofs)) {
            const std::size_t r = base + kBlkHead + off;
            const std::uint16_t lga = Word(f, r + 2);
            const auto lg = static_cast<std::int16_t>(Word(f, r + 6));
            if (lga == 0 || lg < 0 || lg > 270 || off + lga >= kBlk - kBlkHead) break;
            const auto at = static_cast<std::ptrdiff_t>(r + 30);
            out.emplace_back(static_cast<unsigned char>(f[r + 24]), Bytes(f.begin() + at, f.begin() + at + lg));
            off += lga;
        }
        if (n == blakt) break;
    }
    return out;
}

class SendListEditorE2E : public DisplayProgram {};

TEST_F(SendListEditorE2E, RowsPastedFromTextAndSentFromTheEditorLeaveThePortAndComeBackInTheLog) {
    StartDisplay();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path& xdotool = xdotool_;
    InstallTexts();
    Pty a, b;
    OpenComPorts(a, b);
    ASSERT_FALSE(HasFatalFailure());

    // Channel 1 sends without a link procedure, channel 2 receives without one; no signatures;
    // list 1 goes once on channel 1 to common address 1 with the time tag 2024-03-15 10:20:00.
    const fs::path par = WriteParameterFile(root_ / "home" / "List.pa1", [](core::T_BetriebsPar& bp1) {
        TwoChannelsWithoutLinkProcedure(bp1);
        core::ParAlg.sign = 0;
        core::T_SeLi& l = core::SeLiTab.l[0];
        l.k.kanal = 2;
        l.k.anzahl = 1;
        l.k.zeilen = 0;
        l.k.ca = 1;
        l.k.zeit1.datum = core::EncodeDateTime(2024, 3, 15, 0, 0, 0, 0);
        l.k.zeit1.zeit = (10 * 3600.0 + 20 * 60.0) / 86400.0;
    });
    // Shift+Ctrl+Fn opens the send-list editors, English texts.
    WriteEnglishSettings({core::kOptShiftCtrlFnList});

    const std::vector<std::string> env = DisplayEnv(display_->name());
    Bytes line1, line2;
    {
        Cable cable(a.master, b.master);
        Instance p(root_ / "prog" / "zedra102", env, StderrFile("run"), {par.string(), EnglishText(674)});
        ASSERT_TRUE(p.started());
        const std::string mainWindow = WaitWindow(env, {"search", "--onlyvisible", "--classname", "zedra102"}, p);
        ASSERT_FALSE(mainWindow.empty()) << ReadAll(StderrFile("run"));
        // The ports open at the seventh tick; a list sent before goes nowhere.
        const fs::path log = LogFile();
        ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(log) || !p.running(); })) << "the ports did not open\n"
                                                                                  << ReadAll(StderrFile("run"));
        ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", mainWindow}, env), 0);
        ASSERT_EQ(RunTool(xdotool, {"key", "shift+ctrl+F1"}, env), 0);
        const std::string editor = WaitWindow(env, {"search", "--onlyvisible", "--name", EnglishText(1187) + "1"}, p);
        ASSERT_FALSE(editor.empty()) << ReadAll(StderrFile("run"));
        ASSERT_EQ(RunTool(xdotool, {"windowfocus", "--sync", editor}, env), 0);

        // Two row lines and a line that is no row, as a text editor would offer them.
        ClipboardOwner clip(display_->name(), "1;5;2;3;1000;0;\r\nnot a row\r\n1;6;2;3;2000;0;\r\n");
        ASSERT_TRUE(clip.owned());
        ASSERT_EQ(RunTool(xdotool, {"key", "ctrl+v"}, env), 0);
        WaitUntil([&] { return clip.served() > 0 || !p.running(); });
        EXPECT_GT(clip.served(), 0) << "the program did not fetch the clipboard";
        ASSERT_EQ(RunTool(xdotool, {"key", "alt+s"}, env), 0);

        WaitUntil([&] {
            line1 = cable.Sent(0);
            return (std::count(line1.begin(), line1.end(), std::uint8_t{0x16}) > 0 && line1.size() >= 31) || !p.running();
        });
        // Sent and received, the frame is twice in the log once its block has reached the file.
        WaitUntil([&] {
            const std::string f = ReadAll(log);
            const std::string bytes(line1.begin(), line1.end());
            std::size_t n = 0;
            for (auto at = f.find(bytes); at != std::string::npos; at = f.find(bytes, at + 1)) ++n;
            return n >= 2 || !p.running();
        });
        p.term();
        const auto code = p.wait();
        line1 = cable.Sent(0);
        line2 = cable.Sent(1);
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    }

    // The frame as the format defines it: 68 L L 68, control field (send/confirm, FCB either),
    // link address 1, type 2, two objects, cause 3, common address 1 (two octets), record address
    // 0, each object as its address, 4 value octets and the qualifier, then the time tag of five
    // octets (minute, hour, day with the day of the week, month, year), the checksum and 16.
    ASSERT_GE(line1.size(), 4u) << "nothing on channel 1's line\n" << ReadAll(StderrFile("run"));
    ASSERT_EQ(line1[0], 0x68) << Hex(line1);
    const Bytes asdu = {0x01, 0x02, 0x02, 0x03, 0x01, 0x00, 0x00, 0x05, 0xE8, 0x03, 0x00, 0x00, 0x00,
                        0x06, 0xD0, 0x07, 0x00, 0x00, 0x00, 0x14, 0x0A, 0xAF, 0x03, 0x18};
    const std::uint8_t c = line1.size() > 4 ? line1[4] : 0;
    EXPECT_TRUE(c == 0x53 || c == 0x73) << Hex(line1);
    Bytes frame = {0x68, 0x19, 0x19, 0x68, c};
    frame.insert(frame.end(), asdu.begin(), asdu.end());
    std::uint8_t cs = c;
    for (const std::uint8_t o : asdu) cs = static_cast<std::uint8_t>(cs + o);
    frame.push_back(cs);
    frame.push_back(0x16);
    EXPECT_EQ(Hex(line1), Hex(frame)) << "exactly one frame: the list goes once";
    EXPECT_TRUE(line2.empty()) << "channel 2 only listens: " << Hex(line2);

    // The log holds the frame as channel 1 sent it (code 2) and as channel 2 received it (code 3).
    const std::string lf = ReadAll(LogFile());
    int sent = 0, received = 0;
    std::string dump;
    for (const auto& [ek, bytes] : LogFrames(lf)) {
        dump += std::to_string(ek) + ": " + Hex(bytes) + "\n";
        if (bytes != frame) continue;
        if (ek == 2) ++sent;
        if (ek == 3) ++received;
    }
    EXPECT_EQ(sent, 1) << dump;
    EXPECT_EQ(received, 1) << dump;
}

}  // namespace
