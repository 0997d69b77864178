#pragma once
// The link cycle of a channel: one pass advances a running transmission, counts the modem timers,
// sends a due item on a channel without link role and runs the link procedure of the channel's
// role or the modem states; and the timer tick that drives it.

#include "core/Records.h"

namespace z102::link {

// One pass of the channel's link cycle. Called by PortTick on every timer tick and by the main
// window's handler of WM_COMSCHRITT, which EmTelFertig and the transmit timer post. Must not
// re-enter the receiver. Nothing while the port is closed; a pass while one is running
// (se.akt) is refused.
void LinkZyklus(core::T_ComVar& ch);

// Per timer tick, channel 1 then channel 2: lamps, the character time-out, the link cycle.
void PortTick(core::T_ComVar& ch);

}  // namespace z102::link
