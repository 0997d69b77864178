#pragma once
// Evaluation of the display and recording filters on one telegram record.

#include <cstdint>

#include "core/Records.h"

namespace z102::interpret {

using core::T_FltDef;
using core::T_FltZeile;
using core::T_Telegramm;

// The running number of the log's first record; field code 5 tests numbers relative to it.
// Set by the log store whenever its first record changes; until then 1, the first number of a new
// log, so that a record's number is its own.
void FltSetErsteNr(std::int32_t nr);
std::int32_t FltErsteNr();

std::uint8_t TelObjByte(int n, const T_Telegramm& te);
std::int32_t FltFieldValue(int code, const T_Telegramm& te);
bool FltCondMatch(const T_FltZeile& row, std::int32_t v);
bool FltObjMatch(const T_FltDef& flt, const T_Telegramm& te, int n);
// The display filter is the one held at core::ParAlg.fltAnz (compared by address).
bool FltMatch(const T_FltDef& flt, const T_Telegramm& te);
bool FltPass(const T_FltDef& flt, const T_Telegramm& te);

}  // namespace z102::interpret
