// Reading the log beside the recorder: stepping over blocks, jumping by number, the cache.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "log/LogReader.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/ViewTestSupport.h"

namespace z102::testing {
namespace {

class LogReaderTest : public LogFixture {
protected:
    // A ring of 32 blocks that has wrapped: the oldest record is not number 1.
    void WrappedLog() {
        core::ParAlg.maxlog = 1;
        log::LogOpen(kDefaultLog, false);
        AddFixed(32 * 860 + 500);
    }
    std::int32_t NrAt(log::LogReader& r, const log::RecordPos& p, log::LogStatus& s) {
        core::T_Telegramm te;
        EXPECT_TRUE(r.Record(p, te, s));
        return te.nr;
    }
};

TEST_F(LogReaderTest, WalksEveryRecordOfAWrappedRingBothWays) {
    WrappedLog();
    log::LogReader r(log::LogVar);
    log::LogStatus s = r.Open();
    const log::T_LogSt st = log::LogSnapshot();
    ASSERT_EQ(st.blalt, 1);
    ASSERT_EQ(log::LogRecordCount(st), 31 * 860 + 500);

    std::vector<std::int32_t> fwd;
    for (log::RecordPos p = r.First(st, s); p.Valid();) {
        fwd.push_back(NrAt(r, p, s));
        if (!r.Next(p, st, s)) break;
    }
    ASSERT_EQ(static_cast<std::int64_t>(fwd.size()), log::LogRecordCount(st));
    for (std::size_t k = 0; k < fwd.size(); ++k) ASSERT_EQ(fwd[k], st.nra + static_cast<std::int32_t>(k));

    std::vector<std::int32_t> back;
    for (log::RecordPos p = r.Last(st, s); p.Valid();) {
        back.push_back(NrAt(r, p, s));
        if (!r.Prev(p, st, s)) break;
    }
    ASSERT_EQ(back.size(), fwd.size());
    EXPECT_TRUE(std::equal(back.rbegin(), back.rend(), fwd.begin()));
    EXPECT_FALSE(s.Problem());
}

TEST_F(LogReaderTest, JumpByNumberEqualsTheWalkAndReadsOneBlockAtMost) {
    WrappedLog();
    log::LogReader r(log::LogVar);
    log::LogStatus s = r.Open();
    const log::T_LogSt st = log::LogSnapshot();
    std::map<std::int32_t, log::RecordPos> walk;
    for (log::RecordPos p = r.First(st, s); p.Valid();) {
        walk[NrAt(r, p, s)] = p;
        if (!r.Next(p, st, s)) break;
    }

    log::LogReader fresh(log::LogVar, 1);
    fresh.Open();
    for (std::int32_t nr = st.nra; nr <= st.nre; nr += 97) {
        const int reads = files.reads;
        EXPECT_GE(fresh.FindBlock(nr, st), 0);
        EXPECT_EQ(files.reads, reads) << "the index alone finds the block";
        const log::RecordPos p = fresh.FindRecord(nr, st, s);
        EXPECT_LE(files.reads - reads, 1);
        EXPECT_EQ(p, walk[nr]) << nr;
    }
    for (std::int32_t nr : {st.nra, st.nra + 859, st.nra + 860, st.nre - 1, st.nre}) EXPECT_EQ(fresh.FindRecord(nr, st, s), walk[nr]) << nr;
    // Outside the log: the nearest end.
    EXPECT_EQ(fresh.FindRecord(st.nra - 5, st, s), walk[st.nra]);
    EXPECT_EQ(fresh.FindRecord(st.nre + 5, st, s), walk[st.nre]);
}

// A log of 400 full blocks opened from its header knows its blocks only as they are read: a jump
// by number finds its block by bisection, reading a header for each block it looks at.
TEST_F(LogReaderTest, JumpByNumberInALogOpenedFromItsHeaderReadsAHeaderPerBisectionStep) {
    const std::string name = "/home/user/large.lg1";
    files.Put(name, FixedFrameLog(500, 400, 1));
    log::LogOpen(name, false);
    ASSERT_FALSE(log::LogIndexComplete(log::LogVar));
    const log::T_LogSt st = log::LogSnapshot();
    for (const std::int32_t nr : {1, 860, 861, 171999, 172000, 300001, 343999, 344000}) {
        log::LogOpen(name, false);  // nothing known beyond what opening read
        log::LogReader r(log::LogVar, 1);
        log::LogStatus s = r.Open();
        const int reads = files.reads;
        const log::RecordPos p = r.FindRecord(nr, st, s);
        EXPECT_EQ(p, (log::RecordPos{(nr - 1) / 860, (nr - 1) % 860})) << nr;
        EXPECT_LE(files.reads - reads, 2 * 9 + 1) << nr << ": a header per step of the bisection over 400 blocks, and the block";
        EXPECT_FALSE(s.Problem());
    }
}

TEST_F(LogReaderTest, SeesTheBlockBeingFilledWithoutAFlush) {
    log::LogOpen(kDefaultLog, false);
    log::LogReader r(log::LogVar);
    log::LogStatus s = r.Open();
    EXPECT_FALSE(r.First(log::LogVar.st, s).Valid());
    AddFixed(3);
    EXPECT_EQ(NrAt(r, r.Last(log::LogVar.st, s), s), 3);
    AddFixed(1);
    EXPECT_EQ(NrAt(r, r.Last(log::LogVar.st, s), s), 4);
}

TEST_F(LogReaderTest, BlockRewrittenByRecordingIsReadAgain) {
    WrappedLog();
    log::LogReader r(log::LogVar);
    log::LogStatus s = r.Open();
    const std::int32_t before = r.Block(5, s)->Nr(0);
    AddFixed(360 + 5 * 860 + 1);  // the ring moves on over block 5 and writes it
    const std::int32_t after = r.Block(5, s)->Nr(0);
    EXPECT_EQ(after, before + 32 * 860);
}

TEST_F(LogReaderTest, SnapshotRangeEndsAtItsNewestBlock) {
    log::LogOpen(kDefaultLog, false);
    AddFixed(100);
    const log::T_LogSt snap = log::LogSnapshot();
    AddFixed(2000);  // recording goes on into blocks 1 and 2
    log::LogReader r(log::LogVar);
    log::LogStatus s = r.Open();
    log::RecordPos p = r.First(snap, s);
    int n = 1;
    while (r.Next(p, snap, s)) ++n;
    EXPECT_EQ(p.block, 0);
    EXPECT_EQ(n, 860);  // block 0 was filled after the snapshot; the caller stops at snap.nre
}

TEST_F(LogReaderTest, WithoutItsOwnHandleOnlyTheBlockBeingFilledIsRead) {
    log::LogOpen(kDefaultLog, false);
    AddFixed(900);
    log::LogReader r(log::LogVar);
    files.files.erase(kDefaultLog);  // the reader cannot open the file any more
    log::LogStatus s = r.Open();
    EXPECT_TRUE(s.damaged);
    EXPECT_EQ(r.Block(0, s)->Count(), 0);
    EXPECT_EQ(r.Block(1, s)->Count(), 40);
}

}  // namespace
}  // namespace z102::testing
