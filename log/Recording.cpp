// Recording: frames, modem lines and channel events stored through LogTelAdd.
#include "log/Recording.h"

#include "core/Protocol.h"
#include "core/TimeBase.h"
#include "interpret/Filter.h"
#include "log/ScrRing.h"

namespace z102::log {

namespace {

using core::AllgVar;
using core::ParAlg;

// Result codes from kStatGood up are no errors, nor is a data-flow-control indication; an RTS
// state record is no telegram.
using core::kStatDfc;
using core::kStatGood;
using core::kStatRts;

// nr + k with the wrap of the log's 32-bit record numbers.
std::int32_t NrPlus(std::int32_t nr, std::uint32_t k) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(nr) + k);
}

// Asks the main window to show counter i (2 x channel code, + 1 for errors).
void UpdCounter(int i) {
    if (Hooks().updCounter) Hooks().updCounter(i);
}

// Counts the record for the status grid: as a telegram, and as an error.
void Count(const core::T_Telegramm& te) {
    // The counters exist for channel codes 1..4 only.
    if (te.ek < 1 || te.ek > 4) return;
    if (te.ta != core::kTaText && te.stat != kStatRts) {
        ++core::TelZaehler[te.ek][0];
        UpdCounter(2 * te.ek);
    }
    if (te.stat < kStatGood && te.stat != kStatDfc) {
        ++core::TelZaehler[te.ek][1];
        UpdCounter(2 * te.ek + 1);
    }
}

}  // namespace

void LogTelAdd(core::T_Telegramm& te) {
    // Date and time as one value, so that a record made at midnight never carries the new date with
    // the old day's time; told from the monotonic clock like the times of received units, so that
    // records made one after the other never carry times that go backwards (one counter reading; the
    // wall clock is read only to renew the pairing of the two clocks).
    LogTelAdd(te, core::DateTimeNow());
}

void LogTelAdd(core::T_Telegramm& te, core::TDateTime dt) {
    T_LogVar& lv = LogVar;
    AllgVar.logsave = true;
    te.dt = dt;
    te.nr = NrPlus(lv.st.nre, 1);
    // After a damaged block, numbers go on after every number its header claims.
    if (lv.renumber && static_cast<std::int32_t>(static_cast<std::uint32_t>(lv.nrNext) - static_cast<std::uint32_t>(te.nr)) > 0)
        te.nr = lv.nrNext;
    if (ParAlg.fltLog.ein != 0 && !interpret::FltMatch(ParAlg.fltLog, te)) return;
    Count(te);
    if (lv.st.blanz >= 1 && !lv.readOnly) {
        lv.st.nre = te.nr;
        lv.st.dte = te.dt;
        LogRecStore(lv, te);
    } else {
        // A log open for viewing only (or none) takes no record; the failed write takes the
        // program offline, and the record is still shown.
        LogWriteRefused(lv);
        te.lg = LogFrameLen(te.lg);
        te.lga = LogRecSize(te.lg);
        te.lgv = 0;
    }
    if (interpret::FltPass(ParAlg.fltAnz, te)) ScrRingPut(te);
}

void LogTelAppend(T_LogVar& lv, core::T_Telegramm& te) {
    if (lv.st.blanz < 1 || lv.readOnly) {
        LogWriteRefused(lv);
        return;
    }
    lv.st.nre = NrPlus(lv.st.nre, 1);
    te.nr = lv.st.nre;
    lv.st.dte = te.dt;
    // The new log has the block count of the log it copies, so it never wraps; should it, it
    // moves its oldest block on like the program's log instead of overwriting it unnoticed.
    LogRecStore(lv, te);
}

}  // namespace z102::log
