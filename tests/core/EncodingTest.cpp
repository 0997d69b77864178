// Quoting of outside text in messages.

#include <gtest/gtest.h>

#include <string>

#include "core/Encoding.h"

namespace z102::core {
namespace {

TEST(EscapeControls, ControlCharactersAndBrokenBytesAreShownByTheirCodes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"/home/user/log.lg1", "/home/user/log.lg1"},
        {"a\nb\r\tc", "a\\x0Ab\\x0D\\x09c"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"Grüße €", "Grüße €"},          // whole UTF-8 characters stay
        {"bad\xff\xfe", "bad\\xFF\\xFE"},  // bytes that are no UTF-8
        {"cut\xc3", "cut\\xC3"},            // a sequence cut off at the end
        {"\x1b[31mred", "\\x1B[31mred"},    // a terminal escape cannot recolour a log or a message
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

// Counting in place gives the number of characters that decoding gives: a byte outside a
// well-formed sequence is one character.
TEST(Utf8Length, CountsWhatDecodingGives) {
    struct Case {
        std::string in;
        std::size_t n;
    } const cases[] = {
        {"", 0},
        {"abc", 3},
        {"Grüße €", 7},
        {"\xF0\x9F\x98\x80!", 2},        // four octets, one character
        {"\x80\x80", 2},                 // stray continuation octets
        {"a\xC3", 2},                    // a sequence cut off at the end
        {"\xE2\x82x", 3},                // a sequence broken off inside
        {"\xC0\xAF", 2},                 // an overlong form
        {"\xED\xA0\x80", 3},             // a surrogate
        {"\xF4\x90\x80\x80", 4},         // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8Length(c.in), c.n) << c.in;
        EXPECT_EQ(Utf8Length(c.in), Utf8ToU32(c.in).size()) << c.in;
    }
}

}  // namespace
}  // namespace z102::core
