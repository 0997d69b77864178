// The main window with a log that could not be made (a FIFO, a folder or a link to a device in its
// place): the start stays offline and says so; going online once the obstacle is gone makes the
// log afresh, as a start does, and records every frame into it; a try that finds the obstacle
// still there, or another one, names the reason as it is then; and a log that could not be made
// while records came is made by the next try once its name is free, with every record.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/FileMessages.h"
#include "core/Texts.h"
#include "log/LogStore.h"
#include "tests/ui/LoggedFrame.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;

// Something in the log's place that is no regular file, and the reason the program gives for it.
struct Obstacle {
    const char* name;
    std::function<bool(const fs::path&)> make;
    int io;     // errno of the reason, 0: "not a regular file"
};
void PrintTo(const Obstacle& o, std::ostream* os) { *os << o.name; }

const Obstacle kObstacles[] = {
    {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, 0},
    {"folder", [](const fs::path& p) { return fs::create_directory(p); }, EISDIR},
    {"linkToDevZero", [](const fs::path& p) {
         std::error_code ec;
         fs::create_symlink("/dev/zero", p, ec);
         return !ec;
     }, 0},
};

std::string ReasonOf(const Obstacle& o) {
    return o.io != 0 ? std::strerror(o.io) : core::TxtHolen(core::kTxtNotRegularFile);
}

class LogMadeAfreshWindow : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        logName = core::DateiName(core::kTxtLogFile);
        platform::Get().prompt = &prompt;
    }


    // The fixed frames the log file holds, numbered without a hole.
    int FramesInLog() {
        int frames = 0;
        std::int32_t nr = 0;
        if (!fs::is_regular_file(logName)) return -1;
        for (const LoggedRecord& r : DecodeLogFile(ReadWholeFile(logName))) {
            EXPECT_EQ(r.nr, ++nr) << "numbers without a hole";
            frames += r.ta == core::kTaFixed ? 1 : 0;
        }
        return frames;
    }

    int Questions() const {
        int n = 0;
        for (Buttons b : prompt.buttons) n += b == Buttons::YesNoCancel ? 1 : 0;
        return n;
    }
    std::vector<std::string> Naming(const std::string& what) const {
        std::vector<std::string> out;
        for (const std::string& m : prompt.shown)
            if (m.find(what) != std::string::npos) out.push_back(m);
        return out;
    }

    AnsweringPrompt prompt;
    std::string logName;
};

class GoingOnlineAfterAnOfflineStart : public LogMadeAfreshWindow, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(GoingOnlineAfterAnOfflineStart, MakesTheLogAfreshAndRecordsEveryFrame) {
    const Obstacle& o = GetParam();
    ASSERT_TRUE(o.make(logName));
    core::Setup.startOnline = 0;
    Start();
    Ticks(40);
    ASSERT_EQ(Naming(logName).size(), 1U) << "the start tells it once";
    EXPECT_NE(Naming(logName)[0].find(ReasonOf(o)), std::string::npos) << Naming(logName)[0];
    // The user takes the obstacle away and goes online.
    fs::remove(logName);
    prompt.shown.clear();
    main->aGoOnlClick();
    ASSERT_EQ(core::Setup.startOnline, 1);
    ASSERT_TRUE(Port(1).IsOpen());
    RecordAndTick(1000);
    Ticks(64);
    QCoreApplication::processEvents();
    EXPECT_EQ(core::Setup.startOnline, 1) << "nothing took the program offline";
    EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
    EXPECT_TRUE(main->FormCloseQuery(true));
    const int frames = FramesInLog();
    std::cout << "[ figures  ] " << o.name << ": the log holds " << frames << " of 1000 frames; " << Questions()
              << " question(s) at the close\n";
    EXPECT_EQ(frames, 1000);
    EXPECT_EQ(Questions(), 0);
    EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
}

INSTANTIATE_TEST_SUITE_P(Obstacles, GoingOnlineAfterAnOfflineStart, ::testing::ValuesIn(kObstacles),
                         [](const ::testing::TestParamInfo<Obstacle>& i) { return std::string(i.param.name); });

// Going online while the log still cannot be made: the program stays offline, opens no port, and
// one message names the log and the reason as it is now (here another obstacle than at the start).
TEST_F(LogMadeAfreshWindow, GoingOnlineWhileTheLogCannotBeMadeStaysOfflineWithTheReasonOfNow) {
    ASSERT_TRUE(kObstacles[0].make(logName));
    core::Setup.startOnline = 0;
    Start();
    Ticks(40);
    fs::remove(logName);
    ASSERT_TRUE(kObstacles[1].make(logName));
    prompt.shown.clear();
    main->aGoOnlClick();
    Ticks(64);
    QCoreApplication::processEvents();
    EXPECT_EQ(core::Setup.startOnline, 0);
    EXPECT_EQ(Port(1).opens, 0) << "no port opens that could not be recorded";
    const std::vector<std::string> told = Naming(logName);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_NE(told[0].find(std::strerror(EISDIR)), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(core::TxtHolen(1636)), std::string::npos) << "it stays offline: " << told[0];
    EXPECT_EQ(told[0].find(core::TxtHolen(1202)), std::string::npos) << "it was not online: " << told[0];
}

// A start that was to go online and cannot make its log says that the program stays offline, with
// the log and the reason; it never was online.
TEST_F(LogMadeAfreshWindow, AStartMeantToGoOnlineSaysTheProgramStaysOffline) {
    ASSERT_TRUE(kObstacles[0].make(logName));
    core::Setup.startOnline = 1;
    Start();
    Ticks(40);
    QCoreApplication::processEvents();
    EXPECT_EQ(core::Setup.startOnline, 0);
    EXPECT_EQ(Port(1).opens, 0);
    const std::vector<std::string> told = Naming(logName);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_NE(told[0].find(core::TxtHolen(1636)), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find(core::TxtHolen(1202)), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(ReasonOf(kObstacles[0])), std::string::npos) << told[0];
}

// The log emptied while a folder stands at its name: it cannot be made, the records wait in
// memory and the program goes offline. The close asks; the user takes the folder away and tries
// again: the log is made at its name with every record.
TEST_F(LogMadeAfreshWindow, TryAgainMakesTheLogOnceItsNameIsFree) {
    Start();
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    RecordAndTick(50);
    fs::remove(logName);
    ASSERT_TRUE(fs::create_directory(logName));
    prompt.answer = [](const std::string&, Buttons b) { return b == Buttons::YesNo ? Answer::Yes : Answer::Ok; };
    main->aLogDelClick();
    const std::int32_t before = log::LogVar.st.nre;
    for (int i = 0; i < 40 && core::Setup.startOnline != 0; ++i) RecordAndTick(300);
    ASSERT_EQ(core::Setup.startOnline, 0) << "the records wait in memory, offline";
    const std::int64_t taken = static_cast<std::int64_t>(log::LogVar.st.nre) - before;
    ASSERT_GT(taken, 0);
    prompt.shown.clear();
    prompt.buttons.clear();
    std::string question;
    prompt.answer = [&](const std::string& m, Buttons b) {
        if (b != Buttons::YesNoCancel) return Answer::Ok;
        if (question.empty()) question = m;
        // The folder goes; the user tries again (a few times at most).
        fs::remove(logName);
        return Questions() < 4 ? Answer::Yes : Answer::Cancel;
    };
    EXPECT_TRUE(main->FormCloseQuery(true));
    int records = -1;
    if (fs::is_regular_file(logName)) records = static_cast<int>(DecodeLogFile(ReadWholeFile(logName)).size());
    std::cout << "[ figures  ] " << Questions() << " question(s); the log holds " << records << " of " << taken << " records\n";
    EXPECT_EQ(Questions(), 1);
    EXPECT_NE(question.find(std::strerror(EISDIR)), std::string::npos) << question;
    EXPECT_EQ(records, taken);
    for (const std::string& m : prompt.shown) EXPECT_EQ(m.find("lost"), std::string::npos) << m;
}

}  // namespace
}  // namespace z102::testing