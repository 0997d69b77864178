// The real program sends a send list whose rows a list file could have given: an active row of a
// type no frame can be built of, between two rows of type 2. Channel 1 polls channel 2 over two
// pseudo-terminals joined like a null-modem cable; when the link comes up, list 1 (trigger: link
// established) goes out. Only well-formed frames of type 2 reach the line, and the bad row in none.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/Records.h"
#include "core/SendRecords.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

using Bytes = std::vector<std::uint8_t>;

constexpr int kTriggerLinkEstablished = 9;

class SendListRowsE2E : public IsolatedProgram {};

TEST_F(SendListRowsE2E, ARowOfATypeThatCannotBeBuiltNeverReachesTheLine) {
    InstallTexts();
    Pty a, b;
    OpenComPorts(a, b);
    ASSERT_FALSE(HasFatalFailure());

    // Channel 1 the polling master of station 1, channel 2 that station (one link-address octet,
    // two common-address octets, no signatures). List 1: rows of type 2 with object addresses 1
    // and 3 around an active row of type 0, sent once on channel 1 when the link comes up.
    const fs::path par = WriteParameterFile(root_ / "home" / "BadRow.pa1", [](core::T_BetriebsPar& bp1) {
        MasterAndItsStation(bp1);
        core::ParAlg.sign = 0;
        core::T_SeLi& l = core::SeLiTab.l[0];
        l.k.kanal = 2;
        l.k.ausl = kTriggerLinkEstablished;
        l.k.anzahl = 1;
        l.k.zeilen = 0;
        l.k.laidx = 0;
        l.k.la = 1;
        l.k.ca = 1;
        l.el[0] = core::T_SeLiEl{1, 1000, 1, 2, 3, 0};
        l.el[1] = core::T_SeLiEl{2, 1500, 1, 0, 3, 0};
        l.el[2] = core::T_SeLiEl{3, 2000, 1, 2, 3, 0};
        core::ListeZaehlen(l);
    });
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());

    // Type identification, VSQ and the first object of a frame with one link-address octet.
    constexpr std::size_t kTi = 6, kVsq = 7, kFirstObject = 12;
    constexpr std::size_t kObject = 6, kTimeTag = 5;
    // The user-data frames on channel 1's line (its polls and link frames are fixed frames).
    const auto userData = [](const Bytes& sent) { return VariableFrames(sent); };
    Bytes sent1, sent2;
    {
        Cable cable(a.master, b.master);
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        // Until the list has gone out and a poll has followed it, the program ended, or a
        // generous limit passed.
        const Bytes poll7B = {0x10, 0x7B, 0x01, 0x7C, 0x16};
        const Bytes poll5B = {0x10, 0x5B, 0x01, 0x5C, 0x16};
        const auto polledAfterData = [&](const Bytes& s) {
            const auto frames = userData(s);
            if (frames.empty()) return false;
            const Bytes& last = frames.back();
            const auto at = std::search(s.begin(), s.end(), last.begin(), last.end());
            return std::search(at, s.end(), poll7B.begin(), poll7B.end()) != s.end() ||
                   std::search(at, s.end(), poll5B.begin(), poll5B.end()) != s.end();
        };
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline && p->running()) {
            sent1 = cable.Sent(0);
            if (polledAfterData(sent1)) break;
            std::this_thread::sleep_for(50ms);
        }
        p->term();
        const auto code = p->wait(20s);
        sent1 = cable.Sent(0);
        sent2 = cable.Sent(1);
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    }
    const std::string why = "channel 1 sent " + Hex(sent1) + "\nchannel 2 sent " + Hex(sent2) + "\nstderr:\n" +
                            ReadAll(StderrFile("run"));
    const std::vector<Bytes> frames = userData(sent1);
    ASSERT_EQ(frames.size(), 1u) << "the list goes once, rows 1 and 3 in one frame\n" << why;
    const Bytes& f = frames[0];
    ASSERT_GT(f.size(), kFirstObject) << why;
    EXPECT_EQ(f[kTi], 2) << why;
    ASSERT_EQ(f[kVsq], 2) << why;
    // The frame carries what it announces: two objects and the time tag.
    EXPECT_EQ(f.size(), kFirstObject + 2 * kObject + kTimeTag + 2) << why;
    EXPECT_EQ(f[kFirstObject], 1) << why;
    EXPECT_EQ(f[kFirstObject + kObject], 3) << why;
}

}  // namespace
