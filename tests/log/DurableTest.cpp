// Durable recording: the block being filled written in place about a second after its first new
// record, data syncs on the background syncer at most every five seconds, a log left by a crash
// found whole, and a failed write told once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "log/LogReader.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

using namespace lay;

constexpr std::uint64_t kTick = 55;

class DurableTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        core::AllgVar.msjetick = kTick;
        now_ = 100000;
    }

    // One tick of the window: the durable work, with the syncer's result waited for (it runs on a
    // thread of its own), then the time moves on.
    void Tick() {
        log::LogDurableTick(now_);
        if (log::LogVar.syncing) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (log::LogVar.syncing && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                log::LogDurableStep(now_);
            }
        }
        now_ += kTick;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }

    // Writes of a whole block, by block index, in the order they came.
    std::vector<std::size_t> BlockWrites() const {
        std::vector<std::size_t> out;
        for (const auto& [off, n] : files.writeLog)
            if (n == kBlk && off >= static_cast<std::int64_t>(kHdr)) out.push_back((static_cast<std::size_t>(off) - kHdr) / kBlk);
        return out;
    }
    int HeaderWrites() const {
        int n = 0;
        for (const auto& w : files.writeLog) n += w.first == 0 ? 1 : 0;
        return n;
    }

    // The newest number in the block headers of the file, read from its bytes.
    std::int32_t DiskNewest() {
        const auto& b = files.Bytes(kDefaultLog);
        std::int32_t newest = 0;
        for (std::size_t n = 0; Blk(n) + kBlk <= b.size(); ++n) newest = std::max(newest, I32(b, Blk(n) + kNre));
        return newest;
    }

    // Opens an image as a log the user names (the program's log is left without its state, as a
    // crash leaves it), walks it and leaves it untouched: the count of records shown and the newest
    // number.
    std::pair<int, std::int32_t> CountShown(const std::vector<std::uint8_t>& image) {
        const std::string name = "/home/user/look.lg1";
        files.Put(name, image);
        log::LogStatus s = log::LogOpen(name, false);
        std::pair<int, std::int32_t> r{0, 0};
        log::LogReader reader(log::LogVar);
        s |= reader.Open();
        for (log::RecordPos p = reader.First(log::LogVar.st, s); p.Valid();) {
            core::T_Telegramm te;
            reader.Record(p, te, s);
            ++r.first;
            r.second = te.nr;
            if (!reader.Next(p, log::LogVar.st, s)) break;
        }
        reader.Close();
        log::LogAssign(log::LogVar, std::string());
        files.files.erase(name);
        return r;
    }

    std::uint64_t now_ = 0;
};

TEST_F(DurableTest, BlockBeingFilledIsOnDiskASecondAfterItsFirstNewRecord) {
    log::LogOpen(kDefaultLog, false);
    Tick();
    AddFixed(5);  // between two ticks
    const std::uint64_t logged = now_ - kTick / 2;
    files.writeLog.clear();
    std::uint64_t writtenAt = 0;
    for (int i = 0; i < 40 && writtenAt == 0; ++i) {
        Tick();
        if (!BlockWrites().empty()) writtenAt = now_ - kTick;
    }
    ASSERT_NE(writtenAt, 0U);
    EXPECT_LE(writtenAt - logged, 1000U + kTick);
    EXPECT_GE(writtenAt - logged, 1000U - kTick);
    EXPECT_EQ(BlockWrites(), std::vector<std::size_t>{0});
    EXPECT_EQ(HeaderWrites(), 0) << "the header is not written while recording";

    // The block's header describes the records so far, in the file's own format.
    const auto& b = files.Bytes(kDefaultLog);
    EXPECT_EQ(I32(b, Blk(0) + kOfs), 4 * 38);
    EXPECT_EQ(I32(b, Blk(0) + kNra), 1);
    EXPECT_EQ(I32(b, Blk(0) + kNre), 5);
    EXPECT_EQ(I32(b, Blk(0) + kAnz), 5);
    EXPECT_EQ(F64(b, Blk(0) + kDta), F64(b, Rec(0, 0) + kDt));
    EXPECT_EQ(F64(b, Blk(0) + kDte), F64(b, Rec(0, 4 * 38) + kDt));
    EXPECT_EQ(I32(b, 8), 2128) << "still the header of its creation";

    // Killed now: a restart finds all five.
    EXPECT_EQ(CountShown(files.Bytes(kDefaultLog)), (std::pair<int, std::int32_t>{5, 5}));
}

TEST_F(DurableTest, AtMostOneWriteASecondWhileRecordsArriveAndEveryRecordIsOnDiskWithinASecond) {
    log::LogOpen(kDefaultLog, false);
    files.writeLog.clear();
    std::vector<std::pair<std::uint64_t, std::int32_t>> logged;  // time, number
    std::int32_t nr = 0;
    // 60 s of traffic: three records a tick fill a block about every 15 s.
    for (int i = 0; i < 60000 / static_cast<int>(kTick); ++i) {
        AddFixed(3);
        nr += 3;
        logged.emplace_back(now_, nr);
        Tick();
        // Whatever was logged more than a second and a tick ago is in the file.
        std::int32_t due = 0;
        for (const auto& [t, n] : logged)
            if (now_ - t > 1000 + kTick) due = n;
        ASSERT_GE(DiskNewest(), due) << "at " << now_;
    }
    const std::vector<std::size_t> writes = BlockWrites();
    const std::size_t blocks = static_cast<std::size_t>(log::LogVar.st.blakt) + 1;
    // One write in place a second at most, plus one for each block that filled up.
    EXPECT_LE(writes.size(), 60U + blocks);
    EXPECT_GE(writes.size(), 50U);
    // A crash now loses at most the last second.
    const auto shown = CountShown(files.Bytes(kDefaultLog));
    EXPECT_GE(shown.second, nr - 3 * static_cast<std::int32_t>(1000 / kTick + 1));
    EXPECT_EQ(shown.first, shown.second);
}

TEST_F(DurableTest, SyncsRunOnTheSyncerAtMostEveryFiveSeconds) {
    log::LogOpen(kDefaultLog, false);
    const int before = files.dataSyncs.load();
    for (int i = 0; i < 30000 / static_cast<int>(kTick); ++i) {
        AddFixed(1);
        Tick();
    }
    log::LogSyncDrain();
    const int syncs = files.dataSyncs.load() - before;
    EXPECT_LE(syncs, 30 / 5 + 1);
    EXPECT_GE(syncs, 30 / 5 - 1);
    EXPECT_FALSE(core::AllgVar.logerr);

    // When nothing is left to write or sync, the tick has no work: one compare.
    Ticks(200);
    EXPECT_FALSE(log::LogVar.syncing);
    EXPECT_EQ(log::LogVar.durableDue, log::kDurableNever);
}

TEST_F(DurableTest, NothingIsWrittenForALogThatTookNoRecord) {
    LogImage img(8);
    img.Block(0, 1, 10).St(0, 0, 1, 10);
    const std::string user = "/home/user/old.lg1";
    files.Put(user, img.bytes());
    log::LogOpen(user, false);
    files.writeLog.clear();
    Ticks(400);
    log::LogFlush();
    log::LogCloseExit();
    EXPECT_TRUE(files.writeLog.empty());
    EXPECT_EQ(files.Bytes(user), img.bytes());
}

TEST_F(DurableTest, WrappedRingLeftByACrashIsFoundWhole) {
    LogImage img(4);
    img.Block(0, 1, 860).Block(1, 861, 860).Block(2, 1721, 860).Block(3, 2581, 860).St(0, 3, 1, 3440);
    files.Put(kDefaultLog, img.bytes());
    log::LogOpen(kDefaultLog, false);
    // The ring moves on over block 0, then over block 1; each is written in place as it fills.
    for (int i = 0; i < 1200; ++i) {
        AddFixed(1);
        if (i % 4 == 0) Tick();
    }
    Ticks(40);
    // Killed: the header still says oldest 0, newest 3.
    const auto& b = files.Bytes(kDefaultLog);
    ASSERT_EQ(I32(b, kStBlakt), 3);
    const auto shown = CountShown(b);
    EXPECT_EQ(shown.second, 3440 + 1200);
    EXPECT_EQ(shown.first, 4 * 860 - 860 + (1200 - 860)) << "blocks 1..3 and the new records after the oldest went";
}

// ---------------------------------------------------------------- a failed write, told once

TEST_F(DurableTest, FullDiskIsToldOnceByTheTickAndNotAgainByGoingOfflineOrLeaving) {
    core::Setup.startOnline = 1;
    log::LogOpen(kDefaultLog, false);
    files.diskSpace = static_cast<std::int64_t>(Blk(0) + 100);  // no room for block 0
    AddFixed(3);
    Ticks(25);
    ASSERT_TRUE(core::AllgVar.logerr);

    // The tick: going offline with the file and the reason.
    EXPECT_EQ(log::LogWriteFailureTake(), "Log file /data/Z102Log.lg1: No space left on device.");
    core::Setup.startOnline = 0;
    log::LogReport(log::LogFlush());  // inside going offline
    core::AllgVar.logerr = false;
    log::LogReport(log::LogCloseExit());  // at the end
    // The failure is not told again; the end says what it cost: the records kept in memory.
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message,
              "The last 3 records could not be written to the log file /data/Z102Log.lg1 (No space left on device) and are lost.");
}

TEST_F(DurableTest, FailureWhileOfflineIsToldOnceAndAFailureAfterASuccessAgain) {
    core::Setup.startOnline = 0;
    log::LogOpen(kDefaultLog, false);
    AddFixed(3);
    files.writesLeft = 0;
    log::LogReport(log::LogFlush());
    log::LogReport(log::LogFlush());
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message, "Writing the log file /data/Z102Log.lg1 failed: Input/output error.");
    EXPECT_FALSE(core::AllgVar.logerr) << "told while offline: nothing to take offline";

    files.writesLeft = -1;
    log::LogReport(log::LogFlush());  // works again
    EXPECT_EQ(services.prompt.shown.size(), 1U);
    files.writesLeft = 0;
    log::LogReport(log::LogFlush());
    EXPECT_EQ(services.prompt.shown.size(), 2U);
}

TEST_F(DurableTest, FailedSyncTakesTheFailedWritePath) {
    core::Setup.startOnline = 1;
    log::LogOpen(kDefaultLog, false);
    files.dataSyncResult = EIO;
    AddFixed(2);
    Ticks(30);
    EXPECT_TRUE(core::AllgVar.logerr);
    EXPECT_EQ(log::LogWriteFailureTake(), "Log file /data/Z102Log.lg1: Input/output error.");
}

// ---------------------------------------------------------------- a full disk loses nothing

// The disk fills while records come, one a tick, at places that share one shape: nothing taken is
// given up. What fits of the block being filled is on disk as whole records under a header that
// claims just them, so a kill then leaves numbers without a hole and a restart goes on after the
// last record kept; when space returns, every record taken reaches the disk in order.
TEST_F(DurableTest, FullDiskKeepsEveryRecordTakenAndLeavesNoHoleInTheNumbers) {
    constexpr int kPerBlock = 860;  // records of 38 bytes in a block
    const struct {
        const char* name;
        std::int64_t space;  // where the disk is full
        int records;         // records taken
        int kept;            // whole records on disk while the disk is full
    } cases[] = {
        {"roomForSomeRecordsOfTheFirstBlock", static_cast<std::int64_t>(Rec(0, 5 * 38)) + 10, 400, 5},
        {"roomForSomeRecordsOfANewBlock", static_cast<std::int64_t>(Rec(1, 100 * 38)) + 10, 2 * kPerBlock + 40, kPerBlock + 100},
        {"roomForTheBlockHeaderOnly", static_cast<std::int64_t>(Rec(1, 0)) + 20, 2 * kPerBlock + 40, kPerBlock},
        {"roomForPartOfTheBlockHeader", static_cast<std::int64_t>(Blk(1)) + 30, 2 * kPerBlock + 40, kPerBlock},
        {"noRoomForANewBlock", static_cast<std::int64_t>(Blk(1)), 2 * kPerBlock + 40, kPerBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log::LogAssign(log::LogVar, std::string());
        files.files.erase(kDefaultLog);
        files.diskSpace = -1;
        log::LogOpen(kDefaultLog, false);
        files.diskSpace = c.space;
        for (int i = 0; i < c.records; ++i) {
            AddFixed(1);
            Tick();
        }
        EXPECT_TRUE(core::AllgVar.logerr);
        EXPECT_EQ(+log::LogVar.st.nre, c.records);

        // Going offline writes the state of a close as far as the disk takes it; a kill then.
        log::LogFlush();
        const std::vector<std::uint8_t> full = files.Bytes(kDefaultLog);

        // Space returns: every record taken reaches the disk, and recording goes on after them.
        files.diskSpace = -1;
        Ticks(2);
        AddFixed(1);
        log::LogFlush();
        const std::vector<std::uint8_t> after = files.Bytes(kDefaultLog);
        EXPECT_EQ(CountShown(full), (std::pair<int, std::int32_t>{c.kept, c.kept})) << "whole records, numbered without a hole";
        EXPECT_EQ(CountShown(after), (std::pair<int, std::int32_t>{c.records + 1, c.records + 1}));

        // A restart from what the full disk held goes on after the last record kept.
        log::LogAssign(log::LogVar, std::string());
        files.Put(kDefaultLog, full);
        log::LogOpen(kDefaultLog, false);
        core::T_Telegramm te = Fixed();
        log::LogTelAdd(te);
        EXPECT_EQ(+te.nr, c.kept + 1);
        log::LogFlush();
        EXPECT_EQ(CountShown(files.Bytes(kDefaultLog)), (std::pair<int, std::int32_t>{c.kept + 1, c.kept + 1}));
    }
}

// ---------------------------------------------------------------- the header after new parameters

TEST_F(DurableTest, HeaderUpdateWritesTheParametersAndWhatIsOnDiskWithoutABlock) {
    log::LogOpen(kDefaultLog, false);
    AddFixed(10);
    Ticks(25);  // the ten records are on disk
    AddFixed(5);  // these not yet
    core::ComVar1.bp.baud = 19200;
    core::ComVar2.bp.fkt = 2;
    files.writeLog.clear();
    const log::LogStatus s = log::LogHdrUpdate();
    EXPECT_FALSE(s.Problem());
    EXPECT_TRUE(BlockWrites().empty());
    EXPECT_EQ(HeaderWrites(), 1);
    const auto& b = files.Bytes(kDefaultLog);
    EXPECT_EQ(I32(b, 8), 2000);
    EXPECT_EQ(I32(b, 1016 + 16), 19200);
    EXPECT_EQ(I32(b, 1508 + 104), 2);
    EXPECT_EQ(I32(b, kStNre), 10) << "only what is on disk";
    EXPECT_EQ(I32(b, kStBlbel), 1);
    EXPECT_EQ(I32(b, 4), 2128 + 32768);
    const int syncs = files.dataSyncs.load();
    Ticks(static_cast<int>(log::kDurableSyncMs / kTick) + 1);
    EXPECT_GT(files.dataSyncs.load(), syncs) << "the header is synced by the syncer";

    // A crash now: the parameters come back with the log, and the five records written in place
    // meanwhile are found beyond what the header says.
    core::ComVar1.bp.baud = 9600;
    ASSERT_EQ(I32(b, kStNre), 10);
    const std::vector<std::uint8_t> crashed = b;
    log::LogAssign(log::LogVar, std::string());
    files.Put(kDefaultLog, crashed);
    log::LogOpen(kDefaultLog, false);
    EXPECT_EQ(+core::ComVar1.bp.baud, 19200);
    EXPECT_EQ(+log::LogVar.st.nre, 15);
}

}  // namespace
}  // namespace z102::testing
