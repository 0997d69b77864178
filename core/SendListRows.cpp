// Send-list rows as text, clipboard copy / cut / paste over a working copy, the qualifier entry,
// the progress step of a following editor, and the send-list file.

#include "core/SendListRows.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "core/Addresses.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/Protocol.h"
#include "core/SendRecords.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"

namespace z102::core {

namespace {

constexpr int kTxtBitChars = 28;    // bit-string characters: positions 1..3 mean 0, the later 1
constexpr int kTxtQuaPrefix = 29;   // qualifier prefixes in pairs: decimal, integer, bit string
constexpr std::size_t kQuaBits = 8;
constexpr std::int64_t kCaMax = 65535;
constexpr std::int64_t kMaxRowsPerCycle = 1000000;

bool SameRow(const T_SeLiEl& a, const T_SeLiEl& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Calls f(line) for each line of a text split at LF, a CR before the LF dropped, until f returns
// false. Nothing after the final LF is a line.
template <class F>
void EachLine(std::string_view text, F&& f) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!f(line)) return;
    }
}

// ---- row lines

bool RowLineParse(std::string_view line, T_SeLiEl& row) {
    const auto f = SplitFields(line, AllgVar.tz);
    T_SeLiEl r{};
    const auto aktiv = FileFieldInRange(FieldAt(f, 0), 0, 1);
    if (!aktiv) return false;
    r.aktiv = static_cast<std::uint8_t>(*aktiv);
    if (!OaEingabe(FieldAt(f, 1), r.oa)) return false;
    // A row line takes any type octet: the type cell and the sender decide what to do with it.
    const auto typ = FileFieldInRange(FieldAt(f, 2), 0, 255);
    if (!typ) return false;
    r.typ = static_cast<std::uint8_t>(*typ);
    const auto urs = FileFieldInRange(FieldAt(f, 3), 0, 255);
    if (!urs) return false;
    r.urs = static_cast<std::uint8_t>(*urs);
    const auto wert = FileFieldNumber(FieldAt(f, 4));
    if (!wert) return false;
    r.wert = static_cast<std::uint32_t>(static_cast<std::int32_t>(*wert));
    const auto quali = FileFieldInRange(FieldAt(f, 5), 0, 255);
    if (!quali) return false;
    r.quali = static_cast<std::uint8_t>(*quali);
    row = r;
    return true;
}

// ---- export lines
//
// The log's export writer puts, with the link-address field (link addresses of one or more
// octets), field 10 the link address, 11 the short type name, 12 the type, 13 the variable
// structure qualifier, 14 the cause, 15 the common address, 16 the record address, 17 the object
// address (types below 71) and from there on the information fields of the object (from field 17
// for types 71 and above, which carry no object address there). Without the link-address field
// every field stands one place earlier. Field 10 tells the two apart: a link address is a number,
// a short type name is not.
//
// What a row takes from the information fields, by type class (info 1 is the first information
// field), so that the row sends the object that was exported:
//   1 (single point)               value := info 1 (the state), qualifier := info 2 (the quality
//                                  bits above the state; the sender shifts them back in place)
//   2..13 (integrated totals)      value := info 1, qualifier := info 2 (IV, CA, CY bits) or
//                                  info 3 (sequence number)
//   70 (end of initialisation)     value := info 1 (cause of initialisation)
//   71 (manufacturer)              object address := info 1, value := info 2 (product),
//                                  qualifier := info 3 (0..255)
//   105..119 odd (address ranges)  object address := info 1 (first), value := info 2 (last)
//   120..123 (range and time)      object address := info 1, qualifier := info 2 (last address),
//                                  value := minutes from the first time tag to the second
//   102 (time range)               value := minutes from the first time tag to the second
//   any other type                 no object data: object address, value and qualifier 0
// A value that does not read gives 0, and so does a qualifier part that does not read or lies
// outside 0..255.

struct ExportFields {
    std::vector<std::string_view> f;
    int shift = 0;  // 0 with the link-address field, -1 without it
    // Field n (1-based) as the writer numbers it with the link-address field.
    std::string_view operator()(int n) const {
        const int i = n - 1 + shift;
        return i < 0 ? std::string_view{} : FieldAt(f, static_cast<std::size_t>(i));
    }
};

std::int64_t NumberOr0(std::string_view field) { return FileFieldNumber(field).value_or(0); }
std::int64_t OctetOr0(std::string_view field) { return FileFieldInRange(field, 0, 255).value_or(0); }

// Days since 1 March of year 0 of a proleptic Gregorian date (for differences only).
std::int64_t DayNumber(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// The ten fields of a time tag from field n on (day, month, year, SU, IV, TIS, ETI, PTI, hour,
// minute) as minutes; nullopt when the date or time does not read.
std::optional<std::int64_t> TagMinutes(const ExportFields& ef, int n) {
    const auto day = FileFieldInRange(ef(n), 1, 31);
    const auto month = FileFieldInRange(ef(n + 1), 1, 12);
    const auto year = FileFieldInRange(ef(n + 2), 2000, 2127);
    const auto hour = FileFieldInRange(ef(n + 8), 0, 23);
    const auto minute = FileFieldInRange(ef(n + 9), 0, 59);
    if (!day || !month || !year || !hour || !minute) return std::nullopt;
    return DayNumber(*year, *month, *day) * 1440 + *hour * 60 + *minute;
}

// The length of the time range of two tags from field n on, in minutes; 0 when either tag does
// not read or the second lies before the first.
std::uint32_t RangeMinutes(const ExportFields& ef, int n) {
    const auto a = TagMinutes(ef, n);
    const auto b = TagMinutes(ef, n + 10);
    if (!a || !b || *b < *a) return 0;
    return static_cast<std::uint32_t>(*b - *a);
}

bool AddressRangeType(int t) { return (t >= 105 && t <= 119 && (t & 1) != 0) || (t >= 120 && t <= 123); }

bool ExportLineParse(std::string_view line, T_SeLiEl& row, std::uint32_t& exportCa) {
    ExportFields ef{SplitFields(line, AllgVar.tz), 0};
    if (!FileFieldNumber(ef(10))) ef.shift = -1;

    T_SeLiEl r{};
    const auto typ = FileFieldInRange(ef(12), 0, 255);
    if (!typ || !TypBekannt(static_cast<int>(*typ))) return false;
    r.typ = static_cast<std::uint8_t>(*typ);
    const int t = r.typ;
    // Types below 71 carry the object address in field 17, the others their information from there.
    const bool withOa = t < kFirstTypeWithoutIoa;
    const int info = withOa ? 18 : 17;
    if (withOa || t == 71 || AddressRangeType(t)) {
        if (!OaEingabe(ef(17), r.oa)) return false;
    }
    const auto urs = FileFieldInRange(ef(14), 0, 255);
    if (!urs) return false;
    r.urs = static_cast<std::uint8_t>(*urs);
    const auto ca = FileFieldInRange(ef(15), 0, kCaMax);
    if (!ca) return false;

    std::int64_t wert = 0;
    std::int64_t quali = 0;
    if (t == 1) {
        wert = NumberOr0(ef(info));
        quali = OctetOr0(ef(info + 1));
    } else if (t >= 2 && t <= 13) {
        wert = NumberOr0(ef(info));
        quali = (OctetOr0(ef(info + 1)) & kSeqFlags) | (OctetOr0(ef(info + 2)) & kSeqNumberMask);
    } else if (t == 70) {
        wert = NumberOr0(ef(info));
    } else if (t == 71) {
        wert = NumberOr0(ef(info + 1));
        quali = OctetOr0(ef(info + 2));
    } else if (t >= 120 && t <= 123) {
        quali = OctetOr0(ef(info + 1));
        wert = RangeMinutes(ef, info + 2);
    } else if (AddressRangeType(t)) {
        wert = NumberOr0(ef(info + 1));
    } else if (t == 102) {
        wert = RangeMinutes(ef, info);
    }
    r.wert = static_cast<std::uint32_t>(wert);
    r.quali = static_cast<std::uint8_t>(quali);
    r.aktiv = 1;
    row = r;
    exportCa = static_cast<std::uint32_t>(*ca);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- row lines

std::string SeLiZeileText(const T_SeLiEl& row) {
    return IntListeStr({row.aktiv, static_cast<std::int32_t>(row.oa), row.typ, row.urs,
                        static_cast<std::int32_t>(row.wert), row.quali});
}

bool SeLiZeileParse(std::string_view line, T_SeLiEl& row, std::uint32_t& exportCa) {
    const std::size_t lf = line.find('\n');
    if (lf != std::string_view::npos) line = line.substr(0, lf);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (CountSeparators(line, AllgVar.tz) < static_cast<std::size_t>(kExportMinSeparators)) {
        return RowLineParse(line, row);
    }
    return ExportLineParse(line, row, exportCa);
}

bool SeLiZeileParse(std::string_view line, T_SeLiEl& row) {
    std::uint32_t ca = 0;
    return SeLiZeileParse(line, row, ca);
}

// ---------------------------------------------------------------- qualifier entry

bool QuaAusStr(std::string_view text, std::uint8_t& octet) {
    std::string t(text);
    for (char& c : t) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const auto notBlank = [](char c) { return static_cast<unsigned char>(c) > ' '; };
    t.erase(t.begin(), std::find_if(t.begin(), t.end(), notBlank));
    t.erase(std::find_if(t.rbegin(), t.rend(), notBlank).base(), t.end());
    if (t.empty()) t = "0";

    const std::u32string prefixes = Utf8ToU32(TxtHolen(kTxtQuaPrefix));
    const char32_t first = Utf8First(t);
    const std::size_t p = prefixes.find(first);
    std::int32_t v = 0;
    if (p != std::u32string::npos && p < 2) {
        // A decimal number behind the prefix: no hexadecimal marker.
        t.replace(0, Utf8FromCode(first).size(), " ");
        if (t.find_first_of("$X") != std::string::npos) return false;
        if (!StrToInt(t, v)) return false;
    } else if (p == std::u32string::npos || p < 4) {
        if (!StrToInt(t, v)) return false;
    } else {
        const std::u32string bitChars = Utf8ToU32(TxtHolen(kTxtBitChars));
        std::u32string bits = Utf8ToU32(t);
        if (bits.size() < kQuaBits) bits.append(kQuaBits - bits.size(), U' ');
        // Bits above the octet must all be 0 (a longer string would otherwise lose them).
        for (std::size_t i = 0; i + kQuaBits < bits.size(); ++i) {
            const std::size_t q = bitChars.find(bits[i]);
            if (q == std::u32string::npos || q >= 3) return false;
        }
        std::uint32_t u = 0;
        if (!BinStrZuInt(U32ToUtf8(bits), u) || u > 255) return false;
        octet = static_cast<std::uint8_t>(u);
        return true;
    }
    if (v < 0 || v > 255) return false;
    octet = static_cast<std::uint8_t>(v);
    return true;
}

// ---------------------------------------------------------------- clipboard

std::vector<std::string_view> SeLiTextLines(std::string_view text) {
    std::vector<std::string_view> out;
    EachLine(text, [&](std::string_view line) {
        out.push_back(line);
        return true;
    });
    return out;
}

std::string SeLiCopyRows(const T_SeLi& l, int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, kSeLiRows);
    std::string out;
    for (int r = first; r <= last; ++r) {
        out += SeLiZeileText(l.el[r - 1]);
        out += "\r\n";
    }
    return out;
}

bool ClipHatSeLiZeile(std::string_view text) {
    bool found = false;
    EachLine(text, [&](std::string_view line) {
        T_SeLiEl row{};
        found = SeLiZeileParse(line, row);
        return !found;
    });
    return found;
}

void SeLiCutRows(T_SeLi& l, int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, kSeLiRows);
    if (first > last) return;
    T_SeLiEl* const rows = l.el;
    std::copy(rows + last, rows + kSeLiRows, rows + (first - 1));
    std::fill(rows + (kSeLiRows - (last - first + 1)), rows + kSeLiRows, SeLiLeer);
}

int SeLiPasteText(T_SeLi& l, int start, std::string_view text) {
    if (start < 1 || start > kSeLiRows) return 0;
    const std::vector<T_SeLiEl> kept(std::begin(l.el), std::end(l.el));
    std::uint32_t exportCa = static_cast<std::uint32_t>(l.k.ca);
    int r = start;
    EachLine(text, [&](std::string_view line) {
        T_SeLiEl row{};
        // A line that does not read is never inserted, the first one included.
        if (!SeLiZeileParse(line, row, exportCa)) return true;
        if (r > start && exportCa != static_cast<std::uint32_t>(l.k.ca)) return true;
        l.k.ca = static_cast<std::int32_t>(exportCa);
        l.el[r - 1] = row;
        ++r;
        return r <= kSeLiRows;
    });
    const int n = r - start;
    if (n > 0) {
        // The rows that stood at start move down behind the inserted ones; those pushed past the
        // last row are lost.
        std::copy(kept.begin() + (start - 1), kept.begin() + (start - 1) + (kSeLiRows - r + 1), l.el + (r - 1));
    }
    return n;
}

// ---------------------------------------------------------------- rows that can be sent

int SeLiErsteUnsendbare(const T_SeLi& l) {
    for (int i = 0; i < kSeLiRows; ++i) {
        if (l.el[i].aktiv != 0 && !SeTypSendbar(l.el[i].typ, SeItem::ListRow)) return i + 1;
    }
    return 0;
}

// ---------------------------------------------------------------- progress

bool SeLiProgressStep(T_SeLi& work, const T_SeLi& stored) {
    const int letzte = std::clamp(stored.letzte, 0, kSeLiRows);
    // Rows 1..wrap are walked; with no active row stored, the walk stays at row 1.
    const int wrap = std::max(letzte, 1);
    std::int64_t k = work.k.zeilen > 0 ? work.k.zeilen : work.aktanz;
    bool refreshed = false;
    const auto step = [&]() {
        const int r = std::clamp(work.curRow, 1, kSeLiRows);
        if (work.el[r - 1].aktiv != 0) {
            --k;
            if (ZwtOptTyp(work.el[r - 1].typ)) {
                work.el[r - 1] = stored.el[r - 1];
                refreshed = true;
            }
        }
        work.curRow = r + 1 > wrap ? 1 : r + 1;
    };
    // The first step always runs; after it the walk is inside rows 1..wrap.
    step();
    if (k <= 0) return refreshed;
    std::int64_t active = 0;
    for (int r = 1; r <= wrap; ++r) active += work.el[r - 1].aktiv != 0 ? 1 : 0;
    // No active row left to pass (unchecked while sending): the step ends here.
    if (active == 0) return refreshed;
    // Whole passes over rows 1..wrap end where they started (taking a stored row again changes
    // nothing), so more rows per cycle than active rows cost at most one pass. The pass is also a
    // hard bound: a row taken from the stored list may be inactive there, so active rows can
    // vanish during the walk.
    k = (k - 1) % active + 1;
    for (int s = 0; k > 0 && s < wrap; ++s) step();
    return refreshed;
}

// ---------------------------------------------------------------- the send-list file

int SeLiFileRows(const T_SeLi& l) {
    for (int r = kSeLiRows; r > 1; --r) {
        if (!SameRow(l.el[r - 1], SeLiLeer)) return r;
    }
    return 1;
}

std::string SeLiFileText(const T_SeLi& l) {
    std::string out = SeTeKopf1Text(l.k);
    out += "\r\n";
    out += SeTeKopf2Text(l.k);
    out += "\r\n";
    out += SeLiCopyRows(l, 1, SeLiFileRows(l));
    return out;
}

std::string SeLiFileBytes(const T_SeLi& l) { return SendFileBytes(SeLiFileText(l)); }

bool SeLiHeader1Parse(std::string_view line, T_SeTeKopf& k) { return SeTeKopf1Parse(line, k, kMaxRowsPerCycle); }

SeLiLoadResult SeLiLoadLines(T_SeLi& l, const std::vector<std::string>& lines, int n) {
    SeLiLoadResult res;
    if (lines.empty()) return res;
    ListeDefault(l, n);
    res.loaded = true;
    res.header1Refused = !SeLiHeader1Parse(lines[0], l.k);
    if (lines.size() > 1) SeTeKopf2Parse(lines[1], l.k);
    // A name shorter than the default one leaves no bytes of it behind: equal lists are equal
    // byte for byte.
    const std::string name = l.k.name.bytes();
    l.k.name = {};
    l.k.name.setBytes(name);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        T_SeLiEl row{};
        const bool ok = SeLiZeileParse(lines[i], row);
        if (res.rows >= kSeLiRows) {
            if (ok) ++res.beyond;
        } else if (ok) {
            l.el[res.rows++] = row;
        } else {
            ++res.skipped;
        }
    }
    l.curRow = 1;
    l.curCol = 1;
    return res;
}

std::string SeLiLoadMessage(const std::string& file, const SeLiLoadResult& r) {
    const std::string name = EscapeControls(file);
    if (!r.loaded) return TxtFormat(kTxtSeLiFileEmpty, {name});
    std::string msg;
    if (r.header1Refused) msg = TxtFormat(kTxtSeLiHeader1Refused, {name});
    if (r.beyond > 0) {
        if (!msg.empty()) msg += '\n';
        msg += TxtFormat(kTxtSeLiRowsBeyond, {name, r.beyond});
    }
    return msg;
}

SendFileResult SeLiSaveFile(const std::filesystem::path& file, const T_SeLi& l) {
    const int e = WriteSendFile(file, SeLiFileBytes(l));
    if (e != 0) return {false, SendFileWriteMessage(file.string(), e)};
    return {true, {}};
}

SendFileResult SeLiLoadFile(const std::filesystem::path& file, T_SeLi& l, int n) {
    const FileBytes r = ReadSendFile(file);
    if (!r.Ok()) return {false, SendFileReadMessage(file.string(), r)};
    const SeLiLoadResult res = SeLiLoadLines(l, DecodeTextLines(r.bytes), n);
    return {res.loaded, SeLiLoadMessage(file.string(), res)};
}

}  // namespace z102::core
