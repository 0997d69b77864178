#pragma once
// How many records of each block pass the display filter, so that filtered stepping passes over
// blocks with no passing record without reading them. A count is kept for one version of its
// block (the store's per-block write counter, or the recorder's buffer for the block being filled)
// and one filter generation: any change of the display filter or of what its verdict depends on
// (address structures, the link-layer option, the log's first number for the number condition)
// starts a new generation and drops every count.

#include <cstdint>
#include <vector>

#include "core/Z2Dat.h"
#include "log/LogBlock.h"
#include "log/LogReader.h"
#include "log/LogStore.h"

namespace z102::log {

// The display filter's verdict on record k of a block.
bool LogRecPass(const LogBlock& b, int k);

class PassCounts {
public:
    explicit PassCounts(T_LogVar& log) : log_(log) {}

    // Compares what the filter depends on with the last check; a change starts a new generation.
    void Check();
    std::uint32_t Generation() const { return filterGeneration_; }

    // Passing records of block n; reads and counts the block when its count is not known.
    int Count(LogReader& reader, std::int32_t n, LogStatus& status);
    // The count of block n when known for its current version, else -1. Never reads.
    int Known(std::int32_t n) const;

private:
    struct Entry {
        std::uint32_t logGeneration = 0;
        std::uint32_t version = 0;
        std::uint32_t filterGeneration = 0;
        std::int32_t count = -1;
    };

    T_LogVar& log_;
    std::vector<Entry> entries_;
    std::vector<std::uint8_t> key_;
    std::uint32_t filterGeneration_ = 1;
    // The block being filled changes with every record: its count is kept for one buffer version.
    std::uint32_t liveLogGeneration_ = 0;
    std::uint32_t liveFilterGeneration_ = 0;
    std::int32_t liveBlock_ = -1;
    std::uint64_t liveVersion_ = 0;
    std::int32_t liveCount_ = -1;
};

// The display filter's counts over the program's log, shared by the log view and the log output.
PassCounts& DisplayPassCounts();

}  // namespace z102::log
