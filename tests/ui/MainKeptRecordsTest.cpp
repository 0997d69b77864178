// The main window while a full disk keeps records in memory: "Save log file as" copies every
// record, also those kept; closing from the menu first offers to try again or to save them
// elsewhere, and a try that succeeds keeps everything; a close that gives them up (Cancel, or a
// signal, which asks nothing) says how many.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "log/LogStore.h"
#include "tests/log/MemFiles.h"
#include "tests/ui/LoggedFrame.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

using platform::Answer;
using platform::Buttons;

class KeptRecordsWindow : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        old_ = log::InstallFiles(&files);
        Start();
        Ticks(7);
        ASSERT_TRUE(Port(1).IsOpen());
        logName = core::AllgVar.dtLog;
        // The log's disk fills in the second block; other folders have room.
        files.fullDisk = logName.substr(0, logName.rfind('/') + 1);
        files.diskSpace = 2128 + 32768 + 5000;
        for (int i = 0; i < 400 && !core::AllgVar.logerr; ++i) {
            for (int k = 0; k < 300; ++k) uitest::RecordFixedFrame(1);
            services.clock.ms += 55;
            main->oOnTimer();
        }
        ASSERT_TRUE(core::AllgVar.logerr);
        QCoreApplication::processEvents();
        ASSERT_EQ(core::Setup.startOnline, 0) << "offline at once";
        taken = log::LogVar.st.nre;
        platform::Get().prompt = &prompt;
    }
    void TearDown() override {
        main.reset();
        log::InstallFiles(old_);
        MainWindowTest::TearDown();
    }

    // The numbers of the records a log image holds from its oldest block to its newest (which a
    // full disk may have cut short), by the file format: each record's number follows the one
    // before it.
    static std::vector<std::int32_t> Numbers(const std::vector<std::uint8_t>& f) {
        constexpr std::size_t kHdr = 2128, kBlk = 32768, kSt = 2000;
        std::vector<std::int32_t> out;
        if (f.size() < kHdr || LeI32(f, 0) != 0x5A000201) return out;
        const std::int32_t blanz = LeI32(f, kSt + 4);
        const std::int32_t blalt = LeI32(f, kSt + 8);
        const std::int32_t blakt = LeI32(f, kSt + 12);
        if (blanz < 1 || blalt < 0 || blalt >= blanz || blakt < 0 || blakt >= blanz) return out;
        for (std::int32_t n = blalt;; n = (n + 1) % blanz) {
            const std::size_t base = kHdr + static_cast<std::size_t>(n) * kBlk + 64;
            for (std::size_t off = 0; base + off + 32 <= f.size() && off + 32 < kBlk - 64;) {
                const std::uint16_t lga = LeU16(f, base + off + 2);
                if (lga < 32 || base + off + lga > f.size()) break;
                const std::int32_t nr = LeI32(f, base + off + 16);
                if (!out.empty() && nr != out.back() + 1) ADD_FAILURE() << nr << " after " << out.back();
                out.push_back(nr);
                off += lga;
            }
            if (n == blakt) break;
        }
        return out;
    }
    std::size_t Lost(const std::vector<std::int32_t>& numbers) const {
        return static_cast<std::size_t>(taken) - std::min(static_cast<std::size_t>(taken), numbers.size());
    }

    MemFiles files;
    AnsweringPrompt prompt;
    std::string logName;
    std::int32_t taken = 0;  // records the log took

private:
    log::BlockFileSystem* old_ = nullptr;
};

TEST_F(KeptRecordsWindow, SaveLogAsCopiesEveryRecordAlsoThoseKeptInMemory) {
    const std::string copy = "/elsewhere/copy.lg1";
    const bool saved = main->SaveLogAs(copy);
    const std::vector<std::int32_t> numbers = files.Exists(copy) ? Numbers(files.Bytes(copy)) : std::vector<std::int32_t>{};
    std::cout << "[ figures  ] the copy holds " << numbers.size() << " of " << taken << " records\n";
    EXPECT_TRUE(saved);
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(taken));
    // The log itself goes on: its records still wait in memory, and a try with room keeps them.
    files.diskSpace = -1;
    EXPECT_TRUE(main->FormCloseQuery(true));
    EXPECT_EQ(Lost(Numbers(files.Bytes(logName))), 0u);
}

TEST_F(KeptRecordsWindow, ClosingFromTheMenuOffersToTryAgainAndATryThatSucceedsKeepsEverything) {
    // The user makes room and answers: try again.
    prompt.answer = [&](const std::string&, Buttons b) {
        if (b != Buttons::YesNoCancel) return Answer::Ok;
        files.diskSpace = -1;
        return Answer::Yes;
    };
    EXPECT_TRUE(main->FormCloseQuery(true));
    int asked = 0;
    for (std::size_t i = 0; i < prompt.shown.size(); ++i) {
        if (prompt.buttons[i] != Buttons::YesNoCancel) continue;
        ++asked;
        EXPECT_NE(prompt.shown[i].find(logName), std::string::npos) << prompt.shown[i];
        EXPECT_NE(prompt.shown[i].find("No space left on device"), std::string::npos) << prompt.shown[i];
    }
    const std::vector<std::int32_t> numbers = Numbers(files.Bytes(logName));
    std::cout << "[ figures  ] asked " << asked << " time(s); records lost " << Lost(numbers) << " of " << taken << "\n";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Lost(numbers), 0u);
    for (const std::string& m : prompt.shown) EXPECT_EQ(m.find("lost"), std::string::npos) << m;
}

// A close that gives the kept records up: the user's Cancel to the question, or a signal.
struct GiveUp {
    const char* name;
    bool signal;
};

class KeptRecordsGivenUp : public KeptRecordsWindow, public ::testing::WithParamInterface<GiveUp> {};

TEST_P(KeptRecordsGivenUp, TheCloseSaysHowManyRecordsAreLost) {
    prompt.answer = [](const std::string&, Buttons b) { return b == Buttons::YesNoCancel ? Answer::Cancel : Answer::Ok; };
    if (GetParam().signal) {
        main->CloseQuietly();
    } else {
        EXPECT_TRUE(main->FormCloseQuery(true));
    }
    const std::size_t lost = Lost(Numbers(files.Bytes(logName)));
    ASSERT_GT(lost, 0u);
    int questions = 0;
    int told = 0;
    for (std::size_t i = 0; i < prompt.shown.size(); ++i) {
        questions += prompt.buttons[i] == Buttons::YesNoCancel ? 1 : 0;
        if (prompt.shown[i].find(std::to_string(lost) + " records") != std::string::npos &&
            prompt.shown[i].find("lost") != std::string::npos && prompt.shown[i].find(logName) != std::string::npos)
            ++told;
    }
    std::cout << "[ figures  ] " << GetParam().name << ": " << lost << " of " << taken << " records lost; told " << told
              << " time(s), " << questions << " question(s)\n";
    EXPECT_EQ(questions, GetParam().signal ? 0 : 1);
    EXPECT_EQ(told, 1);
}

INSTANTIATE_TEST_SUITE_P(Closes, KeptRecordsGivenUp, ::testing::Values(GiveUp{"menuCancel", false}, GiveUp{"signal", true}),
                         [](const ::testing::TestParamInfo<GiveUp>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace z102::testing
