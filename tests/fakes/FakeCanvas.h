#pragma once
// A drawing surface that records every colour it is given, in order.

#include <cstdint>
#include <vector>

#include "platform/Canvas.h"

namespace z102::fakes {

class FakeCanvas final : public platform::Canvas {
public:
    enum class What { Font, Brush };
    struct Call {
        What what;
        std::uint32_t color;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

    void SetFontColor(std::uint32_t color) override { calls.push_back({What::Font, color}); }
    void SetBrushColor(std::uint32_t color) override { calls.push_back({What::Brush, color}); }
};

}  // namespace z102::fakes
