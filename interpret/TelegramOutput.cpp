// Telegram records to text: the line dispatcher, header and status lines, dumps and event lines.
#include "interpret/TelegramOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/Encoding.h"
#include "core/Protocol.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/TimeText.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "core/Records.h"
#include "interpret/Colours.h"
#include "interpret/Filter.h"
#include "interpret/OutputInternals.h"

namespace z102::interpret {

namespace {

using core::AllgVar;
using core::TxtHolen;

// Channel functions: from kFktMonitor on the frames are shown as plain octets and the channel
// runs no protocol.
using core::kFktMonitor;
using core::kFktTextLines;

// Program texts.
constexpr int kTxtStatus = 432;          // + result code
constexpr int kTxtDirection = 1175;      // + channel code
constexpr int kTxtHeadSep = 390;
constexpr int kTxtLineError = 1388;      // + line-error code 0..5
constexpr int kMaxLineError = 5;
constexpr int kTxtModemText = 2008;      // + (channel code and 1)
constexpr int kTxtModemLines = 475;
constexpr int kTxtLineSignal = 917;      // + bit 0..3 of the modem status
constexpr int kTxtRole = 1472;           // + channel function
constexpr int kTxtBaud = 1482;
constexpr int kTxtProtocol = 1181;       // + protocol
constexpr int kTxtCounters = 521;
constexpr int kTxtChannelName = 1176;    // + channel code + 0/1
constexpr int kTxtRts = 482;

// Port records: four counters, the channel function, the baud rate and the protocol, 32 bits each.
constexpr int kPortCounters = 4;
constexpr int kPortFktAt = 16;
constexpr int kPortBaudAt = 20;
constexpr int kPortProAt = 24;
constexpr int kPortFieldSize = 4;

constexpr int kLabelWidth = 9;
constexpr int kNumberWidth = 12;
constexpr int kHexLineWidth = 70;
constexpr int kHexAsciiColumn = 53;      // 1-based column of the first character
constexpr int kDecimalPerLineShort = 6;
constexpr int kCompactHexMax = 40;
constexpr int kBitsPerOctet = 8;
constexpr int kMaxTotalsType = 13;       // types 1..13 count their objects by the VSQ

constexpr double kSecondsPerDay = 86400.0;
// Below this many milliseconds a time difference in seconds is within a tenth of a millisecond
// of the milliseconds as a double, so its three decimals are exactly those of the milliseconds.
constexpr double kExactMs = 1e15;

// The function of the record's channel (0 without a channel record).
int ChannelFunction(const T_TeleAusgabe& ta) { return ta.pcv ? ta.pcv->bp.fkt : 0; }

// Program text base + offset, where the offset comes from a record: any value is safe.
std::string TxtOffset(int base, std::int64_t offset) {
    const std::int64_t n = base + offset;
    if (n < 0 || n >= static_cast<std::int64_t>(AllgVar.TxtList.size())) return {};
    return TxtHolen(static_cast<int>(n));
}

std::uint32_t Uint32At(const T_Telegramm& te, int i) {
    const auto at = [&](int k) { return static_cast<std::uint32_t>(te.b[i + k]); };
    return at(0) | (at(1) << 8) | (at(2) << 16) | (at(3) << 24);
}

// The record's own bytes cover the 32-bit field at i.
bool Covers(const T_Telegramm& te, int i) { return Lg(te) >= i + kPortFieldSize; }

std::string PortStatText(const T_TeleAusgabe& ta) {
    const T_Telegramm& te = ta.te;
    std::string role;
    std::string protocol;
    std::string baud;
    // Each field is taken only when the record's length covers it: a short or damaged port
    // record never shows bytes it does not hold.
    if (Covers(te, kPortFktAt)) {
        const auto fkt = static_cast<std::int32_t>(Uint32At(te, kPortFktAt));
        role = TxtOffset(kTxtRole, fkt);
        if (Covers(te, kPortBaudAt)) {
            baud = core::TxtFormat(kTxtBaud, {static_cast<std::int32_t>(Uint32At(te, kPortBaudAt))});
        }
        if (fkt < kFktMonitor && Covers(te, kPortProAt)) {
            protocol = TxtOffset(kTxtProtocol, static_cast<std::int32_t>(Uint32At(te, kPortProAt)));
        }
    }
    const std::uint8_t stat = te.stat;
    const unsigned com = te.la;
    std::string s = core::TxtFormat(kTxtStatus + stat, {com, role, protocol, baud});
    for (int i = 0; i < kPortCounters / 2; ++i) {
        const int at = 2 * i * kPortFieldSize;
        if (!Covers(te, at + kPortFieldSize)) break;
        const double a = Uint32At(te, at);
        const double b = Uint32At(te, at + kPortFieldSize);
        s += core::TxtFormat(kTxtCounters, {TxtOffset(kTxtChannelName, te.ek + i), a, b});
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------- preparing a record

void TeleAusgabeStart(T_TeleAusgabe& ta, const T_Telegramm& te, std::int32_t firstNr) {
    ta.te = te;
    ta.te.lg = static_cast<std::int16_t>(Lg(te));
    const int ek = te.ek;
    ta.pcv = core::EmSeTab(ek);
    // Channel pair only for good records of a known code; events below 50 show as errors.
    const bool gut = StatAb40(te.stat) && ek >= 1 && ek <= 6 &&
                     (te.ta != core::kTaText || te.stat >= core::kStatFirstGoodEvent);
    ta.tcl = core::Setup.telFarb.fi[gut ? ek - 1 : 5];
    ta.oatxt = -1;
    const std::uint32_t rel = static_cast<std::uint32_t>(te.nr) - static_cast<std::uint32_t>(firstNr) + 1u;
    ta.te.nr = static_cast<std::int32_t>(rel);
    ta.znr = 0;
    ta.objnr = 0;
    ta.objzl = 0;
    ta.objanz = te.struk & core::kVsqCount;
    ++ta.tjs;
    ta.pb = AllgVar.TypI;
}

// ---------------------------------------------------------------- dispatch

void TeleAusgabeZeile(T_TeleAusgabe& ta, std::string& s) {
    s.clear();
    ++ta.znr;
    const int fmt = core::SetupDisplayFormat();
    if (fmt == kFmtExport) {
        AppendTeleExpZeile(ta, s);
        return;
    }

    const T_Telegramm& te = ta.te;
    const std::uint8_t stat = te.stat;
    const std::uint8_t kind = te.ta;
    const int fkt = ChannelFunction(ta);
    if (fmt == kFmtCompact && stat >= core::kStatFirstDecoded) {
        if (fkt < kFktMonitor) AppendTeleKompaktZeile(ta, s);
        else AppendTeleKompaktHex(ta, s);
        return;
    }

    if (ta.znr == 1) {
        if (kind == core::kTaVariable) {
            ta.oa = TelObjByte(1, te);
            AusgabeFarbe(ta);
        }
        if (kind == core::kTaText || stat < core::kStatGood ||
            (OptTime() && (OptLink() || kind == core::kTaVariable || kind == core::kTaNoFrame))) {
            AppendTeleKopfZeile(ta, s);
            return;
        }
        ta.znr = 2;
    }

    if (stat <= core::kStatLastUndecoded || stat == core::kStatRaw || kind == core::kTaNoFrame) {
        AppendTeleHexZeile(ta, ta.znr - 2, s);
        return;
    }

    if (fmt == kFmtHex) {
        if (!OptLink() && stat >= core::kStatGood && kind != core::kTaVariable) return;
        AppendTeleHexZeile(ta, ta.znr - 2, s);
        return;
    }

    if (kind == core::kTaText || Lg(te) == 0) return;

    if (fkt == kFktMonitor || fkt == kFktTextLines) {
        if (!OptLink() && kind != core::kTaVariable) return;
        AppendTeleDezZeile(ta, ta.znr - 2, s);
        return;
    }

    if (ta.znr == 2 && !OptLink() && stat >= core::kStatGood) {
        if (kind != core::kTaVariable) return;
        ta.znr = 3;
    }

    if (ta.znr >= 3 && TeleObjEnd(ta)) return;

    if (fmt == kFmtShort && ta.znr == 4) ta.znr = 6;

    switch (ta.znr) {
        case 2:
            AppendTeleSteuerZeile(ta, s);
            return;
        case 3:
            AppendTeleTypZeile(ta, s);
            return;
        case 4:
            AppendTeleUrsZeile(ta, s);
            return;
        case 5:
            AppendTeleCaZeile(ta, s);
            return;
        default:
            break;
    }
    if (ta.znr == 6 || core::TypBekannt(te.typ)) AppendTeleObjZeile(ta, s);
    else AppendTeleRestHexZeile(ta, s);
}

std::string TeleAusgabeZeile(T_TeleAusgabe& ta) {
    std::string s;
    TeleAusgabeZeile(ta, s);
    return s;
}

bool StatAb40(std::uint8_t stat) { return stat >= core::kStatGood; }

bool StatMitLa(std::uint8_t stat) {
    return core::ParAlg.lalg != 0 &&
           (stat == core::kStatLinkFailure || stat == core::kStatRemoteReset || stat == core::kStatLinkUp);
}

bool TeleObjEnd(const T_TeleAusgabe& ta) {
    const T_Telegramm& te = ta.te;
    // The checksum and end octet are never objects.
    if (ta.pb + 2 >= Lg(te)) return true;
    const int typ = te.typ;
    if (typ < 1 || typ > kMaxTotalsType) return false;
    // The objects before the first one shown (a long telegram paged by its objects) are done as
    // well as those shown, so a page that starts further on still ends at the last object.
    const std::int64_t done = std::int64_t{ta.objzl} + std::max(ta.obja - 1, 0);
    return te.struk <= done;
}

int TeleRestLg(const T_TeleAusgabe& ta) { return Lg(ta.te) - ta.pb - 2; }

std::uint8_t TeleNaechstesByte(T_TeleAusgabe& ta) {
    // At or past the end there is no octet: 0, and the cursor stays where it is.
    if (ta.pb < 0 || ta.pb >= Lg(ta.te)) return 0;
    return ta.te.b[ta.pb++];
}

// ---------------------------------------------------------------- header and status

void AppendTeleKopfZeile(T_TeleAusgabe& ta, std::string& s) {
    T_Telegramm& te = ta.te;
    const std::size_t from = s.size();
    core::AppendCardGrouped(s, static_cast<std::uint32_t>(te.nr), 2);
    core::PadTail(s, from, kNumberWidth, true);
    AppendRichtungText(ta, s);
    AppendTxt(s, kTxtHeadSep);
    core::AppendTimeMs(s, te.dt);
    s += "  ";
    // Always computed: it also moves the reference time of every stream on.
    const std::size_t diff = s.size();
    AppendZeitDiffText(ta, s);
    if (te.ta == core::kTaText && te.ek == 0) s.resize(diff);
    if (te.ta == core::kTaText && StatMitLa(te.stat)) {
        AppendTxtZahl(s, kTxtLa, te.la);
        s += "  ";
    }
    AppendTeleStatText(ta, s);
    if (te.stat == core::kStatLineError) {
        // The receive side appended the line-error code as the last octet; a record of length 0
        // has none to take.
        const int lg = Lg(te);
        if (lg > 0) {
            te.lg = static_cast<std::int16_t>(lg - 1);
            int code = te.b[lg - 1];
            if (code > kMaxLineError) code = 0;
            AppendTxt(s, kTxtLineError + code);
        }
    }
}

std::string TeleKopfZeile(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleKopfZeile(ta, s);
    return s;
}

void AppendZeitDiffText(T_TeleAusgabe& ta, std::string& s) {
    T_TeleAusgabe& g = TeleAusgabe;
    const T_Telegramm& te = ta.te;
    const double dt = te.dt;
    const int ek = te.ek;
    bool written = false;
    if (g.dtalt != 0) {
        // Times carry whole milliseconds: rounding to them keeps the choice of decimals exact.
        const double ms = std::nearbyint((dt - g.dtalt) * kSecondsPerDay * 1000.0);
        const double d = ms / 1000.0;
        if (!(d == 0 && ek == g.ekalt)) {
            int decimals = 3;
            if (d > 999.9) decimals = 0;
            else if (d > 99.99) decimals = 1;
            else if (d > 9.999) decimals = 2;
            if (decimals == 3 && std::fabs(ms) < kExactMs && !(ms == 0 && std::signbit(ms))) {
                // Three decimals of whole milliseconds are the milliseconds themselves.
                const auto m = static_cast<std::int64_t>(ms);
                const std::int64_t a = m < 0 ? -m : m;
                s += m < 0 ? "d=-" : "d=";
                core::AppendInt(s, a / 1000);
                s += '.';
                const auto frac = static_cast<int>(a % 1000);
                s += static_cast<char>('0' + frac / 100);
                s += static_cast<char>('0' + frac / 10 % 10);
                s += static_cast<char>('0' + frac % 10);
                s += "s  ";
                written = true;
            } else {
                // '.' as the decimal separator whatever the locale says.
                char buf[64];
                const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
                if (r.ec == std::errc{}) {
                    s += "d=";
                    s.append(buf, r.ptr);
                    s += "s  ";
                    written = true;
                }
            }
        }
    }
    if (!written) s.append(10, ' ');
    g.dtalt = dt;
    g.ekalt = ek;
}

std::string ZeitDiffText(T_TeleAusgabe& ta) {
    std::string s;
    AppendZeitDiffText(ta, s);
    return s;
}

void AppendTeleStatText(const T_TeleAusgabe& ta, std::string& s) {
    const T_Telegramm& te = ta.te;
    const std::uint8_t stat = te.stat;
    if (stat == core::kStatText) {
        // The text is lg - 1 characters long; a length octet claiming more is not trusted.
        const int lg = Lg(te);
        if (lg < 1) return;
        const std::size_t n = std::min<std::size_t>(te.s0.size(), static_cast<std::size_t>(lg - 1));
        s += core::Cp1252ToUtf8(std::string_view(te.s0.s, n));
        return;
    }
    if (te.ta == core::kTaModem) {
        AppendTxt(s, kTxtModemText + (te.ek & 1));
        return;
    }
    if (stat == core::kStatModemLines) {
        AppendTxt(s, kTxtModemLines);
        const unsigned la = te.la;
        for (int bit = 3; bit >= 0; --bit) {
            if (!core::BitGesetzt(la, bit)) continue;
            AppendTxt(s, kTxtLineSignal + bit);
            s += core::BitGesetzt(la, bit + 4) ? '1' : '0';
        }
        return;
    }
    if (stat == core::kStatPortOpened || stat == core::kStatPortClosed) {
        s += PortStatText(ta);
        return;
    }
    if (stat == core::kStatRts) {
        AppendTxtZahl(s, kTxtRts, te.la);
        return;
    }
    AppendTxt(s, kTxtStatus + stat);
}

std::string TeleStatText(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleStatText(ta, s);
    return s;
}

std::string TxtZahl(int n, std::int64_t v) {
    std::string s;
    AppendTxtZahl(s, n, v);
    return s;
}

std::string TxtPaar(int a, int b) {
    std::string s;
    AppendTxtPaar(s, a, b);
    return s;
}

void AppendRichtungText(const T_TeleAusgabe& ta, std::string& s) { AppendTxt(s, kTxtDirection + ta.te.ek); }

std::string RichtungText(const T_TeleAusgabe& ta) {
    std::string s;
    AppendRichtungText(ta, s);
    return s;
}

std::string RichtungKopf(const T_TeleAusgabe& ta) {
    std::string s;
    AppendRichtungText(ta, s);
    AppendTxt(s, kTxtHeadSep);
    return s;
}

void AppendLabelText(std::string& s, std::string_view t) {
    const std::size_t from = s.size();
    s += t;
    core::PadTail(s, from, kLabelWidth, true);
    s += ":  ";
}

std::string LabelText(std::string_view t) {
    std::string s;
    AppendLabelText(s, t);
    return s;
}

void AppendFeldLabel(const T_TeleAusgabe& ta, int n, std::string& s) {
    const std::size_t from = s.size();
    AppendTxt(s, n);
    if (n == kTxtObjLabel && ta.objanz >= 2) core::AppendIntRight(s, ta.objnr, 3);
    core::PadTail(s, from, kLabelWidth, true);
    s += ":  ";
}

std::string FeldLabel(const T_TeleAusgabe& ta, int n) {
    std::string s;
    AppendFeldLabel(ta, n, s);
    return s;
}

// ---------------------------------------------------------------- dumps

void AppendTeleHexZeile(T_TeleAusgabe& ta, int k, std::string& s) {
    if (k < 0) return;
    const std::int64_t first = static_cast<std::int64_t>(k) * kDumpPerLine;
    const std::int64_t last = std::min<std::int64_t>(first + kDumpPerLine - 1, Lg(ta.te) - 1);
    if (last < first) return;
    ta.pb = static_cast<int>(first);
    AppendByteBereichText(static_cast<int>(first), static_cast<int>(last), s);
    AppendHexAsciiText(ta, static_cast<int>(last - first + 1), s);
}

std::string TeleHexZeile(T_TeleAusgabe& ta, int k) {
    std::string s;
    AppendTeleHexZeile(ta, k, s);
    return s;
}

void AppendTeleDezZeile(T_TeleAusgabe& ta, int k, std::string& s) {
    if (k < 0) return;
    const int per = core::SetupDisplayFormat() == kFmtShort ? kDecimalPerLineShort : kDumpPerLine;
    const std::int64_t first = static_cast<std::int64_t>(k) * per;
    const std::int64_t last = std::min<std::int64_t>(first + per - 1, Lg(ta.te) - 1);
    if (last < first) return;
    ta.pb = static_cast<int>(first);  // like the hex dump: from the line's first octet, wherever the cursor stood
    AppendByteBereichText(static_cast<int>(first), static_cast<int>(last), s);
    AppendDezBitText(ta, static_cast<int>(last - first + 1), s);
}

std::string TeleDezZeile(T_TeleAusgabe& ta, int k) {
    std::string s;
    AppendTeleDezZeile(ta, k, s);
    return s;
}

void AppendHexAsciiText(T_TeleAusgabe& ta, int n, std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Only octets the record holds are shown; nothing is made up past its end.
    const int avail = std::max(Lg(ta.te) - ta.pb, 0);
    const int count = std::min(((n - 1) & (kDumpPerLine - 1)) + 1, avail);
    // The hex columns (all of them blanks or digits) in front of the character column.
    const std::size_t hexAt = s.size();
    s.append(kHexAsciiColumn - 1, ' ');
    std::uint8_t octets[kDumpPerLine];
    std::size_t p = hexAt;  // column of the high hex digit
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = TeleNaechstesByte(ta);
        octets[i] = b;
        s[p] = kHex[b >> 4];
        s[p + 1] = kHex[b & 0xF];
        p += 3;
        if (i % 4 == 3) ++p;
    }
    // One character per octet: itself as Windows-1252, '.' below 32.
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = octets[i];
        if (b < 32) s += '.';
        else if (b < 0x80) s += static_cast<char>(b);
        else s += core::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&octets[i]), 1));
    }
    s.append(static_cast<std::size_t>(kHexLineWidth - (kHexAsciiColumn - 1) - count), ' ');
}

std::string HexAsciiText(T_TeleAusgabe& ta, int n) {
    std::string s;
    AppendHexAsciiText(ta, n, s);
    return s;
}

void AppendDezBitText(T_TeleAusgabe& ta, int n, std::string& s) {
    const bool decimal = core::SetupDisplayFormat() == kFmtLong;
    const int count = std::min(n, std::max(Lg(ta.te) - ta.pb, 0));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = TeleNaechstesByte(ta);
        if (decimal) {
            // Groups of four: the first octet of each group gets the extra column.
            core::AppendIntRight(s, b, i % 4 == 0 ? 5 : 4);
        } else {
            s += core::IntZuBinStrFmt(b, kBitsPerOctet);
        }
    }
}

std::string DezBitText(T_TeleAusgabe& ta, int n) {
    std::string s;
    AppendDezBitText(ta, n, s);
    return s;
}

void AppendByteBereichText(int first, int last, std::string& s) {
    if (first == 0) s += "Byte";
    const std::size_t from = s.size();
    core::AppendInt(s, std::int64_t{first} + 1);
    s += '-';
    core::AppendInt(s, std::int64_t{last} + 1);
    s += ":  ";
    core::PadTail(s, from, first != 0 ? kNumberWidth : kNumberWidth - 4);
}

std::string ByteBereichText(int first, int last) {
    std::string s;
    AppendByteBereichText(first, last, s);
    return s;
}

void AppendTeleKompaktHex(T_TeleAusgabe& ta, std::string& s) {
    if (ta.znr != 1) return;
    const T_Telegramm& te = ta.te;
    if (GoodFixedFrame(te) && !OptLink()) return;
    AppendRichtungText(ta, s);
    s += "  ";
    if (OptTime()) {
        core::AppendCardGrouped(s, static_cast<std::uint32_t>(te.nr), 2);
        s += "  ";
        core::AppendTimeMs(s, te.dt);
        s += "  ";
    }
    const int lg = Lg(te);
    int from = 0;
    int count = lg;
    if (ChannelFunction(ta) != kFktTextLines && lg != 1) {
        if (te.ta == core::kTaFixed) {
            from = 1;
            count = lg - 3;
        } else if (te.ta == core::kTaVariable) {
            from = 4;
            count = lg - 6;
        }
    }
    count = std::clamp(std::min(count, lg - from), 0, kCompactHexMax);
    for (int i = 0; i < count; ++i) {
        core::AppendHexByte(s, te.b[from + i]);
        s += ' ';
    }
    AppendTeleStatText(ta, s);
}

std::string TeleKompaktHex(T_TeleAusgabe& ta) {
    std::string s;
    AppendTeleKompaktHex(ta, s);
    return s;
}

}  // namespace z102::interpret
