#pragma once
// COM numbers and the devices behind them. Records keep COM numbers; this is the only place that
// turns one into a device path.
//
// COM n (1..255) is, in this order: the environment variable Z102_COM<n> when it is set; the line
// "n=/path" of the file `comports` in the data folder; /dev/ttyS<n-1> when neither names COM n.
// Where the user named something that gives no device, COM n has none (it is not present), rather
// than a default device that may be another line altogether: a variable that is not an absolute
// path, a line of the file that cannot be used, a file that is there but cannot be read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Encoding.h"

namespace z102::platform {

inline constexpr int kMaxComNumber = 255;

// Why a line of the `comports` file cannot be used.
enum class ComLineFault : std::uint8_t {
    NoEquals,     // no '='
    BadNumber,    // the text before '=' is not a number from 1 to 255
    NoDevice,     // nothing after '='
    NotAbsolute,  // the device is not an absolute path
    Repeated,     // a line before it names the same COM number
};
// A line of the `comports` file that cannot be used.
struct ComBadLine {
    int line = 0;                            // 1-based
    ComLineFault fault = ComLineFault::NoEquals;
    int comNumber = 0;                       // the COM number it names; 0 when it names none
    int firstLine = 0;                       // Repeated: the line that named the number first
    bool operator==(const ComBadLine&) const = default;
};

// The `comports` file: one "n=/absolute/device/path" per line, n in 1..255, as UTF-8 (a byte-order
// mark is skipped) with CR LF, LF or CR line ends. Blank lines and lines starting with '#' are
// comments; any other line that is not such an entry is listed with why. A COM number named by a
// line that cannot be used (also a second line for it) has no device, so that no device is opened
// in its name that the file may not mean.
struct ComPortFile {
    std::vector<std::string> devices;  // index n; empty where the file names no device
    std::vector<bool> unusable;        // index n; a line naming n cannot be used
    std::vector<ComBadLine> badLines;  // in the order of the file
    std::string path;                  // the file read (ReadComPortFile)
    core::FileBytes read;              // what reading it met; its bytes are not kept
    ComPortFile() : devices(kMaxComNumber + 1), unusable(kMaxComNumber + 1) {}
    const std::string& Device(int comNumber) const;
    // A line naming comNumber cannot be used: the number has no device.
    bool Unusable(int comNumber) const;
};

// The largest `comports` file read: 255 entries and comments.
inline constexpr std::uint64_t kComPortFileMax = 64U * 1024U;

ComPortFile ParseComPortFile(std::string_view text);
// The file `comports` in dataFolder; an empty set when the file is missing or not read. It is read
// only when it is a regular file of at most kComPortFileMax bytes: a FIFO or a device in its place
// is not opened (read tells why).
ComPortFile ReadComPortFile(const std::string& dataFolder);
// The message about a `comports` file that is there and was not read (the file, why, and that
// only variables give devices until then), or that has lines that cannot be used (the file, each
// line's number and why; at most kComBadLinesShown lines, then how many more); empty when there
// is none.
std::string ComPortFileMessage(const ComPortFile& file);
inline constexpr int kComBadLinesShown = 10;
// The message about the variables Z102_COM<n> that are set but name no device (empty, or not an
// absolute path): each one with why; empty when there is none.
std::string ComVariablesMessage();
// What the start says about the COM port map: the variables' message, then the file's; empty when
// both are.
std::string ComPortsMessage(const ComPortFile& file);

// The device of COM n; empty when n is outside 1..255, or its variable is set but not an absolute
// path, or no variable is set and the file is there but not read or a line naming n cannot be
// used.
std::string ComPortDevice(int comNumber, const ComPortFile& file);
std::string ComPortDevice(int comNumber, const std::string& dataFolder);

// A device is present when it is a character device, a tty, and can be opened now without
// waiting, and no other program holds its lock; a device this process holds open through a
// serial port counts as present.
bool DevicePresent(const std::string& device);
// Why a device is not present: error 0 when it is; else the system's error number (ENOENT when
// there is no such file, EACCES, ENOTTY for a file or device that is no terminal, EWOULDBLOCK with
// inUse when another program holds its lock).
struct DeviceCheck {
    int error = 0;       // errno; 0 when present
    bool inUse = false;  // another program holds the device's lock
};
DeviceCheck CheckDevice(const std::string& device);
// The present COM numbers among 1..255, ascending.
std::vector<int> PresentComPorts(const std::string& dataFolder);
std::vector<int> PresentComPorts(const ComPortFile& file);

// Whether two device paths name one device: the same character device (also through links or
// two nodes of it), the same file, or, where either cannot be looked at, the same path.
bool SameDevice(const std::string& a, const std::string& b);

// Serial ports register the devices they hold open (by st_rdev), so that DevicePresent lists them.
void NoteDeviceHeld(std::uint64_t rdev, bool held);

}  // namespace z102::platform
