// A log whose file another process takes away while it records, on real files in a folder of its
// own: deleted, another file moved over it, or its folder removed. The durable tick notices it,
// tells it once with the file that now holds the log, and nothing recorded is lost.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/LogTestSupport.h"

namespace z102::testing {
namespace {

namespace fs = std::filesystem;

// Reads every byte of the file, for CheckedNumbers and I32 to check what the store wrote.
std::vector<std::uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One way of taking the log away: act does it to the real files, and holds names, in the folder,
// the file the log is expected in afterwards.
struct TakeAway {
    const char* name;
    void (*act)(const fs::path& folder, const fs::path& log);
    const char* holds;  // the file that holds the log afterwards, in the folder
};
// gtest prints the parameter by its name.
void PrintTo(const TakeAway& c, std::ostream* os) { *os << c.name; }

class LogTakenAwayTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        // Real files replace MemFiles, so the log lives in the temporary folder and other code can
        // take it away.
        log::InstallFiles(nullptr);  // real files
        static int serial = 0;
        // Process id and serial keep the folder apart from other runs and other tests; remove_all
        // clears anything left over.
        top_ = fs::temp_directory_path() / ("z102-taken-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(top_);
        folder = top_ / "data";
        fs::create_directories(folder);
        logFile = folder / "Z102Log.lg1";
        core::AllgVar.DataDir = folder.string() + "/";
        // Each status the store reports is kept, so a test can count how often it was told.
        log::Hooks().report = [this](const log::LogStatus& s) { reported.push_back(s); };
    }
    void TearDown() override {
        LogFixture::TearDown();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        fs::remove_all(top_, ec);
    }

    // Records n more and lets the durable tick run until they are written in place.
    void RecordAndTick(int n) {
        AddFixed(n);
        // Each of the three ticks moves the clock on by more than kDurableDelayMs, so every tick
        // finds the delay passed.
        for (int i = 0; i < 3; ++i) {
            now_ += log::kDurableDelayMs + 100;
            log::LogDurableTick(now_);
        }
    }

    fs::path folder;
    fs::path logFile;
    std::vector<log::LogStatus> reported;

private:
    fs::path top_;
    std::uint64_t now_ = 1000;
};

class TakenAwayWhileRecording : public LogTakenAwayTest, public ::testing::WithParamInterface<TakeAway> {};

TEST_P(TakenAwayWhileRecording, IsToldOnceAndEveryRecordIsInTheFileItNames) {
    ASSERT_FALSE(log::LogOpen(logFile.string(), false).Problem());
    // With 860 records of 38 bytes to a block, that is block 0 full and 140 records in block 1.
    RecordAndTick(1000);  // a block and a part of the next on disk
    ASSERT_TRUE(reported.empty());
    GetParam().act(folder, logFile);
    RecordAndTick(500);
    RecordAndTick(200);
    const fs::path holds = folder / GetParam().holds;
    ASSERT_EQ(reported.size(), 1U) << "told once";
    const log::LogStatus& s = reported[0];
    EXPECT_TRUE(s.takenAway);
    EXPECT_EQ(s.rescueIo, 0);
    EXPECT_EQ(s.takenFrom, logFile.string());
    EXPECT_EQ(s.rescuedTo, holds.string());
    EXPECT_EQ(core::AllgVar.dtLog, holds.string()) << "the log goes on in that file";
    // LogReport shows the status as one prompt, built from text 1630.
    log::LogReport(s);
    ASSERT_EQ(services.prompt.shown.size(), 1U);
    EXPECT_EQ(services.prompt.shown[0].message, "The log file " + logFile.string() +
                                                    " was taken away while the program recorded into it. Everything it held is now in " +
                                                    holds.string() + ".");
    const log::LogStatus closed = log::LogCloseExit();
    EXPECT_FALSE(closed.Problem());

    const std::vector<std::int32_t> numbers = CheckedNumbers(ReadFile(holds));
    // std::min keeps the subtraction from wrapping round should more than 1700 numbers be found.
    std::cout << "[ figures  ] " << GetParam().name << ": " << 1700 - std::min<std::size_t>(1700, numbers.size())
              << " of 1700 records lost\n";
    ASSERT_EQ(numbers.size(), 1700U);
    EXPECT_EQ(numbers.front(), 1);
    // Offset 8 is the header field LogImage fills with ende, 2000 by default.
    EXPECT_EQ(I32(ReadFile(holds), 8), 2000) << "closed in order";
}

// Deleted and folder removed bring the log back under its old name; a foreign file moved over it
// is left alone and the log goes on in Z102Log-2.lg1.
INSTANTIATE_TEST_SUITE_P(
    Ways, TakenAwayWhileRecording,
    ::testing::Values(TakeAway{"deleted", [](const fs::path&, const fs::path& log) { fs::remove(log); }, "Z102Log.lg1"},
                      TakeAway{"anotherFileMovedOverIt",
                               [](const fs::path& folder, const fs::path& log) {
                                   // Renaming onto the log's path replaces its directory entry
                                   // with a file that is not a log.
                                   std::ofstream(folder / "other") << "not a log\n";
                                   fs::rename(folder / "other", log);
                               },
                               "Z102Log-2.lg1"},
                      TakeAway{"folderRemoved", [](const fs::path& folder, const fs::path&) { fs::remove_all(folder); },
                               "Z102Log.lg1"}),
    [](const ::testing::TestParamInfo<TakeAway>& i) { return std::string(i.param.name); });

TEST_F(LogTakenAwayTest, AnotherFileMovedOverItIsLeftAsItIs) {
    log::LogOpen(logFile.string(), false);
    RecordAndTick(10);
    std::ofstream(folder / "other") << "not a log\n";
    fs::rename(folder / "other", logFile);
    // With Z102Log-2.lg1 taken as well, the rescue has to go on to the next number.
    std::ofstream(folder / "Z102Log-2.lg1") << "taken too\n";
    RecordAndTick(10);
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported[0].rescuedTo, (folder / "Z102Log-3.lg1").string()) << "the first free name";
    log::LogCloseExit();
    // The foreign file keeps exactly its own bytes.
    EXPECT_EQ(ReadFile(logFile), std::vector<std::uint8_t>({'n', 'o', 't', ' ', 'a', ' ', 'l', 'o', 'g', '\n'}));
    EXPECT_EQ(CheckedNumbers(ReadFile(folder / "Z102Log-3.lg1")).size(), 20U);
}

TEST_F(LogTakenAwayTest, TakenAwayJustBeforeTheCloseIsKeptByTheClose) {
    log::LogOpen(logFile.string(), false);
    RecordAndTick(300);
    // These five are written only by the close, which has to notice that the file is gone.
    AddFixed(5);  // not written in place yet
    fs::remove(logFile);
    const log::LogStatus s = log::LogCloseExit();
    EXPECT_TRUE(s.takenAway);
    EXPECT_EQ(s.rescuedTo, logFile.string());
    EXPECT_EQ(CheckedNumbers(ReadFile(logFile)).size(), 305U);
}

TEST_F(LogTakenAwayTest, WhereItCannotBeWrittenAgainItIsToldOnceAndTheCloseSaysItIsLost) {
    log::LogOpen(logFile.string(), false);
    RecordAndTick(10);
    // The folder gone, and a file where it was: nothing can be written there.
    fs::remove_all(folder);
    // A regular file now stands where the folder was, so nothing can be created under that path.
    std::ofstream(folder) << "a file\n";
    RecordAndTick(10);
    RecordAndTick(10);
    ASSERT_EQ(reported.size(), 1U) << "told once";
    // A nonzero rescueIo with rescueFinal still false: the rescue failed while recording, and only
    // the close gives it up.
    EXPECT_NE(reported[0].rescueIo, 0);
    EXPECT_FALSE(reported[0].rescueFinal);
    const log::LogStatus s = log::LogCloseExit();
    EXPECT_TRUE(s.takenAway);
    EXPECT_TRUE(s.rescueFinal);
    log::LogReport(s);
    ASSERT_FALSE(services.prompt.shown.empty());
    // rfind from position 0 tests that the message starts with this text, the one from text 1633.
    EXPECT_EQ(services.prompt.shown[0].message.rfind("The log file " + logFile.string() + " was taken away, and what it held could not", 0), 0U)
        << services.prompt.shown[0].message;
}

}  // namespace
}  // namespace z102::testing
