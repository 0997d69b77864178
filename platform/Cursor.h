#pragma once

namespace z102::platform {

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void Wait() = 0;
    virtual void Normal() = 0;
};

}  // namespace z102::platform
