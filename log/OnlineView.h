#pragma once
// The online view: the newest records of the screen ring drawn as text lines, at most one record
// per timer tick, scrolling the telegram area up by copying pixels; and the line layout and
// drawing primitives that the log view shares.
//
// Contracts:
// - Everything draws on the surface given to ScrSetSurface (the main window's). Without a surface
//   nothing is drawn, but the layout moves as if it were.
// - The main window reports its geometry with ScrMetricsInit at every resize (and once the
//   surface and its telegram font are set).
// - UI thread only: the ring is filled by recording and drained here.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Records.h"
#include "interpret/TelegramOutputTypes.h"
#include "platform/Canvas.h"

namespace z102::log {

// The line layout of the telegram area (pixels); initial values as before the first resize.
struct T_ScrLayout {
    int top = 0;        // y of the first line of the telegram area
    int bottom = 140;   // top + whole lines up to usable: the y the lines of a screen may reach
    int y = 0;          // y of the next line
    int lines = 8;      // lines per screen: usable div lineh - 6
    int lineh = 20;     // text height of "ABCQgj01234567890"
    int usable = 160;   // client height less the status bar
    int gap = 0;        // space above each telegram: gap percent of the telegram colours x lineh div 100
    bool full = false;  // the next line would pass usable
};
extern T_ScrLayout ScrLayout;

// The parts of the main window that the telegram area is fitted between (pixels).
struct ScrWindow {
    int clientWidth = 0;        // the main window's client area
    int clientHeight = 0;
    int statusBarHeight = 0;    // the status bar at the bottom
    int controlBarHeight = 0;   // the control bar at the top
    int gridBottom = 0;         // bottom edge of the status grid (shown in the online view)
    int scrollBarWidth = 0;     // the log view's scroll bar at the right
};

// The surface the views draw on; also the one the telegram colours are applied to. Null: none.
// A new surface takes the colours of the current pair (AllgVar.cli) at once.
void ScrSetSurface(platform::Canvas* canvas);
platform::Canvas* ScrSurface();
// Makes pair the current colour pair and gives the surface both of its colours, whatever pair was
// current before. The output code changes a colour only when it differs from the current pair, so
// the current pair must never be set without its colours: what is drawn next in that pair would
// keep the surface's old colours (window text in the window's background is invisible).
void ScrSetCurrentPair(core::T_FarbIndex pair);

// Takes the window's geometry and the surface's font metrics into the layout; y goes to top.
void ScrMetricsInit(const ScrWindow& w);
const ScrWindow& ScrWindowGeometry();

// Primitives shared with the log view.
// Draws s at (10, y).
void ScrTextOut(int y, std::string_view s);
// Draws s at y and moves down by a line; a line that would pass the usable height wraps to top,
// and full is set when the next line would.
void ScrLine(std::string_view s);
// Draws the CR LF separated lines of s until the screen is full.
void ScrLines(std::string_view s);
// Leaves the space above a telegram; full is set when the next line would pass the usable height.
void ScrGap();
// The font one point bigger and bold, and back to its size without style.
void ScrFontBig();
void ScrFontNormal();
// Draws s as a line in the bigger bold font; the next line starts below the taller font.
void ScrBigLine(std::string_view s);
// The header text: view, filter state, display format, time column and link-layer option.
std::string ScrHeadText();
// Draws the header line (padded to 80 characters, bigger bold font) and sets top and bottom.
void ScrHead();
// Fills the telegram area with the heading colours and draws the header.
void ScrClear();

// Prepares ctx for the text generator (record, channel, colour pair applied to the surface,
// number relative to the log's oldest record).
void ScrTelPrep(interpret::T_TeleAusgabe& ctx, const core::T_Telegramm& te);
// Collects all lines of the prepared record into ctx.TxtStr (each followed by CR LF), counting anztxt.
void ScrTelText(interpret::T_TeleAusgabe& ctx);
// Draws one record below the last one, scrolling the area up by what is missing.
void ScrTel(const core::T_Telegramm& te);

// Draws the record at the ring's tail when it passes the display filter (tested again now), and
// moves the tail on.
void ScrRingDrawNext();
// Moves the tail back from the newest record until the records from there fill one screen, so that
// a full redraw ends with the newest.
void ScrRingFill();
// The timer tick's part: a full redraw when requested, else at most one new record.
void ScrUpdate();
// The timing line of the switch "t2": milliseconds since t0 and the largest such time, drawn as a
// line of its own below the last record, scrolling the area up like a record when it is full.
void ShowElapsed(std::uint64_t t0, std::string_view label);

// The online view is shown (else the log view).
bool ScrOnlineShown();

}  // namespace z102::log
