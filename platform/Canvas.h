#pragma once
// The drawing surface of a view, as the output code sees it.

#include <cstdint>

namespace z102::platform {

class Canvas {
public:
    virtual ~Canvas() = default;
    // Colours are $00BBGGRR, or $FF000000 + n for system colour n.
    virtual void SetFontColor(std::uint32_t color) = 0;
    virtual void SetBrushColor(std::uint32_t color) = 0;
};

}  // namespace z102::platform
