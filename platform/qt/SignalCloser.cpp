// SIGTERM, SIGINT and SIGHUP turned into a queued call on the UI thread that closes the program.
#include "platform/qt/SignalCloser.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

namespace z102::platform {
namespace {

int gPipe[2] = {-1, -1};
volatile std::sig_atomic_t gLast = 0;

extern "C" void OnSignal(int sig) {
    gLast = sig;
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(gPipe[1], &b, 1);
}

}  // namespace

void SignalCloser::CatchEarly() {
    if (gPipe[0] >= 0) return;
    // Blocked while the handler is put in place, and unblocked after: a signal that arrived
    // before (also one that waited in a blocked mask the process was started with) is then
    // delivered to the handler instead of ending the process at once.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

SignalCloser::SignalCloser(std::function<void()> onSignal, QObject* parent) : QObject(parent), onSignal_(std::move(onSignal)) {
    CatchEarly();
    if (gPipe[0] < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(gPipe[0], buf, sizeof buf) > 0) {
        }
        if (onSignal_) onSignal_();
    });
    // A signal that came during the start waits in the pipe; the notifier sees it once the loop runs.
}

// The handlers stay for the rest of the process: a signal during the program's end only
// writes to the pipe, so the end still runs in order.
SignalCloser::~SignalCloser() = default;

int SignalCloser::LastSignal() { return gLast; }

}  // namespace z102::platform
