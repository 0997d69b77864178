#include "link/LinkCycle.h"

namespace z102::link {

// The receive path only needs the entry point; the transmit sequencer, the polling master, the
// secondary station and the modem states fill it.
void LinkZyklus(core::T_ComVar& ch) { static_cast<void>(ch); }

}  // namespace z102::link
