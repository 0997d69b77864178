// The transmit sequencer: send delay, RTS switching, the frame on the line and its record, the wait
// for a reply; fixed frames sent for the role steps.
#include "link/Transmit.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/Channel.h"
#include "core/Dialogs.h"
#include "core/Protocol.h"
#include "core/TimeBase.h"
#include "link/EngineHooks.h"
#include "link/FrameCheck.h"
#include "link/Frames.h"
#include "link/Ft12.h"
#include "link/LogRecords.h"
#include "link/ReceivedFrame.h"
#include "link/RecordSink.h"
#include "link/Scheduling.h"
#include "platform/OneShotTimer.h"
#include "platform/SerialPort.h"

namespace z102::link {

using core::AllgVar;
using core::T_ComVar;

namespace {

// Waits up to this many ms are shorter than a tick: the one-shot timer ends them at the
// millisecond, and their tick deadline (kShortWaitTicks) only stands in for a lost timer.
constexpr int kShortWaitMs = 54;
constexpr std::uint32_t kShortWaitTicks = 3;

int RtsMode(const T_ComVar& ch) { return ch.bp.rts & 3; }

// Ids of timer waits: never 0, unique for the run, so an expiry can tell whether it is current.
std::uint32_t NewWaitId() {
    static std::uint32_t next = 0;
    ++next;
    if (next == 0) ++next;
    return next;
}

// The current timer wait is over (by its timer or its tick deadline): cancel the timer.
void EndTimerWait(T_ComVar& ch) {
    if (ch.se.hTime == 0) return;
    ch.se.hTime = 0;
    if (ch.pTimer != nullptr) ch.pTimer->Cancel();
}

// The frame as built is a send/no-reply request, whatever its DIR, FCB and FCV bits.
bool IsSendNoReply(const T_ComVar& ch) { return (ch.se.fktorg & kPrmAndFunction) == kCtrlUserDataNoReply; }

// ACD announces exactly the class 1 data left after this frame, unless the link test forces it:
// a secondary station's variable frame with ACD is finished again without it when none is left.
// Decided as the frame goes out, since data can fall due during the send delay.
void FinishAcd(T_ComVar& ch) {
    if (RoleOf(ch) != Role::Secondary || ch.se.lt[kLtSetAcd] || !HasAcd(ch.se.te)) return;
    Klasse1Pruefen(ch);
    if (!ch.se.class1) ClearAcd(ch.se.te);
}

// The timer loop's last ticks (count and time), for the tick in which a moment fell: a minute of
// ticks, longer than any frame takes on the line above 50 baud.
struct TickNote {
    std::uint32_t tick;
    std::uint64_t ms;
};
constexpr std::size_t kTickNotes = 1200;
std::array<TickNote, kTickNotes> gTickNotes{};
std::size_t gTickNotesUsed = 0;  // notes held, the newest at gTickNotes[gTickNotesNext - 1]
std::size_t gTickNotesNext = 0;

const TickNote& TickNoteBack(std::size_t i) {  // i = 0: the newest
    return gTickNotes[(gTickNotesNext + kTickNotes - 1 - i) % kTickNotes];
}

// The timer loop's work of a tick is running (PortTick): a transmission started there belongs to it.
bool gInTickWork = false;

// The reply deadline: SekTicks(qzt) after the tick count as it stands when the frame has left the
// line, however late its transmission time is seen to be over (the timer loop, the window's other
// work). The count moves on after each tick's work: a frame that left the line after the work of
// tick j (between two ticks, or in a later tick than it went out in) reads j + 1; one that left it
// within the work of the tick that sent it, as a transmission of at most a short wait started
// there does, reads that tick. Without notes of the timer loop it counts from the tick of the write.
std::uint32_t ReplyDeadline(const T_ComVar& ch) {
    const std::uint32_t qzt = core::SekTicks(static_cast<float>(ch.bp.qzt) * 0.001F);
    const std::optional<std::uint32_t> tick = TickOfMoment(std::min(ch.se.tleft, core::MsTick()));
    if (!tick) return ch.se.tsent + qzt;
    return *tick + (ch.se.leftintick ? 0U : 1U) + qzt;
}

void SwitchRts(T_ComVar& ch, bool on) {
    if (ch.pCp != nullptr) {
        ch.pCp->SetRts(on);
        ch.pCp->SetDtr(ch.bp.rts < 4);
    }
    if (RtsMode(ch) >= 2) LogEreignis(ch, kEventRts, on ? 1 : 0);
}

}  // namespace

void NoteTimerTick(std::uint32_t tick, std::uint64_t ms) {
    if (gTickNotesUsed > 0) {
        const TickNote& last = TickNoteBack(0);
        if (last.tick == tick) return;  // the other channel's PortTick of the same tick
        // A count set anew or a clock that went back: the notes before tell nothing any more.
        if (tick != last.tick + 1 || ms < last.ms) gTickNotesUsed = 0;
    }
    gTickNotes[gTickNotesNext] = {tick, ms};
    gTickNotesNext = (gTickNotesNext + 1) % kTickNotes;
    gTickNotesUsed = std::min(gTickNotesUsed + 1, kTickNotes);
}

void SetTickWork(bool running) { gInTickWork = running; }

std::optional<std::uint32_t> TickOfMoment(std::uint64_t ms) {
    if (gTickNotesUsed == 0) return std::nullopt;
    // Current only while the window counts on from the newest note: within its tick, or after it.
    const TickNote& newest = TickNoteBack(0);
    if ((AllgVar.Tick != newest.tick && AllgVar.Tick != newest.tick + 1) || newest.ms > core::MsTick()) return std::nullopt;
    for (std::size_t i = 0; i < gTickNotesUsed; ++i) {
        const TickNote& n = TickNoteBack(i);
        if (n.ms < ms) return n.tick;
    }
    const TickNote& oldest = TickNoteBack(gTickNotesUsed - 1);
    const std::uint64_t per = std::max<std::uint32_t>(AllgVar.msjetick, 1);
    const auto back = static_cast<std::uint32_t>((oldest.ms - ms) / per + 1);
    return oldest.tick - back;
}

int TransmissionTimeMs(int octets, int baud) {
    if (baud <= 0 || octets < 0) return 2;
    const long long num = static_cast<long long>(octets) * 11000 + 6000;
    long long q = num / baud;
    const long long r2 = (num % baud) * 2;
    if (r2 > baud || (r2 == baud && (q & 1) != 0)) ++q;
    return static_cast<int>(q) + 2;
}

void KurzTelBilden(T_ComVar& ch, int k) {
    SetFixedFrame(ch, k);
    SendStep(ch);
}

void SendStep(T_ComVar& ch) {
    if (!ch.se.open) return;
    if (ch.se.Stat == SendStat::Idle || DeadlinePassed(ch.se.u1)) SendeAblauf(ch);
}

void SendeAblauf(T_ComVar& ch) {
    auto& se = ch.se;
    auto& bp = ch.bp;
    const int m = RtsMode(ch);
    // Whatever wait brought us here is over. The transmission is part of a tick's work when this
    // pass runs in one, or when it goes on after a short wait of a transmission that was.
    EndTimerWait(ch);
    if (gInTickWork) {
        se.tickwork = true;
    } else if (se.Stat == SendStat::Idle || !se.shortwait) {
        se.tickwork = false;
    }
    for (;;) {
        if (!se.open) return;
        switch (ch.se.Stat) {
        case SendStat::Idle:
            core::SetSendStat(ch, SendStat::SendDelay);
            if (!SeWarten(ch, bp.sverz)) return;
            break;
        case SendStat::SendDelay:
            core::SetSendStat(ch, SendStat::RtsLead);
            if (m >= 2) {
                RtsVorher(ch);
                if (!SeWarten(ch, bp.tv)) return;
            }
            break;
        case SendStat::RtsLead: {
            core::SetSendStat(ch, SendStat::Transmitting);
            TelSenden(ch);
            if (!se.open) return;
            se.wait = true;
            int ms = TransmissionTimeMs(se.te.lg, bp.baud);
            if (IsSendNoReply(ch)) ms += se.pzt;
            se.leftintick = se.tickwork && ms <= kShortWaitMs;
            if (!SeWarten(ch, ms)) return;
            break;
        }
        case SendStat::Transmitting:
            core::SetSendStat(ch, SendStat::RtsHold);
            se.wait = false;
            if (se.loadu2) {
                se.loadu2 = false;
                se.u2 = ReplyDeadline(ch);
                se.u2ms = se.tleft + static_cast<std::uint64_t>(std::max(0, bp.qzt));
            }
            if (m >= 2) {
                int ms = bp.tn;
                if (IsSendNoReply(ch)) ms -= se.pzt;
                if (!SeWarten(ch, ms)) return;
            }
            break;
        case SendStat::RtsHold:
            if (m >= 2) RtsNachher(ch);
            core::SetSendStat(ch, SendStat::Idle);
            return;
        }
    }
}

bool SeWarten(T_ComVar& ch, int ms) {
    if (ms < 1) return true;
    // A started wait is never over at once: its deadline lies ahead, and the timer or the
    // deadline ends it.
    SeWarteStart(ch, ms);
    return false;
}

void SeWarteStart(T_ComVar& ch, int ms) {
    auto& se = ch.se;
    EndTimerWait(ch);
    if (ms < 1) {
        se.u1 = AllgVar.Tick;
        return;
    }
    // Every wait goes on from the one-shot timer, short ones too: the window's thread never stands
    // still in the transmit sequence, so bytes arriving on either channel meanwhile are taken in
    // (and stamped) at once. A long wait's timer runs in steps of 10 ms; its tick deadline is 10 %
    // longer than the wait.
    std::uint32_t delay = 0;
    se.shortwait = ms <= kShortWaitMs;
    if (ms > kShortWaitMs) {
        se.u1 = AllgVar.Tick + 1 + core::SekTicks(static_cast<float>(ms) * 0.0011F);
        delay = static_cast<std::uint32_t>((ms + 5) / 10 * 10);
    } else {
        se.u1 = AllgVar.Tick + kShortWaitTicks;
        delay = static_cast<std::uint32_t>(ms);
    }
    const std::uint32_t id = NewWaitId();
    se.hTime = id;
    if (ch.pTimer != nullptr) {
        T_ComVar* p = &ch;
        ch.pTimer->Start(delay, [p, id] { MmTimerProc(*p, id); });
    }
}

void MmTimerProc(T_ComVar& ch, std::uint32_t id) {
    // Differs from clearing the id in every case: a stale expiry must not touch the current wait.
    if (id == 0 || ch.se.hTime != id) return;
    ch.se.hTime = 0;
    if (!ch.se.open) return;
    ch.se.u1 = AllgVar.Tick;
    PostComStep(ch);
}

void TelSenden(T_ComVar& ch) {
    auto& se = ch.se;
    auto& te = se.te;
    // What came in before this frame is logged before it and is not taken as its reply: the units
    // whose character time-out has passed, the bytes the ports have read already however busy the
    // window was, and on the polling master its own open unit, which belongs to the exchange
    // before this request (a station answering after noise, or too late). A secondary station's
    // open unit is the next request still arriving while the answer to the one before goes out:
    // it completes with its last octets and is answered then. This answer keeps the station and
    // ACD it was built with: a request taken in here is evaluated after them.
    CloseTimedOutUnits(core::MsTick());
    const int lg = std::clamp<int>(te.lg, 0, static_cast<int>(sizeof te.b));
    te.lg = static_cast<std::int16_t>(lg);
    FinishAcd(ch);
    TakeInReadBytes(core::MsTick());
    if (!se.open) return;
    if (RoleOf(ch) == Role::PollingMaster && ch.em.bnr > 0) EmTelFertig(ch);
    te.ek = se.snr;
    te.ta = (lg > 0 && te.b[0] == kStartVariable) || te.stat == kStatRaw || te.stat == kStatText ||
                    ch.bp.fkt == kFktTextLines
                ? core::kTaVariable
                : core::kTaFixed;
    // The frame's time is the moment it goes to the port, so that no reply to it can carry an
    // earlier one, however long the steps after the write take.
    const std::uint64_t sent = core::MsTick();
    if (!PortWrite(ch, std::span<const std::uint8_t>(te.b, static_cast<std::size_t>(lg)))) return;
    se.tsent = AllgVar.Tick;
    se.tleft = sent + static_cast<std::uint64_t>(TransmissionTimeMs(lg, ch.bp.baud));
    AntwortErwarten(ch);
    core::LedEin(ch.LedT);
    TelKopfLesen(te);
    RecordSentTelegram(te, sent);
}

bool FktMitAntwort(std::uint8_t c) {
    const int f = c & kFunctionMask;
    return f <= 3 || (f >= 8 && f <= 11);
}

bool ReplyExpected(const T_ComVar& ch) {
    const auto& se = ch.se;
    if (RoleOf(ch) == Role::Secondary) return false;
    if (se.te.lg <= 1 || se.te.stat == kStatRaw) return false;
    return (se.fktorg & kBitPrm) != 0 && FktMitAntwort(se.fktorg);
}

void AntwortErwarten(T_ComVar& ch) {
    auto& se = ch.se;
    if (RoleOf(ch) == Role::Secondary) {
        se.tew = se.te;
        return;
    }
    // Single octets, raw frames and responses leave the wait as it is; a request decides it.
    if (se.te.lg <= 1 || se.te.stat == kStatRaw || (se.fktorg & kBitPrm) == 0) return;
    if (ReplyExpected(ch)) {
        se.tew = se.te;
        se.wquit = true;
        se.loadu2 = true;
        se.empfq = kEmpfqNone;
    } else {
        se.wquit = false;
    }
}

void RtsEin(T_ComVar& ch) { SwitchRts(ch, true); }
void RtsAus(T_ComVar& ch) { SwitchRts(ch, false); }

void RtsVorher(T_ComVar& ch) {
    const int m = RtsMode(ch);
    if (m == 2) RtsEin(ch);
    if (m == 3) RtsAus(ch);
}

void RtsNachher(T_ComVar& ch) {
    const int m = RtsMode(ch);
    if (m == 2) RtsAus(ch);
    if (m == 3) RtsEin(ch);
}

void RtsRuhe(T_ComVar& ch) {
    const int m = RtsMode(ch);
    if (m == 1 || m == 2) RtsAus(ch);
    else RtsEin(ch);
}

bool PortWrite(T_ComVar& ch, std::span<const std::uint8_t> bytes) {
    if (!ch.se.open) return false;
    if (ch.pCp != nullptr && ch.pCp->IsOpen() && ch.pCp->Write(bytes)) return true;
    // A refused write: the port is closed and the failure reported; the frame is not logged.
    if (ch.pCp != nullptr) ch.pCp->Close();
    StopSending(ch);
    if (Hooks().portFailed) Hooks().portFailed(ch);
    else LogEreignis(ch, core::kStatPortClosed, 0);
    return false;
}

void StopSending(T_ComVar& ch) {
    EndTimerWait(ch);
    ch.se.open = false;
    ch.se.wait = false;
    ch.se.loadu2 = false;
    core::SetSendStat(ch, SendStat::Idle);
}

}  // namespace z102::link
