#pragma once
// The type-name file: names of type identifications, one "number;name;" line each (with the
// program's separator), read into NameTab.

#include <cstdint>
#include <string>
#include <string_view>

namespace z102::core {

// The largest type-name file read: 256 lines count, and names are short.
inline constexpr std::uint64_t kTypeNameFileMax = 1U << 20;

// Fills NameTab from the bytes of a type-name file: every entry emptied, then of the first 256
// lines each that holds two separators and a number 0..255 before the first gives NameTab[number]
// the text between the two (a later line replaces an earlier name).
void TypeNamesFromText(std::string_view bytes);
// Empties NameTab and fills it from the file. A missing file leaves it empty without a word; a
// file that is no regular file, is larger than kTypeNameFileMax or cannot be read is not read
// and says so (error message with the file and the reason).
void LoadTypeNames(const std::string& file);

}  // namespace z102::core
