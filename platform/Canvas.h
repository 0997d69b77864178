#pragma once
// The drawing surface of a view, as the output code sees it: plain C++, no toolkit types. The
// main window's implementation draws into the window's backing image; tests record the calls.

#include <cstdint>
#include <string_view>

namespace z102::platform {

// A rectangle in pixels; right and bottom are exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Rect&) const = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    // Colours are $00BBGGRR, or $FF000000 + n for system colour n.
    virtual void SetFontColor(std::uint32_t color) = 0;
    virtual void SetBrushColor(std::uint32_t color) = 0;

    // The font of the text: its point size and weight; the family is the surface's own.
    virtual int FontSize() const = 0;
    virtual void SetFont(int size, bool bold) = 0;
    // Pixel height and width of text in the current font (UTF-8).
    virtual int TextHeight(std::string_view text) = 0;
    virtual int TextWidth(std::string_view text) = 0;

    // Draws text (UTF-8) with its top-left corner at (x, y), in the font colour on a background of
    // the brush colour.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // Fills r with the brush colour.
    virtual void FillRect(const Rect& r) = 0;
    // Copies the pixels of src to dest (both of the same size); the two may overlap, as they do
    // when a view scrolls.
    virtual void CopyRect(const Rect& dest, const Rect& src) = 0;
};

}  // namespace z102::platform
