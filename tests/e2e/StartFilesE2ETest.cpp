// The real program started with files in the way of its start that are no regular files: the
// `comports` file of the data folder a FIFO (which once held up the start for good), the type-name
// file a link to /dev/zero (which once grew without bound) and the config file a FIFO. The start
// goes on, each file is named with the reason, and the program ends in order.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/E2eSupport.h"

namespace {
using namespace z102::e2e;

class StartFiles : public IsolatedProgram {};

TEST_F(StartFiles, FilesThatAreNoRegularFilesAreNamedAndTheStartGoesOn) {
    InstallTexts();
    fs::create_directories(DataFolder());
    const fs::path comports = DataFolder() / "comports";
    ASSERT_EQ(::mkfifo(comports.c_str(), 0600), 0);
    const fs::path types = root_ / "prog" / "Z102Typ.txt";
    fs::remove(types);
    fs::create_symlink("/dev/zero", types);
    const fs::path config = root_ / "config" / "Morvel" / "DemoZedra102.conf";
    fs::create_directories(config.parent_path());
    ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);

    const std::string notRegular = ": it is not a regular file.";
    const std::string messages[] = {"Cannot read " + comports.string() + notRegular,
                                    "Cannot read " + types.string() + notRegular,
                                    "Cannot read " + config.string() + notRegular};
    auto p = Start("a");
    ASSERT_TRUE(p->started());
    const auto all = [&] {
        const std::string err = ReadAll(StderrFile("a"));
        for (const std::string& m : messages) {
            if (err.find(m) == std::string::npos) return false;
        }
        return true;
    };
    WaitUntil([&] { return all() || !p->running(); });
    EXPECT_TRUE(all()) << ReadAll(StderrFile("a"));
    p->term();
    EXPECT_EQ(p->wait(), 0) << ReadAll(StderrFile("a"));
    const std::string err = ReadAll(StderrFile("a"));
    for (const std::string& m : messages) {
        const auto first = err.find(m);
        EXPECT_NE(first, std::string::npos) << m;
        if (m == messages[0] || m == messages[2]) {
            EXPECT_EQ(err.find(m, first + 1), std::string::npos) << "said twice: " << m;
        }
    }
}

}  // namespace
