#pragma once
// The link cycle of a channel: one pass advances a running transmission, counts the modem timers,
// sends a due item on a channel without link role and runs the link procedure of the channel's
// role or the modem states.

#include "core/Z2Dat.h"

namespace z102::link {

// One pass of the channel's link cycle. Called by PortTick on every timer tick and by the main
// window's handler of WM_COMSCHRITT, which EmTelFertig posts after every unit on a channel with a
// link role. Must not re-enter the receiver.
void LinkZyklus(core::T_ComVar& ch);

}  // namespace z102::link
