#pragma once
// The driver of the window fuzz test: runs the program's main window offscreen with fake serial
// ports and sends it a seeded random stream of key strokes, clicks, drags, wheel turns and resizes,
// in phases (online view, log view, each with and without a display filter, a tour through every
// dialog and window of the program, free play), while frames, noise and line errors stream in on
// both ports. Dialogs, drop-down menus and message boxes run their own event loops: the driver runs
// from a zero timer that goes on inside them, always acts on the topmost window, and closes each
// window after a while. File dialogs are never typed into: they are cancelled, or accepted with a
// file of the run's own folder. When the main window closes, the program is ended and started
// again on the same folders, as a user would restart it.

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Prompt.h"
#include "platform/qt/QtServices.h"
#include "tests/guifuzz/FuzzInput.h"

class QFileDialog;
class QMenu;

namespace z102::fakes {
class FakeSerialPort;
}
namespace z102::ui {
class TfmMain;
}

namespace z102::guifuzz {

// The application, counting how deep event deliveries are nested: at depth 1 the driver's own
// timer event is the only thing on the stack, so the program may be ended and started again.
class FuzzApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override;
    static int Depth();
};

struct RunSettings {
    std::uint64_t seed = 1;
    int seconds = 20;
    std::string root;           // the run's folder: home, data, config, runtime, files
    std::string programFolder;  // texts and help pages
};

struct RunStats {
    std::uint64_t steps = 0, keys = 0, clicks = 0, drags = 0, wheels = 0, resizes = 0, actions = 0;
    std::uint64_t ticks = 0, ticksReceiving = 0, chunks = 0, portFailures = 0, messages = 0, messageBoxes = 0, restarts = 0, quietCloses = 0;
    std::uint64_t filesAccepted = 0, filesCancelled = 0, pathsReset = 0;
    std::map<std::string, int> windows;  // windows and dialogs seen, by class and name
};

class Driver final : public QObject {
public:
    explicit Driver(RunSettings settings);
    ~Driver() override;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Runs the program for the time given, then closes every window and ends it.
    void Run();
    const RunStats& Stats() const { return stats_; }

    // The answer to a message of the program: sometimes a real message box that the stream
    // answers, otherwise a random answer of those offered (the default one while closing).
    platform::Answer PromptAnswer(const std::string& message, platform::DialogType type, platform::Buttons buttons);

private:
    enum class Phase { OnlineView, LogView, OnlineViewFiltered, LogViewFiltered, Tour, Free };
    struct Seen {
        QPointer<QWidget> w;
        std::uint64_t first = 0;
        int budget = 0;
        int closeTries = 0;
    };

    void Step();
    void StartProgram(bool first);
    void StopProgram();
    void CreateMain(std::vector<std::string> args = {});
    std::vector<std::string> RandomCommandLine();
    void Signal();
    bool MainUp() const;
    bool Quiet() const;  // no popup, no modal dialog, no other window
    void Restart();
    void FinishStep();
    bool CloseTopmost();  // closes the open drop-down menu or modal dialog, if any
    void NextPhase();
    void ApplyPhase();
    void TourStep();
    void Tick();
    void Feed(int count);

    void Act();
    void ActMain();
    void ActWindow(QWidget* w);
    void ActDialog(QWidget* w);
    void ActPopup(QWidget* w);
    void ActFileDialog(QFileDialog* fd);
    void RandomInput(QWidget* top);
    void CloseAttempt(QWidget* w, Seen& s);
    Seen& Track(QWidget* w, int budgetLo, int budgetHi);
    std::vector<QWidget*> OtherWindows() const;

    // Input as the window system delivers it.
    void SendKey(QWidget* top, const KeyStroke& k);
    void Click(QWidget* top, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods, bool twice);
    void ClickRandom(QWidget* top);
    void Drag(QWidget* top);
    void Wheel(QWidget* top);
    void MouseMove(QWidget* top);
    void FocusRandom(QWidget* top);
    void PickListKey(QWidget* top);
    QWidget* RandomWidgetIn(QWidget* top, const char* preferClass = nullptr);
    QPoint RandomPointIn(QWidget* top, QWidget* w);
    // Path fields that point outside the run's folder are set back into it before any input, so
    // that no stream of keys can make the program write elsewhere.
    void KeepPathsInside(QWidget* top);
    std::string FileCandidate(QFileDialog* fd);

    RunSettings settings_;
    Rng rng_;
    RunStats stats_;
    QEventLoop loop_;
    class Prompt;
    std::unique_ptr<platform::Prompt> prompt_;
    platform::QtClock clock_;
    platform::QtCursor cursor_;
    platform::QtPost post_;
    platform::Services oldServices_;
    std::unique_ptr<ui::TfmMain> main_;
    std::vector<fakes::FakeSerialPort*> ports_;
    std::vector<Seen> seen_;
    std::int64_t startMs_ = 0;
    std::uint64_t phaseEnd_ = 0;  // the step at which the phase ends
    std::int64_t finishStartMs_ = 0;
    std::size_t phaseIndex_ = 0;
    Phase phase_ = Phase::Free;
    std::size_t tourIndex_ = 0;
    bool tourDone_ = false;
    int ticksEvery_ = 4;
    QPointer<QWidget> target_;  // the window the stream works in
    int turnLeft_ = 0;          // steps before it turns to another window
    int messageDepth_ = 0;
    int pickTag_ = 0;  // the tour asks the filter dialog for the pick list of the fields of this tag
    int fileSerial_ = 0;
    int mouseTime_ = 0;
    bool inTick_ = false;
    bool feeding_ = false;
    bool finishing_ = false;
    bool done_ = false;
    bool restartWanted_ = false;
};

}  // namespace z102::guifuzz
