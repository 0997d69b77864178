#pragma once
// Send telegrams and send lists: defaults, resets of their run-time state, counting, link
// address choice and the frame file of pseudo type 133.

#include <string_view>

#include "core/Records.h"

namespace z102::core {

inline constexpr std::uint8_t SeTeDefTyp[12] = {1, 2, 5, 8, 11, 70, 100, 103, 104, 108, 112, 116};

void TelDefault(T_SeTeKopf& k);
void ListeDefault(T_SeLi& l, int k);
void TelListenDefault();
void TelStart(T_SeTeKopf& k);
void ListeStart(T_SeLi& l);
void AlleStart();
void ListeZaehlen(T_SeLi& l);
void AlleListenZaehlen();
void TelLaWahl(T_SeTeKopf& k);
// The largest frame file read (thousands of frames of 250 octets).
inline constexpr std::uint64_t kFrameFileMax = 4U << 20;
// k = 1..12. The frame file is read only when it is a regular file of at most kFrameFileMax bytes;
// a file that is there and not read is reported (error message with the file and the reason).
void TelDateiLaden(int k);
// TelDateiLaden with the bytes of the frame file (empty: a file that gave no lines).
void TelDateiAusText(int k, std::string_view bytes);
// Frees the frame lists of all telegrams.
void TelListenFrei();
// Parses one line of a frame file into octets (at most 250).
std::vector<std::uint8_t> FrameLineOctets(std::string_view line);

}  // namespace z102::core
