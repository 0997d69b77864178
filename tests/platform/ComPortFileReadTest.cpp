// The `comports` file is read only when it is a regular file of bounded size: a FIFO, a link to a
// device that never ends, a folder or an oversized file in its place is not read (the start does
// not hang on it) and is named with the reason; every COM number then has its default device.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
        ::unsetenv("Z102_COM1");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string folder_;
    std::string file_;
};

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
        EXPECT_EQ(ComPortFileMessage(f), "Cannot read " + file_ + ": " + reason + ".");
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
