#pragma once
// Receive framing: the chunks a channel's serial port delivers become units (FT1.2 frames, runs
// of bytes no start character opened, modem text lines, text lines), each handed to EmTelFertig
// when it is complete. A unit is closed by its length, by a start character, by a line error at
// the end of its chunk, or by the character time-out that PortTick checks on every timer tick.
//
// Everything runs on the UI thread. The unit is built in place in em.te; no allocation.

#include <cstdint>
#include <span>

#include "core/Records.h"
#include "link/Ft12.h"

namespace z102::link {

// The unit's limits (kUnitCapacity, kTextLineMax, kIdleLimit ...), its time-out (UnitTimedOut) and
// the modem mode (EmModemModus) are the engine's vocabulary: link/Ft12.h.

// Consumes em.anz octets of buffer (the caller has set em.anz, em.fehl and em.tchunk for this
// chunk).
void EmBytes(core::T_ComVar& ch, const std::uint8_t* buffer);
// One chunk from the serial port with the line error of its last byte (0 none, 5 break), read
// from the port at arrivedMs (MsTick): sets em.anz, em.fehl and em.tchunk and runs EmBytes. A
// chunk longer than a port delivers is taken in parts. Each unit completed from it is logged with
// the time its last octet was read, however late the chunk is taken in.
void EmBytes(core::T_ComVar& ch, std::span<const std::uint8_t> chunk, std::uint16_t lineError, std::uint64_t arrivedMs);
// The same for a chunk read just now.
void EmBytes(core::T_ComVar& ch, std::span<const std::uint8_t> chunk, std::uint16_t lineError);

// Opens a unit with a start character, completing the octets collected before it first.
void EmTelStart(core::T_ComVar& ch, std::uint8_t c);
// Length of a variable frame once its four header octets are in; 4 when the header is not valid.
std::uint16_t EmTelLaenge(const core::T_ComVar& ch);
// A text line is complete: at least 3 octets, the last CR, the first CR or LF.
bool EmZeileEnde(const core::T_ComVar& ch);

// Clears the receive state: no open unit, no start seen, no line error, no chunk pending, the
// length limit of the channel's mode. The main window calls it whenever it opens the port (after
// ComInit), so that nothing received before the port closed can join a new unit.
void ResetReceiver(core::T_ComVar& ch);

}  // namespace z102::link
