#pragma once
// The modem file: the raw 192-byte modem record of a channel, as the modem dial window saves and
// loads it, with the checks a record must pass before it is taken.

#include <string>
#include <string_view>

#include "core/Encoding.h"
#include "core/Records.h"

namespace z102::core {

inline constexpr std::int32_t kModemId = static_cast<std::int32_t>(sizeof(T_Modem));  // 192
// The ranges of the connection time (dauer) and the link time-out (link), in seconds.
inline constexpr std::int32_t kModemDauerMin = 10;
inline constexpr std::int32_t kModemDauerMax = 1000000;
inline constexpr std::int32_t kModemLinkMin = 2;
inline constexpr std::int32_t kModemLinkMax = 600;

// A modem record as a modem file holds it is sound: id 192, flags 0 or 1, connection time
// 10..1000000 s, link time-out 2..600 s, every command line at most 27 allowed characters.
bool ModemRecordValid(const T_Modem& m);
// The modem file image of a record; a record from an image: false (m unchanged) when the image is
// not exactly 192 bytes of a sound record.
std::string ModemFileImage(const T_Modem& m);
bool ModemFromImage(std::string_view bytes, T_Modem& m);  // m unchanged when false

// Reads a modem file into m: false (m unchanged) when it is no regular file of 192 bytes, cannot
// be read or holds no sound record. read (when given) gets what reading met: its refusal tells a
// file that could not be read (Missing, Failed, NotRegular) from one that is damaged.
bool ReadModemFile(const std::string& file, T_Modem& m, FileBytes* read = nullptr);

}  // namespace z102::core
