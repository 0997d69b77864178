// The secondary station: answers each owed request from stored replies and due send items.
#include "link/Secondary.h"

#include <algorithm>
#include <cstring>

#include "core/Vocabulary.h"
#include "link/FrameCheck.h"
#include "link/Frames.h"
#include "link/Ft12.h"
#include "link/Master.h"
#include "link/Scheduling.h"
#include "link/Transmit.h"

namespace z102::link {

namespace {

using core::AllgVar;
using core::T_ComVar;

constexpr int kItems = 12;

// The header of send item n (1..12 telegrams, 13..24 lists); nullptr outside.
const core::T_SeTeKopf* ItemHeader(int n) {
    if (n >= 1 && n <= kItems) return &core::SeTeTab.t[n - 1].k;
    if (n > kItems && n <= 2 * kItems) return &core::SeLiTab.l[n - kItems - 1].k;
    return nullptr;
}

// Builds item n and sends it; false when nothing could be built.
bool SendItem(T_ComVar& ch, int n) {
    if (n < 1 || !SeBilden(ch, n)) return false;
    SendStep(ch);
    return true;
}

// Answer to a request for access demand: a station with class 1 data answers with status of link
// (ACD set); with none the line stays silent.
void AccessDemand(T_ComVar& ch) {
    auto& se = ch.se;
    if (GespStation(ch)) {
        se.class1 = true;
        KurzTelBilden(ch, kFixedLinkStatus);
        return;
    }
    if (!se.class1) return;
    const core::T_SeTeKopf* k = ItemHeader(se.nrcl1);
    if (k == nullptr) return;
    for (int i = 0; i < StationCount(ch); ++i) {
        if (ch.bp.la.a[static_cast<std::size_t>(i)] == k->la) {
            se.usi = i;
            KurzTelBilden(ch, kFixedLinkStatus);
            return;
        }
    }
}

void Class1(T_ComVar& ch) {
    auto& se = ch.se;
    const T_Antwort r = GetStoredReply(ch, se.usi);
    if (r.lg != 0 && GespAntwort(ch, r)) {
        SendStep(ch);
        return;
    }
    if (!se.class1 || !SendItem(ch, se.nrcl1)) KurzTelBilden(ch, kFixedNoData);
}

}  // namespace

bool GespStation(T_ComVar& ch) {
    for (int i = 0; i < StationCount(ch); ++i) {
        if (GetStoredReply(ch, i).lg != 0) {
            ch.se.usi = i;
            return true;
        }
    }
    return false;
}

bool GespAntwort(T_ComVar& ch, T_Antwort r) {
    auto& se = ch.se;
    const int lg = std::min<int>(r.lg, kStoredReplyMax);
    const int cause = AllgVar.TypI + 2;
    // Used up whether or not it can be sent, so that a damaged one does not announce class 1 data
    // for ever.
    T_Antwort used = r;
    used.lg = 0;
    SetStoredReply(ch, se.usi, used);
    // A stored reply is a whole variable frame (kept so even when it was cut): control field at
    // octet 4, the cause inside, checksum and end character last.
    if (lg < cause + 3 || r.b[0] != kStartVariable) return false;

    std::uint8_t* b = r.b;
    b[kVariableHeader] = SteuerBilden(ch, kCtrlRespondUserData, true);
    const std::uint16_t la = ch.bp.la.a[static_cast<std::size_t>(std::clamp<std::int32_t>(se.usi, 0, kMaxStations - 1))];
    const int laOctets = LinkAdrOctets();
    for (int i = 0; i < laOctets; ++i) b[kVariableHeader + 1 + i] = static_cast<std::uint8_t>(la >> (8 * i));
    b[cause] = static_cast<std::uint8_t>(b[cause] + 1);
    if (r.stat != kStatGood) b[cause] = static_cast<std::uint8_t>(b[cause] | core::kCauseNeg);
    b[lg - 2] = core::Ft12Summe(b, lg);

    std::memset(static_cast<void*>(&se.te), 0, sizeof se.te);
    std::memcpy(se.te.b, b, static_cast<std::size_t>(lg));
    se.te.lg = static_cast<std::int16_t>(lg);
    se.te.stat = r.stat;
    return true;
}

void SekAblauf(T_ComVar& ch) {
    auto& se = ch.se;
    // An item the operator wants at once waits while an answer is owed.
    if (CanSendAtOnce(ch)) {
        se.sofse = false;
        NaechstesTel(ch);
        SendItem(ch, se.nrcl1 >= 1 ? se.nrcl1 : se.nrcl2);
        return;
    }
    const Sendq q = se.sendq;
    if (q == Sendq::None) return;
    se.sendq = Sendq::None;
    if (se.lt[kLtNoAnswer]) return;
    if (q == Sendq::Repeat) {
        TelWiederholen(ch);
        return;
    }
    Klasse1Pruefen(ch);
    switch (q) {
        case Sendq::Class2:
            if (!SendItem(ch, se.nrcl2)) KurzTelBilden(ch, kFixedNoData);
            break;
        case Sendq::Class1:
            Class1(ch);
            break;
        case Sendq::AccessDemand:
            AccessDemand(ch);
            break;
        case Sendq::Ack:
            KurzTelBilden(ch, kFixedConfirm);
            break;
        case Sendq::LinkStatus:
            KurzTelBilden(ch, kFixedLinkStatus);
            break;
        case Sendq::NotImplemented:
            KurzTelBilden(ch, kFixedNotImplemented);
            break;
        case Sendq::None:
        case Sendq::Repeat:
            break;
    }
}

}  // namespace z102::link
