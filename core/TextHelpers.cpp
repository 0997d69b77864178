// Small helpers: number and text formatting, bits, block file access, fields in text, bit strings.
#include "core/TextHelpers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/types.h>

#include "core/Encoding.h"
#include "core/Texts.h"

namespace z102::core {

namespace {

constexpr char kHexZiffern[] = "0123456789ABCDEF";
constexpr std::uint8_t kBitAnzTab[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
// ZahlenListe works on the remaining text as a 255-character string.
constexpr std::size_t kListRestMax = 255;

// Pads a UTF-8 text with blanks to a width in characters: right-aligned for width > 0,
// left-aligned for a negative width (as printf's '*' width does).
std::string Pad(std::string_view s, int width, bool leftAlign) {
    std::string out(s);
    PadTail(out, 0, width, leftAlign);
    return out;
}

bool IsBlankOrControl(char32_t c) { return c <= U' '; }

std::u32string TrimU32(std::u32string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlankOrControl(s[b])) ++b;
    while (e > b && IsBlankOrControl(s[e - 1])) --e;
    return std::u32string(s.substr(b, e - b));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The thousands separator and grouping of the C locale in effect, read again only when the name
// of the numeric locale changes (setlocale), so that numbers follow a change of locale at once
// without asking localeconv for every number. One per thread: localeconv's result is shared.
struct NumericLocale {
    bool valid = false;
    std::string name;
    std::string separator;
    std::string grouping;
};

const NumericLocale& Numeric() {
    thread_local NumericLocale c;
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    if (!c.valid || name == nullptr || std::strcmp(c.name.c_str(), name) != 0) {
        const std::lconv* lc = std::localeconv();
        c.separator = (lc && lc->thousands_sep) ? lc->thousands_sep : "";
        c.grouping = (lc && lc->grouping) ? lc->grouping : "";
        c.name = name ? name : "";
        c.valid = name != nullptr;
    }
    return c;
}

// Digits of v written to buf (room for 20), their count returned.
std::size_t Digits(char* buf, std::uint64_t v) {
    const auto r = std::to_chars(buf, buf + 20, v);
    return static_cast<std::size_t>(r.ptr - buf);
}

// Blanks in front of text of len characters, for a right-aligned width (a negative width, left
// alignment, puts none in front).
std::size_t LeadingBlanks(int width, std::size_t len) {
    return width > 0 && static_cast<std::size_t>(width) > len ? static_cast<std::size_t>(width) - len : 0;
}

constexpr std::size_t kBlanksMax = 64;
constexpr char kBlanks[kBlanksMax + 1] = "                                                                ";

void AppendBlanks(std::string& out, std::size_t n) {
    if (n <= kBlanksMax) out.append(kBlanks, n);
    else out.append(n, ' ');
}

// Decimal digits of v.
std::size_t DigitCount(std::uint64_t v) {
    std::size_t n = 1;
    for (; v >= 10000; v /= 10000) n += 4;
    return v >= 1000 ? n + 3 : v >= 100 ? n + 2 : v >= 10 ? n + 1 : n;
}

// A number without grouping right-aligned to width (left-aligned for a negative width), put
// together in one piece: its text has as many characters as octets.
void AppendPlainNumber(std::string& out, std::uint64_t magnitude, bool negative, int width) {
    const std::size_t digits = DigitCount(magnitude);
    const std::size_t len = digits + (negative ? 1 : 0);
    const std::size_t pad = LeadingBlanks(width, len);
    char buf[kBlanksMax + 24];
    if (pad > kBlanksMax) {
        AppendBlanks(out, pad);
        AppendPlainNumber(out, magnitude, negative, 0);
        return;
    }
    std::memset(buf, ' ', sizeof buf);
    if (negative) buf[pad] = '-';
    std::to_chars(buf + pad + len - digits, buf + sizeof buf, magnitude);
    out.append(buf, pad + len);
    if (width < 0 && static_cast<std::size_t>(-static_cast<std::int64_t>(width)) > len) {
        AppendBlanks(out, static_cast<std::size_t>(-static_cast<std::int64_t>(width)) - len);
    }
}

void AppendNumber(std::string& out, std::uint64_t magnitude, bool negative, int width) {
    const NumericLocale& num = Numeric();
    if (num.separator.empty() || num.grouping.empty()) {
        AppendPlainNumber(out, magnitude, negative, width);
        return;
    }
    char buf[24];
    const std::size_t n = Digits(buf, magnitude);
    const std::size_t from = out.size();
    if (negative) out += '-';
    AppendGrouped(out, std::string_view(buf, n), num.separator, num.grouping);
    PadTail(out, from, width, false);
}

std::uint64_t Magnitude(std::int64_t v) {
    return v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

}  // namespace

// ---------------------------------------------------------------- numbers and bits

int ErstesBit(std::uint32_t v) {
    if (v == 0) return 32;
    int n = 0;
    while ((v & 1u) == 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

bool BitGesetzt(std::uint32_t v, int n) {
    // Bit n modulo 32; the mask of the two's complement form also maps negative n like the shift unit.
    const unsigned bit = static_cast<unsigned>(n) & 31u;
    return ((v >> bit) & 1u) != 0;
}

int BitAnz16(std::uint32_t v) {
    return kBitAnzTab[v & 0xF] + kBitAnzTab[(v >> 4) & 0xF] + kBitAnzTab[(v >> 8) & 0xF] +
           kBitAnzTab[(v >> 12) & 0xF];
}

std::string HexByteStr(std::uint8_t b) {
    return std::string{kHexZiffern[b >> 4], kHexZiffern[b & 0xF]};
}

std::string IntStrBr(std::int64_t v, int width) {
    std::string s;
    AppendIntRight(s, v, width);
    return s;
}

std::string ThousandsGrouped(std::string_view digits, std::string_view separator, std::string_view grouping) {
    std::string out;
    AppendGrouped(out, digits, separator, grouping);
    return out;
}

std::string IntStrTsd(std::int32_t v, int width) {
    std::string s;
    AppendIntGrouped(s, v, width);
    return s;
}

std::string CardStrTsd(std::uint32_t v, int width) {
    std::string s;
    AppendCardGrouped(s, v, width);
    return s;
}

// ---------------------------------------------------------------- appended to a buffer

void PadTail(std::string& out, std::size_t from, int width, bool leftAlign) {
    if (width < 0) {
        leftAlign = true;
        width = width == INT_MIN ? INT_MAX : -width;
    }
    from = std::min(from, out.size());
    const std::string_view tail = std::string_view(out).substr(from);
    const std::size_t len = IsAscii(tail) ? tail.size() : Utf8Length(tail);
    const auto w = static_cast<std::size_t>(width);
    if (len >= w) return;
    if (leftAlign) AppendBlanks(out, w - len);
    else out.insert(from, w - len, ' ');
}

void AppendIntDigits(std::string& out, std::int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void AppendIntRight(std::string& out, std::int64_t v, int width) { AppendPlainNumber(out, Magnitude(v), v < 0, width); }

void AppendIntGrouped(std::string& out, std::int32_t v, int width) { AppendNumber(out, Magnitude(v), v < 0, width); }

void AppendCardGrouped(std::string& out, std::uint32_t v, int width) { AppendNumber(out, v, false, width); }

void AppendGrouped(std::string& out, std::string_view digits, std::string_view separator, std::string_view grouping) {
    if (separator.empty() || grouping.empty()) {
        out += digits;
        return;
    }
    // Groups are taken from the right; each grouping entry is the size of the next group, the last
    // entry repeats, CHAR_MAX (or a size <= 0) ends the grouping and the rest is one group.
    const auto sizeAt = [&](std::size_t j) -> int {
        return static_cast<unsigned char>(grouping[std::min(j, grouping.size() - 1)]);
    };
    std::size_t cuts = 0;
    for (std::size_t end = digits.size(); end > 0; ++cuts) {
        const int size = sizeAt(cuts);
        if (size <= 0 || size == CHAR_MAX || static_cast<std::size_t>(size) >= end) break;
        end -= static_cast<std::size_t>(size);
    }
    // Written from the right into room made for digits and separators.
    out.resize(out.size() + digits.size() + cuts * separator.size());
    char* w = out.data() + out.size();
    std::size_t end = digits.size();
    for (std::size_t j = 0; j < cuts; ++j) {
        const auto size = static_cast<std::size_t>(sizeAt(j));
        w -= size;
        end -= size;
        std::memcpy(w, digits.data() + end, size);
        w -= separator.size();
        std::memcpy(w, separator.data(), separator.size());
    }
    w -= end;
    if (end > 0) std::memcpy(w, digits.data(), end);
}

bool IsAscii(std::string_view s) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, 8);
        if ((w & kHigh) != 0) return false;
    }
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0x80) != 0) return false;
    }
    return true;
}

void AppendHexByte(std::string& out, std::uint8_t b) {
    out += kHexZiffern[b >> 4];
    out += kHexZiffern[b & 0xF];
}

void AppendChars(std::string& out, char32_t ch, int n) {
    if (n <= 0) return;
    if (ch < 0x80) {
        out.append(static_cast<std::size_t>(n), static_cast<char>(ch));
        return;
    }
    const std::string one = Utf8FromCode(ch);
    for (int i = 0; i < n; ++i) out += one;
}

std::string SingleStr(std::uint32_t bits) {
    float f = 0;
    static_assert(sizeof f == sizeof bits);
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f)) return "0";
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return "0";
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string StrLinksBr(std::string_view s, int width) { return Pad(s, width, true); }

std::string StrRechtsBr(std::string_view s, int width) { return Pad(s, width, false); }

std::string ZeichenStr(char32_t ch, int n) {
    std::string out;
    AppendChars(out, ch, n);
    return out;
}

// ---------------------------------------------------------------- binary files

namespace {

int LastError(int fallback) { return errno != 0 ? errno : fallback; }

int OpenDat(DatFile& file, const std::string& name, int recSize, const char* mode) {
    if (file.f) DatClose(file);  // an open file is closed and opened again
    if (recSize <= 0) return EINVAL;
    errno = 0;
    std::FILE* f = std::fopen(name.c_str(), mode);
    if (!f) return LastError(EIO);
    // Unbuffered: every write reaches the file at once, so a full disk is reported by the write
    // that hit it and a second handle on the file reads what was written.
    std::setvbuf(f, nullptr, _IONBF, 0);
    file.f = f;
    file.recSize = recSize;
    return 0;
}

int SeekRecord(DatFile& file, std::int64_t recNo) {
    if (!file.f) return EBADF;
    if (recNo < 0 || recNo > std::numeric_limits<off_t>::max() / file.recSize) return EINVAL;
    errno = 0;
    if (fseeko(file.f, static_cast<off_t>(recNo * file.recSize), SEEK_SET) != 0) return LastError(EIO);
    return 0;
}

}  // namespace

int DatReset(DatFile& file, const std::string& name, int recSize) { return OpenDat(file, name, recSize, "r+b"); }

int DatRewrite(DatFile& file, const std::string& name, int recSize) { return OpenDat(file, name, recSize, "w+b"); }

int DatClose(DatFile& file) {
    if (!file.f) return EBADF;
    errno = 0;
    const int rc = std::fclose(file.f);
    file.f = nullptr;
    return rc == 0 ? 0 : LastError(EIO);
}

int DatLesen(DatFile& file, std::int64_t recNo, int count, void* buffer, int& done) {
    done = 0;
    if (const int rc = SeekRecord(file, recNo); rc != 0) return rc;
    if (count < 0) return EINVAL;
    if (count == 0) return 0;
    errno = 0;
    const std::size_t n = std::fread(buffer, static_cast<std::size_t>(file.recSize), static_cast<std::size_t>(count), file.f);
    done = static_cast<int>(n);
    // Fewer records than asked at the end of the file is no error; the caller sees it in done.
    if (std::ferror(file.f)) {
        const int rc = LastError(EIO);
        std::clearerr(file.f);
        return rc;
    }
    return 0;
}

int DatSchreiben(DatFile& file, std::int64_t recNo, int count, const void* buffer, int& done) {
    done = 0;
    if (const int rc = SeekRecord(file, recNo); rc != 0) return rc;
    if (count < 0) return EINVAL;
    if (count == 0) return 0;
    errno = 0;
    const std::size_t n = std::fwrite(buffer, static_cast<std::size_t>(file.recSize), static_cast<std::size_t>(count), file.f);
    done = static_cast<int>(n);
    if (n != static_cast<std::size_t>(count) || std::ferror(file.f)) {
        const int rc = LastError(EIO);
        std::clearerr(file.f);
        return rc;
    }
    return 0;
}

// ---------------------------------------------------------------- fields and numbers in text

int AnzTz(std::string_view s) {
    int n = 0;
    for (char32_t c : Utf8ToU32(s)) {
        if (c == AllgVar.tz) ++n;
    }
    return n;
}

void FeldAbtrennen(std::string& s, char32_t separator, std::string& field) {
    // The UTF-8 form of one code point only matches at character boundaries of a UTF-8 text.
    const std::string sep = Utf8FromCode(separator);
    const std::size_t p = s.find(sep);
    if (p == std::string::npos) {
        field = std::move(s);
        s.clear();
        return;
    }
    std::string rest = s.substr(p + sep.size());
    field = s.substr(0, p);
    s = std::move(rest);
}

void FeldAbtrennenTz(std::string& s, std::string& field) { FeldAbtrennen(s, AllgVar.tz, field); }

std::string FeldNr(std::string_view s, int n) {
    if (n < 1) return {};
    const std::string sep = Utf8FromCode(AllgVar.tz);
    std::size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t p = s.find(sep, start);
        if (p == std::string_view::npos) return {};
        start = p + sep.size();
    }
    const std::size_t e = s.find(sep, start);
    return std::string(s.substr(start, e == std::string_view::npos ? std::string_view::npos : e - start));
}

std::string IntListeStr(const std::vector<std::int64_t>& values) {
    const std::string sep = Utf8FromCode(AllgVar.tz);
    std::string out;
    for (std::int64_t v : values) {
        out += std::to_string(v);
        out += sep;
    }
    return out;
}

std::string OhneAnf(std::string_view s) {
    if (s.empty() || s.front() != '"') return std::string(s);
    s.remove_prefix(1);
    if (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return std::string(s);
}

bool StrToInt(std::string_view s, std::int32_t& v) {
    v = 0;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i >= s.size()) return false;
    bool hex = false;
    if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') {
        hex = true;
        ++i;
    } else if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= s.size()) return false;  // empty, or a lone sign or prefix
    std::uint64_t acc = 0;
    if (hex) {
        for (; i < s.size(); ++i) {
            const int d = HexValue(s[i]);
            if (d < 0) return false;
            acc = acc * 16 + static_cast<std::uint64_t>(d);
            if (acc > 0xFFFFFFFFu) return false;  // more than 32 bits
        }
        // The digits give a 32-bit pattern ($FFFFFFFF is -1); a sign negates that pattern.
        std::uint32_t bits = static_cast<std::uint32_t>(acc);
        if (negative) bits = 0u - bits;
        v = static_cast<std::int32_t>(bits);
        return true;
    }
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        acc = acc * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (acc > limit) return false;
    }
    v = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(acc)) : static_cast<std::int32_t>(acc);
    return true;
}

bool StrZuIntBer(std::string_view s, std::int32_t min, std::int32_t max, std::int32_t& v) {
    if (!StrToInt(s, v)) return false;
    return min == max || (min <= v && v <= max);
}

bool IstHexZeichen(char32_t ch) {
    if (ch > 255) return false;
    return (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'F') || (ch >= U'a' && ch <= U'f') ||
           ch == AllgVar.khex;
}

void ZahlenListe(std::string_view text, std::vector<std::int32_t>& list, int max) {
    if (max < 0) max = 0;
    list.assign(static_cast<std::size_t>(max) + 1, 0);
    std::u32string s = TrimU32(Utf8ToU32(text));
    int n = 0;
    while (!s.empty() && n < max) {
        std::size_t run = 0;
        if (IstHexZeichen(s[0])) {
            while (run < s.size() && IstHexZeichen(s[run])) ++run;
            std::int32_t v = 0;
            if (!StrToInt(U32ToUtf8(s.substr(0, run)), v)) break;  // an invalid run ends the list
            ++n;
            list[static_cast<std::size_t>(n)] = v;
        } else {
            while (run < s.size() && !IstHexZeichen(s[run])) ++run;
        }
        s.erase(0, run);
        if (s.size() > kListRestMax) s.resize(kListRestMax);
    }
    list[0] = n;
}

// ---------------------------------------------------------------- bits as text

std::string IntZuBinStr(std::uint32_t v, int width) {
    int n = width;
    if (n <= 0) {
        // As many as needed, at least one.
        n = 1;
        while (n < 32 && (v >> n) != 0) ++n;
    }
    const std::string zero = Utf8FromCode(AllgVar.bitz[0]);
    const std::string one = Utf8FromCode(AllgVar.bitz[1]);
    std::string out;
    for (int k = n - 1; k >= 0; --k) {
        const bool bit = k < 32 && ((v >> k) & 1u) != 0;
        out += bit ? one : zero;
    }
    return out;
}

std::string IntZuBinStrFmt(std::uint32_t v, int width) {
    std::string s = IntZuBinStr(v, width);
    if (width > 4) {
        std::u32string u = Utf8ToU32(s);
        u.insert(u.size() - 4, 1, U' ');
        s = U32ToUtf8(u);
    }
    return Pad(s, 12, false);
}

bool BinStrZuInt(std::string_view s, std::uint32_t& v) {
    const std::u32string accepted = Utf8ToU32(TxtHolen(28));
    const std::u32string chars = Utf8ToU32(s);
    std::uint32_t acc = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const std::size_t p = accepted.find(chars[i]);
        if (p == std::u32string::npos) {
            v = static_cast<std::uint32_t>(i + 1);
            return false;
        }
        // Positions 1 to 3 of the accepted characters mean 0, the later ones 1.
        acc = (acc << 1) | (p >= 3 ? 1u : 0u);
    }
    v = acc;
    return true;
}

// ---------------------------------------------------------------- link addresses

std::string LaListeStr(const T_ComVar& channel) {
    const T_LinkAdr& la = channel.bp.la;
    const int anz = std::max(0, std::min(la.anz, 15));  // the count may come from a file
    std::string out;
    for (int i = 0; i < anz; ++i) {
        out += ' ';
        out += std::to_string(la.a[i]);
    }
    return out;
}

bool LaListeAusStr(std::string_view text, T_LinkAdr& la) {
    std::vector<std::int32_t> list;
    ZahlenListe(text, list, 15);
    const int n = list[0];
    for (int i = 1; i <= n; ++i) {
        // A number below 0 (such as $FFFFFFFF, read as -1) is no link address either.
        if (list[static_cast<std::size_t>(i)] < 0 || list[static_cast<std::size_t>(i)] >= AllgVar.globla) return false;
    }
    la.anz = n;
    for (int i = 0; i < n; ++i) la.a[i] = static_cast<std::uint16_t>(list[static_cast<std::size_t>(i) + 1]);
    la.a[n] = AllgVar.globla;
    return true;
}

}  // namespace z102::core
