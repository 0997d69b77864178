// What happens to a completed unit: check, triggers, the link procedure's evaluation, stored
// replies, the record, and closing the units whose character time-out has passed.
#include "link/ReceivedFrame.h"

#include <algorithm>
#include <cstring>

#include "core/Dialogs.h"
#include "core/TimeBase.h"
#include "core/Vocabulary.h"
#include "link/EngineHooks.h"
#include "link/FrameCheck.h"
#include "link/Ft12.h"
#include "link/LogRecords.h"
#include "link/Modem.h"
#include "link/RecordSink.h"
#include "platform/SerialPort.h"

namespace z102::link {

namespace {

using core::AllgVar;
using core::T_ComVar;
using core::T_SeTeKopf;

constexpr int kItems = 12;  // send telegrams, and as many send lists

// Triggers of the send items (ausl) that a received frame or event fires.
constexpr std::int32_t kTrigFirstAnswer = 1;
constexpr std::int32_t kTrigAnyType = 8;
// Parameters of trigger 8: any variable frame; 257 + function code.
constexpr std::uint16_t kParVariableFrame = 256;
constexpr std::uint16_t kParFunctionBase = 257;
// The request types that answer triggers 1..7 match: a range of types and the request of the
// same data for a time range. Trigger 3 (TI 103, reading the station's clock) is answered by no
// received frame.
struct AnswerTrigger {
    int first, last, timeRange;
};
constexpr AnswerTrigger kAnswerTriggers[kTrigAnyType] = {
    {0, -1, -1},       {100, 100, -1},    {101, 102, -1},    {0, -1, -1},
    {104, 107, 120},   {108, 111, 121},   {112, 115, 122},   {116, 119, 123},
};
// An item made due by a request is class 1 data: antyp = TI + 128.
constexpr int kAntypBase = 128;
// Causes of a command: activation and deactivation (compared without the test bit).
constexpr std::uint8_t kCauseActivation = 6;
constexpr std::uint8_t kCauseDeactivation = 8;

// E5h as the master's reply is taken in as an ACK, or after a class poll as no data (se.empfq).
constexpr std::uint8_t kEmpfqAck = kCtrlAck;
constexpr std::uint8_t kEmpfqNoData = kCtrlNoData;
// bp.vwe5: E5h also answers a class poll as no data.
constexpr std::int32_t kVwe5AlsoNoData = 3;

// Short bad units: result code below this and fewer octets than kSpikeLength.
constexpr std::uint8_t kSpikeStat = 11;
constexpr std::int16_t kSpikeLength = 7;
constexpr std::uint16_t kSpikeMaxInRow = 10;

// Result codes that never reach the link procedure.
bool NotForLinkProcedure(std::uint8_t s) {
    return s < kStatFcbNotToggled || s == kStatFcvWrong || s == kStatFcNotAllowed || s == kStatUnexpected ||
           s == kStatKindWrong || s == kStatWrongStation;
}

template <typename F>
void ForEachItem(F f) {
    for (int k = 0; k < kItems; ++k) f(core::SeTeTab.t[k].k);
    for (int k = 0; k < kItems; ++k) f(core::SeLiTab.l[k].k);
}

bool IsE5(const core::T_Telegramm& te) { return te.lg == 1 && te.lc == kSingleChar; }

// The channels whose unit EmTelFertig is finishing now, innermost first: their unit is on its way
// into the log (a modem text line still holds its octets meanwhile), so no early close may finish
// it a second time.
struct Finishing {
    const T_ComVar* ch;
    const Finishing* outer;
};
const Finishing* gFinishing = nullptr;

class FinishingScope {
public:
    explicit FinishingScope(const T_ComVar& ch) : me_{&ch, gFinishing} { gFinishing = &me_; }
    ~FinishingScope() { gFinishing = me_.outer; }
    FinishingScope(const FinishingScope&) = delete;
    FinishingScope& operator=(const FinishingScope&) = delete;

private:
    Finishing me_;
};

bool BeingFinished(const T_ComVar& ch) {
    for (const Finishing* f = gFinishing; f != nullptr; f = f->outer) {
        if (f->ch == &ch) return true;
    }
    return false;
}

int Station(std::int32_t i) { return std::clamp<std::int32_t>(i, 0, 14); }

bool StationEstablished(const T_ComVar& ch, int station) {
    return (ch.se.uslstat & BitMaskTab[static_cast<std::size_t>(station)]) == 0;
}

// Does a request to the station (or, for a broadcast, to any station) find its link established?
bool LinkEstablishedFor(const T_ComVar& ch) {
    if (!IstGlobLa(ch)) return StationEstablished(ch, Station(ch.se.usi));
    const int n = std::clamp<std::int32_t>(ch.bp.la.anz, 0, 15);
    for (int i = 0; i < n; ++i) {
        if (StationEstablished(ch, i)) return true;
    }
    return false;
}

void MasterReply(T_ComVar& ch, std::uint8_t s) {
    auto& se = ch.se;
    auto& te = ch.em.te;
    const std::uint8_t c = te.lc;
    if (te.lg != 1 && (c & kBitPrm) != 0) return;  // a request: the check gave it 20
    if (!se.wquit && se.te.stat != kStatRaw) {
        te.stat = kStatUnexpected;
        return;
    }
    se.wquit = false;
    if (IsE5(te)) {
        if (ch.bp.vwe5 == 0) return;
        if (se.ustele != kUsteleClassPoll) {
            se.empfq = kEmpfqAck;
        } else if (ch.bp.vwe5 == kVwe5AlsoNoData) {
            se.empfq = kEmpfqNoData;
        } else {
            te.stat = kStatE5NotAllowed;
        }
        return;
    }
    se.empfq = c;
    if ((c & kFunctionMask) == kFcRespondUserData && s == kStatGood) BefehlAuswerten(ch);
}

void SecondaryRequest(T_ComVar& ch, std::uint8_t s) {
    auto& se = ch.se;
    auto& te = ch.em.te;
    const int fc = te.lc & kFunctionMask;
    if (IsE5(te)) {
        if (s == kStatGood) te.stat = kStatUnexpected;
        return;
    }
    if (se.sendq != Sendq::None) {
        te.stat = kStatBusy;
        return;
    }
    const std::uint16_t m = BitMaskTab[static_cast<std::size_t>(Station(se.usi))];
    if (fc == kFcResetRemoteLink) {
        se.uslstat = static_cast<std::uint16_t>(se.uslstat & ~m);
        se.usfcb = static_cast<std::uint16_t>(se.usfcb & ~m);
        se.sendq = Sendq::Ack;
        se.mlke = true;
        return;
    }
    if (fc == kFcRequestLinkStatus) {
        se.sendq = Sendq::LinkStatus;
        return;
    }
    if (!LinkEstablishedFor(ch)) return;  // no answer
    switch (fc) {
        case kFcRequestClass1:
        case kFcRequestClass2:
            se.la = te.la;
            if (s == kStatFcbNotToggled && se.usi == se.usia) {
                se.sendq = Sendq::Repeat;  // the same station repeats its request
            } else {
                se.sendq = fc == kFcRequestClass1 ? Sendq::Class1 : Sendq::Class2;
            }
            break;
        case kFcUserDataConfirmed:
        case kFcUserDataNoReply:
            if (s == kStatFcbNotToggled) {
                se.sendq = Sendq::Ack;
                break;
            }
            if (s == kStatGood) BefehlAuswerten(ch);
            // Acknowledged also when the ASDU was faulty.
            if (fc == kFcUserDataConfirmed) se.sendq = Sendq::Ack;
            break;
        case kFcRequestAccessDemand:
            if (s == kStatGood) {
                se.sendq = Sendq::AccessDemand;
                se.la = te.la;
            }
            break;
        default:
            se.sendq = Sendq::NotImplemented;
            break;
    }
}

}  // namespace

T_Antwort GetStoredReply(const T_ComVar& ch, int i) {
    T_Antwort a{};
    if (i < 0 || i >= static_cast<int>(ch.se.c.size())) return a;
    std::memcpy(&a, ch.se.c[static_cast<std::size_t>(i)].data(), sizeof a);
    return a;
}

void SetStoredReply(T_ComVar& ch, int i, const T_Antwort& a) {
    if (i < 0 || i >= static_cast<int>(ch.se.c.size())) return;
    std::memcpy(ch.se.c[static_cast<std::size_t>(i)].data(), &a, sizeof a);
}

bool SpikeFilter(T_ComVar& ch) {
    auto& em = ch.em;
    const auto& te = em.te;
    if (te.stat < kSpikeStat && te.lg < kSpikeLength && ch.bp.spik == 1 && em.anzspik < kSpikeMaxInRow) {
        ++em.anzspik;
        return true;
    }
    if (te.stat >= kSpikeStat) em.anzspik = 0;
    return false;
}

void AuslPruefen(T_ComVar& ch, T_SeTeKopf& k) {
    const auto& te = ch.em.te;
    if (k.zustand != core::kZustIdle || k.ausl < kTrigFirstAnswer || k.ausl > kTrigAnyType || k.kanal != ch.se.snr) return;
    if (LinkAdrOctets() != 0 && te.la != AllgVar.globla && te.la != k.la) return;
    if (te.ca != k.ca && te.ca != AllgVar.globca && k.ca != AllgVar.globca) return;
    const int ti = te.typ;
    bool match = false;
    if (k.ausl == kTrigAnyType) {
        // A request with a parameter block only as a command (activation or deactivation).
        const bool params = ti < static_cast<int>(core::TypInfoTab.size()) &&
                            (core::TypInfoTab[static_cast<std::size_t>(ti)] & core::kTypRequestParams) != 0;
        const std::uint8_t cause = te.urs & core::kCauseWithoutTest;
        match = ti == k.auslpar && (!params || cause == kCauseActivation || cause == kCauseDeactivation);
    } else {
        const AnswerTrigger& t = kAnswerTriggers[static_cast<std::size_t>(k.ausl)];
        match = (ti >= t.first && ti <= t.last) || ti == t.timeRange;
    }
    if (!match) return;
    k.zustand = core::kZustDue;
    k.antyp = static_cast<std::uint8_t>(ti + kAntypBase);
}

void AntwortZuordnen(T_ComVar& ch) {
    ForEachItem([&](T_SeTeKopf& k) { AuslPruefen(ch, k); });
}

void AuslTelPruefen(T_ComVar& ch, T_SeTeKopf& k) {
    const auto& te = ch.em.te;
    if (k.ausl != kTrigAnyType || k.kanal != ch.se.snr) return;
    // Only a unit whose control field was read has a function code: a stale or zero control field
    // would let noise and line errors fire the reset trigger 257.
    const bool controlField = te.stat != kStatLineError && (te.ta == core::kTaFixed || te.ta == core::kTaVariable);
    if ((k.auslpar == kParVariableFrame && te.ta == core::kTaVariable) ||
        (controlField && k.auslpar == kParFunctionBase + (te.lc & kFunctionMask))) {
        k.zustand = core::kZustDue;
    }
}

void AuslJedesTel(T_ComVar& ch) {
    ForEachItem([&](T_SeTeKopf& k) { AuslTelPruefen(ch, k); });
}

void AuslEreignisTel(T_ComVar& ch, T_SeTeKopf& k, int code) {
    if (k.kanal != ch.se.snr || k.ausl != code) return;
    if (RoleOf(ch) != Role::None && LinkAdrOctets() != 0 && ch.em.te.la != k.la) return;
    k.zustand = core::kZustDue;
}

void AuslEreignis(T_ComVar& ch, int code) {
    ForEachItem([&](T_SeTeKopf& k) { AuslEreignisTel(ch, k, code); });
}

bool IstBefehl(const T_ComVar& ch) {
    const auto& te = ch.em.te;
    if (ch.bp.bcon != 1) return false;
    if (te.typ >= core::TypInfoTab.size() || (core::TypInfoTab[te.typ] & core::kTypRequestParams) == 0) return false;
    const std::uint8_t cause = te.urs & core::kCauseWithoutTest;
    return cause == kCauseActivation || cause == kCauseDeactivation;
}

void AntwortSpeichern(T_ComVar& ch, int station) {
    const auto& te = ch.em.te;
    T_Antwort a{};
    a.stat = te.stat;
    const int lg = std::clamp<int>(te.lg, 0, kStoredReplyMax);
    a.lg = static_cast<std::uint16_t>(lg);
    std::memcpy(a.b, te.b, static_cast<std::size_t>(lg));
    if (te.lg > kStoredReplyMax && a.b[0] == kStartVariable) {
        // A command cut to the room of a reply is kept as a whole frame: L, L', checksum and end
        // character describe what is stored, so the reply sent from it is a valid frame.
        const auto l = static_cast<std::uint8_t>(kStoredReplyMax - kVariableOverhead);
        a.b[1] = l;
        a.b[2] = l;
        a.b[kStoredReplyMax - 2] = core::Ft12Summe(a.b, kStoredReplyMax);
        a.b[kStoredReplyMax - 1] = kEndChar;
    }
    SetStoredReply(ch, station, a);
}

void BefehlAuswerten(T_ComVar& ch) {
    if (ch.se.lt[kLtNoUserData]) return;
    AntwortZuordnen(ch);
    if (!IstBefehl(ch)) return;
    if (IstGlobLa(ch)) {
        const int n = std::clamp<std::int32_t>(ch.bp.la.anz, 0, 15);
        for (int i = 0; i < n; ++i) AntwortSpeichern(ch, i);
    } else {
        AntwortSpeichern(ch, Station(ch.se.usi));
    }
}

void AntwortAuswerten(T_ComVar& ch) {
    auto& te = ch.em.te;
    const std::uint8_t s = te.stat;
    if (ch.se.Stat == SendStat::SendDelay || ch.se.Stat == SendStat::RtsLead) {
        te.stat = kStatBusy;
        return;
    }
    switch (RoleOf(ch)) {
        case Role::None:
            break;
        case Role::PollingMaster:
            MasterReply(ch, s);
            break;
        case Role::Secondary:
            SecondaryRequest(ch, s);
            break;
    }
}

void EmTelFertig(T_ComVar& ch) {
    auto& em = ch.em;
    auto& se = ch.se;
    auto& te = em.te;
    const FinishingScope finishing(ch);
    // What the other channel's port read before this unit's last octet is taken in first, and a
    // unit of the other channel that timed out before it goes first.
    TakeInUpTo(em.tlast);
    te.lg = static_cast<std::int16_t>(std::min<std::uint16_t>(em.bnr, kUnitCapacity));
    te.ek = em.enr;
    if (EmModemModus(ch)) {
        ModemText(ch);
        return;
    }

    // A secondary station keeps the station and FCB memory of the request it still answers.
    const std::int32_t usi = se.usi;
    const std::int32_t usia = se.usia;
    const std::uint16_t usfcb = se.usfcb;

    if (em.fehl != 0) {
        // No header is read from a unit with a line error, and none of the previous unit's fields
        // may stay in the record.
        TelKopfLoeschen(te);
        te.stat = kStatLineError;
        te.b[te.lg] = static_cast<std::uint8_t>(em.fehl & 0xFF);
        ++te.lg;
    } else {
        EmTelPruefen(ch);
    }
    if (ch.wm.vorh != 0 && te.stat == kStatGood) se.ulink = core::SekTicks(static_cast<float>(ch.wm.link));
    se.mlke = false;
    if (ch.bp.fkt == kFktMonitor && te.stat == kStatGood) {
        const std::uint16_t la = te.la;
        te.la = AllgVar.globla;  // every item's link address matches
        AntwortZuordnen(ch);
        te.la = la;
    }
    AuslJedesTel(ch);
    if (RoleOf(ch) != Role::None && !NotForLinkProcedure(te.stat)) {
        AntwortAuswerten(ch);
        if (RoleOf(ch) == Role::Secondary && te.stat == kStatBusy) {
            // A request that is not answered selects no station and counts no FCB; moving either
            // would send the owed answer to the wrong station.
            se.usi = usi;
            se.usia = usia;
            se.usfcb = usfcb;
        }
    }
    em.bnr = 0;
    em.fehl = 0;
    em.syn = false;
    // Stamped with the time its last octet was read, not with the time it is taken in here.
    if (!SpikeFilter(ch)) RecordTelegram(te, core::DateTimeAtMs(em.tlast));
    if (se.mlke) {
        LogEreignis(ch, kEventRemoteReset, te.la);
        AuslEreignis(ch, kTrigRemoteReset);
        ShowLinkState(ch);
    }
    if (RoleOf(ch) != Role::None) PostComStep(ch);
    te.ta = 0;
    if (ch.bp.fkt != kFktTextLines) em.tlg = kIdleLimit;
}

void CloseTimedOutUnits(std::uint64_t upToMs) {
    for (T_ComVar* ch : {&core::ComVar1, &core::ComVar2}) {
        if (UnitTimedOut(*ch) && ch->em.tlast <= upToMs && !BeingFinished(*ch)) EmTelFertig(*ch);
    }
}

void TakeInReadBytes(std::uint64_t upToMs) {
    for (T_ComVar* ch : {&core::ComVar1, &core::ComVar2}) {
        if (ch->se.open && ch->pCp != nullptr && !BeingFinished(*ch)) ch->pCp->DeliverRead(upToMs);
    }
}

void TakeInUpTo(std::uint64_t upToMs) {
    TakeInReadBytes(upToMs);
    CloseTimedOutUnits(upToMs);
}

namespace {

// Records made now or sent go after what was read and the units that timed out before them
// (RecordSink.h): installed before main runs, so that it holds in every program and test that
// receives.
[[maybe_unused]] const bool kUnitCloserInstalled = (SetUnitCloser(&TakeInUpTo), true);

}  // namespace

}  // namespace z102::link
