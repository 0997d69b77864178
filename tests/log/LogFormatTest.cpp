// The log file's bytes as the format defines them, decoded here at fixed offsets.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

using namespace lay;

// Each test reads the log's bytes from the fixture's in-memory files, with lay offsets; Blk(n) is
// where block n starts and Rec(n, o) is the record at record-area offset o of block n.
class LogFormatTest : public LogFixture {};

// A fresh log is only its 2128-byte header. The length at offset 4 and the value at offset 8 both
// equal the file size, no block is in use yet, and 3126 is the count LogBlanz gives for a maximum
// size of 100.
TEST_F(LogFormatTest, NewDefaultLogIsAHeaderOf2128BytesWith3126Blocks) {
    core::ParAlg.fltAnz.ein = 1;  // stored off whatever is in force
    core::ParAlg.fltLog.ein = 1;
    const log::LogStatus s = log::LogOpen(kDefaultLog, false);
    EXPECT_TRUE(s.created);
    EXPECT_FALSE(s.Problem());

    const auto& b = files.Bytes(kDefaultLog);
    ASSERT_EQ(b.size(), 2128U);
    EXPECT_EQ(U32(b, 0), 0x5A000201U);
    EXPECT_EQ(I32(b, 4), 2128);  // dlg
    EXPECT_EQ(I32(b, 8), 2128);  // ende: never closed
    EXPECT_EQ(I32(b, 12), 0);
    EXPECT_EQ(I32(b, 16), 1000);
    EXPECT_EQ(I32(b, 16 + 0x58), 100);
    EXPECT_EQ(b[492], 0);
    EXPECT_EQ(b[880], 0);
    EXPECT_EQ(I32(b, 1016), 492);
    EXPECT_EQ(I32(b, 1508), 492);
    EXPECT_EQ(I32(b, kSt), 128);
    EXPECT_EQ(I32(b, kStBlanz), 3126);
    // The oldest, current and used block counts, the first and last record number and the field at
    // kStUeb all start at zero. The streamed offset names the field that fails.
    for (std::size_t off : {kStBlalt, kStBlakt, kStBlbel, kStNra, kStNre, kStUeb}) EXPECT_EQ(I32(b, off), 0) << off;
    EXPECT_EQ(F64(b, kStDta), 0.0);
    EXPECT_EQ(F64(b, kStDte), 0.0);
}

// Closing appends one zeroed block, so the file is 2128 + 32768 = 34896 bytes and the length field
// follows. The value at offset 8 turns from the file size into 2000, one block counts as used, and
// the current block stays 0.
TEST_F(LogFormatTest, ClosedEmptyLogHoldsOneEmptyBlockAndIsAcceptedAgain) {
    log::LogOpen(kDefaultLog, false);
    const log::LogStatus c = log::LogCloseExit();
    EXPECT_FALSE(c.Problem());

    const auto& b = files.Bytes(kDefaultLog);
    ASSERT_EQ(b.size(), 34896U);
    EXPECT_EQ(I32(b, 4), 34896);
    EXPECT_EQ(I32(b, 8), 2000);
    EXPECT_EQ(I32(b, kStBlbel), 1);
    EXPECT_EQ(I32(b, kStBlakt), 0);
    // The ASSERT stops at the first non-zero byte and reports its offset relative to the block
    // start, so one stray byte gives one failure.
    for (std::size_t i = Blk(0); i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "block byte " << i - Blk(0);

    // Reopening the closed file finds it rather than creating it, and leaves logsave unset.
    const log::LogStatus s = log::LogOpen(kDefaultLog, false);
    EXPECT_FALSE(s.created);
    EXPECT_FALSE(s.Problem());
    EXPECT_FALSE(core::AllgVar.logsave);
}

// 2192 is Blk(0), which is 2128, plus the 64-byte block header. A fixed frame with lg 5 becomes a
// 38-byte record.
TEST_F(LogFormatTest, FirstRecordStartsAtFileOffset2192) {
    log::LogOpen(kDefaultLog, false);
    core::T_Telegramm te = Fixed(2, 41);
    log::LogTelAdd(te);
    log::LogCloseExit();

    const auto& b = files.Bytes(kDefaultLog);
    const std::size_t r = 2192;
    ASSERT_EQ(Rec(0, 0), r);
    // The length of the record before is 0 for the first record of a block. kLga is the record's
    // own length, which is the step to the next record.
    EXPECT_EQ(U16(b, r + kLgv), 0);
    EXPECT_EQ(U16(b, r + kLga), 38);
    EXPECT_EQ(b[r + kStat], 41);
    EXPECT_EQ(b[r + kTa], 2);
    EXPECT_EQ(U16(b, r + kLg), 5);
    EXPECT_EQ(I32(b, r + kNr), 1);
    EXPECT_EQ(b[r + kEk], 2);
    EXPECT_EQ(b[r + kB], 0x10);
    EXPECT_EQ(b[r + kB + 4], 0x16);
    const double dt = core::EncodeDateTime(2026, 12, 14, 9, 30, 0, 0);
    EXPECT_DOUBLE_EQ(F64(b, r + kDt), dt);
    // Block header and control block.
    EXPECT_EQ(U32(b, Blk(0)), 0U);  // pz slot
    // kOfs points at the block's last record, here the only one, at offset 0. The block and the
    // file header both carry first and last number 1 and the first record's time.
    EXPECT_EQ(I32(b, Blk(0) + kOfs), 0);
    EXPECT_EQ(I32(b, Blk(0) + kNra), 1);
    EXPECT_EQ(I32(b, Blk(0) + kNre), 1);
    EXPECT_EQ(I32(b, Blk(0) + kAnz), 1);
    EXPECT_DOUBLE_EQ(F64(b, Blk(0) + kDta), dt);
    EXPECT_EQ(I32(b, kStNra), 1);
    EXPECT_EQ(I32(b, kStNre), 1);
    EXPECT_DOUBLE_EQ(F64(b, kStDta), dt);
}

// Where records land, by the sizes that lead up to a block's end. A record fits when it ends at
// least one byte before the last byte of its block.
struct Geometry {
    const char* name;
    std::vector<std::pair<int, std::int16_t>> runs;  // count records of frame length lg
    std::int32_t blakt;                               // block being filled at the end
    std::int32_t block0Count;
    std::int32_t block0LastEnd;                       // record-area offset after block 0's last record
};
// Lets gtest show each parameter by its name field in failure output.
void PrintTo(const Geometry& g, std::ostream* os) { *os << g.name; }

class GeometryTest : public LogFormatTest, public ::testing::WithParamInterface<Geometry> {};

// Frames of length 5 give 38-byte records and frames of length 270 give 302-byte records. All of
// them sit behind the 64-byte header of a 32768-byte block.
TEST_P(GeometryTest, RecordsFillBlocksUpToOneByteBeforeTheEnd) {
    const Geometry& g = GetParam();
    log::LogOpen(kDefaultLog, false);
    std::int32_t total = 0;
    for (const auto& [count, lg] : g.runs) {
        // The init-capture copies lg into the lambda, so every one of the count records is a frame
        // of that length, whatever its index.
        AddN(count, [lg = lg](int) { return Frame(lg); });
        total += count;
    }
    log::LogCloseExit();

    const auto& b = files.Bytes(kDefaultLog);
    EXPECT_EQ(I32(b, kStBlakt), g.blakt);
    EXPECT_EQ(I32(b, kStNre), total);
    EXPECT_EQ(I32(b, Blk(0) + kAnz), g.block0Count);
    EXPECT_EQ(I32(b, Blk(0) + kNre), g.block0Count);
    // kOfs is the record-area offset of block 0's last record; adding that record's own length
    // kLga gives the offset where it ends.
    const std::int32_t last = I32(b, Blk(0) + kOfs);
    EXPECT_EQ(last + U16(b, Rec(0, static_cast<std::size_t>(last)) + kLga), g.block0LastEnd);
    // Counted with the 64-byte header, block 0's last record must end within the block's first
    // 32767 bytes, which is the rule the cases probe.
    EXPECT_LE(64 + g.block0LastEnd, 32767);
    // Applies only when a second block was opened: its first record has no record before it and
    // carries the number after block 0's count.
    if (g.blakt == 1) {
        EXPECT_EQ(I32(b, Blk(1) + kNra), g.block0Count + 1);
        EXPECT_EQ(U16(b, Rec(1, 0) + kLgv), 0);
        EXPECT_EQ(I32(b, Rec(1, 0) + kNr), g.block0Count + 1);
    }
}

// Worked numbers: 860 × 38 = 32680, and 64 + 32680 = 32744 fits, while an 861st record would end
// at 32782. 108 × 302 = 32616 leaves 32767 − 64 − 32616 = 87 bytes, so the 86-byte record of lg 54
// ends two bytes before the end and stays, while the lg 56 record reaches the last byte and moves
// on.
INSTANTIATE_TEST_SUITE_P(
    Blocks, GeometryTest,
    ::testing::Values(Geometry{"fixedFrames860FillOneBlock", {{860, 5}}, 0, 860, 860 * 38},
                      Geometry{"fixedFrame861OpensTheNextBlock", {{861, 5}}, 1, 860, 860 * 38},
                      Geometry{"recordEndingOnTheLastByteGoesToTheNextBlock", {{108, 270}, {1, 56}}, 1, 108, 108 * 302},
                      Geometry{"recordEndingTwoBytesBeforeTheEndStays", {{108, 270}, {1, 54}}, 0, 109, 108 * 302 + 86},
                      Geometry{"largestRecords", {{109, 270}}, 1, 108, 108 * 302}),
    [](const ::testing::TestParamInfo<Geometry>& p) { return std::string(p.param.name); });

// A maximum size of 1 gives 32 blocks. 32 × 860 records fill them all, and record 27521 wraps onto
// block 0, which makes block 1 the oldest.
TEST_F(LogFormatTest, WrapWithMaximumSizeOneMovesTheOldestBlock) {
    core::ParAlg.maxlog = 1;
    log::LogOpen(kDefaultLog, false);
    AddFixed(32 * 860 + 1);  // 32 full blocks and one record that wraps onto block 0
    log::LogCloseExit();

    const auto& b = files.Bytes(kDefaultLog);
    EXPECT_EQ(I32(b, kStBlanz), 32);
    EXPECT_EQ(I32(b, kStBlalt), 1);
    EXPECT_EQ(I32(b, kStBlakt), 0);
    EXPECT_EQ(I32(b, kStBlbel), 32);
    // Wrapping reuses blocks, so the file stays at the header plus 32 blocks: 2128 + 1048576 =
    // 1050704 bytes.
    EXPECT_EQ(b.size(), 2128U + 32U * 32768U);
    // The oldest kept record is the first of block 1; shown relative to nra it is number 1.
    const std::int32_t oldest = I32(b, Rec(1, 0) + kNr);
    EXPECT_EQ(oldest, 861);
    EXPECT_EQ(I32(b, kStNra), oldest);
    // A record is shown as its stored number less nra − 1, so the oldest kept record, 861, shows
    // as 1.
    EXPECT_EQ(oldest - (I32(b, kStNra) - 1), 1);
    EXPECT_DOUBLE_EQ(F64(b, kStDta), F64(b, Rec(1, 0) + kDt));
    // Block 0 was overwritten by the newest record alone.
    EXPECT_EQ(I32(b, Blk(0) + kAnz), 1);
    EXPECT_EQ(I32(b, Rec(0, 0) + kNr), 32 * 860 + 1);
    EXPECT_EQ(I32(b, kStNre), 32 * 860 + 1);
}

// A maximum of 0 leaves a single block. Record 861 does not fit after the first 860, so the block
// starts over holding only that record, and nra and nre both become 861.
TEST_F(LogFormatTest, RingOfOneBlockOverwritesItself) {
    core::ParAlg.maxlog = 0;
    log::LogOpen(kDefaultLog, false);
    AddFixed(861);
    log::LogCloseExit();

    const auto& b = files.Bytes(kDefaultLog);
    EXPECT_EQ(I32(b, kStBlanz), 1);
    EXPECT_EQ(I32(b, kStBlalt), 0);
    EXPECT_EQ(I32(b, kStBlakt), 0);
    EXPECT_EQ(I32(b, kStNra), 861);
    EXPECT_EQ(I32(b, kStNre), 861);
    EXPECT_EQ(I32(b, Blk(0) + kAnz), 1);
    EXPECT_EQ(I32(b, Rec(0, 0) + kNr), 861);
}

TEST_F(LogFormatTest, BlockCountFollowsTheMaximumLogSize) {
    // Pairs of maximum size and block count: sizes below 1 give one block, and 5000 gives no more
    // than the 62501 of 2000.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1}, {1, 32}, {100, 3126}, {2000, 62501}, {-5, 1}, {5000, 62501}};
    for (const auto& [maxlog, blanz] : cases) EXPECT_EQ(log::LogBlanz(maxlog), blanz) << maxlog;
}

}  // namespace
}  // namespace z102::testing
