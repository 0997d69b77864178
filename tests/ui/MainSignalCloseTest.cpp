// A signal that arrives while the closing of the main window waits for the answer of its question
// (save the changed parameter file?) still ends the program: the question is closed unanswered,
// that close gives up, and the quiet close of the signal follows. Changed parameters (a telegram,
// a send list, or the channel parameters where they count) are not lost to a signal, with or
// without the question up: they go to a new file beside the parameter file, never over it nor
// over a file of that name, and the message names it.

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "log/ParamFile.h"
#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;

// A prompt whose box waits in an event loop of its own until the program ends it unanswered, as
// the platform's message box does.
class WaitingPrompt final : public platform::Prompt {
public:
    Answer Show(const std::string& message, platform::DialogType, Buttons buttons) override {
        shown.push_back(message);
        questions += buttons == Buttons::YesNoCancel ? 1 : 0;
        if (ended) return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
        QEventLoop loop;
        loop_ = &loop;
        QTimer hang;  // only a box nobody ends reaches it
        QObject::connect(&hang, &QTimer::timeout, &loop, &QEventLoop::quit);
        hang.start(60000);
        loop.exec();
        loop_ = nullptr;
        return ended ? (buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No) : Answer::Yes;
    }
    void ShowCentred(const std::string& message, platform::DialogType) override { shown.push_back(message); }
    // The signal's part: the box open now closes unanswered, later ones get no answer.
    void EndAll() {
        ended = true;
        if (loop_) loop_->quit();
    }
    std::vector<std::string> shown;
    int questions = 0;
    bool ended = false;

private:
    QEventLoop* loop_ = nullptr;
};

class MainSignalCloseTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        old_ = platform::Install({&prompt, &services.clock, &services.cursor, &services.post});
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        platform::Install(old_);
    }
    // The signal, while the closing's question waits for its answer (questionUp) or at once.
    void Signal(bool questionUp) {
        const auto signal = [this] {
            prompt.EndAll();
            main->CloseQuietly();
        };
        if (questionUp) {
            QTimer::singleShot(0, main.get(), signal);
            main->close();
        } else {
            signal();
        }
    }
    WaitingPrompt prompt;

private:
    platform::Services old_;
};

TEST_F(MainSignalCloseTest, ASignalWhileTheClosingAsksEndsTheProgram) {
    Start();
    main->show();
    Ticks(7);
    ASSERT_TRUE(Port(1).IsOpen());
    core::AllgVar.setelisav = true;
    // The signal comes while the question of the closing waits for its answer.
    Signal(true);
    EXPECT_EQ(prompt.questions, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Port(1).IsOpen(); }, 60000)) << "the signal was lost behind the question";
    EXPECT_FALSE(Port(2).IsOpen());
    EXPECT_FALSE(main->isVisible());
}

// ---------------------------------------------------------------- changed parameters at a signal

std::vector<char> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The parameter image a file holds, when it is one.
std::unique_ptr<log::T_ParDatei> Image(const fs::path& p) {
    const std::vector<char> b = ReadBytes(p);
    if (b.size() != sizeof(log::T_ParDatei)) return nullptr;
    auto img = std::make_unique<log::T_ParDatei>();
    std::memcpy(static_cast<void*>(img.get()), b.data(), b.size());
    return img;
}

// A change the user made, and whether a parameter image holds it.
struct Change {
    const char* name;
    bool (*make)(ui::TfmMain& main);  // false when the change did not take effect
    bool (*holds)(const log::T_ParDatei& img);
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

const Change kChanges[] = {
    {"telegram",
     [](ui::TfmMain&) {
         // What the telegram editor's OK does.
         core::SeTeTab.t[0].k.ca = 0x4321;
         core::AllgVar.setelisav = true;
         return true;
     },
     [](const log::T_ParDatei& img) { return img.seTe.t[0].k.ca == 0x4321; }},
    {"sendList",
     [](ui::TfmMain&) {
         core::SeLiTab.l[0].el[0].oa = 4242;
         core::AllgVar.setelisav = true;
         return true;
     },
     [](const log::T_ParDatei& img) { return img.seLi.l[0].el[0].oa == 4242; }},
    {"channelParametersWithOneLogADay",
     [](ui::TfmMain& main) {
         // With one log file a day the channel parameters count as a change of the parameter file.
         core::Setup.options[core::kOptDailyLog] = 1;
         core::T_BetriebsPar bp = core::ComVar1.bp;
         bp.wh = core::ComVar1.bp.wh + 3;
         const std::int32_t wh = bp.wh;
         main.ApplyChannelParams(core::ComVar1, bp);
         // The change is in force once the port has opened again after its wait.
         return QTest::qWaitFor([wh] { return core::ComVar1.bp.wh == wh && core::ComVar1.se.open; }, 60000);
     },
     [](const log::T_ParDatei& img) {
         core::T_BetriebsPar bp;
         std::memcpy(static_cast<void*>(&bp), img.head + offsetof(log::T_LogHdr, bp1), sizeof bp);
         return bp.wh == core::ComVar1.bp.wh;
     }},
};

class UnsavedAtASignal : public MainSignalCloseTest, public ::testing::WithParamInterface<std::tuple<Change, bool>> {
protected:
    // Starts the window with the parameter file saved, so that there is one to keep as it is.
    void StartSaved() {
        Start();
        main->show();
        Ticks(7);
        parFile = core::AllgVar.dtSeTeLi;
        ASSERT_TRUE(log::ParSave(parFile));
        saved = ReadBytes(parFile);
        ASSERT_EQ(saved.size(), sizeof(log::T_ParDatei));
    }
    fs::path Beside(const char* mark) const {
        return parFile.parent_path() / (parFile.stem().string() + mark + parFile.extension().string());
    }
    int Naming(const fs::path& p) const {
        int n = 0;
        for (const std::string& m : prompt.shown) n += m.find(p.string()) != std::string::npos ? 1 : 0;
        return n;
    }
    fs::path parFile;
    std::vector<char> saved;
};

TEST_P(UnsavedAtASignal, GoToANewFileBesideTheParameterFileWhichStaysAsItWas) {
    const auto& [change, questionUp] = GetParam();
    StartSaved();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(change.make(*main));
    Signal(questionUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Port(1).IsOpen(); }, 60000)) << "the program did not close";

    const fs::path unsaved = Beside(".unsaved");
    const std::unique_ptr<log::T_ParDatei> img = Image(unsaved);
    std::cout << "[ figures  ] " << change.name << (questionUp ? " (question up)" : "") << ": " << unsaved.filename().string()
              << (img ? " written" : " missing") << ", holds the change: " << (img && change.holds(*img) ? "yes" : "no")
              << "; parameter file " << (ReadBytes(parFile) == saved ? "as it was" : "changed") << "\n";
    EXPECT_EQ(prompt.questions, questionUp ? 1 : 0);
    EXPECT_TRUE(ReadBytes(parFile) == saved) << "the parameter file stays as it was";
    ASSERT_TRUE(img) << "no parameter file " << unsaved;
    EXPECT_TRUE(change.holds(*img));
    EXPECT_EQ(Naming(unsaved), 1) << "one message names the file";
}

INSTANTIATE_TEST_SUITE_P(Changes, UnsavedAtASignal, ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Change, bool>>& i) {
                             return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "QuestionUp" : "");
                         });

TEST_F(UnsavedAtASignal, AFileOfTheNameAlreadyThereIsLeftAsItIs) {
    StartSaved();
    ASSERT_FALSE(HasFatalFailure());
    std::ofstream(Beside(".unsaved"), std::ios::binary) << "the user's own\n";
    ASSERT_TRUE(kChanges[0].make(*main));
    Signal(false);
    const std::unique_ptr<log::T_ParDatei> img = Image(Beside(".unsaved2"));
    ASSERT_TRUE(img);
    EXPECT_TRUE(kChanges[0].holds(*img));
    const std::vector<char> own = ReadBytes(Beside(".unsaved"));
    EXPECT_EQ(std::string(own.begin(), own.end()), "the user's own\n");
    EXPECT_EQ(Naming(Beside(".unsaved2")), 1);
    EXPECT_TRUE(ReadBytes(parFile) == saved);
}

TEST_F(UnsavedAtASignal, WhereNoFileCanBeWrittenTheMessageSaysWhyAndThatTheyAreLost) {
    StartSaved();
    ASSERT_FALSE(HasFatalFailure());
    parFile = Root() / "gone" / "Site.pa1";
    core::AllgVar.dtSeTeLi = parFile.string();
    ASSERT_TRUE(kChanges[0].make(*main));
    Signal(false);
    ASSERT_EQ(Naming(Beside(".unsaved")), 1);
    for (const std::string& m : prompt.shown) {
        if (m.find(Beside(".unsaved").string()) != std::string::npos) {
            EXPECT_NE(m.find("No such file or directory"), std::string::npos) << m;
        }
    }
    EXPECT_FALSE(fs::exists(parFile.parent_path()));
}

}  // namespace
}  // namespace z102::testing
