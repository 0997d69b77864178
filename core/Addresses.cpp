// Structured common and object addresses: parts of given bit widths, their texts and checks.
#include "core/Addresses.h"

#include <algorithm>
#include <vector>

#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"

namespace z102::core {

namespace {

constexpr int kMaxParts = 5;
constexpr int kTxtStructureSep = 26;     // joins the widths of a structure
constexpr int kTxtCaRange = 836;         // hint: the allowed range of a common address
constexpr int kTxtOaRange = 839;         // hint: the allowed range of an object address
constexpr int kTxtOaRangeSuffix = 1227;  // text appended to the object-address hint

// The part count of a structure, kept inside 0..5: structures also come from files.
int PartCount(const T_AdrStruktur& s) { return std::clamp(s.anz, 0, kMaxParts); }

std::uint32_t PartMask(const T_AdrStruktur& s, int k) { return BitMaske(s.fd[k - 1]); }

// value shifted by a width; a width of 32 or more (or below 0) moves every bit out.
std::uint32_t ShiftRight(std::uint32_t v, int w) { return (w < 0 || w >= 32) ? 0 : v >> w; }
std::uint32_t ShiftLeft(std::uint32_t v, int w) { return (w < 0 || w >= 32) ? 0 : v << w; }

int DecimalDigits(std::uint32_t v) { return static_cast<int>(std::to_string(v).size()); }

// Puts parts 1..anz together, most significant first.
std::uint32_t ComposeParts(const T_AdrStruktur& s, const AddressParts& parts) {
    std::uint32_t v = 0;
    for (int k = 1; k <= PartCount(s); ++k) v = ShiftLeft(v, s.fd[k - 1]) + parts[static_cast<std::size_t>(k) - 1];
    return v;
}

// Takes the n numbers of a list (list[0] = n <= anz) as the last n parts; the parts before them
// are 0. False for a number below 0 or above its part's mask.
bool ReadParts(const T_AdrStruktur& s, const std::vector<std::int32_t>& list, AddressParts& parts) {
    const int n = list[0];
    const int anz = PartCount(s);
    parts.fill(0);
    for (int j = 1; j <= n; ++j) {
        const int k = anz - n + j;  // the numbers given are the last n parts
        const std::int32_t v = list[static_cast<std::size_t>(j)];
        // A number below 0 (such as $FFFFFFFF, read as -1) is refused instead of taken as its bit pattern.
        if (v < 0 || static_cast<std::uint32_t>(v) > PartMask(s, k)) return false;
        parts[static_cast<std::size_t>(k) - 1] = static_cast<std::uint32_t>(v);
    }
    return true;
}

}  // namespace

std::uint32_t BitMaske(int n) {
    const unsigned shift = static_cast<unsigned>(32 - n) & 31u;
    return 0xFFFFFFFFu >> shift;
}

std::string AdrBereichStr(const T_AdrStruktur& s) {
    std::string r;
    for (int k = 1; k <= PartCount(s); ++k) {
        r += k == 1 ? " 0.." : " - 0..";
        r += std::to_string(PartMask(s, k));
    }
    return r;
}

std::string AdrFormatStr(const T_AdrStruktur& s) {
    std::string r = "%*d";
    for (int k = 2; k <= PartCount(s); ++k) r += "-%*d";
    return r;
}

void AdrBreiten(const T_AdrStruktur& s, T_AdrStruktur& widths) {
    widths.anz = s.anz;
    for (int k = 1; k <= PartCount(s); ++k) widths.fd[k - 1] = DecimalDigits(PartMask(s, k));
}

int AdrStrLaenge(const T_AdrStruktur& s) {
    int n = PartCount(s);
    for (int k = 1; k <= PartCount(s); ++k) n += DecimalDigits(PartMask(s, k));
    return n;
}

std::uint32_t AdrTeil(const T_AdrStruktur& s, std::uint32_t value, int i) {
    if (i < 1 || i > PartCount(s)) return 0;
    int shift = 0;
    for (int k = i + 1; k <= PartCount(s); ++k) shift += s.fd[k - 1];
    return ShiftRight(value, shift) & PartMask(s, i);
}

void AdrZerlegen(const T_AdrStruktur& s, AddressParts& parts, std::uint32_t value) {
    parts.fill(0);
    for (int k = PartCount(s); k >= 1; --k) {
        parts[static_cast<std::size_t>(k) - 1] = value & PartMask(s, k);
        value = ShiftRight(value, s.fd[k - 1]);
    }
}

std::string AdrFormatieren(const AddressParts& parts, const T_AdrStruktur& widths, std::string_view format) {
    // The usual formats ("%*d" and "-%*d" per part, built by AdrFormatStr) are formatted here; any
    // other format goes through the checked formatter with the same (width, part) pairs.
    std::string out;
    std::size_t pair = 0;
    bool plain = true;
    for (std::size_t i = 0; i < format.size() && plain; ++i) {
        if (format[i] != '%') {
            out += format[i];
        } else if (format.substr(i, 3) == "%*d") {
            if (pair < parts.size()) out += StrRechtsBr(std::to_string(parts[pair]), widths.fd[pair]);
            ++pair;
            i += 2;
        } else {
            plain = false;
        }
    }
    if (plain) return out;
    std::vector<FmtArg> args;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        args.emplace_back(widths.fd[k]);
        args.emplace_back(parts[k]);
    }
    return FormatChecked(format, args);
}

std::string CaZuStr(std::uint32_t ca) {
    AddressParts parts{};
    AdrZerlegen(ParAlg.castr, parts, ca);
    return AdrFormatieren(parts, AllgVar.cabrt, AllgVar.cafmt);
}

std::string OaZuStr(std::uint32_t ioa) {
    AddressParts parts{};
    AdrZerlegen(ParAlg.oastr, parts, ioa);
    return AdrFormatieren(parts, AllgVar.oabrt, AllgVar.oafmt);
}

std::string LinksBuendig(std::string_view s, int width) {
    const int len = static_cast<int>(Utf8Length(s));
    return StrLinksBr(s, std::max(width, len + 1));
}

std::string AdrStrukturStr(const T_AdrStruktur& s) {
    const std::string sep = TxtHolen(kTxtStructureSep);
    std::string r;
    for (int k = 1; k <= PartCount(s); ++k) {
        if (k > 1) r += sep;
        r += std::to_string(s.fd[k - 1]);
    }
    return r;
}

void AdrBereichTexte() {
    TxtSetzen(kTxtCaRange, AdrBereichStr(ParAlg.castr));
    TxtSetzen(kTxtOaRange, AdrBereichStr(ParAlg.oastr) + TxtHolen(kTxtOaRangeSuffix));
}

bool AdrAusStr(const T_AdrStruktur& s, std::string_view text, std::uint32_t& value) {
    std::vector<std::int32_t> list;
    ZahlenListe(text, list, PartCount(s));
    if (list[0] == 0) return false;
    AddressParts parts{};
    if (!ReadParts(s, list, parts)) return false;
    value = ComposeParts(s, parts);
    return true;
}

bool AdrAusStrVoll(const T_AdrStruktur& s, std::string_view text, std::uint32_t& value) {
    std::vector<std::int32_t> list;
    ZahlenListe(text, list, kMaxParts);
    if (list[0] == 0 || list[0] != s.anz) return false;
    AddressParts parts{};
    if (!ReadParts(s, list, parts)) return false;
    value = ComposeParts(s, parts);
    return true;
}

bool CaAusStr(std::string_view text, std::uint32_t& value) { return AdrAusStr(ParAlg.castr, text, value); }

bool OaAusStr(std::string_view text, std::uint32_t& value) { return AdrAusStr(ParAlg.oastr, text, value); }

bool CaEingabe(std::string_view text, std::uint32_t& value) {
    std::int32_t v = 0;
    if (StrZuIntBer(text, 0, 65535, v)) {
        value = static_cast<std::uint32_t>(v);
        return true;
    }
    return AdrAusStrVoll(ParAlg.castr, text, value);
}

bool OaEingabe(std::string_view text, std::uint32_t& value) {
    // Compared as a 32-bit pattern, so a 4-octet address accepts every value instead of none.
    std::int32_t v = 0;
    if (StrToInt(text, v) && static_cast<std::uint32_t>(v) <= BitMaske(ParAlg.oalg * 8)) {
        value = static_cast<std::uint32_t>(v);
        return true;
    }
    return AdrAusStrVoll(ParAlg.oastr, text, value);
}

bool AdrStrukturAusStr(std::string_view text, int maxBits, T_AdrStruktur& s) {
    std::vector<std::int32_t> list;
    ZahlenListe(text, list, kMaxParts);
    const int n = list[0];
    std::int64_t sum = 0;
    for (int k = 1; k <= n; ++k) {
        const std::int32_t w = list[static_cast<std::size_t>(k)];
        if (w < 1) return false;  // every part is at least one bit wide
        sum += w;
    }
    if (sum == 0 || sum % 8 != 0 || sum > maxBits) return false;
    s.anz = n;
    for (int k = 1; k <= kMaxParts; ++k) s.fd[k - 1] = k <= n ? list[static_cast<std::size_t>(k)] : 0;
    return true;
}

}  // namespace z102::core
