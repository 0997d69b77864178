#pragma once
// The signature of integrated totals: one octet behind the quality octet of each object of types
// 2..7 while signatures are switched on. The telegram text shows it, the frame check tests it and
// the frame builder writes it.

#include <cstdint>

#include "core/Records.h"

namespace z102::core {

// The type carries a signature octet per object: 2 <= typ <= 7 and the signature switch of
// ParAlg is on.
bool TeleMitSig(int typ);
// Octets of the value of an integrated total of the type (its element length - 2).
int TeleTypWertLg(int typ);
// Signature of object n (1-based) of the variable frame in te: the 8-bit sum of the type
// identification, the common address, the record address, the octets of object n before its
// signature and the common time tag a. Octets that lie outside the frame count as 0.
std::uint8_t TeleSigCalc(const T_Telegramm& te, int n);
// Every object's signature octet is right; an object the frame does not hold in full is wrong.
bool TeleSigCheck(const T_Telegramm& te);
// Writes the signature octet of every object the frame holds in full.
void TeleSigSet(T_Telegramm& te);

}  // namespace z102::core
