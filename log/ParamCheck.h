#pragma once
// Checks of parameter records taken from a log header or a parameter file. Such a file may be
// damaged or foreign; a value that the program would use as a divisor, an index, a count or a
// time and that lies outside what the program can handle is replaced by its default before use.
// Each returns the number of values replaced.

#include "core/Records.h"

namespace z102::log {

int SanitizeParAlg(core::T_ParAlg& p);
int SanitizeBetriebsPar(core::T_BetriebsPar& bp);
int SanitizeSeTeTab(core::T_SeTeTab& t);
int SanitizeSeLiTab(core::T_SeLiTab& t);
int SanitizeTypUrsFarben(core::T_TypUrsFarben& f);
int SanitizeModem(core::T_Modem& m);

}  // namespace z102::log
