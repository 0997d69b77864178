// The log store's durable writing: storing records in the write buffer and moving the ring on,
// writing blocks and the header, the state of a close written with the file left open
// (LogCheckpoint), a failed write that keeps every record in memory until it can be written, and
// the window's tick that writes the block being filled in place and syncs through the syncer.
//
// What it may assume: an open log's state is set up (opening, recovery) and its index answers for
// every block (LogBlockInfo reads what is not known yet); a failed write is noted through
// WriteFailed and a successful one through WriteDone (reporting). Only the background syncer's
// data syncs run off the UI thread.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/DataDir.h"
#include "log/LogBlock.h"
#include "log/LogStore.h"
#include "log/LogStoreInternals.h"

namespace z102::log {

// The background syncer of the program's log: one for the program's life.
LogSyncer& Syncer() {
    static LogSyncer syncer;
    return syncer;
}

namespace {

std::uint16_t LgaAt(const T_LogBlk& blk, std::int32_t off) {
    std::uint16_t v;
    std::memcpy(&v, blk.rec + off + kRecOfsLga, sizeof v);
    return v;
}

// The write buffer has records that are not on disk: the tick writes it in place.
void MarkDirty(T_LogVar& lv) {
    if (lv.blDirty) return;
    lv.blDirty = true;
    lv.durableDue = 0;
}

// A record came while a failed write waits to be tried again: the next tick tries it (so a
// program going online again learns at once whether the disk has room now).
void RetrySoon(T_LogVar& lv) {
    lv.blDirty = true;
    lv.blNoted = true;
    lv.blWriteAt = 0;
    lv.durableDue = 0;
}

// Data reached the file but not yet the disk: the tick starts a sync.
void MarkUnsynced(T_LogVar& lv) {
    lv.unsynced = true;
    lv.durableDue = 0;
}

// The disk now holds block n as in the write buffer: the header to write at close describes it.
void DiskWritten(T_LogVar& lv, std::int32_t n) {
    lv.disk = lv.st;
    lv.disk.blakt = n;
    if (LgaAt(lv.bl, lv.blpz) != 0) {
        lv.disk.nre = lv.bl.k.nre;
        lv.disk.dte = lv.bl.k.dte;
    }
}

// The header that describes what is on disk, with the parameters in force, written at offset 0.
// A partly written last block counts, but the length never goes past the end of the file.
bool WriteHeader(T_LogVar& lv, LogStatus& s) {
    T_LogSt d = lv.disk;
    d.lg = kLogStSize;
    d.blbel = Ring(static_cast<std::int64_t>(d.blakt) - d.blalt, d.blanz) + 1;
    // A ring of one block being written anew holds none of its old numbers any more.
    if (Newer(d.nra, d.nre)) d.nra = d.nre;
    std::memset(d.res02C, 0, sizeof d.res02C);
    std::memset(d.res034, 0, sizeof d.res034);
    T_LogHdr hdr;
    LogHdrBuild(hdr);
    std::int64_t dlg = static_cast<std::int64_t>(d.blbel) * kLogBlkSize + kLogHdrSize;
    std::int64_t size = 0;
    if (lv.file && lv.file->Size(size) == 0 && size >= kLogHdrSize && size < dlg) dlg = size;
    hdr.dlg = static_cast<std::int32_t>(dlg);
    hdr.st = d;
    int rc = EBADF;
    std::size_t done = 0;
    if (lv.file) rc = lv.file->WriteAt(0, &hdr, sizeof hdr, done);
    if (rc == 0 && done != sizeof hdr) rc = ENOSPC;
    if (rc != 0) {
        WriteFailed(lv, rc);
        s.writeFailed = true;
        if (s.io == 0) s.io = rc;
        return false;
    }
    return true;
}

// True when the header of lv is to be written although no record came: the program's default
// log always gets the header of its close.
bool HeaderAlways(const T_LogVar& lv) { return &lv == &LogVar && lv.name == core::DateiName(core::kTxtLogFile); }

void Advance(T_LogVar& lv);

// After a failed write of block n from the write buffer: the part of the block that the file holds
// (a full disk takes what fits and refuses the rest) is written again with the whole records that
// fit in it and a header that claims just them, so the disk never holds a torn block that claims
// more. That part is there already, so writing it needs no new space. The disk's control block
// then describes those records.
void KeepWhatFits(T_LogVar& lv, std::int32_t n) {
    std::int64_t size = 0;
    if (!lv.file || lv.file->Size(size) != 0) return;
    const std::int64_t room = std::min<std::int64_t>(size - LogBlkOffset(n), kLogBlkSize);
    if (room <= 0) return;  // nothing of the block reached the file
    static std::unique_ptr<T_LogBlk> part;
    if (!part) part = std::make_unique<T_LogBlk>();
    std::int32_t none = 0;
    LogBlkClear(*part, none);
    // The whole records within room, in their chain from the start of the block.
    const std::int64_t area = room - kLogBlkHdrSize;
    std::int32_t last = -1;
    for (std::int32_t off = 0; off <= lv.blpz;) {
        const std::uint16_t lga = LgaAt(lv.bl, off);
        if (lga == 0 || off + lga > area) break;
        last = off;
        off += lga;
    }
    if (last >= 0) {
        part->k = lv.bl.k;
        const std::int32_t end = last + LgaAt(lv.bl, last);
        std::memcpy(part->rec, lv.bl.rec, static_cast<std::size_t>(end));
        LogBlkFinish(*part, last);
        part->k.ofs = last;
    }
    part->k.pz = 0;
    std::size_t done = 0;
    if (lv.file->WriteAt(LogBlkOffset(n), part.get(), static_cast<std::size_t>(room), done) != 0 ||
        done != static_cast<std::size_t>(room))
        return;
    if (static_cast<std::size_t>(n) < lv.index.size()) {
        auto& e = lv.index[static_cast<std::size_t>(n)];
        const auto v = e.version;
        e = BlockInfoOf(part->k);
        e.version = v;
    }
    if (last < 0) return;
    lv.disk = lv.st;
    lv.disk.blakt = n;
    lv.disk.nre = part->k.nre;
    lv.disk.dte = part->k.dte;
    lv.unsynced = true;
}

// A write of the program's log's block being filled failed: what fits is kept on disk, the block
// stays in memory and is written again about a second later, and the program is asked to go
// offline at once.
void Stall(T_LogVar& lv) {
    KeepWhatFits(lv, lv.st.blakt);
    lv.stalled = true;
    lv.blDirty = true;
    lv.blNoted = false;
    lv.durableDue = 0;
    if (&lv == &LogVar && gHooks.writeStalled) gHooks.writeStalled();
}

// Writes what a failed write left in memory: the block being filled, then the records held after
// it, which go on in the next block. Returns whether the log writes again.
bool Resume(T_LogVar& lv) {
    if (!lv.stalled) return true;
    auto& st = lv.st;
    LogBlkFinish(lv.bl, lv.blpz);
    if (!LogBlkWrite(lv, st.blakt)) {
        Stall(lv);
        return false;
    }
    DiskWritten(lv, st.blakt);
    MarkUnsynced(lv);
    lv.stalled = false;
    lv.blDirty = false;
    lv.blNoted = false;
    std::vector<core::T_Telegramm> held;
    held.swap(lv.held);
    if (held.empty()) return true;
    // The held records were numbered and counted when they came: they are stored with their
    // numbers, each as the newest while it is stored, and the newest taken stays the newest.
    const std::int32_t nre = st.nre;
    const core::TDateTime dte = st.dte;
    st.nre = held.front().nr;
    st.dte = held.front().dt;
    Advance(lv);
    LogBlkClear(lv.bl, lv.blpz);
    for (auto& te : held) {
        st.nre = te.nr;
        st.dte = te.dt;
        LogRecStore(lv, te);
    }
    st.nre = nre;
    st.dte = dte;
    return !lv.stalled;
}

}  // namespace

// Writes the block being filled and then the header: the state of a close, the file staying open.
// A log that took no record is not written, except the header of the default log; a damaged block
// stopped in is never written.
LogStatus LogCheckpoint(T_LogVar& lv) {
    LogStatus s;
    s.name = lv.name;
    if (lv.st.blanz < 1 || lv.readOnly) return s;
    if (!lv.changed && !HeaderAlways(lv)) return s;
    // A log that could not be made and took no record has nothing to write: it is made when a
    // record comes, or afresh when the program goes online.
    if (lv.unmade && LogRecordsInMemoryOnly(lv) == 0) return s;
    auto& st = lv.st;
    bool ok = true;
    if (lv.changed && !lv.frozen) {
        // What a failed write left in memory goes first.
        ok = Resume(lv);
        if (ok) {
            LogBlkFinish(lv.bl, lv.blpz);
            ok = LogBlkWrite(lv, st.blakt);
        }
        if (ok) {
            DiskWritten(lv, st.blakt);
            lv.blDirty = false;
            lv.blNoted = false;
        } else {
            if (ProgramLog(lv) && !lv.stalled) Stall(lv);
            s.writeFailed = true;
            s.io = core::IoRes != 0 ? core::IoRes : ENOSPC;
        }
    }
    if (ok) {
        if (const int rc = lv.file ? lv.file->Sync() : EBADF; rc != 0) {
            WriteFailed(lv, rc);
            s.writeFailed = true;
            s.io = rc;
            ok = false;
        }
    }
    // The header describes what is on disk: after a failed write, the blocks up to the last one
    // written.
    if (ok) st.blbel = Ring(static_cast<std::int64_t>(lv.disk.blakt) - lv.disk.blalt, lv.disk.blanz) + 1;
    // A log without a file (it could not be made) has no header to write either.
    if (lv.file && WriteHeader(lv, s)) {
        if (const int rc = lv.file->Sync(); rc != 0) {
            WriteFailed(lv, rc);
            s.writeFailed = true;
            if (s.io == 0) s.io = rc;
        } else if (ok) {
            WriteDone(lv);
        }
    }
    return s;
}

namespace {

// The block after st.blakt becomes the block being filled. When the ring is full, the oldest
// block is overwritten: the oldest becomes the next block with records (blocks without records
// are passed over), and the disk's oldest moves with it, as its old records are going.
void Advance(T_LogVar& lv) {
    auto& st = lv.st;
    const std::int32_t from = st.blakt;
    st.blakt = LogBlkNext(st, st.blakt);
    const auto at = [&](std::int32_t n) -> const BlockInfo& { return LogBlockInfo(lv, n); };
    if (st.blakt == st.blalt) {
        if (lv.vbl == st.blakt) ++st.uebanz;
        st.blalt = LogBlkNext(st, st.blalt);
        while (st.blalt != st.blakt && at(st.blalt).state != BlockState::Valid) st.blalt = LogBlkNext(st, st.blalt);
        if (st.blalt != st.blakt) {
            st.nra = at(st.blalt).nra;
            st.dta = at(st.blalt).dta;
        } else {
            // No other block holds records: the log is the new block, whose first record is the
            // one being stored (counted in st.nre already).
            st.nra = st.nre;
            st.dta = st.dte;
        }
        lv.disk.blalt = st.blalt;
        lv.disk.nra = st.nra;
        lv.disk.dta = st.dta;
        NoteFirstNr(lv);
    } else if (from == st.blalt && at(from).state != BlockState::Valid) {
        // The block left held no record: the log begins in the new one.
        st.blalt = st.blakt;
    }
}

}  // namespace

bool LogBlkWrite(T_LogVar& lv, std::int32_t n) {
    lv.bl.k.ofs = lv.blpz;
    lv.bl.k.pz = 0;
    int rc = EBADF;
    std::size_t done = 0;
    // A log that could not be made is made now, when its name as it is now allows it.
    const int made = !lv.readOnly && !lv.file && lv.unmade && ProgramLog(lv) ? MakeFile(lv) : 0;
    if (lv.readOnly) {
        rc = EROFS;
    } else if (made != 0) {
        rc = made;
    } else if (lv.file) {
        rc = lv.file->WriteAt(LogBlkOffset(n), &lv.bl, sizeof lv.bl, done);
        if (rc == 0 && done != sizeof lv.bl) rc = ENOSPC;
    }
    BlockInfo* e = n >= 0 && static_cast<std::size_t>(n) < lv.index.size() ? &lv.index[static_cast<std::size_t>(n)] : nullptr;
    if (e) ++e->version;
    if (rc != 0) {
        core::IoRes = rc;
        WriteFailed(lv, rc);
        if (e) e->state = BlockState::Invalid;  // whatever it held may be torn now
        return false;
    }
    if (e) {
        const auto v = e->version;
        *e = BlockInfoOf(lv.bl.k);
        e->version = v;
    }
    WriteDone(lv);
    return true;
}

void LogRecStore(T_LogVar& lv, core::T_Telegramm& te) {
    auto& st = lv.st;
    auto& bl = lv.bl;
    // A frame longer than the record could hold is cut to what a record stores.
    te.lg = LogFrameLen(te.lg);
    const std::uint16_t s = LogRecSize(te.lg);
    std::int32_t prev = LgaAt(bl, lv.blpz);
    std::int32_t p = lv.blpz + prev;
    if (lv.stalled && (!lv.held.empty() || p + s > kRecFitLimit)) {
        // The block could not be written and is full: the record waits after it in memory.
        if (lv.held.empty()) LogBlkFinish(bl, lv.blpz);
        te.lga = s;
        te.lgv = 0;
        lv.held.push_back(te);
        lv.changed = true;
        lv.renumber = false;
        RetrySoon(lv);
        // Should the program not go offline, each further block's worth tries the write again.
        if (lv.held.size() % kMaxRecsPerBlock == 0) Resume(lv);
        return;
    }
    if (lv.frozen) {
        // The block stopped in is damaged on disk: it stays as it is there, and recording goes on
        // in the next block.
        lv.frozen = false;
        Advance(lv);
        LogBlkClear(bl, lv.blpz);
        prev = 0;
        p = 0;
    } else if (p + s > kRecFitLimit) {
        LogBlkFinish(bl, lv.blpz);
        if (LogBlkWrite(lv, st.blakt)) {
            DiskWritten(lv, st.blakt);
            MarkUnsynced(lv);
            Advance(lv);
        } else if (ProgramLog(lv)) {
            // The block could not be written: it stays in memory, and this record waits after it.
            Stall(lv);
            LogRecStore(lv, te);
            return;
        } else if (lv.vbl == st.blakt) {
            // Another log (the log output's) gives the block up: its records are lost and it is
            // not counted; the ring stays where it is, so no header ever claims it.
            ++st.uebanz;
        }
        LogBlkClear(bl, lv.blpz);
        lv.blDirty = false;
        lv.blNoted = false;
        prev = 0;
        p = 0;
    }
    if (prev == 0) {
        bl.k.nra = te.nr;
        bl.k.dta = te.dt;
        if (st.blalt == st.blakt) {
            st.nra = te.nr;
            st.dta = te.dt;
            NoteFirstNr(lv);
        }
    }
    te.lga = s;
    te.lgv = static_cast<std::uint16_t>(prev);
    std::memcpy(bl.rec + p, &te, s);
    lv.blpz = p;
    ++lv.blVersion;
    lv.changed = true;
    lv.renumber = false;
    MarkDirty(lv);
    if (lv.stalled) RetrySoon(lv);
}

// ---------------------------------------------------------------- repair of a cut log

namespace {

// How many records a cut block gives up: those its own header claims beyond the whole records
// kept (the numbers after lastKept, or all it claims when none is kept), or, for the block a log
// closed in order continued in, those the log's header claims beyond the newest record kept
// anywhere; at least the record whose bytes were cut through. A claim covers one block at most.
std::int64_t GivenUp(const T_LogVar& lv, const T_LogHdr& hdr, std::int32_t n, const T_LogBlk& blk,
                     const std::vector<std::uint16_t>& recs, std::int32_t lastKept, std::int32_t end) {
    std::int64_t given = 0;
    const auto beyond = [&given](std::int32_t claim, std::int32_t kept) {
        if (Newer(claim, kept))
            given = std::max<std::int64_t>(given, static_cast<std::uint32_t>(claim) - static_cast<std::uint32_t>(kept));
    };
    if (const BlockInfo claimed = BlockInfoOf(blk.k); claimed.state == BlockState::Valid)
        beyond(claimed.nre, recs.empty() ? static_cast<std::int32_t>(static_cast<std::uint32_t>(claimed.nra) - 1U) : lastKept);
    if (hdr.ende == kLogClosedMarker && hdr.st.blakt == n) beyond(hdr.st.nre, recs.empty() ? lv.st.nre : lastKept);
    const bool torn = std::any_of(blk.rec + end, blk.rec + kLogRecArea, [](std::uint8_t b) { return b != 0; });
    if (torn) given = std::max<std::int64_t>(given, 1);
    return std::min<std::int64_t>(given, kMaxRecsPerBlock);
}

}  // namespace

void RepairCutBlock(T_LogVar& lv, const T_LogHdr& hdr, LogStatus& s) {
    if (!lv.file || lv.readOnly || lv.st.blanz < 1) return;
    const std::int64_t size = lv.indexSize;
    const std::int64_t inBlocks = size - kLogHdrSize;
    if (inBlocks <= 0 || inBlocks % kLogBlkSize == 0) return;
    const auto n = static_cast<std::int32_t>(inBlocks / kLogBlkSize);
    if (n >= lv.st.blanz) return;
    static std::unique_ptr<T_LogBlk> blk;
    if (!blk) blk = std::make_unique<T_LogBlk>();
    std::vector<std::uint16_t> recs;
    LogStatus rs;
    // A whole block (its records all there, the rest of it missing) needs nothing; one that cannot
    // be read is left to the readers.
    if (LogBlkRead(lv.file.get(), n, *blk, recs, rs) || rs.io != 0) return;
    // Only records that run as one chain from the start of the block, numbered one after the
    // other: a block damaged inside stays as it is.
    std::int32_t end = 0;
    std::int32_t lastKept = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (recs[i] != end) return;
        std::int32_t nr = 0;
        std::memcpy(&nr, blk->rec + recs[i] + kRecOfsNr, sizeof nr);
        if (i > 0 && static_cast<std::uint32_t>(nr) != static_cast<std::uint32_t>(lastKept) + 1U) return;
        lastKept = nr;
        end += LgaAt(*blk, recs[i]);
    }
    const std::int64_t given = GivenUp(lv, hdr, n, *blk, recs, lastKept, end);
    LogBlkSetHeader(*blk, recs);
    blk->k.pz = 0;
    std::memset(blk->rec + end, 0, static_cast<std::size_t>(kLogRecArea - end));
    const auto avail = static_cast<std::size_t>(size - LogBlkOffset(n));
    std::size_t done = 0;
    int rc = lv.file->WriteAt(LogBlkOffset(n), blk.get(), avail, done);
    if (rc == 0 && done != avail) rc = ENOSPC;
    if (rc != 0) {
        WriteFailed(lv, rc);
        s.writeFailed = true;
        if (s.io == 0) s.io = rc;
        return;
    }
    auto& e = lv.index[static_cast<std::size_t>(n)];
    const auto version = e.version + 1;
    e = BlockInfoOf(blk->k);
    e.version = version;
    // The damage the open found in the block to continue in was this cut: it is repaired, and the
    // repair is what the user is told.
    if (n == lv.st.blakt) s.damaged = false;
    s.repaired = true;
    s.givenUp += given;
    // The header describes the state found, so that the file agrees with itself as after a close.
    if (WriteHeader(lv, s)) {
        if (const int sr = lv.file->Sync(); sr != 0) {
            WriteFailed(lv, sr);
            s.writeFailed = true;
            if (s.io == 0) s.io = sr;
        }
    }
}

// ---------------------------------------------------------------- durable recording

namespace {

// The block being filled, written in place with its header describing the records so far.
void WriteInPlace(T_LogVar& lv) {
    // After a failed write, the block and what waits after it are written again.
    if (lv.stalled) {
        Resume(lv);
        return;
    }
    LogBlkFinish(lv.bl, lv.blpz);
    if (!LogBlkWrite(lv, lv.st.blakt)) {
        Stall(lv);
        return;
    }
    DiskWritten(lv, lv.st.blakt);
    lv.unsynced = true;
}

}  // namespace

void LogDurableStep(std::uint64_t now) {
    T_LogVar& lv = LogVar;
    // The logs that wait beside it are tried again every second.
    if (now >= LogWaitingDue) RetryWaiting(now);
    if (lv.syncing) {
        int rc = 0;
        if (Syncer().Poll(rc)) {
            lv.syncing = false;
            if (rc != 0) WriteFailed(lv, rc);
            else WriteDone(lv);
        }
    }
    // A log that could not be made keeps its records marked: each write tries to make it.
    if (lv.readOnly || (!lv.file && !lv.unmade) || lv.st.blanz < 1) {
        lv.blDirty = false;
        lv.unsynced = false;
    }
    if (lv.blDirty) {
        if (!lv.blNoted) {
            // The change came at most one tick before the tick that sees it.
            lv.blNoted = true;
            lv.blWriteAt = now + kDurableDelayMs - std::min<std::uint64_t>(AllgVar.msjetick, kDurableDelayMs);
        }
        if (now >= lv.blWriteAt) {
            lv.blDirty = false;
            lv.blNoted = false;
            // The file written is still the one the log's name names (another process may have
            // taken it away): else what it holds is written out again first, and the window told.
            if (const LogStatus ps = LogCheckPath(); ps.takenAway && gHooks.report) gHooks.report(ps);
            WriteInPlace(lv);
        }
    }
    // The index of a log opened from its header is completed a few milliseconds at a time.
    if (lv.file && lv.st.blanz >= 1 && !LogIndexComplete(lv)) LogIndexStep(lv, kIndexBlocksPerTick);
    if (lv.unsynced && !lv.syncing && now >= lv.syncNotBefore) {
        lv.syncNotBefore = now + kDurableSyncMs;
        // Without a handle now (no descriptor left), the next try comes after the same pause.
        if (lv.file && Syncer().Start(lv.file->MakeDataSync())) {
            lv.syncing = true;
            lv.unsynced = false;
        }
    }
    std::uint64_t due = kDurableNever;
    if (lv.syncing) due = now + 1;  // the result is taken at the next tick
    if (lv.blDirty) due = std::min(due, lv.blWriteAt);
    if (lv.unsynced) due = std::min(due, std::max(lv.syncNotBefore, now + 1));
    if (lv.file && lv.st.blanz >= 1 && !LogIndexComplete(lv)) due = std::min(due, now + 1);
    lv.durableDue = due;
}

void LogSyncDrain() {
    const int rc = Syncer().Drain();
    LogVar.syncing = false;
    if (rc != 0) WriteFailed(LogVar, rc);
}

LogStatus LogHdrUpdate() {
    T_LogVar& lv = LogVar;
    LogStatus s;
    s.name = lv.name;
    if (lv.st.blanz < 1 || lv.readOnly || !lv.file) return s;
    if (!lv.changed && !HeaderAlways(lv)) return s;
    if (WriteHeader(lv, s)) MarkUnsynced(lv);
    return s;
}

}  // namespace z102::log
