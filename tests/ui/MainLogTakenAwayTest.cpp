// The main window closing while its log's file has been taken away (the data folder removed and
// a file of its name put in its place, so that what the log held cannot be written out again):
// a close from the menu or the window asks, as a close with records kept in memory does, to try
// again, to save the log elsewhere or to close without it; a signal asks nothing and says what is
// lost. A log taken away whose rescue succeeds at the close says where everything now is, and
// nothing more.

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

    // Records n frames and lets the durable tick write them (and notice a log taken away).
    void RecordAndTick(int n) {
        for (int k = 0; k < n; ++k) uitest::RecordFixedFrame(1);
        for (int i = 0; i < 3; ++i) {
            services.clock.ms += log::kDurableDelayMs + 100;
            main->oOnTimer();
            QCoreApplication::processEvents();
        }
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
    // How many messages shown are program text `text` with its blanks filled.
    int Told(int text) const {
        std::string pattern;
        for (const char ch : core::TxtHolen(text)) {
            if (std::string_view(".^$|()[]{}*+?\\").find(ch) != std::string_view::npos) pattern += '\\';
            pattern += ch;
        }
        for (std::size_t at; (at = pattern.find("%s")) != std::string::npos;) pattern.replace(at, 2, ".*");
        const std::regex re(pattern);
        int n = 0;
        for (const std::string& m : prompt.shown) n += std::regex_match(m, re) ? 1 : 0;
        return n;
    }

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

}  // namespace
}  // namespace z102::testing
