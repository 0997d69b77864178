// A block of the log as readers see it: the intact records found from both ends of the block.
#include "log/LogBlock.h"

#include <algorithm>
#include <cstring>

namespace z102::log {

namespace {

template <typename T>
T At(const T_LogBlk& blk, int off) {
    T v;
    std::memcpy(&v, blk.rec + off, sizeof v);
    return v;
}

std::uint16_t LgvAt(const T_LogBlk& blk, int off) { return At<std::uint16_t>(blk, off + kRecOfsLgv); }
std::uint16_t LgaAt(const T_LogBlk& blk, int off) { return At<std::uint16_t>(blk, off + kRecOfsLga); }
std::int32_t NrAt(const T_LogBlk& blk, int off) { return At<std::int32_t>(blk, off + kRecOfsNr); }
core::TDateTime DtAt(const T_LogBlk& blk, int off) { return At<core::TDateTime>(blk, off + kRecOfsDt); }

bool SameBits(core::TDateTime a, core::TDateTime b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Numbers run on modulo 2^32.
std::uint32_t Dist(std::int32_t a, std::int32_t b) { return static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b); }
bool Newer(std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(Dist(a, b)) > 0; }

// A record at off whose own fields are sound and that lies inside the bytes that are there
// (end: record-area bytes read).
bool RecordSound(const T_LogBlk& blk, int off, int end) {
    if (off < 0 || (off & 1) != 0 || off + kRecMin > kRecFitLimit || off + kRecMin > end) return false;
    const auto lga = LgaAt(blk, off);
    const auto lg = At<std::int16_t>(blk, off + kRecOfsLg);
    return lga >= kRecMin && lga <= kRecMax && (lga & 1U) == 0 && lg >= 0 && lg <= kRecMaxFrame && lga == LogRecSize(lg) &&
           off + lga <= kRecFitLimit && off + lga <= end;
}

bool HeaderAgrees(const T_LogBlk& blk, const std::vector<std::uint16_t>& recs) {
    const auto& k = blk.k;
    // An empty block may count one record in its header: so it is written by some writers.
    if (recs.empty()) return k.nra == 0 && k.nre == 0 && (k.anz == 0 || k.anz == 1) && k.ofs == 0;
    return k.ofs == recs.back() && k.nra == NrAt(blk, recs.front()) && k.nre == NrAt(blk, recs.back()) &&
           k.anz == static_cast<std::int32_t>(recs.size()) && SameBits(k.dta, DtAt(blk, recs.front())) &&
           SameBits(k.dte, DtAt(blk, recs.back()));
}

}  // namespace

bool LogBlkWalk(const T_LogBlk& blk, std::vector<std::uint16_t>& recs, std::int32_t avail) {
    recs.clear();
    recs.reserve(kMaxRecsPerBlock);  // one allocation for the fullest block
    const int end = std::clamp(avail - kLogBlkHdrSize, 0, kLogRecArea);

    // Forward from the start while each record is sound and numbered next. A zero length ends the
    // chain. A wrong back link alone does not stop the walk (the record itself is whole), but the
    // block is no longer whole. Past a single damaged record the walk goes on at the record that
    // links back to it and bears the number after it.
    bool broken = false;
    int off = 0;
    std::uint16_t prev = 0;
    std::int32_t next = 0;  // the number the record at off must have (any for the first)
    for (;;) {
        if (off + kRecMin > kRecFitLimit || off + kRecOfsLga + 2 > end) break;  // no room for a further record
        const bool numbered = recs.empty() || NrAt(blk, off) == next;
        if (LgaAt(blk, off) != 0 && RecordSound(blk, off, end) && numbered) {
            if (LgvAt(blk, off) != prev) broken = true;
            recs.push_back(static_cast<std::uint16_t>(off));
            next = static_cast<std::int32_t>(static_cast<std::uint32_t>(NrAt(blk, off)) + 1U);
            prev = LgaAt(blk, off);
            off += prev;
            continue;
        }
        int after = -1;
        if (!recs.empty()) {
            const auto skipped = static_cast<std::int32_t>(static_cast<std::uint32_t>(next) + 1U);
            for (int at = off + kRecMin; at <= off + kRecMax && at + kRecMin <= end; at += 2) {
                if (RecordSound(blk, at, end) && LgvAt(blk, at) == at - off && NrAt(blk, at) == skipped) {
                    after = at;
                    break;
                }
            }
        }
        if (after < 0) {
            // Zeros after the last record end the chain; anything else is damage.
            if (LgaAt(blk, off) != 0) broken = true;
            break;
        }
        broken = true;
        next = static_cast<std::int32_t>(static_cast<std::uint32_t>(next) + 1U);
        prev = static_cast<std::uint16_t>(after - off);
        off = after;
    }
    const int stop = off;  // where the forward walk ended

    // Back from the last record, when the forward walk did not reach it: the records after a
    // damaged one. The walk never enters what the forward walk kept.
    const std::int32_t ofs = blk.k.ofs;
    const bool reached = recs.empty() ? ofs == 0 : recs.back() == ofs;
    std::vector<std::uint16_t> back;
    if (!reached && ofs >= stop && RecordSound(blk, ofs, end)) {
        int at = ofs;
        for (;;) {
            if (!back.empty()) {
                const int newer = back.back();
                if (!RecordSound(blk, at, end) || at + LgaAt(blk, at) != newer ||
                    NrAt(blk, at) != static_cast<std::int32_t>(static_cast<std::uint32_t>(NrAt(blk, newer)) - 1U))
                    break;
            }
            back.push_back(static_cast<std::uint16_t>(at));
            const std::uint16_t lgv = LgvAt(blk, at);
            if (lgv == 0 || at - lgv < stop) break;
            at -= lgv;
        }
        std::reverse(back.begin(), back.end());
        // What lies between the two walks must be able to hold the records whose numbers are
        // missing, and the numbers must go on rising; else the walk back followed something else.
        if (!back.empty() && !recs.empty()) {
            const std::int32_t last = NrAt(blk, recs.back());
            const std::int32_t first = NrAt(blk, back.front());
            const std::int64_t missing = static_cast<std::int64_t>(Dist(first, last)) - 1;
            const std::int64_t gap = back.front() - stop;
            if (!Newer(first, last) || gap < missing * kRecMin || gap > missing * kRecMax) back.clear();
        }
    }
    const bool whole = !broken && back.empty() && reached && HeaderAgrees(blk, recs);
    recs.insert(recs.end(), back.begin(), back.end());
    return whole;
}

void LogBlkSetHeader(T_LogBlk& blk, const std::vector<std::uint16_t>& recs) {
    if (recs.empty()) {
        blk.k.ofs = 0;
        blk.k.nra = 0;
        blk.k.nre = 0;
        blk.k.anz = 0;
        blk.k.dta = 0;
        blk.k.dte = 0;
        return;
    }
    blk.k.ofs = recs.back();
    blk.k.nra = NrAt(blk, recs.front());
    blk.k.nre = NrAt(blk, recs.back());
    blk.k.anz = static_cast<std::int32_t>(recs.size());
    blk.k.dta = DtAt(blk, recs.front());
    blk.k.dte = DtAt(blk, recs.back());
}

void LogBlkFinish(T_LogBlk& blk, std::int32_t pz) {
    if (pz < 0 || pz > kRecFitLimit - kRecMin || LgaAt(blk, pz) == 0) {
        blk.k.nre = 0;
        blk.k.dte = 0;
        blk.k.anz = 0;  // an empty block counts no record
        return;
    }
    blk.k.nre = NrAt(blk, pz);
    blk.k.dte = DtAt(blk, pz);
    blk.k.anz = static_cast<std::int32_t>(static_cast<std::uint32_t>(blk.k.nre) - static_cast<std::uint32_t>(blk.k.nra) + 1U);
}

std::uint16_t LogBlock::Lga(int k) const { return LgaAt(raw, Offset(k)); }
std::int32_t LogBlock::Nr(int k) const { return NrAt(raw, Offset(k)); }
core::TDateTime LogBlock::Dt(int k) const { return DtAt(raw, Offset(k)); }

void LogBlock::Record(int k, core::T_Telegramm& te) const {
    std::memset(static_cast<void*>(&te), 0, sizeof te);
    std::memcpy(static_cast<void*>(&te), raw.rec + Offset(k), Lga(k));
}

int LogBlock::LowerBound(std::int32_t nr) const {
    if (recs.empty()) return 0;
    const std::int32_t first = Nr(0);
    if (!Newer(nr, first)) return 0;
    const std::uint32_t target = Dist(nr, first);
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Dist(Nr(mid), first) < target) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace z102::log
