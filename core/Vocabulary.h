#pragma once
// IEC 60870-5-102 vocabulary: type identifications and their properties, causes of
// transmission, value formats, the FT1.2 checksum and time information b.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Records.h"

namespace z102::core {

// Property bits of TypInfoTab.
inline constexpr std::uint16_t kTypSupported = 0x8000;
inline constexpr std::uint16_t kTypSeveralObjects = 0x4000;
inline constexpr std::uint16_t kTypRequestParams = 0x0400;
extern const std::array<std::uint16_t, 132> TypInfoTab;

bool IstZaehlTyp(int t);
bool TypBekannt(int t);
bool TypMitZeit(int t);
bool TypZeitB(int t);
std::uint8_t TypAusIndex(int i);
int TypIndex(int t);
std::string TypText(int t, int mode);
std::string TypNameIdx(int i);
int TypTabWert(int i, int p);
int TypTabPos(int i, int c);

std::string UrsText(int c, int mode);
std::string UrsName(int c);
bool UrsErlaubt(int i, int c);

std::string TxtTeil(int n, int mode);
std::string NrGleichText(int n, std::string_view s);

bool IstZahlZeichen(char32_t ch);
int WertFormat(int i, std::int32_t& min, std::int32_t& max);
bool WertAusStr(int t, std::string_view text, std::uint32_t& value);
void WertKorr(int t, std::uint32_t& value);
std::string WertZuStr(std::uint32_t value, int i);

std::uint8_t Ft12Summe(const std::uint8_t* frame, int length);
void ZeitBKod(std::uint8_t b[7], TDateTime time);

}  // namespace z102::core
