// Program texts: the program text file read into numbered lines, fetched by number.
#include "core/Texts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "core/Addresses.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "platform/Services.h"

namespace z102::core {
namespace {

// Text numbers run from 0 to this bound. A number field that is not a plain decimal is read as
// 3001, so it fails as error 2.
constexpr int kMaxTexts = 3000;
// A file that gives fewer texts than this, including an unread file with no lines at all, is
// reported as error 1.
constexpr int kMinTexts = 1000;
constexpr int kNumberedAtWill = 18;  // the one text number that may stand out of order
// TxtNachLaden decodes the texts from this number on as tables of two-digit codes. It stops at the
// first table that decodes empty.
constexpr int kFirstCauseTable = 1009;
// The text starts at column 7 and takes up to 255 characters: 6 + 255 = 261.
constexpr std::size_t kLastColumn = 261;  // the last column of a text

// Only the space counts as a blank here, so a tab in columns 1-4 makes the number invalid.
bool IsBlank(char32_t c) { return c == U' '; }

// Columns 1-4 of a text line: a decimal number with blanks around it; anything else counts as 3001.
int TextNumber(std::u32string_view field) {
    // Blanks are trimmed from both ends only. An inner blank, as in " 1 2", is no digit and gives
    // 3001.
    std::size_t a = 0, b = field.size();
    while (a < b && IsBlank(field[a])) ++a;
    while (b > a && IsBlank(field[b - 1])) --b;
    if (a == b) return kMaxTexts + 1;
    bool neg = false;
    if (field[a] == U'+' || field[a] == U'-') {
        neg = field[a] == U'-';
        ++a;
        if (a == b) return kMaxTexts + 1;
    }
    long v = 0;
    for (std::size_t i = a; i < b; ++i) {
        if (field[i] < U'0' || field[i] > U'9') return kMaxTexts + 1;
        v = v * 10 + static_cast<long>(field[i] - U'0');
        // The bound keeps v far inside the range of long. Any value above 3000 fails in the caller
        // anyway.
        if (v > 100000) return kMaxTexts + 1;
    }
    // A negative number passes the caller's upper check but never equals the running count, so it
    // ends as error 3.
    return static_cast<int>(neg ? -v : v);
}

}  // namespace

// Any other language gives an empty extension, and the file name then ends with the dot.
std::string SprachExt(int language) {
    switch (language) {
        case 0:
            return "ger";
        case 1:
            return "usa";
        default:
            return {};
    }
}

// Codes 2 to 4 end with "line:" because TextLoadMessage puts the line number right after them.
// Code 0 and unknown codes give no text.
std::string TxtFehler(int e) {
    switch (e) {
        case 1:
            return "Program text file missing/wrong";
        case 2:
            return "Text number wrong, line:";
        case 3:
            return "Line number jumps, line:";
        case 4:
            return "Too many lines, line:";
        default:
            return {};
    }
}

// Each line that is not a ';' comment and has at least 7 columns gives one text. Its number is the
// running count c. A number in columns 1-4 must equal c, and blank columns simply continue the
// count. The first error stops the walk and records the line (from 1) and the line itself.
TextLoadResult ParseProgramTexts(std::span<const std::string> lines, const std::string& fileName) {
    TextLoadResult r;
    r.texts.reserve(std::min<std::size_t>(lines.size(), kMaxTexts));
    int c = 0;
    std::size_t i = 0;
    for (; i < lines.size() && r.error == 0; ++i) {
        // A line of ASCII (up to its last column) has its columns at its bytes; only other lines
        // are decoded to characters.
        const std::string& raw = lines[i];
        // Only the first 261 bytes are checked. Anything after them lies past the last column in
        // either path.
        const auto columns = raw.begin() + static_cast<std::ptrdiff_t>(std::min(raw.size(), kLastColumn));
        const bool ascii = std::all_of(raw.begin(), columns, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        std::u32string line;
        char32_t number[4];
        if (ascii) {
            // Seven characters are the four number columns, two more, and at least one character
            // of text.
            if (raw.size() < 7 || raw[0] == ';') continue;
            std::copy(raw.begin(), raw.begin() + 4, number);
        } else {
            // Only columns 1 to 261 count: they lie within the first 4 x 261 bytes, and a line
            // decoded that far is decoded as the whole line would be up to there.
            line = Utf8ToU32(std::string_view(raw).substr(0, 4 * kLastColumn));
            if (line.size() > kLastColumn) line.resize(kLastColumn);
            if (line.size() < 7 || line[0] == U';') continue;
            std::copy(line.begin(), line.begin() + 4, number);
        }
        const std::u32string_view field(number, 4);
        // All four columns blank: the text takes number c with no check.
        if (number[0] != U' ' || number[1] != U' ' || number[2] != U' ' || number[3] != U' ') {
            const int n = TextNumber(field);
            // This covers numbers above 3000 and unreadable number fields alike.
            if (n > kMaxTexts) {
                r.error = 2;
            } else if (n != c && n == kNumberedAtWill) {
                while (c < kNumberedAtWill) {
                    r.texts.emplace_back();
                    ++c;
                }
            } else if (n != c) {
                // Any other mismatch is error 3. For example, a line numbered 22 right after text
                // 20.
                r.error = 3;
            }
            if (r.error != 0) {
                r.line = static_cast<int>(i) + 1;
                r.offending = lines[i];
                break;
            }
        }
        std::string text;
        if (ascii) {
            // The text runs up to the last ';' within its 255 columns, so "0001  Hi; x" gives
            // "Hi". An earlier ';' stays in the text, and with no ';' the whole range is kept.
            std::string_view t = std::string_view(raw).substr(6, 255);
            t = t.substr(0, std::min(t.size(), t.rfind(';')));
            text.assign(t);
        } else {
            // This follows the same rule as the ASCII path, on the decoded characters.
            std::u32string t = line.substr(6, 255);
            const std::size_t semi = t.rfind(U';');
            if (semi != std::u32string::npos) t.resize(semi);
            text = U32ToUtf8(t);
        }
        // This is checked after the number, so a line numbered 3000 with c = 3000 passes the
        // number check and fails here as error 4.
        if (c >= kMaxTexts) {
            r.error = 4;
            r.line = static_cast<int>(i) + 1;
            r.offending = lines[i];
            break;
        }
        r.texts.push_back(std::move(text));
        ++c;
    }
    // Error 1 names the file instead of a line, and its line is the line count plus one.
    if (r.error == 0 && c < kMinTexts) {
        r.error = 1;
        r.line = static_cast<int>(lines.size()) + 1;
        r.offending = fileName;
    }
    return r;
}

TextLoadResult ReadProgramTexts(int language) {
    const std::string name = AllgVar.ProgDir + "Z102Text." + SprachExt(language);
    // Only a regular file of bounded size is read: a FIFO or a device in its place cannot hold up
    // the start. A file that is there and not read is named with the reason.
    const FileBytes r = ReadFileBounded(name, kProgramTextFileMax);
    std::vector<std::string> lines;
    // An unread file leaves no lines, so the parse reports error 1 with the file name.
    if (r.Ok()) lines = DecodeTextLines(r.bytes);
    // The file name is quoted in the loader's message as it stands (error 1).
    TextLoadResult result = ParseProgramTexts(lines, EscapeControls(name));
    // For a file that exists but was refused, the reason replaces the plain name. A missing file
    // keeps only the name.
    if (!r.Ok() && r.refusal != ReadRefusal::Missing) result.offending = EscapeControls(name) + ": " + ReadRefusalReason(r);
    return result;
}

std::string TextLoadMessage(const TextLoadResult& r) {
    char num[16];
    std::snprintf(num, sizeof num, "%5d", r.line);
    // A line of the file is quoted with its control characters shown by their codes; the file
    // name of error 1 comes ready to quote.
    return TxtFehler(r.error) + num + "\r\n" + (r.error == 1 ? r.offending : EscapeControls(r.offending));
}

// Without replaceOnSuccessOnly, the list is emptied first, so TxtHolen gives empty texts while
// reading.
bool TxtLaden(int language, bool replaceOnSuccessOnly) {
    if (!replaceOnSuccessOnly) AllgVar.TxtList.clear();
    TextLoadResult r = ReadProgramTexts(language);
    if (r.error == 0) {
        AllgVar.TxtList = std::move(r.texts);
        // This must run after the list is in place, because it reads and rewrites the texts
        // through TxtHolen and TxtSetzen.
        TxtNachLaden();
        return true;
    }
    // A failed reload keeps the texts in use; a failed first load keeps what was read so far.
    if (!replaceOnSuccessOnly) AllgVar.TxtList = std::move(r.texts);
    const std::string msg = TextLoadMessage(r);
    std::cerr << msg << std::endl;
    platform::Get().prompt->ShowCentred(msg, platform::DialogType::Error);
    return false;
}

// Each cause table text is overwritten by its decoded characters, so this runs once after each
// load and not again on the same list.
void TxtNachLaden() {
    for (int n = kFirstCauseTable; n < static_cast<int>(AllgVar.TxtList.size()); ++n) {
        std::string t = ZahlTxtDekod(n, 2);
        const bool end = t.empty();
        TxtSetzen(n, std::move(t));
        if (end) break;
    }
    // Marker and separator characters keep their built-in values when a text is too short.
    const std::u32string hex = Utf8ToU32(TxtHolen(25));
    if (!hex.empty()) AllgVar.khex = hex[0];
    const std::u32string bits = Utf8ToU32(TxtHolen(27));
    if (bits.size() >= 2) {
        AllgVar.bitz[0] = bits[0];
        AllgVar.bitz[1] = bits[1];
    }
    // TypStr holds one char per supported type, and the char's value is the type's index in
    // TypInfoTab.
    AllgVar.TypStr.clear();
    for (int t = 0; t < static_cast<int>(TypInfoTab.size()); ++t) {
        if (TypInfoTab[static_cast<std::size_t>(t)] & kTypSupported) AllgVar.TypStr += static_cast<char>(t);
    }
    AllgVar.maxpicktyp = static_cast<int>(AllgVar.TypStr.size());
    const std::u32string sep = Utf8ToU32(TxtHolen(1172));
    // The field separator used by FeldNr, AnzTz and the list helpers comes from the first
    // character of text 1172.
    if (!sep.empty()) AllgVar.tz = sep[0];
    AdrBereichTexte();
    AllgVar.helpFile = AllgVar.ProgDir + TxtHolen(1163);
}

// A number outside the list gives an empty text. The result is a copy.
std::string TxtHolen(int n) {
    if (n < 0 || n >= static_cast<int>(AllgVar.TxtList.size())) return {};
    return AllgVar.TxtList[static_cast<std::size_t>(n)];
}

// The view points into the list entry. It becomes invalid when TxtSetzen replaces that text or a
// load replaces the list.
std::string_view TxtView(int n) {
    if (n < 0 || n >= static_cast<int>(AllgVar.TxtList.size())) return {};
    return AllgVar.TxtList[static_cast<std::size_t>(n)];
}

// Numbers outside the list are ignored, and the list never grows here.
void TxtSetzen(int n, std::string s) {
    if (n < 0 || n >= static_cast<int>(AllgVar.TxtList.size())) return;
    AllgVar.TxtList[static_cast<std::size_t>(n)] = std::move(s);
}

// The length is counted in characters, not in UTF-8 octets.
int TxtLaenge(int n) { return static_cast<int>(Utf8Length(TxtHolen(n))); }

// Items are separated by commas or by blanks and control characters. A quoted item keeps its
// blanks and commas, and "" stands for one quote. For example, `a, "b ""c""",` gives a, b "c" and
// a trailing empty item. "a,,b" gives a, an empty item, and b.
std::vector<std::string> CommaText(std::string_view s) {
    const std::u32string u = Utf8ToU32(s);
    std::vector<std::string> items;
    std::size_t p = 0;
    auto skipBlanks = [&] {
        while (p < u.size() && u[p] <= U' ') ++p;
    };
    skipBlanks();
    while (p < u.size()) {
        std::u32string item;
        if (u[p] == U'"') {
            ++p;
            while (p < u.size()) {
                if (u[p] == U'"') {
                    if (p + 1 < u.size() && u[p + 1] == U'"') {
                        item += U'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += u[p++];
            }
        } else {
            while (p < u.size() && u[p] > U' ' && u[p] != U',') item += u[p++];
        }
        items.push_back(U32ToUtf8(item));
        skipBlanks();
        if (p < u.size() && u[p] == U',') {
            ++p;
            skipBlanks();
            if (p >= u.size()) items.emplace_back();
        }
    }
    return items;
}

std::vector<std::string> TxtCommaList(int n) { return CommaText(TxtHolen(n)); }

// The text is read as groups of w decimal digits, each group giving one code point. With w = 2,
// "6566" gives "AB", and "65667" drops the lone final 7.
std::string ZahlTxtDekod(int n, int w) {
    const std::u32string t = Utf8ToU32(TxtHolen(n));
    std::u32string out;
    if (w < 1) return {};
    const std::size_t width = static_cast<std::size_t>(w);
    // A group starting at the last character is not read; a group that is not a number ends the table.
    for (std::size_t start = 0; start + 1 < t.size(); start += width) {
        const std::u32string_view g = std::u32string_view(t).substr(start, width);
        char32_t code = 0;
        // A shorter final group of at least two characters is still read. With w = 3, "65066"
        // gives codes 650 and 66.
        bool ok = !g.empty();
        for (const char32_t d : g) {
            if (d < U'0' || d > U'9') {
                ok = false;
                break;
            }
            code = code * 10 + (d - U'0');
        }
        if (!ok) break;
        out += code;
    }
    return U32ToUtf8(out);
}

// ---------------------------------------------------------------- checked formatting
namespace {

// Width and prec are -1 when the directive gives none.
struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int prec = -1;
    char conv = 0;
};

// Width is counted in characters, and only width and the '-' flag apply here.
std::string Pad(std::string s, const Spec& sp) {
    const auto len = static_cast<int>(Utf8Length(s));
    if (sp.width > len) {
        const std::string fill(static_cast<std::size_t>(sp.width - len), ' ');
        s = sp.left ? s + fill : fill + s;
    }
    return s;
}

// Groups of three from the right with the locale's separator; the locale's grouping is not read.
// For example, "1234567" with ',' gives "1,234,567".
std::string Grouped(std::string digits) {
    const std::lconv* lc = std::localeconv();
    const std::string sep = lc && lc->thousands_sep ? lc->thousands_sep : "";
    if (sep.empty()) return digits;
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// A missing argument gives 0. A float is truncated, and NaN or infinity gives 0. A string gives
// the value of its leading decimal digits, or 0.
std::int64_t AsInt(const FmtArg* a) {
    if (!a) return 0;
    switch (a->kind) {
        case FmtArg::Kind::Int:
        case FmtArg::Kind::UInt:
            return a->i;
        case FmtArg::Kind::Float:
            return std::isfinite(a->f) ? static_cast<std::int64_t>(a->f) : 0;
        case FmtArg::Kind::Str: {
            char* end = nullptr;
            return std::strtoll(a->s.c_str(), &end, 10);
        }
    }
    return 0;
}

double AsFloat(const FmtArg* a) {
    if (!a) return 0;
    switch (a->kind) {
        case FmtArg::Kind::Int:
        case FmtArg::Kind::UInt:
            return static_cast<double>(a->i);
        case FmtArg::Kind::Float:
            return a->f;
        case FmtArg::Kind::Str:
            return std::strtod(a->s.c_str(), nullptr);
    }
    return 0;
}

// Floats are shown with %g, as in 1.5 or 1e+20.
std::string AsString(const FmtArg* a) {
    if (!a) return {};
    switch (a->kind) {
        case FmtArg::Kind::Int:
        case FmtArg::Kind::UInt:
            return std::to_string(a->i);
        case FmtArg::Kind::Float: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", a->f);
            return buf;
        }
        case FmtArg::Kind::Str:
            return a->s;
    }
    return {};
}

// A numeric conversion built from parsed, bounded pieces only; the value's type always
// matches the conversion, so the runtime format cannot misread an argument.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string CFormat(const Spec& sp, char conv, const char* lengthMod, auto value) {
    // Flags are added in printf's order. Width is capped at 512 and precision at 64, which keeps
    // even a %f of the largest double below the 700-octet buffer.
    std::string f = "%";
    if (sp.left) f += '-';
    if (sp.plus) f += '+';
    if (sp.space) f += ' ';
    if (sp.alt) f += '#';
    if (sp.zero) f += '0';
    if (sp.width >= 0) f += std::to_string(std::min(sp.width, 512));
    if (sp.prec >= 0) f += "." + std::to_string(std::min(sp.prec, 64));
    f += lengthMod;
    f += conv;
    char buf[700];
    std::snprintf(buf, sizeof buf, f.c_str(), value);
    return buf;
}
#pragma GCC diagnostic pop

}  // namespace

// Arguments are taken in order, and "%n:" sets the next one (from 0), so "%1:s %0:s" with a and b
// gives "b a". A missing argument formats as 0 or an empty text. The length letters l, h and z are
// skipped, and values keep the argument's own type.
std::string FormatChecked(std::string_view fmt, const std::vector<FmtArg>& args) {
    std::string out;
    std::size_t next = 0;
    auto take = [&]() -> const FmtArg* { return next < args.size() ? &args[next++] : nullptr; };
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        const std::size_t start = i++;
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            continue;
        }
        Spec sp;
        // Optional argument index "n:".
        std::size_t j = i;
        while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) ++j;
        if (j > i && j < fmt.size() && fmt[j] == ':') {
            // The index is capped at 1000. An index past the last argument makes each later take
            // give no argument.
            next = static_cast<std::size_t>(std::min(std::atoi(std::string(fmt.substr(i, j - i)).c_str()), 1000));
            i = j + 1;
        }
        for (; i < fmt.size(); ++i) {
            const char c = fmt[i];
            if (c == '-') sp.left = true;
            else if (c == '+') sp.plus = true;
            else if (c == ' ') sp.space = true;
            else if (c == '#') sp.alt = true;
            else if (c == '0') sp.zero = true;
            else break;
        }
        // A '*' takes the next argument, clamped to -512..512. Written digits are capped at 512.
        auto readNum = [&](int& dst) {
            if (i < fmt.size() && fmt[i] == '*') {
                const std::int64_t v = AsInt(take());
                dst = static_cast<int>(std::clamp<std::int64_t>(v, -512, 512));
                ++i;
                return;
            }
            int v = 0;
            bool any = false;
            while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) {
                v = std::min(v * 10 + (fmt[i] - '0'), 512);
                any = true;
                ++i;
            }
            if (any) dst = v;
        };
        readNum(sp.width);
        // A negative '*' width means left alignment, as in printf. For example, -5 gives a
        // 5-column field filled on the right. A '*' value of -1 stays "no width".
        if (sp.width < -1) {
            sp.left = true;
            sp.width = -sp.width;
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            // A '.' without digits means precision 0, and a negative '*' precision means none.
            sp.prec = 0;
            readNum(sp.prec);
            if (sp.prec < 0) sp.prec = -1;
        }
        while (i < fmt.size() && (fmt[i] == 'l' || fmt[i] == 'h' || fmt[i] == 'z')) ++i;
        // A directive cut off by the end of the format is copied as written.
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        const char conv = fmt[i];
        switch (conv) {
            case 'd':
            case 'i':
                out += CFormat(sp, 'd', "ll", static_cast<long long>(AsInt(take())));
                break;
            case 'u':
                // The value is cut to 32 bits, so -1 prints as 4294967295, or FFFFFFFF with 'X'.
                out += CFormat(sp, 'u', "ll", static_cast<unsigned long long>(static_cast<std::uint32_t>(AsInt(take()))));
                break;
            case 'x':
            case 'X':
                out += CFormat(sp, conv, "ll", static_cast<unsigned long long>(static_cast<std::uint32_t>(AsInt(take()))));
                break;
            case 'f':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
                out += CFormat(sp, conv, "", AsFloat(take()));
                break;
            case 'n': {
                // Number with thousands separators and prec decimals ('.' as the decimal point).
                const double v = AsFloat(take());
                // The default is 2 decimals. With ',' as the separator, 1234.5 gives "1,234.50".
                const int prec = sp.prec < 0 ? 2 : sp.prec;
                char buf[128];
                // Magnitudes of 1e30 and more, and NaN, print as 0.
                std::snprintf(buf, sizeof buf, "%.*f", prec, std::fabs(v) < 1e30 ? std::fabs(v) : 0.0);
                std::string s(buf);
                const std::size_t dot = s.find('.');
                std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
                std::string frac = dot == std::string::npos ? "" : s.substr(dot);
                std::string num = Grouped(intPart) + frac;
                // A minus is added only when a digit is not zero, so -0.001 with two decimals
                // gives "0.00".
                if (v < 0 && num.find_first_not_of("0.,") != std::string::npos) num = "-" + num;
                Spec p = sp;
                p.prec = -1;
                out += Pad(num, p);
                break;
            }
            case 'c': {
                const FmtArg* a = take();
                // A string argument gives its first character, and a number gives the code point
                // of its low 21 bits.
                std::string s = a && a->kind == FmtArg::Kind::Str ? Utf8Left(a->s, 1) : Utf8FromCode(static_cast<char32_t>(AsInt(a) & 0x1FFFFF));
                out += Pad(s, sp);
                break;
            }
            case 's': {
                std::string s = AsString(take());
                // The precision shortens the text before padding.
                if (sp.prec >= 0) s = Utf8Left(s, static_cast<std::size_t>(sp.prec));
                out += Pad(s, sp);
                break;
            }
            default:
                // Unknown conversion: show it as written.
                out.append(fmt.substr(start, i - start + 1));
                break;
        }
    }
    return out;
}

// A missing program text is an empty format, so the result is empty.
std::string TxtFormat(int n, const std::vector<FmtArg>& args) { return FormatChecked(TxtHolen(n), args); }

}  // namespace z102::core
