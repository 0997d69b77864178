#pragma once
// The secondary station(s) of an unbalanced link: one per address among the first bp.la.anz
// entries of bp.la.a. Answers each request that AntwortAuswerten turned into an owed answer
// (se.sendq): acknowledgements, status of link, class 1 and class 2 data from the due send items,
// the confirmation mirror of a received command (stored reply), or no data. Sends on its own only
// when the operator asks for an item at once (se.sofse).
//
// UI thread only. Runs from LinkZyklus while the transmit sequencer is idle and se.lks < 6.

#include <cstdint>

#include "core/Records.h"
#include "link/ReceivedFrame.h"

namespace z102::link {

// One step of the secondary station: answers the owed request; from LinkZyklus.
void SekAblauf(core::T_ComVar& ch);
// Turns stored reply r of station se.usi into the answer in se.te: user-data control field (ACD
// when class 1 data is pending), the station's link address, cause + 1 (P/N set when the command
// was faulty), checksum; the reply is used up. False (nothing built) when r is no variable frame
// long enough to hold a cause.
bool GespAntwort(core::T_ComVar& ch, T_Antwort r);
// The first station (below bp.la.anz) with a stored reply becomes se.usi; false when none has one.
bool GespStation(core::T_ComVar& ch);

}  // namespace z102::link
