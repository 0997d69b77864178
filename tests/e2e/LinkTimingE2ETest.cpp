// The reply time-out and the log's time line with the real program: channel 1 polls station 1 as
// the master on a pseudo-terminal at 9600, 1200 and 300 baud; a station thread of the test brings
// the link up but leaves the class polls unanswered, every second one with the first two octets of
// an answer and nothing more. Afterwards the log file, decoded here from its byte layout, must show
// each repetition after its request by about the reply time-out, and its records in the order of
// their times. A station that answers every request 100 or 300 ms after its last octet would have
// left a line at 300 baud answers within the reply time-out, which counts from the end of the
// request on the line: its polls are not repeated and its answers are replies. Both channels
// flooded at once log their frames in the order of their times.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <functional>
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
// 09h, the start of "no data") whose octets stop there. With answerAfterMs, it answers every
// request in full instead (class polls with "no data"), that long after the request's last octet
// would have left a line at the given baud rate (a pseudo-terminal passes octets at once). With
// strayBefore, a fixed frame with a bad checksum (noise, or a frame spoiled on the line) comes 4 ms
// before each answer to a class poll.
class SilentStation {
public:
    explicit SilentStation(int fd, int answerAfterMs = -1, int baud = 9600, bool strayBefore = false)
        : fd_(fd), answerAfterMs_(answerAfterMs), baud_(baud), strayBefore_(strayBefore),
          requests_(fd, [this](const Bytes& req) { Answer(req); }) {}

    int Polls() const { return polls_; }
    int Resets() const { return resets_; }

private:
    void Write(const Bytes& b) {
        if (::write(fd_, b.data(), b.size()) != static_cast<ssize_t>(b.size())) failed_ = true;
    }
    void Answer(const Bytes& req) {
        const std::uint8_t a = req[2];
        const bool classPoll = (req[1] & 0x0F) == 10 || (req[1] & 0x0F) == 11;
        if (answerAfterMs_ >= 0) {
            const int onTheLineMs = static_cast<int>(req.size()) * 11000 / baud_;
            const int strayMs = strayBefore_ && classPoll ? 4 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(onTheLineMs + answerAfterMs_ - strayMs));
            if (strayMs > 0) {
                Write({0x10, 0x09, a, 0x77, 0x16});
                std::this_thread::sleep_for(std::chrono::milliseconds(strayMs));
            }
        }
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
                if (answerAfterMs_ >= 0) {
                    ++polls_;
                    Write({0x10, 0x09, a, static_cast<std::uint8_t>(0x09 + a), 0x16});
                } else if (++polls_ % 2 == 0) {
                    Write({0x10, 0x09});
                }
                break;
            default:
                break;
        }
    }

    int fd_;
    int answerAfterMs_;
    int baud_;
    bool strayBefore_;
    std::atomic<bool> failed_{false};
    std::atomic<int> polls_{0};
    std::atomic<int> resets_{0};
    FixedFrameRequests requests_;  // last: its thread ends before the members it answers with
};

// Baud rates of the runs and their index in the channel dialog's list.
struct BaudCase {
    int baud;
    std::int32_t index;
};

class LinkTimingRun : public IsolatedProgram {
protected:
    // Channel 1 the polling master of station 1 on COM 1: reply time-out 400 ms, two repetitions,
    // a class poll every second, no send delay, RTS always on.
    // `more` changes further parameters.
    fs::path WriteParameterFile(BaudCase baud = {9600, 8}, const std::function<void(core::T_BetriebsPar&)>& more = {}) {
        return e2e::WriteParameterFile(root_ / "home" / "Timing.pa1", [baud, &more](core::T_BetriebsPar& bp1) {
            bp1.BaudI = baud.index;
            bp1.baud = baud.baud;
            bp1.la.a[0] = 1;
            bp1.la.anz = 1;
            bp1.vwe5 = 0;
            bp1.qzt = kReplyTimeOutMs;
            bp1.wh = kRepetitions;
            bp1.zztpoll = 1000;
            bp1.rts = 0;
            bp1.sverz = 0;
            bp1.fkt = 1;
            if (more) more(bp1);
            core::ComVar2.bp = bp1;
            core::ComVar2.bp.cnr = 0;  // no port on channel 2
        });
    }
    // Ends the program with SIGTERM: it ends in order, with exit code 0.
    void Stop(Instance& p, std::chrono::seconds limit = 20s) {
        p.term();
        const auto code = p.wait(limit);
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
    }
    // The records of the log the program left, and a dump of them for failure messages.
    std::vector<LogRecord> ReadLog(std::string& dump, std::string* file = nullptr, std::vector<LogBlock>* blocks = nullptr) {
        const std::string lf = ReadAll(LogFile());
        if (file != nullptr) *file = lf;
        std::vector<LogRecord> recs = DecodeLogRecords(lf, LogWalk::kStrict, blocks);
        std::ostringstream out;
        for (const LogRecord& r : recs) {
            out << "\n nr " << r.nr << " ek" << r.ek << " stat " << r.stat << " +" << static_cast<long long>(StampMs(r.dt)) % 100000
                << " ms:";
            char o[4];
            for (const std::uint8_t b : r.b) {
                std::snprintf(o, sizeof o, " %02X", b);
                out << o;
            }
        }
        dump = out.str();
        return recs;
    }
};

class LinkTimingE2E : public LinkTimingRun, public ::testing::WithParamInterface<BaudCase> {};

TEST_P(LinkTimingE2E, RepetitionsFollowTheReplyTimeOutAndTheLogIsATimeLine) {
    InstallTexts();
    Pty a;
    OpenComPorts(a);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteParameterFile(GetParam());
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
        Stop(*p);
    }

    std::string lf;
    std::string dumpText;
    std::vector<LogBlock> blocks;
    const std::vector<LogRecord> recs = ReadLog(dumpText, &lf, &blocks);
    ASSERT_FALSE(recs.empty());
    std::ostringstream dump;
    dump << dumpText;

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
    // The deadline counts from the tick count at the poll's line end. A poll that a tick's work
    // writes and that is off the line within a short wait (up to 54 ms: 9600 and 1200 baud) left
    // it within that tick's work, so the ticks count from the write; a longer one (300 baud: 205
    // ms) left it after the work of some tick, so they count from its line end. SekTicks of the
    // time-out is 7 ticks while a tick counts as 60 ms and 8 once it is measured as about 55: the
    // typical repetition comes at least 7 ticks of 55 ms after that moment (the median, since a
    // late tick moves one request on; less a few ms for the moment of the write in its tick).
    const int baud = GetParam().baud;
    const double onTheLineMs = std::nearbyint((5.0 * 11000 + 6000) / baud) + 2;
    const double countedFrom = onTheLineMs <= 54 ? 0 : onTheLineMs;
    EXPECT_GE(gaps[gaps.size() / 2] - countedFrom, 7 * 55 - 20) << dump.str();

    std::ostringstream report;
    report << GetParam().baud << " baud, request to repetition, ms (reply time-out " << kReplyTimeOutMs << "): " << gaps.size() << " repetitions, min "
           << gaps.front() << " median " << gaps[gaps.size() / 2] << " max " << gaps.back() << "; " << recs.size()
           << " records, " << backwards << " older than the one before, " << cutAnswers << " cut answers";
    std::printf("%s\n", report.str().c_str());
    RecordProperty("repetition_median_ms", static_cast<int>(gaps[gaps.size() / 2]));
}

INSTANTIATE_TEST_SUITE_P(Bauds, LinkTimingE2E, ::testing::Values(BaudCase{9600, 8}, BaudCase{1200, 5}, BaudCase{300, 3}),
                         [](const ::testing::TestParamInfo<BaudCase>& i) { return std::to_string(i.param.baud); });

// At 300 baud a class poll takes 205 ms on the line; the reply time-out of 400 ms counts from its
// end. A station that answers 100 ms after the poll's last octet arrived is never repeated and
// every answer is the reply to its request. One that answers 300 ms after it (as a slow station
// does) answers within the time-out too: the master takes nearly every answer as its reply. On a
// busy machine a tick may come late or ticks come in a burst, and an answer late on top of it: a
// rare repetition (and the answer to it taken as unexpected) is allowed there, where a time-out
// counted from the write would repeat every poll.
struct SlowStationCase {
    int answerAfterMs;
    int allowedRepetitions;  // of kPolls
};

void PrintTo(const SlowStationCase& c, std::ostream* os) {
    *os << "answers " << c.answerAfterMs << " ms after the last octet, at most " << c.allowedRepetitions << " repetitions";
}

class LinkTimingSlowStation : public LinkTimingRun, public ::testing::WithParamInterface<SlowStationCase> {};

TEST_P(LinkTimingSlowStation, StationAnsweringWithinTheReplyTimeOutAtASlowRateIsNotRepeated) {
    const SlowStationCase& c = GetParam();
    constexpr int kPolls = 10;
    InstallTexts();
    Pty a;
    OpenComPorts(a);
    ASSERT_FALSE(HasFatalFailure());
    const BaudCase slow{300, 3};
    const fs::path par = WriteParameterFile(slow);
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());
    {
        SilentStation station(a.master, c.answerAfterMs, slow.baud);
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return station.Polls() >= kPolls || !p->running(); })) << "the master does not poll";
        ASSERT_GE(station.Polls(), kPolls) << ReadAll(StderrFile("run"));
        Stop(*p);
    }
    std::string dump;
    const std::vector<LogRecord> recs = ReadLog(dump);
    int polls = 0;
    int repetitions = 0;
    int unexpected = 0;
    int failures = 0;
    int answers = 0;
    for (const LogRecord& r : recs) {
        const bool classPoll = r.b.size() == 5 && (r.b[1] & 0x0F) == 11;
        if (r.ek == 2 && classPoll) (r.stat == 14 ? repetitions : polls) += 1;
        if (r.ek == 1 && r.stat == 21) ++unexpected;
        if (r.ek == 2 && r.ta == 4 && r.stat == 32) ++failures;
        if (r.ek == 1 && r.stat == 40 && r.b == Bytes{0x10, 0x09, 0x01, 0x0A, 0x16}) ++answers;
    }
    std::printf("300 baud, station answering %d ms after the last octet: %d polls, %d answers taken, %d repetitions, %d "
                "unexpected, %d link failures\n",
                c.answerAfterMs, polls, answers, repetitions, unexpected, failures);
    ASSERT_GE(polls, kPolls - 1) << dump;
    EXPECT_LE(repetitions, c.allowedRepetitions) << dump;
    EXPECT_LE(unexpected, repetitions) << "an answer is unexpected only after a repetition" << dump;
    EXPECT_EQ(failures, 0) << dump;
    EXPECT_GE(answers, polls - repetitions - 1) << dump;
}

INSTANTIATE_TEST_SUITE_P(AnswerDelays, LinkTimingSlowStation,
                         ::testing::Values(SlowStationCase{100, 0}, SlowStationCase{300, 2}),
                         [](const ::testing::TestParamInfo<SlowStationCase>& i) {
                             return "AnswersAfter" + std::to_string(i.param.answerAfterMs) + "ms";
                         });

// A station that answers every class poll shortly before the reply time-out has run since the poll
// left the line, with a frame spoiled on the line (a bad checksum) 4 ms before its answer. The
// spoiled frame is not the reply and does not end the time-out early: each answer that comes
// within the time-out of its poll's line end is the reply (code 40), and the poll is not repeated,
// from the first seconds on, while a tick still counts as 60 ms. Answers that a busy machine delays
// past the time-out tell nothing and are not judged.
TEST_F(LinkTimingRun, AnswerJustWithinTheReplyTimeOutAfterAStrayUnitIsTheReply) {
    constexpr int kAnswerAfterMs = 392;  // after the poll's last octet would have left the line
    constexpr int kPolls = 20;
    InstallTexts();
    Pty a;
    OpenComPorts(a);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = WriteParameterFile();
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());
    {
        SilentStation station(a.master, kAnswerAfterMs, 9600, true);
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return station.Polls() >= kPolls + 1 || !p->running(); }, 120s)) << "the master does not poll";
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("run"));
        Stop(*p);
    }
    std::string dump;
    const std::vector<LogRecord> recs = ReadLog(dump);
    const Bytes answer = {0x10, 0x09, 0x01, 0x0A, 0x16};
    const double onTheLineMs = 8;  // 5 octets of 11 bits and 6 bit times at 9600 baud, rounded, + 2 ms
    int judged = 0;
    int failed = 0;
    std::vector<double> afterLineEnd;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const bool classPoll = recs[i].ek == 2 && recs[i].b.size() == 5 && (recs[i].b[1] & 0x0F) == 11;
        if (!classPoll || recs[i].stat != 40) continue;
        const double lineEnd = StampMs(recs[i].dt) + onTheLineMs;
        bool repeated = false;
        for (std::size_t j = i + 1; j < recs.size(); ++j) {
            if (recs[j].ek == 2 && !recs[j].b.empty()) repeated = true;  // a frame, not an event
            if (recs[j].ek != 1 || recs[j].b != answer) continue;
            const double after = StampMs(recs[j].dt) - lineEnd;
            if (after < kReplyTimeOutMs) {
                ++judged;
                afterLineEnd.push_back(after);
                if (recs[j].stat != 40 || repeated) {
                    ++failed;
                    ADD_FAILURE() << "record " << recs[j].nr << ": an answer " << after << " ms after the poll left the line has code "
                                  << recs[j].stat << (repeated ? ", after the poll was repeated" : "");
                }
            }
            break;
        }
    }
    std::sort(afterLineEnd.begin(), afterLineEnd.end());
    std::printf("9600 baud, a spoiled frame 4 ms before each answer: %d answers within the reply time-out of the poll's line end "
                "(%.0f..%.0f ms), %d of them not taken as the reply\n",
                judged, afterLineEnd.empty() ? 0.0 : afterLineEnd.front(), afterLineEnd.empty() ? 0.0 : afterLineEnd.back(), failed);
    EXPECT_GE(judged, 3) << "too few answers within the reply time-out to judge" << dump;
    EXPECT_EQ(failed, 0) << dump;
}

// Station 1 that answers the master's request for the status of link 40 ms after it came, so that
// the reset of remote link the answer calls for goes out between two ticks of the program, and
// acknowledges the reset ackAfterMs after it came, close to the reply time-out after the reset has
// left the line; it leaves class polls unanswered, so that the link fails and is set up again.
class LateAckStation {
public:
    LateAckStation(int fd, int ackAfterMs) : fd_(fd), ackAfterMs_(ackAfterMs), requests_(fd, [this](const Bytes& req) { Answer(req); }) {}

    int Resets() const { return resets_; }

private:
    void Answer(const Bytes& req) {
        const std::uint8_t a = req[2];
        Bytes answer;
        switch (req[1] & 0x0F) {
            case 9:  // request status of link -> status of link
                std::this_thread::sleep_for(40ms);
                answer = {0x10, 0x0B, a, static_cast<std::uint8_t>(0x0B + a), 0x16};
                break;
            case 0:  // reset of remote link -> acknowledgement
                std::this_thread::sleep_for(std::chrono::milliseconds(ackAfterMs_));
                answer = {0x10, 0x00, a, a, 0x16};
                ++resets_;
                break;
            default:
                return;
        }
        if (::write(fd_, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) failed_ = true;
    }

    int fd_;
    int ackAfterMs_;
    std::atomic<bool> failed_{false};
    std::atomic<int> resets_{0};
    FixedFrameRequests requests_;  // last: its thread ends before the members it answers with
};

// The reply deadline counts from the tick count as it stands when the request has left the line,
// and the count moves on after each tick's work: a reset that goes out between two ticks is given
// at least SekTicks(qzt) whole ticks after its line end, which once the tick length is measured
// (at the 256th tick) is never less than the reply time-out. So an acknowledgement that comes
// within the reply time-out of the reset's line end is the reply, never an unexpected frame (code
// 21), and the link is established. Acknowledgements that a busy machine delays past the time-out
// tell nothing and are not judged; before the tick length is measured, a tick counts as 60 ms.
TEST_F(LinkTimingRun, AcknowledgementWithinTheReplyTimeOutOfAResetSentBetweenTicksIsTheReply) {
    constexpr int kAckAfterMs = 400;
    constexpr int kJudged = 16;  // resets after the tick length is measured
    constexpr double kMeasuredAfterMs = 16000;  // the 256th tick comes about 13.8 s after the ports open
    InstallTexts();
    Pty a;
    OpenComPorts(a);
    ASSERT_FALSE(HasFatalFailure());
    // No repetition and a short poll interval: the link is set up again at once after each failure.
    const fs::path par = WriteParameterFile({9600, 8}, [](core::T_BetriebsPar& bp1) {
        bp1.wh = 0;
        bp1.zztpoll = 200;
    });
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());
    {
        LateAckStation station(a.master, kAckAfterMs);
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        const auto start = std::chrono::steady_clock::now();
        int before = -1;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (before < 0 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(static_cast<int>(kMeasuredAfterMs) + 2000)) {
                    before = station.Resets();
                }
                return (before >= 0 && station.Resets() >= before + kJudged + 2) || !p->running();
            },
            120s))
            << "the master does not set up the link again and again";
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("run"));
        Stop(*p);
    }
    std::string dump;
    const std::vector<LogRecord> recs = ReadLog(dump);
    ASSERT_FALSE(recs.empty());
    const Bytes reset = {0x10, 0x40, 0x01, 0x41, 0x16};
    const Bytes ack = {0x10, 0x00, 0x01, 0x01, 0x16};
    const double onTheLineMs = 8;  // 5 octets of 11 bits and 6 bit times at 9600 baud, rounded, + 2 ms
    int judged = 0;
    int timedOut = 0;
    std::vector<double> afterLineEnd;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].ek != 2 || recs[i].b != reset || StampMs(recs[i].dt - recs.front().dt) < kMeasuredAfterMs) continue;
        const double lineEnd = StampMs(recs[i].dt) + onTheLineMs;
        for (std::size_t j = i + 1; j < recs.size() && recs[j].ek != 2; ++j) {
            if (recs[j].ek != 1 || recs[j].b != ack) continue;
            const double after = StampMs(recs[j].dt) - lineEnd;
            if (after < kReplyTimeOutMs) {
                ++judged;
                afterLineEnd.push_back(after);
                if (recs[j].stat != 40) {
                    ++timedOut;
                    ADD_FAILURE() << "record " << recs[j].nr << ": an acknowledgement " << after << " ms after the reset left the line has code "
                                  << recs[j].stat;
                }
            }
            break;
        }
    }
    std::sort(afterLineEnd.begin(), afterLineEnd.end());
    std::printf("9600 baud, reset between ticks, acknowledged %d ms after it came: %d acknowledgements within the reply time-out "
                "of its line end (%.0f..%.0f ms), %d of them taken as unexpected\n",
                kAckAfterMs, judged, afterLineEnd.empty() ? 0.0 : afterLineEnd.front(), afterLineEnd.empty() ? 0.0 : afterLineEnd.back(),
                timedOut);
    // A busy machine delays some acknowledgements past the time-out: they are not judged.
    EXPECT_GE(judged, 3) << "too few acknowledgements within the reply time-out to judge" << dump;
    EXPECT_EQ(timedOut, 0) << dump;
}

// Both channels watch their lines (no link role) while the far ends flood them with fixed frames,
// about 2,500 a second each: the program's input threads read them as they come and the window
// takes them in when it gets to them. The log is a time line across the two channels: no record
// older than the one before it, whichever channel the window got to first.
TEST_F(LinkTimingRun, FloodOnBothChannelsIsLoggedInTheOrderOfItsTimes) {
    InstallTexts();
    Pty a;
    Pty b;
    OpenComPorts(a, b);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path par = e2e::WriteParameterFile(root_ / "home" / "Flood.pa1", [](core::T_BetriebsPar& bp1) {
        bp1.BaudI = 13;
        bp1.baud = 115200;
        bp1.fkt = 0;
        bp1.la.a[0] = 1;
        bp1.la.anz = 1;
        core::ComVar2.bp = bp1;
        core::ComVar2.bp.cnr = 2;
    });
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());
    constexpr int kFramesEach = 20000;
    {
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        // Five frames every 2 ms; what is written before the port opens waits in the line.
        const auto flood = [](int fd, std::uint8_t address) {
            const std::uint8_t c = 0x49;
            const Bytes frame = {0x10, c, address, static_cast<std::uint8_t>(c + address), 0x16};
            Bytes burst;
            for (int i = 0; i < 5; ++i) burst.insert(burst.end(), frame.begin(), frame.end());
            for (int n = 0; n < kFramesEach; n += 5) {
                std::size_t done = 0;
                while (done < burst.size()) {
                    const ssize_t w = ::write(fd, burst.data() + done, burst.size() - done);
                    if (w > 0) done += static_cast<std::size_t>(w);
                    else if (w < 0 && errno != EAGAIN && errno != EINTR) return;
                    else std::this_thread::sleep_for(1ms);
                }
                std::this_thread::sleep_for(2ms);
            }
        };
        std::thread one(flood, a.master, 1);
        std::thread two(flood, b.master, 2);
        one.join();
        two.join();
        Stop(*p, 30s);
    }
    std::string dump;
    const std::vector<LogRecord> recs = ReadLog(dump);
    int frames[2] = {0, 0};
    int backwards = 0;
    double worst = 0;
    // A unit cut short (by its character time-out or a start character within it, when a busy
    // machine stalls the program) is known to be complete only after records of the other channel
    // that came later; every other record follows the times of the ones before it.
    std::string goodOutOfOrder;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].stat == 40 && (recs[i].ek == 1 || recs[i].ek == 3)) ++frames[recs[i].ek == 1 ? 0 : 1];
        if (i > 0 && recs[i].dt < recs[i - 1].dt) {
            ++backwards;
            worst = std::max(worst, StampMs(recs[i - 1].dt - recs[i].dt));
            if (recs[i].stat == 40) {
                goodOutOfOrder += "#" + std::to_string(i) + " (ek " + std::to_string(recs[i - 1].ek) + ", code " +
                                  std::to_string(recs[i - 1].stat) + ") then #" + std::to_string(i + 1) + " (ek " +
                                  std::to_string(recs[i].ek) + ", " + std::to_string(StampMs(recs[i - 1].dt - recs[i].dt)) +
                                  " ms older)\n";
            }
        }
    }
    std::printf("flood: %zu records, %d and %d good frames, %d older than the one before (by up to %.1f ms)\n", recs.size(),
                frames[0], frames[1], backwards, worst);
    EXPECT_GE(frames[0], kFramesEach / 2);
    EXPECT_GE(frames[1], kFramesEach / 2);
    EXPECT_EQ(goodOutOfOrder, "") << "good frames logged after a later record";
}

}  // namespace
