// The log view: one screen of telegram text from the log file, moved by records, pages and scrolling.
#include "log/LogView.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>

#include "core/Dialogs.h"
#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/TextHelpers.h"
#include "interpret/Colours.h"
#include "interpret/Filter.h"
#include "interpret/TelegramOutput.h"
#include "log/OnlineView.h"
#include "log/PassCounts.h"
#include "log/ScrRing.h"

namespace z102::log {

namespace {

using core::AllgVar;
using core::Setup;

constexpr int kTxtEndOfLog = 1191;
constexpr int kTxtTelegram = 425;
constexpr int kTxtOf = 427;
constexpr int kHeadingPair = 4;
constexpr int kDateLineSpace = 6;
constexpr int kEndFillLines = 5;
constexpr int kEndFillExtra = 20;
constexpr int kFmtShort = 4;
constexpr int kFmtCompact = 5;
constexpr int kPosMax = 1000;
// Paging by objects must move on by at least one object per step, however small the window.
constexpr int kMinObjPage = 2;
// A screen never takes more records than this, even when records give no lines.
constexpr int kMaxRecordsPerScreen = 10000;
// Steps beyond this are as good as "to the end" (and keep the negation of a step defined).
constexpr std::int64_t kMaxStep = std::int64_t{1} << 62;
// Block headers a raw move reads before it goes on by record numbers (while the index is not
// complete; a move over blocks the index knows reads none).
constexpr int kRawHeaderReads = 64;

struct Viewer {
    LogReader reader{LogVar};
    PassCounts& counts = DisplayPassCounts();
    RecordPos cur;
    std::uint32_t generation = 0;   // LogVar.generation when the cursor was set
    LogStatus met;                  // problems met since the last report
    LogStatus reported;             // problems reported since the handle was opened
    std::int64_t budget = -1;       // blocks a search may still count; -1: as many as it needs
    bool starved = false;           // a search stopped because its budget was spent
    bool incomplete = false;        // the last paint left its screen to complete for that reason,
    RecordPos fillTop;              // ... its screen starting with this record,
    RecordPos fillFrom;             // ... the search for its next record from this one (invalid: none)
    bool beforeMissing = false;     // ... and the record before its top not found yet
    bool beforeLeft = false;        // the last count ahead found the top record, not the one before it
};

Viewer& V() {
    static Viewer v;
    return v;
}

const T_LogSt& R() { return LogVar.st; }

std::shared_ptr<const LogBlock> Blk(std::int32_t n) { return V().reader.Block(n, V().met); }

// A budget of block counts for the searches in its scope: a search that would count more stops,
// found nothing, and sets starved.
class Budget {
public:
    explicit Budget(std::int64_t blocks) {
        V().budget = blocks;
        V().starved = false;
    }
    ~Budget() { V().budget = -1; }
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;
};

// Passing records of block n: known, or counted now within the budget; -1 when the budget is spent.
int CountOf(std::int32_t n) {
    Viewer& v = V();
    const int known = v.counts.Known(n);
    if (known >= 0) return known;
    if (v.budget == 0) {
        v.starved = true;
        return -1;
    }
    if (v.budget > 0) --v.budget;
    return v.counts.Count(v.reader, n, v.met);
}

bool InRing(std::int32_t n) { return n >= 0 && n < R().blanz; }
// The block after and before block n of the ring (n inside it).
std::int32_t NextBlk(std::int32_t n) { return n + 1 < R().blanz ? n + 1 : 0; }
std::int32_t PrevBlk(std::int32_t n) { return n > 0 ? n - 1 : R().blanz - 1; }

// Position of block n counted from the oldest block; beyond the newest block for blocks outside.
std::int64_t RingPos(std::int32_t n) {
    const std::int64_t blanz = R().blanz;
    return ((static_cast<std::int64_t>(n) - R().blalt) % blanz + blanz) % blanz;
}
bool InRange(std::int32_t n) { return InRing(n) && RingPos(n) <= RingPos(R().blakt); }

// Records of block n with the numbers of its first and last one, from the index where it knows
// the block (an entry not known yet is read now: its header).
struct Span {
    int count = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
};
Span FromBlock(std::int32_t n) {
    const auto b = Blk(n);
    const int c = b->Count();
    return c == 0 ? Span{} : Span{c, b->Nr(0), b->Nr(c - 1)};
}
Span SpanOf(std::int32_t n) {
    if (n == R().blakt) return FromBlock(n);
    const BlockInfo& e = LogBlockInfo(LogVar, n);
    switch (e.state) {
        case BlockState::Valid:
            return Span{e.anz, e.nra, e.nre};
        case BlockState::Empty:
        case BlockState::Unwritten:
            return Span{};
        case BlockState::Invalid:
        case BlockState::Unknown:
            return FromBlock(n);
    }
    return FromBlock(n);
}
bool NotRead(std::int32_t n) {
    return n != R().blakt && static_cast<std::size_t>(n) < LogVar.index.size() &&
           LogVar.index[static_cast<std::size_t>(n)].state == BlockState::Unknown;
}

bool Pass(const RecordPos& p) {
    if (!p.Valid()) return false;
    const auto b = Blk(p.block);
    return p.rec < b->Count() && LogRecPass(*b, p.rec);
}

bool Record(const RecordPos& p, core::T_Telegramm& te) { return p.Valid() && V().reader.Record(p, te, V().met); }

RecordPos First() { return V().reader.First(R(), V().met); }
RecordPos Last() { return V().reader.Last(R(), V().met); }

void SetCur(const RecordPos& p) {
    Viewer& v = V();
    v.cur = p;
    v.generation = LogVar.generation;
    LogVar.vbl = p.Valid() ? p.block : -1;
    LogVar.vpz = -1;
    if (p.Valid()) {
        const auto b = Blk(p.block);
        if (p.rec < b->Count()) LogVar.vpz = b->Offset(p.rec);
    }
}

// Keeps the cursor on a record of the log in force: another log, or a block that no longer holds
// it, leaves it unpositioned.
void Validate() {
    Viewer& v = V();
    if (v.generation != LogVar.generation || !v.cur.Valid() || !InRange(v.cur.block)) {
        v.cur = RecordPos{};
        return;
    }
    const int c = Blk(v.cur.block)->Count();
    if (c == 0) v.cur = RecordPos{};
    else if (v.cur.rec >= c) v.cur.rec = c - 1;
}

// ---- searches: the position sought, or an invalid one when the log ends first

// The record numbered anchor + k (k < 0: before anchor), or an invalid position when the log ends
// first. Where numbers run on without gaps, the k-th record from the one numbered anchor.
RecordPos ByNumber(std::int32_t anchor, std::int64_t k) {
    // No log holds 2^31 records: a step that far leaves it (and would wrap the number below).
    if (k >= INT32_MAX || k <= -INT32_MAX) return {};
    const auto u = [](std::int32_t a) { return static_cast<std::uint32_t>(a); };
    const auto target = static_cast<std::int32_t>(u(anchor) + static_cast<std::uint32_t>(k));
    // Numbers are compared modulo 2^32.
    if (k > 0 && static_cast<std::int32_t>(u(target) - u(R().nre)) > 0) return {};
    if (k < 0 && static_cast<std::int32_t>(u(R().nra) - u(target)) > 0) return {};
    return V().reader.FindRecord(target, R(), V().met);
}

// k records after p. Blocks are passed over by their record counts; when the index does not know
// the blocks, after kRawHeaderReads header reads the rest of the way goes by record numbers.
RecordPos RawFwd(RecordPos p, std::int64_t k) {
    const auto pb = Blk(p.block);
    const std::int64_t rest = pb->Count() - 1 - p.rec;
    if (k <= rest) return {p.block, p.rec + static_cast<std::int32_t>(k)};
    k -= rest;
    std::int32_t anchor = pb->Count() > 0 ? pb->Nr(pb->Count() - 1) : 0;  // the last record passed over
    int reads = 0;
    std::int32_t n = p.block;
    for (std::int32_t steps = 0; steps < R().blanz && n != R().blakt; ++steps) {
        n = NextBlk(n);
        if (NotRead(n) && ++reads > kRawHeaderReads) return ByNumber(anchor, k);
        const Span sp = SpanOf(n);
        if (sp.count == 0) continue;
        if (k <= sp.count) {
            const auto b = Blk(n);
            const int real = b->Count();  // the block read may hold less than its header said
            if (k <= real) return {n, static_cast<std::int32_t>(k - 1)};
            k -= real;
            if (real > 0) anchor = b->Nr(real - 1);
            continue;
        }
        k -= sp.count;
        anchor = sp.last;
    }
    return {};
}

// k records before p.
RecordPos RawBack(RecordPos p, std::int64_t k) {
    if (k <= p.rec) return {p.block, p.rec - static_cast<std::int32_t>(k)};
    k -= p.rec;
    const auto pb = Blk(p.block);
    std::int32_t anchor = pb->Count() > 0 ? pb->Nr(0) : 0;  // the last record passed over
    int reads = 0;
    std::int32_t n = p.block;
    for (std::int32_t steps = 0; steps < R().blanz && n != R().blalt; ++steps) {
        n = PrevBlk(n);
        if (NotRead(n) && ++reads > kRawHeaderReads) return ByNumber(anchor, -k);
        const Span sp = SpanOf(n);
        if (sp.count == 0) continue;
        if (k <= sp.count) {
            const auto b = Blk(n);
            const int real = b->Count();
            if (k <= real) return {n, static_cast<std::int32_t>(real - k)};
            k -= real;
            if (real > 0) anchor = b->Nr(0);
            continue;
        }
        k -= sp.count;
        anchor = sp.first;
    }
    return {};
}

// The k-th passing record after p. Blocks whose pass count is known are passed over unread; the
// search stops at the record it looks for, counting no block beyond it.
RecordPos PassFwd(RecordPos p, std::int64_t k) {
    {
        const auto b = Blk(p.block);
        for (int r = p.rec + 1; r < b->Count(); ++r)
            if (LogRecPass(*b, r) && --k == 0) return {p.block, r};
    }
    std::int32_t n = p.block;
    for (std::int32_t steps = 0; steps < R().blanz && n != R().blakt; ++steps) {
        n = NextBlk(n);
        const int c = CountOf(n);
        if (c < 0) return {};
        if (c == 0) continue;
        if (k > c) {
            k -= c;
            continue;
        }
        const auto b = Blk(n);
        for (int r = 0; r < b->Count(); ++r)
            if (LogRecPass(*b, r) && --k == 0) return {n, r};
    }
    return {};
}

// The k-th passing record before p.
RecordPos PassBack(RecordPos p, std::int64_t k) {
    {
        const auto b = Blk(p.block);
        for (int r = std::min(p.rec, b->Count()) - 1; r >= 0; --r)
            if (LogRecPass(*b, r) && --k == 0) return {p.block, r};
    }
    std::int32_t n = p.block;
    for (std::int32_t steps = 0; steps < R().blanz && n != R().blalt; ++steps) {
        n = PrevBlk(n);
        const int c = CountOf(n);
        if (c < 0) return {};
        if (c == 0) continue;
        if (k > c) {
            k -= c;
            continue;
        }
        const auto b = Blk(n);
        for (int r = b->Count() - 1; r >= 0; --r)
            if (LogRecPass(*b, r) && --k == 0) return {n, r};
    }
    return {};
}

// Where a walk back that found no passing record ends: on the oldest record when it passes,
// else on the first passing record, else on the newest record.
RecordPos BackFallback() {
    const RecordPos f = First();
    if (!f.Valid() || Pass(f)) return f;
    const RecordPos q = PassFwd(f, 1);
    return q.Valid() ? q : Last();
}

std::int64_t Rel(const RecordPos& p) {
    core::T_Telegramm te;
    if (!Record(p, te)) return 0;
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(te.nr) - static_cast<std::uint32_t>(R().nra));
}

int ClampPos(std::int64_t pos) { return static_cast<int>(std::clamp<std::int64_t>(pos, 0, kPosMax)); }

bool SameDay(core::TDateTime a, core::TDateTime b) {
    const core::SysTime x = core::DecodeDateTime(a);
    const core::SysTime y = core::DecodeDateTime(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

std::string ShortDate(core::TDateTime t) {
    const core::SysTime d = core::DecodeDateTime(t);
    return core::ShortDateStr(d.year, d.month, d.day);
}

// The long date of the system: weekday, day, month name and year of the C locale in effect.
std::string LongDate(core::TDateTime t) {
    const core::SysTime d = core::DecodeDateTime(t);
    std::tm tm{};
    tm.tm_year = std::clamp(d.year, -9999, 9999) - 1900;
    tm.tm_mon = std::clamp(d.month, 1, 12) - 1;
    tm.tm_mday = std::clamp(d.day, 1, 31);
    tm.tm_wday = std::clamp(d.dayOfWeek, 0, 6);
    tm.tm_isdst = -1;
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, "%A, %d %B %Y", &tm);
    return std::string(buf, n);
}

// Reports what was met and not yet reported since the handle was opened, each kind once.
void ReportNew() {
    Viewer& v = V();
    LogStatus fresh;
    // Named by the file it was met in, which need not be the log of now.
    fresh.name = v.met.name.empty() ? LogVar.name : v.met.name;
    fresh.damaged = v.met.damaged && !v.reported.damaged;
    fresh.io = v.met.io;
    v.met = LogStatus{};
    if (!fresh.Problem()) return;
    v.reported |= fresh;
    LogReport(fresh);
}

// Object lines per screen for paging a long telegram.
int ObjLinesPerScreen(std::uint8_t stat) {
    const int fmt = core::SetupDisplayFormat();
    int n = 0;
    if (fmt == kFmtCompact) {
        n = ScrLayout.lines - 1;
    } else {
        const int link = Setup.showLinkLayer != 0 ? 1 : 0;
        const int head = Setup.showTime == 0 && stat >= core::kStatGood ? 0 : 1;
        n = ScrLayout.lines - 4 - link - head + (fmt == kFmtShort ? 2 : 0);
    }
    // At least two object lines, or paging would stand still or go back in a small window.
    return std::max(n, kMinObjPage);
}

// The step of a key that moves by records; 0 for the others.
std::int64_t KeyStep(int key) {
    switch (key) {
        case kKeyPageUp: return -5;
        case kKeyPageDown: return 5;
        case kKeyLineUp: return -1;
        case kKeyLineDown: return 1;
        case kKeyPageUpCtrl: return -500;
        case kKeyPageDownCtrl: return 500;
        case kKeyPageUpShiftCtrl: return -5000;
        case kKeyPageDownShiftCtrl: return 5000;
        case kKeyPageUpShift: return -50;
        case kKeyPageDownShift: return 50;
        default: return 0;
    }
}

// Records a screen can show at most (each takes a line at least).
std::int64_t RecordsPerScreen() {
    const auto& L = ScrLayout;
    return std::max(1, L.bottom / std::max(1, L.lineh)) + 1;
}

// About how many blocks of the log are still to be counted, at least 1: for a progress display.
std::int64_t Uncounted() {
    if (R().blanz <= 0 || !InRing(R().blakt)) return 1;
    return std::max<std::int64_t>(RingPos(R().blakt) + 1 - V().counts.Counted(), 1);
}

void EndAction(std::int64_t& step) {
    LogViewSetBlk(R().blakt, true);
    LogVar.vblneu = R().blakt;
    step = -1;
    if (core::ParAlg.fltAnz.ein != 0) return;
    // Fill the screen backwards from the newest record.
    auto& ta = interpret::TeleAusgabe;
    const auto& L = ScrLayout;
    long long h = static_cast<long long>(kEndFillLines) * L.lineh + kEndFillExtra;
    for (int guard = 0; guard < kMaxRecordsPerScreen; ++guard) {
        core::T_Telegramm te;
        if (!Record(V().cur, te) || te.lga == 0) break;
        ScrTelPrep(ta, te);
        ScrTelText(ta);
        h += static_cast<long long>(ta.anztxt) * L.lineh + L.gap;
        if (h > L.bottom) {
            step = 1;
            break;
        }
        if (!LogViewPrevPass()) {
            step = 0;
            break;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- handle

void LogViewOpen() {
    if (AllgVar.LogAusg) return;
    AllgVar.LogAusg = true;
    Viewer& v = V();
    v.reported = LogStatus{};
    // What was met through an earlier handle belongs to the file that one read.
    v.met = LogStatus{};
    const LogStatus opened = v.reader.Open();
    // A log the recorder holds no file of (it could not be opened or made) cannot be read either:
    // the store has told why, and the view does not tell it again.
    if (LogVar.file) v.met |= opened;
}

void LogViewOpenEnd() {
    LogViewOpen();
    if (!V().reader.IsOpen()) return;
    LogViewSetBlk(R().blakt, true);
    LogVar.vblneu = R().blakt;
}

void LogViewClose() {
    AllgVar.LogAusg = false;
    V().reader.Close();
}

void LogViewInstallHooks() {
    Hooks().viewClose = LogViewClose;
    Hooks().viewOpenEnd = LogViewOpenEnd;
}

// ---------------------------------------------------------------- cursor

void LogViewSetBlk(std::int32_t n, bool atEnd) {
    LogVar.vanz = LogRecordCount(R());
    if (!InRing(n)) {
        SetCur(RecordPos{});
        return;
    }
    const int c = Blk(n)->Count();
    if (c > 0) SetCur({n, atEnd ? c - 1 : 0});
    else SetCur(atEnd ? Last() : First());
}

bool LogViewPrev() {
    Validate();
    if (!V().cur.Valid()) return false;
    const RecordPos p = RawBack(V().cur, 1);
    if (!p.Valid()) return false;
    SetCur(p);
    return true;
}

bool LogViewNext() {
    Validate();
    if (!V().cur.Valid()) return false;
    const RecordPos p = RawFwd(V().cur, 1);
    if (!p.Valid()) return false;
    SetCur(p);
    return true;
}

bool LogViewPass() {
    V().counts.Check();
    Validate();
    return Pass(V().cur);
}

bool LogViewNextPass() {
    V().counts.Check();
    Validate();
    if (!V().cur.Valid()) return false;
    const RecordPos p = PassFwd(V().cur, 1);
    SetCur(p.Valid() ? p : Last());
    return p.Valid();
}

bool LogViewPrevPass() {
    V().counts.Check();
    Validate();
    if (!V().cur.Valid()) return false;
    const RecordPos p = PassBack(V().cur, 1);
    SetCur(p.Valid() ? p : BackFallback());
    return p.Valid();
}

bool LogViewStep(std::int64_t n) {
    Viewer& v = V();
    v.counts.Check();
    Validate();
    if (!v.cur.Valid() || n == 0) return false;
    const RecordPos before = v.cur;
    n = std::clamp(n, -kMaxStep, kMaxStep);
    RecordPos p;
    if (n >= kRawStep) {
        p = RawFwd(v.cur, n);
        if (!p.Valid()) p = Last();
    } else if (n <= -kRawStep) {
        p = RawBack(v.cur, -n);
        if (!p.Valid()) p = First();
    } else if (n > 0) {
        p = PassFwd(v.cur, n);
        if (!p.Valid()) p = Last();
    } else {
        p = PassBack(v.cur, -n);
        if (!p.Valid()) p = BackFallback();
    }
    SetCur(p);
    return v.cur != before;
}

std::int64_t LogViewCountPass(std::int64_t maxBlocks) {
    Viewer& v = V();
    if (!AllgVar.LogAusg || !v.reader.IsOpen() || R().blanz <= 0 || !InRing(R().blalt)) return 0;
    v.counts.Check();
    std::int64_t remaining = 0;
    std::int32_t n = R().blalt;
    for (std::int32_t steps = 0; steps < R().blanz; ++steps) {
        if (v.counts.Known(n) < 0) {
            if (maxBlocks > 0) {
                v.counts.Count(v.reader, n, v.met);
                --maxBlocks;
            } else {
                ++remaining;
            }
        }
        if (n == R().blakt) break;
        n = LogBlkNext(R(), n);
    }
    return remaining;
}

RecordPos LogViewCursor() {
    Validate();
    return V().cur;
}

void LogViewSetCursor(const RecordPos& pos) {
    SetCur(pos);
    Validate();
    SetCur(V().cur);
}

bool LogViewRecord(core::T_Telegramm& te) {
    Validate();
    return Record(V().cur, te);
}

// ---------------------------------------------------------------- drawing

void LogViewDateLine(interpret::T_TeleAusgabe& ctx) {
    interpret::ScrColorPair(Setup.telFarb.fi[kHeadingPair]);
    const auto count = static_cast<std::uint32_t>(std::clamp<std::int64_t>(LogVar.vanz, 0, UINT32_MAX));
    ScrBigLine(LongDate(ctx.te.dt) + core::TxtHolen(kTxtTelegram) + core::CardStrTsd(static_cast<std::uint32_t>(ctx.te.nr), 0) +
               core::TxtHolen(kTxtOf) + core::CardStrTsd(count, 0));
    ScrLayout.y += kDateLineSpace;
    interpret::ScrColorPair(ctx.tcl);
}

int LogViewPaint(int key, int pos) { return LogViewPaint(key, pos, -1); }

bool LogViewPaintIncomplete() { return V().incomplete; }

bool LogViewPrepareLeftBefore() { return V().beforeLeft; }

std::int64_t LogViewPrepare(int key, int pos, std::int64_t maxBlocks) {
    V().beforeLeft = false;
    if (ScrOnlineShown() || !AllgVar.LogAusg) return 0;
    Viewer& v = V();
    v.counts.Check();
    Validate();
    const Budget budget(std::max<std::int64_t>(maxBlocks, 0));
    if (key == kKeyRepaint && pos < 0 && v.incomplete && v.cur.Valid() && v.cur == v.fillTop && LogVar.st.uebanz == 0) {
        // A screen being completed: the record before its top, and its next record.
        if (v.beforeMissing) PassBack(v.fillTop, 1);
        if (!v.starved && v.fillFrom.Valid()) PassFwd(v.fillFrom, 1);
        return v.starved ? Uncounted() : 0;
    }
    if (!v.cur.Valid() || LogVar.st.uebanz != 0) key = kKeyEnd;
    if (key == kKeyRepaint && pos == 0) key = kKeyHome;
    else if (key == kKeyRepaint && pos == kPosMax) key = kKeyEnd;
    const std::int64_t vanz = Setup.startOnline != 0 ? LogRecordCount(R()) : LogVar.vanz;

    // Where the key takes the cursor, by the searches its paint makes.
    RecordPos at = v.cur;
    std::int64_t step = KeyStep(key);
    if (key == kKeyEnd) {
        at = Last();
        step = 0;
        if (core::ParAlg.fltAnz.ein == 0) {
            // The screen filled backwards from the newest record.
            if (at.Valid() && !PassBack(at, RecordsPerScreen()).Valid() && !v.starved) BackFallback();
        } else {
            step = -1;
        }
    } else if (key == kKeyHome) {
        at = First();
    } else if (key >= 1 && key <= 7) {
        if (at.Valid() && !Pass(at)) step = -1;
    } else if (key == kKeyRepaint && pos > 0 && pos < kPosMax && at.Valid()) {
        step = vanz * pos / kPosMax - Rel(at);
    }
    if (at.Valid() && step != 0) {
        step = std::clamp(step, -kMaxStep, kMaxStep);
        RecordPos q;
        if (step >= kRawStep) q = RawFwd(at, step);
        else if (step <= -kRawStep) q = RawBack(at, -step);
        else if (step > 0) q = PassFwd(at, step);
        else q = PassBack(at, -step);
        if (v.starved) return Uncounted();
        if (q.Valid()) at = q;
        else if (step > 0) at = Last();
        else if (step > -kRawStep) at = BackFallback();
        else at = First();
    }
    // What the drawing needs before its first record: the record at the top.
    if (at.Valid() && !Pass(at)) {
        const RecordPos q = PassFwd(at, 1);
        if (q.Valid()) at = q;
    }
    if (v.starved) return Uncounted();
    // The one before it may lie anywhere back to the oldest block: it is looked for with what is
    // left of this budget, and the paint goes on looking within its own.
    if (at.Valid()) PassBack(at, 1);
    v.beforeLeft = v.starved;
    return 0;
}

int LogViewPaint(int key, int pos, std::int64_t fillBlocks) {
    V().incomplete = false;
    V().fillFrom = RecordPos{};
    V().beforeMissing = false;
    if (ScrOnlineShown()) {
        ScrRing.redraw = true;
        return ClampPos(pos);
    }
    if (!AllgVar.LogAusg) return ClampPos(pos);
    Viewer& v = V();
    v.counts.Check();
    auto& ta = interpret::TeleAusgabe;

    ta.dtalt = 0;
    ScrClear();
    Validate();
    if (!v.cur.Valid() || LogVar.st.uebanz != 0) {
        // Not yet positioned, or recording overwrote the block shown: the end of the log.
        LogVar.st.uebanz = 0;
        key = kKeyEnd;
    }
    if (Setup.startOnline != 0) LogVar.vanz = LogRecordCount(R());
    if (key == kKeyRepaint && pos == 0) key = kKeyHome;
    else if (key == kKeyRepaint && pos == kPosMax) key = kKeyEnd;
    core::CursorWarten();
    const RecordPos before = v.cur;

    std::int64_t step = KeyStep(key);
    switch (key) {
        case kKeyEnd: EndAction(step); break;
        case kKeyHome:
            LogViewSetBlk(R().blalt, false);
            if (!LogViewPass()) LogViewNextPass();
            break;
        default:
            if (key >= 1 && key <= 7 && !LogViewPass()) LogViewStep(-1);
            break;
    }

    // A telegram that filled the last screen alone is paged by its information objects first.
    if (ta.tjs == 1 && (step == 1 || step == -1) && v.cur.Valid()) {
        core::T_Telegramm te;
        const int n = ObjLinesPerScreen(Record(v.cur, te) ? te.stat : ta.te.stat);
        if (step == 1 && ta.objnr < ta.objanz && ta.obja < ta.objanz) {
            // Objects not yet shown remain: the next page starts at least one object further on,
            // and never beyond the last object.
            int next = std::min(ta.obja + n - 1, std::max(0, ta.objanz - n));
            if (next <= ta.obja) next = ta.obja + 1;
            ta.obja = next;
            step = 0;
        } else if (step == -1 && ta.obja > 0) {
            ta.obja = std::max(0, ta.obja - (n - 1));
            step = 0;
        }
    }
    if (key == kKeyRepaint && pos > 0 && pos < kPosMax && v.cur.Valid()) step = LogVar.vanz * pos / kPosMax - Rel(v.cur);
    LogViewStep(step);
    // Any move to another record, Home and End too, starts it at its first object.
    if (v.cur != before) ta.obja = 0;

    // Draw one screen from the cursor.
    ta.tjs = 0;
    RecordPos p = v.cur;
    if (!p.Valid() || !Pass(p)) {
        const RecordPos q = p.Valid() ? PassFwd(p, 1) : RecordPos{};
        if (!q.Valid()) {
            if (p.Valid()) SetCur(Last());
            ScrLine(core::TxtHolen(kTxtEndOfLog));
            core::CursorNormal();
            ReportNew();
            return LogVar.vanz > 1 ? kPosMax : 0;
        }
        p = q;
    }
    const RecordPos top = p;
    core::TDateTime lastDate = 0;
    // The record before the first and the records after it are looked for within the budget of
    // the paint.
    std::optional<Budget> fill;
    for (int shown = 0; shown < kMaxRecordsPerScreen; ++shown) {
        core::T_Telegramm te;
        if (shown == 0) {
            // The time difference of the top record is taken to the passing record before it,
            // looked for within the budget of the paint (the counting ahead looked for it with
            // what its own left): one not found in time leaves the top record measured against
            // itself until the screen is completed.
            fill.emplace(fillBlocks);
            const RecordPos q = PassBack(p, 1);
            v.beforeMissing = v.starved;
            v.starved = false;
            if (!Record(q.Valid() ? q : p, te)) break;
            ta.dtalt = te.dt;
            ta.ekalt = te.ek;
        }
        if (!Record(p, te)) break;
        ScrTelPrep(ta, te);
        if (shown == 0) LogViewDateLine(ta);
        else if (!SameDay(te.dt, lastDate)) ScrLine(ShortDate(te.dt));
        lastDate = te.dt;
        int lines = 0;
        while (!ScrLayout.full) {
            const std::string s = interpret::TeleAusgabeZeile(ta);
            if (s.empty()) break;
            ScrLines(s);
            ++lines;
        }
        if (lines > 0 && !ScrLayout.full) ScrGap();
        if (ScrLayout.full) break;
        const RecordPos q = PassFwd(p, 1);
        if (!q.Valid()) {
            if (v.starved) {
                v.incomplete = true;
                v.fillTop = top;
                v.fillFrom = p;
            } else {
                ScrLine(core::TxtHolen(kTxtEndOfLog));
            }
            break;
        }
        p = q;
    }
    if (v.beforeMissing) {
        v.incomplete = true;
        v.fillTop = top;
    }
    SetCur(top);
    core::CursorNormal();
    ReportNew();
    if (LogVar.vanz > 1) return ClampPos(kPosMax * Rel(top) / (LogVar.vanz - 1));
    return ClampPos(pos);
}

}  // namespace z102::log
