// The `comports` file is read only when it is a regular file of bounded size: a FIFO, a link to a
// device that never ends, a folder or an oversized file in its place is not read (the start does
// not hang on it) and is named with the reason. Until it is mended no COM number has its default
// device, since the file may name another one for it; COM numbers set by a variable keep theirs.
// A variable Z102_COM<n> that is set but names no absolute path leaves COM n without a device.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/Encoding.h"
#include "platform/ComPorts.h"
#include "tests/fakes/OddFiles.h"

namespace z102::platform {
namespace {
namespace fs = std::filesystem;

class ComPortFileRead : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("z102-comread-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        folder_ = dir_.string() + "/";
        file_ = folder_ + "comports";
        for (const int n : {1, 2}) ::unsetenv(("Z102_COM" + std::to_string(n)).c_str());
    }
    void TearDown() override {
        for (const int n : {1, 2}) ::unsetenv(("Z102_COM" + std::to_string(n)).c_str());
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::string folder_;
    std::string file_;
};

// What the message about a `comports` file not read adds.
const std::string kUntilMended = "Until it can be read, only the COM numbers that a variable Z102_COM<n> names have a device.";

TEST_F(ComPortFileRead, ABadFileIsNotReadAndIsNamedWithTheReason) {
    for (const fakes::OddFile kind : fakes::kOddFiles) {
        SCOPED_TRACE(fakes::OddFileName(kind));
        fs::remove_all(file_);
        if (kind == fakes::OddFile::TooLarge) {
            // A good line first, which a reader that took the part within the limit would take.
            std::string text = "1=/dev/ttyUSB0\n";
            text.resize(kComPortFileMax + 1, '#');
            std::ofstream(file_, std::ios::binary) << text;
        } else {
            ASSERT_EQ(fakes::MakeOddFile(kind, file_), "");
        }
        const std::string reason = kind == fakes::OddFile::TooLarge ? "it is larger than 65536 bytes" : "it is not a regular file";
        const ComPortFile f = ReadComPortFile(folder_);
        EXPECT_EQ(f.Device(1), "");
        EXPECT_EQ(f.path, file_);
        // Without the program's texts the message is the program's English one.
        EXPECT_EQ(ComPortFileMessage(f), "Cannot read " + file_ + ": " + reason + ".\n" + kUntilMended);
        EXPECT_EQ(ComPortDevice(1, folder_), "");
    }
}

TEST_F(ComPortFileRead, AMissingFileIsNoMessageAndAGoodOneIsTaken) {
    EXPECT_EQ(ComPortFileMessage(ReadComPortFile(folder_)), "");
    std::ofstream(file_, std::ios::binary) << "1=/dev/ttyUSB0\n";
    const ComPortFile f = ReadComPortFile(folder_);
    EXPECT_EQ(f.Device(1), "/dev/ttyUSB0");
    EXPECT_EQ(ComPortFileMessage(f), "");
    EXPECT_TRUE(f.read.bytes.empty()) << "the bytes read are not kept";
}

// No COM number takes its default device where a variable or the `comports` file is there but
// does not say which device it means: a relative or empty variable, a file that cannot be read.
TEST_F(ComPortFileRead, NoComNumberFallsBackToItsDefaultDeviceWhereTheUserNamedSomethingElse) {
    enum class File { None, Good, TooLarge, Unreadable, Dangling, Folder, Fifo, DevZero };
    struct Case {
        const char* name;
        std::optional<std::string> var1;  // Z102_COM1; unset when empty
        File file;
        std::string com1, com2;           // the devices of COM 1 and COM 2
        std::string message;              // %f stands for the file
    };
    const std::string varEmpty = "The environment variable Z102_COM1 names no device: COM 1 has no device.";
    const std::string varRelative = "The environment variable Z102_COM1=ttyfoo is not an absolute path: COM 1 has no device.";
    const std::string tooLarge = "Cannot read %f: it is larger than 65536 bytes.\n" + kUntilMended;
    const std::string notRegular = "Cannot read %f: it is not a regular file.\n" + kUntilMended;
    const Case cases[] = {
        {"nothing named", std::nullopt, File::None, "/dev/ttyS0", "/dev/ttyS1", ""},
        {"a relative variable", "ttyfoo", File::None, "", "/dev/ttyS1", varRelative},
        {"an empty variable", "", File::None, "", "/dev/ttyS1", varEmpty},
        {"an absolute variable over the file", "/dev/pts/91", File::Good, "/dev/pts/91", "/dev/ttyS1", ""},
        {"a relative variable over the file", "ttyfoo", File::Good, "", "/dev/ttyS1", varRelative},
        {"the file naming COM 1", std::nullopt, File::Good, "/dev/pts/77", "/dev/ttyS1", ""},
        {"a file too large", std::nullopt, File::TooLarge, "", "", tooLarge},
        {"a file too large and an absolute variable", "/dev/pts/91", File::TooLarge, "/dev/pts/91", "", tooLarge},
        {"a file too large and a relative variable", "ttyfoo", File::TooLarge, "", "", varRelative + "\n" + tooLarge},
        {"a file that cannot be read", std::nullopt, File::Unreadable, "", "",
         "Cannot read %f: " + std::string(std::strerror(ELOOP)) + ".\n" + kUntilMended},
        {"a link to a file that is gone", std::nullopt, File::Dangling, "", "",
         "Cannot read %f: " + std::string(std::strerror(ENOENT)) + ".\n" + kUntilMended},
        {"a folder", std::nullopt, File::Folder, "", "", notRegular},
        {"a FIFO", std::nullopt, File::Fifo, "", "", notRegular},
        {"a link to /dev/zero", std::nullopt, File::DevZero, "", "", notRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file_);
        ::unsetenv("Z102_COM1");
        if (c.var1) ::setenv("Z102_COM1", c.var1->c_str(), 1);
        switch (c.file) {
            case File::None: break;
            case File::Good: std::ofstream(file_, std::ios::binary) << "1=/dev/pts/77\n"; break;
            case File::TooLarge: {
                // Its first line names COM 1: a reader that took the part within the limit would use it.
                std::string text = "1=/dev/pts/77\n";
                text.resize(kComPortFileMax + 1, '#');
                std::ofstream(file_, std::ios::binary) << text;
                break;
            }
            case File::Unreadable: fs::create_symlink(file_, file_); break;  // a link to itself
            case File::Dangling: fs::create_symlink(folder_ + "gone", file_); break;
            case File::Folder: ASSERT_EQ(fakes::MakeOddFile(fakes::OddFile::Folder, file_), ""); break;
            case File::Fifo: ASSERT_EQ(fakes::MakeOddFile(fakes::OddFile::Fifo, file_), ""); break;
            case File::DevZero: ASSERT_EQ(fakes::MakeOddFile(fakes::OddFile::DevZero, file_), ""); break;
        }
        const ComPortFile f = ReadComPortFile(folder_);
        EXPECT_EQ(ComPortDevice(1, f), c.com1);
        EXPECT_EQ(ComPortDevice(2, f), c.com2);
        EXPECT_EQ(ComPortDevice(1, folder_), c.com1);
        std::string message = c.message;
        if (const auto at = message.find("%f"); at != std::string::npos) message.replace(at, 2, file_);
        EXPECT_EQ(ComPortsMessage(f), message);
        // A COM number without a device is not present, whatever /dev/ttyS0 is.
        if (c.com1.empty()) {
            const std::vector<int> present = PresentComPorts(f);
            EXPECT_EQ(std::count(present.begin(), present.end(), 1), 0);
        }
    }
}

}  // namespace
}  // namespace z102::platform
