// Message dialogs, lamps, cursor, placement and send-record helpers shared by the forms.
#include "core/Dialogs.h"

#include <algorithm>

#include "core/Texts.h"
#include "platform/Lamp.h"
#include "platform/Services.h"

namespace z102::core {

namespace {
MessagesOnce* gOnce = nullptr;  // the outermost object of messages shown once, or none
}  // namespace

MessagesOnce::MessagesOnce() {
    // Only the first object registers, so a nested one leaves the outer one in force and its own
    // set stays empty.
    if (gOnce == nullptr) gOnce = this;
}

MessagesOnce::~MessagesOnce() {
    // Only the registered object clears the pointer; destroying a nested one changes nothing.
    if (gOnce == this) gOnce = nullptr;
}

platform::Answer MeldungPos(const std::string& message, platform::DialogType type, platform::Buttons buttons) {
    // Only messages with an OK button alone are filtered: when the text is already in the outer
    // object's set, insert reports it, and Ok is returned without showing anything.
    if (gOnce != nullptr && buttons == platform::Buttons::Ok && !gOnce->shown_.insert(message).second) return platform::Answer::Ok;
    return platform::Get().prompt->Show(message, type, buttons);
}

platform::Answer Meldung(const std::string& message, platform::DialogType type) {
    return MeldungPos(message, type, platform::Buttons::Ok);
}

platform::Answer MeldungTxt(int n, platform::DialogType type) { return Meldung(TxtHolen(n), type); }

platform::Answer FrageJaNein(int n) {
    return MeldungPos(TxtHolen(n), platform::DialogType::Question, platform::Buttons::YesNo);
}

void LedEin(T_LedVar& lamp) {
    if (lamp.uhrLed != 0) return;
    // A countdown of 3 takes two ticks of LedTakt to reach 1, where the image goes dark; the lit
    // image is the dark index plus one.
    lamp.uhrLed = 3;
    if (lamp.tbtn) lamp.tbtn->SetImageIndex(lamp.tbtn->ImageIndex() + 1);
}

void LedTakt(T_LedVar& lamp) {
    if (lamp.uhrLed < 1) return;
    --lamp.uhrLed;
    if (lamp.uhrLed == 1 && lamp.tbtn) lamp.tbtn->SetImageIndex(lamp.tbtn->ImageIndex() & ~1);
}

void LedSeTakt(T_ComVar& ch) {
    LedTakt(ch.LedT);
    // While the channel waits to send, the lamp is lit again as soon as its countdown ends, so it
    // blinks.
    if (ch.se.wait && ch.LedT.uhrLed == 0) LedEin(ch.LedT);
}

void CursorWarten() { platform::Get().cursor->Wait(); }
void CursorNormal() { platform::Get().cursor->Normal(); }

int RechterRand(int formLeft, int formWidth, int screenWidth, int width) {
    // Form at 100 with width 500, screen 1024, dialog 600: min(600, 424) gives 424.
    return std::min(formLeft + formWidth, screenWidth - width);
}

bool ZwtOptTyp(int t) { return t >= 2 && t <= 13 && Setup.options[kOptTotalsReload] != 0; }

bool LaOhneWahl() { return ParAlg.lalg == 0; }

LaComboItems LaComboFuellen(T_SeTeKopf& k) {
    LaComboItems r;
    const T_PComVar ch = EmSeTab(k.kanal);
    if (!ch) return r;
    // The inclusive loop reads a[0]..a[anz], at most 16 entries after the clamp.
    const int anz = std::clamp(ch->bp.la.anz, 0, 15);
    for (int i = 0; i <= anz; ++i) r.items.push_back(" " + std::to_string(ch->bp.la.a[i]));
    if (k.laidx > anz || k.laidx < 0) k.laidx = 0;
    r.selected = k.laidx;
    return r;
}

}  // namespace z102::core
