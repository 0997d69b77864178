#pragma once
// The config file that remembers the data folder: an INI text whose section [General] holds the
// line "DataDirectory=<folder>".

#include <cstdint>
#include <string>
#include <string_view>

namespace z102::core {

// The largest config file read; it holds one short section.
inline constexpr std::uint64_t kConfigFileMax = 64U * 1024U;

// The folder of the first "DataDirectory=" line of the section [General] (as written, up to the
// line's end), empty when there is none.
std::string DataDirectoryFromText(std::string_view bytes);

}  // namespace z102::core
