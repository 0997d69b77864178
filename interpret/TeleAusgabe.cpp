#include "interpret/TeleAusgabe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/Encoding.h"
#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/Up1.h"
#include "core/Vocabulary.h"
#include "core/Z2Dat.h"
#include "interpret/Colours.h"
#include "interpret/Filter.h"
#include "interpret/OutputInternals.h"

namespace z102::interpret {

namespace {

using core::AllgVar;
using core::TxtHolen;

// Channel functions whose frames are shown as plain octets.
constexpr int kFktMonitor = 3;
constexpr int kFktTextLines = 4;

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
constexpr int kFktWithProtocol = 3;      // below this the channel runs a protocol

constexpr int kLabelWidth = 9;
constexpr int kNumberWidth = 12;
constexpr int kHexLineWidth = 70;
constexpr int kHexAsciiColumn = 53;      // 1-based column of the first character
constexpr int kDezPerLineShort = 6;
constexpr int kCompactHexMax = 40;
constexpr int kBitsPerOctet = 8;
constexpr int kMaxTotalsType = 13;       // types 1..13 count their objects by the VSQ

constexpr double kSecondsPerDay = 86400.0;

int Fkt(const T_TeleAusgabe& ta) { return ta.pcv ? ta.pcv->bp.fkt : 0; }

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
        if (fkt < kFktWithProtocol && Covers(te, kPortProAt)) {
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

std::string TeleAusgabeZeile(T_TeleAusgabe& ta) {
    ++ta.znr;
    const int fmt = core::SetupDisplayFormat();
    if (fmt == kFmtExport) return TeleExpZeile(ta);

    const T_Telegramm& te = ta.te;
    const std::uint8_t stat = te.stat;
    const std::uint8_t kind = te.ta;
    const int fkt = Fkt(ta);
    if (fmt == kFmtCompact && stat >= core::kStatFirstDecoded) {
        return fkt < kFktMonitor ? TeleKompaktZeile(ta) : TeleKompaktHex(ta);
    }

    if (ta.znr == 1) {
        if (kind == core::kTaVariable) {
            ta.oa = TelObjByte(1, te);
            AusgabeFarbe(ta);
        }
        if (kind == core::kTaText || stat < core::kStatGood ||
            (OptZeit() && (OptLink() || kind == core::kTaVariable || kind == core::kTaNoFrame))) {
            return TeleKopfZeile(ta);
        }
        ta.znr = 2;
    }

    if (stat <= core::kStatLastUndecoded || stat == core::kStatRaw || kind == core::kTaNoFrame) {
        return TeleHexZeile(ta, ta.znr - 2);
    }

    if (fmt == kFmtHex) {
        if (!OptLink() && stat >= core::kStatGood && kind != core::kTaVariable) return {};
        return TeleHexZeile(ta, ta.znr - 2);
    }

    if (kind == core::kTaText || Lg(te) == 0) return {};

    if (fkt == kFktMonitor || fkt == kFktTextLines) {
        if (!OptLink() && kind != core::kTaVariable) return {};
        return TeleDezZeile(ta, ta.znr - 2);
    }

    if (ta.znr == 2 && !OptLink() && stat >= core::kStatGood) {
        if (kind != core::kTaVariable) return {};
        ta.znr = 3;
    }

    if (ta.znr >= 3 && TeleObjEnd(ta)) return {};

    if (fmt == kFmtShort && ta.znr == 4) ta.znr = 6;

    switch (ta.znr) {
        case 2:
            return TeleSteuerZeile(ta);
        case 3:
            return TeleTypZeile(ta);
        case 4:
            return TeleUrsZeile(ta);
        case 5:
            return TeleCaZeile(ta);
        default:
            break;
    }
    if (ta.znr == 6 || core::TypBekannt(te.typ)) return TeleObjZeile(ta);
    return TeleRestHexZeile(ta);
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
    if (typ >= 1 && typ <= kMaxTotalsType) return te.struk <= ta.objzl;
    return false;
}

int TeleRestLg(const T_TeleAusgabe& ta) { return Lg(ta.te) - ta.pb - 2; }

std::uint8_t TeleNaechstesByte(T_TeleAusgabe& ta) {
    // At or past the end there is no octet: 0, and the cursor stays where it is.
    if (ta.pb < 0 || ta.pb >= Lg(ta.te)) return 0;
    return ta.te.b[ta.pb++];
}

// ---------------------------------------------------------------- header and status

std::string TeleKopfZeile(T_TeleAusgabe& ta) {
    T_Telegramm& te = ta.te;
    std::string s = core::StrLinksBr(core::CardStrTsd(static_cast<std::uint32_t>(te.nr), 2), kNumberWidth);
    s += RichtungKopf(ta);
    s += core::ZeitMsStr(te.dt);
    s += "  ";
    // Always computed: it also moves the reference time of every stream on.
    std::string diff = ZeitDiffText(ta);
    if (te.ta == core::kTaText && te.ek == 0) diff.clear();
    s += diff;
    if (te.ta == core::kTaText && StatMitLa(te.stat)) s += TxtZahl(kTxtLa, te.la) + "  ";
    s += TeleStatText(ta);
    if (te.stat == core::kStatLineError) {
        // The receive side appended the line-error code as the last octet; a record of length 0
        // has none to take.
        const int lg = Lg(te);
        if (lg > 0) {
            te.lg = static_cast<std::int16_t>(lg - 1);
            int code = te.b[lg - 1];
            if (code > kMaxLineError) code = 0;
            s += TxtHolen(kTxtLineError + code);
        }
    }
    return s;
}

std::string ZeitDiffText(T_TeleAusgabe& ta) {
    std::string s(10, ' ');
    T_TeleAusgabe& g = TeleAusgabe;
    const T_Telegramm& te = ta.te;
    const double dt = te.dt;
    const int ek = te.ek;
    if (g.dtalt != 0) {
        // Times carry whole milliseconds: rounding to them keeps the choice of decimals exact.
        const double d = std::nearbyint((dt - g.dtalt) * kSecondsPerDay * 1000.0) / 1000.0;
        if (!(d == 0 && ek == g.ekalt)) {
            int decimals = 3;
            if (d > 999.9) decimals = 0;
            else if (d > 99.99) decimals = 1;
            else if (d > 9.999) decimals = 2;
            // '.' as the decimal separator whatever the locale says.
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
            if (r.ec == std::errc{}) s = "d=" + std::string(buf, r.ptr) + "s  ";
        }
    }
    g.dtalt = dt;
    g.ekalt = ek;
    return s;
}

std::string TeleStatText(T_TeleAusgabe& ta) {
    const T_Telegramm& te = ta.te;
    const std::uint8_t stat = te.stat;
    if (stat == core::kStatText) {
        // The text is lg - 1 characters long; a length octet claiming more is not trusted.
        const int lg = Lg(te);
        if (lg < 1) return {};
        const std::size_t n = std::min<std::size_t>(te.s0.size(), static_cast<std::size_t>(lg - 1));
        return core::Cp1252ToUtf8(std::string(te.s0.s, n));
    }
    if (te.ta == core::kTaModem) return TxtHolen(kTxtModemText + (te.ek & 1));
    if (stat == core::kStatModemLines) {
        std::string s = TxtHolen(kTxtModemLines);
        const unsigned la = te.la;
        for (int bit = 3; bit >= 0; --bit) {
            if (!core::BitGesetzt(la, bit)) continue;
            s += TxtHolen(kTxtLineSignal + bit);
            s += core::BitGesetzt(la, bit + 4) ? "1" : "0";
        }
        return s;
    }
    if (stat == core::kStatPortOpened || stat == core::kStatPortClosed) return PortStatText(ta);
    if (stat == core::kStatRts) return TxtZahl(kTxtRts, te.la);
    return TxtHolen(kTxtStatus + stat);
}

std::string TxtZahl(int n, std::int64_t v) { return TxtHolen(n) + std::to_string(v); }

std::string TxtPaar(int a, int b) { return TxtHolen(a) + TxtHolen(b); }

std::string RichtungText(const T_TeleAusgabe& ta) { return TxtHolen(kTxtDirection + ta.te.ek); }

std::string RichtungKopf(const T_TeleAusgabe& ta) { return RichtungText(ta) + TxtHolen(kTxtHeadSep); }

std::string LabelText(std::string_view t) { return core::StrLinksBr(t, kLabelWidth) + ":  "; }

std::string FeldLabel(const T_TeleAusgabe& ta, int n) {
    std::string t = TxtHolen(n);
    if (n == kTxtObjLabel && ta.objanz >= 2) t += core::IntStrBr(ta.objnr, 3);
    return LabelText(t);
}

// ---------------------------------------------------------------- dumps

std::string TeleHexZeile(T_TeleAusgabe& ta, int k) {
    if (k < 0) return {};
    const std::int64_t first = static_cast<std::int64_t>(k) * kDumpPerLine;
    const std::int64_t last = std::min<std::int64_t>(first + kDumpPerLine - 1, Lg(ta.te) - 1);
    if (last < first) return {};
    ta.pb = static_cast<int>(first);
    return ByteBereichText(static_cast<int>(first), static_cast<int>(last)) + HexAsciiText(ta, static_cast<int>(last - first + 1));
}

std::string TeleDezZeile(T_TeleAusgabe& ta, int k) {
    if (k < 0) return {};
    const int per = core::SetupDisplayFormat() == kFmtShort ? kDezPerLineShort : kDumpPerLine;
    const std::int64_t first = static_cast<std::int64_t>(k) * per;
    const std::int64_t last = std::min<std::int64_t>(first + per - 1, Lg(ta.te) - 1);
    if (last < first) return {};
    ta.pb = static_cast<int>(first);  // like the hex dump: from the line's first octet, wherever the cursor stood
    return ByteBereichText(static_cast<int>(first), static_cast<int>(last)) + DezBitText(ta, static_cast<int>(last - first + 1));
}

std::string HexAsciiText(T_TeleAusgabe& ta, int n) {
    std::u32string line(kHexLineWidth, U' ');
    // Only octets the record holds are shown; nothing is made up past its end.
    const int avail = std::max(Lg(ta.te) - ta.pb, 0);
    const int count = std::min(((n - 1) & (kDumpPerLine - 1)) + 1, avail);
    std::size_t p = 0;  // 0-based column of the high hex digit
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = TeleNaechstesByte(ta);
        const std::string hex = core::HexByteStr(b);
        line[p] = static_cast<char32_t>(hex[0]);
        line[p + 1] = static_cast<char32_t>(hex[1]);
        p += 3;
        if (i % 4 == 3) ++p;
        const char32_t ch = b < 32 ? U'.' : core::Utf8First(core::Cp1252ToUtf8(std::string(1, static_cast<char>(b))));
        line[static_cast<std::size_t>(kHexAsciiColumn - 1 + i)] = ch;
    }
    return core::U32ToUtf8(line);
}

std::string DezBitText(T_TeleAusgabe& ta, int n) {
    const bool dezimal = core::SetupDisplayFormat() == kFmtLong;
    const int count = std::min(n, std::max(Lg(ta.te) - ta.pb, 0));
    std::string s;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = TeleNaechstesByte(ta);
        if (dezimal) {
            // Groups of four: the first octet of each group gets the extra column.
            s += core::IntStrBr(b, i % 4 == 0 ? 5 : 4);
        } else {
            s += core::IntZuBinStrFmt(b, kBitsPerOctet);
        }
    }
    return s;
}

std::string ByteBereichText(int first, int last) {
    const std::string t = std::to_string(first + 1) + "-" + std::to_string(last + 1) + ":  ";
    if (first != 0) return core::StrRechtsBr(t, kNumberWidth);
    return "Byte" + core::StrRechtsBr(t, kNumberWidth - 4);
}

std::string TeleKompaktHex(T_TeleAusgabe& ta) {
    if (ta.znr != 1) return {};
    const T_Telegramm& te = ta.te;
    if (GuterFesterRahmen(te) && !OptLink()) return {};
    std::string s = RichtungText(ta) + "  ";
    if (OptZeit()) s += core::CardStrTsd(static_cast<std::uint32_t>(te.nr), 2) + "  " + core::ZeitMsStr(te.dt) + "  ";
    const int lg = Lg(te);
    int from = 0;
    int count = lg;
    if (Fkt(ta) != kFktTextLines && lg != 1) {
        if (te.ta == core::kTaFixed) {
            from = 1;
            count = lg - 3;
        } else if (te.ta == core::kTaVariable) {
            from = 4;
            count = lg - 6;
        }
    }
    count = std::clamp(std::min(count, lg - from), 0, kCompactHexMax);
    for (int i = 0; i < count; ++i) s += core::HexByteStr(te.b[from + i]) + " ";
    s += TeleStatText(ta);
    return s;
}

}  // namespace z102::interpret
