#pragma once
// A block of the log as readers see it: its bytes as read, and the offsets of the records in it
// that are intact, found by walking the record chain forward from the start and back from its
// last record.

#include <cstdint>
#include <vector>

#include "core/Records.h"
#include "log/LogFormat.h"

namespace z102::log {

// Finds the intact records of blk without changing it. A record is intact when it has an even lga
// of 32..302 that matches its lg (0..270), ends at or before kRecFitLimit and within the first
// avail bytes of the block (the bytes read from the file), and its number follows the one before
// it. The walk forward from the start follows lga and needs each lgv to be the lga before it; when
// it stops before the last record (ofs), a walk back from ofs follows lgv and needs each record
// to end where the next one starts, so a damaged record cuts only itself out: the records on both
// sides of it stay. recs receives the offsets of the intact records, oldest first; their numbers
// rise, by one except across a cut. Returns true when the block is whole: one unbroken chain from
// the start to ofs with nothing after it, and a header that agrees with it (nra, nre, anz, dta,
// dte; an empty block has all 0, anz 0 or 1). Only a whole block may be continued.
bool LogBlkWalk(const T_LogBlk& blk, std::vector<std::uint16_t>& recs, std::int32_t avail = kLogBlkSize);
// avail is a byte count: a flag in its place would read as 0 or 1 bytes.
bool LogBlkWalk(const T_LogBlk& blk, std::vector<std::uint16_t>& recs, bool) = delete;

// Sets the header of blk from the records listed (offsets into its record area): nra and dta of the
// first, nre and dte of the last, anz their count, ofs the last offset (all 0 when none). For a copy
// that shows what a damaged block still holds.
void LogBlkSetHeader(T_LogBlk& blk, const std::vector<std::uint16_t>& recs);

// Sets the header of a block from its last record at pz: nre, dte and anz (0 for an empty block,
// whose numbers and times are 0).
void LogBlkFinish(T_LogBlk& blk, std::int32_t pz);

struct LogBlock {
    std::int32_t n = -1;                // block index in the ring
    T_LogBlk raw{};                     // the bytes as read; the header describes the records listed
    std::vector<std::uint16_t> recs;    // record-area offsets of the intact records, oldest first
    bool damaged = false;               // the block is not whole: something was left out or it was not read

    int Count() const { return static_cast<int>(recs.size()); }
    std::uint16_t Offset(int k) const { return recs[static_cast<std::size_t>(k)]; }
    std::uint16_t Lga(int k) const;
    std::int32_t Nr(int k) const;
    core::TDateTime Dt(int k) const;
    // Record k: its first lga bytes, the rest of te zero.
    void Record(int k, core::T_Telegramm& te) const;
    // The index of the record numbered nr, or of the first one after it (Count() when none is).
    // Numbers rise through a block, so this is a binary search.
    int LowerBound(std::int32_t nr) const;
};

}  // namespace z102::log
