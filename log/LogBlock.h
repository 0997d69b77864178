#pragma once
// A block of the log as readers see it: its bytes, checked by walking the record chain and cut at
// the last valid record, with the offsets of its records.

#include <cstdint>
#include <vector>

#include "core/Z2Dat.h"
#include "log/LogFormat.h"

namespace z102::log {

// Walks the record chain of blk from the start of its record area: every record must have an
// even lga of 32..302 that matches its lg (0..270), an lgv equal to the lga before it (0 for the
// first), end at or before kRecFitLimit, and the chain must end at ofs. At the first fault the
// block is cut after the last valid record (the bytes after it become 0, ofs points at it).
// recs receives the record offsets. With finish the header's numbers, times and count are set from
// the records (the block being filled, whose header is only finished when it is written);
// otherwise a header that disagrees with its records is damage too and is rebuilt the same way.
// Returns false when damage was found.
bool LogBlkWalk(T_LogBlk& blk, std::vector<std::uint16_t>& recs, bool finish);

// Sets the header of a block from its last record at pz: nre, dte and anz (0 for an empty block,
// whose numbers and times are 0).
void LogBlkFinish(T_LogBlk& blk, std::int32_t pz);

struct LogBlock {
    std::int32_t n = -1;                // block index in the ring
    T_LogBlk raw{};                     // cut after the last valid record
    std::vector<std::uint16_t> recs;    // record-area offsets of the records, oldest first
    bool damaged = false;

    int Count() const { return static_cast<int>(recs.size()); }
    std::uint16_t Offset(int k) const { return recs[static_cast<std::size_t>(k)]; }
    std::uint16_t Lga(int k) const;
    std::int32_t Nr(int k) const;
    core::TDateTime Dt(int k) const;
    // Record k: its first lga bytes, the rest of te zero.
    void Record(int k, core::T_Telegramm& te) const;
};

}  // namespace z102::log
