// Export format: separator-terminated fields, one line per information object.
//
// Like the display builders, the export reads objects only inside the record's data (the octets
// before checksum and end octet): an object that does not fit there writes no information fields
// and ends the record, so a damaged record never makes the export read past its frame.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Encoding.h"
#include "core/TimeBase.h"
#include "core/Up1.h"
#include "core/Vocabulary.h"
#include "core/Z2Dat.h"
#include "interpret/OutputInternals.h"
#include "interpret/TeleAusgabe.h"

namespace z102::interpret {

using core::AllgVar;
using core::ParAlg;

namespace {

// Empty fields in front of the hex text of a hex line: where the information fields of an object
// line start, for a supported and for an unsupported type.
constexpr int kLeerBekannt = 18;
constexpr int kLeerUnbekannt = 15;

// One field: its text, with every separator in it turned into a blank so that the columns after
// it keep their place, then the separator.
void Feld(std::string& s, std::string_view text) {
    const std::string tz = core::Utf8FromCode(AllgVar.tz);
    std::string t(text);
    if (!tz.empty()) {
        for (std::size_t p = t.find(tz); p != std::string::npos; p = t.find(tz, p + 1)) t.replace(p, tz.size(), " ");
    }
    s += t;
    s += tz;
}

void Zahlen(std::string& s, const std::vector<std::int64_t>& values) { s += core::IntListeStr(values); }

// The cursor to the frame's end: TeleObjEnd holds from there, so the record has no further line.
void SatzEnde(T_TeleAusgabe& ta) { ta.pb = Lg(ta.te); }

// The next octet; only called once Passt has vouched for it.
std::uint8_t Naechstes(T_TeleAusgabe& ta) { return ta.te.b[static_cast<std::size_t>(ta.pb++)]; }

std::int64_t WertLesen(T_TeleAusgabe& ta, int n) {
    if (n < 1 || n > 4) return 0;
    std::int64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::int64_t{Naechstes(ta)} << (8 * i);
    // Two's complement of the value's own width.
    return VorzeichenErw(v, n);
}

// The five octets of time tag a as ten fields; day and month as they stand.
void ExpZeitA(T_TeleAusgabe& ta, std::string& s) {
    const T_ZeitA z = ZeitALesen(ta);
    Zahlen(s, {z.day, z.month, z.year, z.su ? 1 : 0, z.iv ? 1 : 0, z.tis ? 1 : 0, z.eti, z.pti, z.hour, z.minute});
}

void ExpZeitB(T_TeleAusgabe& ta, std::string& s) {
    const T_ZeitBMs f = ZeitBMsLesen(ta);
    ExpZeitA(ta, s);
    Zahlen(s, {f.sekunden, f.ms});
}

void ExpZaehlwert(T_TeleAusgabe& ta, std::string& s) {
    const int w = TeleTypWertLg(ta.te.typ);
    const std::int64_t v = WertLesen(ta, w);
    const std::uint8_t q = Naechstes(ta);
    if (TeleMitSig(ta.te.typ)) ++ta.pb;
    Zahlen(s, {v, q & core::kSeqFlags, q & core::kSeqNumberMask});
}

// Fields of the information element at the cursor. An element that the data do not hold in
// full writes nothing and ends the record.
void ExpInfo(T_TeleAusgabe& ta, std::string& s) {
    const int typ = ta.te.typ;
    if (!Passt(ta, TeleElementLg(typ))) {
        SatzEnde(ta);
        return;
    }
    switch (typ) {
    case 1: {
        const std::uint8_t q = Naechstes(ta);
        Zahlen(s, {q & 1, q >> 1});
        ExpZeitB(ta, s);
        break;
    }
    case 2: case 3: case 4: case 5: case 6: case 7:
    case 8: case 9: case 10: case 11: case 12: case 13:
        ExpZaehlwert(ta, s);
        if (ta.objnr == ta.objanz) {
            if (Passt(ta, core::kTimeTagALg)) {
                ExpZeitA(ta, s);
            } else {
                SatzEnde(ta);
            }
        }
        break;
    case 70:
        Zahlen(s, {Naechstes(ta)});
        break;
    case 71: {
        const std::uint8_t m = Naechstes(ta);
        const std::uint8_t p = Naechstes(ta);
        const std::int64_t v = WertLesen(ta, 4);
        Zahlen(s, {m, p, v});
        break;
    }
    case 72:
        ExpZeitB(ta, s);
        break;
    case 102:
        ExpZeitA(ta, s);
        ExpZeitA(ta, s);
        break;
    case 105: case 109: case 113: case 117: {
        const std::uint8_t first = Naechstes(ta);
        Zahlen(s, {first, Naechstes(ta)});
        break;
    }
    case 106: case 110: case 114: case 118:
        ExpZeitA(ta, s);
        break;
    case 107: case 111: case 115: case 119: {
        const std::uint8_t first = Naechstes(ta);
        Zahlen(s, {first, Naechstes(ta)});
        ExpZeitA(ta, s);
        break;
    }
    case 120: case 121: case 122: case 123: {
        const std::uint8_t first = Naechstes(ta);
        Zahlen(s, {first, Naechstes(ta)});
        ExpZeitA(ta, s);
        ExpZeitA(ta, s);
        break;
    }
    default:
        break;
    }
}

// The object address of the current object (ObjAdrText moves the cursor to its information);
// false when that address octet is not in the record's data, which ends the record.
bool ObjAdresse(T_TeleAusgabe& ta) {
    ObjAdrText(ta);
    if (ta.pb < 1 || ta.pb - 1 >= TeleDatenEnde(ta.te)) {
        SatzEnde(ta);
        return false;
    }
    return true;
}

std::string ErsteZeile(T_TeleAusgabe& ta) {
    const T_Telegramm& te = ta.te;
    const core::SysTime d = core::DecodeDateTime(te.dt);
    // Fields 3 onwards are kept apart: up to field 16 they are what every further line repeats.
    std::string s;
    Feld(s, RichtungText(ta));
    Feld(s, core::KurzDatumStr(d.year, d.month, d.day));
    Feld(s, core::ZeitStr(te.dt));
    Zahlen(s, {d.ms, te.ta});
    Feld(s, TeleStatText(ta));
    std::string kopf;
    Zahlen(kopf, {te.nr, 0});
    if (te.lg == 0 || te.ta == core::kTaText) return kopf + s;
    Zahlen(s, {te.lc});
    if (te.lg != 1 && ParAlg.lalg > 0) Zahlen(s, {te.la});
    if (te.ta != core::kTaVariable) return kopf + s;
    Feld(s, core::TypText(te.typ, kNameShort));
    Zahlen(s, {te.typ, te.struk, te.urs, te.ca});
    // The record address is written only when the frame holds it; the field keeps its place.
    const int radr = AllgVar.OaI - 1;
    if (radr >= 0 && radr < Lg(te)) {
        Zahlen(s, {te.b[static_cast<std::size_t>(radr)]});
    } else {
        Feld(s, "");
    }
    if (te.lg <= ParAlg.lalg + 11 + ParAlg.calg) return kopf + s;
    ta.ExpStr = s;
    if (te.typ < core::kFirstTypeWithoutIoa) {
        if (!ObjAdresse(ta)) return kopf + s;
        Zahlen(s, {ta.oa});
    } else {
        ta.pb = AllgVar.OaI;
    }
    ExpInfo(ta, s);
    return kopf + s;
}

std::string HexZeile(T_TeleAusgabe& ta) {
    const T_Telegramm& te = ta.te;
    const bool modem = te.ta == core::kTaModem;
    // A modem text is dumped from its first octet to its end; a frame up to its last two octets.
    if (modem && ta.znr == 4) ta.pb = 0;
    const int ende = modem ? Lg(te) : TeleDatenEnde(te);
    int n = ende - ta.pb;
    if (ta.pb < 0 || n <= 0) return {};
    if (n > kDumpPerLine) n = kDumpPerLine;
    std::string s;
    Zahlen(s, {te.nr, ta.znr - 3});
    s += core::ZeichenStr(AllgVar.tz, core::TypBekannt(te.typ) ? kLeerBekannt : kLeerUnbekannt);
    const int start = ta.pb;
    const std::string hex = HexAsciiText(ta, n);
    ta.pb = start + n;
    // The hex text is the last field and has no separator after it; one in its ASCII column
    // still becomes a blank so that a reader splitting at separators sees one field.
    std::string feld;
    Feld(feld, hex);
    feld.resize(feld.size() - core::Utf8FromCode(AllgVar.tz).size());
    return s + feld;
}

}  // namespace

std::string TeleExpZeile(T_TeleAusgabe& ta) {
    const T_Telegramm& te = ta.te;
    if (te.ta == core::kTaVariable && !ObjWeiter(ta)) return {};
    if (ta.znr <= 3) {
        ta.znr = 3;
        ta.ExpStr.clear();
        return ErsteZeile(ta);
    }
    if (te.ta == core::kTaText) return {};
    const bool modem = te.ta == core::kTaModem;
    // A modem text ends with its octets, not at a frame's checksum.
    if (!modem && TeleObjEnd(ta)) return {};
    // Object lines belong to variable frames, the only records whose first line names the type.
    if (modem || te.ta != core::kTaVariable || !core::TypBekannt(te.typ)) return HexZeile(ta);
    // A type without object addresses carries one element: what follows it is no further object
    // (and an element of length 0 would never move the cursor on).
    if (te.typ >= core::kFirstTypeWithoutIoa) return {};
    // Further objects exist only behind the fixed fields that the first line found.
    if (te.lg <= ParAlg.lalg + 11 + ParAlg.calg) return {};
    if (!ObjAdresse(ta)) return {};
    std::string s;
    Zahlen(s, {te.nr, ta.objzl - 1});
    s += ta.ExpStr;
    Zahlen(s, {ta.oa});
    ExpInfo(ta, s);
    return s;
}

}  // namespace z102::interpret
