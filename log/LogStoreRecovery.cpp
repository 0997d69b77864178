// The log store's recovery: the state of an opened log (its control block and the block to continue
// in), trusted from its header when the log was closed in order, else found from every block
// header, whatever the header says; and the late recovery of a log opened from its header whose
// complete index shows blocks the header did not know of.
//
// What it may assume: the header passed LogHdrCheck and lv holds the file (opening); the index
// (log/LogStoreIndex.cpp) reads every block header on demand. It writes nothing to the file.

#include <cmath>
#include <cstdint>
#include <vector>

#include "log/LogStore.h"
#include "log/LogStoreInternals.h"

namespace z102::log {

namespace {

void FixTimes(T_LogSt& st) {
    if (!std::isfinite(st.dta)) st.dta = 0;
    if (!std::isfinite(st.dte)) st.dte = 0;
}

// Finds the write front and the oldest block from the index, whatever the header says. Numbers
// rise along the ring from the oldest block to the newest; the newest block (the write front) is
// the one with the newest last number, and the oldest is the first block with records after it,
// round the ring. Blocks without records (never written, empty, or damaged beyond use) are holes
// that do not end the search. Returns whether the control block moved.
bool Reconcile(T_LogVar& lv) {
    auto& st = lv.st;
    const T_LogSt before = st;
    const auto at = [&](std::int32_t n) -> const BlockInfo& { return LogBlockInfo(lv, n); };

    std::int32_t front = -1;
    for (std::int32_t n = 0; n < st.blanz; ++n) {
        if (at(n).state != BlockState::Valid) continue;
        if (front < 0 || Newer(at(n).nre, at(front).nre)) front = n;
    }
    if (front < 0) {
        // No record anywhere: an empty log, going on in the block it stopped in.
        st.blalt = st.blakt;
        st.nra = 0;
        st.nre = 0;
        st.dta = 0;
        st.dte = 0;
    } else {
        std::int32_t oldest = front;
        for (std::int32_t k = 1; k < st.blanz; ++k) {
            const std::int32_t n = Ring(static_cast<std::int64_t>(front) + k, st.blanz);
            if (at(n).state == BlockState::Valid) {
                oldest = n;
                break;
            }
        }
        st.blakt = front;
        st.blalt = oldest;
        st.nre = at(front).nre;
        st.dte = at(front).dte;
        st.nra = at(oldest).nra;
        st.dta = at(oldest).dta;
    }
    return st.blakt != before.blakt || st.blalt != before.blalt || st.nra != before.nra || st.nre != before.nre;
}

// The newest block with records before block n, back to the oldest block; -1 when none.
std::int32_t NewestBefore(T_LogVar& lv, std::int32_t n) {
    const auto& st = lv.st;
    for (std::int32_t steps = 0; steps < st.blanz && n != st.blalt; ++steps) {
        n = LogBlkPrev(st, n);
        if (LogBlockInfo(lv, n).state == BlockState::Valid) return n;
    }
    return -1;
}

// Loads the block to continue in. A whole block is continued after its last record. A damaged one
// stays on disk as it is and is shown from there; the next record opens the block after it, with
// a number after every number its header claims.
void LoadCurrent(T_LogVar& lv, LogStatus& s) {
    auto& st = lv.st;
    std::vector<std::uint16_t> recs;
    LogStatus bs;
    const bool whole = LogBlkRead(lv.file.get(), st.blakt, lv.bl, recs, bs);
    s |= bs;
    ++lv.blVersion;
    auto& e = lv.index[static_cast<std::size_t>(st.blakt)];
    const auto version = e.version;
    // What the block's own header claims (the index's entry when the block could not be read).
    const BlockInfo claimed = bs.io == 0 ? BlockInfoOf(lv.bl.k) : e;
    if (whole) {
        lv.frozen = false;
        lv.blpz = recs.empty() ? 0 : recs.back();
        if (e.state != BlockState::Unwritten) e = BlockInfoOf(lv.bl.k);
    } else {
        lv.frozen = true;
        // A block that could not be read keeps what its header told.
        if (bs.io == 0) e = BlockInfoOfRecords(lv.bl, recs);
        LogBlkClear(lv.bl, lv.blpz);
    }
    e.version = version;
    if (e.state == BlockState::Valid) {
        st.nre = e.nre;
        st.dte = e.dte;
        if (st.blakt == st.blalt) {
            st.nra = e.nra;
            st.dta = e.dta;
        }
    } else if (const std::int32_t prev = NewestBefore(lv, st.blakt); prev >= 0) {
        st.nre = LogBlockInfo(lv, prev).nre;
        st.dte = LogBlockInfo(lv, prev).dte;
    } else {
        // Nothing in the log: numbering starts again.
        st.blalt = st.blakt;
        st.nra = 0;
        st.nre = 0;
        st.dta = 0;
        st.dte = 0;
    }
    if (lv.frozen && claimed.state == BlockState::Valid && Newer(claimed.nre, st.nre)) {
        lv.renumber = true;
        lv.nrNext = static_cast<std::int32_t>(static_cast<std::uint32_t>(claimed.nre) + 1U);
    }
}

// A log closed in order: its control block agrees with the headers of the block to continue in,
// of the oldest block and of the block after the newest, and no record lies after the newest
// (what a crash after the last close would leave). Reads those three headers only; the time of
// the oldest record is taken from its block, as recovery takes it.
bool ClosedInOrder(T_LogVar& lv, const T_LogHdr& hdr) {
    if (hdr.ende != kLogClosedMarker) return false;
    T_LogSt& st = lv.st;
    const bool empty = st.nra == 0 && st.nre == 0;
    if (!LoadInfo(lv, st.blakt)) return false;
    const BlockInfo& akt = lv.index[static_cast<std::size_t>(st.blakt)];
    if (empty) {
        if (st.blalt != st.blakt || (akt.state != BlockState::Empty && akt.state != BlockState::Unwritten)) return false;
    } else {
        if (akt.state != BlockState::Valid || akt.nre != st.nre) return false;
        if (st.blalt == st.blakt && akt.nra != st.nra) return false;
    }
    if (st.blalt != st.blakt) {
        if (!LoadInfo(lv, st.blalt)) return false;
        const BlockInfo& oldest = lv.index[static_cast<std::size_t>(st.blalt)];
        if (oldest.state != BlockState::Valid || oldest.nra != st.nra) return false;
        st.dta = oldest.dta;
    }
    const std::int32_t next = LogBlkNext(st, st.blakt);
    if (next != st.blalt && next != st.blakt) {
        if (lv.index[static_cast<std::size_t>(next)].state == BlockState::Unknown && !LoadInfo(lv, next)) return false;
        const BlockState ns = lv.index[static_cast<std::size_t>(next)].state;
        if (ns != BlockState::Empty && ns != BlockState::Unwritten) return false;
    }
    return true;
}

}  // namespace

// The state of a log from its header and its block headers: trusted from the header when the log
// was closed in order and the block to continue in is whole, else recovered from every block
// header.
void LoadState(T_LogVar& lv, const T_LogHdr& hdr, std::int64_t size, LogStatus& s) {
    lv.st = hdr.st;
    FixTimes(lv.st);
    StartIndex(lv, size);
    if (ClosedInOrder(lv, hdr)) {
        LogStatus ls;
        LoadCurrent(lv, ls);
        if (!lv.frozen) {
            s |= ls;
            lv.fromHeader = true;
            // The tick completes the index.
            lv.durableDue = 0;
            return;
        }
        // The block to continue in is damaged: recovery.
        lv.frozen = false;
        lv.renumber = false;
        lv.nrNext = 0;
        lv.st = hdr.st;
        FixTimes(lv.st);
    }
    BuildIndex(lv);
    s.reconciled = Reconcile(lv);
    LoadCurrent(lv, s);
}

// The complete index of a log opened from its header shows where recovery would have put the
// newest and the oldest block (a crash that lost blocks out of order, or blocks the header does
// not know of): a log that took no record since it was opened is recovered now, and the view
// goes to its end. One that took records keeps going as it was opened.
void IndexCompleted(T_LogVar& lv) {
    if (!lv.fromHeader) return;
    lv.fromHeader = false;
    if (lv.changed || lv.readOnly || !lv.file) return;
    const T_LogSt before = lv.st;
    // Numbers that readers corrected from what a block really holds move nothing.
    if (!Reconcile(lv) || (lv.st.blakt == before.blakt && lv.st.blalt == before.blalt)) {
        lv.st = before;
        return;
    }
    ++lv.generation;
    ++lv.blVersion;
    lv.frozen = false;
    lv.renumber = false;
    lv.nrNext = 0;
    LogStatus s;
    LoadCurrent(lv, s);
    lv.disk = lv.st;
    NoteFirstNr(lv);
    PostLogUpdate(kKeyEnd);
}

}  // namespace z102::log
