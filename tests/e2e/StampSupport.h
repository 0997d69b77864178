#pragma once
// Arrival stamps on the real program's two lines, shared by the end-to-end test of the stamps
// and the benchmark of their lateness: the local clock in the stamps' unit, numbered frames for
// the monitor channel and their numbers in the log's records, a responder that answers
// the polling master at once and keeps when it wrote each answer, and the parameter file both
// start the program with.

#include <time.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/E2eSupport.h"

namespace z102::e2e::stamps {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- times

// Local wall-clock time in milliseconds since 1899-12-30 (the day count of a record's time stamp,
// in milliseconds), now.
inline std::int64_t LocalMsNow() {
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
inline std::int64_t StampMs(double dt) { return static_cast<std::int64_t>(std::llround(dt * 86400000.0)); }

// When a write into the line began and when it had ended (LocalMsNow).
struct Written {
    std::int64_t begun = 0;
    std::int64_t done = 0;
};

// ---------------------------------------------------------------- the lines

// Fixed frame 10 C A CS 16 (one link-address octet).
inline Bytes Fixed(std::uint8_t c, std::uint8_t a) { return {0x10, c, a, static_cast<std::uint8_t>(c + a), 0x16}; }

// A variable frame whose user data ends in the 16-bit number k.
inline Bytes Numbered(std::uint16_t k) {
    const Bytes data = {0x08, 0x01, 0x64, 0x01, 0x05, 0x01, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8)};
    return VariableFrame(data);
}
constexpr std::size_t kNumberedSize = 14;

inline int NumberOf(const LogRecord& r) {
    if (r.b.size() != kNumberedSize || r.b[0] != 0x68 || r.b[1] != 8) return -1;
    return r.b[10] | r.b[11] << 8;
}

// Answers every request of the master on the other side of its line at once, the way station 1
// would: status of link, acknowledgement of a reset, no data for a class poll. Keeps when each
// answer was written.
class Responder {
public:
    explicit Responder(int fd) : fd_(fd), requests_in_(fd, [this](const Bytes& req) { Answer(req); }) {}

    int Requests() const { return requests_; }
    std::vector<Written> Answers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }

private:
    void Answer(const Bytes& req) {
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
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::vector<Written> written_;
    FixedFrameRequests requests_in_;  // last: its thread ends before the members it answers with
};

// Channel 1 the polling master of station 1 on COM 1 at 9600 baud, polling once a second (the
// shortest interval), RTS on while sending after a 30 ms send delay with 40 ms lead and hold;
// channel 2 a monitor on COM 2.
inline fs::path WriteParameterFile(const fs::path& name) {
    return e2e::WriteParameterFile(name, [](core::T_BetriebsPar& bp1) {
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

// Writes the numbered frames 0 .. frames.size() - 1 into the line (its master side) at
// irregular moments (gaps of 15 to 60 ms, so that they fall on every phase of the master's
// sequence), keeping when each write began and ended; false when a write failed.
inline bool WriteNumberedFrames(Pty& line, std::vector<Written>& frames) {
    std::mt19937 random(102);
    std::uniform_int_distribution<int> gap(15, 60);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        Written& w = frames[k];
        w.begun = LocalMsNow();
        if (!line.Write(Numbered(static_cast<std::uint16_t>(k)))) return false;
        w.done = LocalMsNow();
    }
    return true;
}

// True once the log file holds numbered frame k (its block written in place).
inline bool NumberedInFile(const fs::path& log, std::uint16_t k) {
    const Bytes f = Numbered(k);
    return ReadAll(log).find(std::string(f.begin(), f.end())) != std::string::npos;
}

}  // namespace z102::e2e::stamps
