// The `comports` map: the input as the file's text. Every device taken is an absolute path
// without a NUL, every line is either taken, a comment or listed as unusable (in order), every COM
// number resolves to a device unless a line naming it is unusable, and the message about the
// lines names no more than it may. No device is looked at: that would open what the input names.

#include <algorithm>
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

    // Lines end at CR LF, LF or CR; a leading byte-order mark is no line of its own.
    int lines = 0;
    for (std::size_t p = text.starts_with("\xEF\xBB\xBF") ? 3 : 0; p < text.size(); ++lines) {
        const std::size_t end = text.find_first_of("\r\n", p);
        p = end == std::string_view::npos ? text.size() : end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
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
    // A number the file does not name has the default device; one named by an unusable line none.
    for (const int n : {1, 2, 128, platform::kMaxComNumber}) {
        const std::string d = platform::ComPortDevice(n, f);
        if (f.Unusable(n)) {
            if (!d.empty() || !f.Device(n).empty()) Fail("a device for a number with an unusable line", n);
        } else if (f.Device(n).empty() && d != "/dev/ttyS" + std::to_string(n - 1)) {
            Fail("no default device", n);
        }
    }
    int last = 0;
    for (const platform::ComBadLine& b : f.badLines) {
        if (b.line <= last || b.line > lines) Fail("unusable line out of order or range", b.line);
        if (b.comNumber != 0 && !f.Unusable(b.comNumber)) Fail("an unusable line's number keeps its device", b.line);
        last = b.line;
    }
    if (taken + static_cast<int>(f.badLines.size()) > lines) Fail("more entries than lines", lines);
    // The message lists at most kComBadLinesShown lines and one line that tells how many more.
    const std::string message = platform::ComPortFileMessage(f);
    if (f.badLines.empty() != message.empty()) Fail("a message without unusable lines, or none with them", lines);
    const auto breaks = std::count(message.begin(), message.end(), '\n');
    if (breaks > platform::kComBadLinesShown + 1) Fail("a message of too many lines", static_cast<int>(breaks));
    if (!platform::ComPortDevice(0, f).empty() || !platform::ComPortDevice(256, f).empty()) Fail("device outside 1..255", 0);
    return 0;
}
