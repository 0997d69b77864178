#pragma once
// Structured common and object addresses: up to five parts of given bit widths.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Records.h"

namespace z102::core {

// The parts of an address: parts 1..5 at index 0..4, most significant first.
using AddressParts = std::array<std::uint32_t, 5>;

// ---- description and formatting
// The mask of the n low bits (n = 1..32; 0 also gives all 32 bits).
std::uint32_t BitMaske(int n);
// The allowed range as text: " 0..<mask of part 1>", then " - 0..<mask>" for each further part.
std::string AdrBereichStr(const T_AdrStruktur& s);
// The printf format of a structured address: "%*d", then "-%*d" for each further part.
std::string AdrFormatStr(const T_AdrStruktur& s);
// widths.fd[k-1] := the decimal digits of the largest value of part k.
void AdrBreiten(const T_AdrStruktur& s, T_AdrStruktur& widths);
// The text length of an address with a blank: part count + the digits of all parts.
int AdrStrLaenge(const T_AdrStruktur& s);
// Part i (1..anz) of value; 0 for an index outside the structure.
std::uint32_t AdrTeil(const T_AdrStruktur& s, std::uint32_t value, int i);
// Splits value into its parts, from the last part (low bits) up.
void AdrZerlegen(const T_AdrStruktur& s, AddressParts& parts, std::uint32_t value);
// The parts as text: the format applied to (width 1, part 1, ... width 5, part 5).
std::string AdrFormatieren(const AddressParts& parts, const T_AdrStruktur& widths, std::string_view format);
// A common address as text by the common-address structure (each part right-aligned).
std::string CaZuStr(std::uint32_t ca);
// An information object address as text by the object-address structure.
std::string OaZuStr(std::uint32_t ioa);
// s left-aligned and padded with blanks to width, and at least one blank longer than s.
std::string LinksBuendig(std::string_view s, int width);
// The bit widths of a structure joined by program text 26 (the way the user types them).
std::string AdrStrukturStr(const T_AdrStruktur& s);
// Puts the allowed ranges of common and object addresses into their hint texts (836, 839).
void AdrBereichTexte();

// ---- parsing (numbers are read as by ZahlenListe: any other character separates them)
// The n numbers of the text are the last n parts (the parts before them are 0); false when there
// is no number or a part exceeds its mask.
bool AdrAusStr(const T_AdrStruktur& s, std::string_view text, std::uint32_t& value);
// Exactly anz numbers, one per part, each within its mask.
bool AdrAusStrVoll(const T_AdrStruktur& s, std::string_view text, std::uint32_t& value);
// AdrAusStr with the common-address structure.
bool CaAusStr(std::string_view text, std::uint32_t& value);
// AdrAusStr with the object-address structure.
bool OaAusStr(std::string_view text, std::uint32_t& value);
// A typed common address: a plain integer 0..65535, else all parts of the structure.
bool CaEingabe(std::string_view text, std::uint32_t& value);
// A typed object address: a plain integer within the address length, else all parts.
bool OaEingabe(std::string_view text, std::uint32_t& value);
// A structure typed as bit widths: 1..5 non-zero widths whose sum is a multiple of 8 and at most
// maxBits; false leaves s unchanged.
bool AdrStrukturAusStr(std::string_view text, int maxBits, T_AdrStruktur& s);

}  // namespace z102::core
