#pragma once
// The count of temporary files that atomic writes of a file left in its folder, for tests that
// check a save cleans up after itself.

#include <filesystem>
#include <string>
#include <system_error>

namespace z102::testing {

// The temporary files of atomic writes of target left in its folder ("<name>.tmp~" and a suffix).
inline int TempFilesLeft(const std::filesystem::path& target) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        if (e.path().filename().string().starts_with(target.filename().string() + ".tmp~")) ++n;
    }
    return n;
}

}  // namespace z102::testing
