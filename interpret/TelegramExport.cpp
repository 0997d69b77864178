// Export format: separator-terminated fields, one line per information object.
//
// Like the display builders, the export reads objects only inside the record's data (the octets
// before checksum and end octet): an object that does not fit there writes no information fields
// and ends the record, so a damaged record never makes the export read past its frame.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Encoding.h"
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

// Empty fields in front of the hex text of a hex line: where the information fields of an object
// line start, for a supported and for an unsupported type.
constexpr int kLeerBekannt = 18;
constexpr int kLeerUnbekannt = 15;

// One line in the making. Numbers and their separators collect in a small buffer of the line's
// own and go to the line in one piece before any other text does, so that a field costs no call
// into the string; Text() hands out the line with everything collected so far in it.
class Zeile {
public:
    explicit Zeile(std::string& line) : s_(line) {
        const char32_t c = AllgVar.tz;
        if (c < 0x80) {
            tz_[0] = static_cast<char>(c);
            tzLen_ = 1;
        } else {
            const std::string t = core::Utf8FromCode(c);
            tzLen_ = std::min(t.size(), sizeof tz_);
            std::memcpy(tz_, t.data(), tzLen_);
        }
    }
    ~Zeile() { Flush(); }
    Zeile(const Zeile&) = delete;
    Zeile& operator=(const Zeile&) = delete;

    std::string& Text() {
        Flush();
        return s_;
    }

    // A number and its separator.
    void Zahl(std::int64_t v) {
        if (n_ > sizeof buf_ - kFeldMax) Flush();
        if (v >= 0 && v < 100) {
            // Most fields: without the general conversion.
            if (v >= 10) buf_[n_++] = static_cast<char>('0' + v / 10);
            buf_[n_++] = static_cast<char>('0' + v % 10);
        } else {
            n_ = static_cast<std::size_t>(std::to_chars(buf_ + n_, buf_ + n_ + kZiffernMax, v).ptr - buf_);
        }
        Tz();
    }
    // n separators (empty fields).
    void Leer(int n) {
        for (int i = 0; i < n; ++i) {
            if (n_ > sizeof buf_ - kFeldMax) Flush();
            Tz();
        }
    }

    // Every separator in what was appended to the line from `from` on becomes a blank, so that
    // the columns after it keep their place.
    void Entschaerfen(std::size_t from) {
        Flush();
        if (tzLen_ == 0 || from >= s_.size()) return;
        if (tzLen_ == 1) {
            char* p = s_.data() + from;
            char* const e = s_.data() + s_.size();
            while ((p = static_cast<char*>(std::memchr(p, tz_[0], static_cast<std::size_t>(e - p)))) != nullptr) *p++ = ' ';
            return;
        }
        const std::string_view tz(tz_, tzLen_);
        for (std::size_t p = s_.find(tz, from); p != std::string::npos; p = s_.find(tz, p + 1)) s_.replace(p, tzLen_, " ");
    }
    // Ends the text field that was appended to the line from `from` on.
    void FeldEnde(std::size_t from) {
        Entschaerfen(from);
        Tz();
    }

private:
    static constexpr std::size_t kZiffernMax = 20;
    static constexpr std::size_t kFeldMax = kZiffernMax + 4;

    void Tz() {
        buf_[n_] = tz_[0];
        if (tzLen_ == 1) {
            ++n_;
            return;
        }
        // A separator of several octets (a character beyond ASCII): the room for four is always there.
        std::memcpy(buf_ + n_, tz_, sizeof tz_);
        n_ += tzLen_;
    }
    void Flush() {
        if (n_ == 0) return;
        s_.append(buf_, n_);
        n_ = 0;
    }

    std::string& s_;
    char tz_[4] = {};
    std::size_t tzLen_ = 0;
    char buf_[256];
    std::size_t n_ = 0;
};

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
void ExpZeitA(T_TeleAusgabe& ta, Zeile& z) {
    const T_ZeitA t = ZeitALesen(ta);
    for (const int v : {t.day, t.month, t.year, t.su ? 1 : 0, t.iv ? 1 : 0, t.tis ? 1 : 0, t.eti, t.pti, t.hour, t.minute})
        z.Zahl(v);
}

void ExpZeitB(T_TeleAusgabe& ta, Zeile& z) {
    const T_ZeitBMs f = ZeitBMsLesen(ta);
    ExpZeitA(ta, z);
    z.Zahl(f.sekunden);
    z.Zahl(f.ms);
}

void ExpZaehlwert(T_TeleAusgabe& ta, Zeile& z) {
    const int w = TeleTypWertLg(ta.te.typ);
    const std::int64_t v = WertLesen(ta, w);
    const std::uint8_t q = Naechstes(ta);
    if (TeleMitSig(ta.te.typ)) ++ta.pb;
    z.Zahl(v);
    z.Zahl(q & core::kSeqFlags);
    z.Zahl(q & core::kSeqNumberMask);
}

// The first and last address octets of a range.
void ExpBereich(T_TeleAusgabe& ta, Zeile& z) {
    const std::uint8_t first = Naechstes(ta);
    z.Zahl(first);
    z.Zahl(Naechstes(ta));
}

// Fields of the information element at the cursor. An element that the data do not hold in
// full writes nothing and ends the record.
void ExpInfo(T_TeleAusgabe& ta, Zeile& z) {
    const int typ = ta.te.typ;
    if (!Passt(ta, TeleElementLg(typ))) {
        SatzEnde(ta);
        return;
    }
    switch (typ) {
    case 1: {
        const std::uint8_t q = Naechstes(ta);
        z.Zahl(q & 1);
        z.Zahl(q >> 1);
        ExpZeitB(ta, z);
        break;
    }
    case 2: case 3: case 4: case 5: case 6: case 7:
    case 8: case 9: case 10: case 11: case 12: case 13:
        ExpZaehlwert(ta, z);
        if (ta.objnr == ta.objanz) {
            if (Passt(ta, core::kTimeTagALg)) {
                ExpZeitA(ta, z);
            } else {
                SatzEnde(ta);
            }
        }
        break;
    case 70:
        z.Zahl(Naechstes(ta));
        break;
    case 71: {
        const std::uint8_t m = Naechstes(ta);
        const std::uint8_t p = Naechstes(ta);
        const std::int64_t v = WertLesen(ta, 4);
        z.Zahl(m);
        z.Zahl(p);
        z.Zahl(v);
        break;
    }
    case 72:
        ExpZeitB(ta, z);
        break;
    case 102:
        ExpZeitA(ta, z);
        ExpZeitA(ta, z);
        break;
    case 105: case 109: case 113: case 117:
        ExpBereich(ta, z);
        break;
    case 106: case 110: case 114: case 118:
        ExpZeitA(ta, z);
        break;
    case 107: case 111: case 115: case 119:
        ExpBereich(ta, z);
        ExpZeitA(ta, z);
        break;
    case 120: case 121: case 122: case 123:
        ExpBereich(ta, z);
        ExpZeitA(ta, z);
        ExpZeitA(ta, z);
        break;
    default:
        break;
    }
}

// The object address of the current object (ObjAdrSetzen moves the cursor to its information);
// false when that address octet is not in the record's data, which ends the record.
bool ObjAdresse(T_TeleAusgabe& ta) {
    ObjAdrSetzen(ta);
    if (ta.pb < 1 || ta.pb - 1 >= TeleDatenEnde(ta.te)) {
        SatzEnde(ta);
        return false;
    }
    return true;
}

void ErsteZeile(T_TeleAusgabe& ta, Zeile& z) {
    const T_Telegramm& te = ta.te;
    const core::SysTime d = core::DecodeDateTimeKept(te.dt);
    z.Zahl(te.nr);
    z.Zahl(0);
    // Fields 3 onwards: up to field 16 they are what every further line repeats.
    std::string& s = z.Text();
    const std::size_t feld3 = s.size();
    std::size_t from = s.size();
    AppendRichtungText(ta, s);
    z.FeldEnde(from);
    from = z.Text().size();
    core::AppendKurzDatum(s, d.year, d.month, d.day);
    z.FeldEnde(from);
    from = z.Text().size();
    core::AppendZeit(s, te.dt, d);
    z.FeldEnde(from);
    z.Zahl(d.ms);
    z.Zahl(te.ta);
    from = z.Text().size();
    AppendTeleStatText(ta, s);
    z.FeldEnde(from);
    if (te.lg == 0 || te.ta == core::kTaText) return;
    z.Zahl(te.lc);
    if (te.lg != 1 && ParAlg.lalg > 0) z.Zahl(te.la);
    if (te.ta != core::kTaVariable) return;
    from = z.Text().size();
    AppendTypText(s, te.typ, kNameShort);
    z.FeldEnde(from);
    z.Zahl(te.typ);
    z.Zahl(te.struk);
    z.Zahl(te.urs);
    z.Zahl(te.ca);
    // The record address is written only when the frame holds it; the field keeps its place.
    const int radr = AllgVar.OaI - 1;
    if (radr >= 0 && radr < Lg(te)) {
        z.Zahl(te.b[static_cast<std::size_t>(radr)]);
    } else {
        z.Leer(1);
    }
    if (te.lg <= ParAlg.lalg + 11 + ParAlg.calg) return;
    ta.ExpStr.assign(z.Text(), feld3, std::string::npos);
    if (te.typ < core::kFirstTypeWithoutIoa) {
        if (!ObjAdresse(ta)) return;
        z.Zahl(ta.oa);
    } else {
        ta.pb = AllgVar.OaI;
    }
    ExpInfo(ta, z);
}

void HexZeile(T_TeleAusgabe& ta, Zeile& z) {
    const T_Telegramm& te = ta.te;
    const bool modem = te.ta == core::kTaModem;
    // A modem text is dumped from its first octet to its end; a frame up to its last two octets.
    if (modem && ta.znr == 4) ta.pb = 0;
    const int ende = modem ? Lg(te) : TeleDatenEnde(te);
    int n = ende - ta.pb;
    if (ta.pb < 0 || n <= 0) return;
    if (n > kDumpPerLine) n = kDumpPerLine;
    z.Zahl(te.nr);
    z.Zahl(ta.znr - 3);
    z.Leer(core::TypBekannt(te.typ) ? kLeerBekannt : kLeerUnbekannt);
    const int start = ta.pb;
    // The hex text is the last field and has no separator after it; one in its ASCII column
    // still becomes a blank so that a reader splitting at separators sees one field.
    const std::size_t from = z.Text().size();
    AppendHexAsciiText(ta, n, z.Text());
    ta.pb = start + n;
    z.Entschaerfen(from);
}

}  // namespace

void AppendTeleExpZeile(T_TeleAusgabe& ta, std::string& s) {
    const T_Telegramm& te = ta.te;
    if (te.ta == core::kTaVariable && !ObjWeiter(ta)) return;
    Zeile z(s);
    if (ta.znr <= 3) {
        ta.znr = 3;
        ta.ExpStr.clear();
        ErsteZeile(ta, z);
        return;
    }
    if (te.ta == core::kTaText) return;
    const bool modem = te.ta == core::kTaModem;
    // A modem text ends with its octets, not at a frame's checksum.
    if (!modem && TeleObjEnd(ta)) return;
    // Object lines belong to variable frames, the only records whose first line names the type.
    if (modem || te.ta != core::kTaVariable || !core::TypBekannt(te.typ)) {
        HexZeile(ta, z);
        return;
    }
    // A type without object addresses carries one element: what follows it is no further object
    // (and an element of length 0 would never move the cursor on).
    if (te.typ >= core::kFirstTypeWithoutIoa) return;
    // Further objects exist only behind the fixed fields that the first line found.
    if (te.lg <= ParAlg.lalg + 11 + ParAlg.calg) return;
    if (!ObjAdresse(ta)) return;
    z.Zahl(te.nr);
    z.Zahl(ta.objzl - 1);
    z.Text() += ta.ExpStr;
    z.Zahl(ta.oa);
    ExpInfo(ta, z);
}

std::string TeleExpZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleExpZeile(ta, s);
    return s;
}

}  // namespace z102::interpret
