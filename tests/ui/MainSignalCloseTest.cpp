// A signal that arrives while the closing of the main window waits for the answer of its question
// (save the changed parameter file?) still ends the program: the question is closed unanswered,
// that close gives up, and the quiet close of the signal follows.

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "tests/ui/MainWindowSupport.h"

namespace z102::testing {
namespace {

using platform::Answer;
using platform::Buttons;

// A prompt whose box waits in an event loop of its own until the program ends it unanswered, as
// the platform's message box does.
class WaitingPrompt final : public platform::Prompt {
public:
    Answer Show(const std::string&, platform::DialogType, Buttons buttons) override {
        ++shown;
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
    void ShowCentred(const std::string&, platform::DialogType) override {}
    // The signal's part: the box open now closes unanswered, later ones get no answer.
    void EndAll() {
        ended = true;
        if (loop_) loop_->quit();
    }
    int shown = 0;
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
    QTimer::singleShot(0, main.get(), [&] {
        prompt.EndAll();
        main->CloseQuietly();
    });
    main->close();
    EXPECT_EQ(prompt.shown, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Port(1).IsOpen(); }, 60000)) << "the signal was lost behind the question";
    EXPECT_FALSE(Port(2).IsOpen());
    EXPECT_FALSE(main->isVisible());
}

}  // namespace
}  // namespace z102::testing
