// COM numbers and the device paths behind them.
#include "platform/ComPorts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <set>

#include "core/FileMessages.h"

namespace z102::platform {

namespace {

constexpr std::string_view kFileName = "comports";

std::string_view Trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool ValidNumber(int n) { return n >= 1 && n <= kMaxComNumber; }

// Only absolute paths: a relative one would depend on the folder the program happens to run in.
bool ValidDevice(std::string_view path) {
    return path.size() > 1 && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

std::mutex heldMutex;
std::set<std::uint64_t>& HeldDevices() {
    static std::set<std::uint64_t> held;
    return held;
}

bool Held(std::uint64_t rdev) {
    const std::lock_guard lock(heldMutex);
    return HeldDevices().count(rdev) != 0;
}

}  // namespace

const std::string& ComPortFile::Device(int comNumber) const {
    static const std::string none;
    return ValidNumber(comNumber) ? devices[static_cast<std::size_t>(comNumber)] : none;
}

ComPortFile ParseComPortFile(std::string_view text) {
    ComPortFile file;
    int lineNo = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNo;
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        bool ok = false;
        if (eq != std::string_view::npos) {
            const std::string_view number = Trim(line.substr(0, eq));
            const std::string_view device = Trim(line.substr(eq + 1));
            int n = 0;
            const auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
            ok = !number.empty() && ec == std::errc{} && p == number.data() + number.size() && ValidNumber(n) &&
                 ValidDevice(device);
            if (ok) {
                std::string& slot = file.devices[static_cast<std::size_t>(n)];
                if (slot.empty()) {
                    slot.assign(device);
                } else {
                    ok = false;  // a second line for the same number
                }
            }
        }
        if (!ok) file.ignoredLines.push_back(lineNo);
    }
    return file;
}

ComPortFile ReadComPortFile(const std::string& dataFolder) {
    std::string path = dataFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kFileName;
    core::FileBytes read = core::ReadFileBounded(path, kComPortFileMax);
    ComPortFile file = read.Ok() ? ParseComPortFile(read.bytes) : ComPortFile{};
    file.path = std::move(path);
    file.read = std::move(read);
    file.read.bytes.clear();
    return file;
}

std::string ComPortFileMessage(const ComPortFile& file) {
    if (file.read.Ok() || file.read.refusal == core::ReadRefusal::Missing) return {};
    return core::FileNotReadMessage(file.path, file.read);
}

std::string ComPortDevice(int comNumber, const ComPortFile& file) {
    if (!ValidNumber(comNumber)) return {};
    const std::string var = "Z102_COM" + std::to_string(comNumber);
    if (const char* env = std::getenv(var.c_str()); env != nullptr && ValidDevice(env)) return env;
    if (const std::string& fromFile = file.Device(comNumber); !fromFile.empty()) return fromFile;
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

std::string ComPortDevice(int comNumber, const std::string& dataFolder) {
    if (!ValidNumber(comNumber)) return {};
    return ComPortDevice(comNumber, ReadComPortFile(dataFolder));
}

bool DevicePresent(const std::string& device) { return CheckDevice(device).error == 0; }

DeviceCheck CheckDevice(const std::string& device) {
    if (device.empty()) return {ENODEV, false};
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return {errno, false};
    if (!S_ISCHR(st.st_mode)) return {ENOTTY, false};
    if (Held(st.st_rdev)) return {};
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {errno, false};
    DeviceCheck check;
    if (::isatty(fd) != 1) {
        check.error = ENOTTY;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        check.error = errno;
        check.inUse = check.error == EWOULDBLOCK;
    }
    ::close(fd);  // also releases the lock just taken
    return check;
}

std::vector<int> PresentComPorts(const std::string& dataFolder) { return PresentComPorts(ReadComPortFile(dataFolder)); }

std::vector<int> PresentComPorts(const ComPortFile& file) {
    std::vector<int> present;
    for (int n = 1; n <= kMaxComNumber; ++n) {
        if (DevicePresent(ComPortDevice(n, file))) present.push_back(n);
    }
    return present;
}

void NoteDeviceHeld(std::uint64_t rdev, bool held) {
    const std::lock_guard lock(heldMutex);
    if (held) {
        HeldDevices().insert(rdev);
    } else {
        HeldDevices().erase(rdev);
    }
}

}  // namespace z102::platform
