// A precise single-shot QTimer on the UI thread whose restart discards the pending expiry.
#include "platform/qt/QtOneShotTimer.h"

namespace z102::platform {

QtOneShotTimer::QtOneShotTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Taken out first: the callback may start the timer again.
        auto f = std::move(expired_);
        expired_ = nullptr;
        if (f) f();
    });
}

void QtOneShotTimer::Start(std::uint32_t ms, std::function<void()> expired) {
    expired_ = std::move(expired);
    timer_.start(static_cast<int>(std::min<std::uint32_t>(ms, 0x7FFFFFFF)));
}

void QtOneShotTimer::Cancel() {
    timer_.stop();
    expired_ = nullptr;
}

bool QtOneShotTimer::Active() const { return timer_.isActive(); }

}  // namespace z102::platform
