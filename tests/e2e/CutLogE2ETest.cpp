// A log cut short by another process: the real program records frames streamed into a monitor
// channel over a pseudo-terminal and is ended in order; the log is then cut inside its newest
// block at each offset of a table (as another program truncating it would leave it), and the
// program is started on it and ended again. The log it leaves is read here from the file format
// alone: every block header agrees with the records the block holds, no torn record is left, and
// every record before the cut is still there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

constexpr std::size_t kHdrSize = 2128;
constexpr std::size_t kCtrl = 2000;
constexpr std::size_t kBlkSize = 32768;
constexpr std::size_t kBlkHead = 64;
constexpr std::size_t kCountedRecord = 48;  // a counted frame of 16 octets and its 32-octet head

std::int32_t Int(const std::string& f, std::size_t off) { return static_cast<std::int32_t>(Dword(f, off)); }

class CutLogE2E : public IsolatedProgram {
protected:
    // Starts the program with args, waits until it holds its slot, ends it with SIGTERM and
    // expects a clean end.
    void RunAndEnd(const std::string& tag, const std::vector<std::string>& args) {
        auto p = Start(tag, args);
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 1) || !p->running(); }));
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile(tag));
        p->term();
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile(tag));
    }
};

// Where the newest block is cut, counted from its start.
struct Cut {
    const char* name;
    std::size_t at;
};

TEST_F(CutLogE2E, ALogCutInsideItsNewestBlockIsLeftWithBlockHeadersThatAgreeWithTheirRecords) {
    InstallTexts();
    Pty pty;
    OpenComPorts(pty);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteMonitorParameters();
    const std::string online = EnglishText(674);
    const std::string offline = EnglishText(673);

    // --- a log of a block and a part of the next, closed in order
    constexpr std::uint32_t kFrames = 800;
    {
        auto p = Start("record", {par.string(), online});
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(LogFile()) || !p->running(); }));
        for (std::uint32_t k = 0; k < kFrames; ++k) ASSERT_TRUE(pty.Write(CountedFrame(k)));
        const std::vector<std::uint8_t> last = CountedFrame(kFrames - 1);
        ASSERT_TRUE(WaitUntil([&] { return ReadAll(LogFile()).find(std::string(last.begin(), last.end())) != std::string::npos || !p->running(); }));
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("record"));
        p->term();
        ASSERT_TRUE(p->wait().has_value());
    }
    const std::string clean = ReadAll(LogFile());
    const LogRing ring = ReadLogRing(clean);
    ASSERT_TRUE(ring.Valid());
    ASSERT_GE(ring.newest, 1) << "the log fills more than one block";
    const std::size_t newest = kHdrSize + static_cast<std::size_t>(ring.newest) * kBlkSize;
    ASSERT_GT(clean.size(), newest + kBlkHead + 10 * kCountedRecord);
    const std::vector<LogRecord> all = DecodeLogRecords(clean, LogWalk::kStrict);
    ASSERT_GT(all.size(), 700u);

    const Cut cuts[] = {
        {"insideTheBlockHeader", 10},
        {"rightAfterTheBlockHeader", kBlkHead},
        {"insideTheFirstRecord", kBlkHead + 20},
        {"insideTheFourthRecord", kBlkHead + 3 * kCountedRecord + 30},
        {"betweenTwoRecords", kBlkHead + 6 * kCountedRecord},
        {"insideARecordFurtherOn", kBlkHead + 9 * kCountedRecord + 2},
    };
    int failures = 0;
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        // The clean log, cut by another program while none runs.
        {
            std::ofstream out(LogFile(), std::ios::binary | std::ios::trunc);
            out.write(clean.data(), static_cast<std::streamsize>(newest + c.at));
        }
        RunAndEnd(std::string("again-") + c.name, {offline});
        if (HasFatalFailure()) return;

        const std::string f = ReadAll(LogFile());
        EXPECT_EQ(Dword(f, 8), 2000u) << "closed properly";
        EXPECT_LE(static_cast<std::size_t>(Dword(f, 4)), f.size()) << "the length claims more than the file";
        std::vector<LogBlock> blocks;
        // Counted on the way, for the figures: block headers and records that disagree.
        {
            std::vector<LogBlock> seen;
            const std::vector<LogRecord> lenient = DecodeLogRecords(f, LogWalk::kLenient, &seen);
            int bad = 0;
            for (std::size_t i = 1; i < lenient.size(); ++i) bad += lenient[i].nr != lenient[i - 1].nr + 1 ? 1 : 0;
            for (const LogBlock& b : seen) {
                if (b.count == 0) continue;
                const std::int32_t lastNr = lenient[b.begin + static_cast<std::size_t>(b.count) - 1].nr;
                const std::int32_t firstNr = lenient[b.begin].nr;
                bad += (static_cast<std::size_t>(b.ofs) != b.lastOff || b.anz != b.count || b.nre != lastNr || b.nra != firstNr) ? 1 : 0;
            }
            if (bad != 0) ++failures;
        }
        std::vector<LogRecord> recs = DecodeLogRecords(f, LogWalk::kStrict, &blocks);
        CheckNumbersAndBlocks(recs, blocks, true);
        ASSERT_FALSE(recs.empty());
        EXPECT_EQ(Int(f, kCtrl + 24), recs.back().nr) << "newest number";
        // Every record that lay whole before the cut is kept, in order.
        std::size_t expected = 0;
        const std::size_t firstInNewest = static_cast<std::size_t>(Int(clean, newest + 8));
        for (const LogRecord& r : all) {
            const std::size_t nr = static_cast<std::size_t>(r.nr);
            if (nr < firstInNewest) ++expected;
            else if ((nr - firstInNewest + 1) * kCountedRecord + kBlkHead <= c.at) ++expected;
        }
        EXPECT_EQ(recs.size(), expected);
        for (std::size_t i = 0; i < recs.size() && i < all.size(); ++i) ASSERT_EQ(recs[i].b, all[i].b) << "record " << all[i].nr;
        // One message says that the log was repaired and how many records were given up.
        std::string told = EnglishText(2087);
        for (const std::string& v : {LogFile().string(), std::to_string(all.size() - expected)}) told.replace(told.find("%s"), 2, v);
        const std::string err = ReadAll(StderrFile(std::string("again-") + c.name));
        EXPECT_NE(err.find(told), std::string::npos) << err;
        EXPECT_EQ(err.find(EnglishText(1203)), std::string::npos) << err;
    }
    std::cout << "[ figures  ] cuts whose log was left inconsistent: " << failures << " of " << std::size(cuts) << "\n";
}

}  // namespace
