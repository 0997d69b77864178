#pragma once
// A precise single-shot QTimer on the UI thread. A restart or Cancel discards the pending
// expiry, so a stale wait can never reach the code that started a newer one.

#include <QTimer>

#include "platform/OneShotTimer.h"

namespace z102::platform {

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer();
    void Start(std::uint32_t ms, std::function<void()> expired) override;
    void Cancel() override;
    bool Active() const override;

private:
    QTimer timer_;
    std::function<void()> expired_;
};

}  // namespace z102::platform
