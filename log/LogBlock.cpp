#include "log/LogBlock.h"

#include <cstring>

namespace z102::log {

namespace {

template <typename T>
T At(const T_LogBlk& blk, int off) {
    T v;
    std::memcpy(&v, blk.rec + off, sizeof v);
    return v;
}

std::uint16_t LgaAt(const T_LogBlk& blk, int off) { return At<std::uint16_t>(blk, off + kRecOfsLga); }
std::int32_t NrAt(const T_LogBlk& blk, int off) { return At<std::int32_t>(blk, off + kRecOfsNr); }
core::TDateTime DtAt(const T_LogBlk& blk, int off) { return At<core::TDateTime>(blk, off + kRecOfsDt); }

bool SameBits(core::TDateTime a, core::TDateTime b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Numbers run on modulo 2^32.
std::int32_t NrPlus(std::int32_t nr, std::uint32_t k) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(nr) + k);
}

void SetHeaderFromRecords(T_LogBlk& blk, const std::vector<std::uint16_t>& recs) {
    if (recs.empty()) {
        blk.k.nra = 0;
        blk.k.nre = 0;
        blk.k.anz = 0;
        blk.k.dta = 0;
        blk.k.dte = 0;
        return;
    }
    blk.k.nra = NrAt(blk, recs.front());
    blk.k.nre = NrAt(blk, recs.back());
    blk.k.anz = static_cast<std::int32_t>(recs.size());
    blk.k.dta = DtAt(blk, recs.front());
    blk.k.dte = DtAt(blk, recs.back());
}

bool HeaderMatchesRecords(const T_LogBlk& blk, const std::vector<std::uint16_t>& recs) {
    const auto& k = blk.k;
    // An empty block: the original program counted 1 for it.
    if (recs.empty()) return k.nra == 0 && k.nre == 0 && (k.anz == 0 || k.anz == 1);
    return k.nra == NrAt(blk, recs.front()) && k.nre == NrAt(blk, recs.back()) &&
           k.anz == static_cast<std::int32_t>(recs.size()) && SameBits(k.dta, DtAt(blk, recs.front())) &&
           SameBits(k.dte, DtAt(blk, recs.back()));
}

}  // namespace

bool LogBlkWalk(T_LogBlk& blk, std::vector<std::uint16_t>& recs, bool finish) {
    recs.clear();
    const std::int32_t ofs = blk.k.ofs;
    bool chainOk = true;
    int off = 0;
    std::uint16_t prev = 0;
    for (;;) {
        if (off + kRecMin > kRecFitLimit) {
            chainOk = false;  // no room for a further record, and ofs was not reached
            break;
        }
        const auto lgv = At<std::uint16_t>(blk, off + kRecOfsLgv);
        const auto lga = At<std::uint16_t>(blk, off + kRecOfsLga);
        const auto lg = At<std::int16_t>(blk, off + kRecOfsLg);
        if (off == 0 && lga == 0) {
            chainOk = ofs == 0;  // an empty block
            break;
        }
        const bool fits = lga >= kRecMin && lga <= kRecMax && (lga & 1U) == 0 && lg >= 0 && lg <= kRecMaxFrame &&
                          lga == LogRecSize(lg) && off + lga <= kRecFitLimit;
        // Numbers inside a block follow each other; position arithmetic over the log relies on it.
        const bool numbered = recs.empty() || NrAt(blk, off) == NrPlus(NrAt(blk, recs.front()), static_cast<std::uint32_t>(recs.size()));
        if (!fits || lgv != prev || off > ofs || !numbered) {
            chainOk = false;
            break;
        }
        recs.push_back(static_cast<std::uint16_t>(off));
        if (off == ofs) break;
        prev = lga;
        off += lga;
    }

    const bool headerOk = finish || HeaderMatchesRecords(blk, recs);
    if (!chainOk || !headerOk) {
        // Nothing after the last valid record is kept, so appending after it starts clean.
        const int end = recs.empty() ? 0 : recs.back() + LgaAt(blk, recs.back());
        std::memset(blk.rec + end, 0, static_cast<std::size_t>(kLogRecArea - end));
        blk.k.ofs = recs.empty() ? 0 : recs.back();
    }
    if (!chainOk || !headerOk || finish) SetHeaderFromRecords(blk, recs);
    return chainOk && headerOk;
}

void LogBlkFinish(T_LogBlk& blk, std::int32_t pz) {
    if (pz < 0 || pz > kRecFitLimit - kRecMin || LgaAt(blk, pz) == 0) {
        blk.k.nre = 0;
        blk.k.dte = 0;
        blk.k.anz = 0;  // an empty block counts no record (the original program counted 1)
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

}  // namespace z102::log
