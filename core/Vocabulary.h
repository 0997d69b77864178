#pragma once
// IEC 60870-5-102 vocabulary: type identifications and their properties, causes of
// transmission, value formats, the FT1.2 checksum and time information b.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Records.h"

namespace z102::core {

// Property bits of TypInfoTab; the low byte holds the length of one information object (of a
// request: of its parameter block).
inline constexpr std::uint16_t kTypSupported = 0x8000;       // the type is supported
inline constexpr std::uint16_t kTypSeveralObjects = 0x4000;  // several objects per frame (types 1-13)
inline constexpr std::uint16_t kTypRequestParams = 0x0400;   // a request with a parameter block
// The property word of each type identification 0..131.
extern const std::array<std::uint16_t, 132> TypInfoTab;
// Length octet of the type's table entry: the length of one information object (with the one-octet
// object address below kFirstTypeWithoutIoa); 0 for a type outside the table.
inline int TypLow(int typ) {
    if (typ < 0 || typ >= static_cast<int>(TypInfoTab.size())) return 0;
    return TypInfoTab[static_cast<std::size_t>(typ)] & 0xFF;
}

// ---- type identifications (the type index is the 1-based position among the supported types)
// t is an integrated-totals type (2..13).
bool IstZaehlTyp(int t);
// t is a supported type of the protocol (below 128).
bool TypBekannt(int t);
// The type carries a time tag.
bool TypMitZeit(int t);
// The type's element is the 7-octet time information b (types 1 and 72).
bool TypZeitB(int t);
// The type at type index i; 0 outside 1..the number of supported types.
std::uint8_t TypAusIndex(int i);
// The type index of t; 0 when t is not supported.
int TypIndex(int t);
// The name of a type: mode 3 the long name, any other mode the short name.
std::string TypText(int t, int mode);
// The pick-list entry of type index i (" <type>=<long name>", or the raw telegram kind).
std::string TypNameIdx(int i);
// The type-list entry of type t, listed or not: a supported type or raw kind as in the list, the
// text line and the frames from a file by their own entries, any other number with the name of
// its range.
std::string TypListEntry(int t);
// The code of character p (from 1) of the cause table of type index i.
int TypTabWert(int i, int p);
// The position of cause c in the cause table of type index i; 0 when absent.
int TypTabPos(int i, int c);

// ---- causes of transmission
// The name of a cause: mode 3 the long name, any other mode the short name.
std::string UrsText(int c, int mode);
// The list entry of a cause: " <cause>=<long name>".
std::string UrsName(int c);
// Cause c (1 or more) is allowed for type index i.
bool UrsErlaubt(int i, int c);

// Text n split at its first pair of blanks: mode 3 the part after it (the long name), any other
// mode the part before it (the short name); a text without a pair is returned whole.
std::string TxtTeil(int n, int mode);
// A list entry: a blank, n in decimal, "=", s.
std::string NrGleichText(int n, std::string_view s);

// ---- values
// A digit, '-' or '+'.
bool IstZahlZeichen(char32_t ch);
// The value format of type index i: 1 decimal, 2 hexadecimal, 3 binary, 5 float (0 without a
// format text); min and max get its range, 0 and 0 when there is none.
int WertFormat(int i, std::int32_t& min, std::int32_t& max);
// Reads a value typed for type t in its format and range; false leaves value 0.
bool WertAusStr(int t, std::string_view text, std::uint32_t& value);
// Replaces a value that does not fit type t by its default (1, 10000 or the float 10000.0).
void WertKorr(int t, std::uint32_t& value);
// A value as text in the format of type index i.
std::string WertZuStr(std::uint32_t value, int i);

// ---- frames and time
// The FT1.2 checksum of a frame of the given total length (fixed frame from the control field,
// variable frame from the fourth octet on, up to the octet before the checksum).
std::uint8_t Ft12Summe(const std::uint8_t* frame, int length);
// Encodes a date and time as the 7 octets of time information b (no flag bits set).
void ZeitBKod(std::uint8_t b[7], TDateTime time);

}  // namespace z102::core
