// Telegram files and the header lines they share with send-list files: writing and reading the
// separator-terminated text lines, loading a telegram file, and the editors' file access.

#include "core/SendFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "core/Addresses.h"
#include "core/FileMessages.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"

namespace z102::core {

namespace {

constexpr std::size_t kName = 0;
constexpr std::size_t kHeader1MinSeparators = 12;
constexpr std::size_t kHeader2MinSeparators = 5;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMaxRaw = static_cast<std::int64_t>(sizeof(T_SeTe::roh));

std::string SepText(char32_t sep) { return Utf8FromCode(sep); }

// Appends a number and the separator.
void Put(std::string& out, std::int64_t v, const std::string& sep) {
    out += std::to_string(v);
    out += sep;
}

// A flag byte as the file writes it: 0 or 1.
std::int64_t Flag(std::uint8_t b) { return b != 0 ? 1 : 0; }

// The whole days of a date value, rounded half to even; a value that is no number or lies beyond
// the 32-bit range the reader accepts is written as its nearest readable day count.
std::int64_t DaysOf(TDateTime d) {
    if (std::isnan(d)) return 0;
    const double r = std::nearbyint(d);
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(r);
}

// The time of day of a date value in whole seconds 0..86400, rounded half to even. A time of
// day of exactly 1 (read from 86400 s) stays 86400: written as 0 it would come back as the time
// 0, which the sender takes for "the current time". Values outside 0..1 give their fraction (a
// date before the epoch counts its fraction forward too).
std::int64_t SecondsOf(TDateTime d) {
    if (!std::isfinite(d)) return 0;
    const double frac = d >= 0 && d <= 1 ? d : std::fabs(d - std::trunc(d));
    const double s = std::nearbyint(frac * static_cast<double>(kSecondsPerDay));
    if (s <= 0) return 0;
    if (s >= static_cast<double>(kSecondsPerDay)) return kSecondsPerDay;
    return static_cast<std::int64_t>(s);
}

void PutTimeTag(std::string& out, const T_SeZeit& z, const std::string& sep) {
    Put(out, Flag(z.iv), sep);
    Put(out, Flag(z.su), sep);
    Put(out, Flag(z.tis), sep);
    Put(out, z.eti, sep);
    Put(out, z.pti, sep);
    Put(out, DaysOf(z.datum), sep);
    Put(out, SecondsOf(z.zeit), sep);
}

// Reads the seven time-tag fields from position i on; false at the first invalid one (the fields
// before it are stored).
bool ParseTimeTag(const std::vector<std::string_view>& f, std::size_t& i, T_SeZeit& z) {
    std::uint8_t* const flags[3] = {&z.iv, &z.su, &z.tis};
    for (std::uint8_t* b : flags) {
        const auto v = FileFieldInRange(FieldAt(f, i), 0, 1);
        if (!v) return false;
        *b = *v > 0 ? 1 : 0;
        ++i;
    }
    std::uint8_t* const tariff[2] = {&z.eti, &z.pti};
    for (std::uint8_t* b : tariff) {
        const auto v = FileFieldInRange(FieldAt(f, i), 0, 3);
        if (!v) return false;
        *b = static_cast<std::uint8_t>(*v);
        ++i;
    }
    const auto days = FileFieldNumber(FieldAt(f, i));
    if (!days) return false;
    z.datum = static_cast<TDateTime>(*days);
    ++i;
    const auto secs = FileFieldInRange(FieldAt(f, i), 0, kSecondsPerDay);
    if (!secs) return false;
    z.zeit = static_cast<TDateTime>(*secs) / static_cast<TDateTime>(kSecondsPerDay);
    ++i;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- fields

std::optional<std::int64_t> FileFieldNumber(std::string_view field) {
    std::int32_t v = 0;
    if (!StrToInt(field, v)) return std::nullopt;
    return v;
}

std::optional<std::int64_t> FileFieldInRange(std::string_view field, std::int64_t lo, std::int64_t hi) {
    const auto v = FileFieldNumber(field);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

std::vector<std::string_view> SplitFields(std::string_view line, char32_t sep) {
    std::vector<std::string_view> out;
    const std::string s = SepText(sep);
    if (s.empty()) {
        out.push_back(line);
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = line.find(s, start);
        if (p == std::string_view::npos) {
            out.push_back(line.substr(start));
            return out;
        }
        out.push_back(line.substr(start, p - start));
        start = p + s.size();
    }
}

std::size_t CountSeparators(std::string_view line, char32_t sep) {
    const std::string s = SepText(sep);
    if (s.empty()) return 0;
    std::size_t n = 0;
    for (std::size_t p = line.find(s); p != std::string_view::npos; p = line.find(s, p + s.size())) ++n;
    return n;
}

std::string_view FieldAt(const std::vector<std::string_view>& fields, std::size_t i) {
    return i < fields.size() ? fields[i] : std::string_view{};
}

// ---------------------------------------------------------------- header lines

std::string SeTeKopf1Text(const T_SeTeKopf& k) {
    const std::string sep = SepText(AllgVar.tz);
    std::string out = k.name.str();
    out += sep;
    Put(out, k.ausl, sep);
    Put(out, k.auslpar, sep);
    Put(out, k.anzahl, sep);
    Put(out, k.kanal, sep);
    Put(out, k.zeilen, sep);
    Put(out, k.intervall, sep);
    Put(out, k.steuer, sep);
    Put(out, k.la, sep);
    Put(out, k.el.typ, sep);
    Put(out, k.el.urs, sep);
    Put(out, k.radr, sep);
    Put(out, k.ca, sep);
    Put(out, static_cast<std::int32_t>(k.el.oa), sep);
    Put(out, static_cast<std::int32_t>(k.el.wert), sep);
    Put(out, k.el.quali, sep);
    return out;
}

std::string SeTeKopf2Text(const T_SeTeKopf& k) {
    const std::string sep = SepText(AllgVar.tz);
    std::string out;
    Put(out, k.tpn, sep);
    Put(out, static_cast<std::int32_t>(k.qwert), sep);
    PutTimeTag(out, k.zeit1, sep);
    PutTimeTag(out, k.zeit2, sep);
    return out;
}

bool SeTeKopf1Parse(std::string_view line, T_SeTeKopf& k, std::int64_t maxRows) {
    if (CountSeparators(line, AllgVar.tz) < kHeader1MinSeparators) return false;
    const auto f = SplitFields(line, AllgVar.tz);
    T_SeTeKopf c = k;
    c.name.set(FieldAt(f, kName));

    // Numeric fields 2..12: where each goes and what it accepts.
    struct Num {
        std::int64_t lo, hi;
    };
    const Num kNums[] = {
        {0, 12},       // trigger
        {0, 272},      // trigger parameter
        {0, 100000},   // repeat count
        {1, 4},        // channel code
        {0, maxRows},  // next frame line / rows per cycle
        {0, 1000000},  // repeat interval in ms
        {0, 2},        // link-function kind
        {0, 65535},    // effective link address
        {0, 255},      // type identification
        {0, 255},      // cause of transmission
        {0, 255},      // record address
    };
    std::int64_t v[std::size(kNums)] = {};
    for (std::size_t i = 0; i < std::size(kNums); ++i) {
        const auto r = FileFieldInRange(FieldAt(f, i + 1), kNums[i].lo, kNums[i].hi);
        if (!r) return false;
        v[i] = *r;
    }
    c.ausl = static_cast<std::int32_t>(v[0]);
    c.auslpar = static_cast<std::uint16_t>(v[1]);
    c.anzahl = static_cast<std::int32_t>(v[2]);
    c.kanal = static_cast<std::int32_t>(v[3]);
    c.zeilen = static_cast<std::int32_t>(v[4]);
    c.intervall = static_cast<std::int32_t>(v[5]);
    c.steuer = static_cast<std::int32_t>(v[6]);
    c.la = static_cast<std::int32_t>(v[7]);
    c.el.typ = static_cast<std::uint8_t>(v[8]);
    c.el.urs = static_cast<std::uint8_t>(v[9]);
    c.radr = static_cast<std::uint8_t>(v[10]);

    std::uint32_t ca = 0;
    if (!CaEingabe(FieldAt(f, 12), ca)) return false;
    c.ca = static_cast<std::int32_t>(ca);
    std::uint32_t oa = 0;
    if (!OaEingabe(FieldAt(f, 13), oa)) return false;
    c.el.oa = oa;
    const auto wert = FileFieldNumber(FieldAt(f, 14));
    if (!wert) return false;
    c.el.wert = static_cast<std::uint32_t>(static_cast<std::int32_t>(*wert));
    const auto quali = FileFieldInRange(FieldAt(f, 15), 0, 255);
    if (!quali) return false;
    c.el.quali = static_cast<std::uint8_t>(*quali);

    k = c;
    return true;
}

void SeTeKopf2Parse(std::string_view line, T_SeTeKopf& k) {
    if (CountSeparators(line, AllgVar.tz) < kHeader2MinSeparators) return;
    const auto f = SplitFields(line, AllgVar.tz);
    const auto tpn = FileFieldInRange(FieldAt(f, 0), 0, 255);
    if (!tpn) return;
    k.tpn = static_cast<std::uint8_t>(*tpn);
    const auto qwert = FileFieldNumber(FieldAt(f, 1));
    if (!qwert) return;
    k.qwert = static_cast<std::uint32_t>(static_cast<std::int32_t>(*qwert));
    std::size_t i = 2;
    if (!ParseTimeTag(f, i, k.zeit1)) return;
    ParseTimeTag(f, i, k.zeit2);
}

// ---------------------------------------------------------------- raw bytes

std::string RawText(const T_SeTe& t) {
    const std::string sep = SepText(AllgVar.tz);
    // A count beyond the record's bytes (possible only from a damaged record) is written as the
    // bytes there are, so the file reads back.
    const std::int64_t n = std::clamp<std::int64_t>(t.rohanz, 0, kMaxRaw);
    std::string out;
    Put(out, n, sep);
    for (std::int64_t i = 0; i < n; ++i) Put(out, t.roh[static_cast<std::size_t>(i)], sep);
    return out;
}

void RawFromText(std::string_view line, T_SeTe& t) {
    const auto f = SplitFields(line, AllgVar.tz);
    const auto n = FileFieldInRange(FieldAt(f, 0), 0, kMaxRaw);
    if (!n) return;
    t.rohanz = static_cast<std::int32_t>(*n);
    for (std::int64_t i = 0; i < *n; ++i) {
        const auto b = FileFieldInRange(FieldAt(f, static_cast<std::size_t>(i) + 1), 0, 255);
        if (!b) return;
        t.roh[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*b);
    }
}

// ---------------------------------------------------------------- telegram file

std::string SeTeFileText(const T_SeTe& t) {
    std::string out = SeTeKopf1Text(t.k);
    out += "\r\n";
    out += SeTeKopf2Text(t.k);
    out += "\r\n";
    out += RawText(t);
    out += "\r\n";
    return out;
}

std::string SendFileBytes(std::string_view text) {
    static constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    std::string marked(kUtf8Mark);
    marked += text;
    // The 8-bit form is written whenever it reads back as the same lines. It does not where a
    // character has no 8-bit code, where it begins like a byte-order mark (a name starting with
    // "\u00FF\u00FE") or where its 8-bit characters happen to form UTF-8: then the marked UTF-8.
    std::string plain = Utf8ToCp1252(text);
    if (DecodeTextLines(plain) == DecodeTextLines(marked)) return plain;
    return marked;
}

std::string SeTeFileBytes(const T_SeTe& t) { return SendFileBytes(SeTeFileText(t)); }

SeTeLoad SeTeFromLines(const std::vector<std::string>& lines, T_SeTe& t) {
    if (lines.size() < 2) return SeTeLoad::TooShort;
    // Line 1 decides: a file whose first header line does not read is not applied at all.
    if (!SeTeKopf1Parse(lines[0], t.k)) return SeTeLoad::Header1Refused;
    SeTeKopf2Parse(lines[1], t.k);
    if (lines.size() >= 3) RawFromText(lines[2], t);
    return SeTeLoad::Loaded;
}

SeTeLoad SeTeFromBytes(std::string_view bytes, T_SeTe& t) { return SeTeFromLines(DecodeTextLines(bytes), t); }

// ---------------------------------------------------------------- file access and messages

int WriteSendFile(const std::filesystem::path& file, std::string_view bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Through a link the file it names is replaced, not the link.
    fs::path target = file;
    if (fs::is_symlink(file, ec)) {
        fs::path resolved = fs::weakly_canonical(file, ec);
        if (!ec) target = std::move(resolved);
    }
    // The new file takes the old one's place by a rename, which a write-protected file would not
    // stop: such a file is refused as an ordinary write to it would be.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return errno;
    errno = 0;
    if (WriteFileAtomic(target, bytes)) return 0;
    return errno != 0 ? errno : EIO;
}

FileBytes ReadSendFile(const std::filesystem::path& file) { return ReadFileBounded(file, kSendFileMax); }

std::string SendFileWriteMessage(const std::string& file, int error) {
    return TxtFormat(kTxtSendFileNotWritten, {EscapeControls(file), std::string(std::strerror(error))});
}

std::string SendFileReadMessage(const std::string& file, const FileBytes& r) { return FileNotReadMessage(file, r); }

std::string SeTeLoadMessage(const std::string& file, SeTeLoad result) {
    switch (result) {
        case SeTeLoad::Loaded:
            return {};
        case SeTeLoad::TooShort:
            return TxtFormat(kTxtSendFileTooShort, {EscapeControls(file)});
        case SeTeLoad::Header1Refused:
            return TxtFormat(kTxtHeader1Refused, {EscapeControls(file)});
    }
    return {};
}

SendFileResult SeTeSaveFile(const std::filesystem::path& file, const T_SeTe& t) {
    const int e = WriteSendFile(file, SeTeFileBytes(t));
    if (e != 0) return {false, SendFileWriteMessage(file.string(), e)};
    return {true, {}};
}

SendFileResult SeTeLoadFile(const std::filesystem::path& file, T_SeTe& t) {
    const FileBytes r = ReadSendFile(file);
    if (!r.Ok()) return {false, SendFileReadMessage(file.string(), r)};
    const SeTeLoad l = SeTeFromBytes(r.bytes, t);
    return {l == SeTeLoad::Loaded, SeTeLoadMessage(file.string(), l)};
}

}  // namespace z102::core
