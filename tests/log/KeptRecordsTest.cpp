// Records a full disk keeps in memory: a copy of the log holds them, writing them again once there
// is room keeps them, and a close that must give them up says how many.

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

using namespace lay;

class KeptRecordsTest : public LogFixture {
protected:
    static constexpr const char* kCopy = "/elsewhere/copy.lg1";
    static constexpr int kRecords = 3 * 860 + 217;

    void SetUp() override {
        LogFixture::SetUp();
        // The log's disk takes the header and two blocks; the copy goes to another disk.
        files.fullDisk = "/data/";
        files.diskSpace = static_cast<std::int64_t>(Blk(2));
        log::LogOpen(kDefaultLog, false);
        AddFixed(kRecords);
        ASSERT_TRUE(core::AllgVar.logerr);
        ASSERT_TRUE(log::LogVar.stalled);
    }
};

TEST_F(KeptRecordsTest, ACopyHoldsEveryRecordAlsoThoseKeptInMemory) {
    const std::int64_t kept = log::LogRecordsInMemoryOnly();
    EXPECT_GE(kept, 217);
    ASSERT_EQ(log::LogSaveCopy(kCopy), 0);
    const std::vector<std::int32_t> numbers = CheckedNumbers(files.Bytes(kCopy));
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kRecords));
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), kRecords);
    EXPECT_EQ(I32(files.Bytes(kCopy), 8), 2000) << "the copy is a log closed in order";
    // The log itself goes on as it was: its records still wait in memory.
    EXPECT_EQ(log::LogRecordsInMemoryOnly(), kept);
    for (const auto& [name, f] : files.files) EXPECT_EQ(name.find(".tmp~"), std::string::npos) << name;
}

TEST_F(KeptRecordsTest, ACopyThatCannotHoldThemIsNotLeftBehind) {
    files.fullDisk.clear();  // the copy's disk is full too
    EXPECT_EQ(log::LogSaveCopy(kCopy), ENOSPC);
    EXPECT_FALSE(files.Exists(kCopy));
    for (const auto& [name, f] : files.files) EXPECT_EQ(name.find("/elsewhere/"), std::string::npos) << name;
}

TEST_F(KeptRecordsTest, WritingThemAgainOnceThereIsRoomKeepsEveryRecord) {
    EXPECT_GT(log::LogRecordsInMemoryOnly(), 0);
    // Still full: nothing changes.
    log::LogWriteKept();
    EXPECT_GT(log::LogRecordsInMemoryOnly(), 0);
    files.diskSpace = -1;
    log::LogWriteKept();
    EXPECT_EQ(log::LogRecordsInMemoryOnly(), 0);
    const log::LogStatus s = log::LogCloseExit();
    EXPECT_EQ(s.dropped, 0);
    const std::vector<std::int32_t> numbers = CheckedNumbers(files.Bytes(kDefaultLog));
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRecords));
}

TEST_F(KeptRecordsTest, ACloseThatMustGiveThemUpSaysHowMany) {
    log::LogReport(log::LogCloseExit());
    // What reached the disk is whole: no record is claimed that is not there.
    const std::size_t onDisk = CheckedNumbers(files.Bytes(kDefaultLog)).size();
    std::cout << "[ figures  ] " << kRecords - onDisk << " of " << kRecords << " records given up at the close\n";
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message, "The last " + std::to_string(kRecords - onDisk) +
                                                    " records could not be written to the log file /data/Z102Log.lg1 "
                                                    "(No space left on device) and are lost.");
}

}  // namespace
}  // namespace z102::testing
