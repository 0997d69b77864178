#pragma once
// Colour pair of output lines and its application to the drawing surface.

#include "interpret/TelegramOutputTypes.h"
#include "platform/Canvas.h"

namespace z102::interpret {

// The surface ScrColorPair draws on (the main window's); null: colours are only remembered.
void ScrSetCanvas(platform::Canvas* canvas);
// Looks up the current object's name entry and, for a good record, takes the colour pair of the
// object, else of its type, else of its cause, else of its channel into ta.tcl and applies it.
void AusgabeFarbe(T_TeleAusgabe& ta);
// Makes pair the current colour pair, changing only those colours of the surface that differ.
void ScrColorPair(T_FarbIndex pair);
// The surface's font and brush colour := colour i of the palette (indexes beyond it give the
// window's text and background colours).
void ScrFontColor(int i);
void ScrBrushColor(int i);

}  // namespace z102::interpret
