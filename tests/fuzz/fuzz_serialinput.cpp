// The tty input decoder (PARMRK un-escaping): random bytes fed in random pieces, with flushes,
// overruns, resets, stops by the receiver and the driver's error counters, and the modem-line
// tracker on random readings.
//
// Input: a set-up octet (bit 0: marked bytes classified by the driver's counters, else by the
// decoder's default; bit 1: the receiver may stop decoding and the decoder may be reset), then
// items by their first octet h:
//   F0        everything has been read: Flush
//   F1        an overrun is marked
//   F2        Reset (only with bit 1)
//   F3 a b c  the driver's counters rise by a & 3 parity, a >> 2 & 3 framing, b & 1 overrun and
//             b >> 1 & 3 breaks; c: the receiver stops at the c-th chunk from now (0: never; only
//             with bit 1)
//   F4 l x y  a modem-line reading: lines l, counters rising by the bits of x and y
//   else      a piece of h % 80 raw octets
// Checked: every chunk holds at most kMaxChunk octets; a chunk of a faulty octet ends with it; a
// clean chunk before the flush is full; a flush hands on what waits, with the overrun when one was
// marked. Without stops and resets the octets and conditions handed on, with each line error at
// its octet, are those of the whole stream decoded at once, however it was cut into pieces.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/SerialPort.h"
#include "platform/posix/SerialInput.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;
using platform::kLineBreak;
using platform::kLineOk;
using platform::kLineOverrun;
using platform::kLineParity;
using platform::kMaxChunk;

namespace {

constexpr int kBreak = -1;

struct Unit {
    int octet;           // kBreak for a break
    std::uint16_t error;
    bool operator==(const Unit&) const = default;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "serial input: %s\n", what);
    std::abort();
}

// The whole stream decoded at once; classes holds the kinds the classifier gave, in order.
std::vector<Unit> Reference(const std::vector<std::uint8_t>& raw, const std::vector<std::uint16_t>& classes) {
    std::vector<Unit> out;
    std::size_t k = 0;
    int state = 0;  // 0 plain, 1 after FF, 2 after FF 00
    for (const std::uint8_t c : raw) {
        switch (state) {
            case 0:
                if (c == 0xFF) {
                    state = 1;
                } else {
                    out.push_back({c, kLineOk});
                }
                break;
            case 1:
                state = c == 0 ? 2 : 0;
                if (c == 0xFF) {
                    out.push_back({0xFF, kLineOk});
                } else if (c != 0) {
                    out.push_back({0xFF, kLineOk});
                    out.push_back({c, kLineOk});
                }
                break;
            default: {
                state = 0;
                if (k >= classes.size()) Fail("a marked octet was not classified");
                const std::uint16_t e = classes[k++];
                if (c == 0 && e == kLineBreak) {
                    out.push_back({kBreak, kLineBreak});
                } else {
                    out.push_back({c, e == kLineOk ? std::uint16_t{kLineParity} : e});
                }
                break;
            }
        }
    }
    if (k != classes.size()) Fail("more classifications than marked octets");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    static const std::uint8_t kSeed[] = {0x03, 0x06, 'a', 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xF3, 0x05, 0x02, 0x00,
                                         0x04, 0xFF, 0x00, 0x41, 0xFF, 0xF1, 0x02, 0x00, 0x00, 0xF0};
    fuzz::WriteSeed("marks", kSeed, sizeof kSeed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t setup = in.U8();
    const bool counted = (setup & 1) != 0;
    const bool stops = (setup & 2) != 0;

    platform::posix::LineErrorCounter counter;
    platform::posix::DriverErrorCounts counts;
    counter.Start(counted ? std::optional(counts) : std::nullopt);
    std::vector<std::uint16_t> classes;
    std::vector<std::uint8_t> raw;
    std::vector<Unit> got;
    bool flushing = false;
    bool overrunMarked = false;
    int flushChunks = 0;
    int stopAt = 0;

    platform::posix::ParmrkDecoder decoder(
        [&](std::span<const std::uint8_t> chunk, std::uint16_t error) {
            if (chunk.size() > kMaxChunk) Fail("chunk too long");
            if (flushing) {
                ++flushChunks;
                if (error != (overrunMarked ? kLineOverrun : kLineOk)) Fail("flush without the overrun marked, or with one not marked");
                if (error == kLineOk && chunk.empty()) Fail("empty clean chunk");
                for (const std::uint8_t c : chunk) got.push_back({c, kLineOk});
            } else if (error == kLineBreak) {
                for (const std::uint8_t c : chunk) got.push_back({c, kLineOk});
                got.push_back({kBreak, kLineBreak});
            } else if (error == kLineOk) {
                if (chunk.size() != kMaxChunk) Fail("clean chunk handed on before it was full");
                for (const std::uint8_t c : chunk) got.push_back({c, kLineOk});
            } else {
                if (chunk.empty()) Fail("faulty octet missing");
                for (std::size_t i = 0; i + 1 < chunk.size(); ++i) got.push_back({chunk[i], kLineOk});
                got.push_back({chunk.back(), error});
            }
            // A receiver that stops decoding resets the decoder: a marked overrun goes with it.
            const bool stop = stops && stopAt > 0 && --stopAt == 0;
            if (stop) overrunMarked = false;
            return !stop;
        },
        [&](bool zeroByte) {
            const std::uint16_t e = counter.Classify(zeroByte);
            classes.push_back(e);
            return e;
        });

    bool exact = !stops;  // the comparison with the whole stream holds while nothing was dropped
    platform::posix::ModemLineTracker tracker;
    platform::posix::ModemSample sample;
    tracker.Start(sample);
    const auto flush = [&] {
        flushing = true;
        flushChunks = 0;
        if (!decoder.Flush()) exact = false;
        flushing = false;
        if (flushChunks > 1) Fail("more than one chunk in a flush");
        overrunMarked = false;
    };

    while (!in.Empty()) {
        const std::uint8_t h = in.U8();
        switch (h) {
            case 0xF0:
                flush();
                break;
            case 0xF1:
                decoder.MarkOverrun();
                overrunMarked = true;
                break;
            case 0xF2:
                if (stops) {
                    decoder.Reset();
                    overrunMarked = false;
                    exact = false;
                }
                break;
            case 0xF3: {
                const std::uint8_t a = in.U8();
                const std::uint8_t b = in.U8();
                const std::uint8_t c = in.U8();
                counts.parity += a & 3U;
                counts.framing += (a >> 2) & 3U;
                counts.overrun += b & 1U;
                counts.breaks += (b >> 1) & 3U;
                counter.Update(counts);
                (void)counter.TakeOverrun();
                stopAt = c;
                break;
            }
            case 0xF4: {
                const std::uint8_t lines = in.U8();
                const std::uint8_t x = in.U8();
                const std::uint8_t y = in.U8();
                platform::posix::ModemSample now = sample;
                now.lines = lines;
                now.counted = (x & 0x80) != 0;
                now.cts += x & 1U;
                now.dsr += (x >> 1) & 1U;
                now.ring += y & 1U;
                now.dcd += (y >> 1) & 1U;
                const std::uint8_t status = tracker.Update(now);
                const std::uint8_t levels = platform::kModemCts | platform::kModemDsr | platform::kModemRi | platform::kModemDcd;
                if ((status & levels) != (lines & levels)) Fail("modem status without the line levels");
                if (((sample.lines ^ lines) & platform::kModemCts) != 0 && (status & platform::kModemDeltaCts) == 0) Fail("CTS change lost");
                if (((sample.lines ^ lines) & platform::kModemDcd) != 0 && (status & platform::kModemDeltaDcd) == 0) Fail("DCD change lost");
                sample = now;
                break;
            }
            default: {
                const auto piece = in.Take(h % 80);
                raw.insert(raw.end(), piece.begin(), piece.end());
                if (!decoder.Feed(std::span<const std::uint8_t>(piece))) exact = false;
                break;
            }
        }
    }
    flush();
    if (exact && got != Reference(raw, classes)) Fail("pieces decode otherwise than the whole stream");
    return 0;
}
