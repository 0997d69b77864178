#pragma once
// Structured common and object addresses: up to five parts of given bit widths.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Records.h"

namespace z102::core {

// Parts 1..5 at index 0..4.
using AdrTeile = std::array<std::uint32_t, 5>;

std::uint32_t BitMaske(int n);
std::string AdrBereichStr(const T_AdrStruktur& s);
std::string AdrFormatStr(const T_AdrStruktur& s);
void AdrBreiten(const T_AdrStruktur& s, T_AdrStruktur& widths);
int AdrStrLaenge(const T_AdrStruktur& s);
std::uint32_t AdrTeil(const T_AdrStruktur& s, std::uint32_t value, int i);
void AdrZerlegen(const T_AdrStruktur& s, AdrTeile& parts, std::uint32_t value);
std::string AdrFormatieren(const AdrTeile& parts, const T_AdrStruktur& widths, std::string_view format);
std::string CaZuStr(std::uint32_t ca);
std::string OaZuStr(std::uint32_t ioa);
std::string LinksBuendig(std::string_view s, int width);
std::string AdrStrukturStr(const T_AdrStruktur& s);
void AdrBereichTexte();

bool AdrAusStr(const T_AdrStruktur& s, std::string_view text, std::uint32_t& value);
bool AdrAusStrVoll(const T_AdrStruktur& s, std::string_view text, std::uint32_t& value);
bool CaAusStr(std::string_view text, std::uint32_t& value);
bool OaAusStr(std::string_view text, std::uint32_t& value);
bool CaEingabe(std::string_view text, std::uint32_t& value);
bool OaEingabe(std::string_view text, std::uint32_t& value);
bool AdrStrukturAusStr(std::string_view text, int maxBits, T_AdrStruktur& s);

}  // namespace z102::core
