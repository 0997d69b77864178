// Name tables: the name-table file read into the names and colours of addresses and causes.
#include "interpret/NameTables.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/Addresses.h"
#include "core/Dialogs.h"
#include "core/Encoding.h"
#include "core/FileMessages.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"
#include "core/Records.h"
#include "interpret/Colours.h"
#include "interpret/OutputInternals.h"

namespace z102::interpret {

T_TxtVar OaTab;
T_TxtVar CaTab;
T_CaListe CaListe;

namespace {

using core::AllgVar;

constexpr int kTxtCaModeKeyword = 1129;
constexpr int kTxtLinesLabel = 1369;     // label before each group of wrong line numbers
constexpr int kTxtWrongLines = 1372;     // name, line count, error count, line-number list
constexpr int kTxtFileNotFound = 883;    // "%s": a file that cannot be read

constexpr int kNoCachedCa = 0x10000;
constexpr int kCaListeMax = 256;
constexpr int kMaxListedErrors = 201;
constexpr int kErrorsPerLine = 10;
constexpr int kNamedColumns = 17;        // room for the name after an object address with a name
constexpr std::uint32_t kKeyAddressMask = 0x00FFFFFF;
constexpr int kKeyTopShift = 24;
constexpr std::int32_t kMaxCause = 255;
constexpr std::int32_t kMaxPrefix = 15;
constexpr std::int32_t kMaxColourIndex = 19;
constexpr std::uint32_t kMaxCa = 0xFFFF;

// The cursor returns to normal however the load ends.
struct WaitCursor {
    WaitCursor() { core::CursorWarten(); }
    ~WaitCursor() { core::CursorNormal(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

bool InRange(const T_TxtVar& tab, int i) { return i >= 0 && i < tab.anz && i < static_cast<int>(tab.a.size()); }

// The name of entry i of a table; empty outside the entries in use.
std::string TxtTbText(const T_TxtVar& tab, int i) {
    return InRange(tab, i) ? tab.a[static_cast<std::size_t>(i)].s0 : std::string{};
}

// Entries in ascending unsigned key order; equal keys keep no particular order. An introsort
// instead of a plain recursive quicksort: a file crafted against the pivot cannot deepen the stack.
void TxtTbSort(T_TxtVar& tab) {
    const auto n = static_cast<std::ptrdiff_t>(std::clamp(tab.anz, 0, static_cast<int>(tab.a.size())));
    std::sort(tab.a.begin(), tab.a.begin() + n, [](const T_Element& x, const T_Element& y) { return x.id < y.id; });
}

// Bisection over the sorted entries; the index of an entry with this key, else -1.
int TxtTbFind(const T_TxtVar& tab, std::int64_t key) {
    if (key < 0 || key > 0xFFFFFFFF) return -1;
    const auto k = static_cast<std::uint32_t>(key);
    int lo = 0;
    int hi = std::min(tab.anz, static_cast<int>(tab.a.size())) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const std::uint32_t id = tab.a[static_cast<std::size_t>(mid)].id;
        if (id == k) return mid;
        if (id < k) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

// One colour index 0..19 of a colour field.
std::optional<std::uint8_t> ColourIndex(std::string_view s) {
    std::int32_t v = 0;
    if (!core::StrZuIntBer(TrimBlanks(s), 0, kMaxColourIndex, v)) return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

// Colour field of the name-table file: empty or "0" no colour; else fg or fg-bg, each 0..19.
std::optional<std::uint16_t> TxtColourParse(std::string_view field) {
    const std::string_view s = TrimBlanks(field);
    if (s.empty() || s == "0") return std::uint16_t{0};
    const std::size_t dash = s.find('-');
    const auto fg = ColourIndex(s.substr(0, dash));
    if (!fg) return std::nullopt;
    std::uint8_t hg = 0;
    if (dash != std::string_view::npos) {
        const auto b = ColourIndex(s.substr(dash + 1));
        if (!b) return std::nullopt;
        hg = *b;
    }
    return static_cast<std::uint16_t>(*fg | (hg << 8));
}

// What one load collects besides the tables.
struct LoadState {
    int errors = 0;
    std::string list;   // the first wrong line numbers, ten to a text line

    void Wrong(int lineNo) {
        ++errors;
        if (errors > kMaxListedErrors) return;
        if ((errors - 1) % kErrorsPerLine == 0) list += "\n" + std::string(12, ' ') + core::TxtHolen(kTxtLinesLabel);
        else list += ",  ";
        list += std::to_string(lineNo);
    }
};

std::string NextField(std::string& rest) {
    std::string f;
    core::FeldAbtrennenTz(rest, f);
    return f;
}

bool CaLine(std::string& rest) {
    std::uint32_t ca = 0;
    if (!core::CaEingabe(NextField(rest), ca) || ca > kMaxCa) return false;
    CaTab.a.push_back(T_Element{ca, NextField(rest), 0, 0});
    CaTab.anz = static_cast<int>(CaTab.a.size());
    return true;
}

bool UrsLine(std::string& rest) {
    std::int32_t cause = 0;
    if (!core::StrZuIntBer(NextField(rest), 0, kMaxCause, cause)) return false;
    const auto colour = TxtColourParse(NextField(rest));
    if (!colour) return false;
    if (AllgVar.pfu) {
        auto& pair = AllgVar.pfu->frb[static_cast<std::size_t>(cause)];
        pair.fg = static_cast<std::uint8_t>(*colour & 0xFF);
        pair.hg = static_cast<std::uint8_t>(*colour >> 8);
    }
    return true;
}

// An object line; first is its first field, already split off and trimmed.
bool ObjectLine(const std::string& first, std::string& rest) {
    std::uint32_t top = 0;
    bool firstUsed = false;
    auto field = [&]() -> std::string {
        if (!firstUsed) {
            firstUsed = true;
            return first;
        }
        return NextField(rest);
    };
    if (AllgVar.nbk) {
        std::int32_t prefix = 0;
        if (!core::StrZuIntBer(field(), 0, kMaxPrefix, prefix)) return false;
        top = static_cast<std::uint32_t>(prefix);
    }
    if (AllgVar.mitca) {
        std::uint32_t ca = 0;
        if (!core::CaEingabe(field(), ca) || ca > kMaxCa) return false;
        if (!CaListeAdd(CaListe, ca)) return false;
        top = static_cast<std::uint32_t>(CaListe.last);
    }
    std::uint32_t ioa = 0;
    // The key holds the address in 24 bits: a wider one would be cut to another address.
    if (!core::OaEingabe(field(), ioa) || ioa > kKeyAddressMask) return false;
    const auto colour = TxtColourParse(field());
    if (!colour) return false;
    std::string name = field();
    OaTab.a.push_back(T_Element{(top << kKeyTopShift) | ioa, std::move(name), *colour, 0});
    OaTab.anz = static_cast<int>(OaTab.a.size());
    return true;
}

// False: a wrong line.
bool HandleLine(std::string_view raw) {
    std::string rest = core::OhneAnf(raw);
    const std::string sep = core::Utf8FromCode(AllgVar.tz);
    if (rest.empty() || core::Utf8First(rest) == AllgVar.tz || rest.find(sep) == std::string::npos) return true;
    const std::string first(TrimBlanks(NextField(rest)));
    const std::string caKeyword = core::TxtHolen(kTxtCaModeKeyword);
    if (first == "NBK") {
        AllgVar.nbk = true;
        return true;
    }
    if (!caKeyword.empty() && first == caKeyword) {
        AllgVar.mitca = true;
        return true;
    }
    if (first == "CA") return CaLine(rest);
    if (first == "URS") return UrsLine(rest);
    return ObjectLine(first, rest);
}

}  // namespace

bool TxtTbLoad(const std::string& name, bool reportUnreadable) {
    if (name.empty()) return false;
    const core::FileBytes r = core::ReadFileBounded(name, kNameTableFileMax);
    if (!r.Ok()) {
        // A load the user asked for says why nothing changed; the loads at start stay silent about
        // a file that is missing or cannot be opened, but not about one that is refused unread.
        const bool refused = r.refusal == core::ReadRefusal::NotRegular || r.refusal == core::ReadRefusal::TooLarge;
        if (r.refusal == core::ReadRefusal::Missing && reportUnreadable) {
            core::MeldungPos(core::TxtFormat(kTxtFileNotFound, {core::EscapeControls(name)}), platform::DialogType::Error,
                             platform::Buttons::Ok);
        } else if (r.refusal != core::ReadRefusal::Missing && (reportUnreadable || refused)) {
            core::MeldungPos(core::FileNotReadMessage(name, r), platform::DialogType::Error, platform::Buttons::Ok);
        }
        return false;
    }
    TxtTbLoadText(r.bytes, name);
    return true;
}

void TxtTbLoadText(std::string_view bytes, const std::string& name) {
    const std::vector<std::string> lines = core::DecodeTextLines(bytes);

    WaitCursor cursor;
    TxtTbClear();
    LoadState st;
    OaTab.a.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!HandleLine(lines[i])) st.Wrong(static_cast<int>(i) + 1);
    OaTab.a.shrink_to_fit();
    CaTab.a.shrink_to_fit();
    AllgVar.dtOaTxt = name;
    if (st.errors > 0)
        core::MeldungPos(
            core::TxtFormat(kTxtWrongLines, {name, static_cast<long long>(lines.size()), st.errors, st.list}),
            platform::DialogType::Error, platform::Buttons::Ok);
    TxtTbSort(OaTab);
    TxtTbSort(CaTab);
}

bool TxtTbReload(const std::string& name, bool reportUnreadable) {
    const bool ok = TxtTbLoad(name, reportUnreadable);
    AllgVar.ca = kNoCachedCa;
    return ok;
}

void TxtTbClear() {
    AllgVar.nbk = false;
    AllgVar.mitca = false;
    OaTab = T_TxtVar{};
    CaTab = T_TxtVar{};
    AllgVar.catxt.clear();
    // The cached address goes with its text: else the next look-up of it would show the empty text.
    AllgVar.ca = kNoCachedCa;
}

int TxtTbCount() { return OaTab.anz; }

std::uint32_t TxtTbId(int i) { return InRange(OaTab, i) ? OaTab.a[static_cast<std::size_t>(i)].id : 0; }

std::string OaTxtText(int i) { return TxtTbText(OaTab, i); }

std::uint16_t TxtTbColour(int i) { return InRange(OaTab, i) ? OaTab.a[static_cast<std::size_t>(i)].cl : 0; }

std::string CaTxtText(int i) { return TxtTbText(CaTab, i); }

int OaTxtFind(std::int64_t key) { return TxtTbFind(OaTab, key); }

int CaTxtFind(std::int64_t ca) { return TxtTbFind(CaTab, ca); }

int CaListeIndex(std::uint32_t ca) {
    const int n = std::clamp(CaListe.count, 0, kCaListeMax);
    for (int i = 0; i < n; ++i)
        if (CaListe.ca[static_cast<std::size_t>(i)] == ca) return i;
    return -1;
}

bool CaListeAdd(T_CaListe& liste, std::uint32_t ca) {
    const int n = std::clamp(liste.count, 0, kCaListeMax);
    for (int i = 0; i < n; ++i) {
        if (liste.ca[static_cast<std::size_t>(i)] == ca) {
            liste.last = i;
            return true;
        }
    }
    if (n >= kCaListeMax || ca > kMaxCa) return false;
    liste.ca[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(ca);
    liste.last = n;
    liste.count = n + 1;
    return true;
}

std::int64_t OaSchluessel(std::uint32_t ioa, std::uint32_t ca) {
    const std::uint32_t adr = ioa & kKeyAddressMask;
    if (AllgVar.mitca) {
        const int pos = CaListeIndex(ca);
        if (pos < 0) return -1;
        return static_cast<std::int64_t>(adr | (static_cast<std::uint32_t>(pos) << kKeyTopShift));
    }
    if (AllgVar.nbk) return static_cast<std::int64_t>(adr | ((ca & 0x0F) << kKeyTopShift));
    return ioa;
}

namespace {

// An address by its structure, part widths and format, appended: the usual formats ("%*d" and
// "-%*d" per part, as core::AdrFormatStr builds them) directly, any other through
// core::AdrFormatieren.
void AppendAddress(std::string& s, const core::T_AdrStruktur& structure, const core::T_AdrStruktur& widths,
                   std::string_view format, std::uint32_t value) {
    core::AddressParts parts{};
    core::AdrZerlegen(structure, parts, value);
    const std::size_t from = s.size();
    std::size_t pair = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            s += format[i];
        } else if (format.substr(i, 3) == "%*d") {
            if (pair < parts.size()) core::AppendIntRight(s, parts[pair], widths.fd[pair]);
            ++pair;
            i += 2;
        } else {
            s.resize(from);
            s += core::AdrFormatieren(parts, widths, format);
            return;
        }
    }
}

// The name of entry i of a table without a copy; empty for no entry.
std::string_view TxtTbView(const T_TxtVar& tab, int i) {
    return InRange(tab, i) ? std::string_view(tab.a[static_cast<std::size_t>(i)].s0) : std::string_view{};
}

}  // namespace

void AppendCaZuStr(std::uint32_t ca, std::string& s) {
    AppendAddress(s, core::ParAlg.castr, AllgVar.cabrt, AllgVar.cafmt, ca);
}

void AppendOaZuStr(std::uint32_t ioa, std::string& s) {
    AppendAddress(s, core::ParAlg.oastr, AllgVar.oabrt, AllgVar.oafmt, ioa);
}

void AppendOaMitText(std::uint32_t ioa, int i, std::string& s) {
    const std::size_t from = s.size();
    AppendOaZuStr(ioa, s);
    const std::string_view name = TxtTbView(OaTab, i);
    if (name.empty()) {
        LinksBuendigTail(s, from, AllgVar.lgoastr + 1);
        return;
    }
    s += ' ';
    s += name;
    LinksBuendigTail(s, from, AllgVar.lgoastr + kNamedColumns);
}

std::string OaMitText(std::uint32_t ioa, int i) {
    std::string s;
    AppendOaMitText(ioa, i, s);
    return s;
}

std::string OaAnzeige(std::uint32_t ioa, std::uint32_t ca) {
    return OaMitText(ioa & kKeyAddressMask, OaTxtFind(OaSchluessel(ioa, ca)));
}

void AppendCaMitText(std::uint32_t ca, std::string& s) {
    const auto c = static_cast<int>(AllgVar.nbk ? ca >> 4 : ca);
    if (c != AllgVar.ca) {
        AllgVar.ca = c;
        AllgVar.catxt = " ";
        AllgVar.catxt += TxtTbView(CaTab, CaTxtFind(c));
    }
    s += AllgVar.catxt;
}

std::string CaMitText(std::uint32_t ca) {
    std::string s;
    AppendCaMitText(ca, s);
    return s;
}

void AppendCaAnzeige(std::uint32_t ca, std::string& s) {
    AppendCaZuStr(ca, s);
    AppendCaMitText(ca, s);
}

std::string CaAnzeige(std::uint32_t ca) {
    std::string s;
    AppendCaAnzeige(ca, s);
    return s;
}

void AppendAusgabeOa(T_TeleAusgabe& ta, std::string& s) {
    if (static_cast<std::int64_t>(ta.oa) != ta.oatxt) AusgabeFarbe(ta);
    AppendOaMitText(static_cast<std::uint32_t>(ta.oa), ta.obji, s);
}

std::string AusgabeOa(T_TeleAusgabe& ta) {
    std::string s;
    AppendAusgabeOa(ta, s);
    return s;
}

}  // namespace z102::interpret
