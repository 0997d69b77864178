#pragma once
// Message dialogs, lamps, cursor, placement and send-record helpers shared by the forms.

#include <set>
#include <string>
#include <vector>

#include "core/Records.h"
#include "platform/Prompt.h"

namespace z102::core {

// ---- message dialogs (placed near the main window); each returns the button pressed
// A message of the given kind with the given buttons.
platform::Answer MeldungPos(const std::string& message, platform::DialogType type, platform::Buttons buttons);
// A message with an OK button.
platform::Answer Meldung(const std::string& message, platform::DialogType type);
// Program text n as a message with an OK button.
platform::Answer MeldungTxt(int n, platform::DialogType type);
// Program text n as a question with the buttons Yes and No.
platform::Answer FrageJaNein(int n);

// While an object of this class lives (the main window's start), a message with an OK button
// alone is shown once: the same text again is not shown, so that a file the start meets twice
// (a parameter file loaded before and after the log) is reported once. Questions are always asked.
class MessagesOnce {
public:
    MessagesOnce();
    ~MessagesOnce();
    MessagesOnce(const MessagesOnce&) = delete;
    MessagesOnce& operator=(const MessagesOnce&) = delete;

private:
    std::set<std::string> shown_;  // the texts shown (an object inside another one keeps none)
    friend platform::Answer MeldungPos(const std::string&, platform::DialogType, platform::Buttons);
};

// ---- channel lamps
// Lights a dark lamp for two ticks; a lamp whose countdown runs is left alone.
void LedEin(T_LedVar& lamp);
// One timer tick of a lamp: counts it down and darkens it at the end of its lit time.
void LedTakt(T_LedVar& lamp);
// One timer tick of a channel's transmit lamp, which is lit again while the channel transmits.
void LedSeTakt(T_ComVar& ch);

// The busy (hourglass) cursor, and back to the normal one.
void CursorWarten();
void CursorNormal();

// Left position for a dialog of the given width at the right edge of a form, kept on the screen.
int RechterRand(int formLeft, int formWidth, int screenWidth, int width);

// t is an integrated-totals type (2..13) and the option "wait and reload totals" is on.
bool ZwtOptTyp(int t);
// The link address length is 0: a send record has no choice of link address.
bool LaOhneWahl();

// Items of the link-address choice of a send record: a[0]..a[anz] (the last is the broadcast
// terminator), each a blank and the address; an index beyond the count is reset to 0.
struct LaComboItems {
    std::vector<std::string> items;  // a blank and the address, a[0]..a[anz]
    int selected = 0;                // the header's link address index
};
// The link-address choice of a send record's header (its index is reset when out of range).
LaComboItems LaComboFuellen(T_SeTeKopf& k);

}  // namespace z102::core
