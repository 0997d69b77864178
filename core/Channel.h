#pragma once
// Channel record start state and derived frame positions.

#include "core/Records.h"

namespace z102::core {

// Brings a channel record into its start state and derives frame positions, broadcast addresses
// and address formats from the general parameters.
void ComInit(T_ComVar& ch);
// ComInit of both channels, then the address texts and both filters.
void ComAlleInit();
// The start link state: 0, 1 for a polling master, 6 with a modem.
void ComLks(T_ComVar& ch);
// The one place se.lks changes; true when the state changed (the link engine then shows it).
bool SetLks(T_ComVar& ch, Lks s);
// The one place se.Stat changes; true when the state changed.
bool SetSendStat(T_ComVar& ch, SendStat s);
// Baud rate of a baud index (program text 657 + index); falls back to the default index when
// the text is not a positive number.
int BaudAusIndex(int i);
// bp.baud := the rate of bp.BaudI.
void ComBaud(T_ComVar& ch);

inline constexpr int kDefaultBaudIndex = 8;

// The characters of a modem command line: printable ASCII. A control character (CR, LF ...) would
// end the command early and start another one.
bool AtZeichenErlaubt(char c);
// A stored command line holds at most 27 allowed characters.
bool AtStrValid(const T_AtStr& s);

}  // namespace z102::core
