// Information elements of IEC 60870-5-102 objects as text, and the signatures of integrated totals.
//
// Every builder reads at the cursor ta.pb and only inside the record's data: the octets before
// the checksum and end octet of the frame (te.lg, never more than the record holds). A builder
// whose element does not lie wholly there reads nothing and returns an empty text, so a damaged
// record (result codes 13..39 are decoded too) can never make it read past the frame.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Up1.h"
#include "core/Vocabulary.h"
#include "core/Z2Dat.h"
#include "interpret/OutputInternals.h"
#include "interpret/TeleAusgabe.h"

namespace z102::interpret {

using core::AllgVar;
using core::ParAlg;
using core::TxtHolen;

namespace {

// Largest magnitude shown without the out-of-range note, and the value column, by value octets.
constexpr std::array<std::int32_t, 5> TotalGrenze{0, 0, 9999, 999999, 99999999};
constexpr std::array<int, 5> TotalBreite{0, 0, 12, 12, 12};

// The octet at cursor + k; only called once Passt has vouched for it.
std::uint8_t Octet(const T_TeleAusgabe& ta, int k) { return ta.te.b[static_cast<std::size_t>(ta.pb + k)]; }

std::string TxtNrText(int n, int v) {
    if (v == 0) return {};
    return TxtHolen(n) + std::to_string(v) + "  ";
}

std::string Zwei(int v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return s;
}

// "hh:mm" with the IV and SU marks before and RES1 after.
std::string UhrText(const T_ZeitA& z) {
    const std::string r = z.res1 != 0 ? TxtHolen(272 + z.res1) : std::string();
    return TxtPaar(z.iv ? 271 : 0, z.su ? 269 : 0) + Zwei(z.hour) + ":" + Zwei(z.minute) + r;
}

// Day of week and the date; day 0 counts as the first, a month outside 1..12 as January. A day
// beyond its month's end is shown as it stands.
std::string DatumText(const T_ZeitA& z) {
    const int day = z.day == 0 ? 1 : z.day;
    const int month = z.month == 0 || z.month > 12 ? 1 : z.month;
    return TxtNrText(282, z.dow) + core::KurzDatumStr(z.year, month, day) + "  ";
}

// Tariff information, only when TIS is set.
std::string TarifText(const T_ZeitA& z) {
    if (!z.tis) return {};
    return core::TxtFormat(290, {z.eti, z.pti});
}

}  // namespace

// ---------------------------------------------------------------- element lengths

int TeleDatenEnde(const T_Telegramm& te) { return Lg(te) - 2; }

int TeleElementLg(int typ) {
    const int low = TypLow(typ);
    if (low == 0) return 0;
    // Below 71 the table's length includes the one-octet object address.
    return low - (typ < core::kFirstTypeWithoutIoa ? 1 : 0) + (TeleMitSig(typ) ? 1 : 0);
}

bool TeleMitSig(int typ) { return typ >= 2 && typ <= 7 && ParAlg.sign > 0; }

int TeleTypWertLg(int typ) { return TypLow(typ) - 2; }

std::int64_t TeleWertLesen(T_TeleAusgabe& ta, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint64_t b = TeleNaechstesByte(ta);
        if (i < 8) v |= b << (8 * i);
    }
    return static_cast<std::int64_t>(v);
}

// ---------------------------------------------------------------- text builders

std::string QualText(std::uint8_t q) {
    const bool iv = (q & core::kSeqIv) != 0;
    const bool ca = (q & core::kSeqCa) != 0;
    const bool cy = (q & core::kSeqCy) != 0;
    const int gesetzt = (iv ? 1 : 0) + (ca ? 1 : 0) + (cy ? 1 : 0);
    const int base = core::SetupDisplayFormat() == kFmtLong && gesetzt <= 1 ? 343 : 354;
    std::string flags;
    if (iv) flags += TxtHolen(base);
    if (ca) flags += TxtHolen(base + 1);
    if (cy) flags += TxtHolen(base + 2);
    std::string s = TxtZahl(base + 3, q & core::kSeqNumberMask) + "  " + flags;
    if (!flags.empty()) s += ' ';
    return s;
}

std::string CoiText(std::uint8_t q) {
    const int c = q & 0x7F;
    std::string s = c <= 2 ? TxtHolen(323 + c) : TxtHolen(312) + std::to_string(c);
    s += "  ";
    if ((q & 0x80) != 0) s += TxtHolen(321);
    return s;
}

std::string ZeitAText(T_TeleAusgabe& ta) {
    if (!Passt(ta, core::kTimeTagALg)) return {};
    const T_ZeitA z = ZeitALesen(ta);
    return DatumText(z) + UhrText(z) + TarifText(z);
}

std::string ZeitBText(T_TeleAusgabe& ta) {
    if (!Passt(ta, core::kTimeTagBLg)) return {};
    const T_ZeitBMs f = ZeitBMsLesen(ta);
    const T_ZeitA z = ZeitALesen(ta);
    return DatumText(z) + UhrText(z) + core::FormatChecked(":%0.2d,%-0.3d", {f.sekunden, f.ms}) + TarifText(z);
}

std::string ObjBereichText(T_TeleAusgabe& ta) {
    if (!Passt(ta, 2)) return {};
    const int first = TeleNaechstesByte(ta);
    const int last = TeleNaechstesByte(ta);
    return TxtHolen(298) + std::to_string(first) + TxtHolen(299) + std::to_string(last) + "  ";
}

std::string ZeitPunktText(T_TeleAusgabe& ta) {
    if (!Passt(ta, core::kTimeTagALg)) return {};
    return TxtHolen(296) + ZeitAText(ta);
}

std::string ZeitBereichText(T_TeleAusgabe& ta) {
    if (!Passt(ta, 2 * core::kTimeTagALg)) return {};
    std::string s = ZeitPunktText(ta);
    return s + TxtHolen(297) + ZeitAText(ta);
}

std::string ZaehlwertText(T_TeleAusgabe& ta) {
    const int typ = ta.te.typ;
    const int w = TeleTypWertLg(typ);
    if (w < 2 || w > 4 || !Passt(ta, TeleElementLg(typ))) return {};
    const auto v = static_cast<std::int32_t>(VorzeichenErw(TeleWertLesen(ta, w), w));
    const std::uint8_t q = TeleNaechstesByte(ta);
    std::string notes;
    // Only a type that carries signatures has one at the cursor to compare.
    if (ta.te.stat == core::kStatSignatureWrong && TeleMitSig(typ) && TeleSigCalc(ta.te, ta.objnr) != Octet(ta, 0)) {
        notes = TxtHolen(368);
    }
    if (v > TotalGrenze[static_cast<std::size_t>(w)] || v < -TotalGrenze[static_cast<std::size_t>(w)]) {
        notes += TxtHolen(366);
    }
    if (TeleMitSig(typ)) {
        notes = TxtHolen(369) + std::to_string(Octet(ta, 0)) + "  " + notes;
        ++ta.pb;
    }
    return core::IntStrTsd(v, TotalBreite[static_cast<std::size_t>(w)]) + "  " + QualText(q) + notes;
}

std::string InfoObjText(T_TeleAusgabe& ta) {
    const int typ = ta.te.typ;
    const int n = TeleElementLg(typ);
    if (n > 0 && !Passt(ta, n)) {
        // An element cut short by the frame end: what is left of it in hex, and no more reading.
        const int r = TeleDatenEnde(ta.te) - ta.pb;
        if (ta.pb < 0 || r <= 0) return {};
        const int start = ta.pb;
        std::string s = HexAsciiText(ta, r);
        ta.pb = start + r;
        return s;
    }
    switch (typ) {
    case 1: {
        const std::uint8_t q = TeleNaechstesByte(ta);
        std::string s = TxtHolen(284 + (q & 1)) + TxtHolen(270) + std::to_string(q >> 1) + "  ";
        return s + ZeitBText(ta);
    }
    case 2: case 3: case 4: case 5: case 6: case 7:
    case 8: case 9: case 10: case 11: case 12: case 13:
        return ZaehlwertText(ta);
    case 70:
        return CoiText(TeleNaechstesByte(ta));
    case 71: {
        const std::uint8_t m = TeleNaechstesByte(ta);
        const std::uint8_t p = TeleNaechstesByte(ta);
        const auto v = static_cast<std::uint32_t>(TeleWertLesen(ta, 4));
        char hex[9];
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (int i = 0; i < 8; ++i) hex[i] = kHex[(v >> (28 - 4 * i)) & 0xFu];
        hex[8] = '\0';
        return TxtHolen(293) + core::HexByteStr(m) + TxtHolen(294) + std::to_string(p) + TxtHolen(295) + hex;
    }
    case 72:
        return ZeitBText(ta);
    case 100: case 101: case 103: case 104: case 108: case 112: case 116:
        return {};
    case 102:
        return ZeitBereichText(ta);
    case 105: case 109: case 113: case 117:
        return ObjBereichText(ta);
    case 106: case 110: case 114: case 118:
        return ZeitPunktText(ta);
    case 107: case 111: case 115: case 119: {
        std::string s = ObjBereichText(ta);
        return s + ZeitPunktText(ta);
    }
    case 120: case 121: case 122: case 123: {
        std::string s = ObjBereichText(ta);
        return s + ZeitBereichText(ta);
    }
    default:
        // No element: the cursor gives back the octet that was taken as an object address.
        if (ta.pb > 0) --ta.pb;
        return {};
    }
}

// ---------------------------------------------------------------- signatures

namespace {

// Octets of one object in a frame with signatures.
int SigObjLg(const T_Telegramm& te) { return TeleTypWertLg(te.typ) + 3; }

// Index of the signature octet of object n, or -1 when the object does not lie wholly in front
// of the common time tag (a count beyond the objects the frame holds).
int SigIndex(const T_Telegramm& te, int n) {
    const int size = SigObjLg(te);
    if (n < 1 || size < 1 || n > static_cast<int>(sizeof te.b)) return -1;
    const int idx = n * size + AllgVar.OaI - 1;
    const int lg = Lg(te);
    return idx >= 0 && idx < lg - core::kTimeTagALg - 2 ? idx : -1;
}

}  // namespace

// Octets the sum names that lie outside the frame (a frame shorter than its objects and time
// tag) are left out: the sum never reads outside b[0 .. lg-1].
std::uint8_t TeleSigCalc(const T_Telegramm& te, int n) {
    const int lg = Lg(te);
    const auto at = [&](int i) -> unsigned { return i >= 0 && i < lg ? te.b[static_cast<std::size_t>(i)] : 0u; };
    unsigned sum = at(AllgVar.TypI) + at(AllgVar.TypI + 3);
    if (ParAlg.calg > 1) sum += at(AllgVar.TypI + 4);
    sum += at(AllgVar.OaI - 1);
    const int size = SigObjLg(te);
    if (n >= 1 && n <= static_cast<int>(sizeof te.b) && size >= 1) {
        const int start = AllgVar.OaI + (n - 1) * size;
        for (int k = 0; k < size - 1; ++k) sum += at(start + k);
    }
    for (int i = lg - 7; i <= lg - 3; ++i) sum += at(i);
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

// An object that the frame does not hold in full counts as not matching.
bool TeleSigCheck(const T_Telegramm& te) {
    bool ok = true;
    const int anz = te.struk & core::kVsqCount;
    for (int n = 1; n <= anz; ++n) {
        const int idx = SigIndex(te, n);
        if (idx < 0 || te.b[static_cast<std::size_t>(idx)] != TeleSigCalc(te, n)) ok = false;
    }
    return ok;
}

// Objects that the frame does not hold in full are left as they are.
void TeleSigSet(T_Telegramm& te) {
    const int anz = te.struk & core::kVsqCount;
    for (int n = 1; n <= anz; ++n) {
        const int idx = SigIndex(te, n);
        if (idx >= 0) te.b[static_cast<std::size_t>(idx)] = TeleSigCalc(te, n);
    }
}

}  // namespace z102::interpret
