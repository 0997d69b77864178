// The online view: the screen ring's newest records drawn as text lines, and the shared line layout.
#include "log/OnlineView.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/Texts.h"
#include "core/TimeBase.h"
#include "core/TextHelpers.h"
#include "interpret/Colours.h"
#include "interpret/Filter.h"
#include "interpret/TelegramOutput.h"
#include "log/LogStore.h"
#include "log/ScrRing.h"

namespace z102::log {

T_ScrLayout ScrLayout;

namespace {

using core::AllgVar;
using core::Setup;

constexpr int kTextX = 10;
constexpr int kHeadPad = 80;
constexpr int kHeadSpace = 6;
constexpr int kLinesReserved = 6;
constexpr const char* kMetricSample = "ABCQgj01234567890";
constexpr int kHeadingPair = 4;     // index of the heading pair in the telegram colours
// A record's text never runs to more lines than this (a guard against a generator that does not end).
constexpr int kMaxLinesPerRecord = 4096;

constexpr int kTxtView = 421;           // + view byte
constexpr int kTxtNoFilter = 1212;
constexpr int kTxtFilterOn = 1213;
constexpr int kTxtFormat = 406;         // + display format
constexpr int kTxtTime = 407;           // + time-column byte
constexpr int kTxtLink = 423;           // + link-layer byte

platform::Canvas* gCanvas = nullptr;
ScrWindow gWindow;
// The y of each line drawn below the header since the last clear, top to bottom: a scroll must
// not leave the upper edge of the area in the middle of one of them.
std::vector<int> gLineTops;

core::T_FarbIndex HeadingPair() { return Setup.telFarb.fi[kHeadingPair]; }

int Bit(std::uint8_t b) { return b != 0 ? 1 : 0; }

}  // namespace

void ScrSetSurface(platform::Canvas* canvas) {
    gCanvas = canvas;
    interpret::ScrSetCanvas(canvas);
    ScrSetCurrentPair(AllgVar.cli);
}

void ScrSetCurrentPair(core::T_FarbIndex pair) {
    AllgVar.cli = pair;
    interpret::ScrFontColor(pair.fg);
    interpret::ScrBrushColor(pair.hg);
}

platform::Canvas* ScrSurface() { return gCanvas; }

bool ScrOnlineShown() { return Setup.startOnlineView != 0; }

void ScrMetricsInit(const ScrWindow& w) {
    gWindow = w;
    auto& L = ScrLayout;
    if (gCanvas) L.lineh = std::max(1, gCanvas->TextHeight(kMetricSample));
    L.usable = w.clientHeight - w.statusBarHeight;
    L.lines = L.usable / L.lineh - kLinesReserved;
    L.y = L.top;
    // The percentage comes from the settings file: held to what a screen can take.
    const int percent = std::clamp(Setup.telFarb.gapPercent, 0, 1000);
    L.gap = percent * L.lineh / 100;
}

const ScrWindow& ScrWindowGeometry() { return gWindow; }

void ScrTextOut(int y, std::string_view s) {
    if (gCanvas) gCanvas->TextOut(kTextX, y, s);
}

void ScrLine(std::string_view s) {
    auto& L = ScrLayout;
    if (L.y + L.lineh > L.usable) L.y = L.top;
    ScrTextOut(L.y, s);
    // A line drawn over others (the wrap to the top) replaces them in the list.
    const int y = L.y;
    std::erase_if(gLineTops, [&](int t) { return t > y - L.lineh; });
    gLineTops.push_back(y);
    L.y += L.lineh;
    if (L.y + L.lineh > L.usable) L.full = true;
}

void ScrLines(std::string_view s) {
    std::size_t pos = 0;
    while (!ScrLayout.full && pos < s.size()) {
        const std::size_t end = s.find("\r\n", pos);
        if (end == std::string_view::npos) {
            ScrLine(s.substr(pos));
            break;
        }
        ScrLine(s.substr(pos, end - pos));
        pos = end + 2;
    }
}

void ScrGap() {
    auto& L = ScrLayout;
    L.y += L.gap;
    if (L.y + L.lineh > L.usable) L.full = true;
}

void ScrFontBig() {
    if (gCanvas) gCanvas->SetFont(gCanvas->FontSize() + 1, true);
}

void ScrFontNormal() {
    if (gCanvas) gCanvas->SetFont(gCanvas->FontSize() - 1, false);
}

std::string ScrHeadText() {
    const bool online = ScrOnlineShown();
    const bool filter = core::ParAlg.fltAnz.ein != 0 || (core::ParAlg.fltLog.ein != 0 && online);
    return core::TxtHolen(kTxtView + (online ? 1 : 0)) + core::TxtHolen(filter ? kTxtFilterOn : kTxtNoFilter) +
           core::TxtHolen(kTxtFormat + core::SetupDisplayFormat()) + core::TxtHolen(kTxtTime + Bit(Setup.showTime)) +
           core::TxtHolen(kTxtLink + Bit(Setup.showLinkLayer));
}

void ScrBigLine(std::string_view s) {
    auto& L = ScrLayout;
    ScrFontBig();
    const int height = gCanvas ? gCanvas->TextHeight(kMetricSample) : L.lineh;
    ScrLine(s);
    // The bigger font is taller than a line: what follows starts below it, not inside it.
    if (height > L.lineh) {
        L.y += height - L.lineh;
        if (L.y + L.lineh > L.usable) L.full = true;
    }
    ScrFontNormal();
}

void ScrHead() {
    auto& L = ScrLayout;
    L.y = (ScrOnlineShown() ? gWindow.gridBottom : gWindow.controlBarHeight) + kHeadSpace;
    ScrBigLine(core::StrLinksBr(ScrHeadText(), kHeadPad));
    L.y += kHeadSpace;
    L.top = L.y;
    L.bottom = L.top + ((L.usable - L.top) / L.lineh) * L.lineh;
    gLineTops.clear();
}

void ScrClear() {
    interpret::ScrColorPair(HeadingPair());
    const int right = gWindow.clientWidth - (ScrOnlineShown() ? 0 : gWindow.scrollBarWidth);
    if (gCanvas) gCanvas->FillRect({0, gWindow.controlBarHeight, right, gWindow.clientHeight - gWindow.statusBarHeight});
    ScrHead();
    ScrLayout.full = false;
}

void ScrTelPrep(interpret::T_TeleAusgabe& ctx, const core::T_Telegramm& te) {
    interpret::TeleAusgabeStart(ctx, te, LogVar.st.nra);
    interpret::ScrColorPair(ctx.tcl);
}

void ScrTelText(interpret::T_TeleAusgabe& ctx) {
    ctx.TxtStr.clear();
    ctx.anztxt = 0;
    for (int n = 0; n < kMaxLinesPerRecord; ++n) {
        const std::string s = interpret::TeleAusgabeZeile(ctx);
        if (s.empty()) break;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t end = s.find("\r\n", pos);
            ctx.TxtStr.append(s, pos, end == std::string::npos ? std::string::npos : end - pos);
            ctx.TxtStr += "\r\n";
            ++ctx.anztxt;
            if (end == std::string::npos || end + 2 >= s.size()) break;
            pos = end + 2;
        }
    }
}

namespace {

// Makes room for need pixels below the last line drawn: when they do not fit above the bottom of
// the area, the area scrolls up by what is missing and the freed strip is cleared; pair is the
// colour pair to draw in afterwards.
void ScrMakeRoom(long long need, core::T_FarbIndex pair) {
    auto& L = ScrLayout;
    if (L.y + need > L.bottom) {
        // Scroll up by what is missing, never by more than the part already used.
        const int used = L.y - L.top;
        int shift = static_cast<int>(std::min<long long>(L.y + need - L.bottom, used));
        // The area's new upper edge must not cut a line in two, leaving its lower half right under
        // the header: a line it would cut scrolls out whole.
        for (const int t : gLineTops) {
            if (t < L.top + shift && L.top + shift < t + L.lineh) {
                shift = std::min(t + L.lineh - L.top, used);
                break;
            }
        }
        if (shift > 0) {
            if (gCanvas) gCanvas->CopyRect({0, L.top, gWindow.clientWidth, L.y - shift}, {0, L.top + shift, gWindow.clientWidth, L.y});
            for (int& t : gLineTops) t -= shift;
            std::erase_if(gLineTops, [&](int t) { return t < L.top; });
            L.y -= shift;
            core::T_FarbIndex strip = AllgVar.cli;
            strip.hg = HeadingPair().hg;
            interpret::ScrColorPair(strip);
            if (gCanvas) gCanvas->FillRect({0, L.y, gWindow.clientWidth, L.y + shift});
            interpret::ScrColorPair(pair);
        }
    }
    L.full = false;
}

}  // namespace

void ScrTel(const core::T_Telegramm& te) {
    interpret::T_TeleAusgabe ctx;
    ScrTelPrep(ctx, te);
    ScrTelText(ctx);
    if (ctx.anztxt == 0) return;
    auto& L = ScrLayout;
    ScrMakeRoom(static_cast<long long>(ctx.anztxt) * L.lineh + L.gap, ctx.tcl);
    ScrGap();
    ScrLines(ctx.TxtStr);
}

void ScrRingDrawNext() {
    const std::uint32_t tail = ScrRing.tail % kScrRingSlots;
    const core::T_Telegramm& slot = ScrRing.tel[tail];
    // The display filter is asked again: it may have changed since the record was put in the ring.
    if (slot.lga != 0 && interpret::FltPass(core::ParAlg.fltAnz, slot)) ScrTel(slot);
    ScrRing.tail = ScrRingNext(tail);
}

void ScrRingFill() {
    auto& L = ScrLayout;
    interpret::T_TeleAusgabe ctx;
    long long h = L.top;
    ScrRing.tail = ScrRingPrev(ScrRing.head % kScrRingSlots);
    while (ScrRing.tail != ScrRing.head && ScrRing.tel[ScrRing.tail].lga != 0) {
        const core::T_Telegramm& slot = ScrRing.tel[ScrRing.tail];
        if (interpret::FltPass(core::ParAlg.fltAnz, slot)) {
            ScrTelPrep(ctx, slot);
            ScrTelText(ctx);
            h += static_cast<long long>(ctx.anztxt) * L.lineh + L.gap;
        }
        if (h >= L.bottom) break;
        ScrRing.tail = ScrRingPrev(ScrRing.tail);
    }
}

void ScrUpdate() {
    if (!ScrOnlineShown()) return;
    ScrRing.head %= kScrRingSlots;
    ScrRing.tail %= kScrRingSlots;
    if (ScrRing.tail == ScrRing.head && !ScrRing.redraw) return;
    const std::uint64_t t0 = AllgVar.t2 ? core::MsTick() : 0;
    if (ScrRing.redraw) {
        ScrRing.redraw = false;
        ScrClear();
        ScrRingFill();
        do {
            ScrRingDrawNext();
        } while (ScrRing.tail != ScrRing.head);
    } else {
        ScrRingDrawNext();
    }
    if (AllgVar.t2) ShowElapsed(t0, "d max: ");
}

void ShowElapsed(std::uint64_t t0, std::string_view label) {
    const std::uint64_t d = core::MsTick() - t0;
    const auto d32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(d, UINT32_MAX));
    if (d32 > AllgVar.tmax) AllgVar.tmax = d32;
    // A line of its own below the records, scrolled in like them: drawn where the area is full it
    // would wrap to the top, over the records, and the next record would follow it there.
    ScrMakeRoom(ScrLayout.lineh, AllgVar.cli);
    ScrLine(std::string(label) + std::to_string(d) + " " + std::to_string(AllgVar.tmax) + " ");
}

}  // namespace z102::log
