// The `comports` file as other editors write it: a UTF-8 byte-order mark and CR, LF or CR LF line
// ends are understood; a line that still cannot be used is named in one message with the file,
// its line number and why, and the COM number it names has no device rather than the default one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/ComPorts.h"

namespace z102::platform {
namespace {
namespace fs = std::filesystem;

// Each test gets a fresh folder under the temp directory, named by the process id, which holds
// only the `comports` file; the folder is emptied first so leftovers from an earlier run cannot be
// read.
class ComPortFileLines : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("z102-comlines-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        folder_ = dir_.string() + "/";
        file_ = folder_ + "comports";
        // Every Z102_COM<n> variable is unset, since a set variable names the device over the file
        // and would hide what the file says.
        for (int n = 1; n <= kMaxComNumber; ++n) ::unsetenv(("Z102_COM" + std::to_string(n)).c_str());
    }
    // Only Z102_COM3 is set by these tests, so it is the only one unset here.
    void TearDown() override {
        ::unsetenv("Z102_COM3");
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::string folder_;
    std::string file_;
};

// The UTF-8 byte-order mark, which the reader must skip before the first line.
constexpr const char* kBom = "\xEF\xBB\xBF";

TEST_F(ComPortFileLines, LineEndsAndAByteOrderMarkAreUnderstoodAndUnusableLinesAreNamed) {
    // The expected message is this head, a line break, then the case's lines.
    const std::string head = "The COM port file " + file_ + " has lines that cannot be used; the COM numbers they name have no device:";
    struct Case {
        const char* name;
        std::string text;
        // A number the file does not name keeps its default, COM n on /dev/ttyS(n-1), e.g. COM 3
        // gives /dev/ttyS2 and COM 12 gives /dev/ttyS11; a number named by an unusable line gets
        // "".
        std::map<int, std::string> devices;  // COM number -> device ("" = none)
        std::string lines;                   // the message's lines after its head; empty: no message
    };
    const Case cases[] = {
        {"byte-order mark and CR", std::string(kBom) + "1=/dev/pts/7\r2=/dev/pts/8\r", {{1, "/dev/pts/7"}, {2, "/dev/pts/8"}, {3, "/dev/ttyS2"}}, ""},
        {"byte-order mark and CR LF", std::string(kBom) + "# adapters\r\n1=/dev/ttyUSB0\r\n\r\n2=/dev/ttyUSB1", {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}}, ""},
        {"CR with blank and comment lines", "#a\r\r  # b\r7 = /dev/x \r", {{7, "/dev/x"}, {1, "/dev/ttyS0"}}, ""},
        {"LF without a final line end", "1=/dev/a\n2=/dev/b", {{1, "/dev/a"}, {2, "/dev/b"}}, ""},
        {"mixed line ends", "1=/dev/a\r\n2=/dev/b\r3=/dev/c\n4=/dev/d", {{1, "/dev/a"}, {2, "/dev/b"}, {3, "/dev/c"}, {4, "/dev/d"}}, ""},
        {"a byte-order mark alone", kBom, {{1, "/dev/ttyS0"}}, ""},
        {"unusable lines with CR ends",
         std::string(kBom) + "1=/dev/a\rfoo\r0=/dev/x\r3=ttyS2\r1=/dev/b\r4=\r256=/dev/y\r12a=/dev/z\r5=/dev/e\r",
         {{1, ""}, {2, "/dev/ttyS1"}, {3, ""}, {4, ""}, {5, "/dev/e"}, {12, "/dev/ttyS11"}},
         "line 2: there is no \"=\"\n"
         "line 3: the number is not a COM number from 1 to 255\n"
         "line 4: the device of COM 3 is not an absolute path\n"
         "line 5: COM 1 is named in line 1 already\n"
         "line 6: no device is named for COM 4\n"
         "line 7: the number is not a COM number from 1 to 255\n"
         "line 8: the number is not a COM number from 1 to 255"},
        {"a bad line before a good one for the same number", "2=dev/b\n2=/dev/b\n", {{2, ""}},
         "line 1: the device of COM 2 is not an absolute path\n"
         "line 2: COM 2 is named in line 1 already"},
        {"many bad lines", "x\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\n1=/dev/a\n", {{1, "/dev/a"}},
         "line 1: there is no \"=\"\nline 2: there is no \"=\"\nline 3: there is no \"=\"\nline 4: there is no \"=\"\n"
         "line 5: there is no \"=\"\nline 6: there is no \"=\"\nline 7: there is no \"=\"\nline 8: there is no \"=\"\n"
         "line 9: there is no \"=\"\nline 10: there is no \"=\"\nand 2 more lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written in binary and truncated so each case's CR bytes reach the reader unchanged and
        // nothing of the previous case remains.
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << c.text;
        const ComPortFile f = ReadComPortFile(folder_);
        // This asks the parsed file, so only the file decides here.
        for (const auto& [com, device] : c.devices) EXPECT_EQ(ComPortDevice(com, f), device) << "COM " << com;
        EXPECT_EQ(ComPortFileMessage(f), c.lines.empty() ? std::string() : head + "\n" + c.lines);
    }
}

// A variable still gives COM 3 a device even though its line in the file was unusable.
TEST_F(ComPortFileLines, TheEnvironmentStillNamesTheDeviceOfANumberWithAnUnusableLine) {
    std::ofstream(file_, std::ios::binary) << "3=ttyS2\n";
    EXPECT_EQ(ComPortDevice(3, folder_), "");
    ::setenv("Z102_COM3", "/dev/pts/5", 1);
    EXPECT_EQ(ComPortDevice(3, folder_), "/dev/pts/5");
    // An empty device name counts as not present.
    EXPECT_FALSE(DevicePresent(""));
}

}  // namespace
}  // namespace z102::platform
