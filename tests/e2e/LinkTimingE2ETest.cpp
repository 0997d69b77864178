// The reply time-out and the log's time line with the real program: channel 1 polls station 1 as
// the master on a pseudo-terminal; a station thread of the test brings the link up but leaves the
// class polls unanswered, every second one with the first two octets of an answer and nothing
// more. Afterwards the log file, decoded here from its byte layout, must show each repetition
// after its request by about the reply time-out, and its records in the order of their times.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kReplyTimeOutMs = 400;
constexpr int kRepetitions = 2;

// A record's time (days since 1899-12-30) in ms.
double StampMs(double dt) { return dt * 86400000.0; }

// Station 1 on the far side of the master's line: answers a request for the status of link and a
// reset of remote link, leaves class polls unanswered, every second one with a cut answer (10h
// 09h, the start of "no data") whose octets stop there.
class SilentStation {
public:
    explicit SilentStation(int fd) : fd_(fd), requests_(fd, [this](const Bytes& req) { Answer(req); }) {}

    int Polls() const { return polls_; }
    int Resets() const { return resets_; }

private:
    void Write(const Bytes& b) {
        if (::write(fd_, b.data(), b.size()) != static_cast<ssize_t>(b.size())) failed_ = true;
    }
    void Answer(const Bytes& req) {
        const std::uint8_t a = req[2];
        switch (req[1] & 0x0F) {
            case 9:  // request status of link -> status of link
                Write({0x10, 0x0B, a, static_cast<std::uint8_t>(0x0B + a), 0x16});
                break;
            case 0:  // reset of remote link -> acknowledgement
                ++resets_;
                Write({0x10, 0x00, a, a, 0x16});
                break;
            case 10:
            case 11:
                if (++polls_ % 2 == 0) Write({0x10, 0x09});
                break;
            default:
                break;
        }
    }

    int fd_;
    std::atomic<bool> failed_{false};
    std::atomic<int> polls_{0};
    std::atomic<int> resets_{0};
    FixedFrameRequests requests_;  // last: its thread ends before the members it answers with
};

class LinkTimingE2E : public IsolatedProgram {
protected:
    // Channel 1 the polling master of station 1 on COM 1 at 9600 baud: reply time-out 400 ms, two
    // repetitions, a class poll every second, no send delay, RTS always on.
    fs::path WriteParameterFile() {
        return e2e::WriteParameterFile(root_ / "home" / "Timing.pa1", [](core::T_BetriebsPar& bp1) {
            bp1.la.a[0] = 1;
            bp1.la.anz = 1;
            bp1.vwe5 = 0;
            bp1.qzt = kReplyTimeOutMs;
            bp1.wh = kRepetitions;
            bp1.zztpoll = 1000;
            bp1.rts = 0;
            bp1.sverz = 0;
            bp1.fkt = 1;
            core::ComVar2.bp = bp1;
            core::ComVar2.bp.cnr = 0;  // no port on channel 2
        });
    }
};

TEST_F(LinkTimingE2E, RepetitionsFollowTheReplyTimeOutAndTheLogIsATimeLine) {
    InstallTexts();
    Pty a;
    OpenComPorts(a);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteParameterFile();
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());
    {
        SilentStation station(a.master);
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        // Twelve polls: four rounds of a poll and its two repetitions, each round followed by the
        // link failure, the status request and the reset that bring the link up again.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while ((station.Polls() < 12 || station.Resets() < 4) && p->running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_GE(station.Polls(), 12) << "the master does not poll\n" << ReadAll(StderrFile("run"));
        p->term();
        const auto code = p->wait(20s);
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    }

    const std::string lf = ReadAll(DataFolder() / (EnglishText(1199) + EnglishText(1200)));
    std::vector<LogBlock> blocks;
    const std::vector<LogRecord> recs = DecodeLogRecords(lf, LogWalk::kStrict, &blocks);
    ASSERT_FALSE(recs.empty());

    std::ostringstream dump;
    for (const LogRecord& r : recs) {
        dump << "\n nr " << r.nr << " ek" << r.ek << " stat " << r.stat << " +" << static_cast<long long>(StampMs(r.dt)) % 100000
             << " ms:";
        char o[4];
        for (const std::uint8_t b : r.b) {
            std::snprintf(o, sizeof o, " %02X", b);
            dump << o;
        }
    }

    // The log is a time line: records in the order of their times, the blocks' and the log's first
    // and last times those of their first and last records.
    int backwards = 0;
    for (std::size_t i = 1; i < recs.size(); ++i) {
        if (recs[i].dt < recs[i - 1].dt) {
            ++backwards;
            ADD_FAILURE() << "record " << recs[i].nr << " is " << StampMs(recs[i - 1].dt - recs[i].dt) << " ms older than the one before it";
        }
    }
    EXPECT_EQ(backwards, 0) << dump.str();
    for (const LogBlock& b : blocks) EXPECT_LE(b.first, b.last);
    if (blocks.size() == 1) {
        EXPECT_EQ(blocks[0].first, recs.front().dt);
        EXPECT_EQ(blocks[0].last, recs.back().dt);
    }
    double logFirst = 0;
    double logLast = 0;
    std::memcpy(&logFirst, lf.data() + 2000 + 28, sizeof logFirst);
    std::memcpy(&logLast, lf.data() + 2000 + 36, sizeof logLast);
    EXPECT_EQ(logFirst, recs.front().dt);
    EXPECT_EQ(logLast, recs.back().dt);

    // Each repetition (code 14) after the frame it repeats, once the reply time-out is over: its
    // ticks count from the tick the request went out at. The bound is loose on purpose (half the
    // time-out): ticks come late on a busy machine and the next ones catch up with the timer's
    // schedule, and before the tick length is first measured a tick counts as 60 ms. The exact
    // count of ticks is the link rig's to check.
    std::vector<double> gaps;
    int cutAnswers = 0;
    const LogRecord* last = nullptr;
    for (const LogRecord& r : recs) {
        if (r.ek == 1 && r.b == Bytes{0x10, 0x09}) ++cutAnswers;
        if (r.ek != 2 || r.ta == 4 || r.b.empty()) continue;
        if (r.stat == 14) {
            ASSERT_NE(last, nullptr) << dump.str();
            EXPECT_EQ(last->b, r.b) << "a repetition of another frame" << dump.str();
            gaps.push_back(StampMs(r.dt - last->dt));
        }
        last = &r;
    }
    ASSERT_GE(gaps.size(), 6U) << dump.str();
    std::sort(gaps.begin(), gaps.end());
    for (const double g : gaps) EXPECT_GE(g, 0.5 * kReplyTimeOutMs) << dump.str();
    EXPECT_GE(cutAnswers, 2) << dump.str();

    std::ostringstream report;
    report << "request to repetition, ms (reply time-out " << kReplyTimeOutMs << "): " << gaps.size() << " repetitions, min "
           << gaps.front() << " median " << gaps[gaps.size() / 2] << " max " << gaps.back() << "; " << recs.size()
           << " records, " << backwards << " older than the one before, " << cutAnswers << " cut answers";
    std::printf("%s\n", report.str().c_str());
    RecordProperty("repetition_median_ms", static_cast<int>(gaps[gaps.size() / 2]));
}

}  // namespace
