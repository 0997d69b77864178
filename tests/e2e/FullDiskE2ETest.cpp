// A full disk loses no numbered record: the real program records a monitor channel fed at
// 115200 Bd over a pseudo-terminal into a data folder on a 400 kB file system until the disk is
// full; it goes offline by itself, is ended with SIGTERM, and is started again once the file system
// has room, recording more. The log it leaves is read here from the file format alone: numbers
// without a hole, the frames in the order they were sent, the second run's records right after the
// last record the first one kept. Skipped where the sandbox refuses mounting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

using Clock = std::chrono::steady_clock;

constexpr std::size_t kCtrl = 2000;
constexpr std::size_t kBlkSize = 32768;

std::int32_t Int(const std::string& f, std::size_t off) { return static_cast<std::int32_t>(Dword(f, off)); }

// The records of a closed log from its oldest block to its newest, each block followed by its
// chain as far as the file holds it (the newest block may end early on a full disk). Every link,
// length and block header must agree with the records.
std::vector<LogRecord> DecodeLog(const std::string& f) {
    EXPECT_EQ(Dword(f, 0), 0x5A000201u);
    EXPECT_EQ(Dword(f, 8), 2000u) << "closed properly";
    const LogRing ring = ReadLogRing(f);
    if (!ring.Valid()) {
        ADD_FAILURE() << "control block: blocks " << ring.blocks << " oldest " << ring.oldest << " newest " << ring.newest;
        return {};
    }
    EXPECT_LE(static_cast<std::size_t>(Dword(f, 4)), f.size()) << "the length claims more than the file";
    std::vector<LogBlock> blocks;
    std::vector<LogRecord> out = DecodeLogRecords(f, LogWalk::kStrict, &blocks);
    CheckNumbersAndBlocks(out, blocks, false);
    if (!out.empty()) {
        EXPECT_EQ(Int(f, kCtrl + 24), out.back().nr) << "newest number";
    }
    return out;
}

class FullDiskE2E : public IsolatedProgram {
protected:
    void SetUp() override {
        IsolatedProgram::SetUp();
        fs::create_directories(DataFolder());
        const int rc = MountSmallFs(DataFolder(), "400k");
        if (rc != 0) GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(rc);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) UnmountSmallFs(DataFolder());
        IsolatedProgram::TearDown();
    }

    std::uintmax_t LogSize() const {
        std::error_code ec;
        const auto n = fs::file_size(LogFile(), ec);
        return ec ? 0 : n;
    }

    // Runs the program online on the monitor channel and feeds it counted frames from `first` on,
    // paced at 115200 Bd (8N1), until done() holds; then ends it with SIGTERM. Returns the count of
    // frames written.
    std::uint32_t Run(const std::string& tag, Pty& pty, const fs::path& par, std::uint32_t first,
                      const std::function<bool(pid_t)>& done) {
        auto p = Start(tag, {par.string(), EnglishText(674)});
        EXPECT_TRUE(p->started());
        pid_t pid = -1;
        // Online once the port is open.
        for (const auto end = Clock::now() + 60s; Clock::now() < end && p->running() && pid < 0;) {
            for (const pid_t id : ProcessesOf(root_ / "prog" / "zedra102"))
                if (HoldsOpen(id, pty.path)) pid = id;
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_GT(pid, 0) << "the port did not open\n" << ReadAll(StderrFile(tag));
        std::uint32_t k = first;
        if (pid > 0) {
            const auto start = Clock::now();
            for (const auto end = start + 60s; Clock::now() < end && p->running() && !done(pid);) {
                // 11520 characters a second, 16 to a frame.
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                const auto due = static_cast<std::uint64_t>(ms) * 11520 / 1000 / 16;
                while (k - first < due && pty.Write(CountedFrame(k))) ++k;
                std::this_thread::sleep_for(5ms);
            }
            EXPECT_TRUE(done(pid)) << "stderr:\n" << ReadAll(StderrFile(tag));
        }
        p->term();
        const auto code = p->wait(30s);
        EXPECT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        if (code) {
            EXPECT_EQ(*code, 0) << ReadAll(StderrFile(tag));
        }
        return k - first;
    }

    bool mounted_ = false;
};

TEST_F(FullDiskE2E, FullDiskLeavesNoHoleInTheNumbersAndARestartGoesOnAfterTheLastRecordKept) {
    InstallTexts();
    Pty pty;
    OpenComPorts(pty);
    ASSERT_FALSE(HasFatalFailure());
    // Channel 1 watches COM 1 at 115200 Bd without a link procedure (a monitor); channel 2 has no port.
    const fs::path par = WriteMonitorParameters(kBaudIndex115200, 115200);

    // --- run 1: until the disk is full and the program has gone offline by itself (its port closed)
    const std::uint32_t sent1 = Run("full", pty, par, 0, [&](pid_t pid) { return !HoldsOpen(pid, pty.path); });
    ASSERT_FALSE(HasFailure());
    const std::string full = ReadAll(LogFile());
    const std::vector<LogRecord> kept = DecodeLog(full);
    ASSERT_FALSE(kept.empty());
    std::vector<std::int64_t> counters;
    for (const LogRecord& r : kept)
        if (const std::int64_t c = CounterOf(r); c >= 0) counters.push_back(c);
    ASSERT_GT(counters.size(), 4000u) << "the disk did not fill";
    for (std::size_t i = 0; i < counters.size(); ++i) ASSERT_EQ(counters[i], static_cast<std::int64_t>(i)) << "in order and once";
    EXPECT_LE(counters.size(), sent1);
    const std::int32_t lastKept = kept.back().nr;
    std::cout << "[ figures  ] 400 kB file system: " << sent1 << " frames sent, " << counters.size() << " kept, records "
              << kept.front().nr << ".." << lastKept << " without a hole, log file " << full.size() << " bytes\n";

    // --- run 2: room again; recording goes on after the last record kept. Frames written after
    // the first run stopped reading still wait on the line; they are dropped, so that the second
    // run reads only its own.
    ASSERT_EQ(::tcflush(pty.slave, TCIFLUSH), 0) << std::strerror(errno);
    ASSERT_EQ(ResizeSmallFs(DataFolder(), "4m"), 0);
    const std::uintmax_t before = LogSize();
    const std::uint32_t base = 1000000;
    Run("again", pty, par, base, [&](pid_t) { return LogSize() >= before + 2 * kBlkSize; });
    ASSERT_FALSE(HasFailure());
    const std::vector<LogRecord> all = DecodeLog(ReadAll(LogFile()));
    ASSERT_GT(all.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(all[i].nr, kept[i].nr);
        ASSERT_EQ(all[i].b, kept[i].b) << "record " << kept[i].nr << " as kept";
    }
    EXPECT_EQ(all[kept.size()].nr, lastKept + 1);
    std::int64_t next = base;
    for (std::size_t i = kept.size(); i < all.size(); ++i) {
        const std::int64_t c = CounterOf(all[i]);
        if (c < 0) continue;
        ASSERT_EQ(c, next) << "the second run's frames in order and once";
        ++next;
    }
    EXPECT_GT(next, base);
    std::cout << "[ figures  ] after the restart: records " << all.front().nr << ".." << all.back().nr << " without a hole\n";
}

}  // namespace
