#pragma once
// A read handle of its own on the open log, for the log view and the log output: blocks checked
// and cut at damage, kept in a small cache; the block being filled is taken from the recorder's
// buffer, so a reader sees the newest records without a flush. Stepping and jumping go by the
// store's block index (whose entries not known yet are read on demand) and read at most the block
// they land in.
//
// Ranges: the record steps walk the blocks blalt..blakt of a control block, the live one
// (LogVar.st) or a snapshot taken when an operation began (LogSnapshot).

#include <cstdint>
#include <memory>
#include <vector>

#include "log/LogBlock.h"
#include "log/LogStatus.h"
#include "log/LogStore.h"

namespace z102::log {

struct RecordPos {
    std::int32_t block = -1;    // block index in the ring
    std::int32_t rec = -1;      // index among the block's records
    bool Valid() const { return block >= 0 && rec >= 0; }
    bool operator==(const RecordPos&) const = default;
};

class LogReader {
public:
    explicit LogReader(T_LogVar& log, std::size_t cacheBlocks = 8);
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // Opens the log's file for reading beside the recorder. A failure leaves the reader usable:
    // the block being filled still comes from memory, every other block reads as empty.
    LogStatus Open();
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // Block n, never null. Damage and I/O errors go into status (an empty block then stands in).
    std::shared_ptr<const LogBlock> Block(std::int32_t n, LogStatus& status);

    // Oldest and newest record of the range; an invalid position when it holds none.
    RecordPos First(const T_LogSt& range, LogStatus& status);
    RecordPos Last(const T_LogSt& range, LogStatus& status);
    // One record on or back, across blocks (empty blocks are passed over); false at the end of the
    // range, pos unchanged.
    bool Next(RecordPos& pos, const T_LogSt& range, LogStatus& status);
    bool Prev(RecordPos& pos, const T_LogSt& range, LogStatus& status);
    // Copies the record at pos; false for a position that holds none.
    bool Record(const RecordPos& pos, core::T_Telegramm& te, LogStatus& status);

    // The block whose records include number nr, by bisection over the index: no read where the
    // index knows the blocks, else one header read per block it looks at (about 16 in the largest
    // ring). When nr lies before the range, its first block; in a gap or after the range, the last
    // block starting before nr. -1 when the range holds no block with records.
    std::int32_t FindBlock(std::int32_t nr, const T_LogSt& range);
    // The record with number nr (or the nearest one in its block), reading one block at most.
    RecordPos FindRecord(std::int32_t nr, const T_LogSt& range, LogStatus& status);

private:
    // One block in the cache, good while the log's generation and the block's version match.
    struct Cached {
        std::uint32_t generation = 0;   // LogVar.generation when it was read
        std::int32_t n = -1;            // block index in the ring
        std::uint32_t version = 0;      // the index entry's write count when it was read
        std::uint64_t used = 0;         // clock_ at its last use: the least recently used one goes
        std::shared_ptr<LogBlock> blk;  // the block as read and checked
    };

    // The first number of block n by the index (the live buffer for the block being filled).
    bool FirstNr(std::int32_t n, std::int32_t& nr);

    T_LogVar& log_;                     // the log read
    std::unique_ptr<BlockFile> file_;   // the read handle; null while closed
    std::vector<Cached> cache_;         // at most cacheBlocks_ blocks
    // The decoded copy of the block being filled, good while the recorder's buffer is unchanged.
    std::shared_ptr<LogBlock> live_;
    std::uint32_t liveGeneration_ = 0;
    std::uint64_t liveVersion_ = 0;
    std::size_t cacheBlocks_;
    std::uint64_t clock_ = 0;           // counts the cache's uses
};

}  // namespace z102::log
