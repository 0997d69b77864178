// SIGTERM, SIGINT and SIGHUP arriving while a message box waits for its answer: the box closes
// unanswered, both when it was opened before any event loop runs (as the start's messages are)
// and from inside a running loop, which then ends; a message after the signal waits for nobody.

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include "platform/qt/QtServices.h"
#include "platform/qt/SignalCloser.h"

namespace z102::platform {
namespace {

constexpr int kHangMs = 60000;  // only a box that never closes reaches it

// Raises sig once a message box is up; should the box still be up after the hang limit, answers
// it and notes that it stayed.
class SignalWhenBoxUp {
public:
    explicit SignalWhenBoxUp(int sig) : sig_(sig) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) == nullptr) return;
            poll_.stop();
            ++boxesSeen;
            ::raise(sig_);
        });
        poll_.start();
        hang_.setSingleShot(true);
        QObject::connect(&hang_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                stayedOpen = true;
                box->done(QMessageBox::Yes);
            }
        });
        hang_.start(kHangMs);
    }
    int boxesSeen = 0;
    bool stayedOpen = false;

private:
    int sig_;
    QTimer poll_;
    QTimer hang_;
};

TEST(SignalDuringMessageBox, ClosesABoxOfTheStartUnansweredAndLaterMessagesDoNotWait) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        QtPrompt prompt;
        prompt.ShowBoxesWithoutScreen(true);
        SignalCloser closer([&prompt] { prompt.EndAll(); });
        {
            SignalWhenBoxUp when(sig);
            EXPECT_EQ(prompt.Show("Save the changes?", DialogType::Question, Buttons::YesNoCancel), Answer::Cancel);
            EXPECT_EQ(when.boxesSeen, 1);
            EXPECT_FALSE(when.stayedOpen) << "the box waited for its answer";
        }
        EXPECT_EQ(SignalCloser::LastSignal(), sig);
        // After the signal no box waits: each message gets no answer at once.
        QTimer box;
        bool boxShown = false;
        box.setInterval(5);
        QObject::connect(&box, &QTimer::timeout, [&] {
            if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxShown = true;
                b->done(QMessageBox::Yes);
            }
        });
        box.start();
        EXPECT_EQ(prompt.Show("Writing failed.", DialogType::Error, Buttons::Ok), Answer::Ok);
        EXPECT_EQ(prompt.Show("Go on?", DialogType::Question, Buttons::YesNo), Answer::No);
        prompt.ShowCentred("Two instances run.", DialogType::Warning);
        EXPECT_FALSE(boxShown);
    }
}

TEST(SignalDuringMessageBox, ClosesABoxShownInTheRunningLoopAndTheLoopEnds) {
    QtPrompt prompt;
    prompt.ShowBoxesWithoutScreen(true);
    QEventLoop loop;
    SignalCloser closer([&] {
        prompt.EndAll();
        loop.quit();
    });
    SignalWhenBoxUp when(SIGTERM);
    Answer answer = Answer::Yes;
    QTimer::singleShot(0, &loop, [&] { answer = prompt.Show("Delete the log?", DialogType::Warning, Buttons::YesNo); });
    loop.exec();
    EXPECT_EQ(answer, Answer::No);
    EXPECT_EQ(when.boxesSeen, 1);
    EXPECT_FALSE(when.stayedOpen) << "the box waited for its answer";
}

}  // namespace
}  // namespace z102::platform
