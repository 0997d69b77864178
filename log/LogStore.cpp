// The log store's opening, creating and closing of a whole log: the header and its checks, loading
// a log from its file (refusing what is not a log, keeping a damaged own log aside), creating one
// (and making later the file of one that could not be created), the daily change, the close, the
// flush and clearing; with the ring arithmetic of the control block.
//
// What it may assume (log/LogStoreInternals.h): recovery (LoadState) builds the state of a log whose
// header passed LogHdrCheck; durable writing (LogCheckpoint) writes a log's state like a close;
// reporting (WriteFailed) notes every failed write. It writes to a file only through those, and
// through LogCreate's header of a new log.

#include "log/LogStore.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/Channel.h"
#include "core/DataDir.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "log/LogStoreInternals.h"
#include "log/ParamCheck.h"
#include "log/ScrRing.h"
#include "platform/Services.h"

namespace z102::log {

T_LogVar LogVar;

LogHooks gHooks;

namespace {

// Why a file is refused, where the system gives no reason (the store's other texts are in
// log/LogStoreReport.cpp).
constexpr int kTxtNotALog = 2035;
constexpr int kTxtContradicts = 2036;

// A damaged own log is kept as "<name>.damaged", else "<name>.damaged2" ... up to this many.
constexpr const char* kAsideSuffix = ".damaged";
constexpr int kAsideNames = 100;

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
    lv.rescueFailTold = false;
    lv.unmade = false;
    lv.failIo = 0;
    lv.waiting = false;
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

}  // namespace

int CloseLogFile(T_LogVar& lv) { return CloseFile(lv); }

LogHooks& Hooks() { return gHooks; }

void PostLogUpdate(int code) { platform::Get().post->Post(platform::WM_LOGAUSGABE, code, 0); }

std::int32_t LogBlanz(std::int32_t maxlog) {
    const std::int64_t m = std::clamp<std::int64_t>(maxlog, 0, kMaxLogSize);
    return static_cast<std::int32_t>((m * kLogSizeUnit + kLogBlkSize) / kLogBlkSize);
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

// ---------------------------------------------------------------- whole log

void LogAssign(T_LogVar& lv, const std::string& name) {
    const int rc = CloseFile(lv);
    if (rc != 0 || lv.name != name) core::IoRes = rc;
    // A failure of writing belongs to its file.
    if (&lv == &LogVar && lv.name != name) gFailure = Failure{};
    ResetState(lv);
    lv.name = name;
}

namespace {

// The header of a new log of blanz blocks: the parameters in force, no block, no record.
void NewHeader(T_LogHdr& hdr, std::int32_t blanz) {
    LogHdrBuild(hdr);
    std::memset(static_cast<void*>(&hdr.st), 0, sizeof hdr.st);
    hdr.dlg = kLogHdrSize;
    hdr.ende = kLogCreatedMarker;
    hdr.res00C = 0;
    hdr.st.lg = kLogStSize;
    hdr.st.blanz = blanz;
}

// Writes the header of a new log into f and makes it durable.
int WriteNewHeader(BlockFile& f, const T_LogHdr& hdr) {
    std::size_t done = 0;
    int rc = f.WriteAt(0, &hdr, sizeof hdr, done);
    if (rc == 0 && done != sizeof hdr) rc = ENOSPC;
    if (rc == 0) rc = f.Sync();
    return rc;
}

}  // namespace

int MakeFile(T_LogVar& lv) {
    std::unique_ptr<BlockFile> f;
    int rc = Files().Open(lv.name, OpenMode::CreateNew, f);
    // Its folder gone: it is made again, as a start finds the data folder made.
    if (rc == ENOENT && Files().MakeFolderOf(lv.name) == 0) rc = Files().Open(lv.name, OpenMode::CreateNew, f);
    if (rc == EEXIST) {
        // A file came to its name meanwhile: an empty one is taken, anything else left alone.
        rc = Files().Open(lv.name, OpenMode::ReadWrite, f);
        std::int64_t size = 0;
        if (rc == 0) rc = f->Size(size);
        if (rc == 0 && size != 0) rc = EEXIST;
    }
    if (rc == 0) {
        T_LogHdr hdr;
        NewHeader(hdr, lv.st.blanz);
        rc = WriteNewHeader(*f, hdr);
    }
    if (rc != 0) return rc;
    lv.file = std::move(f);
    lv.unmade = false;
    return 0;
}

LogStatus LogCreate(T_LogVar& lv, std::int32_t blanz) {
    LogStatus s;
    s.name = lv.name;
    T_LogHdr hdr;
    NewHeader(hdr, blanz > 0 ? std::min(blanz, kMaxBlanz) : LogBlanz(core::ParAlg.maxlog));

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
        // The program's log is made by a later write, once its name allows it.
        if (&lv == &LogVar && rc != EWOULDBLOCK) lv.unmade = true;
        return s;
    }
    rc = WriteNewHeader(*f, hdr);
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
                RepairCutBlock(LogVar, hdr, s);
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
            RepairCutBlock(LogVar, hdr, s);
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
                RepairCutBlock(LogVar, hdr, s);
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
    LogStatus s;
    // A file taken away is written out again first: closing the one held open would lose it.
    if (ProgramLog(lv)) s |= LogCheckPath(lv, true);
    s |= LogCheckpoint(lv);
    // What a failed write still keeps in memory is given up now: the status says how much, of
    // which file and why, as it is now.
    if (ProgramLog(lv)) {
        s.dropped = LogRecordsInMemoryOnly(lv);
        if (s.dropped > 0) {
            s.name = lv.name;
            if (lv.failIo != 0) s.io = lv.failIo;
        }
    }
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
    LogStatus s = LogCheckPath();
    s |= LogCheckpoint(LogVar);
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
    PostLogUpdate(kKeyEnd);
    return s;
}

}  // namespace z102::log
