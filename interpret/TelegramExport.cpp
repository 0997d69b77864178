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
#include "core/IntegratedTotals.h"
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
constexpr int kEmptyKnownType = 18;
constexpr int kEmptyUnknownType = 15;

// One line in the making. Numbers and their separators collect in a small buffer of the line's
// own and go to the line in one piece before any other text does, so that a field costs no call
// into the string; Text() hands out the line with everything collected so far in it.
class LineBuilder {
public:
    explicit LineBuilder(std::string& line) : s_(line) {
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
    ~LineBuilder() { Flush(); }
    LineBuilder(const LineBuilder&) = delete;
    LineBuilder& operator=(const LineBuilder&) = delete;

    std::string& Text() {
        Flush();
        return s_;
    }

    // A number and its separator.
    void Number(std::int64_t v) {
        if (n_ > sizeof buf_ - kFieldMax) Flush();
        if (v >= 0 && v < 100) {
            // Most fields: without the general conversion.
            if (v >= 10) buf_[n_++] = static_cast<char>('0' + v / 10);
            buf_[n_++] = static_cast<char>('0' + v % 10);
        } else {
            n_ = static_cast<std::size_t>(std::to_chars(buf_ + n_, buf_ + n_ + kDigitsMax, v).ptr - buf_);
        }
        Separator();
    }
    // n separators (empty fields).
    void Empty(int n) {
        for (int i = 0; i < n; ++i) {
            if (n_ > sizeof buf_ - kFieldMax) Flush();
            Separator();
        }
    }

    // Every separator in what was appended to the line from `from` on becomes a blank, so that
    // the columns after it keep their place.
    void BlankSeparators(std::size_t from) {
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
    void EndField(std::size_t from) {
        BlankSeparators(from);
        Separator();
    }

private:
    static constexpr std::size_t kDigitsMax = 20;
    static constexpr std::size_t kFieldMax = kDigitsMax + 4;

    void Separator() {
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
void RecordEnd(T_TeleAusgabe& ta) { ta.pb = Lg(ta.te); }

// The next octet; only called once Fits has vouched for it.
std::uint8_t NextOctet(T_TeleAusgabe& ta) { return ta.te.b[static_cast<std::size_t>(ta.pb++)]; }

// n octets (1..4) at the cursor as a little-endian signed number; 0 for another width.
std::int64_t ReadValue(T_TeleAusgabe& ta, int n) {
    if (n < 1 || n > 4) return 0;
    std::int64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::int64_t{NextOctet(ta)} << (8 * i);
    // Two's complement of the value's own width.
    return SignExtend(v, n);
}

// The five octets of time tag a as ten fields; day and month as they stand.
void ExpZeitA(T_TeleAusgabe& ta, LineBuilder& z) {
    const TimeTagAFields t = ReadTimeTagA(ta);
    for (const int v : {t.day, t.month, t.year, t.su ? 1 : 0, t.iv ? 1 : 0, t.tis ? 1 : 0, t.eti, t.pti, t.hour, t.minute})
        z.Number(v);
}

// The seven octets of time tag b: the ten fields of its time tag a, then seconds and milliseconds.
void ExpZeitB(T_TeleAusgabe& ta, LineBuilder& z) {
    const TimeTagBMs f = ReadTimeTagBMs(ta);
    ExpZeitA(ta, z);
    z.Number(f.seconds);
    z.Number(f.ms);
}

// An integrated total: value, the IV/CA/CY bits in place, sequence number; the signature is skipped.
void ExpZaehlwert(T_TeleAusgabe& ta, LineBuilder& z) {
    const int w = core::TeleTypWertLg(ta.te.typ);
    const std::int64_t v = ReadValue(ta, w);
    const std::uint8_t q = NextOctet(ta);
    if (core::TeleMitSig(ta.te.typ)) ++ta.pb;
    z.Number(v);
    z.Number(q & core::kSeqFlags);
    z.Number(q & core::kSeqNumberMask);
}

// The first and last address octets of a range.
void ExpRange(T_TeleAusgabe& ta, LineBuilder& z) {
    const std::uint8_t first = NextOctet(ta);
    z.Number(first);
    z.Number(NextOctet(ta));
}

// Fields of the information element at the cursor. An element that the data do not hold in
// full writes nothing and ends the record.
void ExpInfo(T_TeleAusgabe& ta, LineBuilder& z) {
    const int typ = ta.te.typ;
    if (!Fits(ta, TeleElementLg(typ))) {
        RecordEnd(ta);
        return;
    }
    switch (typ) {
    case 1: {
        const std::uint8_t q = NextOctet(ta);
        z.Number(q & 1);
        z.Number(q >> 1);
        ExpZeitB(ta, z);
        break;
    }
    case 2: case 3: case 4: case 5: case 6: case 7:
    case 8: case 9: case 10: case 11: case 12: case 13:
        ExpZaehlwert(ta, z);
        if (ta.objnr == ta.objanz) {
            if (Fits(ta, core::kTimeTagALg)) {
                ExpZeitA(ta, z);
            } else {
                RecordEnd(ta);
            }
        }
        break;
    case 70:
        z.Number(NextOctet(ta));
        break;
    case 71: {
        const std::uint8_t m = NextOctet(ta);
        const std::uint8_t p = NextOctet(ta);
        const std::int64_t v = ReadValue(ta, 4);
        z.Number(m);
        z.Number(p);
        z.Number(v);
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
        ExpRange(ta, z);
        break;
    case 106: case 110: case 114: case 118:
        ExpZeitA(ta, z);
        break;
    case 107: case 111: case 115: case 119:
        ExpRange(ta, z);
        ExpZeitA(ta, z);
        break;
    case 120: case 121: case 122: case 123:
        ExpRange(ta, z);
        ExpZeitA(ta, z);
        ExpZeitA(ta, z);
        break;
    default:
        break;
    }
}

// The object address of the current object (ObjAdrSet moves the cursor to its information);
// false when that address octet is not in the record's data, which ends the record.
bool ObjectAddress(T_TeleAusgabe& ta) {
    ObjAdrSet(ta);
    if (ta.pb < 1 || ta.pb - 1 >= TeleDataEnd(ta.te)) {
        RecordEnd(ta);
        return false;
    }
    return true;
}

// The first line of a record: its header fields, then for a variable frame the first object.
void FirstLine(T_TeleAusgabe& ta, LineBuilder& z) {
    const T_Telegramm& te = ta.te;
    const core::SysTime d = core::DecodeDateTimeKept(te.dt);
    z.Number(te.nr);
    z.Number(0);
    // Fields 3 onwards: up to field 16 they are what every further line repeats.
    std::string& s = z.Text();
    const std::size_t field3 = s.size();
    std::size_t from = s.size();
    AppendRichtungText(ta, s);
    z.EndField(from);
    from = z.Text().size();
    core::AppendShortDate(s, d.year, d.month, d.day);
    z.EndField(from);
    from = z.Text().size();
    core::AppendTime(s, te.dt, d);
    z.EndField(from);
    z.Number(d.ms);
    z.Number(te.ta);
    from = z.Text().size();
    AppendTeleStatText(ta, s);
    z.EndField(from);
    if (te.lg == 0 || te.ta == core::kTaText) return;
    z.Number(te.lc);
    if (te.lg != 1 && ParAlg.lalg > 0) z.Number(te.la);
    if (te.ta != core::kTaVariable) return;
    from = z.Text().size();
    AppendTypText(s, te.typ, kNameShort);
    z.EndField(from);
    z.Number(te.typ);
    z.Number(te.struk);
    z.Number(te.urs);
    z.Number(te.ca);
    // The record address is written only when the frame holds it; the field keeps its place.
    const int radr = AllgVar.OaI - 1;
    if (radr >= 0 && radr < Lg(te)) {
        z.Number(te.b[static_cast<std::size_t>(radr)]);
    } else {
        z.Empty(1);
    }
    if (te.lg <= ParAlg.lalg + 11 + ParAlg.calg) return;
    ta.ExpStr.assign(z.Text(), field3, std::string::npos);
    if (te.typ < core::kFirstTypeWithoutIoa) {
        if (!ObjectAddress(ta)) return;
        z.Number(ta.oa);
    } else {
        ta.pb = AllgVar.OaI;
    }
    ExpInfo(ta, z);
}

// The next up-to-16 octets of a modem text or of a frame that cannot be decoded, behind empty
// fields that put the hex text where the information fields of an object line start.
void HexLine(T_TeleAusgabe& ta, LineBuilder& z) {
    const T_Telegramm& te = ta.te;
    const bool modem = te.ta == core::kTaModem;
    // A modem text is dumped from its first octet to its end; a frame up to its last two octets.
    if (modem && ta.znr == 4) ta.pb = 0;
    const int dataEnd = modem ? Lg(te) : TeleDataEnd(te);
    int n = dataEnd - ta.pb;
    if (ta.pb < 0 || n <= 0) return;
    if (n > kDumpPerLine) n = kDumpPerLine;
    z.Number(te.nr);
    z.Number(ta.znr - 3);
    z.Empty(core::TypBekannt(te.typ) ? kEmptyKnownType : kEmptyUnknownType);
    const int start = ta.pb;
    // The hex text is the last field and has no separator after it; one in its ASCII column
    // still becomes a blank so that a reader splitting at separators sees one field.
    const std::size_t from = z.Text().size();
    AppendHexAsciiText(ta, n, z.Text());
    ta.pb = start + n;
    z.BlankSeparators(from);
}

}  // namespace

void AppendTeleExpZeile(T_TeleAusgabe& ta, std::string& s) {
    const T_Telegramm& te = ta.te;
    if (te.ta == core::kTaVariable && !ObjWeiter(ta)) return;
    LineBuilder z(s);
    if (ta.znr <= 3) {
        ta.znr = 3;
        ta.ExpStr.clear();
        FirstLine(ta, z);
        return;
    }
    if (te.ta == core::kTaText) return;
    const bool modem = te.ta == core::kTaModem;
    // A modem text ends with its octets, not at a frame's checksum.
    if (!modem && TeleObjEnd(ta)) return;
    // Object lines belong to variable frames, the only records whose first line names the type.
    if (modem || te.ta != core::kTaVariable || !core::TypBekannt(te.typ)) {
        HexLine(ta, z);
        return;
    }
    // A type without object addresses carries one element: what follows it is no further object
    // (and an element of length 0 would never move the cursor on).
    if (te.typ >= core::kFirstTypeWithoutIoa) return;
    // Further objects exist only behind the fixed fields that the first line found.
    if (te.lg <= ParAlg.lalg + 11 + ParAlg.calg) return;
    if (!ObjectAddress(ta)) return;
    z.Number(te.nr);
    z.Number(ta.objzl - 1);
    z.Text() += ta.ExpStr;
    z.Number(ta.oa);
    ExpInfo(ta, z);
}

std::string TeleExpZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleExpZeile(ta, s);
    return s;
}

}  // namespace z102::interpret
