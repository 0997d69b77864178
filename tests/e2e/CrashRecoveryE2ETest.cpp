// A crash loses no capture: the real program records frames streamed into a monitor channel over
// a pseudo-terminal, is killed with SIGKILL, and is started again on the same data folder and
// ended with SIGTERM. The log file it leaves is then read here from the file format alone: every
// frame that had reached the file before the kill (more than a block of them, the last written
// in place without traffic behind it) is in it, in order, once, and every block and the header
// agree with the records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- the log file, decoded

constexpr std::size_t kHdrSize = 2128;
constexpr std::size_t kCtrl = 2000;
constexpr std::size_t kBlkSize = 32768;
constexpr std::uint32_t kMagic = 0x5A000201;

std::int32_t Int(const std::string& f, std::size_t off) { return static_cast<std::int32_t>(Dword(f, off)); }

// Walks the ring from the header's oldest block to its newest, following each block's chain
// forward by lga and checking every link, length and number and the block header against the
// records. Any disagreement is a test failure: the structure must be intact.
std::vector<LogRecord> DecodeLog(const std::string& f) {
    EXPECT_EQ(Dword(f, 0), kMagic);
    EXPECT_EQ(Dword(f, 8), 2000u) << "closed properly";
    EXPECT_EQ(Dword(f, kCtrl), 128u);
    const LogRing ring = ReadLogRing(f);
    if (!ring.Valid()) {
        ADD_FAILURE() << "control block: blocks " << ring.blocks << " oldest " << ring.oldest << " newest " << ring.newest;
        return {};
    }
    const std::int32_t used = (ring.newest - ring.oldest + ring.blocks) % ring.blocks + 1;
    EXPECT_EQ(Int(f, kCtrl + 16), used) << "used blocks";
    EXPECT_LE(static_cast<std::size_t>(Dword(f, 4)), f.size()) << "the length claims more than the file";
    EXPECT_EQ(Dword(f, 4), kHdrSize + static_cast<std::size_t>(used) * kBlkSize);
    std::vector<LogBlock> blocks;
    std::vector<LogRecord> out = DecodeLogRecords(f, LogWalk::kStrict, &blocks);
    CheckNumbersAndBlocks(out, blocks, true);
    if (!out.empty()) {
        EXPECT_EQ(Int(f, kCtrl + 20), out.front().nr) << "oldest number";
        EXPECT_EQ(Int(f, kCtrl + 24), out.back().nr) << "newest number";
    }
    return out;
}

// Channel 1 watches COM 1 without a link procedure (a monitor); channel 2 has no port.
class CrashRecoveryE2E : public IsolatedProgram {};

TEST_F(CrashRecoveryE2E, FramesInTheLogFileBeforeAKillAreAllInTheLogAfterIt) {
    InstallTexts();
    Pty pty;
    OpenComPorts(pty);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteMonitorParameters();
    const std::string online = EnglishText(674);
    const std::string offline = EnglishText(673);
    ASSERT_FALSE(online.empty());
    ASSERT_FALSE(offline.empty());

    // --- run 1: frames stream in, then SIGKILL
    std::size_t written = 0;  // frames written into the line
    std::size_t due = 0;      // frames that had reached the log file before the kill
    {
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(LogFile()) || !p->running(); }));
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("run"));

        // Frames, three every 10 ms, until the log file holds more than a block of them (a block
        // holds 681): the first block is full and the one being filled is written in place.
        const auto inFile = [&](std::size_t k) {
            const Bytes f = CountedFrame(static_cast<std::uint32_t>(k));
            return ReadAll(LogFile()).find(std::string(f.begin(), f.end())) != std::string::npos;
        };
        constexpr std::size_t kWanted = 700;
        while (written < kWanted && p->running()) {
            for (int i = 0; i < 3; ++i, ++written) ASSERT_TRUE(pty.Write(CountedFrame(static_cast<std::uint32_t>(written))));
            std::this_thread::sleep_for(10ms);
        }
        // The frames written so far reach the file without more traffic behind them ...
        ASSERT_TRUE(WaitUntil([&] { return inFile(written - 1) || !p->running(); }))
            << "frame " << written - 1 << " did not reach the log file\n" << ReadAll(StderrFile("run"));
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("run"));
        due = written;
        // ... and a burst more is under way at the kill: none of it may harm what was kept.
        for (int i = 0; i < 60; ++i, ++written) ASSERT_TRUE(pty.Write(CountedFrame(static_cast<std::uint32_t>(written))));
        p->signal(SIGKILL);
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 128 + SIGKILL);
    }

    // --- run 2: the same data folder, offline; ended in order once it holds its slot
    {
        auto p = Start("again", {offline});
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 1) || !p->running(); }));
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("again"));
        p->term();
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("again"));
    }

    // --- the log, read from its bytes
    const std::string lf = ReadAll(LogFile());
    const std::vector<LogRecord> recs = DecodeLog(lf);
    std::vector<std::int64_t> counters;
    for (const LogRecord& r : recs)
        if (const std::int64_t c = CounterOf(r); c >= 0 && r.ek == 1) counters.push_back(c);
    ASSERT_GE(counters.size(), due) << "of " << recs.size() << " records; stderr:\n" << ReadAll(StderrFile("run"));
    for (std::size_t i = 0; i < counters.size(); ++i) ASSERT_EQ(counters[i], static_cast<std::int64_t>(i)) << "in order and once";
    EXPECT_LE(counters.size(), written);
}

}  // namespace
