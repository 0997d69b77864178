// The `comports` map: the input as the file's text. Every device taken is an absolute path
// without a NUL, every line is either taken, a comment or listed as ignored (in order), and every
// COM number resolves to a device. No device is looked at: that would open what the input names.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ComPorts.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace z102;

namespace {

[[noreturn]] void Fail(const char* what, int n) {
    std::fprintf(stderr, "comports: %s (%d)\n", what, n);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Init();
    // The variables would take precedence over the file.
    for (int n = 1; n <= platform::kMaxComNumber; ++n) ::unsetenv(("Z102_COM" + std::to_string(n)).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::ComPortFile f = platform::ParseComPortFile(text);

    int lines = 0;
    for (std::size_t p = 0; p < text.size(); ++lines) {
        const std::size_t end = text.find('\n', p);
        p = end == std::string_view::npos ? text.size() : end + 1;
    }
    int taken = 0;
    for (int n = 0; n < static_cast<int>(f.devices.size()); ++n) {
        const std::string& d = f.devices[static_cast<std::size_t>(n)];
        if (d.empty()) continue;
        ++taken;
        if (n < 1 || n > platform::kMaxComNumber) Fail("device for a COM number out of range", n);
        if (d.size() < 2 || d.front() != '/' || d.find('\0') != std::string::npos) Fail("device not an absolute path", n);
        if (platform::ComPortDevice(n, f) != d) Fail("the file's device not used", n);
    }
    // A number the file does not name has the default device.
    for (const int n : {1, 2, 128, platform::kMaxComNumber}) {
        if (f.Device(n).empty() && platform::ComPortDevice(n, f) != "/dev/ttyS" + std::to_string(n - 1)) Fail("no default device", n);
    }
    int last = 0;
    for (const int l : f.ignoredLines) {
        if (l <= last || l > lines) Fail("ignored line out of order or range", l);
        last = l;
    }
    if (taken + static_cast<int>(f.ignoredLines.size()) > lines) Fail("more entries than lines", lines);
    if (!platform::ComPortDevice(0, f).empty() || !platform::ComPortDevice(256, f).empty()) Fail("device outside 1..255", 0);
    return 0;
}
