// Time stamps of received frames against the moment the bytes reached the port: the real program
// on two pseudo-terminals. Channel 1 polls station 1 as the master with RTS switched around every
// frame (a send delay of 30 ms, lead and hold times of 40 ms, so its transmit sequence waits
// often), and a responder thread of the test answers each request at once. Channel 2 watches its
// line as a monitor, and the test writes numbered frames into it at known, irregular moments.
// Afterwards the log file, decoded here from its byte layout, must carry for every frame a stamp
// that holds on any machine, however loaded: never before the frame's write began, in the order of
// the writes, each frame once. How late the stamps are is measured by bench/StampBench.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/StampSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;
using namespace z102::e2e::stamps;

class TimeStampE2E : public IsolatedProgram {};

// Stamps are whole milliseconds of clocks read apart: a stamp may read this much before the write
// began, never more.
constexpr std::int64_t kEarlyMs = 2;

TEST_F(TimeStampE2E, ReceivedFramesCarryTheTimeTheyArrivedWhileTheOtherChannelPolls) {
    InstallTexts();
    Pty a, b;
    OpenComPorts(a, b);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = stamps::WriteParameterFile(root_ / "home" / "Stamps.pa1");
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());
    const fs::path log = LogFile();

    constexpr int kFrames = 200;
    std::vector<Written> frames(kFrames);
    std::vector<Written> answers;
    int requests = 0;
    {
        Responder responder(a.master);
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        // The ports open together at the seventh tick; the master's first requests show it.
        WaitUntil([&] { return responder.Requests() >= 3 || !p->running(); });
        ASSERT_GE(responder.Requests(), 3) << "the master does not poll\n" << ReadAll(StderrFile("run"));
        ASSERT_TRUE(WriteNumberedFrames(b, frames));
        // The last frame has been received once it is in the file; the master has polled a few
        // times meanwhile.
        ASSERT_TRUE(WaitUntil([&] { return (NumberedInFile(log, kFrames - 1) && responder.Requests() >= 5) || !p->running(); }))
            << "the last frame did not reach the log\n" << ReadAll(StderrFile("run"));
        p->term();
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
        answers = responder.Answers();
        requests = responder.Requests();
    }

    const std::vector<LogRecord> recs = DecodeLogRecords(ReadAll(log), LogWalk::kStrict);
    ASSERT_FALSE(recs.empty());

    // A stamp before the write of its frame began is impossible; the report names each.
    std::ostringstream early;
    const auto check = [&](const LogRecord& r, const Written& w, const std::string& what) {
        if (StampMs(r.dt) - w.begun < -kEarlyMs) early << " " << what << ": " << StampMs(r.dt) - w.begun << " ms";
    };

    // Channel 2: every numbered frame once, by its number; the stamps in the order of the writes.
    std::vector<int> seen(kFrames, 0);
    std::vector<std::int64_t> stamp2(kFrames, 0);
    for (const LogRecord& r : recs) {
        if (r.ek != 3) continue;
        const int k = NumberOf(r);
        ASSERT_GE(k, 0) << "channel 2 logged a frame the test did not write";
        ASSERT_LT(k, kFrames);
        ++seen[static_cast<std::size_t>(k)];
        stamp2[static_cast<std::size_t>(k)] = StampMs(r.dt);
        check(r, frames[static_cast<std::size_t>(k)], "frame " + std::to_string(k));
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; })) << "each frame logged once";
    std::ostringstream backwards;
    for (std::size_t k = 1; k < stamp2.size(); ++k) {
        if (stamp2[k] < stamp2[k - 1])
            backwards << "\n frame " << k << " stamped " << stamp2[k - 1] - stamp2[k] << " ms before frame " << k - 1
                      << " (written " << frames[k].begun - frames[k - 1].done << " ms after it)";
    }
    EXPECT_TRUE(backwards.str().empty()) << "frame stamps out of the order of the writes:" << backwards.str();

    // Channel 1: the answers in the order written; an answer written after the port closed is
    // not in the log.
    std::vector<std::int64_t> stamp1;
    std::size_t next = 0;
    for (const LogRecord& r : recs) {
        if (r.ek != 1 || r.ta == 4 || r.b.empty()) continue;  // frames only, no events
        ASSERT_EQ(r.b.size(), 5u) << "channel 1 received something else than an answer";
        ASSERT_LT(next, answers.size()) << "more answers logged than written";
        stamp1.push_back(StampMs(r.dt));
        check(r, answers[next], "answer " + std::to_string(next + 1));
        ++next;
    }
    EXPECT_GE(next + 2, answers.size()) << "answers written but not logged";
    EXPECT_TRUE(std::is_sorted(stamp1.begin(), stamp1.end())) << "answer stamps out of the order of the writes";
    std::ostringstream dump;
    for (const LogRecord& r : recs) {
        if (r.ek != 1 && r.ek != 2) continue;
        dump << "\n ek" << r.ek << " ta" << r.ta << " +" << StampMs(r.dt) % 100000 << " ms:";
        for (const std::uint8_t o : r.b) dump << ' ' << std::hex << static_cast<int>(o) << std::dec;
    }
    EXPECT_GE(requests, 5) << "the master hardly polled" << dump.str();
    EXPECT_TRUE(early.str().empty()) << "stamped before the write began:" << early.str();
}

}  // namespace
