// The config file that remembers the data folder: the input as its bytes. The folder found is the
// rest of a "DataDirectory=" line of the section [General]: one line, without a line end.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ConfigFile.h"
#include "core/Encoding.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    fuzz::WriteSeed("conf", std::string_view("[General]\nDataDirectory=/home/u/data/\n"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string folder = core::DataDirectoryFromText(bytes);
    if (folder.find_first_of("\r\n") != std::string::npos || !core::IsValidUtf8(folder)) {
        std::fprintf(stderr, "data folder of more than one line, or not UTF-8\n");
        std::abort();
    }
    // Found in the decoded lines exactly as written after the key.
    if (!folder.empty()) {
        bool found = false;
        for (const std::string& line : core::DecodeTextLines(bytes)) found = found || line == "DataDirectory=" + folder;
        if (!found) {
            std::fprintf(stderr, "data folder from no line of the file\n");
            std::abort();
        }
    }
    return 0;
}
