#pragma once
// Message dialogs, lamps, cursor, placement and send-record helpers shared by the forms.

#include <string>
#include <vector>

#include "core/Records.h"
#include "platform/Prompt.h"

namespace z102::core {

platform::Answer MeldungPos(const std::string& message, platform::DialogType type, platform::Buttons buttons);
platform::Answer Meldung(const std::string& message, platform::DialogType type);
platform::Answer MeldungTxt(int n, platform::DialogType type);
platform::Answer FrageJaNein(int n);

void LedEin(T_LedVar& lamp);
void LedTakt(T_LedVar& lamp);
void LedSeTakt(T_ComVar& ch);

void CursorWarten();
void CursorNormal();

// Left position for a dialog of the given width at the right edge of a form, kept on the screen.
int RechterRand(int formLeft, int formWidth, int screenWidth, int width);

bool ZwtOptTyp(int t);
bool LaOhneWahl(const T_ComVar& ch);

// Items of the link-address choice of a send record: a[0]..a[anz] (the last is the broadcast
// terminator), each a blank and the address; an index beyond the count is reset to 0.
struct LaComboItems {
    std::vector<std::string> items;
    int selected = 0;
};
LaComboItems LaComboFuellen(T_SeTeKopf& k);

}  // namespace z102::core
