#pragma once
// Channel record start state and derived frame positions.

#include "core/Records.h"

namespace z102::core {

void ComInit(T_ComVar& ch);
void ComAlleInit();
void ComLks(T_ComVar& ch);
// Baud rate of a baud index (program text 657 + index); falls back to the default index when
// the text is not a positive number.
int BaudAusIndex(int i);
void ComBaud(T_ComVar& ch);

inline constexpr int kDefaultBaudIndex = 8;

// The characters of a modem command line: printable ASCII. A control character (CR, LF ...) would
// end the command early and start another one.
bool AtZeichenErlaubt(char c);
// A stored command line holds at most 27 allowed characters.
bool AtStrGueltig(const T_AtStr& s);

}  // namespace z102::core
