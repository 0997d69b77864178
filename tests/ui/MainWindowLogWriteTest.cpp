// The running program and a log file that cannot be written: the tick takes the program offline
// and tells it once, with the file and the reason; going offline and leaving do not tell it again.

#include <gtest/gtest.h>

#include "log/LogStore.h"
#include "tests/log/MemFiles.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

TEST_F(MainWindowTest, FullDiskIsToldOnceWithTheFileAndTheReason) {
    MemFiles files;  // the log's file system: a disk that fills up
    log::BlockFileSystem* old = log::InstallFiles(&files);
    Start();
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    ASSERT_EQ(core::Setup.startOnline, 1);
    const std::string logName = core::AllgVar.dtLog;
    files.diskSpace = 2128 + 100;  // no room for the block being filled
    for (int i = 0; i < 200 && core::Setup.startOnline != 0; ++i) {
        services.clock.ms += 55;
        main->oOnTimer();
    }
    EXPECT_EQ(core::Setup.startOnline, 0) << "the failed write takes the program offline";
    EXPECT_FALSE(Port(1).IsOpen());
    main.reset();  // the end of the program: the log is left with its state, which fails again
    log::InstallFiles(old);

    std::vector<std::string> told;
    for (const auto& s : services.prompt.shown)
        if (s.message.find(core::TxtHolen(1202)) != std::string::npos || s.message.find("Writing the log file") != std::string::npos)
            told.push_back(s.message);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0], core::TxtHolen(1202) + " Log file " + logName + ": No space left on device.");
}

}  // namespace
}  // namespace z102::testing
