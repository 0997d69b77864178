// Information elements of IEC 60870-5-102 objects as text.
//
// Every builder reads at the cursor ta.pb and only inside the record's data: the octets before
// the checksum and end octet of the frame (te.lg, never more than the record holds). A builder
// whose element does not lie wholly there reads nothing and returns an empty text, so a damaged
// record (result codes 13..39 are decoded too) can never make it read past the frame.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/IntegratedTotals.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/TimeText.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "interpret/OutputInternals.h"
#include "interpret/TelegramOutput.h"

namespace z102::interpret {

using core::AllgVar;
using core::ParAlg;

namespace {

// Largest magnitude shown without the out-of-range note, and the value column, by value octets.
constexpr std::array<std::int32_t, 5> TotalGrenze{0, 0, 9999, 999999, 99999999};
constexpr std::array<int, 5> TotalBreite{0, 0, 12, 12, 12};

// The octet at cursor + k; only called once Fits has vouched for it.
std::uint8_t Octet(const T_TeleAusgabe& ta, int k) { return ta.te.b[static_cast<std::size_t>(ta.pb + k)]; }

// Program text n, v in decimal and two blanks; nothing for v = 0.
void AppendTxtNrText(std::string& s, int n, int v) {
    if (v == 0) return;
    AppendTxt(s, n);
    core::AppendInt(s, v);
    s += "  ";
}

// v (0..99) in two digits; at least v's own digits for any other v.
void AppendTwoDigits(std::string& s, int v) {
    if (v >= 0 && v < 10) s += '0';
    core::AppendInt(s, v);
}

// v in at least three digits, leading zeros before them.
void AppendThreeDigits(std::string& s, int v) {
    if (v >= 0 && v < 100) s += v < 10 ? "00" : "0";
    core::AppendInt(s, v);
}

// "hh:mm" with the IV and SU marks before and RES1 after.
void AppendClockText(const TimeTagAFields& z, std::string& s) {
    AppendTxtPaar(s, z.iv ? 271 : 0, z.su ? 269 : 0);
    AppendTwoDigits(s, z.hour);
    s += ':';
    AppendTwoDigits(s, z.minute);
    if (z.res1 != 0) AppendTxt(s, 272 + z.res1);
}

// Day of week and the date; day 0 counts as the first, a month outside 1..12 as January. A day
// beyond its month's end is shown as it stands.
void AppendDateText(const TimeTagAFields& z, std::string& s) {
    const int day = z.day == 0 ? 1 : z.day;
    const int month = z.month == 0 || z.month > 12 ? 1 : z.month;
    AppendTxtNrText(s, 282, z.dow);
    core::AppendShortDate(s, z.year, month, day);
    s += "  ";
}

// Tariff information, only when TIS is set.
void AppendTariffText(const TimeTagAFields& z, std::string& s) {
    if (z.tis) s += core::TxtFormat(290, {z.eti, z.pti});
}

}  // namespace

// ---------------------------------------------------------------- element lengths

int TeleDataEnd(const T_Telegramm& te) { return Lg(te) - 2; }

int TeleElementLg(int typ) {
    const int low = TypLow(typ);
    if (low == 0) return 0;
    // Below 71 the table's length includes the one-octet object address.
    return low - (typ < core::kFirstTypeWithoutIoa ? 1 : 0) + (core::TeleMitSig(typ) ? 1 : 0);
}

std::int64_t TeleWertLesen(T_TeleAusgabe& ta, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint64_t b = TeleNaechstesByte(ta);
        if (i < 8) v |= b << (8 * i);
    }
    return static_cast<std::int64_t>(v);
}

// ---------------------------------------------------------------- text builders

void AppendQualText(std::uint8_t q, std::string& s) {
    const bool iv = (q & core::kSeqIv) != 0;
    const bool ca = (q & core::kSeqCa) != 0;
    const bool cy = (q & core::kSeqCy) != 0;
    const int setCount = (iv ? 1 : 0) + (ca ? 1 : 0) + (cy ? 1 : 0);
    const int base = core::SetupDisplayFormat() == kFmtLong && setCount <= 1 ? 343 : 354;
    AppendTxtZahl(s, base + 3, q & core::kSeqNumberMask);
    s += "  ";
    const std::size_t flags = s.size();
    if (iv) AppendTxt(s, base);
    if (ca) AppendTxt(s, base + 1);
    if (cy) AppendTxt(s, base + 2);
    if (s.size() != flags) s += ' ';
}

std::string QualText(std::uint8_t q) {
    std::string s;
    AppendQualText(q, s);
    return s;
}

void AppendCoiText(std::uint8_t q, std::string& s) {
    const int c = q & 0x7F;
    if (c <= 2) {
        AppendTxt(s, 323 + c);
    } else {
        AppendTxt(s, 312);
        core::AppendInt(s, c);
    }
    s += "  ";
    if ((q & 0x80) != 0) AppendTxt(s, 321);
}

std::string CoiText(std::uint8_t q) {
    std::string s;
    AppendCoiText(q, s);
    return s;
}

void AppendZeitAText(T_TeleAusgabe& ta, std::string& s) {
    if (!Fits(ta, core::kTimeTagALg)) return;
    const TimeTagAFields z = ReadTimeTagA(ta);
    AppendDateText(z, s);
    AppendClockText(z, s);
    AppendTariffText(z, s);
}

std::string ZeitAText(T_TeleAusgabe& ta) {
    std::string s;
    AppendZeitAText(ta, s);
    return s;
}

void AppendZeitBText(T_TeleAusgabe& ta, std::string& s) {
    if (!Fits(ta, core::kTimeTagBLg)) return;
    const TimeTagBMs f = ReadTimeTagBMs(ta);
    const TimeTagAFields z = ReadTimeTagA(ta);
    AppendDateText(z, s);
    AppendClockText(z, s);
    // Seconds in at least two digits, milliseconds in at least three.
    s += ':';
    AppendTwoDigits(s, f.seconds);
    s += ',';
    AppendThreeDigits(s, f.ms);
    AppendTariffText(z, s);
}

std::string ZeitBText(T_TeleAusgabe& ta) {
    std::string s;
    AppendZeitBText(ta, s);
    return s;
}

void AppendObjBereichText(T_TeleAusgabe& ta, std::string& s) {
    if (!Fits(ta, 2)) return;
    const int first = TeleNaechstesByte(ta);
    const int last = TeleNaechstesByte(ta);
    AppendTxtZahl(s, 298, first);
    AppendTxtZahl(s, 299, last);
    s += "  ";
}

std::string ObjBereichText(T_TeleAusgabe& ta) {
    std::string s;
    AppendObjBereichText(ta, s);
    return s;
}

void AppendZeitPunktText(T_TeleAusgabe& ta, std::string& s) {
    if (!Fits(ta, core::kTimeTagALg)) return;
    AppendTxt(s, 296);
    AppendZeitAText(ta, s);
}

std::string ZeitPunktText(T_TeleAusgabe& ta) {
    std::string s;
    AppendZeitPunktText(ta, s);
    return s;
}

void AppendZeitBereichText(T_TeleAusgabe& ta, std::string& s) {
    if (!Fits(ta, 2 * core::kTimeTagALg)) return;
    AppendZeitPunktText(ta, s);
    AppendTxt(s, 297);
    AppendZeitAText(ta, s);
}

std::string ZeitBereichText(T_TeleAusgabe& ta) {
    std::string s;
    AppendZeitBereichText(ta, s);
    return s;
}

void AppendZaehlwertText(T_TeleAusgabe& ta, std::string& s) {
    const int typ = ta.te.typ;
    const int w = core::TeleTypWertLg(typ);
    if (w < 2 || w > 4 || !Fits(ta, TeleElementLg(typ))) return;
    // The element lies in the record's data (Fits): its octets are read where they stand.
    std::int64_t raw = 0;
    for (int i = 0; i < w; ++i) raw |= std::int64_t{Octet(ta, i)} << (8 * i);
    const std::uint8_t q = Octet(ta, w);
    ta.pb += w + 1;
    const auto v = static_cast<std::int32_t>(SignExtend(raw, w));
    core::AppendIntGrouped(s, v, TotalBreite[static_cast<std::size_t>(w)]);
    s += "  ";
    AppendQualText(q, s);
    const bool sig = core::TeleMitSig(typ);
    if (sig) {
        AppendTxtZahl(s, 369, Octet(ta, 0));
        s += "  ";
    }
    // Only a type that carries signatures has one at the cursor to compare.
    if (ta.te.stat == core::kStatSignatureWrong && sig && core::TeleSigCalc(ta.te, ta.objnr) != Octet(ta, 0)) {
        AppendTxt(s, 368);
    }
    if (v > TotalGrenze[static_cast<std::size_t>(w)] || v < -TotalGrenze[static_cast<std::size_t>(w)]) {
        AppendTxt(s, 366);
    }
    if (sig) ++ta.pb;
}

std::string ZaehlwertText(T_TeleAusgabe& ta) {
    std::string s;
    AppendZaehlwertText(ta, s);
    return s;
}

void AppendInfoObjText(T_TeleAusgabe& ta, std::string& s) {
    const int typ = ta.te.typ;
    const int n = TeleElementLg(typ);
    if (n > 0 && !Fits(ta, n)) {
        // An element cut short by the frame end: what is left of it in hex, and no more reading.
        const int r = TeleDataEnd(ta.te) - ta.pb;
        if (ta.pb < 0 || r <= 0) return;
        const int start = ta.pb;
        AppendHexAsciiText(ta, r, s);
        ta.pb = start + r;
        return;
    }
    switch (typ) {
    case 1: {
        const std::uint8_t q = TeleNaechstesByte(ta);
        AppendTxt(s, 284 + (q & 1));
        AppendTxtZahl(s, 270, q >> 1);
        s += "  ";
        AppendZeitBText(ta, s);
        return;
    }
    case 2: case 3: case 4: case 5: case 6: case 7:
    case 8: case 9: case 10: case 11: case 12: case 13:
        AppendZaehlwertText(ta, s);
        return;
    case 70:
        AppendCoiText(TeleNaechstesByte(ta), s);
        return;
    case 71: {
        const std::uint8_t m = TeleNaechstesByte(ta);
        const std::uint8_t p = TeleNaechstesByte(ta);
        const auto v = static_cast<std::uint32_t>(TeleWertLesen(ta, 4));
        AppendTxt(s, 293);
        core::AppendHexByte(s, m);
        AppendTxtZahl(s, 294, p);
        AppendTxt(s, 295);
        for (int i = 3; i >= 0; --i) core::AppendHexByte(s, static_cast<std::uint8_t>(v >> (8 * i)));
        return;
    }
    case 72:
        AppendZeitBText(ta, s);
        return;
    case 100: case 101: case 103: case 104: case 108: case 112: case 116:
        return;
    case 102:
        AppendZeitBereichText(ta, s);
        return;
    case 105: case 109: case 113: case 117:
        AppendObjBereichText(ta, s);
        return;
    case 106: case 110: case 114: case 118:
        AppendZeitPunktText(ta, s);
        return;
    case 107: case 111: case 115: case 119:
        AppendObjBereichText(ta, s);
        AppendZeitPunktText(ta, s);
        return;
    case 120: case 121: case 122: case 123:
        AppendObjBereichText(ta, s);
        AppendZeitBereichText(ta, s);
        return;
    default:
        // No element: the cursor gives back the octet that was taken as an object address.
        if (ta.pb > 0) --ta.pb;
        return;
    }
}

std::string InfoObjText(T_TeleAusgabe& ta) {
    std::string s;
    AppendInfoObjText(ta, s);
    return s;
}

}  // namespace z102::interpret
