// The log store's whole-log copies: the records a failed write keeps in memory (their count and
// writing them again), a copy of the log saved by the user that holds every record taken, also
// those kept in memory, the rescue of a log whose file another process took away while it was
// recording, and the logs of earlier days that wait beside the program's log until what they hold
// is written.
//
// What it may assume: the program's log is open with its state (opening, recovery); LogCheckpoint
// writes a log's state like a close and keeps a failed write's records in memory (durable
// writing); a failed write is noted through WriteFailed (reporting). Everything runs on the UI
// thread; the syncer lets go of its handle before the file under the log changes.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "log/LogStore.h"
#include "log/LogStoreInternals.h"

namespace z102::log {

namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
// A log taken away is written beside its name as "<name>-2.<ext>" ... up to this many.
constexpr int kBesideNames = 100;

std::uint16_t LgaAt(const T_LogBlk& blk, std::int32_t off) {
    std::uint16_t v;
    std::memcpy(&v, blk.rec + off + kRecOfsLga, sizeof v);
    return v;
}

std::int32_t NrAt(const T_LogBlk& blk, std::int32_t off) {
    std::int32_t v;
    std::memcpy(&v, blk.rec + off + kRecOfsNr, sizeof v);
    return v;
}

// Copies the bytes of from into to, from the start to from's end.
int CopyBytes(BlockFile& from, BlockFile& to) {
    std::int64_t size = 0;
    if (const int rc = from.Size(size); rc != 0) return rc;
    std::vector<std::uint8_t> buf(kCopyChunk);
    for (std::int64_t off = 0; off < size;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(kCopyChunk), size - off));
        std::size_t got = 0;
        if (const int rc = from.ReadAt(off, buf.data(), n, got); rc != 0) return rc;
        if (got == 0) break;
        std::size_t put = 0;
        int rc = to.WriteAt(off, buf.data(), got, put);
        if (rc == 0 && put != got) rc = ENOSPC;
        if (rc != 0) return rc;
        off += static_cast<std::int64_t>(got);
    }
    return 0;
}

// Writes into f (a copy of lv's file) what lv keeps in memory: the block being filled and the
// records held after a failed write, then the header of a close. Returns 0 when the copy then
// holds every record lv took, else why not.
int AddKept(const T_LogVar& lv, std::unique_ptr<BlockFile>& f, const std::string& name) {
    auto cv = std::make_unique<T_LogVar>();
    cv->name = name;
    cv->file = std::move(f);
    cv->st = lv.st;
    cv->disk = lv.disk;
    cv->bl = lv.bl;
    cv->blpz = lv.blpz;
    cv->index = lv.index;
    cv->indexNext = lv.indexNext;
    cv->indexSize = lv.indexSize;
    cv->frozen = lv.frozen;
    cv->renumber = lv.renumber;
    cv->nrNext = lv.nrNext;
    cv->stalled = lv.stalled;
    cv->held = lv.held;
    cv->changed = true;
    // A failed write of the copy is the copy's: the program's log is not taken offline for it.
    const bool logerr = AllgVar.logerr;
    const int ioRes = core::IoRes;
    const LogStatus s = LogCheckpoint(*cv);
    AllgVar.logerr = logerr;
    core::IoRes = ioRes;
    f = std::move(cv->file);
    if (s.writeFailed || cv->stalled) return s.io != 0 ? s.io : ENOSPC;
    if (LogRecordCount(lv.st) > 0 && cv->disk.nre != lv.st.nre) return ENOSPC;
    return 0;
}

std::string Beside(const std::string& name, int k) {
    const std::filesystem::path p(name);
    return (p.parent_path() / (p.stem().string() + "-" + std::to_string(k) + p.extension().string())).string();
}

}  // namespace

std::int64_t LogRecordsInMemoryOnly(const T_LogVar& lv) {
    // A log that could not be made holds on disk nothing of what it took.
    if (!lv.stalled && !lv.unmade) return 0;
    auto n = static_cast<std::int64_t>(lv.held.size());
    if (LgaAt(lv.bl, lv.blpz) != 0) {
        const std::int32_t first = lv.bl.k.nra;
        const std::int64_t inBlock =
            static_cast<std::int64_t>(static_cast<std::uint32_t>(NrAt(lv.bl, lv.blpz)) - static_cast<std::uint32_t>(first)) + 1;
        std::int64_t onDisk = 0;
        if (lv.disk.blakt == lv.st.blakt && !Newer(first, lv.disk.nre)) {
            const std::int64_t upTo =
                static_cast<std::int64_t>(static_cast<std::uint32_t>(lv.disk.nre) - static_cast<std::uint32_t>(first)) + 1;
            onDisk = std::min(inBlock, upTo);
        }
        n += inBlock - onDisk;
    }
    return n;
}

LogStatus LogWriteKept(T_LogVar& lv) {
    if (!lv.stalled && LogRecordsInMemoryOnly(lv) == 0) return {};
    LogStatus s = LogCheckPath(lv, false);
    s |= LogCheckpoint(lv);
    // A log that waits fails quietly: the question that follows gives the reason.
    if (lv.waiting) s.writeFailed = false;
    return s;
}

int LogSaveCopy(const std::string& target, T_LogVar& lv) {
    // What waits in memory is tried first: a disk with room again takes it into the log itself
    // (and a log that could not be made is made, when its name allows it now).
    if ((lv.file || lv.unmade) && !lv.readOnly && lv.changed) LogCheckpoint(lv);
    std::unique_ptr<BlockFile> own;
    BlockFile* src = lv.file.get();
    // A log that could not be made has nothing in a file: whatever is at its name is another's.
    if (!src && !lv.unmade) {
        if (const int rc = Files().Open(lv.name, OpenMode::ReadOnly, own); rc != 0 && rc != ENOENT) return rc;
        src = own.get();
    }
    static unsigned serial = 0;
    const std::string tmp = target + "." + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp~";
    std::unique_ptr<BlockFile> out;
    int rc = Files().Open(tmp, OpenMode::CreateNew, out);
    if (rc != 0) return rc;
    if (src) rc = CopyBytes(*src, *out);
    if (rc == 0 && lv.changed && !lv.readOnly && lv.st.blanz >= 1) rc = AddKept(lv, out, tmp);
    if (rc == 0) rc = out->Sync();
    if (const int crc = out->Close(); rc == 0) rc = crc;
    if (rc == 0) rc = Files().Rename(tmp, target);
    if (rc != 0) Files().Remove(tmp);
    return rc;
}

LogStatus LogCheckPath(bool final) { return LogCheckPath(LogVar, final); }

LogStatus LogCheckPath(T_LogVar& lv, bool final) {
    if (!lv.file || lv.readOnly || lv.st.blanz < 1 || lv.name.empty()) return {};
    const BlockFile::Named named = lv.file->NamedBy(lv.name);
    if (named == BlockFile::Named::Same) return {};
    LogStatus s;
    s.name = lv.name;
    s.takenAway = true;
    s.takenFrom = lv.name;
    std::string target;
    std::unique_ptr<BlockFile> out;
    int rc = EEXIST;
    if (named == BlockFile::Named::Gone) {
        // Its folder may be gone with it: it is made again, as the program would at its start.
        Files().MakeFolderOf(lv.name);
        target = lv.name;
        rc = Files().Open(target, OpenMode::CreateNew, out);
    }
    // Another file holds the name now (or came in the meantime): the log goes beside it.
    for (int k = 2; rc == EEXIST && k <= kBesideNames; ++k) {
        target = Beside(lv.name, k);
        rc = Files().Open(target, OpenMode::CreateNew, out);
    }
    if (rc == 0) {
        rc = CopyBytes(*lv.file, *out);
        if (rc == 0) rc = out->Sync();
        if (rc != 0) {
            out->Close();
            out.reset();
            Files().Remove(target);
        }
    }
    s.rescuedTo = target;
    s.rescueFinal = final;
    if (!out) {
        s.rescueIo = rc != 0 ? rc : EIO;
        // Told once while the program runs; the close tells what is lost.
        if (lv.rescueFailTold && !final) return {};
        lv.rescueFailTold = true;
        return s;
    }
    // The new file becomes the log; the syncer lets go of its handle on the old one first.
    const bool program = &lv == &LogVar;
    if (program) {
        Syncer().Drain();
        lv.syncing = false;
    }
    lv.file->Close();
    lv.file = std::move(out);
    const std::string old = lv.name;
    lv.name = target;
    lv.rescueFailTold = false;
    if (!program) return s;
    if (AllgVar.dtLog == old) AllgVar.dtLog = target;
    if (gFailure.active && gFailure.name == old) gFailure.name = target;
    // The view reads the log by its name: it takes the new file.
    if (AllgVar.LogAusg && gHooks.viewClose && gHooks.viewOpenEnd) {
        gHooks.viewClose();
        gHooks.viewOpenEnd();
    }
    return s;
}

// ---------------------------------------------------------------- logs that wait

std::uint64_t LogWaitingDue = kDurableNever;

namespace {

// A log of an earlier day that waits, and where it was written out again when that succeeded
// (told once it is closed).
struct Waiting {
    std::unique_ptr<T_LogVar> lv;
    LogStatus rescued;
};
std::vector<Waiting> gWaiting;

// The log's file was taken away and what it held is not written out again yet.
bool RescuePending(T_LogVar& lv) {
    return lv.file && !lv.readOnly && lv.st.blanz >= 1 && !lv.name.empty() &&
           lv.file->NamedBy(lv.name) != BlockFile::Named::Same;
}

Waiting* Find(const T_LogVar& lv) {
    for (auto& e : gWaiting)
        if (e.lv.get() == &lv) return &e;
    return nullptr;
}

}  // namespace

bool LogAllWritten(T_LogVar& lv) { return !RescuePending(lv) && !lv.stalled && LogRecordsInMemoryOnly(lv) == 0; }

LogStatus LogLeaveDay() {
    T_LogVar& lv = LogVar;
    if (gHooks.viewClose) gHooks.viewClose();
    if (lv.readOnly || lv.st.blanz < 1) return LogCloseExit();
    // Tried once more now: written out again and written, it is left as at any change of log.
    LogStatus s = LogCheckPath(lv, false);
    if (s.takenAway && s.rescueIo == 0) s.rescueFinal = true;
    if (!RescuePending(lv)) s |= LogCheckpoint(lv);
    if (LogAllWritten(lv)) {
        s |= LogCloseExit();
        return s;
    }
    // It waits, its file held open: the syncer lets go of its handle first.
    if (const int rc = Syncer().Drain(); rc != 0) WriteFailed(lv, rc);
    lv.syncing = false;
    Waiting e;
    e.lv = std::make_unique<T_LogVar>(std::move(lv));
    e.lv->waiting = true;
    if (s.takenAway && s.rescueIo == 0) e.rescued = s;
    gWaiting.push_back(std::move(e));
    LogAssign(LogVar, std::string());
    LogWaitingDue = 0;
    // Its failure was told while it was the program's log: the new day's log starts without one.
    AllgVar.logerr = false;
    s.writeFailed = false;
    return s;
}

std::vector<T_LogVar*> LogWaitingLogs() {
    std::vector<T_LogVar*> out;
    for (auto& e : gWaiting) out.push_back(e.lv.get());
    return out;
}

void RetryWaiting(std::uint64_t now) {
    for (std::size_t i = 0; i < gWaiting.size();) {
        Waiting& e = gWaiting[i];
        T_LogVar& w = *e.lv;
        const LogStatus r = LogCheckPath(w, false);
        if (r.takenAway && r.rescueIo == 0) {
            e.rescued = r;
            e.rescued.rescueFinal = true;
        } else if (r.takenAway && gHooks.report) {
            gHooks.report(r);  // a rescue that fails is told once
        }
        if (!RescuePending(w)) LogWriteKept(w);
        // Everything in its file: the state of a close, and it waits no longer.
        if (!LogAllWritten(w) || LogCheckpoint(w).writeFailed || !LogAllWritten(w) || CloseLogFile(w) != 0) {
            ++i;
            continue;
        }
        if (e.rescued.takenAway && gHooks.report) gHooks.report(e.rescued);
        gWaiting.erase(gWaiting.begin() + static_cast<std::ptrdiff_t>(i));
    }
    LogWaitingDue = gWaiting.empty() ? kDurableNever : now + kDurableDelayMs;
}

LogStatus LogCloseWaiting(T_LogVar& lv) {
    Waiting* e = Find(lv);
    if (!e) return {};
    LogStatus s = LogCloseState(lv);
    // Written out again before: the close says where everything now is.
    if (!s.takenAway && s.dropped == 0 && !s.writeFailed && e->rescued.takenAway) s |= e->rescued;
    gWaiting.erase(gWaiting.begin() + (e - gWaiting.data()));
    if (gWaiting.empty()) LogWaitingDue = kDurableNever;
    return s;
}

}  // namespace z102::log
