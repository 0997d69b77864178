#pragma once
// A drawing surface that records every colour it is given, in order, and what is drawn: texts,
// fills and copies, with a simple model of the rows a viewer would see (texts move with copies and
// vanish under fills). Every text line is lineHeight pixels high and each character charWidth wide.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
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

    struct Text {
        int x;
        int y;
        std::string s;
        std::uint32_t font;
        std::uint32_t brush;
        int size;
        bool bold;
    };
    struct Fill {
        platform::Rect r;
        std::uint32_t brush;
    };
    struct Copy {
        platform::Rect dest;
        platform::Rect src;
    };
    std::vector<Text> texts;    // every TextOut, in order
    std::vector<Fill> fills;
    std::vector<Copy> copies;

    int lineHeight = 20;
    int charWidth = 8;
    int size = 10;
    bool bold = false;
    std::uint32_t font = 0;
    std::uint32_t brush = 0;

    void SetFontColor(std::uint32_t color) override {
        calls.push_back({What::Font, color});
        font = color;
    }
    void SetBrushColor(std::uint32_t color) override {
        calls.push_back({What::Brush, color});
        brush = color;
    }
    int FontSize() const override { return size; }
    void SetFont(int s, bool b) override {
        size = s;
        bold = b;
    }
    int TextHeight(std::string_view) override { return lineHeight; }
    int TextWidth(std::string_view t) override { return static_cast<int>(t.size()) * charWidth; }

    void TextOut(int x, int y, std::string_view t) override {
        texts.push_back({x, y, std::string(t), font, brush, size, bold});
        EraseRows(y, y + lineHeight);
        screen_[y] = texts.back();
    }
    void FillRect(const platform::Rect& r) override {
        fills.push_back({r, brush});
        EraseRows(r.top, r.bottom);
    }
    void CopyRect(const platform::Rect& dest, const platform::Rect& src) override {
        copies.push_back({dest, src});
        std::map<int, Text> moved;
        for (auto it = screen_.begin(); it != screen_.end();) {
            if (it->first >= src.top && it->first < src.bottom) {
                Text t = it->second;
                t.y += dest.top - src.top;
                moved[t.y] = t;
                it = screen_.erase(it);
            } else {
                ++it;
            }
        }
        EraseRows(dest.top, dest.bottom);
        for (auto& [y, t] : moved) screen_[y] = t;
    }

    // The texts a viewer sees now, top to bottom.
    std::vector<std::string> Screen() const {
        std::vector<std::string> v;
        for (const auto& [y, t] : screen_) v.push_back(t.s);
        return v;
    }
    std::vector<Text> ScreenTexts() const {
        std::vector<Text> v;
        for (const auto& [y, t] : screen_) v.push_back(t);
        return v;
    }
    // The relative numbers of the record header lines a viewer sees (lines starting with a number).
    std::vector<long> ShownNumbers() const {
        std::vector<long> v;
        for (const auto& t : ScreenTexts()) {
            std::size_t i = 0;
            while (i < t.s.size() && t.s[i] == ' ') ++i;
            if (i < t.s.size() && t.s[i] >= '0' && t.s[i] <= '9' && t.s.find(':') != std::string::npos)
                v.push_back(std::stol(t.s.substr(i)));
        }
        return v;
    }
    // The numbers of the object lines a viewer sees: lines whose text, after their indentation,
    // starts with the object label followed by the object number.
    std::vector<int> ShownObjects(const std::string& label) const {
        std::vector<int> v;
        for (const auto& t : ScreenTexts()) {
            const std::size_t at = t.s.find_first_not_of(' ');
            if (at == std::string::npos || t.s.compare(at, label.size(), label) != 0) continue;
            const std::size_t digit = t.s.find_first_not_of(' ', at + label.size());
            if (digit == std::string::npos || t.s[digit] < '0' || t.s[digit] > '9') continue;
            v.push_back(std::stoi(t.s.substr(digit)));
        }
        return v;
    }
    void Reset() {
        calls.clear();
        texts.clear();
        fills.clear();
        copies.clear();
        screen_.clear();
    }

private:
    // Removes the texts that start in rows [top, bottom) or reach into them from above.
    void EraseRows(int top, int bottom) {
        for (auto it = screen_.begin(); it != screen_.end();) {
            const int y = it->first;
            if (y < bottom && y + lineHeight > top) it = screen_.erase(it);
            else ++it;
        }
    }
    std::map<int, Text> screen_;
};

}  // namespace z102::fakes
