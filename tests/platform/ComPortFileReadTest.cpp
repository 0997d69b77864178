// The `comports` file is read only when it is a regular file of bounded size: a FIFO, a link to a
// device that never ends, a folder or an oversized file in its place is not read (the start does
// not hang on it) and is named with the reason; every COM number then has its default device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Encoding.h"
#include "platform/ComPorts.h"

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
        ::unsetenv("Z102_COM1");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string folder_;
    std::string file_;
};

TEST_F(ComPortFileRead, ABadFileIsNotReadAndIsNamedWithTheReason) {
    struct Case {
        const char* what;
        void (*make)(const std::string& file);
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "it is not a regular file"},
        {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }, "it is not a regular file"},
        {"a folder", [](const std::string& f) { fs::create_directories(f); }, "it is not a regular file"},
        {"over 64 KiB",
         [](const std::string& f) {
             std::string text = "1=/dev/ttyUSB0\n";
             text.resize(kComPortFileMax + 1, '#');
             std::ofstream(f, std::ios::binary) << text;
         },
         "it is larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file_);
        c.make(file_);
        const ComPortFile f = ReadComPortFile(folder_);
        EXPECT_EQ(f.Device(1), "");
        EXPECT_EQ(f.path, file_);
        // Without the program's texts the message is the program's English one.
        EXPECT_EQ(ComPortFileMessage(f), "Cannot read " + file_ + ": " + c.reason + ".");
        EXPECT_EQ(ComPortDevice(1, folder_), "/dev/ttyS0");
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

}  // namespace
}  // namespace z102::platform
