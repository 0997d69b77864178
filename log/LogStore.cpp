#include "log/LogStore.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/Channel.h"
#include "core/DataDir.h"
#include "core/Dialogs.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "interpret/Filter.h"
#include "log/LogBlock.h"
#include "log/ParamCheck.h"
#include "log/ScrRing.h"
#include "platform/Services.h"

namespace z102::log {

T_LogVar LogVar;

namespace {

using core::AllgVar;

constexpr int kTxtLogWriteFailed = 1202;
constexpr int kTxtLogUnreadable = 1203;
// A log opened for viewing only, and one that another instance records into.
constexpr int kTxtLogReadOnly = 1201;
constexpr int kTxtLogInUse = 1193;

LogHooks gHooks;

// Record numbers run on modulo 2^32: a is newer than b when a - b, taken as a signed 32-bit
// difference, is positive.
bool Newer(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)) > 0;
}
std::int32_t NrPlus(std::int32_t nr, std::uint32_t k) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(nr) + k);
}

std::int32_t Ring(std::int64_t n, std::int32_t blanz) {
    if (blanz < 1) return 0;
    const std::int64_t r = n % blanz;
    return static_cast<std::int32_t>(r < 0 ? r + blanz : r);
}

// The filter's relative numbers count from the first record of the program's log only.
void NoteFirstNr(const T_LogVar& lv) {
    if (&lv == &LogVar) interpret::FltSetErsteNr(lv.st.nra);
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
    LogBlkClear(lv.bl, lv.blpz);
    lv.vbl = -1;
    lv.vblneu = 0;
    lv.vanz = 0;
    lv.vpz = -1;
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

// Headers of all blocks the file holds.
void BuildIndex(T_LogVar& lv, std::int64_t fileSize) {
    const std::int32_t blanz = lv.st.blanz;
    lv.index.assign(static_cast<std::size_t>(blanz), BlockInfo{});
    const std::int64_t avail = fileSize - kLogHdrSize;
    const std::int64_t inFile = avail <= 0 ? 0 : std::min<std::int64_t>(blanz, (avail + kLogBlkSize - 1) / kLogBlkSize);
    for (std::int32_t n = 0; n < inFile; ++n) {
        T_LogBlkKopf k{};
        std::size_t done = 0;
        const int rc = lv.file->ReadAt(LogBlkOffset(n), &k, sizeof k, done);
        auto& e = lv.index[static_cast<std::size_t>(n)];
        if (rc != 0 || done != sizeof k) {
            e.state = rc == 0 && done == 0 ? BlockState::Unwritten : BlockState::Invalid;
            continue;
        }
        e = BlockInfoOf(k);
    }
}

// Brings the control block up to the blocks on disk. The header keeps the state of the last close;
// a log left open by a crash has blocks written after it: the block being filled may have filled
// up, and further blocks follow it with newer numbers. Recording continues after the newest of them
// instead of reusing their numbers and overwriting them. Returns whether anything moved.
bool Reconcile(T_LogVar& lv) {
    auto& st = lv.st;
    const auto& idx = lv.index;
    const auto at = [&](std::int32_t n) -> const BlockInfo& { return idx[static_cast<std::size_t>(n)]; };
    bool moved = false;

    const BlockInfo& cur = at(st.blakt);
    if (cur.state == BlockState::Valid && Newer(cur.nre, st.nre) && !Newer(cur.nra, NrPlus(st.nre, 1))) {
        st.nre = cur.nre;
        st.dte = cur.dte;
        moved = true;
    }
    for (std::int32_t steps = 0; steps < st.blanz; ++steps) {
        const std::int32_t nx = Ring(static_cast<std::int64_t>(st.blakt) + 1, st.blanz);
        const BlockInfo& f = at(nx);
        if (nx == st.blakt || f.state != BlockState::Valid || !Newer(f.nra, st.nre)) break;
        if (nx == st.blalt) {
            // The ring was full: the oldest block was overwritten.
            st.blalt = Ring(static_cast<std::int64_t>(st.blalt) + 1, st.blanz);
            const BlockInfo& oldest = at(st.blalt);
            if (oldest.state == BlockState::Valid) {
                st.nra = oldest.nra;
                st.dta = oldest.dta;
            }
        }
        st.blakt = nx;
        st.nre = f.nre;
        st.dte = f.dte;
        moved = true;
    }
    // A log created and never closed holds no first number yet.
    if (moved && st.nra == 0 && at(st.blalt).state == BlockState::Valid) {
        st.nra = at(st.blalt).nra;
        st.dta = at(st.blalt).dta;
    }
    return moved;
}

// Loads the block to continue in and makes the control block agree with what it holds.
void LoadCurrent(T_LogVar& lv, LogStatus& s) {
    auto& st = lv.st;
    std::vector<std::uint16_t> recs;
    LogBlkRead(lv.file.get(), st.blakt, lv.bl, recs, s);
    lv.blpz = recs.empty() ? 0 : recs.back();
    ++lv.blVersion;
    auto& e = lv.index[static_cast<std::size_t>(st.blakt)];
    if (e.state != BlockState::Unwritten) {
        const auto v = e.version;
        e = BlockInfoOf(lv.bl.k);
        e.version = v;
    }
    if (!recs.empty()) {
        st.nre = lv.bl.k.nre;
        st.dte = lv.bl.k.dte;
        if (st.blakt == st.blalt) {
            st.nra = lv.bl.k.nra;
            st.dta = lv.bl.k.dta;
        }
    } else if (st.blakt != st.blalt) {
        const BlockInfo& prev = lv.index[static_cast<std::size_t>(LogBlkPrev(st, st.blakt))];
        if (prev.state == BlockState::Valid) {
            st.nre = prev.nre;
            st.dte = prev.dte;
        }
    }
}

enum class Load { Ok, Missing, NotALog };

// Opens lv's file for recording (read-only when it may not be written or another instance records
// into it), checks its header and builds the state. Nothing is written.
Load LogLoad(T_LogVar& lv, T_LogHdr& hdr, LogStatus& s) {
    std::unique_ptr<BlockFile> f;
    int rc = Files().Open(lv.name, OpenMode::ReadWrite, f);
    bool ro = false;
    if (rc == EWOULDBLOCK || IsNotWritable(rc)) {
        s.locked = rc == EWOULDBLOCK;
        ro = true;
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
    if (rc != 0 || rs != 0 || done != sizeof hdr || !LogHdrValid(hdr, size)) {
        s.io = rc != 0 ? rc : rs;
        f->Close();
        return Load::NotALog;
    }
    s.readOnly = ro;
    lv.file = std::move(f);
    lv.readOnly = ro;
    lv.st = hdr.st;
    FixTimes(lv.st);
    BuildIndex(lv, size);
    s.reconciled = Reconcile(lv);
    LoadCurrent(lv, s);
    lv.disk = lv.st;
    return Load::Ok;
}

// Writes the block being filled and then the header: the state of a close, the file staying open.
LogStatus LogCheckpoint(T_LogVar& lv) {
    LogStatus s;
    s.name = lv.name;
    if (lv.st.blanz < 1 || lv.readOnly) return s;
    auto& st = lv.st;
    LogBlkFinish(lv.bl, lv.blpz);
    bool ok = LogBlkWrite(lv, st.blakt);
    if (ok) {
        if (const int rc = lv.file->Sync(); rc != 0) {
            s.io = rc;
            ok = false;
        }
    }
    if (ok) {
        DiskWritten(lv, st.blakt);
    } else {
        AllgVar.logerr = true;
        s.writeFailed = true;
        if (s.io == 0) s.io = lv.file ? ENOSPC : EBADF;
    }
    // The header describes what is on disk: after a failed write, the blocks up to the last one
    // written (the original program counted the lost block as written).
    T_LogSt d = lv.disk;
    d.blbel = Ring(static_cast<std::int64_t>(d.blakt) - d.blalt, d.blanz) + 1;
    std::memset(d.res02C, 0, sizeof d.res02C);
    std::memset(d.res034, 0, sizeof d.res034);
    if (ok) st.blbel = d.blbel;
    T_LogHdr hdr;
    LogHdrBuild(hdr);
    hdr.dlg = static_cast<std::int32_t>(static_cast<std::int64_t>(d.blbel) * kLogBlkSize + kLogHdrSize);
    hdr.st = d;
    int rc = EBADF;
    std::size_t done = 0;
    if (lv.file) rc = lv.file->WriteAt(0, &hdr, sizeof hdr, done);
    if (rc == 0 && done != sizeof hdr) rc = ENOSPC;
    if (rc == 0) rc = lv.file->Sync();
    if (rc != 0) {
        AllgVar.logerr = true;
        s.writeFailed = true;
        if (s.io == 0) s.io = rc;
    }
    return s;
}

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

BlockInfo BlockInfoOf(const T_LogBlkKopf& k) {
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
    hdr.ende = kLogEndeClosed;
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

bool LogHdrValid(const T_LogHdr& hdr, std::int64_t fileSize) {
    if (hdr.kenn != kLogMagic) return false;
    if (hdr.ende != kLogEndeClosed && hdr.ende != kLogEndeCreated) return false;
    const T_LogSt& st = hdr.st;
    if (st.lg != kLogStSize) return false;
    if (st.blanz < 1 || st.blanz > kMaxBlanz) return false;
    if (st.blalt < 0 || st.blalt >= st.blanz || st.blakt < 0 || st.blakt >= st.blanz) return false;
    if (hdr.pa.lg == static_cast<std::int32_t>(sizeof(core::T_ParAlg)) && (hdr.pa.maxlog < 0 || hdr.pa.maxlog > kMaxLogSize))
        return false;
    // Blocks before the one being filled must be there in full; when the ring has wrapped, all.
    const std::int64_t full = st.blalt <= st.blakt ? st.blakt : st.blanz;
    return fileSize >= LogBlkOffset(static_cast<std::int32_t>(full));
}

void LogBlkRead(BlockFile* f, std::int32_t n, T_LogBlk& blk, std::vector<std::uint16_t>& recs, LogStatus& status) {
    std::int32_t pz = 0;
    recs.clear();
    if (!f) {
        if (status.io == 0) status.io = EBADF;
        status.damaged = true;
        LogBlkClear(blk, pz);
        return;
    }
    std::size_t done = 0;
    const int rc = f->ReadAt(LogBlkOffset(n), &blk, sizeof blk, done);
    if (rc != 0) {
        if (status.io == 0) status.io = rc;
        status.damaged = true;
        LogBlkClear(blk, pz);
        return;
    }
    if (done == 0) {  // never written
        LogBlkClear(blk, pz);
        return;
    }
    if (done < sizeof blk) {  // the file ends inside the block
        std::memset(reinterpret_cast<std::uint8_t*>(&blk) + done, 0, sizeof blk - done);
        status.damaged = true;
    }
    blk.k.pz = 0;
    if (!LogBlkWalk(blk, recs, false)) status.damaged = true;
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
        AllgVar.logerr = true;
        core::IoRes = rc;
        if (e) e->state = BlockState::Invalid;  // whatever it held may be torn now
        return false;
    }
    if (e) {
        const auto v = e->version;
        *e = BlockInfoOf(lv.bl.k);
        e->version = v;
    }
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
    if (p + s > kRecFitLimit) {
        LogBlkFinish(bl, lv.blpz);
        if (LogBlkWrite(lv, st.blakt)) {
            DiskWritten(lv, st.blakt);
            st.blakt = LogBlkNext(st, st.blakt);
            if (st.blakt == st.blalt) {
                // The ring is full: the oldest block is overwritten. Its numbers come from the index,
                // so nothing is read and no read can fail here.
                st.blalt = LogBlkNext(st, st.blalt);
                if (lv.vbl == st.blakt) ++st.uebanz;
                const BlockInfo& over = lv.index[static_cast<std::size_t>(st.blakt)];
                const BlockInfo& oldest = lv.index[static_cast<std::size_t>(st.blalt)];
                if (over.state == BlockState::Valid) {
                    st.nra = NrPlus(over.nre, 1);
                    st.dta = over.dte;
                } else if (oldest.state == BlockState::Valid) {
                    st.nra = oldest.nra;
                    st.dta = oldest.dta;
                } else {
                    st.nra = 1;
                    st.dta = 0;
                }
                lv.disk.blalt = st.blalt;
                lv.disk.nra = st.nra;
                lv.disk.dta = st.dta;
                NoteFirstNr(lv);
            }
        } else if (lv.vbl == st.blakt) {
            // The block could not be written: its records are lost and it is not counted; the
            // ring stays where it is, so no header ever claims it, and recording goes on in it.
            ++st.uebanz;
        }
        LogBlkClear(bl, lv.blpz);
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
}

// ---------------------------------------------------------------- whole log

void LogAssign(T_LogVar& lv, const std::string& name) {
    if (lv.file) core::IoRes = lv.file->Close();
    lv.file.reset();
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
    hdr.ende = kLogEndeCreated;
    hdr.res00C = 0;
    hdr.st.lg = kLogStSize;
    hdr.st.blanz = blanz > 0 ? std::min(blanz, kMaxBlanz) : LogBlanz(core::ParAlg.maxlog);

    if (lv.file) lv.file->Close();  // our own lock would refuse the new handle
    lv.file.reset();
    const std::string name = lv.name;
    ResetState(lv);
    lv.name = name;
    lv.st = hdr.st;
    lv.disk = hdr.st;
    lv.index.assign(static_cast<std::size_t>(hdr.st.blanz), BlockInfo{});
    NoteFirstNr(lv);

    std::unique_ptr<BlockFile> f;
    int rc = Files().Open(lv.name, OpenMode::Create, f);
    if (rc != 0) {
        AllgVar.logerr = true;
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
        AllgVar.logerr = true;
        s.io = rc;
        s.writeFailed = true;
    }
    lv.file = std::move(f);
    core::IoRes = 0;
    s.created = true;
    return s;
}

LogStatus LogOpen(const std::string& name, bool dayflag) {
    LogStatus s;
    s.name = name;
    AllgVar.logerr = false;
    AllgVar.logsave = true;
    LogAssign(LogVar, name);
    const bool own = dayflag || IsOwnLogName(name);
    T_LogHdr hdr;
    switch (LogLoad(LogVar, hdr, s)) {
        case Load::Missing:
            s |= LogCreate(LogVar);
            break;
        case Load::NotALog:
            if (!own) {
                // A file the user named that is not a log stays untouched (the original program
                // truncated it); recording goes to the default log, which is the program's own.
                s.refused = true;
                AllgVar.logopt = false;
                s |= LogOpen(core::DateiName(core::kTxtLogFile), core::Setup.options[core::kOptDailyLog] != 0);
                return s;
            }
            // The program's own log is created anew when it is unusable.
            s |= LogCreate(LogVar);
            break;
        case Load::Ok: {
            const core::SysTime now = core::NowLocal();
            const core::TDateTime today = core::EncodeDateTime(now.year, now.month, now.day, 0, 0, 0, 0);
            if (dayflag && !LogVar.readOnly && std::fabs(LogVar.st.dta - today) > 1.0) {
                // A daily log of an earlier month: what it held no longer matters.
                s.damaged = false;
                s.reconciled = false;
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
    return s;
}

LogStatus LogReopen(const std::string& name) {
    LogStatus s;
    s.name = name;
    LogAssign(LogVar, name);
    T_LogHdr hdr;
    switch (LogLoad(LogVar, hdr, s)) {
        case Load::Ok:
            AllgVar.logsave = false;
            LogHdrApply(hdr);
            break;
        case Load::NotALog:
            if (!IsOwnLogName(name)) {
                // Left untouched; with no log open the failed writes take the program offline.
                s.refused = true;
                LogAssign(LogVar, name);
                AllgVar.logerr = true;
                break;
            }
            [[fallthrough]];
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
    LogAssign(LogVar, name);
    return LogCreate(LogVar);
}

LogStatus LogCloseState(T_LogVar& lv) {
    LogStatus s = LogCheckpoint(lv);
    int rc = 0;
    if (lv.file) rc = lv.file->Close();
    lv.file.reset();
    core::IoRes = rc;
    if (rc != 0 && !lv.readOnly) {
        // Data that did not reach the file at close is a failed write.
        AllgVar.logerr = true;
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
    core::IoRes = LogVar.file ? LogVar.file->Close() : 0;
    LogVar.file.reset();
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
    if (s.refused) {
        core::Meldung(core::TxtHolen(kTxtLogUnreadable) + " " + s.name, DialogType::Error);
    } else if (s.damaged) {
        core::MeldungTxt(kTxtLogUnreadable, DialogType::Error);
    }
    if (s.readOnly) core::Meldung(TextOr(s.locked ? kTxtLogInUse : kTxtLogReadOnly, s.name), DialogType::Warning);
    if (s.writeFailed) core::MeldungTxt(kTxtLogWriteFailed, DialogType::Error);
}

}  // namespace z102::log
