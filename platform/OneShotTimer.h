#pragma once
// A precise one-shot timer whose expiry runs on the UI thread.

#include <cstdint>
#include <functional>

namespace z102::platform {

class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Starts (or restarts) the timer; a restart cancels the wait before it.
    virtual void Start(std::uint32_t ms, std::function<void()> expired) = 0;
    virtual void Cancel() = 0;
    virtual bool Active() const = 0;
};

}  // namespace z102::platform
