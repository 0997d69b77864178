// The real program on two joined pseudo-terminals: channel 1 polls as the master on COM 1,
// channel 2 answers as the secondary station on COM 2, and the test copies the bytes between the
// two master sides like a null-modem cable. The parameter file that sets this up is written with
// the program's own writer; everything the program leaves behind (log file, settings file,
// parameter file) is decoded here from the files' byte layouts alone.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

using Bytes = std::vector<std::uint8_t>;

int Count(const Bytes& stream, const Bytes& frame) {
    int n = 0;
    for (auto it = stream.begin(); (it = std::search(it, stream.end(), frame.begin(), frame.end())) != stream.end(); ++it) ++n;
    return n;
}

// ---------------------------------------------------------------- the log file, decoded

constexpr std::size_t kHdrSize = 2128;
constexpr std::size_t kCtrl = 2000;  // control block inside the header
constexpr std::size_t kBlkSize = 32768;
constexpr std::size_t kBp1 = 1016;  // channel 1's operating parameters in a header
constexpr std::size_t kBp2 = 1508;
constexpr std::size_t kBpCnr = 12;
constexpr std::size_t kBpFkt = 104;
constexpr std::uint32_t kMagic = 0x5A000201;

// Result codes and kinds the checks below read.
constexpr int kGood = 40;
constexpr int kRtsRecord = 50;
constexpr int kDataFlowControl = 19;
constexpr int kLinkEstablished = 45;

// A record's 32-bit little-endian value at data octet i (0 past its end), and the record as a line
// of the failure dump.
std::uint32_t B32(const LogRecord& r, std::size_t i) {
    const Bytes& b = r.b;
    return i + 4 <= b.size() ? static_cast<std::uint32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24) : 0;
}

std::string Line(const LogRecord& r) {
    std::ostringstream s;
    s << "#" << r.nr << " ek" << r.ek << " stat" << r.stat << " ta" << r.ta << " la" << r.la << " [" << Hex(r.b) << "]";
    return s.str();
}

// The records of the closed log, from the oldest block to the block being filled, each block's
// chain and header checked as the walk goes, and the numbers running on by one.
std::vector<LogRecord> DecodeLog(const std::string& f) {
    std::vector<LogBlock> blocks;
    std::vector<LogRecord> recs = DecodeLogRecords(f, LogWalk::kStrict, &blocks);
    CheckNumbersAndBlocks(recs, blocks, true);
    return recs;
}

// The four counters a closing record must carry, worked out from the records logged before it:
// telegrams and errors of the channel's receive code, then of its send code.
std::vector<std::uint32_t> CountersBefore(const std::vector<LogRecord>& recs, std::size_t end, int rxCode) {
    std::vector<std::uint32_t> c(4, 0);
    for (std::size_t i = 0; i < end; ++i) {
        const LogRecord& r = recs[i];
        if (r.ek != rxCode && r.ek != rxCode + 1) continue;
        const std::size_t k = r.ek == rxCode ? 0 : 2;
        if (r.ta != kTaText && r.stat != kRtsRecord) ++c[k];
        if (r.stat < kGood && r.stat != kDataFlowControl) ++c[k + 1];
    }
    return c;
}

// ---------------------------------------------------------------- the test

class MainWindowE2E : public IsolatedProgram {
protected:
    // The set-up the program is started with: channel 1 the polling master of station 1 on COM 1,
    // channel 2 that station on COM 2, 9600 baud, 8 data bits, even parity (a pseudo-terminal
    // ignores the parity), fixed frames for every answer, a reply time-out long enough for a
    // loaded machine, a comment logged on channel 1.
    fs::path WriteParameterFile() {
        return e2e::WriteParameterFile(root_ / "home" / "NullModem.pa1", [](core::T_BetriebsPar& bp1) {
            bp1.pari = 2;
            bp1.logtxt.set(kComment);
            MasterAndItsStation(bp1);
            core::ComVar2.bp.logtxt.set("");
        });
    }

    static constexpr const char* kComment = "null-modem run";
};

TEST_F(MainWindowE2E, MasterAndSecondaryOnJoinedPseudoTerminalsBringTheLinkUpAndPoll) {
    InstallTexts();
    Pty a, b;
    OpenComPorts(a, b);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteParameterFile();
    const std::string parBefore = ReadAll(par);
    ASSERT_EQ(parBefore.size(), 512000u);
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());

    const Bytes poll7B = {0x10, 0x7B, 0x01, 0x7C, 0x16};  // class 2 poll, FCB 1
    const Bytes poll5B = {0x10, 0x5B, 0x01, 0x5C, 0x16};  // class 2 poll, FCB 0
    const Bytes noData = {0x10, 0x09, 0x01, 0x0A, 0x16};
    Bytes sent1, sent2;
    {
        Cable cable(a.master, b.master);
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        // Until the master has polled three times and had three answers, or the program ended (the
        // ports open at the seventh tick; a poll a second follows).
        WaitUntil([&] {
            sent1 = cable.Sent(0);
            sent2 = cable.Sent(1);
            return (Count(sent1, poll7B) + Count(sent1, poll5B) >= 3 && Count(sent2, noData) >= 3) || !p->running();
        });
        p->term();
        const auto code = p->wait();
        sent1 = cable.Sent(0);
        sent2 = cable.Sent(1);
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    }
    const std::string err = ReadAll(StderrFile("run"));
    EXPECT_GE(Count(sent1, poll7B) + Count(sent1, poll5B), 3) << "channel 1 sent " << Hex(sent1) << "\nchannel 2 sent "
                                                              << Hex(sent2) << "\nstderr:\n" << err;

    // --- the log file
    const fs::path logName = LogFile();
    const std::string lf = ReadAll(logName);
    ASSERT_GE(lf.size(), kHdrSize + kBlkSize) << logName << "\nstderr:\n" << err;
    EXPECT_EQ(Dword(lf, 0), kMagic);
    EXPECT_EQ(Dword(lf, 8), 2000u) << "closed properly";
    const std::uint32_t blbel = Dword(lf, kCtrl + 16);
    EXPECT_EQ(Dword(lf, 4), kHdrSize + blbel * kBlkSize);
    EXPECT_EQ(lf.size(), kHdrSize + blbel * kBlkSize);
    EXPECT_EQ(Dword(lf, kCtrl), 128u);
    EXPECT_EQ(Dword(lf, kCtrl + 8), 0u) << "a new log starts in block 0";
    EXPECT_EQ(Dword(lf, kBp1), 492u);
    EXPECT_EQ(Dword(lf, kBp1 + kBpCnr), 1u);
    EXPECT_EQ(Dword(lf, kBp1 + kBpFkt), static_cast<std::uint32_t>(kRoleMaster));
    EXPECT_EQ(Dword(lf, kBp2 + kBpCnr), 2u);
    EXPECT_EQ(Dword(lf, kBp2 + kBpFkt), static_cast<std::uint32_t>(kRoleSecondary));

    const std::vector<LogRecord> recs = DecodeLog(lf);
    std::string dump;
    for (const auto& r : recs) dump += Line(r) + "\n";
    ASSERT_FALSE(recs.empty());
    for (std::size_t i = 0; i < recs.size(); ++i) ASSERT_EQ(recs[i].nr, static_cast<std::int32_t>(i + 1)) << dump;
    EXPECT_EQ(Dword(lf, kCtrl + 20), 1u) << "oldest number";
    EXPECT_EQ(Dword(lf, kCtrl + 24), recs.size()) << "newest number";

    // Port records: both opened before the first frame, both closed after the last one, channel 1
    // first each time; each carries the role, baud rate and procedure of its channel.
    std::vector<std::size_t> opened, closed;
    std::size_t firstFrame = recs.size(), lastFrame = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].ta != kTaText) {
            firstFrame = std::min(firstFrame, i);
            lastFrame = i;
        }
        if (recs[i].stat == kPortOpened) opened.push_back(i);
        if (recs[i].stat == kPortClosed) closed.push_back(i);
    }
    ASSERT_EQ(opened.size(), 2u) << dump;
    ASSERT_EQ(closed.size(), 2u) << dump;
    for (int ch = 0; ch < 2; ++ch) {
        for (const std::size_t i : {opened[static_cast<std::size_t>(ch)], closed[static_cast<std::size_t>(ch)]}) {
            const LogRecord& r = recs[i];
            SCOPED_TRACE(Line(r));
            EXPECT_EQ(r.ta, kTaText);
            EXPECT_EQ(r.b.size(), 28u);
            EXPECT_EQ(r.ek, 0);
            EXPECT_EQ(r.la, ch + 1) << "COM number";
            EXPECT_EQ(B32(r, 16), static_cast<std::uint32_t>(ch == 0 ? kRoleMaster : kRoleSecondary));
            EXPECT_EQ(B32(r, 20), 9600u);
            EXPECT_EQ(B32(r, 24), 1u);
        }
    }
    EXPECT_LT(opened[1], firstFrame) << dump;
    EXPECT_GT(closed[0], lastFrame) << dump;
    // The comment of channel 1 follows its opening record and precedes its closing record.
    ASSERT_GT(closed[0], opened[0] + 1);
    const std::string comment(kComment);
    Bytes text{static_cast<std::uint8_t>(comment.size())};
    text.insert(text.end(), comment.begin(), comment.end());
    for (const std::size_t i : {opened[0] + 1, closed[0] - 1}) {
        EXPECT_EQ(recs[i].stat, kTextRecord) << dump;
        EXPECT_EQ(recs[i].ta, kTaText);
        EXPECT_EQ(recs[i].ek, 1);
        EXPECT_EQ(Hex(recs[i].b), Hex(text));
    }
    EXPECT_EQ(closed[1], recs.size() - 1) << "channel 2 closes last";

    // The counters of each closing record against the records logged before it.
    for (int ch = 0; ch < 2; ++ch) {
        const LogRecord& r = recs[closed[static_cast<std::size_t>(ch)]];
        const auto want = CountersBefore(recs, closed[static_cast<std::size_t>(ch)], 2 * ch + 1);
        const std::vector<std::uint32_t> got = {B32(r, 0), B32(r, 4), B32(r, 8), B32(r, 12)};
        EXPECT_EQ(got, want) << "channel " << ch + 1 << "\n" << dump;
        EXPECT_GT(got[0], 0u) << "channel " << ch + 1 << " received nothing";
        EXPECT_GT(got[2], 0u) << "channel " << ch + 1 << " sent nothing";
    }

    // The bring-up and the polls, each frame logged good by the side that sent it and by the side
    // that received it.
    struct Seen {
        int ek;
        const char* frame;
        const char* what;
    };
    const Seen seen[] = {
        {2, "10 49 01 4A 16", "request status of link sent"},
        {3, "10 49 01 4A 16", "request status of link received"},
        {4, "10 0B 01 0C 16", "status of link sent"},
        {1, "10 0B 01 0C 16", "status of link received"},
        {2, "10 40 01 41 16", "reset of remote link sent"},
        {3, "10 40 01 41 16", "reset of remote link received"},
        {4, "10 00 01 01 16", "acknowledgement sent"},
        {1, "10 00 01 01 16", "acknowledgement received"},
        {2, "10 7B 01 7C 16", "class 2 poll FCB 1 sent"},
        {3, "10 7B 01 7C 16", "class 2 poll FCB 1 received"},
        {2, "10 5B 01 5C 16", "class 2 poll FCB 0 sent"},
        {3, "10 5B 01 5C 16", "class 2 poll FCB 0 received"},
        {4, "10 09 01 0A 16", "no data sent"},
        {1, "10 09 01 0A 16", "no data received"},
    };
    for (const auto& s : seen) {
        const bool found = std::any_of(recs.begin(), recs.end(), [&](const LogRecord& r) {
            return r.ek == s.ek && r.stat >= kGood && r.ta != kTaText && Hex(r.b) == s.frame;
        });
        EXPECT_TRUE(found) << s.what << "\n" << dump;
    }
    EXPECT_TRUE(std::any_of(recs.begin(), recs.end(), [](const LogRecord& r) { return r.ek == 2 && r.stat == kLinkEstablished; }))
        << "link established\n" << dump;

    // --- the settings file
    const std::string set = ReadAll(SettingsFile(""));
    ASSERT_EQ(set.size(), 4360u);
    EXPECT_EQ(Dword(set, 0), kMagic);
    EXPECT_EQ(Dword(set, 4), 4360u);
    EXPECT_EQ(Dword(set, 8), 16u);
    EXPECT_EQ(Dword(set, 0x18), 1u) << "English";
    EXPECT_EQ(set[0xCC], '\1') << "left online";
    const std::string parName = par.string();
    ASSERT_LE(parName.size(), 255u);
    EXPECT_EQ(set.substr(0x1D0, 1 + parName.size()), std::string(1, static_cast<char>(parName.size())) + parName)
        << "the last parameter file";

    // --- the parameter file: valid, and left as it was, since nothing in it changed
    const std::string parAfter = ReadAll(par);
    ASSERT_EQ(parAfter.size(), 512000u);
    EXPECT_TRUE(parAfter == parBefore) << "the unchanged parameter file was rewritten";
    EXPECT_EQ(Dword(parAfter, 0), kMagic);
    EXPECT_EQ(Dword(parAfter, 4), 512000u);
    EXPECT_EQ(Dword(parAfter, 8), 2000u);
    EXPECT_EQ(Dword(parAfter, 2000), 7876u);
    EXPECT_EQ(Dword(parAfter, 9876), 435460u);
    EXPECT_EQ(Dword(parAfter, kBp1 + kBpFkt), static_cast<std::uint32_t>(kRoleMaster));
    EXPECT_EQ(Dword(parAfter, kBp2 + kBpFkt), static_cast<std::uint32_t>(kRoleSecondary));
    EXPECT_EQ(Dword(parAfter, kBp1 + kBpCnr), 1u);
    EXPECT_EQ(Dword(parAfter, kBp2 + kBpCnr), 2u);
}

}  // namespace
