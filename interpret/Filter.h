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
void FltSetFirstNr(std::int32_t nr);
std::int32_t FltFirstNr();

// The address octet of information object n (1-based) of the frame; the first object's for n = 1,
// with the SQ bit set, for a type above 127, or when object n lies beyond the frame.
std::uint8_t TelObjByte(int n, const T_Telegramm& te);
// The value that a condition row of field code `code` tests in the record (0 for an unknown code).
std::int32_t FltFieldValue(int code, const T_Telegramm& te);
// One condition row holds for v: equal, equal to either value, or inside the (possibly wrapping)
// range; inverted by the exclude mode.
bool FltCondMatch(const T_FltZeile& row, std::int32_t v);
// Every per-object row that is on holds for object n's address parts.
bool FltObjMatch(const T_FltDef& flt, const T_Telegramm& te, int n);
// The full filter test: number, time window, channel, good/bad, then the condition rows and, when
// there are per-object rows, at least one object that passes them.
// The display filter is the one held at core::ParAlg.fltAnz (compared by address).
bool FltMatch(const T_FltDef& flt, const T_Telegramm& te);
// The test that the views and the log output apply: an empty record fails; with the filter on
// FltMatch; with it off, only good fixed frames fail, and only while the link-layer option is off.
bool FltPass(const T_FltDef& flt, const T_Telegramm& te);

}  // namespace z102::interpret
