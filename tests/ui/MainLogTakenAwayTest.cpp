// The main window closing while its log's file has been taken away (the data folder removed and
// a file of its name put in its place, so that what the log held cannot be written out again):
// a close from the menu or the window asks, as a close with records kept in memory does, to try
// again, to save the log elsewhere or to close without it; a signal asks nothing and says what is
// lost. A log taken away whose rescue succeeds at the close says where everything now is, and
// nothing more. A command that leaves the log (another log opened, another data folder) asks the
// same, and its Cancel cancels the command; midnight asks nobody: the log waits beside the new
// day's log and is written once its folder is back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Texts.h"
#include "log/LogStore.h"
#include "tests/ui/LoggedFrame.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;

// How many messages shown are program text `text` with its blanks filled.
int CountTold(const std::vector<std::string>& shown, int text) {
    std::string pattern;
    for (const char ch : core::TxtHolen(text)) {
        if (std::string_view(".^$|()[]{}*+?\\").find(ch) != std::string_view::npos) pattern += '\\';
        pattern += ch;
    }
    for (std::size_t at; (at = pattern.find("%s")) != std::string::npos;) pattern.replace(at, 2, ".*");
    const std::regex re(pattern);
    int n = 0;
    for (const std::string& m : shown) n += std::regex_match(m, re) ? 1 : 0;
    return n;
}

class LogTakenAwayWindow : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        Ticks(7);
        ASSERT_TRUE(Port(1).IsOpen());
        logName = core::AllgVar.dtLog;
        folder = fs::path(logName).parent_path();
        platform::Get().prompt = &prompt;
        RecordAndTick(300);
        ASSERT_TRUE(prompt.shown.empty());
    }


    // The folder removed and a file put where it was: nothing can be written there.
    void BlockTheFolder() {
        fs::remove_all(folder);
        std::ofstream(folder) << "a file\n";
    }
    void UnblockTheFolder() { fs::remove(folder); }

    // The record numbers the file holds: 1, 2, 3 ... without a gap, else empty.
    static std::vector<std::int32_t> Numbers(const fs::path& file) {
        std::vector<std::int32_t> out;
        if (!fs::is_regular_file(file)) return out;
        for (const LoggedRecord& r : DecodeLogFile(ReadWholeFile(file.string()))) {
            if (r.nr != static_cast<std::int32_t>(out.size()) + 1) return {};
            out.push_back(r.nr);
        }
        return out;
    }

    int Questions() const {
        int n = 0;
        for (Buttons b : prompt.buttons) n += b == Buttons::YesNoCancel ? 1 : 0;
        return n;
    }
    int Told(int text) const { return CountTold(prompt.shown, text); }

    AnsweringPrompt prompt;
    std::string logName;
    fs::path folder;
};

// How the close goes while the rescue cannot be written.
struct Close {
    const char* name;
    bool signal;
    Answer answer;      // to the question, the first time
    int questions;
    bool kept;          // the log at its name holds every record after the close
};
void PrintTo(const Close& c, std::ostream* os) { *os << c.name; }

class ClosingWhileTheRescueWaits : public LogTakenAwayWindow, public ::testing::WithParamInterface<Close> {};

TEST_P(ClosingWhileTheRescueWaits, AsksFromTheMenuAndSaysWhatIsLostOnlyWhenItIs) {
    const Close& c = GetParam();
    BlockTheFolder();
    RecordAndTick(200);
    ASSERT_EQ(Told(1631), 1) << "the failed rescue is told while recording";
    const std::int32_t taken = log::LogVar.st.nre;
    prompt.shown.clear();
    prompt.buttons.clear();
    std::string question;
    prompt.answer = [&](const std::string& m, Buttons b) {
        if (b != Buttons::YesNoCancel) return Answer::Ok;
        if (question.empty()) question = m;
        // The user takes the obstacle away and tries again.
        if (c.answer == Answer::Yes) UnblockTheFolder();
        return c.answer;
    };
    if (c.signal) {
        main->CloseQuietly();
    } else {
        EXPECT_TRUE(main->FormCloseQuery(true));
    }
    const std::vector<std::int32_t> numbers = Numbers(logName);
    std::cout << "[ figures  ] " << c.name << ": " << Questions() << " question(s); the log holds " << numbers.size() << " of "
              << taken << " records; told lost " << Told(1633) << " time(s)\n";
    EXPECT_EQ(Questions(), c.questions);
    if (c.questions > 0) {
        EXPECT_NE(question.find(logName), std::string::npos) << question;
        EXPECT_NE(question.find("Not a directory"), std::string::npos) << question;
    }
    if (c.kept) {
        EXPECT_GE(numbers.size(), static_cast<std::size_t>(taken));
        EXPECT_EQ(Told(1633), 0);
        EXPECT_EQ(Told(2088), 1) << "says once where everything is";
    } else {
        EXPECT_EQ(Told(1633), 1) << "says once what is lost";
    }
}

INSTANTIATE_TEST_SUITE_P(Closes, ClosingWhileTheRescueWaits,
                         ::testing::Values(Close{"menuTryAgainOnceTheFolderIsFree", false, Answer::Yes, 1, true},
                                           Close{"menuCloseWithoutIt", false, Answer::Cancel, 1, false},
                                           Close{"signal", true, Answer::Cancel, 0, false}),
                         [](const ::testing::TestParamInfo<Close>& i) { return std::string(i.param.name); });

TEST_F(LogTakenAwayWindow, WhileTheRescueWaitsSaveLogAsCopiesEveryRecord) {
    BlockTheFolder();
    RecordAndTick(200);
    const std::int32_t taken = log::LogVar.st.nre;
    const fs::path copy = Root() / "home" / "copy.lg1";
    EXPECT_TRUE(main->SaveLogAs(copy.string()));
    EXPECT_EQ(Numbers(copy).size(), static_cast<std::size_t>(taken));
}

// The log deleted after the port failed: nothing records any more, and the close writes it out
// again. What it says is only what is true: everything is in that file; recording does not go on.
TEST_F(LogTakenAwayWindow, ARescueAtTheCloseSaysOnlyWhereEverythingIs) {
    Port(1).Fail();
    Port(2).Fail();
    main->oOnTimer();
    QCoreApplication::processEvents();
    fs::remove(logName);
    prompt.shown.clear();
    EXPECT_TRUE(main->FormCloseQuery(true));
    std::cout << "[ figures  ] told:";
    for (const std::string& m : prompt.shown) std::cout << " \"" << m << "\"";
    std::cout << "\n";
    EXPECT_EQ(Told(2088), 1);
    EXPECT_EQ(Told(1630), 0) << "recording does not go on";
    EXPECT_GE(Numbers(logName).size(), 300U);
}

// A command that leaves the log while what it held cannot be written out again.
struct Leave {
    const char* name;
    bool dataFolder;    // the data folder changed; else another log opened
    bool tryAgain;      // the user frees the folder and tries again; else Cancel
};
void PrintTo(const Leave& c, std::ostream* os) { *os << c.name; }

class LeavingWhileTheRescueWaits : public LogTakenAwayWindow, public ::testing::WithParamInterface<Leave> {};

TEST_P(LeavingWhileTheRescueWaits, AsksAsTheCloseDoesAndCancelKeepsTheLog) {
    const Leave& c = GetParam();
    BlockTheFolder();
    RecordAndTick(200);
    ASSERT_EQ(Told(1631), 1);
    const std::int32_t taken = log::LogVar.st.nre;
    prompt.shown.clear();
    prompt.buttons.clear();
    std::string question;
    prompt.answer = [&](const std::string& m, Buttons b) {
        if (b == Buttons::YesNo) return Answer::Yes;  // going offline first
        if (b != Buttons::YesNoCancel) return Answer::Ok;
        if (question.empty()) question = m;
        if (!c.tryAgain) return Answer::Cancel;
        UnblockTheFolder();
        return Answer::Yes;
    };
    const std::string other = (Root() / "home" / "other.lg1").string();
    const std::string oldDir = core::AllgVar.DataDir;
    const std::string newDir = (Root() / "home" / "newdata").string() + "/";
    if (c.dataFolder) {
        fs::create_directories(newDir);
        core::AllgVar.DataDir = newDir;
        main->ApplyGeneralParams(core::ParAlg, oldDir);
    } else {
        main->OpenLogFile(other);
    }
    // The view shows the end of the log it now has.
    main->Area().WMLogUpdate(log::kKeyEnd);
    QCoreApplication::processEvents();
    std::cout << "[ figures  ] " << c.name << ": " << Questions() << " question(s); told lost " << Told(1633)
              << " time(s); messages:";
    for (const std::string& m : prompt.shown) std::cout << " \"" << m << "\"";
    std::cout << "\n";
    EXPECT_EQ(Questions(), 1);
    EXPECT_NE(question.find(logName), std::string::npos) << question;
    EXPECT_NE(question.find("Not a directory"), std::string::npos) << question;
    EXPECT_EQ(Told(1633), 0) << "nothing is given up";
    for (const std::string& m : prompt.shown)
        EXPECT_EQ(m.find(core::TxtHolen(1203)), std::string::npos) << "no message about a log that cannot be read: " << m;
    if (c.tryAgain) {
        EXPECT_EQ(core::AllgVar.DataDir, c.dataFolder ? newDir : oldDir);
        if (!c.dataFolder) {
            EXPECT_EQ(core::AllgVar.dtLog, other);
        }
    } else {
        // The command is cancelled: the same log, the same folder, online as before.
        EXPECT_EQ(core::AllgVar.dtLog, logName);
        EXPECT_EQ(core::AllgVar.DataDir, oldDir);
        EXPECT_EQ(core::Setup.startOnline, 1);
        // The folder comes back later: the log is written out again and records on.
        UnblockTheFolder();
        RecordAndTick(100);
        EXPECT_EQ(core::AllgVar.dtLog, logName);
        prompt.answer = nullptr;
        EXPECT_TRUE(main->FormCloseQuery(true));
    }
    EXPECT_GE(Numbers(logName).size(), static_cast<std::size_t>(taken));
}

INSTANTIATE_TEST_SUITE_P(Commands, LeavingWhileTheRescueWaits,
                         ::testing::Values(Leave{"openAnotherLogTryAgain", false, true},
                                           Leave{"openAnotherLogCancel", false, false},
                                           Leave{"changeDataFolderTryAgain", true, true},
                                           Leave{"changeDataFolderCancel", true, false}),
                         [](const ::testing::TestParamInfo<Leave>& i) { return std::string(i.param.name); });

// One log per day: the folder is replaced by a file at 23:59:55, so the log of the 14th cannot be
// written out again; midnight passes (the log of the 15th cannot be made in that folder either);
// the folder is back 8 s later, or only when the program closes.
struct Midnight {
    const char* name;
    bool backAfter8s;       // else the close asks, and the user frees it and tries again
    bool signal;            // the program ends by a signal while the folder is still blocked
};
void PrintTo(const Midnight& c, std::ostream* os) { *os << c.name; }

class DailyLogWhileTheRescueWaits : public MainWindowTest {
protected:
    void SetTime(int day, int hour, int minute, int second) { services.clock.now = {2026, 12, 1, day, hour, minute, second, 0}; }
    std::string DayLog(int day) const {
        return core::AllgVar.DataDir + core::TxtHolen(1199) + std::to_string(day) + core::TxtHolen(1200);
    }
    // The frames of channel 1 marked mark that the closed log holds, numbered without a hole.
    static int Frames(const std::string& file, std::uint8_t mark) {
        if (!fs::is_regular_file(file)) return -1;
        int n = 0;
        std::int32_t nr = 0;
        for (const LoggedRecord& r : DecodeLogFile(ReadWholeFile(file))) {
            EXPECT_EQ(r.nr, ++nr) << file;
            n += r.ta == core::kTaFixed && r.b.size() > 2 && r.b[2] == mark ? 1 : 0;
        }
        return n;
    }
    int Told(int text) const { return CountTold(prompt.shown, text); }
    AnsweringPrompt prompt;
};

class MidnightWhileTheRescueWaits : public DailyLogWhileTheRescueWaits, public ::testing::WithParamInterface<Midnight> {};

TEST_P(MidnightWhileTheRescueWaits, TheLogWaitsBesideTheNewDaysAndNothingIsGivenUpUnasked) {
    const Midnight& c = GetParam();
    core::Setup.options[core::kOptDailyLog] = 1;
    SetTime(14, 23, 50, 0);
    Start();
    Ticks(7);
    platform::Get().prompt = &prompt;
    ASSERT_EQ(core::AllgVar.dtLog, DayLog(14));
    const fs::path folder = fs::path(DayLog(14)).parent_path();
    RecordAndTick(300, 1);
    SetTime(14, 23, 59, 55);
    fs::remove_all(folder);
    std::ofstream(folder) << "a file\n";
    RecordAndTick(200, 1);
    ASSERT_EQ(Told(1631), 1) << "the failed rescue is told while recording";
    const std::int32_t before = log::LogVar.st.nre;
    int questions = 0;
    std::size_t back = 0;  // the messages shown before the folder was back
    prompt.answer = [&](const std::string&, Buttons b) {
        if (b != Buttons::YesNoCancel) return Answer::Ok;
        ++questions;
        fs::remove(folder);
        back = prompt.shown.size();
        // A try that writes nothing is not tried for ever.
        return questions <= 3 ? Answer::Yes : Answer::Cancel;
    };
    // Midnight.
    SetTime(15, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        services.clock.ms += 55;
        main->oOnTimer();
    }
    ASSERT_EQ(core::AllgVar.dtLog, DayLog(15));
    EXPECT_EQ(questions, 0) << "midnight asks nobody";
    RecordAndTick(150, 2);
    if (c.backAfter8s) {
        SetTime(15, 0, 0, 8);
        fs::remove(folder);
        back = prompt.shown.size();
        RecordAndTick(150, 2);
        Ticks(64);
        QCoreApplication::processEvents();
        EXPECT_TRUE(fs::is_regular_file(DayLog(14))) << "written out again once the folder is back";
        EXPECT_TRUE(fs::is_regular_file(DayLog(15))) << "made once the folder is back";
    }
    if (c.signal) main->CloseQuietly();
    else EXPECT_TRUE(main->FormCloseQuery(true));
    const int old = Frames(DayLog(14), 1);
    const int day = Frames(DayLog(15), 2);
    std::cout << "[ figures  ] " << c.name << ": the log of the 14th holds " << old << " of 500 frames (" << before
              << " records), the 15th's " << day << " of " << (c.backAfter8s ? 300 : 150) << "; " << questions
              << " question(s); told lost " << Told(1633) + Told(1632) << " time(s); messages:";
    for (const std::string& m : prompt.shown) std::cout << " \"" << m << "\"";
    std::cout << "\n";
    if (c.signal) {
        EXPECT_EQ(questions, 0);
        EXPECT_GE(Told(1633), 1) << "a signal says what is lost";
        return;
    }
    EXPECT_EQ(questions, c.backAfter8s ? 0 : 1) << "the close asks while the log of the 14th waits";
    EXPECT_EQ(old, 500);
    EXPECT_EQ(day, c.backAfter8s ? 300 : 150);
    EXPECT_EQ(Told(1633) + Told(1632), 0) << "nothing is given up";
    // Once the folder is back, no message names it as it was.
    for (std::size_t i = back; i < prompt.shown.size(); ++i)
        EXPECT_EQ(prompt.shown[i].find("Not a directory"), std::string::npos) << prompt.shown[i];
}

// Going offline and online again the same day reopens the day's log, which is not given up while
// what it held cannot be written out again: the folder is back later, and every frame is there.
TEST_F(DailyLogWhileTheRescueWaits, GoingOnlineAgainKeepsTheLogThatWaits) {
    core::Setup.options[core::kOptDailyLog] = 1;
    SetTime(14, 10, 0, 0);
    Start();
    Ticks(7);
    platform::Get().prompt = &prompt;
    const fs::path folder = fs::path(DayLog(14)).parent_path();
    RecordAndTick(300, 1);
    fs::remove_all(folder);
    std::ofstream(folder) << "a file\n";
    RecordAndTick(200, 1);
    ASSERT_EQ(Told(1631), 1);
    main->aGoOfflClick();
    main->aGoOnlClick();
    EXPECT_EQ(core::Setup.startOnline, 1);
    EXPECT_EQ(Told(1633), 0) << "nothing is given up";
    fs::remove(folder);
    RecordAndTick(100, 1);
    EXPECT_TRUE(main->FormCloseQuery(true));
    std::cout << "[ figures  ] the log holds " << Frames(DayLog(14), 1) << " of 600 frames; told lost " << Told(1633)
              << " time(s)\n";
    EXPECT_EQ(Frames(DayLog(14), 1), 600);
    EXPECT_EQ(Told(1633), 0);
}

INSTANTIATE_TEST_SUITE_P(FolderBack, MidnightWhileTheRescueWaits,
                         ::testing::Values(Midnight{"eightSecondsAfterMidnight", true, false},
                                           Midnight{"onlyAtTheClose", false, false},
                                           Midnight{"neverAndASignalEndsTheProgram", false, true}),
                         [](const ::testing::TestParamInfo<Midnight>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing
