#pragma once
// Program texts: the numbered lines of the program text file, fetched by number.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace z102::core {

// Extension of the program text file by language (0 German, 1 English).
std::string SprachExt(int language);
// The loader's own messages, 1..4 (the only texts built into the program).
std::string TxtFehler(int e);

// Outcome of reading a program text file, without side effects.
struct TextLoadResult {
    int error = 0;                      // 0 ok, else 1..4 as TxtFehler
    int line = 0;                       // 1-based line number of the fault
    std::string offending;              // the offending line, or the file name for error 1
    std::vector<std::string> texts;     // texts read (all of them on success)
};
// Parses the lines of a program text file (the pure part of TxtLaden).
TextLoadResult ParseProgramTexts(std::span<const std::string> lines, const std::string& fileName);
inline TextLoadResult ParseProgramTexts(const std::vector<std::string>& lines, const std::string& fileName) {
    return ParseProgramTexts(std::span<const std::string>(lines), fileName);
}
// The largest program text file read: 3000 texts of 255 characters, comment lines besides.
inline constexpr std::uint64_t kProgramTextFileMax = 4U << 20;
// Reads and parses the program text file of a language from AllgVar.ProgDir. The file is read
// only when it is a regular file of at most kProgramTextFileMax bytes; one that is there and not
// read fails with error 1 and, as the offending line, the file name and the reason.
TextLoadResult ReadProgramTexts(int language);
// The loader's message for a failed load: message, line number in 5 columns, CR LF, offending line.
std::string TextLoadMessage(const TextLoadResult& r);

// Loads the texts of a language into AllgVar.TxtList. On failure shows the loader's message
// (error dialog and stderr) and returns false. With replaceOnSuccessOnly the texts in use
// are replaced only when the new file loaded completely.
bool TxtLaden(int language, bool replaceOnSuccessOnly = false);
// Derived tables and characters after a successful load.
void TxtNachLaden();

// Text n; empty for a number without text.
std::string TxtHolen(int n);
// Text n without a copy; empty for a number without text. The view stays valid until the texts
// are loaded or set again: builders use it within one line and never keep it.
std::string_view TxtView(int n);
// Replaces text n (nothing for a number without text).
void TxtSetzen(int n, std::string s);
// Length of text n in characters; 0 for a number without text.
int TxtLaenge(int n);
// Text n read as comma text: items separated by commas, or by blanks outside double quotes.
std::vector<std::string> TxtCommaList(int n);
// Comma-text splitting of any string.
std::vector<std::string> CommaText(std::string_view s);
// Text n read as groups of w decimal digits, each group becoming the character of that code.
// A group that is not a number ends the decoding.
std::string ZahlTxtDekod(int n, int w);

// One argument of a checked format; a program text used as a format string never reads a
// missing argument or one of the wrong kind.
struct FmtArg {
    enum class Kind { Int, UInt, Float, Str } kind;  // which of the values below it carries
    std::int64_t i = 0;                               // an integer argument (signed or unsigned)
    double f = 0;                                     // a floating-point argument
    std::string s;                                    // a string argument
    FmtArg(int v) : kind(Kind::Int), i(v) {}                                  // NOLINT
    FmtArg(long v) : kind(Kind::Int), i(v) {}                                 // NOLINT
    FmtArg(long long v) : kind(Kind::Int), i(v) {}                            // NOLINT
    FmtArg(unsigned v) : kind(Kind::UInt), i(v) {}                            // NOLINT
    FmtArg(unsigned long v) : kind(Kind::UInt), i(static_cast<std::int64_t>(v)) {}       // NOLINT
    FmtArg(unsigned long long v) : kind(Kind::UInt), i(static_cast<std::int64_t>(v)) {}  // NOLINT
    FmtArg(double v) : kind(Kind::Float), f(v) {}                             // NOLINT
    FmtArg(std::string v) : kind(Kind::Str), s(std::move(v)) {}               // NOLINT
    FmtArg(const char* v) : kind(Kind::Str), s(v ? v : "") {}                 // NOLINT
    FmtArg(std::string_view v) : kind(Kind::Str), s(v) {}                     // NOLINT
};
// printf-style formatting (%d %i %u %x %X %s %f %g %e %n %c %% with flags, width '*' and
// precision) of a format that may come from a file. A missing argument formats as nothing
// (or 0 for '*'); an argument of another kind is converted; no undefined behaviour.
std::string FormatChecked(std::string_view fmt, const std::vector<FmtArg>& args);
// FormatChecked with program text n as the format.
std::string TxtFormat(int n, const std::vector<FmtArg>& args);

}  // namespace z102::core
