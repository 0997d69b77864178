// Time stamps of received frames against the moment the bytes reached the port: the real program
// on two pseudo-terminals. Channel 1 polls station 1 as the master with RTS switched around every
// frame (a send delay of 30 ms, lead and hold times of 40 ms, so its transmit sequence waits
// often), and a responder
// thread of the test answers each request at once. Channel 2 watches its line as a monitor, and
// the test writes numbered frames into it at known, irregular moments. Afterwards the log file,
// decoded here from its byte layout, must carry for every frame the time it was written: each
// numbered frame on channel 2 by its number, and each answer on channel 1 in the order written.

#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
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

// ---------------------------------------------------------------- times

// Local wall-clock time in milliseconds since 1899-12-30 (the day count of a record's time stamp,
// in milliseconds), now.
std::int64_t LocalMsNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    // The local fields read as if they were UTC give the local time as a count from 1970.
    const std::int64_t localSecs = ::timegm(&local);
    constexpr std::int64_t kDays1899To1970 = 25569;
    return (localSecs + kDays1899To1970 * 86400) * 1000 + ts.tv_nsec / 1000000;
}

// A record's time stamp (days since 1899-12-30 with the time of day as the fraction) in ms.
std::int64_t StampMs(double dt) { return static_cast<std::int64_t>(std::llround(dt * 86400000.0)); }

// When a write into the line began and when it had ended (LocalMsNow).
struct Written {
    std::int64_t begun = 0;
    std::int64_t done = 0;
};

// ---------------------------------------------------------------- the log file, decoded

constexpr std::size_t kHdrSize = 2128;
constexpr std::size_t kBlkSize = 32768;
constexpr std::size_t kBlkHead = 64;

struct Record {
    int ek = 0;
    int ta = 0;
    double dt = 0;
    Bytes b;
};

// Every record from the oldest block to the newest, following each block's chain by lga; a chain
// that does not hold together is a failure.
std::vector<Record> DecodeLog(const std::string& f) {
    std::vector<Record> out;
    const LogRing ring = ReadLogRing(f);
    const std::int32_t blanz = ring.blocks, blalt = ring.oldest, blakt = ring.newest;
    if (f.size() < kHdrSize || !ring.Valid()) {
        ADD_FAILURE() << "control block: size " << f.size() << " blocks " << blanz << " oldest " << blalt << " newest " << blakt;
        return out;
    }
    for (std::int32_t n = blalt;; n = (n + 1) % blanz) {
        const std::size_t base = kHdrSize + static_cast<std::size_t>(n) * kBlkSize;
        if (base + kBlkSize > f.size()) {
            ADD_FAILURE() << "block " << n << " lies beyond the end of the file";
            break;
        }
        const auto ofs = static_cast<std::size_t>(Dword(f, base + 4));
        std::size_t off = 0;
        std::uint16_t prev = 0;
        while (off <= ofs) {
            const std::size_t r = base + kBlkHead + off;
            const std::uint16_t lga = Word(f, r + 2);
            if (off == 0 && lga == 0) break;
            const auto lg = static_cast<std::int16_t>(Word(f, r + 6));
            if (Word(f, r) != prev || lg < 0 || lg > 270 || lga != lg + 32 + ((lg + 32) & 1) ||
                off + lga >= kBlkSize - kBlkHead) {
                ADD_FAILURE() << "block " << n << " offset " << off << ": lgv " << Word(f, r) << " lga " << lga << " lg " << lg;
                return out;
            }
            Record rec;
            rec.ta = static_cast<unsigned char>(f[r + 5]);
            std::memcpy(&rec.dt, f.data() + r + 8, sizeof rec.dt);
            rec.ek = static_cast<unsigned char>(f[r + 24]);
            rec.b.assign(f.begin() + static_cast<std::ptrdiff_t>(r + 30), f.begin() + static_cast<std::ptrdiff_t>(r + 30) + lg);
            out.push_back(std::move(rec));
            prev = lga;
            off += lga;
        }
        if (n == blakt) break;
    }
    return out;
}

// ---------------------------------------------------------------- the lines

// Fixed frame 10 C A CS 16 (one link-address octet).
Bytes Fixed(std::uint8_t c, std::uint8_t a) { return {0x10, c, a, static_cast<std::uint8_t>(c + a), 0x16}; }

// A variable frame whose user data ends in the 16-bit number k.
Bytes Numbered(std::uint16_t k) {
    const Bytes data = {0x08, 0x01, 0x64, 0x01, 0x05, 0x01, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8)};
    return VariableFrame(data);
}
constexpr std::size_t kNumberedSize = 14;

int NumberOf(const Record& r) {
    if (r.b.size() != kNumberedSize || r.b[0] != 0x68 || r.b[1] != 8) return -1;
    return r.b[10] | r.b[11] << 8;
}

// Answers every request of the master on the other side of its line at once, the way station 1
// would: status of link, acknowledgement of a reset, no data for a class poll. Keeps when each
// answer was written.
class Responder {
public:
    explicit Responder(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~Responder() {
        stop_ = true;
        thread_.join();
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    int Requests() const { return requests_; }
    std::vector<Written> Answers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }

private:
    void Run() {
        Bytes in;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            std::uint8_t buf[256];
            const ssize_t got = ::read(fd_, buf, sizeof buf);
            if (got <= 0) continue;
            in.insert(in.end(), buf, buf + got);
            // Requests are fixed frames; anything else is skipped octet by octet.
            while (!in.empty()) {
                if (in[0] != 0x10) {
                    in.erase(in.begin());
                    continue;
                }
                if (in.size() < 5) break;
                const Bytes req(in.begin(), in.begin() + 5);
                in.erase(in.begin(), in.begin() + 5);
                Answer(req);
            }
        }
    }
    void Answer(const Bytes& req) {
        if (req[4] != 0x16 || static_cast<std::uint8_t>(req[1] + req[2]) != req[3]) return;
        ++requests_;
        std::uint8_t c = 0;
        switch (req[1] & 0x0F) {
            case 9: c = 0x0B; break;   // request status of link -> status of link
            case 0: c = 0x00; break;   // reset of remote link -> acknowledgement
            case 10:
            case 11: c = 0x09; break;  // class poll -> no data
            default: return;
        }
        const Bytes answer = Fixed(c, req[2]);
        Written w;
        w.begun = LocalMsNow();
        if (::write(fd_, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return;
        w.done = LocalMsNow();
        std::lock_guard<std::mutex> lock(mutex_);
        written_.push_back(w);
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::vector<Written> written_;
    std::thread thread_;  // last: starts once everything it uses exists
};

// Median and maximum of a list of lateness values (ms).
struct Spread {
    std::int64_t median = 0;
    std::int64_t max = 0;
};
Spread SpreadOf(std::vector<std::int64_t> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.max = v.back();
    return s;
}

class TimeStampE2E : public IsolatedProgram {
protected:
    // Channel 1 the polling master of station 1 on COM 1 at 9600 baud, polling once a second (the
    // shortest interval), RTS on while sending after a 30 ms send delay with 40 ms lead and hold;
    // channel 2 a monitor on COM 2.
    fs::path WriteParameterFile() {
        return e2e::WriteParameterFile(root_ / "home" / "Stamps.pa1", [](core::T_BetriebsPar& bp1) {
            bp1.la.a[0] = 1;
            bp1.la.anz = 1;
            bp1.vwe5 = 0;
            bp1.qzt = 2000;
            bp1.zztpoll = 1000;
            bp1.rts = 2;
            bp1.sverz = 30;
            bp1.tv = 40;
            bp1.tn = 40;
            bp1.fkt = 1;
            core::ComVar2.bp = bp1;
            core::ComVar2.bp.cnr = 2;
            core::ComVar2.bp.fkt = 3;
            core::ComVar2.bp.rts = 0;
        });
    }
};

// The bound a stamp is held to: at most this much later than the write of the frame's last octet
// ended. On a quiet machine every stamp keeps it; under load (sanitizers, tests in parallel) the
// system itself may hand the bytes over late, so there only the median of each channel is held to
// it, and the latest stamp to kLoadedMs.
constexpr std::int64_t kBoundMs = 5;
constexpr std::int64_t kLoadedMs = 500;
// Stamps are whole milliseconds of clocks read apart: a stamp may read this much before the write
// began, never more.
constexpr std::int64_t kEarlyMs = 2;

TEST_F(TimeStampE2E, ReceivedFramesCarryTheTimeTheyArrivedWhileTheOtherChannelPolls) {
    InstallTexts();
    Pty a, b;
    a.Open();
    b.Open();
    ASSERT_FALSE(HasFatalFailure());
    env_.push_back("Z102_COM1=" + a.path);
    env_.push_back("Z102_COM2=" + b.path);
    const fs::path par = WriteParameterFile();
    const std::string online = EnglishText(674);
    ASSERT_FALSE(online.empty());

    constexpr int kFrames = 200;
    std::vector<Written> frames(kFrames);
    std::vector<Written> answers;
    int requests = 0;
    {
        Responder responder(a.master);
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        // The ports open together at the seventh tick; the master's first requests show it.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (responder.Requests() < 3 && p->running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_GE(responder.Requests(), 3) << "the master does not poll\n" << ReadAll(StderrFile("run"));
        // Irregular gaps, so that the frames fall on every phase of the master's sequence.
        std::mt19937 random(102);
        std::uniform_int_distribution<int> gap(15, 60);
        for (int k = 0; k < kFrames; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
            Written& w = frames[static_cast<std::size_t>(k)];
            w.begun = LocalMsNow();
            ASSERT_TRUE(b.Write(Numbered(static_cast<std::uint16_t>(k))));
            w.done = LocalMsNow();
        }
        std::this_thread::sleep_for(300ms);
        p->term();
        const auto code = p->wait(20s);
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("run"));
        answers = responder.Answers();
        requests = responder.Requests();
    }

    const std::string lf = ReadAll(DataFolder() / (EnglishText(1199) + EnglishText(1200)));
    const std::vector<Record> recs = DecodeLog(lf);
    ASSERT_FALSE(recs.empty());

    // How late a stamp is after its write; how early it is before the write began.
    std::ostringstream worst;
    std::int64_t earliest = 0;
    const auto lateness = [&](const Record& r, const Written& w, const std::string& what) {
        const std::int64_t late = StampMs(r.dt) - w.done;
        earliest = std::min(earliest, StampMs(r.dt) - w.begun);
        if (late > kBoundMs || StampMs(r.dt) - w.begun < -kEarlyMs) worst << " " << what << ": " << late << " ms";
        return late;
    };

    // Channel 2: every numbered frame once, by its number.
    std::vector<std::int64_t> late2;
    std::vector<int> seen(kFrames, 0);
    for (const Record& r : recs) {
        if (r.ek != 3) continue;
        const int k = NumberOf(r);
        ASSERT_GE(k, 0) << "channel 2 logged a frame the test did not write";
        ASSERT_LT(k, kFrames);
        ++seen[static_cast<std::size_t>(k)];
        late2.push_back(lateness(r, frames[static_cast<std::size_t>(k)], "frame " + std::to_string(k)));
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; })) << "each frame logged once";

    // Channel 1: the answers in the order written; an answer written after the port closed is
    // not in the log.
    std::vector<std::int64_t> late1;
    std::size_t next = 0;
    for (const Record& r : recs) {
        if (r.ek != 1 || r.ta == 4 || r.b.empty()) continue;  // frames only, no events
        ASSERT_EQ(r.b.size(), 5u) << "channel 1 received something else than an answer";
        ASSERT_LT(next, answers.size()) << "more answers logged than written";
        late1.push_back(lateness(r, answers[next], "answer " + std::to_string(next + 1)));
        ++next;
    }
    EXPECT_GE(next + 2, answers.size()) << "answers written but not logged";
    std::ostringstream dump;
    for (const Record& r : recs) {
        if (r.ek != 1 && r.ek != 2) continue;
        dump << "\n ek" << r.ek << " ta" << r.ta << " +" << StampMs(r.dt) % 100000 << " ms:";
        for (const std::uint8_t o : r.b) dump << ' ' << std::hex << static_cast<int>(o) << std::dec;
    }
    EXPECT_GE(requests, 5) << "the master hardly polled" << dump.str();

    const Spread s1 = SpreadOf(late1);
    const Spread s2 = SpreadOf(late2);
    std::vector<std::int64_t> all = late1;
    all.insert(all.end(), late2.begin(), late2.end());
    const Spread s = SpreadOf(all);
    const auto within = std::count_if(all.begin(), all.end(), [](std::int64_t l) { return l <= kBoundMs; });
    std::ostringstream report;
    report << "stamp minus write, ms: channel 1 (" << late1.size() << " answers) median " << s1.median << " max " << s1.max
           << "; channel 2 (" << late2.size() << " frames) median " << s2.median << " max " << s2.max << "; within "
           << kBoundMs << " ms: " << within << " of " << all.size() << "; earliest " << earliest;
    std::printf("%s\n", report.str().c_str());
    RecordProperty("stamp_median_ms", static_cast<int>(s.median));
    RecordProperty("stamp_max_ms", static_cast<int>(s.max));

    EXPECT_GE(earliest, -kEarlyMs) << report.str() << "\n" << worst.str();
    EXPECT_LE(s1.median, kBoundMs) << report.str() << "\n" << worst.str();
    EXPECT_LE(s2.median, kBoundMs) << report.str() << "\n" << worst.str();
    EXPECT_LE(s.max, kLoadedMs) << report.str() << "\n" << worst.str();
}

}  // namespace
