#pragma once
// Modem control: the modem link states above the link procedure (waiting for a connection,
// connected, hanging up, DTR toggled), modem text lines and modem commands.

#include "core/Z2Dat.h"

namespace z102::link {

// A received modem text line (the receiver is in a modem link state, se.lks >= 6): the unit in the
// first em.te.lg octets of em.te, the line error in em.fehl. Logs it as a record of kind 1 and code
// 51 (kind 3 and code 1 with a line error) and leaves the receiver idle with the modem line limit.
// Searching the collected text for the connect string and for an incoming call belongs here too.
void ModemText(core::T_ComVar& ch);

}  // namespace z102::link
