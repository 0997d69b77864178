// Channel records: their start state, baud rates and the frame positions derived from them.
#include "core/Channel.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Addresses.h"
#include "core/FilterDef.h"
#include "core/SendRecords.h"
#include "core/Texts.h"

namespace z102::core {

namespace {

// Program text of the first baud rate; baud index i is text kBaudText + i.
constexpr int kBaudText = 657;
// The rate used when not even the default index's text holds a number.
constexpr int kLastResortBaud = 9600;
// Most link addresses a channel can hold (the 16th slot is the broadcast terminator).
constexpr std::int32_t kMaxLinkAdr = 15;
// Longest line of a text-line channel; a receive unit must fit te.b.
constexpr std::int32_t kMaxTextLine = 261;

// A baud text read as a positive decimal integer (blanks around it allowed); 0 when it is not one.
int PositiveDecimal(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || v <= 0) return 0;
    return v;
}

// Round(n / d) with ties to even, for n >= 0 and d > 0.
std::uint32_t DivRoundEven(std::uint32_t n, std::uint32_t d) {
    std::uint32_t q = n / d;
    const std::uint32_t r2 = 2 * (n % d);
    if (r2 > d || (r2 == d && (q & 1U) != 0)) ++q;
    return q;
}

// Octets of an address structure: the sum of its part widths / 8. The part count comes from a
// file and is limited to the five parts the record holds.
std::int32_t AdrOktette(const T_AdrStruktur& s) {
    const int parts = std::clamp<std::int32_t>(s.anz, 0, 5);
    std::int64_t bits = 0;
    for (int k = 0; k < parts; ++k) bits += s.fd[k];
    return static_cast<std::int32_t>(bits / 8);
}

}  // namespace

int BaudAusIndex(int i) {
    // A baud text that is not a positive number (bad file, failed text load) must never reach a
    // division: take the default index's rate, and a fixed rate when even that text is unusable.
    if (const int b = PositiveDecimal(TxtHolen(kBaudText + i)); b > 0) return b;
    if (const int b = PositiveDecimal(TxtHolen(kBaudText + kDefaultBaudIndex)); b > 0) return b;
    return kLastResortBaud;
}

void ComBaud(T_ComVar& ch) { ch.bp.baud = BaudAusIndex(ch.bp.BaudI); }

void ComLks(T_ComVar& ch) {
    Lks s = Lks::None;
    if (ch.se.sim == 2) s = Lks::Idle;
    if (ch.wm.vorh != 0) s = Lks::ModemWaiting;
    SetLks(ch, s);
}

bool SetLks(T_ComVar& ch, Lks s) {
    if (ch.se.lks == s) return false;
    ch.se.lks = s;
    return true;
}

bool SetSendStat(T_ComVar& ch, SendStat s) {
    if (ch.se.Stat == s) return false;
    ch.se.Stat = s;
    return true;
}

void ComInit(T_ComVar& ch) {
    auto& bp = ch.bp;
    auto& em = ch.em;
    auto& se = ch.se;

    // A baud rate of 0 (or below) from a file would divide by zero below: the channel falls back
    // to the default baud index.
    if (bp.baud <= 0) {
        bp.BaudI = kDefaultBaudIndex;
        ComBaud(ch);
    }
    const auto baud = static_cast<std::uint32_t>(bp.baud);

    for (auto& a : em.ela) a = 0xFFFF;
    em.anzspik = 0;

    if (bp.fkt == 4) {
        // The line limit comes from a file; a receive unit never grows past what te.b holds.
        em.tlg = static_cast<std::uint16_t>(std::clamp(bp.tlg, 1, kMaxTextLine));
        em.TOut = static_cast<std::uint32_t>(bp.qzt);
    } else {
        em.tlg = 16;
        em.TOut = DivRoundEven(704000U, baud) + 300U;
    }
    em.fcb = 0;
    em.efcb = 0;

    AllgVar.globla = ParAlg.lalg == 2 ? 0xFFFF : 0xFF;
    if (bp.la.anz == 0 || ParAlg.lalg == 0) bp.la.anz = 1;
    // A count from a file outside 1..15 would index past the address array.
    bp.la.anz = std::clamp(bp.la.anz, 1, kMaxLinkAdr);

    ParAlg.calg = AdrOktette(ParAlg.castr);
    AllgVar.ca = 0x10000;
    AllgVar.globca = ParAlg.calg == 2 ? 0xFFFF : 0xFF;
    ParAlg.oalg = ParAlg.oastr.fd[0] / 8;

    AllgVar.lgcastr = AdrStrLaenge(ParAlg.castr);
    AllgVar.cafmt = AdrFormatStr(ParAlg.castr);
    AdrBreiten(ParAlg.castr, AllgVar.cabrt);
    AllgVar.lgoastr = AdrStrLaenge(ParAlg.oastr);
    AllgVar.oafmt = AdrFormatStr(ParAlg.oastr);
    AdrBreiten(ParAlg.oastr, AllgVar.oabrt);

    // 0-based positions in a variable frame: 68 L L 68 C A.. TI VSQ COT CA.. RADR IOA.. element.
    AllgVar.TypI = ParAlg.lalg + 5;
    AllgVar.CaI = ParAlg.lalg + 8;
    AllgVar.OaI = AllgVar.CaI + ParAlg.calg + 1;
    AllgVar.InfI = AllgVar.OaI + ParAlg.oalg;

    bp.abf = 0;
    bp.pro = 1;
    if (bp.zztpoll < 1000) bp.zztpoll = 1500;

    se.sim = 0;
    if (bp.fkt == 1) se.sim = 2;
    if (bp.fkt == 2) se.sim = 3;
    se.pzt = static_cast<std::int32_t>(44000U / baud) + 1;
    se.akt = 0;
    // DCD stays bit 7; DSR and CTS move from bits 6, 5 to bits 5, 4.
    se.paend = static_cast<std::uint8_t>((bp.paend & 0x80) | ((bp.paend & 0x60) >> 1));

    se.fcb = 0;
    se.usfcb = 0;
    se.uslstat = 0xFFFF;
    se.usi = 0;
    se.usia = 0;
    SetSendStat(ch, SendStat::Idle);
    for (auto& a : se.abf1) a = false;
    se.lke = 0;
    ComLks(ch);
    se.whzl = 0;
    se.u3 = 0;
    se.sendq = Sendq::None;
    se.wquit = false;
    se.empfq = kEmpfqNone;
    // A request to send at once does not outlive the channel's initialisation, and a transmit
    // timer still running belongs to no wait of the new start.
    se.sofse = false;
    se.hTime = 0;

    AlleStart();
}

void ComAlleInit() {
    ComInit(*pComVar1);
    ComInit(*pComVar2);
    AdrBereichTexte();
    FltInit(ParAlg.fltAnz);
    FltInit(ParAlg.fltLog);
}

bool AtZeichenErlaubt(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u <= 0x7E;
}

bool AtStrValid(const T_AtStr& s) {
    if (s.len > T_AtStr::capacity) return false;
    for (std::size_t i = 0; i < s.len; ++i)
        if (!AtZeichenErlaubt(s.s[i])) return false;
    return true;
}

}  // namespace z102::core
