#include "interpret/TeleAusgabe.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "core/Addresses.h"
#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Up1.h"
#include "core/Vocabulary.h"
#include "core/Z2Dat.h"
#include "interpret/Filter.h"
#include "interpret/OutputInternals.h"
#include "interpret/Z1TxtTb.h"

namespace z102::interpret {

namespace {

using core::AllgVar;
using core::ParAlg;
using core::TxtHolen;

// Program texts.
constexpr int kTxtFunction = 30;         // + function code, + 16 for secondary frames
constexpr int kTxtSecondary = 16;
constexpr int kTxtSingleChar = 62;
constexpr int kTxtTypName = 70;          // + type, up to 128
constexpr int kFirstRawType = 128;
constexpr int kTxtTestBit = 199;
constexpr int kTxtUnknownCause = 200;
constexpr int kTxtNegBit = 267;
constexpr int kTxtRadr = 292;
constexpr int kTxtBitsOther = 378;       // DIR PRM FCB FCV / ACD DFC
constexpr int kTxtBitsIec = 384;         // RES PRM FCB FCV / ACD DFC
constexpr int kTxtCauseLabel = 402;
constexpr int kTxtTypeLabel = 403;
constexpr int kTxtCaLabel = 404;
constexpr int kTxtControlLabel = 406;
constexpr int kTxtObjectsSq = 430;
constexpr int kTxtObjects = 431;
constexpr int kTxtCotShort = 1373;
constexpr int kTxtTestShort = 1374;
constexpr int kTxtNegShort = 1375;

constexpr int kMinTypeLineLg = 9;
constexpr int kTimeTagFromEnd = core::kTimeTagALg + 2;  // common time tag a: before checksum and end
constexpr int kObjLabelWidth = 12;
constexpr int kCauseWidth = 5;
constexpr std::array<int, 3> LaBreite = {0, 3, 5};

int NamenModus() { return core::SetupDisplayFormat() == kFmtLong ? kNameLong : kNameShort; }
int Lalg() { return std::clamp<std::int32_t>(ParAlg.lalg, 0, 2); }
// Lengths derived from the parameters; a damaged parameter file must not steer the cursor far off.
int Calg() { return std::clamp<std::int32_t>(ParAlg.calg, 0, static_cast<int>(sizeof(core::T_TeByte))); }
int Oalg() { return std::clamp<std::int32_t>(ParAlg.oalg, 0, 4); }

// The common time tag a of integrated totals, read with the cursor kept; only when the frame
// has room for it after the record address.
std::string GemeinsameZeit(T_TeleAusgabe& ta) {
    const int at = Lg(ta.te) - kTimeTagFromEnd;
    if (at < AllgVar.OaI) return {};
    const int pb = ta.pb;
    ta.pb = at;
    std::string s = ZeitAText(ta);
    ta.pb = pb;
    return s;
}

// The information element at the cursor, n octets long, or what the frame still holds of it,
// appended to s; s becomes empty when nothing of the object is left (the record ends).
void ObjInfoText(T_TeleAusgabe& ta, int n, std::string& s) {
    int r = TeleRestLg(ta);
    if (r >= n) {
        s += InfoObjText(ta);
    } else if (r >= 0) {
        if (r > 0) s += HexAsciiText(ta, r);
    } else {
        const int oalg = Oalg();
        ta.pb = std::max(ta.pb - oalg, 0);
        r += oalg;
        s = r > 0 ? ByteBereichText(0, r - 1) + HexAsciiText(ta, r) : std::string();
    }
}

// The octets left before the checksum, up to one line of them, labelled by their position.
std::string RestOktette(T_TeleAusgabe& ta) {
    const int r = TeleRestLg(ta);
    if (r <= 0) return {};
    const int cnt = std::min(r, kDumpPerLine);
    const int first = ta.pb;
    return ByteBereichText(first, first + cnt - 1) + HexAsciiText(ta, cnt);
}

}  // namespace

// ---------------------------------------------------------------- link layer

std::string TeleSteuerZeile(T_TeleAusgabe& ta) {
    const std::uint8_t c = ta.te.lc;
    const std::string t = core::Utf8FromCode(AllgVar.khex) + core::HexByteStr(c) + "  ";
    const std::string label = LabelText(TxtHolen(kTxtControlLabel));
    if (c == core::kSingleChar) return label + TxtHolen(kTxtSingleChar) + t;
    const int fn = kTxtFunction + (c & core::kFunctionMask) + ((c & core::kBitPrm) == 0 ? kTxtSecondary : 0);
    const std::string la = Lalg() != 0 ? TxtZahl(kTxtLa, ta.te.la) : std::string();
    return label + TxtHolen(fn) + la + t + SteuerBitText(ta, c);
}

std::string SteuerBitText(const T_TeleAusgabe& ta, std::uint8_t c) {
    const int base = ta.pcv && ta.pcv->bp.pro == 1 ? kTxtBitsIec : kTxtBitsOther;
    const bool prm = (c & core::kBitPrm) != 0;
    const int b2 = base + 2 + (prm ? 0 : 2);
    const auto bit = [c](std::uint8_t mask) { return (c & mask) != 0 ? 1 : 0; };
    return TxtZahl(base, bit(core::kBitDir)) + TxtZahl(base + 1, bit(core::kBitPrm)) +
           TxtZahl(b2, bit(prm ? core::kBitFcb : core::kBitAcd)) +
           TxtZahl(b2 + 1, bit(prm ? core::kBitFcv : core::kBitDfc));
}

// ---------------------------------------------------------------- application header

std::string TeleTypZeile(T_TeleAusgabe& ta) {
    const T_Telegramm& te = ta.te;
    if (Lg(te) < kMinTypeLineLg) return {};
    const int typ = te.typ;
    std::string t = std::to_string(typ) + "=";
    if (core::SetupDisplayFormat() == kFmtShort) {
        std::string s = FeldLabel(ta, kTxtTypeLabel) + t + std::string(TrimBlanks(TypNameKurz(ta))) + "  ";
        s += TeleUrsZeile(ta);
        s += "  ";
        s += TeleCaZeile(ta);
        return s;
    }
    t += core::TypText(typ, kNameLong);
    if (ta.objanz > 1) {
        const int objects = (te.struk & core::kVsqSq) != 0 ? kTxtObjectsSq : kTxtObjects;
        t += ", " + std::to_string(ta.objanz) + TxtHolen(objects);
    }
    return FeldLabel(ta, kTxtTypeLabel) + t;
}

std::string TeleUrsZeile(T_TeleAusgabe& ta) {
    std::string s = UrsLangText(ta);
    if (core::SetupDisplayFormat() == kFmtLong) s = FeldLabel(ta, kTxtCauseLabel) + s;
    return s;
}

std::string TeleCaZeile(T_TeleAusgabe& ta) {
    std::string s = CaAnzeige(ta.te.ca) + "   ";
    ta.pb = AllgVar.CaI + Calg();
    s += RadrText(ta);
    if (core::SetupDisplayFormat() == kFmtLong) s = FeldLabel(ta, kTxtCaLabel) + s;
    return s;
}

std::string TypNameKurz(const T_TeleAusgabe& ta) {
    const int typ = ta.te.typ;
    const std::string& name = core::NameTab[static_cast<std::size_t>(typ)];
    if (!name.empty()) return name;
    // Every type from 128 on shares one name text, as TypText has it.
    return TxtHolen(kTxtTypName + std::min(typ, kFirstRawType)) + "  ";
}

std::string UrsLangText(const T_TeleAusgabe& ta) {
    const std::uint8_t u = ta.te.urs;
    const int c = u & core::kCauseMask;
    return TxtPaar((u & core::kCauseT) != 0 ? kTxtTestBit : 0, (u & core::kCauseNeg) != 0 ? kTxtNegBit : 0) +
           std::to_string(c) + "=" + core::UrsText(c, NamenModus());
}

std::string UrsKurzText(const T_TeleAusgabe& ta) {
    const std::uint8_t u = ta.te.urs;
    const int c = u & core::kCauseMask;
    std::string t = core::UrsText(c, kNameShort);
    if (t == TxtHolen(kTxtUnknownCause)) t = TxtZahl(kTxtCotShort, c);
    return core::LinksBuendig(
        TxtPaar((u & core::kCauseT) != 0 ? kTxtTestShort : 0, (u & core::kCauseNeg) != 0 ? kTxtNegShort : 0) + t,
        kCauseWidth);
}

std::string RadrText(T_TeleAusgabe& ta) {
    std::string s;
    // A frame that ends before its record address shows none rather than a made-up 0.
    if (ta.pb >= 0 && ta.pb < Lg(ta.te)) s = TxtZahl(kTxtRadr, TeleNaechstesByte(ta)) + "  ";
    if (core::IstZaehlTyp(ta.te.typ)) s += GemeinsameZeit(ta);
    return s;
}

// ---------------------------------------------------------------- objects

bool ObjWeiter(T_TeleAusgabe& ta) {
    if (ta.objnr < INT_MAX) ++ta.objnr;
    if (ta.objnr == 1 && ta.obja > 0) ta.objnr = ta.obja;
    const core::T_FltDef& flt = ParAlg.fltAnz;
    if (flt.ein == 0 || flt.oaRow == 0) return true;
    // Testing stops at the last object: a start beyond it, or a telegram without objects, has
    // none to show.
    if (ta.objnr > ta.objanz) return false;
    for (;;) {
        const bool ok = FltObjMatch(flt, ta.te, ta.objnr);
        if (ok || ta.objnr >= ta.objanz) return ok;
        ++ta.objnr;
    }
}

std::string ObjAdrText(T_TeleAusgabe& ta) {
    ta.oa = TelObjByte(ta.objnr, ta.te);
    ++ta.objzl;
    const int typ = ta.te.typ;
    // Every object takes at least one octet, so stepping through objects always moves on (a type
    // without element in a frame that is longer than it should be).
    const std::int64_t size = core::TypBekannt(typ) ? std::max(ObjGroesse(typ), 1) : 1;
    const std::int64_t pos = AllgVar.OaI + 1 + (static_cast<std::int64_t>(ta.objnr) - 1) * size;
    // Past the frame the cursor stands at its end: no object octet is read from there.
    ta.pb = static_cast<int>(std::clamp<std::int64_t>(pos, 0, Lg(ta.te)));
    return AusgabeOa(ta);
}

std::string TeleObjZeile(T_TeleAusgabe& ta) {
    if (!ObjWeiter(ta)) return {};
    const int typ = ta.te.typ;
    // The signature octet belongs to the object: an object without it is cut short.
    int n = ObjGroesse(typ);
    // A type without information element shows one object line; whatever follows it in the
    // frame is dumped, so the output always moves on.
    if (typ >= core::kFirstTypeWithoutIoa && n == 0 && ta.objnr > 1) return RestOktette(ta);
    std::string s = FeldLabel(ta, kTxtObjLabel);
    if (typ < core::kFirstTypeWithoutIoa) {
        s += ObjAdrText(ta);
        --n;
    }
    ObjInfoText(ta, n, s);
    return s;
}

std::string TeleRestHexZeile(T_TeleAusgabe& ta) {
    if (TeleObjEnd(ta)) return {};
    const int k = (ta.znr - 7) * kDumpPerLine;
    const int cnt = std::min(kDumpPerLine, TeleRestLg(ta));
    return core::StrRechtsBr(std::to_string(k + 1) + "-" + std::to_string(k + cnt) + ":  ", kObjLabelWidth) +
           HexAsciiText(ta, cnt);
}

// ---------------------------------------------------------------- compact format

std::string TeleKompaktZeile(T_TeleAusgabe& ta) {
    const T_Telegramm& te = ta.te;
    const std::uint8_t stat = te.stat;
    const int lg = Lg(te);
    if (ta.znr > 1) {
        if (te.ta == core::kTaText || TeleObjEnd(ta)) return {};
        std::string t = stat == core::kStatRaw || !core::TypBekannt(te.typ) ? TeleRestHexZeile(ta) : TeleObjZeile(ta);
        if (!t.empty()) t.insert(0, static_cast<std::size_t>(std::max(ta.lgztlk, 0)), ' ');
        return t;
    }

    ta.lgztlk = 0;
    if (GuterFesterRahmen(te) && !OptLink()) return {};
    std::string s = RichtungText(ta) + "  ";
    if (OptZeit()) s += core::CardStrTsd(static_cast<std::uint32_t>(te.nr), 5) + "  " + core::ZeitMsStr(te.dt) + "  ";

    if (stat == core::kStatRts || stat == core::kStatModemLines) return s + TeleStatText(ta);
    if (te.ta == core::kTaText) {
        if (StatMitLa(stat)) s += std::to_string(te.la) + "  ";
        return s + TeleStatText(ta);
    }
    if (stat == core::kStatRaw) {
        ta.pb = 0;
        ta.znr = 6;
        return s + TeleStatText(ta);
    }

    if (OptLink() || stat < core::kStatGood) {
        const bool e5 = te.ta == core::kTaFixed && lg >= 1 && te.b[0] == core::kSingleChar;
        const std::string la = Lalg() == 0 || e5 ? std::string() : std::to_string(te.la);
        s += core::StrRechtsBr(la, LaBreite[static_cast<std::size_t>(Lalg())]) + " $" + core::HexByteStr(te.lc) + "  ";
    }
    if (te.ta == core::kTaFixed) return s + TeleStatText(ta);
    if (lg < AllgVar.OaI) {
        // A frame that ends before its record address has no application fields to show, and
        // no line follows.
        ta.pb = lg;
        return s + TeleStatText(ta);
    }

    if (!ObjWeiter(ta)) return {};

    const int typ = te.typ;
    s += core::LinksBuendig(CaAnzeige(te.ca), AllgVar.lgcastr) + TypNameKurz(ta) + UrsKurzText(ta) +
         std::to_string(te.b[AllgVar.OaI - 1]) + "  ";
    ta.lgztlk = static_cast<int>(core::Utf8Length(s)) - kObjLabelWidth;

    int n = ObjGroesse(typ);
    if (typ < core::kFirstTypeWithoutIoa) {
        s += ObjAdrText(ta);
        --n;
    } else {
        ta.pb = AllgVar.OaI;
    }
    // Bounded like an object line: an element cut off by the frame end shows what is left of it.
    std::string info;
    ObjInfoText(ta, n, info);
    s += info;
    if (core::IstZaehlTyp(typ)) s += GemeinsameZeit(ta);
    ta.znr = 6;
    return s + TeleStatText(ta);
}

}  // namespace z102::interpret
