// A log whose file could not be made (something in its place that may not be written) keeps what
// it takes in memory, and every later try makes the file at its name as the name is then: a name
// freed meanwhile, or an empty file found there, takes the log with every record; a file of
// another's found there is left as it is, and the reason given is that of the try.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

struct NameLater {
    const char* name;
    // What is at the log's name when it is tried again (the file that could not be written is
    // gone): nothing, an empty file, or another's file of some bytes.
    bool file;
    std::size_t bytes;
    bool made;  // the log is made there with every record
};
void PrintTo(const NameLater& c, std::ostream* os) { *os << c.name; }

class LogMadeLater : public LogFixture, public ::testing::WithParamInterface<NameLater> {
protected:
    static constexpr int kRecords = 300;
    void SetUp() override {
        LogFixture::SetUp();
        // A file in the log's place that may not be written: the log cannot be made.
        files.Get(kDefaultLog)->readOnly = true;
        log::LogOpen(kDefaultLog, false);
        ASSERT_FALSE(log::LogVar.file);
        AddFixed(kRecords);
        ASSERT_EQ(log::LogRecordsInMemoryOnly(), kRecords);
    }
};

TEST_P(LogMadeLater, IsMadeAtItsNameAsItIsThen) {
    const NameLater& c = GetParam();
    // While the name is still blocked, a try writes nothing.
    log::LogWriteKept();
    EXPECT_EQ(log::LogRecordsInMemoryOnly(), kRecords);
    files.files.erase(kDefaultLog);
    const std::vector<std::uint8_t> other(c.bytes, 0x5A);
    if (c.file) files.Put(kDefaultLog, other);
    log::LogWriteKept();
    std::cout << "[ figures  ] " << c.name << ": " << log::LogRecordsInMemoryOnly() << " of " << kRecords
              << " records still in memory only\n";
    if (!c.made) {
        EXPECT_EQ(log::LogRecordsInMemoryOnly(), kRecords);
        // The close gives them up, with the reason of the last try.
        log::LogReport(log::LogCloseExit());
        ASSERT_FALSE(services.prompt.shown.empty());
        const std::string& told = services.prompt.shown.back().message;
        EXPECT_NE(told.find(std::strerror(EEXIST)), std::string::npos) << told;
        EXPECT_EQ(files.Bytes(kDefaultLog), other) << "another's file is left as it is";
        return;
    }
    EXPECT_EQ(log::LogRecordsInMemoryOnly(), 0);
    const log::LogStatus s = log::LogCloseExit();
    EXPECT_EQ(s.dropped, 0);
    EXPECT_FALSE(s.writeFailed);
    const std::vector<std::int32_t> numbers = CheckedNumbers(files.Bytes(kDefaultLog));
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kRecords));
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(I32(files.Bytes(kDefaultLog), 8), 2000) << "closed in order";
}

INSTANTIATE_TEST_SUITE_P(Names, LogMadeLater,
                         ::testing::Values(NameLater{"nameFree", false, 0, true}, NameLater{"emptyFileThere", true, 0, true},
                                           NameLater{"anothersFileThere", true, 100, false}),
                         [](const ::testing::TestParamInfo<NameLater>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing
