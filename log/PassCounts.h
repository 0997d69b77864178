#pragma once
// How many records of each block pass the display filter, so that filtered stepping passes over
// blocks with no passing record without reading them. A count is kept for one version of its
// block (the store's per-block write counter, or the recorder's buffer for the block being filled)
// and one filter generation: any change of the display filter or of what its verdict depends on
// (address structures, the link-layer option, the log's first number for the number condition)
// starts a new generation and drops every count.

#include <cstdint>
#include <vector>

#include "core/Records.h"
#include "log/LogBlock.h"
#include "log/LogReader.h"
#include "log/LogStore.h"

namespace z102::log {

// The display filter's verdict on record k of a block. The record is tested as it lies in the
// block's bytes: copied with its used length only into a record whose further bytes stay zero,
// which is all the filter sees of a record read alone; never as a whole record of 302 bytes.
bool LogRecPass(const LogBlock& b, int k);

class PassCounts {
public:
    explicit PassCounts(T_LogVar& log) : log_(log) {}

    // Compares what the filter depends on with the last check; a change starts a new generation.
    void Check();

    // Passing records of block n; reads and counts the block when its count is not known.
    int Count(LogReader& reader, std::int32_t n, LogStatus& status);
    // The count of block n when known for its current version, else -1. Never reads.
    int Known(std::int32_t n) const {
        if (n < 0 || n >= log_.st.blanz) return -1;
        if (n == log_.st.blakt) {
            const bool fresh = liveBlock_ == n && liveLogGeneration_ == log_.generation && liveVersion_ == log_.blVersion &&
                               liveFilterGeneration_ == filterGeneration_;
            return fresh ? liveCount_ : -1;
        }
        const auto i = static_cast<std::size_t>(n);
        if (i >= entries_.size() || i >= log_.index.size()) return -1;
        const Entry& e = entries_[i];
        if (e.logGeneration != log_.generation || e.version != log_.index[i].version || e.filterGeneration != filterGeneration_) return -1;
        return e.count;
    }
    // About how many blocks have been counted for the filter and the log in force (blocks
    // rewritten since are not taken off): for a progress display.
    std::int64_t Counted() const { return countedLog_ == log_.generation && countedFilter_ == filterGeneration_ ? counted_ : 0; }

private:
    // The count of one block, good for the log generation, block version and filter generation it
    // was taken in.
    struct Entry {
        std::uint32_t logGeneration = 0;
        std::uint32_t version = 0;
        std::uint32_t filterGeneration = 0;
        std::int32_t count = -1;        // passing records; -1 not counted
    };

    T_LogVar& log_;
    std::vector<Entry> entries_;        // one per block of the ring
    std::vector<std::uint8_t> key_;     // what the filter's verdict depended on at the last check
    std::uint32_t filterGeneration_ = 1;
    // The block being filled changes with every record: its count is kept for one buffer version.
    std::uint32_t liveLogGeneration_ = 0;
    std::uint32_t liveFilterGeneration_ = 0;
    std::int32_t liveBlock_ = -1;
    std::uint64_t liveVersion_ = 0;
    std::int32_t liveCount_ = -1;
    // Blocks counted, and the log and filter generations they were counted for.
    std::int64_t counted_ = 0;
    std::uint32_t countedLog_ = 0;
    std::uint32_t countedFilter_ = 0;
};

// The display filter's counts over the program's log, shared by the log view and the log output.
PassCounts& DisplayPassCounts();

}  // namespace z102::log
