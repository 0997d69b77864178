// The config file's DataDirectory line.
#include "core/ConfigFile.h"

#include <vector>

#include "core/Encoding.h"

namespace z102::core {
namespace {

constexpr std::string_view kSection = "[General]";
constexpr std::string_view kValue = "DataDirectory=";

}  // namespace

std::string DataDirectoryFromText(std::string_view bytes) {
    bool inSection = false;
    for (const auto& line : DecodeTextLines(bytes)) {
        if (!line.empty() && line[0] == '[') {
            // Every line starting with '[' closes the current section; only an exact "[General]"
            // line, with nothing after it, opens the one searched.
            inSection = line == kSection;
            continue;
        }
        // The first match wins, and the value keeps every character after '=', blanks included.
        if (inSection && line.starts_with(kValue)) return line.substr(kValue.size());
    }
    return {};
}

}  // namespace z102::core
