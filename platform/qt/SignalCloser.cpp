#include "platform/qt/SignalCloser.h"

#include <fcntl.h>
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

SignalCloser::SignalCloser(std::function<void()> onSignal, QObject* parent) : QObject(parent), onSignal_(std::move(onSignal)) {
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(gPipe[0], buf, sizeof buf) > 0) {
        }
        if (onSignal_) onSignal_();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

SignalCloser::~SignalCloser() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int SignalCloser::LastSignal() { return gLast; }

}  // namespace z102::platform
