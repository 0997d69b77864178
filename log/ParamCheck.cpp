// Checks of parameter records from a log header or a parameter file: bad values take defaults.
#include "log/ParamCheck.h"

#include <cmath>
#include <cstdint>

#include "core/Channel.h"
#include "core/Texts.h"
#include "core/TextHelpers.h"

namespace z102::log {

namespace {

using core::T_AdrStruktur;
using core::T_FltDef;
using core::T_SeTeKopf;

// v, or def when v lies outside lo..hi (compared as 64-bit values, whatever v's type). Fields of
// the packed records are passed by value: a reference to one may be misaligned.
template <typename T>
T Fixed(T v, std::int64_t lo, std::int64_t hi, std::int64_t def, int& n) {
    const auto x = static_cast<std::int64_t>(v);
    if (x >= lo && x <= hi) return v;
    ++n;
    return static_cast<T>(def);
}

core::TDateTime FixedTime(core::TDateTime t, int& n) {
    if (std::isfinite(t)) return t;
    ++n;
    return 0;
}

// A structure of 1..5 parts, each at least one bit wide, in all a whole number of octets and at
// most maxBits: what the general parameters dialog accepts.
bool ValidStructure(const T_AdrStruktur& s, int maxBits) {
    if (s.anz < 1 || s.anz > 5) return false;
    std::int64_t bits = 0;
    for (int k = 0; k < s.anz; ++k) {
        if (s.fd[k] < 1 || s.fd[k] > maxBits) return false;
        bits += s.fd[k];
    }
    return bits % 8 == 0 && bits <= maxBits;
}

int SanitizeFilter(T_FltDef& f) {
    int n = 0;
    f.anz = Fixed(f.anz, 0, core::kFltRows, 0, n);
    for (auto& z : f.z) z.mode = Fixed(z.mode, 0, 2, 0, n);
    f.oaRow = Fixed(f.oaRow, 0, core::kFltRows, 0, n);
    // A time bound that is no number can match nothing sensibly: it is dropped with its switch.
    if (!std::isfinite(f.von)) {
        f.von = 0;
        f.vonEin = 0;
        ++n;
    }
    if (!std::isfinite(f.bis)) {
        f.bis = 0;
        f.bisEin = 0;
        ++n;
    }
    return n;
}

// Number of baud indexes the channel dialog offers (program text 656); the text file's count
// when that text is not loaded.
int BaudCount() {
    std::int32_t v = 0;
    if (core::StrToInt(core::TxtHolen(656), v) && v > 0 && v <= 256) return v;
    return 14;
}

// Send-record header fields that index tables, divide or count.
int SanitizeSendHeader(T_SeTeKopf& k, int maxRows) {
    int n = 0;
    k.ausl = Fixed(k.ausl, 0, 12, 0, n);
    k.auslpar = Fixed(k.auslpar, 0, 272, 0, n);
    k.auslmin = Fixed(k.auslmin, 0, 1439, 0, n);  // minute of the day
    k.anzahl = Fixed(k.anzahl, 0, INT32_MAX, 1, n);
    k.kanal = Fixed(k.kanal, 2, 4, 2, n);
    if (k.kanal == 3) {  // send codes are 2 and 4 only
        k.kanal = 2;
        ++n;
    }
    k.zeilen = Fixed(k.zeilen, 0, maxRows, 0, n);
    k.intervall = Fixed(k.intervall, 0, INT32_MAX, 0, n);
    k.steuer = Fixed(k.steuer, 0, 3, 0, n);      // index into SteuerTab
    k.laidx = Fixed(k.laidx, 0, 15, 0, n);      // index into the 16 link-address slots
    k.zeit1.datum = FixedTime(k.zeit1.datum, n);
    k.zeit1.zeit = FixedTime(k.zeit1.zeit, n);
    k.zeit2.datum = FixedTime(k.zeit2.datum, n);
    k.zeit2.zeit = FixedTime(k.zeit2.zeit, n);
    // Run-time handle slots mean nothing in a file.
    k.zeilenliste = 0;
    k.hwnd = 0;
    return n;
}

}  // namespace

int SanitizeParAlg(core::T_ParAlg& p) {
    const core::T_ParAlg d = core::DefaultParAlg();
    int n = 0;
    p.lalg = Fixed(p.lalg, 0, 2, d.lalg, n);
    p.sign = Fixed(p.sign, 0, 1, d.sign, n);
    if (!ValidStructure(p.castr, 16)) {
        p.castr = d.castr;
        ++n;
    }
    if (!ValidStructure(p.oastr, 16)) {
        p.oastr = d.oastr;
        ++n;
    }
    p.maxlog = Fixed(p.maxlog, 0, 2000, d.maxlog, n);
    n += SanitizeFilter(p.fltAnz);
    n += SanitizeFilter(p.fltLog);
    return n;
}

int SanitizeBetriebsPar(core::T_BetriebsPar& bp) {
    const core::T_BetriebsPar d = core::DefaultBetriebsPar();
    int n = 0;
    bp.cnr = Fixed(bp.cnr, 0, 65535, 0, n);
    if (bp.BaudI < 0 || bp.BaudI >= BaudCount()) {
        bp.BaudI = core::kDefaultBaudIndex;
        bp.baud = core::BaudAusIndex(bp.BaudI);
        ++n;
    }
    // The rate divides in the receive and transmit timing.
    if (bp.baud <= 0 || bp.baud > 4000000) {
        bp.baud = core::BaudAusIndex(bp.BaudI);
        ++n;
    }
    bp.la.anz = Fixed(bp.la.anz, 1, 15, 1, n);
    bp.tlg = Fixed(bp.tlg, 1, 261, d.tlg, n);
    bp.wh = Fixed(bp.wh, 0, 65535, d.wh, n);
    bp.qzt = Fixed(bp.qzt, 1, 65535, d.qzt, n);
    bp.zztl = Fixed(bp.zztl, 0, 65535, d.zztl, n);
    bp.tv = Fixed(bp.tv, 0, 65535, d.tv, n);
    bp.tn = Fixed(bp.tn, 0, 65535, d.tn, n);
    bp.sverz = Fixed(bp.sverz, 0, 5000, d.sverz, n);
    bp.fkt = Fixed(bp.fkt, 0, 4, d.fkt, n);
    bp.pari = Fixed(bp.pari, 0, 4, d.pari, n);
    bp.data = Fixed(bp.data, 5, 8, d.data, n);
    bp.stop = Fixed(bp.stop, 1, 2, d.stop, n);
    bp.zztpoll = Fixed(bp.zztpoll, 0, 30000, d.zztpoll, n);
    return n;
}

int SanitizeSeTeTab(core::T_SeTeTab& t) {
    int n = 0;
    for (auto& te : t.t) {
        n += SanitizeSendHeader(te.k, INT32_MAX);
        te.rohanz = Fixed(te.rohanz, 0, static_cast<std::int32_t>(sizeof te.roh), 0, n);
    }
    return n;
}

int SanitizeSeLiTab(core::T_SeLiTab& t) {
    int n = 0;
    for (auto& l : t.l) {
        n += SanitizeSendHeader(l.k, core::kSeLiRows);
        l.curRow = Fixed(l.curRow, 0, core::kSeLiRows, 0, n);
        l.curCol = Fixed(l.curCol, 0, 255, 0, n);
        // Counted again after loading; until then they must stay inside the 3000 rows.
        l.aktanz = Fixed(l.aktanz, 0, core::kSeLiRows, 0, n);
        l.letzte = Fixed(l.letzte, 0, core::kSeLiRows, 0, n);
        l.sendidx = Fixed(l.sendidx, 1, core::kSeLiRows, 1, n);
        l.zyklanz = Fixed(l.zyklanz, 0, core::kSeLiRows, 0, n);
    }
    return n;
}

int SanitizeTypUrsFarben(core::T_TypUrsFarben& f) {
    int n = 0;
    f.itu = Fixed(f.itu, 0, 255, 0, n);  // the entry selected in the colour dialog's list
    return n;
}

int SanitizeModem(core::T_Modem& m) {
    const core::T_Modem d = core::DefaultModem();
    int n = 0;
    m.dauer = Fixed(m.dauer, 10, 1000000, d.dauer, n);
    m.link = Fixed(m.link, 2, 600, d.link, n);
    // The command lines go to the modem as they are: one with a control character or a length
    // past its field is replaced by the default line.
    for (std::size_t i = 0; i < 4; ++i) {
        if (core::AtStrValid(m.at[i])) continue;
        m.at[i] = d.at[i];
        ++n;
    }
    for (auto [line, def] : {std::pair{&m.brk, &d.brk}, std::pair{&m.connect, &d.connect}}) {
        if (core::AtStrValid(*line)) continue;
        *line = *def;
        ++n;
    }
    return n;
}

}  // namespace z102::log
