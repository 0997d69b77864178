// A log taken away under a recording program: the real program records a monitor channel fed at
// 115200 Bd over a pseudo-terminal; in the middle of the capture another process deletes the log
// file, moves another file over it or removes the whole data folder. The program says so, naming
// the file that now holds the log, and is ended with SIGTERM. That file is read here from the file
// format alone: every frame fed, before and after the log was taken away, is in it, in order, once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

using Clock = std::chrono::steady_clock;

struct TakeAway {
    const char* name;
    // Takes the log away; data is the data folder, log the log file.
    void (*act)(const fs::path& data, const fs::path& log);
};

class LogTakenAwayE2E : public IsolatedProgram, public ::testing::WithParamInterface<TakeAway> {
protected:
    // Feeds the counted frames first..end-1, paced at 115200 Bd (8N1: 11520 characters a second,
    // 16 to a frame), while the program runs.
    static void Feed(Pty& pty, Instance& p, std::uint32_t first, std::uint32_t end) {
        const auto start = Clock::now();
        std::uint32_t k = first;
        while (k < end && p.running()) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            const auto due = std::min<std::uint64_t>(end - first, static_cast<std::uint64_t>(ms) * 11520 / 1000 / 16);
            while (k - first < due && pty.Write(CountedFrame(k))) ++k;
            std::this_thread::sleep_for(5ms);
        }
    }
};

// The file a message of text 1630 names as the one that now holds the log; empty when none.
std::string RescuedTo(const std::string& err, const std::string& format) {
    const auto first = format.find("%s");
    const auto second = format.find("%s", first + 2);
    if (first == std::string::npos || second == std::string::npos) return {};
    const std::string before = format.substr(first + 2, second - first - 2);
    const std::string after = format.substr(second + 2, 12);
    const auto a = err.find(before);
    if (a == std::string::npos) return {};
    const auto b = err.find(after, a + before.size());
    if (b == std::string::npos) return {};
    return err.substr(a + before.size(), b - a - before.size());
}

TEST_P(LogTakenAwayE2E, EveryFrameIsInTheFileTheMessageNames) {
    InstallTexts();
    Pty pty;
    OpenComPorts(pty);
    ASSERT_FALSE(HasFatalFailure());
    // Channel 1 watches COM 1 at 115200 Bd without a link procedure (a monitor); channel 2 has no port.
    const fs::path par = WriteMonitorParameters(kBaudIndex115200, 115200);
    const std::string told = EnglishText(1630);
    ASSERT_FALSE(told.empty());

    constexpr std::uint32_t kBefore = 2000;
    constexpr std::uint32_t kAfter = 2000;
    auto p = Start("run", {par.string(), EnglishText(674)});
    ASSERT_TRUE(p->started());
    ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(LogFile()) || !p->running(); }));
    ASSERT_TRUE(p->running()) << ReadAll(StderrFile("run"));
    Feed(pty, *p, 0, kBefore);
    GetParam().act(DataFolder(), LogFile());
    Feed(pty, *p, kBefore, kBefore + kAfter);
    ASSERT_TRUE(p->running()) << ReadAll(StderrFile("run"));

    // The program tells it, with the file that holds the log now; every frame reaches that file.
    const bool toldIt = WaitUntil([&] { return !RescuedTo(ReadAll(StderrFile("run")), told).empty(); });
    EXPECT_TRUE(toldIt) << "no message; stderr:\n" << ReadAll(StderrFile("run"));
    const std::string named = RescuedTo(ReadAll(StderrFile("run")), told);
    const fs::path holds = named.empty() ? LogFile() : fs::path(named);
    const std::vector<std::uint8_t> last = CountedFrame(kBefore + kAfter - 1);
    if (toldIt) {
        EXPECT_TRUE(WaitUntil([&] { return ReadAll(holds).find(std::string(last.begin(), last.end())) != std::string::npos; }));
    }
    p->term();
    const auto code = p->wait();
    ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
    EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));

    // The file, read from its bytes: a log closed in order whose blocks agree with their records.
    const std::string f = ReadAll(holds);
    std::vector<LogBlock> blocks;
    std::vector<LogRecord> recs = DecodeLogRecords(f, f.empty() ? LogWalk::kLenient : LogWalk::kStrict, &blocks);
    CheckNumbersAndBlocks(recs, blocks, true);
    if (!f.empty()) {
        EXPECT_EQ(Dword(f, 8), 2000u) << "closed properly";
    }
    std::vector<std::int64_t> counters;
    for (const LogRecord& r : recs)
        if (const std::int64_t c = CounterOf(r); c >= 0) counters.push_back(c);
    const std::size_t fed = kBefore + kAfter;
    std::cout << "[ figures  ] " << GetParam().name << ": frames lost " << fed - std::min(fed, counters.size()) << " of " << fed
              << " (file " << holds.filename().string() << ")\n";
    ASSERT_EQ(counters.size(), fed) << "stderr:\n" << ReadAll(StderrFile("run"));
    for (std::size_t i = 0; i < counters.size(); ++i) ASSERT_EQ(counters[i], static_cast<std::int64_t>(i)) << "in order and once";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LogTakenAwayE2E,
    ::testing::Values(TakeAway{"deleted", [](const fs::path&, const fs::path& log) { fs::remove(log); }},
                      TakeAway{"anotherFileMovedOverIt",
                               [](const fs::path& data, const fs::path& log) {
                                   const fs::path other = data / "other.txt";
                                   std::ofstream(other) << "not a log\n";
                                   fs::rename(other, log);
                               }},
                      TakeAway{"dataFolderRemoved", [](const fs::path& data, const fs::path&) { fs::remove_all(data); }}),
    [](const ::testing::TestParamInfo<TakeAway>& i) { return std::string(i.param.name); });

}  // namespace
