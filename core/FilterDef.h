#pragma once
// The telegram filter's condition rows: their field ids, the rows a filter has for the current
// address structures with the flags derived from them, and the values each row accepts.

#include <cstdint>
#include <string_view>

#include "core/Records.h"

namespace z102::core {

// Field ids of the condition rows, one row per id that the address structures give.
inline constexpr int kFltIdTelNr = 5;        // running number counted from the log's first telegram
inline constexpr int kFltIdLength = 6;       // frame length
inline constexpr int kFltIdFunction = 7;     // function code of the control field
inline constexpr int kFltIdLinkAdr = 8;      // link address (only with a link address)
inline constexpr int kFltIdType = 9;         // type identification
inline constexpr int kFltIdCause = 10;       // cause of transmission
inline constexpr int kFltIdRecordAdr = 11;   // record address
inline constexpr int kFltIdCaPart1 = 12;     // parts 1..5 of the common address: 12..16
inline constexpr int kFltIdOaPart1 = 17;     // parts 1..5 of an object's address: 17..21
inline constexpr int kFltIdLast = 21;

// Rebuilds the condition rows for the current address structures and derives the summary flags.
void FltInit(T_FltDef& f);

// The largest value a condition row of the field id takes (the smallest is 0): by the field's
// width, the link address length (AllgVar.globla) and the bit widths of the address parts
// (ParAlg.castr, ParAlg.oastr); an address part wider than 30 bits is held to 2147483647, and an
// id without a row takes only 0.
std::int32_t FltKindMax(int id);
// A value typed into a condition row of the field id: a whole number in the program's integer
// syntax within 0..FltKindMax(id). False when it is not; v is then unchanged.
bool FltRowValue(int id, std::string_view text, std::int32_t& v);

// The user's settings of two filters agree: channels, time window, pass switches and the mode,
// kind and values of every row. Derived fields, the focus index and the list position do not count.
bool FltSameConditions(const T_FltDef& a, const T_FltDef& b);

// The filter that Reset leaves: no condition, no saved filter selected, rows and flags by FltInit;
// switched off.
T_FltDef ClearedFilter();

}  // namespace z102::core
