#pragma once
// Colour pair of output lines and its application to the drawing surface.

#include "interpret/TelegramOutputTypes.h"
#include "platform/Canvas.h"

namespace z102::interpret {

// The surface ScrColorPair draws on (the main window's); null: colours are only remembered.
void ScrSetCanvas(platform::Canvas* canvas);
void AusgabeFarbe(T_TeleAusgabe& ta);
void ScrColorPair(T_FarbIndex pair);
void ScrFontColor(int i);
void ScrBrushColor(int i);

}  // namespace z102::interpret
