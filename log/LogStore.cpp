#include "log/LogStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/Channel.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "interpret/Filter.h"
#include "log/LogBlock.h"
#include "log/LogSyncer.h"
#include "log/ParamCheck.h"
#include "log/ScrRing.h"
#include "platform/Services.h"

namespace z102::log {

T_LogVar LogVar;

namespace {

using core::AllgVar;

constexpr int kTxtLogUnreadable = 1203;
// A log opened for viewing only, and one that another instance records into.
constexpr int kTxtLogReadOnly = 1201;
constexpr int kTxtLogInUse = 1193;
// "Writing the log file %s failed: %s."
constexpr int kTxtWriteFailed = 2031;
// "Log file %s: %s." (the file and the reason after a message)
constexpr int kTxtFileReason = 2032;
// A damaged own log: kept aside under another name, or not.
constexpr int kTxtKeptAside = 2033;
constexpr int kTxtNotKeptAside = 2034;
// Reasons where the system gives none.
constexpr int kTxtNotALog = 2035;
constexpr int kTxtContradicts = 2036;
constexpr int kTxtLeftOut = 2037;
constexpr int kTxtOtherInstance = 2038;

// A damaged own log is kept as "<name>.damaged", else "<name>.damaged2" ... up to this many.
constexpr const char* kAsideSuffix = ".damaged";
constexpr int kAsideNames = 100;

// Completing the index from the window's tick: at most this many headers, and about this many
// milliseconds, per tick. Once a header read takes longer than kIndexFromDisk, the headers are
// taken to come from the disk, and the system is asked to read this many ahead of the one read.
constexpr std::int64_t kIndexBlocksPerTick = 2048;
constexpr std::chrono::microseconds kIndexTickBudget{3000};
constexpr std::int32_t kIndexReadAhead = 2048;
constexpr std::int32_t kIndexAskAtOnce = 32;
constexpr std::chrono::microseconds kIndexFromDisk{50};

LogHooks gHooks;

// One failure of writing the program's log, from the first failed write until a write succeeds:
// it is told to the user once.
struct Failure {
    bool active = false;
    bool told = false;
    int io = 0;
    std::string name;
};
Failure gFailure;

LogSyncer& Syncer() {
    static LogSyncer syncer;
    return syncer;
}

// A failed write: AllgVar.logerr, and for the program's log the failure to tell.
void WriteFailed(T_LogVar& lv, int rc) {
    AllgVar.logerr = true;
    if (&lv != &LogVar || gFailure.active) return;
    gFailure = Failure{true, false, rc != 0 ? rc : EIO, lv.name};
}

// A write that reached the file ends a failure that was told: nothing is left to take offline.
void WriteDone(T_LogVar& lv) {
    if (&lv != &LogVar || !gFailure.active || !gFailure.told) return;
    gFailure = Failure{};
    AllgVar.logerr = false;
}

std::string Reason(int io, int why) {
    if (io == EWOULDBLOCK) return core::TxtHolen(kTxtOtherInstance);
    if (io != 0) return std::strerror(io);
    return why != 0 ? core::TxtHolen(why) : std::string();
}

std::string Quoted(const std::string& name) { return core::EscapeControls(name); }

// Record numbers run on modulo 2^32: a is newer than b when a - b, taken as a signed 32-bit
// difference, is positive.
bool Newer(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)) > 0;
}

std::int32_t Ring(std::int64_t n, std::int32_t blanz) {
    if (blanz < 1) return 0;
    const std::int64_t r = n % blanz;
    return static_cast<std::int32_t>(r < 0 ? r + blanz : r);
}

// The filter's relative numbers count from the first record of the program's log only.
void NoteFirstNr(const T_LogVar& lv) {
    if (&lv == &LogVar) interpret::FltSetFirstNr(lv.st.nra);
}

std::uint16_t LgaAt(const T_LogBlk& blk, std::int32_t off) {
    std::uint16_t v;
    std::memcpy(&v, blk.rec + off + kRecOfsLga, sizeof v);
    return v;
}

void FixTimes(T_LogSt& st) {
    if (!std::isfinite(st.dta)) st.dta = 0;
    if (!std::isfinite(st.dte)) st.dte = 0;
}

void ResetState(T_LogVar& lv) {
    ++lv.generation;
    ++lv.blVersion;
    lv.st = T_LogSt{};
    lv.disk = T_LogSt{};
    lv.readOnly = false;
    lv.index.clear();
    lv.index.shrink_to_fit();
    lv.indexNext = 0;
    lv.indexAhead = 0;
    lv.indexFromDisk = false;
    lv.indexSize = 0;
    lv.fromHeader = false;
    LogBlkClear(lv.bl, lv.blpz);
    lv.vbl = -1;
    lv.vblneu = 0;
    lv.vanz = 0;
    lv.vpz = -1;
    lv.frozen = false;
    lv.changed = false;
    lv.renumber = false;
    lv.nrNext = 0;
    lv.readOnlyWhy = 0;
    lv.durableDue = kDurableNever;
    lv.blDirty = false;
    lv.blNoted = false;
    lv.blWriteAt = 0;
    lv.unsynced = false;
    lv.syncing = false;
    lv.syncNotBefore = 0;
    lv.stalled = false;
    lv.held.clear();
    lv.held.shrink_to_fit();
}

// Closes lv's file; for the program's log the syncer lets go of its handle first (it keeps the
// lock), and the result of a sync still running counts.
int CloseFile(T_LogVar& lv) {
    if (&lv == &LogVar) {
        const int rc = Syncer().Drain();
        if (rc != 0 && lv.file && !lv.readOnly) WriteFailed(lv, rc);
        lv.syncing = false;
    }
    int rc = 0;
    if (lv.file) rc = lv.file->Close();
    lv.file.reset();
    return rc;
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

enum class Load { Ok, Missing, NotALog };

// Opens lv's file for recording (read-only when it may not be written or another instance records
// into it), checks its header and builds the state. Nothing is written. A file that is refused
// and was opened for writing is handed back in held, still locked.
Load LogLoad(T_LogVar& lv, T_LogHdr& hdr, LogStatus& s, std::unique_ptr<BlockFile>& held) {
    held.reset();
    std::unique_ptr<BlockFile> f;
    int rc = Files().Open(lv.name, OpenMode::ReadWrite, f);
    bool ro = false;
    int roWhy = 0;
    if (rc == EWOULDBLOCK || IsNotWritable(rc)) {
        s.locked = rc == EWOULDBLOCK;
        ro = true;
        roWhy = rc;
        rc = Files().Open(lv.name, OpenMode::ReadOnly, f);
    }
    if (rc == ENOENT) return Load::Missing;
    if (rc != 0) {
        s.io = rc;
        return Load::NotALog;
    }
    std::int64_t size = 0;
    const int rs = f->Size(size);
    // An empty file holds nothing that could be lost.
    if (rs == 0 && size == 0 && !ro) {
        f->Close();
        return Load::Missing;
    }
    std::memset(static_cast<void*>(&hdr), 0, sizeof hdr);
    std::size_t done = 0;
    rc = f->ReadAt(0, &hdr, sizeof hdr, done);
    int why = 0;
    if (rc == 0 && rs == 0) why = done != sizeof hdr ? kTxtNotALog : LogHdrCheck(hdr, size);
    if (rc != 0 || rs != 0 || why != 0) {
        s.io = rc != 0 ? rc : rs;
        s.why = why;
        if (ro) f->Close();
        else held = std::move(f);
        return Load::NotALog;
    }
    s.readOnly = ro;
    s.readOnlyWhy = roWhy;
    lv.file = std::move(f);
    lv.readOnly = ro;
    lv.readOnlyWhy = roWhy;
    LoadState(lv, hdr, size, s);
    lv.disk = lv.st;
    return Load::Ok;
}

// A damaged own log is not destroyed: it is renamed to the first free name "<name>.damaged",
// "<name>.damaged2" ... while its lock is still held, so that no other instance takes it meanwhile.
// Returns whether the name is free now for a new log.
bool KeepAside(const std::string& name, std::unique_ptr<BlockFile> held, LogStatus& s) {
    int rc = EEXIST;
    std::string to;
    for (int k = 1; k <= kAsideNames && rc == EEXIST; ++k) {
        to = name + kAsideSuffix + (k == 1 ? std::string() : std::to_string(k));
        rc = Files().RenameNoReplace(name, to);
    }
    if (held) held->Close();
    s.aside = to;
    s.asideFrom = name;
    if (rc == 0) {
        s.keptAside = true;
        return true;
    }
    s.asideIo = rc;
    return false;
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
    if (gHooks.writeStalled) gHooks.writeStalled();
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

// Writes the block being filled and then the header: the state of a close, the file staying open.
// A log that took no record is not written, except the header of the default log; a damaged block
// stopped in is never written.
LogStatus LogCheckpoint(T_LogVar& lv) {
    LogStatus s;
    s.name = lv.name;
    if (lv.st.blanz < 1 || lv.readOnly) return s;
    if (!lv.changed && !HeaderAlways(lv)) return s;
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
            if (&lv == &LogVar && !lv.stalled) Stall(lv);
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
    if (WriteHeader(lv, s) && lv.file) {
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

const BlockInfo& LogBlockInfo(T_LogVar& lv, std::int32_t n) {
    static const BlockInfo outside{};
    if (n < 0 || static_cast<std::size_t>(n) >= lv.index.size()) return outside;
    BlockInfo& e = lv.index[static_cast<std::size_t>(n)];
    if (e.state == BlockState::Unknown) LoadInfo(lv, n);
    return e;
}

bool LogIndexComplete(const T_LogVar& lv) { return static_cast<std::size_t>(lv.indexNext) >= lv.index.size(); }

namespace {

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
    PostLogUpdate(35);
}

}  // namespace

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

namespace {

std::string TextOr(int n, const std::string& name) {
    std::string t = core::TxtHolen(n);
    return t.empty() ? name : t + " " + name;
}

}  // namespace

LogHooks& Hooks() { return gHooks; }

void PostLogUpdate(int code) { platform::Get().post->Post(platform::WM_LOGAUSGABE, code, 0); }

std::int32_t LogBlanz(std::int32_t maxlog) {
    const std::int64_t m = std::clamp<std::int64_t>(maxlog, 0, kMaxLogSize);
    return static_cast<std::int32_t>((m * kLogSizeUnit + kLogBlkSize) / kLogBlkSize);
}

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

// ---------------------------------------------------------------- primitives

void LogBlkClear(T_LogBlk& blk, std::int32_t& pz) {
    std::memset(static_cast<void*>(&blk), 0, sizeof blk);
    pz = 0;
}

void LogHdrBuild(T_LogHdr& hdr) {
    std::memset(static_cast<void*>(&hdr), 0, kLogHdrHeadSize);
    hdr.kenn = kLogMagic;
    hdr.ende = kLogClosedMarker;
    core::ParAlg.lg = sizeof(core::T_ParAlg);
    hdr.pa = core::ParAlg;
    hdr.pa.fltAnz.ein = 0;
    hdr.pa.fltLog.ein = 0;
    core::ComVar1.bp.lg = sizeof(core::T_BetriebsPar);
    core::ComVar2.bp.lg = sizeof(core::T_BetriebsPar);
    hdr.bp1 = core::ComVar1.bp;
    hdr.bp2 = core::ComVar2.bp;
}

void LogHdrApply(const T_LogHdr& hdr) {
    if (hdr.pa.lg == static_cast<std::int32_t>(sizeof(core::T_ParAlg))) {
        core::ParAlg = hdr.pa;
        SanitizeParAlg(core::ParAlg);
        // Headers store both filters off; a foreign file must not switch one on.
        core::ParAlg.fltAnz.ein = 0;
        core::ParAlg.fltLog.ein = 0;
    }
    if (hdr.bp1.lg == static_cast<std::int32_t>(sizeof(core::T_BetriebsPar))) {
        core::ComVar1.bp = hdr.bp1;
        SanitizeBetriebsPar(core::ComVar1.bp);
        if (hdr.bp2.lg == static_cast<std::int32_t>(sizeof(core::T_BetriebsPar))) {
            core::ComVar2.bp = hdr.bp2;
            SanitizeBetriebsPar(core::ComVar2.bp);
        }
    }
}

int LogHdrCheck(const T_LogHdr& hdr, std::int64_t fileSize) {
    if (hdr.kenn != kLogMagic) return kTxtNotALog;
    if (hdr.ende != kLogClosedMarker && hdr.ende != kLogCreatedMarker) return kTxtNotALog;
    const T_LogSt& st = hdr.st;
    if (st.lg != kLogStSize) return kTxtNotALog;
    if (st.blanz < 1 || st.blanz > kMaxBlanz) return kTxtContradicts;
    if (st.blalt < 0 || st.blalt >= st.blanz || st.blakt < 0 || st.blakt >= st.blanz) return kTxtContradicts;
    if (hdr.pa.lg == static_cast<std::int32_t>(sizeof(core::T_ParAlg)) && (hdr.pa.maxlog < 0 || hdr.pa.maxlog > kMaxLogSize))
        return kTxtContradicts;
    // The oldest record cannot come after the newest.
    if (Newer(st.nra, st.nre)) return kTxtContradicts;
    const std::int32_t used = Ring(static_cast<std::int64_t>(st.blakt) - st.blalt, st.blanz) + 1;
    if (hdr.ende == kLogCreatedMarker) {
        // Never closed: the header is still the one written at its creation.
        if (hdr.dlg != kLogHdrSize || st.blalt != 0 || st.blakt != 0 || st.blbel != 0 || st.nra != 0 || st.nre != 0)
            return kTxtContradicts;
    } else {
        // Closed: the used blocks are counted from the oldest to the newest, and the length covers
        // at most them (less when the last one was only partly written).
        if (st.blbel != used) return kTxtContradicts;
        if (hdr.dlg < kLogHdrSize || static_cast<std::int64_t>(hdr.dlg) > LogBlkOffset(used)) return kTxtContradicts;
    }
    // Blocks before the one being filled must be there in full; when the ring has wrapped, all.
    const std::int64_t full = st.blalt <= st.blakt ? st.blakt : st.blanz;
    return fileSize >= LogBlkOffset(static_cast<std::int32_t>(full)) ? 0 : kTxtContradicts;
}

bool LogHdrValid(const T_LogHdr& hdr, std::int64_t fileSize) { return LogHdrCheck(hdr, fileSize) == 0; }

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

bool LogBlkWrite(T_LogVar& lv, std::int32_t n) {
    lv.bl.k.ofs = lv.blpz;
    lv.bl.k.pz = 0;
    int rc = EBADF;
    std::size_t done = 0;
    if (lv.readOnly) {
        rc = EROFS;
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

std::int32_t LogBlkNext(const T_LogSt& st, std::int32_t n) { return Ring(static_cast<std::int64_t>(n) + 1, st.blanz); }
std::int32_t LogBlkPrev(const T_LogSt& st, std::int32_t n) { return Ring(static_cast<std::int64_t>(n) - 1, st.blanz); }
std::int32_t LogBlkNext(std::int32_t n) { return LogBlkNext(LogVar.st, n); }
std::int32_t LogBlkPrev(std::int32_t n) { return LogBlkPrev(LogVar.st, n); }

const T_LogSt* LogCtrlPtr() { return &LogVar.st; }
T_LogSt LogSnapshot() { return LogVar.st; }

std::int64_t LogRecordCount(const T_LogSt& st) {
    if (st.nre == 0 && st.nra == 0) return 0;
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(st.nre) - static_cast<std::uint32_t>(st.nra)) + 1;
}

bool IsOwnLogName(const std::string& name) {
    const std::string prefix = AllgVar.DataDir + core::TxtHolen(core::kTxtLogFile) + core::PnrStr();
    const std::string ext = core::TxtHolen(core::kTxtLogFile + 1);
    if (name == prefix + ext) return true;
    // A daily log: the day of the month as two digits before the extension.
    if (name.size() != prefix.size() + 2 + ext.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(prefix.size() + 2, ext.size(), ext) != 0) return false;
    const char d1 = name[prefix.size()];
    const char d2 = name[prefix.size() + 1];
    return d1 >= '0' && d1 <= '9' && d2 >= '0' && d2 <= '9';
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
        } else if (&lv == &LogVar) {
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

// ---------------------------------------------------------------- whole log

void LogAssign(T_LogVar& lv, const std::string& name) {
    const int rc = CloseFile(lv);
    if (rc != 0 || lv.name != name) core::IoRes = rc;
    // A failure of writing belongs to its file.
    if (&lv == &LogVar && lv.name != name) gFailure = Failure{};
    ResetState(lv);
    lv.name = name;
}

LogStatus LogCreate(T_LogVar& lv, std::int32_t blanz) {
    LogStatus s;
    s.name = lv.name;
    T_LogHdr hdr;
    LogHdrBuild(hdr);
    std::memset(static_cast<void*>(&hdr.st), 0, sizeof hdr.st);
    hdr.dlg = kLogHdrSize;
    hdr.ende = kLogCreatedMarker;
    hdr.res00C = 0;
    hdr.st.lg = kLogStSize;
    hdr.st.blanz = blanz > 0 ? std::min(blanz, kMaxBlanz) : LogBlanz(core::ParAlg.maxlog);

    CloseFile(lv);  // our own lock would refuse the new handle
    const std::string name = lv.name;
    ResetState(lv);
    lv.name = name;
    lv.st = hdr.st;
    lv.disk = hdr.st;
    lv.index.assign(static_cast<std::size_t>(hdr.st.blanz), BlockInfo{});
    lv.indexNext = hdr.st.blanz;
    // A new log is closed with its state: block 0 and the header of a close.
    lv.changed = true;
    NoteFirstNr(lv);

    std::unique_ptr<BlockFile> f;
    int rc = Files().Open(lv.name, OpenMode::Create, f);
    if (rc != 0) {
        WriteFailed(lv, rc);
        s.io = rc;
        s.writeFailed = true;
        s.locked = rc == EWOULDBLOCK;
        core::IoRes = rc;
        return s;
    }
    std::size_t done = 0;
    rc = f->WriteAt(0, &hdr, sizeof hdr, done);
    if (rc == 0 && done != sizeof hdr) rc = ENOSPC;
    if (rc == 0) rc = f->Sync();
    if (rc != 0) {
        WriteFailed(lv, rc);
        s.io = rc;
        s.writeFailed = true;
    }
    lv.file = std::move(f);
    core::IoRes = 0;
    s.created = true;
    return s;
}

namespace {

// The program's own log is unusable: kept aside (never destroyed) and created anew. When it
// cannot be kept aside it stays as it is and no log is open, so recording fails and the program
// goes offline.
void StartOwnLogAnew(const std::string& name, std::unique_ptr<BlockFile> held, LogStatus& s) {
    if (held && !KeepAside(name, std::move(held), s)) {
        LogAssign(LogVar, name);
        return;
    }
    s |= LogCreate(LogVar);
}

// A log left before its first close, holding no block (created or cleared, and the program
// killed at once), is repaired into the empty log a close leaves: its empty block and the header
// of a close, written now. So no header written later claims a block that the file does not hold.
LogStatus WriteMissingEmptyBlock(T_LogVar& lv) {
    if (!lv.file || lv.readOnly || lv.changed || lv.frozen || lv.st.blanz < 1) return {};
    const auto n = static_cast<std::size_t>(lv.st.blakt);
    if (n >= lv.index.size() || lv.index[n].state != BlockState::Unwritten) return {};
    lv.changed = true;
    LogStatus s = LogCheckpoint(lv);
    // The file holds the state now: a close of a log that takes no record need not write it again.
    if (!s.writeFailed) lv.changed = false;
    return s;
}

}  // namespace

LogStatus LogOpen(const std::string& name, bool dayflag) {
    LogStatus s;
    s.name = name;
    AllgVar.logerr = false;
    gFailure = Failure{};
    AllgVar.logsave = true;
    LogAssign(LogVar, name);
    const bool own = dayflag || IsOwnLogName(name);
    T_LogHdr hdr;
    std::unique_ptr<BlockFile> held;
    switch (LogLoad(LogVar, hdr, s, held)) {
        case Load::Missing:
            s |= LogCreate(LogVar);
            break;
        case Load::NotALog:
            if (!own) {
                // A file the user named that is not a log stays untouched; recording goes to the
                // default log, which is the program's own.
                if (held) held->Close();
                s.refused = true;
                AllgVar.logopt = false;
                s |= LogOpen(core::DateiName(core::kTxtLogFile), core::Setup.options[core::kOptDailyLog] != 0);
                return s;
            }
            StartOwnLogAnew(name, std::move(held), s);
            break;
        case Load::Ok: {
            const core::SysTime now = core::NowLocal();
            const core::TDateTime today = core::EncodeDateTime(now.year, now.month, now.day, 0, 0, 0, 0);
            if (dayflag && !LogVar.readOnly && std::fabs(LogVar.st.dta - today) > 1.0) {
                // A daily log of an earlier month: what it held no longer matters.
                s.damaged = false;
                s.reconciled = false;
                s.io = 0;
                LogAssign(LogVar, name);
                s |= LogCreate(LogVar);
            } else {
                AllgVar.logsave = false;
                LogHdrApply(hdr);
            }
            break;
        }
    }
    AllgVar.dtLog = name;
    core::ComAlleInit();
    NoteFirstNr(LogVar);
    s |= WriteMissingEmptyBlock(LogVar);
    return s;
}

LogStatus LogReopen(const std::string& name) {
    LogStatus s;
    s.name = name;
    LogAssign(LogVar, name);
    T_LogHdr hdr;
    std::unique_ptr<BlockFile> held;
    switch (LogLoad(LogVar, hdr, s, held)) {
        case Load::Ok:
            AllgVar.logsave = false;
            LogHdrApply(hdr);
            break;
        case Load::NotALog:
            if (!IsOwnLogName(name)) {
                // Left untouched; with no log open the failed writes take the program offline.
                if (held) held->Close();
                s.refused = true;
                LogAssign(LogVar, name);
                LogWriteRefused(LogVar);
                break;
            }
            StartOwnLogAnew(name, std::move(held), s);
            core::ComAlleInit();
            break;
        case Load::Missing:
            s |= LogCreate(LogVar);
            core::ComAlleInit();
            break;
    }
    NoteFirstNr(LogVar);
    return s;
}

LogStatus LogNew(const std::string& name) {
    AllgVar.logerr = false;
    gFailure = Failure{};
    LogAssign(LogVar, name);
    return LogCreate(LogVar);
}

namespace {

// Whether a log holds records of the day before today, of today or of tomorrow (a clock set back).
bool HoldsRecordsOfTheLastDay(const T_LogSt& st) {
    if (LogRecordCount(st) == 0) return false;
    const core::SysTime now = core::NowLocal();
    const core::TDateTime today = core::EncodeDateTime(now.year, now.month, now.day, 0, 0, 0, 0);
    return std::fabs(st.dta - today) <= 1.0 || std::fabs(st.dte - today) <= 1.0;
}

}  // namespace

LogStatus LogNewDay(const std::string& name) {
    LogStatus s;
    s.name = name;
    AllgVar.logerr = false;
    gFailure = Failure{};
    LogAssign(LogVar, name);
    T_LogHdr hdr;
    std::unique_ptr<BlockFile> held;
    switch (LogLoad(LogVar, hdr, s, held)) {
        case Load::Missing:
            s |= LogCreate(LogVar);
            break;
        case Load::NotALog:
            StartOwnLogAnew(name, std::move(held), s);
            break;
        case Load::Ok:
            if (LogVar.readOnly || HoldsRecordsOfTheLastDay(LogVar.st)) {
                // Continued after its newest record, with the parameters in force: the channels
                // run on.
                AllgVar.logsave = false;
            } else {
                // A log of an earlier month: what it held no longer matters.
                s.damaged = false;
                s.reconciled = false;
                s.io = 0;
                LogAssign(LogVar, name);
                s |= LogCreate(LogVar);
            }
            break;
    }
    NoteFirstNr(LogVar);
    return s;
}

LogStatus LogCloseState(T_LogVar& lv) {
    LogStatus s = LogCheckpoint(lv);
    const int rc = CloseFile(lv);
    core::IoRes = rc;
    if (rc != 0 && !lv.readOnly) {
        // Data that did not reach the file at close is a failed write.
        WriteFailed(lv, rc);
        s.writeFailed = true;
        if (s.io == 0) s.io = rc;
    }
    return s;
}

LogStatus LogClose() { return LogCloseState(LogVar); }

LogStatus LogFlush() {
    if (!AllgVar.logsave && !AllgVar.logopt) return LogStatus{};
    LogStatus s = LogCheckpoint(LogVar);
    core::IoRes = 0;
    return s;
}

LogStatus LogCloseExit() {
    if (gHooks.viewClose) gHooks.viewClose();
    if (AllgVar.logsave || AllgVar.logopt || AllgVar.dtLog == core::DateiName(core::kTxtLogFile)) return LogCloseState(LogVar);
    core::IoRes = CloseFile(LogVar);
    return LogStatus{};
}

LogStatus LogClear() {
    if (gHooks.viewClose) gHooks.viewClose();
    LogStatus s = LogCreate(LogVar);
    ScrRingClear();
    if (gHooks.viewOpenEnd) gHooks.viewOpenEnd();
    PostLogUpdate(35);
    return s;
}

void LogReport(const LogStatus& s) {
    using platform::DialogType;
    const std::string reason = Reason(s.io, s.why);
    if (s.refused) core::Meldung(core::TxtHolen(kTxtLogUnreadable) + " " + core::TxtFormat(kTxtFileReason, {Quoted(s.name), reason}), DialogType::Error);
    if (s.keptAside) {
        core::Meldung(core::TxtFormat(kTxtKeptAside, {Quoted(s.asideFrom), reason, Quoted(s.aside)}), DialogType::Warning);
    } else if (s.asideIo != 0) {
        core::Meldung(core::TxtFormat(kTxtNotKeptAside, {Quoted(s.asideFrom), reason, Quoted(s.aside), Reason(s.asideIo, 0)}),
                      DialogType::Error);
    } else if (s.damaged && !s.refused) {
        core::Meldung(core::TxtHolen(kTxtLogUnreadable) + " " +
                          core::TxtFormat(kTxtFileReason, {Quoted(s.name), Reason(s.io, s.why != 0 ? s.why : kTxtLeftOut)}),
                      DialogType::Error);
    }
    if (s.readOnly) {
        std::string t = TextOr(s.locked ? kTxtLogInUse : kTxtLogReadOnly, Quoted(s.name));
        if (!s.locked && s.readOnlyWhy != 0) t += " (" + Reason(s.readOnlyWhy, 0) + ")";
        core::Meldung(t, DialogType::Warning);
    }
    if (s.writeFailed) {
        if (!(gFailure.active && gFailure.told)) {
            const int io = gFailure.active ? gFailure.io : s.io != 0 ? s.io : EIO;
            const std::string& name = gFailure.active ? gFailure.name : s.name;
            core::Meldung(core::TxtFormat(kTxtWriteFailed, {Quoted(name), Reason(io, 0)}), DialogType::Error);
            if (gFailure.active) gFailure.told = true;
        }
        // Told while offline: there is nothing left for the tick to take offline.
        if (!core::SetupOnline()) AllgVar.logerr = false;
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
    if (lv.syncing) {
        int rc = 0;
        if (Syncer().Poll(rc)) {
            lv.syncing = false;
            if (rc != 0) WriteFailed(lv, rc);
            else WriteDone(lv);
        }
    }
    if (lv.readOnly || !lv.file || lv.st.blanz < 1) {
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
            WriteInPlace(lv);
        }
    }
    // The index of a log opened from its header is completed a few milliseconds at a time.
    if (lv.file && lv.st.blanz >= 1 && !LogIndexComplete(lv)) LogIndexStep(lv, kIndexBlocksPerTick);
    if (lv.unsynced && !lv.syncing && now >= lv.syncNotBefore) {
        lv.syncNotBefore = now + kDurableSyncMs;
        // Without a handle now (no descriptor left), the next try comes after the same pause.
        if (Syncer().Start(lv.file->MakeDataSync())) {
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

std::string LogWriteFailureTake() {
    if (!gFailure.active) return {};
    gFailure.told = true;
    return core::TxtFormat(kTxtFileReason, {Quoted(gFailure.name), Reason(gFailure.io, 0)});
}

void LogWriteRefused(T_LogVar& lv) { WriteFailed(lv, lv.file ? (lv.readOnlyWhy != 0 ? lv.readOnlyWhy : EROFS) : EBADF); }

}  // namespace z102::log
