// The running program and a log file that cannot be written: the program goes offline and tells
// it once, with the file and the reason; going offline and leaving do not tell it again. A full
// disk takes it offline at once and loses no record: when space returns, recording goes on after
// the records kept.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>
#include <ostream>

#include "log/LogStore.h"
#include "log/Recording.h"
#include "tests/log/MemFiles.h"
#include "tests/ui/LoggedFrame.h"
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

// The disk fills while records come; cases differ in which write finds it full.
struct FullDiskCase {
    const char* name;
    std::int64_t space;  // bytes the log file may take
    int perTick;         // records between two ticks
};
std::ostream& operator<<(std::ostream& o, const FullDiskCase& c) { return o << c.name; }

class FullDiskTest : public MainWindowTest, public ::testing::WithParamInterface<FullDiskCase> {};

// A fixed frame from channel 1, as the engine records a received one.
void RecordFrame() { uitest::RecordFixedFrame(1); }

TEST_P(FullDiskTest, GoesOfflineAtOnceAndGoesOnAfterTheRecordsKeptWhenSpaceReturns) {
    MemFiles files;
    // The window goes before its file system, however the test ends.
    struct Installed {
        std::unique_ptr<ui::TfmMain>& main;
        log::BlockFileSystem* old;
        ~Installed() {
            main.reset();
            log::InstallFiles(old);
        }
    } installed{main, log::InstallFiles(&files)};
    Start();
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    const std::string logName = core::AllgVar.dtLog;
    files.diskSpace = GetParam().space;
    for (int i = 0; i < 400 && !core::AllgVar.logerr; ++i) {
        for (int k = 0; k < GetParam().perTick; ++k) RecordFrame();
        services.clock.ms += 55;
        main->oOnTimer();
    }
    ASSERT_TRUE(core::AllgVar.logerr);
    // The event loop's next turn, before any further tick.
    QCoreApplication::processEvents();
    EXPECT_EQ(core::Setup.startOnline, 0) << "offline at once";
    EXPECT_FALSE(Port(1).IsOpen());
    int told = 0;
    for (const auto& s : services.prompt.shown) told += s.message.find(core::TxtHolen(1202)) != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1);

    // Space returns; online again, recording goes on after the records kept.
    files.diskSpace = -1;
    main->aGoOnlClick();
    ASSERT_TRUE(Port(1).IsOpen());
    for (int i = 0; i < 40; ++i) {
        services.clock.ms += 55;
        main->oOnTimer();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(core::Setup.startOnline, 1);
    RecordFrame();
    main.reset();  // the end of the program: the log is closed with its state

    const std::vector<LoggedRecord> recs = DecodeLogFile(files.Bytes(logName));
    ASSERT_FALSE(recs.empty());
    for (std::size_t i = 0; i < recs.size(); ++i) ASSERT_EQ(recs[i].nr, static_cast<std::int32_t>(i) + 1) << "no hole";
    int frames = 0;
    for (const auto& r : recs) frames += r.ta == core::kTaFixed ? 1 : 0;
    EXPECT_GT(frames, GetParam().perTick) << "every frame recorded is in the log";
}

INSTANTIATE_TEST_SUITE_P(
    WhereTheDiskFills, FullDiskTest,
    ::testing::Values(FullDiskCase{"writeInPlaceOfTheBlockBeingFilled", 2128 + 64 + 20 * 38, 1},
                      FullDiskCase{"writeOfAFullBlock", 2128 + 32768 - 100, 400},
                      FullDiskCase{"noRoomForTheNextBlock", 2128 + 32768, 400}),
    [](const ::testing::TestParamInfo<FullDiskCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing
