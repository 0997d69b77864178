// A read handle of its own on the open log: blocks checked, cut at damage and cached.
#include "log/LogReader.h"

#include <algorithm>
#include <cerrno>

namespace z102::log {

namespace {

std::int32_t Ring(std::int64_t n, std::int32_t blanz) {
    if (blanz < 1) return 0;
    const std::int64_t r = n % blanz;
    return static_cast<std::int32_t>(r < 0 ? r + blanz : r);
}

std::uint32_t Dist(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b);
}

}  // namespace

LogReader::LogReader(T_LogVar& log, std::size_t cacheBlocks) : log_(log), cacheBlocks_(std::max<std::size_t>(1, cacheBlocks)) {}

LogStatus LogReader::Open() {
    LogStatus s;
    s.name = log_.name;
    Close();
    const int rc = Files().Open(log_.name, OpenMode::ReadOnly, file_);
    if (rc != 0) {
        file_.reset();
        s.io = rc;
        s.damaged = true;  // shown as "the log file cannot be read"
    }
    return s;
}

void LogReader::Close() {
    if (file_) file_->Close();
    file_.reset();
    cache_.clear();
    live_.reset();
}

std::shared_ptr<const LogBlock> LogReader::Block(std::int32_t n, LogStatus& status) {
    if (n < 0 || n >= log_.st.blanz || static_cast<std::size_t>(n) >= log_.index.size()) {
        auto none = std::make_shared<LogBlock>();
        none->n = n;
        return none;
    }

    if (n == log_.st.blakt && !log_.frozen) {
        // The block being filled lives in memory; its header is finished on the copy.
        if (live_ && live_->n == n && liveGeneration_ == log_.generation && liveVersion_ == log_.blVersion) return live_;
        auto blk = std::make_shared<LogBlock>();
        blk->n = n;
        blk->raw = log_.bl;
        blk->raw.k.ofs = log_.blpz;
        LogBlkFinish(blk->raw, log_.blpz);
        blk->damaged = !LogBlkWalk(blk->raw, blk->recs);
        LogBlkSetHeader(blk->raw, blk->recs);
        live_ = blk;
        liveGeneration_ = log_.generation;
        liveVersion_ = log_.blVersion;
        return blk;
    }

    BlockInfo& e = log_.index[static_cast<std::size_t>(n)];
    ++clock_;
    for (auto& c : cache_) {
        if (c.generation == log_.generation && c.n == n && c.version == e.version) {
            c.used = clock_;
            return c.blk;
        }
    }

    auto blk = std::make_shared<LogBlock>();
    blk->n = n;
    LogStatus bs;
    const bool whole = LogBlkRead(file_.get(), n, blk->raw, blk->recs, bs);
    blk->damaged = !whole;
    // The damaged block that recording stopped in was reported when the log was opened.
    if (n == log_.st.blakt && log_.frozen) bs.damaged = false;
    status |= bs;
    // What the block really holds is better than its header: later jumps go by it. A block that
    // could not be read tells nothing.
    if (bs.io == 0) {
        const auto v = e.version;
        e = BlockInfoOfRecords(blk->raw, blk->recs);
        e.version = v;
    } else {
        LogBlkSetHeader(blk->raw, blk->recs);
    }

    if (cache_.size() >= cacheBlocks_) {
        auto lru = std::min_element(cache_.begin(), cache_.end(), [](const Cached& a, const Cached& b) { return a.used < b.used; });
        cache_.erase(lru);
    }
    cache_.push_back(Cached{log_.generation, n, e.version, clock_, blk});
    return blk;
}

RecordPos LogReader::First(const T_LogSt& range, LogStatus& status) {
    if (range.blanz < 1) return {};
    std::int32_t n = range.blalt;
    for (std::int32_t steps = 0; steps < range.blanz; ++steps) {
        if (Block(n, status)->Count() > 0) return {n, 0};
        if (n == range.blakt) break;
        n = Ring(static_cast<std::int64_t>(n) + 1, range.blanz);
    }
    return {};
}

RecordPos LogReader::Last(const T_LogSt& range, LogStatus& status) {
    if (range.blanz < 1) return {};
    std::int32_t n = range.blakt;
    for (std::int32_t steps = 0; steps < range.blanz; ++steps) {
        const auto b = Block(n, status);
        if (b->Count() > 0) return {n, b->Count() - 1};
        if (n == range.blalt) break;
        n = Ring(static_cast<std::int64_t>(n) - 1, range.blanz);
    }
    return {};
}

bool LogReader::Next(RecordPos& pos, const T_LogSt& range, LogStatus& status) {
    if (!pos.Valid() || range.blanz < 1) return false;
    if (pos.rec + 1 < Block(pos.block, status)->Count()) {
        ++pos.rec;
        return true;
    }
    std::int32_t n = pos.block;
    for (std::int32_t steps = 0; steps < range.blanz; ++steps) {
        if (n == range.blakt) return false;
        n = Ring(static_cast<std::int64_t>(n) + 1, range.blanz);
        if (Block(n, status)->Count() > 0) {
            pos = {n, 0};
            return true;
        }
    }
    return false;
}

bool LogReader::Prev(RecordPos& pos, const T_LogSt& range, LogStatus& status) {
    if (!pos.Valid() || range.blanz < 1) return false;
    if (pos.rec > 0) {
        --pos.rec;
        return true;
    }
    std::int32_t n = pos.block;
    for (std::int32_t steps = 0; steps < range.blanz; ++steps) {
        if (n == range.blalt) return false;
        n = Ring(static_cast<std::int64_t>(n) - 1, range.blanz);
        const auto b = Block(n, status);
        if (b->Count() > 0) {
            pos = {n, b->Count() - 1};
            return true;
        }
    }
    return false;
}

bool LogReader::Record(const RecordPos& pos, core::T_Telegramm& te, LogStatus& status) {
    if (!pos.Valid()) return false;
    const auto b = Block(pos.block, status);
    if (pos.rec >= b->Count()) return false;
    b->Record(pos.rec, te);
    return true;
}

bool LogReader::FirstNr(std::int32_t n, std::int32_t& nr) {
    if (n == log_.st.blakt && !log_.frozen) {
        if (log_.bl.k.nra == 0 && log_.bl.rec[kRecOfsLga] == 0 && log_.bl.rec[kRecOfsLga + 1] == 0) return false;
        nr = log_.bl.k.nra;
        return true;
    }
    const BlockInfo& e = LogBlockInfo(log_, n);
    if (e.state != BlockState::Valid) return false;
    nr = e.nra;
    return true;
}

std::int32_t LogReader::FindBlock(std::int32_t nr, const T_LogSt& range) {
    if (range.blanz < 1 || range.blanz != log_.st.blanz || log_.index.size() != static_cast<std::size_t>(range.blanz)) return -1;
    const std::int32_t used = Ring(static_cast<std::int64_t>(range.blakt) - range.blalt, range.blanz) + 1;
    // A number before the oldest record looks for the oldest one.
    const std::uint32_t target = Dist(nr, range.nra) >= 0x80000000U ? 0U : Dist(nr, range.nra);
    const auto blockAt = [&](std::int32_t p) { return Ring(static_cast<std::int64_t>(range.blalt) + p, range.blanz); };
    // The last ring position whose first number is not after nr; blocks the index knows nothing
    // of are passed over.
    std::int32_t lo = 0;
    std::int32_t hi = used - 1;
    std::int32_t found = -1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        std::int32_t q = mid;
        std::int32_t first = 0;
        while (q <= hi && !FirstNr(blockAt(q), first)) ++q;
        if (q > hi) {
            hi = mid - 1;
            continue;
        }
        if (Dist(first, range.nra) <= target) {
            found = q;
            lo = q + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (found < 0) {
        // nr lies before the first block: the first block that holds records.
        for (std::int32_t p = 0; p < used; ++p) {
            std::int32_t first = 0;
            if (FirstNr(blockAt(p), first)) return blockAt(p);
        }
        return -1;
    }
    return blockAt(found);
}

RecordPos LogReader::FindRecord(std::int32_t nr, const T_LogSt& range, LogStatus& status) {
    const std::int32_t n = FindBlock(nr, range);
    if (n < 0) return First(range, status);
    const auto b = Block(n, status);
    if (b->Count() == 0) return First(range, status);
    // Numbers rise through a block; where damaged records were left out, one is missing here and
    // there, so the record is searched, not computed.
    const int k = b->LowerBound(nr);
    return {n, std::min(k, b->Count() - 1)};
}

}  // namespace z102::log
