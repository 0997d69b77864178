#pragma once
// Byte layouts of the log file: the 2128-byte header with its control block, the 32768-byte
// blocks of the ring and the stored form of a record. Every size and offset below is part of the
// file format; the static_asserts keep them.

#include <cstddef>
#include <cstdint>

#include "core/Records.h"

namespace z102::log {

inline constexpr std::uint32_t kLogMagic = 0x5A000201;
inline constexpr std::int32_t kLogHdrSize = 2128;
inline constexpr std::int32_t kLogHdrHeadSize = 2000;   // magic .. bp2; also the start of a parameter file
inline constexpr std::int32_t kLogStSize = 128;
inline constexpr std::int32_t kLogBlkSize = 32768;
inline constexpr std::int32_t kLogBlkHdrSize = 64;
inline constexpr std::int32_t kLogRecArea = kLogBlkSize - kLogBlkHdrSize;  // 32704
// Clean marker: written by every proper close; a file still holding the creation value was
// never closed.
inline constexpr std::int32_t kLogClosedMarker = 2000;
inline constexpr std::int32_t kLogCreatedMarker = 2128;
// Maximum log size in units of 1,024,000 bytes and the block count it gives.
inline constexpr std::int32_t kMaxLogSize = 2000;
inline constexpr std::int32_t kMaxBlanz = 62501;
inline constexpr std::int64_t kLogSizeUnit = 1024000;

// Stored records: lga = (lg + 32) rounded up to even, 32..302 bytes.
inline constexpr int kRecMin = 32;
inline constexpr int kRecMax = 302;
inline constexpr int kRecMaxFrame = 270;
// A record fits when it ends at least one byte before the end of its block: in record-area
// offsets, offset + lga <= kRecFitLimit.
inline constexpr int kRecFitLimit = kLogBlkSize - 1 - kLogBlkHdrSize;  // 32703
// Most records one block can hold (records of 32 bytes).
inline constexpr int kMaxRecsPerBlock = kRecFitLimit / kRecMin;  // 1021

static_assert(kLogRecArea == 32704);
static_assert(kRecFitLimit == 32703);
static_assert(kMaxRecsPerBlock == 1021);

#pragma pack(push, 1)

// The control block: in memory LogVar.st, in the file header bytes 2000..2127.
struct T_LogSt {
    std::int32_t lg;            // size of the control block: 128
    std::int32_t blanz;         // blocks in the ring, 1..62501
    std::int32_t blalt;         // oldest block
    std::int32_t blakt;         // block being filled
    std::int32_t blbel;         // used blocks, set at close
    std::int32_t nra;           // number of the oldest record
    std::int32_t nre;           // number of the newest record
    core::TDateTime dta;        // time of the oldest record
    core::TDateTime dte;        // time of the newest record
    std::uint8_t res02C[4];     // reserved, 0
    std::int32_t uebanz;        // overwrites of the block the log view shows
    std::uint8_t res034[76];    // reserved, 0
};
static_assert(sizeof(T_LogSt) == 128);
static_assert(offsetof(T_LogSt, blanz) == 4);
static_assert(offsetof(T_LogSt, blalt) == 8);
static_assert(offsetof(T_LogSt, blakt) == 12);
static_assert(offsetof(T_LogSt, blbel) == 16);
static_assert(offsetof(T_LogSt, nra) == 20);
static_assert(offsetof(T_LogSt, nre) == 24);
static_assert(offsetof(T_LogSt, dta) == 28);
static_assert(offsetof(T_LogSt, dte) == 36);
static_assert(offsetof(T_LogSt, res02C) == 44);
static_assert(offsetof(T_LogSt, uebanz) == 48);
static_assert(offsetof(T_LogSt, res034) == 52);

struct T_LogHdr {
    std::uint32_t kenn;         // kLogMagic
    std::int32_t dlg;           // file length: 2128 at creation, 2128 + blbel * 32768 at close
    std::int32_t ende;          // clean marker: 2000 after a proper close, 2128 from creation until then
    std::int32_t res00C;        // 0
    core::T_ParAlg pa;          // the general parameters; both filter on-bytes stored as 0
    core::T_BetriebsPar bp1;    // channel 1's operating parameters
    core::T_BetriebsPar bp2;    // channel 2's operating parameters
    T_LogSt st;                 // the control block of the blocks the file holds
};
static_assert(sizeof(T_LogHdr) == 2128);
static_assert(offsetof(T_LogHdr, dlg) == 4);
static_assert(offsetof(T_LogHdr, ende) == 8);
static_assert(offsetof(T_LogHdr, pa) == 16);
static_assert(offsetof(T_LogHdr, bp1) == 1016);
static_assert(offsetof(T_LogHdr, bp2) == 1508);
static_assert(offsetof(T_LogHdr, st) == 2000);
// The filter on-bytes inside the stored parameters.
static_assert(offsetof(T_LogHdr, pa) + offsetof(core::T_ParAlg, fltAnz) + offsetof(core::T_FltDef, ein) == 492);
static_assert(offsetof(T_LogHdr, pa) + offsetof(core::T_ParAlg, fltLog) + offsetof(core::T_FltDef, ein) == 880);

// The 64-byte header of a block.
struct T_LogBlkHdr {
    std::uint32_t pz;           // in memory a pointer; written as 0, never read
    std::int32_t ofs;           // offset of the last record in the record area
    std::int32_t nra;           // number of the block's first record
    std::int32_t nre;           // number of its last record (set when the block is finished)
    core::TDateTime dta;        // time of the first record
    core::TDateTime dte;        // time of the last record (set when the block is finished)
    std::int32_t anz;           // records in the block (set when the block is finished)
    std::uint8_t res024[28];    // 0
};
static_assert(sizeof(T_LogBlkHdr) == 64);
static_assert(offsetof(T_LogBlkHdr, ofs) == 4);
static_assert(offsetof(T_LogBlkHdr, nra) == 8);
static_assert(offsetof(T_LogBlkHdr, nre) == 12);
static_assert(offsetof(T_LogBlkHdr, dta) == 16);
static_assert(offsetof(T_LogBlkHdr, dte) == 24);
static_assert(offsetof(T_LogBlkHdr, anz) == 32);
static_assert(offsetof(T_LogBlkHdr, res024) == 36);

struct T_LogBlk {
    T_LogBlkHdr k;                  // the block header
    std::uint8_t rec[kLogRecArea];  // records, then zero bytes to the end of the block
};
static_assert(sizeof(T_LogBlk) == 32768);
static_assert(offsetof(T_LogBlk, rec) == 64);

#pragma pack(pop)

// Offsets of the record head fields that the chain uses.
inline constexpr int kRecOfsLgv = 0;
inline constexpr int kRecOfsLga = 2;
inline constexpr int kRecOfsLg = 6;
inline constexpr int kRecOfsDt = 8;
inline constexpr int kRecOfsNr = 16;
static_assert(offsetof(core::T_Telegramm, lga) == kRecOfsLga);
static_assert(offsetof(core::T_Telegramm, lg) == kRecOfsLg);
static_assert(offsetof(core::T_Telegramm, dt) == kRecOfsDt);
static_assert(offsetof(core::T_Telegramm, nr) == kRecOfsNr);

// Stored length of a record of frame length lg: lg + 32, rounded up to even (16-bit arithmetic).
inline std::uint16_t LogRecSize(std::int16_t lg) {
    const auto s = static_cast<std::uint16_t>(static_cast<std::uint16_t>(lg) + 32U);
    return static_cast<std::uint16_t>(s + (s & 1U));
}

// The frame length a record can store: 0..270 (a larger or negative length from a caller is cut).
inline std::int16_t LogFrameLen(std::int16_t lg) {
    return lg < 0 ? std::int16_t{0} : lg > kRecMaxFrame ? static_cast<std::int16_t>(kRecMaxFrame) : lg;
}

// File offset of block n.
inline std::int64_t LogBlkOffset(std::int32_t n) {
    return static_cast<std::int64_t>(kLogHdrSize) + static_cast<std::int64_t>(n) * kLogBlkSize;
}

// Blocks of the ring for a maximum log size (units of 1,024,000 bytes); at least one.
std::int32_t LogBlanz(std::int32_t maxlog);

}  // namespace z102::log
