// A crash loses no capture: the real program records frames streamed into a monitor channel over
// a pseudo-terminal, is killed with SIGKILL, and is started again on the same data folder and
// ended with SIGTERM. The log file it leaves is then read here from the file format alone: every
// frame that had reached the file before the kill (more than a block of them, the last written
// in place without traffic behind it) is in it, in order, once, and every block and the header
// agree with the records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Records.h"
#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102;
using namespace z102::e2e;

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- the log file, decoded

constexpr std::size_t kHdrSize = 2128;
constexpr std::size_t kCtrl = 2000;
constexpr std::size_t kBlkSize = 32768;
constexpr std::size_t kBlkHead = 64;
constexpr std::size_t kFitLimit = kBlkSize - kBlkHead - 1;  // a record ends at least one byte before the block's end
constexpr std::uint32_t kMagic = 0x5A000201;

struct Record {
    std::int32_t nr = 0;
    int ek = 0;
    int ta = 0;
    Bytes b;
};

std::int32_t Int(const std::string& f, std::size_t off) { return static_cast<std::int32_t>(Dword(f, off)); }

// Walks the ring from the header's oldest block to its newest, following each block's chain
// forward by lga and checking every link, length and number and the block header against the
// records. Any disagreement is a test failure: the structure must be intact.
std::vector<Record> DecodeLog(const std::string& f) {
    std::vector<Record> out;
    EXPECT_EQ(Dword(f, 0), kMagic);
    EXPECT_EQ(Dword(f, 8), 2000u) << "closed properly";
    EXPECT_EQ(Dword(f, kCtrl), 128u);
    const LogRing ring = ReadLogRing(f);
    const std::int32_t blanz = ring.blocks, blalt = ring.oldest, blakt = ring.newest;
    if (!ring.Valid()) {
        ADD_FAILURE() << "control block: blocks " << blanz << " oldest " << blalt << " newest " << blakt;
        return out;
    }
    const std::int32_t used = (blakt - blalt + blanz) % blanz + 1;
    EXPECT_EQ(Int(f, kCtrl + 16), used) << "used blocks";
    EXPECT_LE(static_cast<std::size_t>(Dword(f, 4)), f.size()) << "the length claims more than the file";
    EXPECT_EQ(Dword(f, 4), kHdrSize + static_cast<std::size_t>(used) * kBlkSize);
    for (std::int32_t n = blalt;; n = (n + 1) % blanz) {
        const std::size_t base = kHdrSize + static_cast<std::size_t>(n) * kBlkSize;
        if (base + kBlkSize > f.size()) {
            ADD_FAILURE() << "block " << n << " lies beyond the end of the file";
            break;
        }
        const std::int32_t ofs = Int(f, base + 4);
        const std::int32_t nra = Int(f, base + 8);
        const std::int32_t nre = Int(f, base + 12);
        const std::int32_t anz = Int(f, base + 32);
        std::size_t off = 0;
        std::uint16_t prev = 0;
        int count = 0;
        std::size_t last = 0;
        for (;;) {
            const std::size_t r = base + kBlkHead + off;
            const std::uint16_t lga = Word(f, r + 2);
            if (lga == 0) break;
            Record rec;
            rec.ta = static_cast<unsigned char>(f[r + 5]);
            const auto lg = static_cast<std::int16_t>(Word(f, r + 6));
            rec.nr = Int(f, r + 16);
            rec.ek = static_cast<unsigned char>(f[r + 24]);
            const int want = lg + 32 + ((lg + 32) & 1);
            if (Word(f, r) != prev || lga != want || lg < 0 || lg > 270 || off + lga > kFitLimit ||
                (!out.empty() && rec.nr != out.back().nr + 1)) {
                ADD_FAILURE() << "block " << n << " offset " << off << ": lgv " << Word(f, r) << " lga " << lga << " lg " << lg << " nr "
                              << rec.nr;
                return out;
            }
            rec.b.assign(f.begin() + static_cast<std::ptrdiff_t>(r + 30), f.begin() + static_cast<std::ptrdiff_t>(r + 30) + lg);
            out.push_back(rec);
            ++count;
            last = off;
            prev = lga;
            off += lga;
            if (off + 32 > kFitLimit) break;
        }
        if (count > 0) {
            EXPECT_EQ(static_cast<std::size_t>(ofs), last) << "block " << n << ": the last record is not at ofs";
            EXPECT_EQ(anz, count) << "block " << n;
            EXPECT_EQ(nre, out.back().nr) << "block " << n;
            EXPECT_EQ(nra, out.back().nr - count + 1) << "block " << n;
        }
        if (n == blakt) break;
    }
    if (!out.empty()) {
        EXPECT_EQ(Int(f, kCtrl + 20), out.front().nr) << "oldest number";
        EXPECT_EQ(Int(f, kCtrl + 24), out.back().nr) << "newest number";
    }
    return out;
}

// ---------------------------------------------------------------- the line

// A variable frame whose user data carries the counter k (little-endian, user data octets 6..9).
Bytes CountedFrame(std::uint32_t k) {
    const Bytes data = {0x08, 0x01, 0x64, 0x01, 0x05, 0x01, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                        static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
    return VariableFrame(data);
}

// The counter of a logged frame of that form; -1 for anything else.
std::int64_t CounterOf(const Record& r) {
    if (r.ta != core::kTaVariable || r.b.size() != 16 || r.b[0] != 0x68 || r.b[1] != 10) return -1;
    return static_cast<std::int64_t>(r.b[10] | r.b[11] << 8 | r.b[12] << 16 | static_cast<std::uint32_t>(r.b[13]) << 24);
}

class CrashRecoveryE2E : public IsolatedProgram {
protected:
    // Channel 1 watches COM 1 without a link procedure (a monitor); channel 2 has no port.
    fs::path WriteParameterFile() {
        return e2e::WriteParameterFile(root_ / "home" / "Monitor.pa1", [](core::T_BetriebsPar& bp1) {
            bp1.fkt = 0;
            core::ComVar2.bp = bp1;
            core::ComVar2.bp.cnr = 0;
        });
    }
    fs::path LogFile() const { return DataFolder() / (EnglishText(1199) + EnglishText(1200)); }
};

TEST_F(CrashRecoveryE2E, FramesInTheLogFileBeforeAKillAreAllInTheLogAfterIt) {
    InstallTexts();
    Pty pty;
    pty.Open();
    ASSERT_FALSE(HasFatalFailure());
    env_.push_back("Z102_COM1=" + pty.path);
    const fs::path par = WriteParameterFile();
    const std::string online = EnglishText(674);
    const std::string offline = EnglishText(673);
    ASSERT_FALSE(online.empty());
    ASSERT_FALSE(offline.empty());

    // --- run 1: frames stream in, then SIGKILL
    std::size_t written = 0;  // frames written into the line
    std::size_t due = 0;      // frames that had reached the log file before the kill
    {
        auto p = Start("run", {par.string(), online});
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return PortOpenInLog(LogFile()) || !p->running(); }));
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("run"));

        // Frames, three every 10 ms, until the log file holds more than a block of them (a block
        // holds 681): the first block is full and the one being filled is written in place.
        const auto inFile = [&](std::size_t k) {
            const Bytes f = CountedFrame(static_cast<std::uint32_t>(k));
            return ReadAll(LogFile()).find(std::string(f.begin(), f.end())) != std::string::npos;
        };
        constexpr std::size_t kWanted = 700;
        while (written < kWanted && p->running()) {
            for (int i = 0; i < 3; ++i, ++written) ASSERT_TRUE(pty.Write(CountedFrame(static_cast<std::uint32_t>(written))));
            std::this_thread::sleep_for(10ms);
        }
        // The frames written so far reach the file without more traffic behind them ...
        ASSERT_TRUE(WaitUntil([&] { return inFile(written - 1) || !p->running(); }))
            << "frame " << written - 1 << " did not reach the log file\n" << ReadAll(StderrFile("run"));
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("run"));
        due = written;
        // ... and a burst more is under way at the kill: none of it may harm what was kept.
        for (int i = 0; i < 60; ++i, ++written) ASSERT_TRUE(pty.Write(CountedFrame(static_cast<std::uint32_t>(written))));
        p->signal(SIGKILL);
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 128 + SIGKILL);
    }

    // --- run 2: the same data folder, offline; ended in order once it holds its slot
    {
        auto p = Start("again", {offline});
        ASSERT_TRUE(p->started());
        ASSERT_TRUE(WaitUntil([&] { return SlotHeld(root_ / "run", 1) || !p->running(); }));
        ASSERT_TRUE(p->running()) << ReadAll(StderrFile("again"));
        p->term();
        const auto code = p->wait();
        ASSERT_TRUE(code.has_value()) << "the program did not end after SIGTERM";
        EXPECT_EQ(*code, 0) << ReadAll(StderrFile("again"));
    }

    // --- the log, read from its bytes
    const std::string lf = ReadAll(LogFile());
    const std::vector<Record> recs = DecodeLog(lf);
    std::vector<std::int64_t> counters;
    for (const Record& r : recs)
        if (const std::int64_t c = CounterOf(r); c >= 0 && r.ek == 1) counters.push_back(c);
    ASSERT_GE(counters.size(), due) << "of " << recs.size() << " records; stderr:\n" << ReadAll(StderrFile("run"));
    for (std::size_t i = 0; i < counters.size(); ++i) ASSERT_EQ(counters[i], static_cast<std::int64_t>(i)) << "in order and once";
    EXPECT_LE(counters.size(), written);
}

}  // namespace
