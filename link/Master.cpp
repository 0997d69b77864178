// The polling master: serves the stations in turn, brings their links up, sends due items, polls,
// repeats unanswered requests and reports link failure and link established.
#include "link/Master.h"

#include <algorithm>
#include <cmath>

#include "core/Channel.h"
#include "core/TimeBase.h"
#include "link/EngineHooks.h"
#include "link/FrameCheck.h"
#include "link/Frames.h"
#include "link/Ft12.h"
#include "link/LogRecords.h"
#include "link/ReceivedFrame.h"
#include "link/Scheduling.h"
#include "link/Transmit.h"

namespace z102::link {

namespace {

using core::AllgVar;
using core::T_ComVar;

constexpr std::uint32_t kFallbackMsPerTick = 60;

// The current station index, kept inside the channel's stations.
int CurrentStation(T_ComVar& ch) {
    if (ch.se.usi < 0 || ch.se.usi >= StationCount(ch)) ch.se.usi = 0;
    return ch.se.usi;
}

std::uint16_t StationMask(T_ComVar& ch) { return BitMaskTab[static_cast<std::size_t>(CurrentStation(ch))]; }

// Sends the frame built into se.te; enters state 2 first when it awaits a reply by the rule the
// transmit side arms se.wquit with, not by octet 4 of whatever was built. So a raw frame or a
// send/no-reply item never starts a time-out that would repeat an older frame or report a false
// link failure.
void SendBuilt(T_ComVar& ch, Lks withoutReply) {
    SetLinkState(ch, ReplyExpected(ch) ? Lks::AwaitReply : withoutReply);
    SendStep(ch);
}

void Pause(T_ComVar& ch) {
    ch.se.u3 = AllgVar.Tick + core::SekTicks(static_cast<float>(ch.bp.zztl));
}

// A reply has come in: take it from se.empfq.
bool ReplyIn(T_ComVar& ch, std::uint8_t& r) {
    if (ch.se.empfq == kEmpfqNone) return false;
    r = ch.se.empfq;
    ch.se.empfq = kEmpfqNone;
    return true;
}

// No reply within the reply time-out in states 2 and 3: repeat while repetitions are left, else
// report the failure once and go on to the next station.
void ReplyTimeOut(T_ComVar& ch) {
    auto& se = ch.se;
    // The exchange is over: what came in meanwhile and is still open (a cut answer) is finished
    // first, so that it is logged before the repetition or the failure, as its time says.
    if (ch.em.bnr > 0) EmTelFertig(ch);
    se.wquit = false;
    if (se.whzl < ch.bp.wh) {
        ++se.whzl;
        TelWiederholen(ch);
    } else {
        LinkStatusMeld(ch, kEventLinkFailure, static_cast<std::uint16_t>(se.la));
        NaechsteStation(ch);
    }
}

// The reply deadline has passed and no reply is in, also after taking in what the port has read
// by now: a reply that came before the deadline is the reply, however late the window gets to it.
// The tick count decides, but never before the reply time-out has run since the request left the
// line: the count reads u2 already after the work of tick u2 - 1, where any unit received (noise,
// a bad frame, another station's frame) runs the link cycle; a tick that ran late when it wrote
// the request, and a tick length still taken as 60 ms while the ticks are 55, leave fewer ms to
// the count than the time-out has. Such a time-out is decided at the first tick after it has run.
bool ReplyOverdue(T_ComVar& ch) {
    if (!DeadlinePassed(ch.se.u2) || core::MsTick() < ch.se.u2ms) return false;
    TakeInReadBytes(core::MsTick());
    return ch.se.empfq == kEmpfqNone;
}

void AwaitReplyStep(T_ComVar& ch) {
    auto& se = ch.se;
    std::uint8_t r = 0;
    if (ReplyIn(ch, r)) {
        se.whzl = 0;
        se.abf1[static_cast<std::size_t>(CurrentStation(ch))] = (r & kBitAcd) != 0;
        if ((r & kFunctionMask) == kFcNack || (r & kBitDfc) != 0) {
            Pause(ch);
            SetLinkState(ch, Lks::Pause);
            return;
        }
        NaechsteStation(ch);
        se.la = ch.bp.la.a[static_cast<std::size_t>(CurrentStation(ch))];
        StationRuhe(ch);
    } else if (ReplyOverdue(ch)) {
        ReplyTimeOut(ch);
    }
}

void StatusRequestedStep(T_ComVar& ch) {
    auto& se = ch.se;
    std::uint8_t r = 0;
    if (ReplyIn(ch, r)) {
        se.whzl = 0;
        if ((r & kFunctionMask) == kFcLinkStatus) {
            se.abf1[static_cast<std::size_t>(CurrentStation(ch))] = (r & kBitAcd) != 0;
            SetLinkState(ch, Lks::ResetSent);
            KurzTelBilden(ch, kFixedResetRemoteLink);
        }
    } else if (ReplyOverdue(ch)) {
        ReplyTimeOut(ch);
    }
}

void ResetSentStep(T_ComVar& ch) {
    auto& se = ch.se;
    std::uint8_t r = 0;
    if (ReplyIn(ch, r)) {
        if ((r & kFunctionMask) == kFcAck) {
            se.abf1[static_cast<std::size_t>(CurrentStation(ch))] = (r & kBitAcd) != 0;
            LinkStatusMeld(ch, kEventLinkUp, static_cast<std::uint16_t>(se.la));
            se.usfcb = static_cast<std::uint16_t>(se.usfcb & ~StationMask(ch));
            se.whzl = 0;
        }
        SetLinkState(ch, Lks::Idle);
    } else if (ReplyOverdue(ch)) {
        // The link stays not established: the next idle step asks for its status again.
        se.wquit = false;
        SetLinkState(ch, Lks::Idle);
    }
}

void PauseStep(T_ComVar& ch) {
    auto& se = ch.se;
    if (se.lt[kLtSendInPause] && NaechstesBilden(ch)) {
        Pause(ch);
        SendBuilt(ch, Lks::Pause);
    } else if (DeadlinePassed(se.u3)) {
        se.ustele = 0;
        SetLinkState(ch, Lks::AwaitReply);
        KurzTelBilden(ch, kFixedRequestLinkStatus);
    }
}

}  // namespace

void SetLinkState(T_ComVar& ch, Lks s) {
    if (core::SetLks(ch, s)) ShowLinkState(ch);
}

void MehrpunktAblauf(T_ComVar& ch) {
    auto& se = ch.se;
    se.la = ch.bp.la.a[static_cast<std::size_t>(CurrentStation(ch))];
    const Lks s = se.lks;
    // The operator's "send at once" waits while a reply is awaited or not yet taken in: sent in the
    // middle of an exchange, the reply would meet the wrong request.
    if (CanSendAtOnce(ch) && (s == Lks::Idle || s == Lks::Pause) && NaechstesBilden(ch)) {
        se.sofse = false;
        SendBuilt(ch, s);
        return;
    }
    switch (s) {
        case Lks::Idle:
            StationRuhe(ch);
            break;
        case Lks::AwaitReply:
            AwaitReplyStep(ch);
            break;
        case Lks::StatusRequested:
            StatusRequestedStep(ch);
            break;
        case Lks::ResetSent:
            ResetSentStep(ch);
            break;
        case Lks::Pause:
            PauseStep(ch);
            break;
        case Lks::None:
            // A master is never in state 0 after ComLks; take up the stations.
            SetLinkState(ch, Lks::Idle);
            break;
        case Lks::ModemWaiting:
        case Lks::ModemConnected:
        case Lks::ModemHangUp:
        case Lks::ModemDtrToggled:
            break;  // the modem states run in ModemAblauf
    }
}

void StationRuhe(T_ComVar& ch) {
    auto& se = ch.se;
    se.ustele = 0;
    if ((se.uslstat & StationMask(ch)) != 0) {
        se.whzl = ch.bp.wh;  // a status request is not repeated
        SetLinkState(ch, Lks::StatusRequested);
        KurzTelBilden(ch, kFixedRequestLinkStatus);
        return;
    }
    if (NaechstesBilden(ch)) {
        SendBuilt(ch, Lks::Idle);
        return;
    }
    if (DeadlinePassed(se.polltick)) {
        const std::uint32_t ms = AllgVar.msjetick != 0 ? AllgVar.msjetick : kFallbackMsPerTick;
        se.polltick = AllgVar.Tick + static_cast<std::uint32_t>(std::nearbyint(static_cast<double>(ch.bp.zztpoll) / ms));
        // Marked a class poll before it goes out, so that its reply is judged as one.
        se.ustele = kUsteleClassPoll;
        SetLinkState(ch, Lks::AwaitReply);
        KurzTelBilden(ch, kFixedRequestClassData);
    }
}

void NaechsteStation(T_ComVar& ch) {
    auto& se = ch.se;
    SetLinkState(ch, Lks::Idle);
    se.whzl = 0;
    if (LinkAdrOctets() != 0) {
        se.usi = CurrentStation(ch) + 1;
        if (se.usi >= StationCount(ch)) se.usi = 0;
    }
}

void TelWiederholen(T_ComVar& ch) {
    ch.se.te = ch.se.tew;
    ch.se.te.stat = kStatFcbNotToggled;
    SendStep(ch);
}

void LinkStatusMeld(T_ComVar& ch, int code, std::uint16_t la) {
    auto& se = ch.se;
    const std::uint16_t m = StationMask(ch);
    if (code == kEventLinkFailure) {
        if ((se.uslstat & m) != 0) return;
        se.uslstat = static_cast<std::uint16_t>(se.uslstat | m);
    } else {
        if ((se.uslstat & m) == 0) return;
        se.uslstat = static_cast<std::uint16_t>(se.uslstat & ~m);
    }
    LogEreignis(ch, code, la);
    ShowLinkState(ch);
    if (code == kEventLinkUp) {
        ch.em.te.la = la;
        AuslEreignis(ch, kTrigLinkUp);
    }
}

namespace {

// The modem's commands go to the port through the transmit side's writer (EngineHooks.h): installed
// before main runs, so that it holds in every program and test that has the link procedures.
[[maybe_unused]] const bool kPortWriterInstalled = (SetPortWriter(&PortWrite), true);

}  // namespace

}  // namespace z102::link
