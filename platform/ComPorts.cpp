// COM numbers and the device paths behind them.
#include "platform/ComPorts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <set>

#include "core/FileMessages.h"

namespace z102::platform {

namespace {

constexpr std::string_view kFileName = "comports";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Messages about lines of the file that cannot be used.
constexpr int kTxtComFileBadLines = 1661;  // file
constexpr int kTxtComFileLine = 1662;      // line number, why
constexpr int kTxtComNoEquals = 1663;
constexpr int kTxtComBadNumber = 1664;
constexpr int kTxtComNoDevice = 1665;      // COM number
constexpr int kTxtComNotAbsolute = 1666;   // COM number
constexpr int kTxtComRepeated = 1667;      // COM number, the line that named it first
constexpr int kTxtComFileMoreLines = 1668; // count
constexpr int kTxtComVarEmpty = 2081;       // COM number (twice)
constexpr int kTxtComVarNotAbsolute = 2082; // COM number, value, COM number
constexpr int kTxtComFileNotRead = 2083;    // what a file not read means for the COM numbers

std::string_view Trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool ValidNumber(int n) { return n >= 1 && n <= kMaxComNumber; }

// The variable of COM n; null when it is not set.
const char* ComVariable(int n) { return std::getenv(("Z102_COM" + std::to_string(n)).c_str()); }

// A variable names its device by an absolute path (the root folder alone is left to the check
// of the device, which says that it is no terminal).
bool VariableNamesDevice(std::string_view value) { return !value.empty() && value.front() == '/'; }

// The file is there but was not read: which devices it names is not known.
bool FileNotRead(const ComPortFile& file) { return !file.read.Ok() && file.read.refusal != core::ReadRefusal::Missing; }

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

// Why a line cannot be used, in the program's language.
std::string BadLineReason(const ComBadLine& bad) {
    switch (bad.fault) {
        case ComLineFault::NoEquals:
            return core::TextOrEnglish(kTxtComNoEquals, "there is no \"=\"", {});
        case ComLineFault::BadNumber:
            return core::TextOrEnglish(kTxtComBadNumber, "the number is not a COM number from 1 to 255", {});
        case ComLineFault::NoDevice:
            return core::TextOrEnglish(kTxtComNoDevice, "no device is named for COM %d", {bad.comNumber});
        case ComLineFault::NotAbsolute:
            return core::TextOrEnglish(kTxtComNotAbsolute, "the device of COM %d is not an absolute path", {bad.comNumber});
        case ComLineFault::Repeated:
            return core::TextOrEnglish(kTxtComRepeated, "COM %d is named in line %d already", {bad.comNumber, bad.firstLine});
    }
    return {};
}

}  // namespace

const std::string& ComPortFile::Device(int comNumber) const {
    static const std::string none;
    return ValidNumber(comNumber) ? devices[static_cast<std::size_t>(comNumber)] : none;
}

bool ComPortFile::Unusable(int comNumber) const { return ValidNumber(comNumber) && unusable[static_cast<std::size_t>(comNumber)]; }

ComPortFile ParseComPortFile(std::string_view text) {
    ComPortFile file;
    // The line that first named each COM number.
    std::vector<int> named(kMaxComNumber + 1, 0);
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    int lineNo = 0;
    while (!text.empty()) {
        // A line ends at CR LF, LF or CR.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = Trim(text.substr(0, end));
        if (end == std::string_view::npos) {
            text = {};
        } else {
            const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
            text.remove_prefix(next);
        }
        ++lineNo;
        if (line.empty() || line.front() == '#') continue;
        ComBadLine bad;
        bad.line = lineNo;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            bad.fault = ComLineFault::NoEquals;
            file.badLines.push_back(bad);
            continue;
        }
        const std::string_view number = Trim(line.substr(0, eq));
        const std::string_view device = Trim(line.substr(eq + 1));
        int n = 0;
        const auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
        if (number.empty() || ec != std::errc{} || p != number.data() + number.size() || !ValidNumber(n)) {
            bad.fault = ComLineFault::BadNumber;
            file.badLines.push_back(bad);
            continue;
        }
        const auto at = static_cast<std::size_t>(n);
        bad.comNumber = n;
        if (named[at] != 0) {
            bad.fault = ComLineFault::Repeated;
            bad.firstLine = named[at];
        } else {
            named[at] = lineNo;
            if (ValidDevice(device)) {
                file.devices[at].assign(device);
                continue;
            }
            bad.fault = device.empty() ? ComLineFault::NoDevice : ComLineFault::NotAbsolute;
        }
        file.unusable[at] = true;
        file.badLines.push_back(bad);
    }
    for (std::size_t n = 0; n < file.devices.size(); ++n) {
        if (file.unusable[n]) file.devices[n].clear();
    }
    return file;
}

ComPortFile ReadComPortFile(const std::string& dataFolder) {
    std::string path = dataFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kFileName;
    core::FileBytes read = core::ReadFileBounded(path, kComPortFileMax);
    // A link whose file is gone is there all the same: what it was to name is not known.
    struct stat st {};
    if (read.refusal == core::ReadRefusal::Missing && ::lstat(path.c_str(), &st) == 0) read.refusal = core::ReadRefusal::Failed;
    ComPortFile file = read.Ok() ? ParseComPortFile(read.bytes) : ComPortFile{};
    file.path = std::move(path);
    file.read = std::move(read);
    file.read.bytes.clear();
    return file;
}

std::string ComPortFileMessage(const ComPortFile& file) {
    if (file.read.refusal == core::ReadRefusal::Missing) return {};
    if (FileNotRead(file)) {
        return core::FileNotReadMessage(file.path, file.read) + '\n' +
               core::TextOrEnglish(kTxtComFileNotRead,
                                   "Until it can be read, only the COM numbers that a variable Z102_COM<n> names have a device.", {});
    }
    if (file.badLines.empty()) return {};
    std::string message = core::TextOrEnglish(
        kTxtComFileBadLines, "The COM port file %s has lines that cannot be used; the COM numbers they name have no device:",
        {core::EscapeControls(file.path)});
    const std::size_t shown = std::min(file.badLines.size(), static_cast<std::size_t>(kComBadLinesShown));
    for (std::size_t i = 0; i < shown; ++i) {
        const ComBadLine& bad = file.badLines[i];
        message += '\n';
        message += core::TextOrEnglish(kTxtComFileLine, "line %d: %s", {bad.line, BadLineReason(bad)});
    }
    if (shown < file.badLines.size()) {
        message += '\n';
        message += core::TextOrEnglish(kTxtComFileMoreLines, "and %d more lines", {file.badLines.size() - shown});
    }
    return message;
}

std::string ComVariablesMessage() {
    std::string message;
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const char* value = ComVariable(n);
        if (value == nullptr || VariableNamesDevice(value)) continue;
        if (!message.empty()) message += '\n';
        message += *value == '\0'
                       ? core::TextOrEnglish(kTxtComVarEmpty, "The environment variable Z102_COM%d names no device: COM %d has no device.",
                                             {n, n})
                       : core::TextOrEnglish(kTxtComVarNotAbsolute,
                                             "The environment variable Z102_COM%d=%s is not an absolute path: COM %d has no device.",
                                             {n, core::EscapeControls(value), n});
    }
    return message;
}

std::string ComPortsMessage(const ComPortFile& file) {
    std::string message = ComVariablesMessage();
    if (const std::string fromFile = ComPortFileMessage(file); !fromFile.empty()) {
        if (!message.empty()) message += '\n';
        message += fromFile;
    }
    return message;
}

std::string ComPortDevice(int comNumber, const ComPortFile& file) {
    if (!ValidNumber(comNumber)) return {};
    // A variable that is set decides, also when it names nothing usable: the user meant COM n to
    // be something other than what the file or the default would give.
    if (const char* value = ComVariable(comNumber); value != nullptr) return VariableNamesDevice(value) ? value : std::string();
    // A file that is there but not read, or a line it has for the number that cannot be used:
    // which device is meant is not known, so none is taken (the default device may be another
    // one altogether).
    if (FileNotRead(file) || file.Unusable(comNumber)) return {};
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

bool SameDevice(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
        if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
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
