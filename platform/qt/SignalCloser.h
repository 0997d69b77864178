#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a queued call on the UI thread, so the program can
// close in order (ports, log, settings) without questions.

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace z102::platform {

class SignalCloser final : public QObject {
    Q_OBJECT
public:
    explicit SignalCloser(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalCloser() override;
    // What a signal does from now on (the program's start and its main window close differently).
    void SetOnSignal(std::function<void()> onSignal) { onSignal_ = std::move(onSignal); }
    // The last signal received, 0 when none.
    static int LastSignal();
    // Catches the signals from now on; one that arrives before a SignalCloser exists is
    // delivered as soon as the event loop runs. Call first thing in main().
    static void CatchEarly();

private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace z102::platform
