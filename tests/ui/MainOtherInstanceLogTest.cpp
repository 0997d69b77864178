// A program started on a log file that another instance records into: it shows that log read-only,
// and going online it records into its own log of the data folder and says so, or, when its own
// log cannot be written either, stays offline with its ports closed; nothing that arrives on an
// open port is dropped.

#include <gtest/gtest.h>

#include "log/BlockFile.h"
#include "log/LogStore.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

struct OtherInstanceCase {
    const char* what;
    bool ownLogHeld;  // another instance records into this instance's own log too
};

void PrintTo(const OtherInstanceCase& c, std::ostream* os) { *os << c.what; }

class OtherInstanceLogTest : public MainWindowTest, public ::testing::WithParamInterface<OtherInstanceCase> {
protected:
    // A log file as the other instance leaves it, then held as while it records.
    void Held(const std::string& name) {
        log::LogReport(log::LogOpen(name, false));
        log::LogReport(log::LogCloseExit());
        std::unique_ptr<log::BlockFile> f;
        ASSERT_EQ(log::Files().Open(name, log::OpenMode::ReadWrite, f), 0) << name;
        held_.push_back(std::move(f));
    }
    std::vector<std::unique_ptr<log::BlockFile>> held_;
};

TEST_P(OtherInstanceLogTest, GoingOnlineRecordsIntoItsOwnLogOrStaysOffline) {
    const OtherInstanceCase& c = GetParam();
    const std::string others = (Root() / "home" / ("first" + core::TxtHolen(1200))).string();
    const std::string own = core::DateiName(core::kTxtLogFile);
    Held(others);
    if (c.ownLogHeld) Held(own);
    ASSERT_FALSE(HasFatalFailure());
    core::ComVar2.bp.cnr = 0;
    Start({others});
    // At start the log is shown read-only, as another instance records into it.
    EXPECT_EQ(core::AllgVar.dtLog, others);
    EXPECT_TRUE(log::LogVar.readOnly);
    ASSERT_TRUE(Shown(1193));
    services.prompt.shown.clear();

    Ticks(7);
    ASSERT_FALSE(services.prompt.shown.empty());
    const std::string& said = services.prompt.shown.back().message;
    if (c.ownLogHeld) {
        EXPECT_EQ(said, core::TxtFormat(1552, {own}));
        EXPECT_EQ(core::Setup.startOnline, 0);
        EXPECT_EQ(main->Bar().PanelText(0), core::TxtHolen(673));
        EXPECT_EQ(Port(1).opens, 0) << "no port opens that could not be recorded";
        return;
    }
    EXPECT_EQ(said, core::TxtFormat(1551, {others, own}));
    EXPECT_EQ(core::AllgVar.dtLog, own);
    EXPECT_FALSE(log::LogVar.readOnly);
    EXPECT_EQ(core::Setup.startOnline, 1);
    ASSERT_TRUE(Port(1).IsOpen());
    // What arrives is recorded, and no write fails.
    const std::size_t before = LogRecords().size();
    services.prompt.shown.clear();
    ASSERT_TRUE(Port(1).Receive(std::vector<std::uint8_t>{0x10, 0x49, 0x01, 0x4A, 0x16}));
    Ticks(40);
    EXPECT_GT(LogRecords().size(), before);
    EXPECT_FALSE(core::AllgVar.logerr);
    EXPECT_EQ(core::Setup.startOnline, 1);
    EXPECT_FALSE(Shown(1202));
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherInstanceLogTest,
                         ::testing::Values(OtherInstanceCase{"OwnLogFree", false}, OtherInstanceCase{"OwnLogHeldToo", true}),
                         [](const ::testing::TestParamInfo<OtherInstanceCase>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace z102::testing
