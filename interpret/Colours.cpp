// The colour pair of an output line chosen and set on the drawing surface.
#include "interpret/Colours.h"

#include "core/Records.h"
#include "interpret/TelegramOutput.h"
#include "interpret/NameTables.h"

namespace z102::interpret {

namespace {

using core::AllgVar;

constexpr int kFallbackFont = 16;     // window text
constexpr int kFallbackBrush = 15;    // window background
constexpr int kChannelCodes = 4;      // the first four pairs: receive/send of channels 1 and 2

platform::Canvas* gCanvas = nullptr;

std::uint16_t TablePair(const core::T_TypUrsFarben* tab, std::uint8_t v) { return tab ? tab->frb[v].wd() : 0; }

}  // namespace

void ScrSetCanvas(platform::Canvas* canvas) { gCanvas = canvas; }

void AusgabeFarbe(T_TeleAusgabe& ta) {
    ta.oatxt = OaSchluessel(static_cast<std::uint32_t>(ta.oa), ta.te.ca);
    ta.obji = OaTxtFind(ta.oatxt);
    // A faulty record keeps the error pair its caller set, and the canvas is left alone.
    if (!StatAb40(ta.te.stat)) return;

    std::uint16_t c = ta.obji >= 0 ? TxtTbColour(ta.obji) : 0;
    if (c == 0) c = TablePair(AllgVar.pft, ta.te.typ);
    if (c == 0) c = TablePair(AllgVar.pfu, ta.te.urs);
    if (c != 0) {
        // A colour given as foreground only keeps the current background, and the other way round.
        if ((c & 0xFF) != 0) ta.tcl.fg = static_cast<std::uint8_t>(c & 0xFF);
        if ((c >> 8) != 0) ta.tcl.hg = static_cast<std::uint8_t>(c >> 8);
    } else if (ta.te.ek >= 1 && ta.te.ek <= kChannelCodes) {
        ta.tcl = core::Setup.telFarb.fi[ta.te.ek - 1];
    }
    ScrColorPair(ta.tcl);
}

void ScrColorPair(T_FarbIndex pair) {
    if (pair.wd() == AllgVar.cli.wd()) return;
    if (pair.fg != AllgVar.cli.fg) ScrFontColor(pair.fg);
    if (pair.hg != AllgVar.cli.hg) ScrBrushColor(pair.hg);
    AllgVar.cli = pair;
}

// Indexes above 19 come from parameter files and the colours dialog: they fall back to the
// window colours instead of reading beyond the palette.
void ScrFontColor(int i) {
    if (gCanvas) gCanvas->SetFontColor(core::FarbTabAt(i, kFallbackFont));
}

void ScrBrushColor(int i) {
    if (gCanvas) gCanvas->SetBrushColor(core::FarbTabAt(i, kFallbackBrush));
}

}  // namespace z102::interpret
