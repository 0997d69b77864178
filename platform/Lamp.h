#pragma once
// A lamp button: lit when its image index is odd.

namespace z102::platform {

class Lamp {
public:
    virtual ~Lamp() = default;
    virtual int ImageIndex() const = 0;
    virtual void SetImageIndex(int index) = 0;
};

}  // namespace z102::platform
