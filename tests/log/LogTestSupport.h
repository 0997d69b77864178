/*
 * LogFixture resets the program's globals, fills the text list the store formats its messages
 * from, installs MemFiles as the store's file system and clears the hooks, and TearDown puts the
 * earlier file system back. Tests then add records through AddFixed or AddN, which go through
 * LogTelAdd just as recording does. LogImage builds file images byte by byte at the lay offsets,
 * so a test can hand the store a file it did not write itself. CheckedNumbers reads any image,
 * whether from LogImage or from the store, with the same offsets and the U16, I32 and F64 readers.
 */
#pragma once
// Shared helpers of the log tests: a fixture with fake platform services and the in-memory file
// system, a writer of log file images straight from the file format's definition (independent of
// the store), little-endian readers for checking the bytes the store wrote, and record makers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Channel.h"
#include "core/TimeBase.h"
#include "core/Records.h"
#include "log/LogStore.h"
#include "log/Recording.h"
#include "log/ScrRing.h"
#include "tests/fakes/Fakes.h"
#include "tests/log/MemFiles.h"

namespace z102::testing {

// ---- little-endian fields of a byte image
inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t off) {
    // A read past the end records a gtest failure and yields 0, so a short image fails the test
    // instead of reading outside the vector.
    if (off + 4 > b.size()) {
        ADD_FAILURE() << "read past the end at " << off;
        return 0;
    }
    // Little-endian: the byte at off is the lowest.
    return static_cast<std::uint32_t>(b[off]) | static_cast<std::uint32_t>(b[off + 1]) << 8 |
           static_cast<std::uint32_t>(b[off + 2]) << 16 | static_cast<std::uint32_t>(b[off + 3]) << 24;
}
inline std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t off) { return static_cast<std::int32_t>(U32(b, off)); }
inline std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t off) {
    if (off + 2 > b.size()) {
        ADD_FAILURE() << "read past the end at " << off;
        return 0;
    }
    // Both bytes are promoted to int before the shift, so the high byte is not lost.
    return static_cast<std::uint16_t>(b[off] | b[off + 1] << 8);
}
// Unlike U32 and U16, this uses at(), so a read past the end throws std::out_of_range instead of
// adding a failure.
inline double F64(const std::vector<std::uint8_t>& b, std::size_t off) {
    std::uint64_t v = 0;
    // The loop starts at the highest byte, so after eight shifts the byte at off sits lowest;
    // memcpy then reads those bits as the double.
    for (int i = 7; i >= 0; --i) v = v << 8 | b.at(off + static_cast<std::size_t>(i));
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
// The Put writers grow the image with zeros when needed and write the lowest byte first, so
// 0x5A000201 becomes 01 02 00 5A.
inline void PutU32(std::vector<std::uint8_t>& b, std::size_t off, std::uint32_t v) {
    if (b.size() < off + 4) b.resize(off + 4, 0);
    for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutI32(std::vector<std::uint8_t>& b, std::size_t off, std::int32_t v) { PutU32(b, off, static_cast<std::uint32_t>(v)); }
inline void PutU16(std::vector<std::uint8_t>& b, std::size_t off, std::uint16_t v) {
    if (b.size() < off + 2) b.resize(off + 2, 0);
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutF64(std::vector<std::uint8_t>& b, std::size_t off, double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    if (b.size() < off + 8) b.resize(off + 8, 0);
    for (int i = 0; i < 8; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ---- offsets of the file format
namespace lay {
// Block n starts at kHdr + n * kBlk: block 0 at 2128, block 1 at 34896.
inline constexpr std::size_t kHdr = 2128;
inline constexpr std::size_t kBlk = 32768;
inline constexpr std::size_t kSt = 2000;
inline constexpr std::size_t kStBlanz = kSt + 4, kStBlalt = kSt + 8, kStBlakt = kSt + 12, kStBlbel = kSt + 16;
// kStDta and kStDte are 8 bytes apart because each holds a double.
inline constexpr std::size_t kStNra = kSt + 20, kStNre = kSt + 24, kStDta = kSt + 28, kStDte = kSt + 36, kStUeb = kSt + 48;
inline std::size_t Blk(std::size_t n) { return kHdr + n * kBlk; }
// The record area starts after the block's 64-byte header, and off is counted from there.
inline std::size_t Rec(std::size_t n, std::size_t off) { return Blk(n) + 64 + off; }  // record at record-area offset
// Block header fields.
inline constexpr std::size_t kOfs = 4, kNra = 8, kNre = 12, kDta = 16, kDte = 24, kAnz = 32;
// Record head fields.
inline constexpr std::size_t kLgv = 0, kLga = 2, kStat = 4, kTa = 5, kLg = 6, kDt = 8, kNr = 16, kEk = 24, kB = 30;
}  // namespace lay

// Writes log file images as the format defines them: a header with magic, length, clean marker,
// parameter copies with their size fields and the control block; blocks of fixed frames (records of
// 38 bytes) numbered consecutively.
class LogImage {
public:
    // The image starts as a header of zeros; offset 4 holds the file length, 2128 while there are
    // no blocks, and St raises it.
    explicit LogImage(std::int32_t blanz, std::int32_t ende = 2000) : b_(lay::kHdr, 0) {
        PutU32(b_, 0, 0x5A000201);
        PutI32(b_, 4, 2128);
        PutI32(b_, 8, ende);
        PutI32(b_, 16, 1000);         // pa: size field
        PutI32(b_, 16 + 0x08, 1);     // link address length
        PutI32(b_, 16 + 0x18, 2);     // CA structure 8, 8
        PutI32(b_, 16 + 0x1C, 8);
        PutI32(b_, 16 + 0x20, 8);
        PutI32(b_, 16 + 0x30, 1);     // IOA structure 8
        PutI32(b_, 16 + 0x34, 8);
        PutI32(b_, 16 + 0x58, 100);   // maximum log size
        // The two parameter copies are 492 bytes each and lie back to back: 1016 + 492 = 1508 and
        // 1508 + 492 = 2000, which is where the control block begins.
        for (std::size_t bp : {std::size_t{1016}, std::size_t{1508}}) {
            PutI32(b_, bp, 492);
            PutI32(b_, bp + 16, 9600);  // baud
            PutI32(b_, bp + 20, 8);     // baud index
            PutI32(b_, bp + 56, 1);     // one link address
            PutI32(b_, bp + 60, 250);   // maximum frame length
            PutI32(b_, bp + 68, 400);   // reply time-out
        }
        PutI32(b_, lay::kSt, 128);
        PutI32(b_, lay::kStBlanz, blanz);
    }
    // blanz is read back from the image, and blbel counts the blocks from blalt round to blakt
    // inclusive. For blanz 32, blalt 5 and blakt 3 that is (3 - 5 + 32) % 32 + 1 = 31, so the file
    // length becomes 2128 + 31 * 32768.
    LogImage& St(std::int32_t blalt, std::int32_t blakt, std::int32_t nra, std::int32_t nre, double dta = 0, double dte = 0) {
        PutI32(b_, lay::kStBlalt, blalt);
        PutI32(b_, lay::kStBlakt, blakt);
        PutI32(b_, lay::kStNra, nra);
        PutI32(b_, lay::kStNre, nre);
        PutF64(b_, lay::kStDta, dta);
        PutF64(b_, lay::kStDte, dte);
        const std::int32_t blanz = I32(b_, lay::kStBlanz);
        const std::int32_t blbel = ((blakt - blalt + blanz) % blanz) + 1;
        PutI32(b_, lay::kStBlbel, blbel);
        PutI32(b_, 4, 2128 + blbel * 32768);
        return *this;
    }
    // Block n with count fixed frames numbered first.., times t0 + k seconds.
    LogImage& Block(std::size_t n, std::int32_t first, std::int32_t count, double t0 = 46000.0) {
        const std::size_t base = lay::Blk(n);
        // Only grows the image, so blocks may be written in any order; St alone sets the length
        // field at offset 4.
        if (b_.size() < base + lay::kBlk) b_.resize(base + lay::kBlk, 0);
        // Zeroing first means a rewritten block keeps no records beyond count, and the zero kLga
        // after the last one ends CheckedNumbers' walk there.
        std::fill(b_.begin() + static_cast<std::ptrdiff_t>(base), b_.begin() + static_cast<std::ptrdiff_t>(base + lay::kBlk), 0);
        for (std::int32_t k = 0; k < count; ++k) {
            const std::size_t r = lay::Rec(n, static_cast<std::size_t>(k) * 38);
            // kLgv is 0 for the first record and 38 after it, the length of the record before;
            // kLga is this record's own length, by which readers step.
            PutU16(b_, r + lay::kLgv, k == 0 ? 0 : 38);
            PutU16(b_, r + lay::kLga, 38);
            b_[r + lay::kStat] = 40;
            b_[r + lay::kTa] = 2;
            PutU16(b_, r + lay::kLg, 5);
            // Times are in days, so k / 86400.0 puts the records one second apart.
            PutF64(b_, r + lay::kDt, t0 + k / 86400.0);
            PutI32(b_, r + lay::kNr, first + k);
            b_[r + lay::kEk] = 1;
            const std::uint8_t frame[5] = {0x10, 0x49, 0x01, 0x4A, 0x16};
            std::memcpy(&b_[r + lay::kB], frame, sizeof frame);
        }
        // kOfs is the record-area offset of the last record, so 860 records give 859 * 38 = 32642;
        // an empty block gets zeros throughout.
        PutI32(b_, base + lay::kOfs, count > 0 ? (count - 1) * 38 : 0);
        PutI32(b_, base + lay::kNra, count > 0 ? first : 0);
        PutI32(b_, base + lay::kNre, count > 0 ? first + count - 1 : 0);
        PutF64(b_, base + lay::kDta, count > 0 ? t0 : 0);
        PutF64(b_, base + lay::kDte, count > 0 ? t0 + (count - 1) / 86400.0 : 0);
        PutI32(b_, base + lay::kAnz, count);
        return *this;
    }
    std::vector<std::uint8_t>& bytes() { return b_; }

private:
    std::vector<std::uint8_t> b_;
};

// Walks a log image from its oldest block to its newest by the format's definition: every record's
// number follows the one before it, and every block header (first and last number, count, offset
// of the last record) agrees with the records the block holds. Returns the numbers found.
inline std::vector<std::int32_t> CheckedNumbers(const std::vector<std::uint8_t>& b) {
    std::vector<std::int32_t> out;
    const std::int32_t blanz = I32(b, lay::kStBlanz);
    const std::int32_t blalt = I32(b, lay::kStBlalt);
    const std::int32_t blakt = I32(b, lay::kStBlakt);
    // A blalt or blakt outside 0..blanz-1 fails at once, since the walk below would never end or
    // would read the wrong blocks.
    if (blanz < 1 || blalt < 0 || blakt < 0 || blalt >= blanz || blakt >= blanz) {
        ADD_FAILURE() << "control block";
        return out;
    }
    // The walk follows the ring modulo blanz from blalt and stops after blakt, so it visits one
    // block when the two are equal.
    for (std::int32_t n = blalt;; n = (n + 1) % blanz) {
        const std::size_t base = lay::Blk(static_cast<std::size_t>(n));
        std::size_t off = 0;
        std::size_t last = 0;
        int count = 0;
        std::int32_t first = 0;
        // Stops at the end of the image, or when a 32-byte record head no longer fits into the
        // 32704 bytes of a block's record area (32768 - 64).
        while (base + 64 + off + 32 <= b.size() && off + 32 < 32704) {
            const std::uint16_t lga = U16(b, base + 64 + off + lay::kLga);
            if (lga == 0) break;
            const std::int32_t nr = I32(b, base + 64 + off + lay::kNr);
            // out runs over all blocks, so the numbers must also follow on across block borders.
            if (!out.empty() && nr != out.back() + 1) ADD_FAILURE() << "block " << n << ": " << nr << " after " << out.back();
            if (count == 0) first = nr;
            out.push_back(nr);
            last = off;
            ++count;
            off += lga;
        }
        // Only blocks with records are checked against their header.
        if (count > 0) {
            EXPECT_EQ(I32(b, base + lay::kNra), first) << "block " << n;
            EXPECT_EQ(I32(b, base + lay::kNre), out.back()) << "block " << n;
            EXPECT_EQ(I32(b, base + lay::kAnz), count) << "block " << n;
            EXPECT_EQ(static_cast<std::size_t>(I32(b, base + lay::kOfs)), last) << "block " << n;
        }
        if (n == blakt) break;
    }
    // An empty walk leaves the control block's kStNre unchecked.
    if (!out.empty()) {
        EXPECT_EQ(I32(b, lay::kStNre), out.back()) << "the newest number of the control block";
    }
    return out;
}

inline void SetText(int n, std::string s) {
    auto& list = core::AllgVar.TxtList;
    // Grows the list so that any index n can be set.
    if (list.size() <= static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n) + 1);
    list[static_cast<std::size_t>(n)] = std::move(s);
}

// A fixed frame record (5 bytes) of channel code ek with result code stat.
inline core::T_Telegramm Fixed(std::uint8_t ek = 1, std::uint8_t stat = 40) {
    core::T_Telegramm te;
    // The whole record is zeroed first, so fields and bytes not set here are 0 in every record
    // made.
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.stat = stat;
    te.ta = core::kTaFixed;
    te.lg = 5;
    te.ek = ek;
    const std::uint8_t frame[5] = {0x10, 0x49, 0x01, 0x4A, 0x16};
    std::memcpy(te.b, frame, sizeof frame);
    return te;
}
// A record of kind ta with lg frame bytes (a pattern).
inline core::T_Telegramm Frame(std::int16_t lg, std::uint8_t ta = core::kTaVariable, std::uint8_t ek = 1, std::uint8_t stat = 40) {
    core::T_Telegramm te;
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    te.stat = stat;
    te.ta = ta;
    te.lg = lg;
    te.ek = ek;
    // The frame bytes run 1, 2, 3 and so on, wrapping after 255, and at most 270 are written
    // whatever lg says.
    for (int i = 0; i < lg && i < 270; ++i) te.b[i] = static_cast<std::uint8_t>(i + 1);
    return te;
}

class LogFixture : public ::testing::Test {
protected:
    static constexpr const char* kDefaultLog = "/data/Z102Log.lg1";

    // Z2DatInit comes first, since the texts, data folder and channel parameters set below would
    // otherwise be reset by it.
    void SetUp() override {
        core::Z2DatInit();
        core::AllgVar.TxtList.assign(2100, std::string{});
        SetText(1199, "Z102Log");
        SetText(1200, ".lg1");
        SetText(1222, "Z102Par");
        SetText(1223, ".pa1");
        SetText(1202, "Writing the log file failed.");
        SetText(1203, "The log file cannot be read.");
        SetText(2031, "Writing the log file %s failed: %s.");
        SetText(2032, "Log file %s: %s.");
        SetText(2033, "The log file %s is damaged (%s). It has been kept as %s, and a new log file was started.");
        SetText(2034, "The log file %s is damaged (%s) and could not be kept as %s: %s. It was left as it is; nothing can be recorded.");
        SetText(2035, "it is not a log file");
        SetText(2036, "its header contradicts itself or the length of the file");
        SetText(2037, "damaged records are left out");
        SetText(2038, "another instance of the program records into it");
        SetText(1630, "The log file %s was taken away while the program recorded into it. Everything it held is now in %s.");
        SetText(1631, "The log file %s was taken away, and what it held cannot be written to %s: %s.");
        SetText(1632, "The last %s records could not be written to the log file %s (%s) and are lost.");
        SetText(1633, "The log file %s was taken away, and what it held could not be written to %s (%s): it is lost.");
        SetText(1634, "%s records could not be written to the log file %s (%s) and are kept in memory only.");
        SetText(2087, "The log file %s was damaged at its end and has been repaired: %s records were given up.");
        SetText(1216, "Cannot load the parameter file ");
        SetText(1217, "Cannot save the parameter file ");
        SetText(656, "14");
        const char* bauds[] = {"50", "110", "150", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"};
        // The 14 baud texts go to 657..670, and 656 holds "14".
        for (int i = 0; i < 14; ++i) SetText(657 + i, bauds[i]);
        core::AllgVar.DataDir = "/data/";
        core::ComBaud(core::ComVar1);
        // ComVar2 takes ComVar1's parameters after ComBaud and differs only in its first link
        // address, 2.
        core::ComVar2.bp = core::ComVar1.bp;
        core::ComVar2.bp.la.a[0] = 2;
        core::ComVar2.wm = core::ComVar1.wm;
        // The file system in use before is kept so TearDown can restore it.
        oldFiles_ = log::InstallFiles(&files);
        log::LogAssign(log::LogVar, std::string());
        log::ScrRingClear();
        log::Hooks() = log::LogHooks{};
    }
    void TearDown() override {
        // The log and hooks are let go while the fake files are still installed; only then is the
        // earlier file system put back and the globals reset.
        log::LogAssign(log::LogVar, std::string());
        log::Hooks() = log::LogHooks{};
        log::InstallFiles(oldFiles_);
        core::Z2DatInit();
    }

    // Adds n records made by make(k) (k from 0).
    template <typename Make>
    void AddN(int n, Make make) {
        // make gets k from 0 to n-1, and each record goes to LogTelAdd in that order.
        for (int k = 0; k < n; ++k) {
            core::T_Telegramm te = make(k);
            log::LogTelAdd(te);
        }
    }
    void AddFixed(int n) {
        AddN(n, [](int) { return Fixed(); });
    }

    fakes::FakeServices services;
    // files.reads counts reads, which tests compare before and after a call.
    MemFiles files;

private:
    log::BlockFileSystem* oldFiles_ = nullptr;
};

}  // namespace z102::testing
