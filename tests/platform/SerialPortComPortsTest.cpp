// COM numbers to devices: the environment, the `comports` file of the data folder, the default.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ComPorts.h"

namespace z102::platform {
namespace {

// Comment and blank lines are skipped without a bad-line entry. CR LF endings, spaces around the
// number and device, and a last line without an end are all accepted. COM 255 is still valid.
TEST(ComPortFile, TakesValidEntriesAndListsTheLinesItIgnores) {
    const std::string text =
        "# serial adapters\r\n"   // 1 comment
        "1=/dev/ttyUSB0\r\n"      // 2
        "  7 = /dev/serial/by-id/usb-x \n"  // 3 spaces around
        "\n"                      // 4 blank
        "0=/dev/ttyS9\n"          // 5 number too small
        "256=/dev/ttyS9\n"        // 6 number too large
        "x=/dev/ttyS9\n"          // 7 not a number
        "3=ttyS2\n"               // 8 relative path
        "4\n"                     // 9 no '='
        "1=/dev/ttyACM0\n"        // 10 second line for COM1
        "255=/dev/pts/3\n"        // 11
        "-2=/dev/x\n"             // 12
        "5=\n"                    // 13 no device
        "12a=/dev/x\n"            // 14
        "9=/dev/last";            // 15 no final line end
    const ComPortFile f = ParseComPortFile(text);
    // COM 1 has two lines: which device is meant is not known, so it has none.
    EXPECT_EQ(f.Device(1), "");
    EXPECT_EQ(f.Device(7), "/dev/serial/by-id/usb-x");
    EXPECT_EQ(f.Device(255), "/dev/pts/3");
    EXPECT_EQ(f.Device(9), "/dev/last");
    for (const int n : {0, 2, 3, 4, 5, 256, -1}) EXPECT_EQ(f.Device(n), "") << n;
    using F = ComLineFault;
    // Each entry holds the line number, the fault, and the COM number where one was read. Repeated
    // also records 2, the line where COM 1 first appeared.
    const std::vector<ComBadLine> bad = {{5, F::BadNumber, 0, 0},  {6, F::BadNumber, 0, 0},   {7, F::BadNumber, 0, 0},
                                         {8, F::NotAbsolute, 3, 0}, {9, F::NoEquals, 0, 0},   {10, F::Repeated, 1, 2},
                                         {12, F::BadNumber, 0, 0}, {13, F::NoDevice, 5, 0},   {14, F::BadNumber, 0, 0}};
    EXPECT_EQ(f.badLines, bad);
    // Unusable is true for numbers that a line names but that got no device: the repeated 1, the
    // relative 3 and the empty 5. It is false for an unnamed 2 or 4, for the valid 7, and for 0 or
    // 256.
    for (const int n : {1, 3, 5}) EXPECT_TRUE(f.Unusable(n)) << n;
    for (const int n : {0, 2, 4, 7, 256}) EXPECT_FALSE(f.Unusable(n)) << n;
}

// Each run gets a folder named after the process id. TearDown removes every Z102_COM variable
// these tests set, so none of them leaks into a later test.
class ComMap : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("z102-com-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        folder_ = dir_.string() + "/";
    }
    void TearDown() override {
        for (const int n : {1, 2, 3, 255}) ::unsetenv(("Z102_COM" + std::to_string(n)).c_str());
        std::filesystem::remove_all(dir_);
    }
    // Binary mode writes the text's line ends exactly as given.
    void WriteFile(const std::string& text) { std::ofstream(dir_ / "comports", std::ios::binary) << text; }

    std::filesystem::path dir_;
    std::string folder_;
};

// The environment beats the file, for COM 2 and later for COM 1. The file beats the default, which
// maps COM n to /dev/ttyS(n-1), so 255 gives ttyS254. A relative environment path gives no device,
// with no fallback. The folder works with or without a trailing slash.
TEST_F(ComMap, EnvironmentThenFileThenDefault) {
    EXPECT_EQ(ComPortDevice(1, folder_), "/dev/ttyS0") << "no file yet";
    EXPECT_EQ(ComPortDevice(255, folder_), "/dev/ttyS254");
    WriteFile("1=/dev/ttyUSB0\n2=/dev/ttyUSB1\n");
    ::setenv("Z102_COM2", "/dev/pts/9", 1);
    ::setenv("Z102_COM3", "relative/path", 1);  // not absolute: COM 3 has no device
    struct Case {
        int com;
        const char* device;
    };
    const Case cases[] = {{1, "/dev/ttyUSB0"}, {2, "/dev/pts/9"}, {3, ""}, {255, "/dev/ttyS254"}, {0, ""}, {256, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ComPortDevice(c.com, folder_), c.device) << c.com;
        EXPECT_EQ(ComPortDevice(c.com, dir_.string()), c.device) << c.com << " without trailing slash";
    }
    ::setenv("Z102_COM1", "/dev/pts/4", 1);
    EXPECT_EQ(ComPortDevice(1, folder_), "/dev/pts/4");
}

// A missing path, /dev/null and the regular comports file itself all count as not present, and
// none of them appears in the ascending list of present ports.
TEST_F(ComMap, AbsentDevicesAreNotPresent) {
    WriteFile("1=/dev/z102-missing\n2=/dev/null\n3=" + folder_ + "comports\n");
    for (const int n : {1, 2, 3}) EXPECT_FALSE(DevicePresent(ComPortDevice(n, folder_))) << n;
    const auto present = PresentComPorts(folder_);
    for (const int n : {1, 2, 3}) EXPECT_EQ(std::count(present.begin(), present.end(), n), 0) << n;
    EXPECT_TRUE(std::is_sorted(present.begin(), present.end()));
    EXPECT_FALSE(DevicePresent(""));
}

}  // namespace
}  // namespace z102::platform
