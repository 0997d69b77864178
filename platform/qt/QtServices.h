#pragma once
// Qt implementations of the platform services.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/Services.h"

namespace z102::platform {

// Where a message box goes: a fifth of the main window's width (frame) in from its left edge and
// 30 pixels below bottom, the bottom of its status grid on the screen. openBoxes is the number of
// the program's message boxes still open beneath the new one.
QPoint PromptPlace(const QRect& frame, int bottom, int openBoxes);

class QtPrompt final : public Prompt {
public:
    // The main window beside which dialogs are placed, and the bottom (in the window's own
    // coordinates) of its status grid; dialogs go 30 pixels below it.
    void SetMainWindow(QWidget* w, std::function<int()> statusGridBottom);
    Answer Show(const std::string& message, DialogType type, Buttons buttons) override;
    void ShowCentred(const std::string& message, DialogType type) override;
    // The program is ending (a signal came): every box open now is closed unanswered, and from
    // now on no message waits for an answer: it goes to stderr, and a question gets the answer of
    // a box closed unanswered (No, or Cancel where there is one).
    void EndAll();
    // Boxes are shown and wait for their answer also without a screen (offscreen), for tests.
    void ShowBoxesWithoutScreen(bool on) { boxesWithoutScreen_ = on; }

private:
    bool Unattended() const;
    // Runs a box until it is answered or closed; its result.
    int Run(QMessageBox& box);

    bool boxesWithoutScreen_ = false;
    bool ending_ = false;
    QPointer<QWidget> main_;
    std::function<int()> gridBottom_;
    // The message boxes open now, the newest last (a box opened while another waits for its answer).
    std::vector<QPointer<QMessageBox>> boxes_;
};

class QtClock final : public Clock {
public:
    std::uint64_t SteadyMs() override;
    LocalTime Now() override;
    bool HasFineReadings() const override { return true; }
    std::uint64_t SteadyNs() override;
    LocalTime NowFine(std::uint32_t& nsPastMs) override;
    void ProcessEvents() override;
    void SleepMs(unsigned ms) override;
};

class QtCursor final : public Cursor {
public:
    void Wait() override;
    void Normal() override;

private:
    int depth_ = 0;
};

// Queued calls to a handler on the UI thread, with the program's message codes.
class QtPost final : public MainWindowPost {
public:
    using Handler = std::function<void(int, std::intptr_t, std::intptr_t)>;
    void SetReceiver(QObject* receiver, Handler handler);
    bool Post(int message, std::intptr_t wparam, std::intptr_t lparam) override;

private:
    QPointer<QObject> receiver_;
    Handler handler_;
};

// All Qt services, installed for the lifetime of the object.
class QtServices {
public:
    QtPrompt prompt;
    QtClock clock;
    QtCursor cursor;
    QtPost post;
    QtServices();
    ~QtServices();
    QtServices(const QtServices&) = delete;
    QtServices& operator=(const QtServices&) = delete;

private:
    Services old_;
};

}  // namespace z102::platform
