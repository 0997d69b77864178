// Type identifications, causes of transmission, value formats, the FT1.2 checksum and time tags.
#include "core/Vocabulary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/Encoding.h"
#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/TextHelpers.h"

namespace z102::core {

namespace {

// Program texts of the vocabulary.
constexpr int kTxtTypeName = 70;         // + type below 128
constexpr int kTxtRawTypeName = 198;     // every type from 128 on
constexpr int kTxtCauseName = 200;       // + cause
constexpr int kTxtRawPick = 1203;        // + type from 128 on
constexpr int kTxtCauseTable = 1009;     // + type index: allowed causes
constexpr int kTxtValueFormat = 936;     // + type index: value format
constexpr int kTxtValuePrefix = 29;      // pairs of prefix characters of a value entry

constexpr int kFirstRawType = kRawKindAsdu;
// This fixes kFirstRawType at 128 (70 + 128 = 198), so TypText's clamp sends every type from 128
// on to the one raw-kind name text.
static_assert(kTxtTypeName + kFirstRawType == kTxtRawTypeName, "raw kinds share one name text");
constexpr std::size_t kLongNameMax = 255;

// Each word is built from the Vocabulary.h bits plus the object length in the low byte. For
// example, 0xC009 is supported, several objects and 9 octets, and 0x840A is supported, a request
// and a parameter block of 10. Entries not set stay 0, which means unsupported.
constexpr std::array<std::uint16_t, 132> MakeTypInfoTab() {
    std::array<std::uint16_t, 132> t{};
    t[1] = 0xC009;
    for (int k : {2, 5, 8, 11}) t[static_cast<std::size_t>(k)] = 0xC006;
    for (int k : {3, 6, 9, 12}) t[static_cast<std::size_t>(k)] = 0xC005;
    for (int k : {4, 7, 10, 13}) t[static_cast<std::size_t>(k)] = 0xC004;
    t[70] = 0x8002;
    t[71] = 0x8006;
    t[72] = 0x8007;
    t[100] = 0x8000;
    t[103] = 0x8000;
    for (int k : {101, 104, 108, 112, 116}) t[static_cast<std::size_t>(k)] = 0x8400;
    t[102] = 0x840A;
    for (int k : {105, 109, 113, 117}) t[static_cast<std::size_t>(k)] = 0x8402;
    for (int k : {106, 110, 114, 118}) t[static_cast<std::size_t>(k)] = 0x8405;
    for (int k : {107, 111, 115, 119}) t[static_cast<std::size_t>(k)] = 0x8407;
    for (int k : {120, 121, 122, 123}) t[static_cast<std::size_t>(k)] = 0x840C;
    // The raw kinds carry the supported bit with length 0, but TypBekannt still rejects them
    // because it only accepts types up to 127.
    for (int k : {kRawKindAsdu, kRawKindFixed, kRawKindVariable, kRawKindFrame}) t[static_cast<std::size_t>(k)] = 0x8000;
    return t;
}

// The text is converted to code points, so table positions count characters rather than UTF-8
// bytes.
std::u32string TextU32(int n) { return Utf8ToU32(TxtHolen(n)); }

// Blanks and control characters at both ends removed (all of them are single bytes in UTF-8).
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// A decimal floating-point number: blanks, sign, digits with an optional point, an optional
// exponent; nothing may follow. Independent of the C locale's decimal point.
bool ParseSingle(std::string_view s, float& out) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    // The number is rebuilt in a plain form for from_chars: a leading '+' is dropped, because
    // from_chars rejects it, and 'E' becomes 'e'. For example, "-1.5E3" becomes "-1.5e3", which
    // reads as -1500.
    std::string clean;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') clean += '-';
        ++i;
    }
    // Digits on both sides of the point count, so ".5" and "5." are accepted, while ".", "-" and
    // the empty string are not.
    int mantissaDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++mantissaDigits) clean += s[i];
    if (i < s.size() && s[i] == '.') {
        clean += s[i++];
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++mantissaDigits) clean += s[i];
    }
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        clean += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        int expDigits = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) clean += s[i];
        // An exponent marker without digits, as in "1e", rejects the whole text.
        if (expDigits == 0) return false;
    }
    // Only spaces are skipped, and only at the front, so any trailing blank or character makes the
    // parse fail.
    if (i != s.size()) return false;
    double d = 0;
    const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), d);
    if (ec != std::errc() || end != clean.data() + clean.size()) return false;
    // Values whose magnitude exceeds the largest float are refused instead of becoming infinity.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

// memcpy moves the bits without breaking aliasing rules; a format-5 value is stored as the float's
// 32-bit pattern.
std::uint32_t FloatBits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float BitsFloat(std::uint32_t b) {
    float f = 0;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

}  // namespace

const std::array<std::uint16_t, 132> TypInfoTab = MakeTypInfoTab();

// ---------------------------------------------------------------- types

bool IstZaehlTyp(int t) { return t >= 2 && t <= 13; }

// The type must also have the supported bit in TypInfoTab, so a type such as 14 (entry 0) is
// unknown.
bool TypBekannt(int t) {
    return t >= 0 && t <= 127 && (TypInfoTab[static_cast<std::size_t>(t)] & kTypSupported) != 0;
}

// This list is kept by hand and does not read TypInfoTab.
bool TypMitZeit(int t) {
    if (t >= 1 && t <= 13) return true;
    if (t >= 120 && t <= 123) return true;
    switch (t) {
        case 72:
        case 102:
        case 106:
        case 107:
        case 110:
        case 111:
        case 114:
        case 115:
        case 118:
        case 119:
            return true;
        default:
            return false;
    }
}

bool TypZeitB(int t) { return t == 1 || t == 72; }

// AllgVar.TypStr holds one byte per supported type in index order, so index i reads character i -
// 1.
std::uint8_t TypAusIndex(int i) {
    const std::string& ts = AllgVar.TypStr;
    if (i < 1 || static_cast<std::size_t>(i) > ts.size()) return 0;
    return static_cast<std::uint8_t>(ts[static_cast<std::size_t>(i) - 1]);
}

// This is the inverse of TypAusIndex and uses the first occurrence. The value 0 is refused up
// front because TypAusIndex uses 0 to mean no type.
int TypIndex(int t) {
    if (t <= 0 || t > 255) return 0;
    const std::size_t p = AllgVar.TypStr.find(static_cast<char>(static_cast<unsigned char>(t)));
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// For example, type 100 reads text 170, and types 128 and above all read text 198.
std::string TypText(int t, int mode) { return TxtTeil(kTxtTypeName + std::min(t, kFirstRawType), mode); }

std::string TypNameIdx(int i) { return TypListEntry(TypAusIndex(i)); }

// Raw kinds up to kTypFrameFile have a ready-made entry at 1203 + t. Every other number is shown
// as " t=<long name>".
std::string TypListEntry(int t) {
    if (t >= kFirstRawType && t <= kTypFrameFile) return TxtHolen(kTxtRawPick + t);
    return NrGleichText(t, TypText(t, 3));
}

// Each code point of text 1009 + i is one cause number. A position outside 1 to the text's length
// gives 0.
int TypTabWert(int i, int p) {
    const std::u32string s = TextU32(kTxtCauseTable + i);
    if (p < 1 || static_cast<std::size_t>(p) > s.size()) return 0;
    return static_cast<int>(s[static_cast<std::size_t>(p) - 1]);
}

// A negative cause is refused because it would wrap to a large char32_t.
int TypTabPos(int i, int c) {
    if (c < 0) return 0;
    const std::u32string s = TextU32(kTxtCauseTable + i);
    const std::size_t p = s.find(static_cast<char32_t>(c));
    return p == std::u32string::npos ? 0 : static_cast<int>(p) + 1;
}

// ---------------------------------------------------------------- causes

std::string UrsText(int c, int mode) { return TxtTeil(kTxtCauseName + c, mode); }

std::string UrsName(int c) { return NrGleichText(c, UrsText(c, 3)); }

bool UrsErlaubt(int i, int c) { return c >= 1 && TypTabPos(i, c) != 0; }

// ---------------------------------------------------------------- names

std::string TxtTeil(int n, int mode) {
    // For example, "ABC  long text" gives "ABC" in modes other than 3 and "long text" in mode 3.
    // The long part is cut by Utf8Left to kLongNameMax.
    const std::string s = TxtHolen(n);
    const std::size_t p = s.find("  ");
    if (p == std::string::npos) return s;
    if (mode != 3) return s.substr(0, p);
    return Utf8Left(std::string_view(s).substr(p + 2), kLongNameMax);
}

std::string NrGleichText(int n, std::string_view s) {
    std::string r = " " + std::to_string(n) + "=";
    r += s;
    return r;
}

// ---------------------------------------------------------------- values

bool IstZahlZeichen(char32_t ch) { return (ch >= U'0' && ch <= U'9') || ch == U'-' || ch == U'+'; }

// The first character gives the format, and the digit value is returned unchecked. A range is read
// only for formats 1 to 3, starting at the third character, so format 5 never has one. For
// example, "1;1;100" gives format 1, min 1 and max 100. Because '-' counts as a number character,
// "0-255" is read as a single run, fails StrToInt and gives 0.
int WertFormat(int i, std::int32_t& min, std::int32_t& max) {
    min = 0;
    max = 0;
    const std::u32string s = TextU32(kTxtValueFormat + i);
    if (s.empty()) return 0;
    const int f = static_cast<int>(s[0]) - '0';
    if (f < 1 || f > 3 || s.size() < 3 || !IstZahlZeichen(s[2])) return f;
    std::size_t p = 2;
    auto numberRun = [&]() {
        const std::size_t b = p;
        while (p < s.size() && IstZahlZeichen(s[p])) ++p;
        std::int32_t v = 0;
        // A run that is no valid number counts as 0 (the text file gives proper ranges).
        if (!StrToInt(U32ToUtf8(s.substr(b, p - b)), v)) v = 0;
        return v;
    };
    min = numberRun();
    while (p < s.size() && !IstZahlZeichen(s[p])) ++p;
    max = numberRun();
    return f;
}

// The trim and ASCII upper-casing happen before the prefix lookup. Prefix characters come in
// pairs, so k = (pos + 2) / 2 makes positions 0–1 k=1, 2–3 k=2 and 4–5 k=3, while an absent
// character gives k=0.
bool WertAusStr(int t, std::string_view text, std::uint32_t& value) {
    value = 0;
    std::string upper(TrimBlanks(text));
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper.empty()) return false;
    std::u32string s = Utf8ToU32(upper);
    const std::u32string prefixes = TextU32(kTxtValuePrefix);
    const std::size_t pos = prefixes.find(s[0]);
    const std::size_t k = pos == std::u32string::npos ? 0 : (pos + 2) / 2;
    // A k=1 prefix is blanked, and the text is then read as decimal.
    if (k == 1) s[0] = U' ';
    const std::string str = U32ToUtf8(s);

    std::int32_t min = 0;
    std::int32_t max = 0;
    const int f = WertFormat(TypIndex(t), min, max);
    bool ok = false;
    // Format 5 overrides any prefix: commas become points, so "1,5" reads as 1.5, and value gets
    // the float's bits.
    if (f == 5) {
        std::string dotted = str;
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        float x = 0;
        ok = ParseSingle(dotted, x);
        if (ok) value = FloatBits(x);
    } else if (k <= 2) {
        std::int32_t v = 0;
        ok = StrToInt(str, v);
        value = static_cast<std::uint32_t>(v);
    } else {
        ok = BinStrZuInt(str, value);
    }
    // The check is signed, and it is skipped when min equals max, which includes format 5 and
    // formats without a range.
    if (ok && min != max) {
        const std::int32_t v = static_cast<std::int32_t>(value);
        ok = min <= v && v <= max;
    }
    if (!ok) value = 0;
    return ok;
}

// For example, with range 1..255 a value of 300 becomes 1, and with range 0..65535 a value of
// 70000 becomes 10000.
void WertKorr(int t, std::uint32_t& value) {
    std::int32_t min = 0;
    std::int32_t max = 0;
    const int f = WertFormat(TypIndex(t), min, max);
    if (f == 5) {
        // Compared in double precision, so a float just below 1E-20 counts as below it.
        const double mag = std::fabs(static_cast<double>(BitsFloat(value)));
        // The negated test also catches zero and NaN, and both become 10000.0.
        if (!(mag >= 1e-20 && mag <= 1e20)) value = FloatBits(10000.0f);
        return;
    }
    if (min == max) return;
    // Compared signed, as the entry check of WertAusStr does.
    const std::int32_t v = static_cast<std::int32_t>(value);
    if (v < min || v > max) value = max > 20000 ? 10000 : 1;
}

// Only the first character of the format text is read here, with no range. Hexadecimal output is
// prefixed with the AllgVar.khex character, and formats other than 1, 2, 3 and 5 give an empty
// string.
std::string WertZuStr(std::uint32_t value, int i) {
    const std::string fmt = TxtHolen(kTxtValueFormat + i);
    if (fmt.empty()) return {};
    switch (fmt[0]) {
        case '1':
            return std::to_string(static_cast<std::int32_t>(value));
        case '2': {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%X", value);
            return Utf8FromCode(AllgVar.khex) + buf;
        }
        case '3':
            return IntZuBinStr(value, 0);
        case '5':
            return SingleStr(value);
        default:
            return {};
    }
}

// ---------------------------------------------------------------- frames and time

std::uint8_t Ft12Summe(const std::uint8_t* frame, int length) {
    if (!frame || length < 1) return 0;
    // Any start octet other than kStartFixed is treated as a variable frame, whose sum skips the
    // start, the two length octets and the second start.
    const int s = frame[0] == kStartFixed ? 1 : 4;
    std::uint8_t sum = 0;
    // The last two octets, checksum and end character, are excluded, and the sum wraps modulo 256.
    // For example, a fixed frame of length 5 sums octets 1 and 2, and a frame too short for the
    // loop gives 0.
    for (int k = s; k <= length - 3; ++k) sum = static_cast<std::uint8_t>(sum + frame[k]);
    return sum;
}

void ZeitBKod(std::uint8_t b[7], TDateTime time) {
    const SysTime t = DecodeDateTime(time);
    // Seconds sit above 10 bits of milliseconds, low octet first. For example, 12 s 345 ms gives
    // 12633 = 0x3159, so b[0] = 0x59 and b[1] = 0x31. The largest value, 59 s 999 ms, is 61415 and
    // fits in 16 bits.
    const unsigned msField = static_cast<unsigned>(t.second) * 1024u + static_cast<unsigned>(t.ms);
    b[0] = static_cast<std::uint8_t>(msField & 0xFF);
    b[1] = static_cast<std::uint8_t>(msField >> 8);
    b[2] = static_cast<std::uint8_t>(t.minute);
    b[3] = static_cast<std::uint8_t>(t.hour);
    b[4] = static_cast<std::uint8_t>(t.day);
    b[5] = static_cast<std::uint8_t>(t.month);
    // Adding 100 keeps the result in 0..99 even for a negative year; for example, year 123 gives
    // 23 and year -1 gives 99.
    b[6] = static_cast<std::uint8_t>(((t.year % 100) + 100) % 100);
}

}  // namespace z102::core
