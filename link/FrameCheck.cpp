// The check of a received unit: FT1.2 framing, the control field and FCB memory of the link layer,
// the application data unit and its integrated-totals signature, giving the result code te.stat.
#include "link/FrameCheck.h"

#include <algorithm>
#include <string>

#include "core/IntegratedTotals.h"
#include "core/Texts.h"
#include "core/Vocabulary.h"
#include "link/Ft12.h"

namespace z102::link {

namespace {

using core::AllgVar;
using core::T_ComVar;
using core::T_Telegramm;

// Program text of the allowed function codes: kTxtFunctions + bp.pro, + 2 for PRM = 0.
constexpr int kTxtFunctions = 66;
constexpr int kTxtFunctionsResponse = 2;
constexpr std::uint16_t kFreeSlot = 0xFFFF;
constexpr std::uint16_t kObjectLength = 0x00FF;
// TI, VSQ, COT and CA are decoded from frames of at least this many octets.
constexpr int kMinAsduFrame = 12;

using core::Lg;

// Octet i of the record, 0 outside its length, so that a short frame is never judged by octets
// an earlier, longer frame left behind.
std::uint8_t At(const T_Telegramm& te, int i) { return i >= 0 && i < Lg(te) ? te.b[i] : std::uint8_t{0}; }

// Little-endian field of n octets (0..2) at position p.
std::uint16_t Field(const T_Telegramm& te, int p, int n) {
    std::uint16_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = static_cast<std::uint16_t>(v << 8 | At(te, p + k));
    return v;
}

// A station index as the channel record holds it, kept inside the 16 address slots.
int Slot(std::int32_t i) { return std::clamp<std::int32_t>(i, 0, 15); }

bool IsSingleCharacter(const T_ComVar& ch, std::uint8_t c) {
    return c == kSingleChar || (c == kSingleA2 && ch.bp.fkt == kFktMonitor);
}

// Has any of the channel's stations an established link (its bit in se.uslstat clear)?
bool AnyStationEstablished(const T_ComVar& ch) {
    const int n = std::clamp<std::int32_t>(ch.bp.la.anz, 0, 15);
    for (int i = 0; i < n; ++i) {
        if ((ch.se.uslstat & BitMaskTab[static_cast<std::size_t>(i)]) == 0) return true;
    }
    return false;
}

// FCB memory of a channel without link role and without link-address octets.
void FcbMemorySingle(T_ComVar& ch, std::uint8_t& code) {
    auto& em = ch.em;
    const std::uint8_t c = em.te.lc;
    const int fc = c & kFunctionMask;
    if ((c & kBitFcv) == 0) {
        if (fc == kFcResetRemoteLink) em.fcb = kBitFcv;  // after a reset the next FCB must be 1
        return;
    }
    if (em.fcb == 0 || (em.fcb & kBitFcb) != (c & kBitFcb)) {
        em.fcb = c;
    } else {
        code = kStatFcbNotToggled;
    }
}

// FCB memory of a channel without link role per link address seen (15 slots).
void FcbMemoryPerAddress(T_ComVar& ch, std::uint8_t& code) {
    auto& em = ch.em;
    const std::uint8_t c = em.te.lc;
    const int fc = c & kFunctionMask;
    int slot = -1;
    bool fresh = false;
    for (int i = 0; i < 15; ++i) {
        if (em.ela[i] == em.te.la) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        for (int i = 0; i < 15; ++i) {
            if (em.ela[i] == kFreeSlot) {
                slot = i;
                fresh = true;
                break;
            }
        }
    }
    if (slot < 0) return;  // 15 other addresses seen: this one is not checked
    const std::uint16_t m = BitMaskTab[static_cast<std::size_t>(slot)];
    const std::uint16_t f = (c & kBitFcb) != 0 ? m : std::uint16_t{0};
    if (fresh) {
        em.ela[slot] = em.te.la;
        em.efcb = static_cast<std::uint16_t>((em.efcb & ~m) | f);
    } else if ((c & kBitFcv) == 0) {
        if (fc == kFcResetRemoteLink) em.efcb = static_cast<std::uint16_t>(em.efcb & ~m);
    } else if (((f ^ em.efcb) & m) == 0) {
        code = kStatFcbNotToggled;
    } else {
        em.efcb = static_cast<std::uint16_t>(em.efcb ^ m);
    }
}

// A request at a secondary station: the station addressed becomes the current one.
void SecondaryRequest(T_ComVar& ch, std::uint8_t& code, bool broadcast) {
    auto& se = ch.se;
    const std::uint8_t c = ch.em.te.lc;
    const int fc = c & kFunctionMask;
    if (se.usin >= ch.bp.la.anz) {
        code = kStatWrongStation;
        return;
    }
    se.usia = se.usi;
    se.usi = se.usin;
    const std::uint16_t m = BitMaskTab[static_cast<std::size_t>(Slot(se.usi))];
    if (fc == kFcResetRemoteLink || fc == kFcRequestLinkStatus) return;
    if (broadcast) {
        // A broadcast is for every station: it is accepted when any of them has its link
        // established, whether or not station 0 (the one a broadcast selects) is among them.
        if (!AnyStationEstablished(ch)) code = kStatLinkNotEstablished;
        return;
    }
    if ((se.uslstat & m) != 0) {
        code = kStatLinkNotEstablished;
        return;
    }
    if ((c & kBitFcv) != 0) {
        const std::uint16_t f = (c & kBitFcb) != 0 ? m : std::uint16_t{0};
        if (((f ^ se.usfcb) & m) == 0) {
            code = kStatFcbNotToggled;
        } else {
            se.usfcb = static_cast<std::uint16_t>(se.usfcb ^ m);
        }
    }
}

}  // namespace

int FunctionDigit(const T_ComVar& ch, bool prm, int fc) {
    const int n = kTxtFunctions + ch.bp.pro + (prm ? 0 : kTxtFunctionsResponse);
    const std::string t = core::TxtHolen(n);
    if (fc < 0 || static_cast<std::size_t>(fc) >= t.size()) return 0;
    const char d = t[static_cast<std::size_t>(fc)];
    return d >= '0' && d <= '9' ? d - '0' : 0;
}

void TelKopfLoeschen(T_Telegramm& te) {
    te.lc = 0;
    te.la = 0;
    te.typ = 0;
    te.struk = 0;
    te.urs = 0;
    te.ca = 0;
}

void TelKopfLesen(T_Telegramm& te) {
    TelKopfLoeschen(te);
    const std::uint8_t first = At(te, 0);
    if (te.ta == core::kTaFixed && (first == kSingleChar || first == kSingleA2)) {
        te.lc = first;
        return;
    }
    const int p = te.ta == core::kTaFixed ? 1 : kVariableHeader;
    te.lc = At(te, p);
    te.la = Field(te, p + 1, LinkAdrOctets());
    if (te.ta != core::kTaFixed && Lg(te) >= kMinAsduFrame) {
        te.typ = At(te, AllgVar.TypI);
        te.struk = At(te, AllgVar.TypI + 1);
        te.urs = At(te, AllgVar.TypI + 2);
        te.ca = Field(te, AllgVar.CaI, CommonAdrOctets());
    }
}

bool IstGlobLa(const T_ComVar& ch) { return ch.em.te.la == AllgVar.globla; }

void StationSuchen(T_ComVar& ch) {
    auto& se = ch.se;
    const int count = std::clamp<std::int32_t>(ch.bp.la.anz, 0, 15);
    se.usin = count;
    if (LinkAdrOctets() == 0 || IstGlobLa(ch)) {
        se.usin = 0;
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (ch.bp.la.a[i] == ch.em.te.la) {
            se.usin = i;
            return;
        }
    }
}

void SteuerPruefen(T_ComVar& ch, std::uint8_t& code) {
    auto& se = ch.se;
    const auto& te = ch.em.te;
    const std::uint8_t c = te.lc;
    const int fc = c & kFunctionMask;
    const bool prm = (c & kBitPrm) != 0;
    const bool fixed = te.ta == core::kTaFixed;
    const Role role = RoleOf(ch);

    const int d = FunctionDigit(ch, prm, fc);
    if (d == 0) {
        code = kStatFcNotAllowed;
        return;
    }
    StationSuchen(ch);
    const bool broadcast = IstGlobLa(ch);

    if (!prm) {
        // A response: the last finding in this order stands.
        if (role == Role::Secondary) {
            code = kStatUnexpected;
            return;
        }
        if (broadcast) {
            code = kStatWrongStation;
            return;
        }
        if ((fc == kFcRespondUserData) == fixed) code = kStatKindWrong;
        if (role != Role::None && se.usin != se.usi &&
            ch.bp.la.a[Slot(se.usin)] != ch.bp.la.a[Slot(se.usi)]) {
            code = kStatWrongStation;
        }
        if ((c & kBitDfc) != 0) code = kStatDfc;
        return;
    }

    const bool userData = fc == kFcUserDataConfirmed || fc == kFcUserDataNoReply;
    if (userData == fixed) {
        code = kStatKindWrong;
        return;
    }
    if (role == Role::PollingMaster) {
        code = kStatRequestAtMaster;
        return;
    }
    if (broadcast && fc != kFcUserDataNoReply && fc != kFcRequestAccessDemand) {
        code = kStatFcvWrong;
        return;
    }
    if (fc == kFcRequestAccessDemand && !broadcast) {
        code = kStatWrongStation;
        return;
    }
    if (((c & kBitFcv) != 0) != ((d & 1) != 0)) {
        code = kStatFcvWrong;
        return;
    }
    switch (role) {
        case Role::None:
            if (LinkAdrOctets() == 0) {
                FcbMemorySingle(ch, code);
            } else {
                FcbMemoryPerAddress(ch, code);
            }
            break;
        case Role::PollingMaster:
            break;
        case Role::Secondary:
            SecondaryRequest(ch, code, broadcast);
            break;
    }
}

bool AsduPruefen(T_Telegramm& te) {
    if (te.ta != core::kTaVariable) return true;
    te.stat = [&]() -> std::uint8_t {
        const int lg = Lg(te);
        const int n = te.struk & core::kVsqCount;
        if (lg <= LinkAdrOctets() + 11) return kStatAsduLength;
        if (!core::TypBekannt(te.typ)) return kStatTypeUnsupported;
        const std::uint16_t info = core::TypInfoTab[te.typ];
        const int objectLength = info & kObjectLength;
        if ((te.struk & core::kVsqSq) != 0 || (n == 0 && objectLength != 0) ||
            (n >= 2 && (info & core::kTypSeveralObjects) == 0)) {
            return kStatVsq;
        }
        const int perObject = objectLength + (core::TeleMitSig(te.typ) ? 1 : 0);
        // Integrated totals carry a common time tag a behind their objects.
        const int expected = AllgVar.OaI + n * perObject + (core::IstZaehlTyp(te.typ) ? core::kTimeTagALg : 0);
        if (expected != lg - 2) return kStatAsduLength;
        const int c = te.urs & core::kCauseMask;
        const int i = core::TypIndex(te.typ);
        if (!core::UrsErlaubt(i, c)) {
            const bool ownColours = AllgVar.pfu != nullptr && AllgVar.pfu->frb[te.urs].wd() != 0;
            return ownColours && !core::UrsErlaubt(0, c) ? kStatCauseOwnColours : kStatCause;
        }
        return kStatGood;
    }();
    return te.stat == kStatGood;
}

void EmTelPruefen(T_ComVar& ch) {
    auto& te = ch.em.te;
    te.stat = kStatGood;
    TelKopfLoeschen(te);
    const int lg = Lg(te);
    const std::uint8_t first = At(te, 0);

    if (ch.bp.fkt == kFktTextLines) {
        // A text line is not checked; its kind only tells the display what the line starts with.
        te.ta = first == kStartVariable                                       ? core::kTaVariable
                : first == kSingleChar || first == kSingleA2 || first == kStartFixed ? core::kTaFixed
                                                                               : core::kTaNoFrame;
        if (te.ta != core::kTaNoFrame) TelKopfLesen(te);
        return;
    }
    if (!ch.em.syn) {
        te.stat = kStatBadStart;
        return;
    }
    TelKopfLesen(te);
    std::uint8_t r = kStatGood;
    bool controlField = true;

    if (te.ta == core::kTaFixed) {
        if (IsSingleCharacter(ch, first)) {
            if (lg != 1) {
                r = kStatLength;
            } else if (ch.bp.vwe5 == 0 && ch.bp.fkt != kFktMonitor) {
                r = kStatE5NotAllowed;
            }
            controlField = false;
        } else if (lg != LinkAdrOctets() + 4) {
            r = kStatLength;
        } else if (te.b[lg - 1] != kEndChar) {
            r = kStatEndChar;
        } else if (core::Ft12Summe(te.b, lg) != te.b[lg - 2]) {
            r = kStatChecksum;
        }
    } else if (te.ta == core::kTaVariable) {
        // The header findings come first, so that a header the framing cut off after four octets
        // is reported as what is wrong with it, not merely as a frame that is too short.
        const int l = lg >= 2 ? te.b[1] : -1;
        if (lg >= 3 && te.b[2] != te.b[1]) {
            r = kStatLDiffer;
        } else if (lg >= 4 && te.b[3] != te.b[0]) {
            r = kStatStartsDiffer;
        } else if (lg != l + kVariableOverhead) {
            r = kStatLength;
        } else if (te.b[lg - 1] != kEndChar) {
            r = kStatEndChar;
        } else if (core::Ft12Summe(te.b, lg) != te.b[lg - 2]) {
            r = kStatChecksum;
        }
    } else {
        r = kStatBadStart;
    }

    if (r == kStatGood && controlField) {
        if (ch.bp.fkt == kFktMonitor) {
            te.stat = kStatGood;
            return;
        }
        SteuerPruefen(ch, r);
    }
    if (r == kStatGood) {
        if (!AsduPruefen(te)) return;
        if (te.ta == core::kTaVariable && core::TeleMitSig(te.typ) && !core::TeleSigCheck(te)) {
            r = kStatSignatureWrong;
        }
    }
    te.stat = r;
}

}  // namespace z102::link
