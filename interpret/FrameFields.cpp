// Telegram text of the frame fields: control, type, cause, addresses, objects, compact lines.
#include "interpret/TelegramOutput.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "core/Addresses.h"
#include "core/Encoding.h"
#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TimeText.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "interpret/Colours.h"
#include "interpret/Filter.h"
#include "interpret/OutputInternals.h"
#include "interpret/NameTables.h"

namespace z102::interpret {

namespace {

using core::AllgVar;
using core::ParAlg;

// Program texts.
constexpr int kTxtFunction = 30;         // + function code, + 16 for secondary frames
constexpr int kTxtSecondary = 16;
constexpr int kTxtSingleChar = 62;
constexpr int kTxtTypName = 70;          // + type, up to 128
constexpr int kFirstRawType = core::kRawKindAsdu;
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

constexpr int kTxtUrsName = 200;         // + cause
constexpr std::size_t kLongNameMax = 255;

// Long names of types and causes in the long format, short ones in every other.
int NameMode() { return core::SetupDisplayFormat() == kFmtLong ? kNameLong : kNameShort; }
int Lalg() { return std::clamp<std::int32_t>(ParAlg.lalg, 0, 2); }
// Lengths derived from the parameters; a damaged parameter file must not steer the cursor far off.
int Calg() { return std::clamp<std::int32_t>(ParAlg.calg, 0, static_cast<int>(sizeof(core::T_TeByte))); }
int Oalg() { return std::clamp<std::int32_t>(ParAlg.oalg, 0, 4); }

// The common time tag a of integrated totals, read with the cursor kept; only when the frame
// has room for it after the record address.
void AppendCommonTimeTag(T_TeleAusgabe& ta, std::string& s) {
    const int at = Lg(ta.te) - kTimeTagFromEnd;
    if (at < AllgVar.OaI) return;
    const int pb = ta.pb;
    ta.pb = at;
    AppendZeitAText(ta, s);
    ta.pb = pb;
}

// The information element at the cursor, n octets long, or what the frame still holds of it,
// appended to s; when nothing of the object is left, what was appended from `part` on is
// replaced by the octets before it, or dropped (the record ends).
void AppendObjInfoText(T_TeleAusgabe& ta, int n, std::string& s, std::size_t part) {
    int r = TeleRestLg(ta);
    if (r >= n) {
        AppendInfoObjText(ta, s);
    } else if (r >= 0) {
        if (r > 0) AppendHexAsciiText(ta, r, s);
    } else {
        const int oalg = Oalg();
        ta.pb = std::max(ta.pb - oalg, 0);
        r += oalg;
        s.resize(part);
        if (r > 0) {
            AppendByteBereichText(0, r - 1, s);
            AppendHexAsciiText(ta, r, s);
        }
    }
}

// The octets left before the checksum, up to one line of them, labelled by their position.
void AppendRemainingOctets(T_TeleAusgabe& ta, std::string& s) {
    const int r = TeleRestLg(ta);
    if (r <= 0) return;
    const int cnt = std::min(r, kDumpPerLine);
    const int first = ta.pb;
    AppendByteBereichText(first, first + cnt - 1, s);
    AppendHexAsciiText(ta, cnt, s);
}

}  // namespace

// ---------------------------------------------------------------- names

std::string_view TxtTeilView(int n, int mode, std::string& scratch) {
    const std::string_view s = core::TxtView(n);
    const std::size_t p = s.find("  ");
    if (p == std::string_view::npos) return s;
    if (mode != kNameLong) return s.substr(0, p);
    // The long part is cut to 255 characters: well-formed text of at most 255 octets already is.
    const std::string_view rest = s.substr(p + 2);
    if (rest.size() <= kLongNameMax && (core::IsAscii(rest) || core::IsValidUtf8(rest))) return rest;
    scratch = core::TxtTeil(n, mode);
    return scratch;
}

void AppendTypText(std::string& s, int typ, int mode) {
    std::string scratch;
    s += TxtTeilView(kTxtTypName + std::min(typ, kFirstRawType), mode, scratch);
}

void AppendUrsText(std::string& s, int cause, int mode) {
    std::string scratch;
    s += TxtTeilView(kTxtUrsName + cause, mode, scratch);
}

// ---------------------------------------------------------------- link layer

void AppendTeleSteuerZeile(T_TeleAusgabe& ta, std::string& s) {
    const std::uint8_t c = ta.te.lc;
    AppendLabelText(s, core::TxtView(kTxtControlLabel));
    const auto hex = [&] {
        core::AppendChars(s, AllgVar.khex, 1);
        core::AppendHexByte(s, c);
        s += "  ";
    };
    if (c == core::kSingleChar) {
        AppendTxt(s, kTxtSingleChar);
        hex();
        return;
    }
    AppendTxt(s, kTxtFunction + (c & core::kFunctionMask) + ((c & core::kBitPrm) == 0 ? kTxtSecondary : 0));
    if (Lalg() != 0) AppendTxtZahl(s, kTxtLa, ta.te.la);
    hex();
    AppendSteuerBitText(ta, c, s);
}

std::string TeleSteuerZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleSteuerZeile(ta, s);
    return s;
}

void AppendSteuerBitText(const T_TeleAusgabe& ta, std::uint8_t c, std::string& s) {
    const int base = ta.pcv && ta.pcv->bp.pro == 1 ? kTxtBitsIec : kTxtBitsOther;
    const bool prm = (c & core::kBitPrm) != 0;
    const int b2 = base + 2 + (prm ? 0 : 2);
    const auto bit = [c](std::uint8_t mask) { return (c & mask) != 0 ? 1 : 0; };
    AppendTxtZahl(s, base, bit(core::kBitDir));
    AppendTxtZahl(s, base + 1, bit(core::kBitPrm));
    AppendTxtZahl(s, b2, bit(prm ? core::kBitFcb : core::kBitAcd));
    AppendTxtZahl(s, b2 + 1, bit(prm ? core::kBitFcv : core::kBitDfc));
}

std::string SteuerBitText(const T_TeleAusgabe& ta, std::uint8_t c) {
    std::string s;
    AppendSteuerBitText(ta, c, s);
    return s;
}

// ---------------------------------------------------------------- application header

void AppendTeleTypZeile(T_TeleAusgabe& ta, std::string& s) {
    const T_Telegramm& te = ta.te;
    if (Lg(te) < kMinTypeLineLg) return;
    const int typ = te.typ;
    AppendFeldLabel(ta, kTxtTypeLabel, s);
    core::AppendInt(s, typ);
    s += '=';
    if (core::SetupDisplayFormat() == kFmtShort) {
        const std::size_t name = s.size();
        AppendTypNameKurz(ta, s);
        TrimTail(s, name);
        s += "  ";
        AppendTeleUrsZeile(ta, s);
        s += "  ";
        AppendTeleCaZeile(ta, s);
        return;
    }
    AppendTypText(s, typ, kNameLong);
    if (ta.objanz > 1) {
        s += ", ";
        core::AppendInt(s, ta.objanz);
        AppendTxt(s, (te.struk & core::kVsqSq) != 0 ? kTxtObjectsSq : kTxtObjects);
    }
}

std::string TeleTypZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleTypZeile(ta, s);
    return s;
}

void AppendTeleUrsZeile(T_TeleAusgabe& ta, std::string& s) {
    if (core::SetupDisplayFormat() == kFmtLong) AppendFeldLabel(ta, kTxtCauseLabel, s);
    AppendUrsLangText(ta, s);
}

std::string TeleUrsZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleUrsZeile(ta, s);
    return s;
}

void AppendTeleCaZeile(T_TeleAusgabe& ta, std::string& s) {
    if (core::SetupDisplayFormat() == kFmtLong) AppendFeldLabel(ta, kTxtCaLabel, s);
    AppendCaAnzeige(ta.te.ca, s);
    s += "   ";
    ta.pb = AllgVar.CaI + Calg();
    AppendRadrText(ta, s);
}

std::string TeleCaZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleCaZeile(ta, s);
    return s;
}

void AppendTypNameKurz(const T_TeleAusgabe& ta, std::string& s) {
    const int typ = ta.te.typ;
    const std::string& name = core::NameTab[static_cast<std::size_t>(typ)];
    if (!name.empty()) {
        s += name;
        return;
    }
    // Every type from 128 on shares one name text, as TypText has it.
    AppendTxt(s, kTxtTypName + std::min(typ, kFirstRawType));
    s += "  ";
}

std::string TypNameKurz(const T_TeleAusgabe& ta) {
    std::string s;
    AppendTypNameKurz(ta, s);
    return s;
}

void AppendUrsLangText(const T_TeleAusgabe& ta, std::string& s) {
    const std::uint8_t u = ta.te.urs;
    const int c = u & core::kCauseMask;
    AppendTxtPaar(s, (u & core::kCauseT) != 0 ? kTxtTestBit : 0, (u & core::kCauseNeg) != 0 ? kTxtNegBit : 0);
    core::AppendInt(s, c);
    s += '=';
    AppendUrsText(s, c, NameMode());
}

std::string UrsLangText(const T_TeleAusgabe& ta) {
    std::string s;
    AppendUrsLangText(ta, s);
    return s;
}

void AppendUrsKurzText(const T_TeleAusgabe& ta, std::string& s) {
    const std::uint8_t u = ta.te.urs;
    const int c = u & core::kCauseMask;
    const std::size_t from = s.size();
    AppendTxtPaar(s, (u & core::kCauseT) != 0 ? kTxtTestShort : 0, (u & core::kCauseNeg) != 0 ? kTxtNegShort : 0);
    std::string scratch;
    const std::string_view t = TxtTeilView(kTxtUrsName + c, kNameShort, scratch);
    if (t == core::TxtView(kTxtUnknownCause)) AppendTxtZahl(s, kTxtCotShort, c);
    else s += t;
    LinksBuendigTail(s, from, kCauseWidth);
}

std::string UrsKurzText(const T_TeleAusgabe& ta) {
    std::string s;
    AppendUrsKurzText(ta, s);
    return s;
}

void AppendRadrText(T_TeleAusgabe& ta, std::string& s) {
    // A frame that ends before its record address shows none rather than a made-up 0.
    if (ta.pb >= 0 && ta.pb < Lg(ta.te)) {
        AppendTxtZahl(s, kTxtRadr, TeleNaechstesByte(ta));
        s += "  ";
    }
    if (core::IstZaehlTyp(ta.te.typ)) AppendCommonTimeTag(ta, s);
}

std::string RadrText(T_TeleAusgabe& ta) {
    std::string s;
    AppendRadrText(ta, s);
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

void ObjAdrSet(T_TeleAusgabe& ta) {
    ta.oa = TelObjByte(ta.objnr, ta.te);
    ++ta.objzl;
    const int typ = ta.te.typ;
    // Every object takes at least one octet, so stepping through objects always moves on (a type
    // without element in a frame that is longer than it should be).
    const std::int64_t size = core::TypBekannt(typ) ? std::max(ObjectSize(typ), 1) : 1;
    const std::int64_t pos = AllgVar.OaI + 1 + (static_cast<std::int64_t>(ta.objnr) - 1) * size;
    // Past the frame the cursor stands at its end: no object octet is read from there.
    ta.pb = static_cast<int>(std::clamp<std::int64_t>(pos, 0, Lg(ta.te)));
    if (static_cast<std::int64_t>(ta.oa) != ta.oatxt) AusgabeFarbe(ta);
}

void AppendObjAdrText(T_TeleAusgabe& ta, std::string& s) {
    ObjAdrSet(ta);
    AppendOaMitText(static_cast<std::uint32_t>(ta.oa), ta.obji, s);
}

std::string ObjAdrText(T_TeleAusgabe& ta) {
    std::string s;
    AppendObjAdrText(ta, s);
    return s;
}

void AppendTeleObjZeile(T_TeleAusgabe& ta, std::string& s) {
    if (!ObjWeiter(ta)) return;
    const int typ = ta.te.typ;
    // The signature octet belongs to the object: an object without it is cut short.
    int n = ObjectSize(typ);
    // A type without information element shows one object line; whatever follows it in the
    // frame is dumped, so the output always moves on.
    if (typ >= core::kFirstTypeWithoutIoa && n == 0 && ta.objnr > 1) {
        AppendRemainingOctets(ta, s);
        return;
    }
    const std::size_t line = s.size();
    AppendFeldLabel(ta, kTxtObjLabel, s);
    if (typ < core::kFirstTypeWithoutIoa) {
        AppendObjAdrText(ta, s);
        --n;
    }
    AppendObjInfoText(ta, n, s, line);
}

std::string TeleObjZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleObjZeile(ta, s);
    return s;
}

void AppendTeleRestHexZeile(T_TeleAusgabe& ta, std::string& s) {
    if (TeleObjEnd(ta)) return;
    const int k = (ta.znr - 7) * kDumpPerLine;
    const int cnt = std::min(kDumpPerLine, TeleRestLg(ta));
    const std::size_t from = s.size();
    core::AppendInt(s, k + 1);
    s += '-';
    core::AppendInt(s, k + cnt);
    s += ":  ";
    core::PadTail(s, from, kObjLabelWidth);
    AppendHexAsciiText(ta, cnt, s);
}

std::string TeleRestHexZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleRestHexZeile(ta, s);
    return s;
}

// ---------------------------------------------------------------- compact format

void AppendTeleKompaktZeile(T_TeleAusgabe& ta, std::string& s) {
    const T_Telegramm& te = ta.te;
    const std::uint8_t stat = te.stat;
    const int lg = Lg(te);
    const std::size_t line = s.size();
    if (ta.znr > 1) {
        if (te.ta == core::kTaText || TeleObjEnd(ta)) return;
        if (stat == core::kStatRaw || !core::TypBekannt(te.typ)) AppendTeleRestHexZeile(ta, s);
        else AppendTeleObjZeile(ta, s);
        if (s.size() != line) s.insert(line, static_cast<std::size_t>(std::max(ta.lgztlk, 0)), ' ');
        return;
    }

    ta.lgztlk = 0;
    if (GoodFixedFrame(te) && !OptLink()) return;
    AppendRichtungText(ta, s);
    s += "  ";
    if (OptTime()) {
        core::AppendCardGrouped(s, static_cast<std::uint32_t>(te.nr), 5);
        s += "  ";
        core::AppendTimeMs(s, te.dt);
        s += "  ";
    }

    if (stat == core::kStatRts || stat == core::kStatModemLines) {
        AppendTeleStatText(ta, s);
        return;
    }
    if (te.ta == core::kTaText) {
        if (StatMitLa(stat)) {
            core::AppendInt(s, te.la);
            s += "  ";
        }
        AppendTeleStatText(ta, s);
        return;
    }
    if (stat == core::kStatRaw) {
        ta.pb = 0;
        ta.znr = 6;
        AppendTeleStatText(ta, s);
        return;
    }

    if (OptLink() || stat < core::kStatGood) {
        const bool e5 = te.ta == core::kTaFixed && lg >= 1 && te.b[0] == core::kSingleChar;
        const std::size_t la = s.size();
        if (Lalg() != 0 && !e5) core::AppendInt(s, te.la);
        core::PadTail(s, la, LaBreite[static_cast<std::size_t>(Lalg())]);
        s += " $";
        core::AppendHexByte(s, te.lc);
        s += "  ";
    }
    if (te.ta == core::kTaFixed) {
        AppendTeleStatText(ta, s);
        return;
    }
    if (lg < AllgVar.OaI) {
        // A frame that ends before its record address has no application fields to show, and
        // no line follows.
        ta.pb = lg;
        AppendTeleStatText(ta, s);
        return;
    }

    if (!ObjWeiter(ta)) {
        s.resize(line);
        return;
    }

    const int typ = te.typ;
    const std::size_t ca = s.size();
    AppendCaAnzeige(te.ca, s);
    LinksBuendigTail(s, ca, AllgVar.lgcastr);
    AppendTypNameKurz(ta, s);
    AppendUrsKurzText(ta, s);
    core::AppendInt(s, te.b[AllgVar.OaI - 1]);
    s += "  ";
    ta.lgztlk = static_cast<int>(core::Utf8Length(std::string_view(s).substr(line))) - kObjLabelWidth;

    int n = ObjectSize(typ);
    if (typ < core::kFirstTypeWithoutIoa) {
        AppendObjAdrText(ta, s);
        --n;
    } else {
        ta.pb = AllgVar.OaI;
    }
    // Bounded like an object line: an element cut off by the frame end shows what is left of it.
    AppendObjInfoText(ta, n, s, s.size());
    if (core::IstZaehlTyp(typ)) AppendCommonTimeTag(ta, s);
    ta.znr = 6;
    AppendTeleStatText(ta, s);
}

std::string TeleKompaktZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleKompaktZeile(ta, s);
    return s;
}

}  // namespace z102::interpret
