#include "log/LogView.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "core/Dialogs.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Up1.h"
#include "interpret/Colours.h"
#include "interpret/Filter.h"
#include "interpret/TeleAusgabe.h"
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
constexpr std::uint8_t kStatGood = 40;
constexpr int kPosMax = 1000;
// Paging by objects must move on by at least one object per step, however small the window.
constexpr int kMinObjPage = 2;
// A screen never takes more records than this, even when records give no lines.
constexpr int kMaxRecordsPerScreen = 10000;
// Steps beyond this are as good as "to the end" (and keep the negation of a step defined).
constexpr std::int64_t kMaxStep = std::int64_t{1} << 62;

struct Viewer {
    LogReader reader{LogVar};
    PassCounts& counts = DisplayPassCounts();
    RecordPos cur;
    std::uint32_t generation = 0;   // LogVar.generation when the cursor was set
    LogStatus met;                  // problems met since the last report
    LogStatus reported;             // problems reported since the handle was opened
};

Viewer& V() {
    static Viewer v;
    return v;
}

const T_LogSt& R() { return LogVar.st; }

std::shared_ptr<const LogBlock> Blk(std::int32_t n) { return V().reader.Block(n, V().met); }

bool InRing(std::int32_t n) { return n >= 0 && n < R().blanz; }

// Position of block n counted from the oldest block; beyond the newest block for blocks outside.
std::int64_t RingPos(std::int32_t n) {
    const std::int64_t blanz = R().blanz;
    return ((static_cast<std::int64_t>(n) - R().blalt) % blanz + blanz) % blanz;
}
bool InRange(std::int32_t n) { return InRing(n) && RingPos(n) <= RingPos(R().blakt); }

// Records of block n, from the index where it knows them (no read).
int RecCount(std::int32_t n) {
    if (n == R().blakt) return Blk(n)->Count();
    const auto i = static_cast<std::size_t>(n);
    if (i >= LogVar.index.size()) return 0;
    const BlockInfo& e = LogVar.index[i];
    switch (e.state) {
        case BlockState::Valid:
            return e.anz;
        case BlockState::Empty:
        case BlockState::Unwritten:
            return 0;
        case BlockState::Invalid:
            return Blk(n)->Count();
    }
    return Blk(n)->Count();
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

// k records after p.
RecordPos RawFwd(RecordPos p, std::int64_t k) {
    const std::int64_t rest = Blk(p.block)->Count() - 1 - p.rec;
    if (k <= rest) return {p.block, p.rec + static_cast<std::int32_t>(k)};
    k -= rest;
    std::int32_t n = p.block;
    for (std::int32_t steps = 0; steps < R().blanz && n != R().blakt; ++steps) {
        n = LogBlkNext(R(), n);
        const int c = RecCount(n);
        if (c == 0) continue;
        if (k <= c) {
            const int real = Blk(n)->Count();  // the block read may hold less than its header said
            if (k <= real) return {n, static_cast<std::int32_t>(k - 1)};
            k -= real;
            continue;
        }
        k -= c;
    }
    return {};
}

// k records before p.
RecordPos RawBack(RecordPos p, std::int64_t k) {
    if (k <= p.rec) return {p.block, p.rec - static_cast<std::int32_t>(k)};
    k -= p.rec;
    std::int32_t n = p.block;
    for (std::int32_t steps = 0; steps < R().blanz && n != R().blalt; ++steps) {
        n = LogBlkPrev(R(), n);
        const int c = RecCount(n);
        if (c == 0) continue;
        if (k <= c) {
            const int real = Blk(n)->Count();
            if (k <= real) return {n, static_cast<std::int32_t>(real - k)};
            k -= real;
            continue;
        }
        k -= c;
    }
    return {};
}

// The k-th passing record after p. Blocks whose pass count is known are passed over unread.
RecordPos PassFwd(RecordPos p, std::int64_t k) {
    Viewer& v = V();
    {
        const auto b = Blk(p.block);
        for (int r = p.rec + 1; r < b->Count(); ++r)
            if (LogRecPass(*b, r) && --k == 0) return {p.block, r};
    }
    std::int32_t n = p.block;
    for (std::int32_t steps = 0; steps < R().blanz && n != R().blakt; ++steps) {
        n = LogBlkNext(R(), n);
        const int c = v.counts.Count(v.reader, n, v.met);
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
    Viewer& v = V();
    {
        const auto b = Blk(p.block);
        for (int r = std::min(p.rec, b->Count()) - 1; r >= 0; --r)
            if (LogRecPass(*b, r) && --k == 0) return {p.block, r};
    }
    std::int32_t n = p.block;
    for (std::int32_t steps = 0; steps < R().blanz && n != R().blalt; ++steps) {
        n = LogBlkPrev(R(), n);
        const int c = v.counts.Count(v.reader, n, v.met);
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
    return core::KurzDatumStr(d.year, d.month, d.day);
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
    fresh.name = LogVar.name;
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
        const int head = Setup.showTime == 0 && stat >= kStatGood ? 0 : 1;
        n = ScrLayout.lines - 4 - link - head + (fmt == kFmtShort ? 2 : 0);
    }
    // The original let n fall to 1 or below in a small window, so paging stood still or went back.
    return std::max(n, kMinObjPage);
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
    v.met |= v.reader.Open();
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

int LogViewPaint(int key, int pos) {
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

    std::int64_t step = 0;
    switch (key) {
        case kKeyPageUp: step = -5; break;
        case kKeyPageDown: step = 5; break;
        case kKeyLineUp: step = -1; break;
        case kKeyLineDown: step = 1; break;
        case kKeyPageUpCtrl: step = -500; break;
        case kKeyPageDownCtrl: step = 500; break;
        case kKeyPageUpShiftCtrl: step = -5000; break;
        case kKeyPageDownShiftCtrl: step = 5000; break;
        case kKeyPageUpShift: step = -50; break;
        case kKeyPageDownShift: step = 50; break;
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
    // Any move to another record starts it at its first object (the original kept the object
    // position when Home or End moved the cursor).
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
    for (int shown = 0; shown < kMaxRecordsPerScreen; ++shown) {
        core::T_Telegramm te;
        if (shown == 0) {
            // The time difference of the top record is taken to the passing record before it.
            const RecordPos q = PassBack(p, 1);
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
            ScrLine(core::TxtHolen(kTxtEndOfLog));
            break;
        }
        p = q;
    }
    SetCur(top);
    core::CursorNormal();
    ReportNew();
    if (LogVar.vanz > 1) return ClampPos(kPosMax * Rel(top) / (LogVar.vanz - 1));
    return ClampPos(pos);
}

}  // namespace z102::log
