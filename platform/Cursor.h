#pragma once
// The mouse cursor: the wait cursor during long work, and back.

namespace z102::platform {

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void Wait() = 0;    // shows the wait cursor
    virtual void Normal() = 0;  // shows the normal cursor again
};

}  // namespace z102::platform
