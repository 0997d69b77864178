// Send scheduling: due items, building them, counting their sends, the operator's request and the
// minute triggers; class 1 data left for a secondary station.
#include "link/Scheduling.h"

#include "core/Dialogs.h"
#include "core/SendListRows.h"
#include "core/SendRecords.h"
#include "core/TimeBase.h"
#include "core/Texts.h"
#include "link/Frames.h"
#include "link/Ft12.h"
#include "link/ReceivedFrame.h"
#include "platform/MainWindowPost.h"
#include "platform/Services.h"

namespace z102::link {

using core::AllgVar;
using core::T_ComVar;
using core::T_SeLi;
using core::T_SeTe;
using core::T_SeTeKopf;

namespace {

constexpr int kTelegrams = 12;
constexpr int kFirstList = 13;
constexpr int kLastList = 24;
constexpr std::uint8_t kFirstClass1Antyp = 129;

// Sets an item's trigger state (zustand).
void SetItemState(T_SeTeKopf& k, std::int32_t z) { k.zustand = z; }

// The item stops: idle, no sends counted.
void StopItem(T_SeTeKopf& k) {
    SetItemState(k, core::kZustIdle);
    k.gesendet = 0;
}

}  // namespace

bool SeLaPasst(const T_ComVar& ch, std::int32_t la) {
    const auto& se = ch.se;
    if (RoleOf(ch) == Role::None || LinkAdrOctets() == 0) return true;
    if (la == se.la || se.la == AllgVar.globla) return true;
    return la == AllgVar.globla;
}

bool SeFaellig(T_ComVar& ch, T_SeTeKopf& k, bool rawKind131) {
    auto& se = ch.se;
    if (k.zustand == core::kZustIdle || k.kanal != se.snr) return false;
    if (!SeLaPasst(ch, k.la) && !rawKind131) return false;
    if (k.zustand == core::kZustIntervalStart) {
        if (k.intervall != 0) {
            k.faellig = AllgVar.Tick + core::SekTicks(static_cast<float>(k.intervall) * 0.001F);
            SetItemState(k, core::kZustIntervalRunning);
            return false;
        }
        SetItemState(k, core::kZustDue);
    }
    if (k.zustand == core::kZustIntervalRunning) {
        if (AllgVar.Tick < k.faellig) return false;
        SetItemState(k, core::kZustDue);
    }
    if (se.lt[kLtNoUserData]) {
        SetItemState(k, core::kZustIdle);
        return false;
    }
    return true;
}

bool SeMerken(T_ComVar& ch, int n, std::uint8_t antyp) {
    auto& se = ch.se;
    if (RoleOf(ch) != Role::Secondary) {
        se.nrcl1 = n;
        return true;
    }
    if (antyp >= kFirstClass1Antyp) {
        if (se.nrcl1 < 1) se.nrcl1 = n;
        se.class1 = true;
    } else if (se.nrcl2 < 1) {
        se.nrcl2 = n;
    }
    return se.nrcl1 >= 1 && se.nrcl2 >= 1;
}

void NaechstesTel(T_ComVar& ch) {
    auto& se = ch.se;
    se.nrcl1 = -1;
    se.nrcl2 = -1;
    if (se.lt[kLtNoUserData]) return;
    for (int n = 1; n <= kTelegrams; ++n) {
        auto& t = core::SeTeTab.t[n - 1];
        if (!core::SeTypSendbar(t.k.el.typ, core::SeItem::Telegram)) {
            // A trigger made it due, but no frame can be built of its type: it is passed over
            // without a frame and without a message, and stops.
            if (t.k.zustand != core::kZustIdle && t.k.kanal == ch.se.snr) StopItem(t.k);
            continue;
        }
        if (SeFaellig(ch, t.k, t.k.el.typ == core::kRawKindFrame) && SeMerken(ch, n, t.k.antyp)) return;
    }
    for (int n = kFirstList; n <= kLastList; ++n) {
        auto& l = core::SeLiTab.l[n - kFirstList];
        if (l.aktanz <= 0) continue;
        if (SeFaellig(ch, l.k, false) && SeMerken(ch, n, l.k.antyp)) return;
    }
}

void Klasse1Pruefen(T_ComVar& ch) {
    ch.se.class1 = GetStoredReply(ch, ch.se.usi).lg != 0;
    NaechstesTel(ch);
}

bool NaechstesBilden(T_ComVar& ch) {
    NaechstesTel(ch);
    if (ch.se.nrcl1 < 1) return false;
    return SeBilden(ch, ch.se.nrcl1);
}

bool SeBilden(T_ComVar& ch, int n) {
    if (n >= kFirstList && n <= kLastList) return SeLiSenden(ch, core::SeLiTab.l[n - kFirstList]);
    if (n >= 1 && n <= kTelegrams) return SeTeSenden(ch, core::SeTeTab.t[n - 1]);
    return false;
}

bool SeTeSenden(T_ComVar& ch, T_SeTe& t) {
    auto& k = t.k;
    if (!TelBildenSe(ch, t)) {
        // A telegram whose frame cannot be built or would not fit is refused: it stops instead of
        // staying due.
        StopItem(k);
        return false;
    }
    SetItemState(k, core::kZustIntervalStart);
    ++k.gesendet;
    if (k.anzahl > 0 && k.gesendet >= k.anzahl) {
        SetItemState(k, core::kZustIdle);
        k.gesendet = 0;
    }
    return true;
}

bool SeLiSenden(T_ComVar& ch, T_SeLi& l) {
    auto& k = l.k;
    // Counts from a file or an editor are checked at the start of every cycle.
    if (l.zyklanz == 0) CorrectListIndexes(l);
    if (!ZeileHolen(l)) {
        // No active row up to letzte: nothing to send, the list stops.
        SetItemState(k, core::kZustIdle);
        k.gesendet = 0;
        l.zyklanz = 0;
        return false;
    }
    LiTelBilden(ch, l);
    const bool cycleDone = k.zeilen > 0 ? l.zyklanz >= k.zeilen : l.zyklanz >= l.aktanz;
    if (cycleDone) {
        SetItemState(k, core::kZustIntervalStart);
        l.zyklanz = 0;
        ++k.gesendet;
        if (k.zeilen <= 0) l.sendidx = 1;
        SeLiSchrittMeld(l);
    }
    if (k.anzahl > 0 && k.gesendet >= k.anzahl) {
        SetItemState(k, core::kZustIdle);
        k.gesendet = 0;
    }
    return true;
}

void SeLiSchrittMeld(T_SeLi& l) {
    if (l.k.hwnd == 0) return;
    if (!platform::Get().post->Post(platform::WM_SELISCHRITT, 0, 0)) l.k.hwnd = 0;
}

bool CanSendAtOnce(const T_ComVar& ch) { return ch.se.sofse && !ch.se.wquit && ch.se.sendq == Sendq::None; }

// ---------------------------------------------------------------- the operator's request

int SeRequestCheck(const T_SeTeKopf& k) {
    const core::T_PComVar ch = core::EmSeTab(k.kanal);
    if (ch == nullptr) return kSeReqNoPort;
    int r = kSeReqOk;
    const Role role = RoleOf(*ch);
    if (role == Role::PollingMaster || role == Role::Secondary) {
        int i = k.laidx;
        if (i < 0 || i >= ch->bp.la.anz || i >= 16) i = 0;
        if ((ch->se.uslstat & BitMaskTab[static_cast<std::size_t>(i)]) != 0) r = kSeReqLinkDown;
    }
    // The link test's refusal wins over the link question: a Yes there would send the item,
    // which the link test does not let through.
    if (ch->se.lt[kLtNoUserData]) r = kSeReqLinkTest;
    if (ch->bp.cnr == 0) r = kSeReqNoPort;
    if (core::Setup.startOnline == 0) r = kSeReqOffline;
    return r;
}

void SeRequestApply(T_SeTeKopf& k, int result) {
    const core::T_PComVar ch = core::EmSeTab(k.kanal);
    if (ch == nullptr) return;
    if (result == kSeReqOk) {
        if (k.el.typ == core::kRawKindFrame && RoleOf(*ch) == Role::Secondary) ch->se.sofse = true;
    } else if (result == kSeReqLinkDown) {
        if (RoleOf(*ch) == Role::Secondary) ch->se.la = k.la;
        ch->se.sofse = true;
    } else {
        return;
    }
    SetItemState(k, core::kZustDue);
    k.antyp = 0;
}

void SeRequest(T_SeTeKopf& k) {
    const int r = SeRequestCheck(k);
    if (r == kSeReqOk) {
        SeRequestApply(k, r);
    } else if (r == kSeReqLinkDown) {
        if (core::MeldungPos(core::TxtHolen(r), platform::DialogType::Warning, platform::Buttons::YesNo) ==
            platform::Answer::Yes)
            SeRequestApply(k, r);
    } else {
        core::MeldungTxt(r, platform::DialogType::Error);
    }
}

void SeTeRequest(int n) {
    if (n < 1 || n > kTelegrams) return;
    auto& t = core::SeTeTab.t[n - 1];
    // A telegram of a type no frame can be built of is never sent; the user learns which one.
    if (!core::SeTypSendbar(t.k.el.typ, core::SeItem::Telegram)) {
        core::Meldung(core::TxtFormat(kTxtSeTeSendUnsendbar, {n, t.k.name.str(), static_cast<int>(t.k.el.typ)}),
                      platform::DialogType::Error);
        return;
    }
    SeRequest(t.k);
}

void SeLiRequest(int n) {
    if (n < 1 || n > 12) return;
    auto& l = core::SeLiTab.l[n - 1];
    if (l.aktanz <= 0) {
        core::MeldungTxt(874, platform::DialogType::Error);
        return;
    }
    // A row the frame builder cannot build is never sent; the user learns which row holds it.
    if (const int r = core::SeLiErsteUnsendbare(l); r > 0) {
        core::Meldung(core::TxtFormat(core::kTxtSeLiSendUnsendbar, {r, static_cast<int>(l.el[r - 1].typ)}),
                      platform::DialogType::Error);
        return;
    }
    SeRequest(l.k);
}

// ---------------------------------------------------------------- minute triggers

void CheckZyklTel(T_SeTeKopf& k) {
    if (k.ausl != core::kTrigAtMinute && k.ausl != core::kTrigEveryNMinutes) return;
    AllgVar.anstzeit = true;
    const T_ComVar& ch = k.kanal == 4 ? *core::pComVar2 : *core::pComVar1;
    if (ch.bp.fkt == kFktNone) return;
    const int n = k.auslmin;
    const bool due = k.ausl == core::kTrigAtMinute ? n == AllgVar.min : n > 0 && AllgVar.min % n == 0;
    if (!due) return;
    SetItemState(k, core::kZustDue);
    k.antyp = 0;
}

void CheckZyklAll() {
    AllgVar.anstzeit = false;
    for (auto& t : core::SeTeTab.t) CheckZyklTel(t.k);
    for (auto& l : core::SeLiTab.l) CheckZyklTel(l.k);
}

}  // namespace z102::link
