#pragma once
// The filter file: the raw 388-byte image of a telegram filter, as the filter dialog saves and
// loads it, with the checks an image must pass before any of it is used.

#include <string>
#include <string_view>

#include "core/Encoding.h"
#include "core/Records.h"

namespace z102::core {

inline constexpr int kFltFileSize = 388;
static_assert(sizeof(T_FltDef) == kFltFileSize);

// Modes and kinds of a condition row that the filter dialog writes.
inline constexpr std::int32_t kFltModeCount = 3;  // off, include, exclude
inline constexpr std::int32_t kFltKindCount = 3;  // equal, equal to either, range

// A day count the date edits of the filter dialog can show (1 January 100 to 31 December 9999).
bool FltDayShown(double t);

// A filter from a file image: false (out unchanged) when the image is not exactly 388 bytes, its
// size word is not 388, its row count, a mode or a kind lies outside what the dialog writes, or
// a time-window edge is no date the dialog can show.
bool FltAusBild(std::string_view bytes, T_FltDef& out);
// The file image of a filter; its size word is set to 388 first.
std::string FltDateiBild(T_FltDef& flt);

enum class FltFileStatus { Ok, Missing, Damaged };
// Reads a filter file into out. Missing: the file does not exist. Damaged: it is no regular file,
// cannot be read, or its image fails FltAusBild; out is then unchanged. read (when given) gets
// what reading met: its refusal tells a file that could not be read (Failed, NotRegular) from
// one that was read and is damaged.
FltFileStatus FltFileRead(const std::string& file, T_FltDef& out, FileBytes* read = nullptr);
// Writes the image atomically; false on failure.
bool FltFileWrite(const std::string& file, T_FltDef& flt);

}  // namespace z102::core
