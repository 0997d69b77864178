// Damaged blocks, short reads, failed writes and a full disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "log/LogBlock.h"
#include "log/LogReader.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

using namespace lay;

constexpr const char* kUserLog = "/home/user/run7.lg1";

// ---------------------------------------------------------------- the record chain of one block

log::T_LogBlk BlockOf(std::vector<std::uint8_t>& image) {
    log::T_LogBlk blk;
    std::memcpy(static_cast<void*>(&blk), image.data() + Blk(0), sizeof blk);
    return blk;
}

// Record-area offsets of the 38-byte records k.
std::size_t R(std::size_t k) { return Rec(0, k * 38); }

struct Chain {
    const char* name;
    std::function<void(LogImage&)> build;
    std::vector<std::int32_t> shown;  // numbers of the records found intact
    bool whole;
    std::int32_t avail = 32768;       // bytes of the block that were read
};
void PrintTo(const Chain& c, std::ostream* os) { *os << c.name; }

class ChainTest : public ::testing::TestWithParam<Chain> {};

TEST_P(ChainTest, WalkKeepsTheIntactRecordsOnBothSidesOfAFault) {
    LogImage img(1);
    img.Block(0, 1, 5);
    GetParam().build(img);
    const log::T_LogBlk blk = BlockOf(img.bytes());
    std::vector<std::uint16_t> recs;

    EXPECT_EQ(log::LogBlkWalk(blk, recs, GetParam().avail), GetParam().whole);
    EXPECT_EQ(std::memcmp(&blk, img.bytes().data() + Blk(0), sizeof blk), 0) << "the walk changed the block";
    log::LogBlock b;
    b.raw = blk;
    b.recs = recs;
    std::vector<std::int32_t> numbers;
    for (int k = 0; k < b.Count(); ++k) {
        numbers.push_back(b.Nr(k));
        core::T_Telegramm te;
        b.Record(k, te);
        EXPECT_EQ(te.lga, 38) << "record " << b.Nr(k);
    }
    EXPECT_EQ(numbers, GetParam().shown);
    // A copy's header then describes what it shows.
    log::LogBlkSetHeader(b.raw, recs);
    if (!recs.empty()) {
        EXPECT_EQ(b.raw.k.ofs, recs.back());
        EXPECT_EQ(b.raw.k.nra, numbers.front());
        EXPECT_EQ(b.raw.k.nre, numbers.back());
        EXPECT_EQ(b.raw.k.anz, static_cast<std::int32_t>(numbers.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ChainTest,
    ::testing::Values(
        Chain{"intactChain", [](LogImage&) {}, {1, 2, 3, 4, 5}, true},
        Chain{"emptyBlock", [](LogImage& i) { i.Block(0, 0, 0); }, {}, true},
        Chain{"emptyBlockClaimingARecord", [](LogImage& i) { i.Block(0, 0, 0); PutI32(i.bytes(), Blk(0) + kOfs, 38); }, {}, false},
        Chain{"oddLengthInTheThirdRecord", [](LogImage& i) { PutU16(i.bytes(), R(2) + kLga, 39); }, {1, 2, 4, 5}, false},
        Chain{"lengthShorterThanTheRecordHead", [](LogImage& i) { PutU16(i.bytes(), R(1) + kLga, 30); }, {1, 3, 4, 5}, false},
        Chain{"lengthBeyondTheLargestRecord",
              [](LogImage& i) {
                  PutU16(i.bytes(), R(1) + kLga, 304);
                  PutU16(i.bytes(), R(1) + kLg, 272);
              },
              {1, 3, 4, 5}, false},
        Chain{"frameLengthDisagreesWithTheStoredLength", [](LogImage& i) { PutU16(i.bytes(), R(3) + kLg, 7); }, {1, 2, 3, 5}, false},
        Chain{"twoDamagedRecordsSideBySide",
              [](LogImage& i) {
                  PutU16(i.bytes(), R(1) + kLga, 39);
                  PutU16(i.bytes(), R(2) + kLg, -1);
              },
              {1, 4, 5}, false},
        Chain{"firstRecordDamaged", [](LogImage& i) { PutU16(i.bytes(), R(0) + kLga, 33); }, {2, 3, 4, 5}, false},
        Chain{"lastRecordDamaged", [](LogImage& i) { PutU16(i.bytes(), R(4) + kLga, 33); }, {1, 2, 3, 4}, false},
        // Only a back link is wrong: the record itself is whole.
        Chain{"backLinkWrong", [](LogImage& i) { PutU16(i.bytes(), R(4) + kLgv, 40); }, {1, 2, 3, 4, 5}, false},
        Chain{"lastOffsetBetweenRecords", [](LogImage& i) { PutI32(i.bytes(), Blk(0) + kOfs, 4 * 38 + 2); }, {1, 2, 3, 4, 5}, false},
        // Records after the last one the header knows (its header written before them) are kept.
        Chain{"lastOffsetBeforeTheChainEnds", [](LogImage& i) { PutI32(i.bytes(), Blk(0) + kOfs, 2 * 38); }, {1, 2, 3, 4, 5}, false},
        Chain{"lastOffsetNegative", [](LogImage& i) { PutI32(i.bytes(), Blk(0) + kOfs, -2); }, {1, 2, 3, 4, 5}, false},
        Chain{"lastOffsetHuge", [](LogImage& i) { PutI32(i.bytes(), Blk(0) + kOfs, 0x7FFFFFFE); }, {1, 2, 3, 4, 5}, false},
        Chain{"numbersJump", [](LogImage& i) { PutI32(i.bytes(), R(2) + kNr, 99); }, {1, 2, 4, 5}, false},
        // The walk back must find room for the missing numbers between the two walks.
        Chain{"numbersAfterTheFaultTooFarOn",
              [](LogImage& i) {
                  PutU16(i.bytes(), R(2) + kLga, 39);
                  for (std::size_t k = 3; k < 5; ++k) PutI32(i.bytes(), R(k) + kNr, static_cast<std::int32_t>(k) + 1 + 50);
                  PutI32(i.bytes(), Blk(0) + kNre, 55);
              },
              {1, 2}, false},
        Chain{"headerCountsOneTooFew", [](LogImage& i) { PutI32(i.bytes(), Blk(0) + kAnz, 4); }, {1, 2, 3, 4, 5}, false},
        Chain{"headerFirstNumberWrong", [](LogImage& i) { PutI32(i.bytes(), Blk(0) + kNra, 2); }, {1, 2, 3, 4, 5}, false},
        // The file ends inside the fourth record: only whole records count.
        Chain{"fileEndsInsideARecord", [](LogImage&) {}, {1, 2, 3}, false, 64 + 3 * 38 + 20},
        Chain{"fileEndsInsideTheHeader", [](LogImage&) {}, {}, false, 40},
        // All records there, the rest of the block missing: the block is whole all the same.
        Chain{"fileEndsAfterTheLastRecord", [](LogImage&) {}, {1, 2, 3, 4, 5}, true, 64 + 5 * 38}),
    [](const ::testing::TestParamInfo<Chain>& p) { return std::string(p.param.name); });

TEST(ChainGeometryTest, RecordEndingOnTheLastByteOfTheBlockIsLeftOut) {
    // 108 records of 302 bytes, then one of 88 bytes ending exactly on the block's last byte:
    // something a writer never makes.
    log::T_LogBlk blk;
    std::memset(static_cast<void*>(&blk), 0, sizeof blk);
    int off = 0;
    for (int k = 0; k < 109; ++k) {
        const std::uint16_t lga = k < 108 ? 302 : 88;
        const std::int16_t lg = static_cast<std::int16_t>(lga - 32);
        const std::uint16_t lgv = k == 0 ? 0 : 302;
        const std::int32_t nr = k + 1;
        std::memcpy(blk.rec + off + kLgv, &lgv, 2);
        std::memcpy(blk.rec + off + kLga, &lga, 2);
        std::memcpy(blk.rec + off + kLg, &lg, 2);
        std::memcpy(blk.rec + off + kNr, &nr, 4);
        blk.k.ofs = off;
        off += lga;
    }
    ASSERT_EQ(off, log::kLogRecArea);
    std::vector<std::uint16_t> recs;
    EXPECT_FALSE(log::LogBlkWalk(blk, recs));
    ASSERT_EQ(recs.size(), 108U);
    EXPECT_EQ(recs.back(), 107 * 302);
}

TEST(ChainGeometryTest, SearchByNumberFindsTheNextRecordWhereOneWasLeftOut) {
    LogImage img(1);
    img.Block(0, 101, 5);
    PutU16(img.bytes(), R(2) + kLga, 39);  // number 103 left out
    log::LogBlock b;
    b.raw = BlockOf(img.bytes());
    log::LogBlkWalk(b.raw, b.recs);
    ASSERT_EQ(b.Count(), 4);
    const struct {
        std::int32_t nr;
        int index;
    } cases[] = {{90, 0}, {101, 0}, {102, 1}, {103, 2}, {104, 2}, {105, 3}, {106, 4}};
    for (const auto& c : cases) EXPECT_EQ(b.LowerBound(c.nr), c.index) << c.nr;
}

// ---------------------------------------------------------------- damage met when opening

class LogDamageTest : public LogFixture {
protected:
    // Blocks 0 and 1 full, block 2 being filled with 100 records (1721..1820).
    static std::vector<std::uint8_t> Log() {
        LogImage img(8);
        img.Block(0, 1, 860).Block(1, 861, 860).Block(2, 1721, 100).St(0, 2, 1, 1820);
        return img.bytes();
    }
};

struct CurrentBlockFault {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&, MemFiles&)> fault;
    std::int32_t newest;    // number of the newest record found intact
    int shownInBlock2;      // records of block 2 found intact
    bool cut = false;       // the file ends inside block 2: the block is left with a header for what it holds
};
void PrintTo(const CurrentBlockFault& c, std::ostream* os) { *os << c.name; }

class CurrentBlockTest : public LogDamageTest, public ::testing::WithParamInterface<CurrentBlockFault> {};

TEST_P(CurrentBlockTest, DamagedBlockStaysAsItIsAndRecordingGoesOnInTheNext) {
    auto image = Log();
    GetParam().fault(image, files);
    files.Put(kUserLog, image);
    const std::vector<std::uint8_t> before = image;

    const log::LogStatus s = log::LogOpen(kUserLog, false);
    // A block cut short by the end of the file is repaired, and that is what is told; other damage
    // is told as damage.
    EXPECT_EQ(s.damaged, !GetParam().cut);
    EXPECT_EQ(s.repaired, GetParam().cut);
    EXPECT_FALSE(s.refused);
    EXPECT_EQ(+log::LogVar.st.nre, GetParam().newest);
    log::LogReport(s);
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    const std::string told = GetParam().cut ? "The log file /home/user/run7.lg1 was damaged at its end and has been repaired: " +
                                                  std::to_string(1820 - GetParam().newest) + " records were given up."
                                            : "The log file cannot be read. Log file /home/user/run7.lg1: ";
    EXPECT_EQ(services.prompt.shown[0].message.rfind(told, 0), 0U) << services.prompt.shown[0].message;

    files.readEnd = -1;
    files.readErrorAt = -1;
    {
        // What the view shows of block 2 before anything is recorded.
        log::LogReader r(log::LogVar);
        log::LogStatus rs = r.Open();
        EXPECT_EQ(r.Block(2, rs)->Count(), GetParam().shownInBlock2);
        EXPECT_FALSE(rs.damaged) << "reported once, when the log was opened";
    }
    core::T_Telegramm te = Fixed();
    log::LogTelAdd(te);
    EXPECT_EQ(+te.nr, 1821) << "after every number the damaged block claims";
    log::LogCloseExit();

    // Block 2 is as it was (as far as the file held it); the new record opened block 3.
    const auto& b = files.Bytes(kUserLog);
    const std::size_t keep = std::min(before.size(), Blk(3));
    ASSERT_GE(b.size(), Blk(4));
    if (GetParam().cut) {
        // Cut short by the end of the file: its whole records as they were, a header that claims
        // just them, and nothing torn after them.
        const auto shown = static_cast<std::size_t>(GetParam().shownInBlock2);
        const std::size_t recEnd = Rec(2, shown * 38);
        EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(Rec(2, 0)), before.begin() + static_cast<std::ptrdiff_t>(recEnd),
                               b.begin() + static_cast<std::ptrdiff_t>(Rec(2, 0))));
        EXPECT_EQ(I32(b, Blk(2) + kNra), 1721);
        EXPECT_EQ(I32(b, Blk(2) + kNre), GetParam().newest);
        EXPECT_EQ(I32(b, Blk(2) + kAnz), GetParam().shownInBlock2);
        EXPECT_EQ(I32(b, Blk(2) + kOfs), static_cast<std::int32_t>((shown - 1) * 38));
        EXPECT_TRUE(std::all_of(b.begin() + static_cast<std::ptrdiff_t>(recEnd), b.begin() + static_cast<std::ptrdiff_t>(Blk(3)),
                                [](std::uint8_t x) { return x == 0; }));
    } else {
        EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(Blk(2)), before.begin() + static_cast<std::ptrdiff_t>(keep),
                               b.begin() + static_cast<std::ptrdiff_t>(Blk(2))));
    }
    EXPECT_EQ(I32(b, Blk(3) + kNra), 1821);
    EXPECT_EQ(I32(b, Rec(3, 0) + kNr), 1821);
    EXPECT_EQ(I32(b, kStBlakt), 3);
    EXPECT_EQ(I32(b, kStNre), 1821);
    EXPECT_EQ(I32(b, kStNra), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Open, CurrentBlockTest,
    ::testing::Values(
        CurrentBlockFault{"damagedLengthInTheFiftiethRecord", [](auto& b, MemFiles&) { PutU16(b, Rec(2, 49 * 38) + kLga, 39); }, 1820, 99},
        CurrentBlockFault{"truncatedFileInsideARecord", [](auto& b, MemFiles&) { b.resize(Rec(2, 60 * 38) + 10); }, 1780, 60, true},
        CurrentBlockFault{"shortRead", [](auto&, MemFiles& f) { f.readEnd = static_cast<std::int64_t>(Rec(2, 70 * 38) + 10); }, 1790, 100},
        CurrentBlockFault{"readError", [](auto&, MemFiles& f) { f.readErrorAt = static_cast<std::int64_t>(Rec(2, 0)); }, 1820, 100}),
    [](const ::testing::TestParamInfo<CurrentBlockFault>& p) { return std::string(p.param.name); });

TEST_F(LogDamageTest, DamagedBlockOpenedOnlyForViewingIsNotWritten) {
    // Opened offline and left without recording: nothing of the file changes.
    auto image = Log();
    PutU16(image, Rec(2, 49 * 38) + kLga, 39);
    files.Put(kUserLog, image);
    core::AllgVar.logopt = true;  // named on the command line: its state would be written at close
    log::LogOpen(kUserLog, false);
    log::LogFlush();
    log::LogCloseExit();
    EXPECT_EQ(files.Bytes(kUserLog), image);
    EXPECT_EQ(files.writes, 0);
}

TEST_F(LogDamageTest, ManyDamagedBlocksInOneWalkAreReportedOnce) {
    auto image = Log();
    PutU16(image, Rec(0, 10 * 38) + kLgv, 2);
    PutU16(image, Rec(0, 20 * 38) + kLga, 37);
    PutI32(image, Blk(1) + kAnz, 3);
    files.Put(kUserLog, image);
    ASSERT_FALSE(log::LogOpen(kUserLog, false).Problem());

    log::LogReader reader(log::LogVar);
    log::LogStatus s = reader.Open();
    std::vector<std::int32_t> numbers;
    for (log::RecordPos p = reader.First(log::LogVar.st, s); p.Valid();) {
        core::T_Telegramm te;
        reader.Record(p, te, s);
        numbers.push_back(te.nr);
        if (!reader.Next(p, log::LogVar.st, s)) break;
    }
    EXPECT_TRUE(s.damaged);
    // Block 0 loses only its damaged 21st record; block 1 keeps its records under a rebuilt header.
    ASSERT_EQ(numbers.size(), 1819U);
    EXPECT_EQ(numbers[19], 20);
    EXPECT_EQ(numbers[20], 22);
    EXPECT_EQ(numbers.back(), 1820);
    log::LogReport(s);
    EXPECT_EQ(services.prompt.shown.size(), 1U);
}

// ---------------------------------------------------------------- failed writes

TEST_F(LogDamageTest, FullDiskCountsOnlyTheBlocksOnDisk) {
    files.diskSpace = static_cast<std::int64_t>(Blk(2));  // room for the header and two blocks
    log::LogOpen(kDefaultLog, false);
    AddFixed(3 * 860 + 10);  // block 2 cannot be written when record 2581 arrives
    EXPECT_TRUE(core::AllgVar.logerr);
    const log::LogStatus s = log::LogCloseExit();
    EXPECT_TRUE(s.writeFailed);
    log::LogReport(s);
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    // The records kept in memory since block 2 failed are given up now: the message says how many.
    EXPECT_EQ(s.dropped, 870);
    EXPECT_EQ(services.prompt.shown[0].message,
              "The last 870 records could not be written to the log file /data/Z102Log.lg1 (No space left on device) and are lost.");

    // The header describes blocks 0 and 1, the last ones written.
    const auto& b = files.Bytes(kDefaultLog);
    EXPECT_EQ(I32(b, 8), 2000);
    EXPECT_EQ(I32(b, kStBlakt), 1);
    EXPECT_EQ(I32(b, kStBlbel), 2);
    EXPECT_EQ(I32(b, kStNre), 1720);
    EXPECT_EQ(I32(b, 4), static_cast<std::int32_t>(b.size()));
    EXPECT_EQ(I32(b, Blk(1) + kNre), 1720);

    files.diskSpace = -1;
    const log::LogStatus again = log::LogOpen(kDefaultLog, false);
    EXPECT_FALSE(again.Problem());
    EXPECT_EQ(+log::LogVar.st.nre, 1720);
}

TEST_F(LogDamageTest, BlockThatFailsIsKeptAndWrittenWhenWritesWorkAgain) {
    log::LogOpen(kDefaultLog, false);
    AddFixed(1720);  // block 0 written, block 1 full in memory
    files.writesLeft = 0;
    files.tornBytes = 1000;  // the failing write leaves part of a block behind
    AddFixed(1);             // record 1721: block 1 cannot be written
    EXPECT_TRUE(core::AllgVar.logerr);
    EXPECT_EQ(+log::LogVar.st.blakt, 1);
    files.writesLeft = -1;
    AddFixed(860);  // records 1722..2581 wait in memory after block 1
    log::LogCloseExit();

    // Nothing was given up: block 1 holds 861..1720, the records after it follow in order.
    const auto& b = files.Bytes(kDefaultLog);
    EXPECT_EQ(I32(b, kStBlakt), 3);
    EXPECT_EQ(I32(b, kStNra), 1);
    EXPECT_EQ(I32(b, kStNre), 2581);
    EXPECT_EQ(I32(b, Blk(0) + kNre), 860);
    EXPECT_EQ(I32(b, Blk(1) + kNra), 861);
    EXPECT_EQ(I32(b, Blk(1) + kAnz), 860);
    EXPECT_EQ(I32(b, Rec(1, 0) + kNr), 861);
    EXPECT_EQ(I32(b, Blk(2) + kNra), 1721);
    EXPECT_EQ(I32(b, Blk(2) + kAnz), 860);
    EXPECT_EQ(I32(b, Blk(3) + kNra), 2581);
}

TEST_F(LogDamageTest, FailureAtCloseIsReported) {
    const struct {
        const char* name;
        std::function<void(MemFiles&)> fault;
    } cases[] = {
        {"headerWriteFails", [](MemFiles& f) { f.writesLeft = 1; }},
        {"syncFails", [](MemFiles& f) { f.syncResult = EIO; }},
        {"closeFails", [](MemFiles& f) { f.closeResult = EIO; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.files.clear();
        files.writesLeft = -1;
        files.syncResult = 0;
        files.closeResult = 0;
        core::AllgVar.logerr = false;
        log::LogOpen(kDefaultLog, false);
        AddFixed(3);
        c.fault(files);
        const log::LogStatus s = log::LogCloseExit();
        EXPECT_TRUE(s.writeFailed);
        EXPECT_TRUE(core::AllgVar.logerr);
    }
}

TEST_F(LogDamageTest, CreateThatFailsSetsTheErrorAndRecordingStaysInMemory) {
    files.Put(kDefaultLog, {});
    files.Get(kDefaultLog)->readOnly = true;
    const log::LogStatus s = log::LogNew(kDefaultLog);
    EXPECT_TRUE(s.writeFailed);
    EXPECT_TRUE(core::AllgVar.logerr);
    core::AllgVar.logerr = false;
    AddFixed(900);  // the first block fills and cannot be written
    EXPECT_TRUE(core::AllgVar.logerr);
    EXPECT_EQ(+log::LogVar.st.nre, 900);
}

}  // namespace
}  // namespace z102::testing
