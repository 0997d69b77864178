// The program's global records and the start values of its record types.
#include "core/Records.h"

#include <algorithm>
#include <cstring>

namespace z102::core {

T_AllgVar AllgVar;
T_Setup Setup;
T_ParAlg ParAlg;
T_ComVar ComVar1;
T_ComVar ComVar2;
// The two channel records are reached through these pointers; EmSeTab hands them out by code.
T_PComVar pComVar1 = &ComVar1;
T_PComVar pComVar2 = &ComVar2;
std::array<TColor, 20> FarbTab;
const std::array<std::uint8_t, 4> SteuerTab = {0x53, 0x44, 0x08, 0x00};
const T_SeLiEl SeLiLeer = {0, 1, 0, 1, 3, 0};
std::array<std::string, 256> NameTab;
std::uint32_t TelZaehler[5][2];
int IoRes = 0;
T_SeTeTab SeTeTab;
T_SeLiTab SeLiTab;
std::array<std::vector<std::vector<std::uint8_t>>, 12> SeTeFrameLines;

namespace {

constexpr std::array<TColor, 20> kFarbTab = {
    0xFF000005, 0x00000000, 0x00FF0000, 0x000000FF, 0x0000C000, 0x0000FFFF, 0x00FFFF00,
    0x00C000C0, 0x00FFFFFF, 0x00808080, 0x00D6D6D6, 0x00FFDCD0, 0x00D3D3FF, 0x00C6FAD6,
    0x00B7FFFF, 0xFF000005, 0xFF000008, 0xFF000004, 0xFF000002, 0xFF000003,
};

// Sets every byte of a plain record to zero, so each field not set afterwards starts at 0.
template <typename T>
void Zero(T& v) {
    std::memset(static_cast<void*>(&v), 0, sizeof(T));
}

}  // namespace

// Codes 1 and 2 name channel 1, codes 3 and 4 name channel 2, as the receive and send numbers
// ProgStartInit gives them (enr 1, snr 2; enr 3, snr 4); any other code gives nullptr, which
// callers must test.
T_PComVar EmSeTab(int code) {
    switch (code) {
        case 1:
        case 2:
            return pComVar1;
        case 3:
        case 4:
            return pComVar2;
        default:
            return nullptr;
    }
}

T_Setup DefaultSetup() {
    T_Setup s;
    Zero(s);
    s.magic = kSetupMagic;
    s.size = kSetupSize;
    s.version = kSetupVersion;
    s.displayFormat = 3;
    s.options[0] = 1;
    s.options[1] = 1;
    s.telFarb.fontSize = 9;
    s.telFarb.ilo = 1;
    s.telFarb.blankLines = 0;
    s.telFarb.gapPercent = 50;
    const T_FarbIndex pairs[6] = {{2, 15}, {1, 15}, {4, 15}, {7, 15}, {16, 15}, {3, 15}};
    // The six colour index pairs are copied over the first six entries of fi; all later entries
    // keep the zeros from Zero.
    std::memcpy(s.telFarb.fi, pairs, sizeof pairs);
    s.startOnline = 1;
    s.startOnlineView = 1;
    s.showTime = 1;
    s.showLinkLayer = 1;
    s.pft.lg = 536;
    s.pfu.lg = 536;
    return s;
}

T_ParAlg DefaultParAlg() {
    T_ParAlg p;
    Zero(p);
    p.lg = 1000;
    p.lalg = 1;
    p.sign = 1;
    p.castr.anz = 2;
    p.castr.fd[0] = 8;
    p.castr.fd[1] = 8;
    p.oastr.anz = 1;
    p.oastr.fd[0] = 8;
    p.res048[1] = 8;
    p.maxlog = 100;
    p.res05C = 32000;
    return p;
}

T_BetriebsPar DefaultBetriebsPar() {
    T_BetriebsPar b;
    Zero(b);
    b.lg = 492;
    b.BaudI = 8;
    b.la.a[0] = 1;
    for (int i = 1; i < 16; ++i) b.la.a[i] = 0xFFFF;
    b.la.anz = 1;
    b.tlg = 250;
    b.wh = 2;
    b.qzt = 400;
    b.zztl = 1;
    b.pzt = 34;
    b.pro = 1;
    b.bcon = 1;
    b.vwe5 = 3;
    b.pari = 2;
    b.data = 8;
    b.stop = 1;
    b.zztpoll = 2000;
    return b;
}

T_Modem DefaultModem() {
    T_Modem m;
    Zero(m);
    m.id = 192;
    m.dauer = 100;
    m.link = 10;
    m.at[0].set("ATL1M1H1DT");
    m.at[1].set("ATA");
    m.at[2].set("ATZ");
    m.at[3].set("ATH0");
    m.brk.set("+++,,ATH0");
    m.connect.set("CONNECT");
    return m;
}

// A stored count outside 0..6 is pulled to the nearest end: 9 gives 6, -1 gives 0.
int SetupRecentCount() { return std::clamp(Setup.recentCount, 0, 6); }

// Any format outside 3..7, say 8, reads as 3.
int SetupDisplayFormat() {
    const int f = Setup.displayFormat;
    return f >= 3 && f <= 7 ? f : 3;
}

// An index outside the table takes the fallback, itself clamped: index 25 with fallback 30 gives
// FarbTab[19].
TColor FarbTabAt(int index, int fallbackIndex) {
    if (index >= 0 && index < static_cast<int>(FarbTab.size())) return FarbTab[static_cast<std::size_t>(index)];
    return FarbTab[static_cast<std::size_t>(std::clamp(fallbackIndex, 0, static_cast<int>(FarbTab.size()) - 1))];
}

void Z2DatInit() {
    AllgVar = T_AllgVar{};
    Setup = DefaultSetup();
    // AllgVar was just reset, so its pointers to the print settings are set again; they point into
    // the global Setup, whose address stays fixed.
    AllgVar.pft = &Setup.pft;
    AllgVar.pfu = &Setup.pfu;
    ParAlg = DefaultParAlg();
    ComVar1 = T_ComVar{};
    ComVar1.bp = DefaultBetriebsPar();
    ComVar1.wm = DefaultModem();
    ComVar2 = T_ComVar{};
    // Channel 2 starts with zeroed operating and modem parameters; ProgStartInit later copies
    // channel 1 over it.
    Zero(ComVar2.bp);
    Zero(ComVar2.wm);
    pComVar1 = &ComVar1;
    pComVar2 = &ComVar2;
    FarbTab = kFarbTab;
    for (auto& n : NameTab) n.clear();
    std::memset(TelZaehler, 0, sizeof TelZaehler);
    IoRes = 0;
    Zero(SeTeTab);
    Zero(SeLiTab);
    for (auto& z : SeTeFrameLines) z.clear();
}

void Z2DatFinal() {
    AllgVar.TxtList.clear();
    // shrink_to_fit gives back the memory of the text list, not just its contents.
    AllgVar.TxtList.shrink_to_fit();
    for (auto& n : NameTab) n.clear();
    for (auto& z : SeTeFrameLines) z.clear();
}

namespace {
// The globals hold their initial contents before anything else runs.
struct StaticInit {
    // In one translation unit, globals are initialized in the order they are defined, so this runs
    // after every global above has been constructed.
    StaticInit() { Z2DatInit(); }
} gStaticInit;
}  // namespace

}  // namespace z102::core
