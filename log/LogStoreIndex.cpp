// The log store's block index: what each block of an open log holds, from its 64-byte header or
// from the intact records found in it; read on demand (LogBlockInfo), all at once (recovery), or a
// few milliseconds at a time from the window's tick (LogIndexStep); and the reading of one block.
//
// What it may assume: lv.index has st.blanz entries from StartIndex (or from LogCreate), and
// nothing but the recorder has written to the file since it was opened, which keeps the entries of
// what it writes (LogBlkWrite). It reads the file only: damage met by LogBlkRead goes into the
// caller's status, damage met for an index entry is reported by the reader that shows the block.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "log/LogBlock.h"
#include "log/LogStore.h"
#include "log/LogStoreInternals.h"

namespace z102::log {

namespace {

// Completing the index from the window's tick: about this many milliseconds per tick (at most
// kIndexBlocksPerTick headers). Once a header read takes longer than kIndexFromDisk, the headers
// are taken to come from the disk, and the system is asked to read this many ahead of the one read.
constexpr std::chrono::microseconds kIndexTickBudget{3000};
constexpr std::int32_t kIndexReadAhead = 2048;
constexpr std::int32_t kIndexAskAtOnce = 32;
constexpr std::chrono::microseconds kIndexFromDisk{50};

}  // namespace

BlockInfo BlockInfoOf(const T_LogBlkHdr& k) {
    BlockInfo i;
    i.nra = k.nra;
    i.nre = k.nre;
    i.anz = k.anz;
    i.dta = k.dta;
    i.dte = k.dte;
    const auto span = static_cast<std::uint32_t>(k.nre) - static_cast<std::uint32_t>(k.nra) + 1U;
    if (k.nra == 0 && k.nre == 0 && (k.anz == 0 || k.anz == 1) && k.ofs == 0) {
        i.state = BlockState::Empty;
        i.anz = 0;
    } else if (k.anz >= 1 && k.anz <= kMaxRecsPerBlock && span == static_cast<std::uint32_t>(k.anz) && k.ofs >= 0 &&
               k.ofs <= kRecFitLimit - kRecMin && (k.ofs & 1) == 0 && std::isfinite(k.dta) && std::isfinite(k.dte)) {
        i.state = BlockState::Valid;
    } else {
        i.state = BlockState::Invalid;
    }
    return i;
}

BlockInfo BlockInfoOfRecords(T_LogBlk& blk, const std::vector<std::uint16_t>& recs) {
    LogBlkSetHeader(blk, recs);
    BlockInfo i;
    i.nra = blk.k.nra;
    i.nre = blk.k.nre;
    i.anz = blk.k.anz;
    i.dta = blk.k.dta;
    i.dte = blk.k.dte;
    i.state = recs.empty() ? BlockState::Empty : BlockState::Valid;
    return i;
}

bool LogBlkRead(BlockFile* f, std::int32_t n, T_LogBlk& blk, std::vector<std::uint16_t>& recs, LogStatus& status) {
    std::int32_t pz = 0;
    recs.clear();
    if (!f) {
        if (status.io == 0) status.io = EBADF;
        status.damaged = true;
        LogBlkClear(blk, pz);
        return false;
    }
    std::size_t done = 0;
    const int rc = f->ReadAt(LogBlkOffset(n), &blk, sizeof blk, done);
    if (rc != 0) {
        if (status.io == 0) status.io = rc;
        status.damaged = true;
        LogBlkClear(blk, pz);
        return false;
    }
    if (done == 0) {  // never written
        LogBlkClear(blk, pz);
        return true;
    }
    // A block that the file holds only in part counts as far as its records are whole.
    if (done < sizeof blk) std::memset(reinterpret_cast<std::uint8_t*>(&blk) + done, 0, sizeof blk - done);
    blk.k.pz = 0;
    const bool whole = LogBlkWalk(blk, recs, static_cast<std::int32_t>(done));
    if (!whole) status.damaged = true;
    return whole;
}

// Reads what block n holds into its index entry, judged by the file as it was at open
// (lv.indexSize): its header; when the header fails its checks or the file held the block only in
// part, the block itself, for the intact records it holds. Returns whether the entry can be taken
// as it stands: from a sound header of a block the file holds whole, or a block it does not hold.
// Damage found here is not reported: a reader reports it when it shows the block. The entry's
// write counter stays.
bool LoadInfo(T_LogVar& lv, std::int32_t n) {
    auto& e = lv.index[static_cast<std::size_t>(n)];
    const auto version = e.version;
    const std::int64_t off = LogBlkOffset(n);
    bool sound = true;
    if (off >= lv.indexSize) {
        e = BlockInfo{};  // unwritten
    } else {
        T_LogBlkHdr k{};
        std::size_t done = 0;
        const int rc = lv.file ? lv.file->ReadAt(off, &k, sizeof k, done) : EBADF;
        if (rc == 0 && done == 0) {
            e = BlockInfo{};
        } else {
            sound = false;
            e = rc == 0 && done == sizeof k ? BlockInfoOf(k) : BlockInfo{};
            if (rc != 0 || done != sizeof k) e.state = BlockState::Invalid;
            const bool partial = lv.indexSize - off < kLogBlkSize;
            if (rc == 0 && (e.state == BlockState::Invalid || partial)) {
                static std::unique_ptr<T_LogBlk> scratch;
                static std::vector<std::uint16_t> recs;
                if (!scratch) scratch = std::make_unique<T_LogBlk>();
                LogStatus ignored;
                LogBlkRead(lv.file.get(), n, *scratch, recs, ignored);
                e = BlockInfoOfRecords(*scratch, recs);
            } else {
                sound = rc == 0;
            }
        }
    }
    e.version = version;
    return sound;
}

// An index of st.blanz entries for a file of fileSize bytes: every block the file does not reach
// is unwritten, the others not read yet.
void StartIndex(T_LogVar& lv, std::int64_t fileSize) {
    const std::int32_t blanz = lv.st.blanz;
    BlockInfo unknown;
    unknown.state = BlockState::Unknown;
    lv.index.assign(static_cast<std::size_t>(blanz), unknown);
    const std::int64_t avail = fileSize - kLogHdrSize;
    const std::int64_t inFile = avail <= 0 ? 0 : std::min<std::int64_t>(blanz, (avail + kLogBlkSize - 1) / kLogBlkSize);
    for (std::int64_t n = inFile; n < blanz; ++n) lv.index[static_cast<std::size_t>(n)] = BlockInfo{};
    lv.indexSize = fileSize;
    lv.indexNext = 0;
    lv.indexAhead = 0;
    lv.indexFromDisk = false;
    lv.fromHeader = false;
}

// Headers of all blocks the file holds (see LoadInfo).
void BuildIndex(T_LogVar& lv) {
    for (std::int32_t n = 0; n < lv.st.blanz; ++n)
        if (lv.index[static_cast<std::size_t>(n)].state == BlockState::Unknown) LoadInfo(lv, n);
    lv.indexNext = lv.st.blanz;
}

const BlockInfo& LogBlockInfo(T_LogVar& lv, std::int32_t n) {
    static const BlockInfo outside{};
    if (n < 0 || static_cast<std::size_t>(n) >= lv.index.size()) return outside;
    BlockInfo& e = lv.index[static_cast<std::size_t>(n)];
    if (e.state == BlockState::Unknown) LoadInfo(lv, n);
    return e;
}

bool LogIndexComplete(const T_LogVar& lv) { return static_cast<std::size_t>(lv.indexNext) >= lv.index.size(); }

std::int64_t LogIndexStep(T_LogVar& lv, std::int64_t maxBlocks) {
    const auto blanz = static_cast<std::int32_t>(lv.index.size());
    if (lv.indexNext >= blanz) return 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::int64_t read = 0;
    while (lv.indexNext < blanz && read < maxBlocks) {
        // While the headers come from the disk, the system reads the ones ahead meanwhile; the
        // requests grow by a few at a time, so that none waits for the disk long.
        lv.indexAhead = std::max(lv.indexAhead, lv.indexNext);
        const std::int32_t until = std::min({blanz, lv.indexNext + kIndexReadAhead, lv.indexAhead + kIndexAskAtOnce});
        for (; lv.indexAhead < until; ++lv.indexAhead) {
            const std::int32_t n = lv.indexAhead;
            if (!lv.indexFromDisk || !lv.file || LogBlkOffset(n) >= lv.indexSize) continue;
            if (lv.index[static_cast<std::size_t>(n)].state == BlockState::Unknown)
                lv.file->WillNeed(LogBlkOffset(n), sizeof(T_LogBlkHdr));
        }
        const std::int32_t n = lv.indexNext++;
        if (lv.index[static_cast<std::size_t>(n)].state != BlockState::Unknown) continue;
        const auto before = Clock::now();
        LoadInfo(lv, n);
        ++read;
        const auto now = Clock::now();
        if (now - before > kIndexFromDisk) lv.indexFromDisk = true;
        if (now - start > kIndexTickBudget) break;
    }
    if (lv.indexNext >= blanz) IndexCompleted(lv);
    return blanz - lv.indexNext;
}

}  // namespace z102::log
